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
    uint32_t mCampaignLevelStatesCount;
    CampaignLevelStateDef* mCampaignLevelStates;
};

// A single-player level of the campaign; the fields this build reads.
struct SingleplayerLevelDef {
    char* mName;
    int32_t mTotalLumicubes;   // the collectibles placed in the level
};

struct PlenkCampaignDef {
    char* mLocalizedTitle;
    char* mLocalizedDesc;
    uint32_t mCampaignStateMachinesCount;
    CampaignStateMachineDef* mCampaignStateMachines;
    uint32_t mSingleplayerLevelsCount;
    SingleplayerLevelDef* mSingleplayerLevels;
    uint32_t mGlaiveColorGemsCount;
    ColorGemDef* mGlaiveColorGems;
};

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

void RegisterCampaignSchema();

} // namespace Morvek
