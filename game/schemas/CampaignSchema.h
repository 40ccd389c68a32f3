#pragma once
// The campaign and game-preference schemas' records: a campaign is a list
// of state machines, each an ordered list of level states (front end,
// levels, movies, wrap-up screens) and the blade's colour gems; the game's
// preferences name the campaign a new game starts and hold the game's
// global tuning.

#include "game/schemas/GlaiveDefSchema.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cstdint>

namespace Morvek {

enum LevelStateType : int32_t {
    kLevelStateNull,
    kLevelStateLevel,
    kLevelStateUIScreen,
    kLevelStateWrapUpUIScreen,
    kLevelStateFMV,
    kLevelStateInGameCinematic,
    kLevelStateTrainingRoom,
};

struct CampaignLevelStateDef {
    int32_t mType;  // LevelStateType
    char* mName;
    char* mGroupName;
    char* mGotoState;
    char* mScriptCommandToRun;
    char* mIntroFMV;
    char* mOutroFMV;
    uint8_t mUsesTrainingUI;
    uint8_t mSaveLevel;
    int32_t mUserPresenceID;
};

struct CampaignStateMachineDef {
    char* mCampaignName;
    char* mCampaignThumbnailName;
    uint32_t mCampaignThumbnailAsset;
    uint32_t mCampaignLevelStatesCount;
    CampaignLevelStateDef* mCampaignLevelStates;
};

// A single-player level of the campaign: whether it starts playable, its
// costume and next level, its goals and the unlock packages they award.
struct SingleplayerLevelDef {
    char* mName;
    uint8_t mStartsPlayable;
    uint8_t mReplayable;
    char* mLevelCostume;
    char* mNameNextLevel;
    char* mCompleatedUnlockPackage;
    char* mAllObjectivesUnlockPackage;
    int32_t mTotalLumicubes;   // the collectibles placed in the level
    char* mAllLumicubesUnlockPackage;
    int32_t mPointsGoal;
    char* mPointsGoalUnlockPackage;
    char* mLocalizedTitle;
    char* mLocalizedDesc;
    int32_t mSortPriority;
    uint32_t mMissionThumbnailAsset;
    char* mMissionThumbnailName;
    char* mBoss;
};

// A training room or lesson of the campaign.
struct TutorialLevelDef {
    char* mName;
    uint8_t mStartsPlayable;
    uint8_t mReplayable;       // true unless the file says otherwise
    uint8_t mIsTutorial;       // a lesson rather than a challenge
    char* mLevelCostume;
    char* mNameNextLevel;
    char* mCompleatedUnlockPackage;
};

struct DatabankUnlockablesDef {
    char* mName;
    char* mEnemy;              // the enemy kind whose defeat unlocks the entry
};

struct ConceptArtUnlockablesDef {
    char* mName;
};

// A cinematic or trailer the menus can replay once unlocked.
struct CinematicsUnlockablesDef {
    char* mName;
    char* mFMV;
};

// A power gem for the blade: the owned-gem bit it uses, whether a new
// profile owns it, and what it changes while equipped.
struct PowerGemDef {
    char* mName;
    int32_t mUseSlot;          // -1: none
    uint8_t mInventoryDefault;
    float mGlaiveDmgMult;
    float mLightningDmgMult;
    float mAutoBlockMult;
    float mVurorEnergyCostMult;
    float mAbilityChancePct;
    uint32_t mAbilityGroup;    // asset key of an ability group; 0 none
    char* mAbilityName;        // the entry of that group
};

struct PlenkCampaignDef {
    char* mLocalizedTitle;
    char* mLocalizedDesc;
    uint32_t mCampaignStateMachinesCount;
    CampaignStateMachineDef* mCampaignStateMachines;
    uint32_t mStartingRankProfile;    // asset key of the rank profile a new record starts with; 0 none
    uint32_t mUnlockTableAsset;       // asset key of the unlock table ("ASSET_TYPE_UNLOCKTABLE"); 0 none
    uint32_t mSingleplayerLevelsCount;
    SingleplayerLevelDef* mSingleplayerLevels;
    uint32_t mDatabankCount;
    DatabankUnlockablesDef* mDatabank;
    uint32_t mConceptArtCount;
    ConceptArtUnlockablesDef* mConceptArt;
    uint32_t mCinematicCount;
    CinematicsUnlockablesDef* mCinematic;
    uint32_t mTrailerCount;
    CinematicsUnlockablesDef* mTrailer;
    uint32_t mTutorialLevelsCount;
    TutorialLevelDef* mTutorialLevels;
    uint32_t mGlaiveColorGemsCount;
    ColorGemDef* mGlaiveColorGems;
    char* mDefaultColorGem;
    uint32_t mGlaivePowerGemsCount;
    PowerGemDef* mGlaivePowerGems;
    char* mDefaultPowerGem;
};

// Entries of the campaign's lists by index, checked: null for a null
// campaign or an index outside the list.
const ColorGemDef* CampaignColorGem(const PlenkCampaignDef* campaign, int32_t index);
const PowerGemDef* CampaignPowerGemForSlot(const PlenkCampaignDef* campaign, int32_t useSlot);  // the first gem of that slot; null for -1

// An achievement of the game preferences: kills of one kind counted towards a platform award.
struct AchievementUnlockablesDef {
    char* mName;
    char* mHashName;           // its CRC selects the platform award
    char* mAchievementType;    // its CRC is the kind of kill it counts
    float mRequirementAmount;
    int32_t mRequirementType;  // "eRequirementTypes"
    char* mLocalizedTitle;
    char* mLocalizedDesc;
};

struct VurorPointsDef {
    char* mName;
    float mVurorPoints;
    char* mLocalizedTitle;
    char* mLocalizedDesc;
};

// Where a costume may be worn: bits of "CostumeInventoryUsageFlags".
enum CostumeInventoryUsage : int32_t {
    kCostumeInventoryNone = 0,
    kCostumeInventorySingleplayer = 1,
    kCostumeInventoryMultiplayer = 2,
};

struct CostumeDef {
    char* mName;
    int32_t mAllowedInventory;         // CostumeInventoryUsage bits
    int32_t mInventoryDefault;         // CostumeInventoryUsage bits
    int32_t mUseCostumeInventorySlot;  // -1: none
};

// The costume catalog ("DT_COSTUME_CATALOG", a ".costumecat.xml" asset):
// the costumes the menus offer, each an actor asset by name.
struct CostumeCatalogEntryDef {
    char* mName;                       // the costume's asset name
    char* mLocalizedTitle;
    char* mLocalizedDesc;
    int32_t mAllowedInventory;         // CostumeInventoryUsage bits
    int32_t mInventoryDefault;         // CostumeInventoryUsage bits
};

struct CostumeCatalogDef {
    uint32_t mCostumesCount;
    CostumeCatalogEntryDef* mCostumes;
};

// The game's global tuning ("DT_PLENK_PREFS"), read whole; fields a file
// leaves out keep the defaults of the schema.
struct PlenkPrefsDef {
    uint32_t mDefaultCampaign;  // asset key of a campaign ("ASSET_TYPE_PLENK_CAMPAIGN"), 0 for none
    float mfAutoTargetDistInfluence;
    float mfAutoTargetAngleInfluence;
    float mfAutoTargetPriorityInfluence;
    float mfAutoTargetPriorityFriendWeightOffset;
    float mfAutoTargetPriorityPlayerWeightOffset;
    float mfAutoTargetPriorityEnemyWeightOffset;
    float mfAutoTargetPriorityMultiplayerWeightOffset;
    float mfAutoTargetPriorityPropLowWeightOffset;
    float mfAutoTargetPriorityPropMedWeightOffset;
    float mfAutoTargetPriorityPropHighWeightOffset;
    float mfAutoTargetPriorityDMMWeightOffset;
    float mfAutoTargetPriorityBossWeightOffset;
    float mfAutoTargetPriorityTitanWeightOffset;
    float mfAutoTargetPriorityVelkfighterWeightOffset;
    float mfAutoTargetPriorityCriticalPathObjectWeightOffset;
    float mfAutoTargetPriorityAux0WeightOffset;
    float mfAutoTargetPriorityAux1WeightOffset;
    float mfAutoTargetPriorityAux2WeightOffset;
    float mfTargetPriorityFriendWeight;
    float mfTargetPriorityPlayerWeight;
    float mfTargetPriorityEnemyWeight;
    float mfTargetPriorityMultiplayerWeight;
    float mfTargetPriorityPropLowWeight;
    float mfTargetPriorityPropMedWeight;
    float mfTargetPriorityPropHighWeight;
    float mfTargetPriorityDMMWeight;
    float mfTargetPriorityBoss;
    float mfTargetPriorityTitanWeight;
    float mfTargetPriorityVelkfighterWeight;
    float mfTargetPriorityCriticalPathObjectWeight;
    float mfTargetPriorityAux0Weight;
    float mfTargetPriorityAux1Weight;
    float mfTargetPriorityAux2Weight;
    float mfGripTranslateDeadZone;
    float mfGripFocusLowTime;
    float mfGripFocusMedTime;
    float mfGripFocusHighTime;
    float mfCameraRigFovCorrectionScale;
    float mfStickTapTimeOut;
    float mfStickTapMagMinThreshold;
    float mfStickTapMagMaxThreshold;
    float mfStickTapAngleThreshold;
    DefSchemaVector mTargetingLightColor;
    float mTargetingLightIntensity;
    float mTargetingLightInnerRadius;
    float mTargetingLightOuterRadius;
    float mTargetingLightAmbientFalloff;
    float mfRampInTime;
    float mfPeakIntensity;
    float mfRampDownTime;
    float mfTargetIntensity;
    float mfPulseRate;
    float mfPulseIntensityMag;
    float mEasyModeDmgInputMult;
    float mEasyModeDmgOutputMult;
    float mNormalModeDmgInputMult;
    float mNormalModeDmgOutputMult;
    float mHardModeDmgInputMult;
    float mHardModeDmgOutputMult;
    float mVeryHardModeDmgInputMult;
    float mVeryHardModeDmgOutputMult;
    float mEasyModeHealEffectPlayerAlliesMult;
    float mEasyModeHealEffectPlayerEnemiesMult;
    float mNormalModeHealEffectPlayerAlliesMult;
    float mNormalModeHealEffectPlayerEnemiesMult;
    float mHardModeHealEffectPlayerAlliesMult;
    float mHardModeHealEffectPlayerEnemiesMult;
    float mVeryHardModeHealEffectPlayerAlliesMult;
    float mVeryHardModeHealEffectPlayerEnemiesMult;
    uint32_t mAchievementsCount;
    AchievementUnlockablesDef* mAchievements;
    uint32_t mVurorPointsCategoryCount;
    VurorPointsDef* mVurorPointsCategory;
    uint32_t mCostumesCount;
    CostumeDef* mCostumes;
    char* mDefaultCostume;
    float mHateDecayLifetime;
    float mHateToDamageRatio;
    float mfSameTargetHateBias;
};

// The preferences the game runs with: the loaded file's record, or until
// one is loaded (and when none can be) a record holding the schema's
// defaults. Never null.
const PlenkPrefsDef* GetGamePrefs();
void SetLoadedGamePrefs(const PlenkPrefsDef* prefs);  // null goes back to the defaults

// The schemas of the campaign's files: the campaign with its levels, gems
// and unlockables (and the power gem asset), the game preferences with the
// requirement kinds, and the costumes with their catalog.
void RegisterLevelStateSchema();
void RegisterRequirementsSchema();
void RegisterCostumeInventorySchema();
void RegisterCampaignSchema();   // the three above, in that order

} // namespace Morvek
