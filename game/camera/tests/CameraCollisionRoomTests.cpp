// The game camera's collision resolution over a real physics world: walls
// between the target and the eye pull the eye in, a freed eye eases back
// out, and Rens that carry the camera-ignore flag themselves let the sweep
// pass.
#include "game/camera/CameraGeometry.h"
#include "game/camera/QVGameCamera.h"

#include "engine/base/EngineTime.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenHooks.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "physics/CollisionListeners.h"
#include "physics/CollisionSystem.h"
#include "physics/tests/PhysicsTestSupport.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"

#include "JovTech/Core/LibJOV/math/Angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace CameraCollisionRoomTests {

using Morvek::QVGameCamera;
using Morvek::RenID;
using VintraMath::Vec4;

constexpr uint32_t kCameraIgnore = 0x29EE0D47;

// The camera with its collision step reachable.
struct SweptCamera : QVGameCamera {
    using QVGameCamera::ResolveCameraCollisions;
};

class CollisionRoom : public PhysicsFixture {
protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        filter = new RenCollisionFilter;   // the casts' ignore lists act through it
        filter->Initialize();
        ASSERT_TRUE(world->AddCollisionFilter(filter));
        Def::ClearDefSchemas();
        // The camera-ignore flag is an instance tag: an entity may hold it itself.
        tags[0] = Def::AttribTagSpec{kCameraIgnore, nullptr, Def::DT_BOOL, 0, Def::kDefNoAssetType, 0x1,
                                     nullptr, nullptr, nullptr, nullptr};
        tags[1] = Def::AttribTagSpec{};
        group = Def::AttribTagGroup{NameCrc("CameraTest"), "CameraTest", "CameraTest", 0, {NameCrc("CLASS_CAMERA_TEST"), 0, 0, 0},
                                    tags, 0, nullptr, nullptr, nullptr};
        Def::RegisterAttribTagGroup(&group);
        Morvek::ResetRenHooks();
        Morvek::ResetLocationHooks();
        Morvek::RenInitTable(false);
        Morvek::gpLocationManager = new Morvek::LocationManager;
        WorldTest::UseCollisionWorld(world);
        gEngineGameTime = 100.0f;
        camera = std::make_unique<SweptCamera>();
        follow = MakeRen("player", Vec4(0, 1, 0, 1));
        camera->mShared.mFollowRen = follow;
        camera->mShared.mfIdealDistance = 10.0f;
        camera->SetModeType(QVGameCamera::kStrafe);
        camera->SetResolveCollisions(true);
        camera->SetCollisionRadius(0.4f);
    }
    void TearDown() override
    {
        camera.reset();
        WorldTest::UseCollisionWorld(nullptr);
        Morvek::RenDisposeTable();
        delete Morvek::gpLocationManager;
        Morvek::gpLocationManager = nullptr;
        Morvek::ResetRenHooks();
        Morvek::ResetLocationHooks();
        Def::ClearDefSchemas();
        gEngineGameTime = 0.0f;
        delete filter;   // leaves the world
        PhysicsFixture::TearDown();
    }
    RenID MakeRen(const char* name, const Vec4& at)
    {
        Morvek::Ren* ren = Morvek::RenCreate(name, 0);
        Morvek::gpLocationManager->GetOrCreateLocationComp(ren->renID)->SetPosition(at, false);
        return ren->renID;
    }
    // A wall across the view whose near face (toward the target at z = 0)
    // stands at z = -face; owned by the Ren when one is given.
    // Walls of different lanes (x) stand 3 apart and 2 wide.
    void Wall(float face, RenID owner = 0, float thickness = 0.02f, float x = 0.0f)
    {
        auto* shape = new hkpBoxShape(hkVector4(1.0f, 5.0f, thickness * 0.5f), 0.0f);
        hkpRigidBodyCinfo info;
        info.m_shape = shape;
        info.m_position = hkVector4(x, 1.0f, -face - thickness * 0.5f);
        info.m_motionType = hkpMotion::MOTION_FIXED;
        auto* body = new hkpRigidBody(info);
        shape->removeReference();
        auto* entity = new MorvekPhysicsEntity_Havok(nullptr, body);
        entity->owner = owner;
        // A static wall on the camera's collision layer.
        entity->SetTypeFlags(MorvekCollisionFlags::kAllPhysical | 0x4000u);
        entity->SetCollisionFlags(MorvekCollisionFlags::kAllPhysical, false);
        ASSERT_TRUE(world->AddEntity(entity));
    }
    // A box of the half extents centred at c, on the camera's layer like the walls.
    void Block(const Vec4& c, float hx, float hy, float hz)
    {
        auto* shape = new hkpBoxShape(hkVector4(hx, hy, hz), 0.0f);
        hkpRigidBodyCinfo info;
        info.m_shape = shape;
        info.m_position = hkVector4(c.x, c.y, c.z);
        info.m_motionType = hkpMotion::MOTION_FIXED;
        auto* body = new hkpRigidBody(info);
        shape->removeReference();
        auto* entity = new MorvekPhysicsEntity_Havok(nullptr, body);
        entity->SetTypeFlags(MorvekCollisionFlags::kAllPhysical | 0x4000u);
        entity->SetCollisionFlags(MorvekCollisionFlags::kAllPhysical, false);
        ASSERT_TRUE(world->AddEntity(entity));
    }
    RenID IgnoringRen(const char* name, bool value)
    {
        const RenID ren = MakeRen(name, Vec4(0, 1, -3, 1));
        Morvek::RenAttribSetBoolean(ren, kCameraIgnore, value);
        EXPECT_TRUE(Morvek::RenAttribGetOwnBoolean(ren, kCameraIgnore));
        EXPECT_EQ(Morvek::RenAttribGetBoolean(ren, kCameraIgnore), value);
        return ren;
    }
    // One frame of the step: last frame's eye at lastDistance behind the
    // target, the mode's eye at wanted; the eye's distance afterwards.
    float Resolve(float lastDistance, float wanted, float x = 0.0f)
    {
        const Vec4 target(x, 1, 0, 1);
        camera->SetTarget(target);
        camera->SetEye(Vec4(x, 1, -wanted, 1));
        camera->ResolveCameraCollisions(0.0f, Vec4(x, 1, -lastDistance, 1), target);
        Vec4 eye;
        camera->GetEye(eye);
        return std::sqrt((eye.x - x) * (eye.x - x) + (eye.y - 1) * (eye.y - 1) + eye.z * eye.z);
    }

    RenCollisionFilter* filter = nullptr;
    Def::AttribTagSpec tags[2];
    Def::AttribTagGroup group{};
    std::unique_ptr<SweptCamera> camera;
    RenID follow = 0;
};

// The sweep's sphere centre meets a wall whose face is 2.4 away at 2.0: the
// blocking distance is 2.0 plus the radius.
TEST_F(CollisionRoom, ABlockedEyeMovesHalfWayToTheBlockingDistanceEachFrame)
{
    Wall(2.4f);
    EXPECT_NEAR(Resolve(6.0f, 6.0f), 4.2f, 0.02f) << "half way from 6 to 2 + 0.4";
    EXPECT_NEAR(camera->mShared.mfDistance, 4.2f, 0.02f);
    EXPECT_NEAR(Resolve(4.2f, 6.0f), 3.3f, 0.02f) << "and half the gap again";
    EXPECT_NEAR(Resolve(3.3f, 6.0f), 2.85f, 0.02f);
}

TEST_F(CollisionRoom, WithoutResolutionOrAFollowRenWallsDoNotMoveTheEye)
{
    Wall(2.4f);
    camera->SetResolveCollisions(false);
    EXPECT_FLOAT_EQ(Resolve(6.0f, 6.0f), 6.0f);
    camera->SetResolveCollisions(true);
    Morvek::RenDestroy(follow);
    EXPECT_FLOAT_EQ(Resolve(6.0f, 6.0f), 6.0f);
}

TEST_F(CollisionRoom, AFreedEyeGrowsBackBySevenPercentOfTheGapWhileShortOfTheIdealDistance)
{
    struct Row {
        float last, wanted, ideal, expected;
    };
    for (const Row& row : {Row{3.0f, 6.0f, 10.0f, 3.21f}, Row{3.0f, 3.04f, 10.0f, 3.04f}, Row{6.0f, 8.0f, 5.0f, 8.0f}}) {
        camera->mShared.mfIdealDistance = row.ideal;
        EXPECT_NEAR(Resolve(row.last, row.wanted), row.expected, 1e-4f) << row.last << " " << row.wanted;
    }
}

TEST_F(CollisionRoom, OnlyARenThatHoldsTheIgnoreFlagItselfLetsTheSweepPass)
{
    struct Row {
        const char* what;
        bool own, value;
        float expected;
    };
    float lane = 0.0f;
    for (const Row& row : {Row{"own flag set", true, true, 6.0f}, Row{"own flag clear", true, false, 4.2f},
                           Row{"no flag", false, false, 4.2f}}) {
        const RenID ren = row.own ? IgnoringRen("screen", row.value) : MakeRen("screen", Vec4(0, 1, -3, 1));
        Wall(2.4f, ren, 0.02f, lane);
        EXPECT_NEAR(Resolve(6.0f, 6.0f, lane), row.expected, 0.02f) << row.what;
        lane += 3.0f;
    }
}

// The ignore list holds 128 Rens, the follow Ren among them: of a row of
// 129 ignoring screens the sweep passes 127 and the next one blocks.
TEST_F(CollisionRoom, AnIgnoreListThatIsFullEndsTheSweepAtTheNextIgnoringRen)
{
    for (int i = 0; i < 129; ++i)
        Wall(2.0f + 0.03f * float(i), IgnoringRen("screen", true), 0.01f);
    const float distance = Resolve(6.0f, 6.0f);
    const float blocking = 2.0f + 0.03f * 127.0f;   // the face of the 128th screen
    EXPECT_NEAR(distance, 6.0f + 0.5f * (blocking - 6.0f), 0.05f);
}

// Smart follow places its eye from casts it queued the update before, so
// a view turned behind a wall between two updates (the mouse swung by it)
// has no answer yet for where it now looks: the immediate sweep toward the
// eye it places takes it in to this side of the wall at once, no nearer
// the look-at point than the view casts let it come (a wall nearer the
// body than that still has the eye in it), and leaves an eye
// with a clear way, or already nearer than the wall, where it is.
TEST_F(CollisionRoom, ASmartFollowEyeTurnedBehindAWallComesInToThisSideOfItInTheSameUpdate)
{
    camera->SetupCamera(Morvek::GameCamera::PosParams::Follow(Morvek::kImmediate, 0.0f, follow));
    ASSERT_EQ(camera->GetModeType(), QVGameCamera::kSmartFollow);
    Morvek::GameCameraSharedVariables& shared = camera->mShared;
    struct Row {
        const char* what;
        float wall;       // the face of a wall across the eye's way, 0 none
        float distance;   // the eye's distance before the update
        float expected;   // and after it
    };
    const Row rows[] = {{"a clear way", 0.0f, 4.0f, 4.0f},
                        {"a wall at 2: in to 1.8 + 0.12, on this side of it", 2.0f, 4.0f, 1.92f},
                        {"already nearer than the wall", 2.0f, 1.5f, 1.5f},
                        {"a wall at 0.6: no nearer the body than 1, in the wall", 0.6f, 4.0f, 1.0f}};
    float lane = 0.0f;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Morvek::RenGetMatrix(follow)->SetPosition(Vec4(lane, 1, 0, 1), false);
        if (row.wall > 0.0f)
            Wall(row.wall, 0, 0.02f, lane);
        // The look-at point on the body, the view along +z, so the eye
        // stands along -z from it; none of last update's casts to read.
        Morvek::CameraOrbitMode& state = camera->mSmartFollowState;
        state.ResetProbes();
        shared.mTargetOffset = Vec4(0, 0, 0, 0);
        shared.mLookAt = Vec4(lane, 1, 0, 1);
        shared.mfOrbit = 0.0f;
        shared.mfPitch = 0.0f;
        state.mfExtraPitch = 0.0f;
        shared.mfIdealDistance = 4.0f;
        shared.mfDistance = row.distance;
        Vec4 eye, lookAt;
        state.Update_SmartFollow(1.0f / 30.0f, eye, lookAt, *camera, shared);
        EXPECT_NEAR(eye.x, lane, 1e-3f);
        EXPECT_NEAR(eye.z, -row.expected, 0.02f) << "the eye along -z";
        EXPECT_NEAR(shared.mfDistance, row.expected, 0.02f);
        if (row.wall > row.expected) {
            EXPECT_GT(eye.z, -row.wall) << "the eye on the look-at point's side of the wall";
        }
        lane += 3.0f;
    }
    CollisionSystem::ResetDeferredQueries();   // what the updates queued, for the next test
}

// The payoff's start test: a victim flying flat faster than the launch
// speed with 4 m free ahead; its end test: gone or nearly at rest.
TEST_F(CollisionRoom, APayoffStartsOnlyOnAVictimFasterThanTheLaunchSpeedWithRoomAhead)
{
    Morvek::GetLocationHooks().frameTime = &gEngineFrameTime;
    gEngineFrameTime = 0.1f;
    struct Row {
        const char* what;
        float speed;   // metres per second along -z
        float wall;    // the wall's face ahead of the victim, 0 none
        bool start;
    };
    const Row rows[] = {{"faster, free", 11.0f, 0.0f, true},
                        {"exactly the launch speed", 10.0f, 0.0f, false},
                        {"a wall 3 m ahead", 11.0f, 3.0f, false},
                        {"a wall 5 m ahead", 11.0f, 5.0f, true}};
    float lane = 0.0f;
    for (const Row& row : rows) {
        const RenID victim = MakeRen("victim", Vec4(lane, 1, 0, 1));
        Morvek::LocationComp* location = Morvek::RenGetMatrix(victim);
        location->UpdatePrevPosition();
        location->SetPosition(Vec4(lane, 1, -row.speed * 0.1f, 1), false);
        if (row.wall > 0.0f)
            Wall(row.wall + row.speed * 0.1f, 0, 0.2f, lane);
        EXPECT_EQ(camera->CanStartPayoffMode(victim, 10.0f), row.start) << row.what;
        EXPECT_FALSE(QVGameCamera::ShouldPayoffModeEnd(victim)) << row.what;
        location->UpdatePrevPosition();
        EXPECT_TRUE(QVGameCamera::ShouldPayoffModeEnd(victim)) << "at rest: " << row.what;
        lane += 3.0f;
    }
    EXPECT_FALSE(camera->CanStartPayoffMode(0, 0.0f));
    EXPECT_TRUE(QVGameCamera::ShouldPayoffModeEnd(0));
    gEngineFrameTime = 0.0f;
}

// A released power shot backs its eye 5 off the target point, up and back
// along the view. The repulse shot, finding a ceiling within 2 of the point
// that way, backs off level instead; when a wall blocks the level as well,
// it keeps the view's offset. The charged push shot never looks.
TEST_F(CollisionRoom, TheRepulseReleaseBacksOffLevelOnlyWhenThatIsClearOfTheWallCloseBehind)
{
    struct Row {
        const char* what;
        int mode;
        bool ceiling, wall;
        bool level;
    };
    const Row rows[] = {
        {"open room", QVGameCamera::kRepulseAttackRelease, false, false, false},
        {"ceiling close above", QVGameCamera::kRepulseAttackRelease, true, false, true},
        {"ceiling and a wall behind", QVGameCamera::kRepulseAttackRelease, true, true, false},
        {"charged push under the ceiling", QVGameCamera::kChargedVurorPushRelease, true, false, false},
    };
    camera->mShared.SetTargetOffset(Vec4(0, 0, 0, 0));
    camera->mPowerShots.fRepulseAttackReleaseDist = camera->mPowerShots.fChargedVurorPushReleaseDist = 5.0f;
    float x = 0.0f;
    for (const Row& row : rows) {
        x += 10.0f;   // each row in a lane of its own
        if (row.ceiling)
            Block(Vec4(x, 2.25f, -1.5f, 1), 1.5f, 0.25f, 2.0f);   // its underside at y = 2
        if (row.wall)
            Wall(1.0f, 0, 0.02f, x);
        const RenID target = MakeRen("target", Vec4(x, 1, 0, 1));
        camera->SetEye(Vec4(x, 5, -3, 1));
        camera->SetTarget(Vec4(x, 1, 0, 1));
        camera->SetupCamera(QVGameCamera::PosParams::Game(Morvek::kImmediate, 0.0f, row.mode, target, follow));
        camera->UpdateMode(1.0f / 30.0f);
        Vec4 eye;
        camera->GetEye(eye);
        const Vec4 expected = row.level ? Vec4(x, 1, -5, 1) : Vec4(x, 5, -3, 1);
        EXPECT_NEAR(eye.x, expected.x, 1e-4f) << row.what;
        EXPECT_NEAR(eye.y, expected.y, 1e-4f) << row.what;
        EXPECT_NEAR(eye.z, expected.z, 1e-4f) << row.what;
    }
}

// The faded-Ren casts: from each watched Ren's middle to the eye, queued in
// one frame and read in the next. A wall owned by a Ren marked fadeable
// (the same instance mark the camera's sweep ignores) fades its owner; an
// unmarked owner, or a watched Ren 50 units or more from the eye, fades
// nothing; a record that goes away with a cast queued takes it along.
TEST_F(CollisionRoom, WatchedRensFadeTheMarkedRensWhoseBodiesStandInTheirView)
{
    const RenID marked = IgnoringRen("ogre", true), plain = IgnoringRen("crate", false);
    Wall(5.0f, marked, 0.2f, 0.0f);
    Wall(5.0f, plain, 0.2f, 10.0f);
    const RenID seen = MakeRen("seen", Vec4(0, 0, 0, 1)), other = MakeRen("other", Vec4(10, 0, 0, 1));
    const RenID far = MakeRen("far", Vec4(0, 0, 60, 1));
    camera->SetModeType(QVGameCamera::kStrafe);
    const int queuedBefore = CollisionSystem::PendingQueryCount();
    {
        Morvek::FadedRens fades;
        camera->SetEye(Vec4(0, 1, -10, 1));
        for (int frame = 0; frame < 3; ++frame) {
            fades.BeginFrame();
            fades.AddWatchedRen(seen);
            fades.AddWatchedRen(other);
            fades.AddWatchedRen(far);
            fades.HandleFadedRens(*camera);
            EXPECT_TRUE(fades.IsCastPending(0));
            EXPECT_FALSE(fades.IsCastPending(2)) << "beyond 50 units no cast is queued";
            CollisionSystem::ProcessDeferredQueries();
        }
        ASSERT_EQ(fades.FadeCount(), 1) << "only the marked owner fades; the other lane's owner is plain";
        EXPECT_EQ(fades.FadeAt(0).ren, marked);
        // Read in frames 2 and 3: shown at 0.9, then 0.85, and 0.9 for the next frame.
        EXPECT_NEAR(fades.FadeAt(0).alpha, 0.9f, 1e-5f);
        EXPECT_GT(CollisionSystem::PendingQueryCount(), queuedBefore);
    }
    EXPECT_EQ(CollisionSystem::PendingQueryCount(), queuedBefore) << "the record's queued casts went with it";
}

} // namespace CameraCollisionRoomTests

namespace CameraTwoRenShotTests {

using CameraCollisionRoomTests::CollisionRoom;
using Morvek::QVGameCamera;
using Morvek::RenID;
using VintraMath::Vec4;

Vec4 Turned(const Vec4& v, float degrees)
{
    VintraMath::Mat44 m;
    VintraMath::EulerDegToMat(&m.m[0][0], 0.0f, degrees, 0.0f);
    Vec4 out;
    VintraMath::Mat44MulVec3(out, &m.m[0][0], v);
    return out;
}

float Length(const Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The two-Ren shots over the room: the player at x - 1 and its partner at
// x + 1 (both at height 1), their middle at (x, 1, 0); view 0's eye where
// the row puts it. The mode is entered through the camera's request.
class TwoRenRoom : public CollisionRoom {
protected:
    RenID Pair(float x, int mode, const Vec4& viewEye, float spread = 1.0f)
    {
        player = MakeRen("player", Vec4(x - spread, 1, 0, 1));
        const RenID partner = MakeRen("partner", Vec4(x + spread, 1, 0, 1));
        camera->SetEye(viewEye);
        camera->SetupCamera(QVGameCamera::PosParams::Game(Morvek::kImmediate, 0.0f, mode, partner, player));
        return partner;
    }
    RenID player = 0;
};

// The grapple eye is chosen once: at least 9 m out on view 0's line, never
// steeper than asin 0.7, else the first clear turn about the vertical in the
// order 45, -45, 90, ...; with every turn blocked the farthest one (never the
// blocked line itself), at its free distance.
TEST_F(TwoRenRoom, TheGrappleEyeStandsAtLeastNineMetresOutOnAClearLine)
{
    struct Row {
        const char* what;
        Vec4 from;        // view 0's eye relative to the middle
        int blocks;       // 0 none, 1 the line, 2 the line and its +45 turn, 3 and 4 boxes round the pair
        Vec4 expected;    // the offset from the middle
    };
    const Vec4 line(0, 0, -9, 0);
    const float rise = std::sqrt(1.0f - 0.49f) * 12.0f;
    const float diagonal = (3.0f - 0.21f) * std::sqrt(2.0f);   // to a corner of the square box
    const Row rows[] = {
        {"4 m away", Vec4(0, 0, -4, 0), 0, line},
        {"12 m away", Vec4(0, 0, -12, 0), 0, Vec4(0, 0, -12, 0)},
        {"steep", Vec4(0, 11.9f, -1.5425f, 0), 0, Vec4(0, 0.7f * 12.0f, -rise, 0)},
        {"line blocked", Vec4(0, 0, -4, 0), 1, Turned(line, 45.0f)},
        {"line and +45 blocked", Vec4(0, 0, -4, 0), 2, Turned(line, -45.0f)},
        {"boxed in 6 by 10: the back, never the line", Vec4(0, 0, -4, 0), 3, Vec4(0, 0, 4.79f, 0)},
        {"boxed in 6 by 6: the first of the equal corners", Vec4(0, 0, -4, 0), 4,
         Vec4(Turned(line, 45.0f).x * diagonal / 9.0f, 0, Turned(line, 45.0f).z * diagonal / 9.0f, 0)},
    };
    float x = 0.0f;
    for (const Row& row : rows) {
        x += 40.0f;
        if (row.blocks == 1 || row.blocks == 2)
            Block(Vec4(x, 1, -6, 1), 0.5f, 3.0f, 0.5f);
        if (row.blocks == 2) {
            const Vec4 plus45 = Turned(Vec4(0, 0, -6, 0), 45.0f);
            Block(Vec4(x + plus45.x, 1, plus45.z, 1), 0.5f, 3.0f, 0.5f);
        } else if (row.blocks >= 3) {
            // Walls 3 to each side and 5 (or 3) ahead and behind, a floor and a roof.
            const float ends = row.blocks == 3 ? 5.1f : 3.1f;
            Block(Vec4(x - 3.1f, 1, 0, 1), 0.1f, 3.0f, 6.0f);
            Block(Vec4(x + 3.1f, 1, 0, 1), 0.1f, 3.0f, 6.0f);
            Block(Vec4(x, 1, -ends, 1), 4.0f, 3.0f, 0.1f);
            Block(Vec4(x, 1, ends, 1), 4.0f, 3.0f, 0.1f);
            Block(Vec4(x, 4.1f, 0, 1), 4.0f, 0.1f, 6.0f);
            Block(Vec4(x, -2.1f, 0, 1), 4.0f, 0.1f, 6.0f);
        }
        Pair(x, QVGameCamera::kGrapple, Vec4(x + row.from.x, 1 + row.from.y, row.from.z, 1), 0.5f);
        const Vec4& offset = camera->mGrapple.offset;
        EXPECT_NEAR(offset.x, row.expected.x, 0.05f) << row.what;
        EXPECT_NEAR(offset.y, row.expected.y, 0.05f) << row.what;
        EXPECT_NEAR(offset.z, row.expected.z, 0.05f) << row.what;
        const Vec4& eye = camera->mGrapple.eyePoint;
        EXPECT_NEAR(eye.x - offset.x, x, 1e-3f) << row.what;
        EXPECT_NEAR(eye.z - offset.z, 0.0f, 1e-3f) << row.what;
        EXPECT_GT(camera->mGrapple.fieldOfView, 0.0f) << row.what;
        EXPECT_LE(camera->mGrapple.fieldOfView, camera->mfDefaultFov) << row.what;
    }
}

// In the shot the eye stays; the view follows the pair, and an obstruction
// on the line to the player turns it at the player only when it stands 3 m
// or more in front of the eye.
TEST_F(TwoRenRoom, TheGrappleViewTurnsAtThePlayerOnlyForAnObstructionThreeMetresOut)
{
    struct Row {
        float obstruction;   // in front of the eye along -z, 0 none
        bool turns;
    };
    float x = 0.0f;
    for (const Row& row : {Row{0.0f, false}, Row{2.0f, false}, Row{3.4f, true}}) {
        x += 40.0f;
        const RenID partner = Pair(x, QVGameCamera::kGrapple, Vec4(x - 1, 1, -12, 1), 1.0f);   // the player at x - 1
        const Vec4 eye = camera->mGrapple.eyePoint;
        ASSERT_NEAR(eye.x, x - 1, 0.1f);
        if (row.obstruction > 0.0f)
            Block(Vec4(x - 1, 1, eye.z + row.obstruction + 0.1f, 1), 0.3f, 0.3f, 0.1f);
        Vec4 out = camera->mEye, lookAt;
        float fov = 0.0f;
        camera->mGrapple.Update(out, lookAt, fov, player, partner, 1.0f / 30.0f, *camera, *camera);
        EXPECT_NEAR(out.x, eye.x, 1e-4f);
        EXPECT_NEAR(out.z, eye.z, 1e-4f) << "the eye stays";
        if (row.turns) {
            EXPECT_NEAR(lookAt.x, x - 1, 0.02f) << "on the line to the player";
            EXPECT_NEAR(lookAt.y, 1.0f, 0.02f);
            EXPECT_GT(lookAt.z, eye.z + row.obstruction - 0.25f);
            EXPECT_LT(lookAt.z, eye.z + row.obstruction + 0.01f);
        } else {
            EXPECT_NEAR(lookAt.x, camera->mGrapple.lookAtPoint.x, 1e-5f) << row.obstruction;
            EXPECT_NEAR(lookAt.z, camera->mGrapple.lookAtPoint.z, 1e-5f) << row.obstruction;
        }
    }
}

// The glaive-lock shot: view 0's horizontal distance (at least 9) to the
// side of the duel axis where view 0 is, turned 30 degrees along it; the
// mirrored side when that is blocked; view 0's line shortened to the free
// distance when both are; and (0, 0, 1) for duellists on one spot.
TEST_F(TwoRenRoom, TheGlaiveLockShotKeepsTheCameraSideOfTheDuelAxis)
{
    struct Row {
        const char* what;
        float fromZ;      // view 0's eye at (middle.x, 1, fromZ)
        float spread;     // half the duellists' distance along x
        int blocks;       // 0 none, 1 the first side, 2 both sides
        float shotSide;   // the sign of the shot's offset along z
    };
    const Row rows[] = {
        {"camera on -z", -12.0f, 1.0f, 0, -1.0f},
        {"camera on +z", 12.0f, 1.0f, 0, 1.0f},
        {"first side blocked", -12.0f, 1.0f, 1, 1.0f},
        {"both sides blocked", -12.0f, 1.0f, 2, -1.0f},
        {"one spot: the fallback (0, 0, 1) turned away", 12.0f, 0.0f, 0, -1.0f},
    };
    float x = 0.0f;
    for (const Row& row : rows) {
        x += 40.0f;
        const float side = row.fromZ < 0.0f ? -1.0f : 1.0f;
        if (row.blocks >= 1)
            Block(Vec4(x, 1, 4.0f * side, 1), 8.0f, 3.0f, 0.1f);
        if (row.blocks >= 2)
            Block(Vec4(x, 1, -4.0f * side, 1), 8.0f, 3.0f, 0.1f);
        Pair(x, QVGameCamera::kGlaiveLock, Vec4(x, 1, row.fromZ, 1), row.spread);
        const Vec4& offset = camera->mGlaiveLock.offset;
        const float level = std::sqrt(offset.x * offset.x + offset.z * offset.z);
        if (row.blocks == 2) {
            EXPECT_NEAR(offset.x, 0.0f, 1e-3f) << row.what;
            EXPECT_NEAR(offset.z, row.shotSide * (4.0f - 0.1f - 0.2f), 0.05f) << "view 0's line, shortened";
            continue;
        }
        EXPECT_NEAR(level, 12.0f, 1e-3f) << row.what;
        const float across = std::fabs(offset.z) / level;
        EXPECT_NEAR(across, std::cos(30.0f * 0.017453292f), 1e-4f) << "30 degrees along the axis: " << row.what;
        EXPECT_GT(offset.z * row.shotSide, 0.0f) << row.what;
    }
}

// In the lock the eye lags the duellists' middle by a tenth a frame and is
// pulled in at once when the line from the middle to it is blocked.
TEST_F(TwoRenRoom, TheGlaiveLockEyeLagsTheMiddleAndIsPulledInFrontOfWalls)
{
    const RenID partner = Pair(0.0f, QVGameCamera::kGlaiveLock, Vec4(0, 1, -12, 1));
    const Vec4 start = camera->mGlaiveLock.eyePoint;
    Morvek::RenGetMatrix(player)->SetPosition(Vec4(1, 1, 0, 1), false);
    Morvek::RenGetMatrix(partner)->SetPosition(Vec4(3, 1, 0, 1), false);   // the middle moves 2 along x
    camera->UpdateMode(1.0f / 30.0f);
    Vec4 eye;
    camera->GetEye(eye);
    EXPECT_NEAR(eye.x - start.x, 0.2f, 1e-3f);
    EXPECT_NEAR(eye.z, start.z, 1e-3f);
    Block(Vec4(2, 1, -3.1f, 1), 8.0f, 3.0f, 0.1f);
    camera->UpdateMode(1.0f / 30.0f);
    camera->GetEye(eye);
    EXPECT_NEAR(eye.z, -(3.0f - 0.2f), 0.02f) << "the cast's sphere touches the wall";
    EXPECT_NEAR(eye.y, 1.0f, 1e-3f);
}

// The duel shot over the boss cameras: 2 m to the camera's side of the duel
// axis and 0.5 m above the middle, then moved along its line of sight (in
// by at most 2 m, back as far as needed) until both duellists' spheres just
// fit the view; shown only when the lines from the middle and from each
// duellist to the eye are clear.
TEST_F(TwoRenRoom, TheDuelShotStandsBesideTheMiddleAndBacksOffUntilBothDuellistsFit)
{
    struct Row {
        const char* what;
        float spread;   // half the duellists' distance along x
        int blocked;    // 0 nothing, 1 the middle's line to the eye, 2 one duellist's line
        bool shown;
    };
    const Row rows[] = {{"1 m apart", 0.5f, 0, true},
                        {"10 m apart", 5.0f, 0, true},
                        {"the middle's line blocked", 0.5f, 1, false},
                        {"one duellist's line blocked", 0.5f, 2, false}};
    const float halfHorizontal =
        std::atan(std::tan(camera->mfDefaultFov * 0.5f * 0.017453292f) * camera->mCamera.GetAspect());
    float x = 0.0f;
    for (const Row& row : rows) {
        x += 40.0f;
        const RenID a = MakeRen("player", Vec4(x - row.spread, 1, 0, 1));
        const RenID b = MakeRen("opponent", Vec4(x + row.spread, 1, 0, 1));
        camera->SetEye(Vec4(x, 3, -10, 1));
        camera->SetTarget(Vec4(x, 1, 0, 1));
        Morvek::GlaiveLockBehavior shot;
        shot.view0 = camera.get();
        ASSERT_TRUE(shot.PlaceDuelCamera(a, b)) << row.what;
        const Vec4 eye = shot.viewEye;
        if (row.blocked > 0) {
            const Vec4 from = row.blocked == 1 ? Vec4(x, 1, 0, 1) : Vec4(x + row.spread, 1, 0, 1);
            Block(Vec4((from.x + eye.x) * 0.5f, (from.y + eye.y) * 0.5f, (from.z + eye.z) * 0.5f, 1), 0.05f, 0.05f,
                  0.05f);
        }
        EXPECT_EQ(shot.PlaceDuelCamera(a, b), row.shown) << row.what;
        EXPECT_NEAR(shot.viewTarget.x, x, 1e-4f) << row.what;
        EXPECT_FLOAT_EQ(shot.viewFov, camera->mfDefaultFov);
        // On the line from the middle through (0, 0.5, -2): the camera's side.
        const Vec4 out(eye.x - x, eye.y - 1, eye.z, 0);
        EXPECT_NEAR(out.x, 0.0f, 1e-4f) << row.what;
        EXPECT_NEAR(out.y * -2.0f - out.z * 0.5f, 0.0f, 1e-3f) << row.what;
        EXPECT_LT(out.z, 0.0f) << row.what;
        if (row.spread < 5.0f || row.blocked)
            continue;
        EXPECT_GT(Length(out), std::sqrt(4.25f)) << "pulled back past its first place";
        // Both spheres inside the side planes, one of them touching.
        VintraMath::Mat44 view;
        Morvek::MakeLookAtMatrix(view, eye, shot.viewTarget, Vec4(0, 1, 0, 0));
        float least = 1e9f;
        for (const float px : {x - row.spread, x + row.spread}) {
            const float d[3] = {px - eye.x, 1 - eye.y, -eye.z};
            const float side = d[0] * view.m[0][0] + d[1] * view.m[0][1] + d[2] * view.m[0][2];
            const float ahead = d[0] * view.m[2][0] + d[1] * view.m[2][1] + d[2] * view.m[2][2];
            const float inside = ahead * std::sin(halfHorizontal) - std::fabs(side) * std::cos(halfHorizontal);
            least = std::min(least, inside - 0.6f);   // the framing radius
        }
        EXPECT_NEAR(least, 0.0f, 0.02f);
    }
}

} // namespace CameraTwoRenShotTests

namespace CameraCollisionRoomTests {

// The boss axis camera's eye stands at its offset from the centre of the
// action; a wall between the centre and that eye brings the eye in along
// the same line to the camera's radius short of the wall (its face 2.4
// away: 2.0), while a wall beyond the eye, or one that belongs to a Ren the
// camera frames, leaves it at its offset.
TEST_F(CollisionRoom, TheBossAxisEyeComesInFrontOfAWallBetweenItAndTheAction)
{
    struct Row {
        const char* what;
        float face;      // the wall's near face behind the centre; 0 for none
        bool framedWall; // the wall belongs to a Ren the camera frames
        float expected;  // the eye's distance from the centre afterwards
    };
    float lane = 0.0f;
    for (const Row& row : {Row{"nothing between", 0.0f, false, 6.0f}, Row{"a wall between", 2.4f, false, 2.0f},
                           Row{"a wall beyond the eye", 8.0f, false, 6.0f},
                           Row{"a framed Ren's body between", 2.4f, true, 6.0f}}) {
        SCOPED_TRACE(row.what);
        const RenID framed = MakeRen("framed", Vec4(lane, 1, -3, 1));
        if (row.face > 0.0f)
            Wall(row.face, row.framedWall ? framed : 0, 0.02f, lane);
        QVGameCamera::BossAxisCamMode mode;
        mode.player = follow;
        mode.centre = Vec4(lane, 1, 0, 1);
        Vec4 eye(lane, 1, -6, 1);
        mode.KeepEyeInFront(eye, &framed, 1);
        EXPECT_NEAR(eye.x, lane, 1e-4f) << "on the line from the centre";
        EXPECT_NEAR(eye.y, 1.0f, 1e-4f);
        EXPECT_NEAR(-eye.z, row.expected, 0.02f);
        lane += 3.0f;
    }
}

} // namespace CameraCollisionRoomTests
