// The attribute tags of AI characters that the AI manager and the spawners
// read, known to the data only by their CRCs: the AI type (any value makes
// an actor an AI, 13 a boss) and the boss camera's switch that a spawner
// copies onto what it spawns; the mover's radius, whether it may fly or jump,
// the steering behaviours' update times; falls, incoming objects, the
// counter chance, its vazid blocking, the ally alert, the start-up signals, hit-reaction window, lightning and
// shield; its AI-abilities
// definition, movement speed and slow-down distance, how its corpse fades and goes, its weapons
// list and the ranged attack it fires when held in a grip.

#include "game/schemas/AttribTagBuilders.h"
#include "game/schemas/GameSchemas.h"
#include "game/schemas/VurorBlockingSchema.h"

#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <cstring>

namespace Morvek {

void RegisterAIAttribSchema()
{
    using namespace Def;
    using namespace AttribTags;
    static AttribTagSpec specs[] = {
        Named("ai_attribs", DT_BOOL),
        Tag(0x4BCCFBD7, nullptr, DT_INT, 0),    // AI type: 13 a boss
        Tag(0x1AEE102B, nullptr, DT_BOOL, 0),   // a boss guards around physical reactions
        Tag(0x5C85B904, nullptr, DT_FLOAT, 0),  // seconds into a reaction until a boss's guard rises
        Tag(0x5E03AB90, nullptr, DT_FLOAT, 0),  // seconds after a reaction until it drops
        Tag(0x47171271, nullptr, DT_BOOL, 0),   // considered by the boss camera
        Tag(0x50E05FA3, nullptr, DT_FLOAT, std::bit_cast<uint32_t>(0.48f)),   // mover radius
        Tag(0x70696F72, nullptr, DT_BOOL, 0),   // may fly
        Tag(0xA29FD899, nullptr, DT_BOOL, 0),   // may jump
        Tag(0xBA01C017, nullptr, DT_BOOL, 0),   // a turret
        Tag(0xA09B5FC6, nullptr, DT_BOOL, 0),   // a turret nobody operates
        Tag(0x6752DBB5, nullptr, DT_FLOAT, 0),   // a turret: no target nearer than this
        Tag(0xD4DC1BFC, nullptr, DT_STRING, 0),  // a turret's kind, matched against its operators' abilities
        Tag(0x2FD9EA15, nullptr, DT_BOOL, 0),    // it never ducks in cover
        NamedFloat("ai_daze_avoid_percentage", 0.0f),   // the chance in percent that a daze misses it
        Tag(0x80A587B7, nullptr, DT_BOOL, 0),   // its locomotion has one mobility mode
        Tag(0xA07B9C55, nullptr, DT_FLOAT, 0),   // airborne this long before a fall may kill
        Tag(0x8E6E6768, nullptr, DT_FLOAT, 0),   // a drop above this kills
        Tag(0x46F3BD0C, nullptr, DT_FLOAT, 0),   // the speed of an incoming object, when above 0
        Tag(0x0501B7A4, nullptr, DT_BOOL, 0),    // an object from the front is a challenge
        Tag(0x3EACC2AF, nullptr, DT_ASSET, 0),   // its block ability
        Tag(0xF786B3F6, nullptr, DT_ASSET, 0),   // its counter ability (or group)
        Tag(0xB1676A43, nullptr, DT_STRING, 0),  // the counter's entry in that group
        Tag(0x47399E84, nullptr, DT_FLOAT, 0),   // the counter chance
        Tag(0xE2E6E449, nullptr, DT_FLOAT, 0),   // the counter's reach
        Tag(0x303C9C2C, nullptr, DT_BOOL, 0),    // it may block during a combo
        Tag(0xCEF904C5, nullptr, DT_FLOAT, 0),   // the arc it blocks in, in degrees
        Tag(0x1E8E78DA, nullptr, DT_FLOAT, 0),   // its block chance inside the arc
        Tag(0xDCB5710D, nullptr, DT_FLOAT, 0),   // its block chance outside it
        Tag(0x84711CBF, nullptr, DT_ASSET, 0),   // the ability it answers a lifted ally with
        Tag(0x6C2554F4, nullptr, DT_BOOL, 0),    // its death counts for an award
        Tag(0xFD6BA0E8, nullptr, DT_INT, 0),     // an in-signal set at start-up
        // Start-up switches: it comes spawned, an electric hit does not
        // collapse it, it absorbs electricity, it is not made physical after
        // a knock-down; the hit reactions it never plays (the name of a
        // no-hit-reaction window); the lightning it wears; its shield.
        Tag(0x3A117BED, nullptr, DT_BOOL, 0), Tag(0xE9B6797A, nullptr, DT_BOOL, 0), Tag(0x83B9CE0E, nullptr, DT_BOOL, 0),
        Tag(0x76B89177, nullptr, DT_BOOL, 0), Tag(0xF3A0AEC8, nullptr, DT_CRC, 0), Tag(0xF5DF47E3, nullptr, DT_STRING, 0),
        Tag(0xC18CC8EE, nullptr, DT_BOOL, 0),
        Tag(0x263ADC57, nullptr, DT_ASSET, 0, ASSET_TYPE_AIABILITIES),   // its AI-abilities definition
        Tag(0xF72C83A0, nullptr, DT_FLOAT, 0),   // its movement speed when a behaviour names none
        Tag(0x8A25BE64, nullptr, DT_FLOAT, 0),   // walking straight at a target within reach, it slows inside this distance
        Tag(0x82BF3B9A, nullptr, DT_FLOAT, 0),   // seconds its corpse stays whole
        Tag(0x9059DD56, nullptr, DT_FLOAT, 0),   // seconds its corpse fades
        Tag(0x16FB14E4, nullptr, DT_FLOAT, 0),   // a camera this near and facing it sees the corpse fade
        Tag(0x52E9D00C, nullptr, DT_FLOAT, 0),   // a camera this near sees the corpse fade
        Tag(0x7F5C6EC3, nullptr, DT_FLOAT, 0),   // seconds before its death effect gives way
        Tag(0xC8C9A584, nullptr, DT_ASSET, 0),   // its death effect
        Tag(0x790925EE, nullptr, DT_STRING, 0),  // the attachment the death effect plays on
        Tag(0xAE1512EF, nullptr, DT_ASSET, 0),   // the ability it executes once dead
        Tag(0xBEE0FA57, nullptr, DT_BOOL, 0),    // it gets up after a fall
        // Breaking out of a grip in the air; without data it never does.
        NamedFloat("GripBreakout_MinHoldTime", -1.0f),      // earliest time, -1 never
        NamedFloat("GripBreakout_MaxHoldTime", 10.0f),      // latest time
        NamedFloat("GripBreakout_ChanceInterval", 1.0f),    // seconds between rolls
        Tag(0xDACA33E7, nullptr, DT_INT, 0),     // percent chance of a roll
        Tag(0x73931DC6, nullptr, DT_FLOAT, 0),   // seconds a daze lasts
        Tag(0x771EB2E2, nullptr, DT_ASSET, 0, ASSET_TYPE_DT_CHARCTER_VFX),   // the daze's effect set on its bones
        Tag(0xF12220E8, nullptr, DT_ASSET, 0),   // the jets' effect while it flies
        Tag(0xAE25BB2E, nullptr, DT_STRING, 0),  // the first jet's attach point
        Tag(0x372CEA94, nullptr, DT_STRING, 0),  // the second jet's attach point
        Tag(0x9CEFF7E5, nullptr, DT_ASSET, 0, ASSET_TYPE_ACTOR),   // the first rider's actor
        Tag(0x6C562C64, nullptr, DT_STRING, 0),  // where the first rider sits
        Tag(0x2DBC119D, nullptr, DT_ASSET, 0, ASSET_TYPE_ACTOR),   // the second rider's actor
        Tag(0xF5A955E2, nullptr, DT_STRING, 0),  // where the second rider sits
        Tag(0x784D1B1A, nullptr, DT_STRING, 0),  // the melee block reaction's entry in its block ability
        Tag(0xB3831F71, nullptr, VurorBlockingParamsDefType(), 0),   // how it blocks and counters powers
        Tag(0xF01CF409, nullptr, DT_FLOAT, 0),   // the chance it blocks a melee hit with its counter
        Tag(0xDEF7331C, nullptr, DT_BOOL, 0),    // it listens to its bodies' contacts
        Tag(0xF69218A1, nullptr, DT_BOOL, 0),    // contacts hurt it
        Tag(0x75A6A999, nullptr, DT_FLOAT, 0),   // the momentum a contact needs to shake it
        Tag(0x7E5B2216, nullptr, DT_FLOAT, 0),   // the least spread, in degrees, against a crowded player
        Tag(0x3B050E96, nullptr, DT_STRING, 0),  // the bone aimers aim at
        Tag(0x27F74CD3, nullptr, DT_BOOL, 0),    // a loose object an AI may float or throw
        Tag(0x5D5A4B57, nullptr, 0, 0),          // the ranged attack (an actor ability) it fires when gripped
        Named("weapons_list", 0),                // its weapons when its AI abilities list none
        NamedFloat("ai_evade_repath_time", 1.0f),
        NamedFloat("ai_wander_min_update", 3.0f),
        NamedFloat("ai_wander_max_update", 6.0f),
        NamedFloat("ai_wander_movement_speed", 0.0f),   // 0: the AI's movement speed
        NamedFloat("ai_combo_continue_ratio", 0.0f),    // the chance that a combo goes on to its next step
        EndOfGroup(),
    };
    // The two block tags take the engine's types as they are now registered.
    for (AttribTagSpec& tagSpec : specs) {
        if (tagSpec.mTag == 0x5D5A4B57)
            tagSpec.mhDefinitionType = DefTypeFromName("DT_ACTORABILITY");
        else if (tagSpec.mTagName && std::strcmp(tagSpec.mTagName, "weapons_list") == 0)
            tagSpec.mhDefinitionType = DefTypeFromName("DT_ACTOR_WEAPON_LIST");
    }
    static AttribTagGroup group =
        SwitchedGroup("ATTRIB_GROUP_ACTOR_AI", "AI", "ai_attribs", {"ATTRIB_CLASS_ACTOR", "ATTRIB_CLASS_MARKER"}, specs);
    RegisterAttribTagGroup(&group);
}

} // namespace Morvek
