/*
 * A brain for bosses that runs abilities on request, in timed sequences or by weighted draw, and
 * reports their progress as messages to its own ren. Requests apply an ability and remember a
 * request id, which Notify attaches to the messages; when a step's timer runs out, Think calls
 * Interrupt, which ends the running behaviour and starts the next queued step. The weighted queue
 * is filled entry by entry, then evaluated once, and the winner's follow-ups move into the
 * sequence. Queued entries own their copies of behaviour data in a shared pool, so each path that
 * discards an entry has to release its handle.
 */
#include "game/ai/AIBossBrain.h"

#include "game/ai/AIBehavior.h"
#include "game/ai/AIComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/ai/AILookups.h"
#include "game/powers/AbilityExecution.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cstdlib>

namespace Morvek {

namespace {

// Raised by the constructor and lowered by the destructor; the constructor uses it to decide
// whether the shared data pool may be cleared.
int gLiveBossBrains = 0;

const uint32_t kBehaviorBegin = NameCrc("BehaviorBegin");
const uint32_t kBehaviorEnd = NameCrc("BehaviorEnd");
const uint32_t kBehaviorGetInterrupt = NameCrc("BehaviorGetInterrupt");
const uint32_t kBehaviorJustTerminate = NameCrc("BehaviorJustTerminate");
const uint32_t kVurizizeEnd = NameCrc("VurizizeEnd");
const uint32_t kBlockedByVurizize = NameCrc("BehaviorGetBlockedByVurizize");
const uint32_t kGetGrippedBegin = NameCrc("AIGetGrippedBegin");

void SetBossGuard(AIComp* ai, bool on)
{
    if (ai)
        ai->guarding = on;
}

} // namespace

// The events that go out as messages with a request id. An event missing from this table is still
// handled by the brain but does not reach listeners that way.
bool IsAIBossNotifyEvent(uint32_t eventCrc)
{
    static const uint32_t kEvents[] = {
        NameCrc("BehaviorBegin"),        NameCrc("BehaviorEnd"),
        NameCrc("BehaviorGetInterrupt"), NameCrc("VurizizeBegin"),
        NameCrc("VurizizeEnd"),          NameCrc("BlockedAnAttack"),
        NameCrc("CounteredAnAttack"),    NameCrc("MiniGameBehavior_MiniGameWin"),
        NameCrc("MiniGameBehavior_MiniGameFail"), NameCrc("BehaviorMoveToSite_Failed")};
    return std::find(std::begin(kEvents), std::end(kEvents), eventCrc) != std::end(kEvents);
}

AIBossBrain::AIBossBrain(RenID ren, int type) : AIBrain(ren, type)
{
    const float now = Now();
    stepTimer.Start(0.0f, now);
    guardOnTimer.Start(0.0f, now);
    guardOffTimer.Start(0.0f, now);
    // The shared table of behaviour data starts empty for the first boss of
    // a fight; a boss made while another lives leaves the first one's queued
    // data and the handles scripts hold alone.
    if (gLiveBossBrains == 0)
        GetAIBehaviorDataPool().Clear();
    ++gLiveBossBrains;
}

AIBossBrain::~AIBossBrain()
{
    --gLiveBossBrains;
    ClearSequence();
    ClearProbabilityQueue();
}

int AIBossBrain::LiveCount() { return gLiveBossBrains; }

// The base class's readiness test applies to eBrainBoss alone; a brain of another type built on
// this class thinks whenever it is asked.
bool AIBossBrain::IsReadyToThink() { return type == eBrainBoss ? AIBrain::IsReadyToThink() : true; }

void AIBossBrain::PauseStepTimer()
{
    const float now = Now();
    stepTimer.pauseTime = now;
}

// A duration of zero or less leaves the timer as PauseStepTimer left it, so such a step has no
// time limit of its own and lasts until something else interrupts it.
void AIBossBrain::StartStep(float duration)
{
    if (duration > 0.0f)
        stepTimer.Start(duration, Now());
}

// Goes over the whole array and not just the used part. The index returns to -1 so that the next
// advance in Interrupt lands on entry 0.
void AIBossBrain::ClearSequence()
{
    AIBehaviorDataPool& pool = GetAIBehaviorDataPool();
    for (SequenceEntry& entry : sequence) {
        pool.Release(entry.dataHandle);
        entry = SequenceEntry();
    }
    sequenceIndex = -1;
    sequenceCount = 0;
}

// Follow-ups own data handles of their own, so they are released before the entry is overwritten.
void AIBossBrain::ClearProbabilityQueue()
{
    AIBehaviorDataPool& pool = GetAIBehaviorDataPool();
    for (ProbabilityEntry& entry : probabilityEntries) {
        pool.Release(entry.dataHandle);
        for (SequenceEntry& follow : entry.followUps)
            pool.Release(follow.dataHandle);
        entry = ProbabilityEntry();
    }
    probabilityCount = 0;
    probabilityTotal = 0.0f;
    validCount = 0;
}

void AIBossBrain::Reset()
{
    // Sent while the old request id is still in place, since the message carries it; the id is
    // cleared further down.
    HandleEvent(kBehaviorGetInterrupt, nullptr);
    PauseStepTimer();
    currentRequestId = kBossNoRequest;
    ClearSequence();
    AIBrain::Reset();
    HandleEvent(kBehaviorJustTerminate, nullptr);
}

// Ends the current step and moves on to the next. In a sequence of three the index goes from -1 to
// 0, 1 and 2 on successive calls, and the fourth call clears the sequence. The end event goes out
// first, under the id of the request that is ending.
void AIBossBrain::Interrupt()
{
    HandleEvent(kBehaviorEnd, nullptr);
    AIBrain::Reset();
    if (aiComp)
        aiComp->behaviors.StopBehavior(aiComp->behaviors.currentType);
    HandleEvent(kBehaviorJustTerminate, nullptr);
    PauseStepTimer();
    currentRequestId = kBossNoRequest;
    if (sequenceCount < 1) {
        sequenceIndex = -1;
        sequenceCount = 0;
    } else if (sequenceIndex < sequenceCount - 1) {
        ++sequenceIndex;
        const SequenceEntry& entry = sequence[sequenceIndex];
        // The entry keeps its data handle until ClearSequence, so the data stays in the pool while
        // the step runs.
        ApplyAbility(entry.ability, false, entry.priority, GetAIBehaviorDataPool().Get(entry.dataHandle));
        StartStep(entry.duration);
        // Set before the begin event, so that the message names the new step.
        currentRequestId = entry.requestId;
        HandleEvent(kBehaviorBegin, nullptr);
    } else {
        ClearSequence();
    }
    // Entries still waiting for a draw were checked against the situation before the interruption,
    // so they are dropped too.
    ClearProbabilityQueue();
}

int AIBossBrain::Think()
{
    const float now = Now();
    // Guard states: 0 is down, 1 waits to raise it, 2 is up, 3 waits to lower it. The delays come
    // from the ren's attributes when HandleEvent starts the timers.
    if (guardState == 1 && guardOnTimer.IsDone(now)) {
        SetBossGuard(aiComp, true);
        guardState = 2;
    } else if (guardState == 3 && guardOffTimer.IsDone(now)) {
        SetBossGuard(aiComp, false);
        guardState = 0;
    }
    // Checked before the base class thinks, so that it already works with the next step's ability.
    if (stepTimer.IsDone(now))
        Interrupt();
    return AIBrain::Think();
}

void AIBossBrain::Notify(uint32_t eventCrc, const void* data)
{
    if (!gpGameMessageMgr)
        return;
    if (IsAIBossNotifyEvent(eventCrc)) {
        gpGameMessageMgr->SendMessage(MsgNotifyAIMsg(eventCrc, currentRequestId), renID, renID);
    } else if (eventCrc == kBossProjectileHitEvent && data != nullptr) {
        // The event code promises the type behind the pointer: whoever raises
        // kBossProjectileHitEvent must pass a ProjectileHit.
        const ProjectileHit& hit = *static_cast<const ProjectileHit*>(data);
        gpGameMessageMgr->SendMessage(MsgNotifyAIProjectileHitMsg(hit.hitObject, hit.projectileType), renID, renID);
    }
}

bool AIBossBrain::HandleEvent(uint32_t eventCrc, const void* data)
{
    // Swallowed while a multi-animation attack is already running, so neither listeners nor the
    // base class see it.
    if (eventCrc == kBossMultiAttackEvent && IsOutSignalRaised(renID, kOut_MultiAnimationAttack))
        return true;
    const bool guards = RenAttribGetBoolean(renID, kBossGuardAttrib);
    if (eventCrc == kVurizizeEnd) {
        if (guards) {
            guardOffTimer.Start(RenAttribGetFloat(renID, kBossGuardOffDelayAttrib), Now());
            // Replaces any earlier guard state, so a raise that was still pending is cancelled.
            guardState = 3;
        }
        Notify(eventCrc, data);
        return AIBrain::HandleEvent(eventCrc, data);
    }
    if (eventCrc == kBlockedByVurizize) {
        if (guards) {
            // A gripped boss loses its guard at once, without the delay that applies elsewhere.
            if (IsOutSignalRaised(renID, kOut_IsVurorGripped)) {
                if (guardState != 0) {
                    SetBossGuard(aiComp, false);
                    guardState = 0;
                }
            } else if (guardState == 0 || guardState == 3) {
                guardOnTimer.Start(RenAttribGetFloat(renID, kBossGuardOnDelayAttrib), Now());
                guardState = 1;
            }
        }
        return AIBrain::HandleEvent(eventCrc, data);
    }
    // Internal steps: they go to the base class without a message.
    if (eventCrc == kGetGrippedBegin || eventCrc == kBehaviorJustTerminate)
        return AIBrain::HandleEvent(eventCrc, data);
    Notify(eventCrc, data);
    return AIBrain::HandleEvent(eventCrc, data);
}

bool AIBossBrain::RequestAbilityChange(const AbilityAssetKey& ability, bool forced, int newPriority,
                                       const AIBehaviorData* data, int requestId)
{
    // A refusal comes before any event or change, so the running ability and its request id stay
    // as they are.
    if (!CanInterruptBehavior(newPriority))
        return false;
    HandleEvent(kBossRequestEvent, nullptr);
    ApplyAbility(ability, forced, newPriority, data);
    // Holds off the next think by 5 s plus a small random part that scales with frame time. At
    // 1/30 s per frame, a draw of 0.5 gives about 5.17 s.
    thinkTimer.Start(5.0f + 10.0f * gEngineFrameTime * RandomDraw(), Now());
    currentRequestId = requestId;
    HandleEvent(kBehaviorBegin, nullptr);
    return true;
}

// The same steps as RequestAbilityChange without the priority test, so it cannot be refused.
bool AIBossBrain::VurorAbilityChange(const AbilityAssetKey& ability, bool forced, int newPriority,
                                     const AIBehaviorData* data, int requestId)
{
    HandleEvent(kBossForceEvent, nullptr);
    ApplyAbility(ability, forced, newPriority, data);
    thinkTimer.Start(5.0f + 10.0f * gEngineFrameTime * RandomDraw(), Now());
    currentRequestId = requestId;
    HandleEvent(kBehaviorBegin, nullptr);
    return true;
}

// Queues a step without starting it; Interrupt is what gets to it. The data is copied, so the
// caller keeps its own handle and remains responsible for it.
bool AIBossBrain::AppendAbilitySequence(const AbilityAssetKey& ability, float duration, int dataHandle,
                                        int newPriority, int requestId)
{
    if (sequenceCount >= kSequenceEntries)
        return false;
    SequenceEntry& entry = sequence[sequenceCount++];
    entry.ability = ability;
    entry.duration = duration;
    entry.dataHandle = GetAIBehaviorDataPool().Copy(dataHandle);
    entry.priority = newPriority;
    entry.requestId = requestId;
    return true;
}

// An entry that cannot run is still queued, with a weight of 0, so that a following
// AppendSeqToProbAbility attaches to it and not to the entry before. Weights are relative and need
// not add up to 1.
bool AIBossBrain::RequestAbilityChangeWithProbability(float probability, const AbilityAssetKey& ability,
                                                      float duration, int dataHandle, int newPriority, int requestId,
                                                      int prerequisite)
{
    if (probabilityCount >= kProbabilityEntries)
        return false;
    ProbabilityEntry& entry = probabilityEntries[probabilityCount];
    entry = ProbabilityEntry();
    entry.ability = ability;
    entry.probability = entry.baseProbability = probability;
    entry.priority = newPriority;
    entry.duration = duration;
    entry.requestId = requestId;
    // Makes an immediate repeat less or more likely by the scale: with 0.5, a weight of 4 becomes
    // 2.
    if (!lastAbility.IsEmpty() && lastAbility == ability)
        entry.probability *= lastAbilityScale;
    // This value skips the execution check and takes the ability as possible.
    if (prerequisite == -2) {
        entry.canExecute = true;
    } else {
        entry.checkMask = kAbilityCheckMaskPick;
        uint32_t reasons = entry.checkMask;
        const RenID target = aiComp ? aiComp->target : 0;
        entry.canExecute = CanExecuteAbility(renID, target, ability, &reasons, true, nullptr, nullptr);
        if (!entry.canExecute)
            entry.probability = 0.0f;
    }
    entry.canInterrupt = CanInterruptBehavior(newPriority);
    if (entry.canExecute) {
        if (!entry.canInterrupt)
            entry.probability = 0.0f;
        else if (entry.probability > 0.0f)
            ++validCount;
    }
    entry.dataHandle = GetAIBehaviorDataPool().Copy(dataHandle);
    probabilityTotal += entry.probability;
    ++probabilityCount;
    return true;
}

bool AIBossBrain::AppendSeqToProbAbility(const AbilityAssetKey& ability, float duration, int dataHandle,
                                         int newPriority, int requestId, bool allMustBeValid)
{
    if (probabilityCount < 1)
        return false;
    ProbabilityEntry& entry = probabilityEntries[probabilityCount - 1];
    if (entry.followUpCount >= kFollowUps)
        return false;
    // With allMustBeValid, one follow-up that cannot run rules out the whole entry. Its weight
    // leaves the total and it leaves the valid count; testing for a weight other than 0 keeps that
    // from happening twice.
    if (allMustBeValid && entry.probability != 0.0f) {
        uint32_t reasons = kAbilityCheckMaskPick;
        const RenID target = aiComp ? aiComp->target : 0;
        if (!CanExecuteAbility(renID, target, ability, &reasons, true, nullptr, nullptr)) {
            probabilityTotal -= entry.probability;
            entry.probability = 0.0f;
            --validCount;
            return false;
        }
    }
    SequenceEntry& follow = entry.followUps[entry.followUpCount++];
    follow.ability = ability;
    follow.duration = duration;
    follow.dataHandle = GetAIBehaviorDataPool().Copy(dataHandle);
    follow.priority = newPriority;
    follow.requestId = requestId;
    return true;
}

// Draws one entry in proportion to its weight and requests it. With weights 2, 0 and 3 and a draw
// of 0.5, the roll is 2.5; the running sums are 2, 2 and 5, so the third entry wins. The queue is
// emptied whatever the outcome.
int AIBossBrain::EvaluateProbabilityAbilityQueue()
{
    if (validCount == 0) {
        ClearProbabilityQueue();
        return kBossNoRequest;
    }
    const float roll = probabilityTotal * RandomDraw();
    float sum = 0.0f;
    int chosen = -1;
    for (int i = 0; i < probabilityCount; ++i) {
        sum += probabilityEntries[i].probability;
        // The weight test keeps a roll of exactly 0 from choosing an impossible first entry.
        if (probabilityEntries[i].probability > 0.0f && roll <= sum) {
            chosen = i;
            break;
        }
    }
    // Rounding in the total can leave the roll just above the last sum, in which case no entry is
    // chosen.
    if (chosen < 0) {
        ClearProbabilityQueue();
        InterruptBrain();
        return kBossNoRequest;
    }
    // The chosen entry leaves the queue before the request: the request's
    // own interrupt must not free what the sequence is about to take.
    ProbabilityEntry picked = probabilityEntries[chosen];
    probabilityEntries[chosen].dataHandle = AIBehaviorDataPool::kNone;
    for (SequenceEntry& follow : probabilityEntries[chosen].followUps)
        follow.dataHandle = AIBehaviorDataPool::kNone;
    AIBehaviorDataPool& pool = GetAIBehaviorDataPool();
    if (RequestAbilityChange(picked.ability, false, picked.priority, pool.Get(picked.dataHandle), picked.requestId)) {
        // Ownership of the handles passes to the sequence, behind any steps already queued there.
        // What does not fit is released here, as nothing else refers to it any more.
        for (int i = 0; i < picked.followUpCount; ++i) {
            if (sequenceCount < kSequenceEntries)
                sequence[sequenceCount++] = picked.followUps[i];
            else
                pool.Release(picked.followUps[i].dataHandle);
        }
        StartStep(picked.duration);
        // Remembered so that the next round of requests can scale its weight.
        lastAbility = picked.ability;
        ClearProbabilityQueue();
    } else {
        currentRequestId = kBossNoRequest;
        for (int i = 0; i < picked.followUpCount; ++i)
            pool.Release(picked.followUps[i].dataHandle);
        ClearProbabilityQueue();
        // A refused request also discards steps queued earlier, so that they do not start later
        // without the ability they were meant to follow.
        ClearSequence();
    }
    // Held until now because the request was given a pointer into the pool.
    pool.Release(picked.dataHandle);
    return currentRequestId;
}

} // namespace Morvek
