#pragma once
// Profiling zones and memory reports. This build records nothing: the entry
// points exist so that engine code can mark its zones and ask for reports.

#include "JovTech/Core/LibJOV/JovMemory.h"

#include <cstddef>
#include <cstdint>

struct JovProfileZone {          // a function-static record per zone
    const char* text = "";
};

void ProfileZoneBegin(jov::AllocCategory category, JovProfileZone* zone);   // no effect
void ProfileEventBegin(jov::AllocCategory category, JovProfileZone* zone);  // no effect
void ProfileZoneEnd();                                                      // no effect
bool ProfileIsEnabled();                                                    // always true

// Closes the zone on every exit of a scope.
class JovProfileScope {
public:
    JovProfileScope(jov::AllocCategory category, JovProfileZone* zone) { ProfileZoneBegin(category, zone); }
    ~JovProfileScope() { ProfileZoneEnd(); }
    JovProfileScope(const JovProfileScope&) = delete;
    JovProfileScope& operator=(const JovProfileScope&) = delete;
};

// Memory statistics: constant answers in this build.
size_t jov_heap_reserved_bytes(jov::GameHeapID heap, bool flag);  // 100 MiB for heaps below 16, else 0
size_t jov_total_reserved_bytes();                                // 0
size_t jov_mem_free_bytes();                                      // 0
bool jov_memory_is_low();                                         // false
bool jov_alloc_permitted();                                       // true
bool jov_alloc_permitted_effects();                               // true (asked by the effect importer)

void JovDumpHeap();
void JovHeapBySize();
void JovHeapByCategory();
void JovHeapFromSize();
void JovHeapSmallAlloc();
void JovHeapFreeReport();
void JovHeapCompact();
void JovHeapPrintReport();
void JovHeapReport(const char* label, bool flag);
void JovHeapReportBeforeUnload();
void JovHeapReportAfterUnload();
void JovHeapReportAfterLoad();

namespace jov {

// Counts a scope and adds the change of two memory figures to caller-owned totals.
class AutoPrintAllocCounterSummaryHelper {
public:
    AutoPrintAllocCounterSummaryHelper(const char* label, const char* file, uint32_t* scopeCount, int64_t* bytesA, int64_t* bytesB);
    ~AutoPrintAllocCounterSummaryHelper();
    AutoPrintAllocCounterSummaryHelper(const AutoPrintAllocCounterSummaryHelper&) = delete;
    AutoPrintAllocCounterSummaryHelper& operator=(const AutoPrintAllocCounterSummaryHelper&) = delete;

private:
    int64_t mStartA;
    int64_t mStartB;
    uint32_t* mScopeCount;
    int64_t* mBytesA;
    int64_t* mBytesB;
    const char* mLabel;
    const char* mFile;
};

} // namespace jov
