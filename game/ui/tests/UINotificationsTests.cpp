// The game's notices to the loaded presentation: the mini-game prompt
// flags by kind and by name, the level-up message, boxes and meters, the
// auto-save and the pending flags; nothing without the element.
#include "game/ui/tests/GameUITestFixture.h"

#include "game/player/ProfilePersistanceMgr.h"
#include "game/ui/UINotifications.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "game/components/CampaignState.h"
#include "JovTech/System/UI/UIElementAccess.h"

#include <gtest/gtest.h>

namespace {

using namespace GameUITest;

const char* const kEight[] = {"matchA", "matchB", "matchX", "matchY", "mashA", "mashB", "mashX", "mashY"};

class UINotices : public GameUIFixture {
protected:
    std::string SetFlags() const
    {
        std::string set;
        for (const char* flag : kEight)
            if (Bool("MiniGameContract1", flag))
                set += std::string(set.empty() ? "" : " ") + flag;
        return set;
    }
};

TEST_F(UINotices, MiniGameButtonsBySetKindAndByName)
{
    Load();
    const struct KindRow {
        int kind;
        bool match;
        const char* flag;   // null: nothing set
    } kinds[] = {{1, true, "matchA"}, {2, true, "matchX"}, {3, false, "mashB"}, {4, false, "mashY"},
                 {0, true, nullptr},  {5, false, nullptr}};
    for (const KindRow& row : kinds) {
        Morvek::UIMiniGameSetButton("all", false);
        Morvek::UISetMiniGameButton(row.kind, true, row.match);
        EXPECT_EQ(SetFlags(), row.flag ? row.flag : "") << row.kind;
    }

    Morvek::UIMiniGameSetButton("all", true);
    EXPECT_EQ(SetFlags(), "matchA matchB matchX matchY mashA mashB mashX mashY");
    Morvek::UIMiniGameSetButton("all", false);
    for (const char* flag : kEight)
        EXPECT_TRUE(Has("MiniGameContract1", flag)) << flag;   // cleared, not left unset
    EXPECT_EQ(SetFlags(), "");
    const struct NameRow {
        const char* name;
        const char* flag;
    } names[] = {{"mashX", "mashX"}, {"MATCHY", "matchY"}, {"mash", nullptr}, {"", nullptr}, {nullptr, nullptr}};
    for (const NameRow& row : names) {
        Morvek::UIMiniGameSetButton("all", false);
        Morvek::UIMiniGameSetButton(row.name, true);
        EXPECT_EQ(SetFlags(), row.flag ? row.flag : "") << (row.name ? row.name : "null");
    }

    Morvek::UIShowMiniGameContract(true);
    EXPECT_TRUE(Bool("MiniGameContract1", "bFinishMove"));
    Morvek::UIMiniGameTriggerResult(false);
    EXPECT_TRUE(Bool("MiniGameContract1", "fail"));
    EXPECT_FALSE(Has("MiniGameContract1", "success"));
}

TEST_F(UINotices, TheLevelMessageBoxesAndMetersGoToTheUIContract)
{
    Load();
    const struct LevelRow {
        int power, talent, combo;
        const char* text;
    } levels[] = {{2, 0, 1, "2\n0\n1"}, {-5, 100, 7, "-5\n100\n7"},
                  {-2147483647 - 1, -2147483647 - 1, -2147483647 - 1, "-2147483648\n-2147483648\n-214748"}};
    for (const LevelRow& row : levels) {
        Morvek::UITriggerLevelMessage(row.power, row.talent, row.combo);
        EXPECT_EQ(Text("UIContract", "levelSpheres"), row.text);   // cut to 31 characters
    }
    EXPECT_TRUE(Bool("UIContract", "levelUp"));

    Morvek::UIShowTrainingBox("t", "m", "b1", "x1", "b2", "x2");
    EXPECT_EQ(Text("UIContract", "strShow"), "trainingBox");
    EXPECT_EQ(Text("UIContract", "trainingTitle") + Text("UIContract", "trainingMessage") +
                  Text("UIContract", "trainingButton1") + Text("UIContract", "trainingText1") +
                  Text("UIContract", "trainingButton2") + Text("UIContract", "trainingText2"),
              "tmb1x1b2x2");
    Morvek::UIShowTutorialMenuButton("i1", "l1", "i2", "l2");
    Morvek::UIShowTutorialBox("ID_TUT");
    EXPECT_EQ(Text("UIContract", "strShow"), "tutorial");
    EXPECT_EQ(Text("UIContract", "tutorialString"), "ID_TUT");
    EXPECT_EQ(Text("UIContract", "tutorialIcon1") + Text("UIContract", "tutorialLabel2"), "");
    Morvek::UIHideTutorialMenuButton();
    EXPECT_EQ(Text("UIContract", "tutorialOff"), "*");
    Morvek::ShowSecondaryObjectiveMessage(nullptr);   // a missing text writes an empty one
    EXPECT_TRUE(Has("UIContract", "strSecondaryObjective"));

    Morvek::UIShowTimerMeter(12.5f);
    EXPECT_EQ(Text("UIContract", "strShow"), "timermeter");
    EXPECT_TRUE(Bool("TimerContract", "timerSet"));
    EXPECT_EQ(Number("TimerContract", "totalTime"), 12.5f);
    Morvek::UIHideTimerMeter();
    EXPECT_EQ(Text("UIContract", "strHide"), "timermeter");

    Morvek::UISetPendingFlags(0x20);
    Morvek::UISetPendingFlags(0x100);
    EXPECT_EQ(ui->pendingNotificationFlags, 0x120u);
}

TEST_F(UINotices, TheAutoSaveIsRaisedOnlyWhenAllowedAndSwitchedOn)
{
    Morvek::ProfilePersistanceMgr save;
    Morvek::gpProfilePersistanceMgr = &save;
    Load();
    const struct Row {
        bool allowed, switchedOn, raised;
    } rows[] = {{true, false, false}, {false, true, false}, {true, true, true}};
    for (const Row& row : rows) {
        Morvek::GetUIServices().isAutoSaveAllowed = row.allowed ? +[] { return true; } : +[] { return false; };
        save.SaveDataHeader()[102] = row.switchedOn ? 1 : 0;
        Morvek::UITriggerAutoSave();
        EXPECT_EQ(Has("UIContract", "triggerAutoSave"), row.raised) << row.allowed << row.switchedOn;
    }

    // Raised while the game is paused (the interface's contract is then the
    // pause menu's, or none): nothing is written, and the campaign's
    // auto-save countdown raises it again once the game runs.
    Morvek::CampaignState* campaign = Morvek::GameManager::GetCampaignState();
    ASSERT_NE(campaign, nullptr);
    for (const int countdown : {0, 2}) {
        SCOPED_TRACE(countdown);
        Morvek::UISetElementBool(Contract("UIContract"), Id("triggerAutoSave"), false);
        campaign->autoSaveCountdown = countdown;
        gEngineTimeMode = Morvek::kTimePaused;
        Morvek::UITriggerAutoSave();
        gEngineTimeMode = Morvek::kTimeRunning;
        EXPECT_FALSE(Bool("UIContract", "triggerAutoSave"));
        EXPECT_EQ(campaign->autoSaveCountdown, countdown == 0 ? 1 : countdown) << "an earlier countdown is kept";
    }
    campaign->autoSaveCountdown = 0;

    Morvek::gpProfilePersistanceMgr = nullptr;
    Morvek::UITriggerAutoSave();   // without save data: nothing, and no crash
}

TEST_F(UINotices, WithoutTheElementsOrTheManagerNothingIsWritten)
{
    Load({"Other"});
    Morvek::UISetMiniGameButton(1, true, true);
    Morvek::UIMiniGameSetButton("all", true);
    Morvek::UITriggerLevelMessage(1, 2, 3);
    Morvek::UIShowTimerMeter(1.0f);
    EXPECT_FALSE(Has("Other", "matchA"));
    EXPECT_FALSE(Has("Other", "levelSpheres"));
    Morvek::gpKivraManager = nullptr;
    Morvek::UIShowLevelUpIcon(true);
    Morvek::UIMiniGameTriggerResult(true);
    Morvek::UISetPendingFlags(1);
    Morvek::gpKivraManager = ui.get();
    EXPECT_EQ(ui->pendingNotificationFlags, 0u);
}

} // namespace
