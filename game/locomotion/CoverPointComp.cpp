/*
 * Works out where a user stands and peeks at a cover, whether an AI may take it, and whether the
 * target can be seen from it. ValidateCover comes first: it settles the flags and finds the wall
 * point, node and anchor that GetCoverPosition and IsAvailableFor read later. Sight tests run
 * through four slots: TestSlot answers from the cache, casts at once or queues a ray, and
 * PollSlot, called from Think or from the next TestSlot, collects the result. EvaluateFor picks
 * the slots for the wanted sides and merges their answers into one.
 */
#include "game/locomotion/CoverPointComp.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenFind.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/CharacterManager.h"
#include "game/components/SocialManager.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/NavManager.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "simulation/destruction/DMMManager.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"

#include <cmath>
#include <memory>

namespace Morvek {

using VintraMath::Vec4;

namespace {

constexpr uint32_t kProbeTypeWord = 0x11BF;
constexpr uint32_t kProbeCollisionWord = 0xF;
constexpr float kProbeLength = 3.0f;
constexpr float kSightRange = 100.0f;
constexpr uint32_t kSightCastFlag = 0x4;
constexpr float kSightCacheSeconds = 1.0f;
constexpr float kHostileReach = 9.0f;
constexpr float kAnchorDriftSq = 0.010000001f;
constexpr float kDestroyedProgress = 5.0f;
constexpr float kDefaultCharacterRadius = 0.48f;

// Row 2 of the matrix is the forward axis; the reference points into the location, so it lives no
// longer than that does.
const Vec4& Forward(const LocationComp& location) { return *reinterpret_cast<const Vec4*>(location.matrix.m[2]); }

// The owner's rotation applied to an offset.
Vec4 Rotate(const LocationComp& location, const Vec4& v)
{
    // Row vector times the three rotation rows, with no translation: an offset of (0, 0, 1) comes
    // out as row 2, the forward axis.
    const auto& m = location.matrix.m;
    return Vec4(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2], 0.0f);
}

// The closest hit of a probe ray from the point along the forward axis; the hit Ren in hitRen.
bool Probe(const Vec4& from, const Vec4& forward, Vec4* hitPoint, RenID* hitRen)
{
    MorvekPhysics::CastInput input;
    const Vec4 to = AddScaled3(from, forward, kProbeLength);
    input.SetupInput(from, to, nullptr, kProbeTypeWord, kProbeCollisionWord, false, "ValidateCover");
    CollisionSystem::CollisionResult result;
    if (!CollisionSystem::RayCastClosest(input, result))
        return false;
    if (hitPoint)
        *hitPoint = result.position;
    if (hitRen)
        *hitRen = result.ren ? result.ren->renID : kNoRen;
    return true;
}

float CharacterRadius(RenID user)
{
    const PhysicsComp* physics = gpPhysicsManager ? gpPhysicsManager->FindPhysicsComp(user) : nullptr;
    return physics && physics->HasCharacter() ? physics->capsuleRadius : kDefaultCharacterRadius;
}

} // namespace

// A dead target leaves the query aimed at the AI's own position, and without an AI component the
// peek offsets are not filled in.
CoverQuery::CoverQuery(RenID ai_, RenID target_) : ai(ai_), target(target_)
{
    if (const Vec4* at = RenGetPosition(ai_))
        aiPosition = *at;
    const Vec4* targetAt = RenIsAlive(target_) ? RenGetPosition(target_) : nullptr;
    targetPosition = targetAt ? *targetAt : aiPosition;
    if (const AIComp* comp = gpAIManager ? gpAIManager->GetAIComp(ai_) : nullptr) {
        leftPeekOffset = comp->leftPeekOffset;
        rightPeekOffset = comp->rightPeekOffset;
    }
}

// Positions and peek offsets are not compared. The constructor derives them from the two Rens, so
// equal ids stand for them as long as both queries were built at the same game time.
bool CoverQuery::SameAs(const CoverQuery& o) const
{
    return ai == o.ai && target == o.target && minimumFacing == o.minimumFacing &&
           maximumDistance == o.maximumDistance && actionPenalty == o.actionPenalty &&
           requiredFlags == o.requiredFlags && forbiddenFlags == o.forbiddenFlags && group == o.group;
}

CoverPointComp::CoverPointComp(RenID owner_, bool hidden) : owner(owner_)
{
    flags = kCoverEnabled | (hidden ? kCoverHidden : 0u);
    // A zero length leaves no cached answer to hold, so the first TestSlot goes on to a real test.
    for (CoverSightSlot& slot : sight)
        slot.timer.Start(0.0f, gEngineGameTime);
}

void* CoverPointComp::operator new(size_t size)
{
    return jov_alloc_heap(16, size, jov_current_heap(), "new CoverPointComp", __FILE__, __LINE__);
}

void CoverPointComp::operator delete(void* p)
{
    jov_free(p);
}

void CoverPointComp::Init(uint32_t coverFlags, const char* destructibleName, const char* groupName, bool anchored)
{
    // Replaces the cover bits and the anchored bit and keeps the rest, such as enabled and hidden.
    // With flags 0x400000, coverFlags 0x05 and anchored set, the result is 0x500005. Bits of
    // coverFlags above 19 are masked off, so a caller cannot switch the state bits through them.
    flags = (flags & ~(kCoverFlagBits | kCoverAnchored)) | (coverFlags & kCoverFlagBits) |
            (anchored ? kCoverAnchored : 0u);
    if (groupName && *groupName)
        group = NameCrc(groupName);
    // The destructible is recorded only if the active manager knows it at this moment; otherwise
    // the field keeps its value and, if that is kNoRen, Think never disables the cover.
    if (destructibleName && *destructibleName && gpDMMManager && gpDMMManager->IsActive()) {
        const RenID found = RenFindIdByNameAndPath(NameCrc(destructibleName), 0);
        if (found != kNoRen && gpDMMManager->HasDestructible(found))
            destructible = found;
    }
}

void CoverPointComp::ReleaseReservation(RenID ai)
{
    if (reservedBy == ai)
        reservedBy = kNoRen;
}

bool CoverPointComp::IsReservedByOther(RenID ai) const
{
    // A holder that died or went without releasing it no longer keeps it.
    return reservedBy != kNoRen && reservedBy != ai && RenIsAlive(reservedBy);
}

void CoverPointComp::GetCoverPosition(Vec4& out, RenID user, bool useDefaultDistance) const
{
    const LocationComp* location = RenGetMatrix(owner);
    if (!location) {
        out = wallPoint;
        return;
    }
    out = location->Position();
    // A wall point of all zeros means that none has been found yet.
    const bool wallKnown = wallPoint.x != 0.0f || wallPoint.y != 0.0f || wallPoint.z != 0.0f;
    // In these cases the user stands on the owner's own position, with no distance to a wall
    // worked out.
    if ((flags & COVER_POINT_ACTION) || user == kNoRen || !wallKnown || !RenIsAlive(user) || !FindCharacterComp(user))
        return;
    // The user's radius plus a small gap keeps its capsule off the wall. With the default 0.48 and
    // forward along +z, a wall at z = 10 puts the user at z = 9.51.
    float d = CharacterRadius(user) + 0.01f;
    if (!useDefaultDistance) {
        const uint32_t tag = (flags & COVER_POINT_STANDING) ? kCoverStandingDistanceAttrib : kCoverOtherDistanceAttrib;
        // Only a distance the game's data defines: an unknown attribute reads as 0, which would stand the user in the wall.
        if (Def::FindAttribTagSpec(tag)) {
            const float own = RenAttribGetFloat(user, tag);
            // A negative attribute value leaves the radius-based distance in force.
            if (own >= 0.0f)
                d = own;
        }
    }
    // Steps back from the wall against the forward axis; w still comes from the owner's position.
    const Vec4& forward = Forward(*location);
    out = Vec4(wallPoint.x - forward.x * d, wallPoint.y - forward.y * d, wallPoint.z - forward.z * d, out.w);
}

void CoverPointComp::GetSidePosition(Vec4& out, RenID user, const Vec4& leftOffset, const Vec4& rightOffset, int side,
                                     bool useDefaultDistance) const
{
    GetCoverPosition(out, user, useDefaultDistance);
    const LocationComp* location = RenGetMatrix(owner);
    if (!location)
        return;
    // The offsets are in the owner's space and are turned with it. For side 0 on a cover with both
    // flags the right offset wins, being checked first. Side 8, which EvaluateFor passes for
    // duck-and-act, matches neither branch, so neither offset is applied.
    Vec4 add;
    if ((flags & COVER_POINT_RIGHT) && (side == 0 || side == 2))
        add = Rotate(*location, rightOffset);
    else if ((flags & COVER_POINT_LEFT) && (side == 0 || side == 1))
        add = Rotate(*location, leftOffset);
    out = Vec4(out.x + add.x, out.y + add.y, out.z + add.z, out.w);
}

bool CoverPointComp::IsAvailableFor(RenID ai) const
{
    // A node that is missing or no longer found does not rule the cover out; only one found and
    // marked disabled does.
    if (gpNavManager) {
        if (const NavComp* n = gpNavManager->GetNavCompFromHandle(node); n && (n->flags & kDisabled_Mask))
            return false;
    }
    if (!IsEnabled() || CoverFlags() == 0)
        return false;
    const Vec4* position = RenGetPosition(owner);
    if (!position)
        return false;
    // The squared limit of 0.01 allows the anchor a drift of about 0.1. An anchor that is no
    // longer alive is not checked.
    if (IsAnchored() && RenIsAlive(anchor)) {
        const Vec4* at = RenGetPosition(anchor);
        if (at && DistanceSq3(*at, anchorPosition) > kAnchorDriftSq)
            return false;
    }
    if (const AIComp* comp = gpAIManager ? gpAIManager->GetAIComp(ai) : nullptr) {
        const AITether& tether = comp->tether;
        if (const Vec4* tetherAt = RenIsAlive(tether.ren) ? RenGetPosition(tether.ren) : nullptr) {
            // The cover must lie within the tether radius that counts for this AI, or the AI would
            // be sent out of its allowed area.
            const float reach = tether.innerIsLeash ? tether.innerRadius : tether.outerRadius;
            if (DistanceSq3(*tetherAt, *position) > reach * reach)
                return false;
        }
    }
    // One enemy of the AI within reach of the cover is enough to refuse it, so the search asks for
    // a single result.
    if (gpCharacterManager) {
        auto found = std::make_unique<CompsInRadius<CharacterComp>>();
        if (gpCharacterManager->GetCharactersOfRelationInRadius(*position, ai, kHostileReach, kRelationEnemies, *found,
                                                                1) > 0)
            return false;
    }
    return true;
}

// Moves a finished query's result into the slot. The answer belongs to slot.lastTarget, so the
// caller must compare targets before using it.
bool CoverPointComp::PollSlot(CoverSightSlot& slot)
{
    if (slot.query.slot == -1 || !CollisionSystem::IsQueryDone(&slot.query))
        return false;
    CollisionSystem::DeferredResult result;
    CollisionSystem::FetchQueryResult(&slot.query, CollisionSystem::kDeferredRay, &result);
    slot.word = (slot.word & ~CoverSightSlot::kBlocked) | (result.hit ? CoverSightSlot::kBlocked : 0u);
    // The second of validity counts from the moment the result is collected, not from when the ray
    // was queued.
    slot.timer.Start(kSightCacheSeconds, gEngineGameTime);
    CollisionSystem::CancelQuery(&slot.query);
    // The handle goes back to its empty state, so the same result is not fetched twice.
    slot.query = CollisionSystem::QueryHandle();
    return true;
}

void CoverPointComp::SetupSightRay(MorvekPhysics::CastInput& input, int side, RenID ai, RenID target,
                                   const Vec4& targetPoint, const Vec4& eyeOffset, const Vec4& leftOffset,
                                   const Vec4& rightOffset) const
{
    // The eye is the AI's eye offset carried over to the place where it would peek, so the test
    // tells what it would see from the cover and not from where it stands now.
    Vec4 eye;
    GetSidePosition(eye, ai, leftOffset, rightOffset, side, true);
    eye = Vec4(eye.x + eyeOffset.x, eye.y + eyeOffset.y, eye.z + eyeOffset.z, 1.0f);
    input.range = kSightRange;
    input.typeWord = kProbeTypeWord;
    input.collisionWord = kProbeTypeWord;
    input.flags |= kSightCastFlag;
    AIPerception::SetupVisibilityCast(input, eye, targetPoint, ai, target);
}

int CoverPointComp::TestSlot(CoverSightSlot& slot, int side, RenID ai, RenID target, const Vec4& targetPoint,
                             const Vec4& eyeOffset, const Vec4& leftOffset, const Vec4& rightOffset, bool callerFlag,
                             bool immediate)
{
    const float now = gEngineGameTime;
    // The slot is captured by reference, so the word is read at the call and a result just stored
    // by PollSlot is seen.
    auto cached = [&slot] { return (slot.word & CoverSightSlot::kBlocked) ? kCoverSightBlocked : kCoverSightClear; };
    if (!slot.timer.IsDone(now)) {
        if (target == slot.lastTarget)
            return cached();
        // The held answer is about another target, so it is expired before going on.
        slot.timer.Start(0.0f, now);
    }
    if (PollSlot(slot)) {
        if (target == slot.lastTarget)
            return cached();
        // The finished ray was cast for an earlier target. Its answer is expired and the caller
        // hears pending; a ray for the new target starts on a later call.
        slot.timer.Start(0.0f, now);
        return kCoverSightPending;
    }
    if (immediate) {
        MorvekPhysics::CastInput input;
        SetupSightRay(input, side, ai, target, targetPoint, eyeOffset, leftOffset, rightOffset);
        CollisionSystem::CollisionResult result;
        const bool hit = CollisionSystem::RayCastClosest(input, result);
        slot.word = (slot.word & ~CoverSightSlot::kBlocked) | (hit ? CoverSightSlot::kBlocked : 0u);
        // The cached answer is for this target, so a later ask for another one tests again.
        slot.lastTarget = target;
        slot.timer.Start(kSightCacheSeconds, now);
        // The direct cast replaces a ray still in flight, whose late result would otherwise
        // overwrite this answer.
        CollisionSystem::CancelQuery(&slot.query);
        slot.query = CollisionSystem::QueryHandle();
        return hit ? kCoverSightBlocked : kCoverSightClear;
    }
    // A ray in flight is left to finish even if it was cast for another target; the check after
    // PollSlot then discards its answer.
    if (slot.query.slot != -1 && CollisionSystem::IsQueryValid(&slot.query))
        return kCoverSightPending;
    // Must be set along with the new ray, because the result is later matched against it.
    slot.lastTarget = target;
    MorvekPhysics::CastInput input;
    SetupSightRay(input, side, ai, target, targetPoint, eyeOffset, leftOffset, rightOffset);
    CollisionSystem::CancelQuery(&slot.query);
    slot.query = CollisionSystem::QueueRayCast(input, "HaveClearSightToTargetFrom");
    slot.word = (slot.word & ~CoverSightSlot::kCallerFlag) | (callerFlag ? CoverSightSlot::kCallerFlag : 0u);
    return kCoverSightPending;
}

// Pending outranks clear and clear outranks blocked: left clear with right pending gives pending,
// left clear with right blocked gives clear. An AI without a component gets clear with no ray
// cast.
int CoverPointComp::EvaluateFor(RenID ai, RenID target, const Vec4& leftOffset, const Vec4& rightOffset,
                                uint32_t sides, bool callerFlag, bool immediate)
{
    const Vec4* targetAt = RenGetPosition(target);
    Vec4 targetPoint = targetAt ? *targetAt : Vec4();
    RenGetAimPosition(RenGetRecord(target), targetPoint, RenGetRecord(ai), nullptr);
    AIComp* comp = gpAIManager ? gpAIManager->GetAIComp(ai) : nullptr;
    if (!comp)
        return kCoverSightClear;
    AIPerception& perception = comp->perception;
    // Refreshes at most once per game time, so the covers scored in one search share the same
    // perception.
    if (perception.GetLastUpdateTime() != gEngineGameTime)
        perception.Refresh(ai, gEngineGameTime);
    const Vec4* aiAt = RenGetPosition(ai);
    // Kept relative to the AI's position so that it can be added to a position at the cover.
    Vec4 eyeOffset = aiAt ? Sub3(perception.GetEyePosition(), *aiAt) : Vec4();

    bool pending = false, clear = false;
    auto take = [&](int answer) {
        pending = pending || answer == kCoverSightPending;
        clear = clear || answer == kCoverSightClear;
    };
    // Both flags are needed. Sides 0x28 test slot 2 alone, 0x29 slots 0 and 2, and 0x04 falls
    // through to slot 3.
    const bool duckAction = (sides & COVER_POINT_DUCK) && (sides & COVER_POINT_ACTION);
    // The sides are tested without stopping at the first clear one, so rays for several sides can
    // be queued in the same call.
    if (sides & COVER_POINT_LEFT)
        take(TestSlot(sight[0], 1, ai, target, targetPoint, eyeOffset, leftOffset, rightOffset, callerFlag, immediate));
    if (sides & COVER_POINT_RIGHT)
        take(TestSlot(sight[1], 2, ai, target, targetPoint, eyeOffset, leftOffset, rightOffset, callerFlag, immediate));
    if (duckAction) {
        // Ducking halves the eye height: an offset of 1.6 becomes 0.8.
        const Vec4 low(eyeOffset.x, eyeOffset.y * 0.5f, eyeOffset.z, eyeOffset.w);
        take(TestSlot(sight[2], 8, ai, target, targetPoint, low, leftOffset, rightOffset, callerFlag, immediate));
    }
    if (!(sides & (COVER_POINT_LEFT | COVER_POINT_RIGHT)) && !duckAction)
        take(TestSlot(sight[3], 0, ai, target, targetPoint, eyeOffset, leftOffset, rightOffset, callerFlag, immediate));
    if (pending)
        return kCoverSightPending;
    return clear ? kCoverSightClear : kCoverSightBlocked;
}

bool CoverPointComp::HasClearSightNow(RenID ai, RenID target, const Vec4& leftOffset, const Vec4& rightOffset,
                                      uint32_t sides)
{
    // Any answer but clear, pending included, reads as false.
    return EvaluateFor(ai, target, leftOffset, rightOffset, sides, false, true) == kCoverSightClear;
}

void CoverPointComp::ValidateCover()
{
    // Unless the cover is for flying, action takes precedence over duck, and duck over the sides:
    // 0x23 becomes 0x20, 0x09 becomes 0x08 and 0x01 becomes 0x05. This comes first because the
    // duck flag sets the height of the anchor probe below.
    if (!(flags & COVER_POINT_FLY)) {
        if (flags & COVER_POINT_ACTION)
            flags &= ~(COVER_POINT_LEFT | COVER_POINT_RIGHT | COVER_POINT_AMBUSH);
        else if (flags & COVER_POINT_DUCK)
            flags &= ~(COVER_POINT_LEFT | COVER_POINT_RIGHT | COVER_POINT_STANDING);
        else if (flags & (COVER_POINT_LEFT | COVER_POINT_RIGHT))
            flags = (flags & ~COVER_POINT_DUCK) | COVER_POINT_STANDING;
    }
    const LocationComp* location = RenGetMatrix(owner);
    if (!location)
        return;
    const Vec4 position = location->Position();
    const Vec4& forward = Forward(*location);
    // The probe starts 0.1 above the owner's position, and a hit is lowered by the same amount
    // again.
    const Vec4 start(position.x, position.y + 0.1f, position.z, 1.0f);
    Vec4 hit;
    RenID hitRen = kNoRen;
    if (!Probe(start, forward, &hit, &hitRen)) {
        wallPoint = start;
    } else {
        wallPoint = Vec4(hit.x, hit.y - 0.1f, hit.z, 1.0f);
        wallRen = hitRen;
        if (const NavComp* n = gpNavManager ? gpNavManager->GetNavComp(owner) : nullptr) {
            node = gpNavManager->GetHandleFromNavComp(n);
            const float dx = wallPoint.x - n->position.x, dz = wallPoint.z - n->position.z;
            const float lengthSq = dx * dx + dz * dz;
            // Pulls the wall point in to the node's circle, horizontally only. With radius 2 and a
            // hit 2.5 away, scale is 0.8 and the point ends 2 away. The root cannot be zero here,
            // as the squared length exceeds a square.
            if (lengthSq > n->radius * n->radius) {
                const float scale = n->radius / std::sqrt(lengthSq);
                wallPoint = Vec4(n->position.x + dx * scale, wallPoint.y, n->position.z + dz * scale, 1.0f);
            }
        }
    }
    if (IsAnchored()) {
        // The anchor is probed for at a height that suits the cover, low for duck covers.
        const float raise = (flags & COVER_POINT_DUCK) ? 0.3f : 1.0f;
        RenID hitAnchor = kNoRen;
        if (Probe(Vec4(position.x, position.y + raise, position.z, 1.0f), forward, nullptr, &hitAnchor))
            anchor = hitAnchor;
        const Vec4* anchorAt = RenIsAlive(anchor) ? RenGetPosition(anchor) : nullptr;
        // With no living anchor the cover becomes an ordinary one, so IsAvailableFor has no drift
        // to measure.
        if (!anchorAt)
            flags &= ~kCoverAnchored;
        else
            anchorPosition = *anchorAt;
    }
}

void CoverPointComp::Think()
{
    // Disables the cover once its destructible has passed the progress limit; nothing here sets
    // the bit again.
    if (IsEnabled() && destructible != kNoRen && RenIsAlive(destructible) && gpDMMManager &&
        gpDMMManager->HasDestructible(destructible) &&
        gpDMMManager->GetProgressPercent(destructible) > kDestroyedProgress)
        flags &= ~kCoverEnabled;
    // Collects finished rays even when nobody asks about this cover any more.
    for (CoverSightSlot& slot : sight)
        PollSlot(slot);
}

} // namespace Morvek
