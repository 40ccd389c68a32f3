#pragma once
// The mini-game schema's records: the short controller challenges a
// vazid lock or a grip starts from its data ("DT_MINIGAME", five tables of
// which the first that is not empty names the game), and the buttons,
// sticks and rock styles the games are set with.

#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/defs/SymbolMap.h"

#include <cstdint>

namespace Morvek {

// The buttons of the "MiniGameButton" map.
enum MiniGameButton : int32_t {
    kNullButton, kJumpButton, kGlaiveButton, kPushButton, kLightningButton, kGripButton, kTargetLockButton, kBlockButton, kDashButton
};

// "MiniGameStick" and "MiniGameStickRockStyle".
enum MiniGameStick : int32_t { kNullStick, kLeftStick, kRightStick };
enum MiniGameStickRockStyle : int32_t { kLeftRightRock, kUpDownRock };

extern const Def::SymbolMap kMiniGameButtons[];   // the "MiniGameButton" map, for schemas that name buttons

struct ButtonMatchMiniGameDef {     // "DT_BUTTONMATCH_MINIGAME"
    int32_t eButton;
    float fTimeOut;                 // -1: none
    uint8_t bFailMismatch;
};

struct ButtonSwingMeterMiniGameDef {   // "DT_BUTTONSWINGMETER_MINIGAME"
    int32_t eButton;
    float fMeterTimeLength;
    float fOpenTime;
    float fCloseTime;
    int32_t iLoopCount;             // -1: endless
    uint8_t bRebound;
    uint8_t bFailOnMiss;
    uint8_t bSucceedOnHit;
    float fScoreAtStart;
    float fScoreChangeOnHit;
    float fScoreChangeOnMiss;
};

struct ButtonMashMiniGameDef {      // "DT_BUTTONMASH_MINIGAME"
    int32_t eButton;
    float fTimeOut;
    float fStartPct;
    float fGainRate;
    float fLossRate;
    float fSucceedPct;
    uint8_t bFailAtZeroPct;
    uint8_t bSucceedAtFullPct;
};

struct StickSwipeMiniGameDef {      // "DT_STICKSWIPE_MINIGAME"; angles in degrees, 0 the stick pushed up
    int32_t eStick;
    float fTimeOut;
    float fStartAngle;
    float fEndAngle;
    uint8_t bFailMismatch;
};

struct StickRockMiniGameDef {       // "DT_STICKROCK_MINIGAME"
    int32_t eStick;
    int32_t eStickRockStyle;
    float fTimeOut;
    float fClearZone;
    float fInnerDeadZone;
    float fStartPct;
    float fGainRate;
    float fLossRate;
    float fSucceedPct;
    uint8_t bFailAtZeroPct;
    uint8_t bSucceedAtFullPct;
};

struct MiniGameDef {                // "DT_MINIGAME"
    uint32_t mButtonMatchCount;
    ButtonMatchMiniGameDef* tButtonMatchGame;
    uint32_t mButtonSwingMeterCount;
    ButtonSwingMeterMiniGameDef* tButtonSwingMeterGame;
    uint32_t mButtonMashCount;
    ButtonMashMiniGameDef* tButtonMashGame;
    uint32_t mStickSwipeCount;
    StickSwipeMiniGameDef* tStickSwipeGame;
    uint32_t mStickRockCount;
    StickRockMiniGameDef* tStickRockGame;
};

void RegisterMiniGameSchema();      // the three maps and the six types
Def::DefTypeHandle MiniGameDefType();

} // namespace Morvek
