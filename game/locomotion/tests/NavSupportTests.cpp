// Support tracking: nodes on physics bodies and destructible objects switch
// off when what they stand on moves or breaks, one connection of each kind
// looked at per frame.

#include "game/locomotion/tests/NavPhysicsSupport.h"

#include "game/locomotion/tests/RecordingDMM.h"

#include "engine/entity/RenHooks.h"
#include "game/hooks/OwnerBindings.h"
#include "physics/MorvekPhysicsObjects.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

using namespace Morvek;
using NavTest::Point;
using VintraMath::Vec4;

constexpr float kSupportFrame = 1.0f / 30.0f;  // the fixture's frame

using NavTest::RecordingDMM;

class NavSupportTest : public NavTest::NavPhysicsFixture {
protected:
    void SetUp() override
    {
        NavPhysicsFixture::SetUp();
        gpDMMManager = &dmm;
        // The support search asks the entity table whose body a cast hit,
        // as the game's start-up binds it.
        savedHooks = GetRenHooks();
        GameHooks::BindEntityPhysicsLookups();
    }
    void TearDown() override
    {
        GetRenHooks() = savedHooks;
        gpDMMManager = nullptr;
        NavPhysicsFixture::TearDown();
    }
    // A plank whose top is at the floor of a node standing at height 0.
    RenID Plank(const char* name, float x, float z)
    {
        return Body(name, Vec4(x, -0.25f, z), Vec4(0.25f, 0.25f, 0.25f), false);
    }
    void Shift(RenID ren, float dx)
    {
        hkpRigidBody* body = RigidBody(ren);
        const hkVector4& at = body->getPosition();
        body->setPosition(hkVector4(at(0) + dx, at(1), at(2)));
    }
    RenID Destructible(const char* name, float x)
    {
        const RenID ren = RenCreate(name, 0)->renID;
        dmm.objects[ren].x = x;
        return ren;
    }
    void Frame(int count = 1) { NavFrame(count); }
    static bool Off(const NavComp* node) { return (node->flags & kDisabled_By_No_Support) != 0; }

    RecordingDMM dmm;
    RenSubsystemHooks savedHooks;
};

TEST_F(NavSupportTest, ABodyThatMovesMoreThanATenthSwitchesItsNodeOffAtItsNextVisit)
{
    const RenID plank = Plank("plank", 0, 0);
    Add({"on_plank", 0, 0, 0, {}, 1.0f, 2.0f, 0, 0.0f, "level", true});
    Add({"untracked", 0, 0, 0.2f, {}, 1.0f, 2.0f, 0, 0.0f, "level", false});
    Add({"in_air", 20, 0, 0, {}, 1.0f, 2.0f, 0, 0.0f, "level", true});
    Build();
    ASSERT_EQ(nav->GetSupportTracker().BodyConnections().size(), 1u);  // nothing under the one in the air
    EXPECT_EQ(nav->GetSupportTracker().BodyConnections()[0].body, plank);
    Shift(plank, 0.1f);
    Frame(3);
    EXPECT_FALSE(Off(Node("on_plank")));
    Shift(plank, 0.02f);
    Frame();
    EXPECT_TRUE(Off(Node("on_plank")));
    EXPECT_FALSE(Off(Node("untracked")));
    EXPECT_TRUE(nav->GetSupportTracker().BodyConnections().empty());
    Shift(plank, -0.12f);  // back where it was: the node stays off
    Frame(3);
    EXPECT_TRUE(Off(Node("on_plank")));
}

// What a node stands on is the Ren the entity table names for the cast's
// hit (the owner of the body it hit, else of the character), whatever the
// cast's own record says.
MorvekPhysicsEntity_Base* gNamedBody = nullptr;

TEST_F(NavSupportTest, TheSupportIsTheRenTheEntityTableNamesForTheHit)
{
    const RenID plank = Plank("plank", 0, 0);
    const RenID carrier = Plank("carrier", 50, 0);   // a body of its own, far from the node
    MorvekPhysicsEntity_Base carrierBody;
    carrierBody.owner = carrier;
    gNamedBody = &carrierBody;
    GetRenHooks().collisionHitObject = [](const void*, int which) -> const void* { return which == 0 ? gNamedBody : nullptr; };
    Add({"on_plank", 0, 0, 0, {}, 1.0f, 2.0f, 0, 0.0f, "level", true});
    Build();
    ASSERT_EQ(nav->GetSupportTracker().BodyConnections().size(), 1u);
    EXPECT_EQ(nav->GetSupportTracker().BodyConnections()[0].body, carrier) << "not the plank " << plank;
    gNamedBody = nullptr;
}

TEST_F(NavSupportTest, ANodeOnADestroyedBodyKeepsItsFlags)
{
    const RenID plank = Plank("plank", 0, 0);
    Add({"on_plank", 0, 0, 0, {}, 1.0f, 2.0f, 0, 0.0f, "level", true});
    Build();
    ASSERT_EQ(nav->GetSupportTracker().BodyConnections().size(), 1u);
    comps->DestroyComp(plank);
    RenDestroy(plank);
    Frame();
    EXPECT_FALSE(Off(Node("on_plank")));
    EXPECT_TRUE(nav->GetSupportTracker().BodyConnections().empty());
}

TEST_F(NavSupportTest, ThreeBodyConnectionsAreEachVisitedEveryThirdFrame)
{
    const RenID planks[3] = {Plank("a", 0, 0), Plank("b", 10, 0), Plank("c", 20, 0)};
    Add({"node_a", 0, 0, 0, {}, 1.0f, 2.0f, 0, 0.0f, "level", true});
    Add({"node_b", 10, 0, 0, {}, 1.0f, 2.0f, 0, 0.0f, "level", true});
    Add({"node_c", 20, 0, 0, {}, 1.0f, 2.0f, 0, 0.0f, "level", true});
    Build();
    const auto& list = nav->GetSupportTracker().BodyConnections();
    ASSERT_EQ(list.size(), 3u);
    std::vector<uint32_t> visits;
    for (int i = 0; i < 6; ++i) {
        visits.push_back(nav->GetSupportTracker().BodyIndex() % 3);
        Frame();
    }
    EXPECT_EQ(visits, (std::vector<uint32_t>{0, 1, 2, 0, 1, 2}));
    // The first moves: it goes at its visit and the last one takes its place, visited next.
    Shift(planks[0], 1.0f);
    Frame();
    EXPECT_TRUE(Off(Node("node_a")));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].body, planks[2]);
    Shift(planks[2], 1.0f);
    Frame();
    EXPECT_TRUE(Off(Node("node_c")));
    EXPECT_FALSE(Off(Node("node_b")));
}

TEST_F(NavSupportTest, ADamagedDestructibleIsTestedUntilSixSecondsAfterItsLastDamage)
{
    const RenID bridge = Destructible("bridge", 0);
    Add({"on_bridge", 0, 0, 0, {}, 1.0f, 2.0f, 0, 0.0f, "level", true});
    Build();
    ASSERT_EQ(nav->GetSupportTracker().DMMConnections().size(), 1u);
    EXPECT_TRUE(nav->GetSupportTracker().BodyConnections().empty());  // a destructible wins over a body
    Frame(30);
    EXPECT_EQ(dmm.lastFilter, 4543u);
    EXPECT_EQ(dmm.lastCastFlags, 4096u);
    EXPECT_EQ(dmm.tests[bridge], 0);  // settled from the start: untouched objects cost nothing
    dmm.objects[bridge].progress = 10.0f;
    Frame();
    EXPECT_EQ(dmm.tests[bridge], 1);
    Frame(59);  // two seconds
    dmm.objects[bridge].progress = 20.0f;  // damaged again: six seconds from now
    Frame();
    const int afterSecondDamage = dmm.tests[bridge];
    EXPECT_EQ(afterSecondDamage, 61);
    const int framesToRecheck = int(6.0f / kSupportFrame);
    Frame(framesToRecheck - 2);
    EXPECT_EQ(dmm.tests[bridge], afterSecondDamage + framesToRecheck - 2);
    Frame(10);  // once more at the recheck time (a frame either way as the clock rounds), then left alone
    EXPECT_LE(dmm.tests[bridge], afterSecondDamage + framesToRecheck + 2);
    const int settled = dmm.tests[bridge];
    Frame(30);
    EXPECT_EQ(dmm.tests[bridge], settled);
    EXPECT_FALSE(Off(Node("on_bridge")));
    // Damaged once more, and the object no longer holds the floor point.
    dmm.objects[bridge].progress = 60.0f;
    dmm.objects[bridge].holds = false;
    Frame();
    EXPECT_TRUE(Off(Node("on_bridge")));
    EXPECT_TRUE(nav->GetSupportTracker().DMMConnections().empty());
}

TEST_F(NavSupportTest, ADestructibleWhoseRenWentEndsItsConnectionQuietly)
{
    const RenID bridge = Destructible("bridge", 0);
    Add({"on_bridge", 0, 0, 0, {}, 1.0f, 2.0f, 0, 0.0f, "level", true});
    Build();
    RenDestroy(bridge);
    Frame();
    EXPECT_TRUE(nav->GetSupportTracker().DMMConnections().empty());
    EXPECT_FALSE(Off(Node("on_bridge")));
}

} // namespace
