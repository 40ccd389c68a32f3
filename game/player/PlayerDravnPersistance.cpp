/*
 * Fills, saves and restores one player's progression record. Reset gives a record its starting
 * values from the preferences and the current campaign. WriteSlot and ReadSlot pass the persistent
 * part through one shared field list, and ReadSlot then clamps what it read, whereas IsSlotSound
 * judges raw bytes without changing them. The equipped gem's effects sit outside the slot and are
 * filled from the gem's definition by EquipPowerGem. The global data tracker works inside the
 * record's own block, so Reset and BindRen point it here and the destructor detaches it.
 */
#include "game/player/PlayerDravnPersistance.h"

#include "game/components/CampaignState.h"
#include "engine/base/GameManager.h"
#include "game/powers/AbilityRef.h"
#include "game/components/CurrentCampaign.h"
#include "game/components/DataTracking.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/schemas/CampaignSchema.h"
#include "input/PlatformWrapperDX.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogState.h"
#include "JovTech/Core/LibJOV/assets/ExternalContent.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/PackBytes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace Morvek {

namespace {

// Moves the persistent part to and from slot bytes one field at a time, in
// slot order, little-endian. The same field list serves both directions.
class SlotWriter {
public:
    // No bounds are checked while writing: the buffer must hold a whole slot of
    // kProgressionSlotSize bytes.
    explicit SlotWriter(uint8_t* out) : mOut(out) {}
    void Field(uint32_t v) { StoreU32LE(mOut + mAt, v), mAt += 4; }
    void Field(int32_t v) { Field(uint32_t(v)); }
    // The bit pattern is stored, not a converted number: 1.0f is 0x3F800000 and goes out as the
    // bytes 00 00 80 3F.
    void Field(float v) { Field(std::bit_cast<uint32_t>(v)); }
    void Field(uint8_t v) { mOut[mAt++] = v; }
    void Field(char v) { Field(uint8_t(v)); }
    void Field(const UnlockedPackage& p) { Field(p.mHash), Field(p.mActivationCount); }
    // Nested arrays recurse through this overload: the 15 step texts of 64 characters go out row
    // by row, 960 bytes in all, with no length written before them.
    template <class T, size_t N>
    void Field(const T (&array)[N])
    {
        for (const T& v : array)
            Field(v);
    }
    size_t Written() const { return mAt; }

private:
    uint8_t* mOut;
    size_t mAt = 0;
};

// Mirror of SlotWriter: for a given type both must advance by the same number of bytes, or every
// field after it is read from the wrong place.
class SlotReader {
public:
    explicit SlotReader(const uint8_t* in) : mIn(in) {}
    void Field(uint32_t& v) { v = LoadU32LE(mIn + mAt), mAt += 4; }
    void Field(int32_t& v) { v = int32_t(LoadU32LE(mIn + mAt)), mAt += 4; }
    void Field(float& v) { v = std::bit_cast<float>(LoadU32LE(mIn + mAt)), mAt += 4; }
    void Field(uint8_t& v) { v = mIn[mAt++]; }
    void Field(char& v) { v = char(mIn[mAt++]); }
    void Field(UnlockedPackage& p) { Field(p.mHash), Field(p.mActivationCount); }
    template <class T, size_t N>
    void Field(T (&array)[N])
    {
        for (T& v : array)
            Field(v);
    }

private:
    const uint8_t* mIn;
    size_t mAt = 0;
};

// The order of these lines is the save format. Adding, dropping or swapping one shifts the fields
// after it, and the layout assertions in the header check the struct, not this list. Data is
// deduced as const when writing and as mutable when reading, which lets one list serve both.
// Reserved bytes are moved too, so they survive a load and save.
template <class Io, class Data>
void TransferSlot(Io& io, Data& d)
{
    io.Field(d.mPlayTime);
    io.Field(d.mOwnedColorGems);
    io.Field(d.mOwnedPowerGems);
    io.Field(d.mEquippedColorGem);
    io.Field(d.mEquippedPowerGem);
    io.Field(d.mCostume);
    io.Field(d.mVurorPoints);
    io.Field(d.mVurorPointsTotal);
    io.Field(d.mSpheres);
    io.Field(d.mSpheresTotal);
    io.Field(d.mCheckpointSectors);
    io.Field(d.mCampaignCrc);
    io.Field(d.mLevelStateCrc);
    io.Field(d.mReserved02BC);
    io.Field(d.mCheckpointRenName);
    io.Field(d.mCheckpointRenPath);
    io.Field(d.mLevelStateIndex);
    io.Field(d.mUnlockedLevels);
    io.Field(d.mUnlockedTrainingLevels);
    io.Field(d.mReserved02D4);
    io.Field(d.mTutorialStatus);
    io.Field(d.mSecondaryObjective);
    io.Field(d.mSecondaryObjectiveStepText);
    io.Field(d.mSecondaryObjectiveStep);
    io.Field(d.mPrimaryObjective);
    io.Field(d.mPrimaryObjectiveSteps);
    io.Field(d.mReserved0760);
    io.Field(d.mPrimaryObjectiveStep);
    io.Field(d.mNumPrimaryObjectiveSteps);
    io.Field(d.mNumSecondaryObjectiveSteps);
    io.Field(d.mSaveSlot);
    io.Field(d.mUseProfileRanks);
    io.Field(d.mProfileRanks);
    io.Field(d.mReserved07C6);
    io.Field(d.mProfileComboLocks);
    io.Field(d.mDataTracking);  // the data tracker's bytes, as it laid them out
    io.Field(d.mDifficulty);
    io.Field(d.mLowestDifficulty);
    io.Field(d.mLevel);
    io.Field(d.mRanks);
    io.Field(d.mDataBankFlags);
    io.Field(d.mReserved7244);
    io.Field(d.mComboLocks);
    io.Field(d.mUnlockedPackages);
    io.Field(d.mNumUnlockedPackages);
    io.Field(d.mCheckpointMusicTransition);
    io.Field(d.mUltimateGood);
    io.Field(d.mReserved8299);
    io.Field(d.mDoUpgradeTutorial);
    io.Field(d.mReserved829B);
}

// Shorter texts keep their content; a text that fills the whole array loses its last character to
// the terminator.
template <size_t N>
void Terminate(char (&text)[N])
{
    text[N - 1] = '\0';
}

// T is deduced from all three arguments, so they must have exactly the same type; hence the casts
// such as uint8_t(1) at the calls.
template <class T>
void Limit(T& value, T low, T high)
{
    value = std::clamp(value, low, high);
}

// Names of the campaign's lists; an empty name matches nothing.
bool SameName(const char* a, const char* b) { return a && b && *b && strcasecmp(a, b) == 0; }

// The downloadable packs that bring more power gems are all named so.
constexpr const char* kPowerGemPack = "powergem";

} // namespace

// Reset uses the campaign state and the game preferences, so both must exist before a record is
// constructed. Its virtual call to LoadRankProfile runs this class's version here, even when a
// derived object is being built.
PlayerDravnPersistance::PlayerDravnPersistance() { Reset(kNoRen); }

// The block is compared first because the tracker may since have been pointed at another record,
// which must keep it.
PlayerDravnPersistance::~PlayerDravnPersistance()
{
    // The tracker must not keep writing into a record that is gone.
    if (gpDataTracking && gpDataTracking->GetBlock() == mData.mDataTracking)
        gpDataTracking->SetBlock(nullptr);
}

void PlayerDravnPersistance::PointDataTracker()
{
    if (!gpDataTracking)
        return;
    gpDataTracking->SetBlock(mData.mDataTracking);
    gpDataTracking->ClearBonusAwarded();
}

void PlayerDravnPersistance::Reset(RenID ren)
{
    // Valid because the struct holds plain values only. It also clears the reserved bytes and the
    // tracker's block.
    std::memset(&mData, 0, sizeof mData);
    // Must come before SetDifficulty, which only ever lowers this value: left at 0 it would stay
    // 0. Starting from 3, a preferred difficulty of 1 makes the lowest 1 as well.
    mData.mLowestDifficulty = kMaxDifficulty;
    mData.mUltimateGood = 1;
    mProfileKey = -1;
    mBoundRen = ren;
    mLastVurorAward = 0.0f;
    ResetGemEffects();
    mData.mLevel = 1;
    // Clamped as an int before narrowing, so a preference of -1 becomes 0 instead of wrapping to
    // 255 as a byte.
    SetDifficulty(uint8_t(std::clamp(PlatformWrapperDX::Instance().GetUserPrefDifficulty(0), 0, int(kMaxDifficulty))));
    mData.mSaveSlot = -1;
    mData.mUseProfileRanks = 0;
    // The engine marks the campaign started when its first level was a
    // world rather than a screen such as the front end: the powers are then
    // usable from the start.
    const uint8_t directStart = GameManager::GetCampaignState()->IsStarted() ? 1 : 0;
    // Both rank sets get the same start. Only the nine powers are set; the twelve talent ranks
    // stay at the 0 left by the memset.
    for (int i = 0; i < kNumPowerRanks; ++i)
        mData.mProfileRanks[i] = mData.mRanks[i] = directStart;

    // Held to the end of the method because def is used throughout. EquipPowerGem takes its own
    // lock while this one is held, so the lock has to allow nesting.
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    // With no colour gem of the default's name this is the list's length:
    // an index that names no gem.
    int32_t colorGem = 0;
    if (def) {
        colorGem = int32_t(def->mGlaiveColorGems ? def->mGlaiveColorGemsCount : 0);
        for (uint32_t i = 0; def->mGlaiveColorGems && i < def->mGlaiveColorGemsCount; ++i)
            if (SameName(def->mGlaiveColorGems[i].mName, def->mDefaultColorGem)) {
                colorGem = int32_t(i);
                break;
            }
    }
    mData.mEquippedColorGem = colorGem;

    SetCostume(GetGamePrefs()->mDefaultCostume);

    // The downloadable power gems join the catalog's, and every power gem
    // is in memory before one is equipped.
    if (AssetCatalogState* catalog = AssetCatalog::State())
        for (const ExternalAssetPack* pack = AssetCatalog::NextExternalPack(catalog->external, nullptr); pack;
             pack = AssetCatalog::NextExternalPack(catalog->external, pack))
            if (SameName(pack->name.c_str(), kPowerGemPack) && !AssetCatalog::LoadPackByName(catalog, pack->name.c_str(), 0))
                std::fprintf(stderr, "progression: the downloadable pack \"%s\" cannot be opened\n", pack->name.c_str());
    uint32_t gem = 0;
    while (AssetCatalog::NextItemOfType(&gem, ASSET_TYPE_POWERGEM))
        AssetCatalog::PreloadAsset(gem, ASSET_TYPE_POWERGEM);

    // The memset left 0, which is a real use slot. The loop below runs while this is -1, so a gem
    // that cannot be equipped leaves the search going, and no match leaves none equipped.
    mData.mEquippedPowerGem = -1;
    for (uint32_t i = 0; def && def->mGlaivePowerGems && i < def->mGlaivePowerGemsCount && mData.mEquippedPowerGem == -1; ++i)
        if (SameName(def->mGlaivePowerGems[i].mName, def->mDefaultPowerGem))
            EquipPowerGem(def->mGlaivePowerGems[i].mUseSlot);

    // Pointed here before the tracker's Reset, so that the statistics started over are this
    // record's and not those of the record it served before.
    PointDataTracker();
    if (gpDataTracking)
        gpDataTracking->Reset();

    mData.mOwnedColorGems = 0;
    mData.mOwnedPowerGems = 0;
    // Negative use slots are skipped because SetBit masks its index: -1 would mark bit 31 as
    // owned. A default gem of slot 3 sets mask value 8.
    for (uint32_t i = 0; def && def->mGlaivePowerGems && i < def->mGlaivePowerGemsCount; ++i)
        if (def->mGlaivePowerGems[i].mInventoryDefault && def->mGlaivePowerGems[i].mUseSlot >= 0)
            SetPowerGemOwned(uint32_t(def->mGlaivePowerGems[i].mUseSlot), true);

    SetCheatsUsed(false);
    if (def)
        LoadRankProfile(def->mStartingRankProfile);
}


// Neutral values: multipliers of 1 change nothing and a chance of 0 goes with the empty ability.
void PlayerDravnPersistance::ResetGemEffects()
{
    mGemGlaiveDamageMult = mGemAutoBlockMult = mGemLightningDamageMult = mGemVurorEnergyCostMult = 1.0f;
    mGemAbilityChance = 0.0f;
    mGemAbility = AbilityAssetKey{};
}

void PlayerDravnPersistance::WriteSlot(uint8_t* out) const
{
    SlotWriter writer(out);
    TransferSlot(writer, mData);
}

// Replaces the persistent part only; the profile key, the binding and the cached gem effects keep
// their values. Clamping follows the read because the slot's bytes are taken over unchecked.
bool PlayerDravnPersistance::ReadSlot(const uint8_t* bytes)
{
    if (!bytes)
        return false;
    SlotReader reader(bytes);
    TransferSlot(reader, mData);
    BringIntoRange(mData);
    return true;
}

// The equipped power gem, the level state index and the played time pass through as read;
// IsSlotSound is what judges those.
void PlayerDravnPersistance::BringIntoRange(PlayerDravnPersistentData& d)
{
    Terminate(d.mCostume);
    Terminate(d.mSecondaryObjective);
    Terminate(d.mSecondaryObjectiveStepText);
    Terminate(d.mPrimaryObjective);
    for (char(&step)[kObjectiveTextSize] : d.mPrimaryObjectiveSteps)
        Terminate(step);
    for (int32_t& spheres : d.mSpheres)
        Limit(spheres, 0, kMaxSpheres);
    Limit(d.mNumUnlockedPackages, 0, int32_t(kMaxUnlockedPackages));
    Limit(d.mNumPrimaryObjectiveSteps, 0, int32_t(kMaxObjectiveSteps));
    Limit(d.mNumSecondaryObjectiveSteps, 0, int32_t(kMaxObjectiveSteps));
    // The upper limit is 15 while the last step text has index 14, so a step must be checked
    // before it is used as an index.
    Limit(d.mPrimaryObjectiveStep, 0, int32_t(kMaxObjectiveSteps));
    Limit(d.mSecondaryObjectiveStep, 0, int32_t(kMaxObjectiveSteps));
    Limit(d.mLevel, uint8_t(1), kMaxPlayerLevel);
    Limit(d.mDifficulty, uint8_t(0), kMaxDifficulty);
    Limit(d.mLowestDifficulty, uint8_t(0), kMaxDifficulty);
    // An impossible slot becomes -1 rather than the nearest valid one: clamping 12 to 7 would tie
    // the record to a different save slot.
    if (d.mSaveSlot < -1 || d.mSaveSlot >= kNumSaveSlots)
        d.mSaveSlot = -1;
}

namespace {

// The search stops at the array's end, so an unterminated text is detected without reading past
// it.
template <size_t N>
bool SlotTextEnds(const char (&text)[N])
{
    return std::memchr(text, '\0', N) != nullptr;
}

bool SlotInRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

} // namespace

// The bytes are copied into a struct whose layout the header's assertions pin to the slot's
// offsets. The copy lives on the heap, as it takes over 32 KB, and it spares the caller any
// alignment requirement.
bool PlayerDravnPersistance::IsSlotSound(const uint8_t* bytes)
{
    if (!bytes)
        return false;
    auto d = std::make_unique<PlayerDravnPersistentData>();
    std::memcpy(d.get(), bytes, kProgressionSlotSize);
    bool texts = SlotTextEnds(d->mCostume) && SlotTextEnds(d->mSecondaryObjective) &&
                 SlotTextEnds(d->mSecondaryObjectiveStepText) && SlotTextEnds(d->mPrimaryObjective);
    for (const char(&step)[kObjectiveTextSize] : d->mPrimaryObjectiveSteps)
        texts = texts && SlotTextEnds(step);
    bool spheres = true;
    for (int32_t count : d->mSpheres)
        spheres = spheres && SlotInRange(count, 0, kMaxSpheres);
    // A use slot ends at 31 because ownership is one bit of a 32-bit mask. The played time needs
    // the finiteness test as well, since positive infinity would pass the comparison with 0.
    return texts && spheres && SlotInRange(d->mSaveSlot, -1, kNumSaveSlots - 1) &&
           SlotInRange(d->mEquippedPowerGem, -1, 31) && d->mDifficulty <= kMaxDifficulty &&
           d->mLowestDifficulty <= kMaxDifficulty && d->mLevel >= 1 && d->mLevel <= kMaxPlayerLevel &&
           SlotInRange(d->mNumPrimaryObjectiveSteps, 0, kMaxObjectiveSteps) &&
           SlotInRange(d->mNumSecondaryObjectiveSteps, 0, kMaxObjectiveSteps) &&
           SlotInRange(d->mPrimaryObjectiveStep, 0, kMaxObjectiveSteps) &&
           SlotInRange(d->mSecondaryObjectiveStep, 0, kMaxObjectiveSteps) &&
           SlotInRange(d->mNumUnlockedPackages, 0, kMaxUnlockedPackages) && d->mLevelStateIndex >= -1 &&
           std::isfinite(d->mPlayTime) && d->mPlayTime >= 0.0f;
}


// Stores the value unclamped, so callers pass 0 to kMaxDifficulty. Setting 2, then 1, then 3
// leaves the difficulty at 3 and the lowest at 1.
uint8_t PlayerDravnPersistance::SetDifficulty(uint8_t difficulty)
{
    mData.mDifficulty = difficulty;
    if (difficulty < mData.mLowestDifficulty)
        mData.mLowestDifficulty = difficulty;
    return difficulty;
}

void PlayerDravnPersistance::AddStatPoints(int32_t count, int kind)
{
    if (kind < 0 || kind >= kNumSphereKinds)
        return;
    // Summed in 64 bits so that a huge award caps instead of wrapping.
    const int64_t spheres = int64_t(mData.mSpheres[kind]) + count;
    mData.mSpheres[kind] = int32_t(std::clamp<int64_t>(spheres, 0, kMaxSpheres));
    // The total takes the full count even when the spheres cap: 9990 plus 20 gives 9999 spheres,
    // but the total grows by 20. Adding as unsigned avoids signed overflow, which is undefined.
    mData.mSpheresTotal[kind] = int32_t(uint32_t(mData.mSpheresTotal[kind]) + uint32_t(count));
}

// The total is left alone, so spending spheres does not reduce it.
void PlayerDravnPersistance::SubtractStatPoints(int32_t count, int kind)
{
    if (kind < 0 || kind >= kNumSphereKinds)
        return;
    const int64_t spheres = int64_t(mData.mSpheres[kind]) - count;
    mData.mSpheres[kind] = int32_t(std::clamp<int64_t>(spheres, 0, kMaxSpheres));
}

void PlayerDravnPersistance::SetStatPoints(int32_t count, int kind)
{
    if (kind >= 0 && kind < kNumSphereKinds)
        mData.mSpheres[kind] = std::clamp(count, 0, kMaxSpheres);
}

int32_t PlayerDravnPersistance::GetStatPoints(int kind) const
{
    return kind >= 0 && kind < kNumSphereKinds ? mData.mSpheres[kind] : 0;
}

int32_t PlayerDravnPersistance::GetStatPointsTotal(int kind) const
{
    return kind >= 0 && kind < kNumSphereKinds ? mData.mSpheresTotal[kind] : 0;
}

// The whole array is cleared first, so no tail of a longer old name reaches the slot and the last
// byte stays 0. The name must not point into this array, as the pointer from GetCostume does: it
// would be erased before the copy.
void PlayerDravnPersistance::SetCostume(const char* name)
{
    std::memset(mData.mCostume, 0, sizeof mData.mCostume);
    if (name)
        std::strncpy(mData.mCostume, name, sizeof mData.mCostume - 1);
}

// An empty costume gives CRC 0 and so key 0, whatever the catalog answers. The name handed back
// points into the record and changes with the next SetCostume.
uint32_t PlayerDravnPersistance::GetCostumeAssetKey(const char** name) const
{
    const uint32_t crc = mData.mCostume[0] ? AssetCatalog::AssetNameCrc(mData.mCostume, false) : 0;
    const uint32_t key = AssetCatalog::FindItem(crc, 0) ? crc : 0;
    if (name)
        *name = key != 0 ? mData.mCostume : nullptr;
    return key;
}

// The campaign's gems are searched first, then the profile manager's extra ones. Nothing is
// written until a gem is found, which keeps the old gem and its effects intact on failure. The
// ownership mask is not consulted.
bool PlayerDravnPersistance::EquipPowerGem(int32_t slot)
{
    const CurrentCampaignLock campaign;
    const PowerGemDef* gem = CampaignPowerGemForSlot(campaign.get(), slot);
    if (!gem && gpProfilePersistanceMgr && slot != -1)
        gem = gpProfilePersistanceMgr->FindExtraPowerGem(slot);
    if (!gem)
        return false;
    mData.mEquippedPowerGem = gem->mUseSlot;
    mGemGlaiveDamageMult = gem->mGlaiveDmgMult;
    mGemAutoBlockMult = gem->mAutoBlockMult;
    mGemLightningDamageMult = gem->mLightningDmgMult;
    mGemVurorEnergyCostMult = gem->mVurorEnergyCostMult;
    mGemAbilityChance = gem->mAbilityChancePct;
    // Emptied first so that a gem without an ability group does not keep the previous gem's
    // ability.
    mGemAbility = AbilityAssetKey{};
    if (gem->mAbilityGroup != 0)
        AbilityRef::SetInGroup(mGemAbility, gem->mAbilityGroup, gem->mAbilityName);
    return true;
}

// The mask may carry several bits at once: status 5 with mask 4 switched off becomes 1.
void PlayerDravnPersistance::SetTutorialStatus(uint32_t mask, bool on)
{
    mData.mTutorialStatus = on ? mData.mTutorialStatus | mask : mData.mTutorialStatus & ~mask;
}

// The index is masked because shifting a 32-bit value by 32 or more is undefined; bit 35 therefore
// lands on bit 3, just as in the ownership getters.
void PlayerDravnPersistance::SetBit(uint32_t& mask, uint32_t bit, bool on)
{
    const uint32_t m = 1u << (bit & 31);
    mask = on ? mask | m : mask & ~m;
}

bool PlayerDravnPersistance::MarkDataBankEntry(int32_t index)
{
    if (index < 0 || index >= kNumDataBankFlags)
        return false;
    uint8_t& flags = mData.mDataBankFlags[index];
    // An entry already unlocked is left as it is, so unlocking it again does not bring back a
    // cleared new mark.
    if (flags & kDataBankUnlocked)
        return false;
    flags |= kDataBankUnlocked | kDataBankNew;
    return true;
}

// Hash 0 is refused because it marks free pairs and would match one. The whole table is searched
// instead of the first mNumUnlockedPackages pairs, so a pair is found even behind a free one.
int32_t PlayerDravnPersistance::GetUnlockActivationCount(uint32_t hash) const
{
    if (hash == 0)
        return 0;
    for (const UnlockedPackage& pair : mData.mUnlockedPackages)
        if (pair.mHash == hash)
            return pair.mActivationCount;
    return 0;
}

// Clears the texts only; the current step and the step count keep their values.
void PlayerDravnPersistance::ClearObjectives()
{
    std::memset(mData.mPrimaryObjectiveSteps, 0, sizeof mData.mPrimaryObjectiveSteps);
    std::memset(mData.mPrimaryObjective, 0, sizeof mData.mPrimaryObjective);
}

void PlayerDravnPersistance::ClearSecondaryObjective()
{
    std::memset(mData.mSecondaryObjective, 0, sizeof mData.mSecondaryObjective);
    std::memset(mData.mSecondaryObjectiveStepText, 0, sizeof mData.mSecondaryObjectiveStepText);
}

// A name of 0 is what makes HasCheckpoint answer false. The music transition is kept.
void PlayerDravnPersistance::ClearCheckpoint()
{
    std::memset(mData.mCheckpointSectors, 0, sizeof mData.mCheckpointSectors);
    mData.mCheckpointRenName = 0;
    mData.mCheckpointRenPath = 0;
}

// A key of -1 does not take the bound flag back; ClearBound does that.
void PlayerDravnPersistance::SetProfileKey(int32_t key)
{
    mProfileKey = key;
    if (key != -1)
        mBound = true;
}

// Passing kNoRen drops the entity but leaves the bound flag and the tracker's current block as
// they were.
void PlayerDravnPersistance::BindRen(RenID ren)
{
    mBoundRen = ren;
    if (ren != kNoRen) {
        mBound = true;
        PointDataTracker();
    }
}

} // namespace Morvek
