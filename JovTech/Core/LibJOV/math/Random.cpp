#include "JovTech/Core/LibJOV/math/Random.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace VintraMath {

namespace {

constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;
constexpr int kShift = 397;

// The one lock of all RandomMT generators; made by the first Init.
std::mutex* gGeneratorLock = nullptr;
std::once_flag gGeneratorLockOnce;

std::mutex& GeneratorLock() {
    std::call_once(gGeneratorLockOnce, [] { gGeneratorLock = new std::mutex; });
    return *gGeneratorLock;
}

uint32_t InitWord(uint32_t previous, uint32_t i) { return 1812433253u * (previous ^ (previous >> 30)) + i; }

uint32_t Twist(uint32_t current, uint32_t next, uint32_t far) {
    uint32_t const y = (current & kUpperMask) | (next & kLowerMask);
    return far ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
}

uint32_t Temper(uint32_t y) {
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

// u·2^-32 as a float below 1: rounding the top values up would give 1.
float UnitFloat(uint32_t u) {
    float const f = float(u) * 2.3283064e-10f;  // 2^-32
    return f < 1.0f ? f : 0.99999994f;
}

std::atomic<uint32_t> gRandomSeed{kRandomSeedStart};

}  // namespace

void RandomMT::Init(RandomMT& state) {
    state.mLeft = 1;
    state.mSeeded = 0;
    GeneratorLock();
    Seed(state, kDefaultSeed);
}

void RandomMT::Seed(RandomMT& state, uint32_t seed) {
    std::lock_guard<std::mutex> hold(GeneratorLock());
    state.mState[0] = seed;
    for (int i = 1; i < kStateWords; ++i) state.mState[i] = InitWord(state.mState[i - 1], uint32_t(i));
    state.mLeft = 1;
    state.mSeeded = 1;
}

void RandomMT::Regenerate(RandomMT& state) {
    std::lock_guard<std::mutex> hold(GeneratorLock());
    uint32_t* const s = state.mState;
    for (int i = 0; i < kStateWords; ++i)
        s[i] = Twist(s[i], s[(i + 1) % kStateWords], s[(i + kShift) % kStateWords]);
    state.mLeft = kStateWords;
    state.mNext = 0;
}

uint32_t RandomMT::Next(RandomMT& state) {
    int32_t const left = state.mLeft--;
    if (left <= 1) Regenerate(state);
    return Temper(state.mState[state.mNext++]);
}

const uint32_t RandomMT4::kDefaultSeeds[4] = {5489u, 19650218u, 123456789u, 621217674u};

void RandomMT4::Init(RandomMT4& state) {
    state.mLeft = 1;
    state.mSeeded = 0;
    Seed(state, kDefaultSeeds);
}

void RandomMT4::Seed(RandomMT4& state, uint32_t const seeds[4]) {
    for (int lane = 0; lane < 4; ++lane) {
        state.mState[0][lane] = seeds[lane];
        for (int i = 1; i < kStateWords; ++i)
            state.mState[i][lane] = InitWord(state.mState[i - 1][lane], uint32_t(i));
    }
    state.mLeft = 1;
    state.mSeeded = 1;
}

void RandomMT4::Regenerate(RandomMT4& state) {
    auto& s = state.mState;
    for (int i = 0; i < kStateWords; ++i) {
        int const i1 = (i + 1) % kStateWords, im = (i + kShift) % kStateWords;
        for (int lane = 0; lane < 4; ++lane) s[i][lane] = Twist(s[i][lane], s[i1][lane], s[im][lane]);
    }
    state.mLeft = kStateWords;
    state.mNext = 0;
}

void RandomMT4::Next(RandomMT4& state, uint32_t out[4]) {
    int32_t const left = state.mLeft--;
    if (left <= 1) Regenerate(state);
    uint32_t const* const word = state.mState[state.mNext++];
    for (int lane = 0; lane < 4; ++lane) out[lane] = Temper(word[lane]);
}

V4 RandomMT4::NextUnit(RandomMT4& state) {
    uint32_t u[4];
    Next(state, u);
    return V4(UnitFloat(u[0]), UnitFloat(u[1]), UnitFloat(u[2]), UnitFloat(u[3]));
}

// Made and seeded on first use, so that static initialisers of other units
// may draw too; never destroyed, so late users at exit still find it.
template <class Generator>
static Generator& MakeGlobal() {
    static Generator* const generator = [] {
        auto* g = new Generator;
        Generator::Init(*g);
        return g;
    }();
    return *generator;
}

RandomMT& GlobalRandomMT() { return MakeGlobal<RandomMT>(); }
RandomMT4& GlobalRandomMT4() { return MakeGlobal<RandomMT4>(); }

float RandomRange(float a, float b) {
    // In double, x·2^-32 is exact and below 1, and b − a cannot overflow; only
    // the final rounding to float can still land on b, when b − a is large
    // next to the gap below b. The nearest float on a's side keeps the range
    // open there.
    double const u = double(RandomMT::Next(GlobalRandomMT())) * 0x1p-32;
    float const r = float(double(a) + (double(b) - double(a)) * u);
    if ((a < b && r >= b) || (a > b && r <= b)) return std::nextafter(b, a);
    return r;
}

uint32_t RandomSeedStep() {
    uint32_t const s = gRandomSeed.load(std::memory_order_relaxed) * 1664525u + 1013904223u;
    gRandomSeed.store(s, std::memory_order_relaxed);
    return s;
}

uint32_t GetRandomSeed() { return gRandomSeed.load(std::memory_order_relaxed); }
void SetRandomSeed(uint32_t seed) { gRandomSeed.store(seed, std::memory_order_relaxed); }

float RandomFloat() { return BitsFloat((RandomSeedStep() >> 9) | 0x3F800000u) - 1.0f; }
float RandomFloatSigned() { return BitsFloat((RandomSeedStep() >> 9) | 0x40000000u) - 3.0f; }

void RandomUnitVec3(Vec4* out) {
    float const z = RandomFloatSigned();
    float const phi = kPi * RandomFloatSigned();
    float const r = std::sqrt(1.0f - z * z);
    Vec3Set(*out, r * std::cos(phi), r * std::sin(phi), z);
}

void RandomInUnitDisc(Vec4* out) {
    float const r = std::sqrt(RandomFloat());
    float const phi = kPi * RandomFloatSigned();
    Vec3Set(*out, r * std::cos(phi), r * std::sin(phi), 0.0f);
}

void RandomUnitVec2(Vec4& out) { RandomInUnitDisc(&out); }

}  // namespace VintraMath
