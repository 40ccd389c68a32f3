// Emitters and creation rules over hand-built buckets: how many particles a
// step owes and emits, the shapes, placement through the world matrix,
// re-emission from a source bucket, the heat emitter's bursts and the
// vector and scalar rules. Each test reseeds the effects' generator and the
// spray counter and gives both back.
#include "fx/particles/Bucket.h"
#include "fx/particles/Emitter.h"
#include "fx/particles/Eraser.h"

#include "JovTech/Core/LibJOV/math/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using FxBucket = Morvek::fx::Bucket;
using Morvek::fx::Emitter;
using VintraMath::Mat44;
using VintraMath::V4;

// Only the first three lanes count, so the fourth may be 0 for a local point or 1 for a placed one
// without changing the length.
float Length3(const V4& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Both pieces of global state are held by reference behind functions, so a draw in one test would
// shift the numbers of the next. The fixed seeds make the sampled checks below give the same
// result in whatever order the tests run.
class EmitterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The whole generator is copied before it is reseeded. Swapping these two steps would save
        // the test's seed instead of the state to be restored.
        savedRandom = Morvek::fx::RandomV4();
        VintraMath::RandomMT4::Seed(Morvek::fx::RandomV4(), VintraMath::RandomMT4::kDefaultSeeds);
        savedSpray = Emitter::V4AttrCreate::SprayCount();
        // The spray rule chooses its branch by whether this count is even or odd, so a test that
        // expects "up" first has to begin at 0.
        Emitter::V4AttrCreate::SprayCount() = 0;
    }
    void TearDown() override
    {
        Morvek::fx::RandomV4() = savedRandom;
        Emitter::V4AttrCreate::SprayCount() = savedSpray;
    }
    // A bucket with its arrays; the bucket owns the emitter.
    static std::unique_ptr<FxBucket> MakeBucket(int capacity, Emitter* emitter = nullptr)
    {
        // The expectation on the allocation is not fatal, so a failure is reported and the bucket
        // is still returned. Buckets made without an emitter serve as sources or destinations
        // whose particles the test writes by hand.
        auto bucket = std::make_unique<FxBucket>();
        if (emitter)
            bucket->AddEmitter(emitter);
        bucket->Init(capacity);
        EXPECT_TRUE(bucket->AllocateArrays());
        return bucket;
    }
    // A triggered emitter with a rate; endless unless a total is given.
    template <class E = Morvek::fx::PointEmitter>
    static E* MakeEmitter(float rate, int total = -1)
    {
        // The pointer is raw until a bucket takes it, through MakeBucket, AddEmitter or one of the
        // re-emitter fields. Trigger runs here with the fields set so far. A test that changes a
        // variance or the placement afterwards triggers again, so that the limit and the randoms
        // come from the final values.
        auto* e = new E;
        e->rate = rate;
        e->totalToEmit = total;
        e->Trigger();
        return e;
    }
    // Rows are the images of the x, y and z axes, and the fourth row is the translation. A local
    // point (a, b, c) lands at a·r0 + b·r1 + c·r2 + r3.
    static Mat44 Rows(const V4& r0, const V4& r1, const V4& r2, const V4& r3) { return Mat44(r0, r1, r2, r3); }

    VintraMath::RandomMT4 savedRandom;
    int32_t savedSpray = 0;
};

// Rate 4 over a step of 0.125 owes half a particle. The first step keeps 0.5 in the carry, and the
// second reaches 1.0, emits one and returns to 0. Both numbers are exact in binary, which is why
// the carry is compared with equality.
TEST_F(EmitterTest, TheCarryMakesTheLongRunRateExact)
{
    Emitter* e = MakeEmitter(4.0f);
    auto bucket = MakeBucket(64, e);
    e->Trigger();
    std::vector<int> perStep;
    for (int step = 0; step < 8; ++step)
        perStep.push_back(e->Emit(0.125f, 0.125f * float(step), *bucket));
    EXPECT_EQ(perStep, (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(e->carry, 0.0f);
    EXPECT_EQ(bucket->liveCount, 4);
}

TEST_F(EmitterTest, AFullBucketStopsEmissionAndTheOwedParticlesStayInTheCarry)
{
    struct Case {
        int capacity;
        int live;
        float carryAfter;
    };
    // Ten steps of 0.1 at rate 10 owe ten particles in all, so the carry expected at the end is
    // ten less the number that fitted: 10 − 8 = 2 for capacity 8. Nothing erases particles here,
    // so the live count only grows.
    for (const Case c : {Case{16, 10, 0.0f}, Case{8, 8, 2.0f}, Case{1, 1, 9.0f}, Case{0, 0, 10.0f}}) {
        Emitter* e = MakeEmitter(10.0f);
        // Built by hand because MakeBucket expects the allocation to succeed, which is not asked
        // of capacity 0.
        auto bucket = std::make_unique<FxBucket>();
        bucket->AddEmitter(e);
        bucket->Init(c.capacity);
        bucket->AllocateArrays();   // capacity 0: nothing to allocate, nothing to write into
        e->Trigger();
        std::vector<float> carries;
        for (int step = 0; step < 10; ++step) {
            bucket->Update(0.1f, 0.1f * float(step + 1));
            // Recorded after each update, so entry n is the carry once n + 1 steps have run. With
            // capacity 8, entry 7 is about 0, entry 8 is about 1 and entry 9 about 2. Comparing
            // from live + 1 on keeps the earlier index from going below 0 when nothing is live.
            carries.push_back(e->carry);
        }
        EXPECT_EQ(bucket->liveCount, c.live) << c.capacity;
        EXPECT_NEAR(e->carry, c.carryAfter, 1e-5f) << c.capacity;
        // Once full, every step adds rate × dt to what is owed.
        for (int step = c.live + 1; step < 10; ++step)
            EXPECT_NEAR(carries[size_t(step)] - carries[size_t(step) - 1], 1.0f, 1e-5f) << c.capacity << " step " << step;
    }
}

TEST_F(EmitterTest, ATotalLimitsEmissionUntilTheNextTrigger)
{
    // Rate 8 with a total of 5: the limit cuts the first full second's eight owed particles to
    // five, and the other three stay in the carry.
    Emitter* e = MakeEmitter(8.0f, 5);
    auto bucket = MakeBucket(64, e);
    e->Trigger();
    EXPECT_EQ(e->limit, 5);
    EXPECT_EQ(e->Emit(1.0f, 1.0f, *bucket), 5);
    EXPECT_EQ(e->carry, 3.0f);
    EXPECT_EQ(e->Emit(1.0f, 2.0f, *bucket), 0);
    EXPECT_FALSE(e->CanStillEmit());
    // The trigger must drop the old carry as well as renew the limit. With the 3 left in, half a
    // second would owe 3 + 4 = 7 and emit the full limit of five instead of four.
    e->Trigger();
    EXPECT_EQ(e->carry, 0.0f);
    EXPECT_EQ(e->Emit(0.5f, 3.0f, *bucket), 4);
    EXPECT_EQ(bucket->liveCount, 9);

    // The total's variance moves the limit by the total random, toward zero.
    e->totalVar = 3;
    // The limit is settled at the trigger, so the new variance has no effect before it. The cast
    // truncates: a random of −0.5 gives int(−1.5) = −1 and a limit of 4, where rounding down would
    // give 3.
    e->Trigger();
    EXPECT_EQ(e->limit, 5 + int(3.0f * e->totalRandom));
}

TEST_F(EmitterTest, ANegativeOwedAmountIsADebtThatLaterStepsPayFirst)
{
    // The effective rate is rate + rateVar × rateRandom. The randoms are written after the trigger
    // so that the two steps use exactly 10 − 20 = −10 and 10 + 20 = 30 per second.
    Emitter* e = MakeEmitter(10.0f);
    e->rateVar = 20.0f;
    auto bucket = MakeBucket(64, e);
    e->Trigger();
    e->rateRandom = -1.0f;   // rate 10 − 20
    EXPECT_EQ(e->Emit(0.1f, 0.1f, *bucket), 0);
    // A negative amount is carried as it is, not clamped to zero. The next step then gets −1 + 3 =
    // 2, so the average rate still holds when the variance is larger than the rate.
    EXPECT_NEAR(e->carry, -1.0f, 1e-6f);
    e->rateRandom = 1.0f;    // rate 30: 3 owed, 1 of them paid to the debt
    EXPECT_EQ(e->Emit(0.1f, 0.2f, *bucket), 2);
    EXPECT_EQ(bucket->liveCount, 2);
}

// Emit compares the clock with the period before it adds the step. With steps of 0.1 and a period
// of 0.25 the fourth call is therefore the first to draw again.
TEST_F(EmitterTest, TheRateRandomIsDrawnAgainOnlyAfterItsPeriod)
{
    Emitter* e = MakeEmitter(10.0f);
    e->rateVar = 5.0f;
    e->randomPeriod = 0.25f;
    auto bucket = MakeBucket(64, e);
    e->Trigger();
    const float first = e->rateRandom;
    for (int step = 0; step < 3; ++step)   // clock 0, 0.1, 0.2 at the tests: not past the period
        e->Emit(0.1f, 0.0f, *bucket);
    EXPECT_EQ(e->rateRandom, first);
    e->Emit(0.1f, 0.0f, *bucket);          // clock 0.3 > 0.25
    EXPECT_NE(e->rateRandom, first);
    // The clock restarts from zero at the draw and then takes this step's 0.1. Keeping the part
    // beyond the period would leave 0.05 + 0.1 = 0.15.
    EXPECT_NEAR(e->periodClock, 0.1f, 1e-6f);
}

TEST_F(EmitterTest, StopEndsAnEndlessEmitterAndATriggerRestartsIt)
{
    Emitter* e = MakeEmitter(10.0f);
    auto bucket = MakeBucket(64, e);
    e->Trigger();
    EXPECT_TRUE(e->CanStillEmit());
    e->Stop();
    // An endless emitter has no limit to reach, so being stopped is marked by an emitted count of
    // −1, a value that counting up from zero cannot give.
    EXPECT_EQ(e->emitted, -1);
    EXPECT_EQ(e->carry, 0.0f);
    EXPECT_FALSE(e->CanStillEmit());
    EXPECT_EQ(e->Emit(1.0f, 1.0f, *bucket), 0);
    e->Trigger();
    // Exactly ten, one second at rate 10: the second spent stopped adds nothing to what is owed
    // after the restart.
    EXPECT_EQ(e->Emit(1.0f, 2.0f, *bucket), 10);
}

TEST_F(EmitterTest, EveryShapeKeepsItsPointsInsideIt)
{
    // The surfaces are normalised with the unrefined reciprocal square root
    // estimate (relative error up to 1.5 × 2^-12): on radius 0.5 that is
    // within 2e-4 of the surface.
    constexpr float kSurface = 2e-4f;
    // Solves t from x and checks y and z against it, so a point that takes a separate random for
    // each axis fails. For t = 0.5 the point is (0, 1, 2): x gives (0 + 1) / 2 = 0.5, then y = 2 ×
    // 0.5 and z = 1 + 2 × 0.5. The start itself, t = 1, is excluded.
    const auto onSegment = [](const V4& p) {
        // start (1, 2, 3), end (−1, 0, 1): p = end + t (2, 2, 2), t in [0, 1)
        const float t = (p[0] + 1.0f) / 2.0f;
        return t >= 0.0f && t < 1.0f && std::fabs(p[1] - 2.0f * t) < 1e-5f && std::fabs(p[2] - (1.0f + 2.0f * t)) < 1e-5f;
    };
    struct Case {
        const char* shape;
        std::function<Emitter*()> make;
        std::function<bool(const V4&)> inside;
    };
    // Points are tested in the emitter's own space, before any matrix. The shapes with an extent
    // are one unit across and centred on the origin, hence the 0.5 limits and the 0.25 for a
    // squared radius.
    const Case cases[] = {
        {"XZplane", [] { return new Morvek::fx::XZPlaneEmitter; },
         [](const V4& p) { return std::fabs(p[0]) <= 0.5f && p[1] == 0.0f && std::fabs(p[2]) <= 0.5f; }},
        {"Box", [] { return new Morvek::fx::BoxEmitter; },
         [](const V4& p) { return std::fabs(p[0]) <= 0.5f && std::fabs(p[1]) <= 0.5f && std::fabs(p[2]) <= 0.5f; }},
        {"Sphere", [] { return new Morvek::fx::SphereEmitter; }, [](const V4& p) { return Length3(p) <= 0.5f + 1e-6f; }},
        {"SphereSurface", [] { return new Morvek::fx::SphereSurfaceEmitter; },
         [&](const V4& p) { return std::fabs(Length3(p) - 0.5f) <= kSurface; }},
        {"Line",
         [] {
             auto* line = new Morvek::fx::LineEmitter;
             line->start = V4(1.0f, 2.0f, 3.0f, 1.0f);
             line->end = V4(-1.0f, 0.0f, 1.0f, 1.0f);
             return line;
         },
         onSegment},
        {"Point", [] { return new Morvek::fx::PointEmitter; }, [](const V4& p) { return Length3(p) == 0.0f; }},
        {"Circle", [] { return new Morvek::fx::CircleEmitter; },
         [](const V4& p) { return p[1] == 0.0f && p[0] * p[0] + p[2] * p[2] <= 0.25f + 1e-6f; }},
        {"CircleSurface", [] { return new Morvek::fx::CircleSurfaceEmitter; },
         [&](const V4& p) { return p[1] == 0.0f && std::fabs(Length3(p) - 0.5f) <= kSurface; }},
    };
    for (const Case& c : cases) {
        // These emitters never join a bucket, so the test owns them itself. GeneratePoint is
        // called directly and needs neither a trigger nor a step here.
        std::unique_ptr<Emitter> e(c.make());
        int outside = 0;
        bool negativeZ = false;
        for (int i = 0; i < 10000; ++i) {
            // Nines lie outside all the shapes and are not the required fourth lane, so a lane
            // that GeneratePoint leaves unwritten is counted as outside.
            V4 p(9.0f, 9.0f, 9.0f, 9.0f);
            e->GeneratePoint(p, 0.0f);
            // Both the shape check and the zero fourth lane must hold for a point to count as
            // inside. Counting instead of asserting gives one message per shape rather than
            // thousands.
            outside += c.inside(p) && p[3] == 0.0f ? 0 : 1;
            negativeZ = negativeZ || p[2] < 0.0f;
        }
        EXPECT_EQ(outside, 0) << c.shape;
        // A point emitter has z = 0 and this line runs from z = 1 to z = 3, so neither can give a
        // negative z. The other shapes lie on both sides of z = 0, and a generator that covered
        // only the positive half would still pass the inside check.
        if (std::string(c.shape) != "Point" && std::string(c.shape) != "Line") {
            EXPECT_TRUE(negativeZ) << c.shape << ": not spread over its shape";
        }
    }
}

TEST_F(EmitterTest, ACircleBelowTheFullAngleUsesTheSectorFromPlusX)
{
    // Angles are in radians. 6.29 lies just above 2π (about 6.283) and stands for the full circle,
    // while 3.0 lies just below π, so its whole sector has z = r · sin(a) ≥ 0.
    for (const bool surface : {false, true})
        for (const float angle : {6.29f, 3.0f}) {
            // SetAngle is called through the concrete type in each branch, before the pointer is
            // narrowed to the base class that the sampling loop uses.
            std::unique_ptr<Emitter> e;
            if (surface) {
                auto* c = new Morvek::fx::CircleSurfaceEmitter;
                c->SetAngle(angle);
                e.reset(c);
            } else {
                auto* c = new Morvek::fx::CircleEmitter;
                c->SetAngle(angle);
                e.reset(c);
            }
            // Counts points with negative z: none for the sector of 3.0, about half of the 10000
            // for the full circle. The bound of 4000 leaves room for the spread of the samples.
            int belowX = 0;
            for (int i = 0; i < 10000; ++i) {
                V4 p;
                e->GeneratePoint(p, 0.0f);
                belowX += p[2] < 0.0f ? 1 : 0;
                // Near radius 0.5 an error e in the radius changes its square by about 2 × 0.5 × e
                // = e, so the tolerance for the surface distance also serves for the squared
                // radius.
                ASSERT_LE(p[0] * p[0] + p[2] * p[2], 0.25f + 2e-4f);
            }
            if (angle < 6.29f)
                EXPECT_EQ(belowX, 0) << surface << " " << angle;
            else
                EXPECT_GT(belowX, 4000) << surface << " " << angle;
        }
    Morvek::fx::CircleEmitter clamped;
    clamped.SetAngle(-1.0f);
    EXPECT_EQ(clamped.angle, 0.0f);
    // A value meant as degrees is not converted. It is cut to the upper limit and gives a full
    // circle.
    clamped.SetAngle(360.0f);
    EXPECT_EQ(clamped.angle, 6.29f);
}

TEST_F(EmitterTest, NewParticlesArePlacedThroughTheWorldMatrixWithTheirDefaults)
{
    // One second at rate 100 gives the hundred particles checked below, and the capacity of 200
    // keeps the bucket from cutting them short.
    auto* box = MakeEmitter<Morvek::fx::BoxEmitter>(100.0f);
    // Axes x → (0, 2, 0), y → (−2, 0, 0), z → (0, 0, 2), then (10, 20, 30).
    box->xform.base = Rows(V4(0.0f, 2.0f, 0.0f, 0.0f), V4(-2.0f, 0.0f, 0.0f, 0.0f), V4(0.0f, 0.0f, 2.0f, 0.0f), V4(10.0f, 20.0f, 30.0f, 1.0f));
    box->Trigger();
    auto bucket = MakeBucket(200, box);
    bucket->Trigger();
    bucket->Update(1.0f, 4.0f);
    ASSERT_EQ(bucket->liveCount, 100);
    for (int i = 0; i < bucket->liveCount; ++i) {
        const V4& p = bucket->pos[i];
        // The box reaches 0.5 from its centre and each axis has length 2, so a placed point lies
        // within 1.0 of the translation on each axis.
        EXPECT_LE(std::fabs(p[0] - 10.0f), 1.0f) << i;
        EXPECT_LE(std::fabs(p[1] - 20.0f), 1.0f) << i;
        EXPECT_LE(std::fabs(p[2] - 30.0f), 1.0f) << i;
        // A generated point has 0 in its fourth lane. A placed position has 1 there, and it
        // includes the translation.
        EXPECT_EQ(p[3], 1.0f) << i;
        // Birth is the time handed to the update, not the length of the step.
        EXPECT_EQ(bucket->birth[i], 4.0f) << i;
        EXPECT_GE(bucket->rand[i], -1.0f) << i;
        EXPECT_LT(bucket->rand[i], 1.0f) << i;
        EXPECT_EQ(bucket->vel[i][3], 1.0f) << i;
        EXPECT_EQ(bucket->vel[i][1], 0.0f) << i;
    }

    // A parent matrix follows: the world is recomputed at the bucket's update.
    Mat44 parent = Mat44::Identity();
    parent.m[3][0] = 100.0f;
    auto* point = MakeEmitter(1.0f);
    // The transform keeps a pointer to the local matrix. The matrix is declared before the bucket
    // that owns the emitter, so it is destroyed after it.
    point->xform.parent = &parent;
    auto follower = MakeBucket(8, point);
    follower->Trigger();
    follower->Update(1.0f, 1.0f);
    ASSERT_EQ(follower->liveCount, 1);
    // A point emitter adds no offset of its own, so the 100 can only come from the parent's
    // translation row.
    EXPECT_EQ(follower->pos[0][0], 100.0f);
}

TEST_F(EmitterTest, ReEmissionStartsFromTheSourceParticlesByItsType)
{
    auto source = MakeBucket(4);
    source->liveCount = 2;
    for (int i = 0; i < 2; ++i) {
        source->pos[i] = V4(float(i), 5.0f, 0.0f, 1.0f);
        source->vel[i] = V4(1.0f, 2.0f, 3.0f, 0.0f);
    }
    // The second axis has length 2 and the translation is 7 on each axis. The expected offsets
    // show that neither is treated as in an ordinary emit: the stick offset is 0.1 × (0, 0, 2) =
    // (0, 0, 0.2), without normalising, and no result contains the sevens.
    const Mat44 world = Rows(V4(1.0f, 0.0f, 0.0f, 0.0f), V4(0.0f, 0.0f, 2.0f, 0.0f), V4(0.0f, -1.0f, 0.0f, 0.0f), V4(7.0f, 7.0f, 7.0f, 1.0f));
    struct Case {
        int32_t type;
        V4 offset;
        V4 velocity;
    };
    const Case cases[] = {
        {Emitter::kInherit, V4(0.0f, 0.0f, 0.0f, 0.0f), V4(1.0f, 2.0f, 3.0f, 0.0f)},
        {Emitter::kBounce, V4(0.0f, 0.0f, 0.0f, 0.0f), V4(1.0f, -2.0f, 3.0f, 0.0f)},
        {Emitter::kStick, V4(0.0f, 0.0f, 0.0f, 0.0f), V4(0.0f, 0.0f, 0.0f, 0.0f)},
        {Emitter::kStickXZ, V4(0.0f, 0.0f, 0.2f, 0.0f), V4(0.0f, 0.0f, 0.0f, 0.0f)},   // 0.1 along the second axis
        {Emitter::kGenPosition, V4(0.0f, 0.0f, 0.0f, 0.0f), V4(0.0f, 0.0f, 0.0f, 0.0f)},  // a point emitter's point
    };
    for (const Case& c : cases) {
        Emitter* e = MakeEmitter(2.0f);
        e->reemitType = c.type;
        auto destination = MakeBucket(16, e);
        e->Trigger();
        // Written after the trigger, straight into the world matrix. ReEmit uses it as it stands,
        // whereas a bucket's update would recompute it from the base and the parent.
        e->xform.world = world;
        // The rate applies to each source particle: 2 × 1 s over the range [0, 2) gives four. They
        // are written pass by pass, in the order 0, 1, 0, 1, which is what the index j % 2 below
        // relies on.
        EXPECT_EQ(e->ReEmit(1.0f, 3.0f, *destination, *source, 0, 2), 4) << c.type;  // two passes over two particles
        ASSERT_EQ(destination->liveCount, 4) << c.type;
        for (int j = 0; j < 4; ++j) {
            const V4 expected = VintraMath::V4Add(c.offset, source->pos[j % 2]);
            for (int lane = 0; lane < 4; ++lane) {
                EXPECT_NEAR(destination->pos[j][lane], expected[lane], 1e-6f) << c.type << " " << j;
                EXPECT_EQ(destination->vel[j][lane], c.velocity[lane]) << c.type << " " << j;
            }
            EXPECT_EQ(destination->birth[j], 3.0f);
        }
        EXPECT_EQ(e->carry, 0.0f) << c.type;
    }

    // A destination without velocities gets none written; a full one ends the passes.
    Emitter* e = MakeEmitter(3.0f);
    e->reemitType = Emitter::kBounce;
    auto destination = MakeBucket(3, e);
    e->Trigger();
    // The array is released with the bucket's own deleter and the pointer is then cleared, so that
    // nothing later writes to or frees the released block.
    FxBucket::ArrayFree()(destination->vel);
    destination->vel = nullptr;
    EXPECT_EQ(e->ReEmit(1.0f, 0.0f, *destination, *source, 0, 2), 3);
    EXPECT_EQ(destination->liveCount, 3);
    EXPECT_EQ(e->carry, 0.0f);
}

TEST_F(EmitterTest, OnlyAnOrdinaryEmitClearsTheFirstRibbonPointOfTheSlot)
{
    for (const bool reEmit : {false, true}) {
        Emitter* e = MakeEmitter(1.0f);
        auto bucket = MakeBucket(4, e);
        // Three points for each of the four slots, which makes the twelve entries filled below.
        // The sevens show which entries an emission has touched.
        bucket->CreateRibbonData(3);
        for (int i = 0; i < 12; ++i)
            bucket->ribbon[i] = V4(7.0f, 7.0f, 7.0f, 7.0f);
        auto source = MakeBucket(4);
        source->liveCount = 1;
        source->pos[0] = V4(0.0f, 0.0f, 0.0f, 1.0f);
        source->vel[0] = V4(0.0f, 0.0f, 0.0f, 0.0f);
        e->Trigger();
        if (reEmit)
            e->ReEmit(1.0f, 0.0f, *bucket, *source, 0, 1);
        else
            e->Emit(1.0f, 0.0f, *bucket);
        ASSERT_EQ(bucket->liveCount, 1);
        // The first particle takes slot 0. After an ordinary emit only its first point has become
        // 0 and the second keeps its 7. After a re-emission both keep it.
        EXPECT_EQ(bucket->RibbonPoints(0)[0][0], reEmit ? 7.0f : 0.0f) << reEmit;
        EXPECT_EQ(bucket->RibbonPoints(0)[1][0], 7.0f) << reEmit;
    }
}

TEST_F(EmitterTest, TheBucketsReEmittersRunOverLiveAndOverJustErasedParticles)
{
    // Declared before the bucket that points to it, so the target outlives those raw pointers.
    auto target = MakeBucket(32);
    auto bucket = MakeBucket(8);
    bucket->lifetimeEmitter = MakeEmitter(1.0f);
    bucket->lifetimeReemitBucket = target.get();
    bucket->eraserEmitter = MakeEmitter(2.0f);   // two particles per erased one (its step is 1)
    bucket->eraserReemitBucket = target.get();
    bucket->lifetimeEmitter->reemitType = Emitter::kInherit;
    bucket->eraserEmitter->reemitType = Emitter::kInherit;
    for (int i = 0; i < 5; ++i) {
        bucket->pos[i] = V4(float(i), 0.0f, 0.0f, 1.0f);
        bucket->vel[i] = V4(0.0f, 0.0f, 0.0f, 0.0f);
    }
    bucket->liveCount = 3;
    // Erased particles still lie in the arrays behind the live ones, so the range from liveCount
    // to preEraseCount, here [3, 5), is the eraser emitter's source. Their slots must not be
    // reused before the re-emitters have run.
    bucket->preEraseCount = 5;   // particles 3 and 4 were just erased
    bucket->RunReEmitters(1.0f, 0.0f);
    // One particle for each of the three live ones, then two for each of the two erased ones. The
    // lifetime emitter runs first, so the target holds x = 0, 1, 2 and then 3, 4, 3, 4.
    ASSERT_EQ(target->liveCount, 3 + 4);
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(target->pos[j][0], float(j));
    for (int j = 3; j < 7; ++j)
        EXPECT_EQ(target->pos[j][0], float(3 + (j - 3) % 2));

    bucket->Kill();   // both re-emitters stop with the bucket
    EXPECT_FALSE(bucket->lifetimeEmitter->CanStillEmit());
    EXPECT_FALSE(bucket->eraserEmitter->CanStillEmit());
}

TEST_F(EmitterTest, AHeatEmitterBurnsIgnitedParticlesInBurstsUntilTheyAreOut)
{
    // Without a source it has no queue and emits nothing.
    Morvek::fx::HeatEmitter unset;
    // A rate and an endless total would make another emitter owe a hundred particles here. Without
    // a queue, both Emit and Ignite have to return early.
    unset.rate = 100.0f;
    unset.totalToEmit = -1;
    unset.Trigger();
    auto bucket = MakeBucket(256);
    EXPECT_EQ(unset.Emit(1.0f, 0.0f, *bucket), 0);
    EXPECT_EQ(unset.queue, nullptr);
    EXPECT_FALSE(unset.Ignite(0, 10.0f));

    auto source = MakeBucket(4);
    source->liveCount = 1;
    source->pos[0] = V4(3.0f, 4.0f, 5.0f, 1.0f);
    // The rate is 0, so whatever is emitted below comes from the heat of ignited particles and not
    // from the carry.
    auto* heat = MakeEmitter<Morvek::fx::HeatEmitter>(0.0f);
    bucket->AddEmitter(heat);
    // Setting the source creates the queue and the hash, so it has to come before Ignite. The
    // queue is a list of source indices ended by −1, and a −1 in its first entry means that
    // nothing burns.
    heat->SetSource(source.get(), nullptr);
    ASSERT_NE(heat->queue, nullptr);
    ASSERT_NE(heat->hash, nullptr);
    for (int step = 0; step < 3; ++step) {   // an empty queue: nothing, −1 at its start
        heat->queue[0] = -1;
        EXPECT_EQ(heat->Emit(0.1f, 1.0f, *bucket), 0);
        EXPECT_EQ(heat->queue[0], -1);
    }

    // Static locals can be used in a lambda without being captured. They keep their values if the
    // test runs again in the same process, hence the reset on the next line.
    static int burnt = 0, idled = 0;
    burnt = idled = 0;
    heat->burn = [](float, float, float) { ++burnt; };
    heat->idle = [] { ++idled; };
    ASSERT_TRUE(heat->Ignite(0, 30.0f));
    EXPECT_EQ(heat->Emit(0.1f, 10.0f, *bucket), 50);   // heat 30 → 5
    // The burst is not shortened by the little heat left. The first fifty particles cost 25, yet
    // the remaining 5 still buy a full fifty, after which the heat is set to −1 to mark the
    // particle as burnt out.
    EXPECT_EQ(heat->Emit(0.1f, 10.0f, *bucket), 50);   // 5 → burnt out
    EXPECT_EQ(heat->heat[0], -1.0f);
    EXPECT_EQ(heat->Emit(0.1f, 10.0f, *bucket), 0);    // nothing burns: the queue empties
    EXPECT_EQ(heat->queue[0], -1);
    // The burn callback ran once in each of the two bursts, and the idle callback once, in the
    // step that found nothing burning.
    EXPECT_EQ(burnt, 2);
    EXPECT_EQ(idled, 1);
    ASSERT_EQ(bucket->liveCount, 100);
    for (int j = 0; j < 100; ++j) {
        EXPECT_EQ(bucket->pos[j][0], 3.0f);
        EXPECT_EQ(bucket->pos[j][2], 5.0f);
        // The particles of a burst do not share one birth time. They are stamped up to 5 before
        // the emission time of 10, and none lies after it.
        EXPECT_GT(bucket->birth[j], 5.0f);
        EXPECT_LE(bucket->birth[j], 10.0f);
    }

    // A bucket that fills before anything was emitted empties the queue.
    auto full = MakeBucket(1);
    // The only slot is marked as taken without writing a particle, so the emission finds no room
    // at its first attempt.
    full->liveCount = 1;
    heat->Ignite(0, 30.0f);
    EXPECT_EQ(heat->Emit(0.1f, 0.0f, *full), 0);
    EXPECT_EQ(heat->queue[0], -1);
}

TEST_F(EmitterTest, TheSizeEstimateCountsRulesAndShapeData)
{
    struct Case {
        std::function<Emitter*()> make;
        int32_t expected;
    };
    // The first three terms are the same in each case: a fixed part, 16 for the one float rule and
    // 64 for the one vector rule. The line adds 32 for its two end points of four floats each,
    // giving 592 against 560 for the point emitter.
    const Case cases[] = {
        {[] { return new Morvek::fx::PointEmitter; }, 480 + 16 + 64},
        {[] { return new Morvek::fx::LineEmitter; }, 480 + 16 + 64 + 32},
        {[] { return new Morvek::fx::CircleEmitter; }, 480 + 16 + 64 + 8},
        {[] { return new Morvek::fx::CircleSurfaceEmitter; }, 480 + 16 + 64 + 8},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Emitter> e(c.make());
        e->AddFloatRule(FxBucket::kBirth, 0.0f, 1.0f);
        e->AddV4Rule(FxBucket::kVel, Emitter::V4AttrCreate::kRandomBox, V4(1.0f, 1.0f, 1.0f, 0.0f), V4(0.0f, 0.0f, 0.0f, 0.0f), 1.0f,
                     0.0f);
        EXPECT_EQ(e->GetApproxSizeInBytes(), c.expected);
    }
}

// ---------------------------------------------------------------------------
// Creation rules

Emitter::V4AttrCreate VecRule(int32_t rule, const V4& shape, float magnitude, float magnitudeVar = 0.0f)
{
    // The shape's variance and the trigger random are both zero, so the shape is used exactly as
    // given. The channel does not matter to tests that call Apply themselves, since they pass the
    // output array directly.
    Emitter::V4AttrCreate r{};
    r.shapeScale = shape;
    r.shapeScaleVar = VintraMath::V4Zero();
    r.rule = rule;
    r.magnitudeScale = magnitude;
    r.magnitudeScaleVar = magnitudeVar;
    r.channel = FxBucket::kVel;
    r.triggerRandom = VintraMath::V4Zero();
    return r;
}

TEST_F(EmitterTest, TheSprayRuleGoesStraightUpOnEveryOtherApplicationAcrossEmitters)
{
    // Second axis (0, 3, 4): straight up is (0, 0.6, 0.8) times the magnitude.
    const Mat44 world = Rows(V4(1.0f, 0.0f, 0.0f, 0.0f), V4(0.0f, 3.0f, 4.0f, 0.0f), V4(0.0f, 0.0f, 1.0f, 0.0f), V4(5.0f, 5.0f, 5.0f, 1.0f));
    // The rules differ in shape but share the magnitude 2, so every result has length 2. The axis
    // (0, 3, 4) has length 5, which makes the upward result 2 × (0, 0.6, 0.8) = (0, 1.2, 1.6).
    const Emitter::V4AttrCreate a = VecRule(Emitter::V4AttrCreate::kRandomSprayUp, V4(1.0f, 1.0f, 1.0f, 0.0f), 2.0f);
    const Emitter::V4AttrCreate b = VecRule(Emitter::V4AttrCreate::kRandomSprayUp, V4(2.0f, 2.0f, 2.0f, 0.0f), 2.0f);
    V4 out[4];
    a.Apply(out, 0, world);   // count 0: up
    b.Apply(out, 1, world);   // count 1, another emitter's rule: random
    a.Apply(out, 2, world);   // count 2: up
    b.Apply(out, 3, world);   // count 3: random
    for (const int up : {0, 2}) {
        EXPECT_NEAR(out[up][0], 0.0f, 1e-6f);
        EXPECT_NEAR(out[up][1], 1.2f, 1e-5f);
        EXPECT_NEAR(out[up][2], 1.6f, 1e-5f);
    }
    for (const int random : {1, 3}) {
        EXPECT_NEAR(Length3(out[random]), 2.0f, 1e-5f);
        EXPECT_GT(std::fabs(out[random][0]), 1e-4f);   // a cone direction, not the axis
    }
    // Each application adds one to the shared count, on the upward branch as well as the random
    // one. A counter held by each rule would have sent both rules up on their first use.
    EXPECT_EQ(Emitter::V4AttrCreate::SprayCount(), 4);
}

TEST_F(EmitterTest, VectorRulesWriteDirectionsOfTheirMagnitude)
{
    // The first axis is three long and the translation is 9 on each axis. Results of length 2
    // along z therefore show that the axis length is normalised away and that a direction ignores
    // the translation.
    const Mat44 turn = Rows(V4(0.0f, 0.0f, 3.0f, 0.0f), V4(0.0f, 1.0f, 0.0f, 0.0f), V4(-1.0f, 0.0f, 0.0f, 0.0f), V4(9.0f, 9.0f, 9.0f, 1.0f));

    // "zero": (0, 0, 0, 0), whatever the magnitude.
    V4 zero[1] = {V4(0.0f, 0.0f, 0.0f, 1.0f)};
    VecRule(Emitter::V4AttrCreate::kZero, V4(1.0f, 1.0f, 1.0f, 1.0f), 5.0f).Apply(zero, 0, turn);
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(zero[0][lane], 0.0f);

    // "randomBox" with shape (1, 0, 0, 0) and magnitude 2: ± twice the first axis, normalised.
    bool plus = false, minus = false;
    for (int i = 0; i < 64; ++i) {
        V4 v[1];
        // Only x varies in this box, so after normalising just the sign of the draw is left.
        // Sixty-four draws are enough to see both signs.
        VecRule(Emitter::V4AttrCreate::kRandomBox, V4(1.0f, 0.0f, 0.0f, 0.0f), 2.0f).Apply(v, 0, turn);
        EXPECT_EQ(v[0][0], 0.0f);
        EXPECT_EQ(v[0][1], 0.0f);
        EXPECT_NEAR(std::fabs(v[0][2]), 2.0f, 1e-5f);
        plus = plus || v[0][2] > 0.0f;
        minus = minus || v[0][2] < 0.0f;
    }
    EXPECT_TRUE(plus && minus);

    // Magnitude 1, no variance: unit vectors for every rule but "zero"; a
    // variance adds up to its size.
    for (int32_t rule = 1; rule <= 4; ++rule)
        for (int i = 0; i < 200; ++i) {
            // Rules 1 to 4 are the ones with a direction. Rule 0 writes zeros and has no length to
            // check.
            V4 v[2];
            VecRule(rule, V4(1.0f, 2.0f, 3.0f, 0.0f), 1.0f).Apply(v, 0, turn);
            EXPECT_NEAR(Length3(v[0]), 1.0f, 1e-5f) << rule;
            // The variance only lengthens the vector: with 0.5 the length lies in [1, 1.5), not in
            // a range centred on 1.
            VecRule(rule, V4(1.0f, 2.0f, 3.0f, 0.0f), 1.0f, 0.5f).Apply(v, 1, turn);
            EXPECT_GE(Length3(v[1]), 1.0f - 1e-5f) << rule;
            EXPECT_LT(Length3(v[1]), 1.5f + 1e-5f) << rule;
        }
}

TEST_F(EmitterTest, RulesFillTheirChannelsOfEachNewParticle)
{
    auto* e = MakeEmitter(8.0f);
    // The two values are the ends of a half-open range, so births fall in [2, 3) and replace the
    // emission time of 0 passed below.
    e->AddFloatRule(FxBucket::StringToDataTypeFloat("birth"), 2.0f, 3.0f);
    e->AddV4Rule(FxBucket::StringToDataTypeV4("vel"), Emitter::V4AttrCreate::kZero, V4(1.0f, 1.0f, 1.0f, 0.0f),
                 V4(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0.0f);
    e->AddV4Rule(FxBucket::StringToDataTypeV4("pos"), Emitter::V4AttrCreate::kRandomSphere, V4(1.0f, 1.0f, 1.0f, 0.0f),
                 V4(0.0f, 0.0f, 0.0f, 0.0f), 3.0f, 0.0f);
    auto bucket = MakeBucket(16, e);
    e->Trigger();
    EXPECT_EQ(e->Emit(1.0f, 0.0f, *bucket), 8);
    for (int j = 0; j < 8; ++j) {
        EXPECT_GE(bucket->birth[j], 2.0f);
        EXPECT_LT(bucket->birth[j], 3.0f);
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(bucket->vel[j][lane], 0.0f);   // "zero" replaces the default (0, 0, 0, 1)
        // The rule's position replaces the point generated by the shape and still goes through the
        // world matrix. A length of 3 is expected only because that matrix is the identity here.
        EXPECT_NEAR(Length3(bucket->pos[j]), 3.0f, 1e-5f);   // the rule's point, then placed (identity)
    }

    // The trigger draws each vector rule's trigger random anew.
    const V4 before = e->v4Rules[1].triggerRandom;
    e->Trigger();
    // Index 1 is the position rule, the second one added. With the generator seeded by the
    // fixture, the two draws compared are the same on every run.
    EXPECT_NE(e->v4Rules[1].triggerRandom[0], before[0]);
}

TEST_F(EmitterTest, NamesSelectChannelsAndRulesExactlyAndFallBackToTheFirst)
{
    struct Case {
        const char* name;
        int32_t floatChannel, v4Channel, rule;
    };
    // A name unknown to one lookup gives 0 there, the same result as the first valid name. "birth"
    // is float channel 1 but vector channel 0, and "Vel" selects the positions because case
    // matters. A caller cannot tell a misspelt name from the first entry by the result.
    const Case cases[] = {
        {"rand", 0, 0, 0},        {"birth", 1, 0, 0},         {"pos", 0, 0, 0},          {"vel", 0, 1, 0},
        {"Vel", 0, 0, 0},         {"", 0, 0, 0},              {"zero", 0, 0, 0},         {"randomSprayUp", 0, 0, 1},
        {"randomBurstUp", 0, 0, 2}, {"randomSphere", 0, 0, 3}, {"randomBox", 0, 0, 4},    {"RandomBox", 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FxBucket::StringToDataTypeFloat(c.name), c.floatChannel) << c.name;
        EXPECT_EQ(FxBucket::StringToDataTypeV4(c.name), c.v4Channel) << c.name;
        EXPECT_EQ(Emitter::V4AttrCreate::RuleFromName(c.name), c.rule) << c.name;
    }
    EXPECT_EQ(FxBucket::StringToDataTypeFloat(nullptr), 0);
    EXPECT_EQ(Emitter::V4AttrCreate::RuleFromName(nullptr), 0);
}

} // namespace
