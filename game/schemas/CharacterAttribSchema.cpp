// The attribute tags of characters that the character and game components
// read: energy, grapple, damage and block switches, and the tags the data
// carries only by their CRCs (the 44 stats, the shield, the front test, the
// credited-object switch and the full-speed switch, the glaive lock's tuning,
// the grip escape and the vazid lock's distances, set and end effect), the locomotion definition
// and the flier's gravity switch under the names the data gives them,
// the finishing-move switches, the body-collision damage settings and the
// physical body.

#include "game/schemas/GameSchemas.h"
#include "game/schemas/AttribTagBuilders.h"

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

// The player's progression tuning: each power rank's row of multipliers
// and rank-up ability, each talent rank's value, the deflect-and-reflect
// rows, the death ability's group and the actor's rank profile. Without
// data a row changes nothing: multipliers read 1, additions 0.
void AddRankTags(std::vector<AttribTagSpec>& specs)
{
    struct Row {
        const char* prefix;
        int maxRank;
        std::vector<const char*> suffixes;
    };
    static const std::vector<std::pair<std::string, float>> floats = [] {
        const Row powers[] = {
            {"Vuror_Lightning_Rank_", 4, {"_Mana_Cost_Multiplier", "_Stun_Duration_Multiplier", "_Damage_Multiplier",
                                          "_Max_Distance_Multiplier", "_Max_Target_Multiplier",
                                          "_Max_Horizontal_Angle_Multiplier", "_Max_Vertical_Angle_Multiplier",
                                          "_Duration_Min_Multiplier"}},
            {"Vuror_Push_Rank_", 4, {"_Mana_Cost_Multiplier", "_Damage_Multiplier", "_AOE_Multiplier"}},
            {"Vuror_Corruption_Rank_", 5, {"_Infection_Area_Multiplier", "_Duration_Multiplier", "_Damage_Multiplier"}},
            {"Maelstrom_Rank_", 3, {"_AOE_Multiplier", "_Duration_Multiplier", "_Damage_Multiplier"}},
            {"Lightning_Shield_Rank_", 3, {"_Damage_Reduction_Multiplier"}},
            {"Vuror_Repulse_Rank_", 3, {"_AOE_Multiplier", "_Damage_Multiplier", "_Vuror_Min_Multiplier", "_Vuror_Max_Multiplier"}},
            {"Glaive_Throw_Rank_", 5, {"_Speed_Multiplier", "_Damage_Multiplier"}},
            {"DeflectAndReflect_Rank_", 5, {"_Bar_Size", "_Threshold", "_HitContribution", "_CooldownPerSec", "_Reflection_Pct"}},
        };
        std::vector<std::pair<std::string, float>> names;
        for (const Row& row : powers)
            for (int rank = 1; rank <= row.maxRank; ++rank)
                for (const char* suffix : row.suffixes)
                    names.push_back({row.prefix + std::to_string(rank) + suffix, 1.0f});
        // Talents whose value is itself the multiplier read 1; the others add or take away.
        for (const char* talent : {"MaxHealth", "MaxVurorEnergy", "IncreaseVurorRegen", "IncreaseHealthDrop", "ReducedDamage",
                                   "ReducedVurorEnergyCost", "GlaiveDamage", "ChanceDeflectAndReflect", "ReducedChargeTime",
                                   "ResurrectChance", "IncreaseCritical"}) {
            const std::string name = talent;
            const float plain = name == "IncreaseVurorRegen" || name == "IncreaseHealthDrop" || name == "ReducedDamage" ? 1.0f : 0.0f;
            for (int rank = 0; rank <= 5; ++rank)
                names.push_back({"Talent_" + name + "_Rank_" + std::to_string(rank), plain});
        }
        return names;
    }();
    static const std::vector<std::string> deathAbilities = [] {
        std::vector<std::string> names;
        for (int rank = 0; rank <= 5; ++rank)
            names.push_back("Talent_AOEDamageOnPlayerDeath_Rank_" + std::to_string(rank));
        return names;
    }();
    for (const auto& [name, fallback] : floats)
        specs.push_back(NamedFloat(name.c_str(), fallback));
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
        NamedFloat("Orsek_Stat_MaxEnergy", 0.0f),
        NamedFloat("Orsek_Stat_MinEnergy", 0.0f),
        NamedFloat("Orsek_Stat_NegEnergyRegenTimer", 0.0f),
        NamedFloat("Orsek_Stat_RegenHiatusTimer", 0.0f),
        NamedFloat("Orsek_Stat_EnergyRegen", 0.0f),
        NamedFloat("Orsek_Grapple_Max_Angle_Between", 0.0f),
        NamedFloat("Orsek_AirGrapple_MaxDistance", 0.0f),
        NamedFloat("Orsek_Default_SlowMotion_Scale", 1.0f),
        Named("Orsek_CanDie", DT_BOOL),
        Named("Dravn_Shield", DT_BOOL),
        Named("Play_Vuror_Block_VFX_At_Root", DT_BOOL),
        Tag(0x0a4756ab, nullptr, DT_BOOL, 0),                            // has a shield
        Tag(0x23ac6cea, nullptr, DT_BOOL, 0),                            // is a shield
        Tag(0x6d13dc1a, nullptr, DT_FLOAT, 0),                           // shield radius
        Tag(0x4cbdf26f, nullptr, DT_INT, 0),                             // collision damage credited per object
        Tag(0xbf62d706, nullptr, DT_FLOAT, 0),                           // front angle
        Tag(0xcf6a811a, nullptr, DT_BOOL, 0),                            // front reach enabled
        Tag(0xc26461ad, nullptr, DT_FLOAT, 0),                           // front reach distance
        Tag(0x24aad900, nullptr, DT_FLOAT, 0),                           // attack slot release delay
        Tag(0xa8c1a5ea, nullptr, DT_BOOL, 0),                            // blocks grapples
        Tag(0x65390e54, nullptr, DT_FLOAT, std::bit_cast<uint32_t>(1.0f)),   // lightning-shield factor
        Tag(0xab03d043, nullptr, DT_FLOAT, std::bit_cast<uint32_t>(-1.0f)),  // drop scale
        Tag(0x6dd28359, nullptr, DT_BOOL, 0),                            // no health bar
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
        NamedFloat("Orsek_GravityScale", 1.0f),
        NamedFloat("Orsek_VurorJump_MaxVelocity", 0.0f),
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
    // The player character's controller.
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, float>>{
             {"Orsek_DownwardVelocity_Max", 30.0f}, {"Orsek_StickControl_Fast_IdleMag", 0.08f},
             {"Orsek_StickControl_Fast_WalkMag", 0.4f}, {"Orsek_StickControl_Fast_JogMag", 0.6f},
             {"Orsek_StickControl_Fast_RunMag", 0.9f}, {"Orsek_GripStepTurn_AngleLimit", 0.0f},
             {"Orsek_StayFaceToMeleeTarget_Max_Angle", 180.0f}, {"Orsek_GetOutOfJail_TimeOut", 0.0f},
             {"Orsek_Targeting_Locked_MinDistToTarget", 0.0f}, {"Orsek_MoveDash_TurnSpeed", 0.0f},
             {"Orsek_TurnSpeed", 0.0f}, {"Orsek_Jump_Accel", 0.0f}, {"Orsek_Jump_Deaccel", 0.0f},
             {"Orsek_MoveDash_AutoFace_Angle", 0.0f}, {"Orsek_MoveDash_AutoFace_Timer", 0.0f},
             {"Orsek_MoveDash_Timer", 0.0f}, {"Orsek_MoveDash_Distance", 0.0f},
             {"Orsek_MoveDash_Relative_Timer", 0.0f}, {"Orsek_MoveDash_Relative_Distance", 0.0f},
             {"Orsek_VurorAirdash_Timer", 0.0f}, {"Orsek_VurorAirdash_Distance", 0.0f},
             {"Orsek_AimedAirGlaiveAtk_Timer", 0.0f}, {"Orsek_AimedAirGlaiveAtk_MaxRange", 0.0f},
             {"Orsek_AimedAirGlaiveAtk_OffsetDistFromTarget", 0.0f}, {"Orsek_AimedAirGlaiveAtk_ChargeDown_Angle", 0.0f},
             {"Orsek_AimedAirGlaiveAtk_Dumbfire_Downward_Angle", 0.0f}, {"Orsek_Stat_ResurrectChance", 0.0f},
             {"Talent_Resurrection_Delay_Time", 0.0f}, {"Orsek_PreservedCamera_Cancel_Time", 0.1f},
             {"Orsek_PreservedCamera_Cancel_Angle_Tolerance", 15.0f}})
        specs.push_back(NamedFloat(name, value));
    // Its per-frame control, movement update and react pass. The jump's turn
    // limit also bounds turning on the ground: without data the player turns
    // toward any stick direction.
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, float>>{
             {"ButtonTiming_SingleTapRegisterInterval", 0.0f}, {"ButtonTiming_EmberbrandAtkTapInterval", 0.0f},
             {"VurorPush_HoldActivationTime", 0.0f}, {"VurorLightning_HoldActivationTime", 0.0f},
             {"VurorAirDash_HoldActivationTime", 0.0f}, {"Orsek_Targeting_Locked_TimeOutDelay", 0.0f},
             {"Orsek_AirborneTimer", 0.0f}, {"Orsek_LandHardHeight", 0.0f}, {"Orsek_LandSoftHeight", 0.0f},
             {"Orsek_Jump_TurnAngleLimit", 180.0f}, {"Orsek_Jump_TurnSpeedAirborne", 0.0f},
             {"Orsek_Jump_MaxDriftSpeed", 0.0f}, {"Orsek_Jump_MaxButtonDownTime", 0.0f},
             {"Orsek_VurorJump_TurnSpeedAirborne", 0.0f}, {"Orsek_VurorJump_DriftSpeed", 0.0f},
             {"Orsek_VurorJump_MaxButtonDownTime", 0.0f}, {"Orsek_Floating_TurnSpeedAirborne", 0.0f},
             {"Orsek_Floating_MaxDriftSpeed", 0.0f}, {"Orsek_TurnSpeedAirborne", 0.0f},
             {"Orsek_Dash_Cooldown_Timer", 0.0f}})
        specs.push_back(NamedFloat(name, value));
    // Its targeting and lock-on; a candidate may ask to be chosen without a
    // line of sight.
    for (const char* name : {"Orsek_Targeting_MeleeMaxDist", "Orsek_Targeting_MeleeMaxAngle",
                             "Orsek_Targeting_MeleePriorityAngle", "Orsek_Targeting_DirectionOverrideMaxAngle",
                             "Orsek_Targeting_Locked_LOS_Broken_Timeout", "Orsek_Targeting_Airborne_Y_Change",
                             "Orsek_Targeting_MeleeGroundAtkRange", "Orsek_Targeting_Locked_HorizontalAngle",
                             "Orsek_Targeting_Locked_VerticalAngle", "Orsek_Targeting_Locked_Death_TimeOutDelay",
                             "Orsek_Targeting_Locked_CyclingDelay"})
        specs.push_back(NamedFloat(name, 0.0f));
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
    // The player's think pass, its move-set outputs and head tracking.
    for (const char* name : {"Orsek_RunningGlaiveStrike_Time_Running", "Orsek_PoisonGas_Timer",
                             "Orsek_OutOfControl_RecoveryTimer", "Orsek_CombatTimeOut", "VurorPush_CooldownTimer",
                             "VurorLightning_HoldTimeTilCharge", "Orsek_HeadTracking_LerpRate"})
        specs.push_back(NamedFloat(name, 0.0f));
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
    // Mass-scale keys: a key whose x or y is below 0 is no key.
    static const std::vector<std::string> massScaleNames = [] {   // the specs keep the texts
        std::vector<std::string> names;
        for (const char* curve : {"Push", "GripThrow"})
            for (int k = 0; k < 5; ++k)
                for (const char* axis : {"X", "Y"})
                    names.push_back(std::string("Orsek_MassScale_") + curve + "_" + std::to_string(k) + "_" + axis);
        return names;
    }();
    for (const std::string& name : massScaleNames)
        specs.push_back(NamedFloat(name.c_str(), -1.0f));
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
