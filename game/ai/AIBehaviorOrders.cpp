/*
 * Turns movement orders into requests on the owner's mover, and lets several of them end as soon
 * as that mover stands still. Activate takes an order's parameters from the behavior data when the
 * kind matches, and otherwise falls back on script state or defaults. Point, escort and wander
 * orders then mostly leave Validate to watch the mover, while the range, site, critter and
 * location orders steer from Think by comparing positions or timers. A seen target or a failed
 * site move is reported to the brain as an event, so the brain pointer is tested first.
 */
#include "game/ai/AIBehaviorOrders.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AILookups.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityKeyLock.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenPresence.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;

constexpr uint32_t kFiringBlockReasons = 0x100u | kAbilityOutsideOuterCone | kAbilityTooClose | kAbilityPitchTooSteep;

bool OrderMoverMoving(RenID owner)
{
    const MobilityComp* mobility = FindMobilityComp(owner);
    return mobility && mobility->IsMoving();
}

void OrderStop(RenID owner)
{
    if (MobilityComp* mobility = FindMobilityComp(owner))
        mobility->RequestStop();
}

} // namespace

// ---- To a point ----

void AIBehaviorMovePosition::Activate()
{
    // The behavior data is shared by the order types, so its points and values mean something here
    // only when the kind matches. With another kind, the scripted move target is used, with a zero
    // value and no forced facing.
    AIBehaviorBase::Activate();
    const AIBehaviorData& data = aiComp->behaviors.currentData;
    if (data.kind == kBehaviorDataMovePosition)
        MoveTo(data.points[0], data.values[0], data.forceFace);
    else
        MoveTo(aiComp->script.scriptedMoveTarget, 0.0f, false);
}

void AIBehaviorMovePosition::Deactivate()
{
    AIBehaviorBase::Deactivate();
    OrderStop(owner);
}

bool AIBehaviorMovePosition::Validate() { return OrderMoverMoving(owner); }

void AIBehaviorMovePositionFiring::Activate()
{
    AIBehaviorBase::Activate();
    MoveTo(aiComp->script.scriptedMoveTarget, 0.0f, false);
}

bool AIBehaviorMovePositionFiring::Validate() { return OrderMoverMoving(owner); }

void AIBehaviorMovePositionFiring::Think()
{
    const uint32_t reasons = aiComp->abilityCheckReasons;
    // Only a missing ability lets the move order decide the fire signals.
    if (LiveTarget() == 0 || !(reasons & kAbilityMissing))
        return;
    // The signal goes up only when every test passes: target in range and visible, no line of
    // sight missing and none of the blocking reasons set. A single failing test lowers it again on
    // the next think, while the move itself carries on.
    SetMoveSetFlag(!(reasons & kAbilityOutOfRange) && !(reasons & kFiringBlockReasons) &&
                   aiComp->perception.IsTargetVisible() && !(reasons & kAbilityNeedsLineOfSight));
}

// Replaces the firing Think entirely, so this order never touches the move set flag; Activate and
// Validate are still the inherited ones. The event is sent on each think in which the target is
// visible, not just the first.
void AIBehaviorMovePositionUntilTargetAcquired::Think()
{
    if (aiComp->perception.IsTargetVisible() && aiComp->brain)
        aiComp->brain->HandleEvent(kTargetAcquiredEvent, nullptr);
}

// ---- To the escortee ----

void AIBehaviorMoveToEscortee::Activate()
{
    // Reads the escortee's position once. This class has no Think of its own, so the path leads to
    // where the escortee stood at activation. With no escortee, position or mover, no request is
    // made.
    AIBehaviorBase::Activate();
    const RenID escortee = aiComp->script.escortee;
    const Vec4* at = escortee != 0 ? RenGetPosition(escortee) : nullptr;
    MobilityComp* mobility = FindMobilityComp(owner);
    if (!at || !mobility)
        return;
    MobilityRequestParams params;
    params.arriveRadius = 4.0f;
    params.speed = 0.0f;
    GetRange(params.speed, params.flags);
    // The perception keeps no direct-path answer: the escortee is reached by path.
    mobility->RequestPathToPosition(*at, 1.0f, params);
}

// Seeing a target ends the order even when the escortee has not been reached.
bool AIBehaviorMoveToEscortee::Validate() { return OrderMoverMoving(owner) && !aiComp->perception.IsTargetVisible(); }

// ---- To a range ----

void AIBehaviorMoveToRange::Activate()
{
    AIBehaviorBase::Activate();
    const AIBehaviorData& data = aiComp->behaviors.currentData;
    if (data.kind == kBehaviorDataMoveToRange) {
        range = data.values[0];
        fallback = data.ren;
    }
    // Validate demands a moving mover, so the first move is requested here instead of waiting for
    // the next think.
    Think();
}

void AIBehaviorMoveToRange::Think()
{
    const AIPerception& perception = aiComp->perception;
    const RenID target = LiveTarget();
    const Vec4* own = RenGetPosition(owner);
    // A visible target takes precedence over the fallback, and the goal is worked out anew on each
    // think, so a moving target is followed.
    if (target != 0 && own && perception.IsTargetVisible()) {
        const float distance = perception.targetDistance;
        // A target at the owner's own spot gives no direction: nothing moves.
        if (!(distance > 0.0f))
            return;
        const Vec4 toTarget = Sub3(*RenGetPosition(target), *own);
        // Scales the vector to the target so that the goal lies range units short of it. At
        // distance 20 and range 5 the factor is 0.75, which leaves 5 units; at distance 4 it is
        // -0.25, a point behind the owner.
        MoveTo(AddScaled3(*own, toTarget, (distance - range) / distance), 0.0f, false);
        return;
    }
    if (const Vec4* at = fallback != 0 ? RenGetPosition(fallback) : nullptr)
        MoveTo(*at, 0.0f, false);
    else
        StopMoving();
}

// Ends the order once the perceived distance is no longer greater than range, when the mover halts
// or when the target is gone.
bool AIBehaviorMoveToRange::Validate()
{
    return aiComp->target != 0 && OrderMoverMoving(owner) && range < aiComp->perception.targetDistance;
}

void AIBehaviorMoveToRange::Deactivate()
{
    AIBehaviorBase::Deactivate();
    // Back to the defaults, because Activate overwrites these only for matching data; otherwise a
    // later activation would inherit this order's range and fallback.
    range = 5.0f;
    fallback = 0;
}

// ---- To a site ----

void AIBehaviorMoveToSite::Fail()
{
    // The brain may be absent, so finishing does not depend on it: the flag alone makes Validate
    // return false and Think return early.
    if (aiComp->brain)
        aiComp->brain->HandleEvent(kMoveToSiteFailedEvent, nullptr);
    progress |= kFinished;
}

void AIBehaviorMoveToSite::Activate()
{
    AIBehaviorBase::Activate();
    // Clears every progress bit, including the retry bit, so each activation gets its own single
    // retry.
    progress = 0;
    // A radius that is not positive means none was given: Think then skips the early stop and
    // accepts a halt within 0.5 of the site.
    arriveRadius = -1.0f;
    const AIBehaviorData& data = aiComp->behaviors.currentData;
    site = data.kind == kBehaviorDataMoveToSite ? data.ren : 0;
    if (site == 0 || !RenGetPosition(site)) {
        Fail();
        return;
    }
    if (!aiComp->currentAbility.IsEmpty()) {
        const AIAbilityView view(aiComp->currentAbility);
        arriveRadius = view.Float(kSiteArriveRadiusAttrib, -1.0f);
        if (view.Bool(kSiteTurnToFacingAttrib)) {
            progress |= kTurnOnArrival;
            if (const LocationComp* location = RenGetMatrix(site)) {
                // The site's facing is flattened onto the ground plane, so a tilted site does not
                // ask for a tilted turn.
                const float* row = location->matrix.Row(2);
                siteFacing = Normalised(Vec4(row[0], 0.0f, row[2], 0.0f));
            }
        }
    }
}

void AIBehaviorMoveToSite::RequestMove()
{
    const Vec4* at = RenGetPosition(site);
    if (!at)
        return;
    MoveTo(*at, 0.0f, false);
    if (!aiComp->currentAbility.IsEmpty() && AIAbilityView(aiComp->currentAbility).Bool(kSiteFaceWhileMovingAttrib))
        if (MobilityComp* mobility = FindMobilityComp(owner))
            mobility->SetFaceTarget(site);
}

// Reaching the site finishes the order only when no turn is wanted. Otherwise kTurning is set, and
// Think completes the order once the owner faces siteFacing.
void AIBehaviorMoveToSite::Arrive()
{
    if (progress & kTurnOnArrival) {
        if (MobilityComp* mobility = FindMobilityComp(owner))
            mobility->RequestFaceDirection(siteFacing);
        progress |= kTurning;
    } else {
        progress |= kFinished;
    }
}

void AIBehaviorMoveToSite::Think()
{
    if (progress & kFinished)
        return;
    // The first think only issues the move. Judging arrival starts with the next one, so a mover
    // that has not set off yet is not mistaken for one that stopped short.
    if (!(progress & kStarted)) {
        RequestMove();
        SetMoveSetFlag(true);
        CheckInvulnerabilityOnActivate();
        progress |= kStarted;
        return;
    }
    MobilityComp* mobility = FindMobilityComp(owner);
    const Vec4* at = RenGetPosition(site);
    const Vec4* own = RenGetPosition(owner);
    if (!mobility || !at || !own) {
        Fail();
        return;
    }
    if (progress & kTurning) {
        // The turn is requested again only when the mover holds no request, so a running turn is
        // not restarted while a dropped one is renewed.
        if (IsFacingDirection(siteFacing))
            progress |= kFinished;
        else if (!mobility->HasRequest())
            mobility->RequestFaceDirection(siteFacing);
        return;
    }
    const float distanceSq = DistanceSq3(*own, *at);
    if (mobility->IsMoving()) {
        if (mobility->IsStuck()) {
            Fail();
            return;
        }
        // Stops early inside the radius, without walking to the exact spot. With radius 2 the
        // squared distance must be below 4, and the height difference below 0.5 keeps a floor
        // above or below from counting. Mobility type 3 skips this and is judged once it has
        // stopped moving.
        if (arriveRadius > 0.0f && mobility->GetMobilityType() != 3) {
            if (std::fabs(own->y - at->y) < 0.5f && distanceSq < arriveRadius * arriveRadius) {
                mobility->RequestStop();
                Arrive();
            }
        }
        return;
    }
    const float acceptSq = arriveRadius > 0.0f ? arriveRadius * arriveRadius : 0.25f;
    if (distanceSq > acceptSq) {
        // A mover that halts too far away gets one fresh request; halting short a second time
        // fails the order.
        if (progress & kRetried) {
            Fail();
            return;
        }
        RequestMove();
        progress |= kRetried;
        return;
    }
    Arrive();
}

bool AIBehaviorMoveToSite::HandleEvent(uint32_t eventCrc)
{
    // No path means no arrival, so the order fails at once and the event goes no further.
    if (eventCrc == kAIFailToFindPathEvent) {
        Fail();
        return true;
    }
    return AIBehaviorBase::HandleEvent(eventCrc);
}

void AIBehaviorMoveToSite::Deactivate()
{
    AIBehaviorBase::Deactivate();
    site = 0;
    CheckInvulnerabilityOnDeactivate();
}

// ---- Patrol and wandering ----

void AIBehaviorPatrol::Activate()
{
    AIBehaviorBase::Activate();
    started = 1;
}

void AIBehaviorPatrol::Think()
{
    if (MobilityComp* mobility = FindMobilityComp(owner))
        mobility->RequestPatrol();   // takes no parameters: the patrol Ren is not used
}

void AIBehaviorWander::Activate()
{
    AIBehaviorBase::Activate();
    float distance = 10.0f, spread = 3.0f;
    if (!aiComp->currentAbility.IsEmpty()) {
        const AIAbilityView view(aiComp->currentAbility);
        // Without an ability definition the defaults of 10 and 3 stay in force.
        if (view.def) {
            distance = view.Float(kWanderDistanceAttrib);
            spread = view.Float(kWanderSpreadAttrib);
        }
    }
    countdown.Start(wanderTime, gEngineGameTime);
    PathToTarget(distance, spread, 0.0f);
}

// Whichever comes first ends the stroll: the time running out or the mover halting.
bool AIBehaviorWander::Validate() { return !countdown.IsDone(gEngineGameTime) && OrderMoverMoving(owner); }

void AIBehaviorWander::Deactivate()
{
    AIBehaviorBase::Deactivate();
    StopMoving();
}

void AIBehaviorWanderCritter::Activate()
{
    AIBehaviorBase::Activate();
    walkNext = true;
    SetMoveSetFlag(true);
    // A zero-length phase is over at once, so the first think with an ability starts a walk.
    phase.Start(0.0f, gEngineGameTime);
}

void AIBehaviorWanderCritter::Think()
{
    SetMoveSetFlag(true);
    const float now = gEngineGameTime;
    // Nothing is requested in mid-phase, which lets the current walk or pause run its course.
    if (!phase.IsDone(now) || aiComp->currentAbility.IsEmpty())
        return;
    const AIAbilityView view(aiComp->currentAbility);
    MobilityComp* mobility = FindMobilityComp(owner);
    float base = 0.0f, spread = 0.0f;
    if (walkNext) {
        walkNext = false;
        if (mobility) {
            MobilityRequestParams params = RequestParams(0.0f);
            mobility->RequestWander(0, view.Float(kWanderDistanceAttrib), view.Float(kWanderSpreadAttrib), false, params);
        }
        base = view.Float(kCritterWalkBaseAttrib);
        spread = view.Float(kCritterWalkSpreadAttrib);
    } else {
        walkNext = true;
        if (mobility)
            mobility->RequestStop();
        base = view.Float(kCritterPauseBaseAttrib);
        spread = view.Float(kCritterPauseSpreadAttrib);
    }
    // The draw is mapped from [0, 1) to [-1, 1) to vary the phase both ways. With base 4, spread 2
    // and a draw of 0.25, r is -0.5 and the phase lasts 3 seconds.
    phase.Start(PhaseLength(base, spread, 2.0f * RandomDraw() - 1.0f), now);
}

bool AIBehaviorWanderCritter::HandleEvent(uint32_t eventCrc)
{
    if (eventCrc == kAIFailToFindPathEvent) {
        // A walk without a path would leave the creature standing for the whole walk phase, so the
        // next think picks a new walk.
        walkNext = true;
        phase.Start(0.0f, gEngineGameTime);
        return true;
    }
    return AIBehaviorBase::HandleEvent(eventCrc);
}

// ---- Action at location ----

bool AIBehaviorActionAtLocation::Validate() { return aiComp && !aiComp->currentAbility.IsEmpty(); }

void AIBehaviorActionAtLocation::Think()
{
    if (!aiComp || !aiComp->brain)
        return;
    const Vec4 destination = aiComp->brain->script.secondPosition;
    const Vec4 at = RenGetPositionOrOrigin(owner);
    // The limit is a squared distance: 0.25 stands for 0.5 units. Farther out, a move is requested
    // only while the mover is idle, so a path under way is not restarted on each think.
    if (DistanceSq3(at, destination) <= 0.25f) {
        OrderStop(owner);
        AbilityData data;
        ExecuteAbilityWithEffect(owner, aiComp->currentAbility, &data);
    } else if (!OrderMoverMoving(owner)) {
        MoveTo(destination, 0.0f, false);
    }
}

} // namespace Morvek
