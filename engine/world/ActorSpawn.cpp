/*
 * Spawns actors without a marker and, in pack build mode, walks an entity's abilities to load the
 * actors they would summon or pick up. Runtime spawns go through SpawnActor, which locks the
 * definition and hands it to ActorLoad; SpawnCachedActor adds a unique name on top. The ability
 * walk narrows from attributes to ability lists, to single references, to one ability's execution
 * function, and ends in a spawn that is destroyed at once. A shared stack of actor keys stops that
 * walk from recursing forever.
 */
#include "engine/world/ActorSpawn.h"

#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenFind.h"
#include "engine/base/EngineAccess.h"
#include "game/powers/AbilityRef.h"
#include "engine/world/ActorLoad.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "game/ai/AIManager.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace Morvek {

namespace {

constexpr uint32_t kAbilityListTag = 0xEE6D125F;
constexpr uint32_t kAIAbilitiesTag = 0x263ADC57;
constexpr uint32_t kAbilityTag = 0xAE1512EF;
constexpr uint32_t kSummonTag = 0x1BD4A45C;
constexpr uint32_t kPickUpActorTag = 0xB671D5D8;

// An ability reference held in an element: the asset and the group entry name.
void PrecacheElementRef(const Def::FieldHandle& element)
{
    // "keygroupAbility" is consulted only when "keyAbility" is empty. An element with neither is
    // skipped.
    Def::FieldHandle key = element.find("keyAbility");
    if (key.IsEmpty())
        key = element.find("keygroupAbility");
    if (key.IsEmpty() || !key.mData)
        return;
    const Def::FieldHandle entry = element.find("keygroupString");
    // The field's data holds a char pointer, hence the extra dereference. Without a group entry,
    // name stays null and is passed on as such.
    const char* name = !entry.IsEmpty() && entry.mData ? *static_cast<char* const*>(entry.mData) : nullptr;
    AbilityAssetKey ref;
    AbilityRef::SetInGroup(ref, *static_cast<const uint32_t*>(key.mData), name);
    PrecacheAbilityRef(ref);
}

void PrecacheAttributeDefinition(RenID ren, uint32_t tag)
{
    const Def::DefTypeHandle type = Def::GetAttribTagDefType(tag);
    // The attribute's value is read below as a pointer to a definition, which makes sense only for
    // a structure type, so this test has to come first.
    if (type == 0 || !Def::DefIsStructure(type))
        return;
    PrecacheAIAbilities(reinterpret_cast<const void*>(RenAttribGet(ren, tag, type)), type);
}

// The actors whose abilities are being walked, outermost first. An ability
// that summons its own kind (or a cycle of kinds) ends at an actor already
// here, as a base-actor chain ends at an actor already applied.
std::vector<uint32_t>& ActorsBeingPrecached()
{
    static std::vector<uint32_t> keys;
    return keys;
}

bool IsBeingPrecached(uint32_t actorKey)
{
    const std::vector<uint32_t>& keys = ActorsBeingPrecached();
    return std::find(keys.begin(), keys.end(), actorKey) != keys.end();
}

// The spawn matters only for what loading the actor brings in. With A summoning B and B summoning
// A, the stack holds A, B by the time A comes up again, and the walk ends here.
void SpawnAndDrop(uint32_t actorKey)
{
    if (IsBeingPrecached(actorKey))
        return;
    const RenID spawned = SpawnCachedActor(actorKey, "", VintraMath::Vec4(0, 0, 0), VintraMath::Quat());
    if (RenIsValid(spawned))
        RenDestroy(spawned);
}

} // namespace

Ren* SpawnActor(const char* name, const char* path, uint32_t actorKey, const VintraMath::Vec4& position,
                const VintraMath::Quat& rotation, const VintraMath::Vec4& scale)
{
    const DefActor* def = nullptr;
    // The lock stays in scope until ActorLoad returns, so the definition is held for the whole
    // load.
    AutoLockDefAsset lock(actorKey, int(ASSET_TYPE_ACTOR), &def, kAutoLockNone);
    if (!def)
        return nullptr;
    const Def::AttribMap* none = nullptr;
    return ActorLoad(0, name, def, actorKey, position, rotation, scale, path, nullptr, nullptr, none);
}

RenID SpawnCachedActor(uint32_t actorKey, const char* baseName, const VintraMath::Vec4& position,
                       const VintraMath::Quat& rotation)
{
    if (actorKey == 0)
        return kNoRen;
    char base[kRenNameBufferSize];
    // Base "Spawner" gives "ActorCacheForAssetPacks_Spawner_"; a null or empty base leaves two
    // underscores at the end. RenMakeUniqueName then builds the final name from this prefix.
    std::snprintf(base, sizeof base, "%s_%s_", "ActorCacheForAssetPacks", baseName ? baseName : "");
    char name[kRenNameBufferSize];
    if (!RenMakeUniqueName(name, base))
        return kNoRen;
    const Ren* ren = SpawnActor(name, nullptr, actorKey, position, rotation, VintraMath::Vec4(1, 1, 1));
    return ren ? ren->renID : kNoRen;
}

void PrecacheEntityAbilities(RenID ren)
{
    const Ren* record = RenGetRecord(ren);
    const uint32_t actorKey = record && record->actorItem ? record->actorItem->mNameCrc : 0;
    // Key 0 means the entity has no actor item. Unrelated entities can share it, so it never
    // counts as already being walked, yet it is still pushed to keep the pop below balanced.
    if (Engine().PackBuildMode() && !(actorKey && IsBeingPrecached(actorKey))) {
        ActorsBeingPrecached().push_back(actorKey);
        PrecacheAttributeDefinition(ren, kAbilityListTag);
        PrecacheAttributeDefinition(ren, NameCrc("ai_mind_states"));
        if (const uint32_t key = RenAttribGetAssetKey(ren, kAIAbilitiesTag)) {
            const void* def = nullptr;
            AutoLockDefAsset lock(key, int(ASSET_TYPE_AIABILITIES), &def, kAutoLockNone);
            PrecacheAIAbilities(def, Def::DefTypeFromName("DT_AIABILITIES"));
        }
        if (const uint32_t key = RenAttribGetAssetKey(ren, kAbilityTag)) {
            const Ability* ability = nullptr;
            AutoLockDefAsset lock(key, int(ASSET_TYPE_ABILITY), &ability, kAutoLockNone);
            PrecacheAbilityActors(ability);
        }
        // Pairs with the push above. An early return added between the two would leave the key on
        // the stack, and later spawns of that actor would be skipped.
        ActorsBeingPrecached().pop_back();
    }
    // Runs in every mode, also when the walk above was skipped.
    if (gpAIManager && gpAIManager->HasAIComp(ren))
        gpAIManager->SetupAbilities(ren);
}

void PrecacheAIAbilities(const void* definition, Def::DefTypeHandle type)
{
    if (!definition || type == 0)
        return;
    const Def::BlockHandle block{type, const_cast<void*>(definition)};
    for (const Def::DEF_MAP_FIELD* f = Def::DefGetFieldList(type); !Def::DefFieldIterAtEnd(f); ++f) {
        // Only variable arrays of structures can hold ability elements. Lists are found by shape,
        // not by name, so a new list in the definition is picked up without a change here.
        if (f->mhDefinitionType != Def::DT_VARIABLE_ARRAY || !Def::DefIsStructure(f->mhSubDefinitionType))
            continue;
        const Def::FieldHandle list = block.find(f->mFieldName);
        for (uint32_t i = 0; i < list.mCount; ++i)
            PrecacheElementRef(list.at(int(i)));
    }
}

void PrecacheAbilityRef(const AbilityAssetKey& ref)
{
    AbilityAssetKey resolved = ref;
    // A negative group index marks a reference not yet resolved, so it is rebuilt from the asset
    // key alone. Otherwise the copy is used as it stands.
    if (ref.groupIndex < 0)
        AbilityRef::Set(resolved, ref.assetKey);
    const Ability* ability = nullptr;
    AutoLockAbilityKeyDef lock(resolved, &ability);
    PrecacheAbilityActors(ability);
}

void PrecacheAbilityActors(const Ability* ability)
{
    if (!ability)
        return;
    const Def::AttribMap& m = ability->mAbilityAttribs;
    // Only these two functions name another actor in their attributes; other abilities spawn
    // nothing here.
    switch (ability->mExecution.funcAbility) {
    case ABILITYFUNC_SUMMON:
        if (Def::AttribMapContains(m, kSummonTag))
            SpawnAndDrop(uint32_t(Def::AttribMapGetInt(m, kSummonTag)));
        break;
    case ABILITYFUNC_PICK_UP_OBJECT:
        // A zero key skips the spawn. The summon case tests for presence instead, and a zero key
        // there is turned away by SpawnCachedActor.
        if (const uint32_t key = uint32_t(Def::AttribMapGetInt(m, kPickUpActorTag)))
            SpawnAndDrop(key);
        break;
    default:
        break;
    }
}

} // namespace Morvek
