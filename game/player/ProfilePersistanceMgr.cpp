/*
 * Keeps the player's save file in memory as one image, a header and several progression slots, and
 * moves it to and from disk through the platform wrapper. Transfers are asynchronous:
 * LoadMasterData and SaveMasterData hand over a request, static callbacks note the outcome in
 * mState and a result code, and Update acts on it later and calls mLoadDone or mSaveDone. mHeader
 * is the working header; it is copied into the image when a save starts and taken from it after a
 * load. A file that fails its checks is copied aside before a save may replace it. Slot functions
 * pass records between the image and the active profile, and a timer refreshes the users'
 * presence.
 */
#include "game/player/ProfilePersistanceMgr.h"

#include "engine/base/EngineAccess.h"
#include "engine/base/GameManager.h"
#include "game/components/CampaignState.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/schemas/CampaignSchema.h"
#include "input/MorvekInputBase.h"
#include "input/PlatformWrapperDX.h"
#include "platform/shell/GameInternal.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogState.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/UI/RegionManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace Morvek {

ProfilePersistanceMgr* gpProfilePersistanceMgr = nullptr;

namespace {

// These two offsets mark the bytes MakeEmptySlot sets to something other than zero. They follow
// the record's layout through offsetof, so the fields can move without a change here.
constexpr size_t kEmptySlotLowestDifficulty = offsetof(PlayerDravnPersistentData, mLowestDifficulty);   // 29,101
constexpr size_t kEmptySlotFlag = offsetof(PlayerDravnPersistentData, mUltimateGood);                  // 33,432
constexpr int kPlayers = 4;
// In the unit of the time steps that TickPresence adds up.
constexpr float kPresencePeriod = 5.0f;

// The manager whose transfer the wrapper serves; its reports go there.
ProfilePersistanceMgr* gSaveRequester = nullptr;

// Transfer descriptions live as long as the program: the wrapper keeps the pointer.
PlatformWrapperBase::SaveRequest gWriteRequest;
PlatformWrapperBase::LoadRequest gReadRequest;
const wchar_t kNoDisplayText[1] = {};

// The wrapper's callbacks get no manager, so these forward to static handlers, which find theirs
// through gSaveRequester.
void SaveMgrLoadStatus(PlatformWrapperBase::SaveDataStatus status, void*) { ProfilePersistanceMgr::OnLoadStatus(status); }
void SaveMgrLoadError(PlatformWrapperBase::SaveDataError error, void*) { ProfilePersistanceMgr::OnLoadError(error); }
void SaveMgrSaveStatus(PlatformWrapperBase::SaveDataStatus status, void*) { ProfilePersistanceMgr::OnSaveStatus(status); }
void SaveMgrSaveError(PlatformWrapperBase::SaveDataError error, void*) { ProfilePersistanceMgr::OnSaveError(error); }

// kSilentVolume is accepted by exact match beside the range from -25 to 0. A NaN fails each
// comparison and is rejected.
bool SaveVolumeSound(float db) { return db == kSilentVolume || (db >= -25.0f && db <= 0.0f); }
// A switch is stored as a whole byte, so a value such as 7 shows that the data is damaged.
bool SaveSwitchSound(uint8_t byte) { return byte <= 1; }

bool SaveInRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

CampaignState* SaveCampaign() { return GameManager::GetCampaignState(); }

// The campaign key: the name CRC of the campaign's first state machine.
uint32_t CurrentCampaignKey()
{
    // Returns 0 when there is no campaign or its first state machine has no name; NewGameInSlot
    // takes 0 as no key to store.
    const CampaignState* campaign = SaveCampaign();
    const char* name = campaign ? campaign->GetStateMachineName(0) : nullptr;
    return name && name[0] ? NameCrc(name) : 0;
}

bool LanguageWantsSubtitles()
{
    // The comparison ignores case. Without a region manager or a language the answer is no.
    const char* language = gpRegionManager ? gpRegionManager->GetLanguage() : nullptr;
    return language && (strcasecmp(language, "ru") == 0 || strcasecmp(language, "pl") == 0);
}

} // namespace

// Gives the defaults of a header inside a fresh image. ResetDefaults does the same job for the
// manager's working header, but takes subtitles and Y inversion from the language and the
// platform.
void SaveHeader::SetDefaults()
{
    mEffectsVolume = mMusicVolume = mSpeechVolume = kDefaultVolume;
    mBrightness = 0.0f;
    mLastCommitSlot = 0;
    mSlotsInUse = 0;
    for (SlotSummary& summary : mSlots)
        summary = SlotSummary{-1.0f, 0, 0, {}};
    mOptions = ProfileOptions{};
    mOptions.mLookSensitivity = 10;
    std::memset(mFlags, 0, sizeof mFlags);
}

// Decides whether a header read from disk can be used at all. Besides the ranges it checks that
// the stored count agrees with the slots' flags: three slots marked in use with a count of 2 is
// refused.
bool SaveHeader::IsSound(const SaveHeader& h)
{
    int inUse = 0;
    for (const SlotSummary& summary : h.mSlots) {
        if (!SaveSwitchSound(summary.mInUse) || !SaveSwitchSound(summary.mSecondFlag))
            return false;
        // Adding the byte counts the slot, because the test above has limited it to 0 or 1.
        inUse += summary.mInUse;
    }
    const ProfileOptions& o = h.mOptions;
    // A new on/off option has to be added to this list, or a damaged byte in it goes unnoticed.
    const uint8_t switches[] = {o.mTutorialsShown, o.mMinimapShown,  o.mBonusPointsShown, o.mEnemyStatusBars,
                                o.mAdvancedPowerIcons, o.mEventCamera, o.mAutoSave,    o.mSubtitles,
                                o.mVibration,      o.mXAxisInverted, o.mYAxisInverted, o.mLockToggle,
                                o.mGripToggle,     o.mProgressionNotice};
    // The look sensitivity limit of 19 matches the divisor in GetLookSensitivityScale.
    return SaveInRange(h.mSlotsInUse, 0, kNumSaveSlots) && h.mSlotsInUse == inUse &&
           SaveInRange(h.mLastCommitSlot, 0, kNumSaveSlots - 1) && SaveVolumeSound(h.mEffectsVolume) &&
           SaveVolumeSound(h.mMusicVolume) && SaveVolumeSound(h.mSpeechVolume) && std::isfinite(h.mBrightness) &&
           h.mBrightness >= -1.0f && h.mBrightness <= 1.0f && SaveInRange(o.mLookSensitivity, 1, 19) &&
           std::all_of(std::begin(switches), std::end(switches), SaveSwitchSound);
}

// A new image starts with a default header and empty slots, so it can be used or saved before any
// file has been read.
MasterSaveData::MasterSaveData()
{
    mHeader.SetDefaults();
    for (uint8_t* slot : mSlots)
        MakeEmptySlot(slot);
}

// The slot must have room for kProgressionSlotSize bytes. An empty slot is not all zeros, so
// clearing one takes this function and not a plain memset.
void MasterSaveData::MakeEmptySlot(uint8_t* slot)
{
    std::memset(slot, 0, kProgressionSlotSize);
    slot[kEmptySlotLowestDifficulty] = kMaxDifficulty;
    slot[kEmptySlotFlag] = 1;
}

// The callbacks are static and reach the manager through gpProfilePersistanceMgr, so they do
// nothing until that pointer is set.
ProfilePersistanceMgr::ProfilePersistanceMgr()
{
    mHeader.SetDefaults();
    Reset();
    PlatformWrapperDX::Instance().SetReturnToMainMenuCallback(OnReturnToMainMenu);
    PlatformWrapperDX::Instance().SetUserLoginStateCallback(OnUserLoginState);
}

void ProfilePersistanceMgr::OnUserLoginState(int user, PlatformWrapperBase::UserLoginState state)
{
    ProfilePersistanceMgr* self = gpProfilePersistanceMgr;
    if (!self)
        return;
    // A change of any user other than the one on controller 0 only refreshes the other players'
    // presence; the session itself goes on.
    if (user != MorvekInputBase::GetPlatformUserIndex(0)) {
        self->UpdateOtherPresence();
        return;
    }
    switch (int(state)) {
    case 0:
    case 1: PlatformWrapperDX::Instance().SetPendingNotificationFlag(PlatformWrapperBase::kNotifyUserChanged); break;
    case 4:
    case 6: Engine().ReturnToFrontEnd(true); break;
    default: break;
    }
}

// The text is copied, cut to the buffer's size if need be, so the caller's string need not outlive
// the call. A null message is kept as an empty one.
void ProfilePersistanceMgr::OnReturnToMainMenu(const char* message)
{
    if (ProfilePersistanceMgr* self = gpProfilePersistanceMgr) {
        std::snprintf(self->mReturnMessage, sizeof self->mReturnMessage, "%s", message ? message : "");
        self->mReturnedToMenu = true;
    }
}

ProfilePersistanceMgr::~ProfilePersistanceMgr()
{
    // Has to come before gSaveRequester is cleared, because WithdrawRequests acts only for the
    // manager named there.
    WithdrawRequests();
    if (gSaveRequester == this) {
        PlatformWrapperDX& platform = PlatformWrapperDX::Instance();
        platform.SetSaveStatusCallback(nullptr);
        platform.SetSaveErrorCallback(nullptr);
        gSaveRequester = nullptr;
    }
}

// The wrapper may still hold a description of ours, pointing at the blocks
// about to go: it is taken back before they do.
void ProfilePersistanceMgr::WithdrawRequests()
{
    // Only the manager whose transfer is running may withdraw it. Otherwise it would cancel a
    // request that belongs to another one.
    if (gSaveRequester != this || (!mLoading && !mSaveOutstanding))
        return;
    PlatformWrapperDX& platform = PlatformWrapperDX::Instance();
    platform.SetLoadDataTarget(0, nullptr);
    platform.SetSaveDataTarget(0, nullptr);
    // Drops a report that has arrived but has not been handled, so Update will not act on a
    // transfer that was taken back.
    mState = 0;
}

void ProfilePersistanceMgr::ThinkAll() { Update(); }
void ProfilePersistanceMgr::ClearRecords() { Reset(); }

// The withdrawal comes first, while the flags still tell whether a transfer is running and the
// blocks it points at still exist. The completion callbacks are dropped too, so nobody is told
// about a transfer broken off here.
void ProfilePersistanceMgr::Reset()
{
    WithdrawRequests();
    mMaster.reset();
    mIncoming.reset();
    // Bytes that ResetDefaults does not set itself start from zero this way.
    std::memset(SaveDataHeader(), 0, sizeof mHeader);
    mActivePlayer = 0;
    mCurrentSlot = -1;
    mSlotChosen = mLoading = mSaving = mSaveOutstanding = false;
    mLoadDone = mSaveDone = nullptr;
    mLoadCode = mSaveCode = 0;
    ResetDefaults();
    // Has to follow ResetDefaults, which replaces the whole options block and would overwrite it.
    mHeader.mOptions.mProgressionNotice = 0;
}

// Touches the working header only; the image in mMaster and its slots stay as they are.
void ProfilePersistanceMgr::ResetDefaults()
{
    mHeader.mEffectsVolume = mHeader.mMusicVolume = mHeader.mSpeechVolume = kDefaultVolume;
    mHeader.mBrightness = 0.0f;
    mHeader.mLastCommitSlot = 0;
    mHeader.mSlotsInUse = 0;
    for (SlotSummary& summary : mHeader.mSlots)
        summary = SlotSummary{};
    mHeader.mOptions = ProfileOptions{};
    mHeader.mOptions.mSubtitles = LanguageWantsSubtitles() ? 1 : 0;
    mHeader.mOptions.mYAxisInverted = PlatformWrapperDX::Instance().IsUserPrefYAxisInversion(0) ? 1 : 0;
    std::memset(mHeader.mFlags, 0, sizeof mHeader.mFlags);
}

float ProfilePersistanceMgr::GetLookSensitivityScale() const
{
    // A setting of 10 gives about 0.53 and 19 gives 1. The clamp catches values out of range: 25
    // would be 1.32 and becomes 1.
    return std::clamp(float(mHeader.mOptions.mLookSensitivity) / 19.0f, 0.0f, 1.0f);
}

// An active player outside the four controllers yields -1, which the load and save functions treat
// as having no user to serve.
int ProfilePersistanceMgr::PlatformUser() const
{
    return mActivePlayer >= 0 && mActivePlayer < kPlayers ? MorvekInputBase::GetPlatformUserIndex(mActivePlayer) : -1;
}

// Does nothing once a slot is chosen, an image exists or a load is running, so it cannot discard a
// session in progress.
void ProfilePersistanceMgr::SignInWithoutFrontEnd(int profile)
{
    if (mSlotChosen || mMaster || mLoading)
        return;
    // Comes first because it sets the active player to 0 and clears the slot choice that the next
    // two calls make.
    Reset();
    SetSlotChosen(true);
    SetActiveProfileKey(profile);
    LoadMasterData();
}

// True means only that the read has been requested; the result arrives through mLoadDone from a
// later Update. On false, mLoadDone has already been called with the busy code.
bool ProfilePersistanceMgr::LoadMasterData()
{
    mLoadCode = kResultOk;
    if (mLoading || mSaving) {
        mLoadCode = kResultBusy;
        if (mLoadDone)
            mLoadDone(false, kResultBusy);
        return false;
    }
    const int user = PlatformUser();
    if (user < 0 || mSaveOutstanding) {
        mLoadCode = kResultBusy;
        if (mLoadDone)
            mLoadDone(false, kResultBusy);
        return false;
    }
    mLoading = true;
    // Made even though the read fills another block, so the slot functions have an image to work
    // on if the read fails.
    if (!mMaster)
        mMaster = std::make_unique<MasterSaveData>();
    // The file is read beside the master data, which takes it over only
    // once it is known to be whole and sound.
    mIncoming = std::make_unique<MasterSaveData>();
    // The request holds a bare pointer into mIncoming, which therefore has to live until the read
    // has ended or been withdrawn.
    gReadRequest.fileName = kSaveFileName;
    gReadRequest.buffer = mIncoming.get();
    gReadRequest.size = sizeof(MasterSaveData);
    PlatformWrapperDX& platform = PlatformWrapperDX::Instance();
    // Loads and saves share the wrapper's one pair of callbacks, so each transfer installs its own
    // before it is handed over.
    gSaveRequester = this;
    platform.SetSaveErrorCallback(SaveMgrLoadError);
    platform.SetSaveStatusCallback(SaveMgrLoadStatus);
    platform.SetLoadDataTarget(user, &gReadRequest);
    mState = 1;
    return true;
}

// Starts an asynchronous write of the whole image. As with a load, true means accepted, and each
// refusal is also reported through mSaveDone.
bool ProfilePersistanceMgr::SaveMasterData()
{
    mSaveCode = kResultOk;
    if (mLoading || mSaving) {
        mSaveCode = kResultBusy;
        if (mSaveDone)
            mSaveDone(false, kResultBusy);
        return false;
    }
    // The file on disk could not be copied aside, so overwriting it would lose the only copy.
    if (mSaveFileHeld) {
        mSaveCode = kResultFailed;
        if (mSaveDone)
            mSaveDone(false, kResultFailed);
        return false;
    }
    if (!mMaster)
        mMaster = std::make_unique<MasterSaveData>();
    mSaving = true;
    // Changes to options and summaries collect in mHeader and enter the image here, just before it
    // is written.
    mMaster->mHeader = mHeader;
    const int user = PlatformUser();
    PlatformWrapperDX& platform = PlatformWrapperDX::Instance();
    bool handed = false;
    if (!mSaveOutstanding && user >= 0) {
        gWriteRequest.displayTitle = kNoDisplayText;
        gWriteRequest.fileName = kSaveFileName;
        gWriteRequest.reserved = "";
        gWriteRequest.displayTitleCopy = kNoDisplayText;
        gWriteRequest.displayDescription = kNoDisplayText;
        // The wrapper gets a pointer and no copy. This is why CommitSinglePlayerProgress and
        // ClearSlotCheckpoint refuse to touch the image while mSaving is set.
        gWriteRequest.data = mMaster.get();
        gWriteRequest.size = sizeof(MasterSaveData);
        gSaveRequester = this;
        platform.SetSaveErrorCallback(SaveMgrSaveError);
        platform.SetSaveStatusCallback(SaveMgrSaveStatus);
        handed = platform.SetSaveDataTarget(user, &gWriteRequest) != 0;
    }
    if (handed) {
        mSaveOutstanding = true;
        mState = 5;
        return true;
    }
    // A write that was never handed over is a failure, not "no error".
    mSaving = false;
    mSaveCode = kResultFailed;
    if (mSaveDone)
        mSaveDone(false, kResultFailed);
    return false;
}

// Only notes the outcome; Update does the work. A failure keeps a more exact code that OnLoadError
// may have stored before it. Any other status is ignored.
void ProfilePersistanceMgr::OnLoadStatus(int32_t status)
{
    ProfilePersistanceMgr* self = gSaveRequester;
    if (!self)
        return;
    if (status == PlatformWrapperBase::kSaveStatusSucceeded)
        self->mState = 2;
    else if (status == PlatformWrapperBase::kSaveStatusFailed) {
        if (self->mLoadCode == kResultOk)
            self->mLoadCode = kResultFailed;
        self->mState = 4;
    }
}

// The counterpart for writes: 6 for success, 7 for failure, with an exact code from OnSaveError
// left in place.
void ProfilePersistanceMgr::OnSaveStatus(int32_t status)
{
    ProfilePersistanceMgr* self = gSaveRequester;
    if (!self)
        return;
    if (status == PlatformWrapperBase::kSaveStatusSucceeded)
        self->mState = 6;
    else if (status == PlatformWrapperBase::kSaveStatusFailed) {
        if (self->mSaveCode == kResultOk)
            self->mSaveCode = kResultFailed;
        self->mState = 7;
    }
}

void ProfilePersistanceMgr::OnLoadError(int32_t error)
{
    if (ProfilePersistanceMgr* self = gSaveRequester) {
        // Platform errors 1 to 9 become result codes 4 to 12, so error 2 is reported as 5.
        // Anything else becomes the general failure.
        self->mLoadCode = error >= 1 && error <= 9 ? error + 3 : kResultFailed;
        self->mState = 3;
    }
}

void ProfilePersistanceMgr::OnSaveError(int32_t error)
{
    // Unlike a read error, this stores the code alone and leaves mState as it is; the save ends
    // when OnSaveStatus reports.
    if (ProfilePersistanceMgr* self = gSaveRequester)
        self->mSaveCode = error >= 1 && error <= 9 ? error + 3 : kResultFailed;
}

// A save file the load did not take whole (cut short, longer than the
// image, unreadable, or damaged) is copied aside before any save can replace
// it, under a name of its own: an earlier copy is never replaced. When even
// the copy fails, the file stays as it is: no save replaces it and
// auto-saves are off until a later load settles it, and the player is told.
void ProfilePersistanceMgr::KeepFileAside(const char* why)
{
    // Each call settles the hold afresh: it stays off when the copy succeeds or there is no file
    // to protect, and goes on only when copying fails.
    mSaveFileHeld = false;
    std::string kept;
    switch (PlatformWrapperDX::Instance().KeepSaveFileAside(kSaveFileName, kDamagedSaveFileName, &kept)) {
    case PlatformWrapperDX::kAsideKept:
        std::fprintf(stderr, "save: %s %s; it is kept as %s before a save replaces it\n", kSaveFileName, why,
                     kept.c_str());
        break;
    case PlatformWrapperDX::kAsideNoFile: break;
    case PlatformWrapperDX::kAsideFailed:
        mSaveFileHeld = true;
        std::fprintf(stderr, "save: %s %s and cannot be copied aside; auto-saves are off so that it is not replaced\n",
                     kSaveFileName, why);
        break;
    }
}

// Repairs the image in place. The header is judged first, because the loop relies on its flags and
// its count. Slots not marked in use are not examined. With three slots in use and one of them
// damaged, that slot is emptied, the count becomes 2 and the result is kImageSlotsEmptied.
ProfilePersistanceMgr::ImageCheck ProfilePersistanceMgr::CheckLoadedImage(MasterSaveData& image)
{
    if (!SaveHeader::IsSound(image.mHeader))
        return kImageUnusable;
    ImageCheck result = kImageSound;
    for (int slot = 0; slot < kNumSaveSlots; ++slot) {
        SlotSummary& summary = image.mHeader.mSlots[slot];
        if (summary.mInUse && !PlayerDravnPersistance::IsSlotSound(image.Slot(slot))) {
            result = kImageSlotsEmptied;
            summary = SlotSummary{};
            MasterSaveData::MakeEmptySlot(image.Slot(slot));
            // The count must follow the flag, or IsSound would refuse the whole file at the next
            // load.
            --image.mHeader.mSlotsInUse;
        }
    }
    return result;
}

// The read block is checked before anything takes it: a damaged header
// fails the load and nothing changes; a damaged slot becomes empty. Either
// way the file as read is kept aside, since the next save replaces it.
void ProfilePersistanceMgr::FinishLoad()
{
    // Taken out of the member first, so a callback that starts another load finds mIncoming free.
    std::unique_ptr<MasterSaveData> incoming = std::move(mIncoming);
    if (!incoming) {
        mLoadCode = kResultFailed;
        if (mLoadDone)
            mLoadDone(false, mLoadCode);
        return;
    }
    const ImageCheck check = CheckLoadedImage(*incoming);
    // A file that is too long can still load if the part that was read is sound. It is kept aside
    // because a save writes only the size of the image. This happens before mLoadDone, which might
    // start a save.
    if (check != kImageSound)
        KeepFileAside("is damaged");
    else if (PlatformWrapperDX::Instance().SaveFileSize(kSaveFileName) > (long long)sizeof(MasterSaveData))
        KeepFileAside("is longer than a save");
    else
        mSaveFileHeld = false;
    // The image and the working header from before the load remain in use.
    if (check == kImageUnusable) {
        mLoadCode = kResultFailed;
        if (mLoadDone)
            mLoadDone(false, mLoadCode);
        return;
    }
    // Emptied slots still count as a successful load; the player only loses the damaged ones.
    mMaster = std::move(incoming);
    mHeader = mMaster->mHeader;
    if (mLoadDone)
        mLoadDone(true, mLoadCode);
}

void ProfilePersistanceMgr::FinishPendingSave()
{
    // The platform serves one request an update and this manager hears of it
    // at its next one.
    for (int round = 0; round < 4 && mSaving; ++round) {
        PlatformWrapperDX::Instance().Update(0.0f);
        Update();
    }
}

// Acts on what the callbacks noted: 2 is a finished read, 3 and 4 a failed one, 6 a finished write
// and 7 a failed one. 1 and 5 mean that a transfer is still running, 0 that there is none, and
// nothing is done for these.
void ProfilePersistanceMgr::Update()
{
    switch (mState) {
    case 2:
        // State and flag are cleared before the completion callback, so a transfer started from
        // inside it is not refused as busy and its new state is not overwritten.
        mState = 0;
        if (mLoading) {
            mLoading = false;
            FinishLoad();
        }
        break;
    // An error report waits one more update before the load is ended as failed.
    case 3: mState = 4; break;
    case 4:
        mState = 0;
        // The part-filled block is dropped; mMaster was not touched by the read.
        mIncoming.reset();
        if (mLoading) {
            mLoading = false;
            KeepFileAside(mLoadCode == kResultShortFile ? "is shorter than a save" : "cannot be read");
            if (mLoadDone)
                mLoadDone(false, mLoadCode);
        }
        break;
    case 6:
    case 7: {
        // Read before mState is cleared on the next line.
        const bool success = mState == 6;
        mState = 0;
        mSaveOutstanding = false;
        if (mSaving) {
            mSaving = false;
            if (mSaveDone)
                mSaveDone(success, mSaveCode);
        }
        break;
    }
    default: break;
    }
}

void ProfilePersistanceMgr::EnsureMasterData()
{
    if (!mMaster)
        mMaster = std::make_unique<MasterSaveData>();
}

// Gives the active profile a fresh record bound to the slot. For a slot already in use only the
// summary is reset; its bytes in the image keep the old game until progress is committed. It
// returns true for a valid slot even when no record could be made.
bool ProfilePersistanceMgr::NewGameInSlot(int slot)
{
    if (slot < 0 || slot >= kNumSaveSlots)
        return false;
    SlotSummary& summary = mHeader.mSlots[slot];
    summary.mPlayedSeconds = 0.0f;
    summary.mSecondFlag = 0;
    PlayerDravnPersistance* record = nullptr;
    if (PlayerDravnPersistanceManager* records = gpPlayerDravnPersistanceManager) {
        // The old record goes first, so that the lookup after it does not hand back the previous
        // game's progress.
        records->ReleaseProfile(mActivePlayer);
        if ((record = records->FindOrCreateByProfile(mActivePlayer))) {
            record->Data().mSaveSlot = slot;
            if (const uint32_t key = CurrentCampaignKey())
                record->Data().mCampaignCrc = key;
        }
    }
    // A slot is marked in use only with a record in it: the header is saved
    // as it stands, and a slot in use with an empty record would be refused
    // (and the file called damaged) by every later load.
    if (!summary.mInUse && record) {
        EnsureMasterData();
        record->WriteSlot(mMaster->Slot(slot));
        summary.mInUse = 1;
        ++mHeader.mSlotsInUse;
    }
    return true;
}

// Puts the slot's bytes into the active profile. With release, the profile's present record is
// dropped beforehand. Nothing is read while a load is running, since the image may be about to be
// replaced.
bool ProfilePersistanceMgr::LoadSlotIntoProfile(int slot, bool release)
{
    if (mLoading || !mMaster || slot < 0 || slot >= kNumSaveSlots || !gpPlayerDravnPersistanceManager)
        return false;
    if (release)
        gpPlayerDravnPersistanceManager->ReleaseProfile(mActivePlayer);
    gpPlayerDravnPersistanceManager->LoadFromSlot(mActivePlayer, mMaster->Slot(slot));
    return true;
}

// Needs a record that the profile already has; unlike LoadSlotIntoProfile it neither releases nor
// loads through the records manager.
bool ProfilePersistanceMgr::CopySlotToProfile(int slot)
{
    if (!mMaster || slot < 0 || slot >= kNumSaveSlots || !gpPlayerDravnPersistanceManager)
        return false;
    PlayerDravnPersistance* record = gpPlayerDravnPersistanceManager->FindByProfile(mActivePlayer);
    return record && record->ReadSlot(mMaster->Slot(slot));
}

// Starts the slot's level when the running campaign is the slot's: the
// level movie plays unless the game resumes from a checkpoint.
bool ProfilePersistanceMgr::StartSinglePlayerGame(int slot)
{
    // True from this function means that the slot was loaded; the level may still not start, for
    // instance without a campaign.
    if (!LoadSlotIntoProfile(slot, true))
        return false;
    mCurrentSlot = slot;
    const PlayerDravnPersistance* record =
        gpPlayerDravnPersistanceManager ? gpPlayerDravnPersistanceManager->FindByProfile(mActivePlayer) : nullptr;
    CampaignState* campaign = SaveCampaign();
    if (!record || !campaign)
        return true;
    // A slot of a campaign pack's campaign selects it; the packs are
    // opened first so that their definitions are catalogued.
    campaign->CountCampaigns();
    // Switches campaign only when the slot's definition is catalogued and an external pack carries
    // its name; otherwise the current campaign stays.
    if (CurrentCampaignKey() != record->GetCampaignCrc())
        if (const AssetCatalogItem* def = CampaignState::FindCampaignDef(record->GetCampaignCrc()))
            if (AssetCatalogState* catalog = AssetCatalog::State();
                catalog && def->mName && AssetCatalog::FindExternalPack(catalog->external, def->mName))
                campaign->SelectCampaign(def->mName);
    // The key is worked out again because SelectCampaign may have changed it. A negative level
    // index starts nothing.
    if (CurrentCampaignKey() == record->GetCampaignCrc() && record->GetCurrentLevelIndex() >= 0)
        campaign->StartCampaignLevel(record->GetCurrentLevelIndex(), !record->HasCheckpoint(), true, true);
    return true;
}

// Updates the image and the working header in memory only; SaveMasterData has to follow for the
// file to change.
bool ProfilePersistanceMgr::CommitSinglePlayerProgress(int slot)
{
    if (slot < 0 || slot >= kNumSaveSlots || mLoading || mSaving || !mMaster || !gpPlayerDravnPersistanceManager)
        return false;
    const PlayerDravnPersistance* record = gpPlayerDravnPersistanceManager->FindByProfile(mActivePlayer);
    if (!record)
        return false;
    SlotSummary& summary = mHeader.mSlots[slot];
    // Flag and count change together, as IsSound demands when the file is next read.
    if (!summary.mInUse) {
        summary.mInUse = 1;
        ++mHeader.mSlotsInUse;
    }
    summary.mPlayedSeconds = record->GetPlayTime();
    record->WriteSlot(mMaster->Slot(slot));
    mHeader.mLastCommitSlot = slot;
    return true;
}

// Edits the stored record directly, without loading it into a profile, and leaves the rest of the
// slot's progress alone.
void ProfilePersistanceMgr::ClearSlotCheckpoint(int slot)
{
    if (mLoading || mSaving || !mMaster || !IsSlotUsed(slot))
        return;
    uint8_t* bytes = mMaster->Slot(slot);
    std::memset(bytes + offsetof(PlayerDravnPersistentData, mCheckpointSectors), 0,
                sizeof(PlayerDravnPersistentData::mCheckpointSectors));
    // Clears mCheckpointRenName and the four bytes after it, eight in all, so the order of the
    // fields there matters.
    std::memset(bytes + offsetof(PlayerDravnPersistentData, mCheckpointRenName), 0, 2 * sizeof(uint32_t));
}

// Accepts any integer; a slot out of range is simply not used.
bool ProfilePersistanceMgr::IsSlotUsed(int slot) const
{
    return slot >= 0 && slot < kNumSaveSlots && mHeader.mSlots[slot].mInUse != 0;
}

// Answers from the working header, so it shows changes that have not been saved yet. On false, out
// is left untouched.
bool ProfilePersistanceMgr::GetSlotSummary(int slot, SlotSummary& out) const
{
    if (slot < 0 || slot >= kNumSaveSlots)
        return false;
    out = mHeader.mSlots[slot];
    return true;
}

uint32_t ProfilePersistanceMgr::GetSlotLevelKey(int slot) const
{
    if (!mMaster || slot < 0 || slot >= kNumSaveSlots)
        return 0;
    uint32_t key = 0;
    // Copied byte by byte because the slot is a raw byte array with no promise of alignment for a
    // 32-bit read.
    std::memcpy(&key, mMaster->Slot(slot) + offsetof(PlayerDravnPersistentData, mLevelStateCrc), sizeof key);
    return key;
}

uint32_t ProfilePersistanceMgr::GetSlotCampaignKey(int slot) const
{
    if (!mMaster || slot < 0 || slot >= kNumSaveSlots)
        return 0;
    uint32_t key = 0;
    std::memcpy(&key, mMaster->Slot(slot) + offsetof(PlayerDravnPersistentData, mCampaignCrc), sizeof key);
    return key;
}

// Off until a slot has been chosen, while the file on disk is being held, and once cheats have
// been used.
bool ProfilePersistanceMgr::IsAutoSaveAllowed() const
{
    return mSlotChosen && !mSaveFileHeld && !PlayerDravnPersistance::CheatsUsed();
}

// A slot plays when the catalog has the definition of its campaign, the
// campaign packs opened first so that theirs count.
bool ProfilePersistanceMgr::IsSaveSlotPlayable(int slot) const
{
    // Called for its effect of opening the packs; the count itself is not used.
    CampaignState* campaign = SaveCampaign();
    if (campaign)
        campaign->CountCampaigns();
    if (!IsSlotUsed(slot))
        return false;
    return CampaignState::FindCampaignDef(GetSlotCampaignKey(slot)) != nullptr;
}

// The gem is copied out while its asset is locked, with its texts, so the
// answer outlives the lock and an unloaded pack.
const PowerGemDef* ProfilePersistanceMgr::FindExtraPowerGem(int32_t useSlot) const
{
    // Returns the first gem in catalog order with that use slot. The pointer leads to one shared
    // member, so the next successful call overwrites the result.
    if (useSlot < 0)
        return nullptr;
    uint32_t cursor = 0;
    while (AssetCatalogItem* item = AssetCatalog::NextItemOfType(&cursor, ASSET_TYPE_POWERGEM)) {
        const PowerGemDef* def = nullptr;
        AutoLockDefAsset hold(item->mNameCrc, ASSET_TYPE_POWERGEM, &def, kAutoLockNone);
        if (!def || def->mUseSlot != useSlot)
            continue;
        mFoundGemName = def->mName ? def->mName : "";
        mFoundGemAbility = def->mAbilityName ? def->mAbilityName : "";
        mFoundGem = *def;
        // The struct copy still points at the asset's own texts, so both pointers are turned to
        // the copied strings.
        mFoundGem.mName = mFoundGemName.data();
        mFoundGem.mAbilityName = mFoundGemAbility.data();
        return &mFoundGem;
    }
    return nullptr;
}

void ProfilePersistanceMgr::TickPresence(float timeStep)
{
    // The timer is tested before the step is added. Starting at 0 with steps of one second, it
    // stands at 6 on the seventh call, which updates the presence and starts again.
    if (mPresenceTimer > kPresencePeriod) {
        UpdatePresence();
        mPresenceTimer = 0.0f;
    }
    mPresenceTimer += timeStep;
}

void ProfilePersistanceMgr::UpdatePresence()
{
    ++mPresenceUpdates;
    PlatformWrapperDX& platform = PlatformWrapperDX::Instance();
    const CampaignState* campaign = SaveCampaign();
    const int own = campaign ? campaign->GetCurrentEntryUserPresenceId() : 0;
    platform.SetUserPresence(PlatformUser(), own);
    UpdateOtherPresence();
}

// Also called on its own when another user's login changes. The active player is left out because
// UpdatePresence sets that one from the campaign's current entry.
void ProfilePersistanceMgr::UpdateOtherPresence()
{
    PlatformWrapperDX& platform = PlatformWrapperDX::Instance();
    const CampaignState* campaign = SaveCampaign();
    const int others = !campaign || campaign->IsInFrontEnd() ? 0 : 15;
    for (int player = 0; player < kPlayers; ++player)
        if (player != mActivePlayer)
            platform.SetUserPresence(MorvekInputBase::GetPlatformUserIndex(player), others);
}

} // namespace Morvek
