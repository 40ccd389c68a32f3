#pragma once
// The finishing-move schema's records: a finishing move is a list of stages
// between a victim (the master), its executor (the slave), an optional
// background actor and an optional camera rig, each stage naming the chore
// and block every one of them plays, the stage that follows by default, the
// points it awards and the button tests that may choose another next stage.
// "ConditinonalButtonMatchDef" is the record's name as the data spells it.

#include "game/schemas/MiniGameSchema.h"

#include <cstdint>

namespace Morvek {

// "DT_FINISHINGMOVESTAGEPOINTS"
struct FinishingMovePointDef {
    int32_t nPoints;
};

// "DT_BUTTONMATCHSTATE"
struct ButtonMatchStateDef {
    int32_t eButton;
    const char* strNextStageName;
};

// "DT_BUTTONMASHSTATE"
struct ButtonMashStateDef {
    int32_t eButton;
    float fGainRate;
    const char* strNextStageName;
};

// "DT_CONDITIONALBUTTONMATCH"
struct ConditinonalButtonMatchDef {
    float fWindowOpenTime;
    float fWindowCloseTime;
    uint8_t bFailMissmatch;
    uint32_t mMatchCount;
    ButtonMatchStateDef* tButtonMatchState;
    uint32_t mMashCount;
    ButtonMashStateDef* tButtonMashState;
};

// "DT_FINISHINGMOVESTAGE"
struct FinishingMoveStageDef {
    const char* strStageName;
    uint32_t mPointCount;
    FinishingMovePointDef* tPointAwardTable;
    const char* strDefaultNextStageName;
    const char* strMasterChoreName;
    const char* strMasterBlockName;
    const char* strSlaveChoreName;
    const char* strSlaveBlockName;
    const char* strBackgroundChoreName;
    const char* strBackgroundBlockName;
    const char* strAnimCameraChoreName;
    const char* strAnimCameraBlockName;
    uint8_t bKillMaster;
    uint32_t mButtonMatchCount;
    ConditinonalButtonMatchDef* tConditionalButtonMatch;
};

// "DT_FINISHINGMOVE"
struct DefFinishingMove {
    const char* strStartScriptName;
    const char* strEndScriptName;
    const char* strStartStageName;
    float fSlaveOffsetDist;
    float fTriggerAtLifePct;
    float fDazeTime;
    uint8_t bAutoStart;
    float fMinTriggerZoneDistance;
    float fMaxTriggerZoneDistance;
    float fTriggerZoneAngle;
    const char* strBackgroundActorName;
    uint32_t keyAnimCameraActor;   // "ASSET_TYPE_ACTOR"
    uint32_t mStageCount;
    FinishingMoveStageDef* tStage;
};

} // namespace Morvek
