// Registration of the campaign, game-preference and costume schemas, in the
// shape the schema generator gives every schema: asset types, symbol maps,
// attribute classes, then types.

#include "game/schemas/CampaignSchema.h"
#include "game/schemas/SchemaFieldBuilders.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefGeneratedSchema.h"

#include <cstddef>

namespace Morvek {

namespace {

using namespace Def;
using namespace SchemaFields;

// Describes the campaign, preference and costume records to the definition system and gives the
// game a few lookups into them. Field tables map names, defaults and offsets onto the structs,
// type maps wrap the tables, and asset entries tie the top types to their file extensions. Three
// registration functions pass null-terminated lists of these through one helper, and
// RegisterCampaignSchema runs them in turn. The field defaults also count at run time: while no
// preferences record is set, GetGamePrefs returns one built from the schema. The gem lookups
// return pointers into the campaign's own arrays, or null when nothing fits.
constexpr uint32_t kCampaignSchemaHash = 0x4C37B02E;
// Each of the three registrations has its own hash, which RegisterSchema stores in mHash; they
// must not be exchanged between the functions.
constexpr uint32_t kRequirementsSchemaHash = 0x2F81C6A9;
constexpr uint32_t kCostumeInventorySchemaHash = 0x6A0E93D5;

// The numbers are what ends up in mType. Null is a real choice with value 0, so the end of the map
// is told by its null names and not by its value.
const SymbolMap kLevelStateTypes[] = {{0, "LevelStateType_Null", "kLevelStateNull"},
                                      {1, "LevelStateType_Level", "kLevelStateLevel"},
                                      {2, "LevelStateType_UIScreen", "kLevelStateUIScreen"},
                                      {3, "LevelStateType_WrapUpUIScreen", "kLevelStateWrapUpUIScreen"},
                                      {4, "LevelStateType_FMV", "kLevelStateFMV"},
                                      {5, "LevelStateType_InGameCinematic", "kLevelStateInGameCinematic"},
                                      {6, "LevelStateType_TrainingRoom", "kLevelStateTrainingRoom"},
                                      {0, nullptr, nullptr}};


// mSaveLevel is the flag here that defaults to on, so a state has to turn it off explicitly, while
// mUsesTrainingUI has to be turned on.
DEF_MAP_FIELD gLevelStateFields[] = {
    Choice("mType", offsetof(CampaignLevelStateDef, mType), kLevelStateTypes),
    Text("mName", offsetof(CampaignLevelStateDef, mName)),
    Text("mGroupName", offsetof(CampaignLevelStateDef, mGroupName)),
    Text("mGotoState", offsetof(CampaignLevelStateDef, mGotoState)),
    Text("mScriptCommandToRun", offsetof(CampaignLevelStateDef, mScriptCommandToRun)),
    Text("mIntroFMV", offsetof(CampaignLevelStateDef, mIntroFMV)),
    Text("mOutroFMV", offsetof(CampaignLevelStateDef, mOutroFMV)),
    Flag("mUsesTrainingUI", offsetof(CampaignLevelStateDef, mUsesTrainingUI), 0),
    Flag("mSaveLevel", offsetof(CampaignLevelStateDef, mSaveLevel), 1),
    Int("mUserPresenceID", offsetof(CampaignLevelStateDef, mUserPresenceID), 0),
    DefGenEndField()};
// The size must belong to the same struct as the offsets in the field table, because these records
// lie side by side in mCampaignLevelStates and the size is the step from one to the next.
DEF_MAP gLevelState = DefGenType("DT_CAMPAIGN_LEVEL_STATE", "CampaignLevelState", sizeof(CampaignLevelStateDef), gLevelStateFields);

// Table takes two offsets, the array pointer's and its count's, and the pair must belong together:
// a count taken from another table would give this array the wrong length. The thumbnail link
// passes 0 where links such as mUnlockTableAsset name an asset type.
DEF_MAP_FIELD gStateMachineFields[] = {
    Text("mCampaignName", offsetof(CampaignStateMachineDef, mCampaignName)),
    Text("mCampaignThumbnailName", offsetof(CampaignStateMachineDef, mCampaignThumbnailName)),
    AssetLink("mCampaignThumbnailAsset", offsetof(CampaignStateMachineDef, mCampaignThumbnailAsset), 0),
    Table("mCampaignLevelStates", offsetof(CampaignStateMachineDef, mCampaignLevelStates),
          offsetof(CampaignStateMachineDef, mCampaignLevelStatesCount), DefHandle(&gLevelState)),
    DefGenEndField()};
// The middle level of the nesting: a campaign lists state machines, and each state machine lists
// level states.
DEF_MAP gStateMachine =
    DefGenType("DT_CAMPAIGN_STATE_MACHINE", "CampaignStateMachine", sizeof(CampaignStateMachineDef), gStateMachineFields);


// Both flags default to off, so a level that sets neither is registered as not playable at the
// start and not replayable. The strings are the registered field names exactly as spelt,
// mCompleatedUnlockPackage included; changing one registers a different field, and existing
// definitions would still use the former name.
DEF_MAP_FIELD gSingleplayerLevelFields[] = {
    Text("mName", offsetof(SingleplayerLevelDef, mName)),
    Flag("mStartsPlayable", offsetof(SingleplayerLevelDef, mStartsPlayable), 0),
    Flag("mReplayable", offsetof(SingleplayerLevelDef, mReplayable), 0),
    Text("mLevelCostume", offsetof(SingleplayerLevelDef, mLevelCostume)),
    Text("mNameNextLevel", offsetof(SingleplayerLevelDef, mNameNextLevel)),
    Text("mCompleatedUnlockPackage", offsetof(SingleplayerLevelDef, mCompleatedUnlockPackage)),
    Text("mAllObjectivesUnlockPackage", offsetof(SingleplayerLevelDef, mAllObjectivesUnlockPackage)),
    Int("mTotalLumicubes", offsetof(SingleplayerLevelDef, mTotalLumicubes), 0),
    Text("mAllLumicubesUnlockPackage", offsetof(SingleplayerLevelDef, mAllLumicubesUnlockPackage)),
    Int("mPointsGoal", offsetof(SingleplayerLevelDef, mPointsGoal), 0),
    Text("mPointsGoalUnlockPackage", offsetof(SingleplayerLevelDef, mPointsGoalUnlockPackage)),
    Text("mLocalizedTitle", offsetof(SingleplayerLevelDef, mLocalizedTitle)),
    Text("mLocalizedDesc", offsetof(SingleplayerLevelDef, mLocalizedDesc)),
    Int("mSortPriority", offsetof(SingleplayerLevelDef, mSortPriority), 0),
    AssetLink("mMissionThumbnailAsset", offsetof(SingleplayerLevelDef, mMissionThumbnailAsset), 0),
    Text("mMissionThumbnailName", offsetof(SingleplayerLevelDef, mMissionThumbnailName)),
    Text("mBoss", offsetof(SingleplayerLevelDef, mBoss)),
    DefGenEndField()};
DEF_MAP gSingleplayerLevel =
    DefGenType("DT_SINGLEPLAYERLEVEL", "SingleplayerLevel", sizeof(SingleplayerLevelDef), gSingleplayerLevelFields);

// Unlike a single-player level, a tutorial level is replayable by default. Standing in this table
// does not set mIsTutorial, which defaults to 0 and has to be set by the entry itself.
DEF_MAP_FIELD gTutorialLevelFields[] = {
    Text("mName", offsetof(TutorialLevelDef, mName)),
    Flag("mStartsPlayable", offsetof(TutorialLevelDef, mStartsPlayable), 0),
    Flag("mReplayable", offsetof(TutorialLevelDef, mReplayable), 1),
    Flag("mIsTutorial", offsetof(TutorialLevelDef, mIsTutorial), 0),
    Text("mLevelCostume", offsetof(TutorialLevelDef, mLevelCostume)),
    Text("mNameNextLevel", offsetof(TutorialLevelDef, mNameNextLevel)),
    Text("mCompleatedUnlockPackage", offsetof(TutorialLevelDef, mCompleatedUnlockPackage)),
    DefGenEndField()};
// A type of its own with its own struct, so a field added to SingleplayerLevelDef does not appear
// here by itself.
DEF_MAP gTutorialLevel = DefGenType("DT_TUTORIALLEVEL", "TutorialLevel", sizeof(TutorialLevelDef), gTutorialLevelFields);

DEF_MAP_FIELD gDatabankFields[] = {Text("mName", offsetof(DatabankUnlockablesDef, mName)),
                                   Text("mEnemy", offsetof(DatabankUnlockablesDef, mEnemy)), DefGenEndField()};
DEF_MAP gDatabank = DefGenType("DT_UNLOCKABLES_DATABANK", "DatabankUnlockables", sizeof(DatabankUnlockablesDef), gDatabankFields);

DEF_MAP_FIELD gConceptArtFields[] = {Text("mName", offsetof(ConceptArtUnlockablesDef, mName)), DefGenEndField()};
DEF_MAP gConceptArt =
    DefGenType("DT_UNLOCKABLES_CONCEPTART", "ConceptArtUnlockables", sizeof(ConceptArtUnlockablesDef), gConceptArtFields);

DEF_MAP_FIELD gCinematicFields[] = {Text("mName", offsetof(CinematicsUnlockablesDef, mName)),
                                    Text("mFMV", offsetof(CinematicsUnlockablesDef, mFMV)), DefGenEndField()};
// The trailer map below is built on the same struct, so a change to CinematicsUnlockablesDef has
// to be carried into both field tables.
DEF_MAP gCinematic =
    DefGenType("DT_UNLOCKABLES_CINEMATIC", "CinematicsUnlockables", sizeof(CinematicsUnlockablesDef), gCinematicFields);
// Trailers have a cinematic's fields under a type of their own.
DEF_MAP_FIELD gTrailerFields[] = {Text("mName", offsetof(CinematicsUnlockablesDef, mName)),
                                  Text("mFMV", offsetof(CinematicsUnlockablesDef, mFMV)), DefGenEndField()};
// The size is that of the cinematic struct because the trailer offsets were taken from it. The
// separate map is what gives trailers their own type name.
DEF_MAP gTrailer = DefGenType("DT_TRAILERS", "Trailers", sizeof(CinematicsUnlockablesDef), gTrailerFields);

// A slot of -1 means the gem has none: CampaignPowerGemForSlot turns negative slots away, so a gem
// left at the default cannot be found by slot. The multipliers default to 1, so a gem changes just
// the values its definition sets; a cost of 20, for instance, stays 20 x 1 = 20.
DEF_MAP_FIELD gPowerGemFields[] = {
    Text("mName", offsetof(PowerGemDef, mName)),
    Int("mUseSlot", offsetof(PowerGemDef, mUseSlot), -1),
    Flag("mInventoryDefault", offsetof(PowerGemDef, mInventoryDefault), 0),
    Real("mGlaiveDmgMult", offsetof(PowerGemDef, mGlaiveDmgMult), 1.0f),
    Real("mLightningDmgMult", offsetof(PowerGemDef, mLightningDmgMult), 1.0f),
    Real("mAutoBlockMult", offsetof(PowerGemDef, mAutoBlockMult), 1.0f),
    Real("mVurorEnergyCostMult", offsetof(PowerGemDef, mVurorEnergyCostMult), 1.0f),
    Real("mAbilityChancePct", offsetof(PowerGemDef, mAbilityChancePct), 1.0f),
    AssetLink("mAbilityGroup", offsetof(PowerGemDef, mAbilityGroup), ASSET_TYPE_ABILITY_GROUP),
    Text("mAbilityName", offsetof(PowerGemDef, mAbilityName)),
    DefGenEndField()};
// Used in two ways: as the row type of a campaign's mGlaivePowerGems, and as the definition type
// of gPowerGemAsset.
DEF_MAP gPowerGem = DefGenType("DT_POWERGEM", "PowerGem", sizeof(PowerGemDef), gPowerGemFields);

// ColorGemDefType() is called while this array is being initialised, before
// RegisterLevelStateSchema can run, so it has to give a usable handle without any registration
// having taken place. The other row types are maps declared above. The color gem and power gem
// arrays described here are the ones CampaignColorGem and CampaignPowerGemForSlot search, each
// relying on the count stored next to its pointer.
DEF_MAP_FIELD gCampaignFields[] = {
    Text("mLocalizedTitle", offsetof(PlenkCampaignDef, mLocalizedTitle)),
    Text("mLocalizedDesc", offsetof(PlenkCampaignDef, mLocalizedDesc)),
    Table("mCampaignStateMachines", offsetof(PlenkCampaignDef, mCampaignStateMachines),
         offsetof(PlenkCampaignDef, mCampaignStateMachinesCount), DefHandle(&gStateMachine)),
    AssetLink("mStartingRankProfile", offsetof(PlenkCampaignDef, mStartingRankProfile), 0),
    AssetLink("mUnlockTableAsset", offsetof(PlenkCampaignDef, mUnlockTableAsset), ASSET_TYPE_UNLOCKTABLE),
    Table("mSingleplayerLevels", offsetof(PlenkCampaignDef, mSingleplayerLevels), offsetof(PlenkCampaignDef, mSingleplayerLevelsCount),
         DefHandle(&gSingleplayerLevel)),
    Table("mDatabank", offsetof(PlenkCampaignDef, mDatabank), offsetof(PlenkCampaignDef, mDatabankCount), DefHandle(&gDatabank)),
    Table("mConceptArt", offsetof(PlenkCampaignDef, mConceptArt), offsetof(PlenkCampaignDef, mConceptArtCount),
         DefHandle(&gConceptArt)),
    Table("mCinematic", offsetof(PlenkCampaignDef, mCinematic), offsetof(PlenkCampaignDef, mCinematicCount), DefHandle(&gCinematic)),
    Table("mTrailer", offsetof(PlenkCampaignDef, mTrailer), offsetof(PlenkCampaignDef, mTrailerCount), DefHandle(&gTrailer)),
    Table("mTutorialLevels", offsetof(PlenkCampaignDef, mTutorialLevels), offsetof(PlenkCampaignDef, mTutorialLevelsCount),
         DefHandle(&gTutorialLevel)),
    Table("mGlaiveColorGems", offsetof(PlenkCampaignDef, mGlaiveColorGems), offsetof(PlenkCampaignDef, mGlaiveColorGemsCount),
         ColorGemDefType()),
    Text("mDefaultColorGem", offsetof(PlenkCampaignDef, mDefaultColorGem)),
    Table("mGlaivePowerGems", offsetof(PlenkCampaignDef, mGlaivePowerGems), offsetof(PlenkCampaignDef, mGlaivePowerGemsCount),
         DefHandle(&gPowerGem)),
    Text("mDefaultPowerGem", offsetof(PlenkCampaignDef, mDefaultPowerGem)),
    DefGenEndField()};
// Passes the asset type's code, the same constant that opens gCampaignAsset and that
// mDefaultCampaign in the preferences links to.
DEF_MAP gCampaign = DefGenType("DT_PLENK_CAMPAIGN", "PlenkCampaign", sizeof(PlenkCampaignDef), gCampaignFields,
                               ASSET_TYPE_PLENK_CAMPAIGN);

// The requirement kinds of achievements: value, short name, flag name.
const SymbolMap kRequirementTypes[] = {
    {0, "None", "EREQUIREMENTTYPES_NONE"},
    {1, "Automatons", "EREQUIREMENTTYPES_AUTOMATONS"},
    {2, "Dominions", "EREQUIREMENTTYPES_DOMINIONS"},
    {3, "Velkfighters", "EREQUIREMENTTYPES_VELKFIGHTERS"},
    {4, "Morricks", "EREQUIREMENTTYPES_MORRICKS"},
    {5, "Gorvaths", "EREQUIREMENTTYPES_GORVATHS"},
    {6, "Grahls", "EREQUIREMENTTYPES_GRAHLS"},
    {7, "Strakkel", "EREQUIREMENTTYPES_STRAKKEL"},
    {8, "Kestrines", "EREQUIREMENTTYPES_KESTRINES"},
    {9, "ExplodableObjects", "EREQUIREMENTTYPES_EXPLODABLEOBJECTS"},
    {10, "Vuror_None", "EREQUIREMENTTYPES_VUROR_NONE"},
    {11, "Glaive", "EREQUIREMENTTYPES_GLAIVE"},
    {12, "Glaive Throw", "EREQUIREMENTTYPES_GLAIVE_THROW"},
    {13, "Push", "EREQUIREMENTTYPES_PUSH"},
    {14, "Lightning", "EREQUIREMENTTYPES_LIGHTNING"},
    {15, "Grip", "EREQUIREMENTTYPES_GRIP"},
    {16, "Repulse", "EREQUIREMENTTYPES_REPULSE"},
    {17, "Storm", "EREQUIREMENTTYPES_STORM"},
    {18, "Corrupt", "EREQUIREMENTTYPES_CORRUPT"},
    {19, "Maelstrom", "EREQUIREMENTTYPES_MAELSTROM"},
    {20, "Lightning Shield", "EREQUIREMENTTYPES_LIGHTNING_SHIELD"},
    {21, "Grapple", "EREQUIREMENTTYPES_GRAPPLE"},
    {22, "Juggle", "EREQUIREMENTTYPES_JUGGLE"},
    {0, nullptr, nullptr}};

// These values are read through Flags and not Choice, so one field can hold several of them
// combined. Each entry repeats one string as both of its names. The same map serves the costumes
// of the preferences and those of the catalog.
const SymbolMap kCostumeInventoryUsageFlags[] = {{kCostumeInventoryNone, "CostumeInventoryNone", "CostumeInventoryNone"},
                                                 {kCostumeInventorySingleplayer, "CostumeInventorySingleplayer", "CostumeInventorySingleplayer"},
                                                 {kCostumeInventoryMultiplayer, "CostumeInventoryMultiplayer", "CostumeInventoryMultiplayer"},
                                                 {0, nullptr, nullptr}};


// mRequirementType is stored as a number from kRequirementTypes and defaults to None. Renumbering
// that map would change the meaning of numbers already stored, so new kinds are best added at its
// end, before the null entry.
DEF_MAP_FIELD gAchievementFields[] = {
    Text("mName", offsetof(AchievementUnlockablesDef, mName)),
    Text("mHashName", offsetof(AchievementUnlockablesDef, mHashName)),
    Text("mAchievementType", offsetof(AchievementUnlockablesDef, mAchievementType)),
    Real("mRequirementAmount", offsetof(AchievementUnlockablesDef, mRequirementAmount), 0.0f),
    Choice("mRequirementType", offsetof(AchievementUnlockablesDef, mRequirementType), kRequirementTypes),
    Text("mLocalizedTitle", offsetof(AchievementUnlockablesDef, mLocalizedTitle)),
    Text("mLocalizedDesc", offsetof(AchievementUnlockablesDef, mLocalizedDesc)),
    DefGenEndField()};
DEF_MAP gAchievement = DefGenType("DT_UNLOCKABLE_ACHIEVEMENTS", "AchievementUnlockables", sizeof(AchievementUnlockablesDef),
                                  gAchievementFields);

DEF_MAP_FIELD gVurorPointsFields[] = {
    Text("mName", offsetof(VurorPointsDef, mName)),
    Real("mVurorPoints", offsetof(VurorPointsDef, mVurorPoints), 0.0f),
    Text("mLocalizedTitle", offsetof(VurorPointsDef, mLocalizedTitle)),
    Text("mLocalizedDesc", offsetof(VurorPointsDef, mLocalizedDesc)),
    DefGenEndField()};
DEF_MAP gVurorPoints = DefGenType("DT_VURORPOINTS_CATEGORY", "VurorPoints", sizeof(VurorPointsDef), gVurorPointsFields);

// The two flag fields share a map but are separate values, and nothing in the schema makes the
// default inventories a subset of the allowed ones. As with power gems, the slot defaults to -1
// and not to 0, which keeps an unset slot apart from slot 0.
DEF_MAP_FIELD gCostumeFields[] = {
    Text("mName", offsetof(CostumeDef, mName)),
    Flags("mAllowedInventory", offsetof(CostumeDef, mAllowedInventory), kCostumeInventoryUsageFlags),
    Flags("mInventoryDefault", offsetof(CostumeDef, mInventoryDefault), kCostumeInventoryUsageFlags),
    Int("mUseCostumeInventorySlot", offsetof(CostumeDef, mUseCostumeInventorySlot), -1),
    DefGenEndField()};
// This row type is used by gPrefs but registered by RegisterCostumeInventorySchema, together with
// the flag map its fields use.
DEF_MAP gCostume = DefGenType("DT_COSTUME", "Costume", sizeof(CostumeDef), gCostumeFields);

// The color's default is handed over by address, as four floats do not fit the single value the
// scalar defaults use. It therefore needs static storage, which a namespace-scope constant has.
const DefSchemaVector kTargetingLightColor = {0.2f, 0.125f, 0.25f, 0.0f};

// A default here acts twice: for a field that a definition leaves out, and in the record
// GetGamePrefs builds when none is loaded. Taken as plain factors, the damage input defaults turn
// 10 points into 5, 10, 15 and 30 from easy to very hard, and the output defaults into 15, 10, 5
// and 5. Some defaults form ordered groups that an edit should keep in order: the grip focus times
// 0.5, 1.0 and 1.5, the stick tap magnitudes 0.45 and 0.95, and the light radii 1 and 3.
DEF_MAP_FIELD gPrefsFields[] = {
    AssetLink("mDefaultCampaign", offsetof(PlenkPrefsDef, mDefaultCampaign), ASSET_TYPE_PLENK_CAMPAIGN),
    Real("mfAutoTargetDistInfluence", offsetof(PlenkPrefsDef, mfAutoTargetDistInfluence), 1.0f),
    Real("mfAutoTargetAngleInfluence", offsetof(PlenkPrefsDef, mfAutoTargetAngleInfluence), 1.0f),
    Real("mfAutoTargetPriorityInfluence", offsetof(PlenkPrefsDef, mfAutoTargetPriorityInfluence), 1.0f),
    Real("mfAutoTargetPriorityFriendWeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityFriendWeightOffset), 0.0f),
    Real("mfAutoTargetPriorityPlayerWeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityPlayerWeightOffset), 0.0f),
    Real("mfAutoTargetPriorityEnemyWeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityEnemyWeightOffset), 0.0f),
    Real("mfAutoTargetPriorityMultiplayerWeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityMultiplayerWeightOffset), 0.0f),
    Real("mfAutoTargetPriorityPropLowWeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityPropLowWeightOffset), 0.0f),
    Real("mfAutoTargetPriorityPropMedWeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityPropMedWeightOffset), 0.0f),
    Real("mfAutoTargetPriorityPropHighWeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityPropHighWeightOffset), 0.0f),
    Real("mfAutoTargetPriorityDMMWeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityDMMWeightOffset), 0.0f),
    Real("mfAutoTargetPriorityBossWeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityBossWeightOffset), 0.0f),
    Real("mfAutoTargetPriorityTitanWeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityTitanWeightOffset), 0.0f),
    Real("mfAutoTargetPriorityVelkfighterWeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityVelkfighterWeightOffset), 0.0f),
    Real("mfAutoTargetPriorityCriticalPathObjectWeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityCriticalPathObjectWeightOffset), -1.0f),
    Real("mfAutoTargetPriorityAux0WeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityAux0WeightOffset), 1.0f),
    Real("mfAutoTargetPriorityAux1WeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityAux1WeightOffset), 1.0f),
    Real("mfAutoTargetPriorityAux2WeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityAux2WeightOffset), 1.0f),
    Real("mfTargetPriorityFriendWeight", offsetof(PlenkPrefsDef, mfTargetPriorityFriendWeight), 1.0f),
    Real("mfTargetPriorityPlayerWeight", offsetof(PlenkPrefsDef, mfTargetPriorityPlayerWeight), 1.0f),
    Real("mfTargetPriorityEnemyWeight", offsetof(PlenkPrefsDef, mfTargetPriorityEnemyWeight), 1.0f),
    Real("mfTargetPriorityMultiplayerWeight", offsetof(PlenkPrefsDef, mfTargetPriorityMultiplayerWeight), 1.0f),
    Real("mfTargetPriorityPropLowWeight", offsetof(PlenkPrefsDef, mfTargetPriorityPropLowWeight), 1.0f),
    Real("mfTargetPriorityPropMedWeight", offsetof(PlenkPrefsDef, mfTargetPriorityPropMedWeight), 1.0f),
    Real("mfTargetPriorityPropHighWeight", offsetof(PlenkPrefsDef, mfTargetPriorityPropHighWeight), 1.0f),
    Real("mfTargetPriorityDMMWeight", offsetof(PlenkPrefsDef, mfTargetPriorityDMMWeight), 1.0f),
    Real("mfTargetPriorityBoss", offsetof(PlenkPrefsDef, mfTargetPriorityBoss), 1.0f),
    Real("mfTargetPriorityTitanWeight", offsetof(PlenkPrefsDef, mfTargetPriorityTitanWeight), 1.0f),
    Real("mfTargetPriorityVelkfighterWeight", offsetof(PlenkPrefsDef, mfTargetPriorityVelkfighterWeight), 1.0f),
    Real("mfTargetPriorityCriticalPathObjectWeight", offsetof(PlenkPrefsDef, mfTargetPriorityCriticalPathObjectWeight), 1.0f),
    Real("mfTargetPriorityAux0Weight", offsetof(PlenkPrefsDef, mfTargetPriorityAux0Weight), 1.0f),
    Real("mfTargetPriorityAux1Weight", offsetof(PlenkPrefsDef, mfTargetPriorityAux1Weight), 1.0f),
    Real("mfTargetPriorityAux2Weight", offsetof(PlenkPrefsDef, mfTargetPriorityAux2Weight), 1.0f),
    Real("mfGripTranslateDeadZone", offsetof(PlenkPrefsDef, mfGripTranslateDeadZone), 0.5f),
    Real("mfGripFocusLowTime", offsetof(PlenkPrefsDef, mfGripFocusLowTime), 0.5f),
    Real("mfGripFocusMedTime", offsetof(PlenkPrefsDef, mfGripFocusMedTime), 1.0f),
    Real("mfGripFocusHighTime", offsetof(PlenkPrefsDef, mfGripFocusHighTime), 1.5f),
    Real("mfCameraRigFovCorrectionScale", offsetof(PlenkPrefsDef, mfCameraRigFovCorrectionScale), 0.56667f),
    Real("mfStickTapTimeOut", offsetof(PlenkPrefsDef, mfStickTapTimeOut), 0.2f),
    Real("mfStickTapMagMinThreshold", offsetof(PlenkPrefsDef, mfStickTapMagMinThreshold), 0.45f),
    Real("mfStickTapMagMaxThreshold", offsetof(PlenkPrefsDef, mfStickTapMagMaxThreshold), 0.95f),
    Real("mfStickTapAngleThreshold", offsetof(PlenkPrefsDef, mfStickTapAngleThreshold), 30.0f),
    DefGenField("mTargetingLightColor", DT_RGBA, offsetof(PlenkPrefsDef, mTargetingLightColor), DefPtrValue(&kTargetingLightColor)),
    Real("mTargetingLightIntensity", offsetof(PlenkPrefsDef, mTargetingLightIntensity), 0.5f),
    Real("mTargetingLightInnerRadius", offsetof(PlenkPrefsDef, mTargetingLightInnerRadius), 1.0f),
    Real("mTargetingLightOuterRadius", offsetof(PlenkPrefsDef, mTargetingLightOuterRadius), 3.0f),
    Real("mTargetingLightAmbientFalloff", offsetof(PlenkPrefsDef, mTargetingLightAmbientFalloff), 0.8f),
    Real("mfRampInTime", offsetof(PlenkPrefsDef, mfRampInTime), 0.1f),
    Real("mfPeakIntensity", offsetof(PlenkPrefsDef, mfPeakIntensity), 40.0f),
    Real("mfRampDownTime", offsetof(PlenkPrefsDef, mfRampDownTime), 0.4f),
    Real("mfTargetIntensity", offsetof(PlenkPrefsDef, mfTargetIntensity), 0.7f),
    Real("mfPulseRate", offsetof(PlenkPrefsDef, mfPulseRate), 20.0f),
    Real("mfPulseIntensityMag", offsetof(PlenkPrefsDef, mfPulseIntensityMag), 0.4f),
    Real("mEasyModeDmgInputMult", offsetof(PlenkPrefsDef, mEasyModeDmgInputMult), 0.5f),
    Real("mEasyModeDmgOutputMult", offsetof(PlenkPrefsDef, mEasyModeDmgOutputMult), 1.5f),
    Real("mNormalModeDmgInputMult", offsetof(PlenkPrefsDef, mNormalModeDmgInputMult), 1.0f),
    Real("mNormalModeDmgOutputMult", offsetof(PlenkPrefsDef, mNormalModeDmgOutputMult), 1.0f),
    Real("mHardModeDmgInputMult", offsetof(PlenkPrefsDef, mHardModeDmgInputMult), 1.5f),
    Real("mHardModeDmgOutputMult", offsetof(PlenkPrefsDef, mHardModeDmgOutputMult), 0.5f),
    Real("mVeryHardModeDmgInputMult", offsetof(PlenkPrefsDef, mVeryHardModeDmgInputMult), 3.0f),
    Real("mVeryHardModeDmgOutputMult", offsetof(PlenkPrefsDef, mVeryHardModeDmgOutputMult), 0.5f),
    Real("mEasyModeHealEffectPlayerAlliesMult", offsetof(PlenkPrefsDef, mEasyModeHealEffectPlayerAlliesMult), 1.0f),
    Real("mEasyModeHealEffectPlayerEnemiesMult", offsetof(PlenkPrefsDef, mEasyModeHealEffectPlayerEnemiesMult), 1.0f),
    Real("mNormalModeHealEffectPlayerAlliesMult", offsetof(PlenkPrefsDef, mNormalModeHealEffectPlayerAlliesMult), 1.0f),
    Real("mNormalModeHealEffectPlayerEnemiesMult", offsetof(PlenkPrefsDef, mNormalModeHealEffectPlayerEnemiesMult), 1.0f),
    Real("mHardModeHealEffectPlayerAlliesMult", offsetof(PlenkPrefsDef, mHardModeHealEffectPlayerAlliesMult), 1.0f),
    Real("mHardModeHealEffectPlayerEnemiesMult", offsetof(PlenkPrefsDef, mHardModeHealEffectPlayerEnemiesMult), 1.0f),
    Real("mVeryHardModeHealEffectPlayerAlliesMult", offsetof(PlenkPrefsDef, mVeryHardModeHealEffectPlayerAlliesMult), 1.0f),
    Real("mVeryHardModeHealEffectPlayerEnemiesMult", offsetof(PlenkPrefsDef, mVeryHardModeHealEffectPlayerEnemiesMult), 1.0f),
    Table("mAchievements", offsetof(PlenkPrefsDef, mAchievements), offsetof(PlenkPrefsDef, mAchievementsCount), DefHandle(&gAchievement)),
    Table("mVurorPointsCategory", offsetof(PlenkPrefsDef, mVurorPointsCategory), offsetof(PlenkPrefsDef, mVurorPointsCategoryCount),
          DefHandle(&gVurorPoints)),
    Table("mCostumes", offsetof(PlenkPrefsDef, mCostumes), offsetof(PlenkPrefsDef, mCostumesCount), DefHandle(&gCostume)),
    Text("mDefaultCostume", offsetof(PlenkPrefsDef, mDefaultCostume)),
    Real("mHateDecayLifetime", offsetof(PlenkPrefsDef, mHateDecayLifetime), 5.0f),
    Real("mHateToDamageRatio", offsetof(PlenkPrefsDef, mHateToDamageRatio), 1.0f),
    Real("mfSameTargetHateBias", offsetof(PlenkPrefsDef, mfSameTargetHateBias), 50.0f),
    DefGenEndField()};
// Besides being registered, this map is the template from which GetGamePrefs builds its fallback
// record.
DEF_MAP gPrefs = DefGenType("DT_PLENK_PREFS", "PlenkPrefs", sizeof(PlenkPrefsDef), gPrefsFields, ASSET_TYPE_PLENK_PREFS);

// Unlike gCostumeFields, a catalog entry has a localized title and description but no inventory
// slot. The two tables are kept apart, so a field meant for both has to be added twice.
DEF_MAP_FIELD gCatalogEntryFields[] = {
    Text("mName", offsetof(CostumeCatalogEntryDef, mName)),
    Text("mLocalizedTitle", offsetof(CostumeCatalogEntryDef, mLocalizedTitle)),
    Text("mLocalizedDesc", offsetof(CostumeCatalogEntryDef, mLocalizedDesc)),
    Flags("mAllowedInventory", offsetof(CostumeCatalogEntryDef, mAllowedInventory), kCostumeInventoryUsageFlags),
    Flags("mInventoryDefault", offsetof(CostumeCatalogEntryDef, mInventoryDefault), kCostumeInventoryUsageFlags),
    DefGenEndField()};
DEF_MAP gCatalogEntry =
    DefGenType("DT_COSTUME_CATALOG_ENTRY", "CostumeCatalogEntry", sizeof(CostumeCatalogEntryDef), gCatalogEntryFields);

// The catalog is a single list, so its struct needs no more than a pointer and a count.
DEF_MAP_FIELD gCatalogFields[] = {
    Table("mCostumes", offsetof(CostumeCatalogDef, mCostumes), offsetof(CostumeCatalogDef, mCostumesCount), DefHandle(&gCatalogEntry)),
    DefGenEndField()};
// ASSET_TYPE_COSTUME_CATALOG has to match the code in gCatalogAsset, which points back at this
// map.
DEF_MAP gCatalog = DefGenType("DT_COSTUME_CATALOG", "CostumeCatalog", sizeof(CostumeCatalogDef), gCatalogFields,
                              ASSET_TYPE_COSTUME_CATALOG);

// Each value other than 0 is a single bit, so they can be combined: single-player and hidden
// together are 1 + 4 = 5. A further flag would have to take 8, as 3 already means single-player
// with multiplayer.
const SymbolMap kDatabankInventoryUsageFlags[] = {{0, "DatabankInventoryNone", "DatabankInventoryNone"},
                                                  {1, "DatabankInventorySingleplayer", "DatabankInventorySingleplayer"},
                                                  {2, "DatabankInventoryMultiplayer", "DatabankInventoryMultiplayer"},
                                                  {4, "DatabankInventoryHidden", "DatabankInventoryHidden"},
                                                  {0, nullptr, nullptr}};

DEF_ASSET gPowerGemAsset = {ASSET_TYPE_POWERGEM, "ASSET_TYPE_POWERGEM", "PowerGem", 2, ".powergem.xml",
                            nullptr, DefHandle(&gPowerGem), nullptr, nullptr, -1, 0, 0, 0};
DEF_ASSET gCampaignAsset = {ASSET_TYPE_PLENK_CAMPAIGN, "ASSET_TYPE_PLENK_CAMPAIGN", "PlenkCampaign", 3, ".plenkcampaign.xml",
                            nullptr, DefHandle(&gCampaign), nullptr, nullptr, -1, 0, 0, 0};
// The handle leads to gPrefs, so a preferences asset has the same layout as the record
// GetGamePrefs builds from the defaults.
DEF_ASSET gPrefsAsset = {ASSET_TYPE_PLENK_PREFS, "ASSET_TYPE_PLENK_PREFS", "PlenkPrefs", 0, ".plenkprefs.xml", nullptr,
                         DefHandle(&gPrefs), nullptr, nullptr, -1, 0, 0, 0};
DEF_ASSET gCatalogAsset = {ASSET_TYPE_COSTUME_CATALOG, "ASSET_TYPE_COSTUME_CATALOG", "CostumeCatalog", 3, ".costumecat.xml",
                           nullptr, DefHandle(&gCatalog), nullptr, nullptr, -1, 0, 0, 0};

// The shared last step of the three registrations. The lists have to end in a null entry, as no
// lengths are passed, and must stay alive after the call, which is why the callers make them
// static. A null for classes is accepted here and passed on as it is; the costume schema does so.
void RegisterSchema(uint32_t hash, DEF_ASSET* const* assets, const DefSchemaSymbols* symbols, AttribTagClass* const* classes,
                    DEF_MAP* const* types)
{
    // A local descriptor is enough, since it holds nothing but the hash and pointers to the
    // callers' static lists.
    DefGeneratedSchema schema;
    schema.mHash = hash;
    schema.mAssets = assets;
    schema.mSymbols = symbols;
    schema.mClasses = classes;
    schema.mTypes = types;
    RegisterGeneratedSchema(schema);
}

} // namespace

namespace {
// Null until SetLoadedGamePrefs is given a record. It is a borrowed pointer: nothing here frees or
// copies what it refers to.
const PlenkPrefsDef* gLoadedPrefs = nullptr;
}

// Returns the loaded preferences, or else a record of schema defaults. The answer can change
// between calls, so callers that keep the pointer go on reading the former record after
// SetLoadedGamePrefs; asking again each time avoids that. The result belongs to this code or to
// whoever loaded it, and is not the caller's to free.
const PlenkPrefsDef* GetGamePrefs()
{
    // Checked before the static below, so the fallback is not built while a loaded record is
    // present; it is made on the first call that finds none.
    if (gLoadedPrefs)
        return gLoadedPrefs;
    // Made once from the schema's own record, so it holds exactly the schema's defaults.
    static const PlenkPrefsDef* const defaults = static_cast<PlenkPrefsDef*>(DefinitionNewBlock(DefHandle(&gPrefs), false));
    // The same block is returned on every later fallback, even after a loaded record has come and
    // gone, and it is kept until the program ends.
    return defaults;
}

// Stores the pointer without copying, so the record must stay alive until another one, or null, is
// set. Whoever unloads the preferences has to pass null first; GetGamePrefs then goes back to the
// defaults.
void SetLoadedGamePrefs(const PlenkPrefsDef* prefs) { gLoadedPrefs = prefs; }

// Looks a color gem up by its position in the campaign's array, whereas power gems are looked up
// by the slot they declare.
const ColorGemDef* CampaignColorGem(const PlenkCampaignDef* campaign, int32_t index)
{
    // The campaign is tested before its members are read. The sign is tested before the cast,
    // since uint32_t(-1) is 4294967295 and the rejection of negatives should not hang on the
    // count. With 3 gems, indexes 0 to 2 pass, while 3 and -1 give null.
    if (!campaign || !campaign->mGlaiveColorGems || index < 0 || uint32_t(index) >= campaign->mGlaiveColorGemsCount)
        return nullptr;
    // Points into the campaign's own array, so it is valid for as long as the campaign definition
    // stays loaded.
    return &campaign->mGlaiveColorGems[index];
}

// Searches the power gems for the one that declares the given slot; its position in the array
// plays no part. Null stands for no campaign, no gems, a negative slot or no match alike, so a
// caller cannot tell these apart.
const PowerGemDef* CampaignPowerGemForSlot(const PlenkCampaignDef* campaign, int32_t useSlot)
{
    // The guards sit in the loop condition, so bad input means no pass at all. Without the test
    // for useSlot >= 0, asking for -1 would return the first gem that has no slot. With slots {-1,
    // 2, 2}, asking for 2 gives the gem at index 1, as the first of two equal slots wins, and
    // asking for -1 gives null.
    for (uint32_t i = 0; useSlot >= 0 && campaign && campaign->mGlaivePowerGems && i < campaign->mGlaivePowerGemsCount; ++i)
        if (campaign->mGlaivePowerGems[i].mUseSlot == useSlot)
            return &campaign->mGlaivePowerGems[i];
    // Reached both when the search found nothing and when the guards kept it from starting.
    return nullptr;
}

// Registers the campaign with everything nested in it, and the power gem as an asset type of its
// own.
void RegisterLevelStateSchema()
{
    // The lists are static because RegisterSchema passes on their addresses and not their
    // contents; as plain locals they would be gone once this function returns.
    static DEF_ASSET* const assets[] = {&gPowerGemAsset, &gCampaignAsset, nullptr};
    // Gives each map the name it is registered under. The mType field does not depend on that
    // name, as it was handed kLevelStateTypes directly.
    static const DefSchemaSymbols symbols[] = {{"LevelStateType", kLevelStateTypes},
                                               {"DatabankInventoryUsageFlags", kDatabankInventoryUsageFlags},
                                               {nullptr, nullptr}};
    // The CRC and the string beside it must be the same name, since tag groups refer to a class by
    // the CRC of its name, as SwitchedGroup does.
    static AttribTagClass powerGem = {NameCrc("ATTRIB_CLASS_POWERGEM"), "ATTRIB_CLASS_POWERGEM", "PowerGem"};
    static AttribTagClass campaign = {NameCrc("ATTRIB_CLASS_PLENK_CAMPAIGN"), "ATTRIB_CLASS_PLENK_CAMPAIGN", "PlenkCampaign"};
    static AttribTagClass* const classes[] = {&powerGem, &campaign, nullptr};
    // Row types come before the types that list them: level states before state machines, and all
    // of them before gCampaign at the end. The color gem type is missing on purpose from this
    // list, as its handle comes from ColorGemDefType() and its map is not defined here. A new row
    // type belongs before gCampaign.
    static DEF_MAP* const types[] = {&gLevelState, &gStateMachine, &gSingleplayerLevel, &gTutorialLevel, &gDatabank,
                                     &gConceptArt, &gCinematic, &gTrailer, &gPowerGem, &gCampaign, nullptr};
    RegisterSchema(kCampaignSchemaHash, assets, symbols, classes, types);
}

// Registers the preferences with two of their row types and the map of achievement requirement
// kinds.
void RegisterRequirementsSchema()
{
    static DEF_ASSET* const assets[] = {&gPrefsAsset, nullptr};
    static const DefSchemaSymbols symbols[] = {{"eRequirementTypes", kRequirementTypes}, {nullptr, nullptr}};
    static AttribTagClass prefs = {NameCrc("ATTRIB_CLASS_PLENK_PREFS"), "ATTRIB_CLASS_PLENK_PREFS", "PlenkPrefs"};
    static AttribTagClass* const classes[] = {&prefs, nullptr};
    // gPrefs also lists costumes, but gCostume is registered by RegisterCostumeInventorySchema.
    // The field holds that map's address, so the type can be named here before its registration;
    // both functions still have to run for the preferences to be fully described.
    static DEF_MAP* const types[] = {&gAchievement, &gVurorPoints, &gPrefs, nullptr};
    RegisterSchema(kRequirementsSchemaHash, assets, symbols, classes, types);
}

// Registers the costume row of the preferences as well as the catalog, since both use the
// inventory flags named here.
void RegisterCostumeInventorySchema()
{
    static DEF_ASSET* const assets[] = {&gCatalogAsset, nullptr};
    static const DefSchemaSymbols symbols[] = {{"CostumeInventoryUsageFlags", kCostumeInventoryUsageFlags}, {nullptr, nullptr}};
    // gCostume stands beside the catalog types although the catalog does not list it; its owner is
    // gPrefs. gCatalogEntry comes before gCatalog, which does list it.
    static DEF_MAP* const types[] = {&gCostume, &gCatalogEntry, &gCatalog, nullptr};
    // The null is the class list: unlike the campaign and the preferences, a costume catalog gets
    // no attribute class, so there is no class here for a tag group to name.
    RegisterSchema(kCostumeInventorySchemaHash, assets, symbols, nullptr, types);
}

// The entry point for all three schemas. They refer to each other, the preferences linking to the
// campaign's asset type and listing gCostume rows, so they are registered together and definitions
// should be loaded after this has returned.
void RegisterCampaignSchema()
{
    RegisterLevelStateSchema();
    RegisterRequirementsSchema();
    RegisterCostumeInventorySchema();
}

} // namespace Morvek
