// The simulation step and the bounds-only step over hand-built effects
// (world-space and local buckets, a movable effect matrix), a particle
// falling onto a floor box of a real physics world, and the react dispatch's
// chunks and merged lists.
#include "fx/effects/EffectSystems.h"
#include "fx/particles/Bucket.h"
#include "fx/particles/Effect.h"
#include "fx/particles/Eraser.h"
#include "fx/particles/Field.h"

#include "physics/CollisionSystem.h"
#include "physics/tests/PhysicsTestSupport.h"

#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using FxBucket = Morvek::fx::Bucket;
using Morvek::fx::BucketSharedData;
using Morvek::fx::Effect;
using Morvek::fx::FieldBase;
using Morvek::fx::UniformVectorField;
using Morvek::fx::CollisionPlaneField;
using Morvek::fx::Eraser;
using Morvek::fx::Manager;
using Morvek::fx::SimulateEffect;
using Morvek::fx::UpdateEffectBBox;
using Morvek::fx::BucketExtent;
using Morvek::fx::WorldScale;
using Morvek::fx::RunReactEffectTasks;
using VintraMath::Mat44;
using VintraMath::V4;
using VintraMath::Vec4;

// A bucket with room for n particles and its arrays, empty.
FxBucket* SimBucket(int n, bool worldSpace, float scale = 1.0f)
{
    // The bucket comes back as a raw pointer. The tests hand it straight to SimEffect::Add and
    // never delete it themselves.
    auto* b = new FxBucket;
    if (worldSpace)
        b->flags |= BucketSharedData::kWorldSpace;
    // The lanes are offset, first value, last value and the time of the last value. With first and
    // last equal, the size holds the same value at every age: a scale of 3 stays 3.
    b->scaleX.base = V4(0.0f, scale, scale, 1.0f);
    b->Init(n);
    EXPECT_TRUE(b->AllocateArrays());
    return b;
}

// Appends at the end of the live range without checking the capacity, so the bucket must have been
// made for at least as many particles as the test adds. A random value of 0 keeps every
// per-particle variance out of the results.
void AddParticle(FxBucket& b, const V4& p, const V4& v, float birth = 0.0f)
{
    const int32_t i = b.liveCount++;
    b.pos[i] = p;
    b.vel[i] = v;
    b.birth[i] = birth;
    b.rand[i] = 0.0f;
}

// Owns one effect and plays the part of its clock. Buckets can be filled after Add, because the
// effect works on the same object that Add returns.
struct SimEffect {
    std::unique_ptr<Effect> effect = std::make_unique<Effect>();
    FxBucket* Add(FxBucket* b)
    {
        effect->AddBucket(b);
        return b;
    }
    void Place(const Mat44& m) { effect->SetOffset(m); }
    void Step(float dt)
    {
        // The time moves forward before the simulation runs, so erasers judge ages at the end of
        // the step. Steps of 0, 0.5 and 0.6 from time 0 end at 1.1, and that is the time the last
        // of them sees.
        effect->timeStep = dt;
        effect->time += dt;
        SimulateEffect(*effect);
    }
    // Returned by value, so a result kept by a test does not change when the bounds are computed
    // again. The repeat test compares such kept copies with later results.
    Vec4 Centre() const { return effect->boundsCentre; }
    Vec4 Extents() const { return effect->boundsExtents; }
};

// Builds the matrix by rows, with the translation in the fourth row and the same scale on the
// three axes.
Mat44 At(float x, float y, float z, float scale = 1.0f)
{
    return Mat44(V4(scale, 0, 0, 0), V4(0, scale, 0, 0), V4(0, 0, scale, 0), V4(x, y, z, 1));
}

// Checks three lanes only; tests that care about w compare it themselves. A tolerance of 0 demands
// exactly equal values.
void ExpectVec(const Vec4& got, float x, float y, float z, const std::string& what, float tolerance = 1e-4f)
{
    EXPECT_NEAR(got.x, x, tolerance) << what;
    EXPECT_NEAR(got.y, y, tolerance) << what;
    EXPECT_NEAR(got.z, z, tolerance) << what;
}

TEST(EffectSimulateTest, BoundsWithoutParticlesSitAtThePositionWithTheLargestBucketExtent)
{
    // With no bucket there is no sprite size to take, so the box shrinks to the effect's position,
    // w included.
    SimEffect none;
    none.Place(At(1, 2, 3));
    none.Step(0.1f);
    ExpectVec(none.Centre(), 1, 2, 3, "no buckets");
    ExpectVec(none.Extents(), 0, 0, 0, "no buckets");
    EXPECT_EQ(none.effect->boundsExtents.w, 0.0f);

    SimEffect empty;
    empty.Place(At(1, 2, 3));
    // The two extents are 0.5 and 1.5, and the larger one wins although its bucket was added
    // second and neither holds a particle.
    empty.Add(SimBucket(4, false));
    empty.Add(SimBucket(4, true, 3.0f));   // extent 3 × 0.5
    empty.Step(0.1f);
    ExpectVec(empty.Centre(), 1, 2, 3, "empty buckets");
    ExpectVec(empty.Extents(), 1.5f, 1.5f, 1.5f, "empty buckets");
    EXPECT_EQ(empty.effect->boundsExtents.w, 1.5f);
    // The bounds-only step must reach the same box for empty buckets as the full step just did.
    UpdateEffectBBox(*empty.effect);
    ExpectVec(empty.Extents(), 1.5f, 1.5f, 1.5f, "empty buckets, bounds step");
}

TEST(EffectSimulateTest, MovingTheEffectLeavesWorldParticlesAndCarriesLocalOnes)
{
    SimEffect fx;
    fx.Place(At(10, 0, 0));
    FxBucket* world = fx.Add(SimBucket(4, true));
    FxBucket* local = fx.Add(SimBucket(4, false));
    // Both particles start at world x = 10: one directly, the other as local 0 plus the effect's
    // 10.
    AddParticle(*world, V4(10, 0, 0, 1), V4(0, 0, 0, 0));
    AddParticle(*local, V4(0, 0, 0, 1), V4(0, 0, 0, 0));
    fx.Step(0.1f);
    ExpectVec(fx.Centre(), 10, 0, 0, "together");
    // After this move the world particle is still at 10 and the local one appears at 20. With a
    // sprite extent of 0.5 the box runs from 9.5 to 20.5, which gives a centre of 15 and a
    // half-width of 5.5.
    fx.Place(At(20, 0, 0));
    fx.Step(0.1f);
    EXPECT_EQ(world->pos[0][0], 10.0f);
    EXPECT_EQ(local->pos[0][0], 0.0f);
    ExpectVec(fx.Centre(), 15, 0, 0, "apart");
    ExpectVec(fx.Extents(), 5.5f, 0.5f, 0.5f, "apart");
    // With live particles the w lane no longer carries the sprite extent as it did for empty
    // buckets.
    EXPECT_EQ(fx.effect->boundsExtents.w, 1.0f);
}

TEST(EffectSimulateTest, TheEffectPositionIsAlwaysInsideItsBounds)
{
    SimEffect fx;
    fx.Place(At(-3, 1, 2));
    FxBucket* b = fx.Add(SimBucket(4, true));
    // Both particles lie far away from the effect on all three axes, so the box must stretch back
    // to (-3, 1, 2). One half-second step takes the first to x = 500.5, while the second stays at
    // 510 and sets the right edge at 510.5.
    AddParticle(*b, V4(500, 400, -300, 1), V4(1, 0, 0, 0));
    AddParticle(*b, V4(510, 420, -310, 1), V4(0, 0, 0, 0));
    fx.Step(0.5f);
    const Vec4 c = fx.Centre(), e = fx.Extents();
    // Inequalities are used because only containment matters here; a looser box would pass too.
    EXPECT_LE(c.x - e.x, -3.0f);
    EXPECT_GE(c.x + e.x, 510.5f);
    EXPECT_LE(c.y - e.y, 1.0f);
    EXPECT_LE(c.z - e.z, -310.5f);
    EXPECT_GE(c.z + e.z, 2.0f);
}

TEST(EffectSimulateTest, AWorldScaleOfTwoDoublesWorldTravelAndExtentsAndAZeroAxisGivesZero)
{
    for (const float scale : {1.0f, 2.0f}) {
        SimEffect fx;
        fx.Place(At(0, 0, 0, scale));
        FxBucket* b = fx.Add(SimBucket(4, true));
        // The odd w values are there to catch an integration over all four lanes. With a step of 1
        // and a velocity w of 5, the position's w would leave 7.
        AddParticle(*b, V4(0, 0, 0, 7), V4(1, 0, 0, 5));
        fx.Step(1.0f);
        // A velocity of 1 for one second covers 1 unit at scale 1 and 2 units at scale 2, because
        // the effect's scale also applies to world-space travel.
        EXPECT_NEAR(b->pos[0][0], scale, 1e-5f);
        EXPECT_EQ(b->pos[0][3], 7.0f);   // the w lane stays the emitter's
        EXPECT_NEAR(BucketExtent(*b, scale)[0], 0.5f * scale, 1e-5f);
        // From the effect's position at 0 to the particle's sprite edge at 1.5 × scale.
        ExpectVec(fx.Extents(), 0.75f * scale, 0.5f * scale, 0.5f * scale, "scale " + std::to_string(scale));
    }
    // An axis of length 0 has to give exactly 0. The exact comparison also rejects the NaN that a
    // division by that length could leave behind.
    Mat44 flat = At(0, 0, 0);
    flat.m[1][1] = 0.0f;
    const V4 s = WorldScale(flat);
    EXPECT_EQ(s[0], 1.0f);
    EXPECT_EQ(s[1], 0.0f);
    EXPECT_EQ(s[2], 1.0f);
    EXPECT_EQ(s[3], 1.0f);
}

TEST(EffectSimulateTest, FieldsErasersAndIntegrationRunInOrderAndAZeroStepMovesNothing)
{
    SimEffect fx;
    FxBucket* b = new FxBucket;
    auto* gravity = new UniformVectorField;
    gravity->direction = V4(0, -10, 0, 0);
    gravity->vectorFieldType = FieldBase::kAcceleration;
    // Fields and eraser are attached before Init and the array allocation, and the flag asserted
    // below must be set by then. Only Step is called in this test, so gravity has to run inside
    // the simulation step to have any effect.
    b->AddField(gravity);
    auto* age = new Eraser(Eraser::kAge);
    age->maxAge = 1.0f;
    b->AddEraser(age);
    b->flags |= BucketSharedData::kWorldSpace;
    b->Init(8);
    ASSERT_TRUE(b->AllocateArrays());
    ASSERT_TRUE(b->flags & BucketSharedData::kFieldsInTask);
    fx.Add(b);
    AddParticle(*b, V4(0, 0, 0, 1), V4(1, 0, 0, 0), 0.0f);
    AddParticle(*b, V4(5, 0, 0, 1), V4(0, 0, 0, 0), 0.5f);
    // A step of 0 still visits both particles, as the work count shows, but adds 0 to velocity and
    // position.
    fx.Step(0.0f);
    EXPECT_EQ(b->pos[0][0], 0.0f);
    EXPECT_EQ(b->vel[0][1], 0.0f);
    EXPECT_EQ(b->fieldWorkCount, 2);
    fx.Step(0.5f);   // time 0.5
    // -10 × 0.5 gives -5, and -5 × 0.5 gives -2.5. Moving with the velocity from before the fields
    // would have left y at 0.
    EXPECT_NEAR(b->vel[0][1], -5.0f, 1e-5f);
    EXPECT_NEAR(b->pos[0][1], -2.5f, 1e-5f);   // the velocity as the fields left it
    EXPECT_NEAR(b->pos[0][0], 0.5f, 1e-5f);
    fx.Step(0.6f);   // time 1.1: the first particle's age is past 1
    // At time 1.1 the first particle is 1.1 old and goes; the second, born at 0.5, is 0.6 old and
    // stays. The survivor moves down to slot 0, which is why x = 5 is read there, and
    // preEraseCount keeps the count from before the erasers.
    EXPECT_EQ(b->liveCount, 1);
    EXPECT_EQ(b->preEraseCount, 2);
    EXPECT_EQ(b->pos[0][0], 5.0f);
    fx.Step(1.0f);   // time 2.1: the other one goes too
    EXPECT_EQ(b->liveCount, 0);
    EXPECT_EQ(b->preEraseCount, 1);
}

TEST(EffectSimulateTest, AVelocityFieldSetsTheVelocityRatherThanAddingToIt)
{
    FxBucket* b = new FxBucket;
    auto* push = new UniformVectorField;
    // The old velocity (9, 9, 9) must vanish completely. Only the field's 2 along y remains, and
    // it carries the particle 2 × 0.5 = 1 unit.
    push->direction = V4(0, 2, 0, 0);
    push->vectorFieldType = FieldBase::kVelocity;
    b->AddField(push);
    b->Init(4);
    ASSERT_TRUE(b->AllocateArrays());
    ASSERT_TRUE(b->flags & BucketSharedData::kZeroVelocity);
    SimEffect fx;
    fx.Add(b);
    AddParticle(*b, V4(0, 0, 0, 1), V4(9, 9, 9, 0));
    fx.Step(0.5f);
    EXPECT_EQ(b->vel[0][0], 0.0f);
    EXPECT_EQ(b->vel[0][1], 2.0f);
    EXPECT_EQ(b->pos[0][1], 1.0f);
}

TEST(EffectSimulateTest, TheBoundsStepRepeatsAndMatchesAZeroStep)
{
    SimEffect fx;
    // A quarter turn about z plus a translation, so that a transform that ignores the rotation is
    // noticed. The local point (1, 2, 3) turns to (-2, 1, 3) and lands at (2, 6, 9).
    fx.Place(Mat44(V4(0, 1, 0, 0), V4(-1, 0, 0, 0), V4(0, 0, 1, 0), V4(4, 5, 6, 1)));
    FxBucket* local = fx.Add(SimBucket(4, false));
    FxBucket* world = fx.Add(SimBucket(4, true, 2.0f));
    AddParticle(*local, V4(1, 2, 3, 1), V4(1, 1, 1, 0));
    AddParticle(*world, V4(-7, 0, 2, 1), V4(0, 3, 0, 0));
    fx.Step(0.25f);
    UpdateEffectBBox(*fx.effect);
    // These copies are the reference for both comparisons below, which allow no difference at all.
    const Vec4 c = fx.Centre(), e = fx.Extents();
    UpdateEffectBBox(*fx.effect);
    ExpectVec(fx.Centre(), c.x, c.y, c.z, "twice", 0.0f);
    ExpectVec(fx.Extents(), e.x, e.y, e.z, "twice", 0.0f);
    // The particles have velocities, but a step of 0 leaves them in place, so the full step must
    // produce the very same box.
    fx.Step(0.0f);
    ExpectVec(fx.Centre(), c.x, c.y, c.z, "zero step", 0.0f);
    ExpectVec(fx.Extents(), e.x, e.y, e.z, "zero step", 0.0f);
}

// ---------------------------------------------------------------------------
// A real physics world: a particle falls onto a floor box.

class EffectFloorBounceTest : public PhysicsFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first because it provides the world that the floor is added to.
        // Should the assertion fail, the collision system is not given the world and the test body
        // does not run.
        PhysicsFixture::SetUp();
        MorvekPhysicsEntity_Havok* floor = Cube(hkpMotion::MOTION_FIXED, -5.0f, 5.0f);   // top at y = 0
        floor->SetTypeFlags(MorvekCollisionFlags::kStatic);
        ASSERT_TRUE(world->AddEntity(floor));
        CollisionSystem::SetWorld(world);
    }
    void TearDown() override
    {
        // The collision system lets go of the world before the base fixture takes it down, the
        // reverse of the set-up order.
        CollisionSystem::SetWorld(nullptr);
        PhysicsFixture::TearDown();
    }
};

TEST_F(EffectFloorBounceTest, AFallingParticleBouncesOffTheFloorAndStaysAboveIt)
{
    FxBucket* b = new FxBucket;
    auto* gravity = new UniformVectorField;
    gravity->direction = V4(0, -10, 0, 0);
    gravity->vectorFieldType = FieldBase::kAcceleration;
    auto* floorField = new CollisionPlaneField;
    floorField->damping = VintraMath::V4Splat(0.5f);
    floorField->friction = VintraMath::V4Splat(0.2f);
    floorField->xform.base = At(0, 3, 0);
    // The world transform is refreshed by hand after the base matrix is written, since nothing
    // else in this test does it before the field is used.
    floorField->xform.UpdateWorld();
    b->AddField(gravity);
    b->AddField(floorField);
    b->flags |= BucketSharedData::kWorldSpace;
    b->Init(4);
    ASSERT_TRUE(b->AllocateArrays());
    SimEffect fx;
    fx.Add(b);
    AddParticle(*b, V4(0.5f, 1.0f, 0.5f, 1.0f), V4(0.3f, 0.0f, 0.0f, 0.0f));
    const float dt = 1.0f / 30.0f;
    float lowest = 1.0f;
    bool wentUp = false;
    for (int frame = 0; frame < 90; ++frame) {
        // Step advances the effect's time only afterwards, so dt is added here to give both calls
        // the same time. The plane must be found first, because the fields in Step work with it.
        b->Update(dt, fx.effect->time + dt);   // the plane search on the main thread
        fx.Step(dt);
        lowest = std::min(lowest, b->pos[0][1]);
        // From a height of 1 under a pull of 10, the fall takes about 0.45 s, or 13 to 14 frames.
        // The particle starts with no vertical speed, so a clear upward velocity can only come
        // from the bounce.
        wentUp = wentUp || (frame > 5 && b->vel[0][1] > 0.5f);
    }
    EXPECT_NEAR(floorField->plane[1], 1.0f, 1e-4f);
    EXPECT_NEAR(floorField->plane[3], 0.0f, 0.02f);
    EXPECT_TRUE(wentUp);
    // A slight dip below the floor is allowed between steps. After three seconds the particle must
    // also have lost enough energy to stay under half its starting height.
    EXPECT_GE(lowest, -0.02f);
    EXPECT_LT(b->pos[0][1], 0.5f);
}

// ---------------------------------------------------------------------------
// The react dispatch

class ReactDispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = GetVisualEffectMgr();
        Morvek::GetCurrentCameraRecord() = Morvek::CameraRecord{};   // identity: the clip box is the view
    }
    // n effects; every third one out of view, every fifth endless.
    void Make(uint32_t n)
    {
        // The inputs are rebuilt for each run because a run clears the leading entries of the
        // input array. n must not exceed that array; the largest case is 1024.
        effects.clear();
        for (uint32_t i = 0; i < n; ++i) {
            auto e = std::make_unique<Effect>();
            e->flags |= Effect::kActive | (i % 5 == 0 ? Effect::kEndless : 0u);
            // A centre at x = 50 with an extent of 0.1 lies far outside the clip box, while one at
            // 0 lies well inside. Index 0 and every fifteenth after it are both out of view and
            // endless.
            e->boundsCentre = Vec4(i % 3 == 0 ? 50.0f : 0.0f, 0.0f, 0.5f, 1.0f);
            e->boundsExtents = Vec4(0.1f, 0.1f, 0.1f, 1.0f);
            manager->react.input[i] = e.get();
            effects.push_back(std::move(e));
        }
    }
    Manager* manager = nullptr;
    std::vector<std::unique_ptr<Effect>> effects;
};

TEST_F(ReactDispatchTest, ChunksSplitTheInputAndTheListsArePackedInTaskOrder)
{
    struct Case {
        uint32_t n, first, second;
    };
    // The first chunk agrees with half of n rounded up to a multiple of 32 and capped at n: 100
    // gives 50, then 64, which leaves 36 for the second. Up to 32 everything fits in one chunk.
    const Case cases[] = {{1, 1, 0}, {32, 32, 0}, {33, 32, 1}, {100, 64, 36}, {1024, 512, 512}};
    for (const Case& c : cases) {
        // Mode 1 lists only effects in view and culls none. Mode 0 also shows those out of view
        // unless they are endless, and these go to the culled list. For n = 33, mode 1 shows 22,
        // while mode 0 shows 30 and culls 3.
        for (int mode : {1, 0}) {
            SCOPED_TRACE("n " + std::to_string(c.n) + " mode " + std::to_string(mode));
            Make(c.n);
            manager->react.records[1][0] = 0;
            uint32_t shown = 0;
            int culled = 0;
            RunReactEffectTasks(shown, culled, c.n, mode);
            EXPECT_EQ(manager->react.records[0][0], c.first);
            if (c.second) {
                EXPECT_EQ(manager->react.records[1][0], c.second);
            }
            std::vector<Effect*> wantShown, wantCulled;
            for (uint32_t i = 0; i < c.n; ++i) {
                const bool inView = i % 3 != 0;
                if (inView || (mode == 0 && i % 5 != 0))
                    wantShown.push_back(effects[i].get());
                else if (mode == 0)
                    wantCulled.push_back(effects[i].get());
            }
            // The sizes are asserted first, so that the comparisons below never read past what the
            // dispatch wrote.
            ASSERT_EQ(shown, wantShown.size());
            ASSERT_EQ(size_t(culled), wantCulled.size());
            EXPECT_TRUE(std::equal(wantShown.begin(), wantShown.end(), manager->react.visible));
            EXPECT_TRUE(std::equal(wantCulled.begin(), wantCulled.end(), manager->react.culled));
            // The cleared inputs are the first ones by position, as many as were shown, and not
            // the entries of the shown effects. With 22 shown out of 33, inputs 0 to 21 are null
            // and 22 to 32 keep their pointers.
            for (uint32_t i = 0; i < c.n; ++i)
                EXPECT_EQ(manager->react.input[i] == nullptr, i < shown) << i;
        }
    }
}

} // namespace
