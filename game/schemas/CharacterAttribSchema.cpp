// The attribute tags of characters that the character and game components
// read: energy, grapple, damage and block switches, and the tags the data
// carries only by their CRCs (the 44 stats, the shield, the front test, the
// credited-object switch and the full-speed switch, the glaive lock's tuning,
// the grip escape and the vazid lock's distances, set and end effect,
// the aim offset), the locomotion definition
// and the flier's gravity switch under the names the data gives them,
// the finishing-move switches, the body-collision damage settings and the
// physical body.

#include "game/schemas/GameSchemas.h"
#include "game/schemas/AttribTagBuilders.h"
#include "game/schemas/BodyCollisionDamageSchema.h"
#include "game/schemas/PlayerTuningFloats.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <bit>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace Morvek {

namespace {

using namespace Def;
using namespace AttribTags;

} // namespace

const uint32_t kCharacterStatCrcs[kCharacterStatCount] = {
    0x73b5fe4b, 0xb55b0252, 0xf49fce7e, 0x4c85f411, 0xc38ed4a1, 0xb7ec1544, 0x3418c3c6, 0x866edcf1, 0xb9b3d387,
    0xb9783b7b, 0x1982b2f0, 0xd4e65cfd, 0xc83cf9d4, 0x7026c3bb, 0xcfb5174b, 0x4777bfcc, 0x7635a7a8, 0x2dacd777,
    0x1e68aa1f, 0xd365d215, 0xcb219002, 0xe268b7ad, 0xda0ab6aa, 0x09210614, 0xa5cbb127, 0x33684356, 0x9bb3bcb7,
    0xe895f4cf, 0x73f48599, 0x4479b2f7, 0x77316e70, 0xc2bf5d33, 0xb3bf295a, 0xd3947b9b, 0x8f75d477, 0x450fc485,
    0xeeb10b5f, 0xe814397f, 0xa9fde645, 0x80cb82d5, 0xffab6dea, 0x34ca523f, 0x018918cb, 0x252595d3,
};

namespace {

// The player's progression links: each talent rank's death ability, each
// power's rank-up ability, the death ability's group and the actor's rank
// profile (the ranks' floats are in the tuning table).
void AddRankTags(std::vector<AttribTagSpec>& specs)
{
    static const std::vector<std::string> deathAbilities = [] {
        std::vector<std::string> names;
        for (int rank = 0; rank <= 5; ++rank)
            names.push_back("Talent_AOEDamageOnPlayerDeath_Rank_" + std::to_string(rank));
        return names;
    }();
    for (const std::string& name : deathAbilities)
        specs.push_back(Named(name.c_str(), DT_STRING));
    for (const char* name : {"Vuror_Lightning_Rank_Up_Ability", "Vuror_Push_Rank_Up_Ability", "Vuror_Storm_Rank_Up_Ability",
                             "Vuror_Corrupt_Rank_Up_Ability", "Maelstrom_Rank_Up_Ability", "Lightning_Shield_Rank_Up_Ability",
                             "Vuror_Repulse_Rank_Up_Ability", "Glaive_Throw_Rank_Up_Ability", "Vuror_Grip_Rank_Up_Ability"})
        specs.push_back(Named(name, DT_ASSET, 0, NameCrc("ASSET_TYPE_ABILITY")));
    specs.push_back(Named("AOEDamageWhenDead_Ability", DT_ASSET, 0, NameCrc("ASSET_TYPE_ABILITY_GROUP")));
    specs.push_back(Named("Vuror_Rank_Profile", DT_ASSET, 0, NameCrc("ASSET_TYPE_RANKPROFILE")));
    // What the power gem of slot 3 adds to the deflect-and-reflect values (names of the game's data).
    for (uint32_t crc : {0x170FF064u, 0x2A3293A2u, 0x08B03EF7u, 0x4293929Bu, 0x7BBD4CF6u})
        specs.push_back(Tag(crc, nullptr, DT_FLOAT, 0));
}

std::vector<AttribTagSpec> Specs()
{
    std::vector<AttribTagSpec> specs = {
        Named("character_attribs", DT_BOOL),
        Named("Orsek_Stat_UseEnergy", DT_BOOL),
        Named("Orsek_CanDie", DT_BOOL),
        Named("Dravn_Shield", DT_BOOL),
        Named("Play_Vuror_Block_VFX_At_Root", DT_BOOL),
        Tag(0x0a4756ab, nullptr, DT_BOOL, 0),                            // has a shield
        Tag(0x23ac6cea, nullptr, DT_BOOL, 0),                            // is a shield
        Tag(0x6d13dc1a, nullptr, DT_FLOAT, 0),                           // shield radius
        Tag(0xfaad5761, nullptr, DT_ASSET, 0, NameCrc("ASSET_TYPE_VISUALFX")),   // the effect shown while the shield is on
        Tag(0x4cbdf26f, nullptr, DT_INT, 0),                             // collision damage credited per object
        Tag(0xbf62d706, nullptr, DT_FLOAT, 0),                           // front angle
        Tag(0xcf6a811a, nullptr, DT_BOOL, 0),                            // front reach enabled
        Tag(0xc26461ad, nullptr, DT_FLOAT, 0),                           // front reach distance
        Tag(0x24aad900, nullptr, DT_FLOAT, 0),                           // attack slot release delay
        Tag(0xa8c1a5ea, nullptr, DT_BOOL, 0),                            // blocks grapples
        Tag(0x65390e54, nullptr, DT_FLOAT, std::bit_cast<uint32_t>(1.0f)),   // lightning-shield factor
        Tag(0xab03d043, nullptr, DT_FLOAT, std::bit_cast<uint32_t>(-1.0f)),  // drop scale
        Tag(0x6dd28359, nullptr, DT_BOOL, 0),                            // no health bar
        Tag(0x81fc5297, nullptr, BodyAccurateHitReactionsDefType(), 0),  // the in-signal a hit on a body part raises
        Tag(0x041b8b73, nullptr, DT_FLOAT, 0),                           // aim offset x
        Tag(0xc8b18bed, nullptr, DT_FLOAT, 0),                           // aim offset y
        Tag(0x463e8c0e, nullptr, DT_FLOAT, 0),                           // aim offset z
        // The names of up to five attached entities that aimers within 10
        // units aim at instead (the nearest one to the aimer).
        Tag(0x79ff1308, nullptr, DT_STRING, 0), Tag(0x0ef8239e, nullptr, DT_STRING, 0),
        Tag(0x97f17224, nullptr, DT_STRING, 0), Tag(0xe0f642b2, nullptr, DT_STRING, 0),
        Tag(0x7e92d711, nullptr, DT_STRING, 0),
        Tag(0x2966eddc, nullptr, DT_FLOAT, 0),                           // grip steering: farthest reach
        Tag(0x4b73efeb, nullptr, DT_FLOAT, 0),                           // grip steering: highest
        Tag(0x33b8eb5e, nullptr, DT_FLOAT, 0),                           // grip steering: lowest
        Tag(0xb915fd36, nullptr, DT_FLOAT, 0),                           // grip steering: clearance
        Tag(0x34afea8e, nullptr, DT_FLOAT, std::bit_cast<uint32_t>(1.0f)),   // grip pull factor of a gripped body (its full share)
        Tag(0x2763f494, nullptr, DT_FLOAT, 0),                           // a moved destructible piece's start factor, on its parent
        Tag(0x1b6ecbcd, nullptr, DT_FLOAT, 0),                           // and its end factor
        Tag(0xf7cfca60, nullptr, DT_FLOAT, 0),                           // and the time from one to the other
        Named("audio_event_vurorgrip_on_Grip", DT_ASSET),
        Named("audio_event_vurorgrip_on_Release", DT_ASSET),
        Named("audio_event_vurorgrip_on_Move", DT_ASSET),
        Named("VurorGrip_Hand_VFX", DT_ASSET), Named("VurorGrip_Ground_VFX", DT_ASSET),
        Named("VurorGrip_Enemy_VFX", DT_ASSET), Named("VurorGrip_Hand_Locator", DT_STRING),
        Named("VurorGrip_Bubble_VFX", DT_ASSET, 0, NameCrc("ASSET_TYPE_ACTOR")),
        Tag(0xe1f55d36, nullptr, DT_BOOL, 0),                            // an AI always wants full speed
        // The data names these two by texts whose name CRCs are the keys the code reads.
        Tag(kLocomotionAttribCrc, kLocomotionAttribName, DT_ASSET, 0, NameCrc("ASSET_TYPE_LOCOMOTION")),
        Tag(kGravityExemptAttrib, kGravityExemptAttribName, DT_BOOL, 0),   // a flier that still falls after a revive
        Tag(0x6b73ac16, nullptr, DT_BOOL, 0),                            // an AI's jump prefers the high arc
        Named("executes_finisher", DT_BOOL),
        Named("finishing_move_execution_data", DT_ASSET, 0, NameCrc("ASSET_TYPE_FINISHINGMOVE")),
        Named("body_collision_damage_asset", DT_ASSET, 0, NameCrc("ASSET_TYPE_BODY_COLLISION_DAMAGE")),
        Named("character_BodyCollisionDamageWhenAnimated", DT_BOOL),
        // A character's physical body: its behaviour body type, high-quality
        // collisions for its parts, and its joint-expression file.
        Named("behavior_bodyName", DT_STRING),
        Named("behavior_bodyFlag", DT_BOOL),
        Named("JointExpressions", DT_STRING),
        // What the hit bodies bound to its bones are to the queries: projectiles
        // strike them unless the data says otherwise; navigation and line of
        // sight pass through them.
        Named("character_bodyNavigationCollision", DT_BOOL),
        Named("character_bodyProjectileCollision", DT_BOOL, 1),
        Named("character_bodyLineOfSightCollision", DT_BOOL),
        // The health a character's game component starts with and refills to.
        NamedFloat("Health", 0.0f),
        Named(kRankProfileAttribName, DT_ASSET, 0, NameCrc("ASSET_TYPE_RANKPROFILE")),   // a match player's ranks
    };
    // The player character's tuning.
    for (size_t i = 0; i < kPlayerTuningFloatCount; ++i)
        specs.push_back(NamedFloat(kPlayerTuningFloats[i].name, kPlayerTuningFloats[i].fallback));
    // The effect the player's level-up starts on it.
    specs.push_back(Named("Orsek_Levelup_VFX", DT_ASSET, 0, NameCrc("ASSET_TYPE_VISUALFX")));
    // A candidate of the player's targeting may ask to be chosen without a
    // line of sight.
    specs.push_back(Named("Ignore_Player_Targeting_Collision_Check", DT_BOOL));
    // An enemy's part in the player's census, and what a hit on it asks of
    // an automatic payoff shot (names kept in the actor data).
    specs.push_back(Tag(0x788B6749, nullptr, DT_BOOL, 0));   // it takes part in melee taunting
    specs.push_back(Tag(0x877A0ED2, nullptr, DT_FLOAT, 0));  // its taunt range
    specs.push_back(Tag(0xF0D240EC, nullptr, DT_BOOL, 0));   // a hit on it may get an automatic payoff
    specs.push_back(Tag(0x0E91F686, nullptr, DT_FLOAT, 0));  // no other living character may stand this near it
    specs.push_back(Tag(0xDFF8A090, nullptr, DT_INT, 0));    // its payoff kind
    specs.push_back(Tag(0x2FD9EA15, nullptr, DT_BOOL, 0));   // the player's cover points near it are always of the flagged type
    for (const char* name : {"Orsek_Jump_RootDriveIgnoreZ", "Orsek_VurorJump_Enable"})
        specs.push_back(Named(name, DT_BOOL));
    for (const char* name : {"Orsek_PushAtkFailure_Ability", "Orsek_GripAtkFailure_Ability", "Orsek_GenericAtkFailure_Ability"})
        specs.push_back(Named(name, DT_STRING));
    for (const char* name : {"Orsek_PushAtkFailure_Ability_Group", "Orsek_GripAtkFailure_Ability_Group",
                             "Orsek_GenericAtkFailure_Ability_Group"})
        specs.push_back(Named(name, DT_ASSET, 0, NameCrc("ASSET_TYPE_ABILITY_GROUP")));
    specs.push_back(Named("Orsek_AimedAirGlaiveAtk_Only_Dumbfire", DT_BOOL));
    specs.push_back(Named("Orsek_Emberbrand_Hilt_Actor", DT_ASSET, 0, NameCrc("ASSET_TYPE_ACTOR")));
    specs.push_back(Named("Vuror_Rank_Up_Ability", DT_ASSET, 0, NameCrc("ASSET_TYPE_ABILITY")));
    AddRankTags(specs);
    // The player's head tracking.
    specs.push_back(Named("Orsek_HeadTracking_Enabled", DT_BOOL));
    // The character's own step heights; the move set may switch them off.
    specs.push_back(NamedFloat("characterNavigation_maxStepDownHeight", -1.0f));
    specs.push_back(NamedFloat("characterNavigation_maxStepUpHeight", -1.0f));
    // What a grip target says of its lift: its weight class, whether it is
    // never classed, whether it is a focus object.
    specs.push_back(Named("weight_description", DT_INT));
    specs.push_back(Named("VurorGrip_NoLiftClass", DT_BOOL));
    specs.push_back(Named("VurorGrip_FocusObject", DT_INT));
    // Whether an AI character grips objects itself (its actor then gets a grip component).
    specs.push_back(Named("VurorGrip_CanGrip", DT_BOOL));
    // The chore and block a grapple partner names for the player's half.
    for (const char* name : {"GrappleGround_PlayerChore", "GrappleGround_PlayerBlock", "GrappleLauncher_PlayerChore",
                             "GrappleLauncher_PlayerBlock", "GrappleGround_HitReact_PlayerChore",
                             "GrappleGround_HitReact_PlayerBlock"})
        specs.push_back(Named(name, DT_STRING));
    specs.push_back(Tag(0x1E629CF6, nullptr, DT_FLOAT, std::bit_cast<uint32_t>(-1.0f)));   // a thrown Ren's own mass scale
    specs.push_back(Tag(0x79CD3E21, nullptr, DT_FLOAT, std::bit_cast<uint32_t>(1.0f)));    // the fall watch's time
    specs.push_back(Tag(0xFD5FBAE3, nullptr, DT_FLOAT, std::bit_cast<uint32_t>(10.0f)));   // the fall watch's height
    specs.push_back(Tag(0x0CB8FDE6, nullptr, DT_FLOAT, 0));                                 // behaviour time limits
    specs.push_back(Tag(0x49B99D23, nullptr, DT_FLOAT, 0));
    // The glaive lock: the fighters' tuning, reach and rank, an AI's pressure and
    // cool-downs; and what a gripper allows of an escape by button mash.
    for (uint32_t crc : {0x79D670E3u, 0x509B9A93u, 0x0F193771u, 0x017E2565u, 0xEB26D65Du, 0x7B55C6B7u, 0x722299BFu,
                         0x9FB03617u, 0xDD24959Du, 0xAC98EC95u, 0xBEB7012Eu, 0xA1698448u, 0xD4D3E3DEu, 0x18E9F6F8u,
                         0x2A952FB9u, 0xEA840102u, 0x219322D0u, 0xC622D30Cu, 0x1B538A69u, 0x8D7548FAu, 0x9E5A3658u,
                         0x4C53FE22u, 0x26AD0A75u})
        specs.push_back(Tag(crc, nullptr, DT_FLOAT, 0));
    for (uint32_t crc : {0x1F0034C4u, 0xEDD9E6DBu})
        specs.push_back(Tag(crc, nullptr, DT_INT, 0));
    for (uint32_t crc : {0xE42A4314u, 0x653F6E53u, 0x9E04C973u, 0x14B8C7D7u, 0xD4CA9D12u})
        specs.push_back(Tag(crc, nullptr, DT_BOOL, 0));
    // The vazid lock: the distances from which this character answers another's
    // window, the set of locks its own window offers, and the effect left at
    // the other side when a lock ends.
    specs.push_back(Tag(0x2C7258AE, nullptr, DT_FLOAT, 0));   // the nearest it answers from
    specs.push_back(Tag(0xBC014844, nullptr, DT_FLOAT, 0));   // the farthest it answers from
    specs.push_back(Tag(0xCC8A260F, nullptr, DT_ASSET, 0, NameCrc("ASSET_TYPE_VURORLOCK")));
    specs.push_back(Tag(0x37F1953C, nullptr, DT_ASSET, 0, NameCrc("ASSET_TYPE_VISUALFX")));
    // The player's auto blocker: its fatigue meter's threshold without the
    // held block, gain per bolt, decay a second and cap, and its send-back
    // chance; then its deflection effects: sent back and turned away, by the
    // side the bolt comes from, and each while blocking.
    for (uint32_t crc : {0x97298D7Cu, 0x32B815D0u, 0x789BB9BCu, 0xB1E33294u, 0xB768088Du})
        specs.push_back(Tag(crc, nullptr, DT_FLOAT, 0));
    for (uint32_t crc : {0xBB7EB750u, 0xFD3DB9D8u, 0xFD26205Eu, 0xBB652ED6u, 0x16D1C405u, 0x5092CA8Du})
        specs.push_back(Tag(crc, nullptr, DT_ASSET, 0, NameCrc("ASSET_TYPE_VISUALFX")));
    // Stats 0 and 1 are ability stats (0 the weakest), the others percentages (100 the plain value).
    for (int i = 0; i < kCharacterStatCount; ++i)
        specs.push_back(Tag(kCharacterStatCrcs[i], nullptr, DT_INT, DefValue(i <= 1 ? 0 : 100)));
    specs.push_back(EndOfGroup());
    return specs;
}

} // namespace

void RegisterCharacterAttribSchema()
{
    static std::vector<AttribTagSpec> specs = Specs();
    static AttribTagGroup group = AttribTags::SwitchedGroup("ATTRIB_GROUP_ACTOR_CHARACTER", "Character", "character_attribs",
                                                            {"ATTRIB_CLASS_ACTOR", "ATTRIB_CLASS_MARKER"}, specs.data());
    RegisterAttribTagGroup(&group);
}

} // namespace Morvek
