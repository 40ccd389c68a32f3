// The progression record of one player profile: what the campaign
// remembers about the hero between levels and between runs. Its persistent
// part is one save slot of 33,440 bytes, moved in and out field by field in
// little-endian order; beside it an in-memory part binds the record to a
// profile and to the player entity and caches the equipped power gem.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"
#include "JovTech/Core/LibJOV/ServiceSlots.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Morvek {

struct PlenkCampaignDef;

constexpr size_t kProgressionSlotSize = 33440;
constexpr size_t kDataTrackingBlockSize = 27036;
constexpr int kNumRanks = 21;                 // nine power ranks, then twelve talent ranks
constexpr int kNumPowerRanks = 9;
constexpr int kNumComboLocks = 64;
constexpr int kNumCheckpointSectors = 128;
constexpr int kNumDataBankFlags = 128;
constexpr int kMaxUnlockedPackages = 512;
constexpr int kMaxObjectiveSteps = 15;
constexpr int kCostumeNameSize = 128;
constexpr int kObjectiveTextSize = 64;
constexpr int kNumSphereKinds = 3;            // vazid, talent, combo
constexpr int32_t kMaxSpheres = 9999;
constexpr uint8_t kMaxPlayerLevel = 99;
constexpr uint8_t kMaxDifficulty = 3;
constexpr int32_t kNumSaveSlots = 8;

// Powers of the rank set, in index order.
enum ProgressionPower : int {
    kPowerLightning, kPowerPush, kPowerStorm, kPowerCorruption, kPowerMaelstrom, kPowerLightningShield,
    kPowerRepulse, kPowerGlaiveThrow, kPowerGrip,
};
constexpr int kFirstTalentRank = 9;
constexpr uint32_t kMaxTalentRank = 5;

// Bits of a data-bank flag byte.
constexpr uint8_t kDataBankUnlocked = 0x01;
constexpr uint8_t kDataBankNew = 0x02;

// What the menus and scripts learn of one package of the campaign's unlock
// table; texts are cut to fit.
struct UnlockPackageInfo {
    uint32_t mHash = 0;
    uint32_t mGroup = 0;
    int32_t mRank = -1;
    char mTitle[512] = {};
    char mDescription[512] = {};
    char mExtendedInfo[512] = {};
    uint32_t mCategoryFlags = 0;
    uint32_t mRewardCategoryFlags = 0;
    char mPassword[64] = {};
    int32_t mActivationLimit = 0;
    int32_t mVurorSphereCost = 0;
    int32_t mComboSphereCost = 0;
    int32_t mTalentSphereCost = 0;
    bool mPrerequisitesSatisfied = false;
    int32_t mNumActions = 0;
};

// One entry of the unlock-package activation table; hash 0 is a free pair.
struct UnlockedPackage {
    uint32_t mHash;
    int32_t mActivationCount;
};

// The persistent part, in slot order. Plain values only, so that every
// offset below is the slot's; the reserved bytes are kept as read.
struct PlayerDravnPersistentData {
    float mPlayTime;
    uint32_t mOwnedColorGems;                 // bit i: colour gem i of the campaign
    uint32_t mOwnedPowerGems;                 // bit s: the power gem of use slot s
    int32_t mEquippedColorGem;                // index into the campaign's colour gems
    int32_t mEquippedPowerGem;                // use slot; -1 none
    char mCostume[kCostumeNameSize];
    float mVurorPoints;
    float mVurorPointsTotal;
    int32_t mSpheres[kNumSphereKinds];        // 0..9999
    int32_t mSpheresTotal[kNumSphereKinds];
    uint32_t mCheckpointSectors[kNumCheckpointSectors];  // packed from the front; 0 empty
    uint32_t mCampaignCrc;
    uint32_t mLevelStateCrc;
    uint8_t mReserved02BC[4];
    uint32_t mCheckpointRenName;              // 0: no checkpoint reached
    uint32_t mCheckpointRenPath;
    int32_t mLevelStateIndex;
    uint32_t mUnlockedLevels;
    uint32_t mUnlockedTrainingLevels;
    uint8_t mReserved02D4[4];
    uint32_t mTutorialStatus;
    char mSecondaryObjective[kObjectiveTextSize];
    char mSecondaryObjectiveStepText[kObjectiveTextSize];
    int32_t mSecondaryObjectiveStep;
    char mPrimaryObjective[kObjectiveTextSize];
    char mPrimaryObjectiveSteps[kMaxObjectiveSteps][kObjectiveTextSize];
    uint8_t mReserved0760[64];
    int32_t mPrimaryObjectiveStep;
    int32_t mNumPrimaryObjectiveSteps;        // 0..15
    int32_t mNumSecondaryObjectiveSteps;      // 0..15
    int32_t mSaveSlot;                        // -1..7
    uint8_t mUseProfileRanks;
    uint8_t mProfileRanks[kNumRanks];
    uint8_t mReserved07C6[10];
    uint8_t mProfileComboLocks[kNumComboLocks];
    uint8_t mDataTracking[kDataTrackingBlockSize];  // the data tracker's statistics
    uint8_t mDifficulty;                      // 0..3
    uint8_t mLowestDifficulty;
    uint8_t mLevel;                           // 1..99
    uint8_t mRanks[kNumRanks];
    uint8_t mDataBankFlags[kNumDataBankFlags];
    uint8_t mReserved7244[12];
    uint8_t mComboLocks[kNumComboLocks];
    UnlockedPackage mUnlockedPackages[kMaxUnlockedPackages];
    int32_t mNumUnlockedPackages;             // 0..512
    int32_t mCheckpointMusicTransition;
    uint8_t mUltimateGood;
    uint8_t mReserved8299;
    uint8_t mDoUpgradeTutorial;
    uint8_t mReserved829B[5];
};

static_assert(sizeof(PlayerDravnPersistentData) == kProgressionSlotSize);
static_assert(offsetof(PlayerDravnPersistentData, mCostume) == 0x0014);
static_assert(offsetof(PlayerDravnPersistentData, mVurorPoints) == 0x0094);
static_assert(offsetof(PlayerDravnPersistentData, mSpheres) == 0x009C);
static_assert(offsetof(PlayerDravnPersistentData, mSpheresTotal) == 0x00A8);
static_assert(offsetof(PlayerDravnPersistentData, mCheckpointSectors) == 0x00B4);
static_assert(offsetof(PlayerDravnPersistentData, mCampaignCrc) == 0x02B4);
static_assert(offsetof(PlayerDravnPersistentData, mCheckpointRenName) == 0x02C0);
static_assert(offsetof(PlayerDravnPersistentData, mLevelStateIndex) == 0x02C8);
static_assert(offsetof(PlayerDravnPersistentData, mTutorialStatus) == 0x02D8);
static_assert(offsetof(PlayerDravnPersistentData, mSecondaryObjective) == 0x02DC);
static_assert(offsetof(PlayerDravnPersistentData, mSecondaryObjectiveStep) == 0x035C);
static_assert(offsetof(PlayerDravnPersistentData, mPrimaryObjective) == 0x0360);
static_assert(offsetof(PlayerDravnPersistentData, mPrimaryObjectiveSteps) == 0x03A0);
static_assert(offsetof(PlayerDravnPersistentData, mPrimaryObjectiveStep) == 0x07A0);
static_assert(offsetof(PlayerDravnPersistentData, mSaveSlot) == 0x07AC);
static_assert(offsetof(PlayerDravnPersistentData, mUseProfileRanks) == 0x07B0);
static_assert(offsetof(PlayerDravnPersistentData, mProfileComboLocks) == 0x07D0);
static_assert(offsetof(PlayerDravnPersistentData, mDataTracking) == 0x0810);
static_assert(offsetof(PlayerDravnPersistentData, mDifficulty) == 0x71AC);
static_assert(offsetof(PlayerDravnPersistentData, mLevel) == 0x71AE);
static_assert(offsetof(PlayerDravnPersistentData, mRanks) == 0x71AF);
static_assert(offsetof(PlayerDravnPersistentData, mDataBankFlags) == 0x71C4);
static_assert(offsetof(PlayerDravnPersistentData, mComboLocks) == 0x7250);
static_assert(offsetof(PlayerDravnPersistentData, mUnlockedPackages) == 0x7290);
static_assert(offsetof(PlayerDravnPersistentData, mNumUnlockedPackages) == 0x8290);
static_assert(offsetof(PlayerDravnPersistentData, mCheckpointMusicTransition) == 0x8294);
static_assert(offsetof(PlayerDravnPersistentData, mUltimateGood) == 0x8298);
static_assert(offsetof(PlayerDravnPersistentData, mDoUpgradeTutorial) == 0x829A);

class PlayerDravnPersistance {
public:
    PlayerDravnPersistance();                  // a reset record bound to no entity
    virtual ~PlayerDravnPersistance();         // the data tracker lets go of this record's block

    void Reset(RenID ren);                     // a new profile's values; binds ren without setting the bound flag; the data tracker starts over in this record

    // The save slot: kProgressionSlotSize bytes. ReadSlot brings every
    // count, text and bounded value into range (values already in range
    // keep their bytes); false, and nothing changed, for null bytes.
    void WriteSlot(uint8_t* out) const;
    bool ReadSlot(const uint8_t* bytes);
    // Whether saved bytes may be taken at all: every text terminated, counts,
    // indices, levels and difficulties in range, a finite played time of at
    // least 0. The save data treats a slot that fails as empty.
    static bool IsSlotSound(const uint8_t* bytes);
    static void BringIntoRange(PlayerDravnPersistentData& data);

    // The persistent part, for the owners that read and write its fields
    // directly (objectives, checkpoints, save code, data tracker).
    PlayerDravnPersistentData& Data() { return mData; }
    const PlayerDravnPersistentData& Data() const { return mData; }

    // Campaign level and costume (kept up to date by the game plug-in).
    virtual void SetCurrentCampaignLevel(uint32_t levelStateCrc, int32_t index);
    virtual void ProcessEndOfLevelResults(uint32_t levelCrc);            // the level's results and awards
    virtual const char* GetCostumeForLevel(const char* levelName) const;  // the level's costume, else the preferences' default
    void AwardGameFinished();                                          // the ending and difficulty awards
    // Kills of a kind against the preferences' achievements; requirement type -1 matches any.
    static void CheckKillAccomplishments(uint32_t kindCrc, uint32_t amount, int32_t requirementType);
    static void SetAccomplishmentByName(const char* name);
    static int32_t AccomplishmentNumber(uint32_t nameCrc);            // 0..46; -1 for none
    // Where accomplishments are asked about and set: the platform's services
    // unless another pair is given (null goes back to the platform).
    struct AccomplishmentServices {
        bool (*isSet)(int user, uint32_t number);
        bool (*set)(int user, uint32_t number);
    };
    static void SetAccomplishmentServices(const AccomplishmentServices* services);

    // The campaign's unlockables by name (their name CRC) and index.
    bool UnlockLevel(const char* name);                 // false when no single-player level has the name
    bool UnlockTrainingLevel(const char* name);
    bool IsTrainingLevelUnlockedByName(const char* name) const;
    static int32_t FindTutorialLevelIndex(uint32_t crc);
    bool IsLevelCompleted(uint32_t crc) const;          // true when no level has the name
    bool IsTrainingLevelCompleted(uint32_t crc) const;
    bool AreAllLessonsCompleted() const;
    bool AreAllChallengesCompleted() const;
    static bool LevelStateUsesTrainingUI(uint32_t nameCrc, int32_t index);
    static int32_t FindTrainingRoomIndex(uint32_t nameCrc);
    static int32_t FindDataBankEntry(uint32_t crc);
    bool UnlockDataBankEntry(const char* name);         // false when none
    bool UnlockAllDataBankEntries();                    // true when any changed
    static int32_t FindConceptArt(uint32_t crc);
    static int32_t FindCinematic(uint32_t crc);
    static bool UnlockConceptArt(const char* name);     // profile-wide
    static bool UnlockCinematic(const char* name);
    static void UnlockAllConceptArt();
    static void UnlockAllCinematics();
    bool UnlockColorGem(const char* name);
    bool UnlockPowerGem(const char* name);
    void SetCampaign(uint32_t campaignCrc, bool initialise);
    // Some state machine of the current campaign has, at index n of its
    // level states, a state of that name that restarts from checkpoints.
    static bool IsLevelStateSaveLevel(uint32_t nameCrc, int32_t index);
    uint32_t GetCurrentLevelCrc() const { return mData.mLevelStateCrc; }
    int32_t GetCurrentLevelIndex() const { return mData.mLevelStateIndex; }

    // Vazid points and levels. The level formulas are the game scripts'
    // functions of the "game" table, called under the script lock.
    void AddVurorPoints(float amount);                            // nothing while the profile's ranks are active
    static bool GetVurorPointsForLevel(int level, float& out);    // false (out 0) when the formula fails or gives no number
    static float GetVurorPointsForLevel(int level);               // 0 when the formula fails
    static int GetVurorSphereRewardForLevel(int level);           // 0 when the formula fails
    static int GetTalentSphereRewardForLevel(int level);
    static int GetComboSphereRewardForLevel(int level);
    // One level more, its spheres paid (each count at most 9999, the totals
    // in full), the message shown and sent; nothing past level 99.
    void LevelUp();

    uint8_t GetDifficulty() const { return mData.mDifficulty; }
    uint8_t SetDifficulty(uint8_t difficulty);                   // lowers the lowest difficulty with it; answers difficulty
    uint8_t GetLowestDifficulty() const { return mData.mLowestDifficulty; }
    uint8_t GetLevel() const { return mData.mLevel; }
    float GetPlayTime() const { return mData.mPlayTime; }
    void AddPlayTime(float seconds) { mData.mPlayTime += seconds; }

    void AddStatPoints(int32_t count, int kind);       // spheres capped at 9999; the total is not
    void SubtractStatPoints(int32_t count, int kind);  // never below 0
    void SetStatPoints(int32_t count, int kind);       // clamped to 0..9999
    int32_t GetStatPoints(int kind) const;             // 0 for a kind outside 0..2
    int32_t GetStatPointsTotal(int kind) const;

    const char* GetCostume() const { return mData.mCostume; }
    void SetCostume(const char* name);                 // at most 127 characters, always terminated
    uint32_t GetCostumeAssetKey(const char** name) const;  // 0 (and *name null) when the catalog has no such asset

    int32_t GetEquippedColorGem() const { return mData.mEquippedColorGem; }
    int32_t GetEquippedPowerGem() const { return mData.mEquippedPowerGem; }
    bool IsColorGemOwned(uint32_t bit) const { return (mData.mOwnedColorGems >> (bit & 31)) & 1u; }
    bool IsPowerGemOwned(uint32_t bit) const { return (mData.mOwnedPowerGems >> (bit & 31)) & 1u; }
    void SetColorGemOwned(uint32_t bit, bool on) { SetBit(mData.mOwnedColorGems, bit, on); }
    void SetPowerGemOwned(uint32_t bit, bool on) { SetBit(mData.mOwnedPowerGems, bit, on); }
    bool EquipPowerGem(int32_t slot);                  // false (nothing changed) when no gem of the campaign uses the slot

    bool GetTutorialStatus(uint32_t mask) const { return (mask & mData.mTutorialStatus) != 0; }
    void SetTutorialStatus(uint32_t mask, bool on);
    bool IsLevelUnlocked(uint32_t index) const { return (mData.mUnlockedLevels >> (index & 31)) & 1u; }
    bool IsTrainingLevelUnlocked(uint32_t index) const { return (mData.mUnlockedTrainingLevels >> (index & 31)) & 1u; }
    uint32_t GetCampaignCrc() const { return mData.mCampaignCrc; }
    uint32_t GetLevelStateCrc() const { return mData.mLevelStateCrc; }
    bool MarkDataBankEntry(int32_t index);             // true when the entry was locked and is now unlocked and new
    int32_t UnlockDataBankEntry(uint32_t entryCrc) const;  // the campaign's index of the entry; -1 none
    // Every entry of the enemy kind (by its name CRC) unlocked; true when any names it.
    bool UnlockDataBankEntriesForEnemy(uint32_t enemyCrc);
    bool EquipColorGem(int32_t index);                 // false (nothing changed) unless the gem is in the campaign and owned
    int32_t GetUnlockActivationCount(uint32_t hash) const;  // 0 when the hash has no pair

    void ClearObjectives();                            // the primary objective and its step texts
    void ClearSecondaryObjective();
    void ClearCheckpoint();                            // sectors and the checkpoint entity

    // The last checkpoint reached: the entity's name and path hashes (name
    // 0: none), the sectors it recorded and the music transition of then.
    bool HasCheckpoint() const { return mData.mCheckpointRenName != 0; }
    uint32_t GetCheckpointRenName() const { return mData.mCheckpointRenName; }
    uint32_t GetCheckpointRenPath() const { return mData.mCheckpointRenPath; }
    const uint32_t* GetCheckpointSectors() const { return mData.mCheckpointSectors; }  // kNumCheckpointSectors entries
    int32_t GetCheckpointMusicTransition() const { return mData.mCheckpointMusicTransition; }
    void SetCheckpointMusicTransition(int32_t transition) { mData.mCheckpointMusicTransition = transition; }

    bool IsMarkedUltimateGood() const { return mData.mUltimateGood != 0; }
    bool IsMarkedUltimateEvil() const { return mData.mUltimateGood == 0; }
    void MarkUltimateGood() { mData.mUltimateGood = 1; }
    void MarkUltimateEvil() { mData.mUltimateGood = 0; }

    // The active rank set and combo locks: the profile's while
    // mUseProfileRanks is set, else the player's own.
    uint8_t* GetActiveRanks() { return mData.mUseProfileRanks ? mData.mProfileRanks : mData.mRanks; }
    const uint8_t* GetActiveRanks() const { return mData.mUseProfileRanks ? mData.mProfileRanks : mData.mRanks; }
    uint8_t* GetActiveComboLocks() { return mData.mUseProfileRanks ? mData.mProfileComboLocks : mData.mComboLocks; }

    // Power ranks (indices 0..8) and talent ranks (9..20) of the active
    // set, and their effects on the bound player: a power's tuning row and
    // rank-up ability, a talent's character parameter.
    void SetPowerRank(int power, int rank, bool silent);   // clamped to the power's maximum
    void SetTalentRank(int index, uint32_t rank);          // at most 5
    void SetVurorLightningRank(int rank, bool silent) { SetPowerRank(kPowerLightning, rank, silent); }
    void SetVurorPushRank(int rank, bool silent) { SetPowerRank(kPowerPush, rank, silent); }
    void SetVurorStormRank(int rank, bool silent) { SetPowerRank(kPowerStorm, rank, silent); }
    void SetVurorCorruptionRank(int rank, bool silent) { SetPowerRank(kPowerCorruption, rank, silent); }
    void SetMaelstromRank(int rank, bool silent) { SetPowerRank(kPowerMaelstrom, rank, silent); }
    void SetLightningShieldRank(int rank, bool silent) { SetPowerRank(kPowerLightningShield, rank, silent); }
    void SetVurorRepulseRank(int rank, bool silent) { SetPowerRank(kPowerRepulse, rank, silent); }
    void SetGlaiveThrowRank(int rank, bool silent) { SetPowerRank(kPowerGlaiveThrow, rank, silent); }
    void SetVurorGripRank(int rank, bool silent) { SetPowerRank(kPowerGrip, rank, silent); }
    void SetTalentMaxHealthRank(uint32_t rank) { SetTalentRank(9, rank); }
    void SetTalentMaxVurorEnergyRank(uint32_t rank) { SetTalentRank(10, rank); }
    void SetTalentIncreaseVurorRegenRank(uint32_t rank) { SetTalentRank(11, rank); }
    void SetTalentIncreaseHealthDropRank(uint32_t rank) { SetTalentRank(12, rank); }
    void SetTalentAOEDamageOnPlayerDeathRank(uint32_t rank) { SetTalentRank(13, rank); }
    void SetTalentReducedDamageRank(uint32_t rank) { SetTalentRank(14, rank); }
    void SetTalentReducedVurorEnergyCostRank(uint32_t rank) { SetTalentRank(15, rank); }
    void SetTalentGlaiveDamageRank(uint32_t rank) { SetTalentRank(16, rank); }
    void SetTalentChanceDeflectAndReflectRank(uint32_t rank) { SetTalentRank(17, rank); }
    void SetTalentReducedChargeTimeRank(uint32_t rank) { SetTalentRank(18, rank); }
    void SetTalentResurrectChanceRank(uint32_t rank) { SetTalentRank(19, rank); }
    void SetTalentIncreaseCriticalRank(uint32_t rank) { SetTalentRank(20, rank); }
    static int GetPowerRankMax(int power);                 // 0 outside 0..8

    // The auto blocker's deflect-and-reflect tuning of the active set's
    // deflect talent rank, with the power gem of slot 3's additions.
    float GetDeflectBarSize() const;
    float GetDeflectThreshold() const;
    float GetDeflectHitContribution() const;
    float GetDeflectCooldownPerSec() const;
    float GetDeflectReflectionPct() const;

    // Rank changes bought or undone by the power and talent packages.
    bool UnlockPowerPackage(uint32_t hash);    // false always; raises the menus' powers flag
    bool RelockPowerPackage(uint32_t hash);    // true when the hash is a power package
    bool UnlockTalentPackage(uint32_t hash);   // false always; raises the menus' talents flag
    bool RelockTalentPackage(uint32_t hash);   // true when the hash is a talent package

    // Combo locks: byte i of the block, nonzero locked.
    bool SetComboLock(uint32_t comboCrc, uint8_t value);  // the player's own block; false for no such combo
    bool UnlockComboPackage(uint32_t comboCrc);
    void ApplyComboLocks();                             // the active block into the bound player's can-do events

    // Rank profiles and the ranks' effects on the bound player.
    virtual void LoadRankProfile(uint32_t rankingKey);  // 0 does nothing
    virtual void LoadActorRankProfile();                // the profile the bound entity names
    virtual void ApplyRanksToPlayer();                  // combo locks, power tiers, talents, the data tracker

    // The campaign's unlock table as the menus and scripts see it. A
    // package's flags match when they hold every bit asked for.
    bool GetUnlockPackageInfo(UnlockPackageInfo& out, uint32_t hash) const;  // false when the table has no such package
    int32_t GetNumUnlockPackages(uint32_t flags) const;
    int32_t GetUnlockPackageInfoList(UnlockPackageInfo* out, int32_t capacity, uint32_t flags) const;  // the number filled
    uint32_t GetUnlockPackageHandleForRank(uint32_t group, int32_t rank) const;  // 0 when none
    int32_t GetUnlockPackageMaxRank(uint32_t group) const;   // the table's highest rank of the group; -1 none
    int32_t GetUnlockPackageCurRank(uint32_t group) const;   // the highest among the active packages; -1 none
    bool IsUnlockPackagePrereq(uint32_t hash) const;          // the package exists and its prerequisites are active
    bool IsUnlockPackagePrereqForRank(uint32_t group, int32_t rank) const;
    bool IsPackageActive(uint32_t hash) const;                // it has a pair in the activation table
    // Activation records the package in the activation table and runs its
    // actions; relocking clears its pair and undoes what can be undone.
    virtual bool UnlockPackage(uint32_t hash);   // false in the tool start-up modes, for no such package, with no free pair
    bool UnlockPackageRank(uint32_t group, int32_t rank) { return UnlockPackage(GetUnlockPackageHandleForRank(group, rank)); }
    bool RelockPackage(uint32_t hash);           // false when the package is not active
    virtual void UnlockAllPackages();            // every package's actions, nothing recorded
    virtual void RelockAllPackages();
    virtual void UnlockAllInCategory(uint32_t flags);
    virtual void RelockAllInCategory(uint32_t flags);   // from the last package to the first
    bool ApplyUnlockAction(int32_t type, const char* usage);     // false for the actions not handled
    void ApplyRelockAction(int32_t type, const char* usage);
    // The first package sharing a category bit with flags that has an action
    // of the type with that usage (any usage for null); null when none.
    const struct UnlockPackageDef* FindUnlockPackageWithAction(uint32_t flags, int32_t type, const char* usage) const;
    virtual bool EnterCheatCode(const char* text);            // true when a password package was activated
    bool IsCheatCode(const char* text, bool& dirty) const;    // dirty set only for a dirty code
    const char* GetCheatCodeDescription(const char* text) const;  // empty text for no code
    // Every costume is offered (an unlock action sets it). One flag for the whole process.
    static bool AllCostumesUnlocked();
    static void SetAllCostumesUnlocked(bool on);
    // A dirty password was entered since the last record reset: awards that
    // cannot be cheated are not given. One flag for the whole process.
    static bool CheatsUsed();
    static void SetCheatsUsed(bool used);

    uint8_t* GetDataTrackingBlock() { return mData.mDataTracking; }  // kDataTrackingBlockSize bytes
    void PointDataTracker();                           // the data tracker writes this record's block from now on

    // Binding to a profile and to the player entity.
    int32_t GetProfileKey() const { return mProfileKey; }
    void SetProfileKey(int32_t key);                   // a key other than -1 sets the bound flag
    RenID GetBoundRen() const { return mBoundRen; }
    void BindRen(RenID ren);                           // a nonzero entity sets the bound flag and points the data tracker here
    bool IsBound() const { return mBound; }
    void ClearBound() { mBound = false; }              // the player let go of the record (shut-down)

    // The equipped power gem's effects, and the last vazid-point award.
    float GetGemGlaiveDamageMult() const { return mGemGlaiveDamageMult; }
    float GetGemAutoBlockMult() const { return mGemAutoBlockMult; }
    float GetGemLightningDamageMult() const { return mGemLightningDamageMult; }
    float GetGemVurorEnergyCostMult() const { return mGemVurorEnergyCostMult; }
    float GetGemAbilityChance() const { return mGemAbilityChance; }
    const AbilityAssetKey& GetGemAbility() const { return mGemAbility; }
    float GetLastVurorAward() const { return mLastVurorAward; }
    void SetLastVurorAward(float amount) { mLastVurorAward = amount; }

private:
    static void SetBit(uint32_t& mask, uint32_t bit, bool on);
    void ResetGemEffects();
    bool BoundRenValid() const;
    float DeflectValue(int parameter) const;
    void ApplyTalent(int index, uint32_t oldRank, uint32_t rank);
    bool ActivatePackage(const struct UnlockPackageDef& package);
    void RunActionsRecordingNothing(uint32_t flags, bool any);

    // Packages whose activation is under way further up the call: an
    // "Unlock_Package" action that leads back to one of them stops there.
    std::vector<uint32_t> mActivating;

    PlayerDravnPersistentData mData;

    int32_t mProfileKey = -1;                  // -1: owned by no profile
    RenID mBoundRen = kNoRen;
    bool mBound = false;
    float mLastVurorAward = 0.0f;
    float mGemGlaiveDamageMult = 1.0f;
    float mGemAutoBlockMult = 1.0f;
    float mGemLightningDamageMult = 1.0f;
    float mGemVurorEnergyCostMult = 1.0f;
    float mGemAbilityChance = 0.0f;
    AbilityAssetKey mGemAbility;
};

// The heads-up display's level-up message with the spheres of the three kinds.
// The menus' pending-notification flags: the category bits of what was
// just unlocked.
struct ProgressionUIHooks {
    void (*levelUpMessage)(int vurorSpheres, int talentSpheres, int comboSpheres) = nullptr;
    void (*pendingFlags)(uint32_t categoryBits) = nullptr;

    static std::span<const jov::ServiceSlot> Slots();
};
ProgressionUIHooks& GetProgressionUIHooks();
void RaiseProgressionPendingFlags(uint32_t categoryBits);   // nothing while the menus are not there

} // namespace Morvek
