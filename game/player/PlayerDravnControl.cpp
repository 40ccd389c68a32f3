// The player controller's per-frame control: the twenty named controls
// turned into move-set signals, timers and calls, the lock-on request count,
// sleep, and the stuck watchdog.
#include "game/powers/TargetingManager.h"
#include "game/player/PlayerDravn.h"

#include "simulation/destruction/DMMShield.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineTime.h"
#include "engine/base/EngineAccess.h"
#include "game/powers/AbilityRef.h"
#include "fx/effects/ScreenEffectMgr.h"
#include "game/camera/GameCamera.h"
#include "game/components/CharacterComp.h"
#include "game/locomotion/ActionDirectLocomotion.h"
#include "game/locomotion/ActionMobilityControl.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/player/PlayerManager.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/VurorGripComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace Morvek {

using VintraMath::Vec4;

namespace {

constexpr float kControlSmall = 1.1920929e-07f;
constexpr int kStrafeCameraMode = 21;

float ControlAttrib(RenID ren, const char* name) { return RenAttribGetFloat(ren, NameCrc(name)); }

// The action names of the twenty controls, hashed once: the stem followed
// by "Pressed" and by "Down". A release is never asked for: it is the held
// state going false.
struct ControlActions {
    uint32_t pressed[PlayerDravn::kControlCount];
    uint32_t down[PlayerDravn::kControlCount];
    ControlActions()
    {
        static const char* const stems[PlayerDravn::kControlCount] = {
            "PlayerInputPushAtk", "PlayerInputEmberbrandAtk", "PlayerInputJump", "PlayerInputLightningAtk",
            "PlayerInputPowerSelect", "PlayerInputDashAtk", "PlayerInputGrip", "PlayerInputVurorAirDash",
            "PlayerInputRepulse", "PlayerInputGripAlt", "PlayerInputGlaiveThrowAtk", "PlayerInputMaelstrom",
            "PlayerInputLightningShield", "PlayerInputMpEncOne", "PlayerInputMpEncTwo", "PlayerInputMpEncThree",
            "PlayerInputMpEncFour", "PlayerInputTargetLock", "PlayerInputGrappleBY", "PlayerInputGrappleAX"};
        char name[64];
        for (int c = 0; c < PlayerDravn::kControlCount; ++c) {
            std::snprintf(name, sizeof name, "%sPressed", stems[c]);
            pressed[c] = NameCrc(name);
            std::snprintf(name, sizeof name, "%sDown", stems[c]);
            down[c] = NameCrc(name);
        }
    }
};

const ControlActions& ControlActionNames()
{
    static const ControlActions actions;
    return actions;
}

const ProfileOptions* GameOptions() { return gpProfilePersistanceMgr ? &gpProfilePersistanceMgr->GetOptions() : nullptr; }
bool GripToggle() { return GameOptions() && GameOptions()->mGripToggle; }
bool LockToggle() { return GameOptions() && GameOptions()->mLockToggle; }

// A power used without vazid energy: the move set asks for the check, the
// character has the power, and the energy (or the power's own readiness) is
// missing.
struct FailureRule {
    int check, canDo, rank;
    bool needsPushAvailable;
    const char* ability;
    const char* group;
};
constexpr FailureRule kPushFailure{kOut_DoPushAtkFailCheck, kIn_CanDo_Push, kIn_CanDoVurorPushRank1, true,
                                   "Orsek_PushAtkFailure_Ability", "Orsek_PushAtkFailure_Ability_Group"};
constexpr FailureRule kGripFailure{kOut_DoGripAtkFailCheck, kIn_CanDo_Grip, kIn_CanDoVurorGripRank1, false,
                                   "Orsek_GripAtkFailure_Ability", "Orsek_GripAtkFailure_Ability_Group"};
constexpr FailureRule kLightningFailure{kOut_DoLightningAtkFailCheck, kIn_CanDo_Lightning,
                                        kIn_CanDoVurorLightningRank1, false, "Orsek_GenericAtkFailure_Ability",
                                        "Orsek_GenericAtkFailure_Ability_Group"};
constexpr FailureRule kRepulseFailure{kOut_DoRepulseFailCheck, kIn_CanDo_Block_Push, kIn_CanDoVurorRepulseRank1, false,
                                      "Orsek_GenericAtkFailure_Ability", "Orsek_GenericAtkFailure_Ability_Group"};
constexpr FailureRule kShieldFailure{kOut_DoLightningShieldFailCheck, kIn_CanDo_Block_Lightning,
                                     kIn_CanDoLightningShieldRank1, false, "Orsek_GenericAtkFailure_Ability",
                                     "Orsek_GenericAtkFailure_Ability_Group"};
constexpr FailureRule kThrowFailure{kOut_DoGlaiveThrowFailCheck, kIn_CanDo_Block_Glaive, kIn_CanDoGlaiveThrowRank1,
                                    false, "Orsek_GenericAtkFailure_Ability", "Orsek_GenericAtkFailure_Ability_Group"};

} // namespace

static void ExecuteFailureAbility(PlayerDravn& player, const FailureRule& rule)
{
    const RenID owner = player.Owner();
    AbilityAssetKey ability;
    const char* entry = RenAttribGetString(owner, NameCrc(rule.ability));
    AbilityRef::SetInGroup(ability, RenAttribGetAssetKey(owner, NameCrc(rule.group)), entry ? entry : "");
    if (AbilityManager* abilities = AbilityManager::Get())
        abilities->ExecuteAbility(owner, ability);
}

// True when the rule applied and the failure ability was executed in place
// of the pressed signal.
static bool RunFailureRule(PlayerDravn& player, const FailureRule& rule)
{
    if (!player.SignalOut(rule.check) || !player.SignalIn(rule.canDo) || !player.SignalIn(rule.rank))
        return false;
    const bool fails = !player.SignalIn(kIn_HasVurorEnergy) ||
                       (rule.needsPushAvailable && !player.SignalIn(kIn_PushAtkAvailable));
    if (!fails)
        return false;
    ExecuteFailureAbility(player, rule);
    return true;
}

void PlayerDravn::UpdateControl()
{
    if (!RenIsValid(mOwner) || mSleeping)
        return;
    const EngineAccess& engine = Engine();
    if ((engine.ScreenEffects() && engine.ScreenEffects()->fadeState == ScreenEffectMgr::kFadingIn) || engine.LoadCountdown() > 0)
        return;
    if (gEngineTimeMode != kTimePaused)
        MapControllerInput();
    const float step = gEngineFrameTime;
    if (step == 0.0f)
        return;

    mPreviousMove = mMoveVelocity;
    UpdateMovement();
    DetectNewControllerInput();
    SteerGrippedObject();
    if (mDMMShield && mWorldMatrix)
        mDMMShield->DragObjects(VintraMath::Vec4(mWorldMatrix->m[3][0], mWorldMatrix->m[3][1], mWorldMatrix->m[3][2], 1.0f));

    // A character that keeps falling or slipping without coming down is stuck.
    const float drop = mFrameDisplacement.y;
    if ((SignalOut(kOut_IsFalling) || SignalOut(kOut_IsSlipping) || SignalOut(kOut_DoAimedAirGlaiveAtk_ChargeDown)) &&
        drop > -0.2f && drop <= 0.0f) {
        mStuckTime += step;
        if (mStuckTime > mStuckTimeLimit)
            SetIn(kIn_GetOutOfJail, true);
    } else {
        mStuckTime = 0.0f;
    }
}

void PlayerDravn::MapControllerInput()
{
    // The player's own grip is over once nothing holds the gripping state,
    // or once its holding, lowered by its release or its loss, is raised
    // again: that is another's grip (the room's script gripping while the
    // player's throw plays), which the grip control must neither join nor end.
    if (mStateFlags[kOwnGrip]) {
        const bool holding = SignalIn(kIn_GripAtkHolding);
        if ((!holding && !SignalOut(kOut_GrippingObject)) || (holding && mOwnGripLetGo))
            mStateFlags[kOwnGrip] = false;
        else if (!holding)
            mOwnGripLetGo = true;
    }
    if (mInputEnabled) {
        const PlayerInputHooks& hooks = GetPlayerInputHooks();
        const ControlActions& names = ControlActionNames();
        for (int c = 0; c < kControlCount; ++c) {
            const bool pressed = hooks.actionPressed && hooks.actionPressed(names.pressed[c], mPlayerIndex);
            const bool held = hooks.actionDown && hooks.actionDown(names.down[c], mPlayerIndex);
            bool& pressedLatch = mControlLatches[2 * c];
            bool& heldLatch = mControlLatches[2 * c + 1];
            const bool repress = mRepressAfterWake && mHeldThroughSleep[c] && held && !pressedLatch && !heldLatch;
            if (pressed || repress) {
                pressedLatch = true;
                heldLatch = false;
                ControlPressed(Control(c));
            } else if (held) {
                // A control that went down while input was off (or before
                // the controller existed) is not seen until it comes up.
                if (pressedLatch || heldLatch) {
                    pressedLatch = heldLatch = true;
                    ControlHeld(Control(c));
                }
            } else if (pressedLatch || heldLatch) {
                ControlReleased(Control(c));
                pressedLatch = heldLatch = false;
            }
        }
        if (mRepressAfterWake) {
            mRepressAfterWake = false;
            std::fill(std::begin(mHeldThroughSleep), std::end(mHeldThroughSleep), false);
        }
    }

    if (mStrafeActive && !mStateFlags[kGripSteeringActive]) {
        const float* stick = mCameraInputFlat;
        if (stick[0] * stick[0] + stick[1] * stick[1] + stick[2] * stick[2] > kControlSmall)
            UpdateLockTargetStick();
        UpdateLockCycling();
        const GameCamera* camera = GetActiveGameCamera();
        const RenID aim = GetAimTargetRen();
        const Vec4* self = RenGetPosition(mOwner);
        const Vec4* target = RenIsValid(aim) ? RenGetPosition(aim) : nullptr;
        if (SignalOut(kOut_IsJumping) && camera && camera->GetModeType() == kStrafeCameraMode && self &&
            target) {
            const float dx = target->x - self->x, dz = target->z - self->z;
            if (dx * dx + dz * dz < 1.0f)
                EnterPreservedControlFromCamera();
        }
    }
    UpdateStickFlick();
    mControlSequence.AddInput(mMoveInputLocal[0], mMoveInputLocal[2], mDesiredSpeed, gEngineFrameTime);
}

void PlayerDravn::ControlPressed(Control control)
{
    switch (control) {
    case kControlJump:
        SetIn(kIn_JumpPressed, true);
        mJumpHoldTime = 0.0f;
        mJumpButtonHeld = true;
        break;
    case kControlEmberbrand:
        mEmberbrandHoldTime = 0.0f;
        SetIn(kIn_EmberbrandAtkPressed, true);
        break;
    case kControlGlaiveThrow:
        mGlaiveThrowHoldTime = 0.0f;
        if (!RunFailureRule(*this, kThrowFailure))
            SetIn(kIn_GlaiveThrowAtkPressed, true);
        break;
    case kControlDash:
        // During the cool-down the press is ignored; its latches still hold.
        if (mDashCooldownTimer.IsDone(gEngineGameTime)) {
            mDashHoldTime = 0.0f;
            SetIn(kIn_DashAtkPressed, true);
        }
        break;
    case kControlPush:
        mPushHoldTime = 0.0f;
        if (!RunFailureRule(*this, kPushFailure))
            SetIn(kIn_PushAtkPressed, true);
        break;
    case kControlLightning:
        mLightningHoldTime = 0.0f;
        if (!RunFailureRule(*this, kLightningFailure))
            SetIn(SignalIn(kIn_CanDo_AltChoke) ? kIn_GripAtkChokeLightning : kIn_LightningAtkPressed, true);
        break;
    case kControlGrip:
    case kControlGripAlt:
        if (mVurorGrip)
            mVurorGrip->primaryControl = control == kControlGrip;
        mGripHoldTime = 0.0f;
        if (GripIsAnothers()) {
            // What the grip holds is not the player's (the world's script
            // grips through it): the press neither ends that grip nor lifts
            // a second object beside it, which nothing would then let go.
            // It fails as a grip without energy does.
            ExecuteFailureAbility(*this, kGripFailure);
        } else if (GripToggle() && SignalOut(kOut_GrippingObject)) {
            StopVurorGrip();
            SetIn(kIn_GripAtkPressed, true);
        } else if (!RunFailureRule(*this, kGripFailure)) {
            SetIn(kIn_GripAtkPressed, true);
        }
        break;
    case kControlRepulse:
        mRepulseHoldTime = 0.0f;
        if (!RunFailureRule(*this, kRepulseFailure))
            SetIn(kIn_RepulseAtkPressed, true);
        break;
    case kControlMaelstrom:
        mMaelstromHoldTime = 0.0f;
        SetIn(kIn_MaelstromAtkPressed, true);
        break;
    case kControlLightningShield:
        mLightningShieldHoldTime = 0.0f;
        if (!RunFailureRule(*this, kShieldFailure))
            SetIn(kIn_LightningShieldAtkPressed, true);
        break;
    case kControlBlock:
        UpdateBlockStatus(true);
        mBlockHoldTime = 0.0f;
        SetIn(kIn_BlockPressed, true);
        break;
    case kControlAirDash:
        mAirDashHoldTime = 0.0f;
        SetIn(kIn_VurorAirDashPressed, true);
        break;
    case kControlMpEncOne:
    case kControlMpEncTwo:
    case kControlMpEncThree:
    case kControlMpEncFour:
        if (IsMultiplayer())
            TriggerEncounter(control - kControlMpEncOne);
        break;
    case kControlTargetLock:
        if (LockToggle() && mStrafeActive)
            StartLockTimeOut();
        else
            SetStrafeMode(true);
        ChooseBestTargetForLockOn(gLockOnAIOnly);
        break;
    case kControlGrappleBY:
        SetIn(kIn_GrappleBYPressed, true);
        break;
    case kControlGrappleAX:
        SetIn(kIn_GrappleAXPressed, true);
        break;
    case kControlCount:
        break;
    }
}

void PlayerDravn::ControlHeld(Control control)
{
    const float step = gEngineRealFrameTime;
    // Adds the real step to the timer and tells whether it now exceeds the limit.
    auto holds = [step](float& timer, float limit) {
        timer += step;
        return timer > limit;
    };
    switch (control) {
    case kControlJump:
        if (holds(mJumpHoldTime, 0.2f))
            SetIn(kIn_JumpHolding, true);
        break;
    case kControlEmberbrand:
        if (holds(mEmberbrandHoldTime, ControlAttrib(mOwner, "ButtonTiming_EmberbrandAtkTapInterval")))
            SetIn(kIn_EmberbrandAtkHolding, true);
        break;
    case kControlGlaiveThrow:
        if (holds(mGlaiveThrowHoldTime, ControlAttrib(mOwner, "ButtonTiming_SingleTapRegisterInterval")))
            SetIn(kIn_GlaiveThrowAtkHolding, true);
        break;
    case kControlDash:
        if (holds(mDashHoldTime, ControlAttrib(mOwner, "ButtonTiming_SingleTapRegisterInterval")))
            SetIn(kIn_DashAtkHolding, true);
        break;
    case kControlPush:
        if (holds(mPushHoldTime, ControlAttrib(mOwner, "VurorPush_HoldActivationTime")))
            SetIn(kIn_PushAtkHolding, true);
        break;
    case kControlLightning:
        if (holds(mLightningHoldTime, ControlAttrib(mOwner, "VurorLightning_HoldActivationTime")) &&
            !SignalIn(kIn_CanDo_AltChoke))
            SetIn(kIn_LightningAtkHolding, true);
        break;
    case kControlGrip:
    case kControlGripAlt:
        mGripHoldTime += step;
        break;
    case kControlRepulse:
        if (holds(mRepulseHoldTime, 0.1f))
            SetIn(kIn_RepulseAtkHolding, true);
        break;
    case kControlMaelstrom:
        if (holds(mMaelstromHoldTime, 0.1f))
            SetIn(kIn_MaelstromAtkHolding, true);
        break;
    case kControlLightningShield:
        if (holds(mLightningShieldHoldTime, 0.1f))
            SetIn(kIn_LightningShieldAtkHolding, true);
        break;
    case kControlBlock:
        UpdateBlockStatus(true);
        if (holds(mBlockHoldTime, 0.1f))
            SetIn(kIn_BlockHolding, true);
        break;
    case kControlAirDash:
        if (holds(mAirDashHoldTime, ControlAttrib(mOwner, "VurorAirDash_HoldActivationTime")))
            SetIn(kIn_VurorAirDashHolding, true);
        break;
    default:
        break;   // the encounters, the lock and the grapples have no held action
    }
}

void PlayerDravn::ControlReleased(Control control)
{
    switch (control) {
    case kControlJump:
        if (!SignalIn(kIn_JumpHolding) &&
            mJumpHoldTime <= ControlAttrib(mOwner, "ButtonTiming_SingleTapRegisterInterval"))
            SetIn(kIn_JumpTapped, true);
        SetIn(kIn_JumpHolding, false);
        SetIn(kIn_JumpReleased, true);
        mJumpButtonHeld = false;
        break;
    case kControlEmberbrand:
        SetIn(kIn_EmberbrandAtkHolding, false);
        SetIn(kIn_EmberbrandAtkReleased, true);
        break;
    case kControlGlaiveThrow:
        SetIn(kIn_GlaiveThrowAtkHolding, false);
        SetIn(kIn_GlaiveThrowAtkReleased, true);
        break;
    case kControlDash:
        SetIn(kIn_DashAtkHolding, false);
        SetIn(kIn_DashAtkReleased, true);
        break;
    case kControlPush:
        SetIn(kIn_PushAtkHolding, false);
        SetIn(kIn_PushAtkReleased, true);
        break;
    case kControlLightning:
        if (!SignalIn(kIn_LightningAtkHolding))
            mLastLightningTapTime = gEngineRealTime;
        SetIn(kIn_LightningAtkHolding, false);
        SetIn(kIn_LightningAtkReleased, true);
        SetIn(kIn_GripAtkChokeLightning, false);
        break;
    case kControlGrip:
    case kControlGripAlt:
        // The release ends only a grip the player's own press lifted.
        if (!GripToggle() && !GripIsAnothers())
            StopVurorGrip();
        break;
    case kControlRepulse:
        SetIn(kIn_RepulseAtkHolding, false);
        SetIn(kIn_RepulseAtkReleased, true);
        break;
    case kControlMaelstrom:
        SetIn(kIn_MaelstromAtkHolding, false);
        SetIn(kIn_MaelstromAtkReleased, true);
        break;
    case kControlLightningShield:
        SetIn(kIn_LightningShieldAtkHolding, false);
        SetIn(kIn_LightningShieldAtkReleased, true);
        break;
    case kControlBlock:
        UpdateBlockStatus(false);
        mBlockHoldTime = 0.0f;
        SetIn(kIn_BlockHolding, false);
        SetIn(kIn_BlockReleased, true);
        break;
    case kControlAirDash:
        SetIn(kIn_VurorAirDashHolding, false);
        SetIn(kIn_VurorAirDashReleased, true);
        break;
    case kControlTargetLock:
        if (!LockToggle())
            StartLockTimeOut();
        break;
    case kControlGrappleBY:
        mBlockHoldTime = 0.0f;   // the grapple releases restart the block's timer too
        SetIn(kIn_GrappleBYHolding, false);
        SetIn(kIn_GrappleBYReleased, true);
        break;
    case kControlGrappleAX:
        mBlockHoldTime = 0.0f;
        SetIn(kIn_GrappleAXHolding, false);
        SetIn(kIn_GrappleAXReleased, true);
        break;
    default:
        break;
    }
}

void PlayerDravn::UpdateBlockStatus(bool held)
{
    // The heads-up display shows the block control of the first player only.
    if (gpPlayerManager && gpPlayerManager->GetPlayerRen(0) == mOwner) {
        mBlockControlShown = held;
        UIUpdatePlayerStatus(gpTargetingManager, held);   // the advanced power icons while blocking
    }
}

void PlayerDravn::StartLockTimeOut()
{
    const float now = gEngineGameTime;
    mTargeting.mLockTimeOutTimer.endTime = now + ControlAttrib(mOwner, "Orsek_Targeting_Locked_TimeOutDelay");
    mTargeting.mLockTimeOutTimer.startTime = now;
    mTargeting.mLockTimeOutTimer.pauseTime = -1.0f;
}

void PlayerDravn::SetStrafeMode(bool request)
{
    mStrafeRequests += request ? 1 : -1;
    // A new request while the lock is on keeps it: a released lock's
    // time-out stops, so only a later release starts it again.
    if (request && mStrafeActive)
        mTargeting.mLockTimeOutTimer.pauseTime = gEngineGameTime;
    if (!mStrafeActive && request && mStrafeRequests == 1) {
        mTargeting.mLockTimeOutTimer.pauseTime = gEngineGameTime;
        mTargeting.mLockLostTimer.pauseTime = gEngineGameTime;
        mStrafeActive = true;
        SetMobilityControlStrafe(1);
        SetIn(kIn_DoingHardLockTarget, true);
        ResetLock();
    } else if (mStrafeActive && !request && mStrafeRequests == 0) {
        mTargeting.mLockTimeOutTimer.pauseTime = gEngineGameTime;
        mStrafeActive = false;
        SetMobilityControlStrafe(0);
        SetIn(kIn_DoingHardLockTarget, false);
        ResetLock();
    }
    if (mStrafeRequests < 0)
        mStrafeRequests = 0;
}

void PlayerDravn::RequestSleep(bool sleep)
{
    const bool wakeUp = mSleeping && !sleep;
    mSleeping = sleep;
    if (mMobilityControl && mLocomotion) {
        mMobilityControl->RequestSleep(sleep);
        mLocomotion->RequestSleep(sleep);
    }
    if (wakeUp) {
        if (MoveSetStateMachine* main = mCharacter ? mCharacter->MainLayer() : nullptr)
            main->JumpToMacroState(NameCrc("Move"));
        mRepressAfterWake = true;
        return;
    }
    if (sleep) {
        for (int c = 0; c < kControlCount; ++c)
            mHeldThroughSleep[c] = mHeldThroughSleep[c] || mControlLatches[2 * c] || mControlLatches[2 * c + 1];
        // A wake's re-press is for the first move pass awake: a sleep that
        // comes before it (back-to-back cinematics) keeps the controls held
        // through both, and its own flush presses nothing.
        mRepressAfterWake = false;
    }
    MapControllerInput();
    ResetMovementVelocity();
}

bool PlayerDravn::gLockOnAIOnly = true;

bool PlayerDravn::LockToggleOption() { return LockToggle(); }

} // namespace Morvek
