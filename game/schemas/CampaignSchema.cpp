// Registration of the campaign, game-preference and costume schemas, in the
// shape the schema generator gives every schema: asset types, symbol maps,
// attribute classes, then types.

#include "game/schemas/CampaignSchema.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefGeneratedSchema.h"

#include <cstddef>

namespace Morvek {

namespace {

using namespace Def;

constexpr uint32_t kCampaignSchemaHash = 0x4C37B02E;
constexpr uint32_t kRequirementsSchemaHash = 0x2F81C6A9;
constexpr uint32_t kCostumeInventorySchemaHash = 0x6A0E93D5;

const SymbolMap kLevelStateTypes[] = {{0, "LevelStateType_Null", "kLevelStateNull"},
                                      {1, "LevelStateType_Level", "kLevelStateLevel"},
                                      {2, "LevelStateType_UIScreen", "kLevelStateUIScreen"},
                                      {3, "LevelStateType_WrapUpUIScreen", "kLevelStateWrapUpUIScreen"},
                                      {4, "LevelStateType_FMV", "kLevelStateFMV"},
                                      {5, "LevelStateType_InGameCinematic", "kLevelStateInGameCinematic"},
                                      {6, "LevelStateType_TrainingRoom", "kLevelStateTrainingRoom"},
                                      {0, nullptr, nullptr}};

DefValue Text(const char* text) { return DefPtrValue(text); }

DEF_MAP_FIELD gLevelStateFields[] = {
    DefGenField("mType", DT_INT, offsetof(CampaignLevelStateDef, mType), 0, DEF_FIELD_ENUM, reinterpret_cast<uintptr_t>(kLevelStateTypes)),
    DefGenField("mName", DT_STRING, offsetof(CampaignLevelStateDef, mName), Text(kDefEmptyString)),
    DefGenField("mGroupName", DT_STRING, offsetof(CampaignLevelStateDef, mGroupName), Text(kDefEmptyString)),
    DefGenField("mGotoState", DT_STRING, offsetof(CampaignLevelStateDef, mGotoState), Text(kDefEmptyString)),
    DefGenField("mScriptCommandToRun", DT_STRING, offsetof(CampaignLevelStateDef, mScriptCommandToRun), Text(kDefEmptyString)),
    DefGenField("mIntroFMV", DT_STRING, offsetof(CampaignLevelStateDef, mIntroFMV), Text(kDefEmptyString)),
    DefGenField("mOutroFMV", DT_STRING, offsetof(CampaignLevelStateDef, mOutroFMV), Text(kDefEmptyString)),
    DefGenField("mUsesTrainingUI", DT_BOOL, offsetof(CampaignLevelStateDef, mUsesTrainingUI)),
    DefGenField("mSaveLevel", DT_BOOL, offsetof(CampaignLevelStateDef, mSaveLevel), 1),
    DefGenField("mUserPresenceID", DT_INT, offsetof(CampaignLevelStateDef, mUserPresenceID)),
    DefGenEndField()};
DEF_MAP gLevelState = DefGenType("DT_CAMPAIGN_LEVEL_STATE", "CampaignLevelState", sizeof(CampaignLevelStateDef), gLevelStateFields);

DEF_MAP_FIELD AssetLink(const char* name, size_t offset, uint32_t assetType)
{
    DEF_MAP_FIELD f = DefGenField(name, DT_ASSET, offset);
    f.mAssetType = assetType;
    return f;
}

DEF_MAP_FIELD gStateMachineFields[] = {
    DefGenField("mCampaignName", DT_STRING, offsetof(CampaignStateMachineDef, mCampaignName), Text(kDefEmptyString)),
    DefGenField("mCampaignThumbnailName", DT_STRING, offsetof(CampaignStateMachineDef, mCampaignThumbnailName), Text(kDefEmptyString)),
    AssetLink("mCampaignThumbnailAsset", offsetof(CampaignStateMachineDef, mCampaignThumbnailAsset), 0),
    DefGenField("mCampaignLevelStates", DT_VARIABLE_ARRAY, offsetof(CampaignStateMachineDef, mCampaignLevelStates), 0, 0, 0,
                offsetof(CampaignStateMachineDef, mCampaignLevelStatesCount), DefHandle(&gLevelState)),
    DefGenEndField()};
DEF_MAP gStateMachine =
    DefGenType("DT_CAMPAIGN_STATE_MACHINE", "CampaignStateMachine", sizeof(CampaignStateMachineDef), gStateMachineFields);

DEF_MAP_FIELD Str(const char* name, size_t offset) { return DefGenField(name, DT_STRING, offset, Text(kDefEmptyString)); }
DEF_MAP_FIELD Flag(const char* name, size_t offset, int value) { return DefGenField(name, DT_BOOL, offset, value); }
DEF_MAP_FIELD Num(const char* name, size_t offset, int value) { return DefGenField(name, DT_INT, offset, DefIntValue(value)); }
DEF_MAP_FIELD Real(const char* name, size_t offset, float value) { return DefGenField(name, DT_FLOAT, offset, DefFloatValue(value)); }
DEF_MAP_FIELD List(const char* name, size_t offset, size_t countOffset, DefTypeHandle element)
{
    return DefGenField(name, DT_VARIABLE_ARRAY, offset, 0, 0, 0, countOffset, element);
}

DEF_MAP_FIELD gSingleplayerLevelFields[] = {
    Str("mName", offsetof(SingleplayerLevelDef, mName)),
    Flag("mStartsPlayable", offsetof(SingleplayerLevelDef, mStartsPlayable), 0),
    Flag("mReplayable", offsetof(SingleplayerLevelDef, mReplayable), 0),
    Str("mLevelCostume", offsetof(SingleplayerLevelDef, mLevelCostume)),
    Str("mNameNextLevel", offsetof(SingleplayerLevelDef, mNameNextLevel)),
    Str("mCompleatedUnlockPackage", offsetof(SingleplayerLevelDef, mCompleatedUnlockPackage)),
    Str("mAllObjectivesUnlockPackage", offsetof(SingleplayerLevelDef, mAllObjectivesUnlockPackage)),
    Num("mTotalLumicubes", offsetof(SingleplayerLevelDef, mTotalLumicubes), 0),
    Str("mAllLumicubesUnlockPackage", offsetof(SingleplayerLevelDef, mAllLumicubesUnlockPackage)),
    Num("mPointsGoal", offsetof(SingleplayerLevelDef, mPointsGoal), 0),
    Str("mPointsGoalUnlockPackage", offsetof(SingleplayerLevelDef, mPointsGoalUnlockPackage)),
    Str("mLocalizedTitle", offsetof(SingleplayerLevelDef, mLocalizedTitle)),
    Str("mLocalizedDesc", offsetof(SingleplayerLevelDef, mLocalizedDesc)),
    Num("mSortPriority", offsetof(SingleplayerLevelDef, mSortPriority), 0),
    AssetLink("mMissionThumbnailAsset", offsetof(SingleplayerLevelDef, mMissionThumbnailAsset), 0),
    Str("mMissionThumbnailName", offsetof(SingleplayerLevelDef, mMissionThumbnailName)),
    Str("mBoss", offsetof(SingleplayerLevelDef, mBoss)),
    DefGenEndField()};
DEF_MAP gSingleplayerLevel =
    DefGenType("DT_SINGLEPLAYERLEVEL", "SingleplayerLevel", sizeof(SingleplayerLevelDef), gSingleplayerLevelFields);

DEF_MAP_FIELD gTutorialLevelFields[] = {
    Str("mName", offsetof(TutorialLevelDef, mName)),
    Flag("mStartsPlayable", offsetof(TutorialLevelDef, mStartsPlayable), 0),
    Flag("mReplayable", offsetof(TutorialLevelDef, mReplayable), 1),
    Flag("mIsTutorial", offsetof(TutorialLevelDef, mIsTutorial), 0),
    Str("mLevelCostume", offsetof(TutorialLevelDef, mLevelCostume)),
    Str("mNameNextLevel", offsetof(TutorialLevelDef, mNameNextLevel)),
    Str("mCompleatedUnlockPackage", offsetof(TutorialLevelDef, mCompleatedUnlockPackage)),
    DefGenEndField()};
DEF_MAP gTutorialLevel = DefGenType("DT_TUTORIALLEVEL", "TutorialLevel", sizeof(TutorialLevelDef), gTutorialLevelFields);

DEF_MAP_FIELD gDatabankFields[] = {Str("mName", offsetof(DatabankUnlockablesDef, mName)),
                                   Str("mEnemy", offsetof(DatabankUnlockablesDef, mEnemy)), DefGenEndField()};
DEF_MAP gDatabank = DefGenType("DT_UNLOCKABLE_DATABANK", "DatabankUnlockables", sizeof(DatabankUnlockablesDef), gDatabankFields);

DEF_MAP_FIELD gConceptArtFields[] = {Str("mName", offsetof(ConceptArtUnlockablesDef, mName)), DefGenEndField()};
DEF_MAP gConceptArt =
    DefGenType("DT_UNLOCKABLE_CONCEPTART", "ConceptArtUnlockables", sizeof(ConceptArtUnlockablesDef), gConceptArtFields);

DEF_MAP_FIELD gCinematicFields[] = {Str("mName", offsetof(CinematicsUnlockablesDef, mName)),
                                    Str("mFMV", offsetof(CinematicsUnlockablesDef, mFMV)), DefGenEndField()};
DEF_MAP gCinematic =
    DefGenType("DT_UNLOCKABLE_CINEMATICS", "CinematicsUnlockables", sizeof(CinematicsUnlockablesDef), gCinematicFields);

DEF_MAP_FIELD gPowerGemFields[] = {
    Str("mName", offsetof(PowerGemDef, mName)),
    Num("mUseSlot", offsetof(PowerGemDef, mUseSlot), -1),
    Flag("mInventoryDefault", offsetof(PowerGemDef, mInventoryDefault), 0),
    Real("mGlaiveDmgMult", offsetof(PowerGemDef, mGlaiveDmgMult), 1.0f),
    Real("mLightningDmgMult", offsetof(PowerGemDef, mLightningDmgMult), 1.0f),
    Real("mAutoBlockMult", offsetof(PowerGemDef, mAutoBlockMult), 1.0f),
    Real("mVurorEnergyCostMult", offsetof(PowerGemDef, mVurorEnergyCostMult), 1.0f),
    Real("mAbilityChancePct", offsetof(PowerGemDef, mAbilityChancePct), 0.0f),
    AssetLink("mAbilityGroup", offsetof(PowerGemDef, mAbilityGroup), ASSET_TYPE_ABILITY_GROUP),
    Str("mAbilityName", offsetof(PowerGemDef, mAbilityName)),
    DefGenEndField()};
DEF_MAP gPowerGem = DefGenType("DT_POWERGEM", "PowerGem", sizeof(PowerGemDef), gPowerGemFields);

DEF_MAP_FIELD gCampaignFields[] = {
    Str("mLocalizedTitle", offsetof(PlenkCampaignDef, mLocalizedTitle)),
    Str("mLocalizedDesc", offsetof(PlenkCampaignDef, mLocalizedDesc)),
    List("mCampaignStateMachines", offsetof(PlenkCampaignDef, mCampaignStateMachines),
         offsetof(PlenkCampaignDef, mCampaignStateMachinesCount), DefHandle(&gStateMachine)),
    AssetLink("mStartingRankProfile", offsetof(PlenkCampaignDef, mStartingRankProfile), 0),
    AssetLink("mUnlockTableAsset", offsetof(PlenkCampaignDef, mUnlockTableAsset), ASSET_TYPE_UNLOCKTABLE),
    List("mSingleplayerLevels", offsetof(PlenkCampaignDef, mSingleplayerLevels), offsetof(PlenkCampaignDef, mSingleplayerLevelsCount),
         DefHandle(&gSingleplayerLevel)),
    List("mDatabank", offsetof(PlenkCampaignDef, mDatabank), offsetof(PlenkCampaignDef, mDatabankCount), DefHandle(&gDatabank)),
    List("mConceptArt", offsetof(PlenkCampaignDef, mConceptArt), offsetof(PlenkCampaignDef, mConceptArtCount),
         DefHandle(&gConceptArt)),
    List("mCinematic", offsetof(PlenkCampaignDef, mCinematic), offsetof(PlenkCampaignDef, mCinematicCount), DefHandle(&gCinematic)),
    List("mTrailer", offsetof(PlenkCampaignDef, mTrailer), offsetof(PlenkCampaignDef, mTrailerCount), DefHandle(&gCinematic)),
    List("mTutorialLevels", offsetof(PlenkCampaignDef, mTutorialLevels), offsetof(PlenkCampaignDef, mTutorialLevelsCount),
         DefHandle(&gTutorialLevel)),
    List("mGlaiveColorGems", offsetof(PlenkCampaignDef, mGlaiveColorGems), offsetof(PlenkCampaignDef, mGlaiveColorGemsCount),
         ColorGemDefType()),
    Str("mDefaultColorGem", offsetof(PlenkCampaignDef, mDefaultColorGem)),
    List("mGlaivePowerGems", offsetof(PlenkCampaignDef, mGlaivePowerGems), offsetof(PlenkCampaignDef, mGlaivePowerGemsCount),
         DefHandle(&gPowerGem)),
    Str("mDefaultPowerGem", offsetof(PlenkCampaignDef, mDefaultPowerGem)),
    DefGenEndField()};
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

const SymbolMap kCostumeInventoryUsageFlags[] = {{kCostumeInventoryNone, "CostumeInventoryNone", "CostumeInventoryNone"},
                                                 {kCostumeInventorySingleplayer, "CostumeInventorySingleplayer", "CostumeInventorySingleplayer"},
                                                 {kCostumeInventoryMultiplayer, "CostumeInventoryMultiplayer", "CostumeInventoryMultiplayer"},
                                                 {0, nullptr, nullptr}};

DEF_MAP_FIELD Float(const char* name, size_t offset, float value) { return DefGenField(name, DT_FLOAT, offset, DefFloatValue(value)); }
DEF_MAP_FIELD String(const char* name, size_t offset) { return DefGenField(name, DT_STRING, offset, Text(kDefEmptyString)); }

DEF_MAP_FIELD gAchievementFields[] = {
    String("mName", offsetof(AchievementUnlockablesDef, mName)),
    String("mHashName", offsetof(AchievementUnlockablesDef, mHashName)),
    String("mAchievementType", offsetof(AchievementUnlockablesDef, mAchievementType)),
    Float("mRequirementAmount", offsetof(AchievementUnlockablesDef, mRequirementAmount), 0.0f),
    DefGenField("mRequirementType", DT_INT, offsetof(AchievementUnlockablesDef, mRequirementType), 0, DEF_FIELD_ENUM,
                reinterpret_cast<uintptr_t>(kRequirementTypes)),
    String("mLocalizedTitle", offsetof(AchievementUnlockablesDef, mLocalizedTitle)),
    String("mLocalizedDesc", offsetof(AchievementUnlockablesDef, mLocalizedDesc)),
    DefGenEndField()};
DEF_MAP gAchievement = DefGenType("DT_UNLOCKABLE_ACHIEVEMENTS", "AchievementUnlockables", sizeof(AchievementUnlockablesDef),
                                  gAchievementFields);

DEF_MAP_FIELD gVurorPointsFields[] = {
    String("mName", offsetof(VurorPointsDef, mName)),
    Float("mVurorPoints", offsetof(VurorPointsDef, mVurorPoints), 0.0f),
    String("mLocalizedTitle", offsetof(VurorPointsDef, mLocalizedTitle)),
    String("mLocalizedDesc", offsetof(VurorPointsDef, mLocalizedDesc)),
    DefGenEndField()};
DEF_MAP gVurorPoints = DefGenType("DT_VUROR_POINTS", "VurorPoints", sizeof(VurorPointsDef), gVurorPointsFields);

DEF_MAP_FIELD gCostumeFields[] = {
    String("mName", offsetof(CostumeDef, mName)),
    DefGenField("mAllowedInventory", DT_INT, offsetof(CostumeDef, mAllowedInventory), 0, DEF_FIELD_FLAGS,
                reinterpret_cast<uintptr_t>(kCostumeInventoryUsageFlags)),
    DefGenField("mInventoryDefault", DT_INT, offsetof(CostumeDef, mInventoryDefault), 0, DEF_FIELD_FLAGS,
                reinterpret_cast<uintptr_t>(kCostumeInventoryUsageFlags)),
    DefGenField("mUseCostumeInventorySlot", DT_INT, offsetof(CostumeDef, mUseCostumeInventorySlot), DefIntValue(-1)),
    DefGenEndField()};
DEF_MAP gCostume = DefGenType("DT_COSTUME", "Costume", sizeof(CostumeDef), gCostumeFields);

const DefSchemaVector kTargetingLightColor = {0.2f, 0.125f, 0.25f, 0.0f};

DEF_MAP_FIELD MakeCampaignKey()
{
    DEF_MAP_FIELD f = DefGenField("mDefaultCampaign", DT_ASSET, offsetof(PlenkPrefsDef, mDefaultCampaign));
    f.mAssetType = ASSET_TYPE_PLENK_CAMPAIGN;
    return f;
}

DEF_MAP_FIELD Table(const char* name, size_t offset, size_t countOffset, const DEF_MAP* element)
{
    return DefGenField(name, DT_VARIABLE_ARRAY, offset, 0, 0, 0, countOffset, DefHandle(element));
}

DEF_MAP_FIELD gPrefsFields[] = {
    MakeCampaignKey(),
    Float("mfAutoTargetDistInfluence", offsetof(PlenkPrefsDef, mfAutoTargetDistInfluence), 1.0f),
    Float("mfAutoTargetAngleInfluence", offsetof(PlenkPrefsDef, mfAutoTargetAngleInfluence), 1.0f),
    Float("mfAutoTargetPriorityInfluence", offsetof(PlenkPrefsDef, mfAutoTargetPriorityInfluence), 1.0f),
    Float("mfAutoTargetPriorityFriendWeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityFriendWeightOffset), 0.0f),
    Float("mfAutoTargetPriorityPlayerWeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityPlayerWeightOffset), 0.0f),
    Float("mfAutoTargetPriorityEnemyWeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityEnemyWeightOffset), 0.0f),
    Float("mfAutoTargetPriorityMultiplayerWeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityMultiplayerWeightOffset), 0.0f),
    Float("mfAutoTargetPriorityPropLowWeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityPropLowWeightOffset), 0.0f),
    Float("mfAutoTargetPriorityPropMedWeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityPropMedWeightOffset), 0.0f),
    Float("mfAutoTargetPriorityPropHighWeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityPropHighWeightOffset), 0.0f),
    Float("mfAutoTargetPriorityDMMWeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityDMMWeightOffset), 0.0f),
    Float("mfAutoTargetPriorityBossWeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityBossWeightOffset), 0.0f),
    Float("mfAutoTargetPriorityTitanWeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityTitanWeightOffset), 0.0f),
    Float("mfAutoTargetPriorityVelkfighterWeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityVelkfighterWeightOffset), 0.0f),
    Float("mfAutoTargetPriorityCriticalPathObjectWeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityCriticalPathObjectWeightOffset), -1.0f),
    Float("mfAutoTargetPriorityAux0WeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityAux0WeightOffset), 1.0f),
    Float("mfAutoTargetPriorityAux1WeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityAux1WeightOffset), 1.0f),
    Float("mfAutoTargetPriorityAux2WeightOffset", offsetof(PlenkPrefsDef, mfAutoTargetPriorityAux2WeightOffset), 1.0f),
    Float("mfTargetPriorityFriendWeight", offsetof(PlenkPrefsDef, mfTargetPriorityFriendWeight), 1.0f),
    Float("mfTargetPriorityPlayerWeight", offsetof(PlenkPrefsDef, mfTargetPriorityPlayerWeight), 1.0f),
    Float("mfTargetPriorityEnemyWeight", offsetof(PlenkPrefsDef, mfTargetPriorityEnemyWeight), 1.0f),
    Float("mfTargetPriorityMultiplayerWeight", offsetof(PlenkPrefsDef, mfTargetPriorityMultiplayerWeight), 1.0f),
    Float("mfTargetPriorityPropLowWeight", offsetof(PlenkPrefsDef, mfTargetPriorityPropLowWeight), 1.0f),
    Float("mfTargetPriorityPropMedWeight", offsetof(PlenkPrefsDef, mfTargetPriorityPropMedWeight), 1.0f),
    Float("mfTargetPriorityPropHighWeight", offsetof(PlenkPrefsDef, mfTargetPriorityPropHighWeight), 1.0f),
    Float("mfTargetPriorityDMMWeight", offsetof(PlenkPrefsDef, mfTargetPriorityDMMWeight), 1.0f),
    Float("mfTargetPriorityBoss", offsetof(PlenkPrefsDef, mfTargetPriorityBoss), 1.0f),
    Float("mfTargetPriorityTitanWeight", offsetof(PlenkPrefsDef, mfTargetPriorityTitanWeight), 1.0f),
    Float("mfTargetPriorityVelkfighterWeight", offsetof(PlenkPrefsDef, mfTargetPriorityVelkfighterWeight), 1.0f),
    Float("mfTargetPriorityCriticalPathObjectWeight", offsetof(PlenkPrefsDef, mfTargetPriorityCriticalPathObjectWeight), 1.0f),
    Float("mfTargetPriorityAux0Weight", offsetof(PlenkPrefsDef, mfTargetPriorityAux0Weight), 1.0f),
    Float("mfTargetPriorityAux1Weight", offsetof(PlenkPrefsDef, mfTargetPriorityAux1Weight), 1.0f),
    Float("mfTargetPriorityAux2Weight", offsetof(PlenkPrefsDef, mfTargetPriorityAux2Weight), 1.0f),
    Float("mfGripTranslateDeadZone", offsetof(PlenkPrefsDef, mfGripTranslateDeadZone), 0.5f),
    Float("mfGripFocusLowTime", offsetof(PlenkPrefsDef, mfGripFocusLowTime), 0.5f),
    Float("mfGripFocusMedTime", offsetof(PlenkPrefsDef, mfGripFocusMedTime), 1.0f),
    Float("mfGripFocusHighTime", offsetof(PlenkPrefsDef, mfGripFocusHighTime), 1.5f),
    Float("mfCameraRigFovCorrectionScale", offsetof(PlenkPrefsDef, mfCameraRigFovCorrectionScale), 0.56667f),
    Float("mfStickTapTimeOut", offsetof(PlenkPrefsDef, mfStickTapTimeOut), 0.2f),
    Float("mfStickTapMagMinThreshold", offsetof(PlenkPrefsDef, mfStickTapMagMinThreshold), 0.45f),
    Float("mfStickTapMagMaxThreshold", offsetof(PlenkPrefsDef, mfStickTapMagMaxThreshold), 0.95f),
    Float("mfStickTapAngleThreshold", offsetof(PlenkPrefsDef, mfStickTapAngleThreshold), 30.0f),
    DefGenField("mTargetingLightColor", DT_RGBA, offsetof(PlenkPrefsDef, mTargetingLightColor), DefPtrValue(&kTargetingLightColor)),
    Float("mTargetingLightIntensity", offsetof(PlenkPrefsDef, mTargetingLightIntensity), 0.5f),
    Float("mTargetingLightInnerRadius", offsetof(PlenkPrefsDef, mTargetingLightInnerRadius), 1.0f),
    Float("mTargetingLightOuterRadius", offsetof(PlenkPrefsDef, mTargetingLightOuterRadius), 3.0f),
    Float("mTargetingLightAmbientFalloff", offsetof(PlenkPrefsDef, mTargetingLightAmbientFalloff), 0.8f),
    Float("mfRampInTime", offsetof(PlenkPrefsDef, mfRampInTime), 0.1f),
    Float("mfPeakIntensity", offsetof(PlenkPrefsDef, mfPeakIntensity), 40.0f),
    Float("mfRampDownTime", offsetof(PlenkPrefsDef, mfRampDownTime), 0.4f),
    Float("mfTargetIntensity", offsetof(PlenkPrefsDef, mfTargetIntensity), 0.7f),
    Float("mfPulseRate", offsetof(PlenkPrefsDef, mfPulseRate), 20.0f),
    Float("mfPulseIntensityMag", offsetof(PlenkPrefsDef, mfPulseIntensityMag), 0.4f),
    Float("mEasyModeDmgInputMult", offsetof(PlenkPrefsDef, mEasyModeDmgInputMult), 0.5f),
    Float("mEasyModeDmgOutputMult", offsetof(PlenkPrefsDef, mEasyModeDmgOutputMult), 1.5f),
    Float("mNormalModeDmgInputMult", offsetof(PlenkPrefsDef, mNormalModeDmgInputMult), 1.0f),
    Float("mNormalModeDmgOutputMult", offsetof(PlenkPrefsDef, mNormalModeDmgOutputMult), 1.0f),
    Float("mHardModeDmgInputMult", offsetof(PlenkPrefsDef, mHardModeDmgInputMult), 1.5f),
    Float("mHardModeDmgOutputMult", offsetof(PlenkPrefsDef, mHardModeDmgOutputMult), 0.5f),
    Float("mVeryHardModeDmgInputMult", offsetof(PlenkPrefsDef, mVeryHardModeDmgInputMult), 3.0f),
    Float("mVeryHardModeDmgOutputMult", offsetof(PlenkPrefsDef, mVeryHardModeDmgOutputMult), 0.5f),
    Float("mEasyModeHealEffectPlayerAlliesMult", offsetof(PlenkPrefsDef, mEasyModeHealEffectPlayerAlliesMult), 1.0f),
    Float("mEasyModeHealEffectPlayerEnemiesMult", offsetof(PlenkPrefsDef, mEasyModeHealEffectPlayerEnemiesMult), 1.0f),
    Float("mNormalModeHealEffectPlayerAlliesMult", offsetof(PlenkPrefsDef, mNormalModeHealEffectPlayerAlliesMult), 1.0f),
    Float("mNormalModeHealEffectPlayerEnemiesMult", offsetof(PlenkPrefsDef, mNormalModeHealEffectPlayerEnemiesMult), 1.0f),
    Float("mHardModeHealEffectPlayerAlliesMult", offsetof(PlenkPrefsDef, mHardModeHealEffectPlayerAlliesMult), 1.0f),
    Float("mHardModeHealEffectPlayerEnemiesMult", offsetof(PlenkPrefsDef, mHardModeHealEffectPlayerEnemiesMult), 1.0f),
    Float("mVeryHardModeHealEffectPlayerAlliesMult", offsetof(PlenkPrefsDef, mVeryHardModeHealEffectPlayerAlliesMult), 1.0f),
    Float("mVeryHardModeHealEffectPlayerEnemiesMult", offsetof(PlenkPrefsDef, mVeryHardModeHealEffectPlayerEnemiesMult), 1.0f),
    Table("mAchievements", offsetof(PlenkPrefsDef, mAchievements), offsetof(PlenkPrefsDef, mAchievementsCount), &gAchievement),
    Table("mVurorPointsCategory", offsetof(PlenkPrefsDef, mVurorPointsCategory), offsetof(PlenkPrefsDef, mVurorPointsCategoryCount),
          &gVurorPoints),
    Table("mCostumes", offsetof(PlenkPrefsDef, mCostumes), offsetof(PlenkPrefsDef, mCostumesCount), &gCostume),
    String("mDefaultCostume", offsetof(PlenkPrefsDef, mDefaultCostume)),
    Float("mHateDecayLifetime", offsetof(PlenkPrefsDef, mHateDecayLifetime), 5.0f),
    Float("mHateToDamageRatio", offsetof(PlenkPrefsDef, mHateToDamageRatio), 1.0f),
    Float("mfSameTargetHateBias", offsetof(PlenkPrefsDef, mfSameTargetHateBias), 50.0f),
    DefGenEndField()};
DEF_MAP gPrefs = DefGenType("DT_PLENK_PREFS", "PlenkPrefs", sizeof(PlenkPrefsDef), gPrefsFields, ASSET_TYPE_PLENK_PREFS);

DEF_MAP_FIELD gCatalogEntryFields[] = {
    String("mName", offsetof(CostumeCatalogEntryDef, mName)),
    String("mLocalizedTitle", offsetof(CostumeCatalogEntryDef, mLocalizedTitle)),
    String("mLocalizedDesc", offsetof(CostumeCatalogEntryDef, mLocalizedDesc)),
    DefGenField("mAllowedInventory", DT_INT, offsetof(CostumeCatalogEntryDef, mAllowedInventory), 0, DEF_FIELD_FLAGS,
                reinterpret_cast<uintptr_t>(kCostumeInventoryUsageFlags)),
    DefGenField("mInventoryDefault", DT_INT, offsetof(CostumeCatalogEntryDef, mInventoryDefault), 0, DEF_FIELD_FLAGS,
                reinterpret_cast<uintptr_t>(kCostumeInventoryUsageFlags)),
    DefGenEndField()};
DEF_MAP gCatalogEntry =
    DefGenType("DT_COSTUME_CATALOG_ENTRY", "CostumeCatalogEntry", sizeof(CostumeCatalogEntryDef), gCatalogEntryFields);

DEF_MAP_FIELD gCatalogFields[] = {
    Table("mCostumes", offsetof(CostumeCatalogDef, mCostumes), offsetof(CostumeCatalogDef, mCostumesCount), &gCatalogEntry),
    DefGenEndField()};
DEF_MAP gCatalog = DefGenType("DT_COSTUME_CATALOG", "CostumeCatalog", sizeof(CostumeCatalogDef), gCatalogFields,
                              ASSET_TYPE_COSTUME_CATALOG);

const SymbolMap kDatabankInventoryUsageFlags[] = {{0, "DatabankInventoryNone", "DatabankInventoryNone"},
                                                  {1, "DatabankInventorySingleplayer", "DatabankInventorySingleplayer"},
                                                  {2, "DatabankInventoryMultiplayer", "DatabankInventoryMultiplayer"},
                                                  {4, "DatabankInventoryHidden", "DatabankInventoryHidden"},
                                                  {0, nullptr, nullptr}};

DEF_ASSET gPowerGemAsset = {ASSET_TYPE_POWERGEM, "ASSET_TYPE_POWERGEM", "PowerGem", 2, ".powergem.xml",
                            nullptr, DefHandle(&gPowerGem), nullptr, nullptr, -1, 0, 0, 0};
DEF_ASSET gCampaignAsset = {ASSET_TYPE_PLENK_CAMPAIGN, "ASSET_TYPE_PLENK_CAMPAIGN", "PlenkCampaign", 3, ".plenkcampaign.xml",
                            nullptr, DefHandle(&gCampaign), nullptr, nullptr, -1, 0, 0, 0};
DEF_ASSET gPrefsAsset = {ASSET_TYPE_PLENK_PREFS, "ASSET_TYPE_PLENK_PREFS", "PlenkPrefs", 0, ".plenkprefs.xml", nullptr,
                         DefHandle(&gPrefs), nullptr, nullptr, -1, 0, 0, 0};
DEF_ASSET gCatalogAsset = {ASSET_TYPE_COSTUME_CATALOG, "ASSET_TYPE_COSTUME_CATALOG", "CostumeCatalog", 3, ".costumecat.xml",
                           nullptr, DefHandle(&gCatalog), nullptr, nullptr, -1, 0, 0, 0};

void RegisterSchema(uint32_t hash, DEF_ASSET* const* assets, const DefSchemaSymbols* symbols, AttribTagClass* const* classes,
                    DEF_MAP* const* types)
{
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
const PlenkPrefsDef* gLoadedPrefs = nullptr;
}

const PlenkPrefsDef* GetGamePrefs()
{
    if (gLoadedPrefs)
        return gLoadedPrefs;
    // Made once from the schema's own record, so it holds exactly the schema's defaults.
    static const PlenkPrefsDef* const defaults = static_cast<PlenkPrefsDef*>(DefinitionNewBlock(DefHandle(&gPrefs), false));
    return defaults;
}

void SetLoadedGamePrefs(const PlenkPrefsDef* prefs) { gLoadedPrefs = prefs; }

const ColorGemDef* CampaignColorGem(const PlenkCampaignDef* campaign, int32_t index)
{
    if (!campaign || !campaign->mGlaiveColorGems || index < 0 || uint32_t(index) >= campaign->mGlaiveColorGemsCount)
        return nullptr;
    return &campaign->mGlaiveColorGems[index];
}

const PowerGemDef* CampaignPowerGemForSlot(const PlenkCampaignDef* campaign, int32_t useSlot)
{
    for (uint32_t i = 0; useSlot >= 0 && campaign && campaign->mGlaivePowerGems && i < campaign->mGlaivePowerGemsCount; ++i)
        if (campaign->mGlaivePowerGems[i].mUseSlot == useSlot)
            return &campaign->mGlaivePowerGems[i];
    return nullptr;
}

void RegisterLevelStateSchema()
{
    static DEF_ASSET* const assets[] = {&gPowerGemAsset, &gCampaignAsset, nullptr};
    static const DefSchemaSymbols symbols[] = {{"LevelStateType", kLevelStateTypes},
                                               {"DatabankInventoryUsageFlags", kDatabankInventoryUsageFlags},
                                               {nullptr, nullptr}};
    static AttribTagClass powerGem = {NameCrc("ATTRIB_CLASS_POWERGEM"), "ATTRIB_CLASS_POWERGEM", "PowerGem"};
    static AttribTagClass campaign = {NameCrc("ATTRIB_CLASS_PLENK_CAMPAIGN"), "ATTRIB_CLASS_PLENK_CAMPAIGN", "PlenkCampaign"};
    static AttribTagClass* const classes[] = {&powerGem, &campaign, nullptr};
    static DEF_MAP* const types[] = {&gLevelState, &gStateMachine, &gSingleplayerLevel, &gTutorialLevel, &gDatabank,
                                     &gConceptArt, &gCinematic, &gPowerGem, &gCampaign, nullptr};
    RegisterSchema(kCampaignSchemaHash, assets, symbols, classes, types);
}

void RegisterRequirementsSchema()
{
    static DEF_ASSET* const assets[] = {&gPrefsAsset, nullptr};
    static const DefSchemaSymbols symbols[] = {{"eRequirementTypes", kRequirementTypes}, {nullptr, nullptr}};
    static AttribTagClass prefs = {NameCrc("ATTRIB_CLASS_PLENK_PREFS"), "ATTRIB_CLASS_PLENK_PREFS", "PlenkPrefs"};
    static AttribTagClass* const classes[] = {&prefs, nullptr};
    static DEF_MAP* const types[] = {&gAchievement, &gVurorPoints, &gPrefs, nullptr};
    RegisterSchema(kRequirementsSchemaHash, assets, symbols, classes, types);
}

void RegisterCostumeInventorySchema()
{
    static DEF_ASSET* const assets[] = {&gCatalogAsset, nullptr};
    static const DefSchemaSymbols symbols[] = {{"CostumeInventoryUsageFlags", kCostumeInventoryUsageFlags}, {nullptr, nullptr}};
    static DEF_MAP* const types[] = {&gCostume, &gCatalogEntry, &gCatalog, nullptr};
    RegisterSchema(kCostumeInventorySchemaHash, assets, symbols, nullptr, types);
}

void RegisterCampaignSchema()
{
    RegisterLevelStateSchema();
    RegisterRequirementsSchema();
    RegisterCostumeInventorySchema();
}

} // namespace Morvek
