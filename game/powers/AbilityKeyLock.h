// An ability reference (AbilityAssetKey: an ability asset, or entry i of an
// ability group) and the scoped lock of the ability definition it names.
#pragma once

#include "engine/entity/AbilityData.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"

#include <cstdint>
#include <optional>

struct Ability;

// Pins the asset (or group) for its own lifetime; the definition is null
// when the reference is empty, missing, or its entry is past the group's end.
class AutoLockAbilityKeyDef {
public:
    AutoLockAbilityKeyDef(const AbilityAssetKey& key, const Ability** out);
    ~AutoLockAbilityKeyDef();
    AutoLockAbilityKeyDef(const AutoLockAbilityKeyDef&) = delete;
    AutoLockAbilityKeyDef& operator=(const AutoLockAbilityKeyDef&) = delete;

private:
    std::optional<AutoLockDefAsset> mLock;
};
