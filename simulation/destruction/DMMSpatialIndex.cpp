/*
 * Keeps the box endpoints of destructible objects in two linked lists, sorts them on request and
 * answers box queries by walking one of them. Nodes enter unsorted at the front of both lists;
 * DMMResortSpatialIndex then orders them, picks an axis and rebuilds markers, walk links and the
 * large-object array. DMMCollisionIterator reads what that pass left in gIndex, so a query
 * reflects the last re-sort and not later movement. Removal repairs markers and walk links before
 * it unlinks the nodes, because the repair follows the list.
 */
#include "simulation/destruction/DMMSpatialIndex.h"

#include "simulation/destruction/DMMComp.h"

#include <cfloat>
#include <cmath>

namespace Morvek {
namespace {

DMMSpatialIndexState gIndex;

// Walk links lead only to nodes that pass this test; a proxy's nodes stay in the sorted lists but
// are stepped over.
bool IsWalkable(const DMMAxisSortNode* node) { return !node->owner->IsProxyKind(); }

void PushFront(DMMAxisSortNode* node, int axis)
{
    node->prev[axis] = nullptr;
    node->next[axis] = gIndex.head[axis];
    if (gIndex.head[axis])
        gIndex.head[axis]->prev[axis] = node;
    gIndex.head[axis] = node;
}

void Unlink(DMMAxisSortNode* node, int axis)
{
    if (gIndex.head[axis] == node)
        gIndex.head[axis] = node->next[axis];
    if (node->prev[axis])
        node->prev[axis]->next[axis] = node->next[axis];
    if (node->next[axis])
        node->next[axis]->prev[axis] = node->prev[axis];
    node->prev[axis] = nullptr;
    node->next[axis] = nullptr;
}

void InsertAfter(DMMAxisSortNode* node, DMMAxisSortNode* after, int axis)
{
    if (!after) {
        PushFront(node, axis);
        return;
    }
    node->prev[axis] = after;
    node->next[axis] = after->next[axis];
    if (after->next[axis])
        after->next[axis]->prev[axis] = node;
    after->next[axis] = node;
}

// Insertion sort of one list; gives the key range and the node count.
int SortAxis(int axis, float& lo, float& hi)
{
    lo = FLT_MAX;
    hi = -FLT_MAX;
    int count = 0;
    DMMAxisSortNode* node = gIndex.head[axis];
    // The largest key met so far. With keys 1, 5, 3 the 3 is below 5, so it moves back past the 5
    // to stand after the 1, and last stays 5.
    float last = node ? node->key[axis] : 0.0f;
    while (node) {
        const float key = node->key[axis];
        lo = std::fmin(lo, key);
        hi = std::fmax(hi, key);
        ++count;
        // Taken before the node moves, since its own next pointer changes when it is put in
        // further forward.
        DMMAxisSortNode* following = node->next[axis];
        if (key >= last) {
            last = key;
        } else {
            DMMAxisSortNode* at = node->prev[axis];
            Unlink(node, axis);
            while (at && at->key[axis] > key)
                at = at->prev[axis];
            InsertAfter(node, at, axis);
        }
        node = following;
    }
    return count;
}

} // namespace

const DMMSpatialIndexState& DMMSpatialIndex() { return gIndex; }

void DMMClearSpatialIndex()
{
    for (DMMAxisSortMarker& m : gIndex.markers)
        m = DMMAxisSortMarker{};
    gIndex.axis = 0;
    gIndex.markerCount = 0;
    gIndex.largeCount = 0;
}

void DMMInsertIntoSpatialIndex(DMMComp* comp)
{
    if (comp->InSpatialIndex())
        return;
    for (DMMAxisSortNode& node : comp->mSortNodes) {
        DMMAxisSortNode* head = gIndex.head[gIndex.axis];
        // The walk link is made for the axis the present links were built on, and a proxy at the
        // head is skipped through its own link. The node gets no marker here, so a query, which
        // starts from a marker, meets it only after the next re-sort.
        node.walkNext = head && !IsWalkable(head) ? head->walkNext : head;
        node.walkPrev = nullptr;
        PushFront(&node, 0);
        PushFront(&node, 1);
    }
}

void DMMResortSpatialIndex()
{
    if (!gIndex.head[0] || !gIndex.head[1])
        return;
    float lo[2], hi[2];
    int counts[2];
    for (int axis = 0; axis < 2; ++axis)
        counts[axis] = SortAxis(axis, lo[axis], hi[axis]);
    // Emptied before the spread test, so an early return there leaves no large objects even though
    // the markers stay.
    gIndex.largeCount = 0;
    const int axis = (hi[1] - lo[1]) > (hi[0] - lo[0]) ? 1 : 0;
    const float spread = hi[axis] - lo[axis];
    if (!(spread > FLT_EPSILON)) {
        // Nothing to spread the markers over: the previous markers and walk
        // links stay, and so does the axis they were built on. Switching the
        // axis here would walk one list with the other list's links.
        return;
    }

    int n = counts[axis] / 4;
    if (n <= 4)
        n = 4;
    if (n > 127)
        n = 128;
    float spacing = 0.0f, largeThreshold = 0.0f;
    do {
        // The divisor shrinks until the spacing reaches kDMMSortNarrowBox or n falls to 2. With 40
        // nodes over a spread of 100, n starts at 10 and the divisor runs down to 3, giving a
        // spacing of 33.3; n ends at 2, one less than the divisor.
        spacing = spread / float(n);
        largeThreshold = 0.99f * spacing;
        --n;
    } while (spacing < kDMMSortNarrowBox && n > 2);
    const int limit = n < 1 ? 1 : n > kDMMSortMarkerCount ? kDMMSortMarkerCount : n;

    DMMAxisSortNode* head = gIndex.head[axis];
    gIndex.markers[0] = {head, head->key[axis]};
    head->walkPrev = nullptr;
    head->walkNext = nullptr;
    DMMAxisSortNode* lastWalkable = IsWalkable(head) ? head : nullptr;
    int i = 1;
    float b = 1.0f;
    int large = 0;
    for (DMMAxisSortNode* node = head->next[axis]; node; node = node->next[axis]) {
        node->walkPrev = lastWalkable;
        node->walkNext = nullptr;
        if (IsWalkable(node)) {
            // Every node back to the last walkable one, or to the head if there was none, learns
            // its successor here, skipped proxies included.
            for (DMMAxisSortNode* back = node->prev[axis]; back; back = back->prev[axis]) {
                back->walkNext = node;
                if (back == lastWalkable)
                    break;
            }
            lastWalkable = node;
        }
        const float key = node->key[axis];
        float threshold = i == limit - 1 ? hi[axis] : lo[axis] + spacing * b;
        // A node past several thresholds fills several slots, so the marker keys never decrease
        // and the binary search holds across gaps in the list.
        while (!(key < threshold) && i < limit) {
            gIndex.markers[i] = {node, key};
            threshold = lo[axis] + spacing * b;
            ++i;
            b += 1.0f;
        }
        // The slot still waiting for its threshold keeps the latest node. Once i has reached
        // limit, each later node rewrites the last slot, which so finishes on the end of the list.
        const int slot = i < limit - 1 ? i : limit - 1;
        gIndex.markers[slot] = {node, key};
        if ((node->flags & kDMMSortMax) && IsWalkable(node)) {
            const DMMComp* owner = node->owner;
            const float extent = std::fabs(owner->mSortNodes[1].key[axis] - owner->mSortNodes[0].key[axis]);
            if (extent >= largeThreshold) {
                gIndex.large[large] = node->owner;
                if (++large == kDMMLargeObjectCount)
                    large = kDMMLargeObjectCount - 1;
            }
        }
    }
    gIndex.largeCount = large;
    gIndex.markerCount = i;
    gIndex.axis = axis;
}

void DMMComp::RefreshSortKeys()
{
    mSortNodes[0].key[0] = mWorldBox.min.x;
    mSortNodes[0].key[1] = mWorldBox.min.z;
    mSortNodes[1].key[0] = mWorldBox.max.x;
    mSortNodes[1].key[1] = mWorldBox.max.z;
}

void DMMComp::ResetSortNodes()
{
    RefreshSortKeys();
    const uint32_t overlap = (mSortNodes[0].flags | mSortNodes[1].flags) & kDMMSortOverlapBits;
    const uint32_t moving = mMovingTetCount ? kDMMSortMoving : 0u;
    mSortNodes[0].flags = overlap | moving | kDMMSortMin;
    mSortNodes[1].flags = overlap | moving | kDMMSortMax;
}

void DMMComp::RemoveFromSpatialIndex()
{
    if (!InSpatialIndex())
        return;
    const int axis = gIndex.axis;
    for (DMMAxisSortNode& node : mSortNodes)
        for (int m = 0; m < gIndex.markerCount; ++m) {
            if (gIndex.markers[m].node != &node)
                continue;
            // The marker keeps its key and takes the next node, or at the list's end the node of
            // the marker before.
            if (node.next[axis])
                gIndex.markers[m].node = node.next[axis];
            else if (m > 0)
                gIndex.markers[m].node = gIndex.markers[m - 1].node;
        }
    if (!IsProxyKind()) {
        for (DMMAxisSortNode& node : mSortNodes) {
            DMMAxisSortNode* p = node.walkPrev;
            DMMAxisSortNode* s = node.walkNext;
            // A node without walkPrev may still have nodes inserted ahead of it that lead to it,
            // so the repair then starts at the head.
            for (DMMAxisSortNode* at = p ? p : gIndex.head[axis]; at && at != &node; at = at->next[axis])
                at->walkNext = s;
            for (DMMAxisSortNode* at = node.next[axis]; at && at != s; at = at->next[axis])
                at->walkPrev = p;
            if (s)
                s->walkPrev = p;
        }
    }
    for (DMMAxisSortNode& node : mSortNodes) {
        Unlink(&node, 0);
        Unlink(&node, 1);
        node.walkPrev = nullptr;
        node.walkNext = nullptr;
    }
    for (int l = 0; l < gIndex.largeCount; ++l)
        if (gIndex.large[l] == this) {
            gIndex.large[l] = gIndex.large[gIndex.largeCount - 1];
            --gIndex.largeCount;
            break;
        }
}

uint32_t DMMNextQueryStamp()
{
    static uint32_t stamp = 0;
    if (++stamp == 0)
        ++stamp;   // 0 is the stamp of an object no query has visited
    return stamp;
}

bool DMMFirstVisit(DMMComp* comp, uint32_t stamp)
{
    // A component remembers one stamp only, so queries must not be interleaved: a second one would
    // make the first see its objects as new.
    if (comp->mQueryStamp == stamp)
        return false;
    comp->mQueryStamp = stamp;
    return true;
}

DMMCollisionIterator::DMMCollisionIterator(const VintraMath::BoundingBox& box)
{
    mAxis = gIndex.axis;
    const float boxMin = mAxis ? box.min.z : box.min.x;
    const float boxMax = mAxis ? box.max.z : box.max.x;
    // A box from 10 to 20 on this axis is narrower than 26, so its start moves back to -16.
    const float startKey = boxMax - boxMin < kDMMSortNarrowBox ? boxMin - kDMMSortNarrowBox : boxMin;

    // The first marker whose key is not below a key.
    auto firstNotBelow = [](float key) {
        int lo = 0, hi = gIndex.markerCount;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (gIndex.markers[mid].key < key)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    int s = firstNotBelow(startKey);
    if (s >= gIndex.markerCount || !gIndex.markers[s].node) {
        mStart = nullptr;
    } else {
        if (s > 0)
            --s;
        // The marker's stored key can differ from the key its node has now, after a removal or a
        // refresh, so the node itself is asked.
        while (s > 0 && gIndex.markers[s].node && gIndex.markers[s].node->key[mAxis] > startKey)
            --s;
        mStart = gIndex.markers[s].node;
    }
    const int e = firstNotBelow(boxMax);
    if (e >= gIndex.markerCount || !gIndex.markers[e].node) {
        mEnd = nullptr;
    } else {
        // The end has to be a node the walk can land on: stepping by walkNext would pass over a
        // proxy and never meet it.
        DMMAxisSortNode* node = gIndex.markers[e].node;
        if (!(boxMax < node->key[mAxis]))
            mEnd = nullptr;
        else
            mEnd = IsWalkable(node) ? node : node->walkNext;
    }
    mCurrent = mStart;
    mLargeIndex = 0;
}

DMMAxisSortNode* DMMCollisionIterator::Next()
{
    if (mCurrent == mEnd) {
        if (mLargeIndex < gIndex.largeCount) {
            ++mReturned;
            return &gIndex.large[mLargeIndex++]->mSortNodes[0];
        }
        return nullptr;
    }
    DMMAxisSortNode* node = mCurrent;
    if (!node)
        return nullptr;
    mCurrent = node->walkNext;
    ++mReturned;
    return node;
}

} // namespace Morvek
