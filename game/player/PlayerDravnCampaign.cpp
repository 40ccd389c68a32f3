// The campaign's unlockables as the progression record keeps them: levels
// and training levels (bits of the record), data-bank entries (flag bytes
// of the record), concept art and cinematics (profile-wide flag bytes),
// colour and power gems; costumes by level, and the current level state.
// Lists are searched by the name CRC of their entries; a bit mask holds the
// first 32 entries of a list and no more.
#include "game/player/PlayerDravnPersistance.h"

#include "game/components/CurrentCampaign.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/schemas/CampaignSchema.h"
#include "game/schemas/UnlockTableSchema.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <strings.h>

namespace Morvek {

namespace {

constexpr uint32_t kMaskBits = 32;

uint32_t CampaignTextCrc(const char* text) { return text && *text ? NameCrc(text) : 0; }

bool CampaignNamedByCrc(const char* name, uint32_t crc) { return name && *name && NameCrc(name) == crc; }

// Ignores case, and an empty second name matches nothing, so a level state without a group finds
// no level.
bool CampaignNameIs(const char* a, const char* b) { return a && b && *b && strcasecmp(a, b) == 0; }

template <class T>
int32_t FindByCrc(const T* list, uint32_t count, uint32_t crc)
{
    // The first entry with the name wins. The result is a place in the list, not a pointer, so it
    // can be used after the campaign lock is released.
    for (uint32_t i = 0; list && i < count; ++i)
        if (CampaignNamedByCrc(list[i].mName, crc))
            return int32_t(i);
    return -1;
}

void SetMaskBit(uint32_t& mask, int32_t index)
{
    // Refuses the -1 of a failed search, and places from 32 up, where the shift would be
    // undefined. Place 3 sets 0x8; place 40 leaves the mask alone.
    if (index >= 0 && uint32_t(index) < kMaskBits)
        mask |= 1u << uint32_t(index);
}

// Unlocked and new, unless it was unlocked before: then it stays as it is.
bool UnlockFlagByte(uint8_t& flags)
{
    // Leaving early keeps a repeated unlock from raising a new flag that has since been cleared.
    if (flags & kDataBankUnlocked)
        return false;
    flags |= kDataBankUnlocked | kDataBankNew;
    return true;
}

// Name and index must agree: in each state machine only the state at this index is looked at, and
// one that has the name and passes the test is enough. The test runs under the lock because the
// state is campaign data.
template <class Test>
bool AnyLevelState(uint32_t nameCrc, int32_t index, Test test)
{
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    if (!def || index < 0)
        return false;
    for (uint32_t m = 0; def->mCampaignStateMachines && m < def->mCampaignStateMachinesCount; ++m) {
        const CampaignStateMachineDef& machine = def->mCampaignStateMachines[m];
        // A machine too short for the index is passed over rather than ending the search, as a
        // later one may be longer.
        if (!machine.mCampaignLevelStates || uint32_t(index) >= machine.mCampaignLevelStatesCount)
            continue;
        const CampaignLevelStateDef& state = machine.mCampaignLevelStates[index];
        if (CampaignNamedByCrc(state.mName, nameCrc) && test(state))
            return true;
    }
    return false;
}

} // namespace

bool PlayerDravnPersistance::IsLevelStateSaveLevel(uint32_t nameCrc, int32_t index)
{
    return AnyLevelState(nameCrc, index, [](const CampaignLevelStateDef& state) { return state.mSaveLevel != 0; });
}

bool PlayerDravnPersistance::LevelStateUsesTrainingUI(uint32_t nameCrc, int32_t index)
{
    return AnyLevelState(nameCrc, index, [](const CampaignLevelStateDef& state) { return state.mUsesTrainingUI != 0; });
}

// The result counts within the machine where the room was found, not across all machines. The
// first state with both the training room type and the name wins.
int32_t PlayerDravnPersistance::FindTrainingRoomIndex(uint32_t nameCrc)
{
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    for (uint32_t m = 0; def && def->mCampaignStateMachines && m < def->mCampaignStateMachinesCount; ++m) {
        const CampaignStateMachineDef& machine = def->mCampaignStateMachines[m];
        for (uint32_t i = 0; machine.mCampaignLevelStates && i < machine.mCampaignLevelStatesCount; ++i)
            if (machine.mCampaignLevelStates[i].mType == kLevelStateTrainingRoom &&
                CampaignNamedByCrc(machine.mCampaignLevelStates[i].mName, nameCrc))
                return int32_t(i);
    }
    return -1;
}

bool PlayerDravnPersistance::UnlockLevel(const char* name)
{
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    const int32_t index = def ? FindByCrc(def->mSingleplayerLevels, def->mSingleplayerLevelsCount, CampaignTextCrc(name)) : -1;
    if (index < 0)
        return false;
    // True means that the name was found. The bit itself is set only for the first 32 places, and
    // unlocking a level twice changes nothing.
    SetMaskBit(mData.mUnlockedLevels, index);
    return true;
}

bool PlayerDravnPersistance::UnlockTrainingLevel(const char* name)
{
    // The search takes and releases its own campaign lock; only the index is needed afterwards.
    const int32_t index = FindTutorialLevelIndex(CampaignTextCrc(name));
    if (index < 0)
        return false;
    SetMaskBit(mData.mUnlockedTrainingLevels, index);
    return true;
}

bool PlayerDravnPersistance::IsTrainingLevelUnlockedByName(const char* name) const
{
    const int32_t index = FindTutorialLevelIndex(CampaignTextCrc(name));
    return index >= 0 && IsTrainingLevelUnlocked(uint32_t(index));
}

int32_t PlayerDravnPersistance::FindTutorialLevelIndex(uint32_t crc)
{
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    return def ? FindByCrc(def->mTutorialLevels, def->mTutorialLevelsCount, crc) : -1;
}

// Looks for a reason to say no: an entry with this name whose completion package has not been
// activated. A CRC that no entry bears, or a missing campaign, therefore gives true.
bool PlayerDravnPersistance::IsLevelCompleted(uint32_t crc) const
{
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    for (uint32_t i = 0; def && def->mSingleplayerLevels && i < def->mSingleplayerLevelsCount; ++i) {
        const SingleplayerLevelDef& level = def->mSingleplayerLevels[i];
        if (CampaignNamedByCrc(level.mName, crc) && GetUnlockActivationCount(CampaignTextCrc(level.mCompleatedUnlockPackage)) <= 0)
            return false;
    }
    return true;
}

// Follows the rule of IsLevelCompleted over the training levels, including true for a name that is
// not listed.
bool PlayerDravnPersistance::IsTrainingLevelCompleted(uint32_t crc) const
{
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    for (uint32_t i = 0; def && def->mTutorialLevels && i < def->mTutorialLevelsCount; ++i) {
        const TutorialLevelDef& level = def->mTutorialLevels[i];
        if (CampaignNamedByCrc(level.mName, crc) && GetUnlockActivationCount(CampaignTextCrc(level.mCompleatedUnlockPackage)) <= 0)
            return false;
    }
    return true;
}

namespace {

bool AllTrainingCompleted(const PlayerDravnPersistance& record, bool lessons)
{
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    for (uint32_t i = 0; def && def->mTutorialLevels && i < def->mTutorialLevelsCount; ++i) {
        const TutorialLevelDef& level = def->mTutorialLevels[i];
        // The comparison splits the one training list in two: with lessons true only entries with
        // mIsTutorial set are checked, with false only the others. A group without entries counts
        // as completed.
        if ((level.mIsTutorial != 0) == lessons && record.GetUnlockActivationCount(CampaignTextCrc(level.mCompleatedUnlockPackage)) <= 0)
            return false;
    }
    return true;
}

} // namespace

bool PlayerDravnPersistance::AreAllLessonsCompleted() const { return AllTrainingCompleted(*this, true); }
bool PlayerDravnPersistance::AreAllChallengesCompleted() const { return AllTrainingCompleted(*this, false); }

int32_t PlayerDravnPersistance::FindDataBankEntry(uint32_t crc)
{
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    const int32_t index = def ? FindByCrc(def->mDatabank, def->mDatabankCount, crc) : -1;
    // Places beyond the record's flag bytes are reported as not found, and a failed search stays
    // -1, so callers can use any other result as a flag index.
    return index < kNumDataBankFlags ? index : -1;
}

// This overload only looks the entry up: it marks nothing, raises no pending flag and returns the
// place or -1.
int32_t PlayerDravnPersistance::UnlockDataBankEntry(uint32_t entryCrc) const { return FindDataBankEntry(entryCrc); }

bool PlayerDravnPersistance::UnlockDataBankEntry(const char* name)
{
    // Raised before the search, so an unknown name raises it too. The concept art, cinematic and
    // gem unlocks keep the same order.
    RaiseProgressionPendingFlags(kUnlockCategoryDataBankEntry);
    const int32_t index = FindDataBankEntry(CampaignTextCrc(name));
    if (index < 0)
        return false;
    // The result of the marking is not passed on: true means that the entry exists, even if it was
    // unlocked before.
    MarkDataBankEntry(index);
    return true;
}

bool PlayerDravnPersistance::UnlockAllDataBankEntries()
{
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    bool changed = false;
    // The call stands to the left of the || so that it runs for each entry; with changed first,
    // marking would stop after the first change. The loop ends at the flag bytes the record has,
    // even if the campaign lists more entries.
    for (uint32_t i = 0; def && def->mDatabank && i < def->mDatabankCount && i < uint32_t(kNumDataBankFlags); ++i)
        changed = MarkDataBankEntry(int32_t(i)) || changed;
    return changed;
}

int32_t PlayerDravnPersistance::FindConceptArt(uint32_t crc)
{
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    // Unlike FindDataBankEntry this does not limit the place to the flag bytes kept; ProfileFlag
    // does that when the place is used.
    return def ? FindByCrc(def->mConceptArt, def->mConceptArtCount, crc) : -1;
}

int32_t PlayerDravnPersistance::FindCinematic(uint32_t crc)
{
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    return def ? FindByCrc(def->mCinematic, def->mCinematicCount, crc) : -1;
}

namespace {

// The profile-wide flag byte of an entry; null without the profile store
// or past the bytes the save header keeps for its kind (an entry past them
// would write into the other kind's bytes or past the header).
uint8_t* ProfileFlag(bool conceptArt, int32_t index)
{
    const int32_t count = conceptArt ? SaveHeader::kConceptArtFlagCount : SaveHeader::kCinematicFlagCount;
    // The -1 of a failed search ends here as well, so callers pass on what they found without
    // testing it.
    if (!gpProfilePersistanceMgr || index < 0 || index >= count)
        return nullptr;
    uint8_t* flags = conceptArt ? gpProfilePersistanceMgr->ConceptArtFlags() : gpProfilePersistanceMgr->CinematicFlags();
    // Points into the profile store's own bytes, so a write through it changes the profile and not
    // this progression record.
    return flags + index;
}

bool UnlockProfileEntry(bool conceptArt, int32_t index)
{
    uint8_t* flag = ProfileFlag(conceptArt, index);
    if (!flag)
        return false;
    // Whether the entry was newly unlocked is not reported; true only means that it has a flag
    // byte.
    UnlockFlagByte(*flag);
    return true;
}

void UnlockAllProfileEntries(bool conceptArt)
{
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    // A null list counts as empty whatever its stored count says, and so does a missing campaign.
    // Entries beyond the flag bytes are refused one by one in ProfileFlag, so the count needs no
    // limit here.
    const uint32_t count = !def ? 0 : conceptArt ? (def->mConceptArt ? def->mConceptArtCount : 0) : (def->mCinematic ? def->mCinematicCount : 0);
    for (uint32_t i = 0; i < count; ++i)
        UnlockProfileEntry(conceptArt, int32_t(i));
}

} // namespace

bool PlayerDravnPersistance::UnlockConceptArt(const char* name)
{
    RaiseProgressionPendingFlags(kUnlockCategoryConceptArt);
    // An unknown name arrives as -1 and comes back as false.
    return UnlockProfileEntry(true, FindConceptArt(CampaignTextCrc(name)));
}

bool PlayerDravnPersistance::UnlockCinematic(const char* name)
{
    RaiseProgressionPendingFlags(kUnlockCategoryCinematic);
    return UnlockProfileEntry(false, FindCinematic(CampaignTextCrc(name)));
}

void PlayerDravnPersistance::UnlockAllConceptArt() { UnlockAllProfileEntries(true); }
void PlayerDravnPersistance::UnlockAllCinematics() { UnlockAllProfileEntries(false); }

bool PlayerDravnPersistance::UnlockColorGem(const char* name)
{
    RaiseProgressionPendingFlags(kUnlockCategoryColorGem);
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    const int32_t index = def ? FindByCrc(def->mGlaiveColorGems, def->mGlaiveColorGemsCount, CampaignTextCrc(name)) : -1;
    if (index < 0)
        return false;
    // A colour gem's bit is its place in the campaign's list, so reordering that list would change
    // which gems a stored mask means.
    SetMaskBit(mData.mOwnedColorGems, index);
    return true;
}

bool PlayerDravnPersistance::UnlockPowerGem(const char* name)
{
    RaiseProgressionPendingFlags(kUnlockCategoryPowerGem);
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    const int32_t index = def ? FindByCrc(def->mGlaivePowerGems, def->mGlaivePowerGemsCount, CampaignTextCrc(name)) : -1;
    if (index < 0)
        return false;
    // A power gem's bit is its mUseSlot, not its place: a gem at place 5 with slot 2 sets bit 2,
    // which is 0x4. Gems that share a slot share the bit. The lock is still needed here, as the
    // slot is read from the campaign.
    SetMaskBit(mData.mOwnedPowerGems, def->mGlaivePowerGems[index].mUseSlot);
    return true;
}

bool PlayerDravnPersistance::EquipColorGem(int32_t index)
{
    const CurrentCampaignLock campaign;
    // The signed index goes to the campaign lookup first, and the cast for the ownership test is
    // reached only once a gem was found. A refusal keeps the gem that is equipped.
    if (!CampaignColorGem(campaign.get(), index) || !IsColorGemOwned(uint32_t(index)))
        return false;
    mData.mEquippedColorGem = index;
    return true;
}

// The caller copies the answer at once: it may be text of the loaded campaign.
const char* PlayerDravnPersistance::GetCostumeForLevel(const char* levelName) const
{
    // Stays the answer when no level state has the name, or when its group is not a singleplayer
    // level.
    const char* costume = GetGamePrefs()->mDefaultCostume;
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    for (uint32_t m = 0; def && def->mCampaignStateMachines && m < def->mCampaignStateMachinesCount; ++m) {
        const CampaignStateMachineDef& machine = def->mCampaignStateMachines[m];
        for (uint32_t i = 0; machine.mCampaignLevelStates && i < machine.mCampaignLevelStatesCount; ++i) {
            const CampaignLevelStateDef& state = machine.mCampaignLevelStates[i];
            if (state.mType != kLevelStateLevel || !CampaignNameIs(state.mName, levelName))
                continue;
            for (uint32_t l = 0; def->mSingleplayerLevels && l < def->mSingleplayerLevelsCount; ++l)
                if (CampaignNameIs(def->mSingleplayerLevels[l].mName, state.mGroupName)) {
                    // A level without a costume replaces the default with null, which ends as
                    // empty text and not as the default.
                    costume = def->mSingleplayerLevels[l].mLevelCostume;
                    break;
                }
            // Ends the search in this state machine only; the outer loop goes on, so a match in a
            // later machine replaces this one.
            break;
        }
    }
    return costume ? costume : "";
}

void PlayerDravnPersistance::SetCampaign(uint32_t campaignCrc, bool initialise)
{
    mData.mCampaignCrc = campaignCrc;
    // Without initialise only the campaign's CRC is recorded and the unlocked levels stay
    // untouched.
    if (!initialise)
        return;
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    // Bits are only added, so levels unlocked earlier remain so. Levels that start playable beyond
    // the first 32 places get no bit.
    for (uint32_t i = 0; def && def->mSingleplayerLevels && i < def->mSingleplayerLevelsCount; ++i)
        if (def->mSingleplayerLevels[i].mStartsPlayable)
            SetMaskBit(mData.mUnlockedLevels, int32_t(i));
    for (uint32_t i = 0; def && def->mTutorialLevels && i < def->mTutorialLevelsCount; ++i)
        if (def->mTutorialLevels[i].mStartsPlayable)
            SetMaskBit(mData.mUnlockedTrainingLevels, int32_t(i));
}

void PlayerDravnPersistance::SetCurrentCampaignLevel(uint32_t levelStateCrc, int32_t index)
{
    // Only a level that restarts from checkpoints becomes the saved level;
    // entering it again keeps the checkpoint reached in it.
    if (levelStateCrc != mData.mLevelStateCrc && IsLevelStateSaveLevel(levelStateCrc, index)) {
        ClearCheckpoint();
        // The test above compares the CRC alone, so the same state under another index keeps both
        // the checkpoint and the old index.
        mData.mLevelStateCrc = levelStateCrc;
        mData.mLevelStateIndex = index;
    }
    // The prologue is played with the guest hero's own ranks.
    static const uint32_t kPrologue = NameCrc("Tarnwald_Prologue");
    // Written on each call, also for a state that is not a save level, so entering anything other
    // than the prologue clears it.
    mData.mUseProfileRanks = levelStateCrc == kPrologue ? 1 : 0;

    // The saved level and the ranks flag are settled by now; what follows needs a campaign with at
    // least one state machine.
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    if (!def || !def->mCampaignStateMachines || def->mCampaignStateMachinesCount == 0)
        return;
    // The group and the campaign name are taken from the first machine only.
    const CampaignStateMachineDef& first = def->mCampaignStateMachines[0];
    const char* group = nullptr;
    // The loop runs to its end, so the last state with this name decides the group. The pointer is
    // campaign text and relies on the lock above.
    for (uint32_t i = 0; first.mCampaignLevelStates && i < first.mCampaignLevelStatesCount; ++i)
        if (CampaignNamedByCrc(first.mCampaignLevelStates[i].mName, levelStateCrc))
            group = first.mCampaignLevelStates[i].mGroupName;
    // A state that was not found, or one without a group, gives 0 and unlocks nothing.
    if (const uint32_t groupCrc = CampaignTextCrc(group); groupCrc != 0) {
        const int32_t level = FindByCrc(def->mSingleplayerLevels, def->mSingleplayerLevelsCount, groupCrc);
        // Entering a level unlocks it. The group is sought among the singleplayer levels first,
        // then among the training levels; if it is in neither, SetMaskBit ignores the -1.
        if (level >= 0)
            SetMaskBit(mData.mUnlockedLevels, level);
        else
            SetMaskBit(mData.mUnlockedTrainingLevels, FindByCrc(def->mTutorialLevels, def->mTutorialLevelsCount, groupCrc));
    }
    // False matters here: the call records which campaign is played without adding its starting
    // levels again.
    SetCampaign(CampaignTextCrc(first.mCampaignName), false);
}

} // namespace Morvek
