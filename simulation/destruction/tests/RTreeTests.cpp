// The R-tree of the climbable edges and its object pools: splits, removals
// with re-insertion, overlap rules, filters, pool exhaustion, and a random
// comparison against a plain list.
#include "simulation/destruction/RTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

using Tree = Morvek::RTree<int, float, 2, 8192, float, 8, 4, 64>;

template <class T>
struct RecordingFilterOf : T::SearchFilter {
    explicit RecordingFilterOf(bool accept) : accept(accept) {}
    bool Accept(int data) override
    {
        seen.push_back(data);
        return accept;
    }
    bool accept;
    std::vector<int> seen;
};
using RecordingFilter = RecordingFilterOf<Tree>;

void InsertBox(Tree& tree, int data, float x0, float z0, float x1, float z1)
{
    const float min[2] = {x0, z0}, max[2] = {x1, z1};
    ASSERT_TRUE(tree.Insert(min, max, data));
}

template <class T>
std::set<int> Found(const T& tree, float x0, float z0, float x1, float z1)
{
    RecordingFilterOf<T> filter(true);
    const float min[2] = {x0, z0}, max[2] = {x1, z1};
    const int counted = tree.Search(min, max, &filter);
    EXPECT_EQ(counted, int(filter.seen.size()));
    return std::set<int>(filter.seen.begin(), filter.seen.end());
}

// Nine unit boxes along x: the ninth splits the root leaf.
void InsertRow(Tree& tree)
{
    for (int i = 0; i < 9; ++i)
        InsertBox(tree, i, float(i * 10), 0.0f, float(i * 10 + 1), 1.0f);
}

TEST(RTreeTest, TheNinthEntrySplitsTheRootIntoLeavesOfFourAndFive)
{
    Tree tree;
    InsertRow(tree);
    const Tree::Node* root = tree.Root();
    ASSERT_EQ(root->level, 1);
    ASSERT_EQ(root->count, 2);
    const std::multiset<int> sizes = {root->branches[0].child->count, root->branches[1].child->count};
    EXPECT_EQ(sizes, (std::multiset<int>{4, 5}));
    EXPECT_EQ(root->branches[0].child->level, 0);
    EXPECT_EQ(tree.NodesInUse(), 3u);
    EXPECT_EQ(Found(tree, -1000, -1000, 1000, 1000).size(), 9u);
}

TEST(RTreeTest, RemovingFromALeafOfFourReinsertsTheOthersAndTheRootCollapses)
{
    Tree tree;
    InsertRow(tree);
    const Tree::Node* root = tree.Root();
    const Tree::Node* small = root->branches[0].child->count == 4 ? root->branches[0].child : root->branches[1].child;
    ASSERT_EQ(small->count, 4);
    const Tree::Branch victim = small->branches[0];
    EXPECT_FALSE(tree.Remove(victim.rect.min, victim.rect.max, victim.data)) << "false reports a removal";
    // The leaf went, its three others went back in beside the five, and the
    // root with its one remaining child gave way to that child.
    EXPECT_EQ(tree.Root()->level, 0);
    EXPECT_EQ(tree.Root()->count, 8);
    EXPECT_EQ(tree.NodesInUse(), 1u);
    std::set<int> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    expected.erase(victim.data);
    EXPECT_EQ(Found(tree, -1000, -1000, 1000, 1000), expected);
}

TEST(RTreeTest, OverlapRulesForTouchingPointsAndRemovalKeys)
{
    Tree tree;
    InsertBox(tree, 1, 0, 0, 1, 1);
    InsertBox(tree, 2, 5, 5, 5, 5);  // a point
    struct Case {
        float x0, z0, x1, z1;
        std::set<int> found;
    } const cases[] = {
        {1, 1, 2, 2, {1}},          // touches a corner
        {-1, 0.5f, 0, 0.5f, {1}},   // touches an edge with a line
        {1.001f, 0, 2, 1, {}},      // just past each side in turn
        {0, 1.001f, 1, 2, {}},
        {-1, 0, -0.001f, 1, {}},
        {0, -1, 1, -0.001f, {}},
        {-1, 1.001f, 0.5f, 2, {}},  // over x, past on z only
        {5, 5, 5, 5, {2}},          // the point itself
        {4, 4, 5, 5, {2}},
        {0, 0, 5, 5, {1, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Found(tree, c.x0, c.z0, c.x1, c.z1), c.found) << c.x0 << "," << c.z0 << " " << c.x1 << "," << c.z1;

    const float pointMin[2] = {5, 5};
    EXPECT_FALSE(tree.Remove(pointMin, pointMin, 2));
    EXPECT_TRUE(tree.Remove(pointMin, pointMin, 2)) << "already gone";
    EXPECT_EQ(Found(tree, 0, 0, 10, 10), (std::set<int>{1}));

    // Below an internal root the rectangle steers the descent: one that
    // misses the entry's path finds nothing, whatever the data.
    Tree row;
    InsertRow(row);
    const float farMin[2] = {500, 500}, farMax[2] = {600, 600};
    EXPECT_TRUE(row.Remove(farMin, farMax, 3));
    EXPECT_EQ(Found(row, 30, 0, 31, 1), (std::set<int>{3}));
    const float keyMin[2] = {30, 0}, keyMax[2] = {31, 1};
    EXPECT_FALSE(row.Remove(keyMin, keyMax, 3));
    EXPECT_TRUE(Found(row, 30, 0, 31, 1).empty());
}

TEST(RTreeTest, ARejectingFilterStillSeesEveryOverlappingEntry)
{
    Tree tree;
    for (int i = 0; i < 30; ++i)
        InsertBox(tree, i, float(i), 0, float(i) + 0.5f, 0.5f);
    RecordingFilter reject(false);
    const float min[2] = {10, 0}, max[2] = {19.2f, 1};
    EXPECT_EQ(tree.Search(min, max, &reject), 0);
    std::sort(reject.seen.begin(), reject.seen.end());
    std::vector<int> expected;
    for (int i = 10; i < 20; ++i)
        expected.push_back(i);
    EXPECT_EQ(reject.seen, expected);
    EXPECT_EQ(tree.Search(min, max, nullptr), 10) << "no filter counts them all";
}

TEST(RTreeTest, AnInsertionTheNodePoolCannotHoldIsRefusedAndChangesNothing)
{
    // Three nodes: the root leaf, its split sibling and the new root.
    Morvek::RTree<int, float, 2, 0, float, 8, 4, 3> tiny;
    for (int i = 0; i < 9; ++i) {
        const float p[2] = {float(i), 0};
        ASSERT_TRUE(tiny.Insert(p, p, i)) << i;
    }
    const float p[2] = {100, 0};
    EXPECT_FALSE(tiny.Insert(p, p, 99));
    EXPECT_EQ(tiny.NodesInUse(), 3u);
    const float all[2] = {-1000, -1000}, allMax[2] = {1000, 1000};
    EXPECT_EQ(tiny.Search(all, allMax, nullptr), 9);
    tiny.RemoveAll();
    EXPECT_EQ(tiny.NodesInUse(), 1u);
    EXPECT_TRUE(tiny.Insert(p, p, 99));
}

TEST(RTreeTest, PoolsHandOutTheLastFreedSlotFirst)
{
    Morvek::RTreeObjectPool<int, 16, true> pool;
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(pool.NewObject(), i);
    pool.DeleteObject(1);
    pool.DeleteObject(3);
    EXPECT_FALSE(pool.IsUsed(3));
    EXPECT_EQ(pool.Count(), 3u);
    EXPECT_EQ(pool.NewObject(), 3u);
    EXPECT_EQ(pool.NewObject(), 1u);
    EXPECT_EQ(pool.NewObject(), 5u);
    EXPECT_TRUE(pool.IsUsed(5));
    EXPECT_FALSE(pool.IsUsed(16)) << "past the end is never in use";
    pool.Clear();
    EXPECT_EQ(pool.Count(), 0u);
    EXPECT_EQ(pool.NewObject(), 0u);
}

// Random boxes inserted and half of them removed again: every query answers
// what a scan of the survivors answers.
TEST(RTreeTest, RandomInsertsAndRemovalsAgreeWithAPlainScan)
{
    struct Box {
        float min[2], max[2];
    };
    static Morvek::RTree<int, float, 2, 8192, float, 8, 4, 2048> tree;
    tree.RemoveAll();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-100.0f, 100.0f), size(0.0f, 4.0f);
    std::vector<Box> boxes(3000);
    for (int i = 0; i < int(boxes.size()); ++i) {
        Box& b = boxes[size_t(i)];
        b.min[0] = place(random), b.min[1] = place(random);
        b.max[0] = b.min[0] + size(random), b.max[1] = b.min[1] + size(random);
        ASSERT_TRUE(tree.Insert(b.min, b.max, i));
    }
    std::vector<bool> live(boxes.size(), true);
    for (int i = 0; i < int(boxes.size()); i += 2) {
        ASSERT_FALSE(tree.Remove(boxes[size_t(i)].min, boxes[size_t(i)].max, i)) << i;
        live[size_t(i)] = false;
    }
    for (int q = 0; q < 200; ++q) {
        const float min[2] = {place(random), place(random)};
        const float max[2] = {min[0] + 3 * size(random), min[1] + 3 * size(random)};
        std::set<int> expected;
        for (int i = 0; i < int(boxes.size()); ++i) {
            const Box& b = boxes[size_t(i)];
            if (live[size_t(i)] && b.min[0] <= max[0] && min[0] <= b.max[0] && b.min[1] <= max[1] && min[1] <= b.max[1])
                expected.insert(i);
        }
        ASSERT_EQ(Found(tree, min[0], min[1], max[0], max[1]), expected) << q;
    }
}

} // namespace
