// The ability attributes the AI's behaviours read: the attack's lost-sight
// time and back-off, the channel's times, the moves to a site, wandering
// and a critter's phases, play-animation, the turtle's attack pause, the
// taunt's bands, angles and countdowns, the mini game's cameras, signals
// and button mash, and the vazid blocking's three. Most are known only by
// their CRCs; an attribute map keeps only registered tags, so without them
// no ability definition could set them.

#include "game/schemas/AttribTagBuilders.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <vector>

namespace Morvek {

namespace {

using namespace Def;
using namespace AttribTags;

std::vector<AttribTagSpec> BehaviorSpecs()
{
    struct Entry {
        uint32_t crc;
        DefTypeHandle type;
    };
    const Entry entries[] = {
        // Attacks: the lost-sight time, visible only, the back-off, the channel's low and high times.
        {0x0FCAE43E, DT_FLOAT}, {0x209912B7, DT_BOOL}, {0x52B114CC, DT_FLOAT}, {0x7B5B1A0A, DT_FLOAT},
        {0xD53A1D3D, DT_FLOAT}, {0x0E854EDA, DT_FLOAT}, {0x2D38AFC6, DT_FLOAT}, {0x814C23EB, DT_FLOAT},
        {0x672C8C0A, DT_FLOAT}, {0xD4DC2166, DT_BOOL},
        // Moves to a site, wandering and a critter's walk and pause phases.
        {0x55B3C755, DT_FLOAT}, {0xA3C4C141, DT_BOOL}, {0x5AD46BB6, DT_BOOL}, {0x853B3DBA, DT_FLOAT},
        {0x68F6C3D1, DT_FLOAT}, {0xDCC8D296, DT_FLOAT}, {0x491800D2, DT_FLOAT}, {0x8B903BFA, DT_FLOAT},
        {0x518CF143, DT_FLOAT},
        // Play-animation's invulnerability and the turtle's attack pause.
        {0xE224BE1B, DT_BOOL}, {0xF8ABB6E5, DT_FLOAT},
        // The taunt's three distance bands, crowding and release angles and its countdowns.
        {0x2CF79678, DT_FLOAT}, {0x3FB270D3, DT_FLOAT}, {0x7E916136, DT_FLOAT}, {0x6DD4879D, DT_FLOAT},
        {0xDDA90A85, DT_FLOAT}, {0x9CBE3503, DT_FLOAT}, {0xBE597F81, DT_FLOAT}, {0x42845154, DT_FLOAT},
        {0x4613E9D1, DT_FLOAT}, {0xB59E66C7, DT_FLOAT}, {0x5F2DEE35, DT_FLOAT}, {0xD1BCDE8F, DT_FLOAT},
        {0xC46A86D1, DT_FLOAT}, {0xC0F0B7FB, DT_FLOAT}, {0xBDC1EB78, DT_FLOAT}, {0x5243F502, DT_FLOAT},
        {0x5CDCEFA1, DT_BOOL},
        // The mini game: cameras and the hold bone, the signals, the button mash.
        {0xA3DBCD5F, DT_STRING}, {0x5BB29FA3, DT_STRING}, {0x1BEF4EDB, DT_STRING}, {0x7C3E9EDB, DT_INT},
        {0x54EC3212, DT_INT}, {0x89A2E855, DT_INT}, {0xBFCBB1B3, DT_INT}, {0x28985CA8, DT_INT},
        {0x8E6E1BF7, DT_INT}, {0xB2787530, DT_INT}, {0xF84C40C2, DT_INT}, {0x9552099D, DT_INT},
        {0x29A9C5DF, DT_INT}, {0x263A96EA, DT_FLOAT}, {0xE489A538, DT_FLOAT}, {0xE5E11E6C, DT_FLOAT},
        {0xF3F2658E, DT_FLOAT}, {0xF4D14E15, DT_BOOL}, {0x73DCFA4D, DT_BOOL},
        // Vazid blocking: a block ability that arms a counter, the push's reach
        // toward an AI, an ability during which a vazid hit counts as blocked.
        {0xE34D42E4, DT_BOOL}, {0x62D1820B, DT_FLOAT}, {0x0A9B0089, DT_BOOL},
    };
    std::vector<AttribTagSpec> specs = {Named("ai_behavior_attribs", DT_BOOL)};
    for (const Entry& e : entries)
        specs.push_back(Tag(e.crc, nullptr, e.type, 0));
    specs.push_back(NamedFloat("ability_vulnerable_time", 0.0f));   // the channel's vulnerable phase
    specs.push_back(NamedFloat("minigame_start_pct", 0.0f));        // the button mash's start and the AI's first weight
    specs.push_back(EndOfGroup());
    return specs;
}

} // namespace

void RegisterAIBehaviorAttribSchema()
{
    static std::vector<AttribTagSpec> specs = BehaviorSpecs();
    static AttribTagGroup group = AttribTags::SwitchedGroup("ATTRIB_GROUP_AI_BEHAVIOR", "AI Behaviour", "ai_behavior_attribs",
                                                            {"ATTRIB_CLASS_ABILITY"}, specs.data());
    RegisterAttribTagGroup(&group);
}

} // namespace Morvek
