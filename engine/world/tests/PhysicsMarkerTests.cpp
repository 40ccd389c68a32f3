// Constraint, physics primitive and edge list markers: what the physics world
// and the edge-system component receive from a marker.
#include "engine/world/ConstraintMarkers.h"
#include "engine/world/PhysicsPrimitiveMarkers.h"
#include "engine/world/tests/WorldTestSupport.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenFind.h"
#include "engine/root/MorvekEngine.h"
#include "engine/root/TrackedPhysics.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsManager.h"
#include "simulation/destruction/EdgeSystemManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using MorvekPhysics::Vec3;
using VintraMath::Mat44;
using VintraMath::Quat;
using VintraMath::Vec4;

// A physics world that keeps the descriptions it is given.
struct RecordingWorld : MorvekPhysicsWorld_Havok {
    // The vectors grow in call order, so a test reads entry n as the n-th create call of that
    // kind. The descriptions are copies, so a marker changed and reused afterwards doesn't alter
    // what was recorded.
    std::vector<MorvekPhysics::BallAndSocketConstraintInfo> balls;
    std::vector<MorvekPhysics::StiffSpringConstraintInfo> springs;
    std::vector<MorvekPhysics::HingeConstraintInfo> hinges;
    std::vector<MorvekPhysics::LimitedHingeConstraintInfo> limitedHinges;
    std::vector<MorvekPhysics::SliderConstraintInfo> sliders;
    std::vector<MorvekPhysics::SphereShapeDesc> spheres;
    std::vector<MorvekPhysics::BoxShapeDesc> boxes;
    std::vector<MorvekPhysics::CylinderShapeDesc> cylinders;

    MorvekPhysicsConstraint_Base* CreateBallAndSocketConstraint(const MorvekPhysics::BallAndSocketConstraintInfo& i) override
    {
        // The comma operator stores the description first and then returns what the base world
        // makes, so the caller goes on with a constraint from the base world. The base name in
        // front of the call is needed: without it the override would call itself without end.
        return balls.push_back(i), MorvekPhysicsWorld_Havok::CreateBallAndSocketConstraint(i);
    }
    MorvekPhysicsConstraint_Base* CreateStiffSpringConstraint(const MorvekPhysics::StiffSpringConstraintInfo& i) override
    {
        return springs.push_back(i), MorvekPhysicsWorld_Havok::CreateStiffSpringConstraint(i);
    }
    MorvekPhysicsConstraint_Base* CreateHingeConstraint(const MorvekPhysics::HingeConstraintInfo& i) override
    {
        return hinges.push_back(i), MorvekPhysicsWorld_Havok::CreateHingeConstraint(i);
    }
    MorvekPhysicsConstraint_Base* CreateLimitedHingeConstraint(const MorvekPhysics::LimitedHingeConstraintInfo& i) override
    {
        return limitedHinges.push_back(i), MorvekPhysicsWorld_Havok::CreateLimitedHingeConstraint(i);
    }
    MorvekPhysicsConstraint_Base* CreatePrismaticConstraint(const MorvekPhysics::SliderConstraintInfo& i) override
    {
        return sliders.push_back(i), MorvekPhysicsWorld_Havok::CreatePrismaticConstraint(i);
    }
    MorvekPhysicsEntity_Base* CreateSphereBody(bool f, const MorvekPhysics::SphereShapeDesc& s, const Vec4& p) override
    {
        // For bodies only the shape is recorded. The flag and the position go to the base world
        // unseen, so a test of the placement has to read the entity or its body instead.
        return spheres.push_back(s), MorvekPhysicsWorld_Havok::CreateSphereBody(f, s, p);
    }
    MorvekPhysicsEntity_Base* CreateBoxBody(bool f, const MorvekPhysics::BoxShapeDesc& s, const Vec4& p) override
    {
        return boxes.push_back(s), MorvekPhysicsWorld_Havok::CreateBoxBody(f, s, p);
    }
    MorvekPhysicsEntity_Base* CreateCylinderBody(bool f, const MorvekPhysics::CylinderShapeDesc& s, const Vec4& p) override
    {
        return cylinders.push_back(s), MorvekPhysicsWorld_Havok::CreateCylinderBody(f, s, p);
    }
};

// A turn by 90 degrees has a half angle of 45, whose sine and cosine are both sqrt(0.5), about
// 0.7071. The squares add up to 0.5 + 0.5 = 1, so the quaternion already has unit length.
const Quat kQuarterTurnAboutY(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f));

// The tolerance is absolute. Near 11, the largest coordinate compared here, neighbouring floats
// lie about 1e-6 apart, which leaves room for the rounding of a few matrix steps; much larger
// coordinates would need a wider one. A failure is reported at these lines, not at the caller's.
void ExpectVec(const Vec3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

class PhysicsMarkerTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the lines after it write through
        // gpMorvekEngine.
        WorldFixture::SetUp();
        Morvek::gpPhysicsManager = &physics;
        Morvek::gpEdgeSystemManager = &edges;
        gpMorvekEngine->physicsWorld = &world;
        // A new tracker for each test, so that Tracked() counts from zero.
        gpMorvekEngine->trackedPhysics = new MorvekEngine::TrackedPhysics;
    }
    void TearDown() override
    {
        // The components go while the world and both manager pointers are still set, so whatever
        // their destruction reaches through the globals is still there. The pointers are cleared
        // next, before the members they refer to end with the fixture, and the base tear-down
        // comes last, the reverse of SetUp.
        physics.DestroyAllComps();
        gpMorvekEngine->physicsWorld = nullptr;
        Morvek::gpPhysicsManager = nullptr;
        Morvek::gpEdgeSystemManager = nullptr;
        WorldFixture::TearDown();
    }

    // An entity "room/<name>" whose first body stands at the position, turned by the rotation.
    MorvekPhysicsEntity_Base* Body(const char* name, const Vec4& position, const Quat& rotation = Quat())
    {
        Morvek::Ren* ren = Morvek::RenCreateInPath(name, "room");
        auto* body = new MorvekPhysicsEntity_Havok;
        Mat44 transform;
        // The rotation is converted first and the position written into row 3 afterwards. The
        // other way round, the position would survive only if the conversion left that row alone.
        VintraMath::QuatToMat44_UA(transform, rotation);
        // Row 3 holds the translation and rows 0 to 2 the turned axes, which is why the hinge test
        // reads a turned X axis from row 0.
        transform.m[3][0] = position.x, transform.m[3][1] = position.y, transform.m[3][2] = position.z;
        body->SetTransform(transform);
        Morvek::RenRigidBodyStruct entry;
        entry.body = body;
        // The entry goes to the end of the component's list, so it is the first body only because
        // each test calls this once for a name. The pointer returned is the one a test compares
        // with the entity in a recorded description.
        physics.GetOrCreatePhysicsComp(ren->renID)->bodies.push_back(entry);
        return body;
    }
    // What the engine keeps track of, as opposed to what the world was asked to create. The two
    // are checked separately, since a constraint could be created and not tracked.
    size_t Tracked() const { return gpMorvekEngine->trackedPhysics->Constraints().size(); }

    // Members are destroyed in reverse order, so the world, declared first, outlives the physics
    // manager and the edge manager.
    RecordingWorld world;
    Morvek::PhysicsManager physics;
    Morvek::EdgeSystemManager edges;
};

TEST_F(PhysicsMarkerTest, StrengthIsClampedAndTheWorldSideTakesTheWorldPivot)
{
    MorvekPhysicsEntity_Base* door = Body("door", Vec4(10, 0, 0));
    BallAndSocketConstraintDef marker{};
    // The marker's name fields are plain char pointers, so a literal needs the cast. The text must
    // only be read: writing to a string literal is undefined behaviour.
    marker.mObject1 = const_cast<char*>("door");
    marker.mBreakThreshold = 5.0f;
    // One value below the range, one above and one inside: -0.5 becomes 0, 7 becomes 1 and 0.25
    // stays. All three joints have the same name and folder, and the tracked count of 3 below
    // shows that a repeated name replaces nothing.
    for (const float strength : {-0.5f, 7.0f, 0.25f}) {
        marker.mStrength = strength;
        Morvek::CreateBallAndSocketFromMarker(&marker, "joint", Vec4(11, 2, 0), "room");
    }
    // An assertion that ends the test, because the lines below index the vector and would read
    // past its end if a joint were missing.
    ASSERT_EQ(world.balls.size(), 3u);
    EXPECT_EQ(world.balls[0].strength, 0.0f);
    EXPECT_EQ(world.balls[1].strength, 1.0f);
    EXPECT_EQ(world.balls[2].strength, 0.25f);
    EXPECT_EQ(world.balls[0].entityA, door);
    EXPECT_EQ(world.balls[0].entityB, nullptr);
    // The same world point seen from both sides. The door stands unturned at (10, 0, 0), so the
    // pivot in its own space is (11, 2, 0) - (10, 0, 0) = (1, 2, 0). The other side has no body
    // and takes (11, 2, 0) as it is.
    ExpectVec(world.balls[0].pivotA, 1, 2, 0);
    ExpectVec(world.balls[0].pivotB, 11, 2, 0);
    EXPECT_EQ(world.balls[0].breakThreshold, 5.0f);
    EXPECT_EQ(Tracked(), 3u);
    EXPECT_NE(gpMorvekEngine->trackedPhysics->FindConstraint(NameCrc("joint"), NameCrc("room")), nullptr);
}

TEST_F(PhysicsMarkerTest, NoBodyOrAnUnknownNameMakesNothing)
{
    Morvek::RenCreateInPath("statue", "room");  // no physics
    // The empty braces leave both object names null, which is the first of the three cases. The
    // later calls set only the first name, so the second stays absent throughout.
    BallAndSocketConstraintDef marker{};
    Morvek::CreateBallAndSocketFromMarker(&marker, "a", Vec4(), "room");  // both names absent
    marker.mObject1 = const_cast<char*>("statue");
    Morvek::CreateBallAndSocketFromMarker(&marker, "b", Vec4(), "room");  // neither side a body
    // Unlike the statue, which exists but has no body, this name belongs to no entity at all.
    marker.mObject1 = const_cast<char*>("nobody");
    Morvek::CreateBallAndSocketFromMarker(&marker, "c", Vec4(), "room");
    // Checked at both ends: no request reached the world and nothing was left in the tracker.
    EXPECT_TRUE(world.balls.empty());
    EXPECT_EQ(Tracked(), 0u);
}

TEST_F(PhysicsMarkerTest, AHingeTurnedAboutYUsesItsOwnXAxis)
{
    Body("door", Vec4(0, 0, 0), kQuarterTurnAboutY);
    HingeConstraintDef marker{};
    marker.mObject1 = const_cast<char*>("door");
    // The marker is turned by the same quarter as the door. Seen from the door the two turns
    // cancel, so its axis is plain (1, 0, 0), while the side without a body gets the turned axis
    // in world space.
    Morvek::CreateHingeFromMarker(&marker, "hinge", Vec4(0, 1, 0), kQuarterTurnAboutY, "room");
    ASSERT_EQ(world.hinges.size(), 1u);
    Mat44 turned;
    VintraMath::QuatToMat44_UA(turned, kQuarterTurnAboutY);
    ExpectVec(world.hinges[0].axisA, 1, 0, 0);
    // The expected axis comes from the same conversion and not from written numbers, so the test
    // holds whichever way the quarter turn points along Z.
    ExpectVec(world.hinges[0].axisB, turned.m[0][0], turned.m[0][1], turned.m[0][2]);
    EXPECT_GT(std::fabs(turned.m[0][2]), 0.99f);  // not the world X axis
}

TEST_F(PhysicsMarkerTest, ALimitedHingeTakesPlusAndMinusItsLimitInRadians)
{
    Body("lid", Vec4(0, 0, 0));
    HingeConstraintDef marker{};
    // Only the second name is set, so the test also covers a marker whose single body is its
    // second object.
    marker.mObject2 = const_cast<char*>("lid");
    marker.mIsLimited = 1;
    marker.mAngularLimit = 45.0f;
    marker.mFriction = 0.3f;
    Morvek::CreateHingeFromMarker(&marker, "hinge", Vec4(), Quat(), "room");
    ASSERT_EQ(world.limitedHinges.size(), 1u);
    // The marker gives degrees: 45 × π / 180 = 0.7853982, used once with a minus sign and once
    // with a plus.
    EXPECT_NEAR(world.limitedHinges[0].minAngle, -0.7853982f, 1e-6f);
    EXPECT_NEAR(world.limitedHinges[0].maxAngle, 0.7853982f, 1e-6f);
    EXPECT_EQ(world.limitedHinges[0].friction, 0.3f);
    ExpectVec(world.limitedHinges[0].perpAxisB, 0, 0, 1);
    // The limited flag chooses between the two create calls. A limited hinge must not be created a
    // second time as a free one.
    EXPECT_TRUE(world.hinges.empty());
}

TEST_F(PhysicsMarkerTest, AStiffSpringBetweenBodiesRestsAtTheirDistance)
{
    Body("a", Vec4(0, 0, 0));
    Body("b", Vec4(3, 0, 0));
    StiffSpringConstraintDef marker{};
    marker.mObject1 = const_cast<char*>("a");
    marker.mObject2 = const_cast<char*>("b");
    // The offsets are passed by address from the marker itself. They are zero here, so the spring
    // runs from origin to origin and its rest length is the distance from (0, 0, 0) to (3, 0, 0),
    // which is 3.
    Morvek::CreateStiffSpringFromMarker(&marker, "spring", &marker.mLocalOffset1, &marker.mLocalOffset2, "room");
    ASSERT_EQ(world.springs.size(), 1u);
    EXPECT_NEAR(world.springs[0].restLength, 3.0f, 1e-5f);
}

TEST_F(PhysicsMarkerTest, ASliderTakesTheMarkersLimits)
{
    Body("rail", Vec4(0, 0, 0));
    SliderConstraintDef marker{};
    marker.mObject1 = const_cast<char*>("rail");
    // Linear limits go through unchanged, unlike the hinge's angle, which is converted. The lower
    // one is negative and differs in size from the upper, so a swapped or mirrored pair would
    // show.
    marker.mMinLinearLimit = -2.0f;
    marker.mMaxLinearLimit = 5.0f;
    marker.mMaxFrictionVuror = 1.5f;
    Morvek::CreateSliderFromMarker(&marker, "slider", Vec4(), Quat(), "room");
    ASSERT_EQ(world.sliders.size(), 1u);
    EXPECT_EQ(world.sliders[0].lowerLimit, -2.0f);
    EXPECT_EQ(world.sliders[0].upperLimit, 5.0f);
    EXPECT_EQ(world.sliders[0].maxFrictionForce, 1.5f);
}

TEST_F(PhysicsMarkerTest, PrimitiveSizesComeFromTheWorldScale)
{
    HavokPrimitiveDef marker{};
    marker.mType = Morvek::PRIMITIVE_TYPE_CUBE;
    marker.mCollisionMaterial = 7;
    // A cube takes half of each scale component without its sign: (2, 4, -6) gives half extents
    // (1, 2, 3). A mirrored marker therefore doesn't lead to a negative extent.
    const Morvek::RenID cube = Morvek::CreatePhysicsPrimitiveFromMarker(&marker, "cube", Vec4(2, 4, -6), Vec4(1, 0, 0),
                                                                        Quat(), nullptr, "room", false);
    marker.mType = Morvek::PRIMITIVE_TYPE_SPHERE;
    // A sphere uses the X scale alone, without its sign and not halved: -1.5 gives radius 1.5. The
    // two nines are there to show up if Y or Z were used.
    Morvek::CreatePhysicsPrimitiveFromMarker(&marker, "sphere", Vec4(-1.5f, 9, 9), Vec4(), Quat(), nullptr, "room", false);
    marker.mType = Morvek::PRIMITIVE_TYPE_CYLINDER;
    // X is the radius, and Y is the distance from the centre to each end, so a Y of 2 gives ends
    // at +2 and -2 and a length of 4. The Z scale of 7 has no effect.
    Morvek::CreatePhysicsPrimitiveFromMarker(&marker, "cylinder", Vec4(0.5f, 2, 7), Vec4(), Quat(), nullptr, "room", false);
    marker.mType = Morvek::PRIMITIVE_TYPE_NONE;
    // A primitive without a type must give back the null id and also leave no entity under its
    // name, which the next check looks for.
    EXPECT_EQ(Morvek::CreatePhysicsPrimitiveFromMarker(&marker, "none", Vec4(1, 1, 1), Vec4(), Quat(), nullptr, "room", false),
              Morvek::kNoRen);
    EXPECT_EQ(Find("room/none"), nullptr);

    ASSERT_EQ(world.boxes.size(), 1u);
    ExpectVec(world.boxes[0].halfExtents, 1, 2, 3);
    ASSERT_EQ(world.spheres.size(), 1u);
    EXPECT_EQ(world.spheres[0].radius, 1.5f);
    ASSERT_EQ(world.cylinders.size(), 1u);
    EXPECT_EQ(world.cylinders[0].radius, 0.5f);
    ExpectVec(world.cylinders[0].end1, 0, 2, 0);
    ExpectVec(world.cylinders[0].end2, 0, -2, 0);

    const Morvek::PhysicsComp* comp = physics.FindPhysicsComp(cube);
    ASSERT_NE(comp, nullptr);
    // The component hands out the base type. The cast reaches the Havok members and gives null if
    // the body is of another kind, hence the assertion before it is used.
    const auto* body = dynamic_cast<const MorvekPhysicsEntity_Havok*>(comp->FirstBody());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->owner, cube);
    EXPECT_EQ(body->GetCollisionMaterial(), 7u);
    // The body has to refer to the counters of the component that holds it, not to a set of its
    // own.
    EXPECT_EQ(body->GetCollisionTypeCountData(), comp->typeCounts);
    EXPECT_EQ(comp->bodies[0].boneIndex, -1);
    EXPECT_EQ(Morvek::RenRecordGetPosition(Morvek::RenGetRecord(cube))->x, 1.0f);
}

TEST_F(PhysicsMarkerTest, EdgesSkipRepeatedPointsAndScaleBeforePlacement)
{
    // The second and third points are equal. Three distinct points in a row make two edges, (0, 0,
    // 0) to (1, 0, 0) and (1, 0, 0) to (1, 0, 2); without the skip there would be a third edge of
    // zero length between them.
    DefSchemaVector points[] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 2, 0}};
    EdgeListDef marker{};
    marker.mpPointsCount = 4;
    marker.mpPoints = points;
    Morvek::Ren* ledge = Morvek::RenCreateInPath("ledge", "room");
    Morvek::CreateEdgesFromMarker(ledge, &marker, Vec4(10, 0, 0), Quat(), Vec4(1, 1, 1));
    const Morvek::EdgeSystemComp* comp = edges.GetEdgeSystemComp(ledge->renID);
    ASSERT_NE(comp, nullptr);
    ASSERT_EQ(comp->GetEdgeCount(), 2);
    // With a scale of 1 only the placement shows: 0 + 10 = 10 and 1 + 10 = 11.
    EXPECT_EQ(comp->GetEdge(0)->GetStartPoint().x, 10.0f);
    EXPECT_EQ(comp->GetEdge(0)->GetEndPoint().x, 11.0f);
    EXPECT_EQ(comp->GetEdge(1)->GetEndPoint().z, 2.0f);

    Morvek::Ren* wide = Morvek::RenCreateInPath("wide", "room");
    Morvek::CreateEdgesFromMarker(wide, &marker, Vec4(), Quat(), Vec4(2, 2, 2));
    Morvek::CreateEdgesFromMarker(wide, &marker, Vec4(), Quat(), Vec4(1, 1, 1));  // a second list adds to the component
    const Morvek::EdgeSystemComp* doubled = edges.GetEdgeSystemComp(wide->renID);
    // Two edges from each list. The first two are still those of the list scaled by 2, so 1
    // becomes 2 and 2 becomes 4, and the second call neither replaces nor rescales them.
    ASSERT_EQ(doubled->GetEdgeCount(), 4);
    EXPECT_EQ(doubled->GetEdge(0)->GetEndPoint().x, 2.0f);
    EXPECT_EQ(doubled->GetEdge(1)->GetEndPoint().z, 4.0f);
}

} // namespace
