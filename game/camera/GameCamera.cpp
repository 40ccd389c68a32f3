/*
 * Runs the game camera's frame and fills the settings its modes work from. Update lets the mode
 * and then the camera stack act first, and only afterwards resolves collisions, fades blockers,
 * applies shakes and updates the view, so each step works on what the earlier ones left.
 * ApplyCameraParameters copies a definition into the fly, smart follow and shared states between
 * those frames. The shared state also carries one-frame flags, such as the cut raised by
 * NotifyTeleported, which Update clears once the mode has run.
 */
#include "game/camera/GameCamera.h"

#include "game/camera/CameraParameters.h"
#include "game/camera/CameraViewHelpers.h"
#include "game/player/PlayerManager.h"

#include "engine/entity/LocationManager.h"
#include "engine/base/DebugMenu.h"
#include "engine/base/EngineTime.h"
#include "engine/base/EngineAccess.h"
#include "fx/effects/VfxManager.h"
#include "input/MorvekInput.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Scene/CameraMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Morvek {

namespace {

float AxisOf(uint32_t action, int controller)
{
    float value = 0.0f;
    MorvekInput* input = Engine().Input();
    // A missing input system, a failed read and a value that is not finite all count as a centred
    // stick, so callers need no checks of their own.
    if (!input || input->GetActionAxis(&value, action, controller) != kInputOk || !std::isfinite(value))
        return 0.0f;
    return value;
}

// A distance or pitch of the definition, or the value it would replace when
// the definition's is not a number.
float Checked(float value, float current, const char* field, unsigned asset)
{
    // Infinities are refused along with NaN, and the caller's current value stays in force.
    if (std::isfinite(value))
        return value;
    std::fprintf(stderr, "camera parameters %08X: %s is not a number; the camera keeps %g\n", asset, field,
                 double(current));
    return current;
}

} // namespace

GameCamera* GetActiveGameCamera()
{
    return Engine().OwnGameCamera();
}

GameCamera::PosParams GameCamera::PosParams::Follow(int interp, float seconds, RenID ren)
{
    PosParams p(interp, seconds, kSmartFollow);
    p.words[0] = ren;
    return p;
}

GameCamera::PosParams GameCamera::PosParams::Manual(int interp, float seconds, const VintraMath::Vec4* eye,
                                                    const VintraMath::Vec4* target)
{
    PosParams p(interp, seconds, kManual);
    // Only the addresses are stored, so both vectors must stay alive for as long as these
    // parameters may be read.
    p.words[0] = reinterpret_cast<uintptr_t>(eye);
    p.words[1] = reinterpret_cast<uintptr_t>(target);
    return p;
}

GameCamera::PosParams GameCamera::PosParams::Fixed(int interp, float seconds, const VintraMath::Vec4* eye,
                                                   const VintraMath::Vec4* target)
{
    // Shares the word layout of Manual and differs from it in the mode alone.
    PosParams p = Manual(interp, seconds, eye, target);
    p.mode = kFixed;
    return p;
}

GameCamera::GameCamera()
{
    mEyeBlendTimer.Start(0.0f, gEngineGameTime);
    mTargetBlendTimer.Start(0.0f, gEngineGameTime);
}

GameCamera::~GameCamera()
{
    RenDestroy(mLocatorRen);
    delete mDebugMenu;   // its entries point into this camera
}

const char* GameCamera::GetModeName(int mode) const
{
    switch (mode) {
    case kSmartFollow: return "SmartFollow";
    case kFly: return "Fly";
    case kFixed: return "Fixed";
    case kSpline: return "Spline";
    case kSplineFollowTarget: return "SplineFollowTarget";
    case kMaya: return "Maya";
    case kCineCamera: return "CineCamera";
    case kScripted: return "Scripted";
    case kManual: return "Manual";
    default: return "Undefined";   // 6, the gravity mode 7 and every other number
    }
}

void GameCamera::GetFwd(VintraMath::Vec4& out) const
{
    float d[3];
    VintraMath::Vec3Sub(d, mTarget, mEye);
    // With eye and target at the same point there is no direction to normalize, so the view falls
    // back to the world's +Z.
    if (!VintraMath::Vec3NormalizeSafe(d, d))
        VintraMath::Vec3Set(d, 0.0f, 0.0f, 1.0f);
    VintraMath::Vec3Set(out, d[0], d[1], d[2]);
}

VintraMath::V4 GameCamera::GetFwd() const
{
    VintraMath::Vec4 f;
    GetFwd(f);
    return VintraMath::V4(f.x, f.y, f.z, 0.0f);
}

// The Morvek:: qualifier is needed because the member hides the namespace function of the same
// name inside the class.
void GameCamera::SetOrbitToLookAt(const VintraMath::Vec4& point) { Morvek::SetOrbitToLookAt(mShared, point); }

void GameCamera::GetSide(VintraMath::Vec4& out) const
{
    VintraMath::Vec4 f;
    GetFwd(f);
    float s[3];
    VintraMath::Vec3Cross(s, f, mUp);
    // The cross product is shorter than one unless view and up are perpendicular: at 60 degrees
    // between unit vectors its length is about 0.87, and the division brings it back to one.
    const float length = std::sqrt(VintraMath::Vec3MagSqr(s));
    VintraMath::Vec3Set(out, s[0] / length, s[1] / length, s[2] / length);
}

void GameCamera::GetLookAtMatrix(VintraMath::Mat44& out) const
{
    BuildLookAt(&out, mEye, mTarget, mUp);
}

void GameCamera::SetMinimumPlayerTransparency(const DefCameraParameters* def)
{
    // AddFade passes this value to std::clamp as the lower bound beneath an upper bound of one, so
    // it must not exceed one.
    if (def)
        mFadedRens.mfMinimumPlayerTransparency = std::clamp(def->fMinimumPlayerTransparency, 0.0f, 1.0f);
}

bool GameCamera::ApplyCameraParameters(const unsigned* assetNameCrc)
{
    if (!assetNameCrc)
        return false;
    const DefCameraParameters* def = nullptr;
    // The lock fills def and must stay in scope while def is read, which is until the end of this
    // method.
    AutoLockDefAsset lock(*assetNameCrc, ASSET_TYPE_CAMERA, &def, kAutoLockNone);
    if (!def) {
        std::fprintf(stderr, "camera parameters %08X: no definition and no failure asset; the camera is unchanged\n",
                     *assetNameCrc);
        return false;
    }
    const unsigned asset = *assetNameCrc;
    CameraSpeed& fly = mFlyState;
    fly.mfMoveSpeed = fly.mfMoveSpeedCopy = def->fFlyMoveSpeed;
    fly.mfButtonSpeed = fly.mfButtonSpeedCopy = def->fFlyStrafeSpeed;
    fly.mfTurboMoveSpeed = def->fFlyTurboMoveSpeed;
    fly.mfTurboStrafeSpeed = def->fFlyTurboStrafeSpeed;
    fly.mfTurboAccelerationTimeDelay = def->fFlyTurboAccelerationTimeDelay;
    fly.mfTurboAcceleration = def->fFlyTurboAcceleration;
    fly.mfTurboMaxSpeedCap = def->fFlyTurboMaxSpeedCap;
    mSmartFollowState.mfStayBehindDelay = def->fDontStayBehindTime;

    GameCameraSharedVariables& shared = mShared;
    // A zero, negative or NaN field of view fails this test and leaves the current values alone;
    // the near field of view and the aspect ratio below follow the same rule.
    if (def->fFOV > 0.0f)
        mfDefaultFov = shared.mfFarFov = shared.mfTargetFov = def->fFOV;
    if (def->fNearFOV > 0.0f)
        shared.mfNearFov = def->fNearFOV;
    if (def->fAspect > 0.0f)
        Engine().SetAspectRatio(def->fAspect);
    VintraMath::Vec3Set(shared.mTargetOffsetFar, def->fLookAtOffset.x, def->fLookAtOffset.y, def->fLookAtOffset.z);
    VintraMath::Vec3Set(shared.mTargetOffsetNear, def->fLookAtOffsetNear.x, def->fLookAtOffsetNear.y,
                        def->fLookAtOffsetNear.z);
    shared.mfIdealPitchFar = Checked(def->fIdealPitch, shared.mfIdealPitchFar, "fIdealPitch", asset);
    shared.mfIdealPitchNear = Checked(def->fIdealPitchNear, shared.mfIdealPitchNear, "fIdealPitchNear", asset);
    shared.mfIdealDistanceFar = Checked(def->fIdealDistance, shared.mfIdealDistanceFar, "fIdealDistance", asset);
    shared.mfIdealDistanceNear =
        Checked(def->fIdealDistanceNear, shared.mfIdealDistanceNear, "fIdealDistanceNear", asset);
    // The far and near sets must both be stored by now, because the active values are copied from
    // one of them here. In near mode a near field of view above zero replaces the target one set
    // from fFOV; otherwise that one stays.
    if (shared.mbNearMode) {
        shared.mfIdealPitch = shared.mfIdealPitchNear;
        shared.mfIdealDistance = shared.mfIdealDistanceNear;
        CopyXYZ(shared.mTargetOffset, shared.mTargetOffsetNear);
        if (shared.mfNearFov > 0.0f)
            shared.mfTargetFov = shared.mfNearFov;
    } else {
        shared.mfIdealPitch = shared.mfIdealPitchFar;
        shared.mfIdealDistance = shared.mfIdealDistanceFar;
        CopyXYZ(shared.mTargetOffset, shared.mTargetOffsetFar);
    }
    // Comes after the near or far choice, which would overwrite it. Any negative override means
    // none, while zero counts as a real distance.
    if (shared.mfDistanceOverride >= 0.0f)
        shared.mfIdealDistance = shared.mfDistanceOverride;
    mSmartFollowState.mfMaxPitch = Checked(def->fMaxPitch, mSmartFollowState.mfMaxPitch, "fMaxPitch", asset);
    mSmartFollowState.mfMinPitch = Checked(def->fMinPitch, mSmartFollowState.mfMinPitch, "fMinPitch", asset);
    return true;
}

void GameCamera::SetFlyFlag(bool on, const VintraMath::Vec4* offset)
{
    mFlyState.mbEnabled = on;
    // Without an offset the target stays put; with one the view is aimed at the eye's position
    // plus that offset.
    if (offset)
        VintraMath::Vec3Add(mTarget, mEye, *offset);
}

void GameCamera::NotifyTeleported(RenID ren)
{
    // Other Rens may teleport without disturbing the view. Update clears the flag right after
    // UpdateMode, so a cut raised between frames lasts for one mode update.
    if (ren == mShared.mFollowRen)
        mShared.mbCut = true;
}

void GameCamera::ResetForWorldUnload()
{
    mbModeLocked = false;
    mShared.ResetSharedVariables();
    mePosMode = kFly;
    mCamera.currentSector = nullptr;   // the world's sectors go with it
    mFadedRens.RestoreAll();
}

void GameCamera::Update(float dt)
{
    const RenID player = gpPlayerManager ? gpPlayerManager->GetPlayerRen(miPlayerIndex) : kNoRen;
    // A camera of any other player does nothing until that player has a Ren. The first player's
    // camera still runs without one, but skips collisions and fading below.
    if (miPlayerIndex != 0 && player == kNoRen)
        return;
    UpdateLocatorRen();
    PreUpdate();
    ReadManualInput();
    // Taken before the mode moves anything, because the collision step needs the eye and target as
    // they stood at the start of the move.
    const VintraMath::Vec4 prevEye = mEye, prevTarget = mTarget;
    UpdateFadedRensFrame();
    UpdateMode(dt);
    // Both flags are cleared only after UpdateMode has had its chance to read them; clearing them
    // earlier would lose the change.
    mShared.mbNearModeChanged = false;
    mShared.mbCut = false;
    UpdateCameraStack(dt);
    MeasureSpeed(dt);
    CopyTargetAndAngles();
    if (player != kNoRen) {
        ResolveCameraCollisions(dt, prevEye, prevTarget);
        HandleFadedRens();
    }
    // Follows the collision step, so this frame's shake is not part of what that step works on.
    UpdateShakes(dt);
    if (mbAutoUp)
        ComputeUpVector(mUp);
    DebugDraw();
    UpdateView();
    UpdateLocatorEffects();
}

void GameCamera::UpdateLocatorRen()
{
    if (RenIsValid(mLocatorRen))
        return;
    // Cleared before the attempt, so a failed creation leaves no stale ID and the next frame tries
    // again.
    mLocatorRen = kNoRen;
    Ren* ren = RenCreate(nullptr, 0);
    if (!ren)
        return;
    mLocatorRen = ren->renID;
    if (gpLocationManager)
        gpLocationManager->GetOrCreateLocationComp(mLocatorRen);
    if (gpVfxManager)
        gpVfxManager->GetOrCreateComp(mLocatorRen);
}

void GameCamera::ReadManualInput()
{
    // Static, so each action name is hashed once, on the first call, and not every frame.
    static const uint32_t yawAction = NameCrc("FREE_CAMERA_YAW_AXIS");
    static const uint32_t pitchAction = NameCrc("FREE_CAMERA_PITCH_AXIS");
    const float yaw = AxisOf(yawAction, miPlayerIndex), pitch = AxisOf(pitchAction, miPlayerIndex);
    // Either axis counts in either direction. The threshold is the float epsilon, so it filters
    // out little more than an exact zero; only the flag is kept here, not the axis values.
    mSmartFollowState.mbManualInput = std::fabs(yaw) > 1.1920929e-7f || std::fabs(pitch) > 1.1920929e-7f;
}

void GameCamera::CopyTargetAndAngles()
{
    // When the target Ren has no position, the last one copied stays in place.
    if (const VintraMath::Vec4* position = RenGetPosition(mShared.mTargetRen))
        VintraMath::Vec3Set(mSmartFollowState.mTargetPosition, position->x, position->y, position->z);
    // Saved after the mode and the camera stack have run, so the next frame can compare its angles
    // with the ones they left.
    mShared.mfPrevOrbit = mShared.mfOrbit;
    mShared.mfPrevPitch = mShared.mfPitch;
    mShared.mfPrevRoll = mShared.mfRoll;
}

} // namespace Morvek
