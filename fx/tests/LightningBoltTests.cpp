// Bolt geometry: the lightning generator's sequence and its bounds, the
// table noise's rows, blends and clock, the frames bolts are built in, the
// records' clears and the air-jump search.
#include "fx/lightning/LightningBolt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace Morvek::fx::Lightning;
using VintraMath::V4;

constexpr int64_t kModulus = 2147483647;

// The state whose next step gives `after` (the multiplier's inverse).
int32_t StateBefore(int32_t after)
{
    int64_t inverse = 1, base = 48271, e = kModulus - 2;
    while (e) {
        if (e & 1)
            inverse = inverse * base % kModulus;
        base = base * base % kModulus;
        e >>= 1;
    }
    return int32_t(int64_t(after) * inverse % kModulus);
}

void ExpectV4(const V4& v, float x, float y, float z, const char* what, float tolerance = 1e-6f)
{
    EXPECT_NEAR(v[0], x, tolerance) << what;
    EXPECT_NEAR(v[1], y, tolerance) << what;
    EXPECT_NEAR(v[2], z, tolerance) << what;
}

TEST(LightningLCGTest, TheSequenceFromTheStartSeedAndTheCallsThatDoNotStep)
{
    LCG lcg;
    EXPECT_EQ(lcg.state, 0xC0FFEE);
    EXPECT_EQ(lcg.RandomInteger(0, 99), 81);
    EXPECT_EQ(lcg.state, 667008782);

    const range<float> skew{0.25f, 0.75f};
    const int32_t before = lcg.state;
    EXPECT_EQ(lcg.RandomInteger(5, 3), 5);
    EXPECT_EQ(lcg.RandomIndex(2, 2, 0.5f, &skew), 2);
    EXPECT_EQ(lcg.RandomIndex(9, 4, 2.0f, nullptr), 9);
    EXPECT_EQ(lcg.state, before);

    // Power 1 without a skew is RandomInteger itself.
    LCG a(12345), b(12345);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(a.RandomIndex(-3, 17, 1.0f, nullptr), b.RandomInteger(-3, 17));

    // Every value stays within its bounds, also for the widest span.
    LCG c(1);
    for (int i = 0; i < 2000; ++i) {
        const int32_t v = c.RandomIndex(3, 10, 0.3f, &skew);
        EXPECT_GE(v, 3);
        EXPECT_LE(v, 10);
        const int32_t w = c.RandomInteger(INT32_MIN, INT32_MAX);
        (void)w;
        EXPECT_GE(c.state, 1);
        EXPECT_LT(c.state, kModulus);
    }
    const range<float> outside{-5.0f, 7.0f};
    for (int i = 0; i < 200; ++i) {
        const int32_t v = c.RandomIndex(0, 4, 1.0f, &outside);
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 4);
    }
}

TEST(LightningLCGTest, RandomFloatCanReturnItsHighBound)
{
    // state − 1 = 2^31 − 2 rounds to 2^31 as a float: c = 1 exactly.
    LCG lcg(StateBefore(2147483646));
    EXPECT_EQ(lcg.RandomFloat(2.0f, 5.0f), 5.0f);
    LCG low(StateBefore(1));
    EXPECT_EQ(low.RandomFloat(2.0f, 5.0f), 2.0f);
}

class LightningNoiseTest : public ::testing::Test {
protected:
    using N = Noise<V4>;
    void SetUp() override
    {
        saved.swap(N::Table());
        auto& table = N::Table();
        table.resize(N::kTableSize);
        for (int i = 0; i < N::kTableSize; ++i)
            table[size_t(i)] = i < 64 ? V4(0, 0, 0, 0) : V4(float(i), float(-i), 0.5f, 1.0f);
        state.definition = &def;
        def.mInterpolationType = 1;
        def.mInterpolationPeriod = 1.0f;
        def.mTimeFraction = 1.0f;
        def.mParams.mRange = 1.0f;
    }
    void TearDown() override { N::Table().swap(saved); }
    static float RowStart(int length, int row) { return float(length * (row + 16)); }

    jov::vectorAligned<V4> saved;
    N::Def def;
    N::State state;
    V4 out[N::kMaxSamples + 4];
};

TEST_F(LightningNoiseTest, ANoiseWithoutAmplitudeWritesZerosAndKeepsItsClock)
{
    const struct {
        float range, scale;
    } cases[] = {{0.0f, 1.0f}, {1.0f, 0.0f}};
    for (const auto& c : cases) {
        def.mParams.mRange = c.range;
        state.sampleCount = 8;
        state.phase = 0.25f;
        state.timeStep = 3;
        for (V4& v : out)
            v = V4(9, 9, 9, 9);
        EXPECT_EQ(state.Update(0.6f, out, c.scale), out);
        for (int i = 0; i < 8; ++i)
            ExpectV4(out[i], 0, 0, 0, "zero amplitude");
        EXPECT_EQ(out[8][0], 9.0f);
        EXPECT_EQ(state.phase, 0.25f);
        EXPECT_EQ(state.timeStep, 3);
    }
}

TEST_F(LightningNoiseTest, TheClockAdvancesByPeriodsAndTypesWithoutRowsGiveZeros)
{
    const struct {
        int32_t type;
        float period, dt;
        float phase;       // after one update from phase 0.5
        int32_t timeStep;  // from 0
        bool zeros;
    } cases[] = {
        {1, 1.0f, 0.75f, 0.25f, 1, false}, {2, 2.0f, 0.5f, 0.75f, 0, false}, {1, 0.5f, 2.0f, 0.5f, 4, false},
        {0, 1.0f, 0.25f, 0.75f, 0, true},  {4, 1.0f, 1.5f, 0.0f, 2, true},   {3, 0.0f, 5.0f, 0.5f, 0, false},
        {1, -1.0f, 5.0f, 0.5f, 0, false},
    };
    for (const auto& c : cases) {
        def.mInterpolationType = c.type;
        def.mInterpolationPeriod = c.period;
        state.sampleCount = 4;
        state.phase = 0.5f;
        state.timeStep = 0;
        state.Update(c.dt, out, 1.0f);
        EXPECT_FLOAT_EQ(state.phase, c.phase) << c.type << " " << c.period;
        EXPECT_EQ(state.timeStep, c.timeStep) << c.type << " " << c.period;
        bool allZero = true;
        for (int i = 0; i < 4; ++i)
            allZero = allZero && out[i][0] == 0.0f && out[i][3] == 0.0f;
        EXPECT_EQ(allZero, c.zeros) << c.type;
    }

    // Without a period the output never moves.
    def.mInterpolationType = 2;
    def.mInterpolationPeriod = 0.0f;
    state.sampleCount = 8;
    state.Update(0.3f, out, 1.0f);
    const V4 first = out[5];
    state.Update(7.0f, out, 1.0f);
    ExpectV4(out[5], first[0], first[1], first[2], "fixed output");
}

TEST_F(LightningNoiseTest, SampleCountsPickTheirRowLengthAndRowsBlend)
{
    // Type 1 reads one row: sample i lies at i × (L − 1) / n along a row of L.
    const struct {
        int32_t samples;
        int length;
    } cases[] = {{1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}, {300, 256}, {512, 256}};
    for (const auto& c : cases) {
        state.sampleCount = c.samples;
        state.seed = 5;
        state.timeStep = 0;
        state.phase = 0.0f;
        def.mInterpolationPeriod = 0.0f;
        state.Update(0.0f, out, 2.0f);
        const float step = float(c.length - 1) / float(c.samples);
        for (int i = 0; i < c.samples; ++i) {
            const float expected = c.length <= 2 ? 0.0f : 2.0f * (RowStart(c.length, 5) + float(i) * step);
            ASSERT_NEAR(out[i][0], expected, std::fabs(expected) * 1e-5f) << c.samples << " at " << i;
            ASSERT_NEAR(out[i][1], -expected, std::fabs(expected) * 1e-5f) << c.samples << " at " << i;
        }
    }

    // Type 2 halfway between rows s and s + 1 (negative seeds wrap within the rows).
    // Type 2 halfway between rows s and s + 1; a negative row number keeps
    // its sign in the remainder and lands lower in the table.
    const struct {
        int32_t seed, timeStep;
        int element0, element1;
    } blends[] = {{5, 0, 84, 88}, {15, 0, 124, 64}, {-3, 1, 56, 60}, {-16, 0, 64, 4}};
    def.mInterpolationType = 2;
    def.mInterpolationPeriod = 1.0f;
    def.mTimeFraction = 1.0f;
    const auto valueAt = [](int element) { return element < 64 ? 0.0f : float(element); };
    for (const auto& b : blends) {
        state.sampleCount = 4;
        state.seed = b.seed;
        state.timeStep = b.timeStep;
        state.phase = 0.0f;
        state.Update(0.5f, out, 1.0f);   // phase 0.5
        EXPECT_FLOAT_EQ(out[0][0], 0.5f * (valueAt(b.element0) + valueAt(b.element1))) << b.seed;
    }

    // Type 3 weights the three rows 1/8, 3/4, 1/8 at the half period.
    def.mInterpolationType = 3;
    state.seed = 0;
    state.timeStep = 0;
    state.phase = 0.0f;
    state.Update(0.5f, out, 1.0f);
    EXPECT_FLOAT_EQ(out[0][0], 0.125f * RowStart(4, 0) + 0.75f * RowStart(4, 1) + 0.125f * RowStart(4, 2));

    // An empty table (the lightning system not started) gives zeros.
    N::Table().clear();
    def.mInterpolationType = 1;
    state.Update(0.5f, out, 1.0f);
    ExpectV4(out[0], 0, 0, 0, "no table");
}

TEST(LightningFrameTest, FramesFromADirectionAndTurnedFromAnother)
{
    mat3x3 f;
    f.ConstructFromZ(V4(0, 0, 1, 0));
    ExpectV4(f.X, 0, -1, 0, "X");
    ExpectV4(f.Y, 1, 0, 0, "Y");
    ExpectV4(f.Z, 0, 0, 1, "Z");

    // The strictly smallest component picks the auxiliary axis.
    mat3x3 g;
    g.ConstructFromZ(V4(3, 0.5f, -2, 0));
    const float n = std::sqrt(9.0f + 0.25f + 4.0f);
    ExpectV4(g.Z, 3 / n, 0.5f / n, -2 / n, "Z normalised");
    EXPECT_EQ(g.X[1], 0.0f);   // built from the Y axis: X is perpendicular to it
    EXPECT_NEAR(VintraMath::V4Dot3(g.X, g.Z), 0.0f, 1e-6f);
    EXPECT_NEAR(VintraMath::V4Dot3(g.Y, g.Y), 1.0f, 1e-6f);

    // Nearly parallel: X and Y rebuilt from the old Y.
    const mat3x3 same = f.ConstructFromZBasis(V4(0.0002f, 0, 2, 0));
    ExpectV4(same.X, 0, -1, 0, "parallel X", 1e-3f);
    ExpectV4(same.Y, 1, 0, 0, "parallel Y", 1e-3f);

    // A quarter turn about the axis between the two directions.
    const mat3x3 turned = f.ConstructFromZBasis(V4(5, 0, 0, 0));
    ExpectV4(turned.Z, 1, 0, 0, "turned Z");
    ExpectV4(turned.X, 0, -1, 0, "turned X");
    ExpectV4(turned.Y, 0, 0, -1, "turned Y");

    ExpectV4(g.ZThetaPhi(0, 0), g.Z[0], g.Z[1], g.Z[2], "theta 0 phi 0");
    ExpectV4(g.ZThetaPhi(90, 90), g.Y[0], g.Y[1], g.Y[2], "theta 90 phi 90");
    ExpectV4(g.ZThetaPhi(0, 90), g.X[0], g.X[1], g.X[2], "theta 0 phi 90");
}

TEST(LightningRecordTest, BoltsDrawTheirSeedsFromTheSharedGeneratorAndClearToNone)
{
    LCG& shared = SharedLCG();
    const int32_t saved = shared.state;
    shared.state = 1000;
    LCG expected(1000);
    int32_t draws[4];
    for (int32_t& d : draws)
        d = expected.Next();

    Spark spark(7);
    EXPECT_EQ(shared.state, draws[3]);
    EXPECT_EQ(spark.poolIndex, 7);
    EXPECT_EQ(spark.noise[0].seed, draws[2] - 1);
    EXPECT_EQ(spark.noise[1].seed, draws[3] - 1);

    spark.targetSlot = 3;
    spark.flags = 0xF;
    spark.vertexCount = 12;
    spark.noise[0].timeStep = 9;
    const int32_t id = spark.uniqueId;
    const int32_t seed = spark.Clear();
    EXPECT_EQ(seed, spark.noise[1].seed);
    EXPECT_EQ(spark.uniqueId, id + 1);
    EXPECT_EQ(spark.targetSlot, -1);
    EXPECT_EQ(spark.flags, 0xCu);
    EXPECT_EQ(spark.vertexCount, 0);
    EXPECT_EQ(spark.noise[0].timeStep, 0);
    EXPECT_EQ(spark.parentPointIndex, -1);

    SparkEffect effect(2);
    EXPECT_EQ(effect.poolIndex, 2);
    EXPECT_EQ(effect.lastUpdateFrame, -1);
    EXPECT_EQ(effect.targets[23].expected, -1);
    EXPECT_EQ(effect.targets[0].bolt, nullptr);
    EXPECT_EQ(effect.targetsInUse, 0);
    SparkEffect other(3);
    EXPECT_EQ(other.uniqueId, effect.uniqueId + 1);
    shared.state = saved;
}

class ClosestSparkTest : public ::testing::Test {
protected:
    // A bolt of n vertices along x from x0 (position w 0), ending at its last vertex.
    Spark& Bolt(int n, float x0, SparkDef& def)
    {
        bolts.push_back(std::make_unique<Spark>(int32_t(bolts.size())));
        Spark& s = *bolts.back();
        vertices.emplace_back(size_t(n));
        for (int i = 0; i < n; ++i)
            vertices.back()[size_t(i)].position = V4(x0 + float(i), 0, 0, 0);
        s.vertices = vertices.back().data();
        s.vertexCount = n;
        s.definition = &def;
        s.end = V4(x0 + float(n - 1), 0, 0, 0);
        return s;
    }
    ClosestSparkInfo Search(Spark& first, const V4& at, int32_t kind = 1)
    {
        slot.position = at;
        slot.kind = kind;
        ClosestSparkInfo info;
        info.slot = &slot;
        info.Find(&first);
        return info;
    }
    void SetUp() override
    {
        def.mTargetType = 1;
        def.mAirJumpDistanceMax = 100.0f;
        def.mAirJumpDistMaxRelative = 1.0f;
        def.mAirJumpResistance = 1.0f;
        def.mAirJumpRatioSplitExponent = 0.0f;
    }
    SparkDef def;
    TargetSlot slot;
    std::vector<std::unique_ptr<Spark>> bolts;
    std::vector<std::vector<Spark::Vertex>> vertices;
};

TEST_F(ClosestSparkTest, EverySixteenthVertexIsSampledAndTheCheapestWins)
{
    Spark& bolt = Bolt(40, 0, def);
    const struct {
        float x;
        int32_t slack;
        int32_t index;
    } cases[] = {{6.9f, 0, 6}, {6.9f, 1, 3}, {39.0f, 0, 38}, {-4.0f, 0, 0}, {7.0f, 0, 6}};   // 6 and 8 tie: 6 found first
    for (const auto& c : cases) {
        def.mSlackosityDivideBy2 = c.slack;
        const ClosestSparkInfo info = Search(bolt, V4(c.x, 0, 0, 0));
        EXPECT_EQ(info.bestBolt, &bolt) << c.x;
        EXPECT_EQ(info.bestIndex, c.index) << c.x;
    }
    def.mSlackosityDivideBy2 = 0;
    EXPECT_FLOAT_EQ(Search(bolt, V4(6.9f, 0, 0, 0)).bestCost, 0.9f);
    bolt.startDistance = 2.0f;
    bolt.vertices[6].position = V4(6, 0, 0, 0.5f);
    const ClosestSparkInfo raised = Search(bolt, V4(6.9f, 0, 0, 0));   // vertex 6 now costs more than 8
    EXPECT_EQ(raised.bestIndex, 8);
    EXPECT_FLOAT_EQ(raised.bestCost, 1.1f + 2.0f);

    // A short bolt samples every vertex.
    Spark& shortBolt = Bolt(5, 100, def);
    EXPECT_EQ(Search(shortBolt, V4(103, 0, 0, 0)).bestIndex, 3);
}

TEST_F(ClosestSparkTest, KindDistanceLimitsAndTheSplitRatioDecideWhichBoltsCount)
{
    Spark& bolt = Bolt(16, 0, def);
    EXPECT_EQ(Search(bolt, V4(3, 0, 0, 0), 2).bestBolt, nullptr);   // another kind
    def.mAirJumpDistanceMax = 1.0f;
    EXPECT_EQ(Search(bolt, V4(3, 5, 0, 0)).bestBolt, nullptr);      // too far
    def.mAirJumpDistanceMax = 100.0f;

    // A child bolt is held to its parent's length.
    Spark& child = Bolt(16, 0, def);
    Spark parent(99);
    parent.length = 2.0f;
    child.parent = &parent;
    EXPECT_EQ(Search(child, V4(3, 5, 0, 0)).bestBolt, nullptr);
    parent.length = 10.0f;
    EXPECT_EQ(Search(child, V4(3, 5, 0, 0)).bestBolt, &child);

    // Past the bolt's end the cost grows by (r / r0)^exponent.
    def.mAirJumpRatioSplitExponent = 2.0f;
    const ClosestSparkInfo beyond = Search(bolt, V4(20, 0, 0, 0));
    EXPECT_EQ(beyond.bestIndex, 5);    // 15 · (15 / 10)²; the end vertex itself costs 5 · 100,000
    EXPECT_FLOAT_EQ(beyond.bestCost, 15.0f * 2.25f);
}

TEST_F(ClosestSparkTest, TheTreeIsSearchedBoltThenSiblingsThenChildren)
{
    Spark& root = Bolt(4, 0, def);
    Spark& sibling = Bolt(4, 10, def);
    Spark& child = Bolt(4, 10, def);
    Spark& grandchild = Bolt(4, 0.5f, def);
    root.next = &sibling;
    root.firstChild = &child;
    child.firstChild = &grandchild;
    // The sibling and the child tie: the sibling, visited first, stays.
    EXPECT_EQ(Search(root, V4(11, 0, 0, 0)).bestBolt, &sibling);
    EXPECT_EQ(Search(root, V4(0.6f, 0, 0, 0)).bestBolt, &grandchild);
    EXPECT_EQ(Search(root, V4(-0.4f, 0, 0, 0)).bestBolt, &root);
}

} // namespace
