// The brain types that decide by their own rules: the script brain (10)
// carrying out one behaviour a level script asked for, the escort brain
// (12) keeping near the character it guards, and the boss type (9) that
// waits on its grip and prefers the ability it was asked to use.
#include "game/ai/AIBrain.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "game/ai/AIBehavior.h"
#include "game/ai/AIComp.h"
#include "game/ai/AILookups.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/NavManager.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"
#include "game/schemas/AIAbilitiesSchema.h"

#include "engine/base/EngineTime.h"
#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"

#include <cmath>
#include <vector>

namespace Morvek {

namespace {

// Gives AIBrain three sets of decision rules that share its ability cache, its timers and its way
// back to the original brain. The script rules start an order once, pick attacks for it while it
// runs, and end it through events, a finished chore or RestoreOriginalBrain. The escort rules
// measure the distance to the escortee and let DecideEscortState name the next state, which
// EscortThink then stores. Where abilities are filtered here, RefreshAbilityCache and
// MarkEligibleAbilities come first, then the filters, then WeightedPick. The boss rules check the
// grip, then the requested ability, and only then the ordinary pick.
constexpr uint32_t kScriptAttackEnded = kBrainEventBrainInterrupt;   // the scripted attack's behaviour ended
const uint32_t kFailToFindPath = NameCrc("FailToFindPath");
const uint32_t kFacingAttainedEvent = NameCrc("FacingAttained");
const uint32_t kArriveAtDestination = NameCrc("ArriveAtDestination");

AbilityAssetKey DecisionEntryAbility(const ActorAbilityDef& entry)
{
    AbilityAssetKey key;
    AbilityRef::SetInGroup(key, entry.keygroupAbility, entry.keygroupString);
    return key;
}

// Walks the eligible entries with their ability definitions; an entry the
// test refuses (or whose definition is gone) is no longer eligible.
template <typename Test>
void FilterCache(AIBrain::AbilityCacheArray& cache, int count, Test test)
{
    // The walk stops at the smaller of count and kCacheEntries, so a larger count can't run past
    // the array. It only lowers state 2 to 1 and raises nothing, so filters can be chained and an
    // entry must pass all of them.
    for (int i = 0; i < count && i < AIBrain::kCacheEntries; ++i) {
        AIBrain::AbilityCache& entry = cache[i];
        if (entry.state != 2)
            continue;
        const Ability* def = nullptr;
        // The lock is made anew for each entry and lasts for one turn of the loop, so the test
        // must not keep the definition it is given.
        AutoLockAbilityKeyDef lock(DecisionEntryAbility(entry.entry), &def);
        if (!def || !test(*def))
            entry.state = 1;
    }
}

bool IsAttackDef(const Ability& def) { return def.mBrain.behavior == eBehaviorAttack; }
bool IsTaggedAttackDef(const Ability& def)
{
    return IsAttackDef(def) && Def::AttribMapGetBool(def.mAbilityAttribs, kAbilityAttackTag);
}

bool IsScriptedMove(int type)
{
    // These three share the arrival rule in HandleScriptEvent: reaching the destination ends the
    // order.
    return type == eBehaviorMovePosition || type == eBehaviorMovePositionFiring ||
           type == eBehaviorMovePositionUntilTargetAcquired;
}

} // namespace

// ---- The script brain ----

void AIBrain::ResetScriptRequest() { script = ScriptRequest(); }

void AIBrain::SendScriptEvent(const char* name, const char* description)
{
    // Both ids are the character's own, so the event is sent from it to itself.
    SendNamedEvent(name, renID, renID, description);
}

// The brain is back to its own type before a script hears that its order
// ended, so an order the script gives in its answer stands.
bool AIBrain::HandleScriptEvent(uint32_t eventCrc)
{
    // True means the event is used up. If another behaviour already runs when the interrupt comes,
    // only the started mark is dropped, and the next ScriptThink begins the order again instead of
    // reporting it finished.
    if (eventCrc == kScriptAttackEnded) {
        if (!aiComp || aiComp->behaviors.currentType != eBehaviorAttack) {
            script.flags &= ~ScriptRequest::kStarted;
            return true;
        }
        RestoreOriginalBrain();
        SendScriptEvent("MsgScriptedAttackFinished", "Finished scripted attack");
        return true;
    }
    if (eventCrc == kBrainEventScriptSucceeded) {
        RestoreOriginalBrain();
        SendScriptEvent("ScriptBehaviorSucceed", "This character finished its scripted behavior");
        return true;
    }
    // These two requests count as handled but change nothing, so a scripted order isn't broken off
    // by them.
    if (eventCrc == kBrainEventStopCategory || eventCrc == kBrainEventMakeWay)
        return true;
    if (eventCrc == kFailToFindPath) {
        // The count rises before the test. With maxPathFailures 2, the first and second failures
        // wait retryDelay and think again, and the third ends the order.
        ++script.pathFailures;
        if (script.pathFailures <= script.maxPathFailures) {
            thinkTimer.Start(script.retryDelay, Now());
            return true;
        }
        RestoreOriginalBrain();
        SendScriptEvent("ScriptPathingFailure", "This character had too many pathing failures");
        return true;
    }
    if (eventCrc == kFacingAttainedEvent) {
        // Reaching the facing ends a face-direction order alone; an order to face a target goes
        // on, though the event is used up in both cases.
        if (scriptBehaviorType == eBehaviorFaceDirection)
            RestoreOriginalBrain();
        return true;
    }
    if (eventCrc == kArriveAtDestination) {
        // The order's type is tested before the brain is restored. An arrival under another kind
        // of order is swallowed without an event.
        if (IsScriptedMove(scriptBehaviorType) || scriptBehaviorType == eBehaviorFleePosition ||
            scriptBehaviorType == eBehaviorMoveToEscortee) {
            RestoreOriginalBrain();
            SendScriptEvent("arrived", "This character arrived at it's destination");
        }
        return true;
    }
    return false;
}

void AIBrain::ApplyPickWeapons(const SimplePick& pick)
{
    // Does nothing without a cache entry or when the actor names no abilities definition, either
    // through the brain or as an attribute.
    if (!aiComp || !pick.cacheEntry)
        return;
    const bool hasDefinition = GetAbilitiesDef() != nullptr || RenAttribGetAssetKey(renID, kAIAbilitiesAttrib) != 0;
    if (!hasDefinition)
        return;
    const ActorAbilityDef& entry = pick.cacheEntry->entry;
    std::vector<uint32_t> names;
    // Tolerates a null list with a count above zero and skips entries without a name, since
    // NameCrc needs a string.
    for (uint32_t i = 0; entry.mWeaponsList && i < entry.mWeaponsListCount; ++i)
        if (entry.mWeaponsList[i].mWeaponName)
            names.push_back(NameCrc(entry.mWeaponsList[i].mWeaponName));
    // An entry that names no weapons leaves the present selection as it is.
    if (!names.empty())
        aiComp->weapons.SelectWeapons(names.data(), int(names.size()), entry.mAlternateRangedWeapons != 0);
}

void AIBrain::ScriptThink()
{
    if (!aiComp)
        return;
    const int type = scriptBehaviorType;
    // If something else has replaced the ordered behaviour, the started mark goes and the steps
    // below run again, so an interrupted move is issued anew at the next think.
    if (aiComp->behaviors.currentType != type)
        script.flags &= ~ScriptRequest::kStarted;
    if ((script.flags & ScriptRequest::kStarted) == 0) {
        // Marked before the switch, so later thinks skip the path lookup and the start while the
        // ordered behaviour keeps running.
        script.flags |= ScriptRequest::kStarted;
        if (type >= eBehaviorThrowObject) {
            RestoreOriginalBrain();
            return;
        }
        switch (type) {
        // Nothing is started here for these three; the order stays in force and the think goes on
        // below.
        case eBehaviorNone:
        case eBehaviorAttack:
        case eBehaviorUseCover:
            break;
        case eBehaviorFaceTarget:
        case eBehaviorFaceDirection:
            // A facing order isn't started here either. If the facing behaviour isn't already
            // running, the order ends.
            if (aiComp->behaviors.currentType != type)
                RestoreOriginalBrain();
            break;
        case eBehaviorMovePosition:
        case eBehaviorMovePositionFiring:
        case eBehaviorMovePositionUntilTargetAcquired: {
            VintraMath::Vec4 near;
            // The destination needs a nav component within kAIScriptMoveNodeReach. Without one, or
            // without a nav manager, the move is given up before it starts.
            const NavComp* node =
                gpNavManager ? gpNavManager->FindClosestNavComp(&near, script.destination, kAIScriptMoveNodeReach, 0,
                                                                0.0f, nullptr, false)
                             : nullptr;
            if (!node) {
                RestoreOriginalBrain();
                return;
            }
            HandleEvent(kBrainEventScriptBehavior, nullptr);
            StartBehavior(type, 0.0f, AbilityAssetKey(), kAIPriorityScript, nullptr);
            break;
        }
        case eBehaviorHoldAndAttack: {
            float distanceSq = 0.0f;
            const RenID target = aiComp->target;
            const VintraMath::Vec4* own = RenGetPosition(renID);
            const VintraMath::Vec4* at = target != 0 && RenIsValid(target) ? RenGetPosition(target) : nullptr;
            // Tested only when the order begins, not at each think. With breakoutDistance 5, a
            // target at 4 gives 16 < 25 and ends the order, while one at exactly 5 doesn't. A
            // distance of 0 or less turns the test off.
            if (script.breakoutDistance > 0.0f && own && at) {
                distanceSq = DistanceSq3(*own, *at);
                if (distanceSq < script.breakoutDistance * script.breakoutDistance) {
                    RestoreOriginalBrain();
                    return;
                }
            }
            break;
        }
        default:
            RestoreOriginalBrain();
            return;
        }
    }
    // Runs at every think of these orders, not just the first, so a target that turns up later can
    // still be attacked.
    if (type == eBehaviorHoldAndAttack || type == eBehaviorMovePositionFiring ||
        type == eBehaviorMovePositionUntilTargetAcquired) {
        RefreshAbilityCache();
        MarkEligibleAbilities(ABILITY_CATEGORY_IMMEDIATE);
        if (type == eBehaviorMovePositionUntilTargetAcquired) {
            FilterAttackAbilities(abilityCache, kCacheEntries);
        } else if (type == eBehaviorHoldAndAttack) {
            FilterAttackAbilitiesInRange(abilityCache, kCacheEntries);
        } else {
            // Two filters in a row: the ability must be a tagged attack and also usable while
            // moving.
            FilterAttackFlaggedAbilities(abilityCache, kCacheEntries);
            FilterMovingAttackAbilities(abilityCache, kCacheEntries);
        }
        SimplePick pick;
        // A pick can succeed and still carry an empty ability, so both are tested before anything
        // is started.
        if (WeightedPick(pick) && !pick.ability.IsEmpty()) {
            ApplyPickWeapons(pick);
            if (type == eBehaviorMovePositionUntilTargetAcquired) {
                SendScriptEvent("MsgTargetAcquired", "AI has acquired a target and is abandoning scripted move.");
                ApplyPickUnforced(pick);
                RestoreOriginalBrain();
            } else {
                // Starts the ordered behaviour again with the chosen ability, at normal rather
                // than script priority, so the hold or move goes on while the character attacks.
                StartBehavior(type, 0.0f, pick.ability, kAIPriorityNormal, nullptr);
                aiComp->SetAimFromAbility(pick.ability);
            }
        }
    }
    // The chore waits until the ScriptAnimation out-signal is up. Chore and block are cleared
    // after the one try, even if no animation component was found, so it isn't played twice.
    if (script.chore != 0 && script.block != 0 && IsOutSignalRaised(renID, kOut_ScriptAnimation)) {
        AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(renID) : nullptr;
        if (animation) {
            script.choreHandle = animation->PlayChoreBlock(script.chore, script.block, false);
            script.flags |= ScriptRequest::kChorePlaying;
        }
        script.chore = script.block = 0;
    }
    if ((script.flags & ScriptRequest::kChorePlaying) != 0 && script.choreHandle.IsValid()) {
        ChoreManager* chores = AnimationManager::GetChoreManager(renID);
        // While the block plays, the order stands. A missing chore manager counts as finished, so
        // the brain can't wait forever on it.
        if (chores && chores->IsBlockPlaying(script.choreHandle.mSerial))
            return;
        script.choreHandle = Animation::PlaybackHandle();
        script.flags &= ~ScriptRequest::kChorePlaying;
        // The held in-signal is let go before the brain is restored; otherwise it would stay up
        // after the chore's end.
        if (EventComp* events = EventsOf(renID))
            events->SetEvent(kIn_ScriptAnimation, false, EventComp::kHeld);
        RestoreOriginalBrain();
    }
}

void AIBrain::FilterAttackAbilities(AbilityCacheArray& cache, int count) { FilterCache(cache, count, IsAttackDef); }

void AIBrain::FilterAttackFlaggedAbilities(AbilityCacheArray& cache, int count)
{
    FilterCache(cache, count, IsTaggedAttackDef);
}

void AIBrain::FilterMovingAttackAbilities(AbilityCacheArray& cache, int count)
{
    FilterCache(cache, count,
                [](const Ability& def) { return IsAttackDef(def) && def.mInitiateCheck.bCanBeUsedWhileMoving != 0; });
}

void AIBrain::FilterAttackAbilitiesInRange(AbilityCacheArray& cache, int count)
{
    const RenID target = aiComp ? aiComp->target : 0;
    const VintraMath::Vec4* own = RenGetPosition(renID);
    const VintraMath::Vec4* at = target != 0 && RenIsValid(target) ? RenGetPosition(target) : nullptr;
    // Without a target or one of the two positions no range can be measured, and the cache is left
    // as it was.
    if (!aiComp || !own || !at)
        return;
    // The definition's ranges are plain distances, so the root is needed here. Both ends count:
    // with a range of 2 to 10, a target at exactly 10 passes.
    const float distance = std::sqrt(DistanceSq3(*own, *at));
    FilterCache(cache, count, [distance](const Ability& def) {
        return IsTaggedAttackDef(def) && distance >= def.mInitiateCheck.fMinRange &&
               distance <= def.mInitiateCheck.fMaxRange;
    });
}

// ---- The escort brain ----

void AIBrain::ResetStillness()
{
    // A place no character can stand at. The first distance measured from it exceeds the
    // tolerance, so IsEscorteeSecure takes the escortee's real position and starts the clock
    // there.
    stillness.position = VintraMath::Vec4(3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 1.0f);
    stillness.time = Now();
    stillness.delay = escortParams.secureDelay;
    stillness.toleranceSq = escortParams.secureStillnessTolerance * escortParams.secureStillnessTolerance;
}

void AIBrain::StartEscort(RenID who, const AIEscortParams& params)
{
    SetBrainType(eBrainEscort);
    escortee = who;
    if (aiComp) {
        // The tether in force is kept aside before the escort's values overwrite it.
        savedTether = aiComp->tether;
        aiComp->tether.ren = who;
        // The parameters hold squared distances and the tether plain radii: a followDistanceSq of
        // 9 becomes an inner radius of 3.
        aiComp->tether.innerRadius = std::sqrt(params.followDistanceSq);
        aiComp->tether.outerRadius = std::sqrt(params.engageDistanceSq);
        aiComp->tether.innerIsLeash = false;
        aiComp->script.escortee = who;
    }
    // Must come before ResetStillness, which copies its delay and tolerance from escortParams.
    escortParams = params;
    escortState = kEscortFollow;
    ResetStillness();
}

int AIBrain::GetEscortDistanceClass() const
{
    const VintraMath::Vec4* own = RenGetPosition(renID);
    const VintraMath::Vec4* other = escortee != 0 && RenIsValid(escortee) ? RenGetPosition(escortee) : nullptr;
    // An escortee that is gone or has no position counts as farthest away.
    if (!own || !other)
        return 3;
    const float d = DistanceSq3(*own, *other);
    // The limits are tested from nearest to farthest and include their edge. With squares 9, 25
    // and 100, a distance of 4 gives 16 and class 1, and a distance of 11 gives class 3.
    if (d <= escortParams.followDistanceSq)
        return 0;
    if (d <= escortParams.coverDistanceSq)
        return 1;
    return d <= escortParams.engageDistanceSq ? 2 : 3;
}

bool AIBrain::IsEscorteeSecure(const VintraMath::Vec4& at)
{
    const float now = Now();
    // Drift is measured from the anchor, not from the last check, so a slow walk adds up until it
    // passes the tolerance and restarts the clock. With a delay of 3 and an anchor set at time 10,
    // the answer is true only after 13.
    if (DistanceSq3(at, stillness.position) > stillness.toleranceSq) {
        stillness.position = at;
        stillness.time = now;
        return false;
    }
    return now > stillness.time + stillness.delay;
}

bool AIBrain::IsReadyToThinkEscort()
{
    const int c = GetEscortDistanceClass();
    const int s = escortState;
    // Too great a distance for the present state brings the think forward. Fighting tolerates
    // class 2 and securing class 1; following and returning tolerate class 0 alone.
    if ((s == kEscortCombat && c > 2) || (s == kEscortFollow && c > 0) || (s == kEscortSecure && c > 1) ||
        (s == kEscortReturn && c > 0))
        return true;
    return IsReadyToThinkOrdinary();
}

int AIBrain::DecideEscortState()
{
    // Returns the next state without storing it, but may already start a behaviour or an ability
    // on the way.
    const int c = GetEscortDistanceClass();
    const bool calm = mindState == eAIMindStateNormal;
    SimplePick pick;
    switch (escortState) {
    case kEscortCombat:
        // Distance is asked before mood, so a fighting escort that has strayed to class 2 turns
        // back even with enemies about.
        if (c >= 2)
            return kEscortReturn;
        if (calm)
            return kEscortFollow;
        KestrineDecision();
        return kEscortCombat;
    case kEscortFollow: {
        if (!calm)
            return kEscortCombat;
        const VintraMath::Vec4* at = escortee != 0 && RenIsValid(escortee) ? RenGetPosition(escortee) : nullptr;
        // Asked at each calm follow think, before the distance, because the call itself moves the
        // stillness anchor and keeps its clock true.
        if (at && IsEscorteeSecure(*at))
            return kEscortSecure;
        if (c == 0)
            return kEscortFollow;
        StartBehavior(eBehaviorMoveToEscortee, 0.0f, AbilityAssetKey(), kAIPriorityNormal, nullptr);
        return kEscortFollow;
    }
    case kEscortSecure:
        if (!calm)
            return kEscortCombat;
        if (c >= 2)
            return kEscortFollow;
        RefreshAbilityCache();
        MarkEligibleAbilities(ABILITY_CATEGORY_IMMEDIATE);
        // While secure, only ambush abilities stay eligible; with none to pick, the brain is
        // interrupted.
        FilterCache(abilityCache, kCacheEntries, [](const Ability& def) { return def.mBrain.behavior == eBehaviorAmbush; });
        if (WeightedPick(pick))
            ApplyPickUnforced(pick);
        else
            InterruptBrain();
        return kEscortSecure;
    case kEscortReturn:
        // A return starts at class 2 but ends only at class 0. This gap keeps the escort from
        // flickering between fighting and returning at one boundary.
        if (c == 0)
            return kEscortFollow;
        StartBehavior(eBehaviorMoveToEscortee, 0.0f, AbilityAssetKey(), kAIPriorityNormal, nullptr);
        return kEscortReturn;
    default:
        return escortState;
    }
}

void AIBrain::EscortThink()
{
    const int next = DecideEscortState();
    if (next == escortState)
        return;
    // Stored before the entry steps. DecideEscortState enters combat without deciding anything, so
    // KestrineDecision runs here in the same think. Entering follow restarts the stillness clock,
    // and the escortee must hold still for the whole delay again.
    escortState = next;
    if (next == kEscortCombat)
        KestrineDecision();
    if (next == kEscortFollow)
        ResetStillness();
}

// ---- The boss type ----

bool AIBrain::IsReadyToThinkBoss()
{
    if (VurorGripComp* grip = FindVurorGripComp(renID)) {
        const VurorGripParams* slot = grip->Slot(grip->currentSlot);
        // An occupied slot in any state but 1, or one marked letGo, holds the boss back. States 7
        // to 10 pass, as does 4 with a secondary object: state 8 goes on to the tests below, state
        // 5 returns false.
        if (slot && ((slot->ren != 0 && slot->state != 1) || slot->letGo)) {
            const int state = slot->state;
            const bool goesOn = (state >= 7 && state <= 10) || (state == 4 && slot->secondaryObject);
            if (!goesOn)
                return false;
        }
    }
    // A request makes the boss ready at once, but only past the grip test above. When the asked
    // ability is already the current one, ordinary timing applies again.
    if (!requestedAbility.IsEmpty() && aiComp && !(requestedAbility == aiComp->currentAbility))
        return true;
    return IsReadyToThinkOrdinary();
}

void AIBrain::BossThink()
{
    // A request needs neither alertness nor a target. It isn't cleared here, and pickedIndex
    // becomes -1 because the ability came from no cache entry.
    if (!requestedAbility.IsEmpty()) {
        ApplyAbility(requestedAbility, false, kAIPriorityNormal, nullptr);
        pickedIndex = -1;
        return;
    }
    // Without an alert or a target the present behaviour is left running; only a failed pick
    // further down interrupts it.
    if (!aiComp || !aiComp->perception.IsAlerted() || aiComp->target == 0)
        return;
    SimplePick pick;
    if (PickAbility(pick))
        ApplyPickUnforced(pick);
    else
        InterruptBrain();
}

} // namespace Morvek
