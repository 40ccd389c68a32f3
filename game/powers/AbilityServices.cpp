// The abilities' answers to the components, the move sets and the script
// modules, bound at the game's start-up.
#include "game/powers/AbilityExecution.h"

#include "engine/base/GameComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/locomotion/AnimationMoveSetBody.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/ProjectileComp.h"
#include "game/powers/ProjectileManager.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

namespace Morvek {

void BindAbilityServices()
{
    QuorvaneServices& services = GetQuorvaneServices();
    // The components start abilities with their start effects (animation
    // cues, weapon hits, pickups, spawns). The record has no place for
    // aim-only; a target on the right is a non-zero linked Ren.
    services.executeAbility = [](RenID owner, const AbilityAssetKey& ability, AbilityData& data, bool aimOnly,
                                 bool targetOnRight) {
        (void)aimOnly;
        if (targetOnRight && data.linkedRen == 0)
            data.linkedRen = 1;
        return ExecuteAbilityWithEffect(owner, ability, &data);
    };
    services.setupAbilityDamage = [](RenID victim, const AbilityAssetKey& ability, GameDamage& damage) {
        SetupAbilityDamage(victim, ability, &damage);
    };
    services.abilityPassesSocialFilter = [](const AbilityAssetKey& ability, RenID target, RenID source) {
        const Ability* def = nullptr;
        const AutoLockAbilityKeyDef lock(ability, &def);
        return def == nullptr || AbilityPassesSocialFilter(source, target, uint32_t(def->mAffectCheck.socialEffectFlags));
    };
    // The player's lightning counter sends a reflectable projectile back at its shooter.
    services.reflectProjectile = [](RenID player, RenID projectile) {
        if (ProjectileComp* comp = gpProjectileManager ? gpProjectileManager->FindComp(projectile) : nullptr)
            comp->Reflect(player);
    };
    services.projectileOwner = [](RenID projectile) {
        return gpProjectileManager ? gpProjectileManager->GetShooter(projectile) : RenID(0);
    };
    // Damage records built from an ability take the amount and type of the attacker's class.
    GetGameCompHooks().characterClass = [](RenID ren) {
        const CharacterComp* character = FindCharacterComp(ren);
        return character ? character->GetAttackClass() : 0;
    };
    GetMoveSetBodyServices().executeAbility = [](RenID owner, const AbilityAssetKey& ability,
                                                 const AbilityTargetRecord& target) {
        AbilityData data;
        data.target = target.target;
        data.direction = target.positions[0];
        data.position = target.positions[1];
        data.linkedRen = target.rangedTargetOnRight ? 1 : 0;
        return ExecuteAbilityWithEffect(owner, ability, &data);
    };
}

} // namespace Morvek
