/*
 * Chooses the game camera's mode once a frame from the player's macro state and asks for it only
 * where that changes something. ApplyCameraParameters fills the state-name lists from one
 * definition; until then they are empty and no list row matches. Update serves the mode switches
 * first, then feeds the jump flag and the duel selector, then lets an active event camera decide,
 * and last walks the rows by priority. A row that matches ends the frame even when it requests
 * nothing, so the order of the rows matters. When none matches, ReturnToPlayerCamera gives the
 * view back to the player.
 */
#include "game/camera/QVCameraController.h"

#include "game/camera/QVGameCamera.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"
#include "game/schemas/QVCameraSchema.h"
#include "game/ai/AIManager.h"

#include "animation/gamelayer/AnimationComp.h"
#include "engine/entity/RenPresence.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <cstring>

namespace Morvek {

float gPayOffCamStandardCloseMinFireVeloc = 0.0f;
float gPayOffCamOverTheShoulderMinFireVeloc = 0.0f;
bool gEnableMPSplineCam = false;
bool gEnableMPAxisCam = false;
bool gDebugRails = false;

namespace {

constexpr int32_t kFreeActionType = 0, kStrafeActionType = 1, kNoPlayerActionType = 5;
constexpr float kReturnBlendTime = 0.3f;
constexpr float kSwitchBlendTime = 0.4f;
constexpr int kMaxPlayers = 4;

using Mode = QVGameCamera::GameMode;

QVGameCamera* ControllerCamera() { return dynamic_cast<QVGameCamera*>(GetActiveGameCamera()); }

bool IsTokenDelimiter(char c) { return c == ',' || c == ' '; }

// The name CRC of the current macro state of the player's main move-set layer.
bool CurrentMacroState(const PlayerDravn& player, uint32_t& state)
{
    const AnimationComp* animation = player.mAnimation;
    if (animation == nullptr || animation->moveSetComp == nullptr)
        return false;
    const MoveSetStateMachine& main = animation->moveSetComp->Layer(MoveSetComp::kMainLayer);
    const MoveSetStateMachine::MacroStateNode* node = main.CurrentNode();
    if (node == nullptr)
        return false;
    state = node->id;
    return true;
}

bool HoldsLiveGrippedRen(const VurorGripComp& grip)
{
    for (const VurorGripParams& slot : grip.slots)
        if (slot.ren != 0 && RenIsValid(slot.ren))
            return true;
    return false;
}

} // namespace

QVCameraController::QVCameraController(int playerIndex) : mPlayerIndex(playerIndex) {}
QVCameraController::~QVCameraController() = default;

void QVCameraController::ClearMacroStateLists()
{
    for (MacroStateList which : {kGrappleList, kJumpList, kLandList, kVurorLightningList, kChargingVurorPushList,
                                 kChargedVurorPushReleaseList, kRepulseAttackReleaseList, kVurorGripList,
                                 kVurorLightningCCList, kFinishingMoveList})
        mLists[which].clear();
}

void QVCameraController::ParseMacroStateList(std::vector<uint32_t>& list, const char* text)
{
    if (text == nullptr)
        return;
    // Read from the text itself: a list of any length keeps every name.
    const char* p = text;
    // Each round skips a run of delimiters and then takes one name, so "A, B" gives two names and
    // no empty one. For "A, " the second round reaches the end with p equal to start and adds
    // nothing.
    while (*p) {
        while (*p && IsTokenDelimiter(*p))
            ++p;
        const char* start = p;
        while (*p && !IsTokenDelimiter(*p))
            ++p;
        if (p > start)
            list.push_back(NameCrc(std::string(start, size_t(p - start)).c_str()));
    }
}

bool QVCameraController::IsInMacroStateList(const std::vector<uint32_t>& list, uint32_t nameCrc)
{
    for (const uint32_t entry : list)
        if (entry == nameCrc)
            return true;
    return false;
}

void QVCameraController::ApplyCameraParameters(uint32_t assetNameCrc)
{
    if (mParametersApplied)
        return;
    // Set before the definition is looked up, so a name without a definition uses up the single
    // pass too, and the lists and tuning keep what they held.
    mParametersApplied = true;
    moveSetCameraMap = assetNameCrc;
    const DefQVCameraParameters* def = nullptr;
    AutoLockDefAsset lock(assetNameCrc, ASSET_TYPE_QVCAMERA, &def, kAutoLockNone);
    if (def == nullptr)
        return;
    ClearMacroStateLists();
    ParseMacroStateList(mLists[kGrappleList], def->strGrappleMacroState);
    ParseMacroStateList(mLists[kJumpList], def->strJumpMacroState);
    ParseMacroStateList(mLists[kLandList], def->strLandMacroState);
    ParseMacroStateList(mLists[kVurorLightningList], def->strVurorLightningMacroState);
    ParseMacroStateList(mLists[kChargingVurorPushList], def->strChargingVurorPushMacroState);
    ParseMacroStateList(mLists[kChargedVurorPushReleaseList], def->strChargedVurorPushReleaseMacroState);
    ParseMacroStateList(mLists[kRepulseAttackReleaseList], def->strRepulseAttackReleaseMacroState);
    ParseMacroStateList(mLists[kVurorGripList], def->strVurorGripMacroState);
    ParseMacroStateList(mLists[kInVurorGrippedList], def->strInVurorGrippedMacroState);
    ParseMacroStateList(mLists[kVurorLightningCCList], def->strVurorLightningCCMacroState);
    ParseMacroStateList(mLists[kFinishingMoveList], def->strFinishingMoveMacroState);
    ParseMacroStateList(mLists[kVurorLockList], def->strVurorLockMacroState);
    ParseMacroStateList(mLists[kGlaiveLockList], def->strGlaiveLockMacroState);
    ParseMacroStateList(mLists[kGlaiveLockFinishList], def->strGlaiveLockFinishMacroState);

    // The shots' tuning lives in the camera, so it arrives only if the game camera is already the
    // active one at this call; the lists above and the values set after this block do not depend
    // on it.
    if (QVGameCamera* camera = ControllerCamera()) {
        QVGameCamera::PowerShotTuning& p = camera->mPowerShots;
#define QV_COPY(to, field) to.field = def->field
        QV_COPY(p, fChargingVurorPushDist);
        QV_COPY(p, fChargingVurorPushMinSpeed);
        QV_COPY(p, fChargingVurorPushSpeedMultiplier);
        QV_COPY(p, fChargingVurorPushDuration);
        QV_COPY(p, fChargedVurorPushReleaseDist);
        QV_COPY(p, fChargedVurorPushReleaseMinSpeed);
        QV_COPY(p, fChargedVurorPushReleaseSpeedMultiplier);
        QV_COPY(p, fChargedVurorPushReleaseDelay);
        QV_COPY(p, fChargedVurorPushReleaseDistClose);
        QV_COPY(p, fChargedVurorPushReleaseMinSpeedClose);
        QV_COPY(p, fChargedVurorPushReleaseSpeedMultiplierClose);
        QV_COPY(p, fChargedVurorPushReleaseDelayClose);
        QV_COPY(p, fRepulseAttackReleaseDist);
        QV_COPY(p, fRepulseAttackReleaseMinSpeed);
        QV_COPY(p, fRepulseAttackReleaseSpeedMultiplier);
        QV_COPY(p, fRepulseAttackReleaseDelay);
        QV_COPY(p, fRepulseAttackReleaseDistClose);
        QV_COPY(p, fRepulseAttackReleaseMinSpeedClose);
        QV_COPY(p, fRepulseAttackReleaseSpeedMultiplierClose);
        QV_COPY(p, fRepulseAttackReleaseDelayClose);
        QVGameCamera::VurorGripCamMode& grip = camera->mVurorGrip;
        QV_COPY(grip, fVurorGripPosPitchDeg);
        QV_COPY(grip, fVurorGripPosDistFromTarget);
        QV_COPY(grip, fPosOrbitDegNear);
        QV_COPY(grip, fPosOrbitDegFar);
        QV_COPY(grip, fPosNearDist);
        QV_COPY(grip, fPosFarDist);
        QVGameCamera::InGrippedState& held = camera->mInGripped;
        QV_COPY(held, fInVurorGrippedLerpStep);
        QV_COPY(held, fInVurorGrippedOrbit);
        QV_COPY(held, fInVurorGrippedPitch);
        QV_COPY(held, fInVurorGrippedDist);
        QV_COPY(held, fInVurorGrippedLinearSpeed);
        QV_COPY(held, fInVurorGrippedQuadraticSpeed);
        QV_COPY(held, fInVurorGrippedLinearSpeedY);
        QV_COPY(held, fInVurorGrippedQuadraticSpeedY);
        QV_COPY(held, fInVurorGrippedMaxPositionSpeed);
        QVGameCamera::FinishingMoveState& finish = camera->mFinishingMove;
        QV_COPY(finish, fFinishingMoveDeltaX);
        QV_COPY(finish, fFinishingMoveDeltaY);
        QV_COPY(finish, fFinishingMoveDeltaZ);
        QV_COPY(finish, fFinishingMoveDeltaYView);
        QVGameCamera::VurorLockState& lockShot = camera->mVurorLock;
        QV_COPY(lockShot, fVurorLockLerpStep);
        QV_COPY(lockShot, fVurorLockOrbit);
        QV_COPY(lockShot, fVurorLockPitch);
        QV_COPY(lockShot, fVurorLockDist);
        QV_COPY(camera->mStrafe, fStrafeOrbitDeg);
        QV_COPY(camera->mStrafe, fStrafeLerpTime);
        QVGameCamera::PayoffState& payoff = camera->mPayoff;
        QV_COPY(payoff, fPayOffCancelTimeDefault);
        QV_COPY(payoff, fPayOffCancelTimeAfterRest);
        QV_COPY(payoff, fPayOffDistanceFromTarget);
        QV_COPY(payoff, fPayOffCloseupDistanceFromTarget);
#undef QV_COPY
        QVGameCamera::VurorGripCamMode& shoulder = camera->mPayoffOverShoulder;
        shoulder.fVurorGripPosPitchDeg = def->fPayOffOverShoulderPosPitchDeg;
        shoulder.fVurorGripPosDistFromTarget = def->fPayOffOverShoulderPosDistFromTarget;
        shoulder.fPosOrbitDegNear = def->fPayOffOverShoulderPosOrbitDegNear;
        shoulder.fPosOrbitDegFar = def->fPayOffOverShoulderPosOrbitDegFar;
        shoulder.fPosNearDist = def->fPayOffOverShoulderPosNearDist;
        shoulder.fPosFarDist = def->fPayOffOverShoulderPosFarDist;
    }
    gPayOffCamStandardCloseMinFireVeloc = def->fPayOffCamStandardCloseMinFireVeloc;
    gPayOffCamOverTheShoulderMinFireVeloc = def->fPayOffCamOverTheShoulderMinFireVeloc;
    mEventCamera.SetParameters(def->fPayOffCancelTimeDefault, def->fPayOffCancelTimeAfterRest,
                               def->fCoolDownTimeBetweenPayOffs, def->fAbilityWindow, def->fKeyPressWindow,
                               def->fGroundTestRayLength);
}

void QVCameraController::RequestStrafeCamera(RenID follow, RenID target, bool force)
{
    // Recorded before the camera is looked up, so the three fields tell the last request even when
    // no camera took it.
    strafeFollowRen = follow, strafeTargetRen = target, strafeForced = force;
    if (QVGameCamera* camera = ControllerCamera())
        camera->RequestStrafeCamera(follow, target, force);
}

void QVCameraController::Request(QVGameCamera& camera, int mode, int interpolation, float time, RenID target,
                                 RenID player)
{
    // The rows of Update call this each frame while their state lasts; without the test every
    // frame would set the shot up again and restart its blend. Only the mode is compared, so a new
    // target in the running mode does not restart the shot. SetupCamera reads the first Ren as the
    // target and the second as the follow Ren.
    if (camera.GetModeType() != mode)
        camera.SetupCamera(GameCamera::PosParams::Game(interpolation, time, mode, target, player));
}

void QVCameraController::Update(float)
{
    QVGameCamera* camera = ControllerCamera();
    if (camera == nullptr)
        return;
    const RenID playerRen = gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : kNoRen;
    int mode = camera->GetModeType();
    bool allowed = mode == GameCamera::kSmartFollow || QVGameCamera::IsGameMode(mode);

    // The mode switches: a set switch asks for its mode once the camera is not in it.
    const auto switchTo = [&](bool& flag, int wanted, const GameCamera::PosParams& request, float blend) {
        // The switches are served in a fixed order: boss spline, multiplayer spline, multiplayer
        // axis, boss axis, marketing. With several set in one frame each is served in turn and the
        // last one's mode remains.
        if (!flag || mode == wanted)
            return;
        flag = false;
        if (blend > 0.0f)
            camera->BeginBlend(kTimeLerp, blend);
        camera->SetupCamera(request);
        // Read back rather than set to wanted, because SetupCamera keeps the old mode while the
        // camera's mode is locked.
        mode = camera->GetModeType();
    };
    GameCamera::PosParams spline = GameCamera::PosParams::Game(kTimeLerp, kSwitchBlendTime, Mode::kBossSpline, 0, 0);
    spline.SetValue(0, 100.0f);
    switchTo(camera->mbEnableBossSplineCam, Mode::kBossSpline, spline, 0.25f);
    for (bool* flag : {&gEnableMPSplineCam, &gEnableMPAxisCam}) {
        const int wanted = flag == &gEnableMPSplineCam ? Mode::kMpSpline : Mode::kMpAxis;
        if (!*flag || mode == wanted)
            continue;
        *flag = false;
        GameCamera::PosParams request = GameCamera::PosParams::Game(kTimeLerp, kSwitchBlendTime, wanted, 0, 0);
        if (wanted == Mode::kMpAxis)
            request.SetValue(0, 20.0f), request.SetValue(1, 20.0f), request.SetValue(2, -20.0f);
        for (int i = 0; i < kMaxPlayers; ++i)
            if (gpPlayerManager && GetPlayerDravn(gpPlayerManager->GetPlayerRen(i)))
                if (GameCamera* active = GetActiveGameCamera())
                    active->SetupCamera(request);
        mode = camera->GetModeType();
    }
    GameCamera::PosParams axis = GameCamera::PosParams::Game(kTimeLerp, kSwitchBlendTime, Mode::kBossAxis, 0, 0);
    // BossAxisCamMode::Setup takes these as the offset of the eye from the action's centre. The
    // squared length is 3 * 400 = 1200, above the limit of 10 there, so the offset is used
    // unstretched.
    axis.SetValue(0, 20.0f), axis.SetValue(1, 20.0f), axis.SetValue(2, -20.0f);
    switchTo(camera->mbEnableBossAxisCam, Mode::kBossAxis, axis, 0.0f);
    switchTo(camera->mbEnableMarketingCam, Mode::kMarketing,
             GameCamera::PosParams::Game(kTimeLerp, kSwitchBlendTime, Mode::kMarketing, 0, playerRen), 0.5f);
    // These modes keep the camera until something else asks for another, so no row below may
    // replace them. The first test is a range over the mode ids: a new id between kBossSpline and
    // kBone falls under it as well.
    if ((mode >= Mode::kBossSpline && mode <= Mode::kBone) || mode == Mode::kMarketing || mode == Mode::kDeathWatch)
        allowed = false;

    PlayerDravn* player = GetPlayerDravn(playerRen);
    uint32_t state = 0;
    if (playerRen == kNoRen || player == nullptr || !CurrentMacroState(*player, state))
        return;
    // Fed even when the mode may not change: UpdateMode runs the duel selector's passes in the
    // boss spline mode, where allowed is false.
    camera->mSmartFollowState.mbJumping = InList(kJumpList, state);
    camera->mDuelSelector.ControllerPass(player, InList(kGlaiveLockList, state), InList(kVurorLockList, state));
    if (!allowed)
        return;

    // Grip steering.
    const VurorGripComp* grip = FindVurorGripComp(playerRen);
    const RenID focus = grip ? grip->focus : kNoRen;
    bool steering = false;
    const Ren* focusRecord = RenGetRecord(focus);
    // The focus must be in the world and either have an AI component or be visible, so an
    // AI-driven Ren keeps the steering while out of sight. The state must also be a grip state,
    // with a live Ren in at least one slot.
    if (focusRecord && (focusRecord->flags & kRenFlagInWorld) &&
        ((gpAIManager && gpAIManager->GetAIComp(focus)) || (focusRecord->flags & kRenFlagVisible)))
        steering = InList(kVurorGripList, state) && HoldsLiveGrippedRen(*grip);
    static const uint32_t kMoveAfterThrowing = NameCrc("MoveAfterThrowing");
    bool suppressed = false;
    // A throw, a push or the move after a throw stops the steering, but suppressed remembers it,
    // so that the next test can hold the grip shot instead of dropping it.
    if (player->IsDoingGripThrow() || player->IsDoingGripPush() || state == kMoveAfterThrowing)
        steering = false, suppressed = true;
    // Keeps a running grip shot past the end of the steering: during a throw, and after it while
    // the done-throwing signal is up, no new controller input is signalled and the direction is
    // centred. Once one of these fails, the later rows take over.
    if (mode == Mode::kVurorGrip && !steering && !camera->mVurorGrip.frozen)
        steering = suppressed || (player->SignalOut(kOut_DoneThrowing) && !player->SignalOut(kOut_NewControllerInput) &&
                                  player->SignalIn(kIn_DirectionCentered));

    mEventCamera.Update(player, camera);

    // The first matching row decides.
    if (mEventCamera.IsActive()) {
        const RenID target = mEventCamera.GetActiveTarget();
        // A target that has left the world cannot be framed: the payoff is ended and no mode is
        // requested in this frame, so the rows below get their turn later.
        if (!RenIsInWorld(target)) {
            mEventCamera.EndPayoff(player);
            return;
        }
        switch (mEventCamera.GetActiveKind()) {
        case EventCameraState::kStandard: Request(*camera, Mode::kPayoff, kTransition, 0.4f, target, playerRen); break;
        case EventCameraState::kOverTheShoulder:
            Request(*camera, Mode::kPayoffOverShoulder, kTimeLerp, 0.6f, target, playerRen);
            break;
        case EventCameraState::kCloseUp:
            Request(*camera, Mode::kPayoffCloseUp, kTransition, 0.4f, target, playerRen);
            break;
        default: break;
        }
        return;
    }
    const RenID ranged = player->mTargeting.mRangedTarget;
    // Shared by the grapple states and the lightning CC states. The ranged target only decides
    // whether to ask; the shot is aimed at GetAimTargetRen. Without a ranged target nothing is
    // asked, and since both callers return, the camera stays as it is.
    const auto grapple = [&] {
        if (ranged != 0)
            Request(*camera, Mode::kGrapple, kTimeLerp, 0.6f, player->GetAimTargetRen(), playerRen);
    };
    if (InList(kGrappleList, state)) {
        grapple();
        return;
    }
    if (InList(kInVurorGrippedList, state)) {
        const CharacterComp* character = gpCharacterManager ? gpCharacterManager->GetCharacterComp(playerRen) : nullptr;
        // The mode is tested here as well as in Request so that the two writes to mVurorLock,
        // which replace the values read from the map, are made only in a frame that asks for the
        // mode.
        if (character && character->gripper != 0 && mode != Mode::kInVurorGripped) {
            Request(*camera, Mode::kInVurorGripped, kTimeLerp, 0.4f, character->gripper, playerRen);
            camera->mVurorLock.fVurorLockLerpStep = 0.5f;
            camera->mVurorLock.fVurorLockOrbit = 175.0f;
        }
        return;
    }
    if (InList(kFinishingMoveList, state)) {
        Request(*camera, Mode::kFinishingMove, kTimeLerp, 0.4f, playerRen, playerRen);
        return;
    }
    if (InList(kGlaiveLockList, state)) {
        // Without a valid opponent the row still returns: the camera keeps its present mode and
        // does not fall through to the strafe row or the player camera.
        if (RenIsValid(player->mGlaiveLockOpponent))
            Request(*camera, Mode::kGlaiveLock, kTimeLerp, 0.6f, player->mGlaiveLockOpponent, playerRen);
        return;
    }
    if (InList(kGlaiveLockFinishList, state)) {
        const RenID opponent = player->mGlaiveLockLastOpponent;
        if (RenIsValid(opponent)) {
            // When the lock's shot is still running, Request does nothing, so the shared Rens are
            // written by hand each frame: the shot goes on with the last opponent, without a new
            // setup or blend.
            Request(*camera, Mode::kGlaiveLock, kTimeLerp, 0.6f, opponent, playerRen);
            camera->mShared.mTargetRen = opponent;
            camera->mShared.mFollowRen = playerRen;
        }
        return;
    }
    if (steering) {
        // Force is set only when the focus has changed. With the same focus RequestGripCamera
        // ignores the call while the grip shot runs; a new focus sets the shot up again with a
        // fresh blend.
        camera->RequestGripCamera(playerRen, focus, focus != camera->mShared.mTargetRen);
        return;
    }
    if (player->GetCurrentActionType() == kStrafeActionType && ranged != 0) {
        const RenID aim = player->GetAimTargetRen();
        // RequestStrafeCamera is called with force, which would set the shot up again each frame,
        // so it is skipped while the strafe shot already runs on this aim target.
        if (!(mode == Mode::kStrafe && camera->mShared.mTargetRen == aim))
            RequestStrafeCamera(playerRen, aim, true);
        return;
    }
    // No request of its own: returning here holds whatever mode runs and keeps
    // ReturnToPlayerCamera from resetting it.
    if (InList(kVurorLightningList, state))
        return;
    if (InList(kChargingVurorPushList, state)) {
        Request(*camera, Mode::kChargingVurorPush, kTimeLerp, 0.4f, playerRen, playerRen);
        return;
    }
    if (InList(kChargedVurorPushReleaseList, state)) {
        Request(*camera, Mode::kChargedVurorPushRelease, kTimeLerp, 0.4f, playerRen, playerRen);
        return;
    }
    if (InList(kRepulseAttackReleaseList, state)) {
        Request(*camera, Mode::kRepulseAttackRelease, kTimeLerp, 0.4f, playerRen, playerRen);
        return;
    }
    if (InList(kVurorLightningCCList, state)) {
        grapple();
        return;
    }
    ReturnToPlayerCamera(false, player, player->GetCurrentActionType());
}

void QVCameraController::EndScriptControl(bool instant)
{
    // Looks up the controller's own player index, where Update reads player 0. With no such
    // player, ReturnToPlayerCamera gets a null and does nothing.
    PlayerDravn* player = gpPlayerManager ? GetPlayerDravn(gpPlayerManager->GetPlayerRen(mPlayerIndex)) : nullptr;
    ReturnToPlayerCamera(instant, player, player ? player->GetCurrentActionType() : kNoPlayerActionType);
}

void QVCameraController::ReturnToPlayerCamera(bool instant, PlayerDravn* player, int32_t actionType)
{
    GameCamera* camera = GetActiveGameCamera();
    if (camera == nullptr || player == nullptr)
        return;
    const int mode = camera->GetModeType();
    const bool lock = actionType == kStrafeActionType && player->mTargeting.mRangedTarget != 0;
    // Update calls this in each frame without a matching row, so a camera that already fits must
    // give false. Action type 0 in the smart follow camera does, and so does strafing without a
    // ranged target unless the mode is scripted. Strafing at a ranged target resets when the
    // strafe shot is not running or runs on another aim target.
    const bool reset = mode == GameCamera::kScripted ||
                       (mode == Mode::kStrafe && lock && camera->Shared().mTargetRen != player->GetAimTargetRen()) ||
                       (lock && mode != Mode::kStrafe) ||
                       (actionType == kFreeActionType && mode != GameCamera::kSmartFollow);
    if (reset)
        player->ResetCamera(instant ? 0.0f : kReturnBlendTime);
}

} // namespace Morvek
