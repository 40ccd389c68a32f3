// Counts what the UI runtime takes through the game's allocation hooks
// (blocks, sizes, function names) while it is in place, and passes every
// request on to the engine allocator.
#pragma once

#include "JovTech/System/UI/Alloc/KivraAlloc.h"

#include <cstddef>
#include <map>
#include <string>

namespace KivraTest {

class CountingHeap {
public:
    CountingHeap();
    ~CountingHeap();
    CountingHeap(const CountingHeap&) = delete;
    CountingHeap& operator=(const CountingHeap&) = delete;

    long liveBlocks = 0;
    long allocations = 0;
    long frees = 0;
    size_t lastSize = 0;
    std::map<std::string, long> byFunction;   // allocations by the function name given

private:
    const Morvek::KivraHeapHooks* mPrevious;
};

} // namespace KivraTest
