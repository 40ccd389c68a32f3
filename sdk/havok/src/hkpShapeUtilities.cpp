// Convex hulls over Bullet's btConvexHullComputer (its faces are merged flat
// polygons, so each face gives one plane); mass properties and the triangle
// test are worked out here.
#include "hkpShapeUtilities.h"

#include "hkpCompoundShapes.h"
#include "hkpMeshShapes.h"
#include "hkpRigidBody.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cstring>
#include <numbers>

// ---- hulls ---------------------------------------------------------------------

void hkGeometryUtility::createConvexGeometry(const hkStridedVertices& vertices, hkGeometry& geometryOut,
                                             hkArray<hkVector4>& planeEquationsOut)
{
    // Both outputs are emptied before the input is tested, so an early return leaves them empty
    // instead of holding an earlier hull.
    geometryOut.m_vertices.clear();
    geometryOut.m_triangles.clear();
    planeEquationsOut.clear();
    // A solid needs at least four points, and the stride has to cover the three floats of one
    // point, which is 12 bytes.
    if (!vertices.m_vertices || vertices.m_numVertices < 4 || vertices.m_striding < 12)
        return;

    btConvexHullComputer hull;
    hull.compute(vertices.m_vertices, vertices.m_striding, vertices.m_numVertices, 0.0f, 0.0f);
    // A closed polyhedron has at least four faces, so a smaller count is treated as no hull. The
    // test comes before the first pushBack, which keeps the outputs empty.
    if (hull.faces.size() < 4)
        return;

    // The mean of the hull's vertices lies inside the hull, and that is what lets it decide below
    // which way a face normal points.
    btVector3 centre(0, 0, 0);
    for (int i = 0; i < hull.vertices.size(); ++i) {
        centre += hull.vertices[i];
        geometryOut.m_vertices.pushBack(hkVector4(hull.vertices[i].x(), hull.vertices[i].y(), hull.vertices[i].z(), 0.0f));
    }
    centre /= static_cast<btScalar>(hull.vertices.size());

    for (int f = 0; f < hull.faces.size(); ++f) {
        std::vector<int> ring;
        const btConvexHullComputer::Edge* start = &hull.edges[hull.faces[f]];
        const btConvexHullComputer::Edge* e = start;
        // Follows the face's edges round to the first one. The bound on the ring size ends the
        // walk even if the links do not lead back to the start.
        do {
            ring.push_back(e->getTargetVertex());
            e = e->getNextEdgeOfFace();
        } while (e != start && ring.size() <= static_cast<size_t>(hull.vertices.size()));
        if (ring.size() < 3)
            continue;
        // Newell's normal of the polygon, turned to point away from the hull's centre.
        btVector3 n(0, 0, 0);
        for (size_t i = 0; i < ring.size(); ++i) {
            const btVector3& a = hull.vertices[ring[i]];
            const btVector3& b = hull.vertices[ring[(i + 1) % ring.size()]];
            n += btVector3((a.y() - b.y()) * (a.z() + b.z()), (a.z() - b.z()) * (a.x() + b.x()), (a.x() - b.x()) * (a.y() + b.y()));
        }
        // The normal's length is twice the polygon's area, so a unit square gives 2. A face
        // without area has no direction to normalize and yields neither plane nor triangles.
        if (n.length2() <= 0)
            continue;
        n.normalize();
        const btVector3& p0 = hull.vertices[ring[0]];
        const bool flip = n.dot(centre - p0) > 0;
        if (flip)
            n = -n;
        // Points inside the hull satisfy n·x + w <= 0. For a cube of half extent 1, the +x face
        // gives (1, 0, 0, -1), and the centre evaluates to -1.
        planeEquationsOut.pushBack(hkVector4(n.x(), n.y(), n.z(), -n.dot(p0)));
        // Splits the polygon into a fan around ring[0]; a quad gives (0,1,2) and (0,2,3). Swapping
        // the last two corners on a flip keeps the winding counter-clockwise seen from outside,
        // and hullMass needs that for positive volumes.
        for (size_t i = 1; i + 1 < ring.size(); ++i) {
            hkGeometry::Triangle t;
            t.m_a = ring[0];
            t.m_b = flip ? ring[i + 1] : ring[i];
            t.m_c = flip ? ring[i] : ring[i + 1];
            geometryOut.m_triangles.pushBack(t);
        }
    }
}

// Compares the three edge lengths, then the length of the cross product (twice the area), with the
// same tolerance. With a tolerance of 0.01, a right triangle with legs of 0.05 passes the edge
// tests but is degenerate, because its cross product is 0.0025.
bool hkpTriangleUtil::isDegenerate(const hkVector4& a, const hkVector4& b, const hkVector4& c, hkReal tolerance)
{
    hkVector4 ab, ac, bc, n;
    ab.setSub4(b, a);
    ac.setSub4(c, a);
    bc.setSub4(c, b);
    if (ab.length3() < tolerance || ac.length3() < tolerance || bc.length3() < tolerance)
        return true;
    n.setCross(ab, ac);
    // Written as a negated >= so that a NaN length, for which comparisons are false, also counts
    // as degenerate.
    return !(n.length3() >= tolerance);
}

// ---- mass properties -------------------------------------------------------------

namespace {

// Volume, centre and inertia about the centre, all for a density of 1.
struct UnitMass {
    // Zero means that no solid was measured; combine and setShapeVolumeMassProperties test for it
    // before they divide by the volume.
    double volume = 0;
    hkVector4 centre;
    hkMatrix3 inertia = [] { hkMatrix3 m; m.setZero(); return m; }();
};

hkMatrix3 diag(double a, double b, double c)
{
    hkMatrix3 m;
    m.setDiagonal(static_cast<hkReal>(a), static_cast<hkReal>(b), static_cast<hkReal>(c));
    return m;
}

// Inertia of a solid of revolution about +y, turned onto the segment a → b.
UnitMass alongSegment(const hkVector4& a, const hkVector4& b, double volume, double axial, double across)
{
    UnitMass m;
    m.volume = volume;
    m.centre.setInterpolate4(a, b, 0.5f);
    m.centre(3) = 0;
    hkVector4 axis;
    axis.setSub4(b, a);
    const hkMatrix3 local = diag(across, axial, across);
    // With both ends at one point there is no direction, so the +y axis is kept. For a capsule
    // this changes nothing, as axial and across are equal when the segment length is zero.
    if (axis.normalize3() != HK_SUCCESS) {
        m.inertia = local;
        return m;
    }
    // I = across·Id + (axial − across)·(axis axisᵀ)
    m.inertia = diag(across, across, across);
    // For an axis along +y only the middle diagonal entry changes, from across to axial, which
    // gives back the local matrix.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.inertia(r, c) += static_cast<hkReal>((axial - across) * axis(r) * axis(c));
    return m;
}

// Takes half extents and leaves the centre at the origin. Half extents (1, 1, 1) give volume 8 and
// 8 · (4 + 4) / 12 = 5.33 on the diagonal.
UnitMass boxMass(const hkVector4& h)
{
    UnitMass m;
    const double x = 2.0 * h(0), y = 2.0 * h(1), z = 2.0 * h(2);
    m.volume = x * y * z;
    m.inertia = diag(m.volume * (y * y + z * z) / 12, m.volume * (x * x + z * z) / 12, m.volume * (x * x + y * y) / 12);
    return m;
}

// Moves a body's inertia from its centre to a point at offset d from it.
void addParallelAxis(hkMatrix3& inertia, double volume, const hkVector4& d)
{
    // For volume 8 and d = (3, 0, 0), the x entry gains 8 · (9 - 9) = 0 while y and z gain 72. A
    // negative volume runs the shift backwards, towards the centre of mass.
    const double d2 = d.lengthSquared3();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inertia(r, c) += static_cast<hkReal>(volume * ((r == c ? d2 : 0.0) - d(r) * d(c)));
}

// Moves the centre by the whole transform but turns the inertia by the rotation alone (R·I·Rᵀ),
// because the inertia is held about the centre and does not depend on where that centre is. A
// rigid motion leaves the volume as it was.
UnitMass transformed(const UnitMass& m, const hkTransform& t)
{
    UnitMass out = m;
    t.transformPosition(m.centre, out.centre);
    hkMatrix3 rt;
    rt.setTranspose(t.getRotation());
    out.inertia.setMul(t.getRotation(), m.inertia);
    out.inertia.setMul(out.inertia, rt);
    return out;
}

// Volumes are simply summed, so space shared by overlapping parts counts once for each part.
UnitMass combine(const std::vector<UnitMass>& parts)
{
    UnitMass out;
    for (const UnitMass& p : parts)
        out.volume += p.volume;
    if (out.volume <= 0)
        return out;
    // The centre must be complete before the inertia loop, which measures offsets from it. Volumes
    // 8 at x = 0 and 24 at x = 4 weigh 0.25 and 0.75, giving x = 3; the offsets then add 8 · 9 +
    // 24 · 1 = 96 to the y and z entries.
    for (const UnitMass& p : parts)
        out.centre.setAddMul4(out.centre, p.centre, static_cast<hkReal>(p.volume / out.volume));
    out.centre(3) = 0;
    for (const UnitMass& p : parts) {
        out.inertia.add(p.inertia);
        hkVector4 d;
        d.setSub4(p.centre, out.centre);
        addParallelAxis(out.inertia, p.volume, d);
    }
    return out;
}

// Rebuilds the hull from the points, then integrates over its surface triangles. Points that span
// no solid give a UnitMass of volume zero.
UnitMass hullMass(const hkArray<hkVector4>& points)
{
    hkGeometry geometry;
    hkArray<hkVector4> planes;
    hkStridedVertices sv;
    sv.m_vertices = points.isEmpty() ? nullptr : points[0].m_quad;
    sv.m_numVertices = points.getSize();
    sv.m_striding = sizeof(hkVector4);
    hkGeometryUtility::createConvexGeometry(sv, geometry, planes);
    UnitMass m;
    if (geometry.m_triangles.isEmpty())
        return m;
    hkVector4 origin;
    for (const hkVector4& v : geometry.m_vertices)
        origin.add4(v);
    // Measuring from the middle of the hull keeps the coordinates small, which limits rounding
    // error when the hull lies far from the shape's origin.
    origin.mul4(1.0f / static_cast<hkReal>(geometry.m_vertices.getSize()));
    // Tetrahedra from the vertex centroid to each outward triangle: volume, first and second moments.
    double volume = 0, first[3] = {0, 0, 0}, second[3][3] = {};
    for (const hkGeometry::Triangle& t : geometry.m_triangles) {
        double v[3][3];
        const hkVector4* corners[3] = {&geometry.m_vertices[t.m_a], &geometry.m_vertices[t.m_b], &geometry.m_vertices[t.m_c]};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                v[i][k] = (*corners[i])(k) - origin(k);
        // The determinant is six times the tetrahedron's signed volume: corners at (1,0,0),
        // (0,1,0) and (0,0,1) give 1, hence a volume of 1/6.
        const double det = v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) - v[0][1] * (v[1][0] * v[2][2] - v[1][2] * v[2][0]) +
                           v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]);
        volume += det / 6.0;
        // The tetrahedron's centroid is a quarter of the corner sum, since its fourth corner is
        // the origin, so volume times centroid is det / 24 times the sum.
        for (int k = 0; k < 3; ++k)
            first[k] += det / 24.0 * (v[0][k] + v[1][k] + v[2][k]);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                const double sum = (v[0][r] + v[1][r] + v[2][r]) * (v[0][c] + v[1][c] + v[2][c]);
                const double own = v[0][r] * v[0][c] + v[1][r] * v[1][c] + v[2][r] * v[2][c];
                second[r][c] += det / 120.0 * (sum + own);
            }
    }
    if (volume <= 0)
        return m;
    m.volume = volume;
    hkVector4 c(static_cast<hkReal>(first[0] / volume), static_cast<hkReal>(first[1] / volume), static_cast<hkReal>(first[2] / volume));
    // Turns second moments into inertia: the xx entry becomes the yy moment plus the zz moment,
    // and off-diagonal entries change sign.
    const double trace = second[0][0] + second[1][1] + second[2][2];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            m.inertia(r, k) = static_cast<hkReal>((r == k ? trace : 0.0) - second[r][k]);
    // About the centroid, then from the centroid to the centre of mass.
    hkVector4 minusC;
    minusC.setNeg4(c);
    minusC(3) = 0;
    addParallelAxis(m.inertia, -volume, minusC);
    m.centre.setAdd4(origin, c);
    m.centre(3) = 0;
    return m;
}

// Picks the mass formula by shape type and recurses through wrappers and lists. The shape must not
// be null; the two public functions check that for the outermost one.
UnitMass unitMass(const hkpShape* shape)
{
    switch (shape->getType()) {
    case HK_SHAPE_SPHERE: {
        const double r = static_cast<const hkpSphereShape*>(shape)->getRadius();
        UnitMass m;
        m.volume = 4.0 / 3.0 * std::numbers::pi * r * r * r;
        const double i = 0.4 * m.volume * r * r;
        m.inertia = diag(i, i, i);
        return m;
    }
    case HK_SHAPE_BOX: {
        const auto* box = static_cast<const hkpBoxShape*>(shape);
        hkVector4 h = box->getHalfExtents();
        // The convex radius widens the box on every side, matching the outer extents that
        // hkpBoxShape gives to Bullet.
        h.add4(hkVector4(box->getRadius(), box->getRadius(), box->getRadius()));
        return boxMass(h);
    }
    case HK_SHAPE_CAPSULE: {
        const auto* capsule = static_cast<const hkpCapsuleShape*>(shape);
        hkVector4 axis;
        axis.setSub4(capsule->getVertex(1), capsule->getVertex(0));
        const double h = axis.length3(), r = capsule->getRadius();
        // The capsule is a cylinder (vc) plus two half balls that together make one ball (vs).
        // With r = 1 and h = 2, the volumes are 6.28 and 4.19, axial is 4.82 and across is 12.67.
        const double vc = std::numbers::pi * r * r * h, vs = 4.0 / 3.0 * std::numbers::pi * r * r * r;
        const double axial = vc * r * r / 2 + vs * 0.4 * r * r;
        const double across = vc * (3 * r * r + h * h) / 12 + vs * (0.4 * r * r + h * h / 4 + 3 * h * r / 8);
        return alongSegment(capsule->getVertex(0), capsule->getVertex(1), vc + vs, axial, across);
    }
    case HK_SHAPE_CYLINDER: {
        const auto* cylinder = static_cast<const hkpCylinderShape*>(shape);
        hkVector4 axis;
        axis.setSub4(cylinder->getVertex(1), cylinder->getVertex(0));
        // The convex radius adds to the radius once and to the length at both ends: radius 0.5,
        // length 2 and convex radius 0.05 give r = 0.55 and h = 2.1.
        const double r = cylinder->getCylinderRadius() + cylinder->getRadius();
        const double h = axis.length3() + 2.0 * cylinder->getRadius();
        const double v = std::numbers::pi * r * r * h;
        return alongSegment(cylinder->getVertex(0), cylinder->getVertex(1), v, v * r * r / 2, v * (3 * r * r + h * h) / 12);
    }
    case HK_SHAPE_CONVEX_VERTICES: {
        hkArray<hkVector4> points;
        static_cast<const hkpConvexVerticesShape*>(shape)->getOriginalVertices(points);
        return hullMass(points);
    }
    case HK_SHAPE_CONVEX_TRANSLATE: {
        const auto* s = static_cast<const hkpConvexTranslateShape*>(shape);
        hkTransform t;
        t.setTranslation(s->getTranslation());
        return transformed(unitMass(s->getChildShape()), t);
    }
    case HK_SHAPE_CONVEX_TRANSFORM: {
        const auto* s = static_cast<const hkpConvexTransformShape*>(shape);
        return transformed(unitMass(s->getChildShape()), s->getTransform());
    }
    case HK_SHAPE_TRANSFORM: {
        const auto* s = static_cast<const hkpTransformShape*>(shape);
        return transformed(unitMass(s->getChildShape()), s->getTransform());
    }
    case HK_SHAPE_LIST:
    case HK_SHAPE_CONVEX_LIST: {
        const auto* list = static_cast<const hkpListShape*>(shape);
        std::vector<UnitMass> parts;
        for (int i = 0; i < list->getNumChildShapes(); ++i)
            parts.push_back(unitMass(list->getChildShape(i)));
        return combine(parts);
    }
    case HK_SHAPE_MOPP:
        return unitMass(static_cast<const hkpMoppBvTreeShape*>(shape)->getShapeCollection());
    case HK_SHAPE_BV:
        return unitMass(static_cast<const hkpBvShape*>(shape)->getChildShape());
    default: {
        // Planes and meshes have no volume of their own: their bounding box stands in.
        hkAabb box;
        // Asking for bounds makes the shape's Bullet form if it does not exist yet, so a first
        // mass query on a mesh also builds its triangle tree.
        shape->getAabb(hkTransform::getIdentity(), 0.0f, box);
        hkVector4 h, c;
        h.setSub4(box.m_max, box.m_min);
        h.mul4(0.5f);
        // Bullet reports huge bounds for an infinite plane, whose volume would overflow a float.
        // The cap limits the volume to 20000 cubed, or 8e12.
        for (int i = 0; i < 3; ++i)
            h(i) = std::clamp(h(i), 0.0f, 1.0e4f);
        c.setInterpolate4(box.m_min, box.m_max, 0.5f);
        UnitMass m = boxMass(h);
        m.centre = c;
        m.centre(3) = 0;
        return m;
    }
    }
}

} // namespace

hkReal hkpInertiaTensorComputer::computeVolume(const hkpShape* shape)
{
    return shape ? static_cast<hkReal>(unitMass(shape).volume) : 0.0f;
}

// Sets the mass even when the shape is null, and then leaves the centre and inertia in bodyInfo as
// they were.
void hkpInertiaTensorComputer::setShapeVolumeMassProperties(const hkpShape* shape, hkReal mass, hkpRigidBodyCinfo& bodyInfo)
{
    bodyInfo.m_mass = mass;
    if (!shape)
        return;
    const UnitMass m = unitMass(shape);
    bodyInfo.m_centerOfMass = m.centre;
    bodyInfo.m_centerOfMass(3) = 0;
    // Without a volume there is no density to scale by, so the mass itself goes on the diagonal,
    // which keeps the tensor invertible for a nonzero mass.
    if (m.volume <= 0) {
        bodyInfo.m_inertiaTensor.setIdentity();
        bodyInfo.m_inertiaTensor.mul(mass);
        return;
    }
    bodyInfo.m_inertiaTensor = m.inertia;
    // Mass over volume is the density: a box of volume 8 and mass 16 doubles its unit inertia from
    // 5.33 to 10.67.
    bodyInfo.m_inertiaTensor.mul(static_cast<hkReal>(mass / m.volume));
}
