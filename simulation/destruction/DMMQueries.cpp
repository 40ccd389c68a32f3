/*
 * Finds destructible objects' nodes and tets by position, and ties points to tets. The gather
 * functions reject whole objects by their world bounds first, then test single nodes or tets and
 * append an index with the owner's handle; the caller's vector is never cleared. For binding, a
 * search yields a tet index, GetTetBarycentric turns a point into four weights, and GetPointInTet
 * turns those weights back into a position from the current mWorldTets. The members that take a
 * tet index read mWorldTets unchecked, while DMMGetPointInTet validates first.
 */
#include "simulation/destruction/DMMQueries.h"

#include "simulation/destruction/DMMComp.h"
#include "simulation/destruction/DMMGeometry.h"
#include "simulation/destruction/DMMRayCast.h"
#include "simulation/destruction/DMMSpatialIndex.h"

#include "DMMObject.h"

#include "JovTech/Core/LibJOV/math/Barycentric.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"

#include <cfloat>
#include <cmath>

namespace Morvek {

using dmmgeo::P3;

// The node's own state is not tested, only its neighbours'. A null node or an empty neighbour list
// gives false.
bool DMMNodeHasAnchoredNeighbour(DMMManager*, const Pixelux::Node* node)
{
    if (!node)
        return false;
    for (Pixelux::Node* const* n = node->BeginNeighbors(); n && n != node->EndNeighbors(); ++n)
        if ((*n)->GetNodeState() & kDMMNodeAnchored)
            return true;
    return false;
}

bool DMMGatherNodesInShell(DMMManager* manager, const DMMComp* only, std::vector<DMMNodeInfo>& out,
                           const VintraMath::Vec4& centreV, float outer, float inner, uint32_t flags)
{
    const P3 centre = dmmgeo::Of(centreV);
    const float outerSq = outer * outer, innerSq = inner * inner;
    bool any = false;
    // Walks one axis list and takes only the min entries, so an object that also has a max entry
    // there is not gathered twice.
    for (DMMAxisSortNode* node = DMMSpatialIndex().head[0]; node; node = node->next[0]) {
        if (!(node->flags & kDMMSortMin))
            continue;
        const DMMComp* comp = node->owner;
        if (!comp || (only && comp != only))
            continue;
        const P3 lo = dmmgeo::Of(comp->mWorldBox.min), hi = dmmgeo::Of(comp->mWorldBox.max);
        // Treats the box as a sphere of half its diagonal. A 6 by 8 by 0 box has diagonal 10, so
        // with outer 3 the reach is 8 and a box centre 8 or more away is skipped.
        const float reach = std::sqrt(dmmgeo::LengthSq(hi - lo)) * 0.5f + outer;
        if (!(dmmgeo::LengthSq((lo + hi) * 0.5f - centre) < reach * reach))
            continue;
        if (!comp->mMeshData || !comp->mMeshData->tetVertices || !comp->mObject)
            continue;
        Pixelux::Node* nodes = comp->mObject->BeginNodes();
        const uint32_t n = comp->mObject->GetNumNodes();
        for (uint32_t i = 0; nodes && i < n; ++i) {
            const float d2 = dmmgeo::LengthSq(centre - dmmgeo::Of(&nodes[i].GetPos().x));
            // Squared distances avoid a root per node. With outer 3 and inner 1, d2 from 1 to 9
            // passes, both ends included; written as a negation, it also drops NaN.
            if (!(d2 <= outerSq && d2 >= innerSq))
                continue;
            // Tested after the distance, so neighbours are walked only for nodes already inside
            // the shell.
            if ((flags & kDMMShellSkipAnchoredNeighbours) && DMMNodeHasAnchoredNeighbour(manager, &nodes[i]))
                continue;
            out.push_back({int32_t(i), comp->mRenID});
            any = true;
        }
    }
    return any;
}

bool DMMGatherTetsInBox(DMMManager*, const VintraMath::Vec4& cornerA, const VintraMath::Vec4& cornerB,
                        std::vector<DMMTetInfo>& out, RenID* lastOwner, uint32_t include, uint32_t exclude)
{
    // The corners may come in any order; sorting per axis keeps the half extents in h from going
    // negative.
    const P3 qlo = dmmgeo::Min(dmmgeo::Of(cornerA), dmmgeo::Of(cornerB));
    const P3 qhi = dmmgeo::Max(dmmgeo::Of(cornerA), dmmgeo::Of(cornerB));
    const P3 c = (qlo + qhi) * 0.5f, h = (qhi - qlo) * 0.5f;
    // Grows the other box by the query's half extents and tests the query centre against it. For a
    // query 0..2 (c 1, h 1) and a box 2..4, lo - h is 1, which is not below 1, so they do not
    // overlap.
    auto overlaps = [&](const P3& lo, const P3& hi) {
        for (int a = 0; a < 3; ++a)
            if (!(c[a] < hi[a] + h[a] && lo[a] - h[a] < c[a]))
                return false;
        return true;
    };
    out.reserve(out.size() + 512);
    size_t sinceGrowth = 0;
    bool any = false;
    VintraMath::BoundingBox box(dmmgeo::ToVec4(qlo, 0.0f), dmmgeo::ToVec4(qhi, 0.0f));
    DMMCollisionIterator it(box);
    // One stamp serves the whole call, so a component reached through several sort nodes is
    // handled once.
    const uint32_t stamp = DMMNextQueryStamp();
    for (DMMAxisSortNode* node = it.Next(); node; node = it.Next()) {
        DMMComp* comp = node->owner;
        // Exclude wins over include: mask 6 with include 2 and exclude 4 is rejected. An include
        // of 0 matches nothing.
        if (!comp || !DMMFirstVisit(comp, stamp) || (comp->mCollisionMask & exclude) || !(comp->mCollisionMask & include))
            continue;
        if (!comp->mMeshData || !comp->mMeshData->tetVertices || !comp->mWorldTets)
            continue;
        // One masked compare demands that kDMMInView is set and the other two flags are clear.
        if ((comp->mFlags & (kDMMInView | kDMMGroup2 | kDMMReactsToGrip)) != kDMMInView || comp->HasFlags(kDMMHandedOver))
            continue;
        if (!overlaps(dmmgeo::Of(comp->mWorldBox.min), dmmgeo::Of(comp->mWorldBox.max)))
            continue;
        // Set before any tet is tested, so it can change even when the call returns false. It
        // keeps the caller's value if no object gets this far.
        if (lastOwner)
            *lastOwner = comp->mRenID;
        for (uint32_t t = 0; t < comp->mTetCount; ++t) {
            P3 k[4];
            dmmgeo::TetCorners(comp->mWorldTets, t, k);
            // Compares the tet's bounds, not its solid shape, so a reported tet may itself miss
            // the box.
            const P3 lo = dmmgeo::Min(dmmgeo::Min(k[0], k[1]), dmmgeo::Min(k[2], k[3]));
            const P3 hi = dmmgeo::Max(dmmgeo::Max(k[0], k[1]), dmmgeo::Max(k[2], k[3]));
            if (!overlaps(lo, hi))
                continue;
            out.push_back({int32_t(t), comp->mRenID});
            any = true;
            if (++sinceGrowth == 512) {
                sinceGrowth = 0;
                out.reserve(out.capacity() + 512);
            }
        }
    }
    return any;
}

bool DMMTetSegmentHit(const VintraMath::Vec4 corners[4], const VintraMath::Vec4& start, const VintraMath::Vec4& end,
                      float* distance, VintraMath::Vec4* point, VintraMath::Vec4* normal)
{
    // Each row leaves out one corner. Every edge runs in opposite directions in its two faces, so
    // all four wind the same way; reordering a single row can break that.
    static const int kFaces[4][3] = {{0, 3, 1}, {0, 2, 3}, {3, 2, 1}, {0, 1, 2}};
    *distance = FLT_MAX;
    bool found = false;
    for (const auto& f : kFaces) {
        float d = 0.0f;
        // Working copies keep a missed or farther face from disturbing the caller's values. On a
        // complete miss, distance is FLT_MAX while point and normal stay as they were.
        VintraMath::Vec4 p = *point, n = *normal;
        if (LineVsPoly(corners[f[0]], corners[f[1]], corners[f[2]], start, end, &d, &p, &n) && (!found || d < *distance)) {
            *distance = d;
            *point = p;
            *normal = n;
            found = true;
        }
    }
    return found;
}

bool DMMTetSegmentHitPoint(VintraMath::Vec4* point, const VintraMath::Vec4 corners[4], const VintraMath::Vec4& start,
                           const VintraMath::Vec4& end)
{
    float d = 0.0f;
    VintraMath::Vec4 p, n;
    if (!DMMTetSegmentHit(corners, start, end, &d, &p, &n))
        return false;
    *point = p;
    return true;
}

// Binding points to tets.

void DMMComp::GetTetVertices(VintraMath::Vec4 out[4], int tet) const
{
    P3 k[4];
    dmmgeo::TetCorners(mWorldTets, uint32_t(tet), k);
    // Only x, y and z are written; w keeps whatever the caller had.
    for (int i = 0; i < 4; ++i)
        out[i].x = k[i].x, out[i].y = k[i].y, out[i].z = k[i].z;
}

void DMMComp::GetTetBarycentric(VintraMath::Vec4* weights, int tet, const VintraMath::Vec4& point) const
{
    VintraMath::Vec4 v[4];
    GetTetVertices(v, tet);
    VintraMath::V4 w;
    // The weights x, y, z, w belong to corners 0 to 3, the order GetPointInTet expects.
    VintraMath::TetraBarycentric(&w, point.ToV4(), v[0].ToV4(), v[1].ToV4(), v[2].ToV4(), v[3].ToV4());
    *weights = VintraMath::Vec4(w);
}

int DMMComp::FindTetContaining(const VintraMath::Vec4& point) const
{
    if (!mWorldTets)
        return -1;
    for (uint32_t t = 0; t < mTetCount; ++t) {
        VintraMath::Vec4 w;
        GetTetBarycentric(&w, int(t), point);
        auto in = [](float v) { return v >= 0.0f && v <= 1.0f; };
        // The limits are inclusive, so a point on a face, with a weight of 0, counts as inside; on
        // a face shared by two tets the lower index wins. Weights 1.2, -0.2, 0, 0 are outside.
        if (in(w.x) && in(w.y) && in(w.z) && in(w.w))
            return int(t);
    }
    return -1;
}

int DMMComp::FindNearestTet(const VintraMath::Vec4& pointV) const
{
    // The first three entries are a face, the fourth is the corner opposite it.
    static const int kFaces[4][4] = {{0, 1, 2, 3}, {0, 2, 3, 1}, {0, 3, 1, 2}, {1, 3, 2, 0}};
    if (!mWorldTets)
        return -1;
    const P3 p = dmmgeo::Of(pointV);
    float best = FLT_MAX;
    int index = -1;
    for (uint32_t t = 0; t < mTetCount; ++t) {
        P3 k[4];
        dmmgeo::TetCorners(mWorldTets, t, k);
        const float d = dmmgeo::LengthSq(p - dmmgeo::ClosestOnTet(p, k, kFaces));
        // The strict compare keeps the lower index on a tie. With no tets, index stays -1.
        if (d < best) {
            best = d;
            index = int(t);
        }
    }
    return index;
}

void DMMComp::GetPointInTet(int tet, const VintraMath::Vec4& weights, VintraMath::Vec4* out) const
{
    P3 k[4];
    dmmgeo::TetCorners(mWorldTets, uint32_t(tet), k);
    // The weights are used as given; if they do not sum to 1, the result is scaled about the world
    // origin.
    const P3 p = k[0] * weights.x + k[1] * weights.y + k[2] * weights.z + k[3] * weights.w;
    out->x = p.x, out->y = p.y, out->z = p.z;
}

void DMMComp::GetTetCentroid(int tet, VintraMath::Vec4* out) const
{
    // Equal quarters average the corners: x values 0, 4, 0, 0 give 1. Going through the handle
    // adds the range check, so a bad index leaves out untouched.
    DMMGetPointInTet(mRenID, tet, VintraMath::Vec4(0.25f, 0.25f, 0.25f, 0.25f), out);
}

void DMMGetPointInTet(RenID ren, int tet, const VintraMath::Vec4& weights, VintraMath::Vec4* out)
{
    if (ren == kNoRen)
        return;
    const DMMComp* comp = GetDMMComp(ren);
    // Valid indices run from 0 to mTetCount - 1, so the -1 of a failed search is turned away here.
    if (!comp || !comp->mWorldTets || tet < 0 || uint32_t(tet) >= comp->mTetCount)
        return;
    comp->GetPointInTet(tet, weights, out);
}

} // namespace Morvek
