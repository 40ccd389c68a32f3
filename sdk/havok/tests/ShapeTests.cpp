// Shapes: the type codes they report, their bounds under transforms, convex
// hulls with their planes, mass properties and in-place changes.
#include "KitTestWorld.h"

#include "hkpCompoundShapes.h"
#include "hkpMeshShapes.h"
#include "hkpPlaneShape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Lets a unique_ptr release one reference instead of deleting. A ShapePtr takes over the reference
// it is given and adds none, so a shape that is also held elsewhere lives on after the pointer is
// gone.
struct ShapeDeleter {
    void operator()(const hkpShape* s) const { s->removeReference(); }
};
using ShapePtr = std::unique_ptr<hkpShape, ShapeDeleter>;

// The codes are written out as numbers, so a shape whose code changes fails here. The storage mesh
// reports 15 like the plain extended mesh it derives from, so the code alone can't tell the two
// apart.
TEST(KitShapes, EachShapeReportsItsTypeCode)
{
    ShapePtr sphere(new hkpSphereShape(1.0f));
    ShapePtr box(new hkpBoxShape(hkVector4(1, 1, 1)));
    // Four corners of a tetrahedron, packed three floats to a vertex: the fewest points that
    // enclose a volume.
    const float cube[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    hkStridedVertices sv;
    sv.m_vertices = cube;
    sv.m_numVertices = 4;
    auto* mesh = new hkpSimpleMeshShape();
    // These arrays lend out shapes that `sphere` and `box` own. Both are declared before `cases`,
    // so they are destroyed after the shapes built on them.
    const hkpShape* children[] = {sphere.get(), box.get()};
    const hkpConvexShape* convexChildren[] = {static_cast<hkpConvexShape*>(sphere.get())};
    hkpMoppCode* code = hkpMoppUtility::buildCode(mesh, hkpMoppCompilerInput());
    struct Case {
        ShapePtr shape;
        int code;
    } cases[] = {
        {ShapePtr(new hkpSphereShape(1.0f)), 2},
        {ShapePtr(new hkpCylinderShape(hkVector4(0, 0, 0), hkVector4(0, 1, 0), 0.5f)), 3},
        {ShapePtr(new hkpBoxShape(hkVector4(1, 1, 1))), 5},
        {ShapePtr(new hkpCapsuleShape(hkVector4(0, 0, 0), hkVector4(0, 1, 0), 0.5f)), 6},
        {ShapePtr(new hkpConvexVerticesShape(sv, hkArray<hkVector4>())), 7},
        {ShapePtr(new hkpBvShape(sphere.get(), box.get())), 8},
        {ShapePtr(new hkpListShape(children, 2)), 10},
        {ShapePtr(new hkpMoppBvTreeShape(mesh, code)), 11},
        {ShapePtr(new hkpConvexTranslateShape(static_cast<hkpConvexShape*>(sphere.get()), hkVector4(1, 0, 0))), 12},
        {ShapePtr(new hkpConvexTransformShape(static_cast<hkpConvexShape*>(sphere.get()), hkTransform::getIdentity())), 13},
        {ShapePtr(new hkpExtendedMeshShape()), 15},
        {ShapePtr(new hkpStorageExtendedMeshShape()), 15},
        {ShapePtr(new hkpConvexListShape(convexChildren, 1)), 21},
        {ShapePtr(new hkpSimpleMeshShape()), 22},
        {ShapePtr(new hkpPlaneShape(hkVector4(0, 1, 0, 0), hkVector4(0, 0, 0), hkVector4(1, 1, 1))), 27},
        {ShapePtr(new hkpTransformShape(box.get(), hkTransform::getIdentity())), 28},
    };
    // The tree among the cases was built from the mesh and the code, so the creator's references
    // can go only now that it exists.
    mesh->removeReference();
    code->removeReference();
    for (const Case& c : cases)
        EXPECT_EQ(c.code, c.shape->getType());
}

// Turning by 45 degrees about y stretches the x and z bounds from 1 to sqrt(2), about 1.414, and
// leaves y at 1. The boxes have convex radius 0 and the tolerance passed to getAabb is 0, so
// neither widens the bounds.
TEST(KitShapes, ABoxTurned45DegreesReachesHalfADiagonalFurther)
{
    const hkReal h = 1.0f;
    const hkQuaternion turn(hkVector4(0, 1, 0), 3.14159265f / 4.0f);
    ShapePtr box(new hkpBoxShape(hkVector4(h, h, h), 0.0f));
    struct Case {
        const char* name;
        ShapePtr shape;
        hkTransform placement;
    } cases[] = {
        // the same turn, once in the shape and once in the body's transform
        {"convex transform", ShapePtr(new hkpConvexTransformShape(static_cast<hkpConvexShape*>(box.get()), hkTransform(turn, hkVector4(0, 0, 0)))), hkTransform::getIdentity()},
        {"transform", ShapePtr(new hkpTransformShape(box.get(), hkTransform(turn, hkVector4(0, 0, 0)))), hkTransform::getIdentity()},
        {"body", ShapePtr(new hkpBoxShape(hkVector4(h, h, h), 0.0f)), hkTransform(turn, hkVector4(0, 0, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hkAabb bounds;
        c.shape->getAabb(c.placement, 0.0f, bounds);
        EXPECT_NEAR(bounds.m_max(0), std::sqrt(2.0f) * h, 1e-3f);
        EXPECT_NEAR(bounds.m_max(2), std::sqrt(2.0f) * h, 1e-3f);
        EXPECT_NEAR(bounds.m_max(1), h, 1e-3f);
        EXPECT_NEAR(bounds.m_min(0), -std::sqrt(2.0f) * h, 1e-3f);
    }
}

TEST(KitShapes, ACubesHullHasSixOutwardPlanes)
{
    float corners[8 * 3];
    // Bits 0, 1 and 2 of i choose the signs of x, y and z; i = 5, for example, gives (1, -1, 1).
    for (int i = 0; i < 8; ++i) {
        corners[3 * i + 0] = (i & 1) ? 1.0f : -1.0f;
        corners[3 * i + 1] = (i & 2) ? 1.0f : -1.0f;
        corners[3 * i + 2] = (i & 4) ? 1.0f : -1.0f;
    }
    hkStridedVertices sv;
    sv.m_vertices = corners;
    sv.m_numVertices = 8;
    hkGeometry geometry;
    hkArray<hkVector4> planes;
    hkGeometryUtility::createConvexGeometry(sv, geometry, planes);
    // The two triangles of a cube face share a single plane, so 12 triangles have to come with 6
    // planes and not 12.
    ASSERT_EQ(6, planes.getSize());
    EXPECT_EQ(8, geometry.m_vertices.getSize());
    EXPECT_EQ(12, geometry.m_triangles.getSize());
    // Counts planes by axis and by side, with index 0 for the negative side and 1 for the
    // positive.
    int seen[3][2] = {};
    for (const hkVector4& p : planes) {
        // With an outward unit normal n, a face at distance 1 from the origin satisfies n·p - 1 =
        // 0, so the fourth component is -1. An inward normal would make it +1.
        EXPECT_NEAR(p(3), -1.0f, 1e-5f);
        for (int axis = 0; axis < 3; ++axis)
            if (std::fabs(p(axis)) > 0.99f)
                ++seen[axis][p(axis) > 0];
    }
    // Each slot has to be exactly 1: a repeated plane would show as 2, and a slanted or absent one
    // would leave a 0.
    for (const auto& axis : seen) {
        EXPECT_EQ(1, axis[0]);
        EXPECT_EQ(1, axis[1]);
    }
    // every triangle wound outwards: its normal agrees with its face's plane
    for (const hkGeometry::Triangle& t : geometry.m_triangles) {
        // The origin is inside the cube, so an outward normal has a positive dot product with any
        // point of its face. Reversing two corners flips the cross product and makes it negative.
        hkVector4 ab, ac, n, centre;
        ab.setSub4(geometry.m_vertices[t.m_b], geometry.m_vertices[t.m_a]);
        ac.setSub4(geometry.m_vertices[t.m_c], geometry.m_vertices[t.m_a]);
        n.setCross(ab, ac);
        EXPECT_GT(n.dot3(geometry.m_vertices[t.m_a]), 0.0f);
    }
}

// The five points share z = 0: the corners of a square and its middle. The counts try no points,
// three points, which are too few for a solid, and five that are enough in number but lie in one
// plane.
TEST(KitShapes, FlatOrTooFewPointsGiveNoHull)
{
    const float flat[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0.5f, 0.5f, 0};
    for (const int count : {0, 3, 5}) {
        SCOPED_TRACE(count);
        hkStridedVertices sv;
        sv.m_vertices = flat;
        sv.m_numVertices = count;
        hkGeometry geometry;
        hkArray<hkVector4> planes;
        hkGeometryUtility::createConvexGeometry(sv, geometry, planes);
        EXPECT_EQ(0, planes.getSize());
    }
}

TEST(KitShapes, VolumeMassPropertiesOfCommonShapes)
{
    // Shared by several cases. Two of them add a reference before a ShapePtr takes the box over;
    // the wrapping shapes are handed the plain pointer. The creator's own reference is released
    // once the table is built.
    auto* unitBox = new hkpBoxShape(hkVector4(0.5f, 0.5f, 0.5f), 0.0f);
    float cubeCorners[8 * 3];
    for (int i = 0; i < 8; ++i) {
        cubeCorners[3 * i + 0] = (i & 1) ? 1.5f : 0.5f;  // a unit cube centred on (1, 0, 0)
        cubeCorners[3 * i + 1] = (i & 2) ? 0.5f : -0.5f;
        cubeCorners[3 * i + 2] = (i & 4) ? 0.5f : -0.5f;
    }
    hkStridedVertices sv;
    sv.m_vertices = cubeCorners;
    sv.m_numVertices = 8;
    // A solid box has m(a² + b²) / 12 about an axis through its centre; with mass 1 and unit sides
    // that is 2 / 12.
    const hkReal sixth = 1.0f / 6.0f;
    auto* bound = new hkpSphereShape(1.0f);
    // The expected tensors are taken about the centre of mass, so the off-centre hull and the
    // translated box keep the 1/6 of a centred cube. The sphere gives 2/5 · 5 · 2² = 8. The
    // cylinder, of radius 0.5 and length 2, gives r² / 2 = 0.125 about its axis and (3r² + 4) /
    // 12, about 0.396, across it. The box in a bounding sphere has to answer as the box; the
    // sphere itself would give 0.4.
    struct Case {
        const char* name;
        ShapePtr shape;
        hkReal mass;
        hkVector4 centre;
        hkVector4 diagonal;
    } cases[] = {
        {"unit box", ShapePtr((unitBox->addReference(), unitBox)), 1.0f, hkVector4(0, 0, 0), hkVector4(sixth, sixth, sixth)},
        {"heavy unit box", ShapePtr((unitBox->addReference(), unitBox)), 6.0f, hkVector4(0, 0, 0), hkVector4(1, 1, 1)},
        {"unit hull off centre", ShapePtr(new hkpConvexVerticesShape(sv, hkArray<hkVector4>(), 0.0f)), 1.0f, hkVector4(1, 0, 0), hkVector4(sixth, sixth, sixth)},
        {"sphere", ShapePtr(new hkpSphereShape(2.0f)), 5.0f, hkVector4(0, 0, 0), hkVector4(8, 8, 8)},
        {"translated box", ShapePtr(new hkpConvexTranslateShape(unitBox, hkVector4(0, -0.5f, 0))), 1.0f, hkVector4(0, -0.5f, 0), hkVector4(sixth, sixth, sixth)},
        {"box in a bounding sphere", ShapePtr(new hkpBvShape(bound, unitBox)), 1.0f, hkVector4(0, 0, 0), hkVector4(sixth, sixth, sixth)},
        {"cylinder along x", ShapePtr(new hkpCylinderShape(hkVector4(-1, 0, 0), hkVector4(1, 0, 0), 0.5f, 0.0f)), 1.0f, hkVector4(0, 0, 0),
         hkVector4(0.125f, (3 * 0.25f + 4) / 12, (3 * 0.25f + 4) / 12)},
    };
    unitBox->removeReference();
    bound->removeReference();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hkpRigidBodyCinfo info;
        hkpInertiaTensorComputer::setShapeVolumeMassProperties(c.shape.get(), c.mass, info);
        EXPECT_EQ(c.mass, info.m_mass);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(c.centre(i), info.m_centerOfMass(i), 1e-5f);
            EXPECT_NEAR(c.diagonal(i), info.m_inertiaTensor(i, i), 1e-4f);
            for (int j = 0; j < 3; ++j) {
                // These shapes are symmetric about the coordinate axes through their centres, so
                // the products of inertia vanish.
                if (i != j) {
                    EXPECT_NEAR(0.0f, info.m_inertiaTensor(i, j), 1e-5f);
                }
            }
        }
    }
}

TEST(KitShapes, ListOfTwoSpheresHasItsMassBetweenThem)
{
    auto* a = new hkpConvexTranslateShape(new hkpSphereShape(0.5f), hkVector4(-1, 0, 0));
    auto* b = new hkpConvexTranslateShape(new hkpSphereShape(0.5f), hkVector4(1, 0, 0));
    // The spheres were created inline, so their creator's references can be released only through
    // the wrappers that hold them.
    a->getChildShape()->removeReference();
    b->getChildShape()->removeReference();
    const hkpShape* children[] = {a, b};
    ShapePtr list(new hkpListShape(children, 2));
    a->removeReference();
    b->removeReference();
    hkpRigidBodyCinfo info;
    // The mass of 2 is shared out by volume, and equal spheres get 1 each. The centre then falls
    // at x = 0, midway between them.
    hkpInertiaTensorComputer::setShapeVolumeMassProperties(list.get(), 2.0f, info);
    EXPECT_NEAR(0.0f, info.m_centerOfMass(0), 1e-6f);
    // two unit masses each 1 away from the centre: 2/5·r² each about x, plus 1 each about y and z
    EXPECT_NEAR(2 * 0.4f * 0.25f, info.m_inertiaTensor(0, 0), 1e-5f);
    // The shift by 1 adds m · 1² for each sphere, so this comes to 2.2 against 0.2 about x.
    EXPECT_NEAR(2 * (0.4f * 0.25f + 1.0f), info.m_inertiaTensor(1, 1), 1e-5f);
}

TEST(KitShapes, DegenerateTrianglesAreRecognised)
{
    // The collinear row has three different corners, so comparing corners for equality wouldn't
    // find it. The small row has legs of 0.001, whose cross product has length 1e-6, and still has
    // to pass as proper at tolerance 1e-7.
    struct Case {
        const char* name;
        hkVector4 a, b, c;
        bool degenerate;
    } cases[] = {
        {"proper", hkVector4(0, 0, 0), hkVector4(1, 0, 0), hkVector4(0, 1, 0), false},
        {"repeated corner", hkVector4(0, 0, 0), hkVector4(0, 0, 0), hkVector4(0, 1, 0), true},
        {"collinear", hkVector4(0, 0, 0), hkVector4(1, 1, 1), hkVector4(2, 2, 2), true},
        {"small but fine", hkVector4(0, 0, 0), hkVector4(0.001f, 0, 0), hkVector4(0, 0.001f, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.degenerate, hkpTriangleUtil::isDegenerate(c.a, c.b, c.c, 1e-7f)) << c.name;
}

TEST(KitShapes, InPlaceChangesReachTheSimulation)
{
    auto* sphere = new hkpSphereShape(0.5f);
    auto* box = new hkpBoxShape(hkVector4(0.5f, 0.5f, 0.5f), 0.0f);
    auto* capsule = new hkpCapsuleShape(hkVector4(0, -0.5f, 0), hkVector4(0, 0.5f, 0), 0.25f);
    hkAabb bounds;
    sphere->getAabb(hkTransform::getIdentity(), 0, bounds);  // makes the simulation's shape
    box->getAabb(hkTransform::getIdentity(), 0, bounds);
    capsule->getAabb(hkTransform::getIdentity(), 0, bounds);
    // The changes have to come after the first getAabb calls, so that they meet a simulation shape
    // that already exists and has to follow them.
    sphere->setRadius(2.0f);
    box->setHalfExtents(hkVector4(1, 2, 3));
    // Moves the upper end alone. With radius 0.5 the top becomes 1.5 + 0.5 = 2, while the end left
    // at y = -0.5 gives a bottom of -1.
    capsule->setVertex(1, hkVector4(0, 1.5f, 0));
    capsule->setRadius(0.5f);
    sphere->getAabb(hkTransform::getIdentity(), 0, bounds);
    EXPECT_NEAR(2.0f, bounds.m_max(0), 1e-4f);
    box->getAabb(hkTransform::getIdentity(), 0, bounds);
    EXPECT_NEAR(3.0f, bounds.m_max(2), 1e-4f);
    EXPECT_NEAR(2.0f, bounds.m_max(1), 1e-4f);
    capsule->getAabb(hkTransform::getIdentity(), 0, bounds);
    EXPECT_NEAR(2.0f, bounds.m_max(1), 1e-4f);
    EXPECT_NEAR(-1.0f, bounds.m_min(1), 1e-4f);
    sphere->removeReference();
    box->removeReference();
    capsule->removeReference();
}

// Strides larger than the data have to be honoured. The 9s after each vertex and the index 7 after
// the triangle are padding: reading the vertices at 12 bytes would turn the second one into (9, 1,
// 0), and 7 lies outside the three vertices.
TEST(KitShapes, ExtendedMeshReadsSixteenAndThirtyTwoBitParts)
{
    const float vertices[] = {0, 0, 0, 9, 1, 0, 0, 9, 0, 1, 0, 9};  // stride 16 bytes
    const uint16_t small[] = {0, 1, 2, 7};                              // stride 8 bytes
    const int32_t wide[] = {2, 1, 0};
    hkpExtendedMeshShape::TrianglesSubpart a;
    a.m_vertexBase = vertices;
    a.m_vertexStriding = 16;
    a.m_numVertices = 3;
    a.m_indexBase = small;
    a.m_stridingType = hkpExtendedMeshShape::INDICES_INT16;
    a.m_indexStriding = 8;
    a.m_numTriangleShapes = 1;
    // Starts from the first part, so both use the same vertices and differ just in their indices.
    hkpExtendedMeshShape::TrianglesSubpart b = a;
    b.m_indexBase = wide;
    b.m_stridingType = hkpExtendedMeshShape::INDICES_INT32;
    b.m_indexStriding = 12;
    for (const bool storage : {false, true}) {
        SCOPED_TRACE(storage);
        // The same checks run on both mesh classes; the storage one can be handled through a
        // pointer to the plain one because it derives from it.
        ShapePtr mesh(storage ? new hkpStorageExtendedMeshShape() : new hkpExtendedMeshShape());
        auto* m = static_cast<hkpExtendedMeshShape*>(mesh.get());
        m->addTrianglesSubpart(a);
        m->addTrianglesSubpart(b);
        EXPECT_EQ(2, m->getNumChildShapes());
        hkVector4 v;
        // The arguments pick part, triangle and corner. Corner 1 of the 16-bit part is index 1,
        // the point (1, 0, 0); corner 0 of the 32-bit part is index 2, the point (0, 1, 0).
        m->getTriangleVertex(0, 0, 1, v);
        EXPECT_EQ(1.0f, v(0));
        m->getTriangleVertex(1, 0, 0, v);
        EXPECT_EQ(1.0f, v(1));
        hkAabb bounds;
        mesh->getAabb(hkTransform::getIdentity(), 0, bounds);
        EXPECT_NEAR(1.0f + hkConvexShapeDefaultRadius, bounds.m_max(0), 1e-4f);  // the mesh's radius thickens it
    }
}

} // namespace
