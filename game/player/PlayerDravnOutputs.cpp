// The player's answers to its move set's output signals: mirrored
// signals, dashes, the root drive, step heights, the out-of-control
// recovery, the lightning charge, cool-downs, the grip lift classes and the
// cinematic style.
#include "game/player/PlayerDravn.h"

#include "animation/core/BlockSampling.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/TimewarpCurve.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttacheeManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenPresence.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameDamage.h"
#include "game/camera/CameraGeometry.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/EventComp.h"
#include "game/locomotion/ActionDirectLocomotion.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"

#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

namespace {

constexpr float kOutputsSmall = 1.1920929e-7f;

float OutputsAttrib(RenID ren, const char* name) { return RenAttribGetFloat(ren, NameCrc(name)); }

// The roles of the two grip-target attributes the lift classification reads.
constexpr const char* kNoLiftClassAttrib = "VurorGrip_NoLiftClass";
constexpr const char* kFocusObjectAttrib = "VurorGrip_FocusObject";

// Each airborne combo in use takes away its counterpart's availability.
constexpr int kAirborneCombos[7][2] = {
    {kOut_DoingAirborneGlaiveCombo, kIn_AirborneGlaiveComboAvailable},
    {kOut_DoingAirbornePushCombo, kIn_AirbornePushComboAvailable},
    {kOut_DoingAirborneLightningCombo, kIn_AirborneLightningComboAvailable},
    {kOut_DoingAirborneRepulseCombo, kIn_AirborneRepulseComboAvailable},
    {kOut_DoingAirborneGlaiveThrowCombo, kIn_AirborneGlaiveThrowComboAvailable},
    {kOut_DoingAirborneDashCombo, kIn_AirborneDashComboAvailable},
    {kOut_DoingAirborneEvadeCombo, kIn_AirborneEvadeComboAvailable},
};

// Any of these starts (or prolongs) the combat style.
constexpr int kCombatInputs[8] = {kIn_EmberbrandAtkPressed, kIn_PushAtkPressed,       kIn_LightningAtkPressed,
                                  kIn_GripAtkPressed,       kIn_GlaiveThrowAtkReleased, kIn_GlaiveThrowAtkHolding,
                                  kIn_GlaiveThrowAtkPressed, kIn_BlockPressed};

} // namespace

void PlayerDravn::HandleMoveSetOutputs()
{
    const float now = gEngineGameTime;
    SetMoveWindowOpen(SignalOut(kOut_MoveWindowOpen));
    if (SignalIn(kIn_AllowDoubleJump) != SignalOut(kOut_AllowDoubleJump))
        SetIn(kIn_AllowDoubleJump, SignalOut(kOut_AllowDoubleJump));
    HandleOutOfControl();
    SetIn(kIn_Airborne, SignalOut(kOut_Airborne));
    if (SignalOut(kOut_ReleaseArms) && mAnimation) {
        mAnimation->ReleaseLeftHandGrab();
        mAnimation->ReleaseRightHandGrab();
        mAnimation->CreateBehaviorCharacter();
    }
    bool combat = SignalOut(kOut_CheckCanGrapple) || mStateFlags[kMoveDashing] || mStrafeActive;
    for (int signal : kCombatInputs)
        combat = combat || SignalIn(signal);
    if (combat)
        EnterCinematicStyleCombat();

    if (WindowOpen(kIn_VurorJumpWindow)) {
        const bool airDash = SignalIn(kIn_VurorAirDashPressed) && mJumpStarted;
        if (SignalOut(kOut_AllowDoubleJump)) {
            if (SignalIn(kIn_JumpPressed)) {
                SetIn(kIn_QueueVurorJump, true);
                SetIn(kIn_QueueVurorAirDash, false);
            } else if (airDash) {
                SetIn(kIn_QueueVurorJump, false);
                SetIn(kIn_QueueVurorAirDash, true);
            }
        } else if (airDash) {
            SetIn(kIn_QueueVurorAirDash, true);
        }
    }

    if (SignalOut(kOut_StartDash) && !mStateFlags[kDashPending])
        PrepareMoveDash(false, mFaceDir2D);
    if (SignalOut(kOut_StartEvade) && !mStateFlags[kDashPending]) {
        Vec4 stick;
        GetLeftStickDir2D(stick);
        PrepareMoveDash(true, stick);
        mStateFlags[kDashRelative] = true;
    }
    if (SignalIn(kIn_StartVurorAirDashMovement)) {
        if (SignalOut(kOut_DashTowardsTarget))
            AirDashToTarget();
        else if (SignalIn(kIn_DoingHardLockTarget) && mTargeting.mRangedTarget != 0 && SignalIn(kIn_CanDo_Jump_Dash_Aimed))
            AimedAirGlaiveAttack();
        else
            BeginAirDash();
    }
    if (SignalIn(kIn_StartMoveDashMovement))
        BeginMoveDash();
    if ((SignalOut(kOut_StartDashVurorPush) || SignalOut(kOut_DashVurorPush)) && mDashPushDuration > 0.0f) {
        ResetMovementVelocity();
        if (!mStateFlags[kMoveDashing]) {
            mStateFlags[kMoveDashing] = mStateFlags[kDashFromSpeed] = true;
            const float speed = mDashPushDistance / mDashPushDuration;
            mMoveVelocity = Vec4(mDashDirection.x * speed, 0.0f, mDashDirection.z * speed);
        }
    }
    if (SignalIn(kIn_StopDashVurorPush)) {
        mDashPushDistance = mDashPushDuration = 0.0f;
        ResetMovementVelocity();
    }

    // Step heights: -1 while the move set disables them, else the Ren's own
    // attribute; a Ren without one gets back the height it had before.
    if (mPhysics) {
        const Ren* self = RenGetRecord(mOwner);
        const auto apply = [&](bool disabled, const char* name, float current, float& kept, auto set) {
            if (disabled) {
                if (current != -1.0f) {
                    kept = current;
                    set(-1.0f);
                }
                return;
            }
            const uint32_t crc = NameCrc(name);
            float wanted = kept;
            if (self && Def::AttribMapContains(self->attribs, crc))
                wanted = RenAttribGetFloat(mOwner, crc);
            else if (kept == -1.0f)
                return;   // never disabled and nothing to set
            if (wanted != current)
                set(wanted);
        };
        apply(SignalOut(kOut_DisableStepDownHeight), "characterNavigation_maxStepDownHeight",
              mPhysics->GetMaxStepDownHeight(), mKeptStepDownHeight, [&](float h) { mPhysics->SetMaxStepDownHeight(h); });
        apply(SignalOut(kOut_DisableStepUpHeight), "characterNavigation_maxStepUpHeight", mPhysics->GetMaxStepUpHeight(),
              mKeptStepUpHeight, [&](float h) { mPhysics->SetMaxStepUpHeight(h); });
    }

    // The root drive is armed once per period of Out_RootDrivingPosition,
    // and again when a state change hands the period on to a state that
    // plays another block: a take-off straight into the second jump keeps
    // the signal raised, and the second jump climbs by its own clip.
    if (SignalOut(kOut_RootDrivingPosition)) {
        const MoveSetStateMachine* main = mAnimation && mAnimation->moveSetComp
                                              ? &mAnimation->moveSetComp->Layer(MoveSetComp::kMainLayer)
                                              : nullptr;
        const MoveSetStateMachine::MacroStateNode* node = main ? main->CurrentNode() : nullptr;
        const bool otherBlock = mRootDriveEnabled && node && !node->chores.empty() &&
                                (node->chores.front().chore != mRootDriveChore[0] ||
                                 node->chores.front().block != mRootDriveChore[1]);
        if (!mRootDriveEnabled || otherBlock) {
            mRootDriveTime = 0.0f;
            if (node && !node->chores.empty()) {
                mRootDriveChore[0] = node->chores.front().chore;
                mRootDriveChore[1] = node->chores.front().block;
                const Animation::Block* block =
                    mAnimation->choreManager ? mAnimation->choreManager->FindBlock(mRootDriveChore[0], mRootDriveChore[1])
                                             : nullptr;
                if (const Animation::TimewarpCurve* curve = block ? Animation::GetBlockCurve(*block) : nullptr)
                    mRootDriveTime = curve->Evaluate(0, 0.0f);
            }
            mRootDriveEnabled = true;
        }
    } else {
        mRootDriveEnabled = false;
    }

    if (SignalOut(kOut_KillVelocity))
        mMoveVelocity = Vec4();
    if (SignalOut(kOut_DoingLightningAtkHolding) || mLightningCharging)
        UpdateLightningCharge();
    if (SignalOut(kOut_CheckForVurorLocomotionToMove)) {
        SetOut(kOut_CheckForVurorLocomotionToMove, false);
        const float speed = GetDesiredSpeed();
        if (speed > kOutputsSmall && mLocomotion) {
            mLocomotion->RequestSleep(false);
            mLocomotion->StartMoving(speed);
        }
    }
    if (SignalOut(kOut_StopQuadrantBlocking)) {
        SetOut(kOut_StopQuadrantBlocking, false);
        StopQuadrantBlocking();
    }
    if (SignalOut(kOut_TrackAngleAndTurnToFace))
        TurnToFaceAimTarget();
    if (SignalOut(kOut_EnablePlayerHeadTracking) && !WindowOpen(kWindow_DisableHeadTracking))
        StartHeadTracking();
    else
        StopHeadTracking();
    if (SignalOut(kOut_StartPushCoolDownTimer)) {
        SetOut(kOut_StartPushCoolDownTimer, false);
        mPushCooldownTimer.Start(OutputsAttrib(mOwner, "VurorPush_CooldownTimer"), now);
        SetIn(kIn_PushAtkAvailable, false);
    }
    if (SignalOut(kOut_ExitingGlaiveLock)) {
        SetOut(kOut_ExitingGlaiveLock, false);
        ClearGrapple();
    }
    for (const auto& combo : kAirborneCombos)
        if (SignalOut(combo[0]))
            SetIn(combo[1], false);
    PlayGrappleChores();
    if (IsBlocking()) {
        mBlockingSeen = true;
    } else if (mBlockingSeen) {
        mBlockingSeen = false;
        StopQuadrantBlocking();
    }
    if (SignalOut(kOut_DoGripLift)) {
        SetOut(kOut_DoGripLift, false);
        DoGripLift();
    }
    if (SignalOut(kOut_StartPoisonGasTimer)) {
        SetOut(kOut_StartPoisonGasTimer, false);
        mPoisonGasTimer.Start(OutputsAttrib(mOwner, "Orsek_PoisonGas_Timer"), now);
    }
}

void PlayerDravn::SetMoveWindowOpen(bool open)
{
    if (open == mMoveWindowOpen)
        return;
    mMoveWindowOpen = open;
    SetIn(kIn_MoveWindowOpen, open);
    SetOut(kOut_MoveWindowOpen, open);
}

void PlayerDravn::EnterCinematicStyleCombat()
{
    if (mCinematicStyle != 0)
        return;
    mCinematicStyleTime = OutputsAttrib(mOwner, "Orsek_CombatTimeOut");
    if (!SignalIn(kIn_InCombat)) {
        SetIn(kIn_InCombat, true);
        if (mLocomotion)
            mLocomotion->ChangeLocomotionContext(NameCrc("Combat"));
    }
}

void PlayerDravn::EnterCinematicStyleNeutral()
{
    if (mCinematicStyle != 0)
        return;
    if (SignalIn(kIn_InCombat)) {
        SetIn(kIn_InCombat, false);
        if (mLocomotion)
            mLocomotion->ChangeLocomotionContext(NameCrc("Nav"));
    }
}

void PlayerDravn::OnDamaged(const GameDamage& damage)
{
    EnterCinematicStyleCombat();
    if ((damage.typeWord & (kDamageBlocked | kDamageVazidBlocked)) != 0 && mEvents)
        mEvents->FaceLastAttacker(false);
}

void PlayerDravn::VurorAirRecovery()
{
    if (mAnimation) {
        if (mAnimation->HasPhysicalCharacter())
            mAnimation->ReturnFromBehaviorControl(nullptr, 0.5f, nullptr, false);
        mAnimation->PlayChoreBlock(NameCrc("AirRecovery"), NameCrc("Recover"), false);
    }
    SetIn(kIn_OutOfControl, false);
}

void PlayerDravn::HandleOutOfControl()
{
    const float now = gEngineGameTime;
    const Vec4* position = RenGetPosition(mOwner);
    const Vec4 here = position ? *position : Vec4();
    if (!SignalOut(kOut_OutOfControl) || SignalOut(kOut_IsVurorGripped)) {
        mPositionWatchAnchor = here;
        mPositionWatchTime = 10.0f;
    } else {
        const float dx = here.x - mPositionWatchAnchor.x, dy = here.y - mPositionWatchAnchor.y,
                    dz = here.z - mPositionWatchAnchor.z;
        if (dx * dx + dy * dy + dz * dz > 16.0f) {
            mPositionWatchAnchor = here;
            mPositionWatchTime = 10.0f;
        }
        mPositionWatchTime -= gEngineFrameTime;
        if (mPositionWatchTime < 0.0f)
            VurorAirRecovery();
    }
    if (!SignalOut(kOut_OutOfControl) || IsSupported()) {
        mOutOfControl = false;
        if (IsSupported())
            mAirRecoveryArmed = true;
        if (SignalOut(kOut_StartAirRecovery)) {
            SetOut(kOut_StartAirRecovery, false);
            VurorAirRecovery();
            SetIn(kIn_WithinAirRecoveryTime, false);
            mAirRecoveryArmed = false;
        }
        return;
    }
    if (!mOutOfControl) {
        mOutOfControl = true;
        ResetMovementVelocity();
        if (mAirRecoveryArmed) {
            mOutOfControlTimer.Start(OutputsAttrib(mOwner, "Orsek_OutOfControl_RecoveryTimer"), now);
            SetIn(kIn_WithinAirRecoveryTime, true);
        }
    } else if (mOutOfControlTimer.IsDone(now)) {
        SetIn(kIn_WithinAirRecoveryTime, false);
        mAirRecoveryArmed = false;
    }
}

void PlayerDravn::UpdateLightningCharge()
{
    const float now = gEngineGameTime;
    if (!mLightningCharging) {
        mLightningChargeTimer.Start(OutputsAttrib(mOwner, "VurorLightning_HoldTimeTilCharge"), now);
        mLightningCharging = true;
        return;
    }
    if (!SignalOut(kOut_DoingLightningAtkHolding)) {
        mLightningCharging = false;
        mLightningChargeTimer.Start(0.0f, now);
    } else if (mLightningChargeTimer.IsDone(now)) {
        SetIn(kIn_LightningHoldTimerUp, true);
        mLightningCharging = false;
        mLightningChargeTimer.Start(0.0f, now);
    }
}

void PlayerDravn::StopQuadrantBlocking()
{
    if (CharacterComp* character = FindCharacterComp(mOwner))
        character->ClearAttackers();
}

void PlayerDravn::DoGripLift()
{
    for (int signal : {kIn_GrippingLiteObject, kIn_GrippingMediumObject, kIn_GrippingHeavyObject,
                       kIn_GrippingMassiveObject, kIn_GrippingFocusObject, kIn_GrippingSelectionObject})
        SetIn(signal, false);
    const RenID target = mTargeting.mRangedTarget;
    if (!RenGetRecord(target) || target == GetSupportRen(mOwner) ||
        RenAttribGetBoolean(target, NameCrc(kNoLiftClassAttrib)))
        return;
    if (RenAttribGetInt(target, NameCrc(kFocusObjectAttrib)) > 0)
        SetIn(kIn_GrippingFocusObject, true);
    const int weight = RenAttribGetInt(target, NameCrc("weight_description"));
    const auto byDescription = [weight]() -> int {
        switch (weight) {
        case 2: return kIn_GrippingLiteObject;
        case 3: return kIn_GrippingMediumObject;
        case 4:
        case 5: return kIn_GrippingHeavyObject;
        default: return 0;
        }
    };
    const AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(target) : nullptr;
    const AttacheeComp* attachee = gpAttacheeManager ? gpAttacheeManager->FindComp(target) : nullptr;
    const AttachPoint* point = attachee ? attachee->GetAttachPoint() : nullptr;
    const bool hanging = attachee && RenGetRecord(attachee->parent) && !(point && (point->flags & AttachPoint::kReleased));
    int signal = 0;
    if (animation && animation->HasPhysicalCharacter()) {
        signal = kIn_GrippingMediumObject;
    } else if (!hanging) {
        if (PhysicsComp* physics = gpPhysicsManager ? gpPhysicsManager->FindPhysicsComp(target) : nullptr) {
            if (physics->GetMotionState() != kMotionDynamic) {
                physics->GoDynamic();
                if (CharacterComp* character = FindCharacterComp(target)) {
                    character->SetIn(kIn_OutOfControl, true);
                    character->SetIn(kIn_DynamicSimulation, true);
                    character->SetIn(kIn_VurorGripped, true);
                }
            }
            signal = byDescription();
            if (signal == 0 && weight != 2 && weight != 3 && weight != 4 && weight != 5) {
                float mass = 0.0f;
                physics->GetTotalMass(mass);
                signal = mass < 100.0f   ? kIn_GrippingLiteObject
                         : mass < 200.0f ? kIn_GrippingMediumObject
                         : mass < 300.0f ? kIn_GrippingHeavyObject
                                         : 0;
            }
        } else {
            signal = kIn_GrippingMediumObject;
        }
    } else {
        signal = byDescription();
    }
    if (signal != 0)
        SetIn(signal, true);
    // The grip's release signal is held until something lowers it, and the
    // end of an earlier grip (a throw landing, the room script's grip
    // cleaning up) raises it with nothing in the grip states to read it. Left
    // up, it would throw this new grip the moment it is held.
    SetIn(kIn_GripAtkReleased, false);
    SetIn(kIn_GripAtkHolding, true);
    mStateFlags[kOwnGrip] = true;
    mOwnGripLetGo = false;
}

} // namespace Morvek
