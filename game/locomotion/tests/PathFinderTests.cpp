// The path finder over graphs laid out by the tests: the four request kinds,
// their limits and masks, the open set's order and the built points.

#include "game/locomotion/tests/NavTestSupport.h"

#include "game/ai/AIManager.h"
#include "game/locomotion/PathFinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Morvek::NavComp;
using Morvek::PathFinderImpl;
using Morvek::PathRequest;
using Morvek::PathResult;
using NavTest::Point;
using VintraMath::Vec4;

class PathFinderTest : public NavTest::NavFixture {
protected:
    PathResult Find(int kind, const Vec4& start, const Vec4& goal, float limit = 500.0f, float tolerance = 0.0f,
                    int32_t mask = 0, float clearance = 0.0f)
    {
        PathResult result;
        finder.FindPath(result, PathRequest(1, kind, start, goal, -1, -1, clearance, 1.8f, limit, tolerance, mask));
        EXPECT_TRUE(result.finished);
        return result;
    }
    // The nodes of a path from its start end to its goal end, by name (points on no node left out).
    std::vector<std::string> Names(const PathResult& result) const
    {
        std::vector<std::string> out;
        for (auto it = result.points.rbegin(); it != result.points.rend(); ++it) {
            if (it->node)
                out.push_back(NameOf(it->node));
        }
        return out;
    }
    std::string NameOf(const NavComp* node) const
    {
        for (const std::string& name : names)
            if (Node(name) == node)
                return name;
        return "?";
    }
    NavComp* AddNamed(const Point& p)
    {
        names.push_back(p.name);
        return Add(p);
    }
    void NamedGrid(int columns, int rows, float spacing, float radius = 1.0f)
    {
        Grid(columns, rows, spacing, radius);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                names.push_back(NavTest::GridName("g", c, r));
    }
    static Vec4 At(float x, float z) { return Vec4(x, 0.5f, z); }

    Morvek::PathFinder finder;
    std::vector<std::string> names;
};

TEST(PathCostLimitTest, IsFourTimesTheEstimateOrTheCallersLimitButNeverBelowAHundred)
{
    struct Case {
        float estimate, limit, expected;
    };
    const Case cases[] = {{30, 500, 120}, {10, 500, 100}, {30, 60, 100}, {200, 500, 500}, {200, 900, 800}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(PathFinderImpl::CostLimit(c.estimate, c.limit), c.expected) << c.estimate << " " << c.limit;
}

TEST(PathOpenSetTest, EqualEstimatesKeepTheirOrderAndAPopTakesTheRightOfEqualChildren)
{
    jov::vectorAligned<Morvek::ScratchPad> pads(8);
    PathFinderImpl::OpenSet open(PathFinderImpl::EstimateOf{&pads});
    for (int i = 0; i < 8; ++i)
        pads[size_t(i)].estimate = 5.0f;
    pads[0].estimate = 1.0f;
    for (int i = 0; i < 4; ++i)
        open.push({i});
    // The later of equal entries never rises above the earlier: 3 stays under 1.
    EXPECT_EQ(open.items()[1].pad, 1);
    EXPECT_EQ(open.items()[2].pad, 2);
    EXPECT_EQ(open.items()[3].pad, 3);
    // Entries are references: 3 now weighs more, and is moved only when passed.
    pads[3].estimate = 9.0f;
    EXPECT_EQ(open.pop().pad, 0);
    // 3 went to the top and sank: of the equal children 1 and 2, the right one rose.
    EXPECT_EQ(open.items()[0].pad, 2);
    EXPECT_EQ(open.items()[2].pad, 3);
    pads[4].estimate = 0.5f;
    open.push({4});
    std::vector<int> order;
    while (!open.empty())
        order.push_back(open.pop().pad);
    // 1 came up under 4 and went back to the top when 4 left: equal entries are never swapped.
    EXPECT_EQ(order, (std::vector<int>{4, 1, 2, 3}));
}

TEST_F(PathFinderTest, StartAndGoalInOneNodeGiveThatNode)
{
    AddNamed({"room", 0, 0, 0, {}, 3.0f});
    Build();
    const PathResult r = Find(Morvek::kPathToPosition, At(-1, 0), At(1, 1));
    ASSERT_TRUE(r.found);
    ASSERT_FALSE(r.points.empty());
    EXPECT_EQ(r.points.back().node, Node("room"));
    EXPECT_EQ(r.points.back().handle, nav->GetHandleFromNavComp(Node("room")));
    EXPECT_FLOAT_EQ(r.points.front().position.x, 1.0f);  // ends at the goal
    EXPECT_FLOAT_EQ(r.points.front().position.z, 1.0f);
}

TEST_F(PathFinderTest, AStarGoesAroundAGapInTheGrid)
{
    NamedGrid(5, 5, 4.0f);
    // Wall off the middle column but its top.
    for (int row = 0; row < 4; ++row)
        Node(NavTest::GridName("g", 2, row))->flags = Morvek::kDisabled_By_Script;
    Build();
    const PathResult r = Find(Morvek::kPathToPosition, At(0, 0), At(16, 0), 500.0f, 0.0f, Morvek::kDisabled_Mask);
    ASSERT_TRUE(r.found);
    const std::vector<std::string> path = Names(r);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(std::count(path.begin(), path.end(), "g_2_4"), 1);
    // The goal's node is dropped: the goal lies in the corridor from the node before it, and ends the path itself.
    EXPECT_EQ(path.back(), "g_3_0") << ::testing::PrintToString(path);
    EXPECT_EQ(r.points.front().node, nullptr);
    EXPECT_FLOAT_EQ(r.points.front().position.x, 16.0f);
    // With the middle open, the direct walk goes straight along the row.
    Node("g_2_0")->flags = 0;
    const PathResult straight = Find(Morvek::kPathToPosition, At(0, 0), At(16, 0), 500.0f, 0.0f, Morvek::kDisabled_Mask);
    ASSERT_TRUE(straight.found);
    for (const Morvek::PathPoint& p : straight.points)
        EXPECT_FLOAT_EQ(p.position.z, 0.0f);
}

TEST_F(PathFinderTest, TheCostLimitStopsASearchWhoseDetourIsTooLong)
{
    // A long U: the goal lies 8 away across a gap, 140 away along the graph.
    std::vector<Point> points;
    for (int i = 0; i <= 35; ++i) {
        Point p;
        p.name = "u" + std::to_string(i);
        if (i < 17)
            p.x = 0.0f, p.z = float(i) * 4.0f;
        else if (i == 17)
            p.x = 4.0f, p.z = 68.0f;
        else
            p.x = 8.0f, p.z = float(35 - i) * 4.0f;
        if (i < 35)
            p.links.push_back("u" + std::to_string(i + 1));
        AddNamed(p);
    }
    Build();
    EXPECT_FALSE(Find(Morvek::kPathToPosition, At(0, 0), At(8, 0), 500.0f).found);  // limit max(4 × 8, …) = 100
    EXPECT_FALSE(Find(Morvek::kPathToPosition, At(0, 0), At(8, 0), 60.0f).found);
    // The same search from a start estimate of 40 (limit 160) gets there.
    EXPECT_TRUE(Find(Morvek::kPathToPosition, At(0, 40), At(8, 0), 500.0f).found);
}

TEST_F(PathFinderTest, NearPositionWithoutToleranceFailsAndWithEnoughEndsAtTheClosestNode)
{
    NamedGrid(3, 1, 4.0f);
    Build();
    const Vec4 goal = At(26, 0);  // 18 beyond the last node
    EXPECT_FALSE(Find(Morvek::kPathNearPosition, At(0, 0), goal, 500.0f, 0.0f).found);
    EXPECT_FALSE(Find(Morvek::kPathNearPosition, At(0, 0), goal, 500.0f, 12.9f).found);
    const PathResult r = Find(Morvek::kPathNearPosition, At(0, 0), goal, 500.0f, 17.5f);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(Names(r).back(), "g_2_0");
    // Too little tolerance for the closest node's radius to make up the rest.
    EXPECT_FALSE(Find(Morvek::kPathNearPosition, At(0, 0), goal, 500.0f, 16.5f).found);
}

TEST_F(PathFinderTest, ABlockedLinkIsTakenOnlyWithTheDynamicMask)
{
    NamedGrid(4, 1, 4.0f);
    Build();
    for (Morvek::NavLink& link : Node("g_1_0")->links)
        if (link.to == Node("g_2_0"))
            link.blockCount = 1;
    struct Case {
        int kind;
        float tolerance;
    };
    for (const Case c : {Case{Morvek::kPathToPosition, 0.0f}, Case{Morvek::kPathNearPosition, 13.0f},
                         Case{Morvek::kPathTowardPosition, 0.0f}}) {
        const PathResult blocked = Find(c.kind, At(0, 0), At(12, 0), 500.0f, c.tolerance);
        const std::vector<std::string> path = Names(blocked);
        EXPECT_EQ(std::count(path.begin(), path.end(), "g_2_0"), 0) << c.kind;
        EXPECT_EQ(std::count(path.begin(), path.end(), "g_3_0"), 0) << c.kind;
        const PathResult open =
            Find(c.kind, At(0, 0), At(12, 0), 500.0f, c.tolerance, Morvek::kDisabled_By_Dynamic_Object);
        ASSERT_TRUE(open.found) << c.kind;
        const std::vector<std::string> crossed = Names(open);
        EXPECT_EQ(std::count(crossed.begin(), crossed.end(), "g_2_0"), 1) << c.kind;
        EXPECT_FLOAT_EQ(open.points.front().position.x, 12.0f) << c.kind;
    }
    EXPECT_FALSE(Find(Morvek::kPathToPosition, At(0, 0), At(12, 0)).found);
    // Fleeing from the right end runs into the same block.
    const PathResult flee = Find(Morvek::kPathAwayFromPosition, At(0, 0), At(-8, 0), 20.0f);
    ASSERT_TRUE(flee.found);
    EXPECT_EQ(Names(flee).back(), "g_1_0");
}

TEST_F(PathFinderTest, EntryCostKeepsWalksOutButLetsAStarIn)
{
    NamedGrid(4, 1, 4.0f);
    Node("g_2_0")->entryCost = 5.0f;
    Build();
    const PathResult walked = Find(Morvek::kPathTowardPosition, At(0, 0), At(12, 0), 30.0f);
    ASSERT_TRUE(walked.found);
    EXPECT_EQ(Names(walked).back(), "g_1_0");
    const PathResult searched = Find(Morvek::kPathToPosition, At(0, 0), At(12, 0));
    ASSERT_TRUE(searched.found);
    const std::vector<std::string> path = Names(searched);
    EXPECT_EQ(std::count(path.begin(), path.end(), "g_2_0"), 1);
    EXPECT_FLOAT_EQ(searched.points.front().position.x, 12.0f);
}

// Uneven entry costs make the search reach many nodes again at a lower cost
// while their first references are still queued; the paths it settles on
// are pinned, for both searching kinds.
TEST_F(PathFinderTest, NodesReachedAgainCheaperGiveThePinnedPaths)
{
    NamedGrid(7, 7, 4.0f);
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            Node(NavTest::GridName("g", c, r))->entryCost = float((c * 5 + r * 3) % 7) * 1.5f;
    Build();
    struct Case {
        int kind;
        Vec4 goal;
        float tolerance;
        std::vector<std::string> path;
    };
    const Case cases[] = {
        {Morvek::kPathToPosition, At(24, 24), 0.0f,
         {"g_0_1", "g_1_1", "g_1_2", "g_2_2", "g_3_2", "g_3_3", "g_4_3", "g_4_4", "g_4_5", "g_4_6", "g_5_6"}},
        {Morvek::kPathNearPosition, At(23, 13), 3.0f,
         {"g_0_1", "g_1_1", "g_1_2", "g_2_2", "g_3_2", "g_4_2", "g_5_2", "g_6_2", "g_6_3"}},
    };
    for (const Case& c : cases) {
        const PathResult r = Find(c.kind, At(0, 0), c.goal, 500.0f, c.tolerance);
        ASSERT_TRUE(r.found) << c.kind;
        EXPECT_EQ(Names(r), c.path) << c.kind << ": " << ::testing::PrintToString(Names(r));
    }
}

TEST_F(PathFinderTest, AStartInANoEntryNodeMayCrossOthers)
{
    NamedGrid(4, 1, 4.0f);
    Node("g_0_0")->flags = Morvek::kNoEntry;
    Node("g_1_0")->flags = Morvek::kNoEntry;
    Build();
    EXPECT_TRUE(Find(Morvek::kPathToPosition, At(0, 0), At(12, 0), 500.0f, 0.0f, Morvek::kDisabled_Mask).found);
    // From outside them the same mask keeps the search out.
    EXPECT_FALSE(Find(Morvek::kPathToPosition, At(12, 0), At(0, 0), 500.0f, 0.0f, Morvek::kDisabled_Mask).found);
}

TEST_F(PathFinderTest, FleeingFromOnesOwnPositionRunsAlongPlusX)
{
    AddNamed({"centre", 0, 0, 0, {"east", "west", "north"}, 1.0f});
    AddNamed({"east", 4, 0, 0, {"far_east"}, 1.0f});
    AddNamed({"west", -4, 0, 0, {}, 1.0f});
    AddNamed({"north", 0, 0, 4, {}, 1.0f});
    AddNamed({"far_east", 8, 0, 1, {}, 1.0f});
    Build();
    const PathResult r = Find(Morvek::kPathAwayFromPosition, At(0, 0), At(0, 0), 20.0f);
    ASSERT_TRUE(r.found);
    // The start point is trimmed once the start lies in the corridor to the first link.
    EXPECT_EQ(Names(r), (std::vector<std::string>{"east", "far_east"}));
}

TEST_F(PathFinderTest, KindsOneAndTwoWalkAtMostTenLinks)
{
    NamedGrid(20, 1, 2.0f, 0.9f);
    Build();
    for (int kind : {Morvek::kPathTowardPosition, Morvek::kPathAwayFromPosition}) {
        const Vec4 goal = kind == Morvek::kPathTowardPosition ? At(100, 0) : At(-100, 0);
        const PathResult r = Find(kind, At(0, 0), goal, 1000.0f);
        ASSERT_TRUE(r.found) << kind;
        EXPECT_EQ(Names(r).back(), "g_10_0") << kind;
        // A short walk distance stops earlier: past 5 units, at the node 6 away.
        EXPECT_EQ(Names(Find(kind, At(0, 0), goal, 5.0f)).back(), "g_3_0") << kind;
    }
}

TEST_F(PathFinderTest, NoStartNodeWithinThirteenFails)
{
    NamedGrid(2, 1, 4.0f);
    Build();
    const PathResult r = Find(Morvek::kPathToPosition, At(0, 30), At(4, 0));
    EXPECT_TRUE(r.finished);
    EXPECT_FALSE(r.found);
    EXPECT_TRUE(r.points.empty());
    EXPECT_FALSE(Find(7, At(0, 0), At(4, 0)).found);  // not a kind
}

TEST_F(PathFinderTest, TheIslandCheckRefusesAGoalOnAnotherIsland)
{
    AddNamed({"a", 0, 0, 0, {"b"}});
    AddNamed({"b", 4, 0, 0, {}});
    AddNamed({"c", 8, 0, 0, {}});
    Build();
    EXPECT_FALSE(Find(Morvek::kPathToPosition, At(0, 0), At(8, 0), 500.0f, 0.0f, Morvek::kFly | Morvek::kJump).found);
    EXPECT_TRUE(Find(Morvek::kPathToPosition, At(0, 0), At(4, 0), 500.0f, 0.0f, Morvek::kFly | Morvek::kJump).found);
}

// An AI manager whose requester is leashed.
struct LeashedAI : Morvek::AIManager {
    bool GetLeash(Morvek::RenID ren, Vec4* tether, float* inner) const override
    {
        if (ren != 1)
            return false;
        *tether = where;
        *inner = radius;
        return true;
    }
    Vec4 where;
    float radius = 0.0f;
};

TEST_F(PathFinderTest, TheLeashRefusesFarGoalsAndEmptiesPathsThatLeaveIt)
{
    NamedGrid(4, 1, 4.0f);
    Build();
    LeashedAI ai;
    Morvek::gpAIManager = &ai;
    ai.where = At(12, 0);
    ai.radius = 3.0f;
    EXPECT_FALSE(Find(Morvek::kPathToPosition, At(12, 0), At(0, 0)).found);  // the goal lies outside
    // Kind 3 has no goal check: its path is found, and every node lies outside the leash.
    ai.where = At(100, 0);
    ai.radius = 30.0f;
    const PathResult r = Find(Morvek::kPathNearPosition, At(12, 0), At(0, 0), 500.0f, 13.0f);
    EXPECT_TRUE(r.found);
    EXPECT_TRUE(r.points.empty());
    Morvek::gpAIManager = nullptr;
}

TEST_F(PathFinderTest, PointsRunFromTheGoalToTheStartAndStayInTheirNodes)
{
    NamedGrid(5, 1, 6.0f, 2.0f);
    Build();
    const PathResult r = Find(Morvek::kPathToPosition, At(0, 0), At(24, 0.5f), 500.0f, 0.0f, 0, 0.5f);
    ASSERT_TRUE(r.found);
    ASSERT_GE(r.points.size(), 2u);
    EXPECT_FLOAT_EQ(r.points.front().position.x, 24.0f);
    // The start's own node is dropped: the start lies in the corridor to the next one.
    EXPECT_EQ(r.points.back().node, Node("g_1_0"));
    for (const Morvek::PathPoint& p : r.points) {
        if (!p.node)
            continue;
        EXPECT_EQ(nav->GetNavCompFromHandle(p.handle), p.node);
        const float dx = p.position.x - p.node->position.x, dz = p.position.z - p.node->position.z;
        EXPECT_LE(dx * dx + dz * dz, 1.5f * 1.5f + 1e-4f);
        EXPECT_GE(p.position.y, p.node->Floor());
        EXPECT_LE(p.position.y, p.node->Ceiling());
    }
}

TEST_F(PathFinderTest, ScratchPadsGrowWithTheGraphAndStampsCountRequests)
{
    NamedGrid(3, 1, 4.0f);
    Build();
    PathFinderImpl& impl = *finder.GetImpl();
    EXPECT_EQ(impl.GetScratchPadCount(), 0u);
    Find(Morvek::kPathToPosition, At(0, 0), At(8, 0));
    Find(Morvek::kPathToPosition, At(0, 0), At(8, 0));
    EXPECT_EQ(impl.GetScratchPadCount(), nav->GetNodes().size());
    EXPECT_EQ(impl.GetSearchStamp(), 2);
}

TEST(NavDebugDrawTest, IslandsCycleThroughEightColoursAndNoneTakesTheCallers)
{
    const Vec4 mine(0.25f, 0.5f, 0.75f, 1.0f);
    struct Case {
        int32_t island;
        Vec4 colour;
    };
    const Case cases[] = {
        {-1, mine}, {0, Vec4(1, 0, 0, 1)}, {3, Vec4(0, 1, 1, 1)}, {7, Vec4(0, 0.6f, 0.6f, 1)}, {9, Vec4(0, 1, 0, 1)},
    };
    for (const Case& c : cases) {
        const Vec4 got = Morvek::NavIslandColour(c.island, mine);
        EXPECT_FLOAT_EQ(got.x, c.colour.x) << c.island;
        EXPECT_FLOAT_EQ(got.y, c.colour.y) << c.island;
        EXPECT_FLOAT_EQ(got.z, c.colour.z) << c.island;
        EXPECT_FLOAT_EQ(got.w, c.colour.w) << c.island;
    }
}

TEST(PathPlacementTest, CorridorsNarrowByTheMarginBetweenTheirEndsRadii)
{
    const NavComp a(0, 0, 0, Vec4(0, 0, 0), 1.0f, 1.0f, 0.0f), b(0, 0, 0, Vec4(10, 0, 0), 3.0f, 1.0f, 0.0f);
    struct Case {
        Vec4 p;
        float margin;
        bool inside;
    };
    const Case cases[] = {
        {Vec4(5, 0, 1.9f), 0.0f, true},     // radius 2 halfway
        {Vec4(5, 0, 1.9f), 0.4f, false},    // less the margin
        {Vec4(5, 30, 1.5f), 0.4f, true},    // height does not count
        {Vec4(-0.3f, 0, 0.3f), 0.4f, true}, // before the first end: measured from it
        {Vec4(-0.5f, 0, 0.5f), 0.4f, false},
        {Vec4(13.5f, 0, 0), 0.4f, false},   // beyond the second end
        {Vec4(0, 0, 0.01f), 5.0f, false},   // a margin wider than the corridor leaves next to nothing,
        {Vec4(0, 0, 5.0f), 5.0f, false},    // not a negative radius that squares to a wide one
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathFinderImpl::InCorridor(&a, &b, c.p, c.margin), c.inside) << c.p.x << " " << c.p.z << " " << c.margin;
    EXPECT_FALSE(PathFinderImpl::InCorridor(&a, nullptr, Vec4(0, 0, 0), 0.0f));
}

TEST(PathPlacementTest, PointsMoveTowardTheLineOrTheGoalWithinTheUsableRadius)
{
    NavComp node(0, 0, 0, Vec4(0, 1, 0), 2.0f, 1.0f, 0.0f);
    Morvek::PathPoint p{Vec4(0, 1, 0), &node, -1};
    // A line passing 5 to the side: the point goes to the edge of the radius less the clearance.
    PathFinderImpl::adjustPosInNavComp(Vec4(-10, 1, 5), p, Vec4(10, 1, 5), 0.5f);
    EXPECT_FLOAT_EQ(p.position.x, 0.0f);
    EXPECT_FLOAT_EQ(p.position.z, 1.5f);
    // A line through the node, above its ceiling: the height is clamped into the node.
    PathFinderImpl::adjustPosInNavComp(Vec4(-10, 9, 1), p, Vec4(10, 9, 1), 0.5f);
    EXPECT_FLOAT_EQ(p.position.z, 1.0f);
    EXPECT_FLOAT_EQ(p.position.y, 2.0f);
    // A goal inside the usable radius is taken as it stands, at the node's middle height.
    PathFinderImpl::adjustPosInNavCompGoal(Vec4(1, 7, 0.5f), p, 0.5f);
    EXPECT_FLOAT_EQ(p.position.x, 1.0f);
    EXPECT_FLOAT_EQ(p.position.y, 1.0f);
    EXPECT_FLOAT_EQ(p.position.z, 0.5f);
    // Outside it, the point stops at the usable radius toward the goal.
    PathFinderImpl::adjustPosInNavCompGoal(Vec4(0, 1, -8), p, 0.5f);
    EXPECT_FLOAT_EQ(p.position.x, 0.0f);
    EXPECT_FLOAT_EQ(p.position.z, -1.5f);
    // A node no wider than the clearance, or a point on no node, is left alone.
    const Vec4 before = p.position;
    PathFinderImpl::adjustPosInNavCompGoal(Vec4(1, 1, 1), p, 2.0f);
    Morvek::PathPoint loose{Vec4(4, 4, 4), nullptr, -1};
    PathFinderImpl::adjustPosInNavComp(Vec4(-10, 1, 0), loose, Vec4(10, 1, 0), 0.0f);
    EXPECT_FLOAT_EQ(p.position.z, before.z);
    EXPECT_FLOAT_EQ(loose.position.x, 4.0f);
}

TEST_F(PathFinderTest, FlyingPathsSitOnTheirNodesFloors)
{
    AddNamed({"low", 0, 0, 0, {"high"}, 1.0f, 2.0f});
    AddNamed({"high", 8, 3, 0, {"top"}, 1.0f, 2.0f});
    AddNamed({"top", 16, 6, 0, {}, 1.0f, 2.0f});
    Build();
    const PathResult flying = Find(Morvek::kPathToPosition, Vec4(0, 0.5f, 0), Vec4(16, 7, 0), 500.0f, 0.0f, Morvek::kFly);
    ASSERT_TRUE(flying.found);
    for (const Morvek::PathPoint& p : flying.points) {
        if (p.node) {
            EXPECT_FLOAT_EQ(p.position.y, p.node->Floor()) << NameOf(p.node);
        }
    }
    // Walking, heights ease from the goal's toward each point's and stay inside the nodes.
    const PathResult walking = Find(Morvek::kPathToPosition, Vec4(0, 0.5f, 0), Vec4(16, 7, 0));
    ASSERT_TRUE(walking.found);
    for (const Morvek::PathPoint& p : walking.points) {
        if (!p.node)
            continue;
        EXPECT_GE(p.position.y, p.node->Floor()) << NameOf(p.node);
        EXPECT_LE(p.position.y, p.node->Ceiling()) << NameOf(p.node);
    }
}

TEST_F(PathFinderTest, TheGoalPointIsNotPlacedAcrossABlockedLink)
{
    AddNamed({"a", 0, 0, 0, {"b"}, 1.0f});
    AddNamed({"b", 4, 0, 0, {"c"}, 1.0f});
    AddNamed({"c", 8, 0, 0, {}, 1.0f});
    Build();
    for (Morvek::NavLink& link : Node("b")->links)
        if (link.to == Node("c"))
            link.blockCount = 1;
    // Walking toward c stops at b; the goal lies in the corridor from b to c only through the blocked link.
    const PathResult blocked = Find(Morvek::kPathTowardPosition, At(0, 0), At(6, 0), 20.0f);
    ASSERT_TRUE(blocked.found);
    EXPECT_NE(blocked.points.front().node, nullptr);
    const PathResult open = Find(Morvek::kPathTowardPosition, At(0, 0), At(6, 0), 20.0f, 0.0f,
                                 Morvek::kDisabled_By_Dynamic_Object);
    ASSERT_TRUE(open.found);
    EXPECT_EQ(open.points.front().node, nullptr);
    EXPECT_FLOAT_EQ(open.points.front().position.x, 6.0f);
}

} // namespace
