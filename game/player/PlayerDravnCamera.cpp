// The player controller's camera: the set-up it asks of the game camera when
// the player spawns or leaves a special camera, the right stick's orbit and
// pitch speeds, and the preserved-control frame of the left stick.
#include "game/player/PlayerDravn.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineTime.h"
#include "engine/base/EngineAccess.h"
#include "game/camera/CameraParameters.h"
#include "game/camera/QVCameraController.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/player/PlayerManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

constexpr const char* kMoveSetCameraMap = "Plenk\\runtime\\camera\\movesetmap.qvcamera.xml";
constexpr const char* kMultiplayerCameraFile = "Plenk\\runtime\\camera\\qv_multiplayer.camera.xml";
constexpr float kCameraCollisionValue = 0.05f;

QVCameraController* CameraController() { return Engine().CameraController(); }

void HandOverMoveSetCameraMap(int playerIndex)
{
    // Player 0 alone hands the map over; a reset for another player leaves the controller's
    // parameters as they are.
    if (playerIndex != 0)
        return;
    if (QVCameraController* controller = CameraController())
        controller->ApplyCameraParameters(AssetCatalog::AssetNameCrc(kMoveSetCameraMap, false));
}

// o − 360 · trunc((fmod(o, 360) + o) / 360): the camera's angles kept near ±360.
float WrapCameraAngle(float o) { return o - 360.0f * std::trunc((std::fmod(o, 360.0f) + o) / 360.0f); }

} // namespace

// A time worth blending gives a timed lerp, adjusted by the mode the camera is leaving; zero, tiny
// or negative times give an immediate cut. With t = 2, kCameraGrapple blends over 0.5 and a mode
// not listed over 2. The payoff modes keep t and change only the interpolation.
GameCamera::PosParams PlayerDravn::BuildFollowRequest(float t, int currentMode, RenID player)
{
    // A time that is no number blends too.
    if (t >= 1.1920929e-07f || std::isnan(t)) {
        GameCamera::PosParams request = GameCamera::PosParams::Follow(kTimeLerp, t, player);
        switch (currentMode) {
        case kCameraVurorGrip: request.time = 0.8f; break;
        case kCameraGrapple:
        case kCameraGlaiveLock: request.time = 0.5f; break;
        case kCameraPayoffA:
        case kCameraPayoffB: request.interpolation = kTransition; break;
        default: break;
        }
        return request;
    }
    return GameCamera::PosParams::Follow(kImmediate, 0.4f, player);
}

void PlayerDravn::ResetCamera(float t)
{
    // With action type 1 and a valid ranged target, the strafe camera replaces the follow set-up
    // altogether, and t plays no part.
    if (GetCurrentActionType() == 1 && RenIsValid(mTargeting.mRangedTarget)) {
        if (QVCameraController* controller = CameraController())
            controller->RequestStrafeCamera(mOwner, mTargeting.mRangedTarget, true);
        return;
    }
    const DefCameraParameters* def = nullptr;
    AutoLockDefAsset lock(mCameraParamsCrc, ASSET_TYPE_CAMERA, &def, kAutoLockNone);
    GameCamera* camera = GetActiveGameCamera();
    // A null def also takes the plain follow set-up further down.
    if (def && def->bSmartFollow) {
        if (camera) {
            // Built before SetupCamera, since the mode read here must be the one being left.
            const GameCamera::PosParams request = BuildFollowRequest(t, camera->GetModeType(), mOwner);
            camera->SetResolveCollisions(true);
            camera->SetCollisionRadius(kCameraCollisionValue);
            camera->ApplyCameraParameters(&mCameraParamsCrc);
            camera->SetupCamera(request);
        }
        HandOverMoveSetCameraMap(mPlayerIndex);
        return;
    }
    if (camera) {
        const unsigned multiplayerFile = AssetCatalog::AssetNameCrc(kMultiplayerCameraFile, false);
        // The override decides whose parameters count: 0 means the player's own, -1 lets the
        // number of players decide, and anything else means the multiplayer file. Under -1,
        // exactly one registered player keeps the own parameters; two players, or no player
        // manager, get the multiplayer file.
        unsigned parameters = gpPlayerManager && gpPlayerManager->Comps().size() == 1 ? mCameraParamsCrc : multiplayerFile;
        if (mMultiplayerCameraOverride == 0)
            parameters = mCameraParamsCrc;
        else if (mMultiplayerCameraOverride != -1)
            parameters = multiplayerFile;
        camera->ApplyCameraParameters(&parameters);
        // The same threshold as in BuildFollowRequest, but the current mode changes nothing here:
        // t = 0.5 blends over 0.5, and t = 0 cuts with 0.4.
        const bool blend = t >= 1.1920929e-07f || std::isnan(t);
        camera->SetupCamera(GameCamera::PosParams::Follow(blend ? kTimeLerp : kImmediate, blend ? t : 0.4f, mOwner));
        camera->SetResolveCollisions(true);
        camera->SetCollisionRadius(kCameraCollisionValue);
    }
    HandOverMoveSetCameraMap(mPlayerIndex);
}

void PlayerDravn::RequestCameraReset()
{
    GameCamera* camera = GetActiveGameCamera();
    // A flying camera is left alone and the request is only noted in the flag.
    if (camera && camera->mFlyState.mbEnabled) {
        mCameraResetPending = true;
        return;
    }
    // In multiplayer ResetCamera is not run, so neither this player's camera parameters nor the
    // move-set map are applied.
    if (IsMultiplayer()) {
        if (camera)
            camera->SetupCamera(GameCamera::PosParams(kImmediate, 0.4f, 26));
    } else {
        // Zero lies below the blend threshold, so a follow camera cuts to the player instead of
        // easing over.
        ResetCamera(0.0f);
    }
    mCameraResetPending = false;
}

bool PlayerDravn::GetCameraSpeedLimits(float& orbitLimit, float& pitchLimit) const
{
    const PlayerInputHooks& hooks = GetPlayerInputHooks();
    // The hook is optional; without it the pad's sensitivity counts.
    const bool mouse = hooks.keyboardAndMouse && hooks.keyboardAndMouse();
    const float s = mouse ? mCameraSensitivityMouse : mCameraSensitivityPad;
    // Missing sensitivity lowers the limit, but never below 10. With a maximum of 200 and a
    // sensitivity of 0.5 the orbit limit is 200 - 100 * 0.5 = 150; a sensitivity of 1 leaves the
    // maximum as it is.
    orbitLimit = std::max(10.0f, mMaxOrbitSpeedDef - 100.0f * (1.0f - s));
    pitchLimit = std::max(10.0f, mMaxPitchSpeed - 40.0f * (1.0f - s));
    return mouse;
}

double PlayerDravn::CameraStickResponse(double a, double s)
{
    const double a7 = std::pow(a, 7.0);
    return a7 + s * (1.0 - std::pow(1.0 - a, 7.0) - a7);
}

void PlayerDravn::UpdateCameraFromStick()
{
    const DefCameraParameters* def = nullptr;
    AutoLockDefAsset lock(mCameraParamsCrc, ASSET_TYPE_CAMERA, &def, kAutoLockNone);
    GameCamera* camera = GetActiveGameCamera();
    // Written anew on each call, so a request noted by RequestCameraReset lasts past this line
    // only while the camera is in fly mode.
    mCameraResetPending = camera && camera->GetModeType() == GameCamera::kFly;

    // The sign turned here is turned back where the orbit angle subtracts its speed; the two must
    // change together.
    const float x = -StickResponse(mCameraInputLocal[0], 0.1f);
    float y = StickResponse(mCameraInputLocal[2], 0.2f);
    if (camera && camera->mbInvertUpDown)
        y = -y;
    const PlayerInputHooks& hooks = GetPlayerInputHooks();
    const bool mouse = hooks.keyboardAndMouse && hooks.keyboardAndMouse();
    // The curve's share has a floor of 0.5, while GetCameraSpeedLimits uses the sensitivity
    // without one.
    const double s = std::max(0.5, double(mouse ? mCameraSensitivityMouse : mCameraSensitivityPad));
    const double u = CameraStickResponse(std::fabs(double(x)), s);
    const double v = CameraStickResponse(std::fabs(double(y)), s);
    // The curve was given magnitudes, so the direction is put back here.
    double orbitInput = x > 0.0f ? u : -u;
    double pitchInput = y > 0.0f ? v : -v;
    // With s above 1 the curve can pass 1 part of the way out: a = 0.5 and s = 1.5 give about
    // 1.48. The pad is held to full scale, the mouse is not.
    if (!mouse) {
        orbitInput = std::clamp(orbitInput, -1.0, 1.0);
        pitchInput = std::clamp(pitchInput, -1.0, 1.0);
    }
    float orbitLimit = 0.0f, pitchLimit = 0.0f;
    GetCameraSpeedLimits(orbitLimit, pitchLimit);

    // In fly mode the input is switched off and the eased speeds keep their last values. Only a
    // pass that reaches the end of this method switches it on again.
    if (mCameraResetPending) {
        mInputEnabled = false;
        return;
    }
    if (mStrafeActive) {
        mTargeting.mCameraMode = 2;
        return;
    }
    mTargeting.mCameraMode = 1;
    if (!camera)
        return;
    const float step = gEngineBoundedFrameTime;
    const auto ease = [](float& speed, float wanted) {
        // Speeding up closes a tenth of the gap per call, slowing down half of it. From 0 towards
        // 100 the speed goes 10, 19, 27.1; from 100 towards 0 it goes 50, 25, 12.5.
        const float k = std::fabs(speed) < std::fabs(wanted) ? 0.1f : 0.5f;
        speed += (wanted - speed) * k;
        // Halving alone would leave a long creep, so small speeds snap to 0, and false tells the
        // caller to leave the angle untouched.
        if (std::fabs(speed) < 0.02f) {
            speed = 0.0f;
            return false;
        }
        return true;
    };
    if (ease(mOrbitSpeed, float(orbitInput) * mMaxOrbitSpeed))
        camera->mSmartFollowState.SetOrbit(WrapCameraAngle(camera->mShared.mfOrbit - mOrbitSpeed * step), camera->mShared);
    if (ease(mPitchSpeed, float(pitchInput) * pitchLimit))
        camera->mSmartFollowState.SetPitch(WrapCameraAngle(camera->mShared.mfPitch + mPitchSpeed * step), camera->mShared);
    mInputEnabled = true;
}

void PlayerDravn::ResetCameraOrientation()
{
    GameCamera* camera = GetActiveGameCamera();
    if (!camera)
        return;
    const LocationComp* follow = RenGetMatrix(camera->mShared.mFollowRen);
    if (!follow)
        return;
    // The timer is reset only in smart-follow mode, whereas the angles below are written to that
    // state in any mode.
    if (camera->GetModeType() == GameCamera::kSmartFollow)
        camera->mSmartFollowState.ResetStayBehindTimer(false);
    camera->mSmartFollowState.SetOrbit(follow->GetHeadingDegrees(), camera->mShared);
    camera->mSmartFollowState.SetPitch(camera->mShared.mfIdealPitch, camera->mShared);
}

void PlayerDravn::UpdatePreservedControl()
{
    const GameCamera* camera = GetActiveGameCamera();
    if (!camera)
        return;
    VintraMath::Mat44 lookAt;
    camera->GetLookAtMatrix(lookAt);
    VintraMath::TQPair rotation;
    rotation.FromMatrix(lookAt);
    // While the Vuror signal is out, the stored basis is kept whatever the stick does.
    if (mUseStoredCameraBasis && !SignalOut(kOut_Vuror_PreservedControl_Mode)) {
        // A stick let go, or pushed back against the way it held, means the
        // player steers by the camera again.
        static const uint32_t kCancelTime = NameCrc("Orsek_PreservedCamera_Cancel_Time");
        static const uint32_t kCancelTolerance = NameCrc("Orsek_PreservedCamera_Cancel_Angle_Tolerance");
        const float window = RenAttribGetFloat(mOwner, kCancelTime);
        // Degrees become radians here, because std::cos expects them: a tolerance of 60 degrees
        // passes on a cosine of 0.5.
        const float tolerance = RenAttribGetFloat(mOwner, kCancelTolerance) * 0.017453292f;
        if (mMoveMagnitude < 1.1920929e-07f || mControlSequence.HasRecentReversal(window, 0.1f, std::cos(tolerance)))
            ClearStoredCameraBasis();
    }
    // Refreshed on each call that has a camera, whether or not a stored basis is in use.
    mPreservedCameraRotation = rotation.q;
}

void PlayerDravn::EnterPreservedControlFromCamera()
{
    if (SignalOut(kOut_Prevent_PreservedControl_Mode) || mStrafeActive)
        return;
    if (const GameCamera* camera = GetActiveGameCamera()) {
        VintraMath::Mat44 lookAt;
        camera->GetLookAtMatrix(lookAt);
        // Stores the view of this moment; UpdatePreservedControl drops it again once the stick is
        // released or reversed.
        SetStoredCameraBasis(lookAt);
    }
}

void PlayerDravn::SetCameraFly()
{
    if (GameCamera* camera = GetActiveGameCamera()) {
        camera->SetModeType(GameCamera::kFly);
        camera->mShared.ResetSharedVariables();
    }
}

} // namespace Morvek
