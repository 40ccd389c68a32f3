/*
 * Carries out script orders by resolving a RenID to its AIComp, then to that comp's brain, and
 * down-casting to the boss brain where the ability queue is concerned. An id that fails a step the
 * call needs gets a neutral answer or has no effect. Orders that name a target first swap it
 * through the perception, then hand the brain a scripted behaviour or an event. The handler holds
 * no state of its own: what an order leaves behind lives in the AI's brain, perception and script
 * settings.
 */
#include "game/ai/AIScriptOperations.h"

#include "game/ai/AIBossBrain.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/powers/AbilityExecution.h"

#include "engine/base/EngineTime.h"
#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

namespace Morvek {

namespace {

AIComp* OperatedAI(RenID ren)
{
    // Zero, an invalid id or an absent manager all end as null, so callers have a single pointer
    // to test.
    return ren != 0 && RenIsValid(ren) && gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr;
}

AIBrain* OperatedBrain(RenID ren)
{
    AIComp* ai = OperatedAI(ren);
    return ai ? ai->brain : nullptr;
}

// dynamic_cast of a null pointer gives null, so a missing AI, a missing brain and a brain of
// another type look alike to the queue methods.
AIBossBrain* OperatedBoss(RenID ren) { return dynamic_cast<AIBossBrain*>(OperatedBrain(ren)); }

// Unlock, no target, the new one, locked: the old target's attacker notice
// goes and the new one's comes even when the script names the same target.
bool GiveScriptTarget(AIComp& ai, RenID target)
{
    ai.perception.UnlockTarget(Now());
    ai.perception.SetTarget(ai, 0);
    // The old target has already been dropped here: a zero or invalid id returns false and leaves
    // the AI unlocked and without a target.
    if (target == 0 || !RenIsValid(target))
        return false;
    ai.perception.SetTarget(ai, target);
    ai.perception.LockTarget();
    return true;
}

// Callers may pass a lookup's result unchecked, since a null ai or a missing brain returns false.
bool StartScripted(AIComp* ai, int behaviorType, int priority, const AIBehaviorData* data = nullptr)
{
    if (!ai || !ai->brain)
        return false;
    ai->brain->SetScriptBehavior(behaviorType, 0.0f, AbilityAssetKey(), priority, data);
    return true;
}

} // namespace

AIScriptOperations& GetAIScriptOperations()
{
    // A function-local static is constructed on the first call, so the handler does not depend on
    // the order in which files initialise their globals.
    static AIScriptOperations operations;
    return operations;
}

void AIScriptOperations::MakeAware(RenID ren, RenID of)
{
    AIComp* ai = OperatedAI(ren);
    if (ai && of != 0 && RenIsValid(of))
        ai->perception.Alert(*ai, of);
}

void AIScriptOperations::SwitchBrain(RenID ren, int kind)
{
    if (AIBrain* brain = OperatedBrain(ren))
        brain->SetBrainType(kind);
}

void AIScriptOperations::RestoreOriginalBrain(RenID ren)
{
    if (AIBrain* brain = OperatedBrain(ren))
        brain->RestoreOriginalBrain();
}

void AIScriptOperations::Agitate(RenID ren, RenID agitator, const VintraMath::Vec4& position)
{
    if (AIBrain* brain = OperatedBrain(ren))
        brain->Agitate(agitator, position);
}

void AIScriptOperations::Interrupt(RenID ren)
{
    if (AIBrain* brain = OperatedBrain(ren))
        brain->InterruptBrain();
}

bool AIScriptOperations::IsBrainReady(RenID ren, int priority)
{
    AIBrain* brain = OperatedBrain(ren);
    return brain && brain->CanInterruptBehavior(priority);
}

bool AIScriptOperations::IsPlayingUninterruptibleAnimation(RenID ren)
{
    AIBrain* brain = OperatedBrain(ren);
    return brain && brain->IsBrainBlockedByAnimation();
}

bool AIScriptOperations::IsImpaired(RenID ren)
{
    AIBrain* brain = OperatedBrain(ren);
    if (!brain)
        return false;
    // Both checks run before they are combined, so IsBehaviorBlocked is called even when an
    // animation already blocks the brain; a single || expression would skip it.
    const bool byAnimation = brain->IsBrainBlockedByAnimation();
    const bool behaviorBlocked = brain->IsBehaviorBlocked();
    return byAnimation || behaviorBlocked;
}

bool AIScriptOperations::CanExecuteAbility(RenID ren, RenID target, const AbilityAssetKey& ability, uint32_t reasonMask)
{
    AIComp* ai = OperatedAI(ren);
    if (!ai || ability.IsEmpty())
        return false;
    // The check takes the mask by address, so it works on a local copy; anything it writes there
    // is dropped and the script learns only yes or no.
    uint32_t reasons = reasonMask;
    return Morvek::CanExecuteAbility(ren, target, ability, &reasons, ai->perception.IsTargetVisible(), nullptr, nullptr);
}

bool AIScriptOperations::ApplySimplePick(RenID ren, const AbilityAssetKey& ability, uint32_t)
{
    AIBrain* brain = OperatedBrain(ren);
    if (!brain || ability.IsEmpty())
        return false;
    // True means only that the ability was handed to the brain at kAIBrainPickPriority, not that
    // it has started.
    brain->ApplyAbility(ability, true, kAIBrainPickPriority, nullptr);
    return true;
}

bool AIScriptOperations::IsBlockableAttackIncoming(RenID ren)
{
    const AIComp* ai = OperatedAI(ren);
    return ai && ai->IsBlockableAttackDetected();
}

void AIScriptOperations::LockTarget(RenID ren, RenID target)
{
    AIComp* ai = OperatedAI(ren);
    if (!ai)
        return;
    if (target == 0) {
        ai->perception.UnlockTarget(Now());
        return;
    }
    // Unlike GiveScriptTarget, this tests the new id before changing anything, so an invalid
    // target leaves the present target and its lock as they were.
    if (!RenIsValid(target))
        return;
    ai->perception.SetTarget(*ai, 0);
    ai->perception.SetTarget(*ai, target);
    ai->perception.LockTarget();
}

bool AIScriptOperations::MakeJumpTo(RenID ren, const VintraMath::Vec4& position)
{
    AIComp* ai = OperatedAI(ren);
    return ai && ai->MakeJumpTo(position);
}

bool AIScriptOperations::UseCover(RenID ren, RenID cover, float breakout, bool ambush, const char*)
{
    AIComp* ai = OperatedAI(ren);
    // ambush only selects which behaviour type RequestCoverBehavior looks for in the brain's
    // ability list; the cover point and breakout distance are treated alike for both.
    return ai && ai->RequestCoverBehavior(cover, breakout, ambush ? eBehaviorAmbush : eBehaviorUseCover);
}

bool AIScriptOperations::IsAbilityPossible(RenID ren, const AbilityAssetKey& ability)
{
    return OperatedAI(ren) && AIConfirmAbilityPossible(ren, ability);
}

RenID AIScriptOperations::FindObjectToThrow(RenID ren)
{
    const AIComp* ai = OperatedAI(ren);
    // 1.5707964 is 90 degrees in radians; FindObjectToThrow hands its cosine, about 0, to the
    // targeting pyramid for both angles.
    return ai ? ai->FindObjectToThrow(3, 4, 1.0f, 26.0f, 1.5707964f, 1.5707964f) : 0;
}

void AIScriptOperations::BreakGrip(RenID ren)
{
    if (AIComp* ai = OperatedAI(ren))
        ai->VurorBreakGrip();
}

void AIScriptOperations::SetInvincible(RenID ren, bool on, uint32_t reasonCrc)
{
    if (AIComp* ai = OperatedAI(ren))
        ai->SetInvulnerable(kAIInvulnerableScript, on, reasonCrc);
}

} // namespace Morvek

namespace Morvek {

// ---- Orders ----

bool AIScriptOperations::MakeMoveTo(RenID ren, const VintraMath::Vec4& position, bool firing, bool untilTargetAcquired,
                                    bool walking, const char*)
{
    AIComp* ai = OperatedAI(ren);
    if (!ai || !ai->brain)
        return false;
    AIBrain& brain = *ai->brain;
    brain.SetBrainType(eBrainScript);
    brain.thinkTimer.Start(0.0f, Now());
    // Reset before the new destination and flag go in, since a later reset could wipe them. Below,
    // kWalking is only set and never cleared, so without the reset an earlier walking order could
    // carry over.
    brain.ResetScriptRequest();
    brain.script.destination = position;
    // The destination is kept twice, in the brain's request and in the AI's script settings that
    // serve the movement behaviours; both must change together.
    ai->script.scriptedMoveTarget = position;
    if (walking)
        brain.script.flags |= AIBrain::ScriptRequest::kWalking;
    // The type is written straight into the brain, not through StartScripted, so no priority goes
    // with it. firing is tested first and wins when both flags are true.
    brain.scriptBehaviorType = firing               ? eBehaviorMovePositionFiring
                               : untilTargetAcquired ? eBehaviorMovePositionUntilTargetAcquired
                                                     : eBehaviorMovePosition;
    return true;
}

bool AIScriptOperations::HoldPosition(RenID ren, float breakout, const char*)
{
    AIComp* ai = OperatedAI(ren);
    if (!StartScripted(ai, eBehaviorHoldAndAttack, kAIPriorityScript))
        return false;
    // StartScripted returning true also proves that ai and its brain are not null, so this write
    // needs no test of its own.
    ai->brain->script.breakoutDistance = breakout;
    return true;
}

bool AIScriptOperations::HoldAndAttack(RenID ren, RenID target, float breakout, const char*)
{
    AIComp* ai = OperatedAI(ren);
    // The tests run left to right, so the target is set and locked before the behaviour starts.
    // Without a brain the call returns false, but the target has already changed.
    if (!ai || !GiveScriptTarget(*ai, target) || !StartScripted(ai, eBehaviorHoldAndAttack, kAIPriorityScript))
        return false;
    ai->brain->script.breakoutDistance = breakout;
    return true;
}

bool AIScriptOperations::FaceTarget(RenID ren, RenID target, const char*)
{
    AIComp* ai = OperatedAI(ren);
    return ai && GiveScriptTarget(*ai, target) && StartScripted(ai, eBehaviorFaceTarget, kAIPriorityScript);
}

bool AIScriptOperations::FaceDirection(RenID ren, const VintraMath::Vec4& direction, const char*)
{
    // The direction travels in points[0], and kind tells the reader of the record what it holds.
    // The record lives in this stack frame and ceases to exist when the call returns.
    AIBehaviorData data;
    data.kind = kBehaviorDataFaceDirection;
    data.points[0] = direction;
    return StartScripted(OperatedAI(ren), eBehaviorFaceDirection, kAIPriorityScript, &data);
}

bool AIScriptOperations::AttackTarget(RenID ren, RenID target, const char*)
{
    AIComp* ai = OperatedAI(ren);
    if (!ai || !GiveScriptTarget(*ai, target))
        return false;
    // No scripted behaviour is set here: the brain is told by an event, and its own handling
    // decides what follows. Without a brain the order still counts as taken, because the target
    // was accepted.
    if (ai->brain)
        ai->brain->HandleEvent(kBrainEventAttackOrder, nullptr);
    return true;
}

bool AIScriptOperations::Idle(RenID ren, const char*)
{
    return StartScripted(OperatedAI(ren), eBehaviorIdle, kAIPriorityScriptIdle);
}

bool AIScriptOperations::TargetPractice(RenID ren, const AbilityAssetKey& ability, uint32_t weaponName, const char*)
{
    return AIComp::UseAbilityOnTarget(ren, ability, weaponName);
}

bool AIScriptOperations::RestoreAI(RenID ren)
{
    AIComp* ai = OperatedAI(ren);
    if (!ai)
        return false;
    if (ai->brain)
        ai->brain->RestoreOriginalBrain();
    ai->perception.UnlockTarget(Now());
    ai->SetBrainDisabled(0);
    // The event comes last, once the brain has been restored, the target lock released and the
    // disabling reset, so its handler sees the AI in that state.
    if (ai->brain)
        ai->brain->HandleEvent(kBrainEventRestoreAI, nullptr);
    return true;
}

void AIScriptOperations::Escort(RenID ren, RenID escortee, const AIEscortParams& params)
{
    AIBrain* brain = OperatedBrain(ren);
    // The distances in params are passed on as they are, already squared: a followDistanceSq of 25
    // means 5 units.
    if (brain && escortee != 0 && RenIsValid(escortee))
        brain->StartEscort(escortee, params);
}

bool AIScriptOperations::StartScriptedAnimation(RenID ren, uint32_t chore, uint32_t block, bool, const char*)
{
    AIComp* ai = OperatedAI(ren);
    if (!ai || !ai->brain || chore == 0 || block == 0)
        return false;
    AIBrain& brain = *ai->brain;
    brain.SetBrainType(eBrainScript);
    brain.thinkTimer.Start(0.0f, Now());
    brain.script.chore = chore;
    brain.script.block = block;
    // The chore and block are stored before this held input is raised, because the move set
    // answers it with the signal on which the brain plays them.
    if (EventComp* events = EventsOf(ren))
        events->SetEvent(kIn_ScriptAnimation, true, EventComp::kHeld);
    return true;
}

// ---- The boss brain's queue ----

bool AIScriptOperations::QueueAbility(RenID ren, AIQueueOp op, const AIAbilityRequest& r)
{
    AIBossBrain* boss = OperatedBoss(ren);
    if (!boss || r.ability.IsEmpty())
        return false;
    // The fields that count depend on op. kRequest and kForce read r.data; the other three read
    // r.duration and r.dataHandle instead. r.probability and r.prerequisite matter only to
    // kRequestWithProbability, r.allMustBeValid only to kAppendToProbability.
    switch (op) {
    case AIQueueOp::kRequest:
        return boss->RequestAbilityChange(r.ability, false, r.priority, r.data, r.requestId);
    case AIQueueOp::kForce:
        return boss->VurorAbilityChange(r.ability, false, r.priority, r.data, r.requestId);
    case AIQueueOp::kRequestWithProbability:
        return boss->RequestAbilityChangeWithProbability(r.probability, r.ability, r.duration, r.dataHandle,
                                                         r.priority, r.requestId, r.prerequisite);
    case AIQueueOp::kAppendSequence:
        return boss->AppendAbilitySequence(r.ability, r.duration, r.dataHandle, r.priority, r.requestId);
    case AIQueueOp::kAppendToProbability:
        return boss->AppendSeqToProbAbility(r.ability, r.duration, r.dataHandle, r.priority, r.requestId,
                                            r.allMustBeValid);
    }
    // Each enumerator returns from the switch, so only a value cast from outside the enum gets
    // here.
    return false;
}

int AIScriptOperations::EvaluateProbabilityQueue(RenID ren)
{
    AIBossBrain* boss = OperatedBoss(ren);
    return boss ? boss->EvaluateProbabilityAbilityQueue() : kBossNoRequest;
}

void AIScriptOperations::SetQueueName(RenID ren, const char* name)
{
    // The queue is given the CRC of the name rather than the text, so the string has to live only
    // for this call.
    if (AIBossBrain* boss = OperatedBoss(ren))
        boss->SetProbabilityQueueName(NameCrc(name));
}

void AIScriptOperations::SetLastAbilityScaleFactor(RenID ren, float factor)
{
    if (AIBossBrain* boss = OperatedBoss(ren))
        boss->lastAbilityScale = factor;
}

void AIScriptOperations::SetAbilityTimeLimit(RenID ren, float end, float start, float)
{
    if (AIBossBrain* boss = OperatedBoss(ren)) {
        // Both times are stored as given, with no Now() added, so a caller that has a duration
        // must turn it into an end time first. In the parameter list end comes before start.
        boss->stepTimer.startTime = start;
        boss->stepTimer.endTime = end;
        boss->stepTimer.pauseTime = -1.0f;
    }
}

} // namespace Morvek
