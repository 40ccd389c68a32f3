// Morvek::AABBTree: an implicit bounding-box tree over a contiguous array of
// items that each have a position and a cylinder (radius across x and z,
// halfHeight along y). Tree node k has children 2k+1 and 2k+2; each tree node
// covers a contiguous range of the items, which building reorders. Queries
// use fixed stacks and caller-supplied result arrays and never allocate.
#pragma once

#include "JovTech/Core/LibJOV/math/BoundingBox.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Morvek {

// Sorts an array of items in place into a hierarchy of boxes, then answers which items touch a
// cube around a point. buildAABBTree must run first: it gives each tree node it reaches a range of
// items and a box, and records where splitting ended. AABBTraverseTree walks those nodes and skips
// a subtree whose box misses the query. Nodes point into the item array and own nothing, so the
// array must stay in place, and the tree must be built again after items move or their number
// changes.
template <class T>
class AABBTree {
public:
    struct AABBNode {
        VintraMath::BoundingBox bounds;  // empty until built
        T* first = nullptr;
        uint32_t count = 0;
        bool leaf = true;
    };

    // "Less" on one coordinate of two items' positions; an axis other than 0 to 2 answers false.
    struct AABBPred {
        int axis = 0;
        bool operator()(const T& a, const T& b) const
        {
            switch (axis) {
            case 0: return a.position.x < b.position.x;
            case 1: return a.position.y < b.position.y;
            case 2: return a.position.z < b.position.z;
            default: return false;
            }
        }
    };

    using CompResult = T*;

    // Each visit pops one entry and pushes at most two, so the stack grows by at most one per
    // level. With 32-bit indices and two children per node there are at most 32 levels, far below
    // this size.
    static constexpr int kQueryStackSize = 128;

    // Tree nodes the build does not reach keep their old contents. Queries do not see them,
    // because they enter a node other than the root only through a parent whose leaf flag is
    // false.
    static void buildAABBTree(T* items, uint32_t count, AABBNode* tree, uint32_t treeCount, float minExtent,
                              uint32_t minCount);
    // The query is a cube of half-side radius, not a sphere: with radius 1 a tiny item at offset
    // (0.9, 0.9, 0.9) is reported though it is about 1.56 away. The results point into the item
    // array, so a later build can leave them naming other items.
    static uint32_t AABBTraverseTree(const VintraMath::Vec4& centre, float radius, CompResult* results, uint32_t maxResults,
                                     const AABBNode* tree, uint32_t treeCount);  // results in traversal order
    static uint32_t AABBSplit(const T* items, uint32_t count, int axis);  // index of the first item of the second part
    static void getBounds(VintraMath::BoundingBox& out, const T* items, uint32_t count);

    static float Low(const T& item, int axis);   // the item's box face on an axis
    static float High(const T& item, int axis);
    static bool Overlaps(const VintraMath::BoundingBox& a, const VintraMath::BoundingBox& b);  // strict: touching is not
    static VintraMath::BoundingBox ItemBox(const T& item);
};

// ---------------------------------------------------------------------------

template <class T>
float AABBTree<T>::Low(const T& item, int axis)
{
    switch (axis) {
    case 0: return item.position.x - item.radius;
    case 1: return item.position.y - item.halfHeight;
    default: return item.position.z - item.radius;
    }
}

template <class T>
float AABBTree<T>::High(const T& item, int axis)
{
    switch (axis) {
    case 0: return item.position.x + item.radius;
    case 1: return item.position.y + item.halfHeight;
    default: return item.position.z + item.radius;
    }
}

template <class T>
VintraMath::BoundingBox AABBTree<T>::ItemBox(const T& item)
{
    return VintraMath::BoundingBox(VintraMath::Vec4(Low(item, 0), Low(item, 1), Low(item, 2)),
                                   VintraMath::Vec4(High(item, 0), High(item, 1), High(item, 2)));
}

template <class T>
bool AABBTree<T>::Overlaps(const VintraMath::BoundingBox& a, const VintraMath::BoundingBox& b)
{
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y && a.min.z < b.max.z &&
           b.min.z < a.max.z;
}

template <class T>
void AABBTree<T>::getBounds(VintraMath::BoundingBox& out, const T* items, uint32_t count)
{
    // Starting from an empty box makes a rebuild forget the node's former bounds.
    out = VintraMath::BoundingBox();
    for (uint32_t i = 0; i < count; ++i) {
        const VintraMath::BoundingBox box = ItemBox(items[i]);
        out.AddPointSelf(box.min);
        out.AddPointSelf(box.max);
    }
}

// Expects the items sorted on the axis. Up to five items are halved; larger ranges are cut at the
// widest gap between neighbours' faces near the middle, or halved when no gap there is above zero.
// With 9 items only cuts at 4 and 5 are considered, so the parts hold 4 and 5.
template <class T>
uint32_t AABBTree<T>::AABBSplit(const T* items, uint32_t count, int axis)
{
    if (count <= 5)
        return count / 2;
    uint32_t split = count / 2;
    float widest = 0.0f;
    // Only gaps in the middle third count, so neither part is ever tiny.
    for (uint32_t i = count / 3 + 1; i < count - count / 3; ++i) {
        const float gap = Low(items[i], axis) - High(items[i - 1], axis);
        if (gap > widest) {
            widest = gap;
            split = i;
        }
    }
    return split;
}

template <class T>
void AABBTree<T>::buildAABBTree(T* items, uint32_t count, AABBNode* tree, uint32_t treeCount, float minExtent,
                                uint32_t minCount)
{
    if (treeCount == 0)
        return;
    std::vector<uint32_t> work;
    work.reserve(1024);
    tree[0].first = items;
    tree[0].count = count;
    tree[0].leaf = true;
    work.push_back(0);
    while (!work.empty()) {
        const uint32_t k = work.back();
        work.pop_back();
        AABBNode& node = tree[k];
        getBounds(node.bounds, node.first, node.count);
        const float ex = node.bounds.max.x - node.bounds.min.x;
        const float ey = node.bounds.max.y - node.bounds.min.y;
        const float ez = node.bounds.max.z - node.bounds.min.z;
        // A node stays a leaf when its children would not fit in the tree array, when it has too
        // few items, or when its box is small on all three axes. With treeCount 8, node 3 stops
        // because its second child would be index 8. The 64-bit product keeps a large k from
        // wrapping past this test.
        if (uint64_t(2) * k + 2 >= treeCount || node.count < minCount ||
            (ex < minExtent && ey < minExtent && ez < minExtent))
            continue;
        // The longest side is split, and a tie goes to the later axis: extents 4, 4, 2 split on y,
        // and 3, 3, 3 on z.
        int axis;
        if (ex > ey)
            axis = ex > ez ? 0 : 2;
        else
            axis = ey > ez ? 1 : 2;
        // Sorting touches only this node's own range, so the ranges of nodes already finished
        // elsewhere keep their order.
        std::sort(node.first, node.first + node.count, AABBPred{axis});
        const uint32_t split = AABBSplit(node.first, node.count, axis);
        AABBNode& left = tree[2 * k + 1];
        AABBNode& right = tree[2 * k + 2];
        left.first = node.first;
        left.count = split;
        left.leaf = true;
        right.first = node.first + split;
        right.count = node.count - split;
        right.leaf = true;
        node.leaf = false;
        work.push_back(2 * k + 1);
        work.push_back(2 * k + 2);
    }
}

template <class T>
uint32_t AABBTree<T>::AABBTraverseTree(const VintraMath::Vec4& centre, float radius, CompResult* results,
                                       uint32_t maxResults, const AABBNode* tree, uint32_t treeCount)
{
    if (treeCount == 0 || maxResults == 0)
        return 0;
    const VintraMath::BoundingBox query(VintraMath::Vec4(centre.x - radius, centre.y - radius, centre.z - radius),
                                        VintraMath::Vec4(centre.x + radius, centre.y + radius, centre.z + radius));
    uint32_t stack[kQueryStackSize];
    int top = 0;
    stack[top++] = 0;
    uint32_t found = 0;
    while (top > 0) {
        const uint32_t k = stack[--top];
        const AABBNode& node = tree[k];
        // A small inner node is tested item by item instead of being descended: its range still
        // holds everything its children cover, so no item is missed.
        if (node.leaf || node.count <= 7) {
            for (uint32_t i = 0; i < node.count; ++i) {
                if (!Overlaps(ItemBox(node.first[i]), query))
                    continue;
                results[found++] = &node.first[i];
                if (found == maxResults)
                    return found;
            }
        } else if (uint64_t(2) * k + 2 < treeCount) {
            for (uint32_t child = 2 * k + 1; child <= 2 * k + 2; ++child) {
                if (top < kQueryStackSize && Overlaps(tree[child].bounds, query))
                    stack[top++] = child;
            }
        }
    }
    return found;
}

} // namespace Morvek
