// The player's side of the grip: new input after a throw, steering what is
// held with the grip axes, turn steps toward the target and the hold aim.
#include "game/player/PlayerDravn.h"

#include "animation/core/BlockController.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/Params.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenPresence.h"
#include "game/camera/GameCamera.h"
#include "game/components/CharacterComp.h"
#include "game/player/PlayerAimHelpers.h"
#include "game/powers/VurorGripComp.h"
#include "game/schemas/CampaignSchema.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Angles.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

namespace {

constexpr float kGripSmall = 1.1920929e-7f;
constexpr float kGripRadToDeg = 57.295776f;

float GripLength3(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

struct GripNames {
    uint32_t gripAtk = NameCrc("GripAtk"), navStep = NameCrc("GripNavStep"), hold = NameCrc("Hold");
    uint32_t shoulder = NameCrc("lShoulder[0]");
    uint32_t noVurorInput = NameCrc("PlayerInputNoVurorInput");
    uint32_t axes[6] = {NameCrc("GRIP_LEFTRIGHT_AXIS_PRIMARY"), NameCrc("GRIP_LEFTRIGHT_AXIS_SECONDARY"),
                        NameCrc("GRIP_INOUT_AXIS_PRIMARY"),     NameCrc("GRIP_INOUT_AXIS_SECONDARY"),
                        NameCrc("GRIP_UPDOWN_AXIS_PRIMARY"),    NameCrc("GRIP_UPDOWN_AXIS_SECONDARY")};
};
const GripNames& GripNamesOnce()
{
    static const GripNames names;
    return names;
}

float GripAxis(uint32_t action, int controller)
{
    const PlayerInputHooks& hooks = GetPlayerInputHooks();
    return hooks.actionAxis ? hooks.actionAxis(action, controller) : 0.0f;
}

bool GripBlockPlays(const AnimationComp* animation, const Animation::PlaybackHandle& handle)
{
    return handle.IsValid() && animation && animation->choreManager &&
           animation->choreManager->IsBlockPlaying(handle.mSerial);
}

} // namespace

void PlayerDravn::DetectNewControllerInput()
{
    if (!SignalOut(kOut_DoneThrowing))
        return;
    const float moveLength = GripLength3(mMoveInputFlat), cameraLength = GripLength3(mCameraInputFlat);
    bool newInput = false;
    const auto resetWatch = [&] {
        mStateFlags[kThrowCameraReleased] = mStateFlags[kThrowMoveReleased] = mStateFlags[kThrowWatchArmed] = false;
        newInput = true;
    };
    const auto turnedFrom = [](const Vec4& snapshot, const float* now) {
        return std::fabs(VintraMath::Vec3SignedAngleXZ(&snapshot.x, now)) * kGripRadToDeg >= 25.0f;
    };
    if (mStateFlags[kThrowWatchArmed]) {
        if (moveLength > 0.5f && GripLength3(&mThrowMoveSnapshot.x) > 0.5f && turnedFrom(mThrowMoveSnapshot, mMoveInputFlat))
            resetWatch();
        if (cameraLength > 0.5f && GripLength3(&mThrowCameraSnapshot.x) > 0.5f &&
            turnedFrom(mThrowCameraSnapshot, mCameraInputFlat))
            resetWatch();
    } else {
        mThrowMoveSnapshot = Vec4(mMoveInputFlat[0], mMoveInputFlat[1], mMoveInputFlat[2]);
        mThrowCameraSnapshot = Vec4(mCameraInputFlat[0], mCameraInputFlat[1], mCameraInputFlat[2]);
        mStateFlags[kThrowWatchArmed] = true;
    }
    if (mStateFlags[kThrowMoveReleased] && moveLength > 0.5f)
        resetWatch();
    else if (!mStateFlags[kThrowMoveReleased] && moveLength < 0.5f)
        mStateFlags[kThrowMoveReleased] = true;
    if (mStateFlags[kThrowCameraReleased] && cameraLength > 0.5f)
        resetWatch();
    else if (!mStateFlags[kThrowCameraReleased] && cameraLength < 0.5f)
        mStateFlags[kThrowCameraReleased] = true;
    if (std::fabs(mCameraInputFlat[0]) > 0.5f)
        resetWatch();
    const PlayerInputHooks& hooks = GetPlayerInputHooks();
    const bool released = hooks.actionReleased && hooks.actionReleased(GripNamesOnce().noVurorInput, mPlayerIndex);
    if (!released || newInput) {
        SetOut(kOut_DoneThrowing, false);
        SetOut(kOut_NewControllerInput, true);
    } else {
        SetOut(kOut_NewControllerInput, false);
    }
}

void PlayerDravn::SteerGrippedObject()
{
    const GripNames& names = GripNamesOnce();
    // The display's mirror flag and the second stick's inversion are not
    // kept by this build's renderer and input layer: both read as clear.
    const float x = std::clamp(GripAxis(names.axes[0], mPlayerIndex) + GripAxis(names.axes[1], mPlayerIndex), -1.0f, 1.0f);
    const float io = std::clamp(GripAxis(names.axes[2], mPlayerIndex) + GripAxis(names.axes[3], mPlayerIndex), -1.0f, 1.0f);
    const float ud = std::clamp(GripAxis(names.axes[4], mPlayerIndex) + GripAxis(names.axes[5], mPlayerIndex), -1.0f, 1.0f);

    Vec4 forward(0.0f, 0.0f, 1.0f), side(1.0f, 0.0f, 0.0f);
    if (const GameCamera* camera = GetActiveGameCamera()) {
        Vec4 f;
        camera->GetFwd(f);
        const float flat = std::sqrt(f.x * f.x + f.z * f.z);
        forward = flat > kGripSmall ? Vec4(f.x / flat, 0.0f, f.z / flat) : Vec4(0.0f, 0.0f, 1.0f);
        camera->GetSide(side);
        // A camera looking straight along its up axis has no side of its
        // own: take the one of the fallback forward.
        if (!std::isfinite(side.x) || !std::isfinite(side.y) || !std::isfinite(side.z))
            side = Vec4(-forward.z, 0.0f, forward.x);
    }
    const Vec4 v((forward.x * io + side.x * x) / 3.0f, (forward.y * io + side.y * x + ud) / 3.0f,
                 (forward.z * io + side.z * x) / 3.0f);
    const float m = GripLength3(&v.x);
    const Vec4 direction = m > kGripSmall ? Vec4(v.x / m, v.y / m, v.z / m) : Vec4();

    VurorGripComp* const grip = mVurorGrip;
    VurorGripParams* const slot = grip ? grip->Slot(grip->currentSlot) : nullptr;
    const auto endSteering = [&] {
        mStateFlags[kGripSteeringActive] = false;
        mCameraFocusRen = mOwner;
        if (grip)
            grip->currentSlot = -1;
    };
    if (!slot) {
        endSteering();
        return;
    }
    const int index = grip->currentSlot;
    const bool inUse = (slot->ren != 0 && slot->state != VurorGripParams::kEnded) || slot->opened;
    if (inUse && !SignalOut(kOut_GrippingObject)) {
        if (!slot->quickGrip) {
            if (slot->state < VurorGripParams::kThrown || slot->state > VurorGripParams::kThrownAtTarget)
                grip->ReleaseSlot(index);
        } else if (slot->state == VurorGripParams::kLiftStart || slot->state == VurorGripParams::kLifting) {
            const RenID target = slot->ren;
            grip->ReleaseSlot(index);
            // Only an animated target that no physical behaviour drives lets go quietly.
            const AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(target) : nullptr;
            if (animation && !(animation->choreManager && animation->choreManager->IsBehaviorDriving()))
                slot->noReleaseReaction = true;
        }
    }
    const bool steerable = inUse && slot->state != VurorGripParams::kDropped &&
                           (slot->state < VurorGripParams::kThrown || slot->state > VurorGripParams::kThrownAtTarget) &&
                           !(slot->quickGrip && slot->state == VurorGripParams::kHolding);
    if (!steerable) {
        endSteering();
        return;
    }
    mStateFlags[kGripSteeringActive] = true;
    if (slot->ren != 0)
        mCameraFocusRen = RenIsValid(slot->ren) ? slot->ren : mOwner;
    const float strengthBase = 3.0f * m;
    if (strengthBase <= kGripSmall) {
        if (slot->state == VurorGripParams::kMoving)
            grip->HoldSlot(index);
        return;
    }
    if (slot->state == VurorGripParams::kChoking && !slot->opened)
        return;
    grip->RecordInputDirection(direction);
    const float deadZone = std::clamp(GetGamePrefs()->mfGripTranslateDeadZone, 0.0f, 1.0f);
    // A dead zone of 1 (or more) leaves nothing to scale: the object rests
    // as it does below the dead zone.
    if (strengthBase >= deadZone && deadZone < 1.0f) {
        const float strength = (strengthBase - deadZone) / (1.0f - deadZone);
        grip->MoveGrippedObject(index, Vec4(strength, strength, strength), direction);
        return;
    }
    if (slot->state == VurorGripParams::kMoving)
        grip->HoldSlot(index);
}

void PlayerDravn::UpdateQuickGripSignals()
{
    const VurorGripParams* const slot = mVurorGrip ? mVurorGrip->Slot(mVurorGrip->currentSlot) : nullptr;
    const bool quick = slot && slot->quickGrip;
    SetIn(kIn_QuickGripActive, quick);
    SetIn(kIn_CurrentTargetIsQuickGripped, quick);
}

void PlayerDravn::TurnToFaceAimTarget()
{
    const RenID target = mTargeting.mRangedTarget;
    const Ren* targetRecord = RenGetRecord(target);
    const Ren* self = RenGetRecord(mOwner);
    const LocationComp* location = RenGetMatrix(mOwner);
    if (!targetRecord || !self || !location)
        return;
    Vec4 a, b;
    RenID point = mTargeting.mRangedTargetPoint;
    RenGetAimPosition(targetRecord, a, self, &point);
    RenGetAimPosition(self, b, nullptr, nullptr);
    const float* f = location->matrix.m[2];
    const float angle = VintraMath::SignedAngle2D(f[0], f[2], a.x - b.x, a.z - b.z);
    const GripNames& names = GripNamesOnce();
    if (std::fabs(angle) >= mGripStepTurnLimit) {
        if (GripBlockPlays(mAnimation, mGripStepChore)) {
            mGripStepChore = Animation::PlaybackHandle();
            return;
        }
        if (!mAnimation)
            return;
        Animation::AngleParams params;
        params.SetValue(0, angle);
        mGripStepChore = mAnimation->PlayChoreBlockWithParams(names.gripAtk, names.navStep, &params, false);
        return;
    }
    // Below the limit (a NaN angle lands here too): once the last step has
    // finished the hold resumes, once.
    if (mGripStepChore.IsValid() && !GripBlockPlays(mAnimation, mGripStepChore)) {
        if (mAnimation)
            mAnimation->PlayChoreBlock(names.gripAtk, names.hold, false);
        mGripStepChore = Animation::PlaybackHandle();
    }
}

void PlayerDravn::UpdateGripHoldAim()
{
    if (!mAnimation || !mAnimation->choreManager)
        return;
    Animation::BlockController* const active = mAnimation->choreManager->GetActiveBlockController();
    if (!active)
        return;
    const GripNames& names = GripNamesOnce();
    const Animation::Block& block = active->GetBlock();
    if (block.GetChoreName() != names.gripAtk || uint32_t(block.Def()->mNameCrc) != names.hold)
        return;
    if (mTargeting.mRangedTarget == 0)
        return;
    AimRequest request;
    request.targetRen = mTargeting.mRangedTarget;
    request.sourceRen = mOwner;
    request.sourceBone = names.shoulder;
    float yaw = 0.0f, pitch = 0.0f;
    ComputeAimAngles(yaw, pitch, request);
    Animation::AimParams params;
    params.SetValue(0, yaw);
    params.SetValue(1, pitch);
    active->SetParams(params);
}

int PlayerDravn::StopVurorGrip()
{
    mOwnGripLetGo = true;   // the throw lowers the holding state: raised again, it is not the player's
    float out[3] = {};
    if (mVurorGrip) {
        const VurorGripParams* slot = mVurorGrip->Slot(mVurorGrip->currentSlot);
        const Vec4& last = mVurorGrip->GetLastInputDirection();
        if (slot && slot->ren != 0 && GripLength3(&last.x) > kGripSmall)
            out[0] = last.x, out[1] = last.y, out[2] = last.z;
        mVurorGrip->AimThrow(out);
    }
    return 0;
}

bool PlayerDravn::GripIsAnothers() const
{
    return (SignalIn(kIn_GripAtkHolding) || SignalOut(kOut_GrippingObject)) && !mStateFlags[kOwnGrip];
}

void PlayerDravn::GetGripThrowDirection(Vec4& out) const
{
    out = Vec4();
    if (const float* d = mVurorGrip ? mVurorGrip->GetThrowDirection() : nullptr)
        out = Vec4(d[0], d[1], d[2]);
}

} // namespace Morvek
