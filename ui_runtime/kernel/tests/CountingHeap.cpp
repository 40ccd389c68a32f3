/*
 * Stands in for the engine's heap hooks while a CountingHeap exists, updating its counters and
 * handing each request to the engine allocator. The hooks are plain functions, so they reach the
 * counters through one global pointer to the current object.
 */
#include "ui_runtime/kernel/tests/CountingHeap.h"

namespace KivraTest {
namespace {

CountingHeap* gCountingHeap = nullptr;

void* CountingRealloc(void* block, size_t size, const char* file, const char* function, int line)
{
    // Resizing a live block counts as one free and one allocation, so liveBlocks nets to zero.
    if (block)
        --gCountingHeap->liveBlocks, ++gCountingHeap->frees;
    if (size)
        ++gCountingHeap->liveBlocks, ++gCountingHeap->allocations, gCountingHeap->lastSize = size;
    return Morvek::EngineKivraHeapHooks().realloc(block, size, file, function, line);
}

void* CountingAllocTagged(size_t size, const char* file, const char* function, int line)
{
    void* block = Morvek::EngineKivraHeapHooks().allocTagged(size, file, function, line);
    // A failed allocation leaves the counters untouched.
    if (block) {
        ++gCountingHeap->liveBlocks;
        ++gCountingHeap->allocations;
        gCountingHeap->lastSize = size;
        ++gCountingHeap->byFunction[function ? function : ""];
    }
    return block;
}

void CountingFree(void* block)
{
    --gCountingHeap->liveBlocks;
    ++gCountingHeap->frees;
    Morvek::EngineKivraHeapHooks().free(block);
}

const Morvek::KivraHeapHooks kCountingHooks{CountingRealloc, CountingAllocTagged, CountingFree};

} // namespace

CountingHeap::CountingHeap() : mPrevious(Morvek::SetKivraHeapHooks(&kCountingHooks)) { gCountingHeap = this; }
CountingHeap::~CountingHeap()
{
    // The hooks go back before the pointer is cleared, because the counting functions dereference
    // it.
    Morvek::SetKivraHeapHooks(mPrevious);
    gCountingHeap = nullptr;
}

} // namespace KivraTest
