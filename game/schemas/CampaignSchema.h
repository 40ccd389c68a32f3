#pragma once
// The campaign and game-preference schemas' records: a campaign is a list
// of state machines, each an ordered list of level states (front end,
// levels, movies, wrap-up screens); the game's preferences name the
// campaign a new game starts.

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

struct PlenkCampaignDef {
    char* mLocalizedTitle;
    char* mLocalizedDesc;
    uint32_t mCampaignStateMachinesCount;
    CampaignStateMachineDef* mCampaignStateMachines;
};

// The preferences this build reads; the file's other fields are skipped.
struct PlenkPrefsDef {
    uint32_t mDefaultCampaign;  // asset key of a campaign ("ASSET_TYPE_PLENK_CAMPAIGN")
};

void RegisterCampaignSchema();

} // namespace Morvek
