// The navigation manager's queries: nodes and links near a point, handles,
// names, the character's cached node, and the limits of the node array.

#include "game/locomotion/tests/NavTestSupport.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenFind.h"
#include "engine/base/EngineTime.h"
#include "game/components/CharacterManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include "game/mcguffin/McGuffinLibrary.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace {

using Morvek::NavComp;
using NavTest::Point;
using VintraMath::Vec4;

class NavQueryTest : public NavTest::NavFixture {};

TEST(NavDistanceTest, PointsInsideGiveZeroAndHeightsCountAFifth)
{
    const Vec4 centre(0, 1, 0);
    Vec4 closest;
    EXPECT_FLOAT_EQ(Morvek::NavCompDistanceSq(Vec4(0.5f, 1.5f, 0.0f), centre, 1.0f, 1.0f, &closest), 0.0f);
    EXPECT_FLOAT_EQ(Morvek::NavCompDistanceSq(Vec4(0, 1, 0), centre, 1.0f, 1.0f, &closest), 0.0f);  // on the axis
    EXPECT_FLOAT_EQ(Morvek::NavCompDistanceSq(Vec4(4, 1, 0), centre, 1.0f, 1.0f, &closest), 9.0f);
    EXPECT_FLOAT_EQ(closest.x, 1.0f);
    EXPECT_FLOAT_EQ(Morvek::NavCompDistanceSq(Vec4(0, 7, 0), centre, 1.0f, 1.0f, &closest), 1.0f);  // (5 × 0.2)²
    EXPECT_FLOAT_EQ(closest.y, 2.0f);
}

TEST(NavDistanceTest, ALinkSweepsItsEndsRadii)
{
    NavComp a(0, 0, 0, Vec4(0, 0, 0), 1.0f, 1.0f, 0.0f), b(0, 0, 0, Vec4(10, 0, 0), 3.0f, 1.0f, 0.0f);
    Vec4 closest;
    EXPECT_FLOAT_EQ(Morvek::NavLinkDistanceSq(Vec4(5, 0, 4), a, b, 0.0f, &closest), 4.0f);  // radius 2 halfway
    EXPECT_FLOAT_EQ(closest.z, 2.0f);
    EXPECT_FLOAT_EQ(Morvek::NavLinkDistanceSq(Vec4(5, 0, 4), a, b, 1.0f, &closest), 9.0f);  // less the clearance
    EXPECT_FLOAT_EQ(Morvek::NavLinkDistanceSq(Vec4(-3, 0, 0), a, b, 0.0f, &closest), 4.0f);  // clamped to the end
    EXPECT_FLOAT_EQ(Morvek::NavLinkRadiusAt(a, b, Vec4(15, 0, 0)), 4.0f);                    // not clamped
}

TEST_F(NavQueryTest, TheHintsNeighbourhoodWinsOverANearerUnrelatedNode)
{
    Add({"hint", 0, 0, 0, {"friend"}, 2.0f, 6.0f});
    Add({"friend", 6, 0, 0, {}, 1.0f});
    Add({"stranger", 4, 0, 3, {}, 1.0f});
    Build();
    const Vec4 point(4, 1, 1.5f);  // 0.5 from the stranger, 1.5 from the friend, 2.27 from the hint
    Vec4 out;
    EXPECT_EQ(nav->FindClosestNavComp(&out, point, 10.0f, 0, 0.0f, nullptr, false), Node("stranger"));
    EXPECT_EQ(nav->FindClosestNavComp(&out, point, 10.0f, 0, 0.0f, Node("hint"), false), Node("friend"));
    EXPECT_FLOAT_EQ(out.x, 5.2f);  // the friend's nearest point
    EXPECT_FLOAT_EQ(out.z, 0.6f);
    // A hint out of reach of the point is not tried.
    EXPECT_EQ(nav->FindClosestNavComp(&out, point, 10.0f, 0, 0.0f, Node("friend"), false), Node("stranger"));
}

TEST_F(NavQueryTest, AnExcludedHintNeighbourhoodFallsBackToTheTree)
{
    Add({"hint", 0, 0, 0, {"friend"}, 2.0f, 6.0f, Morvek::kDisabled_By_Script});
    Add({"friend", 6, 0, 0, {}, 1.0f, 2.0f, Morvek::kDisabled_By_Script});
    Add({"stranger", 4, 0, 3, {}, 1.0f});
    Build();
    Vec4 out;
    EXPECT_EQ(nav->FindClosestNavComp(&out, Vec4(4, 1, 1.5f), 10.0f, Morvek::kDisabled_Mask, 0.0f, Node("hint"), false),
              Node("stranger"));
    EXPECT_EQ(nav->FindClosestNavComp(&out, Vec4(4, 1, 1.5f), 10.0f, 0, 0.0f, Node("hint"), false), Node("friend"));
}

TEST_F(NavQueryTest, TiesGoToTheFirstMet)
{
    Add({"hint", 0, 0, 0, {"left", "right"}, 1.0f, 2.0f, Morvek::kDisabled_By_Script});
    Add({"left", -4, 0, 0, {}, 1.0f});
    Add({"right", 4, 0, 0, {}, 1.0f});
    Build();
    const NavComp* hint = Node("hint");
    ASSERT_EQ(hint->links[0].to, Node("left"));
    Vec4 out;
    // Both neighbours lie 3 from the point: the hint's first link wins.
    const Vec4 point(0, 1, 0);
    EXPECT_EQ(nav->FindClosestNavComp(&out, point, 10.0f, Morvek::kDisabled_By_Script, 0.0f, hint, false), Node("left"));
    // From the tree, the first in the order the tree meets them.
    NavComp* met[4];
    const uint32_t n = Morvek::NavTree::AABBTraverseTree(point, 10.0f, met, 4, nav->GetTree().data(),
                                                         uint32_t(nav->GetTree().size()));
    const NavComp* first = nullptr;
    for (uint32_t i = 0; i < n && !first; ++i)
        if (met[i] != hint)
            first = met[i];
    EXPECT_EQ(nav->FindClosestNavComp(&out, point, 10.0f, Morvek::kDisabled_By_Script, 0.0f, nullptr, false), first);
}

TEST_F(NavQueryTest, ANodeNarrowerThanTheClearanceNeverWins)
{
    Add({"narrow", 0, 0, 0, {"wide"}, 0.4f});
    Add({"wide", 8, 0, 0, {}, 2.0f});
    Build();
    Vec4 out;
    for (const NavComp* hint : {static_cast<const NavComp*>(nullptr), static_cast<const NavComp*>(Node("narrow"))}) {
        EXPECT_EQ(nav->FindClosestNavComp(&out, Vec4(0, 1, 0), 20.0f, 0, 0.5f, hint, false), Node("wide"));
        EXPECT_FLOAT_EQ(out.x, 6.5f);  // measured against the radius less the clearance
    }
    NavComp* found[8];
    EXPECT_EQ(nav->FindNavCompsInRadius(found, 8, Vec4(0, 1, 0), 20.0f, 0, 0.5f, false), 1);
    EXPECT_EQ(found[0], Node("wide"));
    EXPECT_EQ(nav->FindNavCompsInRadius(found, 8, Vec4(0, 1, 0), 20.0f, 0, 0.0f, false), 2);
}

TEST_F(NavQueryTest, RadiusQueriesKeepNodesWithinTheRadiusThatAreNotExcluded)
{
    Grid(5, 1, 3.0f, 1.0f);
    Node("g_1_0")->flags = Morvek::kFly;
    Build();
    NavComp* found[16];
    const int n = nav->FindNavCompsInRadius(found, 16, Vec4(0, 1, 0), 5.5f, Morvek::kFly, 0.0f, false);
    std::set<std::string> names;
    for (int i = 0; i < n; ++i)
        for (const char* name : {"g_0_0", "g_1_0", "g_2_0", "g_3_0"})
            if (found[i] == Node(name))
                names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"g_0_0", "g_2_0"}));  // g_1_0 is excluded, g_3_0 lies beyond the cube
}

TEST_F(NavQueryTest, ClosestLinkTellsWhetherThePointIsInsideAnEndOrOnTheLink)
{
    Add({"a", 0, 0, 0, {"b"}, 1.0f});
    Add({"b", 10, 0, 0, {}, 1.0f});
    Build();
    struct Case {
        Vec4 point;
        bool inside, on;
    };
    const Case cases[] = {
        {Vec4(9.5f, 1, 0), true, true},
        {Vec4(5, 1, 0.5f), false, true},
        {Vec4(5, 1, 3.0f), false, false},
    };
    for (const Case& c : cases) {
        Vec4 out;
        bool inside = !c.inside, on = !c.on;
        const Morvek::NavLink* link = nav->FindClosestNavLink(c.point, 10.0f, 0, 0.0f, nullptr, &out, &inside, &on);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(inside, c.inside) << c.point.x << " " << c.point.z;
        EXPECT_EQ(on, c.on) << c.point.x << " " << c.point.z;
    }
    Vec4 out(7, 7, 7);
    bool inside = true, on = true;
    EXPECT_EQ(nav->FindClosestNavLink(Vec4(5, 1, 40), 10.0f, 0, 0.0f, nullptr, &out, &inside, &on), nullptr);
    EXPECT_FALSE(inside);
    EXPECT_FALSE(on);
    EXPECT_FLOAT_EQ(out.x + out.y + out.z, 0.0f);
}

TEST_F(NavQueryTest, NearPositionTakesTheNearerEndOfTheClosestLink)
{
    Add({"a", 0, 0, 0, {"b"}, 1.0f});
    Add({"b", 10, 0, 0, {}, 1.0f});
    Add({"alone", 40, 0, 0, {}, 1.0f});
    Build();
    Vec4 out;
    EXPECT_EQ(nav->FindNavCompNearPosition(&out, Vec4(3, 1, 0.5f), 5.0f, 0, 0.0f, nullptr), Node("a"));
    EXPECT_EQ(nav->FindNavCompNearPosition(&out, Vec4(7, 1, 0.5f), 5.0f, 0, 0.0f, nullptr), Node("b"));
    // Without a link near, the closest node answers.
    EXPECT_EQ(nav->FindNavCompNearPosition(&out, Vec4(42, 1, 0), 5.0f, 0, 0.0f, nullptr), Node("alone"));
    EXPECT_FLOAT_EQ(out.x, 41.0f);
}

// A character manager whose characters keep a cached node each.
struct CachingCharacters : Morvek::CharacterManager {
    Morvek::NavCompCache* GetNavCompCache(Morvek::RenID ren) override { return &caches[ren]; }
    std::map<Morvek::RenID, Morvek::NavCompCache> caches;
};

class NavRenQueryTest : public NavQueryTest {
protected:
    void SetUp() override
    {
        NavQueryTest::SetUp();
        savedTime = gEngineGameTime;
        gEngineGameTime = 100.0f;
        Morvek::gpCharacterManager = &characters;
    }
    void TearDown() override
    {
        Morvek::gpCharacterManager = nullptr;
        gEngineGameTime = savedTime;
        NavQueryTest::TearDown();
    }
    Morvek::Ren* Walker(const Vec4& at)
    {
        Morvek::Ren* ren = Morvek::RenCreateInPath("walker", "level");
        Morvek::gpLocationManager->GetOrCreateLocationComp(ren->renID);
        Morvek::RenRecordSetPosition(ren, at);
        return ren;
    }

    CachingCharacters characters;
    float savedTime = 0.0f;
};

TEST_F(NavRenQueryTest, ACharactersNodeRepeatsForAFifthOfASecond)
{
    Add({"a", 0, 0, 0, {}, 2.0f});
    Add({"b", 20, 0, 0, {}, 2.0f});
    Build();
    Morvek::Ren* ren = Walker(Vec4(0, 0.5f, 0));
    Vec4 out;
    EXPECT_EQ(nav->GetNavCompOfRen(&out, ren->renID, 5.0f, 0, 0.0f, nullptr), Node("a"));
    Morvek::RenRecordSetPosition(ren, Vec4(20, 0.5f, 0));
    gEngineGameTime += 0.2f;
    EXPECT_EQ(nav->GetNavCompOfRen(&out, ren->renID, 5.0f, 0, 0.0f, nullptr), Node("a"));
    gEngineGameTime += 0.05f;
    EXPECT_EQ(nav->GetNavCompOfRen(&out, ren->renID, 5.0f, 0, 0.0f, nullptr), Node("b"));

    // Without a character component the node is looked up every time.
    Morvek::gpCharacterManager = nullptr;
    Morvek::RenRecordSetPosition(ren, Vec4(0, 0.5f, 0));
    EXPECT_EQ(nav->GetNavCompOfRen(&out, ren->renID, 5.0f, 0, 0.0f, nullptr), Node("a"));
}

TEST_F(NavRenQueryTest, AFreedDynamicNodeIsNotAnsweredFromTheCache)
{
    Add({"a", 30, 0, 0, {}, 2.0f});
    Build();
    NavComp* dynamic = nav->AllocDynamicNavComp(Vec4(0, 1, 0), 2.0f, 1.0f);
    ASSERT_NE(dynamic, nullptr);
    Morvek::Ren* ren = Walker(Vec4(0, 0.5f, 0));
    Vec4 out;
    EXPECT_EQ(nav->GetNavCompOfRen(&out, ren->renID, 5.0f, 0, 0.0f, nullptr), dynamic);
    nav->FreeDynamicNavComp(dynamic);
    gEngineGameTime += 0.1f;
    EXPECT_EQ(nav->GetNavCompOfRen(&out, ren->renID, 5.0f, 0, 0.0f, nullptr), nullptr);
}

TEST_F(NavQueryTest, HandlesNameANodeUntilItsSlotIsReused)
{
    Add({"a", 0, 0, 0, {}});
    Build();
    const NavComp* a = Node("a");
    const Morvek::NavCompHandle handle = nav->GetHandleFromNavComp(a);
    EXPECT_EQ(handle, 0);  // index 0, serial 0
    EXPECT_EQ(nav->GetNavCompFromHandle(handle), a);
    EXPECT_EQ(nav->GetHandleFromNavComp(nullptr), Morvek::kNoNavCompHandle);
    EXPECT_EQ(nav->GetNavCompFromHandle(Morvek::kNoNavCompHandle), nullptr);
    EXPECT_EQ(nav->GetNavCompFromHandle(Morvek::NavCompHandle(5000u << 16)), nullptr);  // beyond the array

    NavComp* dynamic = nav->AllocDynamicNavComp(Vec4(5, 1, 0), 1.0f, 1.0f);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(nav->GetNavCompIndex(dynamic), 1);
    const Morvek::NavCompHandle first = nav->GetHandleFromNavComp(dynamic);
    EXPECT_EQ(nav->GetNavCompFromHandle(first), dynamic);
    nav->FreeDynamicNavComp(dynamic);
    EXPECT_EQ(nav->GetNavCompFromHandle(first), nullptr);
    EXPECT_EQ(dynamic->flags, Morvek::kFreeSlot);
    NavComp* again = nav->AllocDynamicNavComp(Vec4(5, 1, 0), 1.0f, 1.0f);
    EXPECT_EQ(again, dynamic);
    EXPECT_EQ(nav->GetNavCompFromHandle(first), nullptr);
    EXPECT_NE(nav->GetHandleFromNavComp(again), first);
}

TEST(NavHandleTest, ASerialNeverReachesTheValueThatWouldMakeAHandleMinusOne)
{
    NavComp slot;
    slot.serial = 0xFFFD;
    slot.RaiseSerial();
    EXPECT_EQ(slot.serial, 0xFFFE);
    slot.RaiseSerial();
    EXPECT_EQ(slot.serial, 0);
}

TEST_F(NavQueryTest, NamesFindNodesByFolderOrWhenUsedOnce)
{
    Add({"door", 0, 0, 0, {}, 1.0f, 2.0f, 0, 0.0f, "level/hall"});
    Add({"door", 10, 0, 0, {}, 1.0f, 2.0f, 0, 0.0f, "level/annex"});
    Add({"window", 20, 3, 0, {}, 1.0f, 2.0f, 0, 0.0f, "level/annex"});
    Build();
    EXPECT_EQ(nav->FindNavCompByName("door", 0), nullptr);  // two folders
    ASSERT_NE(nav->FindNavCompByName("door", Folder("level/annex")), nullptr);
    EXPECT_FLOAT_EQ(nav->FindNavCompByName("door", Folder("level/annex"))->position.x, 10.0f);
    ASSERT_NE(nav->FindNavCompByName("window", 0), nullptr);
    EXPECT_EQ(nav->FindNavCompByName("window", Folder("level/hall")), nullptr);
    EXPECT_EQ(nav->FindNavCompByName("nothing", 0), nullptr);

    const Morvek::RenID ren = nav->CreateRenAtNavComp("window", Folder("level/annex"));
    ASSERT_NE(ren, Morvek::kNoRen);
    const Vec4* at = Morvek::RenGetPosition(ren);
    ASSERT_NE(at, nullptr);
    EXPECT_FLOAT_EQ(at->x, 20.0f);
    EXPECT_FLOAT_EQ(at->y, 3.0f);  // the floor
    EXPECT_EQ(Morvek::RenFind("level/annex/window", 0, true)->renID, ren);
    EXPECT_EQ(nav->CreateRenAtNavComp("door", 0), Morvek::kNoRen);
}

// A visual script that names a navigation node where it names an entity gets
// a Ren standing at the node's floor, the same one each time; a name that is
// neither an entity's nor a node's names none.
TEST_F(NavQueryTest, AVisualScriptNamingANavigationNodeGetsARenAtItsFloor)
{
    Add({"window", 20, 3, 0, {}, 1.0f, 2.0f, 0, 0.0f, "level/annex"});
    Build();
    Morvek::McGuffinSystem scripts;
    Morvek::InstallMcGuffinLibrary();
    const Morvek::RenID ren = scripts.ResolveRenName(Folder("level/annex"), "window");
    ASSERT_NE(ren, Morvek::kNoRen);
    const Vec4* at = Morvek::RenGetPosition(ren);
    ASSERT_NE(at, nullptr);
    EXPECT_FLOAT_EQ(at->x, 20.0f);
    EXPECT_FLOAT_EQ(at->y, 3.0f);
    EXPECT_EQ(scripts.ResolveRenName(Folder("level/annex"), "window"), ren) << "the node's Ren is found again";
    EXPECT_EQ(scripts.ResolveRenName(Folder("level/annex"), "nowhere"), Morvek::kNoRen);
}

TEST_F(NavQueryTest, NodesBeyondTheHandleRangeAreRefusedWithAMessageNamingTheWorld)
{
    NavPointDef marker{};
    marker.mfRadius = 1.0f;
    marker.mfHeight = 2.0f;
    testing::internal::CaptureStderr();
    uint32_t made = 0;
    for (int i = 0; i < 70000; ++i) {
        const std::string name = "n" + std::to_string(i);
        Morvek::LoadNavPointMarker(&marker, name.c_str(), "level", Vec4(float(i % 300) * 3.0f, 0, float(i / 300) * 3.0f),
                                   VintraMath::Quat::Identity(), "big_world");
        made = uint32_t(nav->GetNodes().size());
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("big_world"), std::string::npos) << err;
    EXPECT_NE(err.find("n65280"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_EQ(made, Morvek::kNavMaxStaticNodes);
    EXPECT_EQ(nav->GetRefusedNavCompCount(), 70000u - Morvek::kNavMaxStaticNodes);
    Build();
    ASSERT_EQ(nav->GetNodes().size(), 65536u);
    // The last pool slot's handles never come out as -1.
    NavComp& last = nav->GetNodes().back();
    for (int i = 0; i < 70000; ++i) {
        EXPECT_NE(nav->GetHandleFromNavComp(&last), Morvek::kNoNavCompHandle);
        last.RaiseSerial();
    }
    Vec4 out;
    EXPECT_NE(nav->FindClosestNavComp(&out, Vec4(450, 1, 300), 5.0f, 0, 0.0f, nullptr, false), nullptr);
}

TEST_F(NavQueryTest, ATargetNamedTwiceMakesTwoLinksAndOneBackLink)
{
    Add({"a", 0, 0, 0, {"b", "b"}});
    Add({"b", 3, 0, 4, {}});
    Build();
    const NavComp* a = Node("a");
    const NavComp* b = Node("b");
    ASSERT_EQ(a->links.size(), 2u);
    for (const Morvek::NavLink& link : a->links) {
        EXPECT_EQ(link.to, b);
        EXPECT_FLOAT_EQ(link.length, 5.0f);
    }
    ASSERT_EQ(b->links.size(), 1u);
    EXPECT_EQ(b->links[0].to, a);
    EXPECT_EQ(b->links[0].from, b);
    EXPECT_FLOAT_EQ(b->links[0].length, 5.0f);
}

TEST_F(NavQueryTest, AnIslandOfFiveThousandNodesFloodsWhole)
{
    // A hub linked to every other node puts them all on the flood's stack at once.
    std::vector<std::string> spokes;
    for (int i = 0; i < 4999; ++i)
        spokes.push_back("s" + std::to_string(i));
    Add({"hub", 0, 0, 0, spokes, 1.0f});
    for (int i = 0; i < 4999; ++i)
        Add({spokes[size_t(i)], float(i % 70) * 3.0f + 3.0f, 0, float(i / 70) * 3.0f, {}});
    Add({"off", 0, 0, -50, {"bad//name", "../../..", "", "s1/../../x"}});
    Build();
    const int32_t hub = Node("hub")->island;
    EXPECT_NE(hub, -1);
    EXPECT_NE(Node("off")->island, -1);
    EXPECT_NE(Node("off")->island, hub);
    int onHub = 0;
    for (uint32_t i = 0; i < nav->GetStaticNavCompCount(); ++i)
        onHub += nav->GetNodes()[i].island == hub;
    EXPECT_EQ(onHub, 5000);
    EXPECT_EQ(Node("hub")->links.size(), 4999u);
    EXPECT_TRUE(Node("off")->links.empty());
}

} // namespace
