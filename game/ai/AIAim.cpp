// Where an AI points its weapon or ability: the aim record with its spread,
// lead and smoothing, the committed point weapons read, delegated aiming
// through an operated turret, and the turret's yaw arc found by floor probes
// where its operator would stand.
#include "game/ai/AIComp.h"
#include "game/ai/AIBehavior.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIScript.h"

#include "game/ai/AIManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/SocialManager.h"
#include "game/player/PlayerDravn.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityRef.h"

#include "engine/base/EngineTime.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "physics/MorvekPhysicsCastInput.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

namespace {

// Doubles as the sweep speed in RefreshAim, a quarter turn of spread per second.
constexpr float kAimHalfPi = 1.5707964f;
constexpr float kAimPi = 3.14159265f;
constexpr float kAimDegToRad = 0.017453292f;
constexpr float kArcStep = 0.5235988f;        // 30 degrees
constexpr float kArcProbeAbove = 1.8f;        // the floor probe starts this far above its point
constexpr float kArcProbeLength = 2.0f;
// A hit counts as floor when it lies 1.7 to 1.9 below the probe's start, so the ground may differ
// from the turret's own height by 0.1 either way.
constexpr float kArcFloorTolerance = 0.1f;
constexpr uint32_t kArcProbeFilter = 0x11BF;
constexpr uint32_t kAimBoneAttrib = 0x3B050E96;        // string: the bone an aimer aims at
constexpr uint32_t kAimPlayerMinSpreadAttrib = 0x7E5B2216;   // float degrees
constexpr int kAimCrowdedPlayer = 7;                   // more attackers than this widen the spread

AIComp* AimAIOf(RenID ren) { return gpAIManager && ren != 0 ? gpAIManager->GetAIComp(ren) : nullptr; }

// A definition that could not be locked reads as 0 here, so SetAimFromAbility can go on without
// testing def for each value.
float AbilityFloat(const Ability* def, uint32_t tag) { return def ? Def::AttribMapGetFloat(def->mAbilityAttribs, tag) : 0.0f; }

bool ContinuousAimClosed(const EventComp* events)
{
    // An entity without an event component counts as closed, so RefreshAim does not track for it
    // unless forced.
    return !events || events->WindowCount(kWindow_ContinuousAimWindow) <= 0;
}

bool ContinuousAimClosed(RenID ren) { return ContinuousAimClosed(EventsOf(ren)); }

uint32_t AimBoneOf(RenID ren)
{
    const char* bone = RenAttribGetString(ren, kAimBoneAttrib);
    // A missing or empty bone name gives 0, which RefreshAim passes on as the aim point's id.
    return bone && *bone ? NameCrc(bone) : 0;
}

} // namespace

// Turns about the vertical axis and keeps height and length. A positive angle takes +Z towards +X:
// (0, 0, 1) turned by 90 degrees gives (1, 0, 0). ClampToTurretArc measures its yaw with the same
// sign, so the two must change together.
Vec4 TurnAboutUp(const Vec4& v, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return Vec4(v.x * c + v.z * s, v.y, v.z * c - v.x * s, 0.0f);
}

void AIComp::AimRecord::Reset(float now)
{
    *this = AimRecord();
    sweepTimer.Start(0.0f, now);
}

// Follows turretInUse from AI to AI and returns the last one reached, whose aim record is the one
// in use. An AI that operates nothing gets itself back.
const AIComp* AIComp::AimingAI() const
{
    // A turret AI that operates another turret, or a ring of aimers, ends
    // at the first AI met again.
    const AIComp* at = this;
    RenID seen[8] = {renID};
    int count = 1;
    while (at->turretInUse != 0) {
        const AIComp* next = AimAIOf(at->turretInUse);
        // The search runs before the count test, and both run before the write below, so seen
        // never takes more than its eight entries, this AI included.
        if (!next || std::find(seen, seen + count, next->renID) != seen + count || count == 8)
            break;
        seen[count++] = next->renID;
        at = next;
    }
    return at;
}

// Recomputes the aim for one frame, on the record of the AI that AimingAI finds. The steps run in
// order: choose whom to aim at, update the spread angles, place the raw point, work out the lead,
// smooth, then clamp to the turret or hook. Without force, a closed aim window skips all but the
// clamp, so the point is held rather than tracked.
void AIComp::RefreshAim(bool forced)
{
    AIComp& self = const_cast<AIComp&>(*AimingAI());
    AimRecord& a = self.aim;
    if (!forced) {
        // The aimer's events are where its next think looks again.
        const EventComp* events = EventsOf(self.renID);
        self.thinkHints.events = events;
        if (ContinuousAimClosed(events)) {
            self.ClampToTurretArc(a.point);
            return;
        }
    }
    RenID t = self.abilityData.target;
    const AIBehaviorBase* current = self.behaviors.currentType != eBehaviorNone ? self.behaviors.Current() : nullptr;
    // The secondary target counts only while the current behaviour asks for it; otherwise f stays
    // 0.
    const RenID f = current && const_cast<AIBehaviorBase*>(current)->ShouldAimAtAbilityFuncTarget()
                        ? self.abilityData.secondaryTarget : 0;
    RenID aimAt = 0;
    // An operated turret takes its target from the operator, since the target that matters is the
    // one the gunner has. The secondary target still wins if there is one.
    if (self.turret && self.turretInfo.operated) {
        const AIComp* gunner = AimAIOf(self.turretInfo.operatorRen);
        t = gunner ? gunner->target : 0;
        aimAt = f != 0 ? f : t;
    } else {
        aimAt = self.heldAtPoint ? t : f;
    }
    const float dt = gEngineFrameTime;
    // With nothing to aim at, the spread is left as it was and aimRen keeps its last value, so the
    // code below goes on following the earlier entity while its record exists.
    if (t != 0 && aimAt != 0 && RenIsValid(aimAt)) {
        if (aimAt != a.aimRen) {
            a.aimRen = aimAt;
            a.aimBone = AimBoneOf(aimAt);
            // The stored position belongs to the previous entity. Without this, the jump from one
            // target to the other would be read as one frame of movement and thrown into the lead.
            a.aimRenLastValid = false;
        }
        if (!a.sweepChosen) {
            VintraMath::RandomUnitVec2(a.sweepDirection);
            // The time is the angle divided by the sweep speed, so the spread travels sweepAngle
            // in all. For 45 degrees, 0.785 / 1.571 gives 0.5 seconds at 90 degrees a second.
            a.sweepTimer.Start(a.sweepAngle / kAimHalfPi, Now());
            a.sweepChosen = true;
        }
        if (!a.sweepTimer.IsDone(Now())) {
            a.spread1 += a.sweepDirection.x * dt * kAimHalfPi;
            a.spread2 += a.sweepDirection.y * dt * kAimHalfPi;
        }
        // Both bounds shrink by decayRate each second towards smallestSpread. The inner max keeps
        // the clamp's upper limit from falling below its lower one, which std::clamp does not
        // allow.
        a.upperSpread = std::clamp(a.upperSpread - a.decayRate * dt, a.smallestSpread, std::max(a.smallestSpread, a.largestSpread));
        a.lowerSpread = std::clamp(a.lowerSpread - a.decayRate * dt, a.smallestSpread, std::max(a.smallestSpread, a.largestSpread));
        a.upperSpread = std::max(a.upperSpread, a.lowerSpread);
        if (const PlayerDravn* player = GetPlayerDravn(t); player && a.playerMinSpread > 0.0f) {
            const CharacterComp* character = gpCharacterManager ? gpCharacterManager->GetCharacterComp(t) : nullptr;
            int attackers = 0;
            // This AI is left out of the count, so the wider spread starts when eight others are
            // attacking the player.
            if (character)
                for (const AttackerSlot& slot : character->attackers)
                    attackers += slot.attacker != 0 && slot.attacker != self.renID ? 1 : 0;
            if (attackers > kAimCrowdedPlayer) {
                a.lowerSpread = std::max(a.lowerSpread, a.playerMinSpread * kAimDegToRad);
                // The upper bound follows the raised lower one, because the clamp of the spread's
                // length below needs them in order.
                a.upperSpread = std::max(a.upperSpread, a.lowerSpread);
            }
        }
        // The two angles are treated as one vector whose direction is kept and whose length is
        // brought between the bounds. With angles 0.03 and 0.04 the length is 0.05; an upper bound
        // of 0.02 scales both by 0.4, to 0.012 and 0.016. A length near zero has no direction to
        // scale and would divide by zero, so it becomes exactly zero.
        const float lengthSq = a.spread1 * a.spread1 + a.spread2 * a.spread2;
        if (lengthSq < 1e-12f) {
            a.spread1 = a.spread2 = 0.0f;
        } else {
            const float length = std::sqrt(lengthSq);
            const float wanted = std::clamp(length, a.lowerSpread, a.upperSpread);
            a.spread1 *= wanted / length;
            a.spread2 *= wanted / length;
        }
    }

    // The aim points.
    a.previousPoint = a.point;
    const Ren* aimRecord = RenGetRecord(a.aimRen);
    if (aimRecord) {
        RenID aimPoint = a.aimBone;
        RenGetAimPosition(aimRecord, a.targetAimPosition, RenGetRecord(self.renID), &aimPoint);
    }
    const RenID weapon = self.weapons.GetRangedWeapon(self.weapons.currentSlot);
    if (weapon == 0) {
        // Without a ranged weapon there is no muzzle to spread from, so the raw point is the
        // target's aim position itself.
        a.point = a.targetAimPosition;
    } else {
        const Ren* from = RenGetRecord(weapon);
        const VintraMath::Mat44 muzzle = from && from->location ? from->location->matrix : VintraMath::Mat44();
        const Vec4 m(muzzle.m[3][0], muzzle.m[3][1], muzzle.m[3][2], 1.0f);
        const Vec4& p = a.targetAimPosition;
        const float d = std::sqrt((p.x - m.x) * (p.x - m.x) + (p.y - m.y) * (p.y - m.y) + (p.z - m.z) * (p.z - m.z));
        // An angle becomes an offset at the target's distance along the muzzle's up and side axes,
        // so the same spread misses by more further away. At distance 10, an angle of 0.1 moves
        // the point by about 1.0.
        const float up = d * std::tan(a.spread1), side = d * std::tan(a.spread2);
        a.point = Vec4(p.x + up * muzzle.m[1][0] + side * muzzle.m[0][0], p.y + up * muzzle.m[1][1] + side * muzzle.m[0][1],
                       p.z + up * muzzle.m[1][2] + side * muzzle.m[0][2], 1.0f);
        Vec4 displacement;
        if (aimRecord && aimRecord->location) {
            const Vec4& now = aimRecord->location->Position();
            // The first frame on a new entity has no earlier position, so its displacement stays
            // at the default and only the position is recorded.
            if (a.aimRenLastValid)
                displacement = Vec4(now.x - a.aimRenLast.x, now.y - a.aimRenLast.y, now.z - a.aimRenLast.z, 0.0f);
            a.aimRenLast = now;
            a.aimRenLastValid = true;
        }
        const auto len = [](const Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); };
        float factor = a.leadFactor;
        // When the target moves less than the lead says, the lead is pulled back five times as
        // fast, capped at 1, so it does not overshoot a target that slows or stops. A factor of
        // 0.1 becomes 0.5, and 0.3 becomes 1, which takes the new displacement at once.
        if (len(displacement) < len(a.lead))
            factor = factor > 0.0f ? std::min(5.0f * factor, 1.0f) : 0.0f;
        a.lead = Vec4(a.lead.x + (displacement.x - a.lead.x) * factor, a.lead.y + (displacement.y - a.lead.y) * factor,
                      a.lead.z + (displacement.z - a.lead.z) * factor, 0.0f);
        // The lead as an offset: the lead per frame at the weapon's speed, only when locked on.
        a.offset = Vec4();
        if (a.lockOn && a.weaponValue > 0.0f && dt > 0.0f) {
            // The lead is movement per frame; dividing by the frame time turns it into a velocity
            // per second, which is what ComputeAimLead expects. The test on dt above keeps a zero
            // frame time out of the division.
            const Vec4 velocity(a.lead.x / dt, a.lead.y / dt, a.lead.z / dt, 0.0f);
            a.offset = ComputeAimLead(m, a.point, velocity, a.weaponValue);
            // The lead is kept horizontal. It stays apart from the point, so smoothing does not
            // touch it, and GetAimTarget adds it when asked.
            a.offset.y = 0.0f;
        }
    }
    if (a.skipSmoothing) {
        // The skip lasts for one refresh: the point snaps to its new place once, then moves
        // smoothly again.
        a.skipSmoothing = false;
    } else {
        // Moves a pointScale share of the way, and no further than speedLimit allows in this
        // frame. With a share of 0.5, a limit of 10 a second and a frame of 0.02, a point 1 away
        // asks for a step of 0.5 and gets 0.2. If either value is 0, the point stays where it was.
        Vec4 step((a.point.x - a.previousPoint.x) * a.pointScale, (a.point.y - a.previousPoint.y) * a.pointScale,
                  (a.point.z - a.previousPoint.z) * a.pointScale, 0.0f);
        const float length = std::sqrt(step.x * step.x + step.y * step.y + step.z * step.z);
        const float most = a.speedLimit * dt;
        if (length > most && length > 0.0f) {
            const float k = most / length;
            step = Vec4(step.x * k, step.y * k, step.z * k, 0.0f);
        }
        a.point = Vec4(a.previousPoint.x + step.x, a.previousPoint.y + step.y, a.previousPoint.z + step.z, 1.0f);
    }
    // The current point must be clamped last: for a turret each call stores its result as the last
    // aim position, and that has to end as this frame's point.
    self.ClampToTurretArc(a.previousPoint);
    self.ClampToTurretArc(a.point);
}

// Bends the point to what the AI can physically aim at. A turret is held within its yaw arc, or at
// its last aim while nobody operates it; an AI held at a hook aims along the hook's forward axis.
// Others keep their point.
void AIComp::ClampToTurretArc(Vec4& point)
{
    if (turret) {
        const bool unmanned = RenAttribGetBoolean(renID, kAIUnmannedTurretAttrib);
        // An unmanned turret whose aim window is open skips both the operator test and the arc,
        // and simply records the point.
        if (!unmanned || ContinuousAimClosed(renID)) {
            if (!turretInfo.operated) {
                point = turretInfo.lastAimPos;
                return;
            }
            const Ren* self = RenGetRecord(renID);
            if (self && self->location && turretInfo.limitsValid) {
                const Vec4& at = self->location->Position();
                const float* f = self->location->matrix.Row(2);
                const float dx = point.x - at.x, dz = point.z - at.z;
                const float yaw = std::atan2(f[2] * dx - f[0] * dz, f[0] * dx + f[2] * dz);
                // std::clamp needs right to be no greater than left. UpdateValidAngles walks left
                // by positive steps and right by negative ones, and limitsValid holds this back
                // until both ends are found.
                const float clamped = std::clamp(yaw, turretInfo.right.angle, turretInfo.left.angle);
                if (clamped != yaw) {
                    const float horizontal = std::sqrt(dx * dx + dz * dz);
                    // The point keeps its height and horizontal distance and only its direction
                    // changes. With forward along +Z, a left limit of 60 degrees and a point 10
                    // away along +X, the yaw of 90 becomes 60 and the point lands at about x 8.66,
                    // z 5.
                    const Vec4 forward = TurnAboutUp(Vec4(f[0], 0.0f, f[2], 0.0f), clamped);
                    const float fl = std::sqrt(forward.x * forward.x + forward.z * forward.z);
                    if (fl > 0.0f)
                        point = Vec4(at.x + forward.x / fl * horizontal, point.y, at.z + forward.z / fl * horizontal, 1.0f);
                }
            }
        }
        turretInfo.SetTurretLastAimPos(point);
        return;
    }
    if (heldAtPoint && heldPointRen != 0) {
        const Ren* hook = RenGetRecord(heldPointRen);
        const Vec4* own = RenGetPosition(renID);
        if (!hook || !hook->location || !own)
            return;
        const Vec4& at = hook->location->Position();
        const float* f = hook->location->matrix.Row(2);
        point = Vec4(at.x + 2.0f * heldHalfSize * f[0], at.y + 2.0f * heldHalfSize * f[1], at.z + 2.0f * heldHalfSize * f[2], 1.0f);
        // Keeps the aim at least half a size above the held AI's own position, even when the hook
        // points downwards.
        point.y = std::max(point.y, own->y + heldHalfSize);
    }
}

// Gives weapons the smoothed point plus the lead, from the record of the AI that AimingAI finds.
// It returns false and leaves both outputs untouched when nothing was ever aimed at. The optional
// record receives the target's aim position without spread, smoothing or lead.
bool AIComp::GetAimTarget(Vec4& point, Vec4* record) const
{
    const AIComp& self = *AimingAI();
    const AimRecord& a = self.aim;
    if (a.aimRen == 0)
        return false;
    point = Vec4(a.point.x + a.offset.x, a.point.y + a.offset.y, a.point.z + a.offset.z, 1.0f);
    const Vec4* at = RenGetPosition(a.aimRen);
    if (const CharacterComp* character = gpCharacterManager ? gpCharacterManager->GetCharacterComp(a.aimRen) : nullptr;
        character && at) {
        const float standing = character->stateTimer.position.y;
        // Lifts a point that lies below the character's standing height, unless that height is 0.5
        // or more above the entity. With the entity at 2.0 and standing at 2.3, a point at 1.9
        // rises to 2.3; standing at 3.0 changes nothing.
        if (standing < at->y + 0.5f)
            point.y = std::max(point.y, standing);
    }
    if (record)
        *record = Vec4(a.targetAimPosition.x, a.targetAimPosition.y, a.targetAimPosition.z, 1.0f);
    return true;
}

// Here ren is the AI that uses the ability, not the target. Weapons and behaviour are set first
// because SetAimFromAbility ends in a forced RefreshAim, which reads the current weapon and
// behaviour. True means an AI was found, even one without a brain.
bool AIComp::UseAbilityOnTarget(RenID ren, const AbilityAssetKey& ability, uint32_t weaponName)
{
    AIComp* ai = ren != 0 && RenIsValid(ren) && gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr;
    if (!ai)
        return false;
    ai->weapons.SelectWeapons(&weaponName, 1, false);
    if (ai->brain)
        ai->brain->SetScriptBehavior(eBehaviorIdleAndSignalMoveset, 0.0f, ability, kAIPriorityScriptIdle, nullptr);
    ai->SetAimFromAbility(ability);
    return true;
}

void AIComp::SetAimFromAbility(const AbilityAssetKey& ability)
{
    // The reset comes before the early return, so a call without a secondary target or ability
    // leaves a cleared record, not the previous ability's aim.
    aim.Reset(Now());
    const RenID secondary = abilityData.secondaryTarget;
    if (secondary == 0 || !RenIsValid(secondary) || ability.IsEmpty())
        return;
    aim.aimRen = secondary;
    aim.aimBone = AimBoneOf(secondary);
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock(ability, &def);
    aim.largestSpread = AbilityFloat(def, 0x39A756E6) * kAimDegToRad;
    aim.smallestSpread = AbilityFloat(def, 0x1E1C31D7) * kAimDegToRad;
    aim.decayRate = AbilityFloat(def, 0x1BAA0709) * kAimDegToRad;
    aim.secondAngle = AbilityFloat(def, 0x96B09E03) * kAimDegToRad;
    const float high = std::max(aim.smallestSpread, aim.largestSpread);
    aim.upperSpread = std::clamp(aim.upperSpread, aim.smallestSpread, high);
    aim.lowerSpread = std::clamp(aim.lowerSpread, aim.smallestSpread, high);
    aim.sweepAngle = AbilityFloat(def, 0x54297895) * kAimDegToRad;
    aim.lockOn = def && Def::AttribMapGetBool(def->mAbilityAttribs, 0xA19350DB);
    aim.playerMinSpread = RenAttribGetFloat(renID, kAimPlayerMinSpreadAttrib);
    // Projectile speed for the lead, found through the ability's linked B and then that one's
    // linked A. If a link is missing it stays 0, and RefreshAim then computes no lead even when
    // lockOn is set.
    aim.weaponValue = 0.0f;
    if (def) {
        const AbilityAssetKey b = AbilityDefGetLinkedAbilityB(def);
        const Ability* linkedB = nullptr;
        AutoLockAbilityKeyDef lockB(b, &linkedB);
        const AbilityAssetKey aKey = linkedB ? AbilityDefGetLinkedAbilityA(linkedB) : AbilityAssetKey();
        const Ability* linkedA = nullptr;
        AutoLockAbilityKeyDef lockA(aKey, &linkedA);
        if (linkedA)
            aim.weaponValue = Def::AttribMapGetBool(linkedB->mAbilityAttribs, 0x106308A) ? 10000.0f
                                                                                          : AbilityFloat(linkedA, 0x9C82F977);
    }
    aim.pointScale = AbilityFloat(def, 0xE18F7675);
    aim.leadFactor = AbilityFloat(def, 0x3EB8BB6A);
    aim.speedLimit = AbilityFloat(def, 0x1365EB97);
    aim.jitter1 = AbilityFloat(def, 0xA2B7347C);
    aim.jitter2 = AbilityFloat(def, 0xCB8F415B);
    RestartAimSpread();
}

void AIComp::RestartAimSpread()
{
    if (aim.jitter1 > 0.0f) {
        aim.spread2 = aim.jitter1 * VintraMath::RandomFloatSigned();
        aim.upperSpread = std::max(aim.upperSpread, aim.jitter1);
    }
    if (aim.jitter2 > 0.0f) {
        aim.spread1 = VintraMath::RandomFloatSigned() * aim.jitter2;
        aim.upperSpread = std::max(aim.upperSpread, aim.spread1);
    }
    // A restarted spread should not glide over from the old aim, so the forced refresh that
    // follows snaps the point.
    aim.skipSmoothing = true;
    RefreshAim(true);
}

// Places the operator behind the turret, opposite the last aim and operatorRadius away. A turret
// at the origin that last aimed at (0, 0, 10) with radius 2 puts the operator at (0, 0, -2). If
// the last aim lies on the turret itself, its forward axis gives the direction.
void AIComp::AITurretInfo::GetOperatorPoint(Vec4& point, float& distance) const
{
    const Ren* self = RenGetRecord(owner);
    const Vec4 at = self && self->location ? self->location->Position() : Vec4(0, 0, 0, 1);
    Vec4 u(lastAimPos.x - at.x, 0.0f, lastAimPos.z - at.z, 0.0f);
    float length = std::sqrt(u.x * u.x + u.z * u.z);
    if (!(length > 1e-4f) && self && self->location) {
        const float* f = self->location->matrix.Row(2);
        u = Vec4(f[0], 0.0f, f[2], 0.0f);
        length = std::sqrt(u.x * u.x + u.z * u.z);
    }
    if (length > 0.0f)
        u = Vec4(u.x / length, 0.0f, u.z / length, 0.0f);
    const float r = std::fabs(operatorRadius);
    point = Vec4(at.x - r * u.x, at.y, at.z - r * u.z, 1.0f);
    distance = operatorRadius * operatorRadius;
}

// Meant to be called repeatedly: each call moves each unfinished side on by at most one stage, as
// the probes are answered later. A side once found is not probed again.
void AIComp::AITurretInfo::UpdateValidAngles()
{
    if (leftFound && rightFound)
        return;
    Vec4 probe;
    float distance = 0.0f;
    GetOperatorPoint(probe, distance);
    if (!leftFound && UpdateValidAngle(left, owner, kArcStep, distance, probe))
        leftFound = true;
    if (!rightFound && UpdateValidAngle(right, owner, -kArcStep, distance, probe))
        rightFound = true;
    limitsValid = leftFound && rightFound;
}

// Walks one limit outwards in 30 degree steps, using one call to queue a floor probe and a later
// one to read it. Returns true once the limit is final, either at half a turn or at the last angle
// that had floor.
bool AIComp::AITurretInfo::UpdateValidAngle(Arc& arc, RenID turretRen, float step, float distance, const Vec4& probe)
{
    if (arc.angle < -kAimPi) {
        arc.angle = -kAimPi;
        return true;
    }
    if (arc.angle > kAimPi) {
        arc.angle = kAimPi;
        return true;
    }
    const bool pending = arc.query.slot >= 0;
    if (pending && !CollisionSystem::IsQueryDone(&arc.query))
        return false;   // its probe is not answered yet
    if (!pending) {
        const Ren* self = RenGetRecord(turretRen);
        if (!self || !self->location)
            return false;
        const Vec4& at = self->location->Position();
        arc.angle += step;
        const Vec4 direction = TurnAboutUp(Vec4(probe.x - at.x, 0.0f, probe.z - at.z, 0.0f), arc.angle);
        const float lengthSq = direction.x * direction.x + direction.z * direction.z;
        // Too short a direction gives no usable spot, so no probe is queued; the next call simply
        // steps on, and the limit ends at half a turn.
        if (lengthSq > 0.1f) {
            const float k = (distance + 0.25f) / std::sqrt(lengthSq);
            const Vec4 spot(at.x + direction.x * k, at.y, at.z + direction.z * k, 1.0f);
            const float start[4] = {spot.x, spot.y + kArcProbeAbove, spot.z, 1.0f};
            const float end[4] = {spot.x, spot.y + kArcProbeAbove - kArcProbeLength, spot.z, 1.0f};
            MorvekPhysics::CastInput input;
            input.SetupInput(start, end, nullptr, kArcProbeFilter, 7, false, "UpdateValidAngle");
            arc.query = CollisionSystem::QueueRayCast(input, "UpdateValidAngle");
        }
        return false;
    }
    CollisionSystem::DeferredResult result;
    CollisionSystem::FetchQueryResult(&arc.query, CollisionSystem::kDeferredRay, &result);
    // Clearing the handle marks the probe as read. Otherwise the next call would take it as still
    // pending and not step on.
    arc.query = CollisionSystem::QueryHandle();
    if (result.hit && std::fabs(result.closest.distance - kArcProbeAbove) <= kArcFloorTolerance)
        return false;   // floor where the operator would stand: on to the next angle
    // No floor at this angle, so the limit goes back to the step before. If 30 and 60 degrees had
    // floor and 90 does not, the limit is 60.
    arc.angle -= step;
    return true;
}

// Returns how far the target will have moved when a projectile fired now reaches it, or zero when
// they cannot meet. With the target 10 away, moving sideways at 3, and a projectile speed of 5, b
// is 0, c is -0.16 and u is 0.4, so t is 2.5 and the lead 7.5. The shot then flies 12.5, which is
// 5 times 2.5.
Vec4 ComputeAimLead(const Vec4& shooter, const Vec4& aim, const Vec4& velocity, float projectileSpeed)
{
    const Vec4 none(0.0f, 0.0f, 0.0f, 0.0f);
    if (!(projectileSpeed > 0.0f))
        return none;
    const float dx = aim.x - shooter.x, dy = aim.y - shooter.y, dz = aim.z - shooter.z;
    const float dd = dx * dx + dy * dy + dz * dz;
    const float vv = velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z;
    if (!(vv > 1.1920929e-7f) || !(dd > 0.0f))
        return none;
    // The reciprocal times u of the intercept: u^2 + 2(d.v)/|d|^2 u + (|v|^2 - s^2)/|d|^2 = 0.
    const float b = 2.0f * (dx * velocity.x + dy * velocity.y + dz * velocity.z) / dd;
    const float c = (vv - projectileSpeed * projectileSpeed) / dd;
    const float disc = b * b - 4.0f * c;
    if (!(disc > 0.0f))
        return none;
    const float root = std::sqrt(disc);
    const float u1 = (-b + root) * 0.5f, u2 = (-b - root) * 0.5f;
    float t = -1.0f;
    for (const float u : {u1, u2}) {
        // A u of zero stands for a meeting that never comes and would divide by zero. Of two
        // positive times the later is taken; negative ones lie in the past and are turned away
        // below.
        if (u != 0.0f)
            t = std::max(t, 1.0f / u);
    }
    if (!(t > 0.0f))
        return none;
    return Vec4(velocity.x * t, velocity.y * t, velocity.z * t, 0.0f);
}

} // namespace Morvek
