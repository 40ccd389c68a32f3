/*
 * Resolves an ability key to its definition by locking the ability asset, or its group when the
 * group index is not negative.
 */
#include "game/powers/AbilityKeyLock.h"

#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

AutoLockAbilityKeyDef::AutoLockAbilityKeyDef(const AbilityAssetKey& key, const Ability** out)
{
    *out = nullptr;
    if (key.assetKey == 0)
        return;
    if (key.groupIndex < 0) {
        mLock.emplace(key.assetKey, int(ASSET_TYPE_ABILITY), out, kAutoLockNone);
        return;
    }
    const AbilityGroup* group = nullptr;
    mLock.emplace(key.assetKey, int(ASSET_TYPE_ABILITY_GROUP), &group, kAutoLockNone);
    // With 4 abilities, index 3 is the last that resolves; 4 leaves the result null.
    if (group && group->mAbilities && uint32_t(key.groupIndex) < group->mAbilitiesCount)
        *out = &group->mAbilities[key.groupIndex];
}

AutoLockAbilityKeyDef::~AutoLockAbilityKeyDef() = default;
