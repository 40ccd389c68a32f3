// The steering cursor and steering path over real entities and a built
// navigation graph: passing a point at its plane or close to it, rounding a
// corner, a jump node ahead, path reuse for a drifting goal, flight, and the
// cursor's heading rules.

#include "game/locomotion/tests/NavTestSupport.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIManager.h"
#include "game/locomotion/LocalAvoidance.h"
#include "game/locomotion/SteeringCursor.h"
#include "game/locomotion/SteeringPath.h"
#include "game/schemas/GameSchemas.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/GameManager.h"

#include <gtest/gtest.h>

#include <string>

namespace steering_test {

using namespace Morvek;
using VintraMath::Vec4;

// Puts a live AIManager and GameManager behind their globals on top of the navigation fixture, so
// that cursors and paths find the same managers they use in the game. The tests create movers
// through Make and path points through Point.
class SteeringTest : public NavTest::NavFixture {
protected:
    void SetUp() override
    {
        NavFixture::SetUp();
        RegisterAIAttribSchema();
        gpGameManager = new GameManager;
        // The global points at a member of the fixture, not at a heap object, so TearDown only
        // clears it and must never delete it.
        gpAIManager = &ai;
    }
    void TearDown() override
    {
        // The AI components go first, while both manager globals still point at live objects and
        // before the base fixture takes down what it set up. The globals are then cleared so that
        // none dangles into the next test.
        ai.DestroyAll();
        gpAIManager = nullptr;
        delete gpGameManager;
        gpGameManager = nullptr;
        NavFixture::TearDown();
    }
    // Creates an entity with a location at the given point and returns its id. An AI component is
    // added only on request, because several tests compare movers with and without one.
    RenID Make(const Vec4& at, bool withAI = false)
    {
        // The counter rises before use, so the names run mover1, mover2 and so on, and entities
        // made in one test never share a name.
        const std::string name = "mover" + std::to_string(++made);
        Ren* ren = RenCreate(name.c_str(), 0);
        gpLocationManager->GetOrCreateLocationComp(ren->renID);
        RenRecordSetPosition(ren, at);
        if (withAI) {
            ai.CreateAIComp(ren->renID, 0);
            ai.InitAIComp(ren->renID);
        }
        return ren->renID;
    }
    // Builds a path point with w 0. Without a node it is a bare position; the handle is left at
    // its default, so a test that needs one sets it itself.
    static PathPoint Point(float x, float y, float z, NavComp* node = nullptr)
    {
        PathPoint p;
        p.position = Vec4(x, y, z, 0.0f);
        p.node = node;
        return p;
    }

    AIManager ai;
    int made = 0;
};

// Compares x, y and z within 0.0001 and leaves w out, since positions here are written with w 0, w
// 1 or no w at all.
void ExpectNear(const Vec4& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-4f) << what;
    EXPECT_NEAR(v.y, y, 1e-4f) << what;
    EXPECT_NEAR(v.z, z, 1e-4f) << what;
}

// A point counts as passed in two ways: the cursor has crossed a plane a tenth before it, or the
// squared distance is below 0.04, with the height difference scaled by 0.1. For (0.1, 0, 4.85)
// that is 0.01 + 0.0225 = 0.0325, which passes; for (0.15, 0, 4.85) it is 0.0225 + 0.0225 = 0.045,
// which does not.
TEST_F(SteeringTest, AGoalIsPassedAtItsPlaneOrWithinTwoTenths)
{
    // The goal lies 5 ahead; the plane stands at z 4.9. Heights count a tenth.
    struct Case {
        float x, y, z;
        bool passed;
    } const cases[] = {
        {0.0f, 0.0f, 4.79f, false},   // 0.21 away, before the plane
        {0.0f, 0.0f, 4.81f, true},    // 0.19 away
        {0.5f, 0.0f, 4.89f, false},   // wide of the goal, before the plane
        {0.5f, 0.0f, 4.91f, true},    // wide of the goal, across the plane
        {0.15f, 0.0f, 4.85f, false},  // e² 0.045
        {0.1f, 0.0f, 4.85f, true},    // e² 0.0325
        {0.0f, -1.5f, 4.85f, false},  // 1.5 below counts 0.15
        {0.0f, -1.0f, 4.85f, true},   // 1.0 below counts 0.1
    };
    const RenID ren = Make(Vec4(0, 0, 0, 1));
    for (const Case& c : cases) {
        // Each case gets its own cursor and path, since a finished path would carry its state into
        // the next row.
        SteeringCursor cursor(ren);
        SteeringPath path(ren);
        path.SetGoal(Vec4(0, 0, 5));
        cursor.position = Vec4(c.x, c.y, c.z);
        path.Update(cursor, 0.5f);
        const std::string what = std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.z);
        EXPECT_EQ(path.finished, c.passed) << what;
        // Once the goal is passed the steering point becomes the cursor's own position, so nothing
        // is left to steer toward; until then it stays on the goal.
        if (c.passed)
            ExpectNear(path.currentPoint, c.x, c.y, c.z, what.c_str());
        else
            ExpectNear(path.currentPoint, 0, 0, 5, what.c_str());
    }
}

TEST_F(SteeringTest, WalkingStraightAtAGoalKeepsItUntilPassed)
{
    const RenID ren = Make(Vec4(0, 0, 0, 1));
    SteeringCursor cursor(ren);
    SteeringPath path(ren);
    path.SetGoal(Vec4(0, 0, 5));
    float passedAt = -1.0f;
    // Walks in steps of 0.05 and stops at the first finished update. Step 96 stands at 4.8, where
    // the remaining 0.2 meets the distance limit.
    for (int step = 0; step <= 100 && passedAt < 0.0f; ++step) {
        cursor.position = Vec4(0, 0, step * 0.05f);
        path.Update(cursor, 0.5f);
        if (path.finished)
            passedAt = cursor.position.z;
        else
            ExpectNear(path.currentPoint, 0, 0, 5, "heading for the goal");
    }
    // The tolerance is smaller than one step, so passing a step early at 4.75 or a step late at
    // 4.85 would fail.
    EXPECT_NEAR(passedAt, 4.8f, 0.011f);
    EXPECT_TRUE(path.IsEmpty());
    path.Update(cursor, 0.5f);   // an empty path resets itself at the Ren
    ExpectNear(path.currentPoint, 0, 0, 0, "reset to the Ren");
}

// Near a corner the steering point slides along the next leg by the reach left over beyond the
// plane. With reach 0.5 and the plane at z 4.9, a cursor at 4.65 has 0.25 to go, so the point lies
// 0.5 - 0.25 = 0.25 along the next leg. At 4.4 the whole reach is used up and the point sits on
// the corner.
TEST_F(SteeringTest, ARightAngleCornerSlidesTheSteeringPointAlongTheNextLeg)
{
    const RenID ren = Make(Vec4(0, 0, 0, 1));
    SteeringCursor cursor(ren);
    SteeringPath path(ren);
    jov::vectorAligned<PathPoint> points;
    points.push_back(Point(5, 0, 5));   // the goal end first
    points.push_back(Point(0, 0, 5));   // the corner
    path.SetPoints(points, Vec4(5, 0, 5));
    struct Case {
        float z, expectedX;
    } const cases[] = {{3.0f, 0.0f}, {4.4f, 0.0f}, {4.45f, 0.05f}, {4.65f, 0.25f}, {4.75f, 0.35f}};
    for (const Case& c : cases) {
        cursor.position = Vec4(0, 0, c.z);
        path.Update(cursor, 0.5f);
        ExpectNear(path.currentPoint, c.expectedX, 0, 5, std::to_string(c.z).c_str());
    }
    EXPECT_GT(path.cornerDeviationSq, 0.0f);   // the path turns within reach

    // Crossing the plane removes the corner from the back of the list, leaving the goal, and the
    // new leg is measured from where the cursor really is, not from the corner.
    cursor.position = Vec4(0, 0, 4.95f);   // across the plane: the corner is passed
    path.Update(cursor, 0.5f);
    EXPECT_EQ(path.points.size(), 1u);
    ExpectNear(path.currentPoint, 5, 0, 5, "the next leg's end");
    ExpectNear(path.fromPoint, 0, 0, 4.95f, "the new leg starts at the cursor");
    EXPECT_FALSE(path.finished);
}

// The list is stored goal first, so index 2 is the point walked to next, index 1 the jump node and
// index 0 the landing. Reaching index 2 must consume the jump node too, whether or not the mover
// has an AI to do the jump.
TEST_F(SteeringTest, PassingThePointBeforeAJumpNodeStartsTheJump)
{
    // The node lives on the stack for the whole test, so the raw pointers in the paths below stay
    // valid.
    NavComp jumpNode;
    jumpNode.flags = kJump;
    jumpNode.position = Vec4(0, 1, 6);
    jumpNode.halfHeight = 1.0f;
    for (bool withAI : {true, false}) {
        const RenID ren = Make(Vec4(0, 0, 0, 1), withAI);
        SteeringCursor cursor(ren);
        SteeringPath path(ren);
        jov::vectorAligned<PathPoint> points;
        points.push_back(Point(0, 0, 10));
        points.push_back(Point(0, 0, 6, &jumpNode));
        points.push_back(Point(0, 0, 3));
        path.SetPoints(points, Vec4(0, 0, 10));
        EXPECT_FALSE(path.IsPlainPoint(1));
        EXPECT_TRUE(path.IsPlainPoint(2));

        cursor.position = Vec4(0, 0, 3.0f);
        path.Update(cursor, 0.5f);
        ASSERT_EQ(path.points.size(), 1u) << "the jump node goes with the point before it";
        ExpectNear(path.currentPoint, 0, 0, 10, "heading for the landing");
        if (withAI) {
            // With an AI the landing point is queued as its jump target and the next leg starts
            // there; without one the leg starts at the cursor, as at any other passed point.
            const AIComp& comp = *ai.GetAIComp(ren);
            ASSERT_EQ(comp.jumpTargets.size(), 1u);
            ExpectNear(comp.jumpTargets[0], 0, 0, 10, "the jump's target");
            ExpectNear(path.fromPoint, 0, 0, 10, "the leg begins where the jump lands");
        } else {
            ExpectNear(path.fromPoint, 0, 0, 3, "no jump without an AI");
        }
    }
}

TEST_F(SteeringTest, APathIsReusedWhileTheGoalDriftsLittleAndItsNodesHold)
{
    Grid(3, 1, 4.0f);
    Build();
    NavComp* a = Node("g_0_0");
    NavComp* b = Node("g_1_0");
    const RenID ren = Make(Vec4(0, 0, 0, 1));
    SteeringPath path(ren);
    // Rebuilds the same path from scratch: the goal first, then b, then a, so that a is the next
    // point. Each node point also stores its handle, which is what later shows whether the node
    // still exists.
    auto Fill = [&] {
        path.Reset();
        jov::vectorAligned<PathPoint> points;
        points.push_back(Point(8, 0, 0));
        for (NavComp* node : {b, a}) {
            PathPoint p = Point(node->position.x, 0, node->position.z, node);
            p.handle = nav->GetHandleFromNavComp(node);
            points.push_back(p);
        }
        path.SetPoints(points, Vec4(8, 0, 0));
    };
    Fill();
    SteeringCursor near(ren), far(ren);
    near.position = Vec4(8, 0, 5);    // 5 from the goal: drift 1 allowed
    far.position = Vec4(8, 0, 30);    // 20 from the new goals: drift 10 allowed
    struct Case {
        const SteeringCursor* cursor;
        Vec4 goal;
        int32_t mask;
        bool reuse;
        const char* what;
    } const cases[] = {
        {&near, Vec4(8.5f, 0, 0), kDisabled_Mask, true, "0.5 of drift near by"},
        {&near, Vec4(9.5f, 0, 0), kDisabled_Mask, false, "1.5 of drift near by"},
        {&far, Vec4(8, 0, 9.5f), kDisabled_Mask, true, "9.5 of drift from afar"},
        {&far, Vec4(8, 0, 10.5f), kDisabled_Mask, false, "10.5 of drift from afar"},
        {&near, Vec4(8.5f, 0, 0), kDisabled_Mask | kSlow, true, "a mask the nodes do not match"},
    };
    // Every row asks about the same unchanged path, so only the goal, the mover's distance and the
    // mask decide. The last row adds kSlow to the mask, which neither node carries at that moment.
    for (const Case& c : cases)
        EXPECT_EQ(path.CanReusePath(*c.cursor, c.goal, c.mask, 0.2f), c.reuse) << c.what;

    // The flag is put on a node that lies on the path and is taken off again straight away,
    // because the later checks use the same graph node.
    b->flags |= kSlow;
    EXPECT_FALSE(path.CanReusePath(near, Vec4(8.5f, 0, 0), kSlow, 0.2f)) << "a masked node";
    b->flags &= ~kSlow;

    SteeringCursor wide(ren);
    wide.position = Vec4(0.5f, 0, 1.0f);  // 1.0 off the first leg
    // The goal is the path's own and the mask is unchanged, so here the mover's place beside its
    // leg is what refuses the reuse.
    path.Update(wide, 0.5f);
    EXPECT_FALSE(path.CanReusePath(wide, Vec4(8, 0, 0), kDisabled_Mask, 0.2f)) << "the mover left its leg";

    // The path is filled again because the update above may have changed its points.
    Fill();
    NavComp* dynamic = nav->AllocDynamicNavComp(Vec4(2, 0, 0), 1.0f, 1.0f);
    ASSERT_NE(dynamic, nullptr);
    // Swaps a dynamic node and its handle into the middle point. Freeing the node leaves the
    // pointer in the path unchanged, so the staleness has to be noticed without relying on the
    // pointer's value.
    path.points[1].node = dynamic;
    path.points[1].handle = nav->GetHandleFromNavComp(dynamic);
    EXPECT_TRUE(path.CanReusePath(near, Vec4(8, 0, 0), kDisabled_Mask, 0.2f));
    nav->FreeDynamicNavComp(dynamic);
    EXPECT_FALSE(path.CanReusePath(near, Vec4(8, 0, 0), kDisabled_Mask, 0.2f)) << "a stale node";

    path.Reset();
    EXPECT_FALSE(path.CanReusePath(near, Vec4(8, 0, 0), kDisabled_Mask, 0.2f)) << "no points";
}

TEST_F(SteeringTest, AFlightNodeAheadPutsAFlyingAIIntoTheAir)
{
    NavComp flyNode;
    flyNode.flags = kFly;
    NavComp highNode;           // floor at 0; a point 0.5 above it is reached by flying
    highNode.position = Vec4(0, 1, 0);
    highNode.halfHeight = 1.0f;
    struct Case {
        NavComp* node;
        float y;
        bool mayFly, flies;
    } const cases[] = {
        {&flyNode, 0.0f, true, true},
        {&highNode, 0.5f, true, true},
        {&highNode, 0.1f, true, false},
        {&flyNode, 0.0f, false, false},
        {nullptr, 3.0f, true, false},
    };
    for (const Case& c : cases) {
        const RenID ren = Make(Vec4(0, 0, -3, 1), true);
        ai.GetAIComp(ren)->mayFly = c.mayFly;
        SteeringPath path(ren);
        jov::vectorAligned<PathPoint> points;
        points.push_back(Point(0, c.y, 0, c.node));
        // Setting the points is enough to start the flight; no update runs before the check.
        path.SetPoints(points, Vec4(0, c.y, 0));
        EXPECT_EQ(ai.GetAIComp(ren)->IsFlying(), c.flies) << c.y;
    }
}

// The heading stays level and of unit length. Directions that are vertical, or have only a trace
// of x and z, end at +Z here instead of normalising a length near zero.
TEST_F(SteeringTest, TheCursorKeepsAHorizontalHeading)
{
    const RenID ren = Make(Vec4(1, 2, 3, 1));
    SteeringCursor cursor(ren);
    struct Case {
        Vec4 direction;
        Vec4 expected;
    } const cases[] = {
        {Vec4(0, 1, 0), Vec4(0, 0, 1)},
        {Vec4(1e-8f, -1, 1e-8f), Vec4(0, 0, 1)},
        {Vec4(1, 0, 0), Vec4(1, 0, 0)},
        {Vec4(0, 0, -1), Vec4(0, 0, -1)},
    };
    for (const Case& c : cases) {
        cursor.SetForward(c.direction);
        ExpectNear(cursor.forward, c.expected.x, c.expected.y, c.expected.z, "SetForward");
    }
    // The offset (3, 0, 4) has length 5, which gives 0.6 and 0.8. The zero offset after it has no
    // direction, so the heading stays, and a speed of 2 then gives the velocity 1.2 and 1.6.
    cursor.SteerToward(Vec4(3, 0, 4));
    ExpectNear(cursor.forward, 0.6f, 0, 0.8f, "toward an offset");
    cursor.SteerToward(Vec4(0, 0, 0));
    ExpectNear(cursor.forward, 0.6f, 0, 0.8f, "a zero offset keeps the heading");
    cursor.SetSpeed(2.0f);
    ExpectNear(cursor.velocity, 1.2f, 0, 1.6f, "velocity follows");

    cursor.ResetToRen(true, true);
    ExpectNear(cursor.position, 1, 2, 3, "the Ren's position");
    ExpectNear(cursor.forward, 0, 0, 1, "the Ren's forward axis");
    cursor.Translate(Vec4(1, 0, -1));
    ExpectNear(cursor.position, 2, 2, 2, "translated");

    cursor.Init(nullptr);
    EXPECT_FLOAT_EQ(cursor.radius, 0.48f) << "the attribute's default";
    // The attribute is changed between two Init calls, and the second one picks up the new radius.
    RenAttribSetFloat(ren, kMoverRadiusAttrib, 2.5f);
    cursor.Init(nullptr);
    EXPECT_FLOAT_EQ(cursor.radius, 2.5f);
}

// The corridor's half width runs linearly from a's radius to b's, so halfway between 1 and 3 it is
// 2 and a point 1.9 aside is inside; a margin of 0.5 cuts it to 1.5 and puts that point outside.
// Past an end only that node's own circle counts: (10.5, 2.9) is about 2.94 from b, within 3.
TEST_F(SteeringTest, CorridorsBetweenNodesNarrowFromOneRadiusToTheOther)
{
    NavComp a, b;
    a.position = Vec4(0, 0, 0);
    a.radius = 1.0f;
    b.position = Vec4(10, 0, 0);
    b.radius = 3.0f;
    struct Case {
        Vec4 point;
        float margin;
        bool inside;
    } const cases[] = {
        {Vec4(0, 0, 0.9f), 0.0f, true},
        {Vec4(0, 0, 1.1f), 0.0f, false},
        {Vec4(5, 0, 1.9f), 0.0f, true},     // radius 2 halfway
        {Vec4(5, 0, 1.9f), 0.5f, false},
        {Vec4(10.5f, 0, 2.9f), 0.0f, true}, // beyond b: within b's radius of b
        {Vec4(12, 0, 2.9f), 0.0f, false},
        {Vec4(-0.5f, 0, 0.5f), 0.0f, true}, // before a: within a's radius of a
        {Vec4(5, 50, 1.0f), 0.0f, true},    // heights do not matter
        {Vec4(0, 0, 0.01f), 1.5f, false},   // a margin above the radius
    };
    for (const Case& c : cases)
        EXPECT_EQ(NavNodeSegmentContains(&a, &b, c.point, c.margin), c.inside) << c.point.x << "," << c.point.z;
    EXPECT_TRUE(NavNodeSegmentContains(&a, nullptr, Vec4(100, 0, 100), 0.0f)) << "no second node";
    // Both ends are the same place, so there is no length to interpolate along, and the node's own
    // radius decides.
    EXPECT_TRUE(NavNodeSegmentContains(&a, &a, Vec4(0, 0, 0.5f), 0.0f)) << "coincident nodes";
}

// The centre links to one node east, one north and one west, each 4 away, and only the centre
// lists links. A point beside the eastern link finds one corridor, while the centre itself lies in
// all three.
TEST_F(SteeringTest, NeighboursAreCollectedByTheirCorridors)
{
    NavTest::Point centre;
    centre.name = "c";
    centre.links = {"e", "n", "w"};
    Add(centre);
    for (const char* name : {"e", "n", "w"}) {
        NavTest::Point p;
        p.name = name;
        p.x = name[0] == 'e' ? 4.0f : name[0] == 'w' ? -4.0f : 0.0f;
        p.z = name[0] == 'n' ? 4.0f : 0.0f;
        Add(p);
    }
    Build();
    const NavComp* found[64];
    const NavComp* c = Node("c");
    EXPECT_EQ(CollectNavNeighboursContaining(found, 64, c, Vec4(2, 0, 0.5f), 0.0f), 1);
    EXPECT_EQ(found[0], Node("e"));
    const int all = CollectNavNeighboursContaining(found, 64, c, Vec4(0, 0, 0), 0.0f);
    EXPECT_EQ(all, 3);
    EXPECT_EQ(CollectNavNeighboursContaining(found, 2, c, Vec4(0, 0, 0), 0.0f), 2) << "at most the maximum";
    // The call limited to 2 wrote into the same array, so this check relies on the third entry
    // still standing from the call before it. The point (0, 3) lies on the northern link, and (3,
    // 3) is between the corridors.
    EXPECT_TRUE(AnyNavSegmentContains(c, found, all, Vec4(0, 0, 3), 0.0f));
    EXPECT_FALSE(AnyNavSegmentContains(c, found, all, Vec4(3, 0, 3), 0.0f));
    EXPECT_EQ(CollectNavNeighboursContaining(found, 64, nullptr, Vec4(0, 0, 0), 0.0f), 0);
}

} // namespace steering_test
