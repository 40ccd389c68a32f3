/*
 * Casts a segment against destructible components in two phases. DMMCastRay walks the spatial
 * index over the segment's bounding box, filters components by kind, flags and ignore list, and
 * keeps the nearest box entries in a sorted array. It then tests each at the level the cast word
 * selects, calling DMMCastRayVsTetBounds or DMMCastRayVsTets for the two finer levels. Those two
 * can also be called for one component directly, as CastRayAgainstObject does, and then none of
 * the filters apply. LineVsPoly and ClosestPointOnSegment are separate geometry helpers that share
 * no state with the casts.
 */
#include "simulation/destruction/DMMRayCast.h"

#include "simulation/destruction/DMMComp.h"
#include "simulation/destruction/DMMGeometry.h"
#include "simulation/destruction/DMMSpatialIndex.h"

#include "simulation/destruction/DMMManager.h"

#include "JovTech/System/MorvekRenderer/Model/Model.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Morvek {

using dmmgeo::P3;

namespace {

struct RayCandidate {
    P3 entry;
    const DMMComp* comp = nullptr;
    float distance = 0.0f;
};

bool RayIgnores(const MorvekPhysics::CastInput& input, RenID ren)
{
    // The count is clamped to the array's size, so a larger count cannot read past its end.
    const int count = std::min<int>(input.ignoredRenCount, MorvekPhysics::CastInput::kMaxIgnored);
    for (int i = 0; i < count; ++i)
        if (input.ignoredRens[i] == ren)
            return true;
    return false;
}

bool RayHasTetShape(const DMMComp* comp)
{
    return comp->mMeshData && comp->mMeshData->tetVertices && comp->mWorldTets;
}

// Solid: bit 3 of the collision mask with bit 0 or bit 1.
bool RaySolid(uint32_t mask)
{
    return (mask & 0x8) && (mask & 0x3);
}

bool RaySkips(const DMMComp* comp, const MorvekPhysics::CastInput& input, uint32_t kindMask)
{
    const uint32_t word = input.collisionWord;
    const uint32_t mask = comp->mCollisionMask;
    if (RayIgnores(input, comp->mRenID) || !(kindMask & mask) || (mask & 0x2))
        return true;
    if (comp->mFlags & (kDMMNaN | kDMMGroup2 | kDMMReactsToGrip))
        return true;
    if ((comp->mFlags & kDMMMarkedForCasts) && (word & kDMMCastSolidNotMarked))
        return true;
    // Masks with bit 1 have already been skipped, so solid here comes down to bits 0 and 3
    // together: mask 0x9 passes a solid-only cast, 0x8 does not.
    if (!RaySolid(mask) && (word & kDMMCastSolidOnly))
        return true;
    return (kindMask & 0x40) && (mask & 0x30);
}

// The segment's unit direction and length; false for a zero-length segment.
bool RayDirection(const P3& from, const P3& to, P3& dir, float& length)
{
    const P3 d = to - from;
    length = std::sqrt(dmmgeo::LengthSq(d));
    // The negated comparison refuses a NaN length as well as zero, so the division below is never
    // by either.
    if (!(length > 0.0f))
        return false;
    dir = d * (1.0f / length);
    return true;
}

} // namespace

bool DMMCastRay(DMMManager*, const MorvekPhysics::CastInput& input, VintraMath::Vec4* hitPoint,
                VintraMath::Vec4* hitNormal, float* distance, RenID* owner, uint32_t kindMask)
{
    const P3 from = dmmgeo::Of(input.from), to = dmmgeo::Of(input.to);
    P3 dir;
    float length = 0.0f;
    // A zero-length segment has no direction: it hits nothing.
    if (!RayDirection(from, to, dir, length))
        return false;

    VintraMath::BoundingBox box;
    box.AddPointSelf(&input.from.x);
    box.AddPointSelf(&input.to.x);
    const P3 centre = (dmmgeo::Of(box.min) + dmmgeo::Of(box.max)) * 0.5f;
    const P3 half = (dmmgeo::Of(box.max) - dmmgeo::Of(box.min)) * 0.5f;

    // The eight candidates nearest by entry distance are kept (not the first
    // eight of the walk), so a nearer object later in the walk is never
    // passed over for farther ones; ties keep the earlier one.
    RayCandidate candidates[kDMMRayCandidates];
    int count = 0;
    const dmmgeo::SlabSegment segment = dmmgeo::MakeSlabSegment(from, dir, length);
    DMMCollisionIterator it(box);
    const uint32_t stamp = DMMNextQueryStamp();
    for (DMMAxisSortNode* node = it.Next(); node;) {
        // The walk moves on before the node is examined, so each continue below goes on to the
        // next node instead of repeating this one.
        DMMAxisSortNode* const next = it.Next();
        DMMComp* comp = node->owner;
        node = next;
        if (!comp || !DMMFirstVisit(comp, stamp) || RaySkips(comp, input, kindMask))
            continue;
        const P3 lo = dmmgeo::Of(comp->mWorldBox.min), hi = dmmgeo::Of(comp->mWorldBox.max);
        bool overlap = true;
        // Compares intervals per axis, strictly, so boxes that only touch do not overlap. A
        // segment spanning 0 to 4 has centre 2 and half 2: against a box from 3 to 6, 3 - 2 = 1 is
        // below 2 and it passes; against one from 4 to 6, 4 - 2 = 2 is not below 2 and it fails.
        for (int a = 0; a < 3 && overlap; ++a)
            overlap = centre[a] < half[a] + hi[a] && lo[a] - half[a] < centre[a];
        if (!overlap)
            continue;
        float entry = 0.0f;
        if (!dmmgeo::SlabEntry(segment, lo, hi, entry))
            continue;
        int at = count;
        // A full array takes a new entry only if it is strictly nearer than the last, which it
        // then overwrites; otherwise the array grows by one.
        if (count == kDMMRayCandidates) {
            if (!(entry < candidates[count - 1].distance))
                continue;
            at = count - 1;
        } else {
            ++count;
        }
        // One step of insertion sort keeps the array ascending by distance. With 2, 5, 7 held, a
        // new 5 moves the 7 up and lands behind the older 5, because the comparison is strict.
        while (at > 0 && entry < candidates[at - 1].distance) {
            candidates[at] = candidates[at - 1];
            --at;
        }
        candidates[at] = {from + dir * entry, comp, entry};
    }

    const uint32_t word = input.collisionWord;
    float best = FLT_MAX;
    bool found = false;
    // Each candidate is tested, with no early exit, because box order is not hit order: a box
    // entered at 2 may have its first face at 9, while a box entered at 4 has one at 5.
    for (int i = 0; i < count; ++i) {
        const RayCandidate& c = candidates[i];
        float d = 0.0f;
        VintraMath::Vec4 p, n;
        bool hit = false;
        // The coarsest requested level wins when several bits are set: 0x1400 tests only the
        // object's box. With none of the three bits set, nothing can hit.
        if (word & kDMMCastObjectBox) {
            d = c.distance;
            p = dmmgeo::ToVec4(c.entry, 1.0f);
            // At box level the normal is the reversed direction of the segment, not the normal of
            // the box side entered. A very short segment leaves it unnormalised.
            const P3 back = from - to;
            const float sq = dmmgeo::LengthSq(back);
            n = dmmgeo::ToVec4(sq < FLT_EPSILON ? back : back * (1.0f / std::sqrt(sq)), 0.0f);
            hit = true;
        } else if (word & kDMMCastTetBoxes) {
            hit = DMMCastRayVsTetBounds(nullptr, input.from, input.to, c.comp, &d, &p, &n);
        } else if (word & kDMMCastTetFaces) {
            hit = DMMCastRayVsTets(nullptr, input.from, input.to, c.comp, &d, &p, &n);
        }
        if (hit && d < best) {
            best = d;
            *hitPoint = p;
            *hitNormal = n;
            *distance = d;
            if (owner)
                *owner = c.comp->mRenID;
            found = true;
        }
    }
    return found;
}

bool DMMCastRayVsTetBounds(DMMManager*, const VintraMath::Vec4& fromV, const VintraMath::Vec4& toV,
                           const DMMComp* comp, float* distance, VintraMath::Vec4* point, VintraMath::Vec4* normal)
{
    if (!comp || !RayHasTetShape(comp))
        return false;
    const P3 from = dmmgeo::Of(fromV), to = dmmgeo::Of(toV);
    P3 dir;
    float length = 0.0f;
    if (!RayDirection(from, to, dir, length))
        return false;
    const dmmgeo::SlabSegment segment = dmmgeo::MakeSlabSegment(from, dir, length);
    float best = FLT_MAX;
    P3 bestPoint, bestNormal{0.0f, 1.0f, 0.0f};
    bool found = false;
    for (uint32_t t = 0; t < comp->mTetCount; ++t) {
        float entry = 0.0f;
        // The negated comparison drops equal and NaN entries, so the first tet found at a given
        // distance stays.
        if (!dmmgeo::TetSlabEntry(segment, comp->mWorldTets, t, entry) || !(entry < best))
            continue;
        P3 c[4];
        dmmgeo::TetCorners(comp->mWorldTets, t, c);
        const P3 lo = dmmgeo::Min(dmmgeo::Min(c[0], c[1]), dmmgeo::Min(c[2], c[3]));
        const P3 hi = dmmgeo::Max(dmmgeo::Max(c[0], c[1]), dmmgeo::Max(c[2], c[3]));
        best = entry;
        bestPoint = from + dir * entry;
        // The normal runs from the centre of the tet's box to the entry point, so it is radial and
        // not perpendicular to a box side. For a box from 0 to 2 on each axis, entry at (0, 1, 1)
        // gives (-1, 0, 0), but entry at (0, 2, 1) gives a diagonal between -x and +y.
        const P3 out = bestPoint - (lo + hi) * 0.5f;
        const float sq = dmmgeo::LengthSq(out);
        if (sq > FLT_EPSILON)
            bestNormal = out * (1.0f / std::sqrt(sq));
        found = true;
    }
    if (!found)
        return false;
    *distance = best;
    *point = dmmgeo::ToVec4(bestPoint, 1.0f);
    *normal = dmmgeo::ToVec4(bestNormal, 0.0f);
    return true;
}

bool DMMCastRayVsTets(DMMManager*, const VintraMath::Vec4& fromV, const VintraMath::Vec4& toV, const DMMComp* comp,
                      float* distance, VintraMath::Vec4* point, VintraMath::Vec4* normal)
{
    if (!comp || !RayHasTetShape(comp))
        return false;
    const P3 p = dmmgeo::Of(fromV), q = dmmgeo::Of(toV);
    P3 dir;
    float length = 0.0f;
    if (!RayDirection(p, q, dir, length))
        return false;
    // Each face with the corner opposite it.
    static const int kFaces[4][4] = {{0, 3, 1, 2}, {0, 2, 3, 1}, {3, 2, 1, 0}, {0, 1, 2, 3}};
    const dmmgeo::SlabSegment segment = dmmgeo::MakeSlabSegment(p, dir, length);
    float bestSq = FLT_MAX;
    P3 bestPoint, bestNormal{0.0f, 1.0f, 0.0f};
    bool found = false;
    for (uint32_t t = 0; t < comp->mTetCount; ++t) {
        // Only a tet whose box the segment enters can have a face it crosses.
        float entry = 0.0f;
        if (!dmmgeo::TetSlabEntry(segment, comp->mWorldTets, t, entry))
            continue;
        P3 c[4];
        dmmgeo::TetCorners(comp->mWorldTets, t, c);
        for (const auto& f : kFaces) {
            const P3 &a = c[f[0]], &b = c[f[1]], &cc = c[f[2]], &o = c[f[3]];
            const P3 ab = b - a, ac = cc - a, n = dmmgeo::Cross(ab, ac);
            const P3 qp = p - q, ap = p - a;
            // The sign turns the face normal towards the start point, which makes tt non-negative
            // and lets one set of range checks serve both sides of the face.
            const float s = dmmgeo::Dot(n, ap) >= 0.0f ? 1.0f : -1.0f;
            const P3 ns = n * s, qps = qp * s;
            const float den = dmmgeo::Dot(qp, ns);
            const float tt = dmmgeo::Dot(ap, ns);
            const P3 e = dmmgeo::Cross(qps, ap);
            const float v = dmmgeo::Dot(ac, e), w = -dmmgeo::Dot(ab, e);
            // tt, v and w are still scaled by den, so they are compared with den and the division
            // waits until a hit is sure. For the face (0,0,0), (1,0,0), (0,1,0) and a segment from
            // (0.25, 0.25, 3) to (0.25, 0.25, -1), den is 4, tt is 3 and v and w are 1: a hit at
            // 3/4 of the segment, distance 3. Segments parallel to the face and faces without area
            // fail on den.
            if (!(den > FLT_EPSILON && tt >= 0.0f && tt <= den && v >= 0.0f && v <= den && w >= 0.0f &&
                  v + w <= den))
                continue;
            const P3 hit = p + (q - p) * (tt / den);
            const float sq = dmmgeo::LengthSq(hit - p);
            if (!(sq < bestSq))
                continue;
            bestSq = sq;
            bestPoint = hit;
            const float nl = std::sqrt(dmmgeo::LengthSq(n));
            P3 unit = nl > 0.0f ? n * (1.0f / nl) : n;
            // The winding of the faces is not relied on: if the opposite corner lies on the
            // normal's side, the normal is flipped. It therefore points out of the tet even when
            // the segment starts inside and leaves through this face.
            if (dmmgeo::Dot(o - a, n) > 0.0f)
                unit = -unit;
            bestNormal = unit;
            found = true;
        }
    }
    if (!found)
        return false;
    *distance = bestSq > 0.0f ? std::sqrt(bestSq) : 0.0f;
    *point = dmmgeo::ToVec4(bestPoint, 1.0f);
    *normal = dmmgeo::ToVec4(bestNormal, 0.0f);
    return true;
}

bool LineVsPoly(const VintraMath::Vec4& av, const VintraMath::Vec4& bv, const VintraMath::Vec4& cv,
                const VintraMath::Vec4& startV, const VintraMath::Vec4& endV, float* distance, VintraMath::Vec4* point,
                VintraMath::Vec4* normal)
{
    const P3 a = dmmgeo::Of(av), start = dmmgeo::Of(startV);
    const P3 u = dmmgeo::Of(bv) - a, v = dmmgeo::Of(cv) - a, n = dmmgeo::Cross(u, v);
    // A triangle without area has a zero cross product, and so no plane to intersect.
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f)
        return false;
    const P3 dir = dmmgeo::Of(endV) - start, w0 = start - a;
    const float den = dmmgeo::Dot(n, dir);
    if (std::fabs(den) < FLT_MIN)
        return false;
    // r counts lengths of start to end, so values above 1 lie beyond end. With the triangle at z =
    // 0, start at z = 2 and end at z = 1, r is 2. Only points behind start are refused.
    const float r = -dmmgeo::Dot(n, w0) / den;
    if (r < 0.0f)
        return false;
    const P3 at = start + dir * r;
    point->x = at.x, point->y = at.y, point->z = at.z;
    const float uu = dmmgeo::Dot(u, u), uv = dmmgeo::Dot(u, v), vv = dmmgeo::Dot(v, v);
    const P3 w = at - a;
    const float wu = dmmgeo::Dot(w, u), wv = dmmgeo::Dot(w, v);
    // Solves for the point's coordinates s along u and t along v; it is inside when both are at
    // least 0 and their sum is at most 1. D is negative for a triangle with area, and the
    // numerators carry the same sign.
    const float D = uv * uv - uu * vv;
    const float s = (uv * wv - vv * wu) / D;
    if (s < 0.0f || s > 1.0f)
        return false;
    const float t = (uv * wu - uu * wv) / D;
    if (t < 0.0f || s + t > 1.0f)
        return false;
    *distance = std::sqrt(dmmgeo::LengthSq(dir * r));
    // The normal follows the winding a, b, c and is not turned towards start. Only x, y and z are
    // written here and for the point, so w keeps the caller's value.
    const P3 unit = n * (1.0f / std::sqrt(dmmgeo::LengthSq(n)));
    normal->x = unit.x, normal->y = unit.y, normal->z = unit.z;
    return true;
}

void ClosestPointOnSegment(VintraMath::Vec4* out, uint8_t* atStart, uint8_t* atEnd, const VintraMath::Vec4& a,
                           const VintraMath::Vec4& b, const VintraMath::Vec4& c)
{
    const P3 pa = dmmgeo::Of(a), d = dmmgeo::Of(b) - pa;
    const float lengthSq = dmmgeo::LengthSq(d);
    // t is a distance along the segment, not a fraction. For a = (0,0,0), b = (4,0,0) and c =
    // (3,2,0) it is 3, and the point is 3/4 of the way to b.
    const float t = lengthSq > 0.0f ? dmmgeo::Dot(dmmgeo::Of(c) - pa, d * (1.0f / std::sqrt(lengthSq))) : 0.0f;
    if (t <= 0.0f) {
        *out = a;
        *atStart = 1;
        *atEnd = 0;
        return;
    }
    // t is compared squared with the squared length, which is valid because t is positive by now.
    // At either end the whole vector is copied, while an inner point sets only x, y and z.
    if (!(t * t < lengthSq)) {
        *out = b;
        *atStart = 0;
        *atEnd = 1;
        return;
    }
    const P3 at = pa + d * (t / std::sqrt(lengthSq));
    out->x = at.x, out->y = at.y, out->z = at.z;
    *atStart = 0;
    *atEnd = 0;
}

bool DMMManager::CastRay(const VintraMath::Vec4& from, const VintraMath::Vec4& to, uint32_t filter, uint32_t castFlags,
                         RenID* hitRen)
{
    MorvekPhysics::CastInput input;
    input.from = from;
    input.to = to;
    // Filter and cast flags share one word, so one of the two must carry a level bit (object box,
    // tet boxes or tet faces) for the cast to hit anything.
    input.collisionWord = filter | castFlags;
    VintraMath::Vec4 point, normal;
    float distance = 0.0f;
    RenID owner = kNoRen;
    const bool hit = DMMCastRay(this, input, &point, &normal, &distance, &owner, kDMMNavigationKinds);
    if (hitRen)
        *hitRen = hit ? owner : kNoRen;
    return hit;
}

bool DMMManager::CastRayAgainstObject(RenID object, const VintraMath::Vec4& from, const VintraMath::Vec4& to)
{
    VintraMath::Vec4 point, normal;
    float distance = 0.0f;
    // FindComp's result needs no check here, since the tet cast answers false for null. The hit
    // details are discarded; only the yes or no is returned.
    return DMMCastRayVsTets(this, from, to, FindComp(object), &distance, &point, &normal);
}

} // namespace Morvek
