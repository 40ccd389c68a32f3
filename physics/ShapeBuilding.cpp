/*
 * Turns the plain data of shape records into kit shapes and wraps a shape in the placement its
 * record asks for. Building and placing are separate steps: the builders leave the record's
 * transform alone, and PlaceConvex or PlaceShape applies it afterwards. A builder hands out one
 * reference, and placing trades it for one reference to whatever comes back. A refused record
 * gives null, which the placing functions pass through.
 */
#include "physics/ShapeBuilding.h"

#include "physics/ScaledShapeCopy.h"

#include "hkpCompoundShapes.h"
#include "hkpConvexShapes.h"
#include "hkpMeshShapes.h"
#include "hkpPlaneShape.h"
#include "hkpShapeUtilities.h"

#include <cmath>

namespace MorvekPhysics::Shapes {

hkVector4 KitVector(const Vec3& v) { return hkVector4(v.x, v.y, v.z); }

bool IsIdentity(const VintraMath::Mat44& m)
{
    // A default Mat44 is the identity. The tolerance covers the translation too, so an offset of
    // 0.000005 gets no wrapper.
    const VintraMath::Mat44 identity;
    return VintraMath::Mat44IsEqual_UA(&m.m[0][0], &identity.m[0][0], kIdentityTolerance);
}

const hkpConvexShape* PlaceConvex(const hkpConvexShape* shape, const VintraMath::Mat44& local)
{
    if (shape == nullptr || IsIdentity(local))
        return shape;
    const VintraMath::Mat44 identity;
    const hkpConvexShape* placed;
    // The full comparison has already failed, so a matching rotation leaves only the translation
    // to carry.
    if (VintraMath::Mat33IsEqual_UA(&local.m[0][0], &identity.m[0][0], kIdentityTolerance))
        placed = new hkpConvexTranslateShape(shape, hkVector4(local.m[3][0], local.m[3][1], local.m[3][2]));
    else
        placed = new hkpConvexTransformShape(shape, Mat44ToHavokTransform(local));
    // The wrapper holds its own reference to the child by now; dropping the caller's any earlier
    // could destroy the shape.
    shape->removeReference();
    return placed;
}

const hkpShape* PlaceShape(const hkpShape* shape, const VintraMath::Mat44& local)
{
    if (shape == nullptr || IsIdentity(local))
        return shape;
    const hkpShape* placed = new hkpTransformShape(shape, Mat44ToHavokTransform(local));
    shape->removeReference();
    return placed;
}

namespace {

hkVector4 Sub(const hkVector4& a, const hkVector4& b) { return hkVector4(a(0) - b(0), a(1) - b(1), a(2) - b(2)); }

hkVector4 Cross(const hkVector4& a, const hkVector4& b)
{
    hkVector4 c;
    c.setCross(a, b);
    return c;
}

hkVector4 Vertex(const float* v, int i) { return hkVector4(v[3 * i], v[3 * i + 1], v[3 * i + 2]); }

} // namespace

void TetrahedronPlanes(const hkVector4& a, const hkVector4& b, const hkVector4& c, const hkVector4& d,
                       hkArray<hkVector4>& planes)
{
    struct Face {
        // normal is neither unit length nor surely outward yet; test runs from a corner of the
        // face to the vertex off it.
        hkVector4 normal, test;
        const hkVector4* onFace;
    };
    const Face faces[4] = {
        {Cross(Sub(c, a), Sub(d, a)), Sub(b, a), &a},
        {Cross(Sub(b, a), Sub(c, a)), Sub(d, a), &a},
        {Cross(Sub(b, a), Sub(d, a)), Sub(c, a), &a},
        {Cross(Sub(c, b), Sub(d, b)), Sub(a, b), &d},
    };
    for (const Face& face : faces) {
        hkVector4 n = face.normal;
        const float length = n.length3();
        // Three corners in a line have no normal; a scale of 0 gives an all-zero plane instead of
        // a division by zero.
        float scale = length > 0.0f ? 1.0f / length : 0.0f;
        // With a at the origin and b, c, d one unit along x, y, z, the first cross product is (1,
        // 0, 0) and b lies on that side, so the normal flips to (-1, 0, 0).
        if (!(n.dot3(face.test) < 0.0f))
            scale = -scale;  // the off-face vertex must lie behind the face
        n = hkVector4(n(0) * scale, n(1) * scale, n(2) * scale);
        planes.pushBack(hkVector4(n(0), n(1), n(2), -n.dot3(*face.onFace)));
    }
}

const hkpConvexShape* BuildConvexShape(const ConvexMeshShapeDesc& record, bool alwaysPlanes)
{
    if (record.vertices == nullptr || record.vertexCount < 3)
        return nullptr;
    hkStridedVertices vertices;
    vertices.m_vertices = record.vertices;
    vertices.m_numVertices = record.vertexCount;
    vertices.m_striding = 12;
    hkArray<hkVector4> planes;
    if (record.computePlanes || alwaysPlanes) {
        // Four vertices have known faces, so no hull search is needed; alwaysPlanes sends even
        // these through the general hull code.
        if (record.vertexCount == 4 && !alwaysPlanes) {
            const float* v = record.vertices;
            TetrahedronPlanes(Vertex(v, 0), Vertex(v, 1), Vertex(v, 2), Vertex(v, 3), planes);
        } else {
            hkGeometry hull;
            hkGeometryUtility::createConvexGeometry(vertices, hull, planes);
        }
    }
    return new hkpConvexVerticesShape(vertices, planes, kConvexRadius);
}

hkpSimpleMeshShape* BuildMeshShape(const MeshShapeDesc& record, bool strict)
{
    if (record.vertices == nullptr || record.triangles == nullptr || record.vertexCount <= 0 ||
        record.triangleCount <= 0)
        return nullptr;
    auto* mesh = new hkpSimpleMeshShape(kConvexRadius);
    for (int i = 0; i < record.vertexCount; ++i)
        mesh->m_vertices.pushBack(Vertex(record.vertices, i));
    for (int t = 0; t < record.triangleCount; ++t) {
        const int32_t* index = record.triangles + 3 * t;
        bool usable = true;
        for (int k = 0; k < 3; ++k)
            usable = usable && index[k] >= 0 && index[k] < record.vertexCount;
        // Comes after the range check because isDegenerate reads the vertices through these
        // indices.
        if (usable && strict)
            usable = index[0] != index[1] && index[1] != index[2] && index[0] != index[2] &&
                     !hkpTriangleUtil::isDegenerate(mesh->m_vertices[index[0]], mesh->m_vertices[index[1]],
                                                    mesh->m_vertices[index[2]], kDegenerateTolerance);
        if (usable) {
            hkpSimpleMeshShape::Triangle triangle;
            triangle.m_a = index[0], triangle.m_b = index[1], triangle.m_c = index[2];
            mesh->m_triangles.pushBack(triangle);
        }
    }
    if (mesh->m_triangles.isEmpty()) {
        mesh->removeReference();
        return nullptr;
    }
    return mesh;
}

const hkpShape* BuildPlaneShape(const PlaneShapeDesc& record, float halfExtent)
{
    hkVector4 normal = KitVector(record.normal);
    // A normal without length cannot be normalised; the plane then faces along +y.
    if (normal.normalize3() != HK_SUCCESS)
        normal = hkVector4(0.0f, 1.0f, 0.0f);
    // The signed distance of the point along the normal, so a point on the
    // normal's far side places the plane there.
    const float distance = KitVector(record.point).dot3(normal);
    // Point (0, 2, 0) with normal (0, 5, 0) gives distance 2 and the plane (0, 1, 0, -2), which is
    // zero at the point.
    return new hkpPlaneShape(hkVector4(normal(0), normal(1), normal(2), -distance), hkVector4(0.0f, 0.0f, 0.0f),
                             hkVector4(halfExtent, halfExtent, halfExtent));
}

} // namespace MorvekPhysics::Shapes
