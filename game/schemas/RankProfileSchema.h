#pragma once
// A rank profile ("DT_RANKPROFILE", a ".rankprofile.xml" asset): the power
// and talent ranks a progression record starts with, its combo locks and
// the unlock packages it activates.

#include <cstdint>

namespace Morvek {

constexpr int kRankProfileComboLocks = 64;

struct RankProfileLocksDef {         // "DT_LOCK": one byte per combo, nonzero locked
    uint8_t mLock[kRankProfileComboLocks];
};

struct UnlockedPackageDef {          // "DT_UNLOCKEDPACKAGE"
    char* strPackageName;
};

struct RankingDef {                  // "DT_RANKPROFILE"
    char* strRankProfileName;
    int32_t mVurorLightningStartingRank;
    int32_t mVurorPushStartingRank;
    int32_t mVurorStormStartingRank;
    int32_t mVurorCorruptionStartingRank;
    int32_t mMaelstromStartingRank;
    int32_t mLightningShieldStartingRank;
    int32_t mVurorRepulseStartingRank;
    int32_t mVurorGlaiveThrowStartingRank;
    int32_t mVurorGripStartingRank;
    int32_t mTalentMaxHealthRank;
    int32_t mTalentMaxVurorEnergyRank;
    int32_t mTalentIncreaseVurorRegenRank;
    int32_t mTalentIncreaseHealthDropRank;
    int32_t mTalentAOEDamageOnPlayerDeathRank;
    int32_t mTalentReducedDamageRank;
    int32_t mTalentReducedVurorEnergyCostRank;
    int32_t mTalentChanceDeflectAndReflectRank;
    int32_t mTalentGlaiveDamageRank;
    int32_t mTalentReducedChargeTimeRank;
    int32_t mTalentResurrectChanceRank;
    int32_t mTalentIncreaseCriticalRank;
    RankProfileLocksDef mLocks;
    uint32_t mUnlockedPackageCount;
    UnlockedPackageDef* tUnlockedPackages;
};

void RegisterRankProfileSchema();    // "ASSET_TYPE_RANKPROFILE" and its three types

} // namespace Morvek
