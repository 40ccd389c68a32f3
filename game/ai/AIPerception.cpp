/*
 * Keeps what one AI sees, hates and can reach, and picks its target from that. Update is the
 * per-frame entry: it services the zero-G and area-effect objects, then either copies the target
 * of a host the AI rides or uses, or alternates between ChooseTarget, which may queue a sight ray,
 * and ProcessVisibility, which collects the answer on a later call. FOVFilter scores the
 * candidates for ChooseTarget from the eye frame and the hate list. Timers and cached times are
 * all compared with the caller's clock, and the eye position must be refreshed for the current
 * time before rays or filters use it.
 */
#include "game/ai/AIPerception.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/ComponentLookups.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/SocialManager.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/NavManager.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/entity/RenAttribs.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/entity/CompsInRadius.h"
#include "engine/entity/LocationComp.h"
#include "physics/MorvekPhysicsCastInput.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

namespace Morvek {

using VintraMath::Vec4;

void AIPerception::Refresh(RenID ai, float now)
{
    // Without a position the eyes stay where they were, yet the time is still stamped, so callers
    // comparing lastUpdateTime with now will not try again within the same frame. The eye height
    // is added along world y, whatever way the AI leans.
    if (const Vec4* position = RenGetPosition(ai))
        eyePosition = Vec4(position->x, position->y + eyeHeight, position->z, 1.0f);
    lastUpdateTime = now;
}

namespace {
// One list shared by all AIs; it grows until ClearAIsOutOfUnreachableSlots is called.
std::vector<RenID> gOutOfUnreachableSlots;
} // namespace

const std::vector<RenID>& AIPerception::AIsOutOfUnreachableSlots() { return gOutOfUnreachableSlots; }
void AIPerception::ClearAIsOutOfUnreachableSlots() { gOutOfUnreachableSlots.clear(); }

bool AIPerception::RememberUnreachable(RenID ai, const Vec4& position, float seconds, float now, bool refresh)
{
    Unreachable* slot = nullptr;
    for (Unreachable& u : unreachable) {
        // A slot is free when it was never used or its timer has run out, so expired places need
        // no separate cleanup.
        const bool active = u.used && !u.timer.IsDone(now);
        if (!active) {
            slot = &u;
            break;
        }
        // With refresh false a near place is passed over, and the same spot can then take a second
        // slot.
        if (refresh && DistanceSq3(u.position, position) < kUnreachableReach * kUnreachableReach) {
            slot = &u;
            break;
        }
    }
    if (!slot) {
        // The linear search keeps each AI listed once, however often it runs out of slots before
        // the list is cleared.
        if (std::find(gOutOfUnreachableSlots.begin(), gOutOfUnreachableSlots.end(), ai) == gOutOfUnreachableSlots.end())
            gOutOfUnreachableSlots.push_back(ai);
        return false;
    }
    slot->position = position;
    slot->timer.Start(seconds, now);
    slot->used = true;
    return true;
}

void AIPerception::ForgetUnreachableNear(const Vec4& point, float radius, float now)
{
    // The place's own reach is added to the radius: a radius of 2 gives 5, compared below as 25
    // against the squared distance.
    const float reach = kUnreachableReach + radius;
    for (Unreachable& u : unreachable) {
        // Restarting the timer with zero seconds expires the place; the slot stays marked used and
        // RememberUnreachable takes it again through its timer test.
        if (u.used && !u.timer.IsDone(now) && DistanceSq3(u.position, point) <= reach * reach)
            u.timer.Start(0.0f, now);
    }
}

bool AIPerception::IsPositionReachable(RenID ai, const Vec4& position, float now) const
{
    // Remembered places are tested before the leash, so a blocked spot is refused even well inside
    // the leash.
    for (const Unreachable& u : unreachable) {
        if (u.used && !u.timer.IsDone(now) &&
            DistanceSq3(u.position, position) < kUnreachableReach * kUnreachableReach)
            return false;
    }
    Vec4 tether;
    float leash = 0.0f;
    // The leash is inclusive, and an AI for which GetLeash reports none has no limit on distance.
    if (gpAIManager && gpAIManager->GetLeash(ai, &tether, &leash))
        return DistanceSq3(tether, position) <= leash * leash;
    return true;
}

void AIPerception::AddHate(RenID source, float amount)
{
    for (Hate& h : hate) {
        // Source 0 marks an empty entry, so it must not match here.
        if (h.source == source && source != 0) {
            h.weight += amount;
            return;
        }
    }
    for (int i = 0; i < kHateEntries; ++i) {
        // The new amount is compared without its extra 1. With weights 8 and 3 and an amount of 5,
        // the source enters at index 1 with weight 6 and the 3 moves to index 2. If no entry is
        // empty or weaker, the source is not recorded.
        if (hate[i].source == 0 || hate[i].weight < amount) {
            // Copying from the end downwards keeps entries from being overwritten before they have
            // moved; the last entry falls off the list.
            for (int j = kHateEntries - 1; j > i; --j)
                hate[j] = hate[j - 1];
            hate[i] = {source, amount + 1.0f};
            return;
        }
    }
}

void AIPerception::DecayHate(float now, float decayTime)
{
    // A negative time means no decay has run yet, so the first call just records the clock.
    if (lastHateDecayTime >= 0.0f) {
        const float elapsed = now - lastHateDecayTime;
        if (elapsed > 0.0f && decayTime > 0.0f) {
            // The decay time is the time in which a weight halves within one call: with 10 elapsed
            // and a decay time of 10 the factor is 0.5, so a weight of 1.5 becomes 0.75 and its
            // source is dropped.
            const float factor = decayTime / (elapsed + decayTime);
            for (Hate& h : hate) {
                h.weight *= factor;
                if (h.weight < 1.0f)
                    h.source = 0;
            }
        }
    }
    lastHateDecayTime = now;
}

float AIPerception::HateOf(RenID source) const
{
    for (const Hate& h : hate)
        if (h.source == source && source != 0)
            return h.weight;
    // An unlisted source weighs 1 rather than 0 because FOVFilter returns this as its score, where
    // 0 or less means rejected.
    return 1.0f;
}

namespace {

float PerceivedHealth(RenID ren, bool* has)
{
    // The flag tells a Ren without a GameComp from one whose health is really 0; both yield 0.0
    // here.
    const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(ren) : nullptr;
    *has = game != nullptr;
    return game ? game->GetHealth() : 0.0f;
}

bool IsDeadTarget(RenID ren)
{
    bool has = false;
    // The flag is read after the call that sets it, so the order of the operands matters. A Ren
    // that is invalid or has no GameComp is neither dead nor living for these two tests.
    return RenIsValid(ren) && PerceivedHealth(ren, &has) <= 0.0f && has;
}

bool IsLivingTarget(RenID ren)
{
    bool has = false;
    return RenIsValid(ren) && PerceivedHealth(ren, &has) > 0.0f && has;
}

Vec4 Axis(const VintraMath::Mat44& m, int row) { return Vec4(m.Row(row)[0], m.Row(row)[1], m.Row(row)[2], 0.0f); }

} // namespace

void AIPerception::AddIgnoredTargetSpot(const Vec4& position, float now)
{
    // When full, the spot that expires first is overwritten by the last one and the count drops to
    // 7, which leaves index 7 free for the new spot.
    if (spotCount == kIgnoredSpots) {
        int first = 0;
        for (int i = 1; i < spotCount; ++i)
            if (spots[i].expiry < spots[first].expiry)
                first = i;
        spots[first] = spots[--spotCount];
    }
    spots[spotCount++] = {position, now + kAIIgnoredSpotSeconds};
    chooseTargetTimer.Start(0.0f, now);
}

void AIPerception::DropExpiredSpots(float now)
{
    for (int i = 0; i < spotCount;) {
        // The last spot moves into the gap and the index stays put, so the moved spot is tested
        // too. The order of the spots is not kept.
        if (spots[i].expiry < now)
            spots[i] = spots[--spotCount];
        else
            ++i;
    }
}

AIPerception::~AIPerception()
{
    if (visibilityState == 1)
        CollisionSystem::CancelQuery(&visibilityQuery);
    CollisionSystem::CancelQuery(&aoeQuery);
    CollisionSystem::CancelQuery(&zeroGQuery);
}

// Returns the target choice, hate, sight and object searches to their starting state with the
// timers already run out, so the next Update acts at once. Remembered unreachable places, the view
// settings and the look-at point are left as they are.
void AIPerception::Reset(float now)
{
    spotCount = 0;
    chooseTargetTimer.Start(0.0f, now);
    lastSeenTarget = 0;
    lostSight = false;
    targetDistance = 0.0f;
    targetVisible = targetLocked = alerted = false;
    lostSightTime = now;
    // The pending ray is cancelled before its handle is overwritten, since the handle is what
    // identifies it.
    if (visibilityState == 1)
        CollisionSystem::CancelQuery(&visibilityQuery);
    visibilityState = 0;
    visibilityQuery = {};
    lastKnownTargetTime = -1.0f;
    for (Hate& h : hate)
        h = Hate();
    lastHateDecayTime = -1.0f;
    directPathTarget = 0;
    directPathClear = false;
    directPathTimer.Start(0.0f, now);
    ClearAOEObject(now);
    // ClearAOEObject has just set a one second wait; restarting with zero must come after it for
    // the search to run at once.
    aoeTimer.Start(0.0f, now);
    ClearZeroGObjects();
    zeroGRefreshTime = zeroGNextCastTime = now;
}

void AIPerception::UpdateLookAt(RenID ai, RenID target, float now, float dt)
{
    const Ren* self = RenGetRecord(ai);
    if (!self)
        return;
    // The eyes are computed once per clock value, whichever method needs them first.
    if (lastUpdateTime != now)
        Refresh(ai, now);
    Vec4 forward(0.0f, 0.0f, 1.0f, 0.0f);
    if (self->location) {
        const VintraMath::Mat44& m = self->location->matrix;
        forward = Vec4(m.m[2][0], m.m[2][1], m.m[2][2], 0.0f);
    }
    const Vec4 ahead = AddScaled3(eyePosition, forward, 4.0f);
    Vec4 desired = ahead;
    if (const Ren* seen = target != 0 && RenIsValid(target) ? RenGetRecord(target) : nullptr) {
        Vec4 aim;
        RenGetAimPosition(seen, aim, self, nullptr);
        // The dot product with forward is negative for a point behind the eyes; such a target
        // leaves the look straight ahead.
        if (Dot3(Sub3(aim, eyePosition), forward) >= 0.0f)
            desired = aim;
    }
    desired.w = 1.0f;
    // The first call snaps to the point, so the look does not sweep in from the initial value at
    // the world origin.
    if (!lookAtStarted) {
        lookAtStarted = true;
        lookAtPos = desired;
        return;
    }
    Vec4 step = Sub3(desired, lookAtPos);
    step = Vec4(0.2f * step.x, 0.2f * step.y, 0.2f * step.z, 0.0f);
    const float length = std::sqrt(Dot3(step, step));
    const float limit = 20.0f * dt;
    // With dt 0.05 the limit is 1 unit: a point 10 away asks for a step of 2 and is cut to 1,
    // while one 4 away asks for 0.8 and is left alone. The test against 0 guards the division.
    if (length > limit && length > 0.0f)
        step = Vec4(step.x * limit / length, step.y * limit / length, step.z * limit / length, 0.0f);
    lookAtPos = Vec4(lookAtPos.x + step.x, lookAtPos.y + step.y, lookAtPos.z + step.z, 1.0f);
}

void AIPerception::SetTargetVisible(bool visible, float now)
{
    targetVisible = visible;
    // The last known position is taken from aimPos, so aimPos has to be current before this is
    // called with true. Losing sight leaves the last known position and time untouched.
    if (visible) {
        lastKnownTargetPos = aimPos;
        lastKnownTargetTime = now;
    }
}

void AIPerception::SetTarget(AIComp& ai, RenID next)
{
    // A locked target gives way only once it is dead.
    if (targetLocked && !IsDeadTarget(ai.target))
        return;
    // Choosing the same target again raises no event and keeps its last known time.
    if (next == ai.target)
        return;
    // Losing the target is silent: the brain gets no target changed event for it.
    if (!RenIsValid(next)) {
        ai.target = 0;
        targetVisible = false;
        targetDistance = 0.0f;
        return;
    }
    ai.target = next;
    lastKnownTargetTime = -1.0f;
    // The target and its aim point are set before the event goes out, so a brain that reads them
    // while handling it sees the new ones.
    RenGetAimPosition(RenGetRecord(next), aimPos, RenGetRecord(ai.renID), nullptr);
    if (ai.brain)
        ai.brain->HandleEvent(kAITargetChangedEvent, nullptr);
}

void AIPerception::Alert(AIComp& ai, RenID source)
{
    // The flag stays up until Reset, so repeated sightings neither hurry the brain again nor
    // repeat the broadcast.
    if (alerted)
        return;
    alerted = true;
    // The brain thinks within half a second of the alert.
    if (ai.brain) {
        GameTimer& timer = ai.brain->thinkTimer;
        const float now = Now();
        // The time left is capped and then scaled by a random draw, so alerted AIs do not all
        // think in the same frame. A timer with 2 seconds left is capped to 0.5, and a draw of 0.4
        // makes it 0.2.
        const float remaining = std::min(std::max(timer.endTime - now, 0.0f), 0.5f);
        timer.Start(remaining * RandomDraw(), now);
    }
    if (gpAIManager) {
        // A source without a position is reported at the AI's own eyes.
        const Vec4* at = RenGetPosition(source);
        gpAIManager->BroadcastPerceptionEvent(ai.renID, at ? *at : GetEyePosition(), kPerceptionSelfSpotsEnemy);
    }
}

void AIPerception::Update(AIComp& ai, float now, float dt)
{
    const Ren* record = RenGetRecord(ai.renID);
    if (!record || (record->flags & kRenFlagInWorld) == 0 || !gpSocialManager ||
        !gpSocialManager->GetSocialComp(ai.renID))
        return;
    // Both object searches run ahead of the target timer's early return because they keep their
    // own timers. The brain checks here are what allow UpdateZeroGObjects to use ai.brain
    // directly.
    if (ai.brain && ai.brain->hasZeroGAbility)
        UpdateZeroGObjects(ai, now);
    if (ai.brain && ai.brain->hasAoeAbility)
        UpdateAOEObject(ai, now);
    DropExpiredSpots(now);
    // A pending ray or a dead target cuts the wait short: the ray's answer is collected on the
    // next call, and a dead target is replaced without waiting for the timer.
    if (!chooseTargetTimer.IsDone(now) && visibilityState != 1 && !IsDeadTarget(ai.target))
        return;
    // A rider or a turret's user sees what that Ren sees.
    const RenID host = ai.turretInUse != 0 ? ai.turretInUse : ai.riddenAI;
    // A turret in use takes precedence over a ridden AI. If the host has no AIComp, the AI falls
    // through to its own choice.
    if (host != 0) {
        if (const AIComp* other = gpAIManager ? gpAIManager->GetAIComp(host) : nullptr) {
            // The lock is lifted for the one call so that SetTarget accepts the host's target,
            // then put back as it was.
            const bool locked = targetLocked;
            targetLocked = false;
            SetTarget(ai, other->target);
            targetLocked = locked;
            targetVisible = other->perception.targetVisible;
            // The AI's own ray may concern another target, so it is dropped before its answer can
            // overwrite the visibility taken from the host.
            if (visibilityState == 1)
                CollisionSystem::CancelQuery(&visibilityQuery);
            visibilityQuery = {};
            visibilityState = 0;
            return;
        }
    }
    // This runs before the choice, so it tests the target and visibility settled by earlier
    // thinks.
    UpdateDirectPathToTarget(ai, now);
    if (visibilityState == 0)
        ChooseTarget(ai, now, dt);
    else
        ProcessVisibility(ai, now);
}

namespace {

constexpr float kDirectPathReach = 5.0f;
constexpr float kDirectPathRise = 0.5714286f;     // of the distance: how much higher the target may stand
constexpr float kDirectPathInterval = 0.5f;
constexpr uint32_t kPerceptionCastType = 0x11BF;   // the filter info of every cast the perception makes
constexpr uint32_t kReachCastLayers = 0x8001BF;
constexpr int32_t kReachNavFlags = 0x3E1;

Vec4 AimPointOf(RenID ren, RenID aimer)
{
    Vec4 out;
    if (const Ren* record = RenGetRecord(ren))
        RenGetAimPosition(record, out, RenGetRecord(aimer), nullptr);
    return out;
}

} // namespace

void AIPerception::UpdateDirectPathToTarget(const AIComp& ai, float now)
{
    // A new target makes the timer run out, so it does not inherit the rest of the old target's
    // half second.
    if (ai.target != directPathTarget) {
        directPathTarget = ai.target;
        directPathTimer.Start(0.0f, now);
    }
    if (directPathTarget == 0 || !RenIsValid(directPathTarget)) {
        directPathClear = false;
        return;
    }
    if (!directPathTimer.IsDone(now))
        return;
    // The path is taken as blocked first; each early return below leaves it so, and just the last
    // line of the method clears it.
    directPathClear = false;
    directPathTimer.Start(kDirectPathInterval, now);
    if (!targetVisible)
        return;
    // Characters of two regions never walk straight at each other; no
    // character is given a region here, so all share region 0.
    const Vec4* from = RenGetPosition(ai.renID);
    const Vec4* to = RenGetPosition(directPathTarget);
    if (!from || !to)
        return;
    const Vec4 delta(to->x - from->x, to->y - from->y, to->z - from->z, 0.0f);
    const float distance = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
    if (distance > kDirectPathReach)
        return;
    // A flying AI skips the height, ground and ray tests, so for it a visible target within reach
    // is enough.
    if (!ai.IsFlying()) {
        // The rise is measured against the full distance, not the horizontal one: at a distance of
        // 3.5 the target may stand up to 2 higher. A lower target passes this part at any depth
        // and is left to the ground probes.
        if (delta.y > kDirectPathRise * distance || !CheckSupport(ai, *from, delta, directPathTarget))
            return;
        const Vec4 a = AimPointOf(ai.renID, ai.renID), b = AimPointOf(directPathTarget, ai.renID);
        const float start[4] = {a.x, a.y, a.z, 1.0f}, end[4] = {b.x, b.y, b.z, 1.0f};
        MorvekPhysics::CastInput input;
        input.SetupInput(start, end, nullptr, kPerceptionCastType, kReachCastLayers, false, "UpdateDirectPathToTarget");
        MorvekPhysics::CastInput::IgnoreRen(ai.renID, input, true);
        MorvekPhysics::CastInput::IgnoreRen(directPathTarget, input, true);
        CollisionSystem::CollisionResult hit;
        if (CollisionSystem::RayCastClosest(input, hit))
            return;
    }
    directPathClear = true;
}

bool AIPerception::CheckSupport(const AIComp& ai, const Vec4& from, const Vec4& delta, RenID target)
{
    if (ai.IsFlying())
        return true;
    for (int k = 1; k <= 3; ++k) {
        // The probes follow the straight line between the two positions. With a delta of (4, 2, 0)
        // the first is centred 1 along and 0.5 up, the last 3 along and 1.5 up, so ground more
        // than 0.5 off that line counts as missing.
        const float f = 0.25f * float(k);
        const Vec4 p(from.x + delta.x * f, from.y + delta.y * f, from.z + delta.z * f, 1.0f);
        const float above[4] = {p.x, p.y + 0.5f, p.z, 1.0f}, below[4] = {p.x, p.y - 0.5f, p.z, 1.0f};
        MorvekPhysics::CastInput input;
        input.SetupInput(above, below, nullptr, kPerceptionCastType, kReachCastLayers, false, "CheckSupport");
        // The AI and its target are ignored so that neither body passes for ground; a target of 0
        // means there is none to ignore.
        MorvekPhysics::CastInput::IgnoreRen(ai.renID, input, true);
        if (target != 0)
            MorvekPhysics::CastInput::IgnoreRen(target, input, false);
        CollisionSystem::CollisionResult hit;
        if (!CollisionSystem::RayCastClosest(input, hit))
            return false;
    }
    return true;
}

bool AIPerception::IsTargetOutOfReach(RenID ai, RenID target, float now) const
{
    if (target == 0 || !RenIsValid(target))
        return true;
    // A clear direct path outranks remembered places and the leash, so this test has to come
    // first.
    if (target == directPathTarget && directPathClear)
        return false;
    const Vec4* at = RenGetPosition(target);
    return !at || !IsPositionReachable(ai, *at, now);
}

bool AIPerception::IsTargetOutOfReach(RenID ai, RenID target, bool checkNav, float navSearchRadius, float now)
{
    if (IsTargetOutOfReach(ai, target, now))
        return true;
    if (!checkNav || (target == directPathTarget && directPathClear))
        return false;
    // The position is not null here: the call above returns false either for a clear direct path,
    // which has already returned, or after finding the position itself.
    const Vec4* at = RenGetPosition(target);
    Vec4 node;
    // Without a navigation manager the target is treated as having no node nearby.
    if (gpNavManager && gpNavManager->FindNavCompNearPosition(&node, *at, navSearchRadius, kReachNavFlags, 0.0f, nullptr))
        return false;
    // The place has just passed IsPositionReachable, so no running place lies within reach of it
    // and there is nothing to refresh. The answer is true even when no slot was free to store it.
    RememberUnreachable(ai, *at, kAIUnreachableSeconds, now, false);
    return true;
}

namespace {

constexpr uint32_t kAOECastLayers = 0x10800;
constexpr uint32_t kZeroGCastLayers = 0x1005;

float AOERadiusOf(RenID object)
{
    static const uint32_t kAOERadius = NameCrc("prop_AOE_radius");
    return RenAttribGetFloat(object, kAOERadius);
}

bool IsInWorld(RenID ren)
{
    const Ren* record = RenIsValid(ren) ? RenGetRecord(ren) : nullptr;
    return record && (record->flags & kRenFlagInWorld) != 0;
}

// A deferred ray from the eyes to an object's aim point, the AI (with what
// it carries) and the object itself no obstacles.
CollisionSystem::QueryHandle QueueObjectSightCast(const Vec4& eye, RenID ai, RenID object, uint32_t layers,
                                                  const char* tag)
{
    const Vec4 aim = AimPointOf(object, ai);
    const float start[4] = {eye.x, eye.y, eye.z, 1.0f}, end[4] = {aim.x, aim.y, aim.z, 1.0f};
    MorvekPhysics::CastInput input;
    input.SetupInput(start, end, nullptr, kPerceptionCastType, layers, false, tag);
    MorvekPhysics::CastInput::IgnoreRen(ai, input, true);
    MorvekPhysics::CastInput::IgnoreRen(object, input, false);
    return CollisionSystem::QueueRayCast(input, tag);
}

} // namespace

bool AIPerception::IsAOEObjectUsable(RenID ai, RenID target, RenID object, float radius)
{
    const Vec4* at = RenGetPosition(object);
    const Vec4* foe = RenGetPosition(target);
    const Vec4* own = RenGetPosition(ai);
    if (!at || !foe || !own)
        return false;
    const float user = DistanceSq3(*own, *at);
    // A target exactly at the radius counts as inside, and so does the AI. For radius 6, a target
    // at 5 and an AI at 10 pass as 25 <= 36 and 100 > 36.
    return DistanceSq3(*foe, *at) <= radius * radius && user > radius * radius &&
           user < kAOEUserReach * kAOEUserReach;
}

void AIPerception::ClearAOEObject(float now)
{
    aoeObject = 0;
    aoeObjectVisible = false;
    aoeTimer.Start(kAOECheckSeconds, now);
    // Cancelling the ray with its object ensures that a late answer is not credited to the next
    // object.
    CollisionSystem::CancelQuery(&aoeQuery);
    aoeQuery = {};
}

void AIPerception::UpdateAOEObject(AIComp& ai, float now)
{
    if (!aoeTimer.IsDone(now))
        return;
    const RenID target = ai.target;
    const bool targetValid = target != 0 && RenIsValid(target);
    // The wider radius applies to both sides of the test. An object of radius 6 is kept while the
    // target is within 9, but the AI must then be farther than 9 from it as well.
    if (aoeObject != 0 && IsInWorld(aoeObject) && IsLivingTarget(aoeObject) && targetValid &&
        IsAOEObjectUsable(ai.renID, target, aoeObject, kAOEKeepFactor * AOERadiusOf(aoeObject))) {
        UpdateAOEObjectLOS(ai, now);
        return;
    }
    ClearAOEObject(now);
    const Vec4* foe = targetValid ? RenGetPosition(target) : nullptr;
    if (!foe || !gpGameManager)
        return;
    CompsInRadius<GameComp> found;
    gpGameManager->GetAllAreaEffectInRadius(*foe, kAOESearchRadius, found, 100);
    for (int i = 0; i < found.count; ++i) {
        const RenID object = found.comps[i]->renID;
        const float radius = AOERadiusOf(object);
        // The first object that qualifies is taken, in the order of the search, not the nearest.
        // ClearAOEObject has set the timer, so its first sight ray waits a second and it counts as
        // unseen until then.
        if (found.comps[i]->GetHealth() > 0.0f && radius > 0.0f && radius <= kAOESearchRadius &&
            IsAOEObjectUsable(ai.renID, target, object, radius)) {
            aoeObject = object;
            return;
        }
    }
}

void AIPerception::UpdateAOEObjectLOS(const AIComp& ai, float now)
{
    CollisionSystem::DeferredResult result;
    // A finished ray is consumed first and starts the one second pause; otherwise a new ray is
    // queued and the timer set to zero, so the next call comes back for the answer. The last known
    // visibility stands meanwhile.
    if (CollisionSystem::IsQueryDone(&aoeQuery) &&
        CollisionSystem::FetchQueryResult(&aoeQuery, CollisionSystem::kDeferredRay, &result)) {
        aoeQuery = {};
        aoeObjectVisible = !result.hit;
        aoeTimer.Start(kAOECheckSeconds, now);
        return;
    }
    // A cast the collision system has not answered is asked again.
    CollisionSystem::CancelQuery(&aoeQuery);
    if (lastUpdateTime != now)
        Refresh(ai.renID, now);
    aoeQuery = QueueObjectSightCast(eyePosition, ai.renID, aoeObject, kAOECastLayers, "UpdateAOEObjectLOS");
    aoeTimer.Start(0.0f, now);
}

void AIPerception::ClearZeroGObjects()
{
    zeroGCount = 0;
    CollisionSystem::CancelQuery(&zeroGQuery);
    zeroGQuery = {};
    zeroGCastObject = 0;
}

void AIPerception::UpdateZeroGObjects(AIComp& ai, float now)
{
    if (now >= zeroGRefreshTime) {
        zeroGRefreshTime = now + kZeroGRefreshSeconds;
        const PhysicsComp* found[kZeroGGather];
        float distSq[kZeroGGather];
        const int count = ai.FindLooseObjects(ai.brain->zeroGMinRange, ai.brain->zeroGMaxRange, found, distSq,
                                              kZeroGGather);
        if (count == 0) {
            ClearZeroGObjects();
        } else {
            int order[kZeroGGather];
            // Indices are sorted instead of the objects because found and distSq are parallel
            // arrays. The stable sort keeps objects at equal distance in the order they were
            // gathered.
            for (int i = 0; i < count; ++i)
                order[i] = i;
            std::stable_sort(order, order + count, [&](int a, int b) { return distSq[a] < distSq[b]; });
            // The new list is built aside because the old one is still read for what was known of
            // each object. Of 14 objects found, the nearest 10 are kept.
            ZeroGCandidate kept[kZeroGEntries];
            const int n = std::min(count, kZeroGEntries);
            for (int i = 0; i < n; ++i) {
                kept[i].object = found[order[i]]->renID;
                for (int j = 0; j < zeroGCount; ++j)
                    if (zeroG[j].object == kept[i].object)
                        kept[i] = zeroG[j];
            }
            std::copy(kept, kept + n, zeroG);
            zeroGCount = n;
        }
    }
    UpdateZeroGLOS(ai, now);
}

void AIPerception::UpdateZeroGLOS(const AIComp& ai, float now)
{
    CollisionSystem::DeferredResult result;
    // The answer is read before the cast interval is checked, so it does not wait for the next
    // cast to fall due.
    if (CollisionSystem::IsQueryDone(&zeroGQuery) &&
        CollisionSystem::FetchQueryResult(&zeroGQuery, CollisionSystem::kDeferredRay, &result)) {
        zeroGQuery = {};
        // The entry is looked up by object, not index, because a rebuild may have reordered the
        // list while the ray was pending.
        ZeroGCandidate* entry = std::find_if(zeroG, zeroG + zeroGCount,
                                             [&](const ZeroGCandidate& c) { return c.object == zeroGCastObject; });
        zeroGCastObject = 0;
        if (entry == zeroG + zeroGCount) {
            zeroGCount = 0;
            return;
        }
        entry->visible = !result.hit;
        entry->checkTime = now;
        return;
    }
    if (now < zeroGNextCastTime)
        return;
    zeroGNextCastTime = now + kZeroGCastSeconds;
    // Objects that left the world are removed before one is picked, and the others keep their
    // nearest first order.
    zeroGCount = int(std::remove_if(zeroG, zeroG + zeroGCount, [](const ZeroGCandidate& c) { return !IsInWorld(c.object); }) -
                     zeroG);
    const ZeroGCandidate* oldest = nullptr;
    // A new candidate has check time 0 and so goes ahead of those already tested; among equal
    // times the earlier entry, the nearer one at the last rebuild, wins.
    for (int i = 0; i < zeroGCount; ++i)
        if (zeroG[i].checkTime < now + 1.0f && (!oldest || zeroG[i].checkTime < oldest->checkTime))
            oldest = &zeroG[i];
    if (!oldest)
        return;
    // A cast the collision system has not answered is asked again.
    CollisionSystem::CancelQuery(&zeroGQuery);
    if (lastUpdateTime != now)
        Refresh(ai.renID, now);
    zeroGCastObject = oldest->object;
    zeroGQuery = QueueObjectSightCast(eyePosition, ai.renID, zeroGCastObject, kZeroGCastLayers, "UpdateLOS");
}

RenID AIPerception::FindVisibleZeroGObject(const AIComp& ai) const
{
    const float range = ai.brain ? ai.brain->zeroGMaxRange : 0.0f;
    for (int i = 0; i < zeroGCount; ++i) {
        const RenID object = zeroG[i].object;
        // Sight comes from the last ray, which may be some time old, so validity and use are
        // tested afresh. Objects this AI holds or already floats are passed over.
        if (!zeroG[i].visible || object == ai.heldObject || AIComp::GetZeroGHolder(object) == ai.renID ||
            !RenIsValid(object))
            continue;
        if (ai.IsUsableLooseObject(PhysicsOf(object), range))
            return object;
    }
    return 0;
}

void AIPerception::ChooseTarget(AIComp& ai, float now, float dt)
{
    // With dt 0.02 and a draw of 0.5 the next choice comes after 0.04 + 0.04 = 0.08 seconds, which
    // is four frames.
    chooseTargetTimer.Start(2.0f * dt + 4.0f * dt * RandomDraw(), now);
    // Hate must decay before the filter reads it for the scores, and the eyes must be fresh
    // because the filter copies them when it is built.
    DecayHate(now, GetQuorvaneServices().prefs.aiHateDecayTime);
    if (lastUpdateTime != now)
        Refresh(ai.renID, now);
    RenID candidate = 0;
    // A living locked target is kept without scoring the others, even if it would fail the view or
    // tether tests.
    if (targetLocked && IsLivingTarget(ai.target)) {
        candidate = ai.target;
    } else {
        FOVFilter filter(ai, ai.target, *this);
        candidate = AIManager::GetBestTarget(ai, filter, ai.target);
    }
    SetTarget(ai, candidate);
    // The target is read back from the AI instead of using the candidate, because SetTarget may
    // have refused it under a lock.
    if (!RenIsValid(ai.target))
        return;
    // SetTarget returns early for an unchanged target, so the aim point is brought up to date here
    // before distance and visibility depend on it.
    RenGetAimPosition(RenGetRecord(ai.target), aimPos, RenGetRecord(ai.renID), nullptr);
    targetDistance = std::sqrt(DistanceSq3(eyePosition, aimPos));
    // At 1 unit or less the target counts as seen and at 90 or more as hidden; just the distances
    // between cost a ray, whose answer is read by ProcessVisibility.
    if (targetDistance <= kAIVisibleWithoutCast) {
        SetTargetVisible(true, now);
    } else if (targetDistance >= kAIHiddenWithoutCast) {
        SetTargetVisible(false, now);
    } else {
        MorvekPhysics::CastInput input;
        SetupVisibilityCast(input, eyePosition, aimPos, ai.renID, ai.target);
        visibilityQuery = CollisionSystem::QueueRayCast(input, "DetermineTargetVisibility");
        visibilityState = 1;
    }
}

void AIPerception::ProcessVisibility(AIComp& ai, float now)
{
    CollisionSystem::DeferredResult result;
    const bool done = CollisionSystem::IsQueryDone(&visibilityQuery) &&
                      CollisionSystem::FetchQueryResult(&visibilityQuery, CollisionSystem::kDeferredRay, &result);
    if (!done) {
        // An unanswered query counts as not visible.
        CollisionSystem::CancelQuery(&visibilityQuery);
        SetTargetVisible(false, now);
    } else {
        // The target may have become invalid while the ray was pending, so a clear ray alone is
        // not enough.
        const bool visible = !result.hit && RenIsValid(ai.target);
        SetTargetVisible(visible, now);
        if (visible) {
            AIComp::AlertFriendsNearby(ai.renID, ai.target);
            lostSight = false;
            lastSeenTarget = ai.target;
        } else if (!lostSight && ai.target == lastSeenTarget) {
            lostSight = true;
            lostSightTime = now;
        }
    }
    // Returning to state 0 lets the next Update choose a target again; a ray is never carried over
    // to another round.
    visibilityQuery = {};
    visibilityState = 0;
}

FOVFilter::FOVFilter(const AIComp& ai, RenID current, const AIPerception& owner)
    : currentTarget(current), perception(&owner)
{
    eye = owner.GetEyePosition();
    const Ren* record = RenGetRecord(ai.renID);
    if (record && record->location) {
        side = Axis(record->location->matrix, 0);
        up = Axis(record->location->matrix, 1);
        forward = Axis(record->location->matrix, 2);
    } else {
        side = Vec4(1, 0, 0, 0), up = Vec4(0, 1, 0, 0), forward = Vec4(0, 0, 1, 0);
    }
    // Without a tether position the radius keeps its default of the largest float, so the tether
    // test does not limit ordinary distances.
    if (const Vec4* tether = RenGetPosition(ai.tether.ren)) {
        tetherCentre = *tether;
        tetherRadiusSq = ai.tether.outerRadius * ai.tether.outerRadius;
    }
    const AIFOVParams& p = owner.fov;
    // Each arc is the full opening, so half of it is compared with the angle from forward. An arc
    // width of 160 gives 80 degrees and a cosine of about 0.174; an arc of 360 gives -1, which
    // lets every direction pass.
    const float kToHalfRad = 3.14159265f / 180.0f * 0.5f;
    cosArcHeight = std::cos(std::clamp(p.arcHeight, 0.0f, 360.0f) * kToHalfRad);
    cosArcWidth = std::cos(std::clamp(p.arcWidth, 0.0f, 360.0f) * kToHalfRad);
    maxHeight = p.maxHeight;
    maxWidth = p.maxWidth;
    maxDistSq = p.maxDist * p.maxDist;
    autoNoticeSq = p.autoNoticeDist * p.autoNoticeDist;
    canTargetLying = RenAttribGetBoolean(ai.renID, kAICanTargetLyingAttrib);
}

float FOVFilter::operator()(const CharacterComp& candidate) const
{
    const RenID ren = candidate.owner;
    if (!IsLivingTarget(ren))
        return -1.0f;
    const Vec4* at = RenGetPosition(ren);
    if (!at || DistanceSq3(*at, tetherCentre) > tetherRadiusSq)
        return -1.0f;
    if (!canTargetLying && gpAnimationManager)
        if (const AnimationComp* animation = gpAnimationManager->GetAnimationComp(ren); animation && animation->IsLyingDown())
            return -1.0f;
    if (const AIComp* other = gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr)
        if (RenAttribGetBoolean(other->renID, kAITurretAttrib))
            return -1.0f;
    const float hate = perception->HateOf(ren);
    // The current target skips the view tests and gets a bonus, which favours staying with it; the
    // living, tether, lying and turret tests above still apply to it.
    if (ren == currentTarget)
        return GetQuorvaneServices().prefs.aiCurrentTargetBonus + hate;
    const Vec4 d(at->x - eye.x, at->y - eye.y, at->z - eye.z, 0.0f);
    // The offset is expressed in the eye frame: x to the side, y up, z forward.
    const float x = d.x * side.x + d.y * side.y + d.z * side.z;
    const float y = d.x * up.x + d.y * up.y + d.z * up.z;
    const float z = d.x * forward.x + d.y * forward.y + d.z * forward.z;
    const float distSq = x * x + y * y + z * z;
    // Within the notice distance neither the arcs nor the half extents matter, so a candidate
    // behind the AI is accepted as well.
    if (distSq <= autoNoticeSq)
        return hate;
    if (distSq > maxDistSq || std::fabs(y) > maxHeight || std::fabs(x) > maxWidth)
        return -1.0f;
    const float horizontal = std::sqrt(x * x + z * z), vertical = std::sqrt(y * y + z * z);
    // These ratios are cosines of the angle from forward, in the side plane and then the up plane.
    // With the default view, x 40, y 20, z 10 passes the width at 0.243 against 0.174 but fails
    // the height at 0.447 against 0.574. A zero length counts as straight ahead.
    if ((horizontal > 0.0f ? z / horizontal : 1.0f) < cosArcWidth)
        return -1.0f;
    if ((vertical > 0.0f ? z / vertical : 1.0f) < cosArcHeight)
        return -1.0f;
    return hate;
}

float FOVFilter::Reach(const Vec4& centre) const
{
    const float eyeOffset = std::sqrt(DistanceSq3(eye, centre));
    float reach = std::sqrt(std::max(maxDistSq, autoNoticeSq)) + eyeOffset;
    // The small margin keeps rounding from leaving the current target just outside. With the
    // default view and eyes 1.6 above the centre the reach is 101.6; a current target 150 away
    // raises it to 150.16.
    if (const Vec4* current = currentTarget ? RenGetPosition(currentTarget) : nullptr)
        reach = std::max(reach, std::sqrt(DistanceSq3(*current, centre)) * 1.001f + 0.01f);
    // An overflowing or undefined result becomes the largest float, so the search is widened
    // rather than cut off.
    return std::isfinite(reach) ? reach : FLT_MAX;
}

void AIPerception::SetupVisibilityCast(MorvekPhysics::CastInput& input, const Vec4& eye, const Vec4& target, RenID ai,
                                       RenID targetRen)
{
    // Just the end points and the ignored Rens are filled in; the input's other settings stay as
    // the caller made them.
    input.from = Vec4(eye.x, eye.y, eye.z, 1.0f);
    input.to = Vec4(target.x, target.y, target.z, 1.0f);
    if (ai != kNoRen)
        MorvekPhysics::CastInput::IgnoreRen(ai, input, true);
    if (targetRen != kNoRen)
        MorvekPhysics::CastInput::IgnoreRen(targetRen, input, true);
}

} // namespace Morvek
