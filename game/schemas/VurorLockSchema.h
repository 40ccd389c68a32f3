#pragma once
// A vazid-lock set ("DT_VURORLOCKSET", a ".vurorlock.xml" asset): for each
// kind of lock, the chore its reaction plays, the sparks and meeting effect,
// the closing abilities of winner and loser, its chances and cooldown, and
// the mini game the player answers with.

#include "game/schemas/MiniGameSchema.h"

#include <cstdint>

namespace Morvek {

struct VurorLockDef {                // "DT_VURORLOCK"
    char* strName;                   // the kind; its name CRC meets the open window's kind
    char* strChoreName;
    uint32_t keySendEffect;          // asset keys; 0 none
    uint32_t keyReceiveEffect;
    uint32_t keyMeetingEffect;       // "ASSET_TYPE_VISUALFX"
    float fAIMinimumScore;
    float fAIMaximumScore;           // the score of a side without a mini game
    uint32_t keyAbilityGroup;        // "ASSET_TYPE_ABILITY_GROUP"
    char* strWinnerAbilityName;
    char* strLoserAbilityName;
    float fActivationProbability;
    float fCooldownTime;             // seconds
    uint32_t mMinigameCount;
    MiniGameDef* tMinigame;
};

struct DefVurorLockSet {             // "DT_VURORLOCKSET"
    uint32_t mVurorLockCount;
    VurorLockDef* tVurorLocks;
};

void RegisterVurorLockSchema();      // "ASSET_TYPE_VURORLOCK", "DT_VURORLOCK" and "DT_VURORLOCKSET"

} // namespace Morvek
