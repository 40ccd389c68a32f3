/*
 * Compares the random number code with independent references: std::mt19937 for the twisters, and
 * formulas or twin streams for the linear congruential generator. Both sides advance in step, so
 * one draw too many or too few also upsets the comparisons after it. The global congruential
 * generator keeps its state between tests, so the tests that compare its values set the seed
 * first. The range test checks bounds only and needs no known seed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "JovTech/Core/LibJOV/math/Random.h"

using namespace VintraMath;

namespace {

TEST(MersenneTwister, MatchesTheReferenceSequence) {
    RandomMT g;
    RandomMT::Init(g);
    EXPECT_EQ(RandomMT::Next(g), 3499211612u);
    std::mt19937 reference(5489u);
    // The first word was checked above, so the reference drops its own to line up with g.
    reference();
    // Across several regenerations of the 624-word state.
    for (int i = 1; i < 3 * 624 + 5; ++i) ASSERT_EQ(RandomMT::Next(g), reference()) << i;

    // g has drawn 1877 words, 5 into its fourth block, so seeding must also reset the read
    // position. The 700 draws then run past the first 624 words of the new state.
    RandomMT::Seed(g, 42u);
    std::mt19937 reseeded(42u);
    for (int i = 0; i < 700; ++i) ASSERT_EQ(RandomMT::Next(g), reseeded());

    RandomMT copy = g;  // copies draw on from their own state
    EXPECT_EQ(RandomMT::Next(copy), RandomMT::Next(g));
}

TEST(MersenneTwister, FourLanesAreFourReferenceGenerators) {
    RandomMT4 g;
    RandomMT4::Init(g);
    EXPECT_TRUE(g.IsSeeded());
    std::mt19937 lanes[4] = {std::mt19937(RandomMT4::kDefaultSeeds[0]), std::mt19937(RandomMT4::kDefaultSeeds[1]),
                             std::mt19937(RandomMT4::kDefaultSeeds[2]), std::mt19937(RandomMT4::kDefaultSeeds[3])};
    for (int i = 0; i < 1300; ++i) {
        uint32_t out[4];
        RandomMT4::Next(g, out);
        for (int lane = 0; lane < 4; ++lane) ASSERT_EQ(out[lane], lanes[lane]()) << i << " " << lane;
    }
    for (int i = 0; i < 2000; ++i) {
        // The references carry on from the 1300 words above, so NextUnit must take exactly one
        // word per lane.
        V4 const u = RandomMT4::NextUnit(g);
        for (int lane = 0; lane < 4; ++lane) {
            ASSERT_GE(u[lane], 0.0f);
            ASSERT_LT(u[lane], 1.0f);
            float const expected = float(lanes[lane]()) * 2.3283064e-10f;   // the next word of the lane, × 2^-32
            // Words from 0xFFFFFF80 up become 2^32 when converted to float, and the product would
            // be 1. The result is held at the largest float below 1 instead.
            ASSERT_EQ(u[lane], expected < 1.0f ? expected : 0.99999994f) << i << " " << lane;
        }
    }
}

TEST(RandomRanges, StayInsideTheHalfOpenRange) {
    EXPECT_EQ(RandomRange(2.0f, 2.0f), 2.0f);
    for (int i = 0; i < 20000; ++i) {
        float const r = RandomRange(0.0f, 1.0f);
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        float const s = RandomRange(0.1f, 1.1f);  // the gap below 1.1 is wider than below 1
        ASSERT_GE(s, 0.1f);
        ASSERT_LT(s, 1.1f);
        // The width of this range, 6e38, is beyond the largest float, about 3.4e38, so a plain
        // high minus low would be infinite.
        float const big = RandomRange(-3e38f, 3e38f);
        ASSERT_LT(big, 3e38f);
        // With the bounds reversed, the first may still be returned and the second is still
        // excluded.
        float const down = RandomRange(5.0f, -5.0f);
        ASSERT_LE(down, 5.0f);
        ASSERT_GT(down, -5.0f);
    }
}

TEST(LinearCongruentialGenerator, StepsAndFloatsFollowTheGlobalRule) {
    SetRandomSeed(kRandomSeedStart);
    uint32_t const expected = kRandomSeedStart * 1664525u + 1013904223u;
    float const f = RandomFloat();
    EXPECT_EQ(GetRandomSeed(), expected);
    // The seed steps first and the new seed makes the value. Its top 23 bits fill the mantissa of
    // a float in [1, 2), and subtracting 1 gives [0, 1). The signed draw builds [2, 4) and
    // subtracts 3.
    EXPECT_EQ(f, BitsFloat((expected >> 9) | 0x3F800000u) - 1.0f);
    uint32_t const second = expected * 1664525u + 1013904223u;
    EXPECT_EQ(RandomFloatSigned(), BitsFloat((second >> 9) | 0x40000000u) - 3.0f);

    SetRandomSeed(0xFFFFFFFFu);  // the top of the range still gives a float below 1
    for (int i = 0; i < 10000; ++i) {
        float const u = RandomFloat();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        float const s = RandomFloatSigned();
        ASSERT_GE(s, -1.0f);
        ASSERT_LT(s, 1.0f);
    }
}

TEST(LinearCongruentialGenerator, DirectionsAndDiscPoints) {
    SetRandomSeed(kRandomSeedStart);
    for (int i = 0; i < 5000; ++i) {
        // Read on every pass, because the disc and 2D draws below move the seed too.
        uint32_t const before = GetRandomSeed();
        Vec4 v(0, 0, 0, 7.0f);
        RandomUnitVec3(&v);
        ASSERT_NEAR(Vec3Mag(v), 1.0f, 1e-6f);
        ASSERT_EQ(v.w, 7.0f);
        uint32_t s = before;
        for (int k = 0; k < 2; ++k) s = s * 1664525u + 1013904223u;
        ASSERT_EQ(GetRandomSeed(), s);  // exactly two steps

        Vec4 d;
        RandomInUnitDisc(&d);
        ASSERT_EQ(d.z, 0.0f);
        ASSERT_LT(Vec3Mag(d), 1.0f);
        RandomUnitVec2(d);
        ASSERT_EQ(d.z, 0.0f);
    }
}

// A scope sends this thread's draws, every kind of them, to its stream and
// leaves the global generator where it stood; scopes nest, a scope without a
// stream keeps the one around it, and another thread is not affected.
TEST(LinearCongruentialGenerator, AScopeDrawsFromItsStreamOnItsThreadOnly) {
    SetRandomSeed(kRandomSeedStart);
    RandomStream own(77u), inner(78u);
    // Twins with the same seeds predict each scoped draw without touching the streams under test.
    RandomStream expectOwn(77u), expectInner(78u);
    float seenElsewhere = -1.0f;
    {
        RandomStreamScope scope(&own);
        EXPECT_EQ(RandomFloat(), expectOwn.Float());
        EXPECT_EQ(RandomFloatSigned(), BitsFloat((expectOwn.Step() >> 9) | 0x40000000u) - 3.0f);
        Vec4 v;
        RandomUnitVec3(&v);
        RandomInUnitDisc(&v);
        for (int k = 0; k < 4; ++k) expectOwn.Step();  // two steps each
        EXPECT_EQ(RandomSeedStep(), expectOwn.Step());
        {
            RandomStreamScope nested(&inner);
            EXPECT_EQ(RandomFloat(), expectInner.Float());
            RandomStreamScope none(nullptr);
            EXPECT_EQ(&CurrentRandomStream(), &inner) << "a scope without a stream keeps the one around it";
        }
        EXPECT_EQ(RandomFloat(), expectOwn.Float()) << "the nested scope gave its stream back";
        // The new thread has no scope of its own. Joining before the checks below makes its draw
        // and its write to seenElsewhere complete.
        std::thread other([&seenElsewhere] { seenElsewhere = RandomFloat(); });
        other.join();
    }
    RandomStream world(kRandomSeedStart);
    EXPECT_EQ(seenElsewhere, world.Float()) << "another thread drew the global generator's first value";
    EXPECT_EQ(GetRandomSeed(), world.Seed()) << "only that one draw moved the global generator";
    EXPECT_EQ(RandomFloat(), world.Float());
}

// Seeds mixed from one base and neighbouring keys start unrelated streams.
TEST(LinearCongruentialGenerator, MixedSeedsOfNeighbouringKeysDiffer) {
    uint32_t const base = 123u;
    EXPECT_EQ(MixRandomSeed(base, 5u), MixRandomSeed(base, 5u));
    std::vector<float> firsts;
    for (uint32_t key = 0; key < 64; ++key) {
        RandomStream s(MixRandomSeed(base, key));
        firsts.push_back(s.Float());
        EXPECT_NE(MixRandomSeed(base, key), MixRandomSeed(base + 1, key));
    }
    // Streams started from neighbouring seeds would give near-equal first
    // values: mixed, the 64 firsts spread over [0, 1).
    int low = 0;
    // About 32 of the 64 should fall below 0.5. Unmixed seeds 0 to 63 would step to states 1664525
    // apart, so their first values would span only about 0.024.
    for (float f : firsts) low += f < 0.5f;
    EXPECT_GT(low, 16);
    EXPECT_LT(low, 48);
    float const spread = *std::max_element(firsts.begin(), firsts.end()) - *std::min_element(firsts.begin(), firsts.end());
    EXPECT_GT(spread, 0.8f);
}

}  // namespace
