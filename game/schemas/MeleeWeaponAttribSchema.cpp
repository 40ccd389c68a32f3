// The attributes of melee weapons and their targets: the weapon's look, the
// cues of its blade and their volumes, and the switch that makes a target
// rebuff every blade.

#include "game/schemas/GameSchemas.h"
#include "game/schemas/AttribTagBuilders.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <bit>
#include <vector>

namespace Morvek {

namespace {

using namespace Def;

using namespace AttribTags;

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
    specs.push_back(EndOfGroup());
    return specs;
}

} // namespace

void RegisterMeleeWeaponAttribSchema()
{
    static std::vector<AttribTagSpec> specs = Specs();
    static AttribTagGroup group = AttribTags::SwitchedGroup("ATTRIB_GROUP_ACTOR_MELEE_WEAPON", "Melee Weapon", "melee_weapon_attribs",
                                                            {"ATTRIB_CLASS_ACTOR", "ATTRIB_CLASS_MARKER"}, specs.data());
    RegisterAttribTagGroup(&group);
}

} // namespace Morvek
