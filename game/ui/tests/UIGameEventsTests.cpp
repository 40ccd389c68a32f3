// The game's event processors fed through the hooks as the kernel hands
// events over: the player screens' rank and unlock rows, movies and the
// attract mode, the network placeholders, the auto-save switch, and every
// processor with arguments a presentation should never send.
#include "game/ui/tests/GameUITestFixture.h"

#include "engine/base/EngineAccess.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/ui/UIGameEvents.h"
#include "game/ui/UIHooksQV.h"
#include "ui_runtime/kernel/Event.h"
#include "ui_runtime/kernel/Kernel.h"

#include <gtest/gtest.h>

namespace {

using namespace GameUITest;

struct RecordingEngine : Morvek::EngineAccess {
    void QueueMovie(const char* name) override { movies.push_back(name ? name : "(null)"); }
    std::vector<std::string> movies;
};

class GameEvents : public GameUIFixture {
protected:
    void SetUp() override
    {
        GameUIFixture::SetUp();
        Morvek::InstallEngineAccess(&engine);
        Morvek::gpPlayerDravnPersistanceManager = &records;
        Morvek::gpProfilePersistanceMgr = &save;
        ui->SetHooks(&hooks);
    }
    void TearDown() override
    {
        GameUIFixture::TearDown();
        Morvek::gpPlayerDravnPersistanceManager = nullptr;
        Morvek::gpProfilePersistanceMgr = nullptr;
        Morvek::InstallEngineAccess(nullptr);
    }
    // The event as a presentation fires it, with "message" as a text, a number or unset.
    void Send(const char* name, const char* text, float number = 0.0f, bool hasNumber = false)
    {
        Kivra::CKernel& kernel = *ui->GetKernel();
        Kivra::CElement* event = kernel.CreateEvent(Kivra::kNoElement, name, nullptr, -1);
        ASSERT_NE(event, nullptr);
        if (text)
            event->SetStringAttribute(Id("message"), text);
        if (hasNumber)
            event->SetFloatAttribute(Id("message"), number);
        hooks.HandleEvent(event);
        const Kivra::ElementRef ref = event->GetElementID();
        kernel.DeleteEvent(&ref);
    }
    void SendNumber(const char* name, float number) { Send(name, nullptr, number, true); }
    void SetGlobalActive(const char* contract)
    {
        Morvek::UISetElementBool(Contract(contract), Id("globalactive"), true);
    }

    RecordingEngine engine;
    Morvek::PlayerDravnPersistanceManager records;
    Morvek::ProfilePersistanceMgr save;
    Morvek::UIHooksQV hooks;
};

TEST_F(GameEvents, RankAndLockRowsAnswerEveryListedLine)
{
    Load({"UIContract", "PlayerContract0"});
    SetGlobalActive("PlayerContract0");
    Kivra::CElement* screen = Contract("PlayerContract0");
    Morvek::UISetElementString(screen, Id("unlockRankNames"), "RankA\n\n  RankB\r\nRankC");
    Send("onPlayerGetRankData", nullptr);
    EXPECT_EQ(Text("PlayerContract0", "unlockRankValues"), "TEMP\nTEMP\nTEMP\n");

    Morvek::UISetElementString(screen, Id("unlockPackageNames"), "PKG_ONE\nPKG_TWO\n");
    Send("onPlayerGetLockData", nullptr);
    const std::string lf = Text("PlayerContract0", "unlockPackageValues");
    Morvek::UISetElementString(screen, Id("unlockPackageNames"), "PKG_ONE\r\nPKG_TWO\r\n");
    Send("onPlayerGetLockData", nullptr);
    EXPECT_EQ(Text("PlayerContract0", "unlockPackageValues"), lf);
    EXPECT_EQ(lf, "0,0,0,0\n0,0,0,0\n");   // no unlock table: nothing is a prerequisite, nothing costs

    // Player 2 has no screen of its own here: nothing is written anywhere.
    Morvek::UISetElementString(screen, Id("unlockRankValues"), "");
    SendNumber("onPlayerGetRankData", 2);
    EXPECT_EQ(Text("PlayerContract0", "unlockRankValues"), "");
}

TEST_F(GameEvents, MoviesQueueOnlyWhatTheCampaignListsAndTheAttractModeItsMovie)
{
    Load();
    for (const float n : {0.0f, 99.0f, -1.0f, 1.0f}) {   // no campaign is loaded: no entry exists
        SendNumber("playMovie", n);
        SendNumber("playTrailer", n);
    }
    EXPECT_TRUE(engine.movies.empty());
    SendNumber("attractMode", 1);
    SendNumber("attractMode", 3);
    EXPECT_EQ(engine.movies, (std::vector<std::string>{"FMV\\FMV-AttractMode.wmv"}));
    SendNumber("attractMode", 2);   // no movie plays on the desktop wrapper
    EXPECT_TRUE(Morvek::UIGetElementBool(ui->GetRootElement(), Id("attractDone"), false));
}

TEST_F(GameEvents, NetworkListsAutoSaveAndUpgradeTutorial)
{
    Load({"UIContract", "NetworkContract"});
    SetGlobalActive("NetworkContract");
    Morvek::UISetElementString(Contract("NetworkContract"), Id("gameTypeList"), "");
    Send("onGetGameTypes", nullptr);
    Send("onGetPlayerDecksList", nullptr);   // an attribute the screen lacks is not added
    EXPECT_EQ(Text("NetworkContract", "gameTypeList"), "TEMP: Value1\nTEMP: Value2\nTEMP: Value3");
    EXPECT_FALSE(Has("NetworkContract", "playerDecksAvailable"));

    save.SaveDataHeader()[102] = 1;
    Send("disableAutoSaveEvent", nullptr);
    EXPECT_EQ(save.SaveDataHeader()[102], 0);

    Morvek::PlayerDravnPersistance* record = records.FindOrCreateByProfile(0);
    ASSERT_NE(record, nullptr);
    record->Data().mDoUpgradeTutorial = 1;
    Send("checkUpgradeTutorialEvent", nullptr);
    EXPECT_TRUE(Bool("UIContract", "doUpgradeTutorial"));
    EXPECT_EQ(record->Data().mDoUpgradeTutorial, 0);
    Morvek::UISetElementBool(Contract("UIContract"), Id("doUpgradeTutorial"), false);
    Send("checkUpgradeTutorialEvent", nullptr);   // asked once
    EXPECT_FALSE(Bool("UIContract", "doUpgradeTutorial", true));
}

// Messages no presentation sends: every processor runs clean and queues no
// movie (the attract mode's own value aside).
TEST_F(GameEvents, EveryProcessorTakesEmptyLongNonNumericAndNegativeMessages)
{
    Load({"UIContract", "PlayerContract0", "NetworkContract"});
    const std::string longText(300, '7');
    const char* const names[] = {"onPlayerGetRankData", "onPlayerUpdateRankData", "onPlayerGetLockData",
                                 "onPlayerUpdateLockData", "onHostConnect", "onHostBeginGame", "onHostDisconnect",
                                 "onClientConnect", "onGetGameTypes", "onGetGameTypeOptions", "onSetGameTypeOptionVal",
                                 "onQueryGameList", "onGetPlayerCharsList", "onGetPlayerDecksList", "playMovie",
                                 "playTrailer", "attractMode", "disableAutoSaveEvent", "checkUpgradeTutorialEvent",
                                 "onSaveGame", "onLoadGame", "onCheckForGameCrash"};
    for (const char* name : names) {
        for (const char* text : {"", longText.c_str(), "abc", "-5", "1, 9", "-2147483648"})
            Send(name, text);
        SendNumber(name, -1e30f);
        SendNumber(name, 1e30f);
        Send(name, nullptr);
    }
    EXPECT_TRUE(engine.movies.empty());
}

// The menus' save and load requests: a new game in a slot, a game started
// from a slot, and their results on the screens' contracts.
TEST_F(GameEvents, SaveAndLoadEventsReportOnTheirContracts)
{
    Load({"UIContract", "SaveGameContract", "LoadContract"});
    SetGlobalActive("SaveGameContract");
    SetGlobalActive("LoadContract");
    const auto saveResult = [&] {
        return std::to_string(Morvek::UIGetElementInt(Contract("SaveGameContract"), Id("saveError"), -9)) + " " +
               (Bool("SaveGameContract", "saveSuccess") ? "ok" : "failed");
    };
    const auto loadResult = [&] {
        return std::to_string(Morvek::UIGetElementInt(Contract("LoadContract"), Id("loadError"), -9)) + " " +
               (Bool("LoadContract", "loadSuccess") ? "ok" : "failed");
    };

    Send("onSaveGame", "1, -1");   // player 1, slot -1: slot 0
    EXPECT_EQ(saveResult(), "0 ok");
    EXPECT_TRUE(save.IsSlotUsed(0));
    EXPECT_EQ(save.GetActiveProfileKey(), 1);
    EXPECT_EQ(save.GetCurrentSlot(), 0);
    for (const char* refused : {"0, 9", "1, 9", "7, 0", "-1, 0", "1, -2"}) {   // a slot or a player out of range
        Morvek::UISetElementBool(Contract("SaveGameContract"), Id("saveSuccess"), true);
        Send("onSaveGame", refused);
        EXPECT_EQ(saveResult(), "2 failed") << refused;
        EXPECT_EQ(save.Header().mSlotsInUse, 1) << refused;
        EXPECT_EQ(save.GetActiveProfileKey(), 1) << refused;
    }

    // Unparsable: the slot of the last commit (0 here), which is in use but
    // has no master data to load from; slot 4 is not in use.
    Send("onLoadGame", "4");
    EXPECT_EQ(save.GetActiveProfileKey(), 0);
    Send("onLoadGame", "0, 4");
    EXPECT_EQ(loadResult(), "13 failed");
    for (const char* refused : {"0, 8", "4, 0", "-3, 1", "2, -7"}) {
        Send("onLoadGame", refused);
        EXPECT_EQ(loadResult(), "2 failed") << refused;
        EXPECT_EQ(save.GetActiveProfileKey(), 0) << refused;
    }

    Morvek::gpProfilePersistanceMgr = nullptr;
    Send("onSaveGame", "0, 2");
    EXPECT_EQ(saveResult(), "2 failed") << "no save data";
    Send("onLoadGame", "0, 2");
    EXPECT_EQ(loadResult(), "2 failed");
    Morvek::gpProfilePersistanceMgr = &save;

    // The platform's return to the main menu, shown once.
    Morvek::ProfilePersistanceMgr::OnReturnToMainMenu("the disc was taken out");
    Send("onCheckForGameCrash", nullptr);
    EXPECT_EQ(Text("UIContract", "gameCrashMessage"), "the disc was taken out");
    EXPECT_TRUE(Bool("UIContract", "gameCrashed"));
    Send("onCheckForGameCrash", nullptr);
    EXPECT_FALSE(Bool("UIContract", "gameCrashed", true));
}

} // namespace
