// The profile's save data: one block of 267,728 bytes kept as the file
// "QVOVT.BIN" by the platform wrapper, a 208-byte header of options and slot
// summaries followed by eight slots, each the persistent part of a
// progression record. Transfers are asynchronous: a request hands the
// wrapper a description, the wrapper's update reports through callbacks and
// the manager's per-frame step turns the report into a result for the
// requester's completion callback. Every block read is checked before
// anything uses it: a damaged header fails the load and keeps the working
// header, a damaged slot loads as an empty one. A file the load did not take
// whole (damaged, cut short, longer than the image, unreadable) is copied as
// it is to "QVOVT.BIN.damaged" before a save can replace it; when even that
// fails, no save replaces it and auto-saves stay off until a later load
// takes the file or keeps it. What belongs to
// the profile rather than to a slot (the extras' unlocked pictures and
// cinematics, the highest difficulty) lives in the header, so it is saved
// and loaded with it.
#pragma once

#include "game/player/PlayerDravnPersistance.h"
#include "game/schemas/CampaignSchema.h"
#include "input/PlatformWrapperBase.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Morvek {

static_assert(std::endian::native == std::endian::little, "the save image is the block's own bytes");

// The options of the profile: header bytes 96..110, read in place by the
// player, the menus and the scripts.
struct ProfileOptions {
    uint8_t mTutorialsShown = 1;        // 96
    uint8_t mMinimapShown = 1;          // 97
    uint8_t mBonusPointsShown = 1;      // 98
    uint8_t mEnemyStatusBars = 1;       // 99
    uint8_t mAdvancedPowerIcons = 1;    // 100
    uint8_t mEventCamera = 1;           // 101
    uint8_t mAutoSave = 1;              // 102
    uint8_t mSubtitles = 0;             // 103
    int8_t mLookSensitivity = 11;       // 104: a step of the options menu's scale 1..19
    uint8_t mVibration = 1;             // 105
    uint8_t mXAxisInverted = 0;         // 106: the camera stick's axes
    uint8_t mYAxisInverted = 0;         // 107
    uint8_t mLockToggle = 0;            // 108: a second press ends a lock-on
    uint8_t mGripToggle = 0;            // 109: grip style
    uint8_t mProgressionNotice = 0;     // 110: set by the progression code, read by the menus
};
static_assert(sizeof(ProfileOptions) == 15);

// What the header keeps of one slot.
struct SlotSummary {
    float mPlayedSeconds = 0.0f;        // the record's played time at its last commit
    uint8_t mInUse = 0;
    uint8_t mSecondFlag = 0;            // cleared when a new game starts in the slot
    uint8_t mPad[2] = {};
};
static_assert(sizeof(SlotSummary) == 8);

constexpr float kSilentVolume = -3.4028235e38f;   // a bus turned off
constexpr float kDefaultVolume = -12.5f;

struct SaveHeader {
    uint8_t mReserved[8] = {};
    float mEffectsVolume = kDefaultVolume;   // dB, bus "Master_SFX"
    float mMusicVolume = kDefaultVolume;     // dB, bus "Music"
    float mSpeechVolume = kDefaultVolume;    // dB, bus "Speech"
    float mBrightness = 0.0f;                // -1..1
    int32_t mLastCommitSlot = 0;
    int32_t mSlotsInUse = 0;
    SlotSummary mSlots[kNumSaveSlots];
    ProfileOptions mOptions;
    // Bytes the scripts set and clear. The first 64 are the concept-art
    // pictures' flag bytes and the next 32 the cinematics' (bit 0 unlocked,
    // bit 1 not yet viewed): the extras menus read them here.
    uint8_t mFlags[96] = {};
    uint8_t mProfileFlags = 0;               // kProfileHighestDifficulty; the other bits are the scripts'

    static constexpr int kConceptArtFlagCount = 64;   // header bytes 111..174
    static constexpr int kCinematicFlagCount = 32;    // header bytes 175..206
    static constexpr uint8_t kProfileHighestDifficulty = 1;

    // The block's defaults: no played time in the summaries, byte 104 at
    // 10; the reserved bytes are left as they are.
    void SetDefaults();
    // A header that nothing may use: counts, slots, volumes, brightness,
    // sensitivity or switches out of their ranges.
    static bool IsSound(const SaveHeader& header);
};
static_assert(sizeof(SaveHeader) == 208);
static_assert(offsetof(SaveHeader, mEffectsVolume) == 8);
static_assert(offsetof(SaveHeader, mBrightness) == 20);
static_assert(offsetof(SaveHeader, mLastCommitSlot) == 24);
static_assert(offsetof(SaveHeader, mSlots) == 32);
static_assert(offsetof(SaveHeader, mOptions) == 96);
static_assert(offsetof(SaveHeader, mOptions.mLookSensitivity) == 104);
static_assert(offsetof(SaveHeader, mOptions.mGripToggle) == 109);
static_assert(offsetof(SaveHeader, mFlags) == 111);
static_assert(offsetof(SaveHeader, mProfileFlags) == 207);
static_assert(SaveHeader::kConceptArtFlagCount + SaveHeader::kCinematicFlagCount == sizeof(SaveHeader::mFlags));

// The file image.
struct MasterSaveData {
    MasterSaveData();                        // default header, eight empty slots
    static void MakeEmptySlot(uint8_t* slot);  // all 0 but the lowest difficulty (3) and byte 33,432 (1)
    uint8_t* Slot(int slot) { return mSlots[slot]; }
    const uint8_t* Slot(int slot) const { return mSlots[slot]; }

    SaveHeader mHeader;
    uint8_t mSlots[kNumSaveSlots][kProgressionSlotSize];
};
static_assert(sizeof(MasterSaveData) == 267728);

constexpr const char* kSaveFileName = "QVOVT.BIN";
constexpr const char* kDamagedSaveFileName = "QVOVT.BIN.damaged";

class ProfilePersistanceMgr {
public:
    // Result codes given to the completion callbacks.
    enum ResultCode : int32_t {
        kResultOk = 0,
        kResultFailed = 1,        // a failure without a reported error, or damaged data
        kResultBusy = 2,          // refused: another transfer runs, or the read cannot be handed over
        kResultShortFile = 8,
        kResultNoFile = 9,
        kResultWriteFailed = 10,
        kResultSlotUnplayable = 13,
    };
    using DoneCallback = void (*)(bool success, int32_t code);

    ProfilePersistanceMgr();
    virtual ~ProfilePersistanceMgr();

    virtual void ThinkAll();        // the per-frame step: completions of the transfers
    virtual void ClearRecords();    // sign-out: Reset

    // Requests; true when the wrapper took them. The done callbacks report later.
    bool LoadMasterData();
    bool SaveMasterData();
    void Update();                  // what ThinkAll does
    void TickPresence(float timeStep);   // the players' presence every 5 s of frame time
    int GetPresenceUpdateCount() const { return mPresenceUpdates; }
    void SetLoadDoneCallback(DoneCallback callback) { mLoadDone = callback; }
    void SetSaveDoneCallback(DoneCallback callback) { mSaveDone = callback; }
    int32_t GetLoadCode() const { return mLoadCode; }
    int32_t GetSaveCode() const { return mSaveCode; }
    int32_t GetState() const { return mState; }
    bool IsLoading() const { return mLoading; }
    bool IsSaving() const { return mSaving; }
    // A save handed to the platform is served and reported now (a few
    // rounds of the platform's and this manager's updates at most): the
    // program may end right after.
    void FinishPendingSave();

    void Reset();                   // no master data, header defaults, player 0, no slot, no callbacks
    void EnsureMasterData();        // eight empty slots when no master data is there yet
    void ResetDefaults();           // the working header's options to their defaults

    // Slots 0..7; every operation refuses any other.
    bool NewGameInSlot(int slot);
    bool LoadSlotIntoProfile(int slot, bool release);
    bool StartSinglePlayerGame(int slot);
    bool CommitSinglePlayerProgress(int slot);
    bool CopySlotToProfile(int slot);
    void ClearSlotCheckpoint(int slot);
    bool IsSlotUsed(int slot) const;
    bool GetSlotSummary(int slot, SlotSummary& out) const;   // false (out untouched) outside 0..7
    uint32_t GetSlotLevelKey(int slot) const;     // 0 without master data
    uint32_t GetSlotCampaignKey(int slot) const;
    int GetCurrentSlot() const { return mCurrentSlot; }
    void SetCurrentSlot(int slot) { mCurrentSlot = slot >= 0 && slot < kNumSaveSlots ? slot : -1; }
    void SetSlotChosen(bool chosen) { mSlotChosen = chosen; }
    // A run that starts in a level plays the profile as the front end's
    // sign-in leaves it: reset, a slot chosen, the save file being read (a
    // missing file keeps the defaults; the first save writes it). Nothing
    // when a sign-in already chose a slot or read the file.
    void SignInWithoutFrontEnd(int profile);
    bool IsAutoSaveAllowed() const;   // a slot chosen, no tainting cheat, and no refused file held unreplaced
    // In use, and of the running campaign (or of none).
    bool IsSaveSlotPlayable(int slot) const;

    // The message the platform gave when it sent the game back to the main
    // menu, kept for the front end's crash notice.
    static void OnReturnToMainMenu(const char* message);
    const char* GetReturnToMenuMessage() const { return mReturnMessage; }
    bool HasReturnedToMenu() const { return mReturnedToMenu; }
    void ClearReturnToMenu() { mReturnedToMenu = false; }
    const MasterSaveData* GetMasterData() const { return mMaster.get(); }

    // The working header and its options.
    SaveHeader& Header() { return mHeader; }
    const SaveHeader& Header() const { return mHeader; }
    const ProfileOptions& GetOptions() const { return mHeader.mOptions; }
    ProfileOptions& Options() { return mHeader.mOptions; }
    float GetLookSensitivityScale() const; // the look sensitivity as 0..1 (step / 19, clamped)
    static constexpr size_t kSaveDataHeaderSize = sizeof(SaveHeader);
    uint8_t* SaveDataHeader() { return reinterpret_cast<uint8_t*>(&mHeader); }

    // The profile-wide unlockables, kept in the working header: one flag
    // byte per concept-art picture and per cinematic of the campaign (bit 0
    // unlocked, bit 1 not yet viewed; entries past the counts have no byte),
    // and the highest-difficulty flag. The power gems that come with the
    // profile rather than the campaign are those of the downloadable packs:
    // found by use slot among the catalog's gem assets (none without packs).
    uint8_t* ConceptArtFlags() { return mHeader.mFlags; }   // SaveHeader::kConceptArtFlagCount bytes
    uint8_t* CinematicFlags() { return mHeader.mFlags + SaveHeader::kConceptArtFlagCount; }   // kCinematicFlagCount bytes
    void SetHighestDifficultyUnlocked() { mHeader.mProfileFlags |= SaveHeader::kProfileHighestDifficulty; }
    bool IsHighestDifficultyUnlocked() const { return (mHeader.mProfileFlags & SaveHeader::kProfileHighestDifficulty) != 0; }
    const PowerGemDef* FindExtraPowerGem(int32_t useSlot) const;

    // The player index that requests act for (0..3): the profile key of its
    // progression record and its controller's platform user.
    void SetActiveProfileKey(int32_t key) { mActivePlayer = key; }
    int32_t GetActiveProfileKey() const { return mActivePlayer; }

    // The wrapper's reports (through the requesting manager).
    static void OnLoadStatus(int32_t status);
    static void OnLoadError(int32_t error);
    static void OnSaveStatus(int32_t status);
    static void OnSaveError(int32_t error);
    // The platform's login notice: for another player's user its presence
    // is brought up to date; for player 0's, a sign-in or sign-out raises
    // the user-changed notice, and states 4 and 6 take the game back to the
    // front end with the user interface's start event.
    static void OnUserLoginState(int user, PlatformWrapperBase::UserLoginState state);

    // A block as read: unusable for a damaged header, else its damaged slots
    // made empty (in-use flag cleared, the count lowered).
    enum ImageCheck { kImageSound, kImageSlotsEmptied, kImageUnusable };
    static ImageCheck CheckLoadedImage(MasterSaveData& image);

private:
    int PlatformUser() const;       // -1: the active player has none
    void WithdrawRequests();
    void FinishLoad();
    void KeepFileAside(const char* why);   // why: what the read found, for the player's message
    void UpdatePresence();
    void UpdateOtherPresence();   // the players other than the active one

    int32_t mState = 0;
    SaveHeader mHeader;
    std::unique_ptr<MasterSaveData> mMaster;
    std::unique_ptr<MasterSaveData> mIncoming;   // the read's target, taken over once checked
    DoneCallback mSaveDone = nullptr;
    DoneCallback mLoadDone = nullptr;
    int32_t mSaveCode = 0;
    int32_t mLoadCode = 0;
    int32_t mActivePlayer = 0;
    int32_t mCurrentSlot = -1;
    bool mSlotChosen = false;
    bool mLoading = false;
    bool mSaving = false;
    bool mSaveOutstanding = false;
    // The last load refused the file and could not copy it aside: no save
    // replaces it (and no auto-save is offered) until a later load settles it.
    bool mSaveFileHeld = false;
    float mPresenceTimer = 0.0f;
    int mPresenceUpdates = 0;
    char mReturnMessage[128] = {};
    bool mReturnedToMenu = false;
    mutable PowerGemDef mFoundGem{};            // FindExtraPowerGem's answer
    mutable std::string mFoundGemName;
    mutable std::string mFoundGemAbility;
};

extern ProfilePersistanceMgr* gpProfilePersistanceMgr; // the process-wide manager; null until the engine creates it

} // namespace Morvek
