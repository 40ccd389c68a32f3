/*
 * Sweeps a physics body along a straight path against the tets of destructible objects.
 * DMMCastSweptShape builds a matrix that turns the body into a unit sphere, takes candidates from
 * the spatial index by the world box of the sweep, and filters them by flags and box overlap. Each
 * remaining tet passes the cheap SweepBoxReached before its corners are mapped and handed to
 * SweepTet. The best contact of each object is mapped back to world space and sorted into the
 * results by distance. SweptUnitSphereVsTet offers the same tet test for points already in unit
 * space.
 */
#include "simulation/destruction/DMMSweptShape.h"

#include "simulation/destruction/DMMComp.h"
#include "simulation/destruction/DMMGeometry.h"
#include "simulation/destruction/DMMRayCast.h"
#include "simulation/destruction/DMMSpatialIndex.h"

#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Base.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Morvek {

using dmmgeo::P3;

namespace {

// The order of faces, edges and corners decides ties between equal keys.
constexpr int kSweepClosestFaces[4][4] = {{0, 1, 2, 3}, {0, 2, 3, 1}, {0, 3, 1, 2}, {1, 3, 2, 0}};
constexpr int kSweepFaces[4][4] = {{0, 1, 2, 3}, {0, 2, 3, 1}, {0, 1, 3, 2}, {1, 2, 3, 0}};
constexpr int kSweepEdges[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};

// Solves for the four corner weights of the point, which sum to one; it is inside when each lies
// between 0 and 1, faces included. The centroid gives 0.25 four times. A flat tet has a zero
// determinant and contains nothing.
bool SweepInside(const P3& s, const P3 p[4])
{
    const P3 a = p[1] - p[0], b = p[2] - p[0], c = p[3] - p[0], r = s - p[0];
    const float det = dmmgeo::Dot(a, dmmgeo::Cross(b, c));
    if (det == 0.0f || !std::isfinite(det))
        return false;
    const float l1 = dmmgeo::Dot(dmmgeo::Cross(b, c), r) / det;
    const float l2 = dmmgeo::Dot(dmmgeo::Cross(c, a), r) / det;
    const float l3 = dmmgeo::Dot(dmmgeo::Cross(a, b), r) / det;
    const float l0 = 1.0f - l1 - l2 - l3;
    auto in = [](float l) { return l >= 0.0f && l <= 1.0f; };
    return in(l0) && in(l1) && in(l2) && in(l3);
}

// The path of the sphere's centre, worked out once for all the tets it is
// tested against.
struct SweepPath {
    P3 s, e, n, unit;
    float len = 0.0f;
    dmmgeo::SlabSegment slab;
};

// A path of zero or NaN length leaves unit and slab unset, so both users of the path test len
// before they read them.
SweepPath MakeSweepPath(const P3& s, const P3& e)
{
    SweepPath path;
    path.s = s;
    path.e = e;
    path.n = e - s;
    path.len = std::sqrt(dmmgeo::LengthSq(path.n));
    if (path.len > 0.0f) {
        path.unit = path.n * (1.0f / path.len);
        path.slab = dmmgeo::MakeSlabSegment(s, path.unit, path.len);
    }
    return path;
}

// Of all contacts found the one with the smallest key wins, and on equal keys the earlier test.
// The key is the squared distance the centre travels, except for an overlap at the start, where it
// is the squared gap from centre to tet, at most 1, or 0 when the centre is inside.
DMMSweepContact SweepTet(const SweepPath& path, const P3 p[4], bool coarse)
{
    DMMSweepContact out;
    const P3 &s = path.s, &e = path.e, &n = path.n;
    const float len = path.len;

    // The box test of both modes: the path against the tet's box grown by the radius.
    const P3 one{1.0f, 1.0f, 1.0f};
    const P3 lo = dmmgeo::Min(dmmgeo::Min(p[0], p[1]), dmmgeo::Min(p[2], p[3])) - one;
    const P3 hi = dmmgeo::Max(dmmgeo::Max(p[0], p[1]), dmmgeo::Max(p[2], p[3])) + one;
    float entry = 0.0f;
    // A path of no length has no direction: nothing is touched.
    if (!(len > 0.0f) || !dmmgeo::SlabEntry(path.slab, lo, hi, entry))
        return out;

    if (coarse) {
        const P3 centroid = (p[0] + p[1] + p[2] + p[3]) * 0.25f;
        out.touched = true;
        out.contact = out.centre = dmmgeo::ToVec4(centroid, 1.0f);
        out.key = dmmgeo::LengthSq(centroid - s);
        return out;
    }

    P3 contact = s, centre = s;
    float key = FLT_MAX;
    auto accept = [&](float k, const P3& atCentre, const P3& atContact) {
        if (!(k < key))
            return;
        key = k;
        centre = atCentre;
        contact = atContact;
        out.touched = true;
    };

    // 1. The centre starts inside the tet.
    if (SweepInside(s, p)) {
        // Contact and centre both stay at the start, and no later test can beat a key of zero.
        key = 0.0f;
        out.touched = true;
    }
    // 2. The sphere overlaps the tet where it starts.
    {
        const P3 q = dmmgeo::ClosestOnTet(s, p, kSweepClosestFaces);
        const float d2 = dmmgeo::LengthSq(s - q);
        if (d2 <= 1.0f)
            accept(d2, s, q);
    }
    // 3. The faces pushed outward by the radius.
    for (const auto& f : kSweepFaces) {
        const P3 &a = p[f[0]], &b = p[f[1]], &c = p[f[2]], &o = p[f[3]];
        P3 m = dmmgeo::Cross(b - a, c - a);
        // The normal has to point away from the opposite corner, or the face would be pushed into
        // the tet.
        if (dmmgeo::Dot(o - a, m) >= 0.0f)
            m = -m;
        const float ml = std::sqrt(dmmgeo::LengthSq(m));
        if (!(ml > 0.0f))
            continue;
        const P3 u = m * (1.0f / ml);
        const P3 A = a + u, ab = b - a, ac = c - a, N = dmmgeo::Cross(ab, ac);
        const P3 qp = s - e, ap = s - A;
        // Turning both the normal and the direction by the start's side lets the path cross the
        // pushed face from either side.
        const float sigma = dmmgeo::Dot(N, ap) >= 0.0f ? 1.0f : -1.0f;
        const P3 Ns = N * sigma, qps = qp * sigma;
        const float den = dmmgeo::Dot(qp, Ns);
        const float t = dmmgeo::Dot(ap, Ns);
        const P3 E = dmmgeo::Cross(qps, ap);
        const float v = dmmgeo::Dot(ac, E), w = -dmmgeo::Dot(ab, E);
        // These are the fractions along the path and across the face, still multiplied by den, so
        // nothing is divided before the hit is certain and a path parallel to the face drops out.
        if (!(den > FLT_EPSILON && t >= 0.0f && t <= den && v >= 0.0f && v <= den && w >= 0.0f && v + w <= den))
            continue;
        // For a face at z = 0 with its outward normal along +z and a path from z = 3 to z = -3,
        // the pushed face lies at z = 1: t / den is 1/3, the key is 4 and the contact is back at z
        // = 0.
        const P3 P = s + n * (t / den);
        accept(dmmgeo::LengthSq(P - s), P, P - u);
    }
    // 4. The cylinders around the edges.
    const float nn = dmmgeo::Dot(n, n);
    for (const auto& edge : kSweepEdges) {
        const P3 &a = p[edge[0]], &b = p[edge[1]];
        const P3 d = b - a, m = s - a;
        const float md = dmmgeo::Dot(m, d), nd = dmmgeo::Dot(n, d), dd = dmmgeo::Dot(d, d);
        const float mn = dmmgeo::Dot(m, n);
        if ((md < 0.0f && md + nd < 0.0f) || (md > dd && md + nd > dd))
            continue;
        const float A = dd * nn - nd * nd;
        if (std::fabs(A) < FLT_EPSILON)
            continue;  // along the edge: its corners' spheres catch the contact
        const float c = dd * (dmmgeo::Dot(m, m) - 1.0f) - md * md;
        const float B = dd * mn - nd * md;
        const float discr = B * B - A * c;
        if (discr < 0.0f)
            continue;
        // The smaller root is where the path enters the cylinder. It is negative for a start
        // within the cylinder, which is skipped here because step 2 has already measured the
        // overlap at the start.
        const float t = (-B - std::sqrt(discr)) / A;
        if (!(t >= 0.0f && t <= 1.0f))
            continue;
        // The position along the edge, multiplied by dd; a point off either end is left to the
        // corner spheres.
        const float along = md + t * nd;
        if (!(along >= 0.0f && along < dd))
            continue;
        const P3 P = s + n * t;
        accept(dmmgeo::LengthSq(n * t), P, a + d * (dmmgeo::Dot(P - a, d) / dd));
    }
    // 5. The spheres around the corners.
    const P3& unit = path.unit;
    for (int k = 0; k < 4; ++k) {
        const P3& corner = p[k];
        const P3 m = s - corner;
        const float b = dmmgeo::Dot(m, unit), c = dmmgeo::Dot(m, m) - 1.0f;
        if (c > 0.0f && b > 0.0f)
            continue;
        const float discr = b * b - c;
        if (discr < 0.0f)
            continue;
        // A start inside the sphere would give a negative distance and is held at 0. From 3 units
        // away and heading straight at the corner, b is -3, c is 8 and the root is 1, so t is 2
        // and the key 4.
        const float t = std::max(0.0f, -b - std::sqrt(discr));
        if (t > len)
            continue;
        accept(t * t, s + unit * t, corner);
    }

    out.key = key;
    out.contact = dmmgeo::ToVec4(contact, 1.0f);
    out.centre = dmmgeo::ToVec4(centre, 1.0f);
    return out;
}

} // namespace

DMMSweepContact SweptUnitSphereVsTet(const VintraMath::Vec4& sV, const VintraMath::Vec4& eV,
                                     const VintraMath::Vec4& p0, const VintraMath::Vec4& p1,
                                     const VintraMath::Vec4& p2, const VintraMath::Vec4& p3, bool coarse)
{
    const P3 p[4] = {dmmgeo::Of(p0), dmmgeo::Of(p1), dmmgeo::Of(p2), dmmgeo::Of(p3)};
    return SweepTet(MakeSweepPath(dmmgeo::Of(sV), dmmgeo::Of(eV)), p, coarse);
}

namespace {

bool SweepIgnores(const MorvekPhysics::CastInput& input, RenID ren)
{
    const int count = std::min<int>(input.ignoredRenCount, MorvekPhysics::CastInput::kMaxIgnored);
    for (int i = 0; i < count; ++i)
        if (input.ignoredRens[i] == ren)
            return true;
    return false;
}

// Points are row vectors with the translation in the fourth row; there is no division by w.
P3 SweepMap(const P3& p, const VintraMath::Mat44& m)
{
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

// The kernel's box test (the path against the box of the tet's corners in
// unit space, grown by the radius) made before the corners are mapped: an
// axis's mapped coordinates are worked out, as SweepMap works them out, only
// when the test reaches that axis, so most tets are passed over after one
// axis and the answer is the kernel's own.
[[gnu::always_inline]] inline bool SweepBoxReached(const SweepPath& path, const float* record,
                                                   const VintraMath::Mat44& m)
{
    if (!(path.len > 0.0f))
        return false;
    const dmmgeo::Axis4 x = dmmgeo::LoadAxis4(record), y = dmmgeo::LoadAxis4(record + 4),
                        z = dmmgeo::LoadAxis4(record + 8);
    float nearT = 0.0f, farT = path.slab.length;
    for (const int a : path.slab.order) {
        const dmmgeo::Axis4 v = dmmgeo::MapAxis4(x, y, z, m.m[0][a], m.m[1][a], m.m[2][a], m.m[3][a]);
        const float from = path.slab.from[a];
        if (path.slab.parallel[a] && from == from) {
            // SlabAxis's parallel case without working out the extent: taking
            // the radius off every value and then the smallest is taking the
            // smallest and then the radius off (rounding keeps the order).
            if (dmmgeo::OutsideAxis4(dmmgeo::AddAxis4(v, -1.0f), dmmgeo::AddAxis4(v, 1.0f), from))
                return false;
            nearT = dmmgeo::Larger(nearT, FLT_MIN);
            if (!(nearT < farT))
                return false;
            continue;
        }
        float lo, hi;
        dmmgeo::Extent4(v, lo, hi);
        if (!dmmgeo::SlabAxis(path.slab, a, lo - 1.0f, hi + 1.0f, nearT, farT))
            return false;
    }
    return true;
}

} // namespace

// Fills hits nearest first, by squared world distance from the start to the contact, and returns
// whether there was one. Both hits and objects need room for maximum entries; when maximum is
// zero, count is not written.
bool DMMCastSweptShape(DMMManager*, const MorvekPhysics::CastInput& input, MorvekPhysics::CastHit* hits,
                       Ren** objects, uint32_t maximum, uint32_t* count)
{
    if (maximum == 0)
        return false;
    *count = 0;
    const auto* body = dynamic_cast<const MorvekPhysicsEntity_Havok*>(input.sweptEntity);
    VintraMath::Vec4 boxMin, boxMax;
    if (!body || !body->GetWorldAabb(boxMin, boxMax))
        return false;
    const uint32_t word = input.collisionWord;
    // Without one of these bits no tet is tested below, so the call ends with no hit.
    const bool asked = (word & (kDMMCastMarkedOnly | kDMMCastEllipsoid | kDMMCastCoarse)) != 0;
    const bool coarse = (word & kDMMCastCoarse) != 0;

    const P3 start = dmmgeo::Of(input.from), end = dmmgeo::Of(input.to);
    const P3 c = (dmmgeo::Of(boxMin) + dmmgeo::Of(boxMax)) * 0.5f;
    const P3 lo = dmmgeo::Of(boxMin) - c, hi = dmmgeo::Of(boxMax) - c;
    VintraMath::BoundingBox sweep;
    // Since lo and hi are opposite corners of the body's box, placing both at each end of the path
    // spans the whole sweep. The box is centred on the path, wherever the body itself stands.
    for (const P3& q : {start + lo, start + hi, end + lo, end + hi}) {
        const float v[3] = {q.x, q.y, q.z};
        sweep.AddPointSelf(v);
    }

    // World to unit space: squeezed about the start by the extents along the
    // body's axes.
    VintraMath::Mat44 W, Winv;
    if (asked) {
        // Half the world box serves a shape that is neither sphere nor box. A box gives its half
        // extents and is swept as the ellipsoid that fits inside it, so its corners do not take
        // part.
        P3 extents = hi;
        MorvekPhysics::SphereShapeDesc sphere;
        MorvekPhysics::BoxShapeDesc boxShape;
        if (body->GetSphereInfo(sphere))
            extents = {sphere.radius, sphere.radius, sphere.radius};
        if (body->GetBoxInfo(boxShape))
            extents = {boxShape.halfExtents.x, boxShape.halfExtents.y, boxShape.halfExtents.z};
        // A flat or empty shape has no unit space: nothing can be hit.
        if (!(extents.x > 0.0f && extents.y > 0.0f && extents.z > 0.0f))
            return false;
        VintraMath::Mat44 F;
        body->GetTransform(F);
        for (int r = 0; r < 3; ++r)
            F.m[r][3] = 0.0f;
        // The body's rotation is kept and its position replaced by the start, which therefore maps
        // to itself. With extents 2, 1, 1 a point 2 units from the start along the body's x axis
        // ends up 1 unit away.
        F.m[3][0] = start.x, F.m[3][1] = start.y, F.m[3][2] = start.z, F.m[3][3] = 1.0f;
        VintraMath::Mat44 Finv, S, FS;
        if (!VintraMath::Mat44Invert(Finv, F))
            return false;
        S.m[0][0] = 1.0f / extents.x, S.m[1][1] = 1.0f / extents.y, S.m[2][2] = 1.0f / extents.z;
        VintraMath::Mat44Mul(FS, Finv, S);
        VintraMath::Mat44Mul(W, FS, F);
        if (!VintraMath::Mat44Invert(Winv, W))
            return false;
    }
    const SweepPath path = MakeSweepPath(SweepMap(start, W), SweepMap(end, W));
    const P3 sweepC = (dmmgeo::Of(sweep.min) + dmmgeo::Of(sweep.max)) * 0.5f;
    const P3 sweepH = (dmmgeo::Of(sweep.max) - dmmgeo::Of(sweep.min)) * 0.5f;

    std::fill(hits, hits + maximum, MorvekPhysics::CastHit{});
    // Up to 64 results live on the stack. Larger arrays are freed after the walk, so the loop must
    // not return early.
    DMMComp* held[64] = {};
    DMMComp** owners = maximum <= 64 ? held : new DMMComp*[maximum]();
    float distances[64];
    float* dist = maximum <= 64 ? distances : new float[maximum];
    uint32_t used = 0;
    bool result = false;

    DMMCollisionIterator it(sweep);
    const uint32_t stamp = DMMNextQueryStamp();
    for (DMMAxisSortNode* node = it.Next(); node; node = it.Next()) {
        DMMComp* comp = node->owner;
        if (!comp || !DMMFirstVisit(comp, stamp) || SweepIgnores(input, comp->mRenID))
            continue;
        if (!comp->mMeshData || !comp->mMeshData->tetVertices || !comp->mWorldTets)
            continue;
        if (comp->HasFlags(kDMMHandedOver) || (comp->mFlags & (kDMMInView | kDMMGroup2 | kDMMReactsToGrip)) != kDMMInView)
            continue;
        if ((word & kDMMCastMarkedOnly) && !comp->HasFlags(kDMMMarkedForCasts))
            continue;
        const uint32_t mask = comp->mCollisionMask;
        if (!((mask & 0x8) && (mask & 0x3)) && (word & kDMMCastSolidOnly))
            continue;
        const P3 blo = dmmgeo::Of(comp->mWorldBox.min), bhi = dmmgeo::Of(comp->mWorldBox.max);
        bool overlap = true;
        // The index narrows the search along one axis only, so all three are compared here. Boxes
        // that just touch do not overlap.
        for (int a = 0; a < 3 && overlap; ++a)
            overlap = sweepC[a] < sweepH[a] + bhi[a] && blo[a] - sweepH[a] < sweepC[a];
        if (!overlap || !asked)
            continue;

        float bestKey = FLT_MAX;
        P3 bestContact, bestCentre;
        bool hit = false;
        for (uint32_t t = 0; t < comp->mTetCount; ++t) {
            if (!SweepBoxReached(path, comp->mWorldTets + size_t(t) * 16, W))
                continue;
            P3 corners[4];
            dmmgeo::TetCorners(comp->mWorldTets, t, corners);
            P3 u[4];
            for (int k = 0; k < 4; ++k)
                u[k] = SweepMap(corners[k], W);
            const DMMSweepContact r = SweepTet(path, u, coarse);
            if (!r.touched)
                continue;
            if (r.key < bestKey) {
                bestKey = r.key;
                bestContact = dmmgeo::Of(r.contact);
                bestCentre = dmmgeo::Of(r.centre);
            }
            hit = true;
            if (word & kDMMCastCollectTets)
                comp->mHitTets.push_back(int(t));
        }
        if (!hit)
            continue;

        MorvekPhysics::CastHit record;
        const P3 position = SweepMap(bestCentre, Winv), contact = SweepMap(bestContact, Winv);
        record.position = dmmgeo::ToVec4(position, 1.0f);
        record.contactPoint = dmmgeo::ToVec4(contact, 1.0f);
        // Centre and contact coincide for a start inside the tet and in
        // coarse mode: the normal is then left zero rather than undefined.
        const P3 away = bestCentre - bestContact;
        const float al = std::sqrt(dmmgeo::LengthSq(away));
        record.normal = dmmgeo::ToVec4(al > 0.0f ? away * (1.0f / al) : P3{}, 0.0f);
        // Objects are ranked by world distance, while bestKey compares tets in unit space.
        const float d = dmmgeo::LengthSq(contact - start);
        result = true;

        uint32_t at;
        if (used < maximum) {
            at = used++;
            *count += 1;
        } else if (d < dist[used - 1]) {
            // The list is full, so the farthest entry gives way and its owner's tets are cleared
            // as it leaves the results. With room for 2 holding distances 4 and 9, a new 6
            // replaces the 9.
            at = used - 1;
            if (owners[at] && owners[at] != comp)
                owners[at]->mHitTets.clear();
        } else {
            comp->mHitTets.clear();
            continue;
        }
        hits[at] = record;
        objects[at] = comp->mRen;
        owners[at] = comp;
        dist[at] = d;
        // Moves the new entry forward past farther ones, keeping the four arrays in step; equal
        // distances stay in order of arrival.
        while (at > 0 && dist[at] < dist[at - 1]) {
            std::swap(hits[at], hits[at - 1]);
            std::swap(objects[at], objects[at - 1]);
            std::swap(owners[at], owners[at - 1]);
            std::swap(dist[at], dist[at - 1]);
            --at;
        }
    }
    if (owners != held)
        delete[] owners;
    if (dist != distances)
        delete[] dist;
    return result;
}

} // namespace Morvek
