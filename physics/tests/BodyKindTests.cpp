// Plane, mesh, compound and hull bodies, their records read back, batch
// updates, scaled clones and the transform conversions.
#include "physics/ScaledShapeCopy.h"
#include "physics/tests/PhysicsTestSupport.h"

#include "hkpCompoundShapes.h"
#include "hkpMeshShapes.h"
#include "hkpPlaneShape.h"
#include "hkpWorld.h"

#include <cmath>

using namespace MorvekPhysics;
using VintraMath::Mat44;
using VintraMath::Vec4;

namespace {

// The create calls return the base type. The cast gives null both for a null entity and for one of
// another class, so one null check on the result covers a failed create and an unexpected kind of
// entity.
MorvekPhysicsEntity_Havok* Kit(MorvekPhysicsEntity_Base* entity)
{
    return dynamic_cast<MorvekPhysicsEntity_Havok*>(entity);
}

// Counts the entities made and destroyed while it listens.
struct EntityCount : MorvekPhysicsEntityListener {
    int created = 0, destroyed = 0;
    void EntityCreated(MorvekPhysicsEntity_Base*) override { ++created; }
    void EntityDestroyed(MorvekPhysicsEntity_Base*) override { ++destroyed; }
};

class BodyKindTest : public PhysicsFixture {
protected:
    // A unit square of two triangles in the plane y = 0.
    const float square[12] = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1};
    const int32_t squareTriangles[6] = {0, 1, 2, 0, 2, 3};
    // A cube's corners.
    const float cube[24] = {-1, -1, -1, 1, -1, -1, -1, 1, -1, 1, 1, -1, -1, -1, 1, 1, -1, 1, -1, 1, 1, 1, 1, 1};

    // The record only borrows the fixture's arrays, so FreeArrays must not be called on it. A
    // count of 1 uses just the first triangle, 0 1 2. A caller may point triangles at its own
    // indices and keep the four vertices.
    MeshShapeDesc Square(int triangleCount) const
    {
        MeshShapeDesc mesh;
        mesh.vertexCount = 4;
        mesh.vertices = square;
        mesh.triangleCount = triangleCount;
        mesh.triangles = squareTriangles;
        return mesh;
    }
};

TEST_F(BodyKindTest, AMeshKeepsItsUsableTrianglesUnderATreeAndNoneMakesNoBody)
{
    EntityCount count;
    ASSERT_TRUE(manager->AddEntityListener(&count));
    MorvekPhysicsEntity_Havok* floor = Kit(world->CreateMeshBody(true, Square(2), Vec4(0, 0, 0)));
    ASSERT_NE(floor, nullptr);
    // The body's outer shape is the tree and the mesh sits beneath it, so code that wants the
    // triangles has to look through the tree first.
    EXPECT_EQ(floor->GetRigidBody()->getShape()->getType(), HK_SHAPE_MOPP);
    EXPECT_EQ(count.created, 1);
    EXPECT_FALSE(floor->HasDegenerateTriangles());

    struct Case {
        const char* what;
        int32_t triangle[3];
    };
    // Valid indices run from 0 to 3 here. 4 is the first one past the end, -1 catches a check made
    // only against the upper bound, and 0 1 1 has good indices but no area. Each is the only
    // triangle of its mesh, so refusing it leaves nothing to build.
    const Case refused[] = {
        {"an index equal to the vertex count", {0, 1, 4}},
        {"a negative index", {-1, 1, 2}},
        {"a repeated index", {0, 1, 1}},
    };
    for (const Case& c : refused) {
        count.created = count.destroyed = 0;
        MeshShapeDesc mesh = Square(1);
        mesh.triangles = c.triangle;
        EXPECT_EQ(world->CreateMeshBody(true, mesh, Vec4(0, 0, 0)), nullptr) << c.what;
        // The entity is announced before its triangles turn out to be unusable, and is then
        // destroyed, so a listener sees a matched pair although the caller gets null. A listener
        // that stores the pointer has to drop it on the second call.
        EXPECT_EQ(count.created, 1) << c.what;
        EXPECT_EQ(count.destroyed, 1) << c.what;
    }
    // Three points on a line make a degenerate triangle.
    const float line[9] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    const int32_t one[3] = {0, 1, 2};
    MeshShapeDesc thin;
    thin.vertexCount = 3, thin.vertices = line, thin.triangleCount = 1, thin.triangles = one;
    EXPECT_EQ(world->CreateMeshBody(true, thin, Vec4(0, 0, 0)), nullptr);
    EXPECT_TRUE(manager->RemoveEntityListener(&count));

    // A falling box stops on the mesh.
    MorvekPhysicsEntity_Havok* box = Cube(hkpMotion::MOTION_DYNAMIC, 1.0f, 0.2f, 0.5f);
    // The square's two triangles share the edge from (0, 0, 0) to (1, 0, 1), and this point is
    // right above its middle, so the box has to rest on both triangles at once.
    box->GetRigidBody()->setPosition(hkVector4(0.5f, 1.0f, 0.5f));
    ASSERT_TRUE(world->AddEntity(box));
    box->GetRigidBody()->activate();
    for (int i = 0; i < 120; ++i)
        world->Step(1.0f / 60.0f, true);
    // The mesh lies at y = 0, so a resting box has its centre one half extent, 0.2, above it. A
    // box that had fallen through would be below zero after these two seconds.
    EXPECT_NEAR(box->GetRigidBody()->getPosition()(1), 0.2f, 0.08f);
}

TEST_F(BodyKindTest, MeshesReadBackTheirVerticesAndTriangles)
{
    MorvekPhysicsEntity_Havok* floor = Kit(world->CreateMeshBody(true, Square(2), Vec4(0, 0, 0)));
    MeshShapeDesc out;
    ASSERT_TRUE(floor->GetMeshInfo(out));
    EXPECT_EQ(out.kind, HK_SHAPE_MOPP);
    ASSERT_EQ(out.vertexCount, 4);
    ASSERT_EQ(out.triangleCount, 2);
    // Vertices come back packed, three floats each, so element 6 is the x of vertex 2, which is
    // (1, 0, 1). Element 5 of the triangles is the last index of the second one, 0 2 3.
    EXPECT_EQ(out.vertices[6], 1.0f);
    EXPECT_EQ(out.triangles[5], 3);
    // The read back fills the record with arrays that the caller has to free.
    out.FreeArrays();
    SphereShapeDesc sphere;
    EXPECT_FALSE(floor->GetSphereInfo(sphere));
}

TEST_F(BodyKindTest, APlaneBodyHoldsThingsUpAndReadsBackItsPointAndNormal)
{
    PlaneShapeDesc plane;
    plane.normal = {0, 1, 0};
    plane.point = {0, -2, 0};  // on the far side of the normal
    MorvekPhysicsEntity_Havok* ground = Kit(world->CreatePlaneBody(true, plane));
    ASSERT_NE(ground, nullptr);
    PlaneShapeDesc back;
    ASSERT_TRUE(ground->GetPlaneInfo(back));
    EXPECT_EQ(back.kind, HK_SHAPE_PLANE);
    // The point given is the plane's nearest point to the origin, so a point worked out from the
    // normal and the distance alone agrees with it.
    EXPECT_NEAR(back.point.y, -2.0f, 1e-6f);
    EXPECT_NEAR(back.normal.y, 1.0f, 1e-6f);

    MorvekPhysicsEntity_Havok* box = Cube(hkpMotion::MOTION_DYNAMIC, 0.0f, 0.5f);
    ASSERT_TRUE(world->AddEntity(box));
    box->GetRigidBody()->activate();
    for (int i = 0; i < 120; ++i)
        world->Step(1.0f / 60.0f, true);
    EXPECT_NEAR(box->GetRigidBody()->getPosition()(1), -1.5f, 0.08f);
}

TEST_F(BodyKindTest, ACompoundOfOneShapeIsThatShapeAndOfSeveralAListReadBackLeafByLeaf)
{
    std::vector<SphereShapeDesc> spheres(1);
    spheres[0].radius = 0.5f;
    // Shapes are passed by kind: spheres first, boxes second, hulls fifth and meshes sixth, with
    // null for a kind that is not wanted. A single shape gets no list around it, so code that
    // reads a compound's shape must check the type before casting to a list.
    MorvekPhysicsEntity_Havok* ball = Kit(world->CreateCompoundBody(false, Vec4(0, 5, 0), &spheres, nullptr, nullptr,
                                                                    nullptr, nullptr, nullptr, nullptr));
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->GetRigidBody()->getShape()->getType(), HK_SHAPE_SPHERE);

    std::vector<BoxShapeDesc> boxes(1);
    boxes[0].halfExtents = {1, 2, 3};
    boxes[0].local.m[3][0] = 4.0f;  // moved along x
    std::vector<ConvexMeshShapeDesc> hulls(1);
    hulls[0].vertexCount = 8;
    hulls[0].vertices = cube;  // its planes come from the hull builder whatever the flag says
    MorvekPhysicsEntity_Havok* both = Kit(world->CreateCompoundBody(true, Vec4(0, 0, 0), &spheres, &boxes, nullptr,
                                                                    nullptr, &hulls, nullptr, nullptr));
    ASSERT_NE(both, nullptr);
    ASSERT_EQ(both->GetRigidBody()->getShape()->getType(), HK_SHAPE_LIST);
    EXPECT_EQ(static_cast<const hkpListShape*>(both->GetRigidBody()->getShape())->getNumChildShapes(), 3);

    std::vector<SphereShapeDesc> sphereBack;
    std::vector<BoxShapeDesc> boxBack;
    std::vector<ConvexMeshShapeDesc> hullBack;
    std::vector<MeshShapeDesc> hullFaces;
    // Null lists ask for nothing of that kind. The hull fills two lists, its points in one and its
    // faces as a mesh in the other, so both have to be freed afterwards.
    ASSERT_TRUE(both->GetShapeInfoLists(&sphereBack, &boxBack, nullptr, nullptr, &hullBack, nullptr, nullptr, &hullFaces));
    ASSERT_EQ(sphereBack.size(), 1u);
    ASSERT_EQ(boxBack.size(), 1u);
    ASSERT_EQ(hullBack.size(), 1u);
    ASSERT_EQ(hullFaces.size(), 1u);
    EXPECT_EQ(sphereBack[0].radius, 0.5f);
    EXPECT_EQ(boxBack[0].halfExtents.z, 3.0f);
    EXPECT_EQ(boxBack[0].local.m[3][0], 4.0f);
    EXPECT_EQ(hullBack[0].vertexCount, 8);
    EXPECT_TRUE(hullBack[0].computePlanes);
    EXPECT_EQ(hullFaces[0].triangleCount, 12);  // a cube's six faces, two triangles each
    hullBack[0].FreeArrays();
    hullFaces[0].FreeArrays();

    // Nothing to make: no body, and the listeners hear of the attempt.
    std::vector<SphereShapeDesc> none;
    // An empty list adds no shapes, so passing a list that is not null does not promise a body.
    EXPECT_EQ(world->CreateCompoundBody(true, Vec4(0, 0, 0), &none, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              nullptr);
}

TEST_F(BodyKindTest, ACompoundMeshKeepsTrianglesWithinItsVerticesAndShowsItsDegenerateOnes)
{
    const float line[12] = {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0, 1};
    const int32_t triangles[9] = {0, 1, 3, 0, 1, 2, 0, 1, 9};  // a good one, a flat one, one past the vertices
    std::vector<MeshShapeDesc> meshes(1);
    meshes[0].vertexCount = 4, meshes[0].vertices = line, meshes[0].triangleCount = 3, meshes[0].triangles = triangles;
    MorvekPhysicsEntity_Havok* body = Kit(world->CreateCompoundBody(true, Vec4(0, 0, 0), nullptr, nullptr, nullptr,
                                                                    nullptr, nullptr, &meshes, nullptr));
    ASSERT_NE(body, nullptr);
    MeshShapeDesc back;
    ASSERT_TRUE(body->GetMeshInfo(back));
    // The triangle 0 1 9 is dropped because only vertices 0 to 3 exist. The flat one, 0 1 2,
    // stays, whereas CreateMeshBody makes no body from such a triangle alone. Callers who cannot
    // use flat triangles have to ask for them.
    EXPECT_EQ(back.triangleCount, 2);
    back.FreeArrays();
    EXPECT_TRUE(body->HasDegenerateTriangles());
}

TEST_F(BodyKindTest, APartedMeshReadsBackEveryPartAndShowsADegenerateTriangleOfSixteenBitIndices)
{
    const float points[16] = {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0};  // 16-byte strides
    const uint16_t indices[6] = {0, 1, 3, 0, 1, 2};                         // the second lies on a line
    hkpExtendedMeshShape::TrianglesSubpart part;
    // The kit's mesh does not copy the points and indices but reads them through these pointers,
    // so both arrays have to outlive the body.
    part.m_vertexBase = points;
    part.m_vertexStriding = 16;
    part.m_numVertices = 4;
    part.m_indexBase = indices;
    part.m_stridingType = hkpExtendedMeshShape::INDICES_INT16;
    // Strides are in bytes: three 16-bit indices to a triangle make 6, just as four floats to a
    // vertex make 16.
    part.m_indexStriding = 6;
    part.m_numTriangleShapes = 2;
    auto* mesh = new hkpExtendedMeshShape;
    mesh->addTrianglesSubpart(part);
    hkpRigidBodyCinfo info;
    info.m_shape = mesh;
    info.m_motionType = hkpMotion::MOTION_FIXED;
    auto* body = new hkpRigidBody(info);
    // The body took its own reference to the mesh when it was built, so the one from new can go.
    // Dropping it before the body exists would destroy the mesh.
    mesh->removeReference();
    MorvekPhysicsEntity_Havok entity(nullptr, body);
    EXPECT_TRUE(entity.HasDegenerateTriangles());
    MeshShapeDesc back;
    ASSERT_TRUE(entity.GetMeshInfo(back));
    EXPECT_EQ(back.kind, HK_SHAPE_EXTENDED_MESH);
    ASSERT_EQ(back.vertexCount, 4);
    ASSERT_EQ(back.triangleCount, 2);
    // The fourth float is gone in the read back, so element 6 is the x of vertex 2, which is 2.
    // Element 6 of the padded source is 0, so a copy that ignored the stride would fail here.
    EXPECT_EQ(back.vertices[6], 2.0f);
    EXPECT_EQ(back.triangles[2], 3);
    back.FreeArrays();
}

TEST_F(BodyKindTest, HullsOfMoreThanFourPointsGetThePlanesOfTheirFaces)
{
    ConvexMeshShapeDesc record;
    record.vertexCount = 8;
    record.vertices = cube;
    record.computePlanes = true;
    MorvekPhysicsEntity_Havok* body = Kit(world->CreateConvexBody(true, record, Vec4(0, 0, 0)));
    ASSERT_NE(body, nullptr);
    const auto* hull = static_cast<const hkpConvexVerticesShape*>(body->GetRigidBody()->getShape());
    // The cube's twelve surface triangles lie in six planes, so two triangles in the same plane
    // must give one equation, not two.
    ASSERT_EQ(hull->getPlaneEquations().getSize(), 6);
    for (const hkVector4& plane : hull->getPlaneEquations()) {
        // A unit normal has absolute values that sum to 1 only when it lies along an axis. One
        // halfway between two axes would give about 1.41.
        EXPECT_NEAR(std::fabs(plane(0)) + std::fabs(plane(1)) + std::fabs(plane(2)), 1.0f, 1e-4f);
        // The normal dotted with a point of the plane, plus this offset, is zero. For the face x =
        // 1 with normal (1, 0, 0) the offset is -1; a positive offset would mean that the normal
        // points inwards.
        EXPECT_NEAR(plane(3), -1.0f, 1e-4f);  // every face one unit out
    }
    ConvexMeshShapeDesc back;
    MeshShapeDesc faces;
    ASSERT_TRUE(body->GetConvexMeshInfo(&back, &faces));
    EXPECT_EQ(back.vertexCount, 8);
    EXPECT_EQ(faces.triangleCount, 12);
    back.FreeArrays();
    faces.FreeArrays();

    std::vector<MorvekPhysicsEntity_Base*> made;
    ConvexMeshShapeDesc tooFew = record;
    tooFew.vertexCount = 2;
    world->CreateConvexBodies(made, false, {record, tooFew});
    // A record that cannot make a hull still takes its place in the results, as null, so made[i]
    // belongs to record i. Callers have to check each entry before using it.
    ASSERT_EQ(made.size(), 2u);
    ASSERT_NE(made[0], nullptr);
    EXPECT_EQ(made[1], nullptr);
    // The batch call leaves its bodies outside the world, and adding them is up to the caller.
    EXPECT_EQ(Kit(made[0])->GetRigidBody()->getWorld(), nullptr);
    EXPECT_TRUE(Kit(made[0])->IsDynamic());
}

TEST_F(BodyKindTest, ABatchUpdateAppliesEachPartOfItsRecords)
{
    MorvekPhysicsEntity_Havok* body = Kit(world->CreateSphereBody(false, SphereShapeDesc{Mat44(), 0, 0.5f}, Vec4(0, 3, 0)));
    body->GetRigidBody()->setLinearVelocity(hkVector4(1, 2, 3));
    ConvexMeshShapeDesc hull;
    hull.vertexCount = 8;
    hull.vertices = cube;
    // Sixteen floats, row after row, with the translation 7 8 9 in elements 12 to 14.
    float teleport[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    ShapeRebuild record;
    record.entity = body;
    record.removeFromWorld = true;
    record.zeroVelocities = true;
    record.geometry = &hull;
    record.teleport = teleport;
    record.collisionFlags = MorvekCollisionFlags::kStatic;
    record.qualityKind = 7;
    ShapeRebuild skipped;  // no entity
    const ShapeRebuild records[] = {record, skipped};
    MorvekPhysicsEntity_Havok::RebuildShapeFromGeometry(2, records, world, 1.0f / 60.0f);

    hkpRigidBody* kit = body->GetRigidBody();
    // The entity and the kit body each keep a world pointer, and both have to be cleared when the
    // body leaves.
    EXPECT_EQ(body->GetWorld(), nullptr);
    EXPECT_EQ(kit->getWorld(), nullptr);
    EXPECT_EQ(kit->getLinearVelocity()(1), 0.0f);
    EXPECT_EQ(kit->getShape()->getType(), HK_SHAPE_CONVEX_VERTICES);
    EXPECT_EQ(kit->getPosition()(2), 9.0f);
    EXPECT_EQ(body->GetCollisionFlags(), MorvekCollisionFlags::kStatic);
    EXPECT_EQ(kit->getQualityType(), HK_COLLIDABLE_QUALITY_CRITICAL);  // kind 7 is quality 4

    // Back in the world, and driven to a target over the step.
    Mat44 target;
    // The body was left at 7 8 9, so this target is one unit away along x and nowhere else.
    target.m[3][0] = 8.0f, target.m[3][1] = 8.0f, target.m[3][2] = 9.0f;
    ShapeRebuild back;
    back.entity = body;
    back.addToWorld = true;
    back.collisionFlags = body->GetCollisionFlags();
    back.keyframeTarget = &target;
    back.qualityKind = 0;  // applied before the body joins the world
    MorvekPhysicsEntity_Havok::RebuildShapeFromGeometry(1, &back, world, 0.5f);
    EXPECT_EQ(body->GetWorld(), world);
    EXPECT_NEAR(kit->getLinearVelocity()(0), 2.0f, 1e-4f);  // one unit over half a second
    EXPECT_EQ(kit->getQualityType(), HK_COLLIDABLE_QUALITY_MOVING);
    back.keyframeTarget = nullptr;
    back.addToWorld = false;
    back.qualityKind = 2;  // a body in a world keeps its quality
    MorvekPhysicsEntity_Havok::RebuildShapeFromGeometry(1, &back, world, 0.5f);
    // Kind 2 is passed over without an error, and the quality set by the earlier record stays. A
    // record changes the quality only of a body that is outside the world when the kind is
    // applied.
    EXPECT_EQ(kit->getQualityType(), HK_COLLIDABLE_QUALITY_MOVING);

    // The entity's own quality choice reads the kinds another way.
    EXPECT_TRUE(body->SetQualityType(7));
    // Kind 7 means fixed here but critical in a record, so a kind must not be carried over from
    // one call to the other. This call also works on a body that is in a world, because it takes
    // the body out and puts it back.
    EXPECT_EQ(kit->getQualityType(), HK_COLLIDABLE_QUALITY_FIXED);
    EXPECT_EQ(body->GetWorld(), world);  // back in after the change
    EXPECT_TRUE(body->SetQualityType(3));
    EXPECT_EQ(kit->getQualityType(), HK_COLLIDABLE_QUALITY_BULLET);
}

// The destruction code's entry: the world through its base, the count unsigned.
TEST_F(BodyKindTest, BodyUpdatesThroughTheBaseWorldBuildTetrahedronHullsAndJoinTheWorld)
{
    std::vector<MorvekPhysicsEntity_Base*> made;
    const float tet[12] = {0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0};
    ConvexMeshInfo shape;
    shape.vertexCount = 4;
    shape.vertices = tet;
    shape.computePlanes = true;
    world->CreateConvexBodies(made, false, {shape});
    ASSERT_EQ(made.size(), 1u);
    MorvekPhysicsEntity_Havok* body = Kit(made[0]);
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(body->MakeKeyframed());

    Mat44 place;
    place.m[3][1] = 4.0f;
    RigidBodyUpdate update;
    update.entity = body;
    update.geometry = &shape;
    update.teleport = &place.m[0][0];
    update.addToWorld = true;
    update.zeroVelocities = true;
    update.collisionFlags = 0x13FF;
    // No world or no records: nothing happens.
    MorvekPhysicsEntity_Havok::ApplyBodyUpdates(1, &update, nullptr, 1.0f / 60.0f);
    MorvekPhysicsEntity_Havok::ApplyBodyUpdates(0, &update, world, 1.0f / 60.0f);
    MorvekPhysicsEntity_Havok::ApplyBodyUpdates(1, nullptr, world, 1.0f / 60.0f);
    // Each of the three calls lacks one thing: the world, a count or the records. The update asks
    // to join the world, so a body that is still in none shows that it was not applied.
    EXPECT_EQ(body->GetWorld(), nullptr);

    MorvekPhysicsWorld_Base* base = world;
    MorvekPhysicsEntity_Havok::ApplyBodyUpdates(1, &update, base, 1.0f / 60.0f);
    hkpRigidBody* kit = body->GetRigidBody();
    EXPECT_EQ(body->GetWorld(), world);
    EXPECT_EQ(kit->getPosition()(1), 4.0f);
    ASSERT_EQ(kit->getShape()->getType(), HK_SHAPE_CONVEX_VERTICES);
    // Four corners enclose four faces, so the smallest solid hull gets its planes too.
    EXPECT_EQ(static_cast<const hkpConvexVerticesShape*>(kit->getShape())->getPlaneEquations().getSize(), 4);
}

TEST_F(BodyKindTest, ABodyTakesANewHullInPlaceOfItsShape)
{
    MorvekPhysicsEntity_Havok* body = Kit(world->CreateSphereBody(true, SphereShapeDesc{Mat44(), 0, 0.5f}, Vec4(0, 0, 0)));
    ConvexMeshShapeDesc hull;
    hull.vertexCount = 8;
    hull.vertices = cube;
    hull.local.m[3][0] = 50.0f;  // not applied
    ASSERT_TRUE(body->SetShapeFromConvexHull(hull));
    EXPECT_EQ(body->GetRigidBody()->getShape()->getType(), HK_SHAPE_CONVEX_VERTICES);
    hull.vertexCount = 2;
    EXPECT_FALSE(body->SetShapeFromConvexHull(hull));
}

TEST_F(BodyKindTest, ClonesScaleOnlyWhenTheScaleIsNotOneAndKeepTheBodysWords)
{
    MorvekPhysicsEntity_Havok* ball = Kit(world->CreateSphereBody(false, SphereShapeDesc{Mat44(), 0, 0.5f}, Vec4(0, 3, 0)));
    ball->SetCollisionFlags(0x55, false);
    struct Case {
        const char* what;
        float scale[3];
        bool givesScale;
        float radius;
    };
    // The limit is 0.001 away from one. Factors of 1.0005 and 0.9995 are inside it and leave the
    // radius at 0.5, while 1.002 is past it and gives 0.5 * 1.002 = 0.501. Scaling by 1.0005 would
    // give 0.50025, which the tolerance of 1e-6 would catch.
    const Case cases[] = {
        {"within a thousandth of one", {1.0005f, 0.9995f, 1.0f}, true, 0.5f},
        {"just past it", {1.002f, 1.002f, 1.002f}, true, 0.501f},
        {"no scale", {}, false, 0.5f},
    };
    for (const Case& c : cases) {
        MorvekPhysicsEntity_Havok* clone = ball->CloneScaled(c.givesScale ? c.scale : nullptr);
        ASSERT_NE(clone, nullptr) << c.what;
        SphereShapeDesc sphere;
        ASSERT_TRUE(clone->GetSphereInfo(sphere)) << c.what;
        EXPECT_NEAR(sphere.radius, c.radius, 1e-6f) << c.what;
        EXPECT_EQ(clone->GetWorld(), nullptr) << c.what;
        EXPECT_EQ(clone->GetCollisionFlags(), 0x55u) << c.what;
        EXPECT_TRUE(clone->IsDynamic()) << c.what;
        // The mass is kept, not worked out again from the new size: a factor of 1.002 on each axis
        // adds about 0.6 percent to the volume, but the clone weighs the same.
        EXPECT_NEAR(clone->GetRigidBody()->getMass(), ball->GetRigidBody()->getMass(), 1e-5f) << c.what;
        // The clone is in no world, so it is deleted here by hand.
        delete clone;
    }
    // A box shows a scale that is not uniform: just past a thousandth scales.
    MorvekPhysicsEntity_Havok* crate = Kit(world->CreateBoxBody(false, BoxShapeDesc{Mat44(), 0, {0.5f, 0.5f, 0.5f}}, Vec4(0, 9, 0)));
    // One axis past the limit is enough to scale the shape, even when the other two factors are
    // exactly one. y is multiplied by one and so stays exactly 0.5.
    for (auto [x, expected] : {std::pair{1.0005f, 0.5f}, std::pair{1.002f, 0.501f}}) {
        const float scale[3] = {x, 1.0f, 1.0f};
        MorvekPhysicsEntity_Havok* clone = crate->CloneScaled(scale);
        BoxShapeDesc box;
        ASSERT_TRUE(clone->GetBoxInfo(box));
        EXPECT_NEAR(box.halfExtents.x, expected, 1e-6f) << x;
        EXPECT_EQ(box.halfExtents.y, 0.5f) << x;
        delete clone;
    }

    // A shape the copier does not know gives an unscaled clone, not a body over nothing.
    PlaneShapeDesc plane;
    plane.normal = {0, 1, 0};
    MorvekPhysicsEntity_Havok* ground = Kit(world->CreatePlaneBody(true, plane));
    const float twice[3] = {2, 2, 2};
    MorvekPhysicsEntity_Havok* copy = ground->CloneScaled(twice);
    ASSERT_NE(copy, nullptr);
    // Both bodies share one shape object. The scale of 2 is dropped although the call succeeds, so
    // a caller who depends on the new size has to check the clone's shape.
    EXPECT_EQ(copy->GetRigidBody()->getShape(), ground->GetRigidBody()->getShape());
    EXPECT_TRUE(copy->IsFixed());
    delete copy;
}

TEST(ShapeTransforms, AKitTransformRoundTripsWithItsFourthFloatsSet)
{
    hkTransform t(hkQuaternion(hkVector4(0, 1, 0), 0.7f), hkVector4(1, 2, 3, 42.0f));
    t.getRotation().getColumn(0)(3) = 9.0f;  // stray fourth floats
    const Mat44 m = HavokTransformToMat44(t);
    // Column 0 of the rotation becomes row 0 of the matrix, so m[0][3] is where the stray 9 would
    // land and m[3][3] where the 42 would. The conversion has to write 0 and 1 there itself.
    EXPECT_EQ(m.m[0][3], 0.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);
    const hkTransform back = Mat44ToHavokTransform(m);
    for (int col = 0; col < 3; ++col) {
        EXPECT_EQ(back.getRotation().getColumn(col)(3), 0.0f);
        // The comparison is exact because the nine values are only moved from place to place, with
        // no arithmetic that could round them.
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(back.getRotation()(row, col), t.getRotation()(row, col));
    }
    EXPECT_EQ(back.getTranslation()(2), 3.0f);
    EXPECT_EQ(back.getTranslation()(3), 1.0f);
}

} // namespace
