// Destruction affectors: the radial push without a target, the nodes an
// affector collects and keeps, the move that starts driving, and an
// affector's lists when its destructible object goes.
#include "simulation/destruction/tests/DMMCastTestSupport.h"

#include "simulation/destruction/DMMAffectorManager.h"

#include "DMMObject.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using DMMTest::P;
using Morvek::DMMAffectorComp;
using Morvek::DMMComp;

// The fixture owns the affector manager and puts it behind the global pointer, so that code going
// through the global meets the same affectors the tests make. A test places an affector by its
// location matrix, calls SetTarget and SetLinearVelocity, and then reads the nodes it took or
// their velocities.
class DMMAffectorTest : public DMMTest::DMMCastFixture {
protected:
    void SetUp() override
    {
        DMMCastFixture::SetUp();
        Morvek::gpDMMAffectorManager = &affectors;
    }
    void TearDown() override
    {
        // The affectors go while the global still points at their manager and before the base
        // fixture takes down its own things, the reverse of the order in SetUp.
        affectors.DestroyAllComps();
        Morvek::gpDMMAffectorManager = nullptr;
        DMMCastFixture::TearDown();
    }
    // An affector entity at the place.
    DMMAffectorComp* Affector(const char* name, const VintraMath::Vec4& at, float radius)
    {
        Morvek::Ren* ren = Morvek::RenCreate(name, 0);
        auto location = std::make_unique<Morvek::LocationComp>();
        location->matrix.m[3][0] = at.x, location->matrix.m[3][1] = at.y, location->matrix.m[3][2] = at.z;
        ren->location = location.get();
        // The entity holds only a raw pointer, so the fixture keeps the location alive. Moving the
        // unique_ptr does not move the object, and the pointer stored above stays good.
        mLocations.push_back(std::move(location));
        DMMAffectorComp* comp = affectors.GetOrCreateComp(ren->renID);
        comp->radius = radius;
        return comp;
    }
    // Writes the translation row and tells the affector nothing: OnMoved is not called, so the new
    // place shows at the next SetLinearVelocity, which collects.
    static void MoveTo(DMMAffectorComp* a, const VintraMath::Vec4& at)
    {
        Morvek::LocationComp* l = Morvek::RenGetRecord(a->owner)->location;
        l->matrix.m[3][0] = at.x, l->matrix.m[3][1] = at.y, l->matrix.m[3][2] = at.z;
    }
    static const Pixelux::Vector& Vel(DMMComp* c, int i) { return c->mObject->BeginNodes()[i].GetVel(); }
    Morvek::DMMAffectorManager affectors;
};

TEST_F(DMMAffectorTest, TheRadialPushActsOnlyWithoutAValidTarget)
{
    DMMComp* cube = CastCube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    // Around node 2 (0, 1, 0); node 0 lies 1 away, inside the radius.
    DMMAffectorComp* a = Affector("affector", P(0, 1.5f, 0), 2.0f);
    a->SetTarget(cube->mRenID);
    a->ApplyRadialVuror(5.0f);
    EXPECT_EQ(Vel(cube, 0).y, 0.0f) << "a valid target: no radial push";
    a->SetTarget(Morvek::kNoRen);
    a->ApplyRadialVuror(5.0f);
    // Node 0 lies straight below the affector, so a push away from it has a negative y. Only the
    // sign is checked, not the strength.
    EXPECT_LT(Vel(cube, 0).y, 0.0f) << "node 0 is pushed away, downwards";
}

TEST_F(DMMAffectorTest, LockOnCollectKeepsTheFirstNodesUntilUnlocked)
{
    DMMComp* cube = CastCube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    DMMAffectorComp* a = Affector("affector", P(0, 0, 0), 0.5f);   // node 0 only
    a->SetTarget(cube->mRenID);
    // Both passes use one affector. The cube's corners lie 1 apart and the radius is 0.5, so an
    // affector standing on a corner collects just that node.
    for (bool lock : {false, true}) {
        SCOPED_TRACE(lock);
        a->lockOnCollect = lock;
        a->Unlock();
        MoveTo(a, P(0, 0, 0));
        a->SetLinearVelocity(P(0, 1, 0));
        ASSERT_EQ(a->nodes.size(), 1u);
        EXPECT_EQ(a->nodes[0].node, 0);
        EXPECT_EQ(a->nodesLocked, lock);
        // Over node 1 now: an unlocked affector follows, a locked one keeps node 0.
        MoveTo(a, P(1, 0, 0));
        a->SetLinearVelocity(P(0, 2, 0));
        ASSERT_EQ(a->nodes.size(), 1u);
        EXPECT_EQ(a->nodes[0].node, lock ? 0 : 1);
    }
    // The last pass ended locked on node 0 with the affector over node 1. Once unlocked, the next
    // velocity collects afresh, so node 1 gets the 3.
    a->Unlock();
    a->SetLinearVelocity(P(0, 3, 0));
    EXPECT_EQ(a->nodes[0].node, 1);
    EXPECT_EQ(Vel(cube, 1).y, 3.0f);
}

TEST_F(DMMAffectorTest, DrivingStartsOnlyAfterARealMoveAndTheSameTargetChangesNothing)
{
    DMMComp* cube = CastCube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    DMMAffectorComp* a = Affector("affector", P(0, 0, 0), 1.0f);
    Morvek::LocationComp* location = Morvek::RenGetRecord(a->owner)->location;
    const VintraMath::Mat44 start = location->matrix;
    a->OnMoved(start, *location);
    EXPECT_FALSE(a->driving) << "no target";
    a->SetTarget(cube->mRenID);

    // Angles are in radians. The first case stays under both limits at once; the last two pass one
    // limit each, so a shift or a turn alone is enough. A driving case has to come last, because
    // the check after the loop needs an affector that drives.
    struct Case {
        const char* what;
        float angle, shift;
        bool drives;
    } const cases[] = {
        {"half a degree and 0.01", 0.5f * 3.14159265f / 180.0f, 0.01f, false},
        {"still", 0.0f, 0.0f, false},
        {"0.02 along x", 0.0f, 0.02f, true},
        {"two degrees", 2.0f * 3.14159265f / 180.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the target and setting it again ends the driving of the pass before. Setting
        // the same target alone would leave it on, as the end of the test shows.
        a->SetTarget(Morvek::kNoRen);
        a->SetTarget(cube->mRenID);
        ASSERT_FALSE(a->driving);
        location->matrix = start;
        location->matrix.m[0][0] = std::cos(c.angle), location->matrix.m[0][2] = -std::sin(c.angle);
        location->matrix.m[2][0] = std::sin(c.angle), location->matrix.m[2][2] = std::cos(c.angle);
        location->matrix.m[3][0] += c.shift;
        a->OnMoved(start, *location);
        EXPECT_EQ(a->driving, c.drives);
    }
    // The current target again: still driving.
    a->SetTarget(cube->mRenID);
    EXPECT_TRUE(a->driving);
}

// A new target lets the driven nodes go: each comes off its anchor and the
// object takes itself off its list of drivers, leaving the others there.
TEST_F(DMMAffectorTest, ANewTargetLetsTheDrivenNodesGoAndTakesTheObjectOffItsDrivers)
{
    DMMComp* cube = CastCube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    // From the corner at the origin the far corner is about 1.73 away, so a radius of 3 takes in
    // all eight nodes.
    DMMAffectorComp* a = Affector("affector", P(0, 0, 0), 3.0f);
    a->SetTarget(cube->mRenID);
    a->lockOnCollect = true;
    a->SetLinearVelocity(P(0, 1, 0));
    ASSERT_EQ(a->nodes.size(), 8u);
    // The driven state is made by hand, without a move: the list is filled here and the nodes are
    // anchored below, so that the release has something to undo.
    a->drivenNodes = a->nodes;
    for (int i = 0; i < 8; ++i)
        cube->mObject->BeginNodes()[i].SetNodeState(Morvek::kDMMNodeAnchored);
    const Morvek::RenID other(7);
    // The entry that has to go is the object's own id. The unrelated id 7 stays, which tells a
    // removal from a list simply emptied.
    cube->AddRenID(cube->mRenID);
    cube->AddRenID(other);
    a->SetTarget(Morvek::kNoRen);
    EXPECT_EQ(cube->mRenIDs, std::vector<Morvek::RenID>{other});
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(cube->mObject->BeginNodes()[i].GetNodeState() & Morvek::kDMMNodeAnchored) << i;
    EXPECT_TRUE(a->drivenNodes.empty());
}

TEST_F(DMMAffectorTest, ADestroyedDestructibleLeavesEveryAffectorsNodeLists)
{
    DMMComp* cube = CastCube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    // Copied now, because the comp cannot be read after DestroyComp.
    const Morvek::RenID object = cube->mRenID;
    DMMAffectorComp* a = Affector("affector", P(0, 0, 0), 3.0f);
    a->SetTarget(object);
    a->lockOnCollect = true;
    a->SetLinearVelocity(P(0, 1, 0));
    ASSERT_EQ(a->nodes.size(), 8u);
    a->drivenNodes = a->nodes;
    Manager().DestroyComp(object);
    EXPECT_TRUE(a->nodes.empty());
    EXPECT_TRUE(a->drivenNodes.empty());
    a->SetLinearVelocity(P(0, 2, 0));   // nothing left to touch
    EXPECT_TRUE(a->nodes.empty());
}

} // namespace
