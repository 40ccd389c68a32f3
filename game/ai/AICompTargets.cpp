// What an AI notices around it beside its perception: objects flying at it
// from the contacts of its surroundings volume, the projectiles it has just
// dodged, whether it is on screen, and the friends and allies it alerts.
#include "game/ai/AIComp.h"
#include "game/player/PlayerAimHelpers.h"

#include "game/ai/AILookups.h"
#include "game/ai/AIManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/components/RangedWeaponManager.h"
#include "game/components/SocialManager.h"
#include "game/components/Vec3Ops.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/ProjectileComp.h"
#include "game/powers/VurorGripManager.h"
#include "game/schemas/AIAbilitiesSchema.h"

#include "engine/base/EngineTime.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "physics/MorvekPhysicsCollisionVolume.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsComp.h"

#include "hkpRigidBody.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

// Predicts whether an object will strike the box around the AI, by sweeping a segment from the
// object against that box. It reads only its arguments and changes no state; TestIncomingObject
// fills them in and acts on the result.
AIIncomingResult TestIncomingMotion(const AIIncomingMotion& m, const Vec4& c, const Vec4& forward, const Vec4& boxMin,
                                    const Vec4& boxMax, float threshold, float frameTime, bool challenged,
                                    float neckHeight)
{
    AIIncomingResult result;
    // An explosive is judged by lying still and being armed, so the speed limit applies only to
    // other objects.
    if (m.explosive) {
        if (!m.atRest || !m.armed)
            return result;
    } else if (m.speed < threshold) {
        return result;
    }
    const Vec4& v = m.direction;
    // The dot product of the path to the centre with the direction of travel. An object at z = 5
    // moving along -z towards a centre at 0 gives (0 - 5) * -1 = 5 and goes on; a negative value
    // means it is leaving. A zero direction gives 0 and passes.
    const float away = (c.x - m.position.x) * v.x + (c.y - m.position.y) * v.y + (c.z - m.position.z) * v.z;
    if (away < 0.0f)
        return result;
    const bool inFront =
        (m.position.x - c.x) * forward.x + (m.position.y - c.y) * forward.y + (m.position.z - c.z) * forward.z > 0.0f;
    Vec4 q = m.position;
    // The segment covers two seconds of travel at the present speed.
    const float reach = 2.0f * m.speed;
    Vec4 end(q.x + reach * v.x, q.y + reach * v.y, q.z + reach * v.z, 1.0f);
    // Without a grip the end point is lowered by 19.6, which equals a free fall of two seconds at
    // 9.8: 0.5 * 9.8 * 2 * 2. A gripped object keeps a straight path.
    if (!m.gripped)
        end.y -= 19.6f;
    const float r = m.explosive ? std::max(m.radius, 3.0f) : m.radius;
    bool fromAbove = false;
    // An object in front and above the neck starts its sweep one unit lower, while the end point
    // stays where it was. The impact height gets that unit back further down.
    if (inFront && neckHeight < q.y) {
        q.y -= 1.0f;
        fromAbove = true;
    }
    // Slab test of the segment against the grown box.
    const float lo[3] = {boxMin.x - r, boxMin.y - r, boxMin.z - r};
    const float hi[3] = {boxMax.x + r, boxMax.y + r, boxMax.z + r};
    const float from[3] = {q.x, q.y, q.z};
    const float d[3] = {end.x - q.x, end.y - q.y, end.z - q.z};
    // The segment runs from t = 0 to t = 1. Each axis narrows the span in which it is inside the
    // box, and an empty span means a miss.
    float tEnter = 0.0f, tExit = 1.0f;
    for (int a = 0; a < 3; ++a) {
        // Along an axis without movement there is nothing to divide by: the start is either
        // between the two faces or the object misses.
        if (std::fabs(d[a]) < 1e-12f) {
            if (from[a] < lo[a] || from[a] > hi[a])
                return result;
            continue;
        }
        // Example on one axis: start 10, movement -20, grown box from -1 to 1. The faces are met
        // at 0.55 and 0.45, swapped to enter at 0.45 and leave at 0.55, so the impact is at 10 - 9
        // = 1, the near face.
        float t0 = (lo[a] - from[a]) / d[a], t1 = (hi[a] - from[a]) / d[a];
        if (t0 > t1)
            std::swap(t0, t1);
        tEnter = std::max(tEnter, t0);
        tExit = std::min(tExit, t1);
        if (tEnter > tExit)
            return result;
    }
    result.incoming = true;
    result.impact = Vec4(q.x + tEnter * d[0], q.y + tEnter * d[1] + (fromAbove ? 1.0f : 0.0f), q.z + tEnter * d[2], 1.0f);
    const float dx = q.x - result.impact.x, dy = q.y - result.impact.y, dz = q.z - result.impact.z;
    // Squared time to impact, compared with a squared limit to spare the root. An object without
    // speed, such as a resting explosive, counts as a time of 0.
    const float timeSq = m.speed > 0.0f ? (dx * dx + dy * dy + dz * dz) / (m.speed * m.speed) : 0.0f;
    const float twoFrames = 2.0f * frameTime;
    // An impact less than two frames away takes precedence over the challenge. With frames of 0.02
    // the limit is 0.04 squared, 0.0016: at speed 20, a distance of 0.6 gives 0.0009 and falls
    // under it, a distance of 2 gives 0.01 and does not.
    if (timeSq < twoFrames * twoFrames)
        result.signal = kIn_LosingBalance;
    else if ((inFront || m.explosive) && challenged)
        result.signal = kIn_Challenge;
    return result;
}

// Takes the first free entry and starts its timer; until UpdateContacts frees the entry,
// TestIncomingObject ignores that projectile. With all entries taken it returns false and stores
// nothing.
bool AIComp::AddRecentProjectile(RenID projectile)
{
    for (int i = 0; i < kAIRecentProjectiles; ++i) {
        RecentProjectile& p = recentProjectiles[i];
        if (p.ren == 0) {
            p.ren = projectile;
            p.timer.Start(kAIRecentProjectileSeconds, Now());
            // The bit must be set together with the entry, because UpdateContacts expires only
            // entries whose bit is set.
            recentProjectileMask |= uint16_t(1u << i);
            return true;
        }
    }
    return false;
}

bool AIComp::IsRecentProjectile(RenID ren) const
{
    // Free entries hold 0, so an id of 0 has to be ruled out first or it would match one of them.
    return ren != 0 && std::any_of(std::begin(recentProjectiles), std::end(recentProjectiles),
                                   [ren](const RecentProjectile& p) { return p.ren == ren; });
}

namespace {

constexpr uint32_t kAIGettingUpScanAttrib = 0x1AEE102B;  // Boolean: no scan while the AI gets up
constexpr uint32_t kPhysicsFlagNotIncoming = 0x100000;   // a physics component never flying at anyone
constexpr int kAIContactCapacity = 100;
constexpr int kAIContactOwners = 20;

bool IsRagdoll(RenID ren)
{
    const AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
    return anim && anim->HasPhysicalCharacter() && anim->choreManager && anim->choreManager->IsBehaviorDriving();
}

} // namespace

// Sorts out what cannot be a threat, measures the motion of the rest and hands it to
// TestIncomingMotion. Only on a hit does it write the incoming fields and raise a signal, so a
// rejected object leaves an earlier find in place.
bool AIComp::TestIncomingObject(Ren& record, const Vec4& centre, MorvekPhysicsEntity_Base* entity)
{
    PhysicsComp* physics = record.physics;
    if (!physics && !record.destructible)
        return false;
    if (record.renID == renID || (record.flags & kRenFlagInWorld) == 0 || IsRecentProjectile(record.renID))
        return false;
    const AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(record.renID) : nullptr;
    const bool ragdoll = IsRagdoll(record.renID);
    if (physics && physics->HasCharacter() && anim && anim->HasPhysicalCharacter() && !ragdoll)
        return false;   // a character standing on its feet
    if (physics && (physics->flags & kPhysicsFlagNotIncoming))
        return false;
    // Weapons are skipped whoever carries them, as are the object this AI holds and whatever it
    // has in its own grip.
    if ((gpMeleeWeaponManager && gpMeleeWeaponManager->GetMeleeWeaponComp(record.renID)) ||
        (gpRangedWeaponManager && gpRangedWeaponManager->GetRangedWeaponComp(record.renID)))
        return false;
    if (record.renID == heldObject)
        return false;
    if (const VurorGripComp* grip = gpVurorGripManager ? gpVurorGripManager->GetVurorGripComp(renID) : nullptr;
        grip && grip->FindGrippedSlot(record.renID) >= 0)
        return false;

    AIIncomingMotion motion;
    motion.hasPhysics = physics != nullptr;
    // A ragdoll has no single velocity, so its parts are averaged: parts moving at (4, 0, 0) and
    // (2, 0, 0) sum to 6, which gives a speed of 3 along x. Opposite movements cancel out.
    if (ragdoll) {
        if (IsOutSignalRaised(record.renID, kOut_GettingUp))
            return false;
        Vec4 sum;
        const int parts = anim->GetPhysicalPartCount();
        for (int i = 0; i < parts; ++i) {
            if (const auto* part = dynamic_cast<const MorvekPhysicsEntity_Havok*>(anim->GetPhysicalPart(i))) {
                const Vec4 v = part->GetLinearVelocity();
                sum = Vec4(sum.x + v.x, sum.y + v.y, sum.z + v.z, 0.0f);
            }
        }
        const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
        motion.speed = parts > 0 ? length / float(parts) : 0.0f;
        // Returns before the divisions below, which would otherwise divide by a length of almost
        // zero.
        if (motion.speed < 1.1920929e-7f)
            return false;
        motion.direction = Vec4(sum.x / length, sum.y / length, sum.z / length, 0.0f);
        const auto* spine = dynamic_cast<const MorvekPhysicsEntity_Havok*>(anim->FindPhysicalPartByBone(NameCrc("Spine[0]")));
        motion.position = spine ? spine->GetCenterOfMassWorld() : (record.location ? record.location->Position() : centre);
    } else if (!physics) {
        // A destructible without a physics component is judged by the single body that was
        // touched, so it needs an entity of the Havok kind.
        const auto* body = dynamic_cast<const MorvekPhysicsEntity_Havok*>(entity);
        if (!body)
            return false;
        const Vec4 v = body->GetLinearVelocity();
        const float vv = v.x * v.x + v.y * v.y + v.z * v.z;
        motion.speed = std::sqrt(vv);
        // Below the tiny limit the direction stays zero instead of being divided by a speed near
        // zero.
        motion.direction = vv < 1.1920929e-7f ? Vec4() : Vec4(v.x / motion.speed, v.y / motion.speed, v.z / motion.speed, 0.0f);
        motion.position = body->GetCenterOfMassWorld();
    } else {
        physics->GetVelocityDirectionAndSpeed(motion.direction, motion.speed);
        motion.position = record.location ? record.location->Position() : centre;
    }
    motion.gripped = gpVurorGripManager && gpVurorGripManager->FindGripperOf(record.renID);
    if (physics) {
        motion.radius = physics->GetBoundingRadius();
        // A small object carrying the projectile it is the model of: an
        // explosive, a threat while it lies still. Our projectiles keep no
        // armed flag, so an attached one counts as armed.
        if (motion.radius < 0.5f && GetAttachedProjectile(record.renID)) {
            motion.explosive = true;
            motion.atRest = physics->IsSupported(nullptr, nullptr, nullptr, nullptr);
        }
    } else if (const auto* body = dynamic_cast<const MorvekPhysicsEntity_Havok*>(entity)) {
        // With no physics component to ask, the radius is half the diagonal of the body's box:
        // sides of 3, 4 and 12 have a diagonal of 13 and give 6.5.
        Vec4 lo, hi;
        if (body->GetWorldAabb(lo, hi))
            motion.radius = 0.5f * std::sqrt((hi.x - lo.x) * (hi.x - lo.x) + (hi.y - lo.y) * (hi.y - lo.y) +
                                             (hi.z - lo.z) * (hi.z - lo.z));
    }

    const Ren* self = RenGetRecord(renID);
    Vec4 boxMin, boxMax;
    // If the AI has no box of its own, the box shrinks to the centre point, and only the object's
    // radius gives it any size.
    if (!self || !self->physics || !self->physics->GetAabb(boxMin, boxMax))
        boxMin = boxMax = centre;
    const float attrib = RenAttribGetFloat(renID, kAIIncomingSpeedAttrib);
    // The AI's own attribute wins when it is above zero; otherwise the limit depends on whether
    // the object has a physics component.
    const float threshold = attrib > 0.0f ? attrib : physics ? kAIIncomingSpeed : kAIIncomingSpeedBreakable;
    const Vec4 forward = self && self->location ? Vec4(self->location->matrix.Row(2)[0], self->location->matrix.Row(2)[1], self->location->matrix.Row(2)[2], 0.0f) : Vec4(0, 0, 1, 0);
    // The neck's height, looked for only on the AI's own body.
    float neckHeight = 3.4028235e38f;
    if (const AnimationComp* own = gpAnimationManager ? gpAnimationManager->GetAnimationComp(renID) : nullptr;
        own && own->HasPhysicalCharacter() && own->choreManager && own->choreManager->IsBehaviorDriving()) {
        if (const auto* neck = dynamic_cast<const MorvekPhysicsEntity_Havok*>(own->FindPhysicalPartByBone(NameCrc("Neck[2]"))))
            neckHeight = neck->GetCenterOfMassWorld().y;
    }
    const AIIncomingResult result =
        TestIncomingMotion(motion, centre, forward, boxMin, boxMax, threshold, gEngineFrameTime,
                           RenAttribGetBoolean(renID, kAIChallengedAttrib), neckHeight);
    if (!result.incoming)
        return false;
    incomingObject = record.renID;
    incomingEntity = entity;
    incomingImpact = result.impact;
    // A negative signal means there is none to raise; the object is still recorded as incoming.
    if (result.signal >= 0)
        SetHeldInSignal(renID, result.signal, true);
    return true;
}

// An AI lying as a ragdoll does not scan. Once it is getting up it scans again, unless its
// attribute forbids that as well.
bool AIComp::ContactScanSkipped() const
{
    if (riddenAI != 0 || !contactScanEnabled || largeMover || turret)
        return true;
    const bool gettingUp = IsOutSignalRaised(renID, kOut_GettingUp);
    if (IsRagdoll(renID) && !gettingUp)
        return true;
    return gettingUp && RenAttribGetBoolean(renID, kAIGettingUpScanAttrib);
}

// Looks through the bodies touching the surroundings volume and tests each owner once. The result
// is the number of owners tested, not of threats found. If several are incoming, the last one
// tested stays in the incoming fields.
int AIComp::ScanContacts()
{
    // Cleared before the early returns, so that a skipped scan does not leave the object of an
    // earlier one behind.
    incomingObject = 0;
    incomingEntity = nullptr;
    if (ContactScanSkipped())
        return 0;
    Ren* self = RenGetRecord(renID);
    PhysicsComp* physics = self ? self->physics : nullptr;
    // The character's surroundings volume is the component's contact query.
    if (!physics || !physics->phantom || !self->location)
        return 0;
    MorvekPhysicsEntity_Base* touching[kAIContactCapacity];
    // Goes in as the room in the array and is read afterwards as the number of bodies to visit.
    int count = kAIContactCapacity;
    if (!physics->phantom->GetOverlaps(true, renID, touching, &count, nullptr, nullptr))
        return 0;
    // The centre is the AI's position raised by its spine height, or by 1 where no height is
    // known.
    const float height = physics->spineHeight > 0.0f ? physics->spineHeight : 1.0f;
    const Vec4 at = self->location->Position();
    const Vec4 centre(at.x, at.y + height, at.z, 1.0f);
    RenID handled[kAIContactOwners];
    int owners = 0;
    for (int i = 0; i < count && owners < kAIContactOwners; ++i) {
        auto* body = dynamic_cast<MorvekPhysicsEntity_Havok*>(touching[i]);
        // Bodies that the physics engine holds as inactive are passed over, as are entities
        // without a rigid body.
        if (!body || !body->GetRigidBody() || !body->GetRigidBody()->isActive())
            continue;
        Ren* owner = RenIsValid(body->owner) ? RenGetRecord(body->owner) : nullptr;
        // An object made of several bodies is tested only with its first active one. The list of
        // handled owners also caps the work, as the loop ends when it is full.
        if (!owner || std::find(handled, handled + owners, owner->renID) != handled + owners)
            continue;
        handled[owners++] = owner->renID;
        TestIncomingObject(*owner, centre, body);
    }
    return owners;
}

// Frees expired projectiles first, so that one whose time has just run out can be noticed again by
// the scan in the same call.
void AIComp::UpdateContacts()
{
    const float now = Now();
    // An entry outside the mask holds nothing: only those inside are read.
    for (uint32_t left = recentProjectileMask; left != 0; left &= left - 1) {
        const int i = std::countr_zero(left);
        RecentProjectile& p = recentProjectiles[i];
        if (p.ren != 0 && p.timer.IsDone(now))
            p.ren = 0;
        if (p.ren == 0)
            recentProjectileMask &= uint16_t(~(1u << i));
    }
    // Placed after the expiry loop, so dodged projectiles still time out while the brain is off.
    // The scan and the recorded collision wait.
    if (brainDisabled & kAIBrainOff)
        return;
    ScanContacts();
    if (collisionRecorded) {
        ProcessRecordedCollision();
        collisionRecorded = false;
    }
}

// Measures how long the aim point has been on screen without a break. A single frame off screen,
// or a missing record, sets the time back to 0.
void AIComp::UpdateVisibilityTracking()
{
    const Ren* record = RenGetRecord(renID);
    Vec4 aim;
    bool onScreen = false;
    if (record) {
        RenGetAimPosition(record, aim, nullptr, nullptr);
        onScreen = IsPointOnScreen(aim);
    }
    if (!onScreen) {
        script.onScreen = false;
        script.onScreenTime = 0.0f;
        return;
    }
    // Time is added only from the second frame on: after an absence, three visible frames of 0.02
    // give 0.04.
    if (script.onScreen)
        script.onScreenTime += gEngineFrameTime;
    script.onScreen = true;
}

void AIComp::AlertFriendsNearby(RenID ai, RenID alertTarget)
{
    AIComp* first = gpAIManager ? gpAIManager->GetAIComp(ai) : nullptr;
    if (!first)
        return;
    // The AI itself is alerted first, so this happens even if its position or the social manager
    // is missing.
    first->perception.Alert(*first, alertTarget);
    const Vec4* centre = RenGetPosition(ai);
    if (!centre || !gpSocialManager)
        return;
    // The distance first: the relation is the costlier test.
    const float reachSq = kAIFriendAlertRadius * kAIFriendAlertRadius;
    gpAIManager->ForEachAINear(*centre, kAIFriendAlertRadius, [&](AIComp& other, RenID owner) {
        if (&other == first)
            return true;
        const Vec4* at = RenGetPosition(owner);
        if (!at)
            return true;
        const float dx = at->x - centre->x, dz = at->z - centre->z;
        // The distance is taken on the ground plane only, so friends on a higher or lower floor
        // are not ruled out by height here.
        if (dx * dx + dz * dz < reachSq && gpSocialManager->GetRelation(owner, ai) == 1)
            other.perception.Alert(other, alertTarget);
        return true;
    });
}

// Does nothing unless the lifted object is itself an AI. The others around it decide for
// themselves in AlertAlly whether to react.
void AIComp::AlertAlliesAround(RenID lifted)
{
    if (!gpAIManager || !gpAIManager->GetAIComp(lifted))
        return;
    const Vec4* centre = RenGetPosition(lifted);
    if (!centre)
        return;
    // The array bounds the number of allies reached in one call, and the lifted AI may take one of
    // those places before the loop skips it.
    RenID found[kAIAllyAlertMax];
    const int n = gpAIManager->GetAIsInRadius(*centre, kAIAllyAlertRadius, nullptr, found, kAIAllyAlertMax);
    for (int i = 0; i < n; ++i) {
        if (found[i] == lifted)
            continue;
        if (AIComp* ai = gpAIManager->GetAIComp(found[i]))
            ai->AlertAlly(lifted);
    }
}

// Lets this AI answer the lifting of an ally with the ability its attribute names, provided the
// ally is within that ability's range.
void AIComp::AlertAlly(RenID lifted)
{
    const uint32_t asset = RenAttribGetAsset(renID, kAIAllyAlertAbilityAttrib);
    if (asset == 0 || allyAlerted)
        return;
    // Set before the range and position tests, so an AI that turns out to be too far away has used
    // its one reaction as well.
    allyAlerted = true;
    AbilityAssetKey ability;
    AbilityRef::Set(ability, asset);
    const Ability* def = nullptr;
    // Keeps the definition available for the range read below; the lock holds until the function
    // ends.
    AutoLockAbilityKeyDef lock(ability, &def);
    const Vec4* own = RenGetPosition(renID);
    const Vec4* other = RenGetPosition(lifted);
    if (!def || !own || !other)
        return;
    const float range = def->mInitiateCheck.fMaxRange;
    if (DistanceSq3(*own, *other) > range * range)
        return;
    if (brain)
        brain->HandleEvent(kAIAllyLiftedEvent, nullptr);
    // The lifted ally itself becomes the target, and it is set before the request so that the
    // ability starts with it.
    perception.SetTarget(*this, lifted);
    RequestAbility(ability, kAIOwnPickPriority);
}

} // namespace Morvek
