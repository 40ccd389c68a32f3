// The attributes a projectile ability gives its flight: the model shown in
// flight, homing, braking, ricochets, the travel after the end, the sweep,
// the flight and muzzle effects and cues, the grenade's contact rules, the
// beam's size and what the endings read. Known by CRC alone.

#include "game/schemas/AttribTagBuilders.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <vector>

namespace Morvek {

namespace {

using namespace Def;
using namespace AttribTags;

std::vector<AttribTagSpec> ProjectileSpecs()
{
    struct Entry {
        uint32_t crc;
        DefTypeHandle type;
    };
    const Entry entries[] = {
        // Launch and flight.
        {0x5513CC31, DT_INT}, {0x0A8BAE96, DT_BOOL}, {0xA58E2E9D, DT_FLOAT}, {0xA78FCD66, DT_FLOAT},
        {0xB95D928B, DT_FLOAT}, {0x3C44ACDD, DT_BOOL}, {0x71E45E5E, DT_FLOAT}, {0xD42B121F, DT_FLOAT},
        {0xD667B363, DT_BOOL}, {0x96EFA5C7, DT_INT}, {0x4BC9AF6C, DT_FLOAT}, {0x5FECFDAD, DT_BOOL},
        {0x0CE430D2, DT_FLOAT}, {0x40033914, DT_BOOL},
        // Effects and cues.
        {0x8CA87D59, DT_INT}, {0x90F478C3, DT_INT}, {0x4294AAA8, DT_FLOAT}, {0xB41C3DD4, DT_BOOL},
        {0x0452537B, DT_INT}, {0x60AB4652, DT_FLOAT}, {0xB76F6CFC, DT_INT}, {0x80A5F41E, DT_FLOAT},
        // Hit tests and the end of flight.
        {0x098F3239, DT_BOOL}, {0x06CDF2E8, DT_BOOL}, {0x0C83648B, DT_FLOAT}, {0xD994FA19, DT_STRING},
        {0x2F1C52A9, DT_BOOL}, {0x4BA260A2, DT_INT}, {0x4D1162EB, DT_INT}, {0xD7189DB8, DT_INT},
        {0x004B50D9, DT_FLOAT}, {0x108F5C20, DT_FLOAT}, {0x698DC6A4, DT_BOOL}, {0x96750007, DT_BOOL},
        {0x0DC4EE00, DT_INT}, {0xB9FD4CD6, DT_STRING}, {0x9CB0FBE5, DT_STRING},
        // The lightning kinds' spark and the caster's bone it leaves from.
        {0x970647EE, DT_INT}, {0x4597C7FB, DT_STRING},
        // The grenade's arc and the drop's dive.
        {0xC8C45587, DT_BOOL}, {0x32DC3C9C, DT_FLOAT}, {0xB9B0A9E9, DT_FLOAT}, {0x3507D4B5, DT_FLOAT},
        {0xF8944291, DT_FLOAT}, {0xE2AF84A2, DT_FLOAT}, {0x6442FE59, DT_FLOAT}, {0xBC7439E5, DT_FLOAT},
        {0x3C689380, DT_FLOAT},
        // A beam of an AI keeps its weapon's own frame.
        {0xB3E2ABA3, DT_BOOL},
        // The endings by kind.
        {0xA2D9D5B7, DT_FLOAT}, {0xD5DEE521, DT_FLOAT}, {0x4CD7B49B, DT_FLOAT}, {0x4121D7A1, DT_FLOAT},
        {0x7D2CE8F8, DT_FLOAT}, {0xBB7EB102, DT_STRING},
    };
    // A player's timed block of the lightning counter sends the projectile back.
    std::vector<AttribTagSpec> specs = {Named("projectile_attribs", DT_BOOL), Named("projectile_reflectable", DT_BOOL)};
    for (const Entry& e : entries)
        specs.push_back(Tag(e.crc, nullptr, e.type));
    specs.push_back(EndOfGroup());
    return specs;
}

} // namespace

void RegisterProjectileAttribSchema()
{
    static std::vector<AttribTagSpec> specs = ProjectileSpecs();
    static AttribTagGroup group = AttribTags::SwitchedGroup("ATTRIB_GROUP_ABILITY_PROJECTILE", "Projectile",
                                                            "projectile_attribs", {"ATTRIB_CLASS_ABILITY"}, specs.data());
    RegisterAttribTagGroup(&group);
}

} // namespace Morvek
