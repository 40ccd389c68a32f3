// The behaviours' shared movement helpers: approach, flee, orbit, stop, the
// walk back to the tether and the facing tests. Each builds one request to
// the owner's mover; they keep no state of their own.

#include "game/ai/AIBehavior.h"

#include "game/ai/AIComp.h"
#include "game/ai/AILookups.h"
#include "game/components/CharacterManager.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/NavManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityKeyLock.h"

#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;

constexpr float kNavSearchRadius = 13.0f;          // the navigation code's shared search radius
constexpr int32_t kPitchStepPathFlag = 0x10;
constexpr float kLastSeenDriftSq = 100.0f;         // a target this far from where it was seen is walked to there
constexpr float kHighFlyerReach = 15.0f;
constexpr float kHighFlyerFaceSq = 40.0f;
// The margin works on both sides of the radius: with an outer radius of 20 the walk back starts
// only beyond 25 and aims at 15. The gap keeps an AI that has just returned from being sent back
// again by a small drift.
constexpr float kTetherMargin = 5.0f;
constexpr int kVoiceChaseTarget = 28, kVoiceFleeTarget = 23, kVoiceTetherReturn = 38;
constexpr uint32_t kApproachSlowDownAttrib = 0x8A25BE64;   // distance inside which a direct approach slows down

// Gives the current ability's maximum range, or 0 without an AI, an ability or a definition behind
// its key. The blade answer is optional; it is cleared first, so the early returns leave it false
// instead of unset.
float HelperMaxRange(const AIComp* ai, bool* needsBlade)
{
    if (needsBlade)
        *needsBlade = false;
    if (!ai || ai->currentAbility.IsEmpty())
        return 0.0f;
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock(ai->currentAbility, &def);
    if (!def)
        return 0.0f;
    if (needsBlade)
        *needsBlade = Def::AttribMapGetBool(def->mAbilityAttribs, kAbilityNeedsBladeAttrib);
    return def->mInitiateCheck.fMaxRange;
}

} // namespace

// Gives 0 for a target that is missing, has no position or has no health left. A target without a
// GameComp still counts as alive. Callers may rely on a non-zero result having had a position at
// the time of the call.
RenID AIBehaviorBase::LiveTarget() const
{
    const RenID target = aiComp ? aiComp->target : 0;
    if (target == 0 || !RenGetPosition(target))
        return 0;
    const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(target) : nullptr;
    return game && game->GetHealth() <= 0.0f ? 0 : target;
}

void AIBehaviorBase::StopMoving()
{
    MobilityComp* mobility = FindMobilityComp(owner);
    if (mobility && mobility->IsMoving())
        mobility->RequestStop();
}

// Gives a flyer whose ability check failed on pitch a small step that brings it to the target's
// height. True means a request has been made and the caller must return, or its own request would
// follow this one. False leaves the movement to the caller.
bool AIBehaviorBase::FlyingPitchStep(RenID target, bool toward, float speed)
{
    if (!aiComp || !aiComp->IsFlying() || !(aiComp->abilityCheckReasons & kAbilityPitchTooSteep))
        return false;
    // Out of range, the ordinary approach has to close the distance first; a one-unit step would
    // not.
    if (toward && (aiComp->abilityCheckReasons & kAbilityOutOfRange))
        return false;
    const Vec4* own = RenGetPosition(owner);
    const Vec4* at = RenGetPosition(target);
    MobilityComp* mobility = FindMobilityComp(owner);
    if (!own || !at || !mobility || !gpNavManager)
        return false;
    Vec4 d = toward ? Sub3(*at, *own) : Sub3(*own, *at);
    d.y = 0.0f;
    // Directly above or below the target no horizontal direction is left to normalise, so the step
    // is given up.
    if (d.x * d.x + d.z * d.z <= 1.1920929e-07f)
        return false;
    // One unit along the horizontal direction, at the target's height: from (0, 10, 0) towards a
    // target at (6, 2, 8) the direction is (0.6, 0, 0.8) and the goal (0.6, 2, 0.8).
    Vec4 goal = AddScaled3(*own, Normalised(d), 1.0f);
    goal.y = at->y;
    Vec4 point;
    if (!gpNavManager->FindNavCompNearPosition(&point, goal, kNavSearchRadius, mobility->GetPathFlags() | kPitchStepPathFlag,
                                               0.0f, nullptr))
        return false;
    MobilityRequestParams params = RequestParams(speed);
    if (toward)
        params.flags |= kFaceAITarget;
    mobility->RequestPathToPosition(point, 0.0f, params);
    return true;
}

// Tries three ways in order: the pitch step, the direct walk at a visible character, then a path.
// The first that applies makes the request. A target of 0 means the AI's current one.
void AIBehaviorBase::ApproachTarget(float speed, RenID target)
{
    if (target == 0)
        target = aiComp ? aiComp->target : 0;
    MobilityComp* mobility = FindMobilityComp(owner);
    const Vec4* at = target != 0 ? RenGetPosition(target) : nullptr;
    const Vec4* own = RenGetPosition(owner);
    if (!mobility || !at || !own)
        return;
    MobilityRequestParams params = RequestParams(speed);

    bool needsBlade = false;
    const float maxRange = HelperMaxRange(aiComp, &needsBlade);
    // Ranges below 2 become 0, so a short ability such as one of 1.5 paths with no reach at all,
    // while one of 6 keeps its 6.
    const float reach = maxRange >= 2.0f ? maxRange : 0.0f;
    const bool highFlyer = aiComp && aiComp->IsFlying() && reach > kHighFlyerReach;

    Vec4 goal = *at;
    const AIComp* targetAI = FindAIComp(target);
    // A blade ability goes for an aim position on a large mover instead of its origin. If none is
    // found, the goal stays at the target's position.
    if (targetAI && targetAI->largeMover && needsBlade) {
        Vec4 aimPoint;
        if (RenGetAimPositionInRange(RenGetRecord(target), RenGetRecord(owner), aimPoint, 2.0f, nullptr))
            goal = aimPoint;
    }
    if (FlyingPitchStep(target, true, speed))
        return;

    const bool character = FindCharacterComp(target) != nullptr;
    // A character in plain view a few steps away on open ground is walked at
    // directly, without a path: the path search would call a goal already
    // within reach not found, and the brain would take that for a stuck mover.
    if (character && aiComp && target == aiComp->perception.GetDirectPathTarget() && aiComp->perception.IsDirectPathClear()) {
        params.flags |= kFaceAITarget;
        if (IsTargetInAbilityRange()) {
            // The speed falls in proportion to the remaining distance: with a slow-down distance
            // of 4, an owner 3 away moves at 0.75 of its speed, and one 6 away is clamped to the
            // full speed.
            const float slowDown = RenAttribGetFloat(owner, kApproachSlowDownAttrib);
            // Without a slow-down distance in the data the approach keeps its speed.
            if (slowDown > 0.0f)
                params.speed *= std::min(std::max(std::sqrt(DistanceSq3(*own, goal)), 0.0f), slowDown) / slowDown;
            mobility->RequestArriveAtTarget(target, params);
        } else {
            PlayAIVoice(owner, kVoiceChaseTarget);
            mobility->RequestMoveToTarget(target, params);
        }
        return;
    }
    if (IsTargetInAbilityRange())
        params.flags |= kFaceAITarget | kFaceGoal;
    // A character is walked to where it was last seen once it has moved far
    // from there; the characters keep no separate path goal of their own.
    if (character && aiComp && aiComp->target == target && aiComp->perception.lastKnownTargetTime >= 0.0f &&
        DistanceSq3(*at, aiComp->perception.lastKnownTargetPos) >= kLastSeenDriftSq)
        goal = aiComp->perception.lastKnownTargetPos;
    // This comes after the last-seen replacement, so the lift of 2 applies to whichever goal was
    // chosen. The facing limit is squared and measured to the lifted goal, about 6.3 units.
    if (highFlyer) {
        goal.y += 2.0f;
        if (DistanceSq3(*own, goal) < kHighFlyerFaceSq)
            params.flags |= kFaceAITarget;
    }
    mobility->RequestPathToPosition(goal, reach, params);
}

// The quiet form keeps the owner facing its target and leaves out the flee voice. Without a live
// target nothing is requested, and a movement already running is left alone.
void AIBehaviorBase::FleeFromTarget(float speed, bool quiet)
{
    const RenID target = LiveTarget();
    MobilityComp* mobility = FindMobilityComp(owner);
    if (!mobility || target == 0)
        return;
    if (FlyingPitchStep(target, false, speed))
        return;
    MobilityRequestParams params = RequestParams(speed);
    if (quiet)
        params.flags |= kFaceAITarget;
    else
        PlayAIVoice(owner, kVoiceFleeTarget);
    mobility->RequestEvade(target, params);
}

void AIBehaviorBase::OrbitTarget(bool side, float speed)
{
    const RenID target = LiveTarget();
    MobilityComp* mobility = FindMobilityComp(owner);
    if (!mobility || target == 0)
        return;
    // A pitch that is too steep is corrected before circling, by a step away from the target, so
    // this call may end without an orbit request.
    if (FlyingPitchStep(target, false, speed))
        return;
    MobilityRequestParams params = RequestParams(speed);
    mobility->RequestOrbitTarget(target, side, params);
}

void AIBehaviorBase::ReturnToTether()
{
    MobilityComp* mobility = FindMobilityComp(owner);
    // A running path request is left alone, so repeated calls neither restart the walk nor repeat
    // the voice. The test does not look at where that path leads.
    if (!mobility || !aiComp || mobility->GetRequest().kind == MobilityRequestKind::kPathToPosition)
        return;
    const Vec4* tether = RenGetPosition(aiComp->tether.ren);
    const Vec4* own = RenGetPosition(owner);
    if (!tether || !own)
        return;
    const float r = aiComp->tether.outerRadius;
    if (DistanceSq3(*own, *tether) <= (r + kTetherMargin) * (r + kTetherMargin))
        return;
    // A radius below the margin puts the goal on the far side of the tether.
    Vec4 goal = AddScaled3(*tether, Normalised(Sub3(*own, *tether)), r - kTetherMargin);
    Vec4 node;
    // The wider search runs only when the one within 15 finds nothing. If both fail, or there is
    // no navigation manager, the goal falls back to the tether's own position.
    if (gpNavManager &&
        (gpNavManager->FindClosestNavComp(&node, goal, 15.0f, mobility->GetPathFlags(), 0.5f, nullptr, false) ||
         gpNavManager->FindClosestNavComp(&node, goal, 40.0f, mobility->GetPathFlags(), 0.5f, nullptr, false)))
        goal = node;
    else
        goal = *tether;
    MobilityRequestParams params = RequestParams(0.0f);
    mobility->RequestPathToPosition(goal, 0.0f, params);
    PlayAIVoice(owner, kVoiceTetherReturn);
}

// Compares headings on the ground plane. For a level direction the cosine limit of 0.99 accepts
// about 8 degrees to either side; an owner without a location never passes.
bool AIBehaviorBase::IsFacingDirection(const Vec4& direction) const
{
    const LocationComp* location = RenGetMatrix(owner);
    if (!location)
        return false;
    const Vec4 dn = Normalised(Vec4(direction.x, direction.y, direction.z, 0.0f));
    // Row 2 serves as the forward axis. Its height is dropped, so the owner's own pitch does not
    // affect the result.
    const float* row = location->matrix.Row(2);
    const Vec4 f = Normalised(Vec4(row[0], 0.0f, row[2], 0.0f));
    return dn.x * f.x + dn.z * f.z > 0.99f;
}

bool AIBehaviorBase::IsFacingCurrentTarget() const
{
    const RenID target = LiveTarget();
    const Vec4* own = RenGetPosition(owner);
    if (target == 0 || !own)
        return false;
    // The position can be dereferenced here because LiveTarget returns 0 for a target that has
    // none.
    return IsFacingDirection(Sub3(*RenGetPosition(target), *own));
}

} // namespace Morvek
