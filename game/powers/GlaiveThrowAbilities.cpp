// The glaive throw: the thrower's melee weapon flies spinning along a bent
// path to its target or an aimed point, sweeps through whoever it passes,
// stops at walls, homes on the way back and is caught at the thrower's hand.
// The throw's timer slot belongs to the weapon.
#include "game/powers/VurorPowerStarts.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "game/components/AudioManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/components/SocialManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/player/PlayerDravn.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/VurorPowerHelpers.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsCastInput.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/math/DerivedRotations.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/VectorConstants.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;

constexpr uint32_t kGlaivePowerTypeTag = 0x85695ACA;
constexpr uint32_t kGlaiveSpeedTag = 0x43583478;
constexpr uint32_t kGlaiveSpinTag = 0x654D5246;
constexpr uint32_t kGlaiveCatchTimeTag = 0x71172EF7;
constexpr uint32_t kGlaiveArmDistanceTag = 0x0E75DAAA;
constexpr uint32_t kGlaiveCatchDistanceTag = 0xA64B644F;
constexpr uint32_t kGlaiveArrivalTag = 0x84E0CBF9;
constexpr uint32_t kGlaiveVerticalLimitTag = 0x038C28CE;
constexpr uint32_t kGlaiveSearchRadiusTag = 0x86D9D7D6;
constexpr uint32_t kGlaiveCatchOffsetTag = 0xBA2AD578;   // a vector attribute
constexpr uint32_t kGlaiveArcHeightTag = 0x74A50495;
constexpr uint32_t kGlaiveArcFractionTag = 0xE0C89491;
constexpr uint32_t kGlaiveSideOffsetTag = 0x49FE8DBF;
constexpr uint32_t kGlaiveSideFractionTag = 0xF1E9D36A;
constexpr uint32_t kGlaiveRollPeakTag = 0x0FB6BE59;
constexpr uint32_t kGlaiveRollTag = 0xFE243858;
constexpr uint32_t kGlaiveStraightTag = 0x5ADDF216;
constexpr uint32_t kGlaiveHitCueTag = 0xF7F0DE4A;
constexpr uint32_t kGlaiveCatchCueTag = 0xA3FD1947;
constexpr float kGlaiveTurnHomeTime = 3.0f;
constexpr float kGlaiveLongestThrow = 10.0f;
constexpr float kGlaiveHomingTime = 1.5f;
constexpr uint32_t kGlaiveFilter = 0x11BF;
constexpr uint32_t kGlaiveBoxFlags = 0x4020B6;
constexpr int kGlaiveSweepHits = 256;
constexpr int kSocialEnemy = 4;

float GlaiveFloat(const Ability* def, uint32_t tag) { return def ? Def::AttribMapGetFloat(def->mAbilityAttribs, tag) : 0.0f; }
int GlaiveInt(const Ability* def, uint32_t tag) { return def ? Def::AttribMapGetInt(def->mAbilityAttribs, tag) : 0; }

Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }
float Length(const Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

MeleeWeaponComp* WeaponOf(RenID weapon) { return gpMeleeWeaponManager ? gpMeleeWeaponManager->GetMeleeWeaponComp(weapon) : nullptr; }

void Restart(AbilityGameTimer& timer, float end)
{
    timer.endTime = end;
    timer.startTime = gEngineGameTime;
    timer.pausedAt = -1.0f;
}

bool CatchArmed(const AbilityGameTimer& timer, float catchTime)
{
    return std::fabs(timer.endTime - timer.startTime - catchTime) < 0.001f;
}

void PlayGlaiveCue(int cue, const Vec4& at)
{
    if (cue != 0 && gpAudioManager)
        gpAudioManager->PlayCueAtPosition(uint32_t(cue), at, 1.0f);
}

// A throw copy for a damage ability: its own timers and phase start afresh.
AbilityData HitCopy(const AbilityData& data)
{
    AbilityData copy = data;
    copy.chargeTime = 0.0f;
    copy.values[1] = 0.0f;
    copy.phase = 0;
    return copy;
}

Vec4 CatchPoint(RenID thrower, const Ability* def)
{
    Vec4 at = VurorPower::Position(thrower);
    const float* given =
        def ? static_cast<const float*>(Def::AttribMapGetDef(def->mAbilityAttribs, Def::DT_VEC3, kGlaiveCatchOffsetTag)) : nullptr;
    const float offset[3] = {given ? given[0] : 0.0f, given ? given[1] : 0.0f, given ? given[2] : 0.0f};
    for (int row = 0; row < 3; ++row) {
        const Vec4 axis = VurorPower::MatrixRow(thrower, row, Vec4(row == 0, row == 1, row == 2, 0));
        at.x += offset[row] * axis.x;
        at.y += offset[row] * axis.y;
        at.z += offset[row] * axis.z;
    }
    return at;
}

} // namespace

GlaiveThrowHooks& GetGlaiveThrowHooks()
{
    static GlaiveThrowHooks hooks;
    return hooks;
}

void GlaiveThrowMoveBlade(Vec4* direction, RenID weapon, AbilityData* data, const Ability* def, float spinRate,
                          float speed, float distance, float arcHeight, float arcFraction, float sideOffset,
                          float sideFraction, bool returning)
{
    LocationComp* location = RenGetMatrix(weapon);
    if (!location)
        return;
    float unit[3];
    VintraMath::Vec3NormalizeSafe(unit, &direction->x);
    *direction = Vec4(unit[0], unit[1], unit[2], 0.0f);
    const Vec4 at = VurorPower::Position(weapon);
    const float now = gEngineGameTime;
    const float leg = data->timerB.endTime - data->timerB.startTime;
    const float f = leg > 0.0f ? (now - data->timerB.startTime) / leg : 1.0f;
    AbilityManager* manager = AbilityManager::Get();
    const float q = manager ? std::max(0.0f, manager->GetTimerElapsedBySerial(uint32_t(data->timerSerial))) : 0.0f;

    VintraMath::Mat44 m;
    static const float kXAxis[3] = {1.0f, 0.0f, 0.0f};
    if (spinRate < 1.1920929e-07f) {
        // No spin: the blade lies along its path, turned a quarter out and back.
        VintraMath::Mat44 turn, along;
        VintraMath::Mat44SetRotation_UA(&turn.m[0][0], (returning ? -VintraMath::kPi : VintraMath::kPi) * 0.5f + 0.1f, kXAxis);
        VintraMath::Mat44FromDirection(&along, direction);
        VintraMath::Mat44Mul(&m.m[0][0], &turn.m[0][0], &along.m[0][0]);
    } else {
        VintraMath::Mat44 r1, spin, roll;
        VintraMath::Mat44SetRotation_UA(&r1.m[0][0], -VintraMath::kPi * 0.5f, kXAxis);
        VintraMath::Mat44SetRotation_UA(&spin.m[0][0], q * spinRate, r1.m[2]);
        VintraMath::Mat44Mul(&m.m[0][0], &r1.m[0][0], &spin.m[0][0]);
        const float peak = GlaiveFloat(def, kGlaiveRollPeakTag), amplitude = GlaiveFloat(def, kGlaiveRollTag);
        const float rollDegrees = f < peak ? amplitude * f : amplitude * (1.0f - f);
        VintraMath::Mat44SetRotation_UA(&roll.m[0][0], rollDegrees * VintraMath::kPi / 180.0f, &direction->x);
        VintraMath::Mat44Mul(&m.m[0][0], &m.m[0][0], &roll.m[0][0]);
    }

    // The path bends: up (down on the way back) early in a leg, and sideways along the thrower's side axis.
    Vec4 bent = *direction;
    if (f < arcFraction && arcFraction > 0.0f) {
        const float k = (arcFraction - f) * arcHeight / arcFraction;
        bent.y += returning ? -k : k;
    }
    if (f < sideFraction && sideFraction > 0.0f) {
        const float s = (sideFraction - f) * sideOffset / sideFraction;
        bent.x += s * data->direction.x;
        bent.y += s * data->direction.y;
        bent.z += s * data->direction.z;
    }
    const float step = std::min(speed * gEngineFrameTime, distance);
    m.m[3][0] = at.x + step * bent.x;
    m.m[3][1] = at.y + step * bent.y;
    m.m[3][2] = at.z + step * bent.z;
    m.m[3][3] = 1.0f;
    location->SetMatrix(m);
}

void GlaiveThrowFindTarget(RenID* out, RenID weapon, const Vec4* direction, float radius, int maxCount)
{
    if (!gpCharacterManager)
        return;
    CompsInRadius<CharacterComp> found;
    const Vec4 from = VurorPower::Aim(weapon, 0);
    const int n = gpCharacterManager->GetCharactersOfRelationInRadius(from, weapon, radius, kSocialEnemy, found, maxCount);
    for (int i = 0; i < n; ++i) {
        const RenID ren = found.comps[i]->owner;
        Vec4 to = Sub(VurorPower::Aim(ren, weapon), from);
        float unit[3];
        VintraMath::Vec3NormalizeSafe(unit, &to.x);
        if (unit[0] * direction->x + unit[1] * direction->y + unit[2] * direction->z > -1.0f) {
            *out = ren;
            return;
        }
    }
}

void GlaiveThrowSweepHits(RenID thrower, RenID weapon, AbilityAssetKey sweep, AbilityData* data)
{
    MeleeWeaponComp* blade = WeaponOf(weapon);
    const LocationComp* location = RenGetMatrix(weapon);
    if (!blade || !location || !gpGameManager)
        return;
    MeleeWeaponComp::ThrowSweep& box = blade->throwSweep;
    box.previousSize = box.size;
    box.previousMatrix = box.matrix;
    Vec4 h;
    MeleeWeaponComp::GetThrownBladeExtents(h);
    box.size = Vec4(2.0f * h.y, 2.0f * h.y, 2.0f * h.z, 0.0f);   // the spinning blade sweeps a square its length wide
    box.matrix = location->matrix;
    if (box.previousSize.x == 0.0f && box.previousSize.y == 0.0f && box.previousSize.z == 0.0f)
        return;   // the throw's first frame: no box to sweep from
    MorvekPhysics::CastInput input;
    input.collisionWord = kGlaiveFilter;
    MorvekPhysics::CastInput::IgnoreRen(weapon, input, false);
    MorvekPhysics::CastInput::IgnoreRen(thrower, input, false);
    if (data->target)
        MorvekPhysics::CastInput::IgnoreRen(data->target, input, false);
    for (uint32_t i = 0; i < blade->hitCount; ++i)
        MorvekPhysics::CastInput::IgnoreRen(blade->hitList[i], input, false);
    static GameDamage hits[kGlaiveSweepHits];
    const Vec4 half(box.size.x * 0.5f, box.size.y * 0.5f, box.size.z * 0.5f, 0.0f);
    const int found = gpGameManager->GetListOfRensIntersectingBox(input, box.previousMatrix, half, box.matrix, nullptr,
                                                                 hits, kGlaiveSweepHits, kGlaiveBoxFlags, true);
    AbilityData copy = HitCopy(*data);
    for (int i = 0; i < found; ++i) {
        const RenID ren = hits[i].GetHitRen();
        if (ren == 0 || blade->IsInHitList(ren))
            continue;
        copy.position = hits[i].GetHitPosition();
        copy.target = ren;
        copy.hitLocation.position = hits[i].GetHitPosition();
        copy.hitLocation.direction = hits[i].GetHitDirection();
        copy.hitLocation.entity = ren;
        copy.hitLocation.set = true;
        ExecuteAbilityWithEffect(thrower, sweep, &copy);
        blade->AddToHitList(ren);
    }
}

bool GlaiveThrowEnd(RenID weapon, AbilityAssetKey ability, AbilityData*)
{
    MeleeWeaponComp* blade = WeaponOf(weapon);
    if (!blade)
        return false;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    blade->SetThrown(false);
    if (PhysicsComp* physics = RenIsValid(weapon) ? PhysicsOf(weapon) : nullptr)
        physics->MakeAllDynamic();
    blade->StopColorTrail();
    const RenID thrower = blade->wielder;
    const bool player = GetPlayerDravn(thrower) != nullptr;
    const GlaiveThrowHooks& hooks = GetGlaiveThrowHooks();
    static const uint32_t kHand = NameCrc("rHand");
    if (hooks.giveBack)
        hooks.giveBack(thrower, weapon, player ? kHand : 0);
    PlayGlaiveCue(GlaiveInt(def, kGlaiveCatchCueTag), VurorPower::Position(weapon));
    if (player && hooks.killAccomplishment)
        hooks.killAccomplishment(thrower, 0x9A60C6C4, blade->CountHitCharacters());
    blade->ClearHitList();
    return true;
}

bool AbilityGlaiveThrowUpdate(RenID weapon, AbilityAssetKey ability, AbilityData* data)
{
    MeleeWeaponComp* blade = WeaponOf(weapon);
    if (!blade)
        return false;
    const RenID thrower = blade->wielder;
    CharacterComp* character = FindCharacterComp(thrower);
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    AbilityManager* manager = AbilityManager::Get();
    const auto endThrow = [&] {
        if (manager)
            manager->EndTimerBySerial(uint32_t(data->timerSerial));
    };
    if (data->phase == 2)
        return GlaiveThrowEnd(weapon, ability, data);
    if (!def) {
        // The definition is gone (a purged asset): the throw ends, and its final call gives the weapon back.
        endThrow();
        return true;
    }
    const float now = gEngineGameTime;
    const float q = manager ? manager->GetTimerElapsedBySerial(uint32_t(data->timerSerial)) : 0.0f;
    const int powerType = GlaiveInt(def, kGlaivePowerTypeTag);
    float speed = GlaiveFloat(def, kGlaiveSpeedTag);
    if (powerType == EVURORPOWERTYPE_GLAIVE_THROW && character)
        speed = character->ScaleWeaponThrowSpeed(speed);
    const float spin = GlaiveFloat(def, kGlaiveSpinTag);
    const float catchTime = GlaiveFloat(def, kGlaiveCatchTimeTag);
    bool targetValid = data->target != 0 && RenIsValid(data->target);

    if (data->phase == 0) {
        const Vec4 b = VurorPower::Aim(weapon, 0);
        if (targetValid) {
            data->position = VurorPower::Aim(data->target, weapon);
            const Vec4 forward = VurorPower::MatrixRow(thrower, 2, Vec4(0, 0, 1, 0));
            if (Def::AttribMapGetBool(def->mAbilityAttribs, kGlaiveStraightTag) &&
                PushConeMissed(VurorPower::Aim(thrower, 0), data->position, forward, def)) {
                data->target = 0;
                targetValid = false;
                data->position = Vec4(b.x + 10.0f * forward.x, b.y + 10.0f * forward.y, b.z + 10.0f * forward.z, 1.0f);
            }
        }
        Restart(data->timerB, now + (speed > 0.0f ? Length(Sub(data->position, b)) / speed : 0.0f));
        data->direction = VurorPower::MatrixRow(thrower, 0, Vec4(1, 0, 0, 0));
    }

    AbilityAssetKey sweep;
    if (GetPlayerDravn(thrower))
        sweep = powerType == EVURORPOWERTYPE_GLAIVE_THROW && character
                    ? AbilityDefGetLinkedAbilityByKind(def, character->CanUseWeaponThrow())
                    : AbilityAssetKey{};
    else
        sweep = AbilityDefGetLinkedAbilityD(def);
    if (!sweep.IsEmpty())
        GlaiveThrowSweepHits(thrower, weapon, sweep, data);

    const float arcHeight = GlaiveFloat(def, kGlaiveArcHeightTag), arcFraction = GlaiveFloat(def, kGlaiveArcFractionTag);
    const float side = GlaiveFloat(def, kGlaiveSideOffsetTag), sideFraction = GlaiveFloat(def, kGlaiveSideFractionTag);
    const AbilityAssetKey hitAbility = AbilityDefGetLinkedAbilityA(def);
    const int hitCue = GlaiveInt(def, kGlaiveHitCueTag);
    bool caught = false;
    if (q < kGlaiveTurnHomeTime && data->phase != 4) {
        const Vec4 b = VurorPower::Aim(weapon, 0);
        Vec4 t = targetValid ? VurorPower::Aim(data->target, weapon) : data->position;
        const float limit = GlaiveFloat(def, kGlaiveVerticalLimitTag);
        const float dy = t.y - data->position.y;
        if (std::fabs(dy) > limit)
            t.y = data->position.y + std::clamp(dy, -limit, limit);
        Vec4 d = Sub(t, b);
        const float distance = Length(d);
        data->timerB.endTime = now + (speed > 0.0f ? distance / speed : 0.0f);
        data->timerB.pausedAt = -1.0f;
        const Vec4 p0 = VurorPower::Position(weapon);
        GlaiveThrowMoveBlade(&d, weapon, data, def, spin, speed, distance, arcHeight, arcFraction, side, sideFraction, false);
        const Vec4 p1 = VurorPower::Position(weapon);
        if (GlaiveFloat(def, kGlaiveArrivalTag) > Length(Sub(t, p1))) {
            if (targetValid) {
                Vec4 hit = Sub(t, VurorPower::Position(thrower));
                float unit[3];
                if (!VintraMath::Vec3NormalizeSafe(unit, &hit.x)) {
                    const Vec4 row = VurorPower::MatrixRow(weapon, 2, Vec4(0, 0, 1, 0));
                    unit[0] = row.x, unit[1] = row.y, unit[2] = row.z;
                }
                data->hitLocation.position = t;
                data->hitLocation.direction = Vec4(unit[0], unit[1], unit[2], 0.0f);
                data->hitLocation.entity = data->target;
                data->hitLocation.set = true;
                const bool ok = ExecuteAbilityWithEffect(thrower, hitAbility, data);
                if (!blade->IsInHitList(data->target))
                    blade->AddToHitList(data->target);
                if (ok)
                    PlayGlaiveCue(hitCue, p1);
            }
            data->phase = 4;
            Restart(data->timerB, now);
            data->target = 0;
        } else if (CollisionSystem::GetWorld()) {
            // A wall between this frame's places turns the blade home.
            MorvekPhysics::CastInput ray;
            const float from[4] = {p0.x, p0.y, p0.z, 1.0f}, to[4] = {p1.x, p1.y, p1.z, 1.0f};
            ray.SetupInput(from, to, nullptr, MorvekCollisionFlags::kAllPhysical, kGlaiveFilter, false,
                           "AbilityGlaiveThrowUpdate");
            ray.flags |= 0x10000;
            MorvekPhysics::CastInput::IgnoreRen(weapon, ray, false);
            MorvekPhysics::CastInput::IgnoreRen(thrower, ray, false);
            if (data->target)
                MorvekPhysics::CastInput::IgnoreRen(data->target, ray, false);
            CollisionSystem::CollisionResult wall;
            wall.Reset();
            if (CollisionSystem::RayCastClosest(ray, wall)) {
                Restart(data->timerB, now);
                data->phase = 4;
                data->target = 0;
            }
        }
    } else {
        const Vec4 b = VurorPower::Aim(weapon, 0);
        const Vec4 c = CatchPoint(thrower, def);
        Vec4 d = Sub(c, b);
        RenID candidate = 0;
        GlaiveThrowFindTarget(&candidate, weapon, &d, GlaiveFloat(def, kGlaiveSearchRadiusTag), 10);
        if (candidate == 0)
            candidate = data->target;
        if (candidate != 0 && blade->IsInHitList(candidate))
            candidate = 0;
        else
            data->target = candidate;
        const float w = 1.0f - std::clamp(q / kGlaiveHomingTime, 0.0f, 1.0f);
        const float distance = Length(d);
        caught = true;
        if (distance > GlaiveFloat(def, kGlaiveCatchDistanceTag)) {
            caught = false;
            if (candidate != 0 && RenIsValid(candidate)) {
                const Vec4 e = Sub(VurorPower::Aim(candidate, weapon), b);
                d.x += w * e.x, d.y += w * e.y, d.z += w * e.z;
                float reach = 1.5f;
                if (const PhysicsComp* physics = PhysicsOf(candidate); physics && physics->HasCharacter())
                    reach = std::min(reach, physics->capsuleRadius);
                if (e.x * e.x + e.y * e.y + e.z * e.z <= reach * reach) {
                    AbilityData copy = HitCopy(*data);
                    copy.target = candidate;
                    const bool ok = ExecuteAbilityWithEffect(thrower, hitAbility, &copy);
                    blade->AddToHitList(candidate);
                    data->target = 0;
                    if (ok)
                        PlayGlaiveCue(hitCue, VurorPower::Position(weapon));
                }
            }
            data->timerB.endTime = now + (speed > 0.0f ? distance / speed : 0.0f);
            data->timerB.pausedAt = -1.0f;
            float unit[3];
            if (!VintraMath::Vec3NormalizeSafe(unit, &d.x))
                unit[0] = 0.0f, unit[1] = 1.0f, unit[2] = 0.0f;
            d = Vec4(unit[0], unit[1], unit[2], 0.0f);
            if (data->timerA.endTime - now > 0.0f)
                speed = distance / (data->timerA.endTime - now);
            GlaiveThrowMoveBlade(&d, weapon, data, def, spin, speed, distance, arcHeight, arcFraction, -side, sideFraction,
                                 true);
        }
        if (!CatchArmed(data->timerA, catchTime) && GlaiveFloat(def, kGlaiveArmDistanceTag) > distance) {
            Restart(data->timerA, now + catchTime);
            VurorPower::WriteIn(thrower, kIn_GlaiveThrowAtkReturn, true);
        }
    }
    const bool catchRanOut = CatchArmed(data->timerA, catchTime) && now >= data->timerA.endTime && data->timerA.pausedAt < 0.0f;
    if (catchRanOut || q >= kGlaiveLongestThrow || caught)
        endThrow();
    return true;
}

} // namespace Morvek
