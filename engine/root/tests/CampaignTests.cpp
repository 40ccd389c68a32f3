// The campaign's level flow: which entry starts, which movies are queued and
// which level is requested.
#include "game/components/CampaignState.h"
#include "game/player/PlayerDravnPersistance.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "engine/base/EngineTime.h"
#include "engine/root/LevelLoad.h"
#include "engine/root/MorvekEngine.h"
#include "engine/base/LevelName.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/UI/RegionManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Morvek;

namespace {

class CampaignTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MorvekResetEngineTime();
        MorvekSetCurrentLevelName("");
        gpMorvekEngine = new MorvekEngine;
        CampaignState::StateMachine machine{"TheOvertide", {}};
        machine.entries.push_back({0, "boot.xni"});
        machine.entries.push_back({0, "qv_frontend.xni"});
        machine.entries.push_back({kCampaignEntryLevel, "trainingroom"});
        machine.entries.push_back({kCampaignEntryLevel, "harbour"});
        machine.entries.push_back({kCampaignEntryWrapUp, "qv_wrapup.xni"});
        machine.entries[0].outroMovie = "FMV\\bootoutro.wmv";
        machine.entries[2].introMovie = "FMV\\trainingintro.wmv";
        machine.entries[2].outroMovie = "FMV\\trainingoutro.wmv";
        machine.entries[3].gotoState = "qv_wrapup.xni";
        ASSERT_TRUE(campaign.AddStateMachine(machine));
        // The boot entry is a presentation with no level pack: asked for by
        // its own name it stays the current entry.
        ASSERT_STREQ(campaign.SelectStateMachineForLevel("boot.xni"), "boot.xni");
    }
    void TearDown() override
    {
        delete gpMorvekEngine;
        gpMorvekEngine = nullptr;
        MorvekSetCurrentLevelName("");
        MorvekResetEngineTime();
    }
    std::vector<std::string> Movies()
    {
        std::vector<std::string> names;
        for (std::string name = gpMorvekEngine->TakeQueuedMovie(); !name.empty(); name = gpMorvekEngine->TakeQueuedMovie())
            names.push_back(name);
        return names;
    }
    CampaignState campaign;
};

TEST_F(CampaignTest, BootToFrontEndQueuesTheBootOutroThenTheBootMovieOnce)
{
    ASSERT_TRUE(campaign.StartCampaignLevel(1, true, true, true));
    EXPECT_EQ(Movies(), (std::vector<std::string>{"FMV\\bootoutro.wmv", "FMV\\Tessary.wmv"}));
    EXPECT_STREQ(MorvekGetCurrentLevelName(), "qv_frontend.xni");
    EXPECT_EQ(gpMorvekEngine->transitionKind, 1);
    EXPECT_TRUE(campaign.IsInFrontEnd());
    EXPECT_TRUE(campaign.IsEntryVisited(1));

    // The return-to-menu path starts the front end again without boot movies.
    campaign.OnReturnToMainMenu(nullptr);
    EXPECT_EQ(campaign.GetCurrentIndex(), 1);
    EXPECT_TRUE(Movies().empty());
}

TEST_F(CampaignTest, MoviesBetweenLevelsAndAdvancing)
{
    campaign.StartCampaignLevel(1, true, true, true);
    Movies();
    campaign.AdvanceToNextLevel(true);
    EXPECT_EQ(campaign.GetCurrentIndex(), 2);
    EXPECT_EQ(Movies(), (std::vector<std::string>{"FMV\\trainingintro.wmv"}));
    EXPECT_STREQ(MorvekGetCurrentLevelName(), "trainingroom");
    campaign.AdvanceToNextLevel(true);
    EXPECT_EQ(Movies(), (std::vector<std::string>{"FMV\\trainingoutro.wmv"}));
    // Entry 3 names its follower.
    campaign.AdvanceToNextLevel(true);
    EXPECT_EQ(campaign.GetCurrentIndex(), 4);
    // The last entry wraps round to entry 0.
    campaign.AdvanceToNextLevel(true);
    EXPECT_EQ(campaign.GetCurrentIndex(), 0);
}

TEST_F(CampaignTest, UnnamedOrUnknownEntriesAndOutOfRangeIndexes)
{
    EXPECT_TRUE(campaign.StartCampaignLevel(150, false, false, false));
    EXPECT_EQ(campaign.GetCurrentIndex(), 0);
    EXPECT_FALSE(campaign.StartCampaignLevel(200, false, false, false));
    EXPECT_STREQ(campaign.GetEntryName(200), "");
    EXPECT_STREQ(campaign.GetEntryName(5000), "");
    EXPECT_EQ(campaign.GetEntryUserPresenceId(300), -1);
    EXPECT_FALSE(campaign.GoToLevel("nowhere", true, true, true));
    EXPECT_STREQ(MorvekGetCurrentLevelName(), "nowhere");
    EXPECT_TRUE(campaign.GoToLevel("harbour", true, true, true));
    EXPECT_EQ(campaign.GetCurrentIndex(), 3);
}

// No entry of this campaign has a level pack: an entry a selection lands on
// gives way to the chosen machine's entry of the name asked for, else to the
// front end (entry 1) where the machine has one; the entry it settles on is
// the one marked visited.
TEST_F(CampaignTest, ASelectionLandingOnAnEntryWithoutItsLevelPackSettlesOnTheEntryOfThatNameOrTheFrontEnd)
{
    CampaignState::StateMachine side{"Side", {}};
    side.entries.push_back({0, "side_boot.xni"});
    side.entries.push_back({0, "side_front.xni"});
    side.entries.push_back({kCampaignEntryLevel, "harbour"});
    ASSERT_TRUE(campaign.AddStateMachine(side));
    ASSERT_TRUE(campaign.AddStateMachine({"Lone", {CampaignLevelEntry(kCampaignEntryLevel, "lonely")}}));
    struct Row {
        const char* asked;
        const char* entry;
        int index;
    } const rows[] = {
        {"TheOvertide", "qv_frontend.xni", 1},   // the machine's name names none of its entries
        {"theovertide", "qv_frontend.xni", 1},
        {"Side", "side_front.xni", 1},
        {"boot.xni", "boot.xni", 0},              // an entry's own name finds it again
        {"harbour", "harbour", 3},                // in the first machine that has it
        {"side_boot.xni", "side_boot.xni", 0},
        {"Lone", "lonely", 0},                    // no front end to give way to: the entry stays
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.asked);
        EXPECT_STREQ(campaign.SelectStateMachineForLevel(row.asked), row.entry);
        EXPECT_EQ(campaign.GetCurrentIndex(), row.index);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(campaign.IsEntryVisited(i), i == row.index) << i;
    }
    EXPECT_EQ(campaign.SelectStateMachineForLevel("nowhere"), nullptr);
}

TEST_F(CampaignTest, CustomOutroIsTheEntrysOwnCopy)
{
    campaign.StartCampaignLevel(2, false, false, false);
    Movies();
    std::string name = "FMV\\custom.wmv";
    campaign.SetCustomOutro(name.c_str());
    name = "changed";
    campaign.SetCustomOutro(std::string(128, 'x').c_str());  // too long: ignored
    campaign.StartCampaignLevel(3, false, true, false);
    EXPECT_EQ(Movies(), (std::vector<std::string>{"FMV\\custom.wmv"}));
    // Selecting the campaign again keeps nothing that could dangle.
    EXPECT_STREQ(campaign.SelectCampaign("theovertide_extra"), "qv_frontend.xni");
}

TEST_F(CampaignTest, FrontEndFollowsTheLanguage)
{
    const std::pair<const char*, const char*> cases[] = {
        {"es", "qv_frontend_es.xni"}, {"fr", "qv_frontend_fr.xni"}, {"it", "qv_frontend_it.xni"},
        {"de", "qv_frontend.xni"},    {nullptr, "qv_frontend.xni"},
    };
    for (const auto& [language, expected] : cases)
        EXPECT_STREQ(CampaignFrontEndForLanguage(language), expected) << (language ? language : "none");
}

TEST_F(CampaignTest, AutoSaveFiresAfterTwoUnblockedFrames)
{
    campaign.autoSaveCountdown = 2;
    gEngineTimeMode = kTimeHeld;
    campaign.AutoSaveTick();
    EXPECT_EQ(campaign.autoSaveCountdown, 2);
    gEngineTimeMode = kTimeRunning;
    campaign.AutoSaveTick();
    EXPECT_EQ(campaign.autoSavesRaised, 0);
    campaign.AutoSaveTick();
    EXPECT_EQ(campaign.autoSavesRaised, 1);
    EXPECT_EQ(campaign.autoSaveCountdown, 0);
}

// Starting a level arms the auto-save two frames ahead for profile 0,
// unless its record is already saved in that level (the level's name and a
// checkpoint reached); without a record, or for an entry that is not a
// level, nothing is armed.
TEST_F(CampaignTest, StartingALevelTheProfileHasNotSavedInArmsTheAutoSave)
{
    PlayerDravnPersistanceManager records;
    gpPlayerDravnPersistanceManager = &records;
    campaign.StartCampaignLevel(2, false, false, false);
    EXPECT_EQ(campaign.autoSaveCountdown, 0) << "no progression record";

    PlayerDravnPersistance* record = records.FindOrCreateByProfile(0);
    ASSERT_NE(record, nullptr);
    struct Case {
        const char* what;
        int index;
        uint32_t savedLevel, checkpoint;
        int countdown;
    } const cases[] = {
        {"a level never saved in", 2, 0, 0, 2},
        {"saved in another level", 2, NameCrc("harbour"), 0x1234, 2},
        {"this level, no checkpoint", 2, NameCrc("trainingroom"), 0, 2},
        {"saved in this level", 2, NameCrc("trainingroom"), 0x1234, 0},
        {"the front end", 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        campaign.autoSaveCountdown = 0;
        record->Data().mLevelStateCrc = c.savedLevel;
        record->Data().mCheckpointRenName = c.checkpoint;
        campaign.StartCampaignLevel(c.index, false, false, false);
        EXPECT_EQ(campaign.autoSaveCountdown, c.countdown) << c.what;
    }

    gpPlayerDravnPersistanceManager = nullptr;
}

TEST(CampaignLoad, StateMachineOfMoreThan199LevelsIsRefused)
{
    CampaignState campaign;
    CampaignState::StateMachine machine{"big", {}};
    for (int i = 0; i < 200; ++i)
        machine.entries.push_back({kCampaignEntryLevel, ("level" + std::to_string(i)).c_str()});
    EXPECT_FALSE(campaign.AddStateMachine(machine));
    EXPECT_EQ(campaign.GetStateMachineCount(), 0);
    machine.entries.pop_back();
    EXPECT_TRUE(campaign.AddStateMachine(machine));
}

} // namespace
