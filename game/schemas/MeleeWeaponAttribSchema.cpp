// The attributes of melee weapons and their targets: the weapon's look, the
// cues of its blade and their volumes, and the switch that makes a target
// rebuff every blade.

#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <bit>
#include <vector>

namespace Morvek {

namespace {

using namespace Def;

constexpr uint32_t kInstanceTag = 0x1;

AttribTagSpec Named(const char* name, DefTypeHandle type, DefValue fallback = 0, uint32_t assetType = kDefNoAssetType)
{
    return AttribTagSpec{NameCrc(name), name, type, fallback, assetType, kInstanceTag, nullptr, nullptr, nullptr, nullptr};
}

std::vector<AttribTagSpec> Specs()
{
    const DefValue fullVolume = std::bit_cast<uint32_t>(1.0f);
    std::vector<AttribTagSpec> specs = {
        Named("melee_weapon_attribs", DT_BOOL),
        Named("MeleeLookDef", DT_ASSET, 0, ASSET_TYPE_GLAIVEDEF),
        Named("MeleeHumCue", DT_ASSET, 0, ASSET_TYPE_CUE),
        Named("MeleeIgniteCue", DT_ASSET, 0, ASSET_TYPE_CUE),
        Named("MeleeExtinguishCue", DT_ASSET, 0, ASSET_TYPE_CUE),
        Named("MeleeHumVolume", DT_FLOAT, fullVolume),
        Named("MeleeIgniteVolume", DT_FLOAT, fullVolume),
        Named("MeleeExtinguishVolume", DT_FLOAT, fullVolume),
        Named("MeleeProof", DT_BOOL),
    };
    specs.push_back(AttribTagSpec{0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr});
    return specs;
}

} // namespace

void RegisterMeleeWeaponAttribSchema()
{
    static std::vector<AttribTagSpec> specs = Specs();
    static AttribTagGroup group{NameCrc("ATTRIB_GROUP_ACTOR_MELEE_WEAPON"),
                                "ATTRIB_GROUP_ACTOR_MELEE_WEAPON",
                                "Melee Weapon",
                                NameCrc("melee_weapon_attribs"),
                                {NameCrc("ATTRIB_CLASS_ACTOR"), NameCrc("ATTRIB_CLASS_MARKER"), 0, 0},
                                specs.data(),
                                0,
                                nullptr,
                                nullptr,
                                nullptr};
    RegisterAttribTagGroup(&group);
}

} // namespace Morvek
