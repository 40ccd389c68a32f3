/*
 * Starts powers that launch projectiles, explode or open a timed window. The burst and the
 * fireball go to the projectile manager, and the direct explosion acts at once and then runs the
 * ordinary damage start. The storm charge and the grip combo live on as AbilityManager timers, so
 * both undo their first step when a timer is refused. The combo's ticks go through
 * GripComboUpdate, which ends the timer early or closes with the grip's lightning explosion.
 */
#include "game/powers/ExplosionAbilities.h"

#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/EntityPhysics.h"
#include "game/player/PlayerAimHelpers.h"
#include "game/player/PlayerDravn.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/CorruptionAbilities.h"
#include "game/powers/LightningPowers.h"
#include "game/powers/ProjectileComp.h"
#include "game/powers/ProjectileManager.h"
#include "game/powers/VurorPowerHelpers.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"
#include "game/powers/VurorPowerStarts.h"
#include "fx/effects/VfxManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Angles.h"

#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;
using VurorPower::Float;
using VurorPower::Int;

// Keeps an ability's definition locked for as long as the object lives; def may be null.
struct ExplosionDef {
    explicit ExplosionDef(const AbilityAssetKey& key) : lock(key, &def) {}
    // def must stay declared before lock. Members are initialised in this order, and the lock's
    // constructor writes def through the pointer; the other way round, the nullptr initialiser
    // would wipe out the result.
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock;
};

Vec4 Turned(const Vec4& v, float radians)
{
    float out[3];
    VintraMath::Vec3RotateY_UA(out, &v.x, radians);
    return Vec4(out[0], out[1], out[2], 0.0f);
}

// Angles are in degrees, and a positive pitch points upward.
Vec4 FromAngles(float heading, float pitch)
{
    float out[3];
    VintraMath::DirFromAnglesDeg(out, heading, pitch);
    return Vec4(out[0], out[1], out[2], 0.0f);
}

} // namespace

// Starts two timers on the owner: a marker under the release ability's key, then the charge under
// its own. Either both run or neither does.
bool AbilityStormCharge(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    AbilityManager* abilities = AbilityManager::Get();
    if (!abilities)
        return true;
    const ExplosionDef d(ability);
    const AbilityAssetKey release = AbilityDefGetLinkedAbilityA(d.def);
    const ExplosionDef r(release);
    float level3 = Float(r.def, kChargeLevel3Attrib);
    if (const CharacterComp* character = FindCharacterComp(owner))
        level3 = character->ScaleChargeTime(level3);
    const uint32_t marker =
        abilities->StartTimer(owner, release, kNoFlagAttribute, nullptr, AbilityAssetKey(), -1.0f, nullptr, nullptr);
    if (marker == 0)
        return false;   // the timer table is full: no charge runs
    // The character's scaling is applied before the extra second, so the margin stays the same: a
    // third level at 2 seconds gives a timer of 3, and one scaled to 1.5 gives 2.5.
    if (abilities->StartTimer(owner, ability, kNoFlagAttribute, nullptr, AbilityAssetKey(), level3 + 1.0f, data,
                              nullptr) == 0) {
        abilities->EndTimerBySerial(marker);   // no marker of a charge that never started
        return false;
    }
    return true;
}

// Fires 15 bolts: 8 level, 6 slanting up and 1 straight up. A player whose mirrored flag is clear
// adds 6 slanting down and 1 straight down, 22 in all.
bool AbilitySphericalExplosion(RenID owner, AbilityAssetKey ability, AbilityData*)
{
    const ExplosionDef d(ability);
    const uint32_t asset = uint32_t(Int(d.def, kBurstAbilityAttrib));
    AbilityAssetKey carried;
    AbilityRef::Set(carried, asset);
    const float speed = Float(d.def, kAbilitySpeedAttrib);
    // A burst without speed is launched still and lives no time.
    const float lifetime = speed != 0.0f ? (d.def ? d.def->mInitiateCheck.fMaxRange : 0.0f) / speed : 0.0f;
    const Vec4 origin = VurorPower::Position(owner);
    auto launch = [&](const Vec4& direction) {
        if (gpProjectileManager)
            gpProjectileManager->Launch(PROJECTILE_TYPE_VURORPUSH, origin, direction, speed, lifetime, owner, 0,
                                        carried, 0);
    };
    const Vec4 level(0, 0, 1, 0);
    // Steps of 0.7853982 radians are 45 degrees, so eight bolts close the circle.
    for (int i = 0; i < 8; ++i)
        launch(Turned(level, 0.7853982f * float(i)));
    // The ring is tilted 50 degrees up, and steps of 60 degrees close it with six bolts.
    const Vec4 upper = FromAngles(0.0f, 50.0f);
    for (int i = 0; i < 6; ++i)
        launch(Turned(upper, 1.0471976f * float(i)));
    if (GetPlayerDravn(owner) && !VurorPower::InSet(owner, kPlayerMirroredFlagEvent)) {
        const Vec4 lower = FromAngles(0.0f, -50.0f);
        for (int i = 0; i < 6; ++i)
            launch(Turned(lower, 1.0471976f * float(i)));
        launch(Vec4(0, -1, 0, 0));
    }
    launch(Vec4(0, 1, 0, 0));
    return true;
}

bool AbilityDoExplosion(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    if (!VurorPower::Live(owner))
        return false;
    const ExplosionDef d(ability);
    const Vec4 centre = VurorPower::Aim(owner, 0);
    const float force = Float(d.def, kExplosionForceAttrib);
    const float radius = Float(d.def, kExplosionRadiusAttrib);
    const char* effect = d.def ? Def::AttribMapGetString(d.def->mAbilityAttribs, kExplosionEffectAttrib) : nullptr;
    // A missing definition leaves the mode at 0, so the test below also refuses it. The explosion
    // call relies on this when it reads d.def without checking.
    const int mode = d.def ? int(Def::AttribMapGetValue(d.def->mAbilityAttribs, kExplosionModeAttrib)) : 0;
    if (!(force > 0.0f) || !(radius > 0.0f) || radius > kExplosionRadiusMax || mode != 1)
        return false;
    MorvekLua::ExplodeRenVictim(centre, owner, force, radius, d.def->mAffectCheck.socialEffectFlags,
                                VurorPower::Bool(d.def, kExplosionFlagAttrib), effect && *effect ? NameCrc(effect) : 0);
    AbilityData own;
    // The damage start needs a record, so a local one stands in when the caller gives none. The
    // owner is made its own target, which overwrites any target in the caller's data.
    AbilityData& record = data ? *data : own;
    record.target = owner;
    return AbilityDoDamageStart(owner, ability, &record);
}

// Throws at the character's combo target if that is live, else at a point straight ahead. The
// direction is measured from the owner's position, although the launch point is looked up at a
// hand bone.
bool AbilityFireball(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    static const uint32_t kRightWeapon = NameCrc("rweapon[0]");
    static const uint32_t kLeftWeapon = NameCrc("lweapon[0]");
    const ExplosionDef d(ability);
    const CharacterComp* character = FindCharacterComp(owner);
    RenID target = character ? character->comboTarget : 0;
    const float speed = Float(d.def, kAbilitySpeedAttrib);
    const float time = Float(d.def, kAbilityDurationAttrib);
    const Vec4 from = VurorPower::Position(owner);
    const Vec4 forward = VurorPower::Forward(owner);
    Vec4 aim;
    if (VurorPower::Live(target)) {
        aim = VurorPower::Position(target);
    } else {
        // The point lies where the bolt would be when its time runs out: speed 20 for 1.5 seconds
        // puts it 30 units ahead.
        aim = Vec4(from.x + forward.x * speed * time, from.y + forward.y * speed * time,
                   from.z + forward.z * speed * time, 1.0f);
        // Cleared so that a target no longer live is not handed to the projectile.
        target = 0;
    }
    // The height is added in both cases, for a live target and for the point ahead.
    aim.y += Float(d.def, kFireballHeightAttrib);
    Vec4 direction = VurorPower::Minus(aim, from);
    const float lengthSq = direction.x * direction.x + direction.y * direction.y + direction.z * direction.z;
    // An aim point almost on top of the owner gives no usable direction, so forward is used.
    if (lengthSq < 1.1920929e-7f || !VurorPower::NormalizeSafe(direction))
        direction = forward;
    AbilityData local;
    AbilityData& record = data ? *data : local;
    record.direction = direction;
    Vec4 origin = from;
    // A non-zero linkedRen chooses the right hand, zero the left.
    GetBoneWorldPosition(origin, owner, record.linkedRen != 0 ? kRightWeapon : kLeftWeapon, nullptr);
    if (gpProjectileManager)
        gpProjectileManager->Launch(PROJECTILE_TYPE_PROJECTILE_DROP, origin, direction, speed, time, owner, target,
                                    AbilityDefGetLinkedAbilityA(d.def), 0);
    return true;
}

bool AbilityGripCombo(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    if (!data || !VurorPower::Live(data->target))
        return false;
    const ExplosionDef d(ability);
    ExecuteAbilityWithEffect(owner, AbilityDefGetLinkedAbilityA(d.def), data);
    // The event goes up before the timer is asked for, so a refused timer has to lower it again.
    if (EventComp* events = EventsOf(data->target))
        events->SetEvent(kGripComboVictimEvent, true, EventComp::kHeld);
    AbilityManager* abilities = AbilityManager::Get();
    // A refused timer leaves nothing raised on the victim.
    if (!abilities || abilities->StartTimer(owner, ability, kNoFlagAttribute, GripComboUpdate, AbilityAssetKey(),
                                            Float(d.def, kGripComboWindowAttrib), data, nullptr) == 0) {
        if (EventComp* events = EventsOf(data->target))
            events->SetEvent(kGripComboVictimEvent, false, EventComp::kHeld);
        return false;
    }
    return true;
}

// Ticks the combo until phase 2, then closes it. The gripped Ren is read afresh from the owner's
// combo target on each call, while the victim event is lowered on data->target, the Ren it was
// raised on.
void GripComboUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const CharacterComp* character = FindCharacterComp(owner);
    const RenID gripped = character ? character->comboTarget : 0;
    const ExplosionDef d(ability);
    if (data->phase != 2) {
        if (!VurorPower::Live(gripped)) {
            if (AbilityManager* abilities = AbilityManager::Get())
                abilities->EndTimerBySerial(uint32_t(data->timerSerial));
            return;
        }
        EventComp* events = EventsOf(gripped);
        if (!events)
            return;
        VurorGripComp* grip = gpVurorGripManager ? gpVurorGripManager->GetVurorGripComp(owner) : nullptr;
        const int slot = grip && gripped != 0 ? grip->FindGrippedSlot(gripped) : -1;
        VurorGripParams* held = slot >= 0 ? grip->Slot(slot) : nullptr;
        if (events->TestStatusFlag(kGripComboRenewStatus)) {
            // The flag is used up here, so each raise renews the hold once. The hold time returns
            // to 0 and the limit is taken from the ability's duration.
            events->SetStatusFlag(kGripComboRenewStatus, false);
            if (held) {
                held->holdTime = 0.0f;
                held->holdLimit = Float(d.def, kAbilityDurationAttrib);
            }
        } else if (!held || held->holdTime >= held->holdLimit) {
            if (AbilityManager* abilities = AbilityManager::Get())
                abilities->EndTimerBySerial(uint32_t(data->timerSerial));
        }
        return;
    }
    // The effect needs a victim that is still live, but the explosion and the lowering of the
    // event below happen in any case.
    if (const uint32_t effect = uint32_t(Int(d.def, kGripComboEndEffectAttrib)); effect != 0 && gpVfxManager &&
                                                                                  VurorPower::Live(gripped))
        gpVfxManager->TriggerAtPosition(effect, VurorPower::Aim(gripped, owner));
    AbilityGripHoldLightningExplodeStart(owner, ability, data);
    if (EventComp* events = EventsOf(data->target))
        events->SetEvent(kGripComboVictimEvent, false, EventComp::kHeld);
}

// GripComboUpdate is absent here because it is not a start: AbilityGripCombo hands it to its timer
// directly.
void RegisterExplosionAbilities()
{
    RegisterAbilityStart(ABILITYFUNC_VUROR_STORM_CHARGE, AbilityStormCharge);
    RegisterAbilityStart(ABILITYFUNC_SPHERICAL_EXPLOSION, AbilitySphericalExplosion);
    RegisterAbilityStart(ABILITYFUNC_DO_EXPLOSION, AbilityDoExplosion);
    RegisterAbilityStart(ABILITYFUNC_VUROR_FIREBALL_CB, AbilityFireball);
    RegisterAbilityStart(ABILITYFUNC_VUROR_GRIP_CD, AbilityGripCombo);
}

} // namespace Morvek
