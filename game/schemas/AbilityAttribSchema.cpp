// The attributes every ability's execution, checks, area, damage and hit
// read, and those a damage record built from an ability takes. Their names are not known, so the tags are registered by CRC alone;
// an attribute map keeps only registered tags, so without them no ability
// definition could set a cost, a radius or a damage.

#include "game/schemas/AttribTagBuilders.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <vector>

namespace Morvek {

namespace {

using namespace Def;
using namespace AttribTags;

constexpr uint32_t kSparkListTag = 0xF108BE5C;

std::vector<AttribTagSpec> Specs()
{
    struct Entry {
        uint32_t crc;
        DefTypeHandle type;
        uint32_t defaultBits = 0;
    };
    const Entry entries[] = {
        // Costs and the execution's checks.
        {0x451CBC34, DT_FLOAT}, {0xF106EC5C, DT_BOOL}, {0xA5E0C99F, DT_BOOL}, {0xF4789C23, DT_FLOAT},
        {0xD8DDABCF, DT_BOOL}, {0x90CFBFF0, DT_INT}, {0x80525346, DT_BOOL}, {0x0513DB94, DT_BOOL},
        {0xD837DF09, DT_BOOL}, {0x150C12B3, DT_BOOL},
        // The controller rumble after the execution: strength and duration.
        {0x96B91C96, DT_FLOAT}, {0x2AAC31C1, DT_FLOAT},
        // The area and the needed-Ren tests.
        {0x0D8944C2, DT_FLOAT}, {0xE93F0F28, DT_INT}, {0x210DE4CD, DT_FLOAT}, {0x6A0DBC11, DT_BOOL},
        {0xB50F10CA, DT_FLOAT}, {0xB46E40C1, DT_INT}, {0xB562DA75, DT_INT}, {0x310AD400, DT_FLOAT},
        {0xD76A7BE1, DT_FLOAT}, {0xC5EE6D44, DT_FLOAT}, {0x2C59B3FA, DT_FLOAT}, {0x89626C75, DT_FLOAT},
        {0xB2155AC3, DT_FLOAT}, {0xAAB248EF, DT_FLOAT}, {0x0A84BEE0, DT_FLOAT}, {0x2D3FD9D1, DT_FLOAT},
        {0x4E18000B, DT_FLOAT}, {0xEE79AE1C, DT_FLOAT},
        // Damage and the hit.
        {0x0DEBCA98, DT_FLOAT}, {0x9FF4CA8A, DT_FLOAT}, {0xC9B3A728, DT_FLOAT}, {0x85695ACA, DT_INT},
        {0xCC8AC48C, DT_FLOAT}, {0x31CED7A7, DT_INT}, {0xF99FA2B1, DT_FLOAT}, {0xF96D5791, DT_BOOL},
        // The class-dependent hit attributes: hit pause, rumble, shake, slow motion.
        {0x6EDA4FCF, DT_FLOAT}, {0xAF4AA399, DT_INT}, {0x3B37671A, DT_FLOAT}, {0x3CF7BF9C, DT_FLOAT},
        {0xF7CCC2BF, DT_INT}, {0x6738D4C4, DT_FLOAT}, {0xD7219427, DT_FLOAT}, {0x324542EF, DT_INT},
        {0xA0448DCE, DT_FLOAT}, {0x599084DA, DT_FLOAT}, {0x202E42E7, DT_INT}, {0x88FABFFA, DT_FLOAT},
        {0xA5BACE4F, DT_FLOAT}, {0xAE78AF29, DT_INT}, {0xD05CD516, DT_FLOAT}, {0xB82D1BF5, DT_FLOAT},
        {0x932975AC, DT_INT}, {0x421A8BF6, DT_FLOAT},
        // What a damage record built from an ability takes: amounts and types by class, extra values and floats, flags.
        {0xE9171736, DT_INT}, {0x3466F65D, DT_FLOAT}, {0x6F836598, DT_INT}, {0x231DE21E, DT_FLOAT},
        {0xA4DFB63D, DT_INT}, {0x5B17F734, DT_FLOAT}, {0xAF825A39, DT_INT}, {0x5FC19578, DT_INT},
        {0x1BF61AA3, DT_FLOAT}, {0x7B0D7BB0, DT_BOOL}, {0xA24D4FEB, DT_BOOL}, {0xC4995205, DT_FLOAT},
        {0xF419277E, DT_FLOAT}, {0xF14D3E1C, DT_FLOAT},
        // What the AI's brain and behaviours read: a selected child's longest and shortest span, the
        // behaviour's reach, facing the target's position, and the ranges the behaviour helpers draw from.
        {0x83FC3277, DT_FLOAT}, {0xBFF10D2E, DT_FLOAT}, {0x3A2FF451, DT_FLOAT}, {0x99C7C2DC, DT_BOOL},
        // The abilities an AI counters a blocked hit with, by the hit's counter kind 2 to 6.
        {0xE87506B3, DT_ASSET}, {0x9AF65EC0, DT_ASSET}, {0x3150D63B, DT_ASSET}, {0x74B93B17, DT_ASSET},
        {0x85885CCB, DT_ASSET},
        // How an AI aims the ability: spreads and their decay, sweep, lock-on, the weapon's speed, smoothing, jitter.
        {0x39A756E6, DT_FLOAT}, {0x1E1C31D7, DT_FLOAT}, {0x1BAA0709, DT_FLOAT}, {0x96B09E03, DT_FLOAT},
        {0x54297895, DT_FLOAT}, {0xA19350DB, DT_BOOL}, {0x0106308A, DT_BOOL}, {0x9C82F977, DT_FLOAT},
        {0xE18F7675, DT_FLOAT, std::bit_cast<uint32_t>(1.0f)}, {0x3EB8BB6A, DT_FLOAT, std::bit_cast<uint32_t>(0.2f)},
        {0x1365EB97, DT_FLOAT, std::bit_cast<uint32_t>(10000.0f)}, {0xA2B7347C, DT_FLOAT},
        {0xCB8F415B, DT_FLOAT},
        // The shot a gripped AI fires: the projectile kind on the ranged attack's linked ability, the shot's cue.
        {0x8DA69730, DT_INT}, {0x86861190, DT_INT},
        // A hit of this ability opens the player's key-press window for a payoff shot.
        {0x4A3E52CB, DT_BOOL},
    };
    std::vector<AttribTagSpec> specs = {Named("ability_execution_attribs", DT_BOOL)};
    for (const Entry& e : entries)
        specs.push_back(Tag(e.crc, nullptr, e.type, e.defaultBits));
    // The combo a player's ability counts as: its bonus line and its vazid points.
    specs.push_back(Named("ComboName", DT_STRING));
    specs.push_back(Named("ComboVurorPoints", DT_INT));
    // The spark effects of a drain's arcs and of an AI's zero-G hold (a
    // list definition, typed once the engine's types are registered).
    specs.push_back(Tag(kSparkListTag, nullptr, 0));
    specs.push_back(EndOfGroup());
    return specs;
}

} // namespace

void RegisterAbilityAttribSchema()
{
    static std::vector<AttribTagSpec> specs = Specs();
    for (AttribTagSpec& tagSpec : specs)
        if (tagSpec.mTag == kSparkListTag)
            tagSpec.mhDefinitionType = DefTypeFromName("DT_VFX_LIST");
    static AttribTagGroup group = AttribTags::SwitchedGroup("ATTRIB_GROUP_ABILITY_EXECUTION", "Ability Execution",
                                                            "ability_execution_attribs", {"ATTRIB_CLASS_ABILITY"},
                                                            specs.data());
    RegisterAttribTagGroup(&group);
}

} // namespace Morvek
