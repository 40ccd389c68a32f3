// The weapon set's ranged fire: the shots, aims and bursts the cover
// behaviour, the zero-gravity charge and the ranged-weapon abilities ask of
// every slot's ranged weapon.

#include "game/ai/AIComp.h"
#include "game/ai/AILookups.h"
#include "game/components/RangedWeaponManager.h"
#include "game/powers/AbilityKeyLock.h"

#include "engine/entity/RenPresence.h"

namespace Morvek {

namespace {

RangedWeaponComp* RangedCompOf(const AIComp::WeaponSet& set, int slot)
{
    const RenID weapon = set.GetRangedWeapon(slot);
    return weapon != 0 && gpRangedWeaponManager ? gpRangedWeaponManager->GetRangedWeaponComp(weapon) : nullptr;
}

} // namespace

void AIComp::WeaponSet::StartFiringAll(const AbilityAssetKey& ability)
{
    for (int slot = 0; slot < kSlots; ++slot)
        if (RangedWeaponComp* weapon = RangedCompOf(*this, slot); weapon && !weapon->IsFiring())
            weapon->StartFiringAbility(ability);
}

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
    AutoLockAbilityKeyDef lock(ability, &def);
    if (!def)
        return;
    for (int slot = 0; slot < kSlots; ++slot)
        if (RangedWeaponComp* weapon = RangedCompOf(*this, slot))
            weapon->SetupAim(def);
}

void AIComp::WeaponSet::FireRangedWeapons(const AbilityAssetKey& ability, RenID target)
{
    if (!RenIsValid(owner) || target == 0 || !RenIsValid(target))
        return;
    const AIComp* ai = FindAIComp(owner);
    VintraMath::Vec4 aim;
    if (!ai || !ai->GetAimTarget(aim))
        aim = RenGetPositionOrOrigin(target);
    if (fireCurrentSlotOnly) {
        if (RangedWeaponComp* weapon = RangedCompOf(*this, currentSlot))
            weapon->FireWithAbility(ability, target, aim);
        NextSlot();
        return;
    }
    for (int slot = 0; slot < kSlots; ++slot)
        if (RangedWeaponComp* weapon = RangedCompOf(*this, slot))
            weapon->FireWithAbility(ability, target, aim);
}

RenID AIComp::WeaponSet::GetCurrentFirePointRen() const
{
    const RangedWeaponComp* weapon = RangedCompOf(*this, currentSlot);
    return weapon ? RangedWeaponComp::FindMuzzleRen(weapon->weapon, owner, weapon->muzzleLocator) : 0;
}

} // namespace Morvek
