// The attributes the lightning powers read: the bolt, arc and channel, the
// electric shock, the grip-held charge and its blast, the lightning shields
// and the grapple and juggler powers, with the per-rank sound and effect
// names and the links to their linked abilities I and by rank; and the Ren
// attributes the powers keep on or read from the characters they touch.
// Most names are not known, so those tags are registered by CRC alone; an
// attribute map keeps only registered tags.

#include "game/schemas/AttribTagBuilders.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <string>
#include <vector>

namespace Morvek {

namespace {

using namespace Def;
using namespace AttribTags;

struct Entry {
    uint32_t crc;
    DefTypeHandle type;
};

std::vector<AttribTagSpec> AbilitySpecs()
{
    const Entry entries[] = {
        // Bolt, arc and channel.
        {0x05485663, DT_FLOAT}, {0xCACAD17E, DT_FLOAT}, {0x43BF2B49, DT_FLOAT}, {0xC7721877, DT_FLOAT},
        {0x669C489F, DT_FLOAT}, {0x72B461B2, DT_FLOAT}, {0x3A40A686, DT_INT}, {0x19BFA2AA, DT_INT},
        {0x1B67CC0C, DT_BOOL}, {0xE25BEF06, DT_BOOL}, {0x83D9B364, DT_FLOAT}, {0xE6643F4E, DT_INT},
        {0xD050FF1C, DT_BOOL}, {0xB13D7C1A, DT_FLOAT},
        // The shock, its sparks and the block-counter and dash bolts.
        {0x4BBDE15E, DT_BOOL}, {0x82DCB86D, DT_FLOAT}, {0x5E21C34F, DT_FLOAT}, {0xF86D9FEB, DT_FLOAT},
        {0x547DD8C8, DT_FLOAT}, {0x50DD7D75, DT_BOOL}, {0xDD948DF0, DT_INT}, {0xA3FA6EC9, DT_BOOL},
        {0x07B3C6AA, DT_INT}, {0x84B12DEA, DT_FLOAT}, {0xDBD53889, DT_FLOAT},
        // The grip-held charge and the blast.
        {0xC340B59B, DT_BOOL}, {0x42E85546, DT_INT}, {0x962D87BC, DT_BOOL}, {0xBBCEC382, DT_BOOL},
        {0x811153A6, DT_BOOL}, {0x62D1820B, DT_FLOAT}, {0xF2E84BC4, DT_FLOAT}, {0xC7FD1E7A, DT_BOOL},
        {0x2D5ABB4A, DT_FLOAT}, {0x11578413, DT_FLOAT}, {0x35A3BC40, DT_FLOAT}, {0xC7D82AFA, DT_FLOAT},
        // The shields.
        {0x65CD558C, DT_FLOAT}, {0x4607969B, DT_FLOAT}, {0xCBA2A4B3, DT_BOOL}, {0x7609C3E5, DT_INT},
        {0xA1198ED7, DT_FLOAT}, {0x6A455D72, DT_FLOAT}, {0x1CBCAC1E, DT_INT}, {0xEBB7CB73, DT_STRING},
        {0x46D86942, DT_INT}, {0xA127F7E8, DT_BOOL},
        // Grapple and juggler.
        {0xFACBBE49, DT_FLOAT}, {0xB8A10407, DT_FLOAT},
        // Linked ability I and the linked abilities by rank: asset, group, entry name.
        {0x03BDA0A2, DT_INT}, {0x00492039, DT_INT}, {0xA288F4DA, DT_STRING},
        {0x88F1468D, DT_INT}, {0x050F5A5F, DT_INT}, {0xEDF5B482, DT_STRING},
        {0xB17C7A48, DT_INT}, {0x14723026, DT_INT}, {0x9B108DBF, DT_STRING},
        {0xA6076E0B, DT_INT}, {0xAD89EBCE, DT_INT}, {0x0063676B, DT_STRING},
        // The maelstrom release's linked abilities E (partial), F (timers it
        // ends) and G (full): asset, group, entry name.
        {0x0D066D9D, DT_INT}, {0x4C87B1A4, DT_INT}, {0xE953E2FE, DT_STRING},
        {0x9D06132E, DT_INT}, {0x6B283621, DT_INT}, {0x2492ED13, DT_STRING},
        {0x90098CEB, DT_INT}, {0x29E08AE2, DT_INT}, {0xE8E61FE3, DT_STRING},
    };
    std::vector<AttribTagSpec> specs = {Named("ability_lightning_attribs", DT_BOOL)};
    for (const Entry& e : entries)
        specs.push_back(Tag(e.crc, nullptr, e.type, 0));
    // The per-rank sound and effects, ranks 1 to 5; the maelstrom area's from
    // rank 0, the rank of a player whose profile gives it none.
    static std::vector<std::string> names;
    if (names.empty()) {
        for (const char* prefix : {"ability_sfx_rank_", "ability_vfx_Rank_", "ability_lightning_shield_vfx_Rank_"})
            for (int rank = 1; rank <= 5; ++rank)
                names.push_back(prefix + std::to_string(rank));
        for (int rank = 0; rank <= 5; ++rank)
            names.push_back("ability_maelstrom_aoe_vfx_Rank_" + std::to_string(rank));
    }
    for (const std::string& name : names)
        specs.push_back(Named(name.c_str(), DT_INT));
    specs.push_back(EndOfGroup());
    return specs;
}

std::vector<AttribTagSpec> ActorSpecs()
{
    const Entry entries[] = {
        {0x7978FA7F, DT_FLOAT}, {0x603851BB, DT_FLOAT},   // the channel's last arc and start times
        {0x9CA1E9D8, DT_BOOL},  {0xF14216F1, DT_BOOL},    // an arc's priority target; a non-AI it may chain through
        {0x2D812553, DT_FLOAT},                           // the shield-shock damage the alternative rule reads
        {0x05100E91, DT_BOOL},                            // the second rank's charged release
        {0x4D0539BB, DT_BOOL},                            // refuses grapples
        {0xA0DB7054, DT_FLOAT},                           // the lightning's momentum multiplier, on the attacker
        {0x339368EF, DT_INT},                             // the leap's extra targets on the Ren
        {0x97393FCB, DefTypeFromName("DT_VUROR_LIGHTNING_PART_LIST")},   // the bones they go to
    };
    std::vector<AttribTagSpec> specs = {Named("lightning_actor_attribs", DT_BOOL)};
    for (const Entry& e : entries)
        specs.push_back(Tag(e.crc, nullptr, e.type, 0));
    specs.push_back(EndOfGroup());
    return specs;
}

} // namespace

void RegisterLightningAttribSchema()
{
    static std::vector<AttribTagSpec> abilitySpecs = AbilitySpecs();
    static AttribTagGroup ability = AttribTags::SwitchedGroup("ATTRIB_GROUP_ABILITY_LIGHTNING", "Lightning",
                                                              "ability_lightning_attribs", {"ATTRIB_CLASS_ABILITY"},
                                                              abilitySpecs.data());
    RegisterAttribTagGroup(&ability);
    static std::vector<AttribTagSpec> actorSpecs = ActorSpecs();
    static AttribTagGroup actor = AttribTags::SwitchedGroup("ATTRIB_GROUP_ACTOR_LIGHTNING", "Lightning Targets",
                                                            "lightning_actor_attribs",
                                                            {"ATTRIB_CLASS_ACTOR", "ATTRIB_CLASS_MARKER"},
                                                            actorSpecs.data());
    RegisterAttribTagGroup(&actor);
}

} // namespace Morvek
