// The weapon set's ranged fire: the shots, aims and bursts the cover
// behaviour, the zero-gravity charge and the ranged-weapon abilities ask of
// every slot's ranged weapon.

#include "game/ai/AIComp.h"
#include "game/ai/AILookups.h"
#include "game/components/AudioManager.h"
#include "game/components/RangedWeaponManager.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/ProjectileManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenPresence.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <vector>

namespace Morvek {

namespace {

constexpr uint32_t kGrippedShotKindAttrib = 0x8DA69730;      // int on the linked ability: the projectile kind
constexpr uint32_t kGrippedShotLifetimeAttrib = 0xEAA0ED2C;  // float on the shot's ability
constexpr uint32_t kGrippedShotSpeedAttrib = 0x9C82F977;     // float on the shot's ability
constexpr uint32_t kGrippedShotCueAttrib = 0x86861190;       // int on the shot's ability: its audio cue
constexpr int kGrippedBoltKind = 1;                          // launched at speed 0

// Null for an empty slot, a missing manager or a weapon without a ranged component, so callers can
// loop over every slot and test only the result.
RangedWeaponComp* RangedCompOf(const AIComp::WeaponSet& set, int slot)
{
    const RenID weapon = set.GetRangedWeapon(slot);
    return weapon != 0 && gpRangedWeaponManager ? gpRangedWeaponManager->GetRangedWeaponComp(weapon) : nullptr;
}

} // namespace

// Weapons already firing are skipped, so a repeated call does not restart their bursts.
void AIComp::WeaponSet::StartFiringAll(const AbilityAssetKey& ability)
{
    for (int slot = 0; slot < kSlots; ++slot)
        if (RangedWeaponComp* weapon = RangedCompOf(*this, slot); weapon && !weapon->IsFiring())
            weapon->StartFiringAbility(ability);
}

// Uses the same test as StartFiringAll: true means that call would find at least one weapon to
// start.
bool AIComp::WeaponSet::HasIdleRangedWeapon() const
{
    for (int slot = 0; slot < kSlots; ++slot)
        if (const RangedWeaponComp* weapon = RangedCompOf(*this, slot); weapon && !weapon->IsFiring())
            return true;
    return false;
}

void AIComp::WeaponSet::AimRangedWeapons(const AbilityAssetKey& ability)
{
    const Ability* def = nullptr;
    // Declared outside the loop so that the definition stays locked while every weapon sets up its
    // aim from it.
    AutoLockAbilityKeyDef lock(ability, &def);
    if (!def)
        return;
    for (int slot = 0; slot < kSlots; ++slot)
        if (RangedWeaponComp* weapon = RangedCompOf(*this, slot))
            weapon->SetupAim(def);
}

void AIComp::WeaponSet::FireRangedWeapons(const AbilityAssetKey& ability, RenID target)
{
    // Both ends of the shot must exist, since the aim below may be worked out from their records.
    if (!RenIsValid(owner) || target == 0 || !RenIsValid(target))
        return;
    const AIComp* ai = FindAIComp(owner);
    VintraMath::Vec4 aim;
    // Without an aim of its own the AI shoots at where the target is aimed
    // at (a character's chest), not at its feet.
    if (!ai || !ai->GetAimTarget(aim)) {
        // The target's position is filled in first, so aim holds a usable value before the aim
        // position is asked for.
        aim = RenGetPositionOrOrigin(target);
        RenGetAimPosition(RenGetRecord(target), aim, RenGetRecord(owner), nullptr);
    }
    if (fireCurrentSlotOnly) {
        if (RangedWeaponComp* weapon = RangedCompOf(*this, currentSlot))
            weapon->FireWithAbility(ability, target, aim);
        // The turn passes on even when this slot had no weapon to fire, so an empty slot does not
        // hold up the alternation.
        NextSlot();
        return;
    }
    for (int slot = 0; slot < kSlots; ++slot)
        if (RangedWeaponComp* weapon = RangedCompOf(*this, slot))
            weapon->FireWithAbility(ability, target, aim);
}

// Follows currentSlot, the same slot FireRangedWeapons uses when it fires one weapon at a time; 0
// when that slot has no ranged weapon.
RenID AIComp::WeaponSet::GetCurrentFirePointRen() const
{
    const RangedWeaponComp* weapon = RangedCompOf(*this, currentSlot);
    return weapon ? RangedWeaponComp::FindMuzzleRen(weapon->weapon, owner, weapon->muzzleLocator) : 0;
}

// Fires one shot from the current slot's gun straight through the projectile manager. False means
// there is no ranged attack or no gun; from there on it returns true, even when an ability is
// missing and nothing is launched.
bool AIComp::FireWhileGripped()
{
    // Only an actor-ability block is read as one.
    const Def::AttribTagSpec* tagSpec = Def::FindAttribTagSpec(kAIRangedAttackAttrib);
    const Def::DefTypeHandle abilityType = Def::DefTypeFromName("DT_ACTORABILITY");
    // The attribute's declared type is checked before the cast below, which would otherwise read
    // another kind of block as an ActorAbilityDef.
    if (!tagSpec || abilityType == 0 || tagSpec->mhDefinitionType != abilityType)
        return false;
    const auto* attack = reinterpret_cast<const ActorAbilityDef*>(RenAttribGet(renID, kAIRangedAttackAttrib, abilityType));
    if (!attack)
        return false;
    std::vector<uint32_t> names;
    for (uint32_t i = 0; i < attack->mWeaponsListCount && attack->mWeaponsList; ++i)
        if (const char* name = attack->mWeaponsList[i].mWeaponName; name && *name)
            names.push_back(NameCrc(name));
    // Has to come before the gun is fetched, because the selection may change what the current
    // slot holds. The list may be empty, in which case the count is 0.
    weapons.SelectWeapons(names.data(), int(names.size()), attack->mAlternateRangedWeapons != 0);
    const RenID gun = weapons.GetRangedWeapon(weapons.currentSlot);
    if (gun == 0 || !RenIsValid(gun))
        return false;
    AbilityAssetKey key;
    AbilityRef::SetInGroup(key, attack->keygroupAbility, attack->keygroupString);
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock(key, &def);
    // A missing definition passes an empty key down the chain; the single test after the last lock
    // catches a break at any step.
    const AbilityAssetKey linkedKey = def ? AbilityDefGetLinkedAbilityB(def) : AbilityAssetKey();
    const Ability* linked = nullptr;
    AutoLockAbilityKeyDef lockLinked(linkedKey, &linked);
    // The linked ability's selected child: its own linked ability A when it
    // selects a child and has one, else itself.
    AbilityAssetKey shotKey = linkedKey;
    // If the attack's ability links to L, and L selects a child and has M as its linked ability A,
    // the shot uses M. Without either of these it uses L, which is then locked twice.
    if (linked && linked->mBrain.selectChild && !AbilityDefGetLinkedAbilityA(linked).IsEmpty())
        shotKey = AbilityDefGetLinkedAbilityA(linked);
    const Ability* shot = nullptr;
    AutoLockAbilityKeyDef lockShot(shotKey, &shot);
    if (!def || !linked || !shot)
        return true;
    const RangedWeaponComp* comp = gpRangedWeaponManager ? gpRangedWeaponManager->GetRangedWeaponComp(gun) : nullptr;
    // A gun without a component still fires, with locator 0 and the weapon itself used for the
    // muzzle.
    const VintraMath::Mat44 muzzle =
        RangedWeaponComp::GetMuzzleMatrix(gun, renID, comp ? comp->muzzleLocator : 0, comp ? comp->useWeaponForMuzzle : true);
    // Row 3 of the matrix is the muzzle's position and row 1 the axis the shot flies along; the w
    // of 1 and 0 marks a point and a direction.
    const float* t = muzzle.Row(3);
    const float* up = muzzle.Row(1);
    const VintraMath::Vec4 position(t[0], t[1], t[2], 1.0f), direction(up[0], up[1], up[2], 0.0f);
    // The kind is read from the linked ability, while lifetime, speed and cue come from the shot's
    // own, which may be a different one.
    const int kind = Def::AttribMapGetInt(linked->mAbilityAttribs, kGrippedShotKindAttrib);
    const float lifetime = Def::AttribMapGetFloat(shot->mAbilityAttribs, kGrippedShotLifetimeAttrib);
    const float speed = kind == kGrippedBoltKind ? 0.0f : Def::AttribMapGetFloat(shot->mAbilityAttribs, kGrippedShotSpeedAttrib);
    if (gpProjectileManager)
        gpProjectileManager->Launch(kind, position, direction, speed, lifetime, renID, target, shotKey, gun);
    // Cue 0 means silence. The cue does not depend on the launch and plays at the muzzle even when
    // there is no projectile manager.
    if (const uint32_t cue = uint32_t(Def::AttribMapGetInt(shot->mAbilityAttribs, kGrippedShotCueAttrib));
        cue != 0 && gpAudioManager)
        gpAudioManager->PlayCueAtPosition(cue, position, 1.0f);
    return true;
}

} // namespace Morvek
