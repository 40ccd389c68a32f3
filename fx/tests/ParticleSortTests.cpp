// A bucket's draw order by each sort type, and the ribbon history the
// simulation keeps behind every particle.
#include "fx/particles/Bucket.h"
#include "fx/particles/ParticleSort.h"

#include <gtest/gtest.h>

#include <vector>

// A named namespace of the file's own: a unity batch may also hold the
// schema types, whose global Bucket would clash with a Bucket brought into
// the global (or an unnamed) namespace.
namespace particle_sort_tests {

using Morvek::fx::Bucket;
using Morvek::fx::BucketSharedData;
using VintraMath::V4;

struct SortCase {
    const char* what;
    uint32_t type;
    bool perParticle;
    std::vector<int32_t> order;
};

// Three particles; their colours differ only through rand and the variance
// curve: value (0.2, 0, 0, 0.5), variance (0.4, 0, 0, −0.4). For r = 0.5,
// −1, 0: red 0.4, −0.2, 0.2 and alpha 0.3, 0.9, 0.5; red + alpha is 0.7 for
// all, so the per-particle case adds a second key to tell them apart.
class ParticleSortTest : public testing::Test {
protected:
    void SetUp() override
    {
        bucket.Init(4);
        ASSERT_TRUE(bucket.AllocateArrays());
        bucket.liveCount = 3;
        const float rands[3] = {0.5f, -1.0f, 0.0f};
        const float births[3] = {0.5f, 2.0f, 1.0f};
        const V4 positions[3] = {V4(0, 0, 5, 9), V4(0, 0, 1, -50), V4(3, 0, 0, 0)};
        for (int i = 0; i < 3; ++i) {
            bucket.rand[i] = rands[i];
            bucket.birth[i] = births[i];
            bucket.pos[i] = positions[i];
        }
        bucket.color.curve.reserve(1);
        bucket.color.curve.set(0, 0.0f, V4(0.2f, 0.0f, 0.0f, 0.5f));
        bucket.color.variance.reserve(1);
        bucket.color.variance.set(0, 0.0f, V4(0.4f, 0.0f, 0.0f, -0.4f));
    }
    std::vector<int32_t> Sorted(uint32_t type, bool perParticle, float time = 1.0f)
    {
        bucket.flags = (type << BucketSharedData::kSortShift) | (perParticle ? BucketSharedData::kColorPerParticle : 0u);
        bucket.SortParticles(V4(0, 0, 0, 1), time, bucket.pos, bucket.birth, bucket.rand);
        return {bucket.order, bucket.order + bucket.liveCount};
    }
    Bucket bucket;
};

TEST_F(ParticleSortTest, EachSortTypeGivesItsOrder)
{
    const SortCase cases[] = {
        {"off", 0, false, {0, 1, 2}},
        {"unknown 11", 11, false, {0, 1, 2}},
        {"unknown 31", 31, false, {0, 1, 2}},
        // Distances² 25, 1, 9: the w lanes (9, −50) do not count.
        {"backToFront", 1, false, {0, 2, 1}},
        {"frontToBack", 2, false, {1, 2, 0}},
        {"youngToOld", 3, false, {1, 2, 0}},
        {"oldToYoung", 4, false, {0, 2, 1}},
        {"alpha", 5, false, {0, 2, 1}},
        {"alpha_inv", 6, false, {1, 2, 0}},
        {"red", 7, false, {1, 2, 0}},
        {"red_inv", 8, false, {0, 2, 1}},
    };
    for (const SortCase& c : cases)
        EXPECT_EQ(Sorted(c.type, c.perParticle), c.order) << c.what;
}

TEST_F(ParticleSortTest, ColourKeysReadTheCurveAtTheParticlesAgeWhenPerParticle)
{
    // A second value key makes red rise with t: 0.2 at t 0 to 1.2 at t 1.
    // Per particle at T = 2: t = (2 − birth) / 2 = 0.75, 0, 0.5.
    bucket.color.curve.reserve(2);
    bucket.color.curve.set(0, 0.0f, V4(0.2f, 0.0f, 0.0f, 0.5f));
    bucket.color.curve.set(1, 1.0f, V4(1.2f, 0.0f, 0.0f, 0.5f));
    // red: 0.95 + 0.2 = 1.15, 0.2 − 0.4 = −0.2, 0.7 + 0 = 0.7; alpha 0.3, 0.9, 0.5
    // red + alpha: 1.45, 0.7, 1.2.
    EXPECT_EQ(Sorted(9, true, 2.0f), (std::vector<int32_t>{1, 2, 0}));
    EXPECT_EQ(Sorted(10, true, 2.0f), (std::vector<int32_t>{0, 2, 1}));
    EXPECT_EQ(Sorted(7, true, 2.0f), (std::vector<int32_t>{1, 2, 0}));
    // Not per particle, every particle reads T = 2, beyond the last key: red 1.2 + 0.4r.
    EXPECT_EQ(Sorted(8, false, 2.0f), (std::vector<int32_t>{0, 2, 1}));
    // At T = 0 the reciprocal time is 1: t = −birth, clamped to key 0 for all.
    EXPECT_EQ(Sorted(7, true, 0.0f), (std::vector<int32_t>{1, 2, 0}));
}

TEST_F(ParticleSortTest, AnEmptyBucketLeavesItsOrderUntouched)
{
    for (int i = 0; i < 4; ++i)
        bucket.order[i] = 7 - i;
    bucket.liveCount = 0;
    Sorted(2, false);
    EXPECT_EQ(std::vector<int32_t>(bucket.order, bucket.order + 4), (std::vector<int32_t>{7, 6, 5, 4}));
}

// The worked example: length 3, a particle stepping along x.
TEST(ParticleRibbonHistoryTest, FourStepsFillThreePointsAndCountTheSegments)
{
    Bucket bucket;
    bucket.Init(2);
    ASSERT_TRUE(bucket.AllocateArrays());
    ASSERT_NE(bucket.CreateRibbonData(3), nullptr);
    bucket.liveCount = 1;
    struct Step {
        float x;
        uint32_t segments;
        std::vector<float> xs;   // the valid points, newest first
    };
    const Step steps[] = {{1, 0, {1}}, {2, 1, {2, 1}}, {3, 2, {3, 2, 1}}, {4, 2, {4, 3, 2}}};
    for (const Step& s : steps) {
        bucket.pos[0] = V4(s.x, 0, 0, 1);
        bucket.UpdateRibbonData(bucket.pos, bucket.ribbon);
        EXPECT_EQ(bucket.ribbonSegmentCount, s.segments) << "step at x " << s.x;
        EXPECT_EQ(bucket.ribbon[0][3], float(s.xs.size())) << "valid points at x " << s.x;
        for (size_t k = 0; k < s.xs.size(); ++k)
            EXPECT_EQ(bucket.ribbon[k][0], s.xs[k]) << "point " << k << " at x " << s.x;
    }
}

TEST(ParticleRibbonHistoryTest, LengthOneKeepsOnePointAndNoSegments)
{
    Bucket bucket;
    bucket.Init(2);
    ASSERT_TRUE(bucket.AllocateArrays());
    ASSERT_NE(bucket.CreateRibbonData(1), nullptr);
    bucket.liveCount = 2;
    for (int step = 0; step < 3; ++step) {
        bucket.pos[0] = V4(float(step), 0, 0, 1);
        bucket.pos[1] = V4(0, float(step), 0, 1);
        bucket.UpdateRibbonData(bucket.pos, bucket.ribbon);
        EXPECT_EQ(bucket.ribbonSegmentCount, 0u);
        EXPECT_EQ(bucket.ribbon[1][1], float(step)) << "slot 1 keeps its own point";
        EXPECT_EQ(bucket.ribbon[0][3], 1.0f);
    }
}

// Capacity × (L − 1) beyond 16 bits: the total is not wrapped.
TEST(ParticleRibbonHistoryTest, TheSegmentTotalHoldsMoreThanSixteenBits)
{
    Bucket bucket;
    bucket.Init(2048);
    ASSERT_TRUE(bucket.AllocateArrays());
    ASSERT_NE(bucket.CreateRibbonData(255), nullptr);
    bucket.liveCount = 2048;
    for (int i = 0; i < 2048; ++i) {
        bucket.ribbon[size_t(i) * 255] = V4(0, 0, 0, 254.0f);   // one step short of full
        bucket.pos[i] = V4(float(i), 0, 0, 1);
    }
    bucket.UpdateRibbonData(bucket.pos, bucket.ribbon);
    EXPECT_EQ(bucket.ribbonSegmentCount, 2048u * 254u);
}

} // namespace particle_sort_tests
