/*
 * Runs an AI's decisions, from a timer-gated think through a weighted ability pick to a behaviour
 * on the AI component, and sees its body off after death. IsReadyToThink is the gate; Think then
 * asks PrepareThink whether anything blocks the AI, gives cover abilities a first chance, and lets
 * Decide pick and apply by brain type. The ability cache is shared by picking, readiness and cover
 * checks and is filled from the current mind state's list, so a change of mind state must rebuild
 * it. Events go to the script first, then to the running behaviour, and last to the brain itself.
 * A lower priority number is the stronger one throughout.
 */
#include "game/ai/AIBrain.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "game/ai/AIBehavior.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/camera/GameCamera.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetManager.h"
#include "game/player/PlayerManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/AbilityTargeting.h"
#include "game/schemas/AIAbilitiesSchema.h"

#include "engine/base/EngineAccess.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/entity/RenAttribs.h"
#include "fx/effects/VfxManager.h"
#include "physics/MorvekPhysicsCharacter.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace Morvek {

namespace {

// Must stay in ascending order, since IsAIBrainInterruptEvent searches it by halves. A value added
// out of order could be missed, or hide others.
constexpr uint32_t kBrainInterruptEvents[] = {
    0x00241822, 0x05DE891C, 0x0EEAED5D, 0x1728AC73, 0x18BB2CFC, 0x18FCAA68, 0x19EB8493, 0x1F2C6201, 0x21B98AF2,
    0x2B1D4B8B, 0x2E44C3D4, 0x2E44E77E, 0x31927CBC, 0x32270775, 0x43E081C3, 0x46EA6211, 0x5022A932, 0x6236A550,
    0x6695E7E8, 0x6B38E3AF, 0x6B4B0D66, 0x6C143554, 0x74DB0576, 0x76319B1D, 0x77951C97, 0x8E897929, 0x9525A5DB,
    0xA9E45431, 0xAD18F34E, 0xD11D7B9A, 0xF7ECD6DD, 0xF8991751, 0xFB30E019, 0xFC51424E};

const MoveSetComp* BrainMoveSet(RenID ren)
{
    return gpMoveSetManager ? gpMoveSetManager->GetMoveSetStateMachine(ren) : nullptr;
}

bool BrainOut(const MoveSetComp* moveSet, int signal)
{
    return moveSet && TestSignal(moveSet->Layer(0).outSignals, signal);
}

// A Ren without a move set reads as having the signal off. Code that negates the answer, as the
// unsupported row in IsBehaviorBlocked does, must therefore rule out a null move set first.
bool BrainIn(const MoveSetComp* moveSet, int signal)
{
    return moveSet && TestSignal(moveSet->Layer(0).inSignals, signal);
}

bool BrainDrivenByBehavior(RenID ren)
{
    const AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
    return animation && animation->IsBehaviorActiveAndDriving();
}

// A live target with a place in the world.
const VintraMath::Vec4* LiveTargetPosition(RenID target)
{
    return target != 0 && RenIsValid(target) ? RenGetPosition(target) : nullptr;
}

// Squared distance from the AI to its live target; false without one.
bool TargetDistanceSq(const AIComp* ai, float& out)
{
    if (!ai)
        return false;
    const VintraMath::Vec4* target = LiveTargetPosition(ai->target);
    const VintraMath::Vec4* own = RenGetPosition(ai->renID);
    if (!target || !own)
        return false;
    out = DistanceSq3(*own, *target);
    return true;
}

// Works on squares to spare a root. The minimum is exclusive and the maximum inclusive: with 5 and
// 10 the squared distance must lie above 25 and up to 100, so a target at exactly 5 fails and one
// at exactly 10 passes. An entry with minimum 0 refuses a distance of exactly 0.
bool InEntryRange(const ActorAbilityDef& entry, float distanceSq)
{
    const float lo = float(entry.nMinRange) * float(entry.nMinRange);
    const float hi = float(entry.nMaxRange) * float(entry.nMaxRange);
    return lo < distanceSq && distanceSq <= hi;
}

AbilityAssetKey EntryAbility(const ActorAbilityDef& entry)
{
    AbilityAssetKey key;
    AbilityRef::SetInGroup(key, entry.keygroupAbility, entry.keygroupString);
    return key;
}

// The brain type the Ren's data give; an AI whose data name none decides simply.
int BrainTypeOf(RenID ren)
{
    const int value = RenAttribGetInt(ren, kAIBossTypeAttrib);
    return value != 0 ? value : eBrainSimple;
}

} // namespace

bool IsAIBrainInterruptEvent(uint32_t eventCrc)
{
    return std::binary_search(std::begin(kBrainInterruptEvents), std::end(kBrainInterruptEvents), eventCrc);
}

// The type given is kept only when it is eBrainBossOverwrite; for others the Ren's data decide at
// the end. The parameter hides the member of the same name, hence this->type.
AIBrain::AIBrain(RenID ren, int type) : type(type), renID(ren)
{
    if (const uint32_t key = RenAttribGetAssetKey(ren, kAIAbilitiesAttrib)) {
        // The lock fills abilitiesDef through the pointer and is kept as a member because
        // GetMindStates hands out pointers into that definition. If nothing was loaded the lock is
        // dropped, and the brain goes on with empty ability and category lists.
        mAbilitiesLock = std::make_unique<AutoLockDefAsset>(key, int(ASSET_TYPE_AIABILITIES), &abilitiesDef, kAutoLockNone);
        if (!abilitiesDef)
            mAbilitiesLock.reset();
    }
    Init();
    if (type != eBrainBossOverwrite)
        this->type = BrainTypeOf(ren);
}

AIBrain::~AIBrain() = default;

void AIBrain::Init()
{
    const float now = Now();
    // The random first delay, scaled by 1.25, spreads the first thinks of brains created in the
    // same frame.
    thinkTimer.Start(RandomDraw() * 1.25f, now);
    pickedIndex = -1;
    pickTotalWeight = 1;
    pickRoll = 0;
    scriptBehaviorType = 0;
    mindState = eAIMindStateNormal;
    mindStateTimer.Start(0.0f, now);
    agitator = 0;
    agitationPosition = VintraMath::Vec4();
    decisionPending = 0;
    priority = kAIBrainResetPriority;
    corpseHandlingEnabled = true;
    corpseFadeStarted = deathEffectStarted = holdBrain = false;
    corpseTime = 0.0f;
    // Negative means no death time yet; DeadThink replaces it with the current time on its first
    // run.
    deathTime = -1.0f;
    blockedReason = kBlockedNone;
    checkCoverFirst = 1;
    firstDeadThink = true;
    hasAoeAbility = hasZeroGAbility = hasTurretAbility = false;
    zeroGMinRange = 3.4028235e38f;
    zeroGMaxRange = 0.0f;
    stickyCategory = 0;
    stickyCategoryTimer.Start(0.0f, now);
    targetAware = false;
    ClearAbilityCache();
}

// A move speed attribute of zero or less counts as not given and falls back to the default speed.
void AIBrain::BindComponents(AIComp& ai)
{
    aiComp = &ai;
    const float speed = RenAttribGetFloat(renID, kAIMoveSpeedAttrib);
    ai.defaultMoveSpeed = speed > 0.0f ? speed : kAIDefaultMoveSpeed;
}

void AIBrain::RestoreOriginalBrain() { SetBrainType(BrainTypeOf(renID)); }

// Cleans up after the old type before the new one is stored. Leaving the script brain clears its
// request and lowers the held script animation signal, and this also happens when the new type is
// the script brain again. Leaving the escort brain gives back the saved tether, but not when
// escort follows escort, which would lose the current escort.
void AIBrain::SetBrainType(int newType)
{
    if (type == eBrainScript) {
        scriptBehaviorType = 0;
        ResetScriptRequest();
        if (EventComp* events = EventsOf(renID))
            events->SetEvent(kIn_ScriptAnimation, false, EventComp::kHeld);
    }
    if (type == eBrainEscort && newType != eBrainEscort && aiComp) {
        aiComp->tether = savedTether;
        aiComp->script.escortee = 0;
    }
    type = newType;
}

const MindStateListDef* AIBrain::GetMindStates() const { return abilitiesDef ? &abilitiesDef->ai_mind_states : nullptr; }

const MindStateDef* AIBrain::GetMindStateDef(int state) const
{
    const MindStateListDef* states = GetMindStates();
    return states && state >= 0 && state < 4 ? &states->states[state] : nullptr;
}

// The count is written in each case and is 0 whenever the result is null, so callers can loop on
// it without testing the pointer.
const ActorAbilityCategoryDef* AIBrain::GetAbilityCategories(uint32_t& count) const
{
    const MindStateDef* def = GetMindStateDef(mindState);
    count = def && def->abilityCategories ? def->abilityCategoriesCount : 0;
    return count ? def->abilityCategories : nullptr;
}

const ActorAbilityDef* AIBrain::GetAbilityList(uint32_t& count) const
{
    const MindStateDef* def = GetMindStateDef(mindState);
    count = def && def->abilityList ? def->abilityListCount : 0;
    return count ? def->abilityList : nullptr;
}

const AbilityAssetKey& AIBrain::GetCurrentAbility() const
{
    // Static because the method returns a reference, which has to outlive the call when there is
    // no AI component.
    static const AbilityAssetKey kNone;
    return aiComp ? aiComp->currentAbility : kNone;
}

// ---- The cache ----

void AIBrain::ClearAbilityCache()
{
    const float now = Now();
    // Wipes cooldowns and weight penalties along with the entries. RefreshAbilityCache restores
    // only the entries, so calling this gives every ability a fresh start.
    for (AbilityCache& entry : abilityCache) {
        entry.entry = ActorAbilityDef{};
        entry.state = 0;
        entry.cooldown.Start(0.0f, now);
        entry.behaviorData = AIBehaviorData();
        entry.weightPenalty = 0;
    }
    immediateEntries = 0;
    pickedIndex = -1;
    pickTotalWeight = 1;
    pickRoll = 0;
}

// Copies the current mind state's list into the cache and sets each copied slot back to state 1, a
// candidate. The states then run: 2 eligible for this draw, 3 picked, 0 empty or refused.
// Cooldowns and penalties are left alone, so they survive from one think to the next. List entries
// beyond kCacheEntries are ignored.
void AIBrain::RefreshAbilityCache()
{
    uint32_t count = 0;
    const ActorAbilityDef* list = GetAbilityList(count);
    for (uint32_t i = 0; i < count && i < uint32_t(kCacheEntries); ++i) {
        abilityCache[i].entry = list[i];
        abilityCache[i].state = 1;
        // One bit per slot in a 16-bit mask, so the cache can't grow beyond 16 entries without
        // widening it. IsReadyToThinkOrdinary walks this mask.
        const uint16_t bit = uint16_t(1u << i);
        immediateEntries = list[i].mCategory == ABILITY_CATEGORY_IMMEDIATE ? uint16_t(immediateEntries | bit)
                                                                           : uint16_t(immediateEntries & ~bit);
    }
}

// Needs a positive weight, a category within the mask and a finished cooldown. The range counts
// only when a distance can be measured: without a live target, entries pass at this point and are
// left to the later execution check.
bool AIBrain::IsAbilityEligible(const AbilityCache& entry, int32_t mask) const
{
    if (entry.entry.nWeight <= 0 || (mask & entry.entry.mCategory) == 0 || !entry.cooldown.IsDone(Now()))
        return false;
    float distanceSq = 0.0f;
    return !TargetDistanceSq(aiComp, distanceSq) || InEntryRange(entry.entry, distanceSq);
}

// Only raises states, never lowers them: a slot already at 2 is not tested again and still counts
// for the result. RefreshAbilityCache must run first wherever earlier marks should not take part.
// Slots at 0 stay out.
bool AIBrain::MarkEligibleAbilities(int32_t mask)
{
    bool any = false;
    for (AbilityCache& entry : abilityCache) {
        if (entry.state != 0 && IsAbilityEligible(entry, mask))
            entry.state = 2;
        any = any || entry.state == 2;
    }
    return any;
}

// Draws one of the slots in state 2 by weight less penalty. With weights 30 and 10 and no
// penalties the total is 40; a draw of 0.8 gives roll 32, which the running sum passes at the
// second slot (30, then 40). A winner that can't be executed drops to state 0 and the draw is
// repeated among the rest, so the loop ends after at most one turn per eligible slot.
bool AIBrain::WeightedPick(SimplePick& pick)
{
    const RenID target = aiComp ? aiComp->target : 0;
    for (;;) {
        int64_t total = 0;
        for (const AbilityCache& entry : abilityCache)
            if (entry.state == 2)
                total += int64_t(entry.entry.nWeight) - entry.weightPenalty;
        pickTotalWeight = int(std::clamp<int64_t>(total, INT_MIN, INT_MAX));
        if (total <= 0)
            return false;
        pickRoll = int(double(total) * double(RandomDraw()));
        int64_t sum = 0;
        int candidate = -1;
        for (int i = 0; i < kCacheEntries; ++i) {
            if (abilityCache[i].state != 2)
                continue;
            sum += int64_t(abilityCache[i].entry.nWeight) - abilityCache[i].weightPenalty;
            if (pickRoll < sum) {
                candidate = i;
                break;
            }
        }
        if (candidate < 0)
            return false;
        pickedIndex = candidate;
        AbilityCache& chosen = abilityCache[candidate];
        // Declared inside the loop so that each candidate is checked with the full mask, since the
        // check receives a pointer to it.
        uint32_t reasons = kAbilityCheckMaskPick;
        if (!CanExecuteAbility(renID, target, EntryAbility(chosen.entry), &reasons, true, nullptr, &chosen.behaviorData)) {
            chosen.state = 0;
            pickedIndex = -1;
            continue;
        }
        chosen.state = 3;
        // The cooldown starts at the pick, not when the ability ends. pickedIndex stays on this
        // slot, and the readiness test and PrepareThink read its range and timer later.
        chosen.cooldown.Start(chosen.entry.fTimer, Now());
        pick.ability = EntryAbility(chosen.entry);
        pick.cacheEntry = &chosen;
        pick.category = chosen.entry.mCategory;
        pick.behaviorData = chosen.behaviorData;
        const int weight = chosen.entry.nWeight;
        // Worked out before the loop below, which clears the chosen slot too. Only the latest pick
        // carries a penalty: weight 30 at 0.5 gets 15 and next weighs 15; picked again, it gets
        // int(15 * 0.5) = 7 and weighs 23. Picking another slot restores it to 30.
        const int penalty = int(float(weight - chosen.weightPenalty) * chosen.entry.nWeightPenaltyPct);
        for (AbilityCache& other : abilityCache)
            other.weightPenalty = 0;
        chosen.weightPenalty = std::min(weight, penalty);
        return true;
    }
}

// Tries the category priority levels in ascending order and stops at the first that yields an
// ability. Categories with the same priority form one level and compete in a single draw:
// priorities 3, 1, 3 give level 1 first, then both 3s together, then false. On false the pick
// stays at its default, with an empty ability that ApplyPick ignores.
bool AIBrain::PickAbility(SimplePick& pick)
{
    pick = SimplePick();
    pickedIndex = -1;
    pickTotalWeight = 1;
    pickRoll = 0;
    uint32_t categoryCount = 0;
    const ActorAbilityCategoryDef* categories = GetAbilityCategories(categoryCount);
    bool haveLevel = false;
    int level = 0;
    for (;;) {
        // The next priority level above the last one tried.
        bool found = false;
        int next = 0;
        for (uint32_t i = 0; i < categoryCount; ++i) {
            const int p = categories[i].mCategoryPriority;
            if ((!haveLevel || p > level) && (!found || p < next)) {
                next = p;
                found = true;
            }
        }
        if (!found)
            return false;
        level = next;
        haveLevel = true;
        int32_t bits = 0;
        for (uint32_t i = 0; i < categoryCount; ++i)
            if (categories[i].mCategoryPriority == level)
                bits |= categories[i].mCategoryType;
        // While the sticky time runs, the sticky category is tried alone at its level; the other
        // categories of that level get their turn only if nothing in it is eligible. It doesn't
        // jump levels, so a level with a lower number is still tried before it. The cache is not
        // refreshed for the sticky try, so slots refused earlier stay out.
        if (stickyCategoryTimer.IsDone(Now()) || (bits & stickyCategory) == 0) {
            RefreshAbilityCache();
            if (!MarkEligibleAbilities(bits))
                continue;
        } else if (!MarkEligibleAbilities(stickyCategory)) {
            bits &= ~stickyCategory;
            RefreshAbilityCache();
            if (!MarkEligibleAbilities(bits))
                continue;
        }
        if (WeightedPick(pick))
            break;
    }
    // The stick time belongs to the category, not to the ability, so it is looked up by an exact
    // match with the picked entry's category.
    for (uint32_t i = 0; i < categoryCount; ++i) {
        if (categories[i].mCategoryType == pick.category) {
            pick.stickTime = categories[i].mStickToCategoryTime;
            break;
        }
    }
    return true;
}

// ---- Behaviour assignments ----

void AIBrain::StartBehavior(int behaviorType, float duration, const AbilityAssetKey& ability, int newPriority,
                            const AIBehaviorData* behaviorData)
{
    if (aiComp) {
        aiComp->SetCurrentAbility(ability);
        aiComp->behaviors.SetBehavior(behaviorType, duration, behaviorData);
    }
    // The priority is stored even without an AI component, as CanInterruptBehavior compares later
    // requests with it.
    priority = newPriority;
}

// Drops to idle and forgets the sticky category, so the next pick is open to each category again.
// Reset, by contrast, leaves the sticky category as it is.
void AIBrain::InterruptBrain()
{
    StartBehavior(eBehaviorIdle, 0.0f, AbilityAssetKey(), kAIBrainResetPriority, nullptr);
    stickyCategoryTimer.Start(0.0f, Now());
    stickyCategory = 0;
}

void AIBrain::ApplyAbility(const AbilityAssetKey& ability, bool forced, int newPriority,
                           const AIBehaviorData* behaviorData)
{
    SimplePick pick;
    pick.ability = ability;
    ApplyPick(pick, forced, newPriority, behaviorData);
}

// Turns a picked ability into a running behaviour. An empty key or a definition that can't be
// locked leaves the current behaviour running, which Decide relies on when a pick has failed.
void AIBrain::ApplyPick(const SimplePick& pick, bool forced, int newPriority, const AIBehaviorData* behaviorData)
{
    if (pick.ability.IsEmpty())
        return;
    AbilityAssetKey ability = pick.ability;
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock(ability, &def);
    if (!def)
        return;
    const int behaviorType = def->mBrain.behavior;
    float duration = 0.0f;
    // The ability may stand for a linked child: the child replaces the key, while behaviour type,
    // duration limits and start event still come from the parent definition. The duration is drawn
    // between the limits, so 2 and 6 with a draw of 0.25 give 3. For attack behaviours, and
    // without selectChild, the duration stays 0.
    if (behaviorType != eBehaviorAttack && def->mBrain.selectChild) {
        const AbilityAssetKey child = AbilityDefGetLinkedAbilityA(def);
        if (!child.IsEmpty())
            ability = child;
        const float maxD = Def::AttribMapGetFloat(def->mAbilityAttribs, kAbilityChildMaxDurationAttrib);
        const float minD = Def::AttribMapGetFloat(def->mAbilityAttribs, kAbilityChildMinDurationAttrib);
        duration = minD + RandomDraw() * (maxD - minD);
    }
    // The sticky window is set only once the previous one has run out, so repeated picks in the
    // same category can't extend it.
    if (stickyCategoryTimer.IsDone(Now())) {
        stickyCategoryTimer.Start(pick.stickTime, Now());
        stickyCategory = pick.category;
    }
    if (forced)
        SetScriptBehavior(behaviorType, duration, ability, newPriority, behaviorData);
    else
        StartBehavior(behaviorType, duration, ability, newPriority, behaviorData);
    if (def->mStartEvent.activateWhenSelected) {
        AbilityData data;
        ExecuteAbilityWithEffect(renID, ability, &data);
    }
}

// Hands the AI to the script brain with a given behaviour. The event goes out first, while the old
// type and behaviour are still in place to react to it.
void AIBrain::SetScriptBehavior(int behaviorType, float duration, const AbilityAssetKey& ability, int newPriority,
                                const AIBehaviorData* behaviorData)
{
    HandleEvent(kBrainEventScriptBehavior, nullptr);
    StartBehavior(behaviorType, duration, ability, newPriority, behaviorData);
    SetBrainType(eBrainScript);
    // Has to follow SetBrainType, which sets this field to 0 when the brain was already a script
    // brain.
    scriptBehaviorType = behaviorType;
}

void AIBrain::Interrupt()
{
    HandleEvent(kBrainEventBrainInterrupt, nullptr);
    if (aiComp)
        aiComp->behaviors.StopBehavior(aiComp->behaviors.currentType);
    priority = kAIBrainResetPriority;
}

// Makes the brain ready at once by ending the think timer, and clears behaviour and ability.
void AIBrain::Reset()
{
    thinkTimer.Start(0.0f, Now());
    StartBehavior(eBehaviorNone, 0.0f, AbilityAssetKey(), kAIBrainResetPriority, nullptr);
    if (aiComp)
        aiComp->behaviors.InterruptCurrent();
}

// The first handler to return true ends the chain, so a behaviour can keep an event from the
// brain's own rules below. False means nobody took it, and PrepareThink acts on that answer. The
// event and any make-way Ren are recorded before the chain starts, so they are noted even when a
// handler consumes the event.
bool AIBrain::HandleEvent(uint32_t eventCrc, const void* data)
{
    events.push_back(eventCrc);
    // For this event the data must point to a RenID; a null pointer is tolerated and the event
    // then has no effect in the brain's own rules.
    if (eventCrc == kBrainEventMakeWay && data != nullptr)
        makeWayFor.push_back(*static_cast<const RenID*>(data));
    if (type == eBrainScript && HandleScriptEvent(eventCrc))
        return true;
    if (aiComp && aiComp->behaviors.HandleEvent(eventCrc, data))
        return true;
    if (eventCrc == kAITargetChangedEvent) {
        thinkTimer.Start(0.0f, Now());
        if (aiComp)
            aiComp->behaviors.InterruptCurrent();
        return true;
    }
    if (IsAIBrainInterruptEvent(eventCrc)) {
        Reset();
        return true;
    }
    if (eventCrc == kBrainEventStopCategory) {
        stickyCategory = 0;
        stickyCategoryTimer.Start(0.0f, Now());
        // Only weaker work, with a number above the threshold, is dropped; a stronger behaviour
        // carries on and just loses its stickiness.
        if (priority > kAIBrainStickyResetAbove)
            Reset();
        return true;
    }
    if (eventCrc == kBrainEventMakeWay && data != nullptr)
        return aiComp && aiComp->RequestMakeWay(*static_cast<const RenID*>(data));
    return false;
}

// ---- Blocks ----

bool AIBrain::IsBehaviorBlocked()
{
    const MoveSetComp* m = BrainMoveSet(renID);
    if (!m || !EventsOf(renID))
        return false;
    // These two block without choosing a code, so blockedReason keeps its earlier value.
    if (BrainIn(m, kIn_FinishingMoveDaze) || BrainOut(m, kOut_IsVulnerable))
        return true;
    struct Row {
        int code;
        bool hit;
    };
    // The first row that hits gives blockedReason, so the order is the precedence: a held brain
    // that is also knocked down reports kBlockedHeld.
    const Row rows[] = {{kBlockedHeld, holdBrain},
                        {kBlockedBeingGrappled, BrainOut(m, kOut_BeingGrappled)},
                        {kBlockedDoingVurizize, BrainOut(m, kOut_DoingVurizize)},
                        {kBlockedOutOfControl, BrainOut(m, kOut_OutOfControl)},
                        {kBlockedKnockdown, BrainOut(m, kOut_Ground_HitReact_Knockdown)},
                        {kBlockedGripThrow, BrainIn(m, kIn_VurorGripThrow)},
                        {kBlockedGripImpale, BrainIn(m, kIn_VurorGripImpale)},
                        {kBlockedGripped, BrainIn(m, kIn_VurorGripped)},
                        {kBlockedVurorLocked, BrainOut(m, kOut_IsVurorLocked)},
                        {kBlockedGlaiveLocked, BrainOut(m, kOut_IsGlaiveLocked)},
                        {kBlockedUnsupported, !BrainIn(m, kIn_Supported)}};
    for (const Row& row : rows) {
        if (row.hit) {
            blockedReason = row.code;
            return true;
        }
    }
    blockedReason = kBlockedNone;
    return false;
}

// Tests the AI's own actions, where IsBehaviorBlocked mostly tests what is done to it. When
// nothing hits, blockedReason is left untouched, while IsBehaviorBlocked sets it to kBlockedNone.
bool AIBrain::IsBrainBlockedByAnimation()
{
    const MoveSetComp* m = BrainMoveSet(renID);
    if (!m)
        return false;
    const bool holding = aiComp && aiComp->abilityAnswers.holdingWithGrip;
    struct Row {
        int code;
        bool hit;
    };
    const Row rows[] = {{kBlockedJumping, BrainOut(m, kOut_IsJumping)},
                        {kBlockedVulnerable, BrainOut(m, kOut_IsVulnerable)},
                        {kBlockedHoldingWithGrip, holding},
                        {kBlockedFullBodyRanged, BrainOut(m, kOut_FullBodyRangedAttack)},
                        {kBlockedReadyFinishingMove, BrainIn(m, kIn_ReadyFinishingMove)},
                        {kBlockedShadowTeleport, BrainOut(m, kOut_ShadowTeleport)}};
    for (const Row& row : rows) {
        if (row.hit) {
            blockedReason = row.code;
            return true;
        }
    }
    return false;
}

// Tells whether a request with this priority may replace what runs. The number must be strictly
// lower than the current one, so a request of equal priority waits.
bool AIBrain::CanInterruptBehavior(int newPriority)
{
    if ((aiComp && aiComp->brainDisabled != 0) || BrainDrivenByBehavior(renID))
        return false;
    AIBehaviorBase* current = aiComp ? aiComp->behaviors.Current() : nullptr;
    if (current && current->IsBlockingBrain())
        return false;
    if (!(newPriority < priority))
        return false;
    // Both tests run whatever the first answers, since each can write blockedReason; the second
    // has the last word on it.
    const bool byAnimation = IsBrainBlockedByAnimation();
    const bool behaviorBlocked = IsBehaviorBlocked();
    return !byAnimation && !behaviorBlocked;
}

// ---- The think ----

bool AIBrain::IsReadyToThink()
{
    if (type == eBrainEscort)
        return IsReadyToThinkEscort();
    if (type == eBrainBoss)
        return IsReadyToThinkBoss();
    return IsReadyToThinkOrdinary();
}

bool AIBrain::IsReadyToThinkOrdinary()
{
    const float now = Now();
    // Zero means the last Think stopped because a cover ability could be activated. The brain is
    // then ready at once, and that next Think skips the cover check and decides.
    if (checkCoverFirst == 0)
        return true;
    float distanceSq = 0.0f;
    if (TargetDistanceSq(aiComp, distanceSq)) {
        // Only ever shortens the main part of the wait. With no pause time, a timer from 100 to
        // 108 capped at 2 ends at 102, while one ending at 101 stays. With a live target this
        // keeps an AI without a pick from waiting out its long delay, and one whose target left
        // the picked range reacts within 0.75.
        auto cap = [&](float c) {
            thinkTimer.endTime = thinkTimer.startTime + std::min(thinkTimer.endTime - thinkTimer.startTime, c) +
                                 std::max(thinkTimer.pauseTime, 0.0f);
        };
        if (pickedIndex < 0 || pickedIndex >= kCacheEntries) {
            cap(2.0f);
        } else {
            const AbilityCache& picked = abilityCache[pickedIndex];
            if (!InEntryRange(picked.entry, distanceSq))
                cap(0.75f);
            if (picked.entry.mCategory != ABILITY_CATEGORY_IMMEDIATE) {
                // Only an immediate entry can pass: the others' lines are not read.
                for (uint32_t left = immediateEntries; left != 0; left &= left - 1) {
                    const AbilityCache& entry = abilityCache[std::countr_zero(left)];
                    if (entry.entry.mCategory != ABILITY_CATEGORY_IMMEDIATE || entry.state == 0 ||
                        !entry.cooldown.IsDone(now) || !InEntryRange(entry.entry, distanceSq))
                        continue;
                    // aiComp can't be null here, because TargetDistanceSq returns false without
                    // it. A usable immediate ability ends the wait early, so it can cut in on an
                    // ordinary pick.
                    if (AbilityHasNeededRenID(renID, aiComp->target, EntryAbility(entry.entry), nullptr)) {
                        thinkTimer.Start(0.0f, now);
                        return true;
                    }
                }
            }
        }
    }
    return thinkTimer.IsDone(now);
}

// Clears the way for a think and works out the delay until the next one. On false, Think returns
// before restarting its timer, so a brain whose timer has run out stays ready and tries again. The
// mind state is updated before the block tests further down, so it keeps moving while an animation
// holds the brain.
bool AIBrain::PrepareThink(float& delay)
{
    const MoveSetComp* m = BrainMoveSet(renID);
    if (BrainDrivenByBehavior(renID) || BrainOut(m, kOut_DoingVurizize) || BrainOut(m, kOut_GettingUp)) {
        // blockedByVurizize marks the edge: begin and end are each sent once per block, while the
        // blocked event below is repeated on each call.
        if (!blockedByVurizize)
            HandleEvent(NameCrc("VurizizeBegin"), nullptr);
        blockedByVurizize = true;
        HandleEvent(NameCrc("BehaviorGetBlockedByVurizize"), nullptr);
        return false;
    }
    if (blockedByVurizize) {
        HandleEvent(NameCrc("VurizizeEnd"), nullptr);
        blockedByVurizize = false;
    }
    if (!aiComp)
        return false;
    UpdateMindState(*aiComp, Now());
    if (m && !aiComp->currentAbility.IsEmpty()) {
        // The mask narrows the check to the busy reason; a current ability that fails it is still
        // occupying the AI, so no new one is chosen.
        uint32_t reasons = kAbilityBusy;
        if (!CanExecuteAbility(renID, aiComp->target, aiComp->currentAbility, &reasons,
                               aiComp->perception.IsTargetVisible(), nullptr, nullptr))
            return false;
    }
    if (IsBrainBlockedByAnimation()) {
        HandleEvent(NameCrc("BrainGetBlockedByAnimation"), &blockedReason);
        return false;
    }
    if (IsBehaviorBlocked()) {
        // If neither script, behaviour nor brain takes the event, the running behaviour is
        // dropped, so it doesn't carry on through a block it knows nothing about.
        if (!HandleEvent(NameCrc("BehaviorGetBlockedByAnimation"), &blockedReason))
            Reset();
        return false;
    }
    // A frame time of 0.033 and a draw of 0.5 give 5.165. A picked entry with a longer timer
    // stretches this, so an entry timer of 8 gives 8; IsReadyToThinkOrdinary may still cut it
    // short.
    delay = 5.0f + 10.0f * gEngineFrameTime * RandomDraw();
    if (pickedIndex >= 0 && pickedIndex < kCacheEntries)
        delay = std::max(delay, abilityCache[pickedIndex].entry.fTimer);
    AIBehaviorBase* current = aiComp->behaviors.Current();
    if (aiComp->brainDisabled != 0 || (current && current->IsBlockingBrain()))
        return false;
    const MoveSetComp* targetMoves = BrainMoveSet(aiComp->target);
    // While the target is held in a lock, the AI goes idle and only turns to face it. The
    // behaviour is fetched again because InterruptBrain has just replaced the one in current.
    if ((BrainOut(targetMoves, kOut_IsGlaiveLocked) && BrainIn(targetMoves, kIn_GlaiveLock)) ||
        (BrainOut(targetMoves, kOut_IsMiniLocked) && BrainIn(targetMoves, kIn_MiniLock))) {
        InterruptBrain();
        if (AIBehaviorBase* facing = aiComp->behaviors.Current())
            facing->FaceCurrentTarget();
        return false;
    }
    return !(current && current->IsExecutingCombo());
}

// Returns 0 when an eligible cover ability can be activated and 1 otherwise; the result goes
// straight into checkCoverFirst. Nothing is started here: the check only fills the entry's
// behaviour data and leaves the choice to the next Decide.
int AIBrain::CheckCoverAbilities()
{
    RefreshAbilityCache();
    for (AbilityCache& entry : abilityCache) {
        if (entry.state == 0 || !IsAbilityEligible(entry, ABILITY_CATEGORY_COVER))
            continue;
        const AbilityAssetKey ability = EntryAbility(entry.entry);
        const Ability* def = nullptr;
        AutoLockAbilityKeyDef lock(ability, &def);
        if (def && aiComp &&
            aiComp->behaviors.CanActivateAbility(def->mBrain.behavior, ability, &entry.behaviorData) == 2)
            return 0;
    }
    return 1;
}

int AIBrain::Think()
{
    float delay = 0.0f;
    if (!PrepareThink(delay))
        return 0;
    // Started before the decision, so that a Reset or a target change raised while deciding can
    // still end the wait. Started afterwards, it would overwrite that.
    thinkTimer.Start(delay, Now());
    if (checkCoverFirst == 1) {
        checkCoverFirst = CheckCoverAbilities();
        if (checkCoverFirst == 0)
            return 0;
    } else {
        // Rearms the cover check for the think after this one, so a found cover ability postpones
        // the decision by one think at most.
        checkCoverFirst = 1;
    }
    Decide();
    decisionPending = 0;
    return 1;
}

void AIBrain::PickApplyOrInterrupt()
{
    SimplePick pick;
    if (PickAbility(pick))
        ApplyPickUnforced(pick);
    else
        InterruptBrain();
}

// Acts only while no AI is ridden and the present work is weak enough, with a priority number
// above the threshold.
void AIBrain::KestrineDecision()
{
    if (aiComp && aiComp->riddenAI == 0 && priority > kAIBrainStickyResetAbove)
        PickApplyOrInterrupt();
}

void AIBrain::Decide()
{
    SimplePick pick;
    auto pickApplyOrInterrupt = [&] { PickApplyOrInterrupt(); };
    switch (type) {
    case eBrainSimple:
        // Going idle first also clears the sticky category, so this type never holds one from
        // think to think. An AI that isn't alerted leaves the pick empty, and ApplyPick then keeps
        // it idle.
        InterruptBrain();
        if (aiComp && aiComp->perception.IsAlerted() && !PickAbility(pick))
            InterruptBrain();
        ApplyPick(pick, false, kAIBrainPickPriority, &pick.behaviorData);
        break;
    case eBrainTurret:
        if (aiComp && aiComp->turretInfo.operatorRen == 0)
            pickApplyOrInterrupt();
        break;
    case eBrainKestrine:
        KestrineDecision();
        break;
    case eBrainBoss:
        BossThink();
        break;
    case eBrainScript:
        ScriptThink();
        break;
    case eBrainEscort:
        EscortThink();
        break;
    case eBrainDravn:
        if (aiComp && aiComp->perception.IsAlerted())
            pickApplyOrInterrupt();
        break;
    case eBrainGorvath: {
        pickApplyOrInterrupt();
        if (!aiComp || aiComp->currentAbility.IsEmpty())
            break;
        const Ability* def = nullptr;
        AutoLockAbilityKeyDef lock(aiComp->currentAbility, &def);
        const AbilityAssetKey linked = def ? AbilityDefGetLinkedAbilityA(def) : AbilityAssetKey();
        // Riders get the ability linked to the mount's current one, whether or not this think
        // changed it. With no link the key is empty and ApplyPick leaves the rider as it was.
        for (RenID rider : aiComp->riders) {
            AIComp* other = rider && gpAIManager ? gpAIManager->GetAIComp(rider) : nullptr;
            if (other && other->brain)
                other->brain->ApplyAbility(linked, false, kAIBrainPickPriority, nullptr);
        }
        break;
    }
    case eBrainAutomaton:
        pickApplyOrInterrupt();
        break;
    default:
        break;
    }
}

// ---- Mind states ----

void AIBrain::SummarizeMindStateAbilities()
{
    hasAoeAbility = hasZeroGAbility = hasTurretAbility = false;
    // Starts from extremes so the first ability found sets both ends; ranges 5 to 20 and 10 to 40
    // merge into 5 to 40. With none found the minimum stays above the maximum, a range no distance
    // falls into.
    zeroGMinRange = 3.4028235e38f;
    zeroGMaxRange = 0.0f;
    uint32_t count = 0;
    const ActorAbilityDef* list = GetAbilityList(count);
    for (uint32_t i = 0; i < count; ++i) {
        const Ability* def = nullptr;
        AutoLockAbilityKeyDef lock(EntryAbility(list[i]), &def);
        if (!def)
            continue;
        const int func = def->mInitiateCheck.funcTarget;
        if (func == 3)
            hasAoeAbility = true;
        if (func == 8) {
            hasZeroGAbility = true;
            zeroGMinRange = std::min(zeroGMinRange, Def::AttribMapGetFloat(def->mAbilityAttribs, 0x310AD400));
            zeroGMaxRange = std::max(zeroGMaxRange, Def::AttribMapGetFloat(def->mAbilityAttribs, 0xD76A7BE1));
        }
        if (def->mBrain.behavior == eBehaviorUseTurret)
            hasTurretAbility = true;
    }
}

// Setting the current state again does nothing, so timers and cache are not restarted. mindState
// must be stored before the summary and the cache refresh, as both read the list through it.
void AIBrain::SetMindState(int state)
{
    if (state == mindState)
        return;
    const int old = mindState;
    mindState = state;
    SummarizeMindStateAbilities();
    if (gpGameMessageMgr)
        gpGameMessageMgr->SendMessage(MsgChangeMindState(old, state), renID, renID);
    const AIComp* ai = aiComp ? aiComp : (gpAIManager ? gpAIManager->GetAIComp(renID) : nullptr);
    targetAware = ai && ai->target != 0 && ai->perception.IsTargetVisible();
    // Cleared on each change, which is why Agitate writes these two after calling here.
    agitator = 0;
    agitationPosition = VintraMath::Vec4();
    const MindStateListDef* def = GetMindStates();
    const float now = Now();
    switch (state) {
    case eAIMindStateNormal:
    case eAIMindStateSniper:
        mindStateTimer.Start(0.0f, now);
        break;
    case eAIMindStateAgitated:
        mindStateTimer.Start(targetAware ? (def ? def->agitatedHeatupPeriod : kAIAgitatedHeatup)
                                         : (def ? def->agitatedCooldownPeriod : kAIAgitatedCooldown),
                             now);
        break;
    case eAIMindStateCombat:
        // A visible target needs no countdown in combat; the cooldown starts once UpdateMindState
        // sees it lost.
        mindStateTimer.Start(targetAware ? 0.0f : (def ? def->combatCooldownPeriod : kAICombatCooldown), now);
        break;
    default:
        break;
    }
    // Slots belong to the old state's list, so the cache is emptied before refilling. This also
    // forgets the last pick, the cooldowns and the penalties, and the timer below is cut so the
    // new list comes into use within 0.75, pause time aside.
    ClearAbilityCache();
    RefreshAbilityCache();
    thinkTimer.endTime = thinkTimer.startTime + std::min(thinkTimer.endTime - thinkTimer.startTime, 0.75f) +
                         std::max(thinkTimer.pauseTime, 0.0f);
}

// Steps the state by what is seen and by one shared timer, which counts up to combat while the
// target is in view and down to calm while it is not. Each change of sight restarts it with the
// matching period, so a glimpse during cooldown begins the full heat-up. Without mind state data
// no change is made here.
void AIBrain::UpdateMindState(AIComp& ai, float now)
{
    const MindStateListDef* def = GetMindStates();
    if (!def)
        return;
    const bool seen = ai.target != 0 && ai.perception.IsTargetVisible();
    switch (mindState) {
    case eAIMindStateNormal:
        if (ai.perception.IsAlerted())
            SetMindState(eAIMindStateAgitated);
        break;
    case eAIMindStateAgitated:
        if (targetAware) {
            if (!seen) {
                targetAware = false;
                mindStateTimer.Start(def->agitatedCooldownPeriod, now);
            } else if (mindStateTimer.IsDone(now)) {
                SetMindState(eAIMindStateCombat);
            }
        } else if (seen) {
            targetAware = true;
            mindStateTimer.Start(def->agitatedHeatupPeriod, now);
        } else if (mindStateTimer.IsDone(now)) {
            SetMindState(eAIMindStateNormal);
            // The normal state turns agitated again while perception is alerted, so the alert is
            // reset together with the fall back to normal.
            ai.perception.Reset(now);
        }
        break;
    case eAIMindStateCombat: {
        if (blockedByVurizize)
            break;
        AIBehaviorBase* current = ai.behaviors.Current();
        if (targetAware) {
            // A behaviour can hold the AI in combat after losing sight; the cooldown then starts
            // only when it lets go.
            if (!seen && !(current && current->LockIntoCombatMindState())) {
                targetAware = false;
                mindStateTimer.Start(def->combatCooldownPeriod, now);
            }
        } else if (seen) {
            targetAware = true;
            mindStateTimer.Start(0.0f, now);
        } else if (mindStateTimer.IsDone(now)) {
            SetMindState(eAIMindStateAgitated);
        }
        break;
    }
    case eAIMindStateSniper: {
        const VintraMath::Vec4* own = RenGetPosition(ai.renID);
        const VintraMath::Vec4* other = RenGetPosition(ai.target);
        if (seen && own && other && DistanceSq3(*own, *other) < kAISniperCloseSq)
            SetMindState(eAIMindStateCombat);
        else if (def->states[eAIMindStateSniper].abilityListCount == 0)
            SetMindState(eAIMindStateCombat);
        break;
    }
    default:
        break;
    }
}

// Raises the alarm by one step per call: normal to agitated, agitated to combat. In combat or
// sniper state the call is ignored and the earlier agitator stays.
void AIBrain::Agitate(RenID who, const VintraMath::Vec4& position)
{
    if (mindState == eAIMindStateNormal)
        SetMindState(eAIMindStateAgitated);
    else if (mindState == eAIMindStateAgitated)
        SetMindState(eAIMindStateCombat);
    else
        return;
    agitator = who;
    agitationPosition = position;
}

// ---- Death ----

void AIBrain::ExtendCorpseTime() { corpseTime = std::max(corpseTime, RenAttribGetFloat(renID, kAICorpseStayAttrib)); }

// The think of a dead AI, which moves the corpse and death effects along instead of picking
// abilities. The listed brain types also interrupt the AI linked to them, so it doesn't carry on
// with work shared with the dead one.
void AIBrain::DeadThink()
{
    const float now = Now();
    thinkTimer.Start(5.0f + 10.0f * gEngineFrameTime * RandomDraw(), now);
    UpdateCorpse();
    ClearCorpseCapsule();
    firstDeadThink = false;
    if (type == eBrainTurret || type == eBrainKestrine || type == eBrainGorvath || type == eBrainAutomaton ||
        type == eBrainEscort) {
        AIComp* linked = aiComp && aiComp->linkedAI && gpAIManager ? gpAIManager->GetAIComp(aiComp->linkedAI) : nullptr;
        if (linked && linked->brain)
            linked->brain->InterruptBrain();
        InterruptBrain();
    }
    if (deathTime < 0.0f)
        deathTime = now;
    UpdateDeathEffects(false);
}

// The walking capsule stands where the character fell, or over the body,
// while the body itself lies on the floor: a dead character's capsule meets
// nothing, so neither a walker nor a line of sight is stopped by it. Each
// dead think clears it again, since the end of a behaviour played on the
// body gives back the collision the capsule had when that behaviour began.
void AIBrain::ClearCorpseCapsule()
{
    const Ren* ren = RenGetRecord(renID);
    if (!ren || !ren->physics || !ren->physics->character)
        return;
    MorvekPhysicsCharacter_Base& capsule = *ren->physics->character;
    // Added to what was saved, not assigned: once the flags are cleared, a repeat reads 0 and
    // would otherwise wipe the saved word. With 5 saved, a later 0 or 4 still leaves 5 for
    // RestoreCorpseCapsule.
    corpseCapsuleWord |= capsule.GetCollisionFlags();
    capsule.RemoveCollisionFlags(MorvekCollisionFlags::kAll);
}

void AIBrain::RestoreCorpseCapsule()
{
    const Ren* ren = RenGetRecord(renID);
    if (corpseCapsuleWord != 0 && ren && ren->physics && ren->physics->character)
        ren->physics->character->AddCollisionFlags(corpseCapsuleWord);
    // Zeroed after use, so a second call adds nothing back and the next death starts with an empty
    // word.
    corpseCapsuleWord = 0;
}

void AIBrain::UpdateCorpse()
{
    if (!corpseHandlingEnabled || !aiComp)
        return;
    if (aiComp->markedForRecycle) {
        aiComp->Recycle();
        return;
    }
    // Grows by one frame's time per call, so the stay and fade times match real time only when
    // this runs once a frame.
    corpseTime += gEngineFrameTime;
    const float stay = RenAttribGetFloat(renID, kAICorpseStayAttrib);
    const float fade = RenAttribGetFloat(renID, kAICorpseFadeAttrib);
    if (corpseTime <= stay) {
        const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(renID) : nullptr;
        // A body that may not be culled yet has its clock set back, so its stay begins anew once
        // culling is allowed.
        if (game && !game->CanDeathCull())
            corpseTime = 0.0f;
        return;
    }
    if (corpseTime >= stay + fade) {
        aiComp->Recycle();
        return;
    }
    const VintraMath::Vec4* corpse = RenGetPosition(renID);
    GameCamera* camera = Engine().Exists() ? Engine().OwnGameCamera() : nullptr;
    // Without a camera or a position the corpse counts as seen and gets its full fade; an unseen
    // one is recycled at once after its stay.
    bool seen = camera == nullptr || corpse == nullptr;
    if (!seen) {
        VintraMath::Vec4 eye, forward;
        camera->GetEye(eye);
        camera->GetFwd(forward);
        const float distanceSq = DistanceSq3(eye, *corpse);
        const float toward = (corpse->x - eye.x) * forward.x + (corpse->y - eye.y) * forward.y +
                             (corpse->z - eye.z) * forward.z;
        const float nearD = RenAttribGetFloat(renID, kAICorpseNearAttrib);
        const float farD = RenAttribGetFloat(renID, kAICorpseFarAttrib);
        seen = distanceSq < farD * farD || (distanceSq < nearD * nearD && toward > 0.0f);
    }
    if (!seen) {
        aiComp->Recycle();
        return;
    }
    // The brain and move set are switched off once, at the start of the fade.
    if (!corpseFadeStarted) {
        corpseFadeStarted = true;
        aiComp->SetBrainDisabled(kAIBrainOff | kAIMoveSetOff);
    }
    // With a stay of 10 and a fade of 4, a corpse time of 11 gives alpha 0.75; at 14 the test
    // above has already recycled it.
    RenSetAlphaFade(renID, std::clamp(1.0f - (corpseTime - stay) / std::max(fade, 1e-6f), 0.0f, 1.0f), true);
}

void AIBrain::UpdateDeathEffects(bool force)
{
    const float now = Now();
    const float delay = RenAttribGetFloat(renID, kAIDeathEffectDelayAttrib);
    // A kept body needs a game-component flag no component carries yet: every body goes.
    const bool keepBody = false;
    const MoveSetComp* m = BrainMoveSet(renID);
    const bool down = BrainOut(m, kOut_Dead) || BrainOut(m, kOut_DeadStillPlayingAnimation) ||
                      BrainOut(m, kOut_DamageType_Knockdown) || BrainOut(m, kOut_OutOfControl) ||
                      BrainOut(m, kOut_DynamicSimulation);
    // Until the body is down the death time is moved along with the clock, so the delay counts
    // from the fall and not from the moment of death.
    if (!down && !keepBody)
        deathTime = now;
    const uint32_t effect = RenAttribGetAsset(renID, kAIDeathEffectAttrib);
    // Waits out the delay and starts the effect once meanwhile. The wait ends when the next frame
    // would pass the limit: for a death at 100 and a delay of 3, with frames of 0.03, 102.9 still
    // waits and 102.98 goes on. A negative delay or force skips the wait, and with it the start of
    // the effect.
    if (now + gEngineFrameTime <= deathTime + delay && delay >= 0.0f && !force && !keepBody) {
        if (!deathEffectStarted && effect != 0 && gpVfxManager) {
            deathEffectStarted = true;
            gpVfxManager->StartEffectOnRen(effect, renID);
        }
        return;
    }
    if (deathEffectStarted && gpVfxManager)
        gpVfxManager->KillEffectsOnRen(renID);
    deathEffectStarted = false;
    if (keepBody)
        return;
    AbilityAssetKey onDeath;
    AbilityRef::Set(onDeath, RenAttribGetAsset(renID, kAIOnDeathAbilityAttrib));
    if (!onDeath.IsEmpty()) {
        AbilityData data;
        ExecuteAbilityWithEffect(renID, onDeath, &data);
    }
    // The corpse's own step may have sent it back already: one notice only.
    const Ren* record = RenGetRecord(renID);
    if (aiComp && record && (record->flags & kRenFlagInWorld) != 0)
        aiComp->Recycle();
}

} // namespace Morvek
