/*
 * Answers profiling and memory queries with constants and gives the zone and report calls empty
 * bodies. The scope helper samples two figures built from those constants when constructed and
 * again when destroyed, so here it adds 0 to both byte totals while the scope count still rises.
 */
#include "JovTech/Core/LibJOV/JovProfile.h"

void ProfileZoneBegin(jov::AllocCategory, JovProfileZone*) {}
void ProfileEventBegin(jov::AllocCategory, JovProfileZone*) {}
void ProfileZoneEnd() {}
bool ProfileIsEnabled() { return true; }

// Heap 15, the one the figures below ask for, is the last with a non-zero answer.
size_t jov_heap_reserved_bytes(jov::GameHeapID heap, bool) { return heap < 16 ? size_t(0x6400000) : 0; }
size_t jov_total_reserved_bytes() { return 0; }
size_t jov_mem_free_bytes() { return 0; }
bool jov_memory_is_low() { return false; }
bool jov_alloc_permitted() { return true; }
bool jov_alloc_permitted_effects() { return true; }

void JovDumpHeap() {}
void JovHeapBySize() {}
void JovHeapByCategory() {}
void JovHeapFromSize() {}
void JovHeapSmallAlloc() {}
void JovHeapFreeReport() {}
void JovHeapCompact() {}
void JovHeapPrintReport() {}
void JovHeapReport(const char*, bool) {}
void JovHeapReportBeforeUnload() {}
void JovHeapReportAfterUnload() {}
void JovHeapReportAfterLoad() {}

namespace jov {

namespace {
// Each term is made signed before subtracting: 0 - 104857600 must come out negative, not wrap as
// size_t would.
int64_t FigureA() { return int64_t(jov_total_reserved_bytes()) - int64_t(jov_heap_reserved_bytes(15, false)); }
int64_t FigureB() { return int64_t(jov_heap_reserved_bytes(15, false)) + int64_t(jov_mem_free_bytes()); }
} // namespace

AutoPrintAllocCounterSummaryHelper::AutoPrintAllocCounterSummaryHelper(const char* label, const char* file, uint32_t* scopeCount,
                                                                       int64_t* bytesA, int64_t* bytesB)
    : mStartA(FigureA()), mStartB(FigureB()), mScopeCount(scopeCount), mBytesA(bytesA), mBytesB(bytesB), mLabel(label), mFile(file)
{
}

// Writes through the caller's three pointers, so the totals must outlive the helper and none may
// be null.
AutoPrintAllocCounterSummaryHelper::~AutoPrintAllocCounterSummaryHelper()
{
    // A0 + reserved(15) - total and B0 - reserved(15) - free: the growth of
    // each figure over the scope.
    *mScopeCount += 1;
    *mBytesA += mStartA - FigureA();
    *mBytesB += mStartB - FigureB();
}

} // namespace jov
