// Bodies the world makes from shape records: the wrapper a record's
// placement asks for, the kit shape under it, the motion type, quality and
// mass of fixed and dynamic bodies, and the world they end up in.
#include "PhysicsTestSupport.h"

#include "physics/MorvekPhysicsCollisionFilter.h"

#include "hkpWorld.h"

#include <cmath>

namespace {

using MorvekPhysics::BoxShapeDesc;
using MorvekPhysics::CylinderShapeDesc;
using MorvekPhysics::SphereShapeDesc;
using VintraMath::Mat44;
using VintraMath::Vec4;

// Null for a null entity as well as for one of another class, since dynamic_cast passes null
// through; the callers' ASSERT_NE therefore also catches a body that was never made.
const hkpRigidBody* BodyOf(MorvekPhysicsEntity_Base* entity)
{
    auto* havok = dynamic_cast<MorvekPhysicsEntity_Havok*>(entity);
    return havok ? havok->GetRigidBody() : nullptr;
}

class BodyCreationTest : public PhysicsFixture {};

struct PlacementCase {
    const char* name;
    Mat44 local;
    hkpShapeType rootType;
};

// Starts from the default identity and fills the fourth row, where the kit keeps translations.
Mat44 Translated(float x, float y, float z)
{
    Mat44 m;
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

// Sends x to -z and z to x and leaves y alone. The turn is not symmetric, so a rotation transposed
// on its way into or out of the engine shows up as a change of sign.
Mat44 QuarterTurnAboutY()
{
    Mat44 m;
    m.m[0][0] = 0.0f, m.m[0][2] = -1.0f;
    m.m[2][0] = 1.0f, m.m[2][2] = 0.0f;
    return m;
}

// Off by half of kIdentityTolerance (0.00001) in one rotation element, which must still count as
// the identity.
Mat44 NearlyIdentity()
{
    Mat44 m;
    m.m[1][2] = 0.000005f;
    return m;
}

// Runs one sphere record through each outcome of PlaceConvex and checks the root shape's type,
// then that the sphere and the placement's numbers survived inside the wrapper.
TEST_F(BodyCreationTest, SpherePlacementPicksNoWrapperATranslationOrATransform)
{
    const PlacementCase cases[] = {
        {"identity", Mat44(), HK_SHAPE_SPHERE},
        {"within tolerance", NearlyIdentity(), HK_SHAPE_SPHERE},
        {"translated", Translated(0.0f, 1.0f, 0.0f), HK_SHAPE_CONVEX_TRANSLATE},
        {"rotated", QuarterTurnAboutY(), HK_SHAPE_CONVEX_TRANSFORM},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        SphereShapeDesc desc;
        desc.local = c.local;
        desc.radius = 0.5f;
        MorvekPhysicsEntity_Base* entity = world->CreateSphereBody(true, desc, Vec4(0.0f, 0.0f, 0.0f, 0.0f));
        const hkpRigidBody* body = BodyOf(entity);
        ASSERT_NE(body, nullptr);
        const hkpShape* root = body->getShape();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getType(), c.rootType);
        if (c.rootType == HK_SHAPE_CONVEX_TRANSLATE) {
            const auto* translate = static_cast<const hkpConvexTranslateShape*>(root);
            EXPECT_EQ(translate->getChildShape()->getType(), HK_SHAPE_SPHERE);
            EXPECT_FLOAT_EQ(translate->getTranslation()(1), 1.0f);
            EXPECT_FLOAT_EQ(translate->getTranslation()(0), 0.0f);
        }
        if (c.rootType == HK_SHAPE_CONVEX_TRANSFORM) {
            const auto* transform = static_cast<const hkpConvexTransformShape*>(root);
            EXPECT_EQ(transform->getChildShape()->getType(), HK_SHAPE_SPHERE);
            // The engine's row (0, 0, -1) is the image of x: the kit's first column.
            EXPECT_FLOAT_EQ(transform->getTransform().getRotation()(2, 0), -1.0f);
            // The other half of the turn: the engine's row (1, 0, 0) is the image of z and becomes
            // the kit's third column. Checking both signs tells the rotation from its transpose.
            EXPECT_FLOAT_EQ(transform->getTransform().getRotation()(0, 2), 1.0f);
        }
        if (c.rootType == HK_SHAPE_SPHERE) {
            EXPECT_FLOAT_EQ(static_cast<const hkpSphereShape*>(root)->getRadius(), 0.5f);
        }
        delete entity;
    }
}

// Makes the same box fixed and then dynamic. The checks before the branch hold for both kinds; the
// branch holds what the flag decides.
TEST_F(BodyCreationTest, FixedAndDynamicBodiesTakeTheirMotionQualityAndMass)
{
    for (bool fixed : {true, false}) {
        SCOPED_TRACE(fixed ? "fixed" : "dynamic");
        BoxShapeDesc desc;
        // Three different extents, so that a swapped axis cannot pass unnoticed.
        desc.halfExtents = {0.5f, 1.0f, 0.25f};
        MorvekPhysicsEntity_Base* entity = world->CreateBoxBody(fixed, desc, Vec4(1.0f, 2.0f, 3.0f, 0.0f));
        auto* havok = dynamic_cast<MorvekPhysicsEntity_Havok*>(entity);
        ASSERT_NE(havok, nullptr);
        const hkpRigidBody* body = havok->GetRigidBody();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->getShape()->getType(), HK_SHAPE_BOX);
        const auto* box = static_cast<const hkpBoxShape*>(body->getShape());
        EXPECT_FLOAT_EQ(box->getHalfExtents()(1), 1.0f);
        // Boxes are made without the rounding radius of 0.05 that hulls, cylinders and meshes get.
        EXPECT_FLOAT_EQ(box->getRadius(), 0.0f);
        EXPECT_FLOAT_EQ(body->getPosition()(0), 1.0f);
        EXPECT_FLOAT_EQ(body->getPosition()(2), 3.0f);
        // Two levels must agree: the entity knows the physics world that made it, and the kit body
        // sits in that world's Havok world.
        EXPECT_EQ(havok->GetWorld(), world);
        EXPECT_EQ(body->getWorld(), world->GetHavokWorld());
        EXPECT_EQ(havok->GetCollisionFlags(), 0x13ffu);
        if (fixed) {
            EXPECT_EQ(body->getMotionType(), hkpMotion::MOTION_FIXED);
            // A fixed body carries the keyframed quality although its motion type is fixed, so the
            // two have to be checked apart.
            EXPECT_EQ(body->getQualityType(), HK_COLLIDABLE_QUALITY_KEYFRAMED);
            EXPECT_TRUE(havok->IsFixed());
            // A body made fixed refuses to become dynamic later.
            EXPECT_FALSE(havok->MakeDynamic());
        } else {
            EXPECT_EQ(body->getMotionType(), hkpMotion::MOTION_DYNAMIC);
            EXPECT_EQ(int(body->getQualityType()), int(world->GetLoadedBodyQuality()));
            EXPECT_TRUE(havok->IsDynamic());
            // Nothing here sets a mass, so 1 is what a dynamic body gets by default.
            EXPECT_FLOAT_EQ(body->getMass(), 1.0f);
        }
        delete entity;
    }
}

// Checks that a long thin box gets a low limit on its spin while other boxes keep a high one. Only
// dynamic bodies are made here.
TEST_F(BodyCreationTest, ThinDynamicBoxSpinsNoFasterThanFour)
{
    struct Case {
        const char* name;
        MorvekPhysics::Vec3 halfExtents;
        bool limited;
    };
    // The rod is thin on two axes, so its inertia about the long one is tiny beside the others:
    // for mass 1 about 0.0017 against 1.33. The plank is thin on one axis only and has no such
    // weak axis (about 1.33, 2.67 and 1.33), and the cube is even all round.
    const Case cases[] = {
        {"rod", {0.05f, 0.05f, 2.0f}, true},
        {"plank", {2.0f, 0.05f, 2.0f}, false},
        {"cube", {0.5f, 0.5f, 0.5f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxShapeDesc desc;
        desc.halfExtents = c.halfExtents;
        MorvekPhysicsEntity_Base* entity = world->CreateBoxBody(false, desc, Vec4(0.0f, 0.0f, 0.0f, 0.0f));
        const hkpRigidBody* body = BodyOf(entity);
        ASSERT_NE(body, nullptr);
        // The wide margin accepts 3.5 to 4.5; the boxes without the limit must lie well clear of
        // it, above 10.
        if (c.limited)
            EXPECT_NEAR(body->getMaxAngularVelocity(), 4.0f, 0.5f);
        else
            EXPECT_GT(body->getMaxAngularVelocity(), 10.0f);
        delete entity;
    }
}

// The offset belongs to the translate wrapper, so the cylinder under it must keep its ends exactly
// as the record gave them, end1 first.
TEST_F(BodyCreationTest, CylinderKeepsItsEndsRadiusAndRoundedEdges)
{
    CylinderShapeDesc desc;
    desc.radius = 0.3f;
    desc.end1 = {0.0f, 1.0f, 0.0f};
    desc.end2 = {0.0f, -1.0f, 0.0f};
    desc.local = Translated(2.0f, 0.0f, 0.0f);
    MorvekPhysicsEntity_Base* entity = world->CreateCylinderBody(false, desc, Vec4(0.0f, 5.0f, 0.0f, 0.0f));
    const hkpRigidBody* body = BodyOf(entity);
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->getShape()->getType(), HK_SHAPE_CONVEX_TRANSLATE);
    const auto* child = static_cast<const hkpConvexTranslateShape*>(body->getShape())->getChildShape();
    ASSERT_EQ(child->getType(), HK_SHAPE_CYLINDER);
    const auto* cylinder = static_cast<const hkpCylinderShape*>(child);
    EXPECT_FLOAT_EQ(cylinder->getCylinderRadius(), 0.3f);
    // A separate value from the cylinder's own radius of 0.3: this is the convex radius that
    // rounds the edges, kConvexRadius.
    EXPECT_FLOAT_EQ(cylinder->getRadius(), 0.05f);
    EXPECT_FLOAT_EQ(cylinder->getVertex(0)(1), 1.0f);
    EXPECT_FLOAT_EQ(cylinder->getVertex(1)(1), -1.0f);
    delete entity;
}

TEST_F(BodyCreationTest, CreatedBodyFallsAndLandsOnAFixedBox)
{
    BoxShapeDesc floor;
    floor.halfExtents = {5.0f, 0.5f, 5.0f};
    // Half a unit thick each way around y = -0.5, so the top face lies at y = 0.
    MorvekPhysicsEntity_Base* ground = world->CreateBoxBody(true, floor, Vec4(0.0f, -0.5f, 0.0f, 0.0f));
    SphereShapeDesc ball;
    ball.radius = 0.5f;
    MorvekPhysicsEntity_Base* entity = world->CreateSphereBody(false, ball, Vec4(0.0f, 3.0f, 0.0f, 0.0f));
    const hkpRigidBody* body = BodyOf(entity);
    ASSERT_NE(body, nullptr);
    // Four seconds of simulated time, enough for the short drop and for the ball to come to rest.
    for (int i = 0; i < 240; ++i)
        world->Step(1.0f / 60.0f, false);
    // At rest the centre stands one radius above the floor's top: 0 + 0.5. The margin leaves room
    // for the solver's contact tolerance.
    EXPECT_NEAR(body->getPosition()(1), 0.5f, 0.1f);
    delete entity;
    delete ground;
}

// Makes bodies from records and reads them back into fresh ones. The kind read back is the type of
// the root shape, so a placed sphere reports its wrapper, while the radius comes from the sphere
// beneath.
TEST_F(BodyCreationTest, ShapesReadBackIntoTheirRecordsWithKindAndPlacement)
{
    SphereShapeDesc sphere;
    sphere.local = Translated(0.0f, 1.0f, 0.0f);
    sphere.radius = 0.75f;
    auto* ball = dynamic_cast<MorvekPhysicsEntity_Havok*>(world->CreateSphereBody(true, sphere, Vec4(0, 0, 0, 0)));
    ASSERT_NE(ball, nullptr);
    SphereShapeDesc sphereOut;
    ASSERT_TRUE(ball->GetSphereInfo(sphereOut));
    EXPECT_EQ(sphereOut.kind, HK_SHAPE_CONVEX_TRANSLATE);
    EXPECT_FLOAT_EQ(sphereOut.radius, 0.75f);
    EXPECT_FLOAT_EQ(sphereOut.local.m[3][1], 1.0f);

    // Asking for another kind answers false but still says what the root is.
    BoxShapeDesc wrongKind;
    EXPECT_FALSE(ball->GetBoxInfo(wrongKind));
    EXPECT_EQ(wrongKind.kind, HK_SHAPE_CONVEX_TRANSLATE);
    CylinderShapeDesc wrongCylinder;
    EXPECT_FALSE(ball->GetCylinderInfo(wrongCylinder));

    // Without a placement the sphere is its own root, so the kind left behind by the refused box
    // read is the bare shape's and not a wrapper's.
    SphereShapeDesc plain;
    plain.radius = 0.5f;
    auto* plainBall = dynamic_cast<MorvekPhysicsEntity_Havok*>(world->CreateSphereBody(true, plain, Vec4(0, 0, 0, 0)));
    ASSERT_NE(plainBall, nullptr);
    BoxShapeDesc notABox;
    EXPECT_FALSE(plainBall->GetBoxInfo(notABox));
    EXPECT_EQ(notABox.kind, 2);

    BoxShapeDesc box;
    box.local = QuarterTurnAboutY();
    // Rotation and translation together, so the transform wrapper has to bring back both.
    box.local.m[3][0] = 3.0f;
    box.halfExtents = {1.0f, 2.0f, 3.0f};
    auto* crate = dynamic_cast<MorvekPhysicsEntity_Havok*>(world->CreateBoxBody(false, box, Vec4(0, 0, 0, 0)));
    ASSERT_NE(crate, nullptr);
    BoxShapeDesc boxOut;
    ASSERT_TRUE(crate->GetBoxInfo(boxOut));
    EXPECT_EQ(boxOut.kind, HK_SHAPE_CONVEX_TRANSFORM);
    EXPECT_FLOAT_EQ(boxOut.halfExtents.z, 3.0f);
    // Compares the whole matrix, because the rotation is turned from rows into columns on the way
    // in and back again on the way out; a single missed turn would flip the sign of the elements
    // at 0,2 and 2,0.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(boxOut.local.m[r][c], box.local.m[r][c], 1e-6f) << r << "," << c;

    CylinderShapeDesc cylinder;
    cylinder.radius = 0.3f;
    cylinder.end1 = {0.0f, 1.0f, 0.0f};
    cylinder.end2 = {0.0f, -1.0f, 0.0f};
    auto* post = dynamic_cast<MorvekPhysicsEntity_Havok*>(world->CreateCylinderBody(true, cylinder, Vec4(0, 0, 0, 0)));
    ASSERT_NE(post, nullptr);
    CylinderShapeDesc cylinderOut;
    ASSERT_TRUE(post->GetCylinderInfo(cylinderOut));
    EXPECT_EQ(cylinderOut.kind, HK_SHAPE_CYLINDER);
    EXPECT_FLOAT_EQ(cylinderOut.radius, 0.3f);
    EXPECT_FLOAT_EQ(cylinderOut.end1.y, 1.0f);
    EXPECT_FLOAT_EQ(cylinderOut.end2.y, -1.0f);

    delete post;
    delete crate;
    delete plainBall;
    delete ball;
}

// With no body there is no root shape to name, so each read fails and, unlike a read of the wrong
// kind, leaves the kind at 0.
TEST_F(BodyCreationTest, AnEntityWithoutABodyReadsNoShape)
{
    MorvekPhysicsEntity_Havok entity;
    SphereShapeDesc sphere;
    BoxShapeDesc box;
    CylinderShapeDesc cylinder;
    EXPECT_FALSE(entity.GetSphereInfo(sphere));
    EXPECT_FALSE(entity.GetBoxInfo(box));
    EXPECT_FALSE(entity.GetCylinderInfo(cylinder));
    EXPECT_EQ(sphere.kind, 0);
}

// Each setter has to reach through the wrapper to the shape inside, and refuses a shape of another
// kind.
TEST_F(BodyCreationTest, SphereAndBoxChangeInPlaceThroughTheirWrappers)
{
    SphereShapeDesc sphere;
    sphere.local = Translated(0.0f, 1.0f, 0.0f);
    sphere.radius = 0.5f;
    auto* ball = dynamic_cast<MorvekPhysicsEntity_Havok*>(world->CreateSphereBody(true, sphere, Vec4(0, 0, 0, 0)));
    ASSERT_NE(ball, nullptr);
    EXPECT_TRUE(ball->SetSphereRadius(2.0f));
    EXPECT_FALSE(ball->SetBoxHalfExtents(Vec4(1, 1, 1, 0)));
    SphereShapeDesc sphereOut;
    // Read after the refused box change as well, so this also shows that the refusal left the
    // sphere's new radius alone.
    ASSERT_TRUE(ball->GetSphereInfo(sphereOut));
    EXPECT_FLOAT_EQ(sphereOut.radius, 2.0f);

    BoxShapeDesc box;
    box.local = QuarterTurnAboutY();
    box.halfExtents = {1.0f, 1.0f, 1.0f};
    auto* crate = dynamic_cast<MorvekPhysicsEntity_Havok*>(world->CreateBoxBody(true, box, Vec4(0, 0, 0, 0)));
    ASSERT_NE(crate, nullptr);
    // Values that differ from each other and, on every axis, from the starting 1, so an axis left
    // unchanged or swapped would show.
    EXPECT_TRUE(crate->SetBoxHalfExtents(Vec4(0.5f, 2.0f, 3.0f, 0.0f)));
    EXPECT_FALSE(crate->SetSphereRadius(1.0f));
    BoxShapeDesc boxOut;
    ASSERT_TRUE(crate->GetBoxInfo(boxOut));
    EXPECT_FLOAT_EQ(boxOut.halfExtents.x, 0.5f);
    EXPECT_FLOAT_EQ(boxOut.halfExtents.z, 3.0f);

    MorvekPhysicsEntity_Havok bodiless;
    EXPECT_FALSE(bodiless.SetSphereRadius(1.0f));
    delete crate;
    delete ball;
}

// Follows one capsule from its record through a read, a change of ends and radius, and a second
// read, all behind a translate wrapper.
TEST_F(BodyCreationTest, CapsuleIsMadeReadBackAndReshapedInPlace)
{
    MorvekPhysics::CapsuleShapeDesc capsule;
    capsule.local = Translated(0.0f, 0.5f, 0.0f);
    capsule.radius = 0.4f;
    capsule.end1 = {0.0f, -1.0f, 0.0f};
    capsule.end2 = {0.0f, 1.0f, 0.0f};
    auto* pill = dynamic_cast<MorvekPhysicsEntity_Havok*>(world->CreateCapsuleBody(false, capsule, Vec4(0, 2, 0, 0)));
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->GetRigidBody()->getShape()->getType(), HK_SHAPE_CONVEX_TRANSLATE);
    MorvekPhysics::CapsuleShapeDesc out;
    ASSERT_TRUE(pill->GetCapsuleInfo(out));
    EXPECT_FLOAT_EQ(out.radius, 0.4f);
    EXPECT_FLOAT_EQ(out.end2.y, 1.0f);
    EXPECT_FLOAT_EQ(out.local.m[3][1], 0.5f);

    ASSERT_TRUE(pill->SetCapsuleShape(Vec4(0, -2, 0, 0), Vec4(0, 2, 0, 0), 0.25f));
    // Reads into the same record again: the old 0.4 and the ends at -1 and 1 must be overwritten
    // by the new values.
    ASSERT_TRUE(pill->GetCapsuleInfo(out));
    EXPECT_FLOAT_EQ(out.radius, 0.25f);
    EXPECT_FLOAT_EQ(out.end1.y, -2.0f);
    EXPECT_FLOAT_EQ(out.end2.y, 2.0f);
    EXPECT_FALSE(pill->SetSphereRadius(1.0f));
    SphereShapeDesc notASphere;
    EXPECT_FALSE(pill->GetSphereInfo(notASphere));
    EXPECT_EQ(notASphere.kind, HK_SHAPE_CONVEX_TRANSLATE);
    delete pill;
}

TEST_F(BodyCreationTest, TetrahedronHullGetsItsOutwardFacesAndTooFewVerticesMakeNoBody)
{
    // The corners a, b, c, d are the origin and one unit along x, y and z.
    const float tetrahedron[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    MorvekPhysics::ConvexMeshShapeDesc desc;
    desc.vertexCount = 4;
    desc.vertices = tetrahedron;
    desc.computePlanes = true;
    auto* hullBody = dynamic_cast<MorvekPhysicsEntity_Havok*>(world->CreateConvexBody(true, desc, Vec4(0, 0, 0, 0)));
    ASSERT_NE(hullBody, nullptr);
    const hkpShape* root = hullBody->GetRigidBody()->getShape();
    ASSERT_EQ(root->getType(), HK_SHAPE_CONVEX_VERTICES);
    const hkArray<hkVector4>& planes = static_cast<const hkpConvexVerticesShape*>(root)->getPlaneEquations();
    ASSERT_EQ(planes.getSize(), 4);
    const float k = 1.0f / std::sqrt(3.0f);
    // In the face order of TetrahedronPlanes: x = 0, z = 0, y = 0 and the slanted face. The last
    // has normal (1, 1, 1) / sqrt(3) and passes through d = (0, 0, 1), so its distance is -k,
    // about -0.577.
    const float expected[4][4] = {{-1, 0, 0, 0}, {0, 0, -1, 0}, {0, -1, 0, 0}, {k, k, k, -k}};
    for (int p = 0; p < 4; ++p) {
        for (int e = 0; e < 4; ++e)
            EXPECT_NEAR(planes[p](e), expected[p][e], 1e-6f) << "plane " << p << " element " << e;
        // No vertex may lie in front of a face. The origin, for one, gives -k on the slanted face
        // and 0 on the other three.
        for (int v = 0; v < 4; ++v) {
            const float* x = tetrahedron + 3 * v;
            EXPECT_LE(planes[p](0) * x[0] + planes[p](1) * x[1] + planes[p](2) * x[2] + planes[p](3), 1e-6f);
        }
    }
    delete hullBody;

    // Without the request the hull is still made from its vertices, with an empty plane list.
    desc.computePlanes = false;
    auto* noPlanes = dynamic_cast<MorvekPhysicsEntity_Havok*>(world->CreateConvexBody(false, desc, Vec4(0, 0, 0, 0)));
    ASSERT_NE(noPlanes, nullptr);
    EXPECT_EQ(static_cast<const hkpConvexVerticesShape*>(noPlanes->GetRigidBody()->getShape())->getPlaneEquations().getSize(), 0);
    delete noPlanes;

    // Counted before the refused attempts, to show that a failed creation leaves no entity behind
    // in the registry.
    const size_t before = MorvekPhysicsRegistry::Get().entities.size();
    // All below the minimum of 3, the negative count included. The vertex pointer stays valid, so
    // it is the count alone that gets the record refused.
    for (int count : {2, 0, -1}) {
        SCOPED_TRACE(count);
        desc.vertexCount = count;
        EXPECT_EQ(world->CreateConvexBody(true, desc, Vec4(0, 0, 0, 0)), nullptr);
    }
    EXPECT_EQ(MorvekPhysicsRegistry::Get().entities.size(), before);
}

} // namespace
