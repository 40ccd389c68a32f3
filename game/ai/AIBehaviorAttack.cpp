/*
 * Attack behaviours that turn the ability check's reasons into movement, facing and the move-set
 * signal that starts an attack. The mobile one asks its movement step whether to close in, back
 * off or take cover, then applies the cone and sight rules before it signals; animation cues
 * return as events that advance the combo or interrupt the brain. The stationary one attacks from
 * where it stands, or leaves the signal to turret events while its owner operates a turret. The
 * channelling one goes from approach through the channel to a vulnerable phase, both timed by one
 * timer, and then fails its validation.
 */
#include "game/ai/AIBehaviorAttack.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AILookups.h"
#include "game/components/CharacterManager.h"
#include "game/components/RangedWeaponManager.h"
#include "game/components/SpawnerManager.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/ActionDirectLocomotionAI.h"
#include "game/locomotion/CharacterActionSet.h"
#include "game/locomotion/CoverPointComp.h"
#include "game/locomotion/CoverPointManager.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/player/PlayerDravn.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityRef.h"

#include "animation/gamelayer/ChoreManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

namespace Morvek {

namespace {

using VintraMath::Vec4;

const uint32_t kSelectedAsMeleeAttacker = NameCrc("SelectedAsMeleeAttacker");
const uint32_t kEvadeFailed = NameCrc("EvadeFailed");
const uint32_t kOverlayAnimationComplete = NameCrc("OverlayAnimationComplete");
const uint32_t kTurretOwnerSetInSignal = NameCrc("TurretOwerSetInSignal");
const uint32_t kTurretOwnerClearedInSignal = NameCrc("TurretOwerClearedInSignal");
const uint32_t kVulnerableTimeAttrib = NameCrc("ability_vulnerable_time");
constexpr uint32_t kChannelSwallowedEvent = 0x21B98AF2;
constexpr uint32_t kNotMoveReasons = 0x2100;   // with 0x1: the attack must still approach

// An empty key and a key without a definition both give an empty key, which is what ends the loop
// in CountCombo.
AbilityAssetKey AttackLinkedC(const AbilityAssetKey& key)
{
    if (key.IsEmpty())
        return AbilityAssetKey();
    const AIAbilityView view(key);
    return view.def ? AbilityDefGetLinkedAbilityC(view.def) : AbilityAssetKey();
}

// The owner's chance to go on with a combo: ContinueCombo ends the chain when its random draw is
// above this value.
float ComboContinueRatio(RenID owner)
{
    static const uint32_t kRatioAttrib = NameCrc("ai_combo_continue_ratio");
    return RenAttribGetFloat(owner, kRatioAttrib);
}

// The weapon in the current slot of the AI's weapon set is firing a burst.
bool AttackWeaponFiring(const AIComp* ai)
{
    const RenID weapon = ai ? ai->weapons.GetRangedWeapon(ai->weapons.currentSlot) : 0;
    const RangedWeaponComp* comp =
        weapon != 0 && gpRangedWeaponManager ? gpRangedWeaponManager->GetRangedWeaponComp(weapon) : nullptr;
    return comp && comp->IsFiring();
}

} // namespace

// ---- Attack ----

AIBehaviorAttack::AIBehaviorAttack(AIComp& ai, const char* name) : AIBehaviorBase(ai, name)
{
    const float now = gEngineGameTime;
    backOffWaitTimer.Start(0.0f, now);
    backOffEndTimer.Start(0.0f, now);
    pauseTimer.Start(0.0f, now);
}

AIBehaviorAttack::~AIBehaviorAttack()
{
    // The cover point may outlive the AI: its reservation must not.
    ReleaseCoverPoint();
}

// Gives the reservation back before the key is cleared, since the key is the only way to the
// point. The state and key are cleared even when the point no longer exists, so a vanished point
// cannot keep the AI in a cover state.
void AIBehaviorAttack::ReleaseCoverPoint()
{
    if (coverPoint != 0 && RenIsValid(coverPoint) && gpCoverPointManager)
        if (CoverPointComp* cover = gpCoverPointManager->GetCoverPointComp(coverPoint))
            cover->ReleaseReservation(owner);
    coverState = 0;
    coverPoint = 0;
}

// Ends any retreat or walk to cover and stops the mover. The 0 is handed on as MovementStep's
// result and means that no movement stands in the way of the attack.
int AIBehaviorAttack::ResetApproach()
{
    backOffState = 0;
    backOffAbility = aiComp->currentAbility;
    pauseTimer.Start(0.0f, gEngineGameTime);
    ReleaseCoverPoint();
    StopMoving();
    return 0;
}

// Stores the chain of linked abilities up front, so that ContinueCombo only has to step through
// it. An empty ability leaves the stored chain as it was.
void AIBehaviorAttack::CountCombo(const AbilityAssetKey& ability)
{
    if (ability.IsEmpty())
        return;
    comboLength = 1;
    comboNext = ability;
    comboStep = 0;
    comboChain[0] = ability;
    // Linked abilities that lead back into the chain would never end it.
    for (AbilityAssetKey next = AttackLinkedC(ability); !next.IsEmpty() && comboLength < kMaxComboSteps;
         next = AttackLinkedC(next)) {
        // A link back to a stored ability ends the chain: A to B to C to B is kept as A, B, C with
        // a length of 3.
        bool seen = false;
        for (int i = 0; i < comboLength && !seen; ++i)
            seen = comboChain[i] == next;
        if (seen)
            break;
        comboChain[comboLength++] = next;
    }
    // A single ability has nothing to continue with, so IsExecutingCombo reports false for it from
    // the start.
    comboDone = comboLength == 1;
}

// Runs on the go cue of a started attack and makes the next stored ability current. For a chain of
// A, B the first cue selects B if the checks below pass; the second finds the chain used up and
// marks the combo done.
void AIBehaviorAttack::ContinueCombo()
{
    if (comboNext.IsEmpty())
        return;
    ++comboStep;
    comboNext = comboStep < comboLength ? comboChain[comboStep] : AbilityAssetKey();
    bool ends = comboNext.IsEmpty();
    if (!ends) {
        const ChoreManager* chores = RenIsValid(owner) ? AnimationManager::GetChoreManager(owner) : nullptr;
        const auto* locomotion = static_cast<const ActionDirectLocomotionAI*>(GetActionDirectLocomotionAI(owner));
        // The chain also ends when a finite animation block is active, the locomotion is not idle
        // and the connect-frame signal is not raised.
        ends = chores && const_cast<ChoreManager*>(chores)->IsActiveBlockFinite() && locomotion && !locomotion->IsIdle() &&
               !IsInSignalRaised(owner, kIn_ConnectFrame);
    }
    if (!ends)
        ends = RandomDraw() > ComboContinueRatio(owner);
    if (ends) {
        comboDone = true;
        return;
    }
    // The signals are set directly because SetAbilityMoveSetFlags would count a new chain from
    // this ability and put comboStep back to 0.
    aiComp->SetCurrentAbility(comboNext);
    const AIAbilityView view(comboNext);
    if (view.def)
        SetSignalIds(view.def->mStartEvent.strMoveSetSignal, view.def->mStartEvent.strIdleSignal);
}

// Retreat in stages kept in backOffState: 0 starts the timers, 1 backs away facing the target, 2
// flees without facing it. Returns 2 while retreating, or 0 through ResetApproach when the retreat
// is over.
int AIBehaviorAttack::BackOff()
{
    const float now = gEngineGameTime;
    if (!pauseTimer.IsDone(now))
        return ResetApproach();
    const float distance = aiComp->perception.targetDistance;
    switch (backOffState) {
    case 0: {
        const float wait = RandomFromAbilityRange(kAttackBackOffWaitLowAttrib, kAttackBackOffWaitHighAttrib);
        const AIAbilityView view(aiComp->currentAbility);
        backOffWaitTimer.Start(wait, now);
        // Both timers start now, so the end time includes the wait: a wait of 2 seconds and an
        // extra of 3 end stage 2 no later than 5 seconds from here.
        backOffEndTimer.Start(wait + view.Float(kAttackBackOffExtraAttrib), now);
        backOffState = 1;
        backOffAbility = aiComp->currentAbility;
        break;
    }
    case 1:
        // Both conditions must hold to leave this stage. While the target stays within
        // fleeDistance the AI keeps backing away, and the end timer is not looked at before stage
        // 2.
        if (backOffWaitTimer.IsDone(now) && distance > fleeDistance) {
            backOffState = 2;
            backOffAbility = aiComp->currentAbility;
        }
        break;
    case 2: {
        const AIAbilityView view(aiComp->currentAbility);
        const float minRange = view.def ? view.def->mInitiateCheck.fMinRange : 0.0f;
        // Distance can end the flight before the timer does: with a minimum range of 4 and a
        // margin of 2, the AI stops fleeing beyond 6.
        if (backOffEndTimer.IsDone(now) || distance > resumeMargin + minRange)
            return ResetApproach();
        break;
    }
    default:
        break;
    }
    ReleaseCoverPoint();
    FleeFromTarget(0.0f, backOffState == 1);
    return 2;
}

// Decides the movement of one think. 0 means no movement is needed and the attack may go on, 1
// that the target is out of reach so the AI may only face it, 2 that the AI is moving or must
// wait; Think then attacks only with an ability usable on the move.
int AIBehaviorAttack::MovementStep(uint32_t reasons)
{
    if (aiComp->riddenAI != 0)
        return 2;
    const AIAbilityView view(aiComp->currentAbility);
    resumeMargin = view.Float(kAttackResumeMarginAttrib);
    fleeDistance = view.Float(kAttackFleeDistanceAttrib);
    const bool visible = aiComp->perception.IsTargetVisible();
    if (visible)
        targetInaccessible = false;

    // This comes before the firing check, so a burst does not stop an AI that is on its way to a
    // reserved point. Arrival means within 1 unit: at 1.5 units the squared distance is 2.25 and
    // the walk goes on.
    if (coverState == 1) {
        const Vec4* cover = RenGetPosition(coverPoint);
        const Vec4* own = RenGetPosition(owner);
        if (cover && own && DistanceSq3(*cover, *own) > 1.0f)
            return 2;
        if (cover)
            coverState = 2;
        else
            ReleaseCoverPoint();
    }
    if (AttackWeaponFiring(aiComp))
        return ResetApproach();

    const bool approach = (!visible && view.Bool(kAttackOnlyVisibleAttrib)) || (reasons & kAbilityOutOfRange) ||
                          (reasons & kNotMoveReasons);
    if (!approach) {
        // A retreat that has begun continues after the too-close reason is gone; only BackOff's
        // own conditions end it, or a need to approach, a firing weapon or a reset.
        if (!(reasons & kAbilityTooClose) && backOffState == 0)
            return ResetApproach();
        return BackOff();
    }

    // The need to approach overrides a retreat, which would otherwise pull the AI the other way.
    backOffState = 0;
    backOffAbility = aiComp->currentAbility;
    pauseTimer.Start(0.0f, gEngineGameTime);
    // Set when the cover search gave up and sent the AI wandering. No new approach is requested
    // until the target is seen again, the ability is set anew or the behaviour is activated again.
    if (targetInaccessible)
        return 2;
    const float maxRange = view.def ? view.def->mInitiateCheck.fMaxRange : 0.0f;
    // Cover is only sought for a hidden target, with a reach above 2 units and by an AI that is
    // not a large mover; the others go straight for the target.
    if (!visible && maxRange > 2.0f && !aiComp->largeMover) {
        MoveToPlayerCoverPoint(maxRange);
        return 2;
    }
    ReleaseCoverPoint();
    if (!aiComp->largeMover && LiveTarget() != 0 &&
        aiComp->perception.IsTargetOutOfReach(owner, aiComp->target, gEngineGameTime))
        return 1;
    ApproachTarget(0.0f, aiComp->target);
    return 2;
}

// Finds a point from which to reach a hidden player, reserves it and walks there. Without a usable
// point it wanders near the player or approaches the target directly.
void AIBehaviorAttack::MoveToPlayerCoverPoint(float range)
{
    if (coverState == 1)
        return;
    // The AI has arrived and the target is still hidden, so this point did not help. It is given
    // up now, and a later think can choose another.
    if (coverState == 2) {
        ReleaseCoverPoint();
        return;
    }
    PlayerDravn* player = aiComp->target != 0 ? GetPlayerDravn(aiComp->target) : nullptr;
    RenID chosen = 0;
    if (player) {
        if (player->FindActionPointForAI(*aiComp, range, chosen))
            return;   // a nearer point is not usable yet
    }
    if (player && chosen != 0) {
        CoverPointComp* cover = gpCoverPointManager && RenIsValid(chosen) ? gpCoverPointManager->GetCoverPointComp(chosen) : nullptr;
        MobilityComp* mobility = FindMobilityComp(owner);
        if (cover && mobility) {
            // Reserved before the move is requested. The key must be stored with it, because
            // ReleaseCoverPoint finds the reservation through coverPoint.
            cover->SetReservedBy(owner);
            coverPoint = chosen;
            coverState = 1;
            MobilityRequestParams params = RequestParams(0.0f);
            const Vec4* at = RenGetPosition(chosen);
            const Vec4* own = RenGetPosition(owner);
            const float near = aiComp->IsFlying() ? 25.0f : 10.0f;
            // Close to the point the AI faces the target while it moves, farther away it does not.
            // On foot, 8 units gives 64 against 100 and faces the target; 12 units gives 144 and
            // passes 0.
            const RenID face = at && own && DistanceSq3(*at, *own) <= near * near ? aiComp->target : 0;
            mobility->RequestMoveToCover(chosen, face, params);
            return;
        }
    }
    // A point that is no cover point, or none at all for a player the AI
    // cannot reach: it walks about near the player instead.
    const bool chosenWithoutCover = chosen != 0 && !(gpCoverPointManager && RenIsValid(chosen) &&
                                                     gpCoverPointManager->GetCoverPointComp(chosen));
    const bool unreachable =
        chosen == 0 && aiComp->perception.IsTargetOutOfReach(owner, aiComp->target, gEngineGameTime);
    if (player && (chosenWithoutCover || unreachable)) {
        const float d = aiComp->perception.targetDistance;
        // At a distance of 10 this asks for a wander distance of 11 with a spread of 2; the speed
        // of 0 stands for the AI's default.
        PathToTarget(1.1f * d, 0.2f * d, 0.0f);
        targetInaccessible = true;
        PlayAIVoice(owner, kVoiceTargetInaccessible);
        return;
    }
    ReleaseCoverPoint();
    ApproachTarget(0.0f, aiComp->target);
}

// Moves, turns and only then signals the attack, so each early return after the signal is lowered
// leaves the attack unsignalled, except for a weapon in mid-burst. Without a live target the
// signals stay as they are.
void AIBehaviorAttack::Think()
{
    const AIAbilityView view(aiComp->currentAbility);
    if (LiveTarget() == 0)
        return;
    SetMoveSetFlag(false);
    // A burst under way keeps the signal raised, even if a check below ends this think early.
    if (AttackWeaponFiring(aiComp))
        SetMoveSetFlag(true);
    const uint32_t reasons = aiComp->abilityCheckReasons;
    int step = 0;
    bool skipFacing = false;
    if (!holdPosition) {
        step = MovementStep(reasons);
        if (step == 2) {
            // While moving, the attack needs an ability usable on the move and a suitable mobility
            // type or mode; an owner without a mover counts as type 5 and fails the type test.
            // Stage 2 of a retreat rules the attack out as well.
            if (!view.def || !view.def->mInitiateCheck.bCanBeUsedWhileMoving)
                return;
            const MobilityComp* mobility = FindMobilityComp(owner);
            const int mobilityType = mobility ? mobility->GetMobilityType() : 5;
            if (mobilityType != 1 && !aiComp->usesMobilityModes)
                return;
            if (backOffState == 2)
                return;
            // The movement request already decides where the AI looks, so turning here is left
            // out, and the outer cone test with it.
            skipFacing = true;
        }
    }
    if (!skipFacing) {
        // Between the inner and outer cone the AI turns and may attack in the same think; outside
        // the outer cone it only turns.
        if (reasons & kAbilityOutsideInnerCone) {
            const RenID abilityTarget = aiComp->abilityAnswers.aimsAtAbilityTarget && ShouldAimAtAbilityFuncTarget()
                                            ? aiComp->abilityAnswers.abilityTarget
                                            : 0;
            if (abilityTarget != 0)
                FaceTarget(view.Bool(kAbilityTargetPositionAttrib), abilityTarget);
            else
                FaceCurrentTarget();
            if (reasons & kAbilityOutsideOuterCone)
                return;
        }
        if (step == 1)
            return;
    }
    const AIPerception& perception = aiComp->perception;
    const float now = gEngineGameTime;
    const bool wanted = perception.IsTargetVisible() && !(reasons & kAbilityNeedsLineOfSight)
                            ? true
                            : !view.Bool(kAttackOnlyVisibleAttrib);
    // Keeps the attack going for a while after sight is lost. With an attribute of 3 and sight
    // lost at 10.0, it still holds at 12.5 and no longer at 13.0. IsTargetInAbilityRange uses the
    // same limit, so the two agree.
    const bool recent = perception.lostSight && view.Float(kAttackLostSightSecondsAttrib) > now - perception.lostSightTime;
    if ((!wanted && !recent) || (reasons & kAbilityPitchTooSteep))
        return;
    SetMoveSetFlag(true);
    // The request has been carried out, so it is cleared. The attackStarted flag below lets
    // HandleEvent react to the animation's cues.
    if (aiComp->brain)
        aiComp->brain->requestedAbility = AbilityAssetKey();
    attackStarted = true;
    if (recent)
        PlayAIVoice(owner, kVoiceShootAtLastKnownPosition);
}

// The go cue and the overlay's end are consumed even when no attack has started, but only act for
// a started one. The flag is lowered before the brain is interrupted, so a repeated end event does
// not interrupt it again.
bool AIBehaviorAttack::HandleEvent(uint32_t eventCrc)
{
    if (eventCrc == kAttackGoCue) {
        if (attackStarted)
            ContinueCombo();
        return true;
    }
    if (eventCrc == kAttackOverlayDoneEvent) {
        if (attackStarted) {
            attackStarted = false;
            if (aiComp->brain)
                aiComp->brain->Interrupt();
        }
        return true;
    }
    if (eventCrc == kSelectedAsMeleeAttacker) {
        if (!aiComp->currentAbility.IsEmpty()) {
            const AIAbilityView view(aiComp->currentAbility);
            // An ability that needs no blade makes the brain handle its stop-category event; a
            // blade ability, or none, leaves the event to the base class.
            if (!view.Bool(kAbilityNeedsBladeAttrib))
                return aiComp->brain && aiComp->brain->HandleEvent(kBrainEventStopCategory, nullptr);
        }
        return AIBehaviorBase::HandleEvent(eventCrc);
    }
    if (eventCrc == kEvadeFailed) {
        pauseTimer.Start(1.0f, gEngineGameTime);
        return true;
    }
    // The reserved point is freed first, as the AI will not get there. A firing weapon, or a
    // hidden target of an AI that is not a large mover, then consumes the event without marking
    // the target's position.
    if (eventCrc == kAIFailToFindPathEvent) {
        ReleaseCoverPoint();
        if (AttackWeaponFiring(aiComp))
            return true;
        const bool visible = aiComp->perception.IsTargetVisible();
        const RenID target = aiComp->target;
        const Vec4* at = target != 0 ? RenGetPosition(target) : nullptr;
        const AIAbilityView view(aiComp->currentAbility);
        const float now = gEngineGameTime;
        if (aiComp->largeMover) {
            if (view.def && !view.Bool(kAbilityNeedsBladeAttrib) && !visible && at)
                aiComp->perception.AddIgnoredTargetSpot(*at, now);
        } else if (!visible) {
            return true;
        }
        if (at)
            aiComp->perception.RememberUnreachable(owner, *at, kAIUnreachableSeconds, now);
        // A visible target can still be attacked by an ability usable on the move, so the failed
        // path need not reach the base class.
        if (visible && view.def && view.def->mInitiateCheck.bCanBeUsedWhileMoving)
            return true;
        return AIBehaviorBase::HandleEvent(eventCrc);
    }
    return AIBehaviorBase::HandleEvent(eventCrc);
}

// Translates the animation's cue into the overlay event, so both routes end the attack in
// HandleEvent.
bool AIBehaviorAttack::OnEventCue(uint32_t cueCrc, uint32_t)
{
    if (cueCrc != kOverlayAnimationComplete)
        return false;
    HandleEvent(kAttackOverlayDoneEvent);
    return true;
}

bool AIBehaviorAttack::IsExecutingCombo()
{
    return !comboDone && IsOutSignalRaised(owner, kOut_CanExecuteCombo);
}

// Only a summon ability can be refused: its AI spawner must have finished its timer and have room
// left. A missing manager or a spawner of another kind does not block it.
int AIBehaviorAttack::CanActivate(const AbilityAssetKey& ability, AIBehaviorData*)
{
    const AIAbilityView view(ability);
    if (!view.def || view.def->mExecution.funcAbility != ABILITYFUNC_SUMMON || !gpSpawnerManager)
        return 1;
    const SpawnerComp* spawner = gpSpawnerManager->FindComp(owner);
    if (!spawner || spawner->kind != kSpawnerAI)
        return 1;
    const auto* ai = static_cast<const AISpawnerComp*>(spawner);
    return !ai->timer.IsDone(gEngineGameTime) || ai->IsFull() ? 0 : 1;
}

bool AIBehaviorAttack::IsTargetInAbilityRange()
{
    const AIPerception& perception = aiComp->perception;
    if (perception.lostSight) {
        const AIAbilityView view(aiComp->currentAbility);
        if (view.Float(kAttackLostSightSecondsAttrib) <= gEngineGameTime - perception.lostSightTime)
            return false;
    }
    return AIBehaviorBase::IsTargetInAbilityRange();
}

void AIBehaviorAttack::SetAbilityMoveSetFlags(const AbilityAssetKey& ability)
{
    AIBehaviorBase::SetAbilityMoveSetFlags(ability);
    CountCombo(ability);
    targetInaccessible = false;
    // The retreat's timers and distances belong to one ability, so another one starts without a
    // retreat. Setting the same ability again lets a running retreat go on.
    if (!(ability == backOffAbility)) {
        backOffState = 0;
        backOffAbility = aiComp->currentAbility;
        pauseTimer.Start(0.0f, gEngineGameTime);
    }
    if (!ability.IsEmpty()) {
        const AIAbilityView view(ability);
        if (view.Bool(kAbilityNeedsBladeAttrib))
            ReleaseCoverPoint();
    }
}

void AIBehaviorAttack::Activate()
{
    targetInaccessible = false;
    backOffState = 0;
    pauseTimer.Start(0.0f, gEngineGameTime);
    ReleaseCoverPoint();
    AIBehaviorBase::Activate();
    // The brain's ability comes first, and the AI's current one serves when there is no brain.
    CountCombo(aiComp->brain ? aiComp->brain->GetCurrentAbility() : aiComp->currentAbility);
    CheckInvulnerabilityOnActivate();
}

// Drops the chain and the started flag, so cues that arrive late change nothing, and gives up the
// cover point for others to use.
void AIBehaviorAttack::Deactivate()
{
    targetInaccessible = false;
    comboLength = 0;
    comboNext = AbilityAssetKey();
    attackStarted = false;
    comboDone = false;
    ReleaseCoverPoint();
    CheckInvulnerabilityOnDeactivate();
    AIBehaviorBase::Deactivate();
}

// ---- Attack without moving ----

bool AIBehaviorAttackNoMove::IsOperatingTurret() const
{
    return aiComp->turretInUse != 0 && RenIsValid(aiComp->turretInUse);
}

void AIBehaviorAttackNoMove::Activate()
{
    AIBehaviorBase::Activate();
    StopMoving();
}

void AIBehaviorAttackNoMove::Deactivate()
{
    AIBehaviorBase::Deactivate();
    // The turret has an AI of its own, whose brain is told that its operator has stopped.
    if (IsOperatingTurret())
        if (AIComp* turret = FindAIComp(aiComp->turretInUse); turret && turret->brain)
            turret->brain->HandleEvent(kTurretOperatorInterrupt, nullptr);
}

bool AIBehaviorAttackNoMove::Validate()
{
    // An operator with uses left stays valid whatever the ability check says, since the turret
    // does the attacking.
    if (aiComp->turretInUse != 0 && aiComp->turretUses > 0)
        return true;
    if (aiComp->abilityCheckReasons & (kAbilityMissing | kAbilityInvalidTarget | kAbilityOutOfReach))
        return false;
    return aiComp->brain && !aiComp->brain->GetCurrentAbility().IsEmpty();
}

void AIBehaviorAttackNoMove::Think()
{
    // While a turret is operated, the turret events in HandleEvent drive the signal; lowering it
    // here would undo them at each think.
    if (IsOperatingTurret())
        return;
    SetMoveSetFlag(false);
    const uint32_t reasons = aiComp->abilityCheckReasons;
    if (reasons & kAbilityOutsideInnerCone) {
        FaceCurrentTarget();
        if (reasons & kAbilityOutsideOuterCone)
            return;
    }
    if (reasons & (kAbilityOutOfRange | 0x100u | kAbilityTooClose))
        return;
    SetMoveSetFlag(true);
}

bool AIBehaviorAttackNoMove::HandleEvent(uint32_t eventCrc)
{
    // Both turret events must be tested before the operating check below, which consumes the
    // remaining events and would leave the signal unchanged.
    if (eventCrc == kTurretOwnerClearedInSignal) {
        SetMoveSetFlag(false);
        return true;
    }
    if (eventCrc == kTurretOwnerSetInSignal) {
        SetMoveSetFlag(true);
        return true;
    }
    if (IsOperatingTurret())
        return true;
    return AIBehaviorBase::HandleEvent(eventCrc);
}

// ---- Channelling ----

AIBehaviorAttackChanneling::AIBehaviorAttackChanneling(AIComp& ai, const char* name) : AIBehaviorBase(ai, name)
{
    phaseTimer.Start(0.0f, gEngineGameTime);
}

void AIBehaviorAttackChanneling::Activate()
{
    AIBehaviorBase::Activate();
    channeling = vulnerable = finished = false;
    phaseTimer.Start(0.0f, gEngineGameTime);
}

void AIBehaviorAttackChanneling::Deactivate()
{
    // Think only marks the phase as finished, so the vulnerable signal is lowered here, also when
    // the behaviour is cut short.
    SetHeldInSignal(owner, kIn_IsVulnerable, false);
    AIBehaviorBase::Deactivate();
}

bool AIBehaviorAttackChanneling::HandleEvent(uint32_t eventCrc)
{
    return eventCrc == kChannelSwallowedEvent || AIBehaviorBase::HandleEvent(eventCrc);
}

bool AIBehaviorAttackChanneling::Validate() { return !(vulnerable && finished) && IsTargetAttackable(); }

// Reuses the channel's timer for the vulnerable time. Without such a time the behaviour is
// finished at once and the next Validate fails.
void AIBehaviorAttackChanneling::StartVulnerablePhase()
{
    vulnerable = true;
    const AIAbilityView view(aiComp->currentAbility);
    const float t = view.Float(kVulnerableTimeAttrib);
    if (t > 0.0f) {
        phaseTimer.Start(t, gEngineGameTime);
        SetHeldInSignal(owner, kIn_IsVulnerable, true);
    } else {
        finished = true;
    }
}

void AIBehaviorAttackChanneling::Think()
{
    const float now = gEngineGameTime;
    // Tested first because channeling stays true after the channel ends; otherwise the channel
    // branch would run again.
    if (vulnerable) {
        if (phaseTimer.IsDone(now))
            finished = true;
        return;
    }
    if (LiveTarget() == 0)
        return;
    const uint32_t reasons = aiComp->abilityCheckReasons;
    const bool visible = aiComp->perception.IsTargetVisible();
    if (channeling) {
        const CharacterComp* character = FindCharacterComp(owner);
        const float energy = character ? character->energy.GetValue() : 0.0f;
        // The channel lasts while time and energy remain, the target is visible and no blocking
        // reason is set. An owner without a character component counts as having no energy, which
        // ends it.
        if (!phaseTimer.IsDone(now) && energy > 0.0f && visible && !(reasons & (kAbilityOutOfRange | 0x2900u))) {
            if (reasons & kAbilityOutsideInnerCone)
                FaceCurrentTarget();
            else
                StopMoving();
            return;
        }
        SetMoveSetFlag(false);
        StopMoving();
        StartVulnerablePhase();
        return;
    }
    const AIAbilityView view(aiComp->currentAbility);
    if ((!visible && view.Bool(kAttackOnlyVisibleAttrib)) || (reasons & kAbilityOutOfRange) || (reasons & kNotMoveReasons)) {
        Vec4 aim;
        if (const Ren* target = RenGetRecord(aiComp->target)) {
            RenGetAimPosition(target, aim, RenGetRecord(owner), nullptr);
            MoveTo(aim, 0.0f, false);
        }
        return;
    }
    StopMoving();
    if (reasons & kAbilityOutsideInnerCone) {
        FaceCurrentTarget();
        if (reasons & kAbilityOutsideOuterCone)
            return;
    }
    // A target that is too close gets no channel: the behaviour goes straight to the vulnerable
    // phase.
    if (reasons & kAbilityTooClose) {
        StartVulnerablePhase();
        return;
    }
    channeling = true;
    SetMoveSetFlag(true);
    const float low = view.Float(kChannelLowAttrib), high = view.Float(kChannelHighAttrib);
    // A random length between the two attributes: a low of 2, a high of 5 and a draw of 0.5 give
    // 3.5 seconds.
    phaseTimer.Start(low + RandomDraw() * (high - low), now);
}

} // namespace Morvek
