// Smart follow over a real physics room: a followed Ren carried by moving and
// rising platforms, platforms destroyed between frames, the support
// displacement, a ragdolled Ren looked at by its neck, and the auto-centre
// button of a player character read through the real input maps; the
// release shots of the powers over a moving platform.
#include "game/camera/CameraGeometry.h"
#include "game/camera/CameraTransition.h"
#include "game/camera/QVGameCamera.h"
#include "game/camera/tests/CameraCatalogWorld.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenHooks.h"
#include "engine/base/EngineTime.h"
#include "engine/root/MorvekEngine.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "game/locomotion/ActionMobilityControl.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"
#include "input/MorvekInput.h"
#include "physics/CollisionSystem.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/tests/PhysicsTestSupport.h"

#include "game/behaviours/BehaviorSklMgr.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace SmartFollowRoomTests {

using Morvek::GameCamera;
using Morvek::QVGameCamera;
using Morvek::RenID;
using VintraMath::Vec4;

void ExpectNearXYZ(const Vec4& v, const Vec4& expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(v.x, expected.x, tolerance) << what;
    EXPECT_NEAR(v.y, expected.y, tolerance) << what;
    EXPECT_NEAR(v.z, expected.z, tolerance) << what;
}

// A box of the half extents centred at p; the entity holds its body.
MorvekPhysicsEntity_Havok* RoomBox(hkpMotion::MotionType type, const Vec4& p, float hx, float hy, float hz)
{
    auto* shape = new hkpBoxShape(hkVector4(hx, hy, hz), 0.0f);
    hkpRigidBodyCinfo info;
    info.m_shape = shape;
    info.m_position = hkVector4(p.x, p.y, p.z);
    info.m_motionType = type;
    auto* body = new hkpRigidBody(info);
    shape->removeReference();
    return new MorvekPhysicsEntity_Havok(nullptr, body);
}

// A room over a real physics world: a fixed floor whose top is at y = 0 and
// belongs to no Ren, the entity table with locations, players, physics and
// animation components, the camera's casts answered by the world, and the
// game step at 1/30 s. The followed Ren stands 0.4 above what holds it up.
class FollowRoom : public PhysicsFixture {
protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        Morvek::ResetRenHooks();
        Morvek::ResetLocationHooks();
        Morvek::RenInitTable(false);
        Morvek::gpLocationManager = new Morvek::LocationManager;
        Morvek::gpPlayerManager = new Morvek::PlayerManager;
        physics = std::make_unique<Morvek::PhysicsManager>();
        Morvek::gpPhysicsManager = physics.get();
        physics->SetGameClock(&gEngineGameTime);
        animations = std::make_unique<Morvek::AnimationManager>();
        Morvek::gpAnimationManager = animations.get();
        Morvek::SetRenDestroyStep(Morvek::RenDestroyStep::PlayerManager, [](RenID ren) {
            if (Morvek::gpPlayerManager)
                Morvek::gpPlayerManager->DestroyComp(ren);
        });
        Morvek::SetRenDestroyStep(Morvek::RenDestroyStep::PhysicsManager, [](RenID ren) {
            if (Morvek::gpPhysicsManager)
                Morvek::gpPhysicsManager->DestroyComp(ren);
        });
        Morvek::SetRenDestroyStep(Morvek::RenDestroyStep::AnimationManager, [](RenID ren) {
            if (Morvek::gpAnimationManager)
                Morvek::gpAnimationManager->DestroyAnimationComp(ren);
        });
        Morvek::GetLocationHooks().frameTime = &gEngineFrameTime;
        WorldTest::UseCollisionWorld(world);
        CollisionSystem::ResetDeferredQueries();
        gEngineGameTime = 100.0f;
        gEngineFrameTime = gEngineBoundedFrameTime = kStep;
        ASSERT_TRUE(world->AddEntity(RoomBox(hkpMotion::MOTION_FIXED, {0, -0.5f, 0, 1}, 30, 0.5f, 30)));
        camera = std::make_unique<QVGameCamera>();
    }
    void TearDown() override
    {
        camera.reset();
        CollisionSystem::ResetDeferredQueries();
        WorldTest::UseCollisionWorld(nullptr);
        animations->DestroyAll();
        Morvek::gpAnimationManager = nullptr;
        delete Morvek::gpPlayerManager;
        Morvek::gpPlayerManager = nullptr;
        Morvek::RenDisposeTable();
        physics.reset();
        Morvek::gpPhysicsManager = nullptr;
        delete Morvek::gpLocationManager;
        Morvek::gpLocationManager = nullptr;
        Morvek::ResetRenHooks();
        Morvek::ResetLocationHooks();
        gEngineGameTime = gEngineFrameTime = gEngineBoundedFrameTime = 0.0f;
        PhysicsFixture::TearDown();
    }

    RenID MakeRen(const char* name, const Vec4& at)
    {
        Morvek::Ren* ren = Morvek::RenCreate(name, 0);
        Morvek::gpLocationManager->GetOrCreateLocationComp(ren->renID)->SetPosition(at, false);
        return ren->renID;
    }
    // A Ren with a physics component and no body: it asks the world what is below it.
    RenID MakeFollowed(const Vec4& at)
    {
        const RenID ren = MakeRen("followed", at);
        physics->GetOrCreatePhysicsComp(ren);
        return ren;
    }
    // A keyframed 4 x 0.5 x 4 slab whose top is at the height, held by a Ren's physics component.
    RenID MakePlatform(const Vec4& centre, float top)
    {
        const RenID ren = MakeRen("platform", Vec4(centre.x, top - 0.25f, centre.z, 1));
        Morvek::PhysicsComp* comp = physics->GetOrCreatePhysicsComp(ren);
        MorvekPhysicsEntity_Havok* slab = RoomBox(hkpMotion::MOTION_KEYFRAMED, Vec4(centre.x, top - 0.25f, centre.z, 1),
                                                  2, 0.25f, 2);
        EXPECT_TRUE(world->AddEntity(slab));
        slab->owner = ren;
        slab->SetCollisionTypeCountData(comp->typeCounts);
        comp->bodies.push_back({slab, 1u, -1, 1});
        return ren;
    }
    // Moves a Ren by d this frame, its previous position kept for its velocity,
    // and its bodies with it.
    static void Move(RenID ren, const Vec4& d)
    {
        Morvek::LocationComp* location = Morvek::RenGetMatrix(ren);
        ASSERT_NE(location, nullptr);
        location->UpdatePrevPosition();
        const Vec4 p = location->Position();
        location->SetPosition(Vec4(p.x + d.x, p.y + d.y, p.z + d.z, 1), false);
        if (const Morvek::PhysicsComp* comp = Morvek::RenGetRecord(ren)->physics)
            for (const auto& entry : comp->bodies) {
                hkpRigidBody* body = static_cast<MorvekPhysicsEntity_Havok*>(entry.body)->GetRigidBody();
                const hkVector4 at = body->getPosition();
                body->setPosition(hkVector4(at(0) + d.x, at(1) + d.y, at(2) + d.z));
            }
    }
    // One frame: last frame's queries answered, then the camera's update.
    void Frame()
    {
        CollisionSystem::ProcessDeferredQueries();
        gEngineGameTime += kStep;
        camera->Update(kStep);
    }
    void Follow(RenID ren, int interpolation = Morvek::kImmediate, float seconds = 0.0f)
    {
        camera->SetupCamera(GameCamera::PosParams::Follow(interpolation, seconds, ren));
        ASSERT_EQ(camera->GetModeType(), GameCamera::kSmartFollow);
    }
    Morvek::CameraOrbitMode& State() { return camera->mSmartFollowState; }
    // The Ren's player character controller, made without its set-up.
    static Morvek::PlayerDravn* Controller(RenID ren)
    {
        return Morvek::GetPlayerDravn(Morvek::gpPlayerManager->CreatePlayerComp(ren));
    }
    // The orbit's shortest turn to the Ren's heading (from its local x axis).
    float GapToHeading(RenID ren) const
    {
        const VintraMath::Mat44& m = Morvek::RenGetMatrix(ren)->matrix;
        const float h = Morvek::WrapDegreesPositive(std::atan2(m.m[0][2], m.m[0][0]) * 57.295776f);
        return Morvek::ShortestAngleDeltaDegrees(Morvek::WrapDegreesPositive(camera->mShared.mfOrbit), h);
    }
    Vec4 PositionOf(RenID ren) const { return *Morvek::RenGetPosition(ren); }

    static constexpr float kStep = 1.0f / 30.0f;
    std::unique_ptr<Morvek::PhysicsManager> physics;
    std::unique_ptr<Morvek::AnimationManager> animations;
    std::unique_ptr<QVGameCamera> camera;
};

// What a platform carries: the look-at point, the last requested target (so
// standing still on it is no movement that swings the view behind), the
// anchor and a running blend's start; a rising platform puts the anchor on
// the look-at point instead. A Ren walking over the still floor is followed
// softly and does count as movement.
TEST_F(FollowRoom, APlatformCarriesTheLookAtPointTheLastTargetTheAnchorAndTheBlendStart)
{
    const struct {
        const char* what;
        bool platform;
        Vec4 velocity;   // of the platform, or of the Ren walking by itself
    } rows[] = {
        {"moving platform", true, {2, 0, 0, 0}},
        {"rising platform", true, {0, 2, 0, 0}},
        {"walking on the floor", false, {2, 0, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const RenID platform = row.platform ? MakePlatform({0, 0, 0, 1}, 0.5f) : Morvek::kNoRen;
        const RenID followed = MakeFollowed({0, row.platform ? 0.9f : 0.4f, 0, 1});
        camera = std::make_unique<QVGameCamera>();
        camera->mSmartFollowState.mfStayBehindDelay = 0.5f;
        Follow(followed, Morvek::kTimeLerp, 10.0f);   // a blend that runs through the whole test
        const Vec4 blendEye = camera->mBlendStartEye, blendTarget = camera->mBlendStartTarget;
        const Vec4 d(row.velocity.x * kStep, row.velocity.y * kStep, row.velocity.z * kStep, 0);

        const Vec4 anchor(5, 1, 5, 1);
        State().mAnchor = anchor;
        if (row.platform)
            Move(platform, d);
        Move(followed, d);
        Frame();
        const Vec4 lookAt = camera->mShared.mLookAt;
        if (row.platform) {
            EXPECT_EQ(State().mPlatformRen, platform);
            ExpectNearXYZ(State().mPlatformDisplacement, d, 1e-5f, "the displacement is the velocity times the step");
            ExpectNearXYZ(State().mAnchor, d.y > 0 ? lookAt : Vec4(anchor.x + d.x, anchor.y, anchor.z + d.z, 1), 1e-5f,
                          "the anchor");
        } else {
            EXPECT_EQ(State().mPlatformRen, Morvek::kNoRen);   // the floor belongs to no Ren
            ExpectNearXYZ(State().mAnchor, anchor, 1e-6f, "the anchor stays");
        }

        constexpr int kFrames = 45;   // 1.5 s, three times the stay-behind delay
        float weight = 0.0f;
        for (int frame = 1; frame < kFrames; ++frame) {
            if (row.platform)
                Move(platform, d);
            Move(followed, d);
            Frame();
            weight = std::max(weight, State().mfStayBehindWeight);
        }
        const Vec4 focus = State().mFocusPoint;
        const float lag = VintraMath::Vec3Dist(camera->mShared.mLookAt, focus);
        const float moved = row.platform ? float(kFrames) : 0.0f;
        ExpectNearXYZ(camera->mBlendStartTarget, Vec4(blendTarget.x + moved * d.x, blendTarget.y + moved * d.y,
                                                       blendTarget.z + moved * d.z, 1), 1e-3f, "the blend's start target");
        ExpectNearXYZ(camera->mBlendStartEye, Vec4(blendEye.x + moved * d.x, blendEye.y + moved * d.y,
                                                    blendEye.z + moved * d.z, 1), 1e-3f, "the blend's start eye");
        if (row.platform) {
            EXPECT_LT(lag, 1e-3f);           // carried: the look-at point stays on the Ren
            EXPECT_EQ(weight, 0.0f);         // carried: standing still is no movement
        } else {
            EXPECT_GT(lag, 0.3f);            // followed softly: small offsets are mostly absorbed
            EXPECT_GT(weight, 0.0f);         // steady movement past the delay swings the view behind
        }
        camera.reset();
        Morvek::RenDestroy(followed);
        if (platform)
            Morvek::RenDestroy(platform);
        CollisionSystem::ResetDeferredQueries();
    }
}

// Stepping off a platform that rises keeps adding its rise to the look-at
// height for as long as the platform lives.
TEST_F(FollowRoom, SteppingOffARisingPlatformKeepsItsRiseInTheLookAtHeight)
{
    const RenID platform = MakePlatform({0, 0, 0, 1}, 0.5f);
    const RenID followed = MakeFollowed({0, 0.9f, 0, 1});
    Follow(followed);
    const Vec4 rise(0, 2 * kStep, 0, 0);
    Move(platform, rise);
    Move(followed, rise);
    Frame();
    ASSERT_EQ(State().mPlatformRen, platform);

    Move(followed, Vec4(0, 0, 10, 0));   // off the platform, onto the floor's height
    Move(followed, Vec4(0, -0.5f - rise.y, 0, 0));
    Move(platform, rise);
    const float before = camera->mShared.mLookAt.y, gap = PositionOf(followed).y - before;
    Frame();
    EXPECT_EQ(State().mPlatformRen, Morvek::kNoRen);
    EXPECT_EQ(State().mPrevPlatformRen, platform);
    const float soft = (1.0f - 6.0f / (gap * gap + 6.0f)) * gap;
    EXPECT_NEAR(camera->mShared.mLookAt.y - before, soft + rise.y, 1e-4f);
}

// A platform whose Ren is destroyed between frames, with its body or with the
// body left behind, is forgotten: no displacement, no handle kept.
TEST_F(FollowRoom, APlatformDestroyedBetweenFramesIsForgotten)
{
    for (const bool keepBody : {false, true}) {
        SCOPED_TRACE(keepBody ? "its body left in the world" : "destroyed with its body");
        const RenID platform = MakePlatform({0, 0, 0, 1}, 0.5f);
        const RenID followed = MakeFollowed({0, 0.9f, 0, 1});
        camera = std::make_unique<QVGameCamera>();
        Follow(followed);
        const Vec4 d(2 * kStep, 0, 0, 0);
        for (int frame = 0; frame < 3; ++frame) {
            Move(platform, d);
            Move(followed, d);
            Frame();
        }
        ASSERT_EQ(State().mPlatformRen, platform);
        ASSERT_EQ(State().mPrevPlatformRen, platform);
        if (keepBody) {
            // The world keeps the slab, owned by a dead Ren, until the world goes.
            Morvek::PhysicsComp* comp = Morvek::RenGetRecord(platform)->physics;
            comp->bodies.front().body->ResetCollisionTypeCountData();
            comp->bodies.clear();
        }
        Morvek::RenDestroy(platform);
        const Vec4 lookAt = camera->mShared.mLookAt;
        Frame();
        Frame();
        EXPECT_EQ(State().mPlatformRen, Morvek::kNoRen);
        EXPECT_EQ(State().mPrevPlatformRen, Morvek::kNoRen);
        ExpectNearXYZ(State().mPlatformDisplacement, Vec4(), 0.0f, "no displacement");
        ExpectNearXYZ(camera->mShared.mLookAt, lookAt, 0.05f, "the look-at point is no longer carried");
        EXPECT_EQ(Morvek::GetSupportRen(followed), keepBody ? platform : Morvek::kNoRen);   // a dead handle at most
        EXPECT_EQ(Morvek::GetSupportDisplacement(followed).x, 0.0f);
        camera.reset();
        Morvek::RenDestroy(followed);
        CollisionSystem::ResetDeferredQueries();
    }
}

// The support displacement is what the supporting Ren's velocity (its move
// over the game step) covers in the bounded step.
TEST_F(FollowRoom, TheSupportDisplacementIsThePlatformsVelocityOverTheBoundedStep)
{
    const struct {
        const char* what;
        float step;        // the frame's game step
        float height;      // of the Ren above the platform's top
        bool platform;
        float expected;    // x displacement for a platform moving 2 units per second
    } rows[] = {
        {"on the platform", 1.0f / 30.0f, 0.4f, true, 2.0f / 30.0f},
        {"a long step is bounded", 0.1f, 0.4f, true, 2.0f / 15.0f},
        {"in the air above it", 1.0f / 30.0f, 1.5f, true, 0.0f},
        {"on the floor", 1.0f / 30.0f, 0.4f, false, 0.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        gEngineFrameTime = row.step;
        gEngineBoundedFrameTime = std::min(row.step, Morvek::kBoundedStepLimit);
        const RenID platform = row.platform ? MakePlatform({0, 0, 0, 1}, 0.5f) : Morvek::kNoRen;
        const RenID followed = MakeFollowed({0, (row.platform ? 0.5f : 0.0f) + row.height, 0, 1});
        if (platform)
            Move(platform, Vec4(2 * row.step, 0, 0, 0));
        const Vec4 d = Morvek::GetSupportDisplacement(followed);
        EXPECT_NEAR(d.x, row.expected, 1e-5f);
        EXPECT_EQ(d.y, 0.0f);
        EXPECT_EQ(d.z, 0.0f);
        EXPECT_EQ(Morvek::GetSupportRen(followed), row.height < 1.0f ? platform : Morvek::kNoRen);
        Morvek::RenDestroy(followed);
        if (platform)
            Morvek::RenDestroy(platform);
    }
}

// A Ren driven by a physical behaviour is looked at by its "neck[2]" part,
// without the vertical offset; otherwise by its position raised by the offset.
TEST_F(FollowRoom, ARagdolledRenIsLookedAtByItsNeckWithoutTheVerticalOffset)
{
    const struct {
        const char* what;
        bool driving;
        const char* part;
        bool atNeck;
    } rows[] = {
        {"ragdolled with a neck", true, "neck[2]", true},
        {"ragdolled without a neck", true, "spine[2]", false},
        {"animated, a neck part idle", false, "neck[2]", false},
    };
    const Vec4 at(1, 0.4f, 2, 1), partAt(1.5f, 0.7f, 3, 1);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const RenID followed = MakeFollowed(at);
        animations->CreateAnimationComp(followed, 0);
        Morvek::AnimationComp* anim = animations->GetAnimationComp(followed);
        ASSERT_NE(anim, nullptr);
        anim->choreManager = Morvek::ChoreManager::Create(followed, "");
        ASSERT_NE(anim->choreManager, nullptr);
        anim->choreManager->SetBehaviorDriving(row.driving);
        anim->behaviorCharacter = new BehaviorSklMgr;
        std::unique_ptr<MorvekPhysicsEntity_Havok> part(
            RoomBox(hkpMotion::MOTION_KEYFRAMED, partAt, 0.05f, 0.05f, 0.05f));
        BehaviorSklMgr::Of(anim->behaviorCharacter)->AddPart(NameCrc(row.part), part.get());

        camera = std::make_unique<QVGameCamera>();
        camera->mShared.mTargetOffset = Vec4(0, 1.5f, 0, 0);
        Follow(followed);
        Frame();
        ExpectNearXYZ(State().mFocusPoint, row.atNeck ? partAt : Vec4(at.x, at.y + 1.5f, at.z, 1), 1e-5f, "the focus");
        camera.reset();
        Morvek::RenDestroy(followed);   // the animation component and its character go with it
        CollisionSystem::ResetDeferredQueries();
    }
}

// A camera whose player holds the camera stick: it turns the orbit itself, so
// smart follow stays in contour mode.
class StickHeldCamera : public QVGameCamera {
protected:
    void ReadManualInput() override { mSmartFollowState.mbManualInput = true; }
};

// In contour mode the fan samples the orbits ahead of the camera; on a
// 15-degree mark no fan goes out, and the distance follows the camera-distance
// cast alone even with a pillar beside the view.
TEST_F(FollowRoom, AnOrbitOnAFifteenDegreeMarkLeavesTheDistanceToTheCameraDistanceCast)
{
    const Vec4 at(0, 0.4f, 0, 1);
    // A pillar 3 units out at orbit 150; the view at orbits 90 and 95 passes it.
    ASSERT_TRUE(world->AddEntity(RoomBox(hkpMotion::MOTION_FIXED, Vec4(1.5f, 1.5f, 2.6f, 1), 0.5f, 3.0f, 0.5f)));
    const struct {
        float orbit;
        bool fan;
    } rows[] = {{90.0f, false}, {95.0f, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.orbit);
        const RenID followed = MakeFollowed(at);
        camera = std::make_unique<StickHeldCamera>();
        Follow(followed);
        const float ideal = camera->mShared.mfIdealDistance;
        ASSERT_NEAR(camera->mShared.mfDistance, ideal, 1e-5f);
        bool queued = false;
        for (int frame = 0; frame < 10; ++frame) {
            camera->mShared.mfOrbit = row.orbit;
            Frame();
            queued = queued || State().mSlotQueued[0];
            EXPECT_TRUE(State().mbContourActive);
        }
        EXPECT_EQ(queued, row.fan);
        if (row.fan)
            EXPECT_LT(camera->mShared.mfDistance, ideal - 0.1f);   // the pillar's ray limits the ones before it
        else
            EXPECT_NEAR(camera->mShared.mfDistance, ideal, 1e-4f);   // the clear camera-distance cast alone
        camera.reset();
        Morvek::RenDestroy(followed);
        CollisionSystem::ResetDeferredQueries();
    }
}

// A player who strafes at a target has the orbit and pitch ease behind them
// by a tenth of what is left each update; recentring stops, the stick's orbit
// speed is dropped and the view does not swing behind meanwhile.
TEST_F(FollowRoom, AStrafingPlayerHasTheOrbitEaseBehindByATenthAndStopsRecentring)
{
    const RenID followed = MakeFollowed({0, 0.4f, 0, 1});
    Morvek::RenGetMatrix(followed)->SetRotationEulerDegrees(30.0f, 0.0f, 0.0f, false);
    Morvek::PlayerDravn* player = Controller(followed);
    ASSERT_NE(player, nullptr);
    Morvek::ActionMobilityControl mobility(followed);
    mobility.SetMobilityType(1);
    player->mMobilityControl = &mobility;
    ASSERT_EQ(player->GetCurrentActionType(), 1);
    Follow(followed);
    Morvek::GameCameraSharedVariables& shared = camera->mShared;
    shared.mfOrbit = Morvek::WrapDegreesSigned(shared.mfOrbit + 100.0f);
    shared.mfPitch = shared.mfIdealPitch + 10.0f;
    State().mbRecentring = true;
    State().mfStayBehindTimer = 2.0f;
    float gap = GapToHeading(followed), pitchGap = 10.0f;
    ASSERT_NEAR(gap, -100.0f, 1e-3f);
    for (int frame = 0; frame < 3; ++frame) {
        player->mOrbitSpeed = 40.0f;
        Frame();
        gap *= 0.9f, pitchGap *= 0.9f;
        EXPECT_NEAR(GapToHeading(followed), gap, 1e-3f) << frame;
        EXPECT_NEAR(shared.mfPitch - shared.mfIdealPitch, pitchGap, 1e-3f) << frame;
        EXPECT_FALSE(State().mbRecentring);
        EXPECT_EQ(player->mOrbitSpeed, 0.0f);
        EXPECT_EQ(State().mfStayBehindTimer, 0.0f);
        EXPECT_FALSE(State().mbContourActive);
    }
    player->mMobilityControl = nullptr;
}

// A wall at the body's side, behind the eye of a side-on view: its casts
// keep hitting it. Pressed in to less than half its ideal distance, the eye
// stays out of the body (an arm's reach from the look-at point at least)
// and eases behind the body by a tenth of the turn left each update, where
// the way is clear, and then backs out; a wall farther off holds the eye in
// no nearer than half its distance and leaves the side-on view alone.
TEST_F(FollowRoom, AnEyePressedAgainstAWallBesideTheBodyStaysOutOfItAndEasesBehindIt)
{
    const struct {
        float wall;        // the wall's near face from the body, across the view
        bool pressedIn;
    } rows[] = {{0.8f, true}, {3.2f, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.wall);
        const RenID followed = MakeFollowed({0, 0.4f, 0, 1});
        ASSERT_NE(Controller(followed), nullptr);
        Follow(followed);
        Morvek::GameCameraSharedVariables& shared = camera->mShared;
        const float ideal = shared.mfIdealDistance;
        shared.mfOrbit = Morvek::WrapDegreesSigned(shared.mfOrbit + 90.0f);   // side-on
        State().mfStayBehindTimer = 0.0f;
        Frame();
        // The wall stands across the line from the body to the side-on eye.
        const Vec4 eye = camera->mEye;
        const bool alongX = std::fabs(eye.x) > std::fabs(eye.z);
        const float side = (alongX ? eye.x : eye.z) > 0.0f ? 1.0f : -1.0f;
        ASSERT_GT(std::fabs(alongX ? eye.x : eye.z), 3.0f * std::fabs(alongX ? eye.z : eye.x)) << "the view along an axis";
        const float centre = side * (row.wall + 0.25f);
        MorvekPhysicsEntity_Havok* wall =
            RoomBox(hkpMotion::MOTION_FIXED, alongX ? Vec4(centre, 2, 0, 1) : Vec4(0, 2, centre, 1), alongX ? 0.25f : 10.0f,
                    2.0f, alongX ? 10.0f : 0.25f);
        ASSERT_TRUE(world->AddEntity(wall));
        float nearest = ideal, gap = std::fabs(GapToHeading(followed));
        bool eased = true;
        for (int frame = 0; frame < 90; ++frame) {
            const bool held = shared.mfDistance < 0.5f * ideal;
            Frame();
            nearest = std::min(nearest, shared.mfDistance);
            const float now = std::fabs(GapToHeading(followed));
            if (held)
                eased = eased && now <= gap * 0.9f + 1e-3f;
            gap = now;
        }
        EXPECT_GE(nearest, 1.0f - 1e-4f) << "the eye stays out of the body";
        if (row.pressedIn) {
            EXPECT_TRUE(eased) << "each update pressed in turns a tenth of the way behind the body";
            EXPECT_LT(gap, 5.0f) << "the view ends behind the body";
            EXPECT_GT(shared.mfDistance, 0.5f * ideal) << "and backs out from the body";
        } else {
            EXPECT_GE(nearest, 0.5f * ideal);
            EXPECT_NEAR(gap, 90.0f, 5.0f) << "a wall farther off leaves the side-on view";
            EXPECT_LT(shared.mfDistance, ideal - 0.5f) << "the wall still holds the eye in";
        }
        camera.reset();
        world->RemoveEntity(wall);
        Morvek::RenDestroy(followed);
        CollisionSystem::ResetDeferredQueries();
        camera = std::make_unique<QVGameCamera>();
    }
}

// The way the stick last turned the camera is remembered while it turns at
// 0.02 or more, and a slower turn leaves the memory alone.
TEST_F(FollowRoom, TheSweepRemembersTheWayTheStickLastTurnedTheCamera)
{
    const RenID followed = MakeFollowed({0, 0.4f, 0, 1});
    Morvek::PlayerDravn* player = Controller(followed);
    ASSERT_NE(player, nullptr);
    Follow(followed);
    const struct {
        float orbitSpeed;
        float remembered;
    } rows[] = {{0.5f, -1.0f}, {0.01f, -1.0f}, {-0.019f, -1.0f}, {-0.3f, 1.0f}, {0.0f, 1.0f}, {0.02f, -1.0f}};
    for (const auto& row : rows) {
        player->mOrbitSpeed = row.orbitSpeed;
        Frame();
        EXPECT_EQ(State().mfSweepDirection, row.remembered) << row.orbitSpeed;
    }
}

// The stick's orbit speed is capped at the player's limit, at 130 degrees a
// second while one of the eight 4-unit rays around the look-at point is
// blocked, and the cap moves at 35 degrees a second per second while the
// stick turns.
TEST_F(FollowRoom, TheOrbitSpeedCapDropsTo130NearAWallAndMovesSlowlyWhileTheStickTurns)
{
    const struct {
        const char* what;
        bool wall;
        float orbitSpeed;
    } rows[] = {{"open room", false, 0.0f}, {"a wall 3 units east", true, 0.0f}, {"the stick turning", true, 50.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        MorvekPhysicsEntity_Havok* wall = nullptr;
        if (row.wall) {
            wall = RoomBox(hkpMotion::MOTION_FIXED, {3, 1.5f, 0, 1}, 0.5f, 3.0f, 3.0f);
            ASSERT_TRUE(world->AddEntity(wall));
        }
        const RenID followed = MakeFollowed({0, 0.4f, 0, 1});   // facing +z: the camera stands on the -z side
        Morvek::PlayerDravn* player = Controller(followed);
        ASSERT_NE(player, nullptr);
        player->mMaxOrbitSpeedDef = 200.0f;   // with the pad's sensitivity 0.8 the player's limit is 180
        player->mMaxOrbitSpeed = 180.0f;
        camera = std::make_unique<QVGameCamera>();
        Follow(followed);
        const float limit = 180.0f, most = 35.0f * kStep;
        float lowest = limit;
        for (int frame = 0; frame < 12; ++frame) {
            player->mOrbitSpeed = row.orbitSpeed;
            const float before = player->mMaxOrbitSpeed;
            Frame();
            EXPECT_LE(std::fabs(player->mMaxOrbitSpeed - before), row.orbitSpeed != 0.0f ? most + 1e-4f : limit);
            lowest = std::min(lowest, player->mMaxOrbitSpeed);
        }
        const bool blocked = std::any_of(std::begin(State().mBlocked), std::end(State().mBlocked), [](bool b) { return b; });
        EXPECT_EQ(blocked, row.wall);
        if (!row.wall)
            EXPECT_EQ(player->mMaxOrbitSpeed, limit);
        else if (row.orbitSpeed == 0.0f)
            EXPECT_EQ(player->mMaxOrbitSpeed, 130.0f);   // the ray east is blocked within eight updates
        else {
            EXPECT_LT(lowest, limit - most + 1e-3f);   // on its way down, no faster
            EXPECT_GT(lowest, 130.0f);
        }
        camera.reset();
        Morvek::gpPlayerManager->DestroyComp(followed);
        Morvek::RenDestroy(followed);
        delete wall;   // out of the world with it
        CollisionSystem::ResetDeferredQueries();
    }
}

// The auto-centre button of controller 0, read through an input map of the
// catalog, with a player character followed.
class AutoCentre : public CameraTesting::CameraCatalogWorld {
protected:
    void SetUp() override
    {
        CameraCatalogWorld::SetUp();
        OpenRoom({{"Plenk/runtime/inputMaps/camera.inputmap.xml",
                   "<MAP><BUTTON_MAPPING action=\"ORSEK_AUTO_CENTER_CAMERA_RIGHT\"><BUTTON id=\"x360_btn_RThumb\"/>"
                   "</BUTTON_MAPPING></MAP>"}});
        input = new MorvekInput;
        ASSERT_EQ(input->Initialize(true, false, true, true, true, nullptr), kInputOk);
        input->AddInputMapFolder("Plenk/runtime/inputMaps/");
        ASSERT_EQ(input->PushInputMap("camera", 0), kInputOk);
        gpMorvekEngine->input = input;
        Morvek::gpPlayerManager = new Morvek::PlayerManager;
        gEngineGameTime = 100.0f;
        gEngineFrameTime = gEngineBoundedFrameTime = 1.0f / 30.0f;
        CollisionSystem::ResetDeferredQueries();
    }
    void TearDown() override
    {
        camera.reset();
        CollisionSystem::ResetDeferredQueries();
        delete Morvek::gpPlayerManager;
        Morvek::gpPlayerManager = nullptr;
        gpMorvekEngine->input = nullptr;
        input->Shutdown();
        delete input;
        gEngineGameTime = gEngineFrameTime = gEngineBoundedFrameTime = 0.0f;
        CameraCatalogWorld::TearDown();
    }
    // The right thumb button (pad button 7) down or up this frame.
    void RightThumb(bool down)
    {
        uint8_t buttons[16] = {};
        buttons[7] = down ? 255 : 0;
        input->SetControllerState(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, buttons, 16);
    }
    void Frame(bool pressed)
    {
        RightThumb(pressed);
        CollisionSystem::ProcessDeferredQueries();
        gEngineGameTime += 1.0f / 30.0f;
        camera->Update(1.0f / 30.0f);
    }
    float Gap() const { return Morvek::ShortestAngleDeltaDegrees(Morvek::WrapDegreesPositive(camera->mShared.mfOrbit), heading); }

    MorvekInput* input = nullptr;
    std::unique_ptr<QVGameCamera> camera;
    float heading = 0.0f;
};

// Pressed once, the button measures the orbit's gap to the player's heading
// and each update closes half of what is left until it is within 5 degrees;
// a press while recentring keeps the gap it measured, so an orbit the stick
// moved meanwhile goes back on the recentring's track.
TEST_F(AutoCentre, TheButtonMeasuresTheGapOnceAndRecentringEndsWithinFiveDegreesOfTheHeading)
{
    const RenID hero = MakeAt("hero", Vec4(0, 0, 0, 1));
    Morvek::RenGetMatrix(hero)->SetRotationEulerDegrees(30.0f, 0.0f, 0.0f, false);
    const VintraMath::Mat44& m = Morvek::RenGetMatrix(hero)->matrix;
    heading = Morvek::WrapDegreesPositive(std::atan2(m.m[0][2], m.m[0][0]) * 57.295776f);
    Morvek::gpPlayerManager->CreatePlayerComp(hero);
    ASSERT_NE(Morvek::GetPlayerDravn(hero), nullptr);
    camera = std::make_unique<QVGameCamera>();
    camera->SetupCamera(GameCamera::PosParams::Follow(Morvek::kImmediate, 0.0f, hero));
    ASSERT_EQ(camera->GetModeType(), GameCamera::kSmartFollow);
    Morvek::CameraOrbitMode& state = camera->mSmartFollowState;
    state.mfStayBehindDelay = 1000.0f;   // no swing behind: only the recentring turns the orbit

    camera->mShared.mfOrbit = Morvek::WrapDegreesSigned(heading + 120.0f);
    Frame(false);
    EXPECT_FALSE(state.mbRecentring);
    EXPECT_NEAR(Gap(), -120.0f, 1e-3f);   // nothing turns the orbit without the button

    Frame(true);
    EXPECT_TRUE(state.mbRecentring);
    EXPECT_NEAR(Gap(), -60.0f, 1e-3f);
    EXPECT_NEAR(state.mfRecentreGap, -60.0f, 1e-3f);

    // The stick turns the camera away and the button is pressed again in the same frame.
    state.SetOrbit(Morvek::WrapDegreesSigned(heading - 90.0f), camera->mShared);
    Frame(true);
    EXPECT_TRUE(state.mbRecentring);
    EXPECT_NEAR(Gap(), -30.0f, 1e-3f);   // the gap kept; measured afresh it would be 45

    for (const float gap : {-15.0f, -7.5f, -3.75f}) {
        EXPECT_TRUE(state.mbRecentring) << gap;
        Frame(false);
        EXPECT_NEAR(Gap(), gap, 1e-3f);
    }
    EXPECT_FALSE(state.mbRecentring);   // within 5 degrees of the heading
    Frame(false);
    EXPECT_NEAR(Gap(), -3.75f, 1e-3f);   // and left there

    Frame(true);   // a new press measures afresh
    EXPECT_NEAR(Gap(), -1.875f, 1e-3f);
    EXPECT_FALSE(state.mbRecentring);
}

// A release shot's eye waits out its delay riding with the ground under the
// player only: carried by a moving platform, not by the player's own walk.
// Released, it stands the distance back from the player along the view.
TEST_F(FollowRoom, DuringTheReleaseDelayTheEyeMovesOnlyWithThePlatform)
{
    const struct {
        const char* what;
        bool platform;
    } rows[] = {{"on a moving platform", true}, {"walking on the floor", false}};
    const Vec4 d(2 * kStep, 0, 0, 0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const float z = row.platform ? 0.0f : 10.0f;   // apart from the other row's platform
        const RenID platform = row.platform ? MakePlatform({0, 0, z, 1}, 0.5f) : Morvek::kNoRen;
        const RenID player = MakeFollowed({0, row.platform ? 0.9f : 0.4f, z, 1});
        camera = std::make_unique<QVGameCamera>();
        camera->mShared.SetTargetOffset(Vec4(0, 1, 0, 0));
        camera->mPowerShots.fChargedVurorPushReleaseDist = 4.0f;
        camera->mPowerShots.fChargedVurorPushReleaseDelay = 0.45f;   // 14 frames
        const Vec4 start(0, 3, z - 6, 1);
        camera->SetEye(start);
        camera->SetupCamera(GameCamera::PosParams::Game(Morvek::kImmediate, 0.0f,
                                                        QVGameCamera::kChargedVurorPushRelease, player, player));
        for (int frame = 1; frame <= 15; ++frame) {
            if (row.platform)
                Move(platform, d);
            Move(player, d);
            CollisionSystem::ProcessDeferredQueries();
            gEngineGameTime += kStep;
            camera->UpdateMode(kStep);
            Vec4 eye;
            camera->GetEye(eye);
            const Vec4 p = PositionOf(player);
            if (frame < 15) {
                ASSERT_FALSE(camera->mChargedPushRelease.released) << frame;
                const float carried = row.platform ? frame * d.x : 0.0f;
                ExpectNearXYZ(eye, Vec4(start.x + carried, start.y, start.z, 1), 1e-4f, "held with the ground");
            } else {
                ASSERT_TRUE(camera->mChargedPushRelease.released);
                EXPECT_NEAR(VintraMath::Vec3Dist(eye, Vec4(p.x, p.y + 1, p.z, 1)), 4.0f, 1e-4f) << "released";
            }
        }
        Morvek::RenDestroy(player);
        if (row.platform)
            Morvek::RenDestroy(platform);
    }
}

} // namespace SmartFollowRoomTests
