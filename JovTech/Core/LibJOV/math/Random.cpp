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

#if !VINTRAMATH_SSE
// u·2^-32 as a float below 1: rounding the top values up would give 1.
float UnitFloat(uint32_t u) {
    float const f = float(u) * 2.3283064e-10f;  // 2^-32
    return f < 1.0f ? f : 0.99999994f;
}
#endif

RandomStream gRandomSeed;

// The stream of this thread's innermost scope; null: the global generator.
thread_local RandomStream* tCurrentStream = nullptr;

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
    // The twist of word i reads words i + 1 and i + 397 (mod 624), in place:
    // three runs without the modulo, in the same order.
    int i = 0;
    for (; i < kStateWords - kShift; ++i) s[i] = Twist(s[i], s[i + 1], s[i + kShift]);
    for (; i < kStateWords - 1; ++i) s[i] = Twist(s[i], s[i + 1], s[i + kShift - kStateWords]);
    s[i] = Twist(s[i], s[0], s[kShift - 1]);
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

#if VINTRAMATH_SSE
namespace {

// The twist and the tempering on four lanes at once (one lane per generator).
__m128i Twist4(__m128i current, __m128i next, __m128i far) {
    __m128i const y = _mm_or_si128(_mm_and_si128(current, _mm_set1_epi32(int(kUpperMask))),
                                   _mm_and_si128(next, _mm_set1_epi32(int(kLowerMask))));
    __m128i const odd = _mm_sub_epi32(_mm_setzero_si128(), _mm_and_si128(y, _mm_set1_epi32(1)));
    return _mm_xor_si128(_mm_xor_si128(far, _mm_srli_epi32(y, 1)), _mm_and_si128(odd, _mm_set1_epi32(int(kMatrixA))));
}

__m128i Temper4(__m128i y) {
    y = _mm_xor_si128(y, _mm_srli_epi32(y, 11));
    y = _mm_xor_si128(y, _mm_and_si128(_mm_slli_epi32(y, 7), _mm_set1_epi32(int(0x9D2C5680u))));
    y = _mm_xor_si128(y, _mm_and_si128(_mm_slli_epi32(y, 15), _mm_set1_epi32(int(0xEFC60000u))));
    return _mm_xor_si128(y, _mm_srli_epi32(y, 18));
}

__m128i LoadWord(uint32_t const (&word)[4]) { return _mm_load_si128(reinterpret_cast<__m128i const*>(word)); }

}  // namespace
#endif

void RandomMT4::Regenerate(RandomMT4& state) {
    auto& s = state.mState;
#if VINTRAMATH_SSE
    // The same three runs as RandomMT's, a whole state word of four lanes a step.
    auto step = [&s](int i, int i1, int im) {
        _mm_store_si128(reinterpret_cast<__m128i*>(s[i]), Twist4(LoadWord(s[i]), LoadWord(s[i1]), LoadWord(s[im])));
    };
    int i = 0;
    for (; i < kStateWords - kShift; ++i) step(i, i + 1, i + kShift);
    for (; i < kStateWords - 1; ++i) step(i, i + 1, i + kShift - kStateWords);
    step(i, 0, kShift - 1);
#else
    for (int i = 0; i < kStateWords; ++i) {
        int const i1 = (i + 1) % kStateWords, im = (i + kShift) % kStateWords;
        for (int lane = 0; lane < 4; ++lane) s[i][lane] = Twist(s[i][lane], s[i1][lane], s[im][lane]);
    }
#endif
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
#if VINTRAMATH_SSE
    int32_t const left = state.mLeft--;
    if (left <= 1) Regenerate(state);
    __m128i const u = Temper4(LoadWord(state.mState[state.mNext++]));
    // float(u) of an unsigned word: the two 16-bit halves are exact, so their
    // sum rounds once, as the scalar conversion does; then × 2^-32, kept
    // below 1 (the top words would round up to it).
    __m128 const high = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(u, 16)), _mm_set1_ps(65536.0f));
    __m128 const low = _mm_cvtepi32_ps(_mm_and_si128(u, _mm_set1_epi32(0xFFFF)));
    __m128 const f = _mm_mul_ps(_mm_add_ps(high, low), _mm_set1_ps(2.3283064e-10f));
    return Wrap(_mm_min_ps(f, _mm_set1_ps(0.99999994f)));
#else
    uint32_t u[4];
    Next(state, u);
    return V4(UnitFloat(u[0]), UnitFloat(u[1]), UnitFloat(u[2]), UnitFloat(u[3]));
#endif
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

uint32_t RandomStream::Step() {
    uint32_t const s = Seed() * 1664525u + 1013904223u;
    SetSeed(s);
    return s;
}

float RandomStream::Float() { return BitsFloat((Step() >> 9) | 0x3F800000u) - 1.0f; }

RandomStreamScope::RandomStreamScope(RandomStream* stream) : mPrevious(tCurrentStream) {
    if (stream) tCurrentStream = stream;
}

RandomStreamScope::~RandomStreamScope() { tCurrentStream = mPrevious; }

RandomStream& CurrentRandomStream() { return tCurrentStream ? *tCurrentStream : gRandomSeed; }

uint32_t MixRandomSeed(uint32_t base, uint32_t key) {
    // Two rounds of a 32-bit finaliser: every bit of either input reaches
    // every bit of the seed.
    auto mix = [](uint32_t h) {
        h ^= h >> 16;
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
        h *= 0xC2B2AE35u;
        h ^= h >> 16;
        return h;
    };
    return mix(base ^ mix(key + 0x9E3779B9u));
}

uint32_t RandomSeedStep() { return CurrentRandomStream().Step(); }

uint32_t GetRandomSeed() { return gRandomSeed.Seed(); }
void SetRandomSeed(uint32_t seed) { gRandomSeed.SetSeed(seed); }

float RandomFloat() { return CurrentRandomStream().Float(); }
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
