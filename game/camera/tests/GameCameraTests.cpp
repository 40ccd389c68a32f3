// The game camera's base: a new camera, mode names, the teleport cut, the
// world-unload reset, the locator and the frame's step order; requests and
// the interpolation; the view output.
#include "game/camera/CameraGeometry.h"
#include "game/camera/CameraViewHelpers.h"
#include "game/camera/QVGameCamera.h"
#include "game/camera/tests/CameraCatalogWorld.h"

#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenHooks.h"
#include "engine/base/DebugMenu.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/root/EngineServices.h"
#include "engine/root/EngineStartupOptions.h"
#include "engine/base/EngineTime.h"
#include "engine/root/MorvekEngine.h"
#include "engine/world/EngineAssetTypes.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "fx/effects/VfxManager.h"
#include "game/ai/AIManager.h"
#include "game/schemas/GameSchemas.h"
#include "game/player/PlayerManager.h"
#include "physics/CollisionSystem.h"
#include "physics/tests/PhysicsTestSupport.h"

#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/System/MorvekRenderer/Scene/CameraMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using Morvek::GameCamera;
using Morvek::QVGameCamera;
using Morvek::RenID;
using VintraMath::Vec4;

constexpr float kPi = 3.14159265f;

// w is left out of the comparison on purpose: several camera calls leave the caller's w as it was,
// and the tests that care about it check it on their own.
void ExpectXYZ(const Vec4& v, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// The base alone, without the game's modes: the pure operations do nothing.
struct BaseOnlyCamera : GameCamera {
    void AddInfluence(RenID, bool, float) override {}
    void RemoveInfluence(RenID) override {}
    void RemoveAllInfluences() override {}
    void SetMinFov(float) override {}
    void SetMaxFov(float) override {}
    void PushCamera() override {}
    void PopCamera() override {}
};

// A world with entities, locations and players, and the game clock at 100 s.
class CameraWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        Morvek::ResetRenHooks();
        Morvek::RenInitTable(false);
        Morvek::gpLocationManager = new Morvek::LocationManager;
        Morvek::gpPlayerManager = new Morvek::PlayerManager;
        // Destroying a Ren has to drop its player component as well, or the player manager would
        // go on holding a component for a dead handle.
        Morvek::SetRenDestroyStep(Morvek::RenDestroyStep::PlayerManager,
                                  [](RenID ren) { Morvek::gpPlayerManager->DestroyComp(ren); });
        // Blends are timed by this clock, so the tests set it to 100 plus the elapsed time to pick
        // a point on the curve. Starting away from 0 also shows that a blend measures from its own
        // start.
        gEngineGameTime = 100.0f;
        gEngineBoundedFrameTime = 1.0f / 30.0f;
        camera = std::make_unique<QVGameCamera>();
    }
    void TearDown() override
    {
        // The camera goes first, while the Ren table and the location manager that its locator Ren
        // lives in still exist.
        camera.reset();
        delete Morvek::gpPlayerManager;
        Morvek::gpPlayerManager = nullptr;
        Morvek::RenDisposeTable();
        delete Morvek::gpLocationManager;
        Morvek::gpLocationManager = nullptr;
        Morvek::ResetRenHooks();
        Morvek::ResetLocationHooks();
        gEngineGameTime = 0.0f;
        gEngineBoundedFrameTime = 0.0f;
    }
    // A Ren at position facing heading degrees (0: along +z).
    RenID MakeRen(const char* name, const Vec4& position, float headingDeg = 0.0f)
    {
        Morvek::Ren* ren = Morvek::RenCreate(name, 0);
        Morvek::LocationComp* location = Morvek::gpLocationManager->GetOrCreateLocationComp(ren->renID);
        // A heading of 90 faces the Ren along +x, which the orbit and smart-follow tests build on.
        location->SetRotationEulerDegrees(headingDeg, 0.0f, 0.0f, false);
        location->SetPosition(position, false);
        return ren->renID;
    }
    // The component is made under the given index, which is how a camera set to that player index
    // finds its player.
    RenID MakePlayer(int index, const Vec4& position)
    {
        const RenID ren = MakeRen(("player" + std::to_string(index)).c_str(), position);
        Morvek::gpPlayerManager->GetOrCreateComp(ren, index);
        return ren;
    }
    std::unique_ptr<QVGameCamera> camera;
};

// ---------------------------------------------------------------------------
// The base.

TEST_F(CameraWorld, ANewCameraFliesAtItsStartViewWithTheDefaultFieldOfView)
{
    // The eye is filled with other values first, so the check on w below shows that GetEye writes
    // x, y and z and leaves the fourth value alone.
    Vec4 eye(9, 9, 9, 7), target, up, fwd;
    camera->GetEye(eye);
    camera->GetTarget(target);
    camera->GetUp(up);
    ExpectXYZ(eye, 0, 3, 10);
    EXPECT_EQ(eye.w, 7.0f);   // w is the caller's
    ExpectXYZ(target, 0, 0, 0);
    ExpectXYZ(up, 0, 1, 0);
    EXPECT_EQ(camera->GetModeType(), GameCamera::kFly);
    EXPECT_STREQ(camera->GetModeName(camera->GetModeType()), "Fly");
    EXPECT_EQ(camera->GetFov(), 43.0f);
    EXPECT_EQ(camera->mShared.mfFov, 43.0f);
    EXPECT_EQ(camera->GetCameraCastFlags(), 0x1004000u);
    EXPECT_FALSE(camera->mbResolveCollisions);

    // With the eye on the target the view has no direction to normalise. GetFwd then answers +z,
    // so callers don't get a NaN or a zero vector.
    camera->SetEye({1, 1, 1, 1});
    camera->SetTarget({1, 1, 1, 1});
    camera->GetFwd(fwd);
    ExpectXYZ(fwd, 0, 0, 1);   // eye on target
}

TEST_F(CameraWorld, ModeNamesAndInheritanceFollowTheModeNumbers)
{
    // The game's own camera may give its own answers to these calls, so the table is checked on a
    // camera that adds nothing but empty overrides.
    const auto base = std::make_unique<BaseOnlyCamera>();   // the base's own answers
    // The named numbers have gaps: 6, 7 and 11 are undefined just like numbers outside the range,
    // so a name can't be found by counting the known modes.
    const struct {
        int mode;
        const char* name;
    } rows[] = {{0, "SmartFollow"}, {1, "Fly"},       {2, "Fixed"},         {3, "Spline"},
                {4, "SplineFollowTarget"}, {5, "Maya"}, {6, "Undefined"},  {7, "Undefined"},
                {8, "CineCamera"},  {9, "Scripted"},  {10, "Manual"},       {11, "Undefined"},
                {-1, "Undefined"},  {12, "Undefined"}};
    for (const auto& row : rows)
        EXPECT_STREQ(base->GetModeName(row.mode), row.name) << row.mode;

    // View inheritance holds for modes 2 and 3 alone in this table, while orbit and pitch share
    // one answer that turns false from 11 on. Mode -1 counts as below that border and so still
    // inherits the orbit.
    const struct {
        int mode;
        bool view, orbit;
    } inherit[] = {{-1, false, true}, {0, false, true}, {2, true, true}, {3, true, true},
                   {4, false, true},  {10, false, true}, {11, false, false}, {20, false, false}};
    for (const auto& row : inherit) {
        base->SetModeType(row.mode);
        EXPECT_EQ(base->ShouldInheritView(), row.view) << row.mode;
        EXPECT_EQ(base->ShouldInheritOrbit(), row.orbit) << row.mode;
        EXPECT_EQ(base->ShouldInheritPitch(), row.orbit) << row.mode;
    }
}

TEST_F(CameraWorld, OnlyTheFollowRenTeleportedMakesTheCameraCutUntilTheNextUpdate)
{
    const RenID follow = MakeRen("follow", {0, 0, 0, 1}), other = MakeRen("other", {5, 0, 0, 1});
    // The notice is compared with mFollowRen, so a teleport anywhere else in the world must not
    // make the camera cut.
    camera->mShared.mFollowRen = follow;
    camera->NotifyTeleported(other);
    EXPECT_FALSE(camera->mShared.mbCut);
    camera->NotifyTeleported(follow);
    EXPECT_TRUE(camera->mShared.mbCut);
    camera->Update(1.0f / 30.0f);
    EXPECT_FALSE(camera->mShared.mbCut);
}

TEST_F(CameraWorld, WorldUnloadResetsModeAndSharedVariablesButKeepsTheView)
{
    // Every variable checked below is first moved off its start value where the setup allows, so
    // the reset has something to undo. The follow request also sets the mode and the followed Ren.
    camera->SetupCamera(GameCamera::PosParams::Follow(Morvek::kLerp, 0.5f, MakeRen("follow", {0, 0, 0, 1})));
    // The lock has to be released by the reset as well, since a locked camera refuses the next
    // smart-follow request.
    camera->SetModeLocked(true);
    // Near mode has swapped the ideal distance and pitch for the near preset, 4.5 and -9 by
    // default. The 6 and -20 expected after the reset are therefore the far values come back.
    camera->mShared.SetNearMode(true);
    camera->mShared.mfOrbit = 77.0f;
    camera->mShared.mfDistanceOverride = 2.5f;
    // The view is set after the request, because a smart-follow request may itself place the eye
    // behind the Ren and would overwrite it.
    camera->SetEye({4, 5, 6, 1});
    camera->SetTarget({1, 2, 3, 1});

    camera->ResetForWorldUnload();
    EXPECT_EQ(camera->GetModeType(), GameCamera::kFly);
    EXPECT_FALSE(camera->mbModeLocked);
    const Morvek::GameCameraSharedVariables& shared = camera->mShared;
    EXPECT_EQ(shared.mFollowRen, Morvek::kNoRen);
    EXPECT_EQ(shared.mTargetRen, Morvek::kNoRen);
    EXPECT_FALSE(shared.mbNearMode);
    // -1 stands for no override; the parameter-file tests show that a value such as 2.5 would win
    // over a file's distance.
    EXPECT_EQ(shared.mfDistanceOverride, -1.0f);
    EXPECT_EQ(shared.mfIdealDistance, 6.0f);
    EXPECT_EQ(shared.mfIdealPitch, -20.0f);
    ExpectXYZ(shared.mTargetOffset, 0, 0, 0);
    EXPECT_EQ(shared.mfOrbit, 0.0f);
    EXPECT_EQ(shared.mfDistance, 3.0f);
    EXPECT_EQ(shared.mfFov, 43.0f);
    EXPECT_EQ(shared.meInterpolation, Morvek::kImmediate);
    Vec4 eye, target;
    camera->GetEye(eye);
    camera->GetTarget(target);
    ExpectXYZ(eye, 4, 5, 6);
    ExpectXYZ(target, 1, 2, 3);
}

TEST_F(CameraWorld, TheLocatorFollowsTheViewAndIsMadeAgainWhenDestroyedFromOutside)
{
    camera->Update(1.0f / 30.0f);
    const RenID first = camera->GetLocator();
    ASSERT_TRUE(Morvek::RenIsValid(first));
    const Vec4* at = Morvek::RenGetPosition(first);
    ASSERT_NE(at, nullptr);
    ExpectXYZ(*at, 0, 3, 10);

    camera->Update(1.0f / 30.0f);
    EXPECT_EQ(camera->GetLocator(), first);   // kept while live

    // The camera isn't told of this and still holds the old handle, as when a world clears its
    // Rens away.
    Morvek::RenDestroy(first);
    camera->UpdateView();   // no locator: nothing placed, nothing read through the dead handle
    // Update looks after the locator before its other steps, so the new one is there for the whole
    // frame. It gets a different handle, which lets holders of the old one see that theirs is
    // dead.
    camera->Update(1.0f / 30.0f);
    const RenID second = camera->GetLocator();
    EXPECT_NE(second, first);
    EXPECT_TRUE(Morvek::RenIsValid(second));
    ASSERT_NE(Morvek::RenGetPosition(second), nullptr);
}

// The view takes no NaN or infinite eye, target, up or field of view from a
// mode or a blend: the camera keeps the last values its view was made from
// (said once, with the locator), and the next good values are taken again.
TEST_F(CameraWorld, ANonFiniteViewValueKeepsTheLastGoodView)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Each case spoils some of the good values eye (1, 4, 8), target (1, 1, 0), 50 degrees.
    const struct {
        const char* name;
        Vec4 eye, target;
        float fov;
    } cases[] = {
        {"NaN eye", Vec4(nan, 4, 8, 1), Vec4(1, 1, 0, 1), 50.0f},
        {"infinite target", Vec4(1, 4, 8, 1), Vec4(1, inf, 0, 1), 50.0f},
        {"NaN field of view", Vec4(1, 4, 8, 1), Vec4(1, 1, 0, 1), nan},
        {"everything", Vec4(nan, nan, nan, 1), Vec4(-inf, 0, 0, 1), inf},
    };
    // One good frame is run first so that the locator exists: the message at the end names its
    // entity number.
    camera->Update(1.0f / 30.0f);
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        camera->SetEye(Vec4(2, 5, 9, 1));
        camera->UpdateView();   // another view first, so the good one below is made afresh
        camera->SetEye(Vec4(1, 4, 8, 1));
        camera->SetTarget(Vec4(1, 1, 0, 1));
        camera->SetFov(50.0f);
        camera->UpdateView();
        // This copy is what the camera must fall back to. It is taken after UpdateView, since the
        // setters alone do not show that a view was made from the values.
        const VintraMath::Mat44 good = camera->mCamera.view;
        camera->SetEye(c.eye);
        camera->SetTarget(c.target);
        camera->SetFov(c.fov);
        camera->UpdateView();
        // The comparison is bit for bit, so a view rebuilt from slightly different values would
        // fail. One spoiled value is enough to keep the view: a NaN field of view leaves it as it
        // was although eye and target are good.
        EXPECT_EQ(std::memcmp(&camera->mCamera.view, &good, sizeof good), 0) << "the last good view";
        // The camera's own eye, target and field of view are put back too, not just the render
        // view. Otherwise the next frame's mode or blend would start from the NaN.
        Vec4 eye, target;
        camera->GetEye(eye);
        camera->GetTarget(target);
        ExpectXYZ(eye, 1, 4, 8);
        ExpectXYZ(target, 1, 1, 0);
        EXPECT_EQ(camera->GetFov(), 50.0f);
    }
    camera->SetEye(Vec4(2, 4, 8, 1));
    camera->UpdateView();
    EXPECT_NEAR(camera->mCamera.eye.x, 2.0f, 1e-4f) << "a good eye is taken again";
    // Four cases spoiled the view, yet the whole captured text must be one single line, so the
    // message does not repeat frame after frame.
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "game camera: entity " + std::to_string(camera->GetLocator()) +
                       " was given a NaN or infinite value; the last good value is kept\n");
}

// An effect hooked to the locator is fitted to the view just beyond the near
// plane: scaled to the view's half height there and placed straight ahead.
TEST_F(CameraWorld, EffectsHookedToTheLocatorAreFittedJustBeyondTheNearPlane)
{
    // The manager is installed before the first Update because the locator Ren is made in that
    // call, and the next lines need its effects component.
    Morvek::VfxManager effects;
    Morvek::gpVfxManager = &effects;
    constexpr uint32_t kGlow = 0x61A0, kIdle = 0x61A1;
    camera->Update(1.0f / 30.0f);
    Morvek::VfxComp* locator = Morvek::FindVfxComp(camera->GetLocator());
    ASSERT_NE(locator, nullptr);
    // The hook has to be running when the locator's effects are updated, so the matrix is asked
    // for after another Update.
    locator->StartHook(kGlow);
    camera->Update(1.0f / 30.0f);
    const VintraMath::Mat44* offset = locator->FindHookOffsetMatrix(kGlow);
    ASSERT_NE(offset, nullptr);
    // Half the view's height at distance n is tan(fov / 2) * n. With the default 43 degrees the
    // tangent of 21.5 is about 0.394, so an effect one unit in half size just fills the height
    // there.
    const float n = camera->mCamera.GetNearPlane() + 0.1f;
    const float s = std::tan(camera->mCamera.GetFieldOfView() * 0.5f * kPi / 180.0f) * n;
    EXPECT_NEAR(s, std::tan(21.5f * kPi / 180.0f) * n, 1e-6f);   // the default field of view, 43
    // Rows are the basis vectors and the last row is the move. The view looks along the locator's
    // -z, so the effect is moved by -n, and z keeps its scale of 1.
    const float expected[4][4] = {{s, 0, 0, 0}, {0, s, 0, 0}, {0, 0, 1, 0}, {0, 0, -n, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(offset->m[r][c], expected[r][c], 1e-6f) << r << c;
    EXPECT_EQ(locator->FindHookOffsetMatrix(kIdle), nullptr);   // a hook that runs nothing takes nothing
    Morvek::gpVfxManager = nullptr;
}

TEST_F(CameraWorld, ACameraOfAnotherPlayerSkipsTheFrameWithoutItsPlayer)
{
    // The skip concerns a player index other than 0 here: the other tests run index 0 without any
    // player and still get a locator. The missing locator is the sign that Update left before its
    // first step.
    camera->SetPlayerIndex(1);
    camera->Update(1.0f / 30.0f);
    EXPECT_EQ(camera->GetLocator(), Morvek::kNoRen);   // nothing ran
    MakePlayer(1, {0, 0, 0, 1});
    camera->Update(1.0f / 30.0f);
    EXPECT_NE(camera->GetLocator(), Morvek::kNoRen);
}

// Records the frame's steps in the order they run.
class RecordingCamera : public QVGameCamera {
public:
    std::vector<std::string> steps;
    // Both start at the opposite of what the test expects, so a mode or stack step that never ran
    // would fail the checks and not pass by default.
    bool cutInMode = false, cutAfterMode = true;

    // Overrides that only record, like this one, take the step's work out of the frame. The ones
    // that call on to QVGameCamera keep the locator, mode, up vector, copies and view real.
    void PreUpdate() override { steps.push_back("PreUpdate"); }
    void UpdateMode(float dt) override
    {
        steps.push_back("UpdateMode");
        cutInMode = mShared.mbCut;
        QVGameCamera::UpdateMode(dt);
    }
    void ComputeUpVector(Vec4& up) override
    {
        steps.push_back("ComputeUpVector");
        QVGameCamera::ComputeUpVector(up);
    }
    void DebugDraw() override { steps.push_back("DebugDraw"); }
    void UpdateView() override
    {
        steps.push_back("UpdateView");
        QVGameCamera::UpdateView();
    }
    void UpdateLocatorEffects() override { steps.push_back("UpdateLocatorEffects"); }

protected:
    void UpdateLocatorRen() override
    {
        steps.push_back("UpdateLocatorRen");
        QVGameCamera::UpdateLocatorRen();
    }
    void ReadManualInput() override { steps.push_back("ReadManualInput"); }
    void UpdateFadedRensFrame() override { steps.push_back("UpdateFadedRensFrame"); }
    // This is the first step after UpdateMode, so reading the cut here shows that it is cleared
    // right behind the mode and not at the end of the frame.
    void UpdateCameraStack(float) override
    {
        steps.push_back("UpdateCameraStack");
        cutAfterMode = mShared.mbCut;
    }
    void MeasureSpeed(float) override { steps.push_back("MeasureSpeed"); }
    void CopyTargetAndAngles() override
    {
        steps.push_back("CopyTargetAndAngles");
        QVGameCamera::CopyTargetAndAngles();
    }
    void ResolveCameraCollisions(float, const Vec4&, const Vec4&) override { steps.push_back("ResolveCameraCollisions"); }
    void HandleFadedRens() override { steps.push_back("HandleFadedRens"); }
    void UpdateShakes(float) override { steps.push_back("UpdateShakes"); }
};

TEST_F(CameraWorld, TheFrameRunsItsStepsInOrderAndClearsTheCutAfterTheMode)
{
    RecordingCamera recorder;
    const RenID follow = MakeRen("follow", {0, 0, 0, 1});
    // The cut is raised before the frame, so the mode step has to see it once and the steps after
    // it must not.
    recorder.mShared.mFollowRen = follow;
    recorder.NotifyTeleported(follow);

    recorder.Update(1.0f / 30.0f);   // no player: no collisions, no faded-Ren pass
    // Without a player the list lacks ResolveCameraCollisions and HandleFadedRens, which come
    // between CopyTargetAndAngles and UpdateShakes when there is one. The vectors are compared
    // whole, so an extra, missing or moved step fails.
    const std::vector<std::string> withoutPlayer = {
        "UpdateLocatorRen", "PreUpdate", "ReadManualInput", "UpdateFadedRensFrame", "UpdateMode",
        "UpdateCameraStack", "MeasureSpeed", "CopyTargetAndAngles", "UpdateShakes", "ComputeUpVector",
        "DebugDraw", "UpdateView", "UpdateLocatorEffects"};
    EXPECT_EQ(recorder.steps, withoutPlayer);
    EXPECT_TRUE(recorder.cutInMode);
    EXPECT_FALSE(recorder.cutAfterMode);

    MakePlayer(0, {0, 0, 0, 1});
    recorder.steps.clear();
    // Turning auto-up off takes ComputeUpVector out of the second list; the up vector then stays
    // as it was set.
    recorder.SetAutoUp(false);
    recorder.Update(1.0f / 30.0f);
    const std::vector<std::string> withPlayer = {
        "UpdateLocatorRen", "PreUpdate", "ReadManualInput", "UpdateFadedRensFrame", "UpdateMode",
        "UpdateCameraStack", "MeasureSpeed", "CopyTargetAndAngles", "ResolveCameraCollisions", "HandleFadedRens",
        "UpdateShakes", "DebugDraw", "UpdateView", "UpdateLocatorEffects"};
    EXPECT_EQ(recorder.steps, withPlayer);
}

TEST_F(CameraWorld, TheTargetRensPositionAndTheAnglesAreCopiedEveryFrame)
{
    const RenID target = MakeRen("target", {3, 4, 5, 1});
    // The mode is plain flying, so the copies do not depend on smart follow being the mode in use,
    // though the position is kept in its state.
    camera->mShared.mTargetRen = target;
    camera->mShared.mfOrbit = 30.0f;
    camera->mShared.mfPitch = -10.0f;
    camera->mShared.mfRoll = 0.5f;
    camera->Update(1.0f / 30.0f);
    EXPECT_EQ(camera->mSmartFollowState.mTargetPosition[0], 3.0f);
    EXPECT_EQ(camera->mSmartFollowState.mTargetPosition[2], 5.0f);
    EXPECT_EQ(camera->mShared.mfPrevOrbit, 30.0f);
    EXPECT_EQ(camera->mShared.mfPrevPitch, -10.0f);
    EXPECT_EQ(camera->mShared.mfPrevRoll, 0.5f);
    Morvek::RenDestroy(target);
    camera->Update(1.0f / 30.0f);   // a dead target Ren is skipped
    // The last known position stays: a target that dies between frames does not become the origin
    // or garbage.
    EXPECT_EQ(camera->mSmartFollowState.mTargetPosition[1], 4.0f);
}

// The engine's own path: the camera system makes the game's camera, starts it
// flying on request, and a teleport of the followed Ren reaches it.
class EngineCamera : public CameraWorld {
protected:
    void SetUp() override
    {
        // The base world is set up first and taken down last, so the engine's cameras are made and
        // destroyed while the Ren table and the managers exist.
        CameraWorld::SetUp();
        engine = std::make_unique<MorvekEngine>();
        gpMorvekEngine = engine.get();
    }
    void TearDown() override
    {
        // The cameras are destroyed by hand while gpMorvekEngine still points at the engine;
        // afterwards the pointer is cleared before the engine itself goes.
        engine->cameras.Destroy();
        gpMorvekEngine = nullptr;
        engine.reset();
        CameraWorld::TearDown();
    }
    std::unique_ptr<MorvekEngine> engine;
};

TEST_F(EngineCamera, TheCameraSystemMakesTheGamesCameraAndTheFlyStartFlies)
{
    Morvek::EngineStartupOptions options;
    engine->cameras.Create(options);
    GameCamera* made = engine->GetActiveCamera();
    // GetActiveCamera returns the base type, so the cast is what shows that the game's own class
    // was made.
    ASSERT_NE(dynamic_cast<QVGameCamera*>(made), nullptr);
    EXPECT_EQ(Morvek::GetActiveGameCamera(), made);
    EXPECT_EQ(made->GetPlayerIndex(), 0);
    EXPECT_FALSE(made->mFlyState.mbEnabled);
    EXPECT_EQ(made->mShared.mfFov, 43.0f);

    EXPECT_NE(Morvek::DebugMenuMgr::Instance().FindMenu("QV Camera"), nullptr) << "its debug menus registered";

    options.cameraAltStart = true;
    engine->cameras.Create(options);
    // The active camera is asked for again, since the pointer from before the second Create may no
    // longer be the one in use.
    made = engine->GetActiveCamera();
    EXPECT_TRUE(made->mFlyState.mbEnabled);
    EXPECT_EQ(made->GetModeType(), GameCamera::kFly);
    EXPECT_EQ(made->mShared.meInterpolation, Morvek::kImmediate);
    EXPECT_FALSE(made->mbResolveCollisions);

    // The camera step runs the frame: the render record takes the view.
    MorvekUpdateCameras(engine.get());
    // Nothing has moved the camera yet, so the render record must show the start eye (0, 3, 10).
    // This is the check that the engine's step really reaches the camera's Update.
    EXPECT_NEAR(made->mCamera.eye.y, 3.0f, 1e-5f);
    EXPECT_NEAR(made->mCamera.eye.z, 10.0f, 1e-5f);
    EXPECT_EQ(made->mCamera.fieldOfView, 43.0f);
}

TEST_F(EngineCamera, ATeleportOfTheFollowedRenReachesTheCamera)
{
    engine->cameras.Create(Morvek::EngineStartupOptions());
    GameCamera* made = engine->GetActiveCamera();
    const RenID follow = MakeRen("follow", {0, 0, 0, 1}), other = MakeRen("other", {0, 0, 0, 1});
    made->mShared.mFollowRen = follow;
    // The notice goes in at the location component, as engine code would give it, and has to find
    // its way to the active camera. The first Ren shows that the followed one is still told apart
    // on this path.
    Morvek::RenGetMatrix(other)->NotifyTeleported(1);
    EXPECT_FALSE(made->mShared.mbCut);
    Morvek::RenGetMatrix(follow)->NotifyTeleported(1);
    EXPECT_TRUE(made->mShared.mbCut);
}

// ---------------------------------------------------------------------------
// Requests and interpolation.

TEST_F(CameraWorld, AManualRequestJumpsAtOnceAndTheModeLeavesTheView)
{
    const Vec4 eye(1, 2, 3, 1), target(4, 2, 0, 1);
    camera->mShared.mfFov = 60.0f;
    // The request asks for a timed blend of 0.5 s, and manual mode must ignore it. The three
    // frames below cover 0.3 s, so a blend still under way would show an eye somewhere between.
    camera->SetupCamera(GameCamera::PosParams::Manual(Morvek::kTimeLerp, 0.5f, &eye, &target));
    EXPECT_EQ(camera->GetModeType(), GameCamera::kManual);
    EXPECT_FALSE(camera->mbResolveCollisions);
    for (int frame = 0; frame < 3; ++frame) {
        gEngineGameTime += 0.1f;
        camera->UpdateMode(0.1f);
        ExpectXYZ(camera->mEye, 1, 2, 3);
        ExpectXYZ(camera->mTarget, 4, 2, 0);
    }
    EXPECT_EQ(camera->GetFov(), camera->mShared.mfFov);   // the default the request restored
    EXPECT_EQ(camera->GetFov(), 43.0f);
}

// The eased curve of a blend over 1 s at time t.
float Ease(float t)
{
    // Time is first bent so that the blend starts faster, then smoothed at both ends. At t = 0.25,
    // u is 0.4 and the result 0.352; at t = 0.5, u is 2/3 and the result about 0.741; at 1 it is
    // exactly 1.
    const float u = 2.0f * t / (t + 1.0f);
    return 3.0f * u * u - 2.0f * u * u * u;
}

TEST_F(CameraWorld, ATimedBlendSwingsTheEyeAroundTheTargetTheShortWay)
{
    const struct {
        float fromDeg, toDeg, turnDeg;   // bearings atan2(z, x) and the turn travelled
    } rows[] = {{0.0f, 90.0f, 90.0f}, {0.0f, 350.0f, -10.0f}, {170.0f, -170.0f, 20.0f}};
    // The rows cross the wrap on purpose. From 0 to 350 the numbers differ by 350 but the eye
    // travels -10 degrees, and from 170 to -170 it travels +20 and not -340.
    for (const auto& row : rows) {
        const float a0 = row.fromDeg * kPi / 180.0f, a1 = row.toDeg * kPi / 180.0f;
        const Vec4 start(10 * std::cos(a0), 0, 10 * std::sin(a0), 1), goal(10 * std::cos(a1), 0, 10 * std::sin(a1), 1);
        const Vec4 origin(0, 0, 0, 1);
        gEngineGameTime = 100.0f;
        // A blend starts from the view the camera has at BeginBlend, so eye, target and clock must
        // be in place before that call.
        camera->SetEye(start);
        camera->SetTarget(origin);
        camera->BeginBlend(Morvek::kTimeLerp, 1.0f);
        for (const float t : {0.25f, 0.5f}) {
            // Progress comes from the clock and not from the dt handed in: one call with 1/30 s
            // lands at a quarter or half of the blend. For the 90 degree row the eye is at about
            // 66.7 degrees halfway through.
            gEngineGameTime = 100.0f + t;
            camera->ApplyPosition(goal, origin, 1.0f / 30.0f);
            const float bearing = a0 + Ease(t) * row.turnDeg * kPi / 180.0f;
            ExpectXYZ(camera->mEye, 10 * std::cos(bearing), 0, 10 * std::sin(bearing), 1e-3f);
            // A straight line between the two eyes would cut through the circle and come as near
            // as 7.07 to the target in the 90 degree row. The distance of 10 shows that the angle
            // is blended instead.
            EXPECT_NEAR(VintraMath::Vec3Mag(camera->mEye), 10.0f, 1e-3f);   // on the circle, not the chord
        }
        // At the full duration the eye is on the goal and the interpolation falls back to
        // immediate, so later frames follow their goal directly.
        gEngineGameTime = 101.0f;
        camera->ApplyPosition(goal, origin, 1.0f / 30.0f);
        ExpectXYZ(camera->mEye, goal.x, 0, goal.z, 1e-4f);
        EXPECT_EQ(camera->mShared.meInterpolation, Morvek::kImmediate);
    }
}

TEST_F(CameraWorld, ATimedBlendEasesTheTargetAndTheFieldOfView)
{
    camera->SetTarget({0, 0, 0, 1});
    camera->mShared.mfFov = 80.0f;
    camera->BeginBlend(Morvek::kTimeLerp, 1.0f);   // the view starts at 80 and heads for the default 43
    EXPECT_EQ(camera->mfBlendStartFov, 80.0f);
    gEngineGameTime = 100.5f;
    camera->ApplyPosition({0, 3, 10, 1}, {4, 0, 0, 1}, 1.0f / 30.0f);
    // Halfway in time the curve is at about 0.741, so the target's x is about 2.96 and the field
    // of view about 52.6, already well past the middle of 80 and 43.
    EXPECT_NEAR(camera->mTarget.x, 4.0f * Ease(0.5f), 1e-4f);
    EXPECT_NEAR(camera->GetFov(), 80.0f + Ease(0.5f) * (43.0f - 80.0f), 1e-3f);
}

TEST_F(CameraWorld, AZeroTimeBlendFinishesInTheSameFrame)
{
    // A duration of 0 must not lead to a division by it: the blend counts as complete in the first
    // call.
    camera->BeginBlend(Morvek::kTimeLerp, 0.0f);
    camera->ApplyPosition({7, 1, 7, 1}, {1, 1, 1, 1}, 1.0f / 30.0f);
    ExpectXYZ(camera->mEye, 7, 1, 7);
    ExpectXYZ(camera->mTarget, 1, 1, 1);
    EXPECT_EQ(camera->mShared.meInterpolation, Morvek::kImmediate);
}

TEST_F(CameraWorld, APerFrameBlendClosesAFractionOfTheGapByItsRate)
{
    // The rate is held between 0.15 and 0.99. A rate of 0 therefore still moves the eye from 0 to
    // 1.5 on a gap of 10, and 1.5 stops at 9.9 and cannot overshoot.
    const struct {
        float rate, closed;
    } rows[] = {{0.0f, 0.15f}, {0.1f, 0.15f}, {0.5f, 0.5f}, {1.5f, 0.99f}};
    for (const auto& row : rows) {
        camera->SetEye({0, 0, 0, 1});
        camera->SetTarget({0, 0, -1, 1});
        camera->BeginBlend(Morvek::kLerp, 0.5f);
        // Horizontal and vertical movement have their own rates, and both are set so that one
        // expected fraction holds for x, y and z.
        camera->mShared.mfPositionLinearSpeed = camera->mShared.mfPositionLinearSpeedY = row.rate;
        camera->ApplyPosition({10, 10, 10, 1}, {0, 0, -1, 1}, 1.0f / 30.0f);
        ExpectXYZ(camera->mEye, 10 * row.closed, 10 * row.closed, 10 * row.closed, 1e-4f);
        EXPECT_EQ(camera->mShared.meInterpolation, Morvek::kLerp);   // until the next request
    }
}

TEST_F(CameraWorld, PositionsOutsideTheWorldAreRefused)
{
    // The world reaches one extent along x and z but a tenth of it in height. The limits
    // themselves are outside: a y of exactly 0.1 * e is refused and one unit less is taken.
    const float e = Morvek::GetWorldExtent();
    const struct {
        Vec4 eye;
        bool taken;
    } rows[] = {{{1, 0.1f * e - 1.0f, 1, 1}, true},
                {{1, 0.1f * e, 1, 1}, false},
                {{1, -0.1f * e, 1, 1}, false},
                {{e, 1, 1, 1}, false},
                {{1, 1, -e - 5, 1}, false},
                {{NAN, 1, 1, 1}, false}};
    for (const auto& row : rows) {
        camera->SetEye({0, 3, 10, 1});
        // The requested eye is reset for each row as well, because a refused position must not be
        // remembered as a request either.
        camera->mShared.mLastRequestedEye = Vec4(0, 0, 0, 1);
        camera->SetEyePosition(row.eye, 0.0f, false);
        EXPECT_EQ(camera->mEye.x == row.eye.x, row.taken) << row.eye.x << " " << row.eye.y << " " << row.eye.z;
        EXPECT_EQ(camera->mShared.mLastRequestedEye.x == row.eye.x, row.taken);
    }
    Vec4 excess;
    // A point exactly on the limit is not inside, yet it exceeds the limit by nothing, so the
    // excess alone cannot tell whether a point is allowed.
    EXPECT_FALSE(Morvek::WorldBoundsExcess(excess, {0, 0.1f * e, 0, 1}));
    ExpectXYZ(excess, 0, 0, 0);
    // The excess keeps its sign and is per axis: 2 past the negative x limit gives -2, and 3 past
    // the lower y limit gives -3. An axis within bounds gives 0.
    EXPECT_FALSE(Morvek::WorldBoundsExcess(excess, {-e - 2, -0.1f * e - 3, 0, 1}));
    ExpectXYZ(excess, -2, -3, 0, 1e-3f);
}

TEST_F(CameraWorld, ALockedSmartFollowRequestBlendsAndCollidesButKeepsModeAndState)
{
    const auto base = std::make_unique<BaseOnlyCamera>();   // the base's own answers
    const RenID ren = MakeRen("follow", {0, 0, 0, 1});
    base->SetModeLocked(true);
    // The lock splits the request: the blend and collision settings are taken, while the mode, and
    // with it the followed Ren, stays as it was.
    base->SetupCamera(GameCamera::PosParams::Follow(Morvek::kTimeLerp, 0.5f, ren));
    EXPECT_EQ(base->GetModeType(), GameCamera::kFly);
    EXPECT_EQ(base->mShared.meInterpolation, Morvek::kTimeLerp);
    EXPECT_TRUE(base->mbResolveCollisions);
    EXPECT_EQ(base->mShared.mFollowRen, Morvek::kNoRen);

    // Maya and manual take over even when locked.
    base->SetupCamera(GameCamera::PosParams(Morvek::kImmediate, 0.0f, GameCamera::kMaya));
    EXPECT_EQ(base->GetModeType(), GameCamera::kMaya);
    base->SetupCamera(GameCamera::PosParams(Morvek::kImmediate, 0.0f, 25));   // a game mode: blend only
    EXPECT_EQ(base->GetModeType(), GameCamera::kMaya);
    EXPECT_TRUE(base->mbResolveCollisions);
}

TEST_F(CameraWorld, SmartFollowOfALiveRenStartsBehindItAndOfADeadOneFallsBackToFlying)
{
    // The Ren stands 100 units off and faces +x, so both the jump and the side the camera ends up
    // on can be told from the eye's x.
    const RenID ren = MakeRen("follow", {100, 0, 0, 1}, 90.0f);
    camera->SetupCamera(GameCamera::PosParams::Follow(Morvek::kTimeLerp, 0.5f, ren));
    EXPECT_EQ(camera->GetModeType(), GameCamera::kSmartFollow);
    EXPECT_EQ(camera->mShared.mFollowRen, ren);
    EXPECT_EQ(camera->mFocusRen, ren);
    EXPECT_FALSE(camera->mbResolveCollisions);   // smart follow keeps off walls itself
    // The eye was far more than ten distances away: placed behind the Ren at once.
    EXPECT_EQ(camera->mShared.meInterpolation, Morvek::kImmediate);
    // The eye is worked out again from the shared look-at point, orbit, pitch and distance. They
    // must agree with the eye after a placement, because the following frames go on from these
    // values.
    Vec4 expected;
    Morvek::EyeFromAngles(expected, camera->mShared.mLookAt, camera->mShared.mfOrbit, camera->mShared.mfPitch,
                          camera->mShared.mfDistance);
    ExpectXYZ(camera->mEye, expected.x, expected.y, expected.z, 1e-3f);
    EXPECT_LT(camera->mEye.x, 100.0f);   // facing +x, the camera is on its -x side

    const RenID dead = MakeRen("dead", {0, 0, 0, 1});
    Morvek::RenDestroy(dead);
    // A Ren can die between the choice to follow it and the request. The camera then flies without
    // a blend, so it is not left in a mode with nothing to follow.
    camera->SetupCamera(GameCamera::PosParams::Follow(Morvek::kTimeLerp, 0.5f, dead));
    EXPECT_EQ(camera->GetModeType(), GameCamera::kFly);
    EXPECT_EQ(camera->mShared.meInterpolation, Morvek::kImmediate);
}

TEST_F(CameraWorld, SetFromMatrixKeepsALookAtDistanceOfAtLeastAHundredth)
{
    VintraMath::Mat44 m;   // identity: forward +z, up +y
    m.m[3][0] = 0.0f, m.m[3][1] = 0.0f, m.m[3][2] = 0.0f;   // the eye on the current target
    // The matrix gives eye and forward, and the target is laid ahead of the eye at the distance it
    // already had. Here that distance is 0, so the smallest one, 0.01, is used and the view keeps
    // a direction.
    camera->SetFromMatrix(m);
    ExpectXYZ(camera->mEye, 0, 0, 0);
    ExpectXYZ(camera->mTarget, 0, 0, 0.01f);
    EXPECT_EQ(camera->GetModeType(), GameCamera::kManual);
    // The up vector comes from the matrix; computing it each frame would throw the matrix's roll
    // away.
    EXPECT_FALSE(camera->mbAutoUp);
}

TEST_F(CameraWorld, OffsetBlendStartMovesARunningBlendAlong)
{
    camera->BeginBlend(Morvek::kTimeLerp, 1.0f);
    // Both ends of the start view move by the same amount, so its direction is kept: eye (0, 3,
    // 10) becomes (1, 5, 13) and target (0, 0, 0) becomes (1, 2, 3).
    camera->OffsetBlendStart({1, 2, 3, 0});
    ExpectXYZ(camera->mBlendStartEye, 1, 5, 13);
    ExpectXYZ(camera->mBlendStartTarget, 1, 2, 3);
}

// ---------------------------------------------------------------------------
// Parameters and view helpers.

TEST_F(CameraWorld, NearThenFarRestoresTheFarPreset)
{
    Morvek::GameCameraSharedVariables& shared = camera->mShared;
    // The far values are given and the near distance and pitch are left at their defaults.
    // Switching to near has to leave the far preset itself alone, or there would be nothing to
    // come back to.
    shared.mfIdealDistanceFar = 7.0f, shared.mfIdealPitchFar = -12.0f;
    shared.mTargetOffsetFar = Vec4(0, 1.5f, 0.5f, 0), shared.mTargetOffsetNear = Vec4(0.3f, 1, 0, 0);
    shared.mfFarFov = 50.0f, shared.mfNearFov = 40.0f;
    shared.SetNearMode(true);
    EXPECT_EQ(shared.mfIdealDistance, 4.5f);
    EXPECT_EQ(shared.mfIdealPitch, -9.0f);
    EXPECT_EQ(shared.mfTargetFov, 40.0f);
    ExpectXYZ(shared.mTargetOffset, 0.3f, 1, 0);
    shared.SetNearMode(false);
    EXPECT_EQ(shared.mfIdealDistance, 7.0f);
    EXPECT_EQ(shared.mfIdealPitch, -12.0f);
    EXPECT_EQ(shared.mfTargetFov, 50.0f);
    ExpectXYZ(shared.mTargetOffset, 0, 1.5f, 0.5f);
    // The change stays marked until an Update has run, so that the frame's steps can see it once.
    EXPECT_TRUE(shared.mbNearModeChanged);
    camera->Update(1.0f / 30.0f);
    EXPECT_FALSE(shared.mbNearModeChanged);

    shared.SetPositionSpeeds(0.3f, 0.2f, 0.0f, -1.0f);   // y rates not above 0 take the horizontal ones
    EXPECT_EQ(shared.mfPositionQuadraticSpeedY, 0.3f);
    EXPECT_EQ(shared.mfPositionLinearSpeedY, 0.2f);
}

TEST_F(CameraWorld, OrbitHelpersTurnTowardAPointButNotStraightUp)
{
    const RenID follow = MakeRen("follow", {0, 0, 0, 1}, 90.0f);
    camera->mShared.mFollowRen = follow;
    camera->mShared.mfOrbit = 33.0f;
    Vec4 aim;
    Morvek::RenGetAimPosition(Morvek::RenGetRecord(follow), aim, nullptr, nullptr);
    // The point is 20 above the aim position but only 0.0005 to the side. A bearing taken from so
    // small an offset would be noise, so the orbit keeps its 33 degrees.
    Morvek::SetOrbitToLookAt(camera->mShared, {aim.x + 0.0005f, aim.y + 20, aim.z, 1});
    EXPECT_EQ(camera->mShared.mfOrbit, 33.0f);   // straight above: unchanged

    // Looking from the Ren toward the point: the view direction of the orbit points there.
    Morvek::SetOrbitToLookAt(camera->mShared, {aim.x + 5, aim.y, aim.z + 5, 1});
    float d[4];
    VintraMath::DirFromAnglesDeg(d, camera->mShared.mfOrbit, 0.0f);
    EXPECT_NEAR(d[0], 0.70710677f, 1e-4f);
    EXPECT_NEAR(d[2], 0.70710677f, 1e-4f);

    Morvek::OrbitBehindFollowRen(camera->mShared);   // facing +x
    VintraMath::DirFromAnglesDeg(d, camera->mShared.mfOrbit, 0.0f);
    EXPECT_NEAR(d[0], 1.0f, 1e-4f);
    // HeadingDeg has the opposite sign to the heading given to SetRotationEulerDegrees: a Ren made
    // with 90 reads -90. Mixing the two would turn the camera to the wrong side.
    EXPECT_NEAR(Morvek::HeadingDeg(Morvek::RenGetMatrix(follow)->matrix), -90.0f, 1e-3f);
}

class PullBackAIs : public Morvek::AIManager {
public:
    std::vector<CameraPullBack> ais;
    // The position and radius are ignored and the listed AIs handed over up to max, so a result of
    // 0 for a far one comes from the weighing by distance and not from this lookup.
    int GetCameraPullBacks(const Vec4&, float, CameraPullBack* out, int max) const override
    {
        int n = 0;
        for (const CameraPullBack& ai : ais)
            if (n < max)
                out[n++] = ai;
        return n;
    }
};

TEST_F(CameraWorld, EnemiesPullTheCameraBackFullyWithinSixAndNotFromEighteen)
{
    const struct {
        float value, distance, expected;
    } rows[] = {{2, 0, 2}, {2, 6, 2}, {2, 12, 1}, {2, 18, 0}, {2, 30, 0}, {0, 3, 0}, {-1, 3, 0}};
    // The function takes the squared distance. Up to 6 the value counts in full, then it falls in
    // a line to 0 at 18: a value of 2 at 12 is halfway and gives 1. Values of 0 or less give
    // nothing.
    for (const auto& row : rows)
        EXPECT_NEAR(Morvek::EnemyPullBackWeight(row.value, row.distance * row.distance), row.expected, 1e-5f)
            << row.value << " at " << row.distance;

    PullBackAIs ais;
    Morvek::gpAIManager = &ais;
    camera->SetTarget({0, 0, 0, 1});
    EXPECT_EQ(Morvek::GetEnemyPullBack(*camera), 0.0f);
    ais.ais = {{2.0f, Vec4(12, 0, 0, 1)}, {3.0f, Vec4(0, 0, 18, 1)}, {0.5f, Vec4(1, 0, 0, 1)}};
    // The three weigh 1, 0 and 0.5, measured from the camera's target. The result is the largest
    // of them and not their sum of 1.5, so a crowd does not push the camera further than its
    // strongest member.
    EXPECT_NEAR(Morvek::GetEnemyPullBack(*camera), 1.0f, 1e-5f);
    Morvek::gpAIManager = nullptr;
}

TEST_F(CameraWorld, ARenIsInViewWithinTheConeAndNeverWithTheEyeOnTheTarget)
{
    const RenID ahead = MakeRen("ahead", {0, 0, -10, 1}), aside = MakeRen("aside", {10, 0, 0, 1});
    camera->SetEye({0, 0, 0, 1});
    camera->SetTarget({0, 0, -1, 1});
    // The last argument is the smallest allowed cosine between the view direction and the
    // direction to the Ren. One at a right angle has a cosine near 0, so it fails 0.5 and passes
    // -0.1.
    EXPECT_TRUE(Morvek::IsRenInView(*camera, ahead, 0.9f));
    EXPECT_FALSE(Morvek::IsRenInView(*camera, aside, 0.5f));
    EXPECT_TRUE(Morvek::IsRenInView(*camera, aside, -0.1f));
    // Without a view direction there is no angle to measure. The answer is false even for -1, a
    // limit that would otherwise take in a Ren in any direction.
    camera->SetTarget({0, 0, 0, 1});
    EXPECT_FALSE(Morvek::IsRenInView(*camera, ahead, -1.0f));
}

TEST_F(EngineCamera, AHorizontalFieldOfViewBecomesTheVerticalOneAtTheAspectRatio)
{
    engine->aspectRatio = 16.0f / 9.0f;
    // The half angle's tangent is divided by the aspect ratio: tan(45) is 1, 1 * 9 / 16 is 0.5625,
    // and twice its arc tangent is about 58.7 degrees.
    EXPECT_NEAR(Morvek::ConvertToGameFOV(90.0f), 58.7f, 0.05f);
}

// ---------------------------------------------------------------------------
// The view output.

TEST_F(CameraWorld, TheUpVectorFollowsTheViewAndItsRoll)
{
    Vec4 up;
    camera->SetEye({1, 1, 1, 1});
    camera->SetTarget({1, 1, 1, 1});
    camera->ComputeUpVector(up);
    ExpectXYZ(up, 0, 1, 0);

    // Looking straight down, the world's up lies along the view and cannot be used. The previous
    // up vector is kept if it stands across the view, as (1, 0, 0) does; (0, 1, 0) does not, and
    // +z takes its place.
    const struct {
        Vec4 previous, expected;
    } above[] = {{{1, 0, 0, 0}, {1, 0, 0, 0}}, {{0, 1, 0, 0}, {0, 0, 1, 0}}};
    for (const auto& row : above) {
        camera->SetEye({0, 10, 0, 1});
        camera->SetTarget({0, 0, 0, 1});
        camera->mUp = row.previous;
        camera->ComputeUpVector(up);
        ExpectXYZ(up, row.expected.x, row.expected.y, row.expected.z);
    }

    camera->SetEye({0, 0, 0, 1});
    camera->SetTarget({0, 0, -5, 1});
    // The roll is in radians, unlike the orbit and pitch beside it, which are in degrees. A
    // quarter turn lays the up vector on its side; the test leaves open to which side.
    camera->mShared.mfRoll = kPi / 2;
    camera->ComputeUpVector(up);
    EXPECT_NEAR(up.y, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(up.x), 1.0f, 1e-5f);
}

TEST_F(CameraWorld, ShakesLimitTheFieldOfViewOnlyWhileEnabled)
{
    const struct {
        // With shakes on, the sum is kept from 1 to 179 degrees: 178 + 5 stops at 179, and 3 - 5
        // at 1. With them off the shake is not added and nothing is limited, so 200 passes
        // through.
        bool shakes;
        float fov, shake, expected;
    } rows[] = {{true, 178, 5, 179}, {true, 3, -5, 1}, {true, 40, 5, 45}, {false, 200, 5, 200}};
    for (const auto& row : rows) {
        camera->SetShakeEnabled(row.shakes);
        camera->SetFov(row.fov);
        camera->mfShakeFov = row.shake;
        camera->UpdateView();
        EXPECT_EQ(camera->mCamera.fieldOfView, row.expected) << row.fov << " + " << row.shake;
    }
}

TEST_F(CameraWorld, TheOrthographicProjectionSpansItsBoundsWithTheCamerasView)
{
    camera->SetProjectionMode(1);
    camera->UpdateView();
    VintraMath::Mat44 look;
    camera->GetLookAtMatrix(look);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(camera->mCamera.view.m[r][c], look.m[r][c], 1e-5f);
    VintraMath::Mat44 expected;
    // The box is 320 wide, 180 high and 1000 deep. The projection must match the builder's bit for
    // bit, and the two checks after it, 2 / width and 2 / height, also hold the builder itself to
    // the size.
    Morvek::BuildOrthoProjectionReversed(&expected, -160, 160, -90, 90, -500, 500);
    EXPECT_EQ(std::memcmp(&camera->mCamera.projection, &expected, sizeof expected), 0);
    EXPECT_NEAR(camera->mCamera.projection.m[0][0], 2.0f / 320.0f, 1e-7f);
    EXPECT_NEAR(camera->mCamera.projection.m[1][1], 2.0f / 180.0f, 1e-7f);
}

TEST_F(CameraWorld, TheWitnessViewLeavesTheLocatorOnTheRealCamera)
{
    // Held where it starts: flying would keep the target one unit ahead.
    camera->SetupCamera(GameCamera::PosParams::Manual(Morvek::kImmediate, 0.0f, nullptr, nullptr));
    camera->Update(1.0f / 30.0f);
    camera->SetWitnessView(true);
    camera->Update(1.0f / 30.0f);
    // Sounds, effects or code that follow the locator must stay with the real camera, so the
    // locator is read after a whole frame with the witness view on.
    const Vec4* locator = Morvek::RenGetPosition(camera->GetLocator());
    ASSERT_NE(locator, nullptr);
    ExpectXYZ(*locator, 0, 3, 10);
    ExpectXYZ(camera->mCamera.eye, 0, 3, 10);
    EXPECT_EQ(camera->mCamera.fieldOfView, 50.0f);
    // The record holds two views at once now: eye is still the real camera's, while the
    // cameraToWorld matrix, with its position in the last row, and the field of view belong to the
    // witness.
    EXPECT_NEAR(camera->mCamera.cameraToWorld.m[3][1], 16.0f, 1e-3f);   // drawn from above the target
}

} // namespace

namespace {

// Camera-parameters files read through the catalog.
class CameraParametersFile : public CameraTesting::CameraCatalogWorld {
protected:
    // Fields not named in the text are missing from the file, which is how a row tests what the
    // camera keeps.
    static std::string File(const std::string& fields) { return "<CameraParameters>" + fields + "</CameraParameters>"; }
};

constexpr char kFollow[] = "Shared/Cameras/follow.camera.xml";
// The values differ from what a new camera holds, such as 7 against an ideal distance of 6, 60
// against 43 degrees and 4 against a move speed of 2.7, so a field that is not read shows up.
const std::string kFollowFields =
    "<fFlyMoveSpeed>4</fFlyMoveSpeed><fFlyStrafeSpeed>3</fFlyStrafeSpeed><fFlyTurboMaxSpeedCap>9</fFlyTurboMaxSpeedCap>"
    "<fDontStayBehindTime>1.5</fDontStayBehindTime><fFOV>60</fFOV><fNearFOV>40</fNearFOV>"
    "<fIdealPitch>-15</fIdealPitch><fIdealDistance>7</fIdealDistance><fLookAtOffset>0 1.5 0</fLookAtOffset>"
    "<fIdealPitchNear>-5</fIdealPitchNear><fIdealDistanceNear>3</fIdealDistanceNear>"
    "<fLookAtOffsetNear>0.5 1 0</fLookAtOffsetNear><fMaxPitch>20</fMaxPitch><fMinPitch>-60</fMinPitch>";

TEST_F(CameraParametersFile, AFileFillsTheFlyAndSmartFollowStatesAndThePresets)
{
    OpenRoom({{kFollow, File(kFollowFields)}});
    QVGameCamera camera;
    const unsigned key = Key(kFollow);
    ASSERT_TRUE(camera.ApplyCameraParameters(&key));
    EXPECT_EQ(camera.mFlyState.mfMoveSpeed, 4.0f);
    // Some fields land under another name: the strafe speed goes to the button speed, and the time
    // for not staying behind becomes the delay of smart follow's stay-behind timer.
    EXPECT_EQ(camera.mFlyState.mfButtonSpeed, 3.0f);
    EXPECT_EQ(camera.mFlyState.mfTurboMaxSpeedCap, 9.0f);
    EXPECT_EQ(camera.mSmartFollowState.mfStayBehindDelay, 1.5f);
    EXPECT_EQ(camera.mSmartFollowState.mfMaxPitch, 20.0f);
    EXPECT_EQ(camera.mSmartFollowState.mfMinPitch, -60.0f);
    // One field of view feeds two places, the default that requests go back to and the target of
    // the far preset.
    EXPECT_EQ(camera.mfDefaultFov, 60.0f);
    EXPECT_EQ(camera.mShared.mfTargetFov, 60.0f);
    EXPECT_EQ(camera.mShared.mfNearFov, 40.0f);
    EXPECT_EQ(camera.mShared.mfIdealDistance, 7.0f);
    EXPECT_EQ(camera.mShared.mfIdealPitch, -15.0f);
    EXPECT_EQ(camera.mShared.mTargetOffset.y, 1.5f);

    camera.mShared.SetNearMode(true);   // the near preset came from the file too
    EXPECT_EQ(camera.mShared.mfIdealDistance, 3.0f);
    EXPECT_EQ(camera.mShared.mfIdealPitch, -5.0f);
    EXPECT_EQ(camera.mShared.mTargetOffset.x, 0.5f);
    EXPECT_EQ(camera.mShared.mfTargetFov, 40.0f);
}

TEST_F(CameraParametersFile, AnOverrideOrAMissingValueDecidesWhatChanges)
{
    const struct {
        const char* path;
        const char* fields;
        float override, distance, fov;
    } rows[] = {
        {"Shared/Cameras/a.camera.xml", "<fIdealDistance>7</fIdealDistance><fFOV>60</fFOV>", 2.5f, 2.5f, 60.0f},   // the override wins
        {"Shared/Cameras/a.camera.xml", "", -1.0f, 7.0f, 60.0f},                                                 // -1 does not
        {"Shared/Cameras/b.camera.xml", "<fIdealDistance>7</fIdealDistance><fFOV>0</fFOV>", -1.0f, 7.0f, 43.0f},  // fov 0 keeps the old one
        {"Shared/Cameras/c.camera.xml", "<fIdealDistance>nan</fIdealDistance><fFOV>60</fFOV>", -1.0f, 6.0f, 60.0f},  // not a number: kept
    };
    std::vector<std::pair<std::string, std::string>> files;
    // The second row has no fields of its own: it reads the first row's file again without an
    // override, so that path is added to the room once.
    for (const auto& row : rows)
        if (row.fields[0])
            files.emplace_back(row.path, File(row.fields));
    OpenRoom(files);
    for (const auto& row : rows) {
        // Each row starts from a new camera, because a value the file leaves alone is compared
        // with the camera's own start value.
        QVGameCamera camera;
        camera.mShared.mfDistanceOverride = row.override;
        const unsigned key = Key(row.path);
        ASSERT_TRUE(camera.ApplyCameraParameters(&key)) << row.path;
        EXPECT_EQ(camera.mShared.mfIdealDistance, row.distance) << row.path << " " << row.override;
        EXPECT_EQ(camera.mfDefaultFov, row.fov) << row.path;
    }
}

TEST_F(CameraParametersFile, WithoutTheDefinitionOrItsFailureAssetNothingChanges)
{
    OpenRoom({{kFollow, File(kFollowFields)}});
    QVGameCamera camera;
    const unsigned missing = Key("Shared/Cameras/missing.camera.xml");
    EXPECT_FALSE(camera.ApplyCameraParameters(&missing));
    // A null key counts as a missing file and is answered with false. The checks that follow cover
    // both failures, since neither may have touched the camera.
    EXPECT_FALSE(camera.ApplyCameraParameters(nullptr));
    EXPECT_EQ(camera.mFlyState.mfMoveSpeed, 2.7f);
    EXPECT_EQ(camera.mShared.mfIdealDistance, 6.0f);
    EXPECT_EQ(camera.mfDefaultFov, 43.0f);
}

TEST_F(CameraParametersFile, AnAspectRatioOfTheFileReachesTheEngineAndZeroKeepsIt)
{
    OpenRoom({{"Shared/Cameras/zero.camera.xml", File("<fAspect>0</fAspect>")},
              {"Shared/Cameras/wide.camera.xml", File("<fAspect>2</fAspect>")}});
    ASSERT_NE(gpMorvekEngine, nullptr);
    gpMorvekEngine->aspectRatio = 1.5f;
    // The order matters: both files write to the one engine, so the zero case has to run while the
    // ratio is still the 1.5 set above.
    for (const auto& [path, aspect] : {std::pair{"Shared/Cameras/zero.camera.xml", 1.5f},
                                       std::pair{"Shared/Cameras/wide.camera.xml", 2.0f}}) {
        QVGameCamera camera;
        const unsigned key = Key(path);
        ASSERT_TRUE(camera.ApplyCameraParameters(&key));
        EXPECT_EQ(gpMorvekEngine->aspectRatio, aspect) << path;
    }
}

} // namespace

namespace {

// ---------------------------------------------------------------------------
// The transition with its cut checks, over a physics world.

class Transition : public PhysicsFixture {
protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        gEngineGameTime = 50.0f;
        // The cut checks go through CollisionSystem and not through the fixture's world directly,
        // so the world has to be made known there before a transition starts.
        CollisionSystem::SetWorld(world);
        CollisionSystem::ResetDeferredQueries();
    }
    void TearDown() override
    {
        // Queries still waiting are dropped while the world exists, since they would otherwise be
        // left for a world that is gone.
        CollisionSystem::ResetDeferredQueries();
        CollisionSystem::SetWorld(nullptr);
        PhysicsFixture::TearDown();
        gEngineGameTime = 0.0f;
    }
    void WallAt(float x)
    {
        // The cube reaches 3 to each side of its centre, so a wall at 9 fills x from 6 to 12 and a
        // cast along y = 10 passes above it.
        MorvekPhysicsEntity_Havok* wall = Cube(hkpMotion::MOTION_FIXED, 0.0f, 3.0f, x);
        wall->SetTypeFlags(MorvekCollisionFlags::kStatic);
        ASSERT_TRUE(world->AddEntity(wall));
    }
    // From eye (10, 0, 0) around the origin to eye (0, 0, 10) looking at (0, 0, 0).
    void StartQuarterTurn(float duration, bool checkNow = false)
    {
        Morvek::CameraTransition::StartParams params;
        params.startEye = Vec4(10, 0, 0, 1);
        params.startLookAt = Vec4(0, 0, 0, 1);
        // A single number is blended along with the eye and look-at point. It runs from this 40 to
        // the 60 the tests hand to Update, as the field of view would.
        params.startValue = 40.0f;
        params.duration = duration;
        transition.Start(params, kNewEye, kLookAt, checkNow);
    }
    const Vec4 kNewEye{0, 0, 10, 1}, kLookAt{0, 0, 0, 1};
    Morvek::CameraTransition transition;
};

TEST(CameraAngles, TheShortestDeltaAndTheWrapsTakeTheShortWay)
{
    const struct {
        float a, b, delta;
    } rows[] = {{350, 10, 20}, {10, 350, -20}, {0, 180, 180}, {180, 0, -180}, {90, 100, 10}, {-170, 170, -20}};
    // A half turn is the ambiguous case and keeps the sign of the plain difference: 0 to 180 is
    // +180 and 180 to 0 is -180.
    for (const auto& row : rows)
        EXPECT_FLOAT_EQ(Morvek::ShortestAngleDeltaDegrees(row.a, row.b), row.delta) << row.a << " to " << row.b;
    // 190 wraps to -170 while 180 stays 180, so the upper end belongs to the signed range.
    EXPECT_EQ(Morvek::WrapDegreesSigned(190.0f), -170.0f);
    EXPECT_EQ(Morvek::WrapDegreesSigned(180.0f), 180.0f);
    EXPECT_EQ(Morvek::WrapDegreesPositive(-10.0f), 350.0f);
    EXPECT_NEAR(Morvek::WrapAngleRadians(3.5f * kPi), -0.5f * kPi, 1e-5f);
    EXPECT_EQ(Morvek::EaseCurve(0.0f), 0.0f);
    EXPECT_EQ(Morvek::EaseCurve(1.0f), 1.0f);
}

TEST(CameraAngles, TheOrbitSwingsFrom170To190ThroughTwentyDegrees)
{
    const float a0 = 170.0f * kPi / 180.0f, a1 = -170.0f * kPi / 180.0f;
    const Vec4 start(10 * std::cos(a0), 2, 10 * std::sin(a0), 1), end(10 * std::cos(a1), 4, 10 * std::sin(a1), 1);
    const Vec4 origin(0, 0, 0, 1);
    const Vec4 half = Morvek::OrbitInterpolator().Interpolate(start, origin, end, origin, origin, 0.5f);
    // The height has no angle to follow and is blended in a line, from 2 and 4 to 3.
    ExpectXYZ(half, -10, 3, 0, 1e-4f);   // through 180, not through 0
}

TEST_F(Transition, AZeroDurationShowsTheNewViewOnceTheChecksAreIn)
{
    StartQuarterTurn(0.0f);
    // Although the duration is 0, the new view may not be shown before it is known whether the way
    // there is clear, so this Update still gives the start view.
    transition.Update(kNewEye, kLookAt, 60.0f);
    ExpectXYZ(transition.GetCurrentEye(), 10, 0, 0, 1e-4f);   // checks pending: the start view
    EXPECT_FALSE(transition.ChecksResolved());
    // Queued checks are answered here and read by the next Update. Without this call between the
    // two updates the transition would go on waiting.
    CollisionSystem::ProcessDeferredQueries();
    transition.Update(kNewEye, kLookAt, 60.0f);
    EXPECT_TRUE(transition.ChecksResolved());
    EXPECT_FALSE(transition.IsCut());
    ExpectXYZ(transition.GetCurrentEye(), 0, 0, 10, 1e-4f);
    EXPECT_EQ(transition.GetCurrentValue(), 60.0f);
    EXPECT_TRUE(transition.IsDone());
}

TEST_F(Transition, AClearPathBlendsFromTheStartTime)
{
    StartQuarterTurn(1.0f);
    CollisionSystem::ProcessDeferredQueries();
    gEngineGameTime += 0.5f;
    transition.Update(kNewEye, kLookAt, 60.0f);
    // The eye and the number use different curves: the eye follows the eased one and is at about
    // 66.7 of 90 degrees after half the time, while the number is exactly halfway.
    const float angle = Morvek::EaseCurve(0.5f) * kPi / 2;
    ExpectXYZ(transition.GetCurrentEye(), 10 * std::cos(angle), 0, 10 * std::sin(angle), 1e-3f);
    EXPECT_NEAR(transition.GetCurrentValue(), 50.0f, 1e-4f);   // linear in time
    EXPECT_FALSE(transition.IsDone());
}

TEST_F(Transition, AHittingCheckJumpsToTheNewView)
{
    // The wall covers x from 6 to 12 and the eye starts at 10, so the beginning of its swing is
    // blocked.
    WallAt(9.0f);   // across the first part of the eye's path
    // The checks may be asked for at once or left in the queue, and both ways have to end in the
    // same cut.
    for (const bool checkNow : {false, true}) {
        gEngineGameTime = 50.0f;
        StartQuarterTurn(1.0f, checkNow);
        CollisionSystem::ProcessDeferredQueries();
        // No time has passed since the start, so being done here comes from the cut and not from
        // the duration running out.
        transition.Update(kNewEye, kLookAt, 60.0f);
        EXPECT_TRUE(transition.IsCut()) << checkNow;
        EXPECT_TRUE(transition.IsDone()) << checkNow;
        ExpectXYZ(transition.GetCurrentEye(), 0, 0, 10, 1e-4f);
        // The old transition is ended before the next pass starts a new one on the same object.
        transition.Abort();
    }
}

TEST_F(Transition, ChecksLostToOtherUsersCountAsClear)
{
    // One check cancelled by another user, its slot taken by that user's own cast.
    StartQuarterTurn(1.0f);
    const CollisionSystem::QueryHandle stolen = transition.GetCutCheck(2);
    CollisionSystem::CancelQuery(&stolen);
    MorvekPhysics::CastInput other;
    const float from[4] = {100, 0, 0, 1}, to[4] = {101, 0, 0, 1};
    other.SetFromTo(from, to, "other");
    // The foreign cast is queued straight after the cancel, so that it takes over the freed slot.
    // A transition that trusted the slot and not the handle would read this user's result as its
    // own.
    const CollisionSystem::QueryHandle theirs = CollisionSystem::QueueSphereCast(other, 0.1f, "other");
    EXPECT_FALSE(CollisionSystem::IsQueryValid(&stolen));
    CollisionSystem::ProcessDeferredQueries();
    gEngineGameTime += 0.5f;
    transition.Update(kNewEye, kLookAt, 60.0f);
    EXPECT_TRUE(transition.ChecksResolved());
    EXPECT_FALSE(transition.IsCut());
    // A held start view would have z at 0, while the blend is at about 9.2 by now, so any value
    // above 1 tells the two apart.
    EXPECT_GT(transition.GetCurrentEye().z, 1.0f);   // under way, not held at the start view
    EXPECT_TRUE(CollisionSystem::IsQueryValid(&theirs));   // the other user's query is left alone

    // Every check lost before it was read: the blend runs too.
    gEngineGameTime = 50.0f;
    StartQuarterTurn(1.0f);
    // This forgets the queries without answering them. Waiting for an answer would hold the camera
    // at the start view for good, so a lost check counts as clear.
    CollisionSystem::ResetDeferredQueries();
    gEngineGameTime += 0.5f;
    transition.Update(kNewEye, kLookAt, 60.0f);
    EXPECT_TRUE(transition.ChecksResolved());
    EXPECT_GT(transition.GetCurrentEye().z, 1.0f);
}

TEST_F(Transition, TheCameraHoldsItsViewUntilTheChecksAreInThenBlends)
{
    QVGameCamera camera;
    camera.SetEye({10, 0, 0, 1});
    camera.SetTarget({0, 0, 0, 1});
    camera.BeginBlend(Morvek::kTransition, 1.0f);
    // The first call starts the transition and its checks, so the goal handed in has no effect on
    // the eye yet.
    camera.ApplyPosition(kNewEye, kLookAt, 1.0f / 30.0f);
    ExpectXYZ(camera.mEye, 10, 0, 0, 1e-4f);
    CollisionSystem::ProcessDeferredQueries();
    // The whole second passes before the second call, so the blend is both released and finished
    // there and the interpolation goes back to immediate.
    gEngineGameTime += 1.0f;
    camera.ApplyPosition(kNewEye, kLookAt, 1.0f / 30.0f);
    ExpectXYZ(camera.mEye, 0, 0, 10, 1e-4f);
    EXPECT_EQ(camera.mShared.meInterpolation, Morvek::kImmediate);
}

} // namespace

namespace {

// ---------------------------------------------------------------------------
// Camera casts and framing geometry.

// The AIs a framing camera considers: alive, in the world, strictly inside
// the radius and, when asked, marked for the boss cameras.
TEST_F(CameraWorld, TheConsideredRensAreTheLivingAIsInTheWorldWithinTheRadius)
{
    // The mark is stored as an attribute, and its schema has to be registered before
    // RenAttribSetBoolean can set it.
    Morvek::RegisterAIAttribSchema();   // the boss cameras' mark
    Morvek::AIManager ais;
    Morvek::gpAIManager = &ais;
    Morvek::gpGameManager = new Morvek::GameManager;
    struct AI {
        const char* name;
        Vec4 at;
        float health;
        bool inWorld;
        bool marked;
    };
    // Each rejected entry fails for one reason and would pass otherwise: the dead one and the one
    // out of the world are near and marked, and the far ones are alive and marked.
    const AI table[] = {
        {"near marked", {1, 0, 0, 1}, 10, true, true},
        {"near plain", {0, 0, 2, 1}, 10, true, false},
        {"on the radius", {5, 0, 0, 1}, 10, true, true},   // 25 is not inside 25
        {"dead", {1, 1, 0, 1}, 0, true, true},
        {"out of the world", {0, 1, 1, 1}, 10, false, true},
        {"far", {9, 0, 0, 1}, 10, true, true},
    };
    std::vector<RenID> made;
    for (const AI& ai : table) {
        const RenID ren = MakeRen(ai.name, ai.at);
        ais.GetOrCreateAIComp(ren);
        Morvek::GameComp* game = Morvek::gpGameManager->GetOrCreateGameComp(ren);
        game->SetMaxHealth(100.0f);
        game->SetHealth(ai.health);
        Morvek::RenAttribSetBoolean(ren, Morvek::kConsideredByBossCamAttrib, ai.marked);
        // The Ren is taken out after its components are made and filled, so it is rejected for
        // being out of the world and not for lacking an AI or health.
        if (!ai.inWorld)
            Morvek::RenRemoveFromWorld(Morvek::RenGetRecord(ren));
        made.push_back(ren);
    }
    const Vec4 centre(0, 0, 0, 1);
    Vec4 points[8];
    RenID rens[8] = {};
    // The radius is given squared, so 25 means 5 units and an AI at exactly 5 is left out. The
    // found Rens come in the order in which they were made.
    EXPECT_EQ(Morvek::GatherConsideredRens(points, rens, 8, 0.3f, centre, 25.0f, false), 2);
    EXPECT_EQ(rens[0], made[0]);
    EXPECT_EQ(rens[1], made[1]);
    Vec4 expected;
    Morvek::GetRenCameraPoint(expected, made[1], 0.3f);
    ExpectXYZ(points[1], expected.x, expected.y, expected.z);
    EXPECT_EQ(points[1].w, 0.3f);

    // The ids are cleared so that one left over from the call above cannot pass for a result of
    // the next.
    std::fill(std::begin(rens), std::end(rens), RenID(0));
    EXPECT_EQ(Morvek::GatherConsideredRens(nullptr, rens, 8, 0.3f, centre, 25.0f, true), 1);   // the mark asked
    EXPECT_EQ(rens[0], made[0]);
    // Within a squared radius of 100 four AIs would qualify, so the 1 comes from the capacity.
    // Either output may be null, and the count is still made from the other; with both null the
    // answer is 0.
    EXPECT_EQ(Morvek::GatherConsideredRens(points, nullptr, 1, 0.3f, centre, 100.0f, false), 1);   // the capacity
    EXPECT_EQ(Morvek::GatherConsideredRens(nullptr, nullptr, 8, 0.3f, centre, 100.0f, false), 0);

    // The components are removed while gpAIManager still points at their manager. The pointer is
    // then cleared for the last check, which must cope with having no manager at all.
    ais.DestroyAll();
    Morvek::gpAIManager = nullptr;
    EXPECT_EQ(Morvek::GatherConsideredRens(points, rens, 8, 0.3f, centre, 100.0f, false), 0);   // no AI manager
    delete Morvek::gpGameManager;
    Morvek::gpGameManager = nullptr;
}

TEST_F(CameraWorld, ARenWithoutHipsOrPhysicsIsFramedAtItsAimPositionWithTheGivenWeight)
{
    const RenID ren = MakeRen("plain", {2, 1, -3, 1});
    Vec4 aim, point(9, 9, 9, 9);
    Morvek::RenGetAimPosition(Morvek::RenGetRecord(ren), aim, nullptr, nullptr);
    Morvek::GetRenCameraPoint(point, ren, 0.7f);
    ExpectXYZ(point, aim.x, aim.y, aim.z);
    EXPECT_EQ(point.w, 0.7f);

    Morvek::RenDestroy(ren);
    // The point from the call before is still there afterwards, so callers have to set a value of
    // their own first if the Ren may be gone.
    Morvek::GetRenCameraPoint(point, ren, 0.2f);   // a dead Ren writes nothing
    EXPECT_EQ(point.w, 0.7f);

    const Vec4 points[] = {{-1, 0, 2, 5}, {3, 4, 0, 1}, {1, -2, 6, 0}};
    Vec4 centre(0, 0, 0, 8);
    Morvek::GetPointsCentre(centre, points, 0);
    ExpectXYZ(centre, 0, 0, 0);
    Morvek::GetPointsCentre(centre, points, 3);
    // This is the middle of the box around the points and not their average: y runs from -2 to 4
    // and gives 1, where the average would be 0.67. The w of the points has no part in it.
    ExpectXYZ(centre, 1, 1, 3);
    EXPECT_EQ(centre.w, 8.0f);
}

TEST(CameraFraming, FitFovCentresTheTargetAndSizesTheFieldOfView)
{
    const Vec4 eye(0, 0, 0, 1);
    const struct {
        const char* what;
        std::vector<Vec4> spheres;
        float fov;          // expected; the cap is 60
        Vec4 target;        // expected
    } rows[] = {
        {"centred and fitting", {{0, 0, -10, 1}}, 2.0f * std::atan(1.0f / 9.0f) * 57.295776f, {0, 0, -7.5f, 1}},
        {"two side by side", {{-2, 0, -10, 1}, {2, 0, -10, 1}}, -1.0f, {0, 0, -7.5f, 1}},
        {"reaching the eye's plane", {{0, 0, -0.5f, 1}}, 60.0f, {0, 0, -7.5f, 1}},
    };
    for (const auto& row : rows) {
        Vec4 target(0, 0, -10, 1);
        const float fov = Morvek::FitFov(target, 60.0f, eye, row.spheres.data(), int(row.spheres.size()), 0, 0.0f);
        // A negative expected value means that the row checks only the cap and the target, not the
        // exact angle. The cap is compared with a little room for rounding.
        if (row.fov >= 0.0f) {
            EXPECT_NEAR(fov, row.fov, 1e-3f) << row.what;
        }
        EXPECT_LT(fov, 60.0001f) << row.what;
        ExpectXYZ(target, row.target.x, row.target.y, row.target.z, 1e-3f);
    }
}

TEST(CameraFraming, FitFovAtItsCapSteersTowardTheFirstSpheres)
{
    const Vec4 eye(0, 0, 0, 1);
    const Vec4 spheres[] = {{8, 0, -10, 1}, {-30, 0, -10, 1}};   // far apart: no field of view holds both
    Vec4 target(0, 0, -10, 1);
    // The two calls differ in the number of leading spheres that are favoured, 1 here and 0 below.
    // Both get the strength 0.5, which has no sphere to act on in the second call.
    const float fov = Morvek::FitFov(target, 40.0f, eye, spheres, 2, 1, 0.5f);
    EXPECT_FLOAT_EQ(fov, 40.0f);
    Vec4 steered(0, 0, -10, 1);
    Morvek::FitFov(steered, 40.0f, eye, spheres, 2, 0, 0.5f);
    EXPECT_GT(target.x, steered.x);   // the first sphere, on the right, pulled the view its way
}

TEST(CameraFraming, KeepSphereInViewTurnsOnlyForASphereOutside)
{
    const Vec4 eye(0, 0, 0, 1);
    VintraMath::Mat44 camera;
    Vec4 target(0, 0, -10, 1);
    Morvek::MakeLookAtMatrix(camera, eye, target, {0, 1, 0, 0});
    // The sphere lies well within 60 degrees, margin included, so the target must not drift: a
    // correction on every call would make the view creep.
    Morvek::KeepSphereInView(camera, target, 60.0f, 16.0f / 9.0f, {1, 1, -10, 0.5f}, 0.2f);
    ExpectXYZ(target, 0, 0, -10, 1e-4f);

    Morvek::KeepSphereInView(camera, target, 30.0f, 1.0f, {0, 0, 10, 0.5f}, 0.0f);   // behind: the view turns
    EXPECT_GT(std::fabs(target.x), 1.0f);
    // Only the direction turns; the target stays 10 from the eye.
    EXPECT_NEAR(VintraMath::Vec3Mag(target), 10.0f, 1e-3f);
    // Matrix and target are both changed and have to stay in step. Row 2 is the forward direction,
    // so its product with a target 10 units away is 10 only when it points straight at it.
    EXPECT_NEAR(camera.m[2][0] * target.x + camera.m[2][2] * target.z, 10.0f, 1e-3f);   // the matrix looks there
}

TEST(CameraFraming, CentreTargetOnSpheresKeepsTheDistance)
{
    Vec4 target(0, 0, -10, 1);
    const Vec4 spheres[] = {{4, 0, -20, 1}};
    // The target lands on the line to the sphere at its old distance of 10, not on the sphere,
    // which is about 20.4 away.
    Morvek::CentreTargetOnSpheres(target, {0, 0, 0, 1}, spheres, 1);
    EXPECT_NEAR(VintraMath::Vec3Mag(target), 10.0f, 1e-3f);
    EXPECT_NEAR(target.x / target.z, 4.0f / -20.0f, 1e-3f);
}

TEST(CameraFraming, ForwardRoomIsZeroWithoutSpheresAndForOneTouchingTheNearPlane)
{
    VintraMath::Mat44 camera, projection;
    Morvek::MakeLookAtMatrix(camera, {0, 0, 0, 1}, {0, 0, -1, 1}, {0, 1, 0, 0});
    // A projection with clip depth -1 on the near plane, whose planes the frustum takes in its order.
    const float nearZ = 0.5f, farZ = 100.0f, f = 1.0f / std::tan(30.0f * 0.017453292f);
    projection.m[0][0] = f, projection.m[1][1] = f;
    projection.m[2][2] = (nearZ + farZ) / (nearZ - farZ), projection.m[2][3] = -1.0f;
    projection.m[3][2] = 2.0f * nearZ * farZ / (nearZ - farZ), projection.m[3][3] = 0.0f;
    // The centre is 0.6 in front of the eye and the radius 0.1, so the near side lies exactly on
    // the near plane at 0.5 and leaves no room to move forward.
    const Vec4 touching(0, 0, -(nearZ + 0.1f), 0.1f);
    EXPECT_EQ(Morvek::ForwardRoom(camera, projection, &touching, 0), 0.0f);
    EXPECT_NEAR(Morvek::ForwardRoom(camera, projection, &touching, 1), 0.0f, 1e-4f);
    const Vec4 further(0, 0, -(nearZ + 3.1f), 0.1f);
    // The room is measured from the near plane to the sphere's near side: 3.6 - 0.1 - 0.5 gives 3.
    EXPECT_NEAR(Morvek::ForwardRoom(camera, projection, &further, 1), 3.0f, 1e-3f);

    // The camera matrix places the camera in the world, and the view matrix is its inverse. It has
    // to equal the one the renderer's look-at builder makes from the same eye, target and up.
    VintraMath::Mat44 view, expected;
    Morvek::MakeViewMatrix(view, camera);
    const float eye[3] = {0, 0, 0}, target[3] = {0, 0, -1}, up[3] = {0, 1, 0};
    Morvek::BuildLookAt(&expected, eye, target, up);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(view.m[r][c], expected.m[r][c], 1e-6f) << r << c;
}

TEST_F(Transition, TheCameraSphereCastReportsTheNearestHitAndLeavesMissesAlone)
{
    WallAt(9.0f);   // faces at x = 6
    float distance = -1.0f;
    Vec4 point(7, 7, 7, 7);
    EXPECT_TRUE(Morvek::CameraSystemSphereCastClosest(distance, point, {0, 0, 0, 1}, {20, 0, 0, 1}, nullptr, 0, 0.5f, 0));
    // The sphere's radius of 0.5 stops its centre that far in front of the face at 6. Both the
    // distance and the point describe the centre, not the place of contact.
    EXPECT_NEAR(distance, 5.5f, 0.05f);
    EXPECT_NEAR(point.x, 5.5f, 0.05f);
    // The outputs are left alone on a miss, so callers must look at the returned value and not at
    // the distance, which may be from an earlier cast.
    EXPECT_FALSE(Morvek::CameraSystemSphereCastClosest(distance, point, {0, 10, 0, 1}, {20, 10, 0, 1}, nullptr, 0,
                                                       0.5f, 0));
    EXPECT_NEAR(distance, 5.5f, 0.05f);   // untouched
}

} // namespace

namespace {

// ---------------------------------------------------------------------------
// Smart follow.

class SmartFollow : public CameraWorld {
protected:
    void SetUp() override
    {
        CameraWorld::SetUp();
        CollisionSystem::ResetDeferredQueries();
        follow = MakeRen("follow", {0, 0, 0, 1});
        // The request is immediate, so no blend is running and the tests see what smart follow
        // itself does to the view.
        camera->SetupCamera(GameCamera::PosParams::Follow(Morvek::kImmediate, 0.0f, follow));
        ASSERT_EQ(camera->GetModeType(), GameCamera::kSmartFollow);
    }
    void TearDown() override
    {
        CollisionSystem::ResetDeferredQueries();
        CameraWorld::TearDown();
    }
    // One frame: last frame's queries answered, then the camera's update.
    void Frame()
    {
        // Casts queued in one update are answered here and read in the next, so the effect of a
        // changed pitch or orbit on the distance shows one frame later.
        CollisionSystem::ProcessDeferredQueries();
        gEngineGameTime += 1.0f / 30.0f;
        camera->Update(1.0f / 30.0f);
    }
    Morvek::CameraOrbitMode& State() { return camera->mSmartFollowState; }
    RenID follow = Morvek::kNoRen;
};

TEST_F(SmartFollow, TheLookAtPointClosesSmallGapsSlowlyAndLargeOnesAlmostFully)
{
    const struct {
        Vec4 gap;       // look-at point minus the focus point
        // The share closed depends on the gap's size, its axis and on jumping. A sideways gap of
        // 0.5 closes by 4 % and one of 5 by about 81 %; a height gap of 1 closes by a seventh, but
        // by only a 31st in a jump.
        bool jumping;
        float closed;   // fraction of the gap closed in one update
    } rows[] = {{{-0.5f, 0, 0, 0}, false, 0.04f},
                {{0, 0, -5, 0}, false, 1.0f - 6.0f / 31.0f},
                {{0, -1, 0, 0}, true, 1.0f / 31.0f},
                {{0, -1, 0, 0}, false, 1.0f / 7.0f}};
    for (const auto& row : rows) {
        Morvek::GameCameraSharedVariables& shared = camera->mShared;
        // The followed Ren's focus point is at the origin here, so the look-at point is the gap
        // itself and what is left of it can be read straight from the result.
        shared.mLookAt = Vec4(row.gap.x, row.gap.y, row.gap.z, 1);
        State().mbJumping = row.jumping;
        Vec4 eye, lookAt;
        State().Update_SmartFollow(1.0f / 30.0f, eye, lookAt, *camera, shared);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(lookAt[i], row.gap[i] * (1.0f - row.closed), 1e-5f) << i;
        // The result is written back to the shared variables, since the next update measures its
        // gap from there.
        ExpectXYZ(shared.mLookAt, lookAt.x, lookAt.y, lookAt.z);
    }
}

TEST_F(SmartFollow, LookingUpPullsTheCameraInTowardTwoPointFour)
{
    Morvek::GameCameraSharedVariables& shared = camera->mShared;
    shared.mfIdealDistance = 6.0f;
    shared.mfDistance = 6.0f;
    Frame();   // queues the camera-distance cast
    shared.mfPitch = 7.5f;
    // The distance is set again because the first frame may already have moved it, and the
    // expected step is worked out from exactly 6.
    shared.mfDistance = 6.0f;
    Frame();   // reads it: clear, so the distance eases 6 % toward the desired one
    // The pull grows steeply as the pitch rises: at 7.5 degrees 3.6 is multiplied by 0.5 to the
    // fourth, which leaves 2.625. One frame then takes the distance from 6 to about 5.8.
    const float desired = 2.4f + 3.6f * std::pow(0.5f, 4.0f);
    EXPECT_NEAR(desired, 2.625f, 1e-6f);
    EXPECT_NEAR(shared.mfDistance, 6.0f + (desired - 6.0f) * 0.06f, 1e-4f);
}

TEST_F(SmartFollow, TheViewSwingsBehindOnlyAfterSteadyMovementLongerThanTheDelay)
{
    Morvek::CameraOrbitMode& state = State();
    Morvek::GameCameraSharedVariables shared;
    state.mfStayBehindDelay = 0.5f;
    state.mfStayBehindTimer = 0.0f;
    state.mfStayBehindWeight = 0.0f;
    const float dt = 0.1f;
    shared.mLastRequestedTarget = Vec4(0, 0, 0, 1);
    for (int i = 0; i < 5; ++i) {   // 0.5 s of movement: not longer than the delay yet
        // The last requested target stays at the origin, so every call sees the same movement of
        // 0.25. Five calls make 0.5 s, and the delay has to be exceeded and not just met.
        state.UpdateStayBehindWeight(dt, {0.25f, 0, 0, 1}, shared);
        EXPECT_EQ(state.mfStayBehindWeight, 0.0f) << i;
    }
    state.UpdateStayBehindWeight(dt, {0.25f, 0, 0, 1}, shared);
    // The weight covers 40 % of the way to its goal in each update: from 0 to 0.4 once the view
    // may swing, and back from 0.4 to 0.24 when the movement stops.
    EXPECT_NEAR(state.mfStayBehindWeight, 0.4f, 1e-6f);

    state.UpdateStayBehindWeight(dt, {0.019f, 0, 0, 1}, shared);   // less than 0.02 per update: the timer restarts
    EXPECT_EQ(state.mfStayBehindTimer, 0.0f);
    EXPECT_NEAR(state.mfStayBehindWeight, 0.24f, 1e-6f);
    // Movement alone would start the timer again here. With manual input it must stay at 0, so the
    // camera does not turn against the player's hand.
    state.mbManualInput = true;   // the player's own turning holds the timer at 0
    state.UpdateStayBehindWeight(dt, {0.25f, 0, 0, 1}, shared);
    EXPECT_EQ(state.mfStayBehindTimer, 0.0f);
}

TEST_F(SmartFollow, TheContourFanStartsBehindTheOrbitAndSkipsOrbitsOnAMark)
{
    Morvek::CameraOrbitMode& state = State();
    MorvekPhysics::CastInput cast;
    const struct {
        float orbit;
        bool queued;
        float first;
    } rows[] = {{90.0f, false, 0}, {95.0f, true, 90.0f}, {-10.0f, true, 345.0f}, {0.0f, false, 0}};
    // The first ray goes to the next 15-degree mark below the orbit: 95 gives 90, and -10, which
    // is 350, gives 345. An orbit exactly on a mark, such as 90 or 0, queues none.
    for (const auto& row : rows) {
        // The marks are cleared for each row so that a ray queued by the row before is not taken
        // for one of this row.
        std::fill(std::begin(state.mSlotQueued), std::end(state.mSlotQueued), false);
        camera->mShared.mfOrbit = row.orbit;
        state.Contour360RayCasts({0, 1, 0, 1}, cast, camera->mShared);
        EXPECT_EQ(state.mSlotQueued[0], row.queued) << row.orbit;
        EXPECT_EQ(state.mSlotQueued[6], row.queued) << row.orbit;
        if (row.queued) {
            EXPECT_EQ(state.mContourAngles[0][0], row.first) << row.orbit;
            // Seven rays 15 degrees apart span 90. Both sides are reduced to one turn, because 345
            // + 90 may be kept as 435 or as 75.
            EXPECT_EQ(std::fmod(state.mContourAngles[0][6], 360.0f), std::fmod(row.first + 90.0f, 360.0f)) << row.orbit;
        }
    }
}

TEST_F(SmartFollow, ABlockedContourRayLimitsTheRaysBeforeIt)
{
    Morvek::CameraOrbitMode& state = State();
    Morvek::GameCameraSharedVariables& shared = camera->mShared;
    for (int i = 0; i < 7; ++i) {
        // The fan and its results are written by hand, as though an update had queued and read
        // them, so no physics world is needed. The rays stand at 90, 105 and so on up to 180.
        state.mContourAngles[0][i] = 90.0f + 15.0f * float(i);
        state.mContourResults[i] = CollisionSystem::DeferredResult();
    }
    state.mbContourActive = false;
    shared.mfOrbit = 95.0f;
    shared.mfDistance = 6.0f;
    CollisionSystem::DeferredResult clear;
    state.ResolveDistanceFromProbes(clear, 6.0f, camera->mEye, 1.0f / 30.0f, true, shared);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(state.mContourDistances[0][i], 6.0f) << i;   // all clear: every ray at D

    state.mContourResults[3].hit = true;
    // The ray at 135 degrees is the blocked one, with a hit at 2 where the others are free up to
    // 6.
    state.mContourResults[3].closest.distance = 2.0f;
    state.ResolveDistanceFromProbes(clear, 6.0f, camera->mEye, 1.0f / 30.0f, true, shared);
    // Going away from the blocked ray the allowed distance grows by 5 for each 90 degrees. The ray
    // 15 degrees before it gets 2.83 and the one 30 before it 3.67, so the camera is drawn in
    // gently before it reaches the wall.
    EXPECT_NEAR(state.mContourDistances[0][2], 2.0f + 5.0f * 15.0f / 90.0f, 1e-4f);
    EXPECT_NEAR(state.mContourDistances[0][1], 2.0f + 5.0f * 30.0f / 90.0f, 1e-4f);
    EXPECT_NEAR(state.mContourDistances[0][2], 2.83f, 0.01f);
    EXPECT_NEAR(state.mContourDistances[0][1], 3.67f, 0.01f);
    EXPECT_EQ(state.mContourDistances[0][4], 6.0f);   // after it: untouched
}

TEST_F(SmartFollow, TheCameraDistanceCastPullsInFastAndLetsOutSlowly)
{
    Morvek::CameraOrbitMode& state = State();
    Morvek::GameCameraSharedVariables& shared = camera->mShared;
    state.mFocusPoint = Vec4(0, 1, 0, 1);
    shared.mLastRequestedTarget = Vec4(0, 1, 20, 1);
    shared.mfDistance = 6.0f;
    CollisionSystem::DeferredResult blocked;
    blocked.hit = true;
    // The limit starts at the largest float and the rate at the other case's value, so both must
    // be written by the call for the checks to hold.
    float limit = std::numeric_limits<float>::max(), rate = 0.06f;
    state.LimitDistanceByViewCast(limit, rate, blocked, {1, 1, 0, 1}, 6.0f, shared);
    EXPECT_NEAR(limit, 1.12f, 1e-5f);
    // A hit must bring the camera in before the wall covers the view: at 0.75 a distance of 6
    // falls to about 2.3 in one frame. The clear case goes back to 0.06, so the camera drifts out
    // again without a jerk.
    EXPECT_EQ(rate, 0.75f);

    CollisionSystem::DeferredResult clear;
    limit = std::numeric_limits<float>::max(), rate = 0.75f;
    state.LimitDistanceByViewCast(limit, rate, clear, {1, 1, 0, 1}, 6.0f, shared);
    EXPECT_EQ(limit, 6.0f);
    EXPECT_EQ(rate, 0.06f);
}

TEST_F(SmartFollow, EveryQueryIsReadInTheNextUpdateOrCancelled)
{
    for (int frame = 0; frame < 40; ++frame) {
        // Steps of 7 degrees change between orbits that queue the fan and ones that do not, and
        // the manual input changes every third frame, so queries are left over in different ways.
        camera->mShared.mfOrbit += 7.0f;   // on and off the 15-degree marks
        State().mbManualInput = frame % 3 == 0;
        Frame();
        // At most the ten slot rays and four view casts of this update are held.
        EXPECT_LE(CollisionSystem::PendingQueryCount(), 14) << frame;
    }
}

TEST_F(SmartFollow, FollowTargetAndLocatorRensDestroyedBetweenFramesAreSkipped)
{
    const RenID target = MakeRen("target", {3, 0, 0, 1});
    camera->mShared.mTargetRen = target;
    Frame();
    Morvek::RenDestroy(target);
    // The locator is destroyed together with the target, so one update has to cope with two dead
    // handles and still make a new locator.
    Morvek::RenDestroy(camera->GetLocator());
    Frame();
    EXPECT_TRUE(Morvek::RenIsValid(camera->GetLocator()));
    // The eye is noted before the followed Ren dies, and two frames follow, because casts queued
    // while it lived are answered in the first of them.
    const Vec4 eye = camera->mEye;
    Morvek::RenDestroy(follow);
    Frame();
    Frame();
    ExpectXYZ(camera->mEye, eye.x, eye.y, eye.z);   // nothing to follow: the view stays
    // Losing the Ren in the middle of following keeps the mode, unlike a new request for a dead
    // Ren, which falls back to flying.
    EXPECT_EQ(camera->GetModeType(), GameCamera::kSmartFollow);
}

} // namespace
