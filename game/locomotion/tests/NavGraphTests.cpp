// The navigation graph as worlds make it: Nav Point markers loaded through
// world population, then the post-load step's links, back links and islands.

#include "game/locomotion/tests/NavTestSupport.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/PathTable.h"
#include "engine/world/MarkerCreators.h"
#include "engine/world/WorldRegions.h"
#include "engine/world/tests/WorldTestSupport.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "tests/support/Mutator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

namespace WW = WorldWriter;
using Morvek::NavComp;
using Morvek::NavManager;

// Builds one Nav Point marker with its fields as text. The radius is added for every point, but
// mpEdges is left out when there are no links; otherwise each name is wrapped in an E element and
// they are joined in order.
WW::Marker NavPoint(const std::string& name, WW::Vec3 position, std::vector<std::string> links = {},
                    std::vector<WW::Field> fields = {})
{
    WW::Marker m;
    m.type = "DT_NAV_POINT";
    m.markerType = "Nav Point";
    m.name = name;
    m.position = position;
    m.fields = std::move(fields);
    m.fields.push_back({"mfRadius", "1.5"});
    if (!links.empty()) {
        std::string items;
        for (const std::string& link : links)
            items += "<E>" + link + "</E>";
        m.fields.push_back({"mpEdges", items, true});
    }
    return m;
}

class NavGraphWorldTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // The marker creators must be in place, and the manager started and published, before a
        // test loads a set, since loading is what turns markers into nodes.
        Morvek::InstallMarkerCreators();
        nav = new NavManager;
        nav->Start();
        nav->SetSkipLinkBuild(false);
        Morvek::gpNavManager = nav;
    }
    void TearDown() override
    {
        // The global is cleared before the delete, so the base TearDown cannot reach a freed
        // manager through it.
        Morvek::gpNavManager = nullptr;
        delete nav;
        WorldFixture::TearDown();
    }
    NavComp* Node(const char* name, const char* folder = "r/main") const
    {
        // A node is found by name and folder together. A marker nested in a holder has the
        // holder's name in its folder, so landing is looked up in r/main/upstairs.
        return nav->FindNavCompByName(name, Morvek::GetPathTable().RegisterFolders(folder, true));
    }
    static std::set<const NavComp*> Targets(const NavComp* node)
    {
        // A set ignores the order of links, and two links to the same node count as one.
        std::set<const NavComp*> out;
        for (const Morvek::NavLink& link : node->links)
            out.insert(link.to);
        return out;
    }

    NavManager* nav = nullptr;
};

// A 3 × 3 grid linked right and down, a fly node and a jump node hanging off
// it, a separate pair, a nested point linking up with "..", and a link to a
// name nobody has.
WW::MarkerSet TestWorld()
{
    // This gives 14 nodes: 9 in the grid, then flyer, jumper, far_a, far_b and landing. Links are
    // written in one direction, so any link found the other way comes from the post-load step.
    WW::MarkerSet set;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            std::vector<std::string> links;
            if (column < 2)
                links.push_back(NavTest::GridName("g", column + 1, row));
            if (row < 2)
                links.push_back(NavTest::GridName("g", column, row + 1));
            set.markers.push_back(
                NavPoint(NavTest::GridName("g", column, row), {float(column) * 4.0f, 0.0f, float(row) * 4.0f}, links));
        }
    }
    set.markers.push_back(NavPoint("flyer", {0, 6, -4}, {"g_0_0"}, {{"mFly", "1"}}));
    set.markers.push_back(NavPoint("jumper", {8, 0, -4}, {"g_2_0", "nobody"}, {{"mJump", "1"}}));
    set.markers.push_back(NavPoint("far_a", {100, 0, 100}, {"far_b"}));
    set.markers.push_back(NavPoint("far_b", {104, 0, 100}));
    WW::Marker holder;
    holder.type = "DT_XFORM";
    holder.name = "upstairs";
    holder.position = {20, 0, 0};
    // Paths start from the point's own folder, r/main/upstairs. One step up reaches r/main and
    // finds g_2_2; two steps reach r, and main leads down again to g_1_2. The last path matches
    // nothing.
    holder.nested.push_back(NavPoint("landing", {0, 0, 0}, {"../g_2_2", "../../main/g_1_2", "nowhere/at_all"}));
    set.markers.push_back(holder);
    return set;
}

TEST_F(NavGraphWorldTest, NavPointsBecomeLinkedNodesWithBackLinks)
{
    LoadMainSet(TestWorld());
    nav->InitPostWorldLoad();
    ASSERT_EQ(nav->GetStaticNavCompCount(), 14u);
    EXPECT_EQ(nav->GetNodes().size(), 14u + Morvek::kNavDynamicPoolSize);

    // Every grid node links to its 2 to 4 neighbours in both directions.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            std::set<const NavComp*> expected;
            if (column > 0) expected.insert(Node(NavTest::GridName("g", column - 1, row).c_str()));
            if (column < 2) expected.insert(Node(NavTest::GridName("g", column + 1, row).c_str()));
            if (row > 0) expected.insert(Node(NavTest::GridName("g", column, row - 1).c_str()));
            if (row < 2) expected.insert(Node(NavTest::GridName("g", column, row + 1).c_str()));
            const NavComp* node = Node(NavTest::GridName("g", column, row).c_str());
            ASSERT_NE(node, nullptr);
            std::set<const NavComp*> got = Targets(node);
            // Points hanging off the grid can add back links to it: g_2_2 also links to landing.
            // They are taken out so that the grid's own links remain; erasing one that is not
            // there does nothing.
            for (const char* extra : {"flyer", "jumper"})
                got.erase(Node(extra));
            got.erase(Node("landing", "r/main/upstairs"));
            EXPECT_EQ(got, expected) << NavTest::GridName("g", column, row);
        }
    }
    const NavComp* a = Node("g_0_0");
    const NavComp* b = Node("g_1_0");
    const auto link = std::find_if(a->links.begin(), a->links.end(), [&](const Morvek::NavLink& l) { return l.to == b; });
    ASSERT_NE(link, a->links.end());
    EXPECT_FLOAT_EQ(link->length, 4.0f);
    EXPECT_EQ(link->from, a);

    // ".." climbs out of the nested folder; unknown names and folders are skipped.
    const NavComp* landing = Node("landing", "r/main/upstairs");
    ASSERT_NE(landing, nullptr);
    EXPECT_EQ(Targets(landing), (std::set<const NavComp*>{Node("g_2_2"), Node("g_1_2")}));
    EXPECT_TRUE(Targets(Node("g_2_2")).count(landing));
    EXPECT_EQ(Targets(Node("jumper")), (std::set<const NavComp*>{Node("g_2_0")}));
}

TEST_F(NavGraphWorldTest, IslandsLeaveFlyAndJumpNodesOut)
{
    LoadMainSet(TestWorld());
    nav->InitPostWorldLoad();
    // An island groups nodes joined by links, and -1 means none. Flyer and jumper are linked to
    // the grid and still have none, while landing shares the grid's island through its links.
    const int32_t grid = Node("g_1_1")->island;
    EXPECT_NE(grid, -1);
    for (const char* name : {"g_0_0", "g_2_2", "g_0_2"})
        EXPECT_EQ(Node(name)->island, grid) << name;
    EXPECT_EQ(Node("landing", "r/main/upstairs")->island, grid);
    EXPECT_EQ(Node("flyer")->island, -1);
    EXPECT_EQ(Node("jumper")->island, -1);
    EXPECT_NE(Node("far_a")->island, -1);
    EXPECT_NE(Node("far_a")->island, grid);
    EXPECT_EQ(Node("far_b")->island, Node("far_a")->island);
    std::set<int32_t> islands;
    // Pool slots are walked too and hold -1. The two linked groups must use the ids 0 and 1
    // without gaps; which group gets which is left open.
    for (const NavComp& n : nav->GetNodes())
        islands.insert(n.island);
    EXPECT_EQ(islands, (std::set<int32_t>{-1, 0, 1}));
}

TEST_F(NavGraphWorldTest, MarkerFieldsBecomeNodeFlagsPlaceAndCost)
{
    struct Case {
        std::vector<WW::Field> fields;
        int32_t flags;
        float cost;
    };
    // Flags are compared whole, so a field that set an extra bit would fail. The extra cost is
    // held between 0 and 20: 7.5 passes through, 55 becomes 20 and -3 becomes 0.
    const std::vector<Case> cases = {
        {{}, 0, 0.0f},
        {{{"mDisabled", "1"}}, Morvek::kDisabled_From_Ormandel, 0.0f},
        {{{"mDynamic", "1"}}, Morvek::kDisabled_By_Dynamic_Object, 0.0f},
        {{{"mFly", "1"}}, Morvek::kFly, 0.0f},
        {{{"mHazard", "1"}}, Morvek::kNoEntry, 0.0f},
        {{{"mJump", "1"}, {"mFly", "1"}}, Morvek::kJump | Morvek::kFly, 0.0f},
        {{{"mExtraCostInMetars", "7.5"}}, 0, 7.5f},
        {{{"mExtraCostInMetars", "55"}}, 0, 20.0f},
        {{{"mExtraCostInMetars", "-3"}}, 0, 0.0f},
    };
    WW::MarkerSet set;
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<WW::Field> fields = cases[i].fields;
        // The marker marks the foot of the node and the node's position is its middle: with height
        // 3, a marker at y 2 gives 2 + 3 / 2 = 3.5.
        fields.push_back({"mfHeight", "3"});
        set.markers.push_back(NavPoint("p" + std::to_string(i), {float(i) * 10.0f, 2.0f, 5.0f}, {}, fields));
    }
    LoadMainSet(set);
    nav->InitPostWorldLoad();
    for (size_t i = 0; i < cases.size(); ++i) {
        const NavComp* node = Node(("p" + std::to_string(i)).c_str());
        ASSERT_NE(node, nullptr) << i;
        EXPECT_EQ(node->flags, cases[i].flags) << i;
        EXPECT_FLOAT_EQ(node->entryCost, cases[i].cost) << i;
        EXPECT_FLOAT_EQ(node->position.x, float(i) * 10.0f);
        EXPECT_FLOAT_EQ(node->position.y, 3.5f);  // raised by half the height
        EXPECT_FLOAT_EQ(node->halfHeight, 1.5f);
        EXPECT_FLOAT_EQ(node->radius, 1.5f);
        EXPECT_EQ(node->ownerRen, Morvek::kNoRen);
        EXPECT_NE(node->navPoint, nullptr);
    }
}

TEST_F(NavGraphWorldTest, ACoverMarkerMakesItsRenWhichFindsTheNode)
{
    WW::MarkerSet set;
    // The point with a cover field gets a Ren of its own, from which GetNavComp leads back to the
    // node. The plain point becomes a node without a Ren.
    set.markers.push_back(NavPoint("corner", {3, 0, 4}, {}, {{"mCover", "Left|Standing"}}));
    set.markers.push_back(NavPoint("open", {9, 0, 4}));
    LoadMainSet(set);
    nav->InitPostWorldLoad();
    Morvek::Ren* ren = Find("r/main/corner");
    ASSERT_NE(ren, nullptr);
    EXPECT_EQ(Find("r/main/open"), nullptr);
    EXPECT_FLOAT_EQ(PositionOf(ren).x, 3.0f);
    EXPECT_EQ(nav->GetNavComp(ren->renID), Node("corner"));
    // Nodes without a Ren store kNoRen as their owner, so the lookup has to refuse that value or
    // it could return one of them.
    EXPECT_EQ(nav->GetNavComp(Morvek::kNoRen), nullptr);
}

TEST_F(NavGraphWorldTest, SkippingLinkBuildingKeepsNodesAndTreeWithoutLinksOrIslands)
{
    // This has to come before InitPostWorldLoad, the step that would otherwise make the links and
    // islands.
    nav->SetSkipLinkBuild(true);
    LoadMainSet(TestWorld());
    nav->InitPostWorldLoad();
    EXPECT_EQ(nav->GetStaticNavCompCount(), 14u);
    for (const NavComp& n : nav->GetNodes()) {
        EXPECT_TRUE(n.links.empty());
        EXPECT_EQ(n.island, -1);
    }
    VintraMath::Vec4 out;
    // The search tree is built even without links, so far_a at (100, 0, 100) is still found by
    // place.
    EXPECT_EQ(nav->FindClosestNavComp(&out, VintraMath::Vec4(100, 1, 100), 5.0f, 0, 0.0f, nullptr, false),
              Node("far_a"));
}

TEST_F(NavGraphWorldTest, AWorldWithoutNavPointsHasOnlyThePoolAndOneEmptyLeaf)
{
    WW::MarkerSet set;
    WW::Marker xform;
    xform.type = "DT_XFORM";
    xform.name = "lonely";
    set.markers.push_back(xform);
    LoadMainSet(set);
    nav->InitPostWorldLoad();
    EXPECT_EQ(nav->GetStaticNavCompCount(), 0u);
    ASSERT_EQ(nav->GetNodes().size(), Morvek::kNavDynamicPoolSize);
    for (const NavComp& n : nav->GetNodes())
        EXPECT_EQ(n.flags, Morvek::kFreeSlot);
    // Even without static nodes the tree keeps one leaf with a count of 0, which gives a search a
    // root to start from.
    ASSERT_EQ(nav->GetTree().size(), 1u);
    EXPECT_TRUE(nav->GetTree()[0].leaf);
    EXPECT_EQ(nav->GetTree()[0].count, 0u);
    NavComp* found[4];
    // Even a radius of 1e6 finds nothing, since free pool slots are not returned.
    EXPECT_EQ(nav->FindNavCompsInRadius(found, 4, VintraMath::Vec4(0, 0, 0), 1e6f, 0, 0.0f, true), 0);
}

// Mutated marker sets, each a pack item of exactly its length, loaded as a
// world load does (the world set up anew for each): the graph built from
// whatever loads links only its own nodes and answers searches, or is empty.
TEST_F(NavGraphWorldTest, MutatedMarkerSetsBuildAGraphOfItsOwnNodesOrNone)
{
    const std::string good = WW::MarkerSetXml(TestWorld());
    WW::Region region;
    region.markerSets.push_back(WW::Placement{"main", "Plenk/Levels/room/main.markerset.xml", {}, {}});
    const std::string regionXml = WW::RegionXml(region);
    size_t nodes = 0;
    Mutate::Mutator(std::string_view(good)).ForEach(150, [&](const Mutate::Copy& copy) {
        // Copy 0 uses the world gtest has just set up. Later copies tear down the previous one
        // first, and the last is left to gtest's own TearDown, so the two calls stay paired.
        if (copy.index() > 0) {
            TearDown();
            SetUp();
        }
        // Messages from loading damaged text are swallowed. gtest allows one stderr capture at a
        // time, so this one must be ended before the next copy begins.
        testing::internal::CaptureStderr();
        OpenRoom({{"Plenk/Levels/room/main.markerset.xml", std::string(copy.text())}, {"Plenk/Levels/room/r.region.xml", regionXml}});
        RegionSpec record {};
        record.mRegionName = const_cast<char*>("r");
        record.mkeyRegion = Key("Plenk/Levels/room/r.region.xml");
        Morvek::LoadRegion(record);
        nav->InitPostWorldLoad();
        testing::internal::GetCapturedStderr();
        const auto& all = nav->GetNodes();
        // The pool is counted as well, so the final check shows that some copy produced a node
        // array, not that a marker survived.
        nodes += all.size();
        // Links are raw pointers into the node array, so each target must lie within its bounds.
        for (const NavComp& node : all)
            for (const Morvek::NavLink& link : node.links)
                EXPECT_TRUE(link.to >= all.data() && link.to < all.data() + all.size()) << copy.what();
        VintraMath::Vec4 out;
        // The results are not compared; the searches just have to finish. The places are a grid
        // corner, a gap between grid nodes and a spot near far_a.
        for (const VintraMath::Vec4& at : {VintraMath::Vec4(0, 0, 0), VintraMath::Vec4(6, 1, 6), VintraMath::Vec4(101, 0, 99)})
            nav->FindClosestNavComp(&out, at, 50.0f, 0, 0.0f, nullptr, true);
        nav->Unload();
    });
    EXPECT_GT(nodes, 0u);
}

TEST_F(NavGraphWorldTest, UnloadLeavesAnEmptyGraph)
{
    LoadMainSet(TestWorld());
    nav->InitPostWorldLoad();
    // Unload takes the pool away too and leaves the tree as a single empty leaf, so searches by
    // place and by name answer null.
    nav->Unload();
    EXPECT_TRUE(nav->GetNodes().empty());
    ASSERT_EQ(nav->GetTree().size(), 1u);
    EXPECT_EQ(nav->GetTree()[0].count, 0u);
    VintraMath::Vec4 out;
    EXPECT_EQ(nav->FindClosestNavComp(&out, VintraMath::Vec4(0, 1, 0), 50.0f, 0, 0.0f, nullptr, true), nullptr);
    EXPECT_EQ(nav->FindNavCompByName("g_0_0", 0), nullptr);
}

} // namespace
