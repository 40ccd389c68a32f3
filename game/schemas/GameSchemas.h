#pragma once
// Registration routines of the game's definition schemas, called once at
// start-up by the game's registration hook before any schema file is read.

#include <cstdint>

namespace Morvek {

// The character's 44 stats, known by their attribute CRCs only.
constexpr int kCharacterStatCount = 44;
extern const uint32_t kCharacterStatCrcs[kCharacterStatCount];

// Character attributes the code reads by CRC, and the texts the data names
// them by (each text's name CRC is its key).
constexpr uint32_t kLocomotionAttribCrc = 0x1B610301;   // the locomotion definition, an asset link read unresolved
constexpr char kLocomotionAttribName[] = "locomotion_definition_epbqhkx";
constexpr uint32_t kGravityExemptAttrib = 0x6E95D181;   // false: a flier is kept off gravity after a revive
constexpr char kGravityExemptAttribName[] = "keeps_gravity_ehqfpzp";

// The grip's throw-target search, known by CRC only: a throw ability names
// its search entry by a group key and the entry's name; the entry gives the
// cone's two angles in degrees (a pair for the close cameras) and its range.
constexpr uint32_t kGripSearchGroupAttrib = 0x7dabf092;
constexpr uint32_t kGripSearchEntryAttrib = 0xf4fd52be;
constexpr uint32_t kGripSearchCloseHorizontalAttrib = 0x9d5e88db;
constexpr uint32_t kGripSearchCloseVerticalAttrib = 0x643840ed;
constexpr uint32_t kGripSearchHorizontalAttrib = 0xa80c4ad8;
constexpr uint32_t kGripSearchVerticalAttrib = 0x8352b9c5;
constexpr uint32_t kGripSearchRangeAttrib = 0x58313dd9;

void RegisterCollisionMaterialSchema();  // "CollisionMaterial": "Default" 0, the others their name CRCs
void RegisterCameraShakeSchema();
void RegisterRAnimPlenkSchema();         // the game's ten parameter-setter types and their keyword maps
void RegisterCampaignSchema();
void RegisterLocomotionSchema();        // "ASSET_TYPE_LOCOMOTION": the locomotion definitions and their contexts
void RegisterSpawnerSchema();
void RegisterMultiplayerSchema();      // the encounter cards, decks, game modes and match options
void RegisterShoeTypeSchema();           // "ShoeType": the name CRCs of the names
// The rank profile a multiplayer match applies to the player of the character.
constexpr const char* kRankProfileAttribName = "character_rank_profile";
void RegisterCharacterAttribSchema();    // the character attributes, some known only by their CRCs
void RegisterProjectileAttribSchema();   // a projectile ability's flight, hits and endings, by CRC
void RegisterRangedWeaponAttribSchema(); // the firing and projectile abilities' attributes of ranged weapons
void RegisterAIAbilitiesSchema();        // "DT_AIABILITIES" and its mind states; after the engine types
void RegisterCheckpointAttribSchema();    // whether reaching a checkpoint saves, and its respawn action
void RegisterTargetingAttribSchema();    // target priority, extended targetable range and faction
void RegisterRewardAttribSchema();        // what a pickup unlocks, runs and plays on its collector
void RegisterAIAttribSchema();           // the AI type (13 a boss) and the boss camera's switch, by CRC
void RegisterNavBlockingAttribSchema();  // "blockNavGraph" and "doNotBlockNavGraph" of resting physical Rens
void RegisterDestructionAttribSchema();  // the attributes (by CRC) of breakable actors
void RegisterMeleeWeaponAttribSchema();  // melee weapons' look, cues and volumes, and their targets' rebuff switch
void RegisterMixerPresetAttribSchema();  // "ATTRIB_GROUP_MIXER_PRESETS": a plane volume's far- and near-side presets
void RegisterAbilityAttribSchema();      // the costs, checks, area, damage and hit attributes of every ability, by CRC
void RegisterAIBehaviorAttribSchema();   // the ability attributes the AI behaviours read, mostly by CRC
void RegisterGripAbilityAttribSchema();  // the throw abilities' link to their target search and its cone and range, by CRC
void RegisterPowerAttribSchema();       // the corruption powers' attributes and the shared charge-level and linked-ability tags, by CRC
void RegisterPushPowerAttribSchema();   // the push powers' attributes and a pushed Ren's own, by CRC
void RegisterLightningAttribSchema();    // the lightning, shield and grapple powers' attributes and their targets', mostly by CRC
void RegisterFinishingMoveSchema();      // "ASSET_TYPE_FINISHINGMOVE": the staged finishing moves
void RegisterBodyCollisionDamageSchema(); // "ASSET_TYPE_BODY_COLLISION_DAMAGE": bone groups and the damage cap

} // namespace Morvek
