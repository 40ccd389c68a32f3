// The attributes of the corruption, explosion, blade, presence and support
// powers (and the shared charge-level and linked-ability tags they read)
// that no other schema registers, the Ren booleans the shields and buffs
// keep on the Rens they touch, and what blade hits read of their attackers
// and victims. Their names are not known, so they are registered by CRC
// alone; an attribute map keeps only registered tags.

#include "game/schemas/AttribTagBuilders.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <vector>

namespace Morvek {

namespace {

using namespace Def;
using namespace AttribTags;

std::vector<AttribTagSpec> AbilitySpecs()
{
    struct Entry {
        uint32_t crc;
        DefTypeHandle type;
    };
    const Entry entries[] = {
        // Corruption: loss per generation, reward bonus, the charge pulses' ability and radius growth.
        {0x9E5D8D16, DT_FLOAT}, {0x1359D31A, DT_FLOAT}, {0x17264336, DT_INT}, {0x5125F950, DT_FLOAT},
        // Support: experience effect, energy at once, over time and its effect, health at once (or
        // share), over time and its effect, buff duration and shield level, camera shake, text.
        {0xFC63E1B0, DT_INT}, {0xF2E83524, DT_FLOAT}, {0x697CE8D5, DT_FLOAT}, {0x4DC70A73, DT_INT},
        {0xAC1B4075, DT_FLOAT}, {0xE7CC1D2A, DT_FLOAT}, {0x2A741E30, DT_INT}, {0x542B6963, DT_FLOAT},
        {0x154C7807, DT_INT}, {0xD187F404, DT_INT}, {0x62151BA5, DT_STRING},
        // Explosions: the burst's carried ability, the direct explosion's force and event effect, the
        // fireball's height.
        {0x406EA9E8, DT_INT}, {0x230D3255, DT_FLOAT}, {0xDB3FEF13, DT_STRING}, {0x82CA6271, DT_FLOAT},
        // The grip combo's closing effect.
        {0xF387C7D8, DT_INT},
        // Fades, ghost and sound: fade-out, hidden and fade-in times, the sound's stop time.
        {0xAC3120A7, DT_FLOAT}, {0x9A319E76, DT_FLOAT}, {0x5980EB09, DT_FLOAT}, {0x7DFC446F, DT_FLOAT},
        // The shadow teleport's hop speed and its "behind" choice.
        {0xA9BEC87F, DT_FLOAT}, {0x00CEBCB6, DT_BOOL},
        // Power-ups and encounter boosts: the highlight's colour, damage or rage factor, the drain per
        // second, its radius and heal share, super lightning and push, vampire, the trance's three shares.
        {0xBE0A2094, DT_VEC3}, {0xC2E0DA48, DT_FLOAT}, {0x1BEB3735, DT_FLOAT}, {0x7A9BFDE9, DT_FLOAT},
        {0x5A38DAEC, DT_FLOAT}, {0xAEC43099, DT_FLOAT}, {0x286F44E4, DT_FLOAT}, {0x45B2BC47, DT_FLOAT},
        {0xB2739B99, DT_FLOAT}, {0x60ADE8F6, DT_FLOAT}, {0x2D3605B7, DT_FLOAT}, {0xD574A5C9, DT_FLOAT},
        // Blade hits: disintegration, the no-damage effect and its two cues, no hit effects, the hit cue.
        {0xFA4DB975, DT_INT}, {0x5FC3C703, DT_INT}, {0xBE352052, DT_INT}, {0x849A5882, DT_INT},
        {0x460F65DD, DT_BOOL}, {0x4A5AEFA4, DT_INT},
        // The third charge level's time.
        {0x278DFC79, DT_FLOAT},
        // The linked abilities E, G, level 3 and F: asset, group, entry name.
        {0x0D066D9D, DT_INT}, {0x4C87B1A4, DT_INT}, {0xE953E2FE, DT_STRING},
        {0x90098CEB, DT_INT}, {0x29E08AE2, DT_INT}, {0xE8E61FE3, DT_STRING},
        {0xEC68A930, DT_INT}, {0x8649C728, DT_INT}, {0xEA3818C4, DT_STRING},
        {0x9D06132E, DT_INT}, {0x6B283621, DT_INT}, {0x2492ED13, DT_STRING},
    };
    std::vector<AttribTagSpec> specs = {Named("ability_power_attribs", DT_BOOL)};
    for (const Entry& e : entries)
        specs.push_back(Tag(e.crc, nullptr, e.type, 0));
    specs.push_back(EndOfGroup());
    return specs;
}

std::vector<AttribTagSpec> ActorSpecs()
{
    std::vector<AttribTagSpec> specs = {Named("power_actor_attribs", DT_BOOL)};
    // A shield's owner while it runs, each Ren a shield marks, a character no buff reaches.
    for (const uint32_t crc : {0xF661DA7Bu, 0xD57E55B1u, 0x7FBAC3F4u})
        specs.push_back(Tag(crc, nullptr, DT_BOOL, 0));
    // A blade's hit effects by severity on its wielder and a victim's own; the victim's push strength.
    for (const uint32_t crc : {0xE0EBAF74u, 0x5B25A99Bu, 0xF1C089DCu, 0x90159F9Du})
        specs.push_back(Tag(crc, nullptr, DT_ASSET, 0));
    specs.push_back(Tag(0x8A7BBEA8, nullptr, DT_FLOAT, 0));
    specs.push_back(EndOfGroup());
    return specs;
}

} // namespace

void RegisterPowerAttribSchema()
{
    static std::vector<AttribTagSpec> specs = AbilitySpecs();
    static AttribTagGroup group = AttribTags::SwitchedGroup("ATTRIB_GROUP_ABILITY_POWERS", "Powers",
                                                            "ability_power_attribs", {"ATTRIB_CLASS_ABILITY"},
                                                            specs.data());
    RegisterAttribTagGroup(&group);
    static std::vector<AttribTagSpec> actorSpecs = ActorSpecs();
    static AttribTagGroup actor = AttribTags::SwitchedGroup("ATTRIB_GROUP_ACTOR_POWERS", "Power Marks",
                                                            "power_actor_attribs",
                                                            {"ATTRIB_CLASS_ACTOR", "ATTRIB_CLASS_MARKER"},
                                                            actorSpecs.data());
    RegisterAttribTagGroup(&actor);
}

} // namespace Morvek
