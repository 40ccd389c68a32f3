// The player's think pass: early in the engine's think pass it refreshes
// the sticks, advances the move set and answers its outputs, applies the
// facing the move set asks for and runs the player's timers.
#include "game/player/PlayerDravn.h"

#include "animation/gamelayer/AnimationComp.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenPresence.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/base/EngineAccess.h"
#include "engine/entity/RenAttribs.h"
#include "fx/effects/ScreenEffectMgr.h"
#include "game/ai/AIManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterDamageCollisionListener.h"
#include "game/components/EventComp.h"
#include "game/components/SocialManager.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/player/PlayerActivityLogger.h"
#include "game/player/PlayerDravnPersistance.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Angles.h"

#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

namespace {

constexpr float kThinkSmall = 1.1920929e-7f;

// The six attacks a combo window queues, in the order they are tested.
constexpr int kComboPresses[6] = {kIn_EmberbrandAtkPressed, kIn_PushAtkPressed, kIn_LightningAtkPressed,
                                  kIn_GripAtkPressed, kIn_GrappleBYPressed, kIn_GrappleAXPressed};

} // namespace

PlayerDravn::ThinkStepHook PlayerDravn::sThinkStepHook = nullptr;

void PlayerDravn::ThinkStep(int step) const
{
    if (sThinkStepHook)
        sThinkStepHook(*this, step);
}

void PlayerDravn::UpdateActivityLog()
{
    if (Engine().ActivityLogEnabled())
        PlayerActivityLogger::GetOrCreate().Update(mOwner);
}

void PlayerDravn::LogLevelUp(int level)
{
    if (Engine().ActivityLogEnabled())
        PlayerActivityLogger::GetOrCreate().AddLevelUpToLog(level);
}

void PlayerDravn::LogAbility(const char* name, RenID target)
{
    if (Engine().ActivityLogEnabled())
        PlayerActivityLogger::GetOrCreate().AddAbilityToLog(name, target);
}

void PlayerDravn::LogKill(RenID victim)
{
    if (Engine().ActivityLogEnabled())
        PlayerActivityLogger::GetOrCreate().AddKillToLog(victim);
}

void PlayerDravn::Think()
{
    ThinkStep(1);
    UpdateActivityLog();
    if (mSleeping)
        return;
    if (Engine().LoadCountdown() > 0)
        return;
    // A fade-in holds the player, but not the camera: the mouse turns the
    // view from the level's first frame, as it does while the game is
    // paused. The death's fade-out runs inside the pass.
    const bool fadingIn = Engine().ScreenEffects() && Engine().ScreenEffects()->fadeState == ScreenEffectMgr::kFadingIn;
    const float step = gEngineFrameTime;
    if (step == 0.0f || fadingIn) {
        ThinkStep(3);
        UpdateCameraInput();
        UpdateCameraFromStick();
        return;
    }
    ThinkStep(4);
    if (const Vec4* position = RenGetPosition(mOwner))
        mPreviousPosition = *position;
    ThinkStep(5);
    CheckLevelUp();
    UpdateVurorPointCollector();
    UpdateMiniGames();
    ThinkStep(6);
    if (Engine().LoadingScreenUp())
        ClearMoveInput();
    else
        UpdateMoveInput();
    UpdateCameraInput();
    ThinkStep(7);
    UpdatePreservedControl();
    StoreFacing();
    ThinkStep(8);
    if (mContactSeen) {
        ApplyContactDamage();
        mContactSeen = false;
    }
    ThinkStep(9);
    // The targeting step is the move pass's (the player manager's third
    // player step, after the characters have moved): run here as well, every
    // timer it counts in seconds would lose two frames' time a frame.
    UpdateGripHoldAim();
    UpdateCameraFromStick();
    UpdateGlaiveLock();
    UpdateGripEscape();
    ThinkStep(10);
    // The move set is the animation component's; a character without one
    // reaches it through its event component.
    MoveSetComp* const moveSet = mAnimation && mAnimation->moveSetComp ? mAnimation->moveSetComp
                                 : mEvents                              ? mEvents->moveSet
                                                                        : nullptr;
    if (moveSet) {
        // The behaviour timer holds the pass while a physical behaviour's
        // delay runs; it reports true once the delay has passed, or when
        // none is set.
        if (mAnimation && !mAnimation->StationaryTimersExpired(step))
            return;
        if (mAnimation && !SignalOut(kOut_IsVurorGripped) && mAnimation->IsBodyStationary() &&
            mAnimation->DetermineGetupPosition() != AnimationComp::kGetupNone) {
            SetIn(kIn_GetUp, true);
            SetIn(kIn_OutOfControl, false);
            SetIn(kIn_VurorGripThrow, false);
        }
        BufferPresses();
        QueueCombo(kIn_ComboWindow, kIn_GlaiveComboQueued, kIn_PushComboQueued, kIn_LightningComboQueued,
                   kIn_GripComboQueued, kIn_GrappleBYComboQueued, kIn_GrappleAXComboQueued, kIn_ComboQueued);
        QueueCombo(kIn_ComboWindow2, kIn_GlaiveVariantComboQueued, kIn_PushComboQueued, kIn_LightningComboQueued,
                   kIn_GripComboQueued, kIn_GrappleBYComboQueued, kIn_GrappleAXComboQueued, kIn_ComboQueued);
        moveSet->Think(step);
        SpendAnsweredPresses(moveSet->Layer(MoveSetComp::kMainLayer));
        HandleMoveSetOutputs();
        // The frame's pulses (a press, a release, an animation's start
        // event) are spent: without this a jump press stayed raised and
        // every landing jumped again.
        moveSet->ApplySignalMasks(true);
    }
    ThinkStep(11);
    mAutoBlocker.Update(step);
    ThinkStep(12);
    UpdateQuickGripSignals();
    ThinkStep(13);
    ApplyFacingRules();
    ThinkStep(14);
    UpdateCheckpointsAndRespawn();
    ThinkStep(15);
    UpdateCheckpointSector();
    ThinkStep(16);
    if (SignalIn(kIn_Running)) {
        mRunningGlaiveTime += step;
        SetIn(kIn_RunningGlaiveAtk_Available,
              mRunningGlaiveTime > RenAttribGetFloat(mOwner, NameCrc("Orsek_RunningGlaiveStrike_Time_Running")));
    } else {
        mRunningGlaiveTime = 0.0f;
        SetIn(kIn_RunningGlaiveAtk_Available, false);
    }
    ThinkStep(17);
    const float now = gEngineGameTime;
    if (mPoisonGasTimer.IsDone(now)) {
        mPoisonGasTimer.pauseTime = now;
        SetIn(kIn_PoisonGasTimerFinished, true);
    }
    ThinkStep(18);
    UpdateNearbyEnemies();
    UpdateActionPoints();
    ThinkStep(19);
    if (mPushCooldownTimer.IsDone(now)) {
        mPushCooldownTimer.pauseTime = now;
        SetIn(kIn_PushAtkAvailable, true);
    }
    ThinkStep(20);
    if (mGrappleChore.IsValid() &&
        !(mAnimation && mAnimation->choreManager && mAnimation->choreManager->IsBlockPlaying(mGrappleChore.mSerial))) {
        mGrappleChore = Animation::PlaybackHandle();
        SetIn(kIn_GrappleAnimFinished, true);
    }
    ThinkStep(21);
    if (mProgression)
        mProgression->AddPlayTime(gEngineRealFrameTime);
}

void PlayerDravn::UpdateMiniGames() { mMiniGames.Update(gEngineFrameTime); }

void PlayerDravn::ApplyFacingRules()
{
    EventComp* const events = mEvents;
    if (!events)
        return;
    const RenID ranged = mTargeting.mRangedTarget, point = mTargeting.mRangedTargetPoint;
    if (SignalOut(kOut_TurnToTarget)) {
        events->FaceRen(ranged, point);
        SetOut(kOut_TurnToTarget, false);
    } else if (SignalOut(kOut_StayFacingToTarget)) {
        events->FaceRen(ranged, point);
    } else if (SignalOut(kOut_StayFacingToRangedTargetWithinLimit)) {
        if (gpAIManager && gpAIManager->HasAIComp(ranged))
            events->TurnTowardsRen(ranged, point, mMeleeFaceMaxAngle);
    } else if (SignalOut(kOut_StayFacingToMeleeTarget)) {
        events->TurnTowardsRen(mTargeting.mMeleeTarget, 0, mMeleeFaceMaxAngle);
    } else if (SignalOut(kOut_StayFacingToRangedTarget)) {
        events->FaceRen(ranged, point);
    } else if (SignalOut(kOut_StayFacingToAttacker)) {
        events->FaceLastAttacker(true);
    }
    if (SignalOut(kOut_TurnToMeleeTarget)) {
        TurnToMeleeTarget();
        SetOut(kOut_TurnToMeleeTarget, false);
    }
}

void PlayerDravn::QueueCombo(int window, int glaive, int push, int lightning, int grip, int grappleBY, int grappleAX,
                             int result)
{
    if (!WindowOpen(window))
        return;
    const int queued[6] = {glaive, push, lightning, grip, grappleBY, grappleAX};
    for (int i = 0; i < 6; ++i) {
        if (!SignalIn(kComboPresses[i]))
            continue;
        for (int j = 0; j < 6; ++j)
            SetIn(queued[j], j == i);
        SetIn(result, true);
        SpendPress(kComboPresses[i]);
        return;
    }
}

void PlayerDravn::RefreshPowerRankSignals(int firstRankSignal, int power)
{
    // A controller without a record still reads as rank 1.
    const int rank = mProgression && power >= 0 && power < kNumPowerRanks ? mProgression->GetActiveRanks()[power] : 1;
    if (rank < 0 || rank > 5)
        return;
    for (int i = 0; i < 5; ++i)
        SetIn(firstRankSignal + i, i < rank);
}

void PlayerDravn::HearStrike(RenID other, const MorvekPhysics::CollisionData& data)
{
    if (other == 0 || other == mOwner)
        return;
    const float now = gEngineGameTime;
    if (other == mLastStriker) {
        const bool stillTouching = now - mLastStrikerTouch <= kRestrikeWait;
        mLastStrikerTouch = now;
        if (stillTouching)
            return;
    }
    const Vec4 velocity(data.otherVelocity[0], data.otherVelocity[1], data.otherVelocity[2], 0.0f);
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    if (mStrike.ren != 0 && !(speed > mStrike.speed))
        return;
    mStrike.ren = other;
    mStrike.speed = speed;
    mStrike.point = Vec4(data.position[0], data.position[1], data.position[2]);
    mStrike.normal = Vec4(data.normal[0], data.normal[1], data.normal[2]);
    mStrike.velocity = velocity;
}

// The thing that struck us is read as it met us: by the next think the
// bodies it struck have stopped it.
void PlayerDravn::ApplyContactDamage()
{
    if (mStateFlags[kVurorAirDashing])
        SetIn(kIn_FinishVurorAirDash, true);
    const Strike strike = mStrike;
    mStrike = Strike();
    const RenID contact = strike.ren;
    if (!RenGetRecord(contact))
        return;
    SocialComp* const social = gpSocialManager ? gpSocialManager->GetSocialComp(contact) : nullptr;
    PhysicsComp* const physics = gpPhysicsManager ? gpPhysicsManager->FindPhysicsComp(contact) : nullptr;
    if (!social || !physics)
        return;
    const RenID attacker = social->GetRecentAttacker();
    if (attacker == 0 || attacker == mOwner)
        return;
    const Vec4& velocity = strike.velocity;
    const float speed = strike.speed;
    if (speed < kThinkSmall)
        return;
    float amount = 0.0f;
    CollisionDamageParams* own = nullptr;
    bool hurts;
    if (ReadCollisionDamageParams(own, contact)) {
        hurts = CharacterDamageCollisionListener::CollisionDamageForSpeed(amount, *own, speed);
        delete own;
    } else {
        hurts = CharacterDamageCollisionListener::DefaultCollisionDamageForSpeed(amount, true, speed);
    }
    if (!hurts)
        return;
    GameDamage damage;
    damage.SetDamageType(4);
    damage.attacker = attacker;
    damage.amount = amount;
    const Vec4 direction(velocity.x / speed, velocity.y / speed, velocity.z / speed, 0.0f);
    damage.SetHitInfo(strike.point, direction, contact, strike.normal);
    mLastStriker = contact;
    mLastStrikerTouch = gEngineGameTime;
    if (GameComp* game = gpGameManager ? gpGameManager->FindGameComp(mOwner) : nullptr)
        game->TakeDamage(damage, true);
}

void PlayerDravn::SetIn(int signal, bool on)
{
    if (mCharacter)
        mCharacter->SetIn(signal, on);
}

void PlayerDravn::SetOut(int signal, bool on)
{
    if (MoveSetStateMachine* main = mCharacter ? mCharacter->MainLayer() : nullptr)
        WriteSignal(main->outSignals, signal, on);
}

bool PlayerDravn::WindowOpen(int signal) const { return mEvents && mEvents->WindowCount(signal) >= 1; }

} // namespace Morvek
