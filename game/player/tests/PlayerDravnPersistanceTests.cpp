// The progression record and its manager: the save slot's layout and byte
// order, a new profile's values, the bounded accessors, finding and binding
// records, and slots that are damaged or carry training-room statistics.
#include "game/player/PlayerDravnPersistance.h"
#include "game/player/PlayerDravnPersistanceManager.h"

#include "game/components/CampaignState.h"
#include "engine/base/GameManager.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/schemas/CampaignSchema.h"
#include "game/schemas/GlaiveDefSchema.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogState.h"

#include "JovTech/Core/LibJOV/assets/PackBytes.h"
#include "tests/support/Mutator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Morvek;
using Slot = std::vector<uint8_t>;

// The buffer starts out filled with 0xCD, so a byte that WriteSlot leaves alone shows up as such
// and is not mistaken for a written zero.
Slot Written(const PlayerDravnPersistance& record)
{
    Slot slot(kProgressionSlotSize, 0xCD);
    record.WriteSlot(slot.data());
    return slot;
}

// Pins the saved layout. Existing saves are read by these offsets, so a change in a field's size
// or order that shifts what follows it has to fail here.
TEST(ProgressionRecordSlot, FieldsLandAtTheirSlotOffsetsLittleEndian)
{
    PlayerDravnPersistance record;
    // A reference into the record, so the assignments below change what WriteSlot will write.
    PlayerDravnPersistentData& d = record.Data();
    d.mPlayTime = 1.5f;
    std::strcpy(d.mCostume, "cos");
    d.mVurorPoints = 2.0f;
    d.mSpheres[0] = 0x01020304;
    d.mCheckpointSectors[0] = 0xA1B2C3D4;
    d.mLevelStateIndex = -2;
    d.mUseProfileRanks = 1;
    d.mDataTracking[0] = 0x5A;
    d.mLevel = 42;
    d.mUnlockedPackages[0] = {0xCAFEF00D, 7};
    d.mNumUnlockedPackages = 1;
    d.mDoUpgradeTutorial = 1;
    const Slot slot = Written(record);

    // Text is checked as a word as well: "cos" and its terminator are the bytes 63 6F 73 00, read
    // little-endian as 0x00736F63. The index -2 appears as 0xFFFFFFFE. The unlocked pairs take 8
    // bytes each, so 512 of them starting at 0x7290 end at 0x8290, where their count is found.
    const struct {
        const char* field;
        size_t offset;
        uint32_t word;  // the little-endian word there
    } rows[] = {
        {"mPlayTime", 0x0000, 0x3FC00000},
        {"mCostume", 0x0014, 0x00736F63},
        {"mVurorPoints", 0x0094, 0x40000000},
        {"mSpheres", 0x009C, 0x01020304},
        {"mCheckpointSectors", 0x00B4, 0xA1B2C3D4},
        {"mLevelStateIndex", 0x02C8, 0xFFFFFFFE},
        {"mUnlockedPackages", 0x7290, 0xCAFEF00D},
        {"mUnlockedPackages count", 0x7294, 7},
        {"mNumUnlockedPackages", 0x8290, 1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(LoadU32LE(slot.data() + row.offset), row.word) << row.field;
    // Fields of a single byte, compared directly, since a word read here would take in their
    // neighbours too.
    EXPECT_EQ(slot[0x07B0], 1);      // mUseProfileRanks
    EXPECT_EQ(slot[0x0810], 0x5A);   // the data-tracking block
    EXPECT_EQ(slot[0x71AE], 42);     // mLevel
    EXPECT_EQ(slot[0x829A], 1);      // mDoUpgradeTutorial
    // This and the next value are not set above. They show that the defaults of a new record reach
    // the slot as well.
    EXPECT_EQ(slot[0x71AC], 1);      // mDifficulty of a new record
    EXPECT_EQ(slot[0x8298], 1);      // mUltimateGood of a new record
}

// A valid slot with every byte of the statistics and reserved areas used.
Slot ValidSlot(uint32_t seed)
{
    // Starts from a new record's slot, so everything not overwritten below already holds a value
    // the reader accepts. The seed varies only the statistics bytes.
    PlayerDravnPersistance record;
    Slot slot = Written(record);
    std::mt19937 random(seed);
    for (size_t i = 0x0810; i < 0x0810 + kDataTrackingBlockSize; ++i)
        slot[i] = uint8_t(random());
    // Single bytes outside the fields the tests name. The values are nonzero and depend on the
    // offset, for example 0xA0 at 0x02BC (700, divisible by 7), so a byte lost or zeroed on the
    // way through the record is noticed.
    for (size_t at : {0x02BCu, 0x0760u, 0x07C6u, 0x7244u, 0x8299u, 0x829Bu})
        slot[at] = uint8_t(0xA0 + at % 7);
    // From here on most values sit at the top of their ranges. The reader must leave them alone,
    // because a limit set one too low would change the slot and break the round trip.
    StoreU32LE(&slot[0x009C], 9999);        // spheres at the cap
    StoreU32LE(&slot[0x07AC], 7);           // save slot 7
    StoreU32LE(&slot[0x07A4], 15);          // primary steps
    StoreU32LE(&slot[0x8290], 512);         // every pair in use
    StoreU32LE(&slot[0x000C], 0x7FFFFFFF);  // an equipped colour gem no list has: checked at use, kept here
    slot[0x71AC] = 3;                       // difficulty
    slot[0x71AE] = 99;                      // level
    // 127 letters from 0x0014 end at 0x0092. The byte at 0x0093, the last one before mVurorPoints,
    // is left for the terminator.
    std::memset(&slot[0x0014], 'a', 127);   // the longest costume
    return slot;
}

// Reading a valid slot must neither correct nor forget anything, or a save would change merely by
// being loaded and stored again.
TEST(ProgressionRecordSlot, AValidSlotRoundTripsByteForByte)
{
    for (uint32_t seed : {1u, 2u, 3u}) {
        const Slot in = ValidSlot(seed);
        PlayerDravnPersistance record;
        ASSERT_TRUE(record.ReadSlot(in.data()));
        EXPECT_EQ(Written(record), in) << "seed " << seed;
    }
}

// Mutated slots: the slot is a fixed block, so only the copies that keep its
// length reach the reader; each is refused or read into a record whose
// bounded accessors answer and which writes back a slot that reads again.
TEST(ProgressionRecordSlot, MutatedSlotsAreRefusedOrReadIntoARecordThatWritesBack)
{
    int read = 0, refused = 0;
    Mutate::Mutator(ValidSlot(4)).ForEach(1400, [&](const Mutate::Copy& copy) {
        // Copies that were shortened or lengthened are skipped: ReadSlot takes a bare pointer and
        // reads a block of fixed size, so a shorter copy would be read past its end.
        if (copy.size() != kProgressionSlotSize)
            return;
        PlayerDravnPersistance record;
        if (!record.ReadSlot(copy.data())) {
            ++refused;
            return;
        }
        ++read;
        // A costume that fills its field without a terminator must have been cut by the reader,
        // otherwise strlen would run on into the next field.
        EXPECT_LT(std::strlen(record.GetCostume()), 128u) << copy.what();
        int64_t points = 0;
        // The kinds run from one below the valid range of 0 to 2 to one above it, so the
        // accessors' own checks are used along with the values. The sum is 64 bits wide and serves
        // only the failure message.
        for (int kind = -1; kind <= 3; ++kind)
            points += int64_t(record.GetStatPoints(kind)) + record.GetStatPointsTotal(kind);
        // Kinds that do not exist are answered with 0 instead of reading beside the array.
        EXPECT_EQ(record.GetStatPoints(-1) + record.GetStatPoints(3), 0) << copy.what() << points;
        const Slot again = Written(record);
        PlayerDravnPersistance second;
        EXPECT_TRUE(second.ReadSlot(again.data())) << copy.what();
        // Once read, the values have been brought into range, so a second pass finds nothing more
        // to change. A difference would mean that the reader accepts something that its own output
        // does not keep.
        EXPECT_EQ(Written(second), again) << copy.what();
    });
    // Without this the test would pass even if the reader refused each copy and the checks above
    // never ran.
    EXPECT_GT(read, 0);
}

TEST(ProgressionRecordSlot, NullBytesChangeNothing)
{
    PlayerDravnPersistance record;
    record.SetCostume("kept");
    EXPECT_FALSE(record.ReadSlot(nullptr));
    // A refused read leaves the record as it was and does not reset it first.
    EXPECT_STREQ(record.GetCostume(), "kept");
}

TEST(ProgressionRecord, ANewRecordStartsAtLevelOneWithFreePairsAndNoPowerGem)
{
    PlayerDravnPersistance record;
    EXPECT_EQ(record.GetLevel(), 1);
    EXPECT_EQ(record.GetDifficulty(), 1);
    EXPECT_EQ(record.GetLowestDifficulty(), 1);
    EXPECT_EQ(record.GetEquippedPowerGem(), -1);
    EXPECT_EQ(record.Data().mNumUnlockedPackages, 0);
    for (const UnlockedPackage& pair : record.Data().mUnlockedPackages)
        EXPECT_EQ(pair.mHash, 0u);
    // -1 stands for no save slot; the valid ones count from 0. The profile key and the equipped
    // power gem use the same mark.
    EXPECT_EQ(record.Data().mSaveSlot, -1);
    EXPECT_TRUE(record.IsMarkedUltimateGood());
    EXPECT_EQ(record.GetProfileKey(), -1);
    EXPECT_EQ(record.GetBoundRen(), kNoRen);
    EXPECT_FALSE(record.IsBound());
    // Neutral effects for a record without a power gem: a factor of 1 changes no damage and a
    // chance of 0 never triggers.
    EXPECT_EQ(record.GetGemGlaiveDamageMult(), 1.0f);
    EXPECT_EQ(record.GetGemAbilityChance(), 0.0f);
}

TEST(ProgressionRecord, PowerRanksStartAtTheDirectStartByte)
{
    // The campaign state is shared by the whole process, so it is cleared before each case and
    // again at the end; otherwise later tests would find a started campaign.
    CampaignState* campaign = GameManager::GetCampaignState();
    for (const uint8_t power : {0, 1}) {
        campaign->Clear();
        if (power)
            campaign->MarkStarted();  // the first level was a world
        PlayerDravnPersistance record;
        // Only the first kNumPowerRanks ranks follow the direct start. The remaining ones begin at
        // 0 in both cases, and the profile ranks are a copy of the same start values.
        for (int i = 0; i < kNumRanks; ++i) {
            const uint8_t expected = i < kNumPowerRanks ? power : 0;
            EXPECT_EQ(record.Data().mRanks[i], expected) << "rank " << i;
            EXPECT_EQ(record.Data().mProfileRanks[i], expected) << "rank " << i;
        }
    }
    campaign->Clear();
}

TEST(ProgressionRecord, ANewRecordWearsThePreferencesDefaultCostume)
{
    // Copied so that one field can be changed. The preferences hold a plain pointer to the name,
    // so the 200-letter text has to outlive the loop.
    PlenkPrefsDef prefs = *GetGamePrefs();
    const std::string longName(200, 'g');
    const struct {
        const char* costume;
        std::string expected;
    } rows[] = {{"Ashen", "Ashen"}, {longName.c_str(), std::string(127, 'g')}, {nullptr, ""}};
    // The three cases are a name that fits, one of 200 letters that is cut to the 127 the field
    // can hold beside its terminator, and a null pointer, which gives an empty name.
    for (const auto& row : rows) {
        prefs.mDefaultCostume = const_cast<char*>(row.costume);
        SetLoadedGamePrefs(&prefs);
        PlayerDravnPersistance record;
        EXPECT_EQ(record.GetCostume(), row.expected);
    }
    // Takes back the pointer to the local preferences before they go out of scope.
    SetLoadedGamePrefs(nullptr);
}

TEST(ProgressionRecord, BoundedAccessors)
{
    PlayerDravnPersistance record;
    // 9950 + 100 would be 10050 and stops at the cap of 9999. The total takes the whole 100 and
    // not just the 49 that fitted, and it ignores the 9950 because SetStatPoints does not count as
    // earning.
    record.SetStatPoints(9950, 1);
    record.AddStatPoints(100, 1);
    EXPECT_EQ(record.GetStatPoints(1), 9999);
    EXPECT_EQ(record.GetStatPointsTotal(1), 100);
    record.SetStatPoints(3, 2);
    // 3 - 5 is held at 0. Setting is limited in the same way at both ends, as the next lines show
    // with -7 and 12000.
    record.SubtractStatPoints(5, 2);
    EXPECT_EQ(record.GetStatPoints(2), 0);
    record.SetStatPoints(-7, 0);
    EXPECT_EQ(record.GetStatPoints(0), 0);
    record.SetStatPoints(12000, 0);
    EXPECT_EQ(record.GetStatPoints(0), 9999);
    record.AddStatPoints(5, 3);  // no such kind
    EXPECT_EQ(record.GetStatPoints(3), 0);

    // The lowest difficulty follows downwards only: choosing 0 lowers it, and going back up to 3
    // leaves it at 0. It thus records the easiest setting ever chosen.
    EXPECT_EQ(record.SetDifficulty(0), 0);
    EXPECT_EQ(record.GetLowestDifficulty(), 0);
    record.SetDifficulty(3);
    EXPECT_EQ(record.GetDifficulty(), 3);
    EXPECT_EQ(record.GetLowestDifficulty(), 0);

    record.SetCostume(std::string(200, 'c').c_str());
    EXPECT_EQ(std::string(record.GetCostume()), std::string(127, 'c'));

    EXPECT_EQ(record.GetUnlockActivationCount(0x1234), 0);
    // The pair is placed at index 3 while the count of pairs is still 0, and it is found. The
    // lookup searches by hash and does not stop at mNumUnlockedPackages.
    record.Data().mUnlockedPackages[3] = {0x1234, 2};
    EXPECT_EQ(record.GetUnlockActivationCount(0x1234), 2);

    // The result is true only for an entry that was not yet unlocked. Marking it again must not
    // bring back the new flag after the player has viewed it, which is why the second call returns
    // false and changes nothing.
    EXPECT_TRUE(record.MarkDataBankEntry(5));
    EXPECT_EQ(record.Data().mDataBankFlags[5], kDataBankUnlocked | kDataBankNew);
    record.Data().mDataBankFlags[5] = kDataBankUnlocked;  // viewed
    EXPECT_FALSE(record.MarkDataBankEntry(5));
    EXPECT_EQ(record.Data().mDataBankFlags[5], kDataBankUnlocked);
    // The entries run from 0 to 127; an index on either side is refused without a write.
    EXPECT_FALSE(record.MarkDataBankEntry(128));
    EXPECT_FALSE(record.MarkDataBankEntry(-1));

    // 33 wraps to 33 - 32 = 1, so ownership set through 33 is read back through 1.
    record.SetColorGemOwned(33, true);  // bit numbers wrap at 32
    EXPECT_TRUE(record.IsColorGemOwned(1));
    // The argument is a mask, not a number: 0x6 sets the bits 0x2 and 0x4 together, and clearing
    // 0x2 leaves 0x4 standing.
    record.SetTutorialStatus(0x6, true);
    EXPECT_TRUE(record.GetTutorialStatus(0x2));
    record.SetTutorialStatus(0x2, false);
    EXPECT_FALSE(record.GetTutorialStatus(0x2));
    EXPECT_TRUE(record.GetTutorialStatus(0x4));
}

// Each of the three clears has its own scope. The test fills all the groups at once and checks
// after each call what has gone and what must have stayed.
TEST(ProgressionRecord, ClearsTheObjectivesAndTheCheckpoint)
{
    PlayerDravnPersistance record;
    PlayerDravnPersistentData& d = record.Data();
    std::strcpy(d.mPrimaryObjective, "boss");
    // Index 14 is the last of the primary steps. Filling it shows that the clear runs to the end
    // of the array and not just over the steps in use; sector 127 below does the same for the
    // checkpoint.
    std::strcpy(d.mPrimaryObjectiveSteps[14], "last");
    std::strcpy(d.mSecondaryObjective, "side");
    std::strcpy(d.mSecondaryObjectiveStepText, "step");
    d.mCheckpointSectors[127] = 9;
    d.mCheckpointRenName = 1;
    d.mCheckpointRenPath = 2;
    d.mCheckpointMusicTransition = 4;
    EXPECT_TRUE(record.HasCheckpoint());
    record.ClearObjectives();
    EXPECT_EQ(d.mPrimaryObjective[0], 0);
    EXPECT_EQ(d.mPrimaryObjectiveSteps[14][0], 0);
    EXPECT_STREQ(d.mSecondaryObjective, "side");
    record.ClearSecondaryObjective();
    EXPECT_EQ(d.mSecondaryObjectiveStepText[0], 0);
    // The sectors, the name and the path go together, since a path without its checkpoint would
    // point to nothing. The music transition is not part of the clear and keeps its 4.
    record.ClearCheckpoint();
    EXPECT_FALSE(record.HasCheckpoint());
    EXPECT_EQ(d.mCheckpointSectors[127], 0u);
    EXPECT_EQ(d.mCheckpointRenPath, 0u);
    EXPECT_EQ(record.GetCheckpointMusicTransition(), 4);
}

TEST(ProgressionRecord, BindingSetsTheBoundFlagThatOnlyShutdownClears)
{
    PlayerDravnPersistance record;
    // Handing in the values that stand for no profile and no entity is not a binding, so the flag
    // stays clear.
    record.SetProfileKey(-1);
    record.BindRen(kNoRen);
    EXPECT_FALSE(record.IsBound());
    record.SetProfileKey(0);
    EXPECT_TRUE(record.IsBound());
    // Taking the profile key back does not undo the flag. Code that looks for unbound records
    // relies on ClearBound having been called.
    record.SetProfileKey(-1);
    EXPECT_TRUE(record.IsBound());
    record.ClearBound();
    // Either kind of binding sets the flag by itself: above it was the profile key, here it is the
    // entity.
    record.BindRen(5);
    EXPECT_TRUE(record.IsBound());
    EXPECT_EQ(record.GetBoundRen(), 5u);
}

TEST(ProfileOptions, TheLookSensitivityStepsScaleToZeroToOne)
{
    // Steps run from 0 to 19 and the scale is step / 19, so 15 gives about 0.789. A stored step
    // outside the range is held to it first: 40 counts as 19 and -3 as 0.
    const struct {
        int32_t step;
        float scale;
    } rows[] = {{19, 1.0f}, {0, 0.0f}, {15, 15.0f / 19.0f}, {40, 1.0f}, {-3, 0.0f}};
    ProfilePersistanceMgr profiles;
    for (const auto& row : rows) {
        profiles.Options().mLookSensitivity = row.step;
        EXPECT_FLOAT_EQ(profiles.GetLookSensitivityScale(), row.scale) << row.step;
    }
}

// The lookup has three stages: a record already bound to this entity, then the first record bound
// to none, then a new record. The order matters, because a known entity must get its own record
// back even while a free one exists.
TEST(ProgressionRecordManager, FindOrAssignByRenTakesTheFirstRecordBoundToNoEntity)
{
    PlayerDravnPersistanceManager manager;
    PlayerDravnPersistance* first = manager.FindOrAssignByRen(kNoRen);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager.GetRecordCount(), 1);
    EXPECT_EQ(manager.FindOrAssignByRen(kNoRen), first);  // still bound to no entity
    EXPECT_EQ(manager.FindOrAssignByRen(7), first);       // taken over rather than made
    EXPECT_EQ(manager.GetRecordCount(), 1);
    EXPECT_EQ(first->GetBoundRen(), 7u);
    EXPECT_EQ(manager.FindByRen(7), first);
    PlayerDravnPersistance* second = manager.FindOrAssignByRen(kNoRen);  // every record is bound: a new one
    EXPECT_NE(second, first);
    EXPECT_EQ(manager.GetRecordCount(), 2);
    // The second record was made for no entity and so is free; entity 9 takes it over just as
    // entity 7 took the first.
    EXPECT_EQ(manager.FindOrAssignByRen(9), second);
    EXPECT_EQ(manager.FindOrAssignByRen(7), first);
    // FindByRen is the plain lookup. It neither takes over a free record nor makes a new one for
    // an unknown entity.
    EXPECT_EQ(manager.FindByRen(8), nullptr);
}

TEST(ProgressionRecordManager, ProfilesFindTheirRecordsAndReleaseKeepsTheData)
{
    PlayerDravnPersistanceManager manager;
    EXPECT_EQ(manager.FindByProfile(0), nullptr);
    // Creates the record on the first call and returns the same one afterwards, so a profile never
    // ends up with two.
    PlayerDravnPersistance* record = manager.FindOrCreateByProfile(0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(manager.FindOrCreateByProfile(0), record);
    EXPECT_EQ(record->GetProfileKey(), 0);
    EXPECT_EQ(manager.FindByProfileUnbound(0), nullptr);  // a profile key sets the bound flag
    // The profile key remains after this. Only the flag is cleared, and that alone makes the
    // record visible to FindByProfileUnbound.
    record->ClearBound();
    EXPECT_EQ(manager.FindByProfileUnbound(0), record);

    record->BindRen(3);
    record->SetStatPoints(40, 0);
    // Releasing takes away the profile key and the entity but leaves the bound flag and the
    // progress. The record then stands under key -1 and can be found by it.
    manager.ReleaseProfile(0);
    EXPECT_EQ(manager.FindByProfile(0), nullptr);
    EXPECT_EQ(manager.FindByProfile(-1), record);
    EXPECT_TRUE(record->IsBound());
    EXPECT_EQ(record->GetBoundRen(), kNoRen);
    EXPECT_EQ(record->GetStatPoints(0), 40);
    manager.ReleaseProfile(5);  // no such profile: nothing happens
    EXPECT_EQ(manager.GetRecordCount(), 1);
}

TEST(ProgressionRecordManager, LoadingASlotGivesTheProfilesRecordUnboundFromAnyEntity)
{
    PlayerDravnPersistanceManager manager;
    // No bytes, no record: the null check comes before the record for the profile is created, as
    // the count shows.
    EXPECT_EQ(manager.LoadFromSlot(0, nullptr), nullptr);
    EXPECT_EQ(manager.GetRecordCount(), 0);
    const Slot slot = ValidSlot(4);
    const Slot before = slot;
    PlayerDravnPersistance* record = manager.LoadFromSlot(2, slot.data());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetProfileKey(), 2);
    EXPECT_EQ(record->GetBoundRen(), kNoRen);
    // With a slot whose values are all in range, the manager's load alters nothing in the data.
    // The entity is not part of the slot and starts out as none.
    EXPECT_EQ(Written(*record), slot);
    EXPECT_EQ(slot, before);
    // Loading again for the same profile fills the existing record, so pointers held to it remain
    // good.
    EXPECT_EQ(manager.LoadFromSlot(2, slot.data()), record);
}

// Damaged slots: whatever the bytes, the record that takes them holds
// terminated texts and counts and values inside their ranges.
Slot Damaged(int kind, uint32_t seed)
{
    // Each kind damages a slot that was valid, so kinds 1 and 2 test one sort of damage at a time
    // with the rest intact, while the other two replace every byte.
    Slot slot = ValidSlot(seed);
    switch (kind) {
    case 0: std::fill(slot.begin(), slot.end(), 0xFF); break;
    case 1:
        // The offsets of the sphere counts, the objective counts and steps, the save slot and the
        // number of unlocked pairs, each set to a value far beyond its limit.
        for (size_t at : {0x009Cu, 0x00A0u, 0x00A4u, 0x035Cu, 0x07A0u, 0x07A4u, 0x07A8u, 0x07ACu, 0x8290u})
            StoreU32LE(&slot[at], 100000);
        break;
    case 2:
        // Fills the costume field to its very last byte, 0x0093, so that no terminator is left.
        // The second loop does the same to the whole run of objective texts.
        for (size_t at = 0x0014; at < 0x0094; ++at)
            slot[at] = 'x';
        for (size_t at = 0x02DC; at < 0x0760; ++at)
            slot[at] = 'y';
        break;
    default: {
        std::mt19937 random(seed);
        for (uint8_t& byte : slot)
            byte = uint8_t(random());
    }
    }
    return slot;
}

// The ranges that the rest of the program may rely on after a load, whatever the slot held. They
// are checked on the stored data itself, not through accessors that might limit a value while
// reading it.
void ExpectInRange(const PlayerDravnPersistance& record, const std::string& what)
{
    const PlayerDravnPersistentData& d = record.Data();
    EXPECT_LT(std::strlen(record.GetCostume()), size_t(kCostumeNameSize)) << what;
    EXPECT_LT(std::strlen(d.mSecondaryObjective), size_t(kObjectiveTextSize)) << what;
    EXPECT_LT(std::strlen(d.mSecondaryObjectiveStepText), size_t(kObjectiveTextSize)) << what;
    EXPECT_LT(std::strlen(d.mPrimaryObjective), size_t(kObjectiveTextSize)) << what;
    // strnlen stops at the field's size, so a step without a terminator fails the check instead of
    // being read into the next one.
    for (const auto& step : d.mPrimaryObjectiveSteps)
        EXPECT_LT(strnlen(step, kObjectiveTextSize), size_t(kObjectiveTextSize)) << what;
    for (int i = 0; i < kNumSphereKinds; ++i) {
        EXPECT_GE(d.mSpheres[i], 0) << what;
        EXPECT_LE(d.mSpheres[i], kMaxSpheres) << what;
    }
    EXPECT_GE(d.mNumUnlockedPackages, 0) << what;
    EXPECT_LE(d.mNumUnlockedPackages, kMaxUnlockedPackages) << what;
    for (int32_t count : {d.mNumPrimaryObjectiveSteps, d.mNumSecondaryObjectiveSteps, d.mPrimaryObjectiveStep,
                          d.mSecondaryObjectiveStep}) {
        EXPECT_GE(count, 0) << what;
        EXPECT_LE(count, kMaxObjectiveSteps) << what;
    }
    EXPECT_GE(d.mLevel, 1) << what;
    EXPECT_LE(d.mLevel, kMaxPlayerLevel) << what;
    EXPECT_LE(d.mDifficulty, kMaxDifficulty) << what;
    EXPECT_LE(d.mLowestDifficulty, kMaxDifficulty) << what;
    // -1 is allowed here as the mark for no save slot; it is also what a number out of range is
    // turned into.
    EXPECT_GE(d.mSaveSlot, -1) << what;
    EXPECT_LT(d.mSaveSlot, kNumSaveSlots) << what;
}

TEST(ProgressionRecordManager, DamagedSlotsLoadBindAndResetClean)
{
    const char* kinds[] = {"all 0xFF", "counts of 100,000", "texts without a terminator", "random bytes"};
    for (int kind = 0; kind < 4; ++kind)
        for (uint32_t seed : {11u, 12u, 13u}) {
            const std::string what = std::string(kinds[kind]) + " seed " + std::to_string(seed);
            PlayerDravnPersistanceManager manager;
            const Slot slot = Damaged(kind, seed);
            PlayerDravnPersistance* record = manager.LoadFromSlot(0, slot.data());
            ASSERT_NE(record, nullptr) << what;
            ExpectInRange(*record, what);
            // The accessors read what the slot brought without leaving their bounds.
            record->GetUnlockActivationCount(0xFFFFFFFF);
            record->MarkDataBankEntry(127);
            // The largest addition there is: the sum has to be limited without overflowing a
            // 32-bit integer on the way.
            record->AddStatPoints(0x7FFFFFFF, 0);
            EXPECT_LE(record->GetStatPoints(0), kMaxSpheres) << what;
            // A loaded record is bound to no entity, so the first entity that asks takes it over
            // instead of getting a second one.
            EXPECT_EQ(manager.FindOrAssignByRen(21), record) << what;
            // Written back and read again, the checked record stays as it is.
            const Slot checked = Written(*record);
            PlayerDravnPersistance again;
            again.ReadSlot(checked.data());
            EXPECT_EQ(Written(again), checked) << what;
            // A reset must bring back a usable new record from whatever the damaged slot left
            // behind, with the level at 1 again.
            record->Reset(kNoRen);
            ExpectInRange(*record, what);
            EXPECT_EQ(record->GetLevel(), 1) << what;
        }
}

TEST(ProgressionRecordManager, OutOfRangeValuesComeBackToTheirNearestBound)
{
    Slot slot = ValidSlot(5);
    // The bytes of -4 are 0xFFFFFFFC. Read as a signed count this lies below the range and becomes
    // 0, not the cap.
    StoreU32LE(&slot[0x009C], uint32_t(-4));  // spheres below 0
    // Save slots run from 0 to 7. One outside the range becomes -1, no slot, and is not moved to
    // slot 7, which would name another save.
    StoreU32LE(&slot[0x07AC], 8);             // no eighth save slot
    StoreU32LE(&slot[0x8290], 100000);
    slot[0x71AE] = 0;                          // level 0
    slot[0x71AD] = 9;                          // lowest difficulty 9
    PlayerDravnPersistance record;
    record.ReadSlot(slot.data());
    EXPECT_EQ(record.GetStatPoints(0), 0);
    EXPECT_EQ(record.Data().mSaveSlot, -1);
    EXPECT_EQ(record.Data().mNumUnlockedPackages, 512);
    EXPECT_EQ(record.GetLevel(), 1);
    EXPECT_EQ(record.GetLowestDifficulty(), 3);
    // Index 126 is the last of the 127 letters. Forcing a terminator onto the field must touch
    // only the byte after it.
    EXPECT_EQ(record.Data().mCostume[126], 'a');  // a full-length text keeps its characters
}

// A campaign with two colour gems, two power gems, a level and a training
// room; the defaults are given per test.
class ProgressionCampaignTest : public WorldTest::WorldFixture {
protected:
    // The campaign and glaive schemas are registered once the world stands, so that the campaign
    // text below can be read into its definitions.
    void SetUp() override
    {
        WorldFixture::SetUp();
        RegisterGlaiveDefSchema();
        RegisterCampaignSchema();
    }
    // The campaign state outlives the test, so the campaign is unloaded and the state cleared
    // while the world fixture that supplied the asset is still there.
    void TearDown() override
    {
        GameManager::GetCampaignState()->LoadCampaign(0);
        GameManager::GetCampaignState()->Clear();
        WorldFixture::TearDown();
    }
    // Builds the campaign for a test. Spark uses slot 3 and is owned from the start; Unslotted is
    // owned by default as well but has no slot; Ember uses slot 5, is not owned and carries the
    // effects the tests look for. Names are compared by the tests against the two defaults passed
    // in.
    void Campaign(const std::string& defaultColor, const std::string& defaultPower)
    {
        const std::string text =
            "<?xml version=\"1.0\"?>\n<PlenkCampaign><mCampaignStateMachines><CampaignStateMachine>"
            "<mCampaignName>Main</mCampaignName><mCampaignLevelStates>"
            "<CampaignLevelState><mType>LevelStateType_UIScreen</mType><mName>boot.xni</mName></CampaignLevelState>"
            "<CampaignLevelState><mType>LevelStateType_Level</mType><mName>Nimbara_Act2</mName></CampaignLevelState>"
            "<CampaignLevelState><mType>LevelStateType_TrainingRoom</mType><mName>trainingroom_kestrines</mName>"
            "</CampaignLevelState></mCampaignLevelStates></CampaignStateMachine></mCampaignStateMachines>"
            "<mGlaiveColorGems><E><mName>Ruby</mName></E><E><mName>Jade</mName></E></mGlaiveColorGems>"
            "<mDefaultColorGem>" + defaultColor + "</mDefaultColorGem>"
            "<mGlaivePowerGems><E><mName>Spark</mName><mUseSlot>3</mUseSlot><mInventoryDefault>1</mInventoryDefault>"
            "</E><E><mName>Unslotted</mName><mInventoryDefault>1</mInventoryDefault></E><E><mName>Ember</mName><mUseSlot>5</mUseSlot><mGlaiveDmgMult>2.5</mGlaiveDmgMult>"
            "<mAutoBlockMult>0.5</mAutoBlockMult><mLightningDmgMult>1.5</mLightningDmgMult>"
            "<mVurorEnergyCostMult>0.75</mVurorEnergyCostMult><mAbilityChancePct>20</mAbilityChancePct></E>"
            "</mGlaivePowerGems><mDefaultPowerGem>" + defaultPower + "</mDefaultPowerGem>"
            "<mStartingRankProfile>Plenk/Ranks/start.ranking.xml</mStartingRankProfile></PlenkCampaign>\n";
        // The file has to be in the open room before LoadCampaign can find it by its key. The
        // state machine is then selected, so that the levels listed above belong to the current
        // campaign.
        OpenRoom({{"Plenk/campaign.plenkcampaign.xml", text}});
        CampaignState* state = GameManager::GetCampaignState();
        ASSERT_TRUE(state->LoadCampaign(Key("Plenk/campaign.plenkcampaign.xml")));
        ASSERT_NE(state->SelectStateMachineForLevel("Main"), nullptr);
    }
};

TEST_F(ProgressionCampaignTest, ANewRecordTakesTheCampaignsDefaultGems)
{
    // A colour gem is equipped by its index in the list, a power gem by its use slot: Jade is
    // index 1 and Ember slot 5. Names match regardless of case. An unknown colour gem gives 2, the
    // length of the list, while an unknown power gem gives -1.
    const struct {
        const char* color;
        const char* power;
        int32_t equippedColor;
        int32_t equippedPower;
        float glaiveMult;
    } rows[] = {
        {"jade", "EMBER", 1, 5, 2.5f},
        {"Ruby", "", 0, -1, 1.0f},           // an empty default names no gem
        {"Ruby", "Unslotted", 0, -1, 1.0f},  // a gem without a slot cannot be equipped
        {"Onyx", "Opal", 2, -1, 1.0f},  // no such colour gem: an index past the list, which names none
    };
    for (const auto& row : rows) {
        Campaign(row.color, row.power);
        PlayerDravnPersistance record;
        EXPECT_EQ(record.GetEquippedColorGem(), row.equippedColor) << row.color;
        EXPECT_EQ(record.GetEquippedPowerGem(), row.equippedPower) << row.power;
        EXPECT_EQ(record.GetGemGlaiveDamageMult(), row.glaiveMult) << row.power;
        // Only bit 3 is set, for Spark. Unslotted is marked as a default too but has no slot and
        // therefore no bit to set.
        EXPECT_EQ(record.Data().mOwnedPowerGems, 1u << 3) << "the gem a new profile owns";
        EXPECT_EQ(record.Data().mOwnedColorGems, 0u);
    }
    Campaign("Onyx", "Opal");
    const PlenkCampaignDef* campaign = nullptr;
    AutoLockDefAsset lock(Key("Plenk/campaign.plenkcampaign.xml"), ASSET_TYPE_PLENK_CAMPAIGN, &campaign, kAutoLockNone);
    ASSERT_NE(campaign, nullptr);
    // The index 2 that an unknown default leaves behind must be answered with null. The same goes
    // for -1, so callers have to check the result before they use it.
    EXPECT_EQ(CampaignColorGem(campaign, 2), nullptr);
    EXPECT_EQ(CampaignColorGem(campaign, -1), nullptr);
    ASSERT_NE(CampaignColorGem(campaign, 1), nullptr);
    EXPECT_STREQ(CampaignColorGem(campaign, 1)->mName, "Jade");
}

// Records the rank profiles that Reset asks for instead of loading them. While the base
// constructor runs, calls go to the base version, so a reset made there is not recorded here.
class RankRecordingRecord : public PlayerDravnPersistance {
public:
    void LoadRankProfile(uint32_t key) override { profiles.push_back(key); }
    std::vector<uint32_t> profiles;
};

TEST_F(ProgressionCampaignTest, AResetAppliesTheCampaignsStartingRankProfile)
{
    Campaign("Ruby", "");
    RankRecordingRecord record;
    record.profiles.clear();
    record.Reset(kNoRen);
    // The key is the hash of the asset path from the campaign, and one reset asks for it exactly
    // once.
    EXPECT_EQ(record.profiles, std::vector<uint32_t>{AssetCatalog::AssetNameCrc("Plenk/Ranks/start.ranking.xml", false)});
    GameManager::GetCampaignState()->LoadCampaign(0);  // no campaign: nothing to apply
    record.profiles.clear();
    record.Reset(kNoRen);
    EXPECT_TRUE(record.profiles.empty());
}

TEST_F(ProgressionCampaignTest, EquippingAPowerGemTakesItsEffectsAndAnUnusedSlotChangesNothing)
{
    Campaign("Ruby", "");
    PlayerDravnPersistance record;
    // No gem in this campaign uses slot 4, so the call fails and the record keeps its -1.
    EXPECT_FALSE(record.EquipPowerGem(4));
    EXPECT_EQ(record.GetEquippedPowerGem(), -1);
    // Ember is not owned by a new record. Ownership is not checked here; a caller that cares about
    // it has to ask first.
    EXPECT_TRUE(record.EquipPowerGem(5));  // owned or not
    EXPECT_EQ(record.GetEquippedPowerGem(), 5);
    EXPECT_EQ(record.GetGemGlaiveDamageMult(), 2.5f);
    EXPECT_EQ(record.GetGemAutoBlockMult(), 0.5f);
    EXPECT_EQ(record.GetGemLightningDamageMult(), 1.5f);
    EXPECT_EQ(record.GetGemVurorEnergyCostMult(), 0.75f);
    EXPECT_EQ(record.GetGemAbilityChance(), 20.0f);
    // The campaign text gives Ember a chance but no ability, so the chance alone is taken over and
    // the ability stays empty.
    EXPECT_TRUE(record.GetGemAbility().IsEmpty());
    EXPECT_FALSE(record.EquipPowerGem(-1));  // the slot of a gem that has none
    EXPECT_EQ(record.GetEquippedPowerGem(), 5);
    // A failed call must not clear the effects before it looks for the gem, or the record would
    // show gem 5 without its multiplier.
    EXPECT_EQ(record.GetGemGlaiveDamageMult(), 2.5f);
}

TEST_F(ProgressionCampaignTest, ANewRecordOpensThePowerGemPacksAndPreloadsEveryPowerGemOfTheCatalog)
{
    const char kLevelGem[] = "Plenk/Gems/spark.powergem.xml";
    const char kLevelGemInFolder[] = "Plenk/Gems/Extra/ember.powergem.xml";
    const char kDownloadedGem[] = "Plenk/Gems/Dlc/storm.powergem.xml";
    const char kOtherPackGem[] = "Plenk/Gems/Dlc/ash.powergem.xml";
    const char kCampaign[] = "Plenk/Campaigns/other.plenkcampaign.xml";
    // Two downloadable packs: only the one named for power gems is opened.
    WriteFile("ExternalPackList.txt", "powergem powergem 0x1\nextras extras 0x2\n");
    WritePack("powergem", {Asset(kDownloadedGem, ASSET_TYPE_POWERGEM, "<PowerGem><mGlaiveDmgMult>3</mGlaiveDmgMult></PowerGem>")});
    WritePack("extras", {Asset(kOtherPackGem, ASSET_TYPE_POWERGEM, "<PowerGem/>")});
    OpenRoom({{kLevelGem, "<PowerGem><mGlaiveDmgMult>2</mGlaiveDmgMult></PowerGem>"},
              {kLevelGemInFolder, "<PowerGem><mAutoBlockMult>0.5</mAutoBlockMult></PowerGem>"},
              {kCampaign, "<PlenkCampaign/>"}});
    // The flag tells that the item's data has been loaded at some time, so an asset counts even if
    // nobody holds it any more. An item the catalog does not know counts as not loaded.
    const auto loaded = [](const char* path, uint32_t type) {
        const AssetCatalogItem* item = AssetCatalog::FindItem(Key(path), type);
        return item && (item->mFlags & kAssetItemHasHadData) != 0;
    };
    // Checked beforehand, so that the loading found below can be put down to the construction of
    // the record.
    for (const char* gem : {kLevelGem, kLevelGemInFolder, kDownloadedGem})
        ASSERT_FALSE(loaded(gem, ASSET_TYPE_POWERGEM)) << gem;
    // The constructor does the work under test: it opens the pack and asks for the power gems. The
    // sorts of source covered are a gem in the level, one in a subfolder of it and one in the
    // pack.
    PlayerDravnPersistance record;
    for (const char* gem : {kLevelGem, kLevelGemInFolder, kDownloadedGem})
        EXPECT_TRUE(loaded(gem, ASSET_TYPE_POWERGEM)) << gem;
    EXPECT_NE(AssetCatalog::FindLoadedPack("powergem"), nullptr);
    EXPECT_EQ(AssetCatalog::FindLoadedPack("extras"), nullptr);
    // The pack was not opened, so its gem is unknown to the catalog; the preload goes by what is
    // open and not by what the pack list names.
    EXPECT_FALSE(loaded(kOtherPackGem, ASSET_TYPE_POWERGEM));
    EXPECT_FALSE(loaded(kCampaign, ASSET_TYPE_PLENK_CAMPAIGN)) << "only the power gems";

    // Records are constructed many times in a run, so the number of open packs must not grow with
    // them.
    const size_t open = AssetCatalog::State()->extraPacks.size();
    PlayerDravnPersistance again;
    EXPECT_EQ(AssetCatalog::State()->extraPacks.size(), open) << "an open pack is not opened twice";
}

// The campaign has no gem of the slot: the profile's, from a downloadable
// pack, is found by its use slot and equipped, and stays usable once copied.
TEST_F(ProgressionCampaignTest, ADownloadedPowerGemIsEquippedByItsUseSlot)
{
    WriteFile("ExternalPackList.txt", "powergem powergem 0x1\n");
    WritePack("powergem", {Asset("Plenk/Gems/Dlc/storm.powergem.xml", ASSET_TYPE_POWERGEM,
                                 "<PowerGem><mName>Storm</mName><mUseSlot>9</mUseSlot><mGlaiveDmgMult>3</mGlaiveDmgMult>"
                                 "<mAbilityChancePct>15</mAbilityChancePct></PowerGem>")});
    Campaign("Ruby", "");
    // Equipping turns to the global profile manager when the campaign has no gem for the slot, so
    // a manager must be published before EquipPowerGem is called.
    ProfilePersistanceMgr profiles;
    gpProfilePersistanceMgr = &profiles;
    PlayerDravnPersistance record;   // opens the pack
    EXPECT_EQ(profiles.FindExtraPowerGem(-1), nullptr);
    // The pack's only gem uses slot 9. Neither slot 8 nor -1, the mark for no slot, may find it.
    EXPECT_EQ(profiles.FindExtraPowerGem(8), nullptr);
    const PowerGemDef* gem = profiles.FindExtraPowerGem(9);
    ASSERT_NE(gem, nullptr);
    EXPECT_STREQ(gem->mName, "Storm");
    // The asset gives no ability name. The field is an empty text and not null, so it can be
    // compared without a check.
    EXPECT_STREQ(gem->mAbilityName, "");
    EXPECT_TRUE(record.EquipPowerGem(9));
    EXPECT_EQ(record.GetEquippedPowerGem(), 9);
    EXPECT_EQ(record.GetGemGlaiveDamageMult(), 3.0f);
    EXPECT_EQ(record.GetGemAbilityChance(), 15.0f);
    // Neither the campaign nor the pack has a gem for slot 8; the failed call leaves gem 9
    // equipped.
    EXPECT_FALSE(record.EquipPowerGem(8));
    EXPECT_EQ(record.GetEquippedPowerGem(), 9);
    // The manager is a local object, so the global pointer has to go before it does.
    gpProfilePersistanceMgr = nullptr;
}

TEST(ProgressionCheats, EveryRecordResetClearsTheProcesssCheatsUsedFlag)
{
    // The flag belongs to the class and not to a record: it is set before any record exists in
    // this test. Constructing a record resets it just as an explicit Reset does, so making any new
    // record wipes the mark for the whole process.
    PlayerDravnPersistance::SetCheatsUsed(true);
    PlayerDravnPersistance record;
    EXPECT_FALSE(PlayerDravnPersistance::CheatsUsed());
    PlayerDravnPersistance::SetCheatsUsed(true);
    record.Reset(kNoRen);
    EXPECT_FALSE(PlayerDravnPersistance::CheatsUsed());
}

TEST_F(ProgressionCampaignTest, TheCostumesAssetKeyIsTheCatalogsOrNone)
{
    Campaign("Ruby", "");
    PlayerDravnPersistance record;
    const char* name = "unset";
    record.SetCostume("Plenk/campaign.plenkcampaign.xml");  // any asset the catalog holds
    EXPECT_EQ(record.GetCostumeAssetKey(&name), Key("Plenk/campaign.plenkcampaign.xml"));
    // This compares addresses, not text: the name handed out is the record's own buffer. It
    // changes with the next SetCostume, so a caller that wants to keep it needs a copy.
    EXPECT_EQ(name, record.GetCostume());
    record.SetCostume("Plenk/Costumes/missing.actor.xml");
    EXPECT_EQ(record.GetCostumeAssetKey(&name), 0u);
    // For a costume the catalog lacks, the name is set to null and does not keep the value from
    // the call before.
    EXPECT_EQ(name, nullptr);
    record.SetCostume("");
    // The name output is optional; a null pointer is accepted when only the key is wanted.
    EXPECT_EQ(record.GetCostumeAssetKey(nullptr), 0u);
}

// The level blocks begin 1212 bytes into the statistics, at 2064 + 1212 = 3276 in the slot. With
// 1696 bytes each, block 1 starts at 4972.
constexpr size_t kLevelBlocks = 0x0810 + 1212;
constexpr size_t kLevelBlockBytes = 1696;

// A block begins with the CRC of its level's name; this word is what tells the blocks apart.
uint32_t BlockCrc(const Slot& slot, int block) { return LoadU32LE(&slot[kLevelBlocks + size_t(block) * kLevelBlockBytes]); }

// A slot whose statistics hold one level block per name (empty: a free
// block), each block filled after its name with a byte of its index.
Slot SlotWithLevels(const char* current, const std::vector<const char*>& blocks)
{
    Slot slot = Written(PlayerDravnPersistance());
    // The name CRC of the current level, which the load compares with the blocks to decide whether
    // the checkpoint still has a place to belong to.
    StoreU32LE(&slot[0x02B8], NameCrc(current));
    for (size_t b = 0; b < blocks.size(); ++b) {
        uint8_t* block = &slot[kLevelBlocks + b * kLevelBlockBytes];
        StoreU32LE(block, NameCrc(blocks[b]));
        // Everything behind the CRC is filled with 0x10 plus the index, so a block can still be
        // traced to its original place after it has been moved: the block from index 3 carries
        // 0x13.
        std::memset(block + 4, int(0x10 + b), kLevelBlockBytes - 4);
    }
    StoreU32LE(&slot[0x00B4], 77);  // a checkpoint sector
    StoreU32LE(&slot[0x02C0], 78);  // the checkpoint's name
    StoreU32LE(&slot[0x02C4], 79);  // and path
    // Two letters for the secondary objective and one for its step text. The second letter is
    // there to show how much of a text the load wipes.
    slot[0x02DC] = 's';
    slot[0x02DD] = 'o';
    slot[0x031C] = 't';
    return slot;
}

TEST_F(ProgressionCampaignTest, LoadingASlotDropsTrainingRoomStatisticsAndKeepsTheCheckpointWhileTheLevelSurvives)
{
    Campaign("Ruby", "");
    const char* room = "trainingroom_kestrines";
    const struct {
        const char* name;
        const char* current;
        std::vector<const char*> blocks;
        std::vector<const char*> kept;   // the names left, in order
        std::vector<int> keptFill;       // the original index each kept block came from
        bool checkpointKept;
    } rows[] = {
        {"the room leaves, the current level stays", "Nimbara_Act2", {room, "Nimbara_Act2", "", "Tarnwald"},
         {"Nimbara_Act2", "Tarnwald"}, {1, 3}, true},
        {"the current level is the room", room, {"Nimbara_Act2", room}, {"Nimbara_Act2"}, {0}, false},
        {"the current level has no block", "Nimbara_Act2", {room, "Tarnwald"}, {"Tarnwald"}, {1}, false},
        {"nothing removed", "Nimbara_Act2", {"", "Tarnwald"}, {"Tarnwald"}, {1}, true},
        {"a current level the campaign does not list", "Elsewhere", {"Elsewhere", room}, {"Elsewhere"}, {0}, false},
    };
    for (const auto& row : rows) {
        PlayerDravnPersistanceManager manager;
        const Slot slot = SlotWithLevels(row.current, row.blocks);
        PlayerDravnPersistance* record = manager.LoadFromSlot(0, slot.data());
        ASSERT_NE(record, nullptr) << row.name;
        const Slot loaded = Written(*record);
        // Goes over all 15 blocks, so the ones beyond the kept names are checked too.
        for (int b = 0; b < 15; ++b) {
            const size_t at = kLevelBlocks + size_t(b) * kLevelBlockBytes;
            if (b < int(row.kept.size())) {
                EXPECT_EQ(BlockCrc(loaded, b), NameCrc(row.kept[size_t(b)])) << row.name << " block " << b;
                // The last byte of the block is examined, which shows that the whole block was
                // moved and not just its CRC.
                EXPECT_EQ(loaded[at + kLevelBlockBytes - 1], 0x10 + row.keptFill[size_t(b)]) << row.name << " block " << b;
            } else {
                // The places freed at the end must be zero throughout. Remains of a moved block
                // would otherwise be taken for a second set of statistics of the same level.
                EXPECT_EQ(Slot(loaded.begin() + long(at), loaded.begin() + long(at + kLevelBlockBytes)), Slot(kLevelBlockBytes, 0))
                    << row.name << " block " << b;
            }
        }
        const PlayerDravnPersistentData& d = record->Data();
        EXPECT_EQ(record->HasCheckpoint(), row.checkpointKept) << row.name;
        EXPECT_EQ(d.mCheckpointSectors[0], row.checkpointKept ? 77u : 0u) << row.name;
        EXPECT_EQ(d.mCheckpointRenPath, row.checkpointKept ? 79u : 0u) << row.name;
        EXPECT_EQ(d.mSecondaryObjective[0], row.checkpointKept ? 's' : 0) << row.name;
        // The text is emptied by its first character alone, so what follows stays in the record
        // and is also written back to the slot.
        EXPECT_EQ(d.mSecondaryObjective[1], 'o') << row.name;  // only the first character goes
        EXPECT_EQ(d.mSecondaryObjectiveStepText[0], row.checkpointKept ? 't' : 0) << row.name;
    }
}

// Through the player manager's own components: a released profile's record
// and the destroyed manager's records leave the player controller.
class ProgressionControllerTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        gpPlayerManager = &players;
    }
    // The components are destroyed while the global pointer is still set and the world still
    // exists, since they may need both. The manager itself is a member and goes with the fixture.
    void TearDown() override
    {
        players.DestroyAllComps();
        gpPlayerManager = nullptr;
        WorldFixture::TearDown();
    }
    PlayerManager players;
};

TEST_F(ProgressionControllerTest, ReleasingAProfileAndDestroyingTheManagerUnbindTheController)
{
    const RenID hero = MakeAt("hero", VintraMath::Vec4(0, 0, 0, 1));
    PlayerDravn* dravn = GetPlayerDravn(players.GetOrCreateComp(hero, 0));
    ASSERT_NE(dravn, nullptr);
    {
        // The inner scope ends the manager's life before the player's, the order in which a
        // controller could be left with a pointer to a destroyed record.
        PlayerDravnPersistanceManager manager;
        PlayerDravnPersistance* record = manager.FindOrCreateByProfile(0);
        record->BindRen(hero);
        dravn->InitFromPersistance(record);
        // Two links are cut here: the record forgets its entity, and the controller that was
        // initialised from the record forgets the record.
        manager.ReleaseProfile(0);
        EXPECT_EQ(dravn->Persistance(), nullptr);
        EXPECT_EQ(record->GetBoundRen(), kNoRen);

        // The released record is bound to no entity, so the hero takes it over again. The
        // controller has to be linked once more for the destruction of the manager to have
        // something to undo.
        dravn->InitFromPersistance(manager.FindOrAssignByRen(hero));
        ASSERT_NE(dravn->Persistance(), nullptr);
    }
    // The manager's destructor must have reached the controller through gpPlayerManager. The
    // controller itself lives on without a record.
    EXPECT_EQ(dravn->Persistance(), nullptr);
}

} // namespace
