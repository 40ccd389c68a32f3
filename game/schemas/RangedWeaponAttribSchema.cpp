// The attributes of firing and projectile abilities that ranged weapons
// read: the shot's delay and burst, the aim line, the muzzle flash and beam,
// instant hits and spreads, the projectile's launch, and the links between
// the abilities.

#include "game/schemas/GameSchemas.h"
#include "game/schemas/AttribTagBuilders.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <vector>

namespace Morvek {

namespace {

using namespace Def;

using namespace AttribTags;

std::vector<AttribTagSpec> Specs()
{
    std::vector<AttribTagSpec> specs = {
        Named("ranged_weapon_attribs", DT_BOOL),
        Named("FireDelayMin", DT_FLOAT), Named("FireDelayMax", DT_FLOAT), Named("FireRange", DT_FLOAT),
        Named("BurstCount", DT_INT), Named("BurstVariance", DT_INT),
        Named("AimEffectIdle", DT_ASSET), Named("AimEffectAiming", DT_ASSET), Named("AimEffectFiring", DT_ASSET),
        Named("AimDuration", DT_FLOAT), Named("AimLocator", DT_STRING),
        Named("MuzzleFlashEffect", DT_ASSET), Named("MuzzleFlashLead", DT_FLOAT),
        Named("BeamEffect", DT_ASSET), Named("BeamLength", DT_FLOAT),
        Named("InstantHitShot", DT_BOOL), Named("SpreadShot", DT_BOOL), Named("SpreadCount", DT_INT),
        Named("SpreadAngle", DT_FLOAT), Named("ProjectileKind", DT_INT),
        Named("AimDeviationMax", DT_FLOAT), Named("AimAlongMuzzleZ", DT_BOOL), Named("AimAlongMuzzleY", DT_BOOL),
        Named("ProjectileSpeed", DT_FLOAT), Named("ProjectileSecondValue", DT_FLOAT),
        Named("ProjectileTracksTarget", DT_BOOL), Named("FireCue", DT_ASSET),
        Named("MuzzleEffectStop", DT_ASSET), Named("MuzzleEffectStart", DT_ASSET),
        // The linked abilities the weapons follow (the projectile, the
        // release, the projectile's alternative), known by CRC alone: each
        // an asset key, or a group key and the entry's name.
        Tag(0x8FEB0980, nullptr, DT_INT), Tag(0x59D92767, nullptr, DT_INT),
        Tag(0x0FE69059, nullptr, DT_STRING),
        Tag(0xF3EBB038, nullptr, DT_INT), Tag(0xEF7C4D2E, nullptr, DT_INT),
        Tag(0xC0A427DD, nullptr, DT_STRING),
        Tag(0xD7363DE3, nullptr, DT_INT), Tag(0x35895A99, nullptr, DT_INT),
        Tag(0x38F4B571, nullptr, DT_STRING),
    };
    specs.push_back(EndOfGroup());
    return specs;
}

} // namespace

void RegisterRangedWeaponAttribSchema()
{
    static std::vector<AttribTagSpec> specs = Specs();
    static AttribTagGroup group = AttribTags::SwitchedGroup("ATTRIB_GROUP_ABILITY_RANGED_WEAPON", "Ranged Weapon", "ranged_weapon_attribs",
                                                            {"ATTRIB_CLASS_ABILITY"}, specs.data());
    RegisterAttribTagGroup(&group);
}

} // namespace Morvek
