// Impacts against destructible objects: which nodes of which objects a
// sphere, explosion, directional or cone impact reaches, what it hands
// them, and which entities are told.
#include "simulation/destruction/tests/DMMCastTestSupport.h"

#include "DMMObject.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using DMMTest::P;
using Morvek::DMMComp;
using VintraMath::Vec4;

class DMMImpactTest : public DMMTest::DMMCastFixture {
protected:
    static Pixelux::Node& NodeOf(DMMComp* comp, int i) { return comp->mObject->BeginNodes()[i]; }
    static std::vector<int> Dragged(DMMComp* comp)
    {
        std::vector<int> out;
        for (uint32_t i = 0; i < comp->mObject->GetNumNodes(); ++i)
            if (NodeOf(comp, int(i)).GetDraggerCount())
                out.push_back(int(i));
        return out;
    }
    static void ClearPushes(DMMComp* comp)
    {
        for (uint32_t i = 0; i < comp->mObject->GetNumNodes(); ++i)
            NodeOf(comp, int(i)).ClearPushes();
    }
    static void SetImpactScale(DMMComp* comp, float scale)
    {
        Morvek::RenAttribSetFloat(comp->mRenID, 0x755503B9, scale);
    }
};

// The cube's node i sits at (i & 1, i >> 1 & 1, i >> 2 & 1).
TEST_F(DMMImpactTest, ASphereImpactReachesTheEvenNodesOfItsShellBoundsIncluded)
{
    DMMComp* cube = CastCube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    SetImpactScale(cube, 1.0f);
    struct Case {
        const char* what;
        float strength;
        Vec4 centre;
        float outer, inner;
        std::vector<int> dragged;
    };
    const Case cases[] = {
        // Distances² from (0, 0, -1): node 0: 1, 2: 2, 4: 4, 6: 5 (odd nodes never).
        {"shell 1..2, both bounds in", 5.0f, P(0, 0, -1), 2.0f, 1.0f, {0, 2, 4}},
        {"inner equal to outer", 5.0f, P(0, 0, -1), 2.0f, 2.0f, {}},
        {"outer 0", 5.0f, P(0, 0, -1), 0.0f, -1.0f, {}},
        {"outer below 0", 5.0f, P(0, 0, -1), -2.0f, -3.0f, {}},
        {"strength 0", 0.0f, P(0, 0, -1), 2.0f, 1.0f, {}},
        {"strength below 0", -1.0f, P(0, 0, -1), 2.0f, 1.0f, {}},
        {"centre on a node: that node has no direction", 5.0f, P(0, 0, 0), 3.0f, 0.0f, {2, 4, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearPushes(cube);
        log.collisions.clear();
        log.pushes.clear();
        const float centre[3] = {c.centre.x, c.centre.y, c.centre.z};
        EXPECT_EQ(Manager().DMMApplySphereImpact(c.strength, centre, c.outer, c.inner, false, Morvek::kNoRen, 0.0f), 0.0f);
        EXPECT_EQ(Dragged(cube), c.dragged);
        EXPECT_EQ(log.collisions.size(), c.dragged.empty() ? 0u : 1u);
        EXPECT_EQ(log.pushes.size(), c.dragged.empty() ? 0u : 1u);
    }
    // The dragger pushes outward, strength × scale without falloff.
    ClearPushes(cube);
    SetImpactScale(cube, 2.0f);
    const float centre[3] = {0, 0, -1};
    Manager().DMMApplySphereImpact(3.0f, centre, 2.0f, 1.0f, false, Morvek::kNoRen, 0.0f);
    EXPECT_NEAR(NodeOf(cube, 4).GetDragger().z, 6.0f, 1e-5f);   // direction (0, 0, 1) × 6 × factor 1
    EXPECT_NEAR(NodeOf(cube, 4).GetDragger().x, 0.0f, 1e-6f);
    // Velocity mode: the node's velocity is replaced, with the falloff (1 - d²/R²)².
    ClearPushes(cube);
    NodeOf(cube, 2).SetVel({9, 9, 9, 0});
    Manager().DMMApplySphereImpact(3.0f, centre, 2.0f, 1.0f, true, Morvek::kNoRen, -1.0f);
    const float f = (1.0f - 2.0f / 4.0f) * (1.0f - 2.0f / 4.0f);
    const float k = 6.0f * f / std::sqrt(2.0f);
    EXPECT_NEAR(NodeOf(cube, 2).GetVel().x, 0.0f, 1e-5f);
    EXPECT_NEAR(NodeOf(cube, 2).GetVel().y, k, 1e-5f);
    EXPECT_NEAR(NodeOf(cube, 2).GetVel().z, k, 1e-5f);
    EXPECT_EQ(NodeOf(cube, 2).GetDraggerCount(), 0u);
    // At the outer radius the falloff is 0: the velocity becomes zero.
    EXPECT_NEAR(NodeOf(cube, 4).GetVel().z, 0.0f, 1e-6f);
}

// An activated object is frozen, every node with it, and asleep until
// something strikes it: a sphere impact thaws the objects it reaches, nodes
// and all, and the velocities it gives wake them, so the next step moves the
// struck nodes; an object out of its reach stays frozen.
TEST_F(DMMImpactTest, ASphereImpactThawsTheFrozenObjectItReachesAndTheNextStepMovesItsNodes)
{
    DMMComp* struck = CastCube("struck", 0.0f);
    DMMComp* apart = CastCube("apart", 10.0f);
    ASSERT_TRUE(struck && apart);
    SetImpactScale(struck, 1.0f);
    for (DMMComp* comp : {struck, apart}) {
        EXPECT_TRUE(comp->mObject->GetObjectState() & Morvek::kDMMObjectFrozen);
        EXPECT_TRUE(comp->mObject->GetObjectState() & Pixelux::kObjectAsleep);
    }
    const Pixelux::Vector before = NodeOf(struck, 4).GetPos();
    const float centre[3] = {0, 0, -1};
    Manager().DMMApplySphereImpact(3.0f, centre, 2.5f, 0.0f, false, Morvek::kNoRen, -1.0f);
    EXPECT_FALSE(struck->mObject->GetObjectState() & Morvek::kDMMObjectFrozen);
    EXPECT_FALSE(NodeOf(struck, 4).GetNodeState() & Morvek::kDMMNodeFrozen);
    EXPECT_TRUE(apart->mObject->GetObjectState() & Morvek::kDMMObjectFrozen);
    EXPECT_TRUE(NodeOf(apart, 4).GetNodeState() & Morvek::kDMMNodeFrozen);
    std::vector<unsigned char> buffer(0x400000);
    Manager().Step(1.0f / 30.0f, buffer.data(), uint32_t(buffer.size()));
    EXPECT_FALSE(struck->mObject->GetObjectState() & Pixelux::kObjectAsleep);
    EXPECT_GT(NodeOf(struck, 4).GetPos().z, before.z + 0.01f);   // driven away from the centre below
}

TEST_F(DMMImpactTest, ElevenHitObjectsGiveTenCollisionNoticesAndEachItsPushNotice)
{
    std::vector<DMMComp*> cubes;
    for (int i = 0; i < 11; ++i)
        cubes.push_back(CastCube(("c" + std::to_string(i)).c_str(), float(i) * 1.5f));
    // The first object's entity has no message component: it still uses up a notice.
    log.withoutMessages.push_back(cubes[0]->mRenID);
    const float centre[3] = {8.0f, 0.5f, 0.5f};
    Manager().DMMApplySphereImpact(1.0f, centre, 30.0f, 0.0f, false, 77, 0.0f);
    EXPECT_EQ(log.collisions.size(), 10u);
    for (const auto& [target, sender] : log.collisions)
        EXPECT_EQ(sender, Morvek::RenID(77));
    EXPECT_EQ(log.pushes.size(), 11u);
    for (const auto& p : log.pushes) {
        EXPECT_EQ(p.sender, Morvek::kNoRen) << "the sphere impact's push notice has no sender";
        EXPECT_EQ(p.type, NameCrc("Repulse"));
    }
}

TEST_F(DMMImpactTest, DisabledObjectsWaitForTheirImpactAndAnchoredNeighboursHoldNodes)
{
    DMMComp* waiting = CastCube("waiting", 0.0f);
    DMMComp* off = CastCube("off", 3.0f);
    ASSERT_TRUE(waiting && off);
    waiting->SetDisabled(true);
    waiting->mFlags2 |= Morvek::kDMM2DisabledUntilImpact;
    off->SetDisabled(true);
    for (DMMComp* c : {waiting, off})
        for (uint32_t i = 0; i < 8; ++i)
            NodeOf(c, int(i)).ClearNodeState(Morvek::kDMMNodeAnchored);
    const float centre[3] = {1.5f, 0.5f, 0.5f};
    Manager().DMMApplySphereImpact(1.0f, centre, 5.0f, 0.0f, false, Morvek::kNoRen, 0.0f);
    EXPECT_FALSE(waiting->HasFlags(Morvek::kDMMDisabled));
    EXPECT_EQ(waiting->mFlags2 & Morvek::kDMM2DisabledUntilImpact, 0u);
    EXPECT_FALSE(Dragged(waiting).empty());
    EXPECT_TRUE(off->HasFlags(Morvek::kDMMDisabled));
    EXPECT_TRUE(Dragged(off).empty());

    // Node 1 anchored: nodes 0, 2 and 4 share a tet with it and get no
    // force; node 6 does not and does. The object still counts as hit.
    ClearPushes(waiting);
    log.pushes.clear();
    NodeOf(waiting, 1).SetNodeState(Morvek::kDMMNodeAnchored);
    Manager().DMMApplySphereImpact(1.0f, centre, 5.0f, 0.0f, false, Morvek::kNoRen, 0.0f);
    EXPECT_EQ(Dragged(waiting), std::vector<int>{6});
    ASSERT_FALSE(log.pushes.empty());
    EXPECT_EQ(log.pushes[0].target, waiting->mRenID);
}

TEST_F(DMMImpactTest, ARepeatedPushIdNotifiesOnceAndMinusOneNever)
{
    DMMComp* cube = CastCube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    Morvek::RenAttribSetFloat(cube->mRenID, 0xD36573C3, 1.0f);
    Morvek::RenAttribSetFloat(cube->mRenID, 0xE67A0B4C, 1.0f);
    const float dir[3] = {1, 0, 0}, centre[3] = {0.5f, 0.5f, 0.5f};
    for (int32_t id : {4, 4, -1, -1, 5}) {
        Manager().DMMApplyDirectionalPush(1.0f, dir, centre, 2.0f, 0.0f, id, false, false, 9);
    }
    ASSERT_EQ(log.pushes.size(), 2u);
    EXPECT_EQ(log.pushes[0].type, NameCrc("None"));
    EXPECT_EQ(log.pushes[0].sender, Morvek::RenID(9));
    EXPECT_EQ(cube->mLastPushId, 5);
    // Every node got a repulsor along the push direction and a force.
    EXPECT_GT(NodeOf(cube, 3).GetRepulsorCount(), 0u);
    EXPECT_GT(NodeOf(cube, 3).GetVuror().x, 0.0f);
    EXPECT_EQ(NodeOf(cube, 3).GetVuror().y, 0.0f);

    // A zero direction gives no push and no NaN.
    ClearPushes(cube);
    const float zero[3] = {0, 0, 0};
    Manager().DMMApplyDirectionalPush(1.0f, zero, centre, 2.0f, 0.0f, 8, false, false, 9);
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(NodeOf(cube, int(i)).GetRepulsorCount(), 0u);
        EXPECT_FALSE(std::isnan(NodeOf(cube, int(i)).GetVuror().x));
    }

    // The cone: only the nodes within the half angle of the axis; charged
    // pushes are told as "Charged".
    ClearPushes(cube);
    log.pushes.clear();
    const float axis[3] = {1, 0, 0}, apex[3] = {-1, 0, 0};
    Manager().DMMApplyConeImpact(1.0f, axis, apex, 0.2f, 5.0f, 0.0f, 11, false, false, false, true, false, 9);
    // From (-1, 0, 0) nodes 0 and 1 lie on the axis; every other node is off by more than 0.2 rad.
    EXPECT_GT(NodeOf(cube, 0).GetRepulsorCount() + NodeOf(cube, 1).GetRepulsorCount(), 0u);
    for (int i : {2, 3, 4, 5, 6, 7})
        EXPECT_EQ(NodeOf(cube, i).GetRepulsorCount(), 0u) << i;
    ASSERT_EQ(log.pushes.size(), 1u);
    EXPECT_EQ(log.pushes[0].type, NameCrc("Charged"));
}

TEST_F(DMMImpactTest, TheExplosionFalloffIsZeroAtTheCentreAndFullAtTheOuterRadius)
{
    DMMComp* cube = CastCube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    // From node 0: node 1 at distance 1 = the outer radius, node 0 at the centre.
    const float centre[3] = {0, 0, 0};
    Manager().DMMApplyExplosionVuror(10.0f, centre, 1.0f, 0.0f, true);
    EXPECT_NEAR(NodeOf(cube, 1).GetVuror().x, 10.0f, 1e-5f);
    EXPECT_EQ(NodeOf(cube, 0).GetVuror().x, 0.0f);
    EXPECT_EQ(NodeOf(cube, 3).GetVuror().x, 0.0f) << "beyond the outer radius";
    // An object that is not activated is left alone.
    ClearPushes(cube);
    cube->mFlags &= ~Morvek::kDMMActivated;
    Manager().DMMApplyExplosionVuror(10.0f, centre, 1.0f, 0.0f, true);
    EXPECT_EQ(NodeOf(cube, 1).GetVuror().x, 0.0f);
    cube->mFlags |= Morvek::kDMMActivated;
}

} // namespace
