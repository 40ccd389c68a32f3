// Body collision of a cloth: the shapes built from the owner's body parts,
// their update with the pose, the floor slab, the Collide program's contacts
// against a reference narrow phase, and the contact response.

#include "simulation/cloth/ClothMath.h"
#include "simulation/cloth/ClothServices.h"
#include "simulation/cloth/tests/ClothTestRoom.h"

#include "animation/core/Controller.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/entity/LocationComp.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/tests/PhysicsTestSupport.h"

#include "hkpCompoundShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using cloth_test::Grid;
using Morvek::ClothBodyCollider;
using Morvek::ClothBodyShape;
using Morvek::ClothCollideParams;
using Morvek::ClothPiece;
using VintraMath::Vec4;

// The repulsion distance 0.05, spring 1000 and damper 2 reappear in the expected numbers below and
// in CollideRig::Block, so a change here has to be carried there too.
const char* const kCollideFields =
    "<mExpansionSpringCoMin>40</mExpansionSpringCoMin><mExpansionSpringCoMax>80</mExpansionSpringCoMax>"
    "<mCompressionSpringCoMin>20</mCompressionSpringCoMin><mCompressionSpringCoMax>40</mCompressionSpringCoMax>"
    "<mBendingCompSpringCo>2</mBendingCompSpringCo><mDampCo>0.05</mDampCo><mClothDensity>0.01</mClothDensity>"
    "<mGravityMultiplier>1</mGravityMultiplier><mCollideRepulsionMaxDist>0.05</mCollideRepulsionMaxDist>"
    "<mCollideRepulsionSprStr>1000</mCollideRepulsionSprStr><mCollideRepulsionDampStr>2</mCollideRepulsionDampStr>"
    "<mBodyAccurateRepulsionsOn>1</mBodyAccurateRepulsionsOn>"
    "<mBracketBindingMinVal>0</mBracketBindingMinVal><mBracketBindingMaxVal>1</mBracketBindingMaxVal>";

// Takes over the caller's reference to the shape: the rigid body holds its own, and the creation
// reference is dropped here. The caller must not release the shape again.
MorvekPhysicsEntity_Havok* Entity(hkpShape* shape)
{
    hkpRigidBodyCinfo info;
    info.m_shape = shape;
    info.m_motionType = hkpMotion::MOTION_KEYFRAMED;
    auto* body = new hkpRigidBody(info);
    shape->removeReference();
    return new MorvekPhysicsEntity_Havok(nullptr, body);
}

MorvekPhysicsEntity_Havok* Sphere(float r, const hkVector4& at = hkVector4(0, 0, 0))
{
    auto* sphere = new hkpSphereShape(r);
    // A zero offset keeps the bare sphere, so the collider meets both a direct shape and one
    // wrapped in a translation. The wrapper holds its own reference to the sphere, hence the
    // release below.
    if (at(0) == 0.0f && at(1) == 0.0f && at(2) == 0.0f)
        return Entity(sphere);
    auto* moved = new hkpConvexTranslateShape(sphere, at);
    sphere->removeReference();
    return Entity(moved);
}

MorvekPhysicsEntity_Havok* Box(float x, float y, float z, const hkVector4& at = hkVector4(0, 0, 0))
{
    // The vector gives half extents, and the convex radius of zero keeps them exact, so Box(0.3,
    // 0.02, 0.3) is 0.6 by 0.04 by 0.6.
    auto* box = new hkpBoxShape(hkVector4(x, y, z), 0.0f);
    if (at(0) == 0.0f && at(1) == 0.0f && at(2) == 0.0f)
        return Entity(box);
    auto* moved = new hkpConvexTranslateShape(box, at);
    box->removeReference();
    return Entity(moved);
}

MorvekPhysicsEntity_Havok* Capsule(const hkVector4& a, const hkVector4& b, float r)
{
    return Entity(new hkpCapsuleShape(a, b, r));
}

// Adds to the cloth room a physics manager, a location for the owner and a saved copy of the cloth
// services. A test first names the body parts with Parts, then builds the piece with Sheet,
// because setup reads the owner's bodies.
class ClothBodyTest : public cloth_test::ClothRoom {
protected:
    void SetUp() override
    {
        ClothRoom::SetUp();
        physics = std::make_unique<MorvekPhysicsManager_Havok>();
        // The physics manager is given this buffer, so it must stay allocated, and must not be
        // resized, until the manager is gone.
        stack.resize(1 << 20);
        ASSERT_TRUE(physics->Init(stack.data(), stack.size(), false, nullptr, nullptr));
        location.ren = ren;
        location.renID = ren->renID;
        ren->location = &location;
        // Tests put their own functions into the global services; this copy brings the originals
        // back in TearDown, so one test's fakes do not reach the next.
        saved = Morvek::GetClothServices();
        body->bodies.clear();
    }
    void TearDown() override
    {
        // The frame in flight is finished before the manager and then the bodies and physics go
        // away, since its work may still use them. The owner's location pointer is cleared because
        // it points at a member of this fixture.
        if (manager)
            manager->FinishFrame();
        manager.reset();
        Morvek::GetClothServices() = saved;
        ren->location = nullptr;
        body.reset();
        physics.reset();
        ClothRoom::TearDown();
    }
    // A null entry is allowed and stands for a body part whose physics body is missing. The names
    // 0x1000 and up only need to differ.
    void Parts(const std::vector<MorvekPhysicsEntity_Havok*>& parts)
    {
        body->bodies.clear();
        for (size_t i = 0; i < parts.size(); ++i)
            body->bodies.push_back({parts[i], uint32_t(0x1000 + i), -1, 1});
    }
    ClothPiece* Sheet(int w, int h, const std::string& extra = "", std::vector<float> rows = {})
    {
        // With no rows given, the grid gets h zeros. The extra fields are appended after the
        // common ones, and PrepareRender is what sets the piece up.
        if (rows.empty())
            rows.assign(size_t(h), 0.0f);
        UseMeshes({Grid(w, h, rows)});
        Cloth({Definition(std::string(kCollideFields) + extra)});
        manager->PrepareRender();
        return Piece();
    }

    std::vector<unsigned char> stack;
    std::unique_ptr<MorvekPhysicsManager_Havok> physics;
    Morvek::LocationComp location;
    Morvek::ClothServices saved;
};

float Row(const VintraMath::Mat44& m, int r, int c) { return m.m[r][c]; }

TEST_F(ClothBodyTest, ASphereABoxAndACapsuleGiveFourShapesGroupedWithTheFloorAmongTheBoxes)
{
    // The parts go in as sphere, box, capsule but are expected grouped as sphere, capsule, box,
    // with the floor slab as the last box. That is why the indexes below differ from the order
    // here.
    Parts({Sphere(0.05f), Box(0.3f, 0.02f, 0.3f), Capsule(hkVector4(0, -1, 0), hkVector4(0, 1, 0), 0.2f)});
    ClothPiece* piece = Sheet(3, 3);
    ASSERT_TRUE(piece && piece->mSetUp);
    ClothBodyCollider& c = piece->mCollision;
    // Bounds with a known edge reach.
    c.Release();
    piece->mSkin.mMaxEdgeReach = 0.2f;
    c.Setup();
    const uint32_t n = piece->mSkin.mParticleCount;
    ASSERT_EQ(c.mShapeCount, 4);
    EXPECT_EQ(c.mShapes[0].mKind, Morvek::kClothShapeSphere);
    EXPECT_EQ(c.mShapes[1].mKind, Morvek::kClothShapeCapsule);
    EXPECT_EQ(c.mShapes[2].mKind, Morvek::kClothShapeBox);
    EXPECT_EQ(c.mShapes[3].mKind, Morvek::kClothShapeBox);
    EXPECT_TRUE(c.mShapes[3].mFlags & Morvek::kShapeFloor);
    EXPECT_FALSE(c.mShapes[3].mFlags & Morvek::kShapeBodyPart);
    EXPECT_TRUE(c.mShapes[2].mFlags & Morvek::kShapeBodyPart);
    EXPECT_EQ(c.mSphereCount, 1);
    EXPECT_EQ(c.mCapsuleCount, 1);
    EXPECT_EQ(c.mBoxCount, 2);
    EXPECT_EQ(c.mBoxStart, 2);
    // Room for each of the four shapes with each particle, plus one spare entry.
    EXPECT_EQ(c.mPairCapacity, int32_t(4 * n + 1));
    EXPECT_EQ(c.mContactCapacity, 128);

    // The expected reach is the larger of the shape's half size and half the edge reach, plus the
    // repulsion distance. The sphere gives max(0.05, 0.1) + 0.05 = 0.15, the box 0.3 + 0.05 = 0.35
    // along x but 0.1 + 0.05 = 0.15 along its thin y, and the capsule 1 + 0.2 + 0.05 = 1.25 along
    // y.
    struct Bounds {
        int shape;
        float x, y, z;
    } const bounds[] = {{0, 0.15f, 0.15f, 0.15f}, {2, 0.35f, 0.15f, 0.35f}, {3, 1000.05f, 5.05f, 1000.05f},
                        {1, 0.25f, 1.25f, 0.25f}};
    for (const Bounds& b : bounds) {
        const ClothBodyShape& s = c.mShapes[b.shape];
        EXPECT_NEAR(s.mLocalBoundsMax.x, b.x, 1e-5f) << b.shape;
        EXPECT_NEAR(s.mLocalBoundsMax.y, b.y, 1e-5f) << b.shape;
        EXPECT_NEAR(s.mLocalBoundsMax.z, b.z, 1e-5f) << b.shape;
        EXPECT_NEAR(s.mLocalBoundsMin.x, -b.x, 1e-5f) << b.shape;
        EXPECT_NEAR(s.mLocalBoundsMin.y, -b.y, 1e-5f) << b.shape;
    }
    // The slab is 5 in half height, so a centre at -5.03 puts its top 0.03 under the owner's
    // origin.
    EXPECT_NEAR(c.mShapes[3].mLocalMatrix.m[3][1], -4.98f - 0.05f, 1e-5f);
    const ClothBodyShape& capsule = c.mShapes[1];
    // The half extents hold just half the segment between the end points; the radius is kept
    // apart, so the capsule is 1.2 in half length. The absolute value below accepts a local axis
    // pointing up or down.
    EXPECT_FLOAT_EQ(capsule.mHalfExtents.x, 0.0f);
    EXPECT_NEAR(capsule.mHalfExtents.y, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(capsule.mRadius, 0.2f);
    EXPECT_NEAR(std::fabs(Row(capsule.mLocalMatrix, 1, 1)), 1.0f, 1e-4f) << "local y along the world's y";
}

TEST_F(ClothBodyTest, ACapsuleAlongXTakesTheFixedFrameAndAMissingBodyIsCountedInactiveAfterTheBoxes)
{
    // The missing body comes first on purpose: its record must still end up at index 3, behind the
    // sphere, the capsule and the floor, and be left out of the three counts.
    Parts({nullptr, Capsule(hkVector4(-1, 0, 0), hkVector4(1, 0, 0), 0.1f), Sphere(0.5f)});
    ClothPiece* piece = Sheet(3, 3);
    ASSERT_TRUE(piece && piece->mSetUp);
    const ClothBodyCollider& c = piece->mCollision;
    ASSERT_EQ(c.mShapeCount, 4);
    EXPECT_EQ(c.mSphereCount + c.mCapsuleCount + c.mBoxCount, 3);
    const ClothBodyShape& last = c.mShapes[3];
    EXPECT_FALSE(last.mFlags & Morvek::kShapeActive);
    EXPECT_TRUE(last.mFlags & Morvek::kShapeBodyPart);
    EXPECT_EQ(last.mKind, 0);
    const ClothBodyShape& capsule = c.mShapes[c.mCapsuleStart];
    // Row 1 is the capsule's local y and lies along world x; rows 0 and 2 complete a right-handed
    // frame. The segment is parallel to x, so this exact frame is expected and not just any
    // perpendicular pair.
    const float expected[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(capsule.mLocalMatrix.m[r][k], expected[r][k], 1e-5f) << r << " " << k;
}

TEST_F(ClothBodyTest, AListOfOneShapeStandsForItAndALongerListForNone)
{
    // The lists take their own references to these shapes, so the creation references are released
    // once both lists exist. Entity does the same for the lists.
    hkpShape* one[1] = {new hkpSphereShape(0.3f)};
    hkpShape* two[2] = {new hkpSphereShape(0.3f), new hkpBoxShape(hkVector4(0.1f, 0.1f, 0.1f), 0.0f)};
    MorvekPhysicsEntity_Havok* single = Entity(new hkpListShape(one, 1));
    MorvekPhysicsEntity_Havok* pair = Entity(new hkpListShape(two, 2));
    for (hkpShape* s : one)
        s->removeReference();
    for (hkpShape* s : two)
        s->removeReference();
    Parts({single, pair});
    ClothPiece* piece = Sheet(3, 3);
    ASSERT_TRUE(piece && piece->mSetUp);
    const ClothBodyCollider& c = piece->mCollision;
    // The list of one becomes the sphere at index 0, the floor follows at 1, and the list of two
    // is left as an inactive record at 2.
    ASSERT_EQ(c.mShapeCount, 3);
    EXPECT_EQ(c.mSphereCount, 1);
    EXPECT_FLOAT_EQ(c.mShapes[0].mRadius, 0.3f);
    EXPECT_EQ(c.mBoxCount, 1) << "the floor only";
    EXPECT_FALSE(c.mShapes[2].mFlags & Morvek::kShapeActive);
}

TEST_F(ClothBodyTest, AnOwnerWithoutBodyPartsFailsThePieceWithNoWorkArray)
{
    // Parts is not called and SetUp emptied the bodies, so the piece exists but has nothing to
    // collide with.
    ClothPiece* piece = Sheet(3, 3);
    ASSERT_TRUE(piece);
    EXPECT_TRUE(piece->mFailed);
    EXPECT_EQ(piece->mCollision.mShapes, nullptr);
    EXPECT_EQ(piece->mCollision.mPairs, nullptr);
    EXPECT_EQ(piece->mCollision.mParams, nullptr);
}

// The shapes follow the owner alone here: the room's owner has no skeleton.
TEST_F(ClothBodyTest, TheShapeUpdateMeasuresVelocitiesFromTheFirstPoseOnAndSweepsTheBounds)
{
    // The box lands at index 0, the floor at 1 and the missing body at 2. The last record is
    // copied so that the update can be shown not to touch a single byte of it.
    Parts({Box(0.5f, 0.5f, 0.5f), nullptr});
    ClothPiece* piece = Sheet(3, 3);
    ASSERT_TRUE(piece && piece->mSetUp);
    ClothBodyCollider& c = piece->mCollision;
    ASSERT_EQ(c.mShapeCount, 3);
    ClothBodyShape& box = c.mShapes[0];
    ClothBodyShape before;
    std::memcpy(&before, &c.mShapes[2], sizeof before);
    // Moves the owner by 7 before the first update. Measured against the setup pose that would be
    // a velocity of 350, so the first update has to take the current pose as the previous one as
    // well.
    location.matrix.m[3][0] = 7.0f;  // a pose never seen before the first update
    ASSERT_EQ(c.mFirstUpdatePending, 1);
    c.UpdateShapes(0.02f);
    EXPECT_EQ(c.mFirstUpdatePending, 0);
    EXPECT_EQ(std::memcmp(&before, &c.mShapes[2], sizeof before), 0) << "an inactive record is left as it was";
    EXPECT_EQ(std::memcmp(&box.mPrevWorldMatrix, &box.mWorldMatrix, sizeof box.mWorldMatrix), 0);
    EXPECT_FLOAT_EQ(box.mLinearVelocity.x, 0.0f) << "the first velocities are zero";
    EXPECT_FLOAT_EQ(box.mSweptBoundsMin.x, box.mBoundsMin.x);
    // A second update in the same pose really measures a velocity, and it has to come out as zero.
    c.UpdateShapes(0.02f);
    EXPECT_FLOAT_EQ(box.mLinearVelocity.x, 0.0f);
    EXPECT_NEAR(box.mAngularVelocity.y, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(box.mSweptBoundsMax.x, box.mBoundsMax.x);

    // 0.1 in 0.02 seconds is 5 units a second. The swept bounds cover both poses, so for a move
    // along +x the minimum comes from the previous pose and the maximum from the current one.
    location.matrix.m[3][0] += 0.1f;
    c.UpdateShapes(0.02f);
    EXPECT_NEAR(box.mLinearVelocity.x, 5.0f, 1e-3f);
    EXPECT_NEAR(box.mLinearVelocity.y, 0.0f, 1e-5f);
    EXPECT_NEAR(box.mLinearVelocity.w, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(box.mSweptBoundsMin.x, box.mPrevBoundsMin.x);
    EXPECT_FLOAT_EQ(box.mSweptBoundsMax.x, box.mBoundsMax.x);
    EXPECT_NEAR(box.mBoundsMax.x - box.mPrevBoundsMax.x, 0.1f, 1e-4f);

    // Without the jump flag these 3 units would count as 150 units a second. The previous velocity
    // still shows the 5 of the step before, so only the current one is cleared.
    piece->mSkin.mPoseJumped = 1;
    location.matrix.m[3][0] += 3.0f;
    c.UpdateShapes(0.02f);
    piece->mSkin.mPoseJumped = 0;
    EXPECT_FLOAT_EQ(box.mLinearVelocity.x, 0.0f) << "a jump gives zero velocities";
    EXPECT_NEAR(box.mPrevLinearVelocity.x, 5.0f, 1e-3f);

    // The force-out direction turns with the owner: (0, 0, 1) is row 2.
    piece->mSkin.mVurorOutDir = Vec4(0.0f, 0.0f, 1.0f, 0.0f);
    // A turn of half a radian about y. Row 2 becomes (s, 0, k), which is what the direction (0, 0,
    // 1) must turn into.
    const float s = std::sin(0.5f), k = std::cos(0.5f);
    location.matrix.m[0][0] = k, location.matrix.m[0][2] = -s;
    location.matrix.m[2][0] = s, location.matrix.m[2][2] = k;
    c.UpdateShapes(0.02f);
    EXPECT_NEAR(c.mVurorOutDirWorld.x, s, 1e-6f);
    EXPECT_NEAR(c.mVurorOutDirWorld.z, k, 1e-6f);
    // 0.5 / 0.02 is 25 radians a second; the absolute value leaves the sign of the turn open, and
    // the tolerance allows for how the angle is derived.
    EXPECT_NEAR(std::fabs(box.mAngularVelocity.y), 0.5f / 0.02f, 0.5f) << "turned half a radian in one step";
}

// Stands in for the services that say whether an entity is a supported player or AI. On a false
// return the outputs stay untouched. The state is static and outlives a test, so each test that
// uses it has to set what it depends on.
struct SupportFake {
    static inline bool player = false, ai = false;
    static inline uint8_t grounded = 1;
    static inline Vec4 normal{0, 1, 0, 0};
    static bool Player(uint32_t, uint8_t& g, Vec4& n)
    {
        if (player)
            g = grounded, n = normal;
        return player;
    }
    static bool Ai(uint32_t, uint8_t& g, Vec4& n)
    {
        if (ai)
            g = grounded, n = normal;
        return ai;
    }
};

TEST_F(ClothBodyTest, TheFloorSlabLiesUnderAGroundedCharacterAlongItsSupportNormal)
{
    Morvek::GetClothServices().playerSupport = SupportFake::Player;
    Morvek::GetClothServices().aiSupport = SupportFake::Ai;
    Parts({Sphere(0.2f)});
    ClothPiece* piece = Sheet(3, 3);
    ASSERT_TRUE(piece && piece->mSetUp);
    ClothBodyCollider& c = piece->mCollision;
    ClothBodyShape& floor = c.mShapes[1];
    ASSERT_TRUE(floor.mFlags & Morvek::kShapeFloor);
    // The tolerance of 10 covers the slab's own offset of about -5 from the parking height.
    EXPECT_NEAR(floor.mWorldMatrix.m[3][1], -1000000.0f, 10.0f) << "an owner no support names: parked far below";
    location.matrix.m[3][0] = 2.0f, location.matrix.m[3][1] = 1.0f, location.matrix.m[3][2] = -3.0f;
    // From the support point to the slab's centre: 0.02 up, then down by the half height 5 and the
    // repulsion distance 0.05, which is -5.03 along the normal.
    const float offset = 0.02f - 5.0f - 0.05f;
    const float slope = std::sqrt(0.5f);
    // Each row gives who claims the owner, the ground flag, the cinematic settings and the normal,
    // then the expected activity and up axis. The rows differ from the first in the few inputs
    // that matter, so a failing case number points at the rule concerned.
    struct Case {
        bool player, ai;
        uint8_t grounded;
        bool cinematic;
        uint8_t floorCheck;
        Vec4 normal;
        uint8_t active;
        Vec4 up;
    } const cases[] = {
        {true, false, 1, false, 0, {0, 1, 0, 0}, 1, {0, 1, 0, 0}},
        {true, false, 0, false, 0, {0, 1, 0, 0}, 0, {0, 1, 0, 0}},   // airborne
        {false, true, 1, false, 0, {0, 2, 0, 0}, 1, {0, 1, 0, 0}},   // an AI; the normal's length does not count
        {true, false, 1, true, 0, {0, 1, 0, 0}, 0, {0, 1, 0, 0}},    // a cinematic drops it
        {true, false, 1, true, 1, {0, 1, 0, 0}, 1, {0, 1, 0, 0}},    // unless the floor is kept
        {true, false, 0, true, 1, {0, 1, 0, 0}, 0, {0, 1, 0, 0}},
        {true, false, 1, false, 0, {slope, slope, 0, 0}, 1, {slope, slope, 0, 0}},  // a slope
        {true, false, 1, false, 0, {0, 0, 0, 0}, 1, {0, 1, 0, 0}},   // no normal: up
    };
    for (const Case& k : cases) {
        SupportFake::player = k.player, SupportFake::ai = k.ai;
        SupportFake::grounded = k.grounded, SupportFake::normal = k.normal;
        manager->mCinematicMode = k.cinematic;
        c.mCinematicFloorCheck = k.floorCheck;
        c.UpdateShapes(0.02f);
        SCOPED_TRACE(testing::Message() << "case " << (&k - cases));
        EXPECT_EQ(c.mFloorActive, k.active);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(floor.mWorldMatrix.m[1][a], (&k.up.x)[a], 1e-5f);
        // The slab is never removed when it is inactive, only parked far below. At a million units
        // a float moves in steps of 0.0625, hence the wide tolerance for that case.
        const float y = k.active ? 1.0f : -1000000.0f;
        EXPECT_NEAR(floor.mWorldMatrix.m[3][1], y + offset * k.up.y, k.active ? 1e-4f : 1.0f);
        // Only an upright normal keeps the centre straight below the owner. On the slope the
        // offset also shifts it sideways, by -5.03 * 0.707 = -3.56 in x.
        if (k.active && k.up.y == 1.0f) {
            EXPECT_NEAR(floor.mWorldMatrix.m[3][0], 2.0f, 1e-5f);
            EXPECT_NEAR(floor.mWorldMatrix.m[3][2], -3.0f, 1e-5f);
        }
        // The slab jumps with the character instead of moving like a body, so its previous pose is
        // set equal to the current one; otherwise the jump from the parking height would count as
        // a huge velocity.
        EXPECT_EQ(std::memcmp(&floor.mPrevWorldMatrix, &floor.mWorldMatrix, sizeof floor.mWorldMatrix), 0);
        EXPECT_FLOAT_EQ(floor.mLinearVelocity.x, 0.0f);
        EXPECT_EQ(c.mSupportVelocity.x, 0.0f);
    }
    manager->mCinematicMode = false;
}

// ---- the Collide program against a reference ----

// A block over hand-made shapes and particles.
struct CollideRig {
    // Feeds the collision program without a piece or physics. Everything starts at zero, so any
    // value in mVuror or the blocks afterwards was written by the call under test. The matrix
    // index equals the particle index, and each particle owns two vectors in the stiffness and
    // damping arrays.
    explicit CollideRig(size_t particles) : hot(particles), out(particles), broad(particles), masks(particles)
    {
        for (size_t i = 0; i < particles; ++i) {
            std::memset(static_cast<void*>(&hot[i]), 0, sizeof hot[i]);
            hot[i].mMatrixIndex = uint32_t(i);
        }
        stiffness.assign(2 * particles, Vec4(0, 0, 0, 0));
        damping.assign(2 * particles, Vec4(0, 0, 0, 0));
    }
    // The size is read by kind: x is the radius of a sphere or capsule, y the half segment of a
    // capsule, and all three lanes are the half extents of a box. The wide swept bounds let the
    // particles through the broad phase unless a test narrows them.
    void AddShape(int kind, const VintraMath::Mat44& prev, const VintraMath::Mat44& now, const Vec4& size,
                  uint32_t flags = Morvek::kShapeActive | Morvek::kShapeBodyPart)
    {
        ClothBodyShape s;
        std::memset(static_cast<void*>(&s), 0, sizeof s);
        s.mKind = kind;
        s.mFlags = flags;
        s.mPrevWorldMatrix = prev, s.mWorldMatrix = now;
        s.mPrevWorldMatrixInv = Morvek::ClothInvert(prev), s.mWorldMatrixInv = Morvek::ClothInvert(now);
        s.mHalfExtents = kind == Morvek::kClothShapeCapsule ? Vec4(0, size.y, 0, 0) : size;
        s.mRadius = size.x;
        s.mRadiusVec = Vec4(size.x, size.x, size.x, 0);
        s.mSweptBoundsMin = Vec4(-100, -100, -100, 0);
        s.mSweptBoundsMax = Vec4(100, 100, 100, 0);
        shapes.push_back(s);
    }
    // Call this after the shapes and particles are in place: the block keeps raw pointers into the
    // rig's vectors, and a later AddShape could move them. All shapes are counted under the one
    // kind passed in, so a rig holds shapes of a single kind.
    ClothCollideParams& Block(int useNew, int kind)
    {
        // The arrays grow with the particle count while contactCapacity stays at 128. A test can
        // therefore make the program work in several batches, or fill one larger batch by hand.
        contacts = std::max<size_t>(128, hot.size() + 1);
        points.assign(contacts, Vec4()), normals.assign(contacts, Vec4()), velocities.assign(contacts, Vec4());
        particles.assign(contacts, 0);
        pairs.assign(shapes.size() * hot.size() + 1, 0);
        std::memset(static_cast<void*>(&p), 0, sizeof p);
        const float D = 0.05f, k = 1000.0f;
        p.maxDist = Vec4(D, D, D, D), p.springK = Vec4(k, k, k, k);
        p.surfaceMotion = Vec4(1, 1, 1, 1);
        p.dampK = 2.0f;
        p.particleCount = int32_t(hot.size());
        const int32_t count = int32_t(shapes.size());
        p.sphereCount = kind == Morvek::kClothShapeSphere ? count : 0;
        p.capsuleCount = kind == Morvek::kClothShapeCapsule ? count : 0;
        p.boxCount = kind == Morvek::kClothShapeBox ? count : 0;
        p.useNewCollider = useNew;
        p.dt = 0.02f;
        p.hotParticles = hot.data();
        p.shapes = shapes.data();
        p.stiffnessBlocks = stiffness.data();
        p.dampingBlocks = damping.data();
        p.broadPositions = broad.data();
        p.broadMasks = masks.data();
        p.pairs = pairs.data();
        p.contactPoints = points.data(), p.contactNormals = normals.data(), p.contactVelocities = velocities.data();
        p.contactParticles = particles.data();
        p.contactCapacity = 128;
        p.outDirections = out.data();
        return p;
    }
    std::vector<Morvek::ClothParticleHotData> hot;
    std::vector<Vec4> out, broad, masks, stiffness, damping, points, normals, velocities;
    std::vector<uint32_t> particles, pairs;
    std::vector<ClothBodyShape> shapes;
    size_t contacts = 0;
    ClothCollideParams p;
};

// Builds a pure translation: row 3 holds the position, and the rest relies on a default matrix
// being the identity.
VintraMath::Mat44 At(float x, float y, float z)
{
    VintraMath::Mat44 m;
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

TEST(ClothCollideTest, ContactsOfTheNarrowPhasesFollowTheirGeometryRules)
{
    // A contact needs a gap under 0.05. The first sphere case leaves 0.54 - 0.5 = 0.04 and
    // touches; the second leaves 0.06 and does not. The moving sphere ends 0.02 from the particle
    // but started 0.1 away, and only the classic collider reports it. The box case lies nearest
    // the x face, 0.1 away, yet must leave through z, and a particle at a sphere's centre, having
    // no direction of its own, goes up.
    struct Case {
        const char* what;
        int kind;
        int useNew;
        VintraMath::Mat44 prev, now;
        Vec4 size;
        Vec4 particle;
        bool contact;
        Vec4 force;  // direction of the push (normalised), when there is one
    } const cases[] = {
        {"0.04 above a sphere", Morvek::kClothShapeSphere, 0, At(0, 0, 0), At(0, 0, 0), {0.5f, 0, 0, 0}, {0, 0.54f, 0, 0}, true, {0, 1, 0, 0}},
        {"0.06 above a sphere", Morvek::kClothShapeSphere, 0, At(0, 0, 0), At(0, 0, 0), {0.5f, 0, 0, 0}, {0, 0.56f, 0, 0}, false, {}},
        {"at a sphere's centre", Morvek::kClothShapeSphere, 1, At(0, 0, 0), At(0, 0, 0), {0.5f, 0, 0, 0}, {0, 0, 0, 0}, true, {0, 1, 0, 0}},
        {"a moving sphere, classic", Morvek::kClothShapeSphere, 0, At(0, 0, 0), At(0.08f, 0, 0), {0.9f, 0, 0, 0}, {1.0f, 0, 0, 0}, true, {1, 0, 0, 0}},
        {"a moving sphere, new", Morvek::kClothShapeSphere, 1, At(0, 0, 0), At(0.08f, 0, 0), {0.9f, 0, 0, 0}, {1.0f, 0, 0, 0}, false, {}},
        {"a box's z face before its x face", Morvek::kClothShapeBox, 0, At(0, 0, 0), At(0, 0, 0), {1, 1, 1, 0}, {0.9f, 0.5f, 0.6f, 0}, true, {0, 0, 1, 0}},
        {"beside a box", Morvek::kClothShapeBox, 0, At(0, 0, 0), At(0, 0, 0), {1, 1, 1, 0}, {-1.02f, 0.2f, 0.3f, 0}, true, {-1, 0, 0, 0}},
        {"beside a capsule", Morvek::kClothShapeCapsule, 0, At(0, 0, 0), At(0, 0, 0), {0.2f, 1.0f, 0, 0}, {0, 0.5f, 0.23f, 0}, true, {0, 0, 1, 0}},
        {"above a capsule's top", Morvek::kClothShapeCapsule, 1, At(0, 0, 0), At(0, 0, 0), {0.2f, 1.0f, 0, 0}, {0, 1.22f, 0, 0}, true, {0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each case, so its single particle carries no push from the case before.
        CollideRig rig(1);
        rig.AddShape(c.kind, c.prev, c.now, c.size);
        rig.hot[0].mPos = c.particle;
        ClothCollideParams& p = rig.Block(c.useNew, c.kind);
        Morvek::ClothCollideRun(&p);
        const Vec4 f = rig.hot[0].mVuror;
        const float length = Morvek::ClothLength3(f);
        if (!c.contact) {
            EXPECT_EQ(length, 0.0f);
            continue;
        }
        ASSERT_GT(length, 0.0f);
        // Only the direction is compared, after dividing by the length; the strength belongs to
        // the response tests further down.
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR((&f.x)[a] / length, (&c.force.x)[a], 2e-3f) << a;
    }
}

TEST(ClothCollideTest, TheBroadPhaseKeepsEveryParticleOnOrInsideTheSweptBoundsAndOnlyThose)
{
    CollideRig rig(5);
    rig.AddShape(Morvek::kClothShapeSphere, At(0, 0, 0), At(0, 0, 0), {0.5f, 0, 0, 0});
    rig.AddShape(Morvek::kClothShapeSphere, At(0, 0, 0), At(0, 0, 0), {0.5f, 0, 0, 0}, 0);  // inactive
    // The bounds are narrowed to a unit cube. Particles 0 and 1 lie exactly on it, 2 and 3 miss it
    // by 0.0001, and 4 is inside, so 0, 1 and 4 must remain.
    rig.shapes[0].mSweptBoundsMin = Vec4(-1, -1, -1, 0);
    rig.shapes[0].mSweptBoundsMax = Vec4(1, 1, 1, 0);
    const Vec4 at[5] = {{1, 1, 1, 0}, {-1, 0, 0, 0}, {1.0001f, 0, 0, 0}, {0, -1.0001f, 0, 0}, {0.3f, 0.2f, 0, 0}};
    for (int i = 0; i < 5; ++i)
        rig.hot[size_t(i)].mPos = at[i];
    ClothCollideParams& p = rig.Block(0, Morvek::kClothShapeSphere);
    // The program works on its copy: look at the pairs it leaves in the list.
    Morvek::ClothCollideRun(&p);
    EXPECT_EQ(p.spherePairs, 0) << "the shared block is never written";
    // A pair holds the shape in its high 16 bits and the particle in the low ones. For shape 0 it
    // is therefore just the particle index, while a pair of the inactive shape would be 65536 or
    // more.
    const uint32_t expected[3] = {0, 1, 4};
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(rig.pairs[size_t(k)], expected[k]);
}

TEST(ClothCollideTest, ContactsInManyBatchesAddUpToOneLargeBatchAndFloorContactsAreNeverRedirected)
{
    // 300 particles just behind the top of one large box.
    const size_t count = 300;
    for (int floor = 0; floor < 2; ++floor) {
        SCOPED_TRACE(floor ? "the floor slab" : "a body part");
        CollideRig rig(count);
        rig.AddShape(Morvek::kClothShapeBox, At(0, 0, 0), At(0, 0, 0), {100, 1, 100, 0},
                     floor ? Morvek::kShapeActive | Morvek::kShapeFloor : Morvek::kShapeActive | Morvek::kShapeBodyPart);
        // The heights run from 0.98 down to about 0.95, all under the top face at 1, so each
        // particle has its own depth and a contact credited to the wrong particle would show up as
        // a different push.
        for (size_t i = 0; i < count; ++i)
            rig.hot[i].mPos = Vec4(float(i) * 0.1f - 15.0f, 0.98f - 0.0001f * float(i), 0.0f, 0.0f);
        ClothCollideParams& p = rig.Block(0, Morvek::kClothShapeBox);
        p.vurorOutMask = Vec4(std::bit_cast<float>(0xFFFFFFFFu), 0, 0, 0);
        p.vurorOutDir = Vec4(0, 0, -1, 0);
        Morvek::ClothCollideRun(&p);

        // The reference: every contact in one batch, resolved at once.
        CollideRig one(count);
        // Same shapes and start positions, but the contacts are written by hand and resolved in
        // one call. The contact count of 300 exceeds contactCapacity and still fits, because Block
        // made the arrays 301 long.
        one.shapes = rig.shapes;
        for (size_t i = 0; i < count; ++i)
            one.hot[i].mPos = rig.hot[i].mPos;
        ClothCollideParams& q = one.Block(0, Morvek::kClothShapeBox);
        q.vurorOutMask = p.vurorOutMask;
        q.vurorOutDir = p.vurorOutDir;
        for (size_t i = 0; i < count; ++i) {
            // The contact lies on the top face straight above the particle. Lane w must follow the
            // same rule the narrow phase applies, or the floor pass of the reference would be
            // redirected.
            q.contactPoints[i] = Vec4(one.hot[i].mPos.x, 1.0f, 0.0f, floor ? 0.0f : std::bit_cast<float>(0xFFFFFFFFu));
            q.contactNormals[i] = Vec4(0, 1, 0, 0);
            q.contactVelocities[i] = Vec4(0, 0, 0, 0);
            q.contactParticles[i] = uint32_t(i);
        }
        q.contactCount = int32_t(count);
        Morvek::ClothCollideResolveClassic(q);
        for (size_t i = 0; i < count; ++i) {
            ASSERT_NEAR(rig.hot[i].mVuror.y, one.hot[i].mVuror.y, 1e-3f) << i;
            ASSERT_NEAR(rig.hot[i].mVuror.z, one.hot[i].mVuror.z, 1e-3f) << i;
            // The redirect direction is -z. A body part has to push along it, as the first
            // particle at depth 0.02 does with (0.02 + 0.05) * 1000 = 70, while the slab must keep
            // pushing up.
            if (floor)
                ASSERT_GT(rig.hot[i].mVuror.y, 0.0f) << "pushed up through the slab's top, never redirected";
            else
                ASSERT_LT(rig.hot[i].mVuror.z, 0.0f) << "behind the surface: along the force-out direction";
        }
    }
}

// The contact point's lane w says whether the resolve may redirect the
// contact along the force-out direction: clear for the floor slab, all bits
// for a body part, in both narrow phases.
TEST(ClothCollideTest, AFloorContactPointHasLaneWClearAndABodyPartsHasItSet)
{
    struct Case {
        const char* what;
        uint32_t flags;
        int useNew;
        uint32_t lane;
    } const cases[] = {
        {"floor, classic", Morvek::kShapeActive | Morvek::kShapeFloor, 0, 0u},
        {"floor, new", Morvek::kShapeActive | Morvek::kShapeFloor, 1, 0u},
        {"body part, classic", Morvek::kShapeActive | Morvek::kShapeBodyPart, 0, 0xFFFFFFFFu},
        {"body part, new", Morvek::kShapeActive | Morvek::kShapeBodyPart, 1, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CollideRig rig(3);
        rig.AddShape(Morvek::kClothShapeBox, At(0, 0, 0), At(0, 0, 0), {10, 1, 10, 0}, c.flags);
        // All three particles are within the 0.05 reach, so contact i belongs to particle i and
        // the points can be read by the same index.
        for (size_t i = 0; i < 3; ++i)
            rig.hot[i].mPos = Vec4(float(i) - 1.0f, 1.02f, 0.0f, 0.0f);   // 0.02 over the top
        ClothCollideParams& p = rig.Block(c.useNew, Morvek::kClothShapeBox);
        Morvek::ClothCollideRun(&p);
        for (size_t i = 0; i < 3; ++i) {
            ASSERT_GT(rig.hot[i].mVuror.y, 0.0f) << "particle " << i << " is in contact";
            EXPECT_NEAR(rig.points[i].y, 1.0f, 1e-5f) << "on the top face";
            // Compared as bits, because a lane with all bits set is a NaN and would not even equal
            // itself as a float.
            EXPECT_EQ(std::bit_cast<uint32_t>(rig.points[i].w), c.lane) << "particle " << i;
        }
    }
}

// One contact on a sphere of radius 1 at the origin, the particle above it.
struct OneContact {
    // Skips the broad and narrow phases and writes the contact directly: point (0, 1, 0) and
    // normal up, with the particle at the given height. The resolve functions then see a gap of
    // height - 1, negative when the particle is inside. The block points into this object's own
    // rig, so a copy would still work on the original's arrays.
    explicit OneContact(float height, const Vec4& velocity = Vec4(0, 0, 0, 0)) : rig(1)
    {
        rig.AddShape(Morvek::kClothShapeSphere, At(0, 0, 0), At(0, 0, 0), {1, 0, 0, 0});
        rig.hot[0].mPos = Vec4(0, height, 0, 0);
        rig.hot[0].mVel = velocity;
        ClothCollideParams& p = rig.Block(0, Morvek::kClothShapeSphere);
        p.contactPoints[0] = Vec4(0, 1, 0, std::bit_cast<float>(0xFFFFFFFFu));
        p.contactNormals[0] = Vec4(0, 1, 0, 0);
        p.contactVelocities[0] = Vec4(0, 0, 0, 0);
        p.contactParticles[0] = 0;
        p.contactCount = 1;
    }
    ClothCollideParams& P() { return rig.p; }
    Vec4 F() const { return rig.hot[0].mVuror; }
    CollideRig rig;
};

TEST(ClothContactResponseTest, TheClassicResponseSpringsLimitsItsDamperAndForcesOutFromBehind)
{
    {
        // A gap of 0.01 leaves 0.04 of the reach, times the spring 1000, so 40. The stiffness
        // entry is the derivative of that push along the normal, hence -1000.
        OneContact c(1.01f);
        Morvek::ClothCollideResolveClassic(c.P());
        EXPECT_NEAR(c.F().y, 40.0f, 1e-3f);
        EXPECT_NEAR(c.rig.stiffness[1].x, -1000.0f, 1e-3f) << "yy";
        EXPECT_EQ(c.rig.damping[1].x, 0.0f) << "at rest: no damping";
    }
    {
        // The particle approaches at 8, but the damper counts at most 5 of it, adding 2 * 5 to the
        // spring's 40. The damping entry still holds the full coefficient.
        OneContact c(1.01f, Vec4(0, -8, 0, 0));
        Morvek::ClothCollideResolveClassic(c.P());
        EXPECT_NEAR(c.F().y, 40.0f + 2.0f * 5.0f, 1e-3f) << "the approach counts up to 5";
        EXPECT_NEAR(c.rig.damping[1].x, -2.0f, 1e-5f);
    }
    {
        // 0.02 behind the surface with the force-out enabled: the spring's whole 0.07 goes along
        // +x, and nothing is left along the contact normal.
        OneContact c(0.98f);
        c.P().vurorOutMask = Vec4(std::bit_cast<float>(0xFFFFFFFFu), 0, 0, 0);
        c.P().vurorOutDir = Vec4(1, 0, 0, 0);
        Morvek::ClothCollideResolveClassic(c.P());
        EXPECT_NEAR(c.F().x, (0.02f + 0.05f) * 1000.0f, 1e-2f);
        EXPECT_NEAR(c.F().y, 0.0f, 1e-4f);
    }
}

TEST(ClothContactResponseTest, TheNewResponseDampsBothWaysAndPushesTheWrongSideAlongTheForceOut)
{
    const float all = std::bit_cast<float>(0xFFFFFFFFu);
    // The new response also brakes a particle that moves away: 40 - 2 * 1 = 38. On the wrong side
    // the same 40 acts along the force-out direction, here straight down, unless the particle is
    // bound and spared. Inside with the skin mask set, (0.02 + 0.05) * 1000 = 70 goes along the
    // particle's own out direction, z.
    struct Case {
        const char* what;
        float height;
        Vec4 velocity;
        uint8_t wrongSide, spares;
        uint32_t flags;
        bool toSkin;
        Vec4 expected;
    } const cases[] = {
        {"moving away", 1.01f, {0, 1, 0, 0}, 0, 0, 0, false, {0, 40.0f - 2.0f, 0, 0}},
        {"the wrong side", 1.01f, {0, 0, 0, 0}, 1, 0, 0, false, {0, -40.0f, 0, 0}},
        {"the wrong side spares a bound particle", 1.01f, {0, 0, 0, 0}, 1, 1, Morvek::kClothParticleBound, false, {0, 40.0f, 0, 0}},
        {"inside: toward the skin", 0.98f, {0, 0, 0, 0}, 0, 0, 0, true, {0, 0, 70.0f, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        OneContact c(k.height, k.velocity);
        ClothCollideParams& p = c.P();
        // The force-out is enabled in all four cases. The first and third still push up, which
        // shows that the mask alone does not redirect a particle in front of the surface.
        p.vurorOutMask = Vec4(all, all, all, all);
        p.vurorOutDir = Vec4(0, -1, 0, 0);
        p.wrongSide = k.wrongSide;
        p.wrongSideSparesBound = k.spares;
        c.rig.hot[0].mFlags = k.flags;
        c.rig.out[0] = Vec4(0, 0, 1, 0);
        if (k.toSkin)
            p.toSkinnedMask = Vec4(all, all, all, all);
        Morvek::ClothCollideResolveNew(p);
        const Vec4 f = c.F();
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR((&f.x)[a], (&k.expected.x)[a], 1e-2f) << a;
    }
    // A floor contact is never redirected.
    OneContact floor(0.98f);
    // Clearing lane w turns the contact into one of the floor. With the mask on and a sideways
    // direction set, any redirect would leave something in x.
    floor.P().contactPoints[0].w = 0.0f;
    floor.P().vurorOutMask = Vec4(all, all, all, all);
    floor.P().vurorOutDir = Vec4(1, 0, 0, 0);
    Morvek::ClothCollideResolveNew(floor.P());
    EXPECT_GT(floor.F().y, 0.0f);
    EXPECT_EQ(floor.F().x, 0.0f);
}

// ---- sheets dropped onto each shape ----

TEST_F(ClothBodyTest, ASheetDroppedOntoEachShapeComesToRestOutsideIt)
{
    // The kinds are written as plain numbers: 1 box, 2 sphere, 3 capsule. Each runs with both
    // colliders, since each has its own narrow phase and response.
    struct Case {
        const char* what;
        int kind;
        int useNew;
    } const cases[] = {{"sphere", 2, 0}, {"sphere", 2, 1}, {"capsule", 3, 0},
                       {"capsule", 3, 1}, {"box", 1, 0},    {"box", 1, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.what << (k.useNew ? ", new collider" : ", classic collider"));
        // The first case has no manager yet; later ones must drop the previous cloth so that
        // Piece() finds the new one.
        if (manager)
            manager->DestroyAllComps();
        // The sheet (0 … 4.5 in x and z at the owner's height) falls onto a shape under its middle.
        location.matrix = At(-2.25f, 1.0f, -2.25f);
        // Given in the owner's space. With the owner at (-2.25, 1, -2.25) the centre lands on the
        // world origin, one unit below the middle of the sheet.
        const hkVector4 centre(2.25f, -1.0f, 2.25f);
        MorvekPhysicsEntity_Havok* shape =
            k.kind == 2   ? Sphere(0.8f, centre)
            : k.kind == 1 ? Box(0.8f, 0.5f, 0.8f, centre)
                          : Entity(new hkpCapsuleShape(hkVector4(1.45f, -1.0f, 2.25f), hkVector4(3.05f, -1.0f, 2.25f), 0.5f));
        Parts({shape});
        cloth_test::ClothMesh mesh = Grid(10, 10);
        // Halving the spacing turns ten points a side into an edge of 4.5, which matches the
        // offset of -2.25, and makes the cells small enough against the shape to drape over it.
        for (cloth_test::Vertex& v : mesh.vertices)
            v.position[0] *= 0.5f, v.position[2] *= 0.5f;
        UseMeshes({mesh});
        Cloth({Definition(std::string(kCollideFields) + "<mUseNewCollider>" + std::to_string(k.useNew) +
                          "</mUseNewCollider>")});
        manager->PrepareRender();
        ClothPiece* piece = Piece();
        ASSERT_TRUE(piece && piece->mSetUp && !piece->mFailed);
        // Five seconds of simulation, for the fall and for the sheet to settle.
        for (int frame = 0; frame < 150; ++frame)
            Frame(1.0f / 30.0f);
        // The last frame's task must be done before the particles are read here.
        manager->FinishFrame();
        const ClothBodyShape& s = piece->mCollision.mShapes[0];
        const Morvek::ClothSkinPart& skin = piece->mSkin;
        float deepest = 0.0f, lowest = 1e9f, highest = -1e9f;
        for (uint32_t i = 0; i < skin.mParticleCount; ++i) {
            const Vec4& x = skin.mParticleHot[i].mPos;
            ASSERT_TRUE(Morvek::ClothFinite3(x));
            lowest = std::min(lowest, x.y), highest = std::max(highest, x.y);
            // Measured in the shape's own space, where depth is positive inside: radius minus
            // distance for the sphere, the same from the nearest point of the segment for the
            // capsule, and the distance to the nearest face for the box. Starting at zero, the
            // maximum ignores particles outside.
            const Vec4 l = Morvek::ClothTransformPoint(Vec4(x.x, x.y, x.z, 1.0f), s.mWorldMatrixInv);
            float depth = 0.0f;
            if (k.kind == 2) {
                depth = s.mRadius - Morvek::ClothLength3(Vec4(l.x, l.y, l.z, 0));
            } else if (k.kind == 3) {
                const float y = std::clamp(l.y, -s.mHalfExtents.y, s.mHalfExtents.y);
                depth = s.mRadius - Morvek::ClothLength3(Vec4(l.x, l.y - y, l.z, 0));
            } else {
                depth = std::min({s.mHalfExtents.x - std::fabs(l.x), s.mHalfExtents.y - std::fabs(l.y),
                                  s.mHalfExtents.z - std::fabs(l.z)});
            }
            deepest = std::max(deepest, depth);
        }
        EXPECT_LE(deepest, 0.01f);
        EXPECT_LT(lowest, -0.5f) << "the sheet falls and drapes over the shape";
        // The tops lie at 0.8 for the sphere and 0.5 for the other two, so a highest particle
        // above 0.3 means that part of the sheet is still held up.
        EXPECT_GT(highest, 0.3f) << "and rests on its top instead of falling through";
        // A sheet thrown back by a reset could meet the limits above without ever having come to
        // rest.
        EXPECT_EQ(piece->mIntegration.mResets, 0u);
    }
}

} // namespace

namespace {

// Every limit at once: a sheet crumpled into one spot inside a sphere, a box and
// a capsule, its pair pool full and the solver's contact region full. Meant to
// run clean under the address sanitizer as well.
TEST_F(ClothBodyTest, ASheetCrumpledOntoItselfAndEveryShapeFillsEveryLimitSafely)
{
    Parts({Sphere(0.4f), Box(0.3f, 0.3f, 0.3f), Capsule(hkVector4(0, -0.3f, 0), hkVector4(0, 0.3f, 0), 0.3f)});
    cloth_test::ClothMesh mesh = Grid(6, 6);
    for (cloth_test::Vertex& v : mesh.vertices)
        v.vertexFlags = 1.0f;  // self-colliding
    UseMeshes({mesh});
    // The repulsion distance of 0.5 is far larger than the crumpled heap, whose particles are at
    // most about 0.1 apart, so distance rules out no pair of them.
    Cloth({Definition(std::string(kCollideFields) +
                      "<mUsesSelfCollision>1</mUsesSelfCollision><mSelfCollisionRepulseDist>0.5</mSelfCollisionRepulseDist>"
                      "<mSelfCollisionRepulseStr>10</mSelfCollisionRepulseStr>")});
    manager->PrepareRender();
    ClothPiece* piece = Piece();
    ASSERT_TRUE(piece && piece->mSetUp && !piece->mFailed);
    Morvek::ClothSkinPart& skin = piece->mSkin;
    const uint32_t n = skin.mParticleCount;
    for (int frame = 0; frame < 20; ++frame)  // past the blend-in that holds a new piece on its skin
        Frame(1.0f / 30.0f);
    manager->FinishFrame();
    // A fixed seed makes the heap the same on each run with the same standard library.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> jitter(-0.03f, 0.03f);
    // The heap is rebuilt before each frame, because one step is enough for the repulsion to drive
    // the particles apart. A particle is at most 0.052 from the origin, inside all three shapes.
    for (int frame = 0; frame < 3; ++frame) {
        for (uint32_t i = 0; i < n; ++i) {
            skin.mParticleHot[i].mPos = Vec4(jitter(random), jitter(random), jitter(random), 0.0f);
            skin.mParticleHot[i].mVel = Vec4(0, 0, 0, 0);
        }
        Frame(1.0f / 30.0f);
        manager->FinishFrame();
        const Morvek::ClothSelfCollider& self = piece->mSelfCollision;
        // Both signs of an exhausted pool: no released node is waiting, and the pointer to the
        // next unused one has reached the end of the pool.
        EXPECT_EQ(self.mFreeNodeCount, 0) << "the pool is full";
        EXPECT_EQ(self.mNextFreeNode, self.mNodePool + self.mNodeCapacity);
        EXPECT_EQ(piece->mIntegration.mContactCount, piece->mIntegration.mContactCapacity) << "the contact region is full";
        for (uint32_t i = 0; i < n; ++i)
            ASSERT_TRUE(Morvek::ClothFinite3(skin.mParticleHot[i].mPos)) << i;
    }
    // The last run's pair list: every particle with each body shape, spheres, capsules, then boxes.
    const uint32_t* pairs = piece->mCollision.mPairs;
    // Nothing is culled, so shape k fills a full run of n entries starting at k * n. Shape 2 with
    // particle 5, for example, reads 131077.
    for (uint32_t k = 0; k < 3; ++k)
        for (uint32_t i = 0; i < n; ++i)
            ASSERT_EQ(pairs[k * n + i], k << 16 | i) << k << " " << i;
}

} // namespace

namespace {

// Outside the test because the service is a lambda that captures nothing and so cannot see a
// local. It keeps its value between tests, which is why the test clears it at the end.
bool gBlocking = false;

// Which force-out the Collide program may use, by cape mode, cinematic, block and motion.
TEST_F(ClothBodyTest, TheForceOutIsWithheldOrTakenOverByCapeModeCinematicAndBlock)
{
    Morvek::GetClothServices().playerBlocking = [](uint32_t) { return gBlocking; };
    Parts({Sphere(0.2f)});
    ClothPiece* piece = Sheet(3, 3);
    ASSERT_TRUE(piece && piece->mSetUp && !piece->mFailed);
    ClothBodyCollider& c = piece->mCollision;
    ASSERT_NE(c.mParams, nullptr);
    Morvek::ClothSkinPart& skin = piece->mSkin;
    const float all = std::bit_cast<float>(0xFFFFFFFFu);
    // The skin starts with everything permitted, so a mask that comes out clear was cleared by
    // FillCollideParams and not by the input.
    skin.mVurorOutActiveMask = Vec4(all, all, all, all);
    skin.mVurorOutToSkinnedMask = Vec4(all, all, all, all);
    skin.mVurorOutWrongSide = 0;
    skin.mVurorOutDir = Vec4(0, 0, 1, 0);
    // The owner's direction is x and the spine's is y, so the result tells which of the two was
    // chosen.
    c.mVurorOutDirWorld = Vec4(1, 0, 0, 0);
    // The spine faces along x: its row 2 is (0, 1, 0) here.
    VintraMath::Mat44 spine;
    spine.m[1][1] = 0.0f, spine.m[1][2] = 1.0f;
    spine.m[2][1] = 1.0f, spine.m[2][2] = 0.0f;
    piece->mForces.mSpineWorldMatrix = spine;
    // The inputs come first, then the expected masks, wrong-side flags, surface motion and
    // direction. Blocking in mode 3 clears the skin mask and, outside a cinematic, the force-out
    // mask too, while the wrong-side flags stay set; in mode 2 it changes nothing. Mode 1 differs
    // from the plain case only in its surface motion of 0.
    struct Case {
        const char* what;
        int32_t mode;
        bool cinematic, blocking, fast, disabled;
        bool mask, toSkin;
        uint8_t wrongSide, spares;
        float motion;
        Vec4 dir;
    } const cases[] = {
        {"plain", 0, false, false, false, false, true, true, 0, 0, 1, {1, 0, 0, 0}},
        {"a cinematic withholds it", 0, true, false, false, false, false, false, 0, 0, 1, {1, 0, 0, 0}},
        {"mode 3 in a cinematic: along the spine", 3, true, false, false, false, true, true, 1, 1, 1, {0, 1, 0, 0}},
        {"mode 3 in a cinematic while blocking", 3, true, true, false, false, true, false, 1, 1, 1, {0, 1, 0, 0}},
        {"mode 3 while blocking", 3, false, true, false, false, false, false, 1, 1, 1, {1, 0, 0, 0}},
        {"mode 2 while blocking", 2, false, true, false, false, true, true, 0, 0, 1, {1, 0, 0, 0}},
        {"mode 1 keeps the surface still", 1, false, false, false, false, true, true, 0, 0, 0, {1, 0, 0, 0}},
        {"the root moving fast", 0, false, false, true, false, false, false, 0, 0, 1, {1, 0, 0, 0}},
        {"force-out switched off", 0, false, false, false, true, false, false, 0, 0, 1, {1, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each pass sets all five inputs, so no case depends on the one before it.
        piece->mForces.mCapeSpecialMode = k.mode;
        manager->mCinematicMode = k.cinematic;
        gBlocking = k.blocking;
        piece->mForces.mRootMovingFast = k.fast ? 1 : 0;
        skin.mVurorOutDisabled = k.disabled ? 1 : 0;
        c.FillCollideParams(0.02f);
        const ClothCollideParams& p = *c.mParams;
        // The masks are bit patterns and not numbers, so they are tested as integers.
        EXPECT_EQ(std::bit_cast<uint32_t>(p.vurorOutMask.x) != 0, k.mask);
        EXPECT_EQ(std::bit_cast<uint32_t>(p.toSkinnedMask.x) != 0, k.toSkin);
        EXPECT_EQ(p.wrongSide, k.wrongSide);
        EXPECT_EQ(p.wrongSideSparesBound, k.spares);
        EXPECT_EQ(p.surfaceMotion.x, k.motion);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR((&p.vurorOutDir.x)[a], (&k.dir.x)[a], 1e-6f) << a;
    }
    manager->mCinematicMode = false;
    gBlocking = false;
}

// A pair names its particle and its shape in 16 bits each: a cloth beyond that fails its setup.
TEST_F(ClothBodyTest, MoreParticlesOrShapesThanAPairCanNameFailTheSetupWithALogLine)
{
    Parts({Sphere(0.2f)});
    ClothPiece* piece = Sheet(3, 3);
    ASSERT_TRUE(piece && piece->mSetUp && !piece->mFailed);
    ClothBodyCollider& c = piece->mCollision;
    const uint32_t particles = piece->mSkin.mParticleCount;
    // The largest index in 16 bits is 65535. That allows 65536 particles, and 65535 parts, since
    // the floor slab is one more shape and takes the last index. One more of either must fail.
    struct Case {
        uint32_t particles;
        size_t parts;
        bool fails;
    } const cases[] = {{65536, 1, false}, {65537, 1, true}, {particles, 65535, false}, {particles, 65536, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.particles << " particles, " << k.parts << " parts");
        // Only the first part has a body. The others are null, which reaches the shape limit
        // without creating tens of thousands of physics bodies.
        std::vector<MorvekPhysicsEntity_Havok*> none(k.parts - 1, nullptr);
        body->bodies.resize(1);
        for (size_t i = 0; i < none.size(); ++i)
            body->bodies.push_back({nullptr, uint32_t(0x2000 + i), -1, 1});
        c.Release();
        // The failure of the previous case would otherwise still be set and hide the result of
        // this one.
        piece->mFailed = false;
        // Only the count is changed; the particle arrays keep their real size. No frame or shape
        // update may run until the true count is back.
        piece->mSkin.mParticleCount = k.particles;
        testing::internal::CaptureStderr();
        c.Setup();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(piece->mFailed, k.fails);
        EXPECT_EQ(c.mShapes == nullptr, k.fails);
        EXPECT_EQ(c.mPairs == nullptr, k.fails);
        EXPECT_EQ(log.find("more than body collision can index") != std::string::npos, k.fails) << log;
        if (!k.fails) {
            EXPECT_EQ(c.mShapeCount, int32_t(k.parts + 1));
            // Inactive records need no pairs, so the capacity depends on two shapes however many
            // parts are listed: 65536 particles give 131073.
            EXPECT_EQ(c.mPairCapacity, int32_t(2 * k.particles + 1)) << "the sphere and the floor, and the spare";
        }
    }
    // Puts the real parts and count back and sets the collider up once more, so the piece is
    // consistent again when the fixture takes it down.
    body->bodies.resize(1);
    c.Release();
    piece->mSkin.mParticleCount = particles;
    piece->mFailed = false;
    c.Setup();
    ASSERT_NE(c.mShapes, nullptr);
}

} // namespace

namespace {

// The slab rides a platform the character stands on up to ten units a second;
// faster, it drops away while the platform's velocity is still carried.
TEST_F(ClothBodyTest, APlatformUnderTheCharacterKeepsTheSlabUpToTenUnitsASecondAndGivesItsVelocity)
{
    Morvek::GetClothServices().playerSupport = SupportFake::Player;
    SupportFake::player = true, SupportFake::grounded = 1, SupportFake::normal = Vec4(0, 1, 0, 0);
    Parts({Sphere(0.2f)});
    ClothPiece* piece = Sheet(3, 3);
    ASSERT_TRUE(piece && piece->mSetUp);
    auto* world = new MorvekPhysicsWorld_Havok;  // the manager destroys it
    ASSERT_TRUE(world->InitDefault());
    hkpRigidBodyCinfo info;
    // Half a unit in half height and centred on the origin, so its top is at 0.5, the height the
    // owner is given below.
    auto* shape = new hkpBoxShape(hkVector4(2, 0.5f, 2), 0.0f);
    info.m_shape = shape;
    info.m_position = hkVector4(0, 0, 0);
    info.m_motionType = hkpMotion::MOTION_KEYFRAMED;
    auto* plate = new hkpRigidBody(info);
    shape->removeReference();
    auto* platform = new MorvekPhysicsEntity_Havok(nullptr, plate);
    ASSERT_TRUE(world->AddEntity(platform));
    const uint32_t flags = ren->flags;
    ren->flags |= Morvek::kRenFlagInWorld;
    location.matrix.m[3][1] = 0.5f;  // standing on the platform's top
    ClothBodyCollider& c = piece->mCollision;
    ClothBodyShape& floor = c.mShapes[1];
    ASSERT_TRUE(floor.mFlags & Morvek::kShapeFloor);
    // The limit applies to the speed and not its sign: 4 and -4 keep the slab and 12 loses it.
    struct Case {
        float speed;
        uint8_t active;
    } const cases[] = {{0.0f, 1}, {4.0f, 1}, {12.0f, 0}, {-4.0f, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.speed << " units a second");
        // The world is not stepped, so the platform reports a velocity while staying under the
        // character, and the cases differ in speed alone.
        plate->setLinearVelocity(hkVector4(k.speed, 0, 0));
        c.UpdateShapes(0.02f);
        EXPECT_EQ(c.mFloorActive, k.active);
        EXPECT_NEAR(c.mSupportVelocity.x, k.speed, 1e-4f) << "the velocity is kept either way";
        // Active, the centre is at 0.5 - 5.03 = -4.53; otherwise the same offset is taken from the
        // parking height.
        EXPECT_NEAR(floor.mWorldMatrix.m[3][1], (k.active ? 0.5f : -1000000.0f) + 0.02f - 5.0f - 0.05f,
                    k.active ? 1e-4f : 1.0f);
    }
    // The fake's state is static and outlives this test, so it is switched off again along with
    // the owner's flag.
    ren->flags = flags;
    SupportFake::player = false;
}

} // namespace

namespace {

// Each shape rides the bone its body part names; a bone the skeleton lacks leaves the shape on the owner.
TEST_F(ClothBodyTest, AShapeFollowsItsBoneAndOneWhoseBoneTheSkeletonLacksFollowsTheOwner)
{
    cloth_test::FourBoneSkeleton skeleton(model, {0.5f, 0.5f, 0.5f, 0.5f}, 0xC1082);
    UseMeshes({Grid(3, 3)});
    std::unique_ptr<Morvek::ChoreManager> chores(Morvek::ChoreManager::Create(ren->renID, ""));
    ASSERT_TRUE(chores->BindModelSkeleton(instance.get()));
    Morvek::AnimationComp* comp = animation.GetAnimationComp(ren->renID);
    ASSERT_NE(comp, nullptr);
    comp->choreManager = chores.get();
    // The component holds a plain pointer to the chore manager. Declared after it, this object is
    // destroyed first and clears the pointer, also when an assertion leaves the test early.
    struct Unbind {
        Morvek::AnimationComp* c;
        ~Unbind() { c->choreManager = nullptr; }
    } unbind{comp};
    body->bodies.clear();
    // The two radii tell the shapes apart later, so the checks need not assume an order among the
    // spheres.
    body->bodies.push_back({Sphere(0.1f), NameCrc("spine"), -1, 1});
    body->bodies.push_back({Sphere(0.2f), NameCrc("no such bone"), -1, 1});
    // Moves the owner along z only. Both shapes must show this 5, while x and y come from the bone
    // alone.
    location.matrix.m[3][2] = 5.0f;
    Cloth({Definition(kCollideFields)});
    manager->PrepareRender();
    ClothPiece* piece = Piece();
    ASSERT_TRUE(piece && piece->mSetUp && !piece->mFailed);
    Morvek::Animation::Controller& controller = chores->GetController();
    VintraMath::Mat44 bone;
    bone.m[3][0] = 1.0f, bone.m[3][1] = 2.0f;
    controller.SetBoneFromMatrix(1, bone);
    controller.PublishSkinning();
    VintraMath::Mat44 now;
    // The expected position is read back from the controller instead of assuming the 1 and 2
    // written above, so the test does not depend on how the controller stores a bone.
    controller.GetBoneModelSpaceMatrix(1, now);
    ClothBodyCollider& c = piece->mCollision;
    c.UpdateShapes(0.02f);
    ASSERT_EQ(c.mSphereCount, 2);
    for (int32_t i = 0; i < 2; ++i) {
        const ClothBodyShape& s = c.mShapes[i];
        const bool onBone = s.mRadius < 0.15f;
        SCOPED_TRACE(onBone ? "the spine's shape" : "the shape of a missing bone");
        const float x = onBone ? now.m[3][0] : 0.0f, y = onBone ? now.m[3][1] : 0.0f;
        EXPECT_NEAR(s.mWorldMatrix.m[3][0], x, 1e-4f);
        EXPECT_NEAR(s.mWorldMatrix.m[3][1], y, 1e-4f);
        EXPECT_NEAR(s.mWorldMatrix.m[3][2], 5.0f, 1e-4f);
    }
    // If the bone stood at the owner, both shapes would be expected in one place and the checks
    // above would prove nothing.
    EXPECT_GT(std::fabs(now.m[3][1]), 0.1f) << "the bone stands apart from the owner";
}

} // namespace
