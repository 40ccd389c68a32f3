// The world's ray and linear casts, penetration and box queries and region
// caches, through the kit world with the engine's filter in it.
#include "physics/tests/PhysicsTestSupport.h"

#include "hkMemory.h"
#include "hkpWorld.h"

#include <cmath>
#include <limits>

using namespace MorvekPhysics;

namespace {

class WorldQueryTest : public PhysicsFixture {
protected:
    void SetUp() override
    {
        // The base goes first, because the world that receives the filter comes from there. A
        // failed assertion in SetUp keeps the test body from running, so no test queries a world
        // without this filter.
        PhysicsFixture::SetUp();
        filter = new RenCollisionFilter;
        filter->Initialize();
        ASSERT_TRUE(world->AddCollisionFilter(filter));
    }

    MorvekPhysicsEntity_Havok* FixedCubeAt(float x, float y = 0.0f, float halfExtent = 0.5f)
    {
        // Cube takes y and the half extent before x, unlike this helper's own parameters. The type
        // flags are set before the entity is added, so it enters the world already marked static.
        // EXPECT is used because the ASSERT macros can't be used in a function that returns a
        // value.
        MorvekPhysicsEntity_Havok* cube = Cube(hkpMotion::MOTION_FIXED, y, halfExtent, x);
        cube->SetTypeFlags(MorvekCollisionFlags::kStatic);
        EXPECT_TRUE(world->AddEntity(cube));
        return cube;
    }

    static CastInput Segment(float x0, float y0, float z0, float x1, float y1, float z1)
    {
        CastInput input;
        const float from[4] = {x0, y0, z0, 0.0f};
        const float to[4] = {x1, y1, z1, 0.0f};
        input.SetFromTo(from, to, "test");
        return input;
    }

    // The filter outlives each query, so words, flags or ignore entries left over from one cast
    // would change the answer of the next. Tests call this after a cast to check that all of it
    // was put back.
    void ExpectNeutralFilter() const
    {
        EXPECT_EQ(filter->GetCastState().typeWord, MorvekCollisionFlags::kAllPhysical);
        EXPECT_EQ(filter->GetCastState().collisionWord, MorvekCollisionFlags::kAllPhysical);
        EXPECT_FALSE(filter->GetCastState().ray);
        EXPECT_FALSE(filter->GetCastState().linear);
        EXPECT_EQ(filter->GetCastState().entity, nullptr);
        EXPECT_EQ(filter->GetIgnoredCount(), 0);
    }

    RenCollisionFilter* filter = nullptr;
};

TEST_F(WorldQueryTest, CastsAreClippedToTheWorldBoxOrRefused)
{
    struct Case {
        const char* what;
        float from[3], to[3];
        bool kept;
        float clippedFrom[3], clippedTo[3];
    };
    // In the corner case each end is outside on a different axis, so checking for a shared face is
    // not enough to refuse it. Every point on that segment has x + y = 10500, while the clipped
    // range reaches at most 4990 + 4990 = 9980, so the segment never enters.
    const Case cases[] = {
        {"both ends beyond the same face", {6000, 0, 0}, {7000, 0, 0}, false, {}, {}},
        {"the end beyond the box is pulled in by the margin", {0, 0, 0}, {9000, 0, 0}, true, {0, 0, 0}, {4990, 0, 0}},
        {"the start beyond the box is pulled in", {0, -8000, 0}, {0, 100, 0}, true, {0, -4990, 0}, {0, 100, 0}},
        {"inside stays as it is", {1, 2, 3}, {-4, 5, 6}, true, {1, 2, 3}, {-4, 5, 6}},
        {"a segment that passes beside a corner", {6000, 4500, 0}, {4500, 6000, 0}, false, {}, {}},
    };
    for (const Case& c : cases) {
        // The call moves both ends in place, so each case works on fresh vectors. The ends are
        // compared only when the cast is kept.
        hkVector4 from(c.from[0], c.from[1], c.from[2]), to(c.to[0], c.to[1], c.to[2]);
        EXPECT_EQ(world->ClipCastToWorld(from, to, hkVector4(0, 0, 0), nullptr), c.kept) << c.what;
        if (!c.kept)
            continue;
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(from(axis), c.clippedFrom[axis], 0.01f) << c.what;
            EXPECT_NEAR(to(axis), c.clippedTo[axis], 0.01f) << c.what;
        }
    }
}

TEST_F(WorldQueryTest, TheClosestRayHitGivesThePointNormalEntityAndDistance)
{
    // The cube's centre is at 3 and its half extent is 0.5, so the ray meets its face at x = 2.5,
    // with the normal pointing back along -x. The cube at 6 lies on the same line and must not be
    // chosen.
    MorvekPhysicsEntity_Havok* near = FixedCubeAt(3.0f);
    FixedCubeAt(6.0f);
    CastHit hit;
    float distance = 0.0f;
    ASSERT_TRUE(world->CastRayClosest(Segment(0, 0, 0, 10, 0, 0), hit, &distance));
    EXPECT_EQ(hit.entity, near);
    EXPECT_EQ(hit.character, nullptr);
    EXPECT_NEAR(hit.position.x, 2.5f, 1e-3f);
    EXPECT_NEAR(hit.contactPoint.x, 2.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(distance, 2.5f, 1e-3f);
    ExpectNeutralFilter();
}

TEST_F(WorldQueryTest, ARayWithoutAFiniteEndOrWithoutAHitAnswersDistanceMinusOne)
{
    FixedCubeAt(3.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first two segments carry a NaN at one end each, and the third is finite but passes at y
    // = 5, well above the cube's top at 0.5. All three have to give the same answer.
    for (const CastInput& input : {Segment(nan, 0, 0, 10, 0, 0), Segment(0, 0, 0, 10, 0, nan), Segment(0, 5, 0, 10, 5, 0)}) {
        CastHit hit;
        // A made-up pointer stands in the result beforehand, so finding null afterwards proves
        // that the call cleared it. It is only compared, never followed.
        hit.entity = reinterpret_cast<MorvekPhysicsEntity_Base*>(0x10);
        float distance = 0.0f;
        EXPECT_FALSE(world->CastRayClosest(input, hit, &distance));
        EXPECT_EQ(distance, -1.0f);
        EXPECT_EQ(hit.entity, nullptr);
    }
}

TEST_F(WorldQueryTest, AllHitsAreWrittenNearestFirstUpToTheRoomGiven)
{
    MorvekPhysicsEntity_Havok* cubes[5];
    // The centres run 10, 8, 6, 4, 2, so cubes[4] is the nearest and the order of adding can't
    // pass for the order of distance. The first two hits lie at 2 - 0.5 = 1.5 and 4 - 0.5 = 3.5.
    for (int i = 0; i < 5; ++i)
        cubes[i] = FixedCubeAt(10.0f - 2.0f * float(i));  // added far to near
    CastHit hits[5];
    float distances[5] = {};
    // The count goes in as the room in the arrays and comes back as the number of hits written.
    // With room for two, the two nearest have to be kept, not the first two found.
    int count = 2;
    ASSERT_TRUE(world->CastRayAll(Segment(0, 0, 0, 20, 0, 0), count, hits, distances));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(hits[0].entity, cubes[4]);
    EXPECT_EQ(hits[1].entity, cubes[3]);
    EXPECT_NEAR(distances[0], 1.5f, 1e-3f);
    EXPECT_NEAR(distances[1], 3.5f, 1e-3f);

    count = 5;
    // The distances are optional and may be null. The count is set again before each call because
    // the previous one has overwritten it.
    ASSERT_TRUE(world->CastRayAll(Segment(0, 0, 0, 20, 0, 0), count, hits, nullptr));
    EXPECT_EQ(count, 5);
    count = 5;
    EXPECT_FALSE(world->CastRayAll(Segment(0, 5, 0, 20, 5, 0), count, hits, distances));
    EXPECT_EQ(count, 0);
}

TEST_F(WorldQueryTest, IgnoredObjectsLeaveNoHitAndTheFiltersAreNeutralAfterwards)
{
    MorvekPhysicsEntity_Havok* only = FixedCubeAt(3.0f);
    only->owner = 42;
    struct Case {
        const char* what;
        bool byEntity;
        bool byRen;
    };
    // Each case fills just one ignore list, so each has to suppress the hit without the other. The
    // handle 42 matches the owner given to the cube above.
    for (const Case& c : {Case{"by entity", true, false}, Case{"by owner handle", false, true}}) {
        CastInput input = Segment(0, 0, 0, 10, 0, 0);
        if (c.byEntity)
            input.ignoredEntities[input.ignoredEntityCount++] = only;
        if (c.byRen)
            input.ignoredRens[input.ignoredRenCount++] = 42;
        CastHit hit;
        EXPECT_FALSE(world->CastRayClosest(input, hit, nullptr)) << c.what;
        ExpectNeutralFilter();
        // The same segment without the lists hits it again.
        EXPECT_TRUE(world->CastRayClosest(Segment(0, 0, 0, 10, 0, 0), hit, nullptr)) << c.what;
    }
}

TEST_F(WorldQueryTest, TheCastsWordsChooseWhatItMayHit)
{
    FixedCubeAt(3.0f);
    CastInput input = Segment(0, 0, 0, 10, 0, 0);
    input.collisionWord = MorvekCollisionFlags::kDynamic;  // the cube is static
    CastHit hit;
    EXPECT_FALSE(world->CastRayClosest(input, hit, nullptr));
    input.collisionWord = MorvekCollisionFlags::kStatic;
    EXPECT_TRUE(world->CastRayClosest(input, hit, nullptr));
}

TEST_F(WorldQueryTest, ALinearCastStopsWhereTheSweptShapeTouchesAndPutsTheBodyBack)
{
    FixedCubeAt(5.0f);  // its near face at x = 4.5
    // The body rests at y = 20, away from the segment, so a hit on the wall shows that the sweep
    // follows the input's line and not the body's own place.
    MorvekPhysicsEntity_Havok* swept = Cube(hkpMotion::MOTION_DYNAMIC, 20.0f, 0.25f);
    ASSERT_TRUE(world->AddEntity(swept));
    hkpCollidable* collidable = swept->GetRigidBody()->getCollidableRw();
    // An arbitrary recognisable value, read again at the end to see that the cast left the
    // collidable's filter info as it was.
    collidable->setCollisionFilterInfo(0x1234);

    CastInput input = Segment(0, 0, 0, 10, 0, 0);
    input.sweptEntity = swept;
    CastHit hit;
    float distance = 0.0f;
    ASSERT_TRUE(world->LinearCastClosest(input, hit, &distance));
    // The position is the swept shape's centre at the moment of touch, 5 - 0.5 - 0.25 = 4.25. The
    // contact point lies on the wall's face at 4.5.
    EXPECT_NEAR(hit.position.x, 4.25f, 0.002f);  // the swept cube's face meets the wall
    EXPECT_NEAR(distance, 4.25f, 0.002f);
    EXPECT_NEAR(hit.contactPoint.x, 4.5f, 0.01f);
    EXPECT_NEAR(std::fabs(hit.normal.x), 1.0f, 1e-3f);
    EXPECT_NE(hit.entity, nullptr);

    EXPECT_EQ(swept->GetRigidBody()->getPosition()(1), 20.0f);
    EXPECT_EQ(swept->GetRigidBody()->getPosition()(0), 0.0f);
    EXPECT_EQ(collidable->getCollisionFilterInfo(), 0x1234u);
    ExpectNeutralFilter();
}

TEST_F(WorldQueryTest, AStartHitComesFirstAtDistanceZeroWhenAskedFor)
{
    // This cube reaches from -1 to 1 and so encloses the swept cube's start at the origin, while
    // the one at 6 is met only along the way.
    MorvekPhysicsEntity_Havok* around = FixedCubeAt(0.0f, 0.0f, 1.0f);
    MorvekPhysicsEntity_Havok* ahead = FixedCubeAt(6.0f);
    MorvekPhysicsEntity_Havok* swept = Cube(hkpMotion::MOTION_DYNAMIC, 20.0f, 0.25f);
    ASSERT_TRUE(world->AddEntity(swept));

    CastInput input = Segment(0, 0, 0, 10, 0, 0);
    input.sweptEntity = swept;
    CastHit hit;
    // Neither 0 nor the -1 that stands for no hit, so the value checked below must have been
    // written by the call.
    float distance = -5.0f;
    input.flags = CastFlags::kStartHits;
    ASSERT_TRUE(world->LinearCastClosest(input, hit, &distance));
    EXPECT_EQ(distance, 0.0f);
    EXPECT_EQ(hit.entity, around);
    EXPECT_EQ(hit.position.x, 0.0f);

    CastHit hits[4];
    float distances[4];
    int count = 4;
    ASSERT_TRUE(world->LinearCastAll(input, count, hits, distances));
    // Only a lower bound is asserted, so the far cube is looked up as the last hit instead of at
    // index 1. Its distance is 6 - 0.5 - 0.25 = 5.25.
    ASSERT_GE(count, 2);
    EXPECT_EQ(hits[0].entity, around);
    EXPECT_EQ(distances[0], 0.0f);
    EXPECT_EQ(hits[count - 1].entity, ahead);
    EXPECT_NEAR(distances[count - 1], 5.25f, 0.002f);
    EXPECT_EQ(swept->GetRigidBody()->getPosition()(1), 20.0f);
}

TEST_F(WorldQueryTest, PenetrationsFillTheRoomGivenButAnswerForEveryOverlap)
{
    MorvekPhysicsEntity_Havok* probe = FixedCubeAt(0.0f, 0.0f, 1.0f);
    // The cubes span y from 0.1 to 0.9, inside the probe's -1 to 1, and even the outer two reach
    // in to x = 0.4 on their side, so all three overlap it.
    for (float x : {-0.8f, 0.0f, 0.8f}) {
        MorvekPhysicsEntity_Havok* cube = Cube(hkpMotion::MOTION_DYNAMIC, 0.5f, 0.4f, x);
        ASSERT_TRUE(world->AddEntity(cube));
    }
    MorvekPhysicsEntity_Base* out[3] = {};
    // Room for one of three overlaps: the count must stay within the room, and the entity written
    // must not be the probe itself.
    int count = 1;
    EXPECT_TRUE(world->GetPenetrations(probe, 0, out, &count));
    EXPECT_EQ(count, 1);
    EXPECT_NE(out[0], nullptr);
    EXPECT_NE(out[0], probe);
    count = 3;
    EXPECT_TRUE(world->GetPenetrations(probe, 0, out, &count));
    EXPECT_EQ(count, 3);
    // Without an output array the call still answers whether anything overlaps.
    EXPECT_TRUE(world->GetPenetrations(probe, 0, nullptr, nullptr));

    MorvekPhysicsEntity_Havok* alone = FixedCubeAt(50.0f);
    EXPECT_FALSE(world->GetPenetrations(alone, 0, nullptr, nullptr));
}

TEST_F(WorldQueryTest, ABoxQueryAppendsTheEntitiesOfTheMaskInside)
{
    MorvekPhysicsEntity_Havok* inside = FixedCubeAt(1.0f);
    FixedCubeAt(30.0f);
    MorvekPhysicsEntity_Havok* dynamic = Cube(hkpMotion::MOTION_DYNAMIC, 0.0f, 0.5f, -1.0f);
    ASSERT_TRUE(world->AddEntity(dynamic));
    std::vector<MorvekPhysicsEntity_Base*> found;
    // The corners are passed with the high one first, so the query has to sort them on each axis
    // itself.
    const float a[3] = {2, 2, 2}, b[3] = {-2, -2, -2};
    EXPECT_TRUE(world->QueryAabb(found, a, b, MorvekCollisionFlags::kStatic));
    EXPECT_EQ(found, std::vector<MorvekPhysicsEntity_Base*>{inside});
    // The vector is not cleared between the calls. The second query adds the dynamic cube behind
    // the static one already there.
    EXPECT_TRUE(world->QueryAabb(found, a, b, MorvekCollisionFlags::kDynamic));
    EXPECT_EQ(found, (std::vector<MorvekPhysicsEntity_Base*>{inside, dynamic}));
}

TEST_F(WorldQueryTest, CastsThroughARegionBufferAnswerAsTheWorldAndTheBufferGoesBackToTheStack)
{
    MorvekPhysicsEntity_Havok* near = FixedCubeAt(3.0f);
    hkThreadMemory* memory = hkThreadMemory::getInstance();
    ASSERT_NE(memory, nullptr);
    // The buffer lives on the thread's stack memory, so the level is noted here and has to be back
    // at this value once the buffer is freed.
    const int usedBefore = memory->getStackUsed();
    // The region covers the whole segment cast below, from x = 0 to 10, with one unit to spare
    // around it.
    const float lo[3] = {-1, -1, -1}, hi[3] = {12, 1, 1};
    hkpBroadPhaseAabbCache* buffer = world->AllocQueryBuffer(hi, lo);
    ASSERT_NE(buffer, nullptr);
    EXPECT_GT(memory->getStackUsed(), usedBefore);

    CastInput input = Segment(0, 0, 0, 10, 0, 0);
    input.queryBuffer = buffer;
    CastHit hit;
    ASSERT_TRUE(world->CastRayClosest(input, hit, nullptr));
    EXPECT_EQ(hit.entity, near);
    world->FreeQueryBuffer(buffer);
    // Freeing null is allowed and must leave the stack level alone.
    world->FreeQueryBuffer(nullptr);
    EXPECT_EQ(memory->getStackUsed(), usedBefore);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float bad[3] = {nan, 0, 0};
    // A corner that is not finite gives no buffer, so there is nothing to free here.
    EXPECT_EQ(world->AllocQueryBuffer(bad, hi), nullptr);
}

} // namespace
