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
        // The dodges' direction signals, dash mode and speed, distances; the
        // jump closer's blocker limit, radius and lifetime, base and spread.
        {0x0CD72ABE, DT_INT}, {0x3025ED06, DT_INT}, {0x339399BE, DT_INT}, {0xAB2CD3E0, DT_INT},
        {0x71214D8D, DT_BOOL}, {0x57453275, DT_FLOAT}, {0x06A74CB2, DT_FLOAT}, {0xE0C7E353, DT_FLOAT},
        {0x79E8F9B0, DT_INT}, {0xB3A0F558, DT_FLOAT}, {0x70A3E069, DT_FLOAT}, {0x80A20002, DT_FLOAT},
        {0x1EF77E4E, DT_FLOAT},
        // Cover: its group, no ducking, the hide and exposure ranges; turrets:
        // continuous fire, the search range and the turret kind.
        {0x4F8DFC28, DT_STRING}, {0xEA595830, DT_BOOL}, {0x835589BF, DT_FLOAT}, {0x6535265E, DT_FLOAT},
        {0xAD731F96, DT_FLOAT}, {0x4B13B077, DT_FLOAT}, {0x2043CFF2, DT_INT}, {0xF86B8DBF, DT_FLOAT},
        {0xED0FB087, DT_STRING},
        // The carry's arrive radius, hold time and gains; the float's gain and
        // cue, the charge range, and the attached Ren it holds the object at.
        {0xB6219B0B, DT_FLOAT}, {0x58C9D3B9, DT_FLOAT}, {0xFC71BDF2, DT_FLOAT}, {0x6E4BAD8E, DT_FLOAT},
        {0xF06C541A, DT_FLOAT}, {0x35BA40C0, DT_INT}, {0xD8818A11, DT_FLOAT}, {0x48F29AFB, DT_FLOAT},
        {0x73D610C7, DT_STRING},
        // Ranged bursts and pauses, the shot rate, the burst's end signal, the firing and end effects.
        {0x470D08A8, DT_FLOAT}, {0x60B66F99, DT_FLOAT}, {0x2D0902B1, DT_FLOAT}, {0x6D467AC7, DT_FLOAT},
        {0x1E712D0F, DT_FLOAT}, {0xF9F8817F, DT_INT}, {0xC0A62908, DT_INT}, {0xDE93932A, DT_INT},
        // Damage over time's effect, the shown text, the lock kind, teleport
        // distance, the summon's placement, the drain's effect.
        {0xDCCEE821, DT_INT}, {0xDCCCBBE7, DT_STRING}, {0x7453F59E, DT_STRING}, {0x4FA87DE0, DT_FLOAT},
        {0x43FB43E8, DT_BOOL}, {0x7D4FADCC, DT_BOOL}, {0x5A1A7274, DT_FLOAT}, {0xBA41F883, DT_INT},
        // The vazid dash's cone angle, stop distance, homing, aim at the dash
        // start and the dash target's effect; the storms' throw speed; the
        // impressive move's kind, hold bone and named attachment; the
        // maelstrom charge's time.
        {0x16C1656B, DT_FLOAT}, {0x4B624D47, DT_FLOAT}, {0x18703A12, DT_BOOL}, {0xE669CB21, DT_BOOL},
        {0x82B04114, DT_INT}, {0xFB2827B7, DT_FLOAT}, {0x976F8203, DT_INT}, {0x862BFA80, DT_STRING},
        {0xA34832C5, DT_STRING}, {0x278DFC79, DT_FLOAT},
    };
    std::vector<AttribTagSpec> specs = {Named("ai_behavior_attribs", DT_BOOL)};
    for (const Entry& e : entries)
        specs.push_back(Tag(e.crc, nullptr, e.type, 0));
    specs.push_back(NamedFloat("ability_vulnerable_time", 0.0f));   // the channel's vulnerable phase
    specs.push_back(NamedFloat("minigame_start_pct", 0.0f));        // the button mash's start and the AI's first weight
    specs.push_back(Named("ability_impressive_max_objects", DT_INT));
    specs.push_back(Named("ability_impressive_max_iterations", DT_INT));
    specs.push_back(Named("ability_debris_storm_grip_groups", DT_INT));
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
