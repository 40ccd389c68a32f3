// The box tree over navigation nodes: how it splits, what a query returns.

#include "game/locomotion/AABBTree.h"
#include "game/locomotion/NavComp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

using Morvek::NavComp;
using Tree = Morvek::AABBTree<NavComp>;
using VintraMath::Vec4;

NavComp At(float x, float y, float z, float radius = 1.0f, float halfHeight = 1.0f)
{
    return NavComp(0, 0, 0, Vec4(x, y, z), radius, halfHeight, 0.0f);
}

// Nodes along x at the given centres, radius 1.
std::vector<NavComp> AlongX(const std::vector<float>& xs)
{
    std::vector<NavComp> nodes;
    for (float x : xs)
        nodes.push_back(At(x, 0, 0));
    return nodes;
}

std::vector<Tree::AABBNode> Build(std::vector<NavComp>& nodes)
{
    std::vector<Tree::AABBNode> tree((nodes.size() + 3) / 4);
    Tree::buildAABBTree(nodes.data(), uint32_t(nodes.size()), tree.data(), uint32_t(tree.size()), 10.0f, 4);
    return tree;
}

std::set<const NavComp*> Query(const std::vector<Tree::AABBNode>& tree, Vec4 centre, float radius, uint32_t maximum = 4096)
{
    std::vector<NavComp*> out(maximum);
    const uint32_t n = Tree::AABBTraverseTree(centre, radius, out.data(), maximum, tree.data(), uint32_t(tree.size()));
    return std::set<const NavComp*>(out.begin(), out.begin() + n);
}

TEST(NavTreeTest, SplitOfFiveOrFewerIsTheMiddle)
{
    const std::vector<NavComp> five = AlongX({0, 1, 50, 51, 52});
    EXPECT_EQ(Tree::AABBSplit(five.data(), 5, 0), 2u);
    const std::vector<NavComp> two = AlongX({0, 40});
    EXPECT_EQ(Tree::AABBSplit(two.data(), 2, 0), 1u);
}

TEST(NavTreeTest, SplitOfSixOrMoreTakesTheWidestGapInTheMiddleThird)
{
    struct Case {
        std::vector<float> xs;
        uint32_t split;
    };
    const Case cases[] = {
        {{0, 2, 4, 6, 8, 30, 32, 34, 36}, 5},                // the gap before the sixth, in the middle third
        {{0, 30, 32, 34, 36, 38, 40, 42, 44}, 4},            // a gap in the first third is not looked at: n / 2
        {{0, 2, 4, 6, 8, 10, 12, 14, 16}, 4},                // touching boxes leave no gap: n / 2
        {{0, 2, 4, 6, 8, 12, 14, 30, 32, 34, 36, 38}, 7},    // of two gaps in the middle third, the wider
        {{0, 2, 4, 6, 8, 13, 15, 20, 22, 24, 26, 28}, 5},    // equal gaps: the first
    };
    for (const Case& c : cases) {
        const std::vector<NavComp> nodes = AlongX(c.xs);
        EXPECT_EQ(Tree::AABBSplit(nodes.data(), uint32_t(nodes.size()), 0), c.split) << c.xs.size() << " nodes";
    }
}

TEST(NavTreeTest, FiveNodesMakeTwoTreeNodesWithALeafRoot)
{
    std::vector<NavComp> nodes = AlongX({0, 30, 60, 90, 120});
    const std::vector<Tree::AABBNode> tree = Build(nodes);
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_TRUE(tree[0].leaf);
    EXPECT_EQ(tree[0].count, 5u);
    EXPECT_FLOAT_EQ(tree[0].bounds.min.x, -1.0f);
    EXPECT_FLOAT_EQ(tree[0].bounds.max.x, 121.0f);
    EXPECT_TRUE(tree[1].leaf);  // never reached: a default node
    EXPECT_EQ(tree[1].count, 0u);
    EXPECT_TRUE(tree[1].bounds.IsEmpty());
}

TEST(NavTreeTest, RangesUnderTenUnitsStayLeaves)
{
    std::vector<NavComp> close;
    for (int i = 0; i < 40; ++i)
        close.push_back(At(float(i % 4) * 1.5f, 0.0f, float(i / 4) * 0.5f, 0.5f, 0.5f));  // 5 × 0.5 × 5 units
    const std::vector<Tree::AABBNode> tree = Build(close);
    EXPECT_TRUE(tree[0].leaf);

    std::vector<NavComp> spread;
    for (int i = 0; i < 40; ++i)
        spread.push_back(At(float(i) * 3.0f, 0.0f, 0.0f));
    const std::vector<Tree::AABBNode> split = Build(spread);
    EXPECT_FALSE(split[0].leaf);
    EXPECT_EQ(split[1].count + split[2].count, 40u);
}

TEST(NavTreeTest, BoxesThatOnlyTouchTheQueryAreNotReturned)
{
    std::vector<NavComp> nodes = AlongX({0});  // its box spans x -1 to 1
    const std::vector<Tree::AABBNode> tree = Build(nodes);
    EXPECT_TRUE(Query(tree, Vec4(3, 0, 0), 2.0f).empty());
    EXPECT_EQ(Query(tree, Vec4(3, 0, 0), 2.01f).size(), 1u);
    EXPECT_TRUE(Query(tree, Vec4(0, 4, 0), 3.0f).empty());  // the top face, half height 1
}

TEST(NavTreeTest, QueriesFindExactlyTheOverlappingNodesOfARandomGraph)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-200.0f, 200.0f), size(0.3f, 4.0f);
    std::vector<NavComp> nodes;
    for (int i = 0; i < 1500; ++i)
        nodes.push_back(At(place(random), place(random) * 0.05f, place(random), size(random), size(random)));
    const std::vector<Tree::AABBNode> tree = Build(nodes);
    for (int q = 0; q < 200; ++q) {
        const Vec4 centre(place(random), place(random) * 0.05f, place(random));
        const float radius = size(random) * 8.0f;
        std::set<const NavComp*> expected;
        for (const NavComp& n : nodes) {
            const bool overlap = std::fabs(n.position.x - centre.x) < n.radius + radius &&
                                 std::fabs(n.position.y - centre.y) < n.halfHeight + radius &&
                                 std::fabs(n.position.z - centre.z) < n.radius + radius;
            if (overlap)
                expected.insert(&n);
        }
        EXPECT_EQ(Query(tree, centre, radius), expected) << "query " << q;
    }
}

TEST(NavTreeTest, AQueryStopsAtItsMaximum)
{
    std::vector<NavComp> nodes;
    for (int i = 0; i < 64; ++i)
        nodes.push_back(At(float(i) * 2.5f, 0, 0));
    const std::vector<Tree::AABBNode> tree = Build(nodes);
    std::vector<NavComp*> out(10, nullptr);
    EXPECT_EQ(Tree::AABBTraverseTree(Vec4(80, 0, 0), 500.0f, out.data(), 10, tree.data(), uint32_t(tree.size())), 10u);
}

TEST(NavTreeTest, AnEmptyLeafFindsNothing)
{
    const Tree::AABBNode empty;
    NavComp* out[4];
    EXPECT_EQ(Tree::AABBTraverseTree(Vec4(0, 0, 0), 1e6f, out, 4, &empty, 1), 0u);
}

TEST(NavTreeTest, ThePredicateComparesOneAxisAndNothingForOthers)
{
    const NavComp a = At(1, 5, 9), b = At(2, 4, 10);
    EXPECT_TRUE((Tree::AABBPred{0}(a, b)));
    EXPECT_FALSE((Tree::AABBPred{1}(a, b)));
    EXPECT_TRUE((Tree::AABBPred{2}(a, b)));
    EXPECT_FALSE((Tree::AABBPred{3}(a, b)));
    EXPECT_FALSE((Tree::AABBPred{3}(b, a)));
}

} // namespace
