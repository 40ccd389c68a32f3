// Random numbers: MT19937 generators (a library-wide one seeded 5489 that
// serves RandomRange, and a four-lane variant for vector code), and the one
// global linear congruential generator for cheap floats and directions.
#pragma once

#include <atomic>
#include <cstdint>

#include "JovTech/Core/LibJOV/math/Vector.h"

namespace VintraMath {

class RandomMT {
public:
    static constexpr int kStateWords = 624;
    static constexpr uint32_t kDefaultSeed = 5489;

    static void Init(RandomMT& state);                  // creates the generator lock if needed, seeds 5489
    static void Seed(RandomMT& state, uint32_t seed);   // standard MT19937 initialisation, under the lock
    static void Regenerate(RandomMT& state);            // the twist of all 624 words, under the lock
    static uint32_t Next(RandomMT& state);              // one thread at a time per generator

    bool IsSeeded() const { return mSeeded != 0; }

private:
    uint32_t mState[kStateWords] = {};
    int32_t mLeft = 1;      // values left before the next twist
    int32_t mSeeded = 0;
    int32_t mNext = 0;      // index of the next state word (an index, so copies stay valid)
};

class RandomMT4 {
public:
    static constexpr int kStateWords = RandomMT::kStateWords;
    static const uint32_t kDefaultSeeds[4];  // 5489, 19650218, 123456789, 621217674

    static void Init(RandomMT4& state);  // seeds the four lanes with kDefaultSeeds
    static void Seed(RandomMT4& state, uint32_t const seeds[4]);
    static void Next(RandomMT4& state, uint32_t out[4]);  // one tempered value per lane
    static V4 NextUnit(RandomMT4& state);                // four uniform floats in [0, 1)

    bool IsSeeded() const { return mSeeded != 0; }

private:
    static void Regenerate(RandomMT4& state);

    alignas(16) uint32_t mState[kStateWords][4] = {};  // word i of lane j at [i][j]
    int32_t mLeft = 1;
    int32_t mSeeded = 0;
    int32_t mNext = 0;
};

RandomMT& GlobalRandomMT();    // seeded 5489 on first use
RandomMT4& GlobalRandomMT4();  // seeded with RandomMT4::kDefaultSeeds on first use

// a + (b − a)·u with u the next value of the library-wide RandomMT times
// 2^-32: uniform in [a, b), never b itself; RandomRange(a, a) is a.
float RandomRange(float a, float b);

// The global linear congruential generator: seed ← seed·1664525 + 1013904223,
// 16435934 at start-up. Shared without a lock: concurrent draws may repeat or
// lose steps, nothing worse.
inline constexpr uint32_t kRandomSeedStart = 16435934;  // 0x00FACADE

// A linear congruential stream with the global generator's step and float,
// for draws that must leave the global one alone (what only changes how
// things look draws from one of these, so that making or drawing it never
// moves the simulation's draws). Shared without a lock, as the global one is.
class RandomStream {
public:
    constexpr explicit RandomStream(uint32_t seed = kRandomSeedStart) : mSeed(seed) {}

    uint32_t Step();  // steps the seed and returns the new value
    float Float();    // [0, 1), as RandomFloat
    uint32_t Seed() const { return mSeed.load(std::memory_order_relaxed); }
    void SetSeed(uint32_t seed) { mSeed.store(seed, std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> mSeed;
};

// While a scope lives, the draws below made on its thread (RandomSeedStep,
// RandomFloat, RandomFloatSigned and the directions) come from its stream
// instead of the global generator: an owner with a stream of its own wraps
// its work in one, so its draws neither move nor follow anyone else's. Other
// threads keep drawing from what their own scopes name. A scope given no
// stream leaves the current one in place; scopes nest, each giving back the
// one before it.
class RandomStreamScope {
public:
    explicit RandomStreamScope(RandomStream* stream);
    ~RandomStreamScope();
    RandomStreamScope(const RandomStreamScope&) = delete;
    RandomStreamScope& operator=(const RandomStreamScope&) = delete;

private:
    RandomStream* mPrevious;
};

// The stream this thread's draws come from now: the innermost scope's, else
// the global generator.
RandomStream& CurrentRandomStream();

// A seed for a stream of its own from a base and a key: neighbouring keys
// give unrelated sequences (a linear congruential stream started from
// neighbouring seeds would give near copies of one another).
uint32_t MixRandomSeed(uint32_t base, uint32_t key);

uint32_t RandomSeedStep();          // steps the current stream's seed and returns the new value
uint32_t GetRandomSeed();           // the global generator's, whatever scope is open
void SetRandomSeed(uint32_t seed);  // the global generator's
float RandomFloat();                // [0, 1): bits (seed >> 9) | 0x3F800000, minus 1
float RandomFloatSigned();          // [−1, 1): bits (seed >> 9) | 0x40000000, minus 3
void RandomUnitVec3(Vec4* out);     // uniform on the unit sphere; two steps; out.w left alone
void RandomInUnitDisc(Vec4* out);   // uniform in the unit disc of the XY plane, z = 0; two steps
void RandomUnitVec2(Vec4& out);     // the same as RandomInUnitDisc

}  // namespace VintraMath
