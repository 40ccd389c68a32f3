// The mini-game widget's prompt, the swing meter's binding and notices, and
// the mini games driving both through the start-up's binding.
#include "game/ui/tests/GameUITestFixture.h"

#include "game/player/MiniGames.h"
#include "game/player/PlayerDravnPersistance.h"
#include "game/ui/GameUIBindings.h"
#include "game/ui/UIMiniGameWidgets.h"

#include <gtest/gtest.h>

namespace {

using namespace GameUITest;
using Morvek::MiniGamePrompt;

const char* const kPromptFlags[] = {"matchA", "matchX", "matchB", "matchY", "mashA", "mashX",
                                    "mashB",  "mashY",  "success", "fail", "bBeginMsg"};

class MiniGameWidgets : public GameUIFixture {
protected:
    void SetUp() override
    {
        GameUIFixture::SetUp();
        Morvek::UIResetMiniGamePromptCache();
        savedWidgets = Morvek::GetMiniGameUIHooks();
        savedProgression = Morvek::GetProgressionUIHooks();
        hooks.RegisterUpdater("SwingmeterContract", new Morvek::UIUpdaterSwingMeterQV);
        ui->SetHooks(&hooks);
    }
    void TearDown() override
    {
        Morvek::GetMiniGameUIHooks() = savedWidgets;
        Morvek::GetProgressionUIHooks() = savedProgression;
        Morvek::UIResetMiniGamePromptCache();
        GameUIFixture::TearDown();
    }
    void Prompt(int kind, int mode = 1, int begin = 0)
    {
        MiniGamePrompt prompt;
        prompt.beginState = begin;
        prompt.active = true;
        prompt.kind = kind;
        prompt.inputMode = mode;
        Morvek::UIUpdateMiniGamePrompt(Contract("MiniGameContract1"), prompt);
    }
    // The flags set on the widget, in the updater's order.
    std::string Flags() const
    {
        std::string set;
        for (const char* flag : kPromptFlags)
            if (Bool("MiniGameContract1", flag))
                set += std::string(set.empty() ? "" : " ") + flag;
        return set;
    }

    Morvek::UIHooks hooks;
    Morvek::MiniGameUIHooks savedWidgets;
    Morvek::ProgressionUIHooks savedProgression;
};

TEST_F(MiniGameWidgets, ThePromptShowsItsButtonsByKindAndInputMode)
{
    const struct Row {
        int kind, mode, begin;
        const char* flags;
        bool finishMove;
    } rows[] = {
        {4, 1, 0, "matchX", true},
        {3, 2, 0, "mashA", true},
        {7, 1, 0, "matchX matchB matchY", true},
        {6, 2, 0, "mashY", true},
        {0, 1, 1, "matchX bBeginMsg", true},       // the opening message, whatever the kind
        {5, 1, 0, "matchB", true},
        {1, 1, 0, "matchB fail", true},            // a result leaves the buttons shown
        {2, 1, 0, "matchB success", true},         // success and fail each written only on a change
        {3, 0, 0, "", false},                      // no input mode: no prompt
        {9, 1, 0, "", false},
    };
    Load();
    for (const Row& row : rows) {
        Prompt(row.kind, row.mode, row.begin);
        EXPECT_EQ(Flags(), row.flags) << row.kind << " " << row.mode;
        EXPECT_EQ(Bool("MiniGameContract1", "bFinishMove", !row.finishMove), row.finishMove) << row.kind;
    }
}

// The widget's values are what the updater wrote last: an unchanged prompt,
// or a reloaded widget, gets only the changes.
TEST_F(MiniGameWidgets, AnUnchangedPromptWritesNothingAfterItsFirstFrameEvenAcrossReloads)
{
    Load();
    Prompt(4);
    ASSERT_TRUE(Bool("MiniGameContract1", "matchX"));
    Morvek::UISetElementBool(Contract("MiniGameContract1"), Id("matchX"), false);
    Morvek::UISetElementBool(Contract("MiniGameContract1"), Id("bFinishMove"), false);
    for (int frame = 0; frame < 5; ++frame)
        Prompt(4);
    EXPECT_FALSE(Bool("MiniGameContract1", "matchX", true));
    EXPECT_FALSE(Bool("MiniGameContract1", "bFinishMove", true));

    Load();
    Prompt(5);   // matchX was written true last, so only its clearing and matchB go out
    EXPECT_EQ(Flags(), "matchB");
    EXPECT_TRUE(Has("MiniGameContract1", "matchX"));
    EXPECT_FALSE(Has("MiniGameContract1", "matchA"));
}

TEST_F(MiniGameWidgets, SwingMeterNoticesWriteOnlyWhileItsElementIsBound)
{
    Morvek::UISwingMeterSetup(1, 2.0f, 0.5f, 0.7f);   // before any presentation
    Load();
    ASSERT_EQ(Morvek::UIGetSwingMeterElement(), Contract("SwingmeterContract"));
    Morvek::UISwingMeterSetup(0, 2.0f, 0.5f, 0.7f);
    EXPECT_FALSE(Has("SwingmeterContract", "centerButton"));   // kind 0 names no button
    EXPECT_EQ(Number("SwingmeterContract", "swingLoopTotalTime"), 2.0f);
    EXPECT_EQ(Number("SwingmeterContract", "swingSuccessStartTime"), 0.5f);
    EXPECT_EQ(Number("SwingmeterContract", "swingSuccessEndTime"), 0.7f);
    Morvek::UISwingMeterSetup(3, 2.0f, 0.5f, 0.7f);
    EXPECT_EQ(Text("SwingmeterContract", "centerButton"), "B");
    Morvek::UISwingMeterResult(true, 5);   // a kind without a glyph still shows the result
    EXPECT_FALSE(Has("SwingmeterContract", "pressedButton"));
    EXPECT_TRUE(Bool("SwingmeterContract", "result"));
    Morvek::UISwingMeterActivate(true);
    EXPECT_EQ(Text("UIContract", "strShow"), "swingmeter");

    Kivra::CElement* meter = Contract("SwingmeterContract");
    ui->UnloadAll();
    EXPECT_EQ(Morvek::UIGetSwingMeterElement(), nullptr);
    Load({"UIContract"});   // a screen without the meter
    Morvek::UISwingMeterActivate(false);
    EXPECT_FALSE(Has("UIContract", "strHide"));
    (void)meter;
}

// The start-up binding: what the mini games tell their widgets reaches the
// loaded presentation, and so does a level-up.
TEST_F(MiniGameWidgets, TheMiniGamesAndTheLevelUpDriveTheWidgetsThroughTheStartUpBinding)
{
    Morvek::BindGameUINotices();
    Load();
    Morvek::MiniGameButtonSwingMeter meter;
    meter.Start(3, 1.8f, 0.4f, 0.8f, -1, false, false, true, 0.5f, 0.1f, -0.1f);
    EXPECT_EQ(Text("UIContract", "strShow"), "swingmeter");
    EXPECT_EQ(Text("SwingmeterContract", "centerButton"), "B");
    EXPECT_EQ(Number("SwingmeterContract", "swingLoopTotalTime"), 1.8f);
    EXPECT_NEAR(Number("SwingmeterContract", "swingSuccessStartTime"), 0.45f, 1e-6f);
    EXPECT_NEAR(Number("SwingmeterContract", "swingSuccessEndTime"), 0.75f, 1e-6f);
    Morvek::MiniGameInput press;
    press.pressedButtons = 1u << 3;
    meter.Update(0.5f, {});
    EXPECT_EQ(Number("SwingmeterContract", "swingLoopTime"), 0.5f);
    meter.Update(0.1f, press);
    EXPECT_EQ(Text("SwingmeterContract", "pressedButton"), "B");
    EXPECT_TRUE(Bool("SwingmeterContract", "result"));

    Morvek::MiniGameButtonMash mash;
    mash.Init(1, 5.0f, 0.5f, 1.0f, 0.0f, 0.5f, false, true);
    EXPECT_TRUE(Bool("MiniGameContract1", "bFinishMove"));
    EXPECT_TRUE(Bool("MiniGameContract1", "mashA"));
    mash.SuppressUI(true);
    EXPECT_FALSE(Bool("MiniGameContract1", "mashA", true));
    mash.Update(6.0f, {});   // timed out above the line: shown as won
    EXPECT_TRUE(Bool("MiniGameContract1", "success"));

    Morvek::MiniGameStickRock rock;
    rock.Init(1, 0, 1.0f, 0.25f, 0.0f, 0.5f, 1.0f, 0.0f, 0.9f, false, false);
    EXPECT_EQ(Text("UIContract", "strShow"), "stickrock");
    EXPECT_TRUE(Bool("MiniGameContract1", "bStickRock"));
    rock.Update(2.0f, {});
    EXPECT_EQ(Text("MiniGameContract1", "sStickRockResult"), "lose");

    Morvek::GetProgressionUIHooks().levelUpMessage(2, 0, 1);
    EXPECT_EQ(Text("UIContract", "levelSpheres"), "2\n0\n1");
    EXPECT_TRUE(Bool("UIContract", "levelUp"));
}

} // namespace
