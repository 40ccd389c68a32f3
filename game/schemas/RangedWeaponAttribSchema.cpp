// The attributes of firing and projectile abilities that ranged weapons
// read: the shot's delay and burst, the aim line, the muzzle flash and beam,
// instant hits and spreads, and the projectile's launch.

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
