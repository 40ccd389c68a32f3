// Spawning actors at run time (actor load without a marker), spawning them
// only to gather their assets, and, in the first asset-gathering build mode,
// walking the abilities an entity can use to gather the actors they would
// summon or pick up.
#pragma once

#include "engine/entity/Ren.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/AbilityKeyLock.h"

#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

struct Ability;

namespace Morvek {

// Null when the catalog has no such actor (or actor load refuses it).
Ren* SpawnActor(const char* name, const char* path, uint32_t actorKey, const VintraMath::Vec4& position,
                const VintraMath::Quat& rotation, const VintraMath::Vec4& scale);
// Under a fresh name made from "ActorCacheForAssetPacks_<base>_"; the entity's handle, or 0.
RenID SpawnCachedActor(uint32_t actorKey, const char* baseName, const VintraMath::Vec4& position,
                       const VintraMath::Quat& rotation);

void PrecacheEntityAbilities(RenID ren);
void PrecacheAbilityActors(const Ability* ability);
void PrecacheAbilityRef(const AbilityAssetKey& ref);
// The ability references of an AI abilities definition: every list whose
// elements name an ability ("keyAbility" or "keygroupAbility") and an
// optional group entry ("keygroupString").
void PrecacheAIAbilities(const void* definition, Def::DefTypeHandle type);

} // namespace Morvek
