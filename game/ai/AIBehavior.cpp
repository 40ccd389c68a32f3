/*
 * Runs an AI's behaviours: one object per type, made when first asked for and kept, with one of
 * them current. SetBehavior switches by deactivating the old behaviour, giving the new one the
 * signal ids of the AI's current ability and activating it. UpdateBehavior then wakes the current
 * one on a timer, checks whether the ability can execute, and lets it think or has the brain
 * interrupt. Behaviours act through the AI's shared state: held signals on its event component
 * drive the move set, and requests to its mobility component turn and move it.
 */
#include "game/ai/AIBehavior.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/SocialManager.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/MoveSetManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityRef.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/SymbolMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cstdlib>
#include <cstring>

namespace Morvek {

namespace {

// Makers registered by type. An empty slot makes CreateBehavior fall back to the built-in maker.
AIBehaviorMaker gMakers[AIBehaviorController::kTypes] = {};

// The one gate for indexing the tables by type: registering, creating and GetBehavior all pass
// through it, so an out-of-range type from data ends in false or null.
bool IsCreatableType(int type) { return type >= 0 && type < AIBehaviorController::kTypes && type != eBehaviorAttackMovingBackwards; }

const uint32_t kCameraStartEvent = NameCrc("BehaviorCameraStart");
const uint32_t kCameraEndEvent = NameCrc("BehaviorCameraEnd");

} // namespace

AIBehaviorBase::AIBehaviorBase(AIComp& ai, const char* typeName) : aiComp(&ai), owner(ai.renID), name(typeName) {}

AIBehaviorBase::~AIBehaviorBase()
{
    moveSetSignal = 0;
    idleSignal = 0;
}

void AIBehaviorBase::RefreshBehaviorData()
{
    moveSetState = gpMoveSetManager ? gpMoveSetManager->GetMoveSetStateMachine(owner) : nullptr;
    eventComp = EventsOf(owner);
    controller = aiComp ? &aiComp->behaviors : nullptr;
}

void AIBehaviorBase::Activate()
{
    // Cleared on both start and end, so damage noted in an earlier run does not count in this one.
    flags &= ~kBehaviorIdleOrDamageDone;
    activationTime = gEngineGameTime;
    if (aiComp)
        aiComp->NotifyBehaviorStarted();
}

void AIBehaviorBase::Deactivate()
{
    flags &= ~kBehaviorIdleOrDamageDone;
    // Held signals stay up until written off, so both must be lowered here while the ids are still
    // known.
    SetMoveSetSignal(false);
    SetIdleSignal(false);
    EndBehaviorCamera();
}

// Despite the name this is a delay in seconds until the next think: three frames plus a random
// share of four more. A draw of 0.5 gives five frames, about 0.083 seconds at 60 frames a second.
// The random part keeps AIs from thinking in step.
float AIBehaviorBase::GetBehaviorFrequency() { return 3.0f * gEngineFrameTime + 4.0f * gEngineFrameTime * RandomDraw(); }

bool AIBehaviorBase::HandleEvent(uint32_t eventCrc)
{
    if (eventCrc == kCameraEndEvent) {
        EndBehaviorCamera();
        return true;
    }
    if (eventCrc == kCameraStartEvent) {
        StartBehaviorCamera();
        return true;
    }
    return false;
}

bool AIBehaviorBase::CanInterruptOnShotAnimation()
{
    if (!aiComp || aiComp->currentAbility.IsEmpty())
        return false;
    const MoveSetComp* m = gpMoveSetManager ? gpMoveSetManager->GetMoveSetStateMachine(owner) : nullptr;
    return m && TestSignal(m->Layer(0).inSignals, kIn_ConnectFrame);
}

bool AIBehaviorBase::LockIntoCombatMindState()
{
    if (!aiComp || !aiComp->perception.lostSight)
        return false;
    const VintraMath::Vec4* own = RenGetPosition(owner);
    // The limit is a squared distance, so the AI must be more than 0.5 from where it last knew the
    // target to be. At 0.6 away, 0.36 passes.
    return own && DistanceSq3(*own, aiComp->perception.lastKnownTargetPos) > 0.25f;
}

void AIBehaviorBase::DamageDone(float) { flags |= kBehaviorIdleOrDamageDone; }
bool AIBehaviorBase::CanActivateBehaviorType(const AIBehaviorData*) { return true; }
int AIBehaviorBase::CanActivate(const AbilityAssetKey&, AIBehaviorData*) { return 1; }
bool AIBehaviorBase::OnEventCue(uint32_t, uint32_t) { return false; }
bool AIBehaviorBase::GetDashDest(VintraMath::Vec4&) { return false; }
int AIBehaviorBase::GetFocusObjects(RenID*, int) { return 0; }

void AIBehaviorBase::GetRange(float& speed, uint32_t& requestFlags)
{
    requestFlags = 0;
    // A speed of 0 means the caller has no preference and takes the AI's default; other values
    // pass through unchanged.
    if (speed == 0.0f)
        speed = aiComp ? aiComp->defaultMoveSpeed : kAIDefaultMoveSpeed;
}

MobilityRequestParams AIBehaviorBase::RequestParams(float speed)
{
    MobilityRequestParams params;
    params.speed = speed;
    GetRange(params.speed, params.flags);
    return params;
}

bool AIBehaviorBase::IsTargetInAbilityRange()
{
    if (!aiComp || aiComp->currentAbility.IsEmpty())
        return false;
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock(aiComp->currentAbility, &def);
    // The comparison is strict: a target exactly at the ability's range is out of range.
    return def && Def::AttribMapGetFloat(def->mAbilityAttribs, kAbilityRangeAttrib) > aiComp->perception.targetDistance;
}

void AIBehaviorBase::SetAbilityMoveSetFlags(const AbilityAssetKey& ability)
{
    // Ids of 0 mean no signal. An empty or missing ability therefore lowers the previous signals
    // through SetSignalIds and raises none.
    int moveSet = 0, idle = 0;
    if (!ability.IsEmpty()) {
        const Ability* def = nullptr;
        AutoLockAbilityKeyDef lock(ability, &def);
        if (def) {
            moveSet = def->mStartEvent.strMoveSetSignal;
            idle = def->mStartEvent.strIdleSignal;
        }
    }
    SetSignalIds(moveSet, idle);
}

void AIBehaviorBase::WriteSignal(int signal, bool on)
{
    // Signal ids come from data: one outside the in-signal table is ignored.
    if (signal <= 0 || signal >= kMoveSetInSignalCount)
        return;
    // Uses the component cached by RefreshBehaviorData, and looks it up again if there was none at
    // that time.
    if (EventComp* events = eventComp ? eventComp : EventsOf(owner))
        events->SetEvent(signal, on, EventComp::kHeld);
}

void AIBehaviorBase::SetMoveSetSignal(bool on) { WriteSignal(moveSetSignal, on); }
void AIBehaviorBase::SetIdleSignal(bool on) { WriteSignal(idleSignal, on); }

// Lowers one signal before raising the other, so the two are not up together. If an ability uses
// the same id for both, the last write leaves it up.
void AIBehaviorBase::SetMoveSetFlag(bool executing)
{
    if (executing) {
        SetIdleSignal(false);
        SetMoveSetSignal(true);
    } else {
        SetMoveSetSignal(false);
        SetIdleSignal(true);
    }
}

void AIBehaviorBase::SetSignalIds(int moveSet, int idle)
{
    // Setting the same ability again must not disturb a signal that is already up, so unchanged
    // ids write nothing.
    if (moveSet == moveSetSignal && idle == idleSignal)
        return;
    // The old signals go down before the ids are replaced; afterwards nothing would remember which
    // ones to lower. The new ability then starts in idle.
    SetMoveSetSignal(false);
    SetIdleSignal(false);
    moveSetSignal = moveSet;
    idleSignal = idle;
    SetIdleSignal(true);
}

// Drives a signal other than the stored move-set one. The signal is written last, so it ends as
// asked even if it equals a stored id. It is not remembered, so Deactivate will not lower it for
// the caller; a call with on has to be matched by one without.
void AIBehaviorBase::SetSignalsAndFlag(int signal, bool on)
{
    SetMoveSetSignal(false);
    SetIdleSignal(!on);
    WriteSignal(signal, on);
}

float AIBehaviorBase::RandomFromAbilityRange(uint32_t minCrc, uint32_t maxCrc) const
{
    float lo = 1.0f, hi = 1.0f;
    if (aiComp && !aiComp->currentAbility.IsEmpty()) {
        const Ability* def = nullptr;
        AutoLockAbilityKeyDef lock(aiComp->currentAbility, &def);
        if (def) {
            lo = Def::AttribMapGetFloat(def->mAbilityAttribs, minCrc);
            hi = Def::AttribMapGetFloat(def->mAbilityAttribs, maxCrc);
        }
    }
    // A reversed or negative range falls back to 1, as does a missing ability. Bounds 2 and 6 with
    // a draw of 0.25 give 3; bounds 6 and 2 give 1.
    if (lo > hi || lo < 0.0f || hi < 0.0f)
        lo = hi = 1.0f;
    return lo + RandomDraw() * (hi - lo);
}

// A target without a game component counts as alive, and without a social manager hostility is not
// tested. After that, one of the three behaviour flags is enough to refuse.
bool AIBehaviorBase::IsTargetAttackable() const
{
    if (!aiComp || aiComp->target == 0 || !RenIsValid(aiComp->target) || aiComp->currentAbility.IsEmpty())
        return false;
    const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(aiComp->target) : nullptr;
    if (game && game->GetHealth() <= 0.0f)
        return false;
    if (gpSocialManager && !gpSocialManager->IsEnemy(owner, aiComp->target))
        return false;
    return (aiComp->behaviorFlags & (0x2u | 0x20u | 0x20000u)) == 0;
}

void AIBehaviorBase::CheckInvulnerabilityOnActivate()
{
    if (!aiComp || aiComp->currentAbility.IsEmpty())
        return;
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock(aiComp->currentAbility, &def);
    if (def && Def::AttribMapGetBool(def->mAbilityAttribs, kAbilityInvulnerableAttrib)) {
        static const uint32_t kReason = NameCrc("AIBehaviorBase::CheckInvulnerabilityOnActivate");
        aiComp->SetInvulnerable(kAIInvulnerableBehavior, true, kReason);
        // Remembers that this behaviour granted the invulnerability, so that
        // CheckInvulnerabilityOnDeactivate takes back only what was given here.
        flags |= kBehaviorGaveInvulnerability;
    }
}

void AIBehaviorBase::CheckInvulnerabilityOnDeactivate()
{
    if (aiComp && (flags & kBehaviorGaveInvulnerability)) {
        static const uint32_t kReason = NameCrc("AIBehaviorBase::CheckInvulnerabilityOnDeactivate");
        aiComp->SetInvulnerable(kAIInvulnerableBehavior, false, kReason);
    }
    flags &= ~(kBehaviorGaveInvulnerability | kBehaviorAdjustedCharacter);
}

void AIBehaviorBase::FaceTarget(bool useTargetPosition, RenID target)
{
    MobilityComp* mobility = FindMobilityComp(owner);
    if (!mobility || target == 0 || !RenIsValid(target))
        return;
    const AIPerception* perception = aiComp ? &aiComp->perception : nullptr;
    const bool lockedWithSighting = perception && perception->IsTargetLocked() && aiComp->target == target &&
                                    perception->lastKnownTargetTime >= 0.0f;
    // A locked target with a remembered sighting is faced where it was last known to be, whatever
    // the caller asked for, so the AI does not turn after a target it has lost. A negative
    // sighting time means there is no sighting.
    if (lockedWithSighting) {
        mobility->RequestFacePosition(perception->lastKnownTargetPos);
    } else if (useTargetPosition) {
        // Passes the position as it is now, whereas the branch below hands over the target itself.
        if (const VintraMath::Vec4* at = RenGetPosition(target))
            mobility->RequestFacePosition(*at);
    } else {
        mobility->RequestFaceTarget(target);
    }
}

void AIBehaviorBase::FaceCurrentTarget()
{
    if (!aiComp)
        return;
    bool byPosition = false;
    if (!aiComp->currentAbility.IsEmpty()) {
        const Ability* def = nullptr;
        AutoLockAbilityKeyDef lock(aiComp->currentAbility, &def);
        byPosition = def && Def::AttribMapGetBool(def->mAbilityAttribs, kAbilityTargetPositionAttrib);
    }
    FaceTarget(byPosition, aiComp->target);
}

void AIBehaviorBase::MoveTo(const VintraMath::Vec4& position, float speed, bool)
{
    MobilityComp* mobility = FindMobilityComp(owner);
    if (!mobility)
        return;
    MobilityRequestParams params = RequestParams(speed);
    // The perception keeps no direct-path answer yet: every move goes by path.
    mobility->RequestPathToPosition(position, params.arriveRadius, params);
}

void AIBehaviorBase::PathToTarget(float distance, float spread, float speed)
{
    MobilityComp* mobility = FindMobilityComp(owner);
    const RenID target = aiComp ? aiComp->target : 0;
    if (!mobility || target == 0 || !RenIsValid(target))
        return;
    const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(target) : nullptr;
    if (game && game->GetHealth() <= 0.0f)
        return;
    MobilityRequestParams params;
    static const uint32_t kWanderSpeedAttrib = NameCrc("ai_wander_movement_speed");
    // The wander speed attribute stands in for a speed of 0. If that is 0 as well, GetRange fills
    // in the AI's default.
    params.speed = speed != 0.0f ? speed : RenAttribGetFloat(owner, kWanderSpeedAttrib);
    GetRange(params.speed, params.flags);
    mobility->RequestWander(target, distance, spread, false, params);
}

// ---- The factory ----

bool RegisterAIBehaviorClass(int type, AIBehaviorMaker maker)
{
    if (!IsCreatableType(type))
        return false;
    // A later registration replaces an earlier one, and a null maker brings back the built-in.
    // Behaviours already made are kept by GetBehavior, so classes must be registered before their
    // type is first used.
    gMakers[type] = maker;
    return true;
}

const char* AIBehaviorTypeName(int type)
{
    // The map's first entry of a value may be an alias ("_First"); the display name is the other.
    const Def::SymbolMap* map = Def::FindSymbolMap("AIPlenkBehaviorType");
    for (const Def::SymbolMap* e = map; e && e->mName; ++e)
        if (e->mValue == type && e->mName[0] != '_')
            return e->mName;
    // The returned text belongs to the symbol map or is this literal, so callers must not free it.
    // An unknown type or a missing map gives the empty name.
    return "";
}

std::unique_ptr<AIBehaviorBase> CreateBehavior(AIBehaviorController& controller, int type)
{
    if (!IsCreatableType(type))
        return nullptr;
    const char* typeName = AIBehaviorTypeName(type);
    const AIBehaviorMaker maker = gMakers[type] ? gMakers[type] : BuiltInAIBehaviorMaker(type);
    // A type without a maker still gets a plain base behaviour, so a valid type fails only if its
    // maker returns null.
    std::unique_ptr<AIBehaviorBase> made =
        maker ? maker(controller.ai, typeName) : std::make_unique<AIBehaviorBase>(controller.ai, typeName);
    if (made)
        made->RefreshBehaviorData();
    return made;
}

// ---- The controller ----

AIBehaviorBase* AIBehaviorController::GetBehavior(int type)
{
    if (!IsCreatableType(type))
        return nullptr;
    // Made on first use. If creation returned null the slot stays empty and the next call tries
    // again.
    if (!behaviors[type])
        behaviors[type] = CreateBehavior(*this, type);
    return behaviors[type].get();
}

bool AIBehaviorController::SetBehavior(int type, float duration, const AIBehaviorData* data)
{
    // Fetched before anything changes, so a type that cannot be made returns false and leaves the
    // current behaviour running.
    AIBehaviorBase* next = GetBehavior(type);
    if (!next)
        return false;
    // Null data keeps what was there. New data is in place before the old behaviour is
    // deactivated, so code run from Deactivate already sees it.
    if (data)
        currentData = *data;
    AIBehaviorBase* current = GetBehavior(currentType);
    // Asking for the running type again only refreshes its signal ids, unless it allows
    // reactivation; then the same object is deactivated and activated again.
    if (type != currentType || (current && current->AllowReactivation())) {
        // The old behaviour must lower its signals first. If both share a signal id, deactivating
        // it later would lower the signal the new one has just raised.
        if (current)
            current->Deactivate();
        currentType = type;
        next->SetAbilityMoveSetFlags(ai.currentAbility);
        next->Activate();
    } else {
        next->SetAbilityMoveSetFlags(ai.currentAbility);
    }
    const float now = gEngineGameTime;
    // A zero delay lets the new behaviour think at the next UpdateBehavior instead of waiting out
    // the old one's timer. A positive duration also restarts the brain's own think timer; zero
    // leaves that alone.
    behaviorTimer.Start(0.0f, now);
    if (duration > 0.0f && ai.brain)
        ai.brain->thinkTimer.Start(duration, now);
    return true;
}

void AIBehaviorController::StopBehavior(int type)
{
    // A request to stop a behaviour that is no longer current does nothing, so a late caller
    // cannot end its successor.
    if (type != currentType)
        return;
    SetBehavior(eBehaviorNone, 0.0f, nullptr);
    if (ai.brain)
        ai.brain->priority = kAIBrainResetPriority;
    // Cleared after the switch, because SetBehavior with null data leaves it in place and the
    // ending behaviour can still read it.
    currentData = AIBehaviorData();
}

bool AIBehaviorController::HandleEvent(uint32_t eventCrc, const void* data)
{
    AIBehaviorBase* current = GetBehavior(currentType);
    return current && current->HandleEventData(eventCrc, data);
}

int AIBehaviorController::CanActivateAbility(int type, const AbilityAssetKey& ability, AIBehaviorData* data)
{
    AIBehaviorBase* behavior = GetBehavior(type);
    if (!behavior || !behavior->CanActivateBehaviorType(data))
        return 0;
    AbilityAssetKey asked = ability;
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock(ability, &def);
    // An ability that selects a child is judged by its linked A, except for the attack behaviour,
    // which is asked about the parent itself. An empty link also keeps the parent.
    if (def && def->mBrain.selectChild && def->mBrain.behavior != eBehaviorAttack) {
        const AbilityAssetKey child = AbilityDefGetLinkedAbilityA(def);
        if (!child.IsEmpty())
            asked = child;
    }
    return behavior->CanActivate(asked, data);
}

void AIBehaviorController::InterruptCurrent()
{
    if (AIBehaviorBase* current = GetBehavior(currentType))
        current->HandleBrainInterrupt();
}

void AIBehaviorController::UpdateBehavior()
{
    const float now = gEngineGameTime;
    if (!behaviorTimer.IsDone(now))
        return;
    AIBehaviorBase* current = Current();
    if (!current)
        return;
    // Restarted before the checks, so a busy ability also waits a full delay. It also means that a
    // SetBehavior made during the think can set the timer to zero without being overwritten here.
    behaviorTimer.Start(current->GetBehaviorFrequency(), now);
    // Every reason is asked for; a check that cannot start (no ability or
    // definition, a stale target) answers with all of them, read as missing.
    uint32_t reasons = kAbilityMissing;
    if (!ai.currentAbility.IsEmpty()) {
        reasons = 0xFFFFFFFFu;
        CanExecuteAbility(ai.renID, ai.target, ai.currentAbility, &reasons, ai.perception.IsTargetVisible(), nullptr,
                          &currentData);
        // All bits set means the check could not start, since that is also the value sent in. Read
        // literally it would include the busy bit and stop the think below.
        if (reasons == 0xFFFFFFFFu)
            reasons = kAbilityMissing;
    }
    ai.abilityCheckReasons = reasons;
    // While the ability is busy the behaviour does not think, unless the brain answers that it
    // handles this. Without a brain, busy means wait.
    if ((reasons & kAbilityBusy) && !(ai.brain && ai.brain->HandleEvent(kBehaviorBusyHandledEvent, nullptr)))
        return;
    // A behaviour that no longer holds does not think; the brain is told to interrupt instead.
    // Without a brain nothing happens, and the test is made again after the next delay.
    if (current->Validate())
        current->Think();
    else if (ai.brain)
        ai.brain->Interrupt();
}

void AIBehaviorController::DestroyAll()
{
    for (auto& behavior : behaviors)
        behavior.reset();
    // The current pointer and type are cleared along with the objects they refer to. A later
    // GetBehavior makes the behaviours afresh.
    mCurrent = nullptr;
    currentType = eBehaviorNone;
    currentData = AIBehaviorData();
}

} // namespace Morvek
