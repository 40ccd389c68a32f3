// The game camera: one frame's update (a timed blend toward a moving eye and
// target, with its locator and render record), the smart-follow update of a
// camera following a Ren around a walled room (its casts queued each frame
// and answered between frames; only the camera's update is timed), the
// strafe camera's frame (the controller's update, then the camera's in the
// strafe mode with its collision sweep through the room, the payoff record
// idle), FitFov over 48 spheres, the shakes with 32 curves, the
// faded-Ren pass with 8 watched Rens and 32 fades, and the boss spline
// camera's update framing 48 points (the player and 47 marked AIs) from a
// camera rail steered along a guide rail.
//
// Smart follow queues at most eleven casts in one frame: following alone it
// sends the four view casts, the two ground rays and the speed-reduction ray
// (7); while the player turns the camera with the stick it sends the contour
// fan of seven rays instead of three of the view casts (11). The "casts"
// counter is the mean number queued per frame.

#include "animation/gamelayer/SplineManager.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "game/ai/AIManager.h"
#include "game/schemas/GameSchemas.h"
#include "engine/entity/Ren.h"
#include "engine/base/EngineTime.h"
#include "game/camera/CameraGeometry.h"
#include "game/camera/CameraTransition.h"
#include "engine/base/EngineAccess.h"
#include "game/camera/QVCameraController.h"
#include "game/camera/QVGameCamera.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"
#include "physics/CollisionListeners.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "hkpConvexShapes.h"
#include "hkpRigidBody.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

MorvekPhysicsEntity_Havok* FixedBox(float x, float y, float z, float hx, float hy, float hz)
{
    auto* shape = new hkpBoxShape(hkVector4(hx, hy, hz), 0.0f);
    hkpRigidBodyCinfo info;
    info.m_shape = shape;
    info.m_position = hkVector4(x, y, z);
    info.m_motionType = hkpMotion::MOTION_FIXED;
    auto* body = new hkpRigidBody(info);
    shape->removeReference();
    auto* entity = new MorvekPhysicsEntity_Havok(nullptr, body);
    entity->SetTypeFlags(MorvekCollisionFlags::kStatic);
    return entity;
}

// The walled room the camera benchmarks run in, with the engine state they
// share: a physics world with the collision filter and the room (a floor,
// four walls and a ledge) as the collision system's world, the Ren table, a
// location manager and the game clock at 0. Everything goes with the room.
struct WalledRoom {
    WalledRoom()
    {
        using namespace Morvek;
        manager = std::make_unique<MorvekPhysicsManager_Havok>();
        manager->Init(stack.data(), stack.size(), false, nullptr, nullptr);
        auto* world = new MorvekPhysicsWorld_Havok;
        world->InitDefault();
        filter = new RenCollisionFilter;
        filter->Initialize();
        world->AddCollisionFilter(filter);
        world->AddEntity(FixedBox(0, -0.5f, 0, 12, 0.5f, 12));
        world->AddEntity(FixedBox(12, 3, 0, 0.5f, 3, 12));
        world->AddEntity(FixedBox(-12, 3, 0, 0.5f, 3, 12));
        world->AddEntity(FixedBox(0, 3, 12, 12, 3, 0.5f));
        world->AddEntity(FixedBox(0, 3, -12, 12, 3, 0.5f));
        world->AddEntity(FixedBox(6, 1, 6, 2, 1, 2));
        CollisionSystem::SetWorld(world);
        CollisionSystem::ResetDeferredQueries();
        RenInitTable(false);
        gpLocationManager = new LocationManager;
        gEngineGameTime = 0.0f;
    }
    ~WalledRoom()
    {
        using namespace Morvek;
        CollisionSystem::ResetDeferredQueries();
        CollisionSystem::SetWorld(nullptr);
        delete gpLocationManager;
        gpLocationManager = nullptr;
        RenDisposeTable();
        gEngineGameTime = 0.0f;
        delete filter;
        manager.reset();
    }
    WalledRoom(const WalledRoom&) = delete;
    WalledRoom& operator=(const WalledRoom&) = delete;

    std::vector<unsigned char> stack = std::vector<unsigned char>(1 << 20);
    std::unique_ptr<MorvekPhysicsManager_Havok> manager;
    RenCollisionFilter* filter = nullptr;
};

// A camera whose player holds the camera stick (argument 1) or leaves it (0).
class StickCamera : public Morvek::QVGameCamera {
public:
    bool stickHeld = false;

protected:
    void ReadManualInput() override { mSmartFollowState.mbManualInput = stickHeld; }
};

void BM_SmartFollowUpdate(benchmark::State& state)
{
    using namespace Morvek;
    WalledRoom room;
    {
        StickCamera camera;
        camera.stickHeld = state.range(0) != 0;
        Ren* ren = RenCreate("follow", 0);
        LocationComp* location = gpLocationManager->GetOrCreateLocationComp(ren->renID);
        location->SetPosition(VintraMath::Vec4(0, 0, 0, 1), false);
        camera.SetupCamera(GameCamera::PosParams::Follow(kImmediate, 0.0f, ren->renID));
        camera.mShared.mfOrbit = 1.0f;   // with 3-degree turns never on one of the fan's 15-degree marks
        int frame = 0;
        double casts = 0.0;
        for (auto _ : state) {
            const float a = float(++frame) * 0.02f;
            location->SetPosition(VintraMath::Vec4(9 * std::cos(a), 0, 9 * std::sin(a), 1), false);
            location->SetRotationEulerDegrees(-a * 57.29578f, 0, 0, false);
            if (camera.stickHeld)   // the stick turns the camera 3 degrees a frame
                camera.mSmartFollowState.SetOrbit(WrapDegreesSigned(camera.mShared.mfOrbit + 3.0f), camera.mShared);
            CollisionSystem::ProcessDeferredQueries();
            gEngineGameTime += 1.0f / 30.0f;
            const auto start = std::chrono::steady_clock::now();
            camera.Update(1.0f / 30.0f);
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            casts += CollisionSystem::PendingQueryCount();
            benchmark::DoNotOptimize(camera.mCamera.viewProjection);
        }
        state.counters["casts"] = benchmark::Counter(casts, benchmark::Counter::kAvgIterations);
    }
}
BENCHMARK(BM_SmartFollowUpdate)->Arg(0)->Arg(1)->UseManualTime();

void BM_CameraUpdate(benchmark::State& state)
{
    using namespace Morvek;
    RenInitTable(false);
    gpLocationManager = new LocationManager;
    gEngineGameTime = 0.0f;
    {
        QVGameCamera camera;
        const VintraMath::Vec4 eye(0, 3, 10, 1), target(0, 1, 0, 1);
        camera.SetupCamera(GameCamera::PosParams::Manual(kImmediate, 0.0f, &eye, &target));
        camera.SetupCamera(GameCamera::PosParams(kTimeLerp, 1.0e6f, GameCamera::kFly));
        int frame = 0;
        for (auto _ : state) {
            gEngineGameTime += 1.0f / 30.0f;
            const float a = float(++frame) * 0.01f;
            camera.ApplyPosition(VintraMath::Vec4(10 * std::cos(a), 3, 10 * std::sin(a), 1), target, 1.0f / 30.0f);
            camera.Update(1.0f / 30.0f);
            benchmark::DoNotOptimize(camera.mCamera.viewProjection);
        }
    }
    delete gpLocationManager;
    gpLocationManager = nullptr;
    RenDisposeTable();
    gEngineGameTime = 0.0f;
}
BENCHMARK(BM_CameraUpdate);

// The engine as the strafe frame sees it: its game camera and controller.
class StrafeEngine : public Morvek::EngineAccess {
public:
    Morvek::GameCamera* camera = nullptr;
    Morvek::QVCameraController* controller = nullptr;
    bool Exists() const override { return true; }
    Morvek::GameCamera* ActiveCamera() const override { return camera; }
    Morvek::GameCamera* OwnGameCamera() const override { return camera; }
    Morvek::QVCameraController* CameraController() const override { return controller; }
};

// A player walking round a figure it is locked on, in the walled room: the
// controller's update (the player has no move set here, so it stops after
// the mode switches and the player's look-up), then the camera's frame in
// the strafe mode, whose collision sweep runs from the look-at point to the
// eye every frame.
void BM_StrafeCameraFrame(benchmark::State& state)
{
    using namespace Morvek;
    WalledRoom room;
    gpPlayerManager = new PlayerManager;
    {
        QVGameCamera camera;
        QVCameraController controller;
        StrafeEngine engine;
        engine.camera = &camera;
        engine.controller = &controller;
        InstallEngineAccess(&engine);
        Ren* player = RenCreate("player", 0);
        LocationComp* location = gpLocationManager->GetOrCreateLocationComp(player->renID);
        gpPlayerManager->GetOrCreateComp(player->renID, 0);   // a PlayerDravn on controller 0
        Ren* figure = RenCreate("figure", 0);
        gpLocationManager->GetOrCreateLocationComp(figure->renID)->SetPosition(VintraMath::Vec4(0, 0, 0, 1), false);
        location->SetPosition(VintraMath::Vec4(0, 0, -8, 1), false);
        camera.mShared.mfIdealDistance = 4.0f;
        camera.SetEye(VintraMath::Vec4(0, 2, -12, 1));
        camera.RequestStrafeCamera(player->renID, figure->renID, true);
        int frame = 0;
        for (auto _ : state) {
            const float a = float(++frame) * 0.02f;
            location->SetPosition(VintraMath::Vec4(8 * std::sin(a), 0, -8 * std::cos(a), 1), false);
            gEngineGameTime += 1.0f / 30.0f;
            controller.Update(1.0f / 30.0f);
            camera.Update(1.0f / 30.0f);
            benchmark::DoNotOptimize(camera.mCamera.viewProjection);
        }
        if (camera.GetModeType() != QVGameCamera::kStrafe || controller.GetEventCameraState().IsActive() ||
            gpPlayerManager->GetPlayerRen(0) != player->renID || !camera.mbResolveCollisions)
            state.SkipWithError("the camera left the strafe mode or swept nothing");
        InstallEngineAccess(nullptr);
    }
    delete gpPlayerManager;
    gpPlayerManager = nullptr;
}
BENCHMARK(BM_StrafeCameraFrame);

void BM_FitFov48(benchmark::State& state)
{
    std::vector<VintraMath::Vec4> spheres;
    for (int i = 0; i < 48; ++i)
        spheres.emplace_back(float(i % 8) - 4.0f, float(i / 8) * 0.5f, -10.0f - float(i % 5), 0.5f + 0.05f * float(i % 3));
    const VintraMath::Vec4 eye(0, 2, 5, 1);
    for (auto _ : state) {
        VintraMath::Vec4 target(0, 1, -10, 1);
        benchmark::DoNotOptimize(Morvek::FitFov(target, 70.0f, eye, spheres.data(), 48, 4, 0.5f));
        benchmark::DoNotOptimize(target);
    }
}
BENCHMARK(BM_FitFov48);

// Shakes: 32 curves held under a handle (so none ends), each a sine on its
// own channel and axis, advanced and summed with the soft limits.
class ShakeStepCamera : public Morvek::QVGameCamera {
public:
    using GameCamera::UpdateShakes;
};

void BM_UpdateShakes32(benchmark::State& state)
{
    ShakeStepCamera camera;
    for (int i = 0; i < Morvek::GameCamera::kMaxShakes; ++i) {
        Morvek::CameraShakeCurve curve;
        curve.eCurveType = i % 7;
        curve.fAmplitude = 0.2f + 0.01f * float(i);
        curve.fAttackTime = 0.2f, curve.fSustainTime = 1.0f, curve.fReleaseTime = 0.5f;
        curve.eAttackShape = i % 4, curve.eReleaseShape = (i + 1) % 4;
        curve.fFreq = 3.0f + float(i % 5);
        curve.eWaveForm = i % 3;
        camera.TriggerShakeCurve(VintraMath::Vec4(0, 0, 0, 0), 1.0f, curve, 1, 7);
    }
    for (auto _ : state) {
        camera.UpdateShakes(1.0f / 30.0f);
        benchmark::DoNotOptimize(camera.mShakeOffset);
    }
    if (camera.miShakeCount != Morvek::GameCamera::kMaxShakes)
        state.SkipWithError("curves ended");
}
BENCHMARK(BM_UpdateShakes32);

// The faded-Ren pass in the walled room: 8 watched Rens round the room's
// middle, each queuing its cast to the eye every frame (answered between
// frames, untimed), and 32 fades that never finish (rate 0).
void BM_HandleFadedRens(benchmark::State& state)
{
    using namespace Morvek;
    WalledRoom room;
    {
        QVGameCamera camera;
        camera.SetEye(VintraMath::Vec4(0, 3, -10, 1));
        camera.SetModeType(QVGameCamera::kStrafe);
        FadedRens fades;
        std::vector<RenID> watched;
        for (int i = 0; i < FadedRens::kMaxWatched; ++i) {
            Ren* ren = RenCreate("watched", 0);
            gpLocationManager->GetOrCreateLocationComp(ren->renID)
                ->SetPosition(VintraMath::Vec4(float(i) - 4.0f, 0, float(i % 3), 1), false);
            watched.push_back(ren->renID);
        }
        for (int i = 0; i < FadedRens::kMaxFades; ++i)
            fades.AddFade(RenCreate("faded", 0)->renID, 0.5f, 0.2f, 0.0f);
        for (auto _ : state) {
            CollisionSystem::ProcessDeferredQueries();
            fades.BeginFrame();
            for (const RenID ren : watched)
                fades.AddWatchedRen(ren);
            const auto start = std::chrono::steady_clock::now();
            fades.HandleFadedRens(camera);
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        if (fades.FadeCount() != FadedRens::kMaxFades || !fades.IsCastPending(FadedRens::kMaxWatched - 1))
            state.SkipWithError("the fades ended or no cast was queued");
    }
}
BENCHMARK(BM_HandleFadedRens)->UseManualTime();

// The boss spline camera in the walled room: the player walks a circle
// among 47 boss-considered AIs with health (48 points in all), the camera
// rail runs along one wall and the guide rail across the room; the dolly
// may move 5 m either way.
void BM_BossSplineUpdate48(benchmark::State& state)
{
    using namespace Morvek;
    WalledRoom room;
    RegisterAIAttribSchema();   // the boss cameras' mark
    AIManager ais;
    gpAIManager = &ais;
    gpGameManager = new GameManager;
    SplineManager splines;
    gpSplineManager = &splines;
    {
        const auto rail = [&](const char* name, const VintraMath::Vec4& a, const VintraMath::Vec4& b) {
            Ren* ren = RenCreate(name, 0);
            gpLocationManager->GetOrCreateLocationComp(ren->renID);
            SplineComp* spline = splines.GetOrCreateComp(ren->renID);
            spline->InsertKnot(0.0f, a);
            spline->InsertKnot(1.0f, b);
            return ren->renID;
        };
        const RenID track = rail("track", VintraMath::Vec4(-10, 5, -10, 1), VintraMath::Vec4(10, 5, -10, 1));
        const RenID guide = rail("guide", VintraMath::Vec4(-10, 0, 0, 1), VintraMath::Vec4(10, 0, 0, 1));
        Ren* player = RenCreate("player", 0);
        LocationComp* location = gpLocationManager->GetOrCreateLocationComp(player->renID);
        location->SetPosition(VintraMath::Vec4(0, 0, 0, 1), false);
        for (int i = 0; i < 47; ++i) {
            Ren* ai = RenCreate("boss", 0);
            gpLocationManager->GetOrCreateLocationComp(ai->renID)
                ->SetPosition(VintraMath::Vec4(float(i % 8) - 4.0f, 0, float(i / 8) - 2.0f, 1), false);
            ais.GetOrCreateAIComp(ai->renID);
            GameComp* game = gpGameManager->GetOrCreateGameComp(ai->renID);
            game->SetMaxHealth(100.0f);
            game->SetHealth(100.0f);
            RenAttribSetBoolean(ai->renID, kConsideredByBossCamAttrib, true);
        }
        QVGameCamera::BossSplineCamMode mode;
        GameCamera::PosParams request = GameCamera::PosParams::Game(kImmediate, 0.0f, QVGameCamera::kBossSpline,
                                                                    guide, track);
        request.SetValue(0, 100.0f);
        request.SetValue(1, 5.0f);
        request.SetValue(2, 5.0f);
        mode.Setup(request, player->renID, 43.0f, VintraMath::Vec4(0, 5, -10, 1));
        GameCameraSharedVariables shared;
        VintraMath::Vec4 eye, target;
        int frame = 0;
        for (auto _ : state) {
            const float a = float(++frame) * 0.02f;
            location->SetPosition(VintraMath::Vec4(6 * std::sin(a), 0, 3 * std::cos(a), 1), false);
            mode.Update(eye, target, shared, 1.0f / 30.0f);
            benchmark::DoNotOptimize(eye);
        }
        if (mode.pointCount != 48 || !mode.follower.HasRails())
            state.SkipWithError("fewer than 48 points or no rails");
    }
    splines.DestroyAllComps();
    gpSplineManager = nullptr;
    delete gpGameManager;
    gpGameManager = nullptr;
    gpAIManager = nullptr;
}
BENCHMARK(BM_BossSplineUpdate48);

} // namespace
