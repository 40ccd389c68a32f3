// The plug-in's multiplayer steps: the managers made with the game systems,
// the options naming the players' actors before the engine starts, and the
// match driven by world load, frames and unload only in multiplayer play.
#include "game/hooks/QuorvaneGame.h"

#include "engine/base/EngineTime.h"
#include "engine/root/LevelLoad.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "engine/base/LevelName.h"
#include "game/components/MpEncounterMgr.h"
#include "game/components/MpGameMgr.h"
#include "game/components/FinishingMoveManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/player/AutoBlocker.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/PlayerManager.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Morvek;

// The rules a game mode's script would set up, noting what they hear.
const char kRules[] = R"(
Mp = { Encounter = {}, GameType = {} }
calls = ""
function Mp.GameType.BeginMatch(count) calls = calls .. "BeginMatch " .. count .. ";" end
function Mp.GameType.Update(dt) calls = calls .. "Update " .. dt .. ";" end
)";

class MultiplayerHookTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        RegisterMultiplayerSchema();
        MorvekResetEngineTime();
        MorvekLua::Init();
        MorvekLua::RunScript(kRules, "rules");
        gpPlayerManager = &players;
    }
    void TearDown() override
    {
        game.DestroyGameSystems();
        players.DestroyAllComps();
        gpPlayerManager = nullptr;
        MorvekLua::Shutdown();
        MorvekResetEngineTime();
        MorvekSetCurrentLevelName("");
        WorldFixture::TearDown();
    }
    static std::string Calls()
    {
        const char* text = nullptr;
        lua_State* L = MorvekLua::GetState();
        lua_getglobal(L, "calls");
        text = lua_tostring(L, -1);
        std::string out = text ? text : "";
        lua_pop(L, 1);
        return out;
    }
    static bool RulesLoaded()
    {
        int present = 0;
        MorvekLua::EvalCmd("return Mp.GameType ~= nil and 1 or 0", &present);
        return present == 1;
    }

    PlayerManager players;
    GameHooks::QuorvaneGame game;
};

TEST_F(MultiplayerHookTest, TheGameSystemsMakeTheManagersWhoseActorNamesTheOptionsReplaceBeforeTheEngine)
{
    EXPECT_EQ(game.CreateGameSystems(), 2);
    ASSERT_NE(gpMpGameMgr, nullptr);
    ASSERT_NE(gpMpEncounterMgr, nullptr);
    for (int player = 0; player < 4; ++player)
        EXPECT_STREQ(gpMpGameMgr->GetPlayerActorName(player), "multiPlayerPlayer") << player;

    game.PreCreateEngine();   // no options in the catalog: the names stay
    EXPECT_STREQ(gpMpGameMgr->GetPlayerActorName(3), "multiPlayerPlayer");

    OpenRoom({{"options.mpoptions.xml",
               "<?xml version=\"1.0\"?>\n<MpOptionsDef><mMpEncounterMaxEnergyPoints>7</mMpEncounterMaxEnergyPoints>"
               "<mMpCharacterPlayerOne>red.actor.xml</mMpCharacterPlayerOne>"
               "<mMpCharacterPlayerTwo>blue.actor.xml</mMpCharacterPlayerTwo>"
               "<mMpCharacterPlayerThree>green.actor.xml</mMpCharacterPlayerThree>"
               "<mMpCharacterPlayerFour>gold.actor.xml</mMpCharacterPlayerFour></MpOptionsDef>\n"}});
    game.PreCreateEngine();
    const char* const expected[] = {"red.actor.xml", "blue.actor.xml", "green.actor.xml", "gold.actor.xml"};
    for (int player = 0; player < 4; ++player)
        EXPECT_STREQ(gpMpGameMgr->GetPlayerActorName(player), expected[player]) << player;
    EXPECT_EQ(gpMpEncounterMgr->MaxEnergyPoints(), 7);

    game.DestroyGameSystems();
    EXPECT_EQ(gpMpGameMgr, nullptr);
    EXPECT_EQ(gpMpEncounterMgr, nullptr);
}

// Damaged match options never crash the reader: a name the file gives is
// taken whole, one it leaves out or cannot give stays the default.
TEST_F(MultiplayerHookTest, DamagedMatchOptionsReadCleanOrLeaveTheDefaultNames)
{
    const std::string longName(8000, 'k');
    const std::string tooLongName(10000, 'k');   // past what the definition reader takes: the file is refused
    const std::string kDefault = "multiPlayerPlayer";
    const struct Case {
        const char* what;
        std::string text;
        std::string first, second;   // the first two players' actor names afterwards
    } cases[] = {
        {"only the second player", "<MpOptionsDef><mMpCharacterPlayerTwo>blue.actor.xml</mMpCharacterPlayerTwo></MpOptionsDef>",
         kDefault, "blue.actor.xml"},
        {"a name of eight thousand characters", "<MpOptionsDef><mMpCharacterPlayerOne>" + longName + "</mMpCharacterPlayerOne></MpOptionsDef>",
         longName, kDefault},
        {"a name of ten thousand characters", "<MpOptionsDef><mMpCharacterPlayerOne>" + tooLongName +
         "</mMpCharacterPlayerOne><mMpCharacterPlayerTwo>blue.actor.xml</mMpCharacterPlayerTwo></MpOptionsDef>", kDefault, kDefault},
        {"an unknown field", "<MpOptionsDef><mNoSuchOption>1</mNoSuchOption><mMpCharacterPlayerOne>red.actor.xml</mMpCharacterPlayerOne></MpOptionsDef>",
         "red.actor.xml", kDefault},
        {"a number that is not one", "<MpOptionsDef><mMpEncounterMaxEnergyPoints>seven</mMpEncounterMaxEnergyPoints></MpOptionsDef>",
         kDefault, kDefault},
        {"cut short", "<MpOptionsDef><mMpCharacterPlayerOne>red", kDefault, kDefault},
        {"empty", "", kDefault, kDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.CreateGameSystems();
        OpenRoom({{"options.mpoptions.xml", c.text}});
        game.PreCreateEngine();
        ASSERT_NE(gpMpGameMgr, nullptr);
        EXPECT_EQ(std::string(gpMpGameMgr->GetPlayerActorName(0)), c.first);
        EXPECT_EQ(std::string(gpMpGameMgr->GetPlayerActorName(1)), c.second);
        EXPECT_EQ(std::string(gpMpGameMgr->GetPlayerActorName(3)), kDefault);
        EXPECT_GE(gpMpEncounterMgr->MaxEnergyPoints(), 0);
        game.DestroyGameSystems();   // the options go back before the catalog does
        AssetCatalog::Shutdown();
    }
}

// The game systems point the services' progression slots at the records,
// and the finishing moves' and the blocker's at the running game.
TEST_F(MultiplayerHookTest, TheGameSystemsBindTheProgressionSlotsToTheRecords)
{
    PlayerDravnPersistanceManager records;
    gpPlayerDravnPersistanceManager = &records;
    game.CreateGameSystems();
    QuorvaneServices& services = GetQuorvaneServices();
    ASSERT_NE(services.difficulty, nullptr);
    records.FindOrCreateByProfile(0)->SetDifficulty(2);
    EXPECT_EQ(services.difficulty(), 2);
    CheckpointProgress progress;
    ASSERT_TRUE(services.checkpointProgress(progress));
    EXPECT_EQ(progress.sectors, records.FindByProfile(0)->GetCheckpointSectors());
    // The finishing moves and the blocker reach the player and the chore managers.
    EXPECT_NE(GetFinishingMoveServices().pushMiniGameInput, nullptr);
    EXPECT_NE(GetAutoBlockerServices().isChorePlaying, nullptr);
    EXPECT_NE(services.playerHeldWeapon, nullptr);   // the player's hand
    gpPlayerDravnPersistanceManager = nullptr;
    ResetQuorvaneServices();
    ResetFinishingMoveServices();
    ResetAutoBlockerServices();
}

// Multiplayer play is the switch or more than one player; otherwise world
// load, frames and unload never reach the rules.
TEST_F(MultiplayerHookTest, OnlyMultiplayerPlayStartsUpdatesAndEndsTheMatch)
{
    struct Case {
        const char* name;
        bool multiplayerFlag;
        int playerCount;
        const char* calls;
    };
    const Case cases[] = {
        {"single player", false, 1, ""},
        {"no player", false, 0, ""},
        {"the switch", true, 1, "BeginMatch 1;Update 0.25;"},
        {"two players", false, 2, "BeginMatch 2;Update 0.25;"},
    };
    OpenRoom({{"Plenk/Multiplayer/melee.mpmode.xml",
               "<?xml version=\"1.0\"?>\n<MpGameModeDef><strName>Melee</strName></MpGameModeDef>\n"}});
    game.CreateGameSystems();
    for (const Case& c : cases) {
        MorvekLua::RunScript(kRules, "rules");
        players.mMultiplayerFlag = c.multiplayerFlag;
        players.mPlayerCount = c.playerCount;
        gEngineFrameTime = 0.25f;
        game.PostLoadWorld();
        game.PreFrame();
        EXPECT_EQ(Calls(), c.calls) << c.name;
        game.PreUnloadWorld();
        EXPECT_EQ(RulesLoaded(), std::string(c.calls).empty()) << c.name;   // the match ended: Mp.GameType = nil
    }
}

// The encounter cards' energy ticks with the frames of a match.
TEST_F(MultiplayerHookTest, AMatchsFramesTickTheEncounterEnergy)
{
    OpenRoom({{"options.mpoptions.xml",
               "<?xml version=\"1.0\"?>\n<MpOptionsDef><mMpEncounterMaxEnergyPoints>5</mMpEncounterMaxEnergyPoints>"
               "<mMpEncounterEnergyProgressForPoint>100</mMpEncounterEnergyProgressForPoint>"
               "<mMpEncounterEnergyGivenTick>40</mMpEncounterEnergyGivenTick>"
               "<mMpEncounterEnergyTickDelay>1</mMpEncounterEnergyTickDelay></MpOptionsDef>\n"}});
    game.CreateGameSystems();
    game.PreCreateEngine();
    players.mPlayerCount = 2;
    game.PostLoadWorld();   // cards dealt (none: no deck) and the tick started
    gEngineGameTime = 1.5f;
    game.PreFrame();
    EXPECT_EQ(gpMpEncounterMgr->Player(0).energyProgress, 40.0f);
    players.mPlayerCount = 1;   // back to one player: the frames leave the cards alone
    gEngineGameTime = 3.0f;
    game.PreFrame();
    EXPECT_EQ(gpMpEncounterMgr->Player(0).energyProgress, 40.0f);
}

} // namespace
