// The per-level statistics: shared tutorial records, level and global sums,
// the vazid-point bonus, full tables, the block's byte layout, damaged
// blocks, and the progression record pointing the tracker at its block.
#include "game/components/DataTracking.h"

#include "game/components/CampaignState.h"
#include "engine/base/GameManager.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "game/components/QuorvaneServices.h"
#include "game/player/PlayerDravnPersistance.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/schemas/CampaignSchema.h"
#include "game/schemas/GlaiveDefSchema.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/PackBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Morvek;

// Tests DataTracking over a byte block owned by the fixture, comparing what its getters return
// with the words lying at fixed offsets. Statistics are addressed by a kind number: odd kinds up
// to 11 belong to one level's record, and the even kind just below each is the total over levels.
// SetUp loads a small campaign, which supplies the tutorial rooms and the points goal, then binds
// the tracker to the block and creates profile 0's record for the bonus. HUD messages arrive
// through a callback that reaches the fixture by gHud. The last test uses gpDataTracking instead,
// to follow how progression records rebind the tracker.
std::vector<std::string>* gHud = nullptr;

// A campaign with two tutorial rooms and two levels, one with a vazid-point
// goal of 100; a tracker over a block of its own; profile 0's record.
class DataTrackingTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        RegisterGlaiveDefSchema();
        RegisterCampaignSchema();
        // The entries cover the cases the tests need: tut_a and tut_b are training rooms,
        // Nimbara_Act2 is a level with a goal, and Nimbara_Act3 is listed without one. Keys such
        // as "Unlisted" or "lv1" appear nowhere, for levels the campaign does not know.
        const std::string text =
            "<?xml version=\"1.0\"?>\n<PlenkCampaign><mCampaignStateMachines><CampaignStateMachine>"
            "<mCampaignName>Main</mCampaignName><mCampaignLevelStates>"
            "<CampaignLevelState><mType>LevelStateType_UIScreen</mType><mName>boot.xni</mName></CampaignLevelState>"
            "<CampaignLevelState><mType>LevelStateType_TrainingRoom</mType><mName>tut_a</mName></CampaignLevelState>"
            "<CampaignLevelState><mType>LevelStateType_Level</mType><mName>Nimbara_Act2</mName></CampaignLevelState>"
            "<CampaignLevelState><mType>LevelStateType_TrainingRoom</mType><mName>tut_b</mName></CampaignLevelState>"
            "</mCampaignLevelStates></CampaignStateMachine></mCampaignStateMachines>"
            "<mSingleplayerLevels><E><mName>Nimbara_Act2</mName><mPointsGoal>100</mPointsGoal></E>"
            "<E><mName>Nimbara_Act3</mName></E></mSingleplayerLevels></PlenkCampaign>\n";
        OpenRoom({{"Plenk/campaign.plenkcampaign.xml", text}});
        CampaignState* state = GameManager::GetCampaignState();
        ASSERT_TRUE(state->LoadCampaign(Key("Plenk/campaign.plenkcampaign.xml")));
        ASSERT_NE(state->SelectStateMachineForLevel("Main"), nullptr);

        gHud = &hud;
        GetQuorvaneServices().secondaryObjectiveMessage = [](const char* text) { gHud->push_back(text); };
        gpPlayerDravnPersistanceManager = &records;
        // The goal bonus is paid to this record and read back as stat 2.
        profile0 = records.FindOrCreateByProfile(0);
        // The tracker works directly on the vector's bytes, so the block must not be resized while
        // it is bound.
        tracker.SetBlock(block.data());
    }
    void TearDown() override
    {
        gpPlayerDravnPersistanceManager = nullptr;
        ResetQuorvaneServices();
        gHud = nullptr;
        // The campaign state belongs to GameManager and not to the fixture, so it is emptied here
        // to keep this campaign out of later tests.
        GameManager::GetCampaignState()->LoadCampaign(0);
        GameManager::GetCampaignState()->Clear();
        WorldFixture::TearDown();
    }
    // Reads in the block's own byte order, so the expected words do not depend on the host.
    uint32_t U32(size_t offset) const { return LoadU32LE(block.data() + offset); }

    // All zero bytes is the empty block, and Reset brings it back to exactly this state.
    std::vector<uint8_t> block = std::vector<uint8_t>(DataTracking::kBlockSize, 0);
    DataTracking tracker;
    std::vector<std::string> hud;
    PlayerDravnPersistanceManager records;
    PlayerDravnPersistance* profile0 = nullptr;
    const uint32_t act2 = NameCrc("Nimbara_Act2");
    const uint32_t act3 = NameCrc("Nimbara_Act3");
};

TEST_F(DataTrackingTest, TutorialLevelsShareOneRecord)
{
    // Written under one room and read back under the other: both keys map to the shared key
    // TutorialLevel before the record is looked up.
    EXPECT_TRUE(tracker.SetLevelStat(7, 12, 0, 0, NameCrc("tut_a")));
    EXPECT_EQ(tracker.GetLevelStat(7, 0, NameCrc("tut_b")), 12u);
    // Level records start at byte 1212, take 1696 bytes each and begin with the level's key. A
    // zero word at 1212 + 1696 = 2908 therefore means the second record is still free.
    EXPECT_EQ(U32(1212), NameCrc("TutorialLevel"));
    EXPECT_EQ(U32(1212 + 1696), 0u) << "no second record";
    // A level that is not a tutorial room keeps its own key.
    EXPECT_EQ(DataTracking::MapTutorialLevelKey(act2), act2);
}

TEST_F(DataTrackingTest, GlobalEntriesHoldTheSumOverLevels)
{
    const uint32_t kestrine = NameCrc("Kestrine");
    const struct {
        uint32_t levelKind, globalKind;
    } rows[] = {{1, 0}, {3, 2}, {5, 4}};
    for (const auto& row : rows) {
        // Each pair of kinds starts from an empty block, so a total cannot carry over from the
        // previous row.
        tracker.Reset();
        EXPECT_TRUE(tracker.SetLevelStat(row.levelKind, 3, kestrine, 7, act2));
        // Setting replaces the level's value, so the total moves by the difference: 3 becomes 5,
        // not 3 + 5 = 8.
        EXPECT_TRUE(tracker.SetLevelStat(row.levelKind, 5, kestrine, 7, act2));
        EXPECT_EQ(tracker.GetLevelStat(row.globalKind, kestrine, 0), 5u) << "kind " << row.levelKind;
        // A second level adds its share: the total becomes 5 + 4 = 9 while the first level still
        // reads 5.
        EXPECT_TRUE(tracker.AddLevelStat(row.levelKind, 4, kestrine, 7, act3));
        EXPECT_EQ(tracker.GetLevelStat(row.globalKind, kestrine, 0), 9u) << "kind " << row.levelKind;
        EXPECT_EQ(tracker.GetLevelStat(row.levelKind, kestrine, act2), 5u);
        EXPECT_EQ(tracker.GetLevelStat(row.levelKind, NameCrc("Other"), act2), 0u);
        EXPECT_EQ(tracker.GetLevelStat(row.levelKind, kestrine, NameCrc("Elsewhere")), 0u);
    }
}

TEST_F(DataTrackingTest, Kind7KeepsSixteenBitsInTheLevelAndTheWholeInTheTotal)
{
    // 70000 is 0x11170. The level's field keeps the low 16 bits, 0x1170 or 4464, while the 32-bit
    // total keeps the full value, so here the total is not the sum of what the levels read back.
    EXPECT_TRUE(tracker.SetLevelStat(7, 70000, 0, 0, act3));
    EXPECT_EQ(tracker.GetLevelStat(7, 0, act3), 70000u & 0xFFFFu);
    EXPECT_EQ(tracker.GetLevelStat(6, 0, 0), 70000u);
}

TEST_F(DataTrackingTest, KindsAbove11ReadZeroAndChangeNothing)
{
    // Puts something in the block first, so the comparison at the end covers a record in use and
    // not just zeros.
    tracker.SetLevelStat(9, 40, 0, 0, act2);
    const std::vector<uint8_t> before = block;
    for (uint32_t kind : {12u, 13u, 0xFFFFFFFFu}) {
        EXPECT_EQ(tracker.GetLevelStat(kind, 0, act2), 0u);
        // These kinds report true although nothing is stored, so a true result alone does not
        // prove a write.
        EXPECT_TRUE(tracker.SetLevelStat(kind, 5, 1, 1, act2));
    }
    EXPECT_TRUE(tracker.SetLevelStat(4, 5, 1, 1, act2)) << "a global value is a sum: nothing to write";
    // The remaining totals refuse a direct write with false; kind 4 is the only even kind here
    // that answers true.
    for (uint32_t kind : {0u, 2u, 6u, 8u, 10u})
        EXPECT_FALSE(tracker.SetLevelStat(kind, 5, 1, 1, act2)) << kind;
    EXPECT_EQ(block, before);
}

TEST_F(DataTrackingTest, ReachingTheGoalShowsTheBonusOnce)
{
    const uint32_t objective = NameCrc("MENU_INGAME_WRAP_VURORPOINT_EARN");
    EXPECT_TRUE(tracker.SetLevelStat(9, 50, 0, 0, act2));
    EXPECT_TRUE(hud.empty());
    EXPECT_EQ(tracker.GetVurorPointGoal(), 100);
    // 50 + 50 reaches the goal of 100 exactly, and reaching it is enough. That sends the three
    // messages in this order, adds one to the profile's stat 2 and enters the completed objective
    // for the level under kind 2.
    EXPECT_TRUE(tracker.AddLevelStat(9, 50, 0, 0, act2));
    const std::vector<std::string> messages = {"HUD_LUMICUBE_VURORCOMBO_V2", "MENU_INGAME_WRAP_VURORPOINT_EARN",
                                               "HUD_BONUSOBJ_COMPLETED"};
    EXPECT_EQ(hud, messages);
    EXPECT_EQ(profile0->GetStatPoints(2), 1);
    const std::vector<LevelObjectiveData> objectives = tracker.GetLevelObjectives(2, act2);
    ASSERT_EQ(objectives.size(), 1u);
    EXPECT_EQ(objectives[0].mObjectiveId, objective);
    EXPECT_TRUE(objectives[0].mCompleted);

    // Two guards keep the bonus from being paid again. At 110 the flag is still set; at 120 it has
    // been cleared, and the completed objective alone holds the bonus back.
    EXPECT_TRUE(tracker.AddLevelStat(9, 10, 0, 0, act2));
    tracker.SetLevelObjective(2, act2, NameCrc("Other"), false);   // clears the flag; the objective stays completed
    EXPECT_TRUE(tracker.AddLevelStat(9, 10, 0, 0, act2));
    EXPECT_EQ(hud.size(), 3u);
    EXPECT_EQ(profile0->GetStatPoints(2), 1);
    EXPECT_EQ(tracker.GetLevelStat(8, 0, 0), 120u);

    // A level the campaign does not list keeps its value but reports false.
    EXPECT_FALSE(tracker.SetLevelStat(9, 500, 0, 0, NameCrc("Unlisted")));
    EXPECT_EQ(tracker.GetLevelStat(9, 0, NameCrc("Unlisted")), 500u);
    EXPECT_EQ(hud.size(), 3u);
}

TEST_F(DataTrackingTest, TheSixteenthLevelAndTheNinthObjectiveAreNotRecorded)
{
    // level0 to level14 take the 15 records, so level15 is the first key to find none free.
    for (int i = 0; i < DataTracking::kMaxLevels; ++i)
        tracker.SetLevelStat(7, i + 1, 0, 0, NameCrc(("level" + std::to_string(i)).c_str()));
    const std::vector<uint8_t> full = block;
    const uint32_t sixteenth = NameCrc("level15");
    EXPECT_FALSE(tracker.SetLevelStat(7, 99, 0, 0, sixteenth));
    // A keyed statistic is refused as well, and before its global table is touched: the comparison
    // below covers the whole block.
    EXPECT_FALSE(tracker.SetLevelStat(1, 99, 5, 0, sixteenth));
    tracker.SetLevelObjective(2, sixteenth, 77, true);
    EXPECT_EQ(block, full);
    EXPECT_EQ(tracker.GetLevelStat(7, 0, sixteenth), 0u);
    EXPECT_TRUE(tracker.GetLevelObjectives(2, sixteenth).empty());

    tracker.Reset();
    // Ids 1 to 9, the even ones completed. Eight entries fit, so the ninth is dropped without
    // disturbing the others and the last id returned is 8.
    for (uint32_t id = 1; id <= 9; ++id)
        tracker.SetLevelObjective(2, act3, id, id % 2 == 0);
    const std::vector<LevelObjectiveData> objectives = tracker.GetLevelObjectives(2, act3);
    ASSERT_EQ(objectives.size(), 8u);
    EXPECT_EQ(objectives.back().mObjectiveId, 8u);
    tracker.SetLevelObjective(2, act3, 3, true);   // an entry of the same kind and id is rewritten
    // Id 3 was entered as not completed; rewriting it keeps its place at index 2.
    EXPECT_TRUE(tracker.GetLevelObjectives(2, act3)[2].mCompleted);
    // Objectives are filtered by kind, and all of these were entered under kind 2.
    EXPECT_TRUE(tracker.GetLevelObjectives(5, act3).empty());
}

TEST_F(DataTrackingTest, ANewKeyIsDroppedWholeWhenAGlobalTableIsFull)
{
    // Two levels fill the global count table between them; neither level's own table is full.
    for (uint32_t key = 1; key <= 75; ++key)
        ASSERT_TRUE(tracker.SetLevelStat(1, 1, key, 0, key <= 40 ? act2 : act3));
    const std::vector<uint8_t> full = block;
    EXPECT_FALSE(tracker.SetLevelStat(1, 4, 76, 0, act2));
    // This level has no record yet. The refusal must not leave a freshly claimed record behind,
    // which would show as a changed block.
    EXPECT_FALSE(tracker.SetLevelStat(1, 4, 76, 0, NameCrc("level_c")));
    EXPECT_EQ(block, full) << "neither the level nor the global table changed";
    // Key 75 is new to act2 but already has a global entry from act3, so it needs only a level
    // entry; the total becomes 1 + 4 = 5.
    EXPECT_TRUE(tracker.SetLevelStat(1, 4, 75, 0, act2)) << "a known key still counts";
    EXPECT_EQ(tracker.GetLevelStat(0, 75, 0), 5u);

    tracker.Reset();
    // The same for kind 5, whose global table holds 25 keys: 12 from act2 and 13 from act3.
    for (uint32_t key = 1; key <= 25; ++key)
        ASSERT_TRUE(tracker.SetLevelStat(5, 1, key, 0, key <= 12 ? act2 : act3));
    const std::vector<uint8_t> values = block;
    EXPECT_FALSE(tracker.SetLevelStat(5, 4, 26, 0, act2));
    EXPECT_EQ(block, values);
}

TEST_F(DataTrackingTest, TheBlockHoldsWhatWasWrittenLittleEndian)
{
    // Goes first so that act3 takes record 0 and lv1 record 1, which makes the 1696-byte step
    // between records part of what the offsets check.
    tracker.SetLevelStat(7, 1, 0, 0, act3);                     // record 0
    tracker.SetLevelStat(9, 0x11223344, 0, 0, NameCrc("lv1"));  // record 1
    tracker.SetLevelStat(11, 0x05060708, 0, 0, NameCrc("lv1"));
    // Fits in 16 bits, so the level holds it whole at offset 12, low byte B2 before A1. The total
    // at 1208 also counts the 1 written for act3.
    tracker.SetLevelStat(7, 0xA1B2, 0, 0, NameCrc("lv1"));
    ASSERT_TRUE(tracker.AddGenericDataKey(true, 0xCAFEF00D, 0));
    // A delta needs its key listed first. The entry is the key's word at 26652 with the value
    // right behind it, and -3 is stored as 0xFFFFFFFD.
    ASSERT_TRUE(tracker.AddDeltaValToGenericData(kGenericDataGlobal, 0xCAFEF00D, -3, 0));
    const size_t lv1 = 1212 + 1696 * 1;
    const struct {
        size_t offset;
        uint32_t word;
    } rows[] = {
        {1200, 0x11223344}, {1204, 0x05060708}, {1208, 0xA1B2 + 1}, {1212, act3},
        {lv1, NameCrc("lv1")}, {lv1 + 4, 0x11223344}, {lv1 + 8, 0x05060708},
        {26652, 0xCAFEF00D}, {26656, uint32_t(-3)},
    };
    for (const auto& row : rows)
        EXPECT_EQ(U32(row.offset), row.word) << "offset " << row.offset;
    EXPECT_EQ(block[lv1 + 12], 0xB2);
    EXPECT_EQ(block[lv1 + 13], 0xA1);
}

TEST_F(DataTrackingTest, GenericListsAndInstantUnlocks)
{
    EXPECT_FALSE(tracker.AddGenericDataKey(false, 5, act2)) << "the level has no record yet";
    // A statistic write creates the level's record, and only then can its generic list take a key.
    // The first argument of AddGenericDataKey chooses the list: true for the global one, false for
    // the level's.
    tracker.SetLevelStat(7, 1, 0, 0, act2);
    EXPECT_TRUE(tracker.AddGenericDataKey(false, 5, act2));
    const std::vector<uint8_t> once = block;
    // A key already in the list is refused and the block stays as it was.
    EXPECT_FALSE(tracker.AddGenericDataKey(false, 5, act2));
    EXPECT_EQ(block, once);
    EXPECT_TRUE(tracker.AddDeltaValToGenericData(kGenericDataLevel, 5, 2, act2));
    EXPECT_TRUE(tracker.AddDeltaValToGenericData(kGenericDataLevel, 5, 3, act2));
    // The level's list starts 1312 bytes into the record, with the value 4 bytes behind its key: 2
    // + 3 = 5.
    EXPECT_EQ(U32(1212 + 1312 + 4), 5u);
    EXPECT_FALSE(tracker.AddDeltaValToGenericData(kGenericDataLevel, 6, 1, act2)) << "no such key";
    EXPECT_FALSE(tracker.AddDeltaValToGenericData(kGenericDataLevel, 0, 1, act2)) << "key 0 is a free entry";
    // The keys 100 to 131 fill the 32 global entries, so the next new key is refused.
    for (uint32_t key = 100; key < 132; ++key)
        EXPECT_TRUE(tracker.AddGenericDataKey(true, key, 0));
    EXPECT_FALSE(tracker.AddGenericDataKey(true, 999, 0)) << "the global list is full";

    tracker.AddInstantUnlock(1, 10);
    // The first unlock for a given first value wins: the pair with 10 stays and 11 is dropped.
    tracker.AddInstantUnlock(1, 11);
    tracker.AddInstantUnlock(2, 20);
    const std::vector<std::pair<uint32_t, uint32_t>> pairs = {{1, 10}, {2, 20}};
    EXPECT_EQ(tracker.GetInstantUnlocks(), pairs);
    // Empties the unlock list together with the block's bytes.
    tracker.Reset();
    EXPECT_TRUE(tracker.GetInstantUnlocks().empty());
    EXPECT_EQ(block, std::vector<uint8_t>(DataTracking::kBlockSize, 0));
}

// Every operation over a block of 0xFF bytes, with keys that match its
// entries and keys that do not: nothing reads or writes outside the block.
TEST_F(DataTrackingTest, ABlockOfFFBytesStaysInsideItsBytes)
{
    // Kind 12 is one past the last valid kind. The key 0xFFFFFFFF matches entries made of 0xFF
    // bytes, while 0 and 1 do not, so both the found and the not-found paths run.
    for (uint32_t kind = 0; kind <= 12; ++kind)
        for (uint32_t key : {0u, 1u, 0xFFFFFFFFu}) {
            // Allocated at exactly the block's size, so an access past either end leaves the
            // allocation, where a memory checker can report it. The calls' results are ignored on
            // purpose: only where they read and write matters.
            std::vector<uint8_t> damaged(DataTracking::kBlockSize, 0xFF);
            DataTracking t;
            t.SetBlock(damaged.data());
            t.GetLevelStat(kind, key, key);
            t.SetLevelStat(kind, 3, key, key, key);
            t.AddLevelStat(kind, 3, key, key, 0xFFFFFFFFu);
            t.SetLevelObjective(2, key, key, true);
            t.GetLevelObjectives(2, key);
            // key & 1 turns the three keys into both list choices: 0 for the first, 1 for the
            // other two.
            t.AddGenericDataKey(key & 1, key, key);
            t.AddDeltaValToGenericData(GenericDataType(key & 1), key, 1, key);
            EXPECT_EQ(damaged.size(), DataTracking::kBlockSize);
        }
    DataTracking unbound;   // no record bound: reads give 0, writes report false
    EXPECT_EQ(unbound.GetLevelStat(6, 0, 0), 0u);
    EXPECT_FALSE(unbound.SetLevelStat(7, 1, 0, 0, act2));
    EXPECT_FALSE(unbound.AddGenericDataKey(true, 1, 0));
    // Without a block there is nothing to clear, and the call must simply return.
    unbound.Reset();
}

// The engine's tracker follows the progression records: a new record clears
// and takes it, binding a record to the player takes it back, and a record
// that goes away lets go of it.
TEST_F(DataTrackingTest, TheProgressionRecordPointsTheTrackerAtItsBlock)
{
    DataTracking* const saved = gpDataTracking;
    DataTracking engineTracker;
    // Has to point at the local tracker before any record is created, because creating one binds
    // whatever tracker the global names.
    gpDataTracking = &engineTracker;
    {
        // The inner scope ends the manager's life, and its records' with it, before the last
        // check: the tracker must then hold a null block and not the address of a freed record.
        PlayerDravnPersistanceManager manager;
        PlayerDravnPersistance* first = manager.CreateRecord();
        EXPECT_EQ(engineTracker.GetBlock(), first->GetDataTrackingBlock());
        engineTracker.SetLevelStat(7, 9, 0, 0, act3);
        engineTracker.AddInstantUnlock(1, 2);
        // Offset 1208 holds the total of kind 7, so its low byte shows the value went into the
        // first record's own block.
        EXPECT_EQ(first->GetDataTrackingBlock()[1208], 9);

        // Creating another record moves the tracker over and empties the unlock list, which would
        // otherwise carry over from the first record.
        PlayerDravnPersistance* second = manager.CreateRecord();
        EXPECT_EQ(engineTracker.GetBlock(), second->GetDataTrackingBlock());
        EXPECT_TRUE(engineTracker.GetInstantUnlocks().empty());
        EXPECT_EQ(first->GetDataTrackingBlock()[1208], 9) << "a new record leaves the other's statistics";

        // Binding points the tracker back at the first record without clearing it, so the total of
        // 9 is still there.
        first->BindRen(RenID(0x10001));
        EXPECT_EQ(engineTracker.GetBlock(), first->GetDataTrackingBlock());
        EXPECT_EQ(engineTracker.GetLevelStat(6, 0, 0), 9u);
    }
    EXPECT_EQ(engineTracker.GetBlock(), nullptr);
    gpDataTracking = saved;
}

} // namespace
