/*
 * Produces the library's random numbers from one shared 64-bit state, which each draw advances by
 * a single step.
 */
#include "JovTech/System/Tonvel/TonvelRandom.h"

#include <atomic>

namespace Tonvel {

namespace {

constexpr uint64_t kDefaultState = 0x853C49E6748FEA9Bull;
std::atomic<uint64_t> gState{kDefaultState};

uint64_t Step(uint64_t state) { return state * 6364136223846793005ull + 1442695040888963407ull; }

} // namespace

uint32_t RandomBits()
{
    uint64_t state = gState.load(std::memory_order_relaxed), next = 0;
    // A failed exchange reloads state with the value another thread stored, so the step is
    // recomputed and no two threads consume the same one.
    do
        next = Step(state);
    while (!gState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return uint32_t(next >> 33);   // the high bits: an LCG's low ones repeat soon
}

float RandomUnit() { return float(RandomBits()) / 2147483648.0f; }

void ResetRandom() { gState.store(kDefaultState, std::memory_order_relaxed); }

} // namespace Tonvel
