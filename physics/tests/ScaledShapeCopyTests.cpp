// Scaled copies of kit shapes: which sizes follow the scale, which stay
// under a scale that is not uniform, and how wrappers carry it down.
#include "physics/ScaledShapeCopy.h"

#include "hkpCompoundShapes.h"
#include "hkpConvexShapes.h"
#include "hkpMeshShapes.h"
#include "hkpPlaneShape.h"
#include "hkpRigidBody.h"
#include "hkpShapeUtilities.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using MorvekPhysics::CreateScaledShape;

TEST(ScaledShapeCopy, SphereRadiusScalesOnlyUnderAUniformScale)
{
    struct Case {
        float scale[3];
        float radius;
    };
    const Case cases[] = {{{2, 2, 2}, 1.0f}, {{2, 2, 1}, 0.5f}, {{-2, 2, 2}, 1.0f}};
    auto* sphere = new hkpSphereShape(0.5f);
    sphere->setUserData(77);
    for (const Case& c : cases) {
        const hkpShape* copy = CreateScaledShape(sphere, c.scale);
        ASSERT_NE(copy, nullptr);
        // The type is asserted before the cast below, because static_cast doesn't check what the
        // pointer really refers to.
        ASSERT_EQ(copy->getType(), HK_SHAPE_SPHERE);
        EXPECT_FLOAT_EQ(static_cast<const hkpSphereShape*>(copy)->getRadius(), c.radius);
        EXPECT_EQ(copy->getUserData(), 77u);
        // The copy arrives with a reference that belongs to the caller, so each pass drops its
        // own. The source sphere has to live until the loop ends.
        copy->removeReference();
    }
    sphere->removeReference();
}

TEST(ScaledShapeCopy, BoxTakesEachAxisAndAFlatSideBecomesThin)
{
    // Half extents are multiplied axis by axis with the sign dropped: 1 * 2 = 2 and 0.5 * |-2| =
    // 1. The flat side gives 0 * 2 = 0, which the copy raises to 0.01, so it never ends up with
    // zero thickness here.
    auto* box = new hkpBoxShape(hkVector4(1.0f, 0.5f, 0.0f), 0.0f);
    const float scale[3] = {2, -2, 2};
    const hkpShape* copy = CreateScaledShape(box, scale);
    ASSERT_NE(copy, nullptr);
    const hkVector4& h = static_cast<const hkpBoxShape*>(copy)->getHalfExtents();
    EXPECT_FLOAT_EQ(h(0), 2.0f);
    EXPECT_FLOAT_EQ(h(1), 1.0f);
    EXPECT_FLOAT_EQ(h(2), 0.01f);
    copy->removeReference();
    box->removeReference();
}

TEST(ScaledShapeCopy, CapsuleKeepsItsSizeUnderANonUniformScaleAndCylinderMirrors)
{
    // With {1, 2, 3} the capsule is still copied rather than refused, but at its old size. Vertex
    // 1 would move to y = 2 if the scale were applied to the end points, and the check wants it at
    // 1.
    auto* capsule = new hkpCapsuleShape(hkVector4(0, -1, 0), hkVector4(0, 1, 0), 0.5f);
    const float stretch[3] = {1, 2, 3};
    const hkpShape* capsuleCopy = CreateScaledShape(capsule, stretch);
    ASSERT_NE(capsuleCopy, nullptr);
    EXPECT_FLOAT_EQ(static_cast<const hkpCapsuleShape*>(capsuleCopy)->getRadius(), 0.5f);
    EXPECT_FLOAT_EQ(static_cast<const hkpCapsuleShape*>(capsuleCopy)->getVertex(1)(1), 1.0f);
    capsuleCopy->removeReference();
    capsule->removeReference();

    // The factors differ only in sign, so the cylinder does scale. Its end points take the signed
    // factor and swap sides, 1 * -1.5 = -1.5 and -1 * -1.5 = 1.5, while the radius takes the
    // magnitude, 0.3 * 1.5 = 0.45, and stays positive.
    auto* cylinder = new hkpCylinderShape(hkVector4(0, 1, 0), hkVector4(0, -1, 0), 0.3f);
    const float mirror[3] = {1.5f, -1.5f, 1.5f};
    const hkpShape* cylinderCopy = CreateScaledShape(cylinder, mirror);
    ASSERT_NE(cylinderCopy, nullptr);
    const auto* c = static_cast<const hkpCylinderShape*>(cylinderCopy);
    EXPECT_FLOAT_EQ(c->getVertex(0)(1), -1.5f);
    EXPECT_FLOAT_EQ(c->getVertex(1)(1), 1.5f);
    EXPECT_FLOAT_EQ(c->getCylinderRadius(), 0.45f);
    cylinderCopy->removeReference();
    cylinder->removeReference();
}

TEST(ScaledShapeCopy, TransformWrapperScalesItsTranslationAndMirrorsItsRotation)
{
    hkTransform t;
    // A quarter turn about y: x goes to -z, z goes to x.
    t.getRotation()(0, 0) = 0, t.getRotation()(2, 0) = -1, t.getRotation()(0, 2) = 1, t.getRotation()(2, 2) = 0;
    t.setTranslation(hkVector4(1, 2, 3));
    auto* sphere = new hkpSphereShape(1.0f);
    auto* wrapper = new hkpConvexTransformShape(sphere, t);
    // The wrapper holds its own reference to the sphere, so the creation reference can go at once
    // and releasing the wrapper later is enough.
    sphere->removeReference();
    // Mirroring z multiplies each rotation element by the signs of its row and its column. Element
    // (2, 0) becomes -1 * -1 * 1 = 1, (0, 2) becomes 1 * 1 * -1 = -1, and (1, 1) keeps its 1. Both
    // sides have to be mirrored: flipping rows alone would leave a reflection, which is no longer
    // a rotation. The translation takes the scale directly, so z goes from 3 to -3 and y stays at
    // 2.
    const float mirror[3] = {1, 1, -1};
    const hkpShape* copy = CreateScaledShape(wrapper, mirror);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getType(), HK_SHAPE_CONVEX_TRANSFORM);
    const hkTransform& out = static_cast<const hkpConvexTransformShape*>(copy)->getTransform();
    EXPECT_FLOAT_EQ(out.getTranslation()(2), -3.0f);
    EXPECT_FLOAT_EQ(out.getTranslation()(1), 2.0f);
    EXPECT_FLOAT_EQ(out.getRotation()(2, 0), 1.0f);
    EXPECT_FLOAT_EQ(out.getRotation()(0, 2), -1.0f);
    EXPECT_FLOAT_EQ(out.getRotation()(1, 1), 1.0f);
    copy->removeReference();
    wrapper->removeReference();
}

TEST(ScaledShapeCopy, UnknownShapeClassAndNoShapeGiveNothing)
{
    const float scale[3] = {2, 2, 2};
    EXPECT_EQ(CreateScaledShape(nullptr, scale), nullptr);
    // The plane is a valid shape that the copier has no case for, and it answers null just as it
    // does for a null source. The sphere copied afterwards with the same scale shows that the
    // refusal came from the shape class and not from the scale.
    auto* plane = new hkpPlaneShape(hkVector4(0, 1, 0, 0), hkVector4(0, 0, 0), hkVector4(10, 10, 10));
    EXPECT_EQ(CreateScaledShape(plane, scale), nullptr);
    auto* sphere = new hkpSphereShape(1.0f);
    const hkpShape* sphereCopy = CreateScaledShape(sphere, scale);
    ASSERT_NE(sphereCopy, nullptr);
    sphereCopy->removeReference();
    plane->removeReference();
    sphere->removeReference();
}

// The largest x among a hull's points.
float HullReachX(const hkpShape* shape)
{
    hkArray<hkVector4> points;
    // The cast is unchecked, so callers may pass nothing but a convex vertices shape.
    static_cast<const hkpConvexVerticesShape*>(shape)->getOriginalVertices(points);
    // The start value lies far below any coordinate used in these tests, so the first point
    // replaces it. A hull without points would return it unchanged.
    float reach = -1e9f;
    for (const hkVector4& p : points)
        reach = std::max(reach, p(0));
    return reach;
}

TEST(ScaledShapeCopy, HullsScaleTheirPointsExceptUnderATransformAndListsAndMeshesCarryTheScale)
{
    // Four corners of a tetrahedron, three floats each. The largest x is 1, which makes HullReachX
    // read 1 for an unscaled hull and 3 for one scaled by three.
    const float corners[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    hkStridedVertices vertices;
    vertices.m_vertices = corners;
    vertices.m_numVertices = 4;
    // The source hull is given no planes, yet the copy is expected to have four, one for each face
    // of the tetrahedron.
    hkArray<hkVector4> noPlanes;
    auto* hull = new hkpConvexVerticesShape(vertices, noPlanes, 0.2f);
    hkTransform shift;
    shift.setIdentity();
    shift.setTranslation(hkVector4(1, 0, 0));
    // Both wrappers share one hull and differ only in their kind, so any difference between the
    // two copied hulls comes from the parent and not from the points.
    auto* underTransform = new hkpTransformShape(hull, shift);
    auto* underTranslate = new hkpConvexTranslateShape(hull, hkVector4(1, 0, 0));
    const hkpShape* children[2] = {underTransform, underTranslate};
    auto* list = new hkpListShape(children, 2);
    const float scale[3] = {3, 3, 3};

    const hkpShape* copy = CreateScaledShape(list, scale);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getType(), HK_SHAPE_LIST);
    const auto* copiedList = static_cast<const hkpListShape*>(copy);
    // The copied list has to keep the order of its children, because the casts here rely on the
    // transform being first and the translate second. These child pointers are borrowed from the
    // copy and get no release of their own.
    const auto* transformCopy = static_cast<const hkpTransformShape*>(copiedList->getChildShape(0));
    const auto* translateCopy = static_cast<const hkpConvexTranslateShape*>(copiedList->getChildShape(1));
    EXPECT_EQ(HullReachX(transformCopy->getChildShape()), 1.0f);  // kept
    EXPECT_EQ(transformCopy->getTransform().getTranslation()(0), 3.0f);
    EXPECT_EQ(HullReachX(translateCopy->getChildShape()), 3.0f);  // scaled
    // The source hull's radius of 0.2 is not carried over. The copy takes the kit's default, and
    // the mesh copies further down do the same.
    EXPECT_EQ(static_cast<const hkpConvexShape*>(translateCopy->getChildShape())->getRadius(), hkConvexShapeDefaultRadius);
    EXPECT_EQ(static_cast<const hkpConvexVerticesShape*>(translateCopy->getChildShape())->getPlaneEquations().getSize(), 4);
    copy->removeReference();

    auto* mesh = new hkpSimpleMeshShape(0.3f);
    mesh->m_vertices.pushBack(hkVector4(1, 0, 0));
    mesh->m_vertices.pushBack(hkVector4(0, 1, 0));
    mesh->m_vertices.pushBack(hkVector4(0, 0, 1));
    mesh->m_triangles.pushBack(hkpSimpleMeshShape::Triangle{0, 1, 2});
    // A mesh accepts a scale that is not uniform, since every vertex can take its own axis factor:
    // x goes from 1 to 2. Triangles hold vertex indices and therefore need no scaling.
    const float stretch[3] = {2, 1, 1};
    const hkpShape* meshCopy = CreateScaledShape(mesh, stretch);
    ASSERT_NE(meshCopy, nullptr);
    const auto* copiedMesh = static_cast<const hkpSimpleMeshShape*>(meshCopy);
    EXPECT_EQ(copiedMesh->m_vertices[0](0), 2.0f);
    EXPECT_EQ(copiedMesh->m_triangles.getSize(), 1);
    EXPECT_EQ(copiedMesh->m_radius, hkConvexShapeDefaultRadius);
    meshCopy->removeReference();

    // A list over a shape the copier does not know gives nothing.
    auto* plane = new hkpPlaneShape(hkVector4(0, 1, 0, 0), hkVector4(0, 0, 0), hkVector4(10, 10, 10));
    // The hull comes first and can be copied, so this list fails only at its second child. The
    // whole result is then null, not a shorter list.
    const hkpShape* mixed[2] = {hull, plane};
    auto* mixedList = new hkpListShape(mixed, 2);
    EXPECT_EQ(CreateScaledShape(mixedList, scale), nullptr);

    // Every source still holds its creation reference here, so one release each balances the news
    // above.
    for (const hkpShape* s : std::initializer_list<const hkpShape*>{mixedList, plane, mesh, list, underTranslate,
                                                                     underTransform, hull})
        s->removeReference();
}

TEST(ScaledShapeCopy, APartedMeshCopiesEveryPartWithItsOwnArraysScaled)
{
    std::vector<float> points = {0, 0, 0, 1, 0, 0, 0, 0, 1};  // 12-byte strides
    const uint16_t indices[3] = {0, 1, 2};
    hkpExtendedMeshShape::TrianglesSubpart triangles;
    triangles.m_vertexBase = points.data();
    triangles.m_vertexStriding = 12;
    triangles.m_numVertices = 3;
    triangles.m_indexBase = indices;
    triangles.m_stridingType = hkpExtendedMeshShape::INDICES_INT16;
    // One triangle takes three 16-bit indices, so the step from one triangle to the next is 3 * 2
    // = 6 bytes.
    triangles.m_indexStriding = 6;
    triangles.m_numTriangleShapes = 1;
    auto* mesh = new hkpExtendedMeshShape(0.2f);
    mesh->addTrianglesSubpart(triangles);
    hkpExtendedMeshShape::ShapesSubpart shapes;
    auto* ball = new hkpSphereShape(0.5f);
    shapes.m_childShapes.pushBack(ball);
    shapes.m_transform.setIdentity();
    shapes.m_transform.setTranslation(hkVector4(0, 2, 0));
    mesh->addShapesSubpart(shapes);
    // From here on the ball is kept by the subpart, and the copier reaches it only through the
    // mesh.
    ball->removeReference();

    const float scale[3] = {2, 2, 2};
    const hkpShape* copy = CreateScaledShape(mesh, scale);
    ASSERT_NE(copy, nullptr);
    // Assigning the same count overwrites the values in place. A copy that still pointed into this
    // array would read 99 for the corner below instead of 1 * 2 = 2.
    points.assign(points.size(), 99.0f);  // the copy keeps its own vertices
    const auto* copied = static_cast<const hkpExtendedMeshShape*>(copy);
    ASSERT_EQ(copied->getNumTrianglesSubparts(), 1);
    hkVector4 corner;
    // The arguments pick subpart 0, triangle 0 and corner 1, which is the source point (1, 0, 0).
    copied->getTriangleVertex(0, 0, 1, corner);
    EXPECT_EQ(corner(0), 2.0f);
    EXPECT_EQ(copied->getTriangleIndex(0, 0, 2), 2);
    EXPECT_EQ(copied->getRadius(), hkConvexShapeDefaultRadius);
    ASSERT_EQ(copied->getNumShapesSubparts(), 1);
    // The scale reaches both levels of a shapes part: its offset goes from 2 to 4, and the ball
    // inside it grows from 0.5 to 1.
    const hkpExtendedMeshShape::ShapesSubpart& part = copied->getShapesSubpartAt(0);
    EXPECT_EQ(part.m_transform.getTranslation()(1), 4.0f);
    EXPECT_EQ(static_cast<const hkpSphereShape*>(part.m_childShapes[0])->getRadius(), 1.0f);
    copy->removeReference();
    mesh->removeReference();
}

TEST(ScaledShapeCopy, ScaledBodyKeepsItsMassAndPlaceAroundTheBiggerShape)
{
    auto* box = new hkpBoxShape(hkVector4(0.5f, 0.5f, 0.5f), 0.0f);
    hkpRigidBodyCinfo info;
    info.m_shape = box;
    info.m_position = hkVector4(1, 2, 3);
    info.m_friction = 0.9f;
    // The mass of 5 is set for the unscaled box. Keeping the density instead would make the copy 2
    // * 2 * 2 = 8 times heavier, and the mass check below rules that out.
    hkpInertiaTensorComputer::setShapeVolumeMassProperties(box, 5.0f, info);
    auto* body = new hkpRigidBody(info);
    box->removeReference();

    const float scale[3] = {2, 2, 2};
    hkpRigidBody* copy = MorvekPhysics::CreateScaledRigidBody(body, scale);
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getMass(), 5.0f);
    EXPECT_FLOAT_EQ(copy->getPosition()(2), 3.0f);
    EXPECT_FLOAT_EQ(copy->getFriction(), 0.9f);
    EXPECT_FLOAT_EQ(static_cast<const hkpBoxShape*>(copy->getShape())->getHalfExtents()(0), 1.0f);
    // A box's inertia grows with mass times the square of its size, so doubling every side at
    // equal mass gives a factor of 4. Had the mass grown with the volume, the factor would be 32,
    // far above the upper bound.
    hkMatrix3 before, after;
    body->getInertiaLocal(before);
    copy->getInertiaLocal(after);
    // Same mass, twice the size, and the copy's convex radius rounds it out a little further.
    EXPECT_GE(after(0, 0), before(0, 0) * 4.0f);
    EXPECT_LT(after(0, 0), before(0, 0) * 4.5f);
    copy->removeReference();

    auto* plane = new hkpPlaneShape(hkVector4(0, 1, 0, 0), hkVector4(0, 0, 0), hkVector4(10, 10, 10));
    hkpRigidBodyCinfo fixedInfo;
    // The scale is the one that worked for the box, so the null answer comes from the plane: a
    // body whose shape can't be copied gives no body at all.
    fixedInfo.m_shape = plane;
    fixedInfo.m_motionType = hkpMotion::MOTION_FIXED;
    auto* ground = new hkpRigidBody(fixedInfo);
    plane->removeReference();
    EXPECT_EQ(MorvekPhysics::CreateScaledRigidBody(ground, scale), nullptr);
    EXPECT_EQ(MorvekPhysics::CreateScaledRigidBody(nullptr, scale), nullptr);
    ground->removeReference();
    body->removeReference();
}

} // namespace
