// Multiplayer: the encounter cards dealt from a written deck, energy, the
// Lua encounter functions called by name as values, encounter spawn
// points, and the game rules' calls into Mp.GameType.

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"   // before the player's own VurorPowerType
#include "game/components/MpEncounterMgr.h"
#include "game/components/MpGameMgr.h"
#include "game/powers/TargetingManager.h"
#include "game/ui/HudScene.h"
#include "game/player/PlayerDravnPersistance.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"
#include "game/schemas/RankProfileSchema.h"
#include "engine/entity/RenAttribs.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "game/schemas/GameSchemas.h"
#include "game/schemas/MultiplayerSchema.h"

#include "engine/base/EngineTime.h"
#include "engine/world/tests/WorldTestSupport.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

std::string Encounter(const std::string& name, const std::string& script, int cost)
{
    return "<?xml version=\"1.0\"?>\n<MpEncounterDef><strName>" + name + "</strName><strScriptName>" + script +
           "</strScriptName><energyCost>" + std::to_string(cost) + "</energyCost></MpEncounterDef>\n";
}

std::string EncounterPath(const std::string& name) { return "Plenk/Multiplayer/" + name + ".mpenc.xml"; }

std::string Deck(const std::vector<std::string>& names)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<MpEncounterDeckDef><mMpEncounters>";
    for (const std::string& n : names)
        xml += "<MpEncounterInstanceDef><mMpEncounter>" + EncounterPath(n.substr(0, 32)) +
               "</mMpEncounter></MpEncounterInstanceDef>";
    return xml + "</mMpEncounters></MpEncounterDeckDef>\n";
}

std::string Options(const std::string& fields)
{
    return "<?xml version=\"1.0\"?>\n<MpOptionsDef>" + fields + "</MpOptionsDef>\n";
}

// The Mp tables the game's scripts would make: every encounter may trigger
// when the global "allow" says so and counts its triggers by player.
const char kMpScript[] = R"(
Mp = { Encounter = {}, GameType = {} }
calls = {}
function Mp.GameType.SetOption(option, value) calls[#calls + 1] = "SetOption " .. option .. " " .. value end
function Mp.GameType.BeginMatch(count) calls[#calls + 1] = "BeginMatch " .. count end
function Mp.GameType.Update(dt) calls[#calls + 1] = "Update" end
function Mp.GameType.NotifyDeath(a, value, b) calls[#calls + 1] = "NotifyDeath " .. value .. " " .. tostring(a == b) end
function Mp.GameType.GetStatusString() return "round 2" end
function Mp.GameType.GetScoreString(player) return player == 1 and "7 kills" or nil end
allow = 1
triggered = {}
function MakeEncounter(name)
    Mp.Encounter[name .. "_CanTrigger"] = function(ren) lastAsked = ren; return allow end
    Mp.Encounter[name .. "_Trigger"] = function(ren) triggered[#triggered + 1] = name; lastTriggered = ren end
    Mp.Encounter[name .. "_CacheAssets"] = function() cached = (cached or 0) + 1 end
end
)";

class MultiplayerTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        RegisterMultiplayerSchema();
        MorvekResetEngineTime();
        VintraMath::SetRandomSeed(VintraMath::kRandomSeedStart);
        MorvekLua::Init();
        MorvekLua::RunScript(kMpScript, "mp test");
        gpPlayerManager = &players;
        CreateMpGameMgr();
        for (int i = 0; i < 4; ++i)
            ren[i] = RenCreate(("player" + std::to_string(i)).c_str(), 0)->renID;
    }
    void TearDown() override
    {
        DestroyMpGameMgr();
        players.DestroyAllComps();
        gpPlayerManager = nullptr;
        MorvekLua::Shutdown();
        VintraMath::SetRandomSeed(VintraMath::kRandomSeedStart);
        MorvekResetEngineTime();
        WorldFixture::TearDown();
    }
    void Players(int count)
    {
        players.mPlayerCount = count;
        for (int i = 0; i < count; ++i)
            players.GetOrCreateComp(ren[i], i);
    }
    // A room with the encounters (name, script name, cost), one deck of the
    // listed encounters and the options.
    void Room(const std::vector<std::tuple<std::string, std::string, int>>& encounters,
              const std::vector<std::string>& deck, const std::string& options)
    {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& [name, script, cost] : encounters) {
            files.emplace_back(EncounterPath(name.substr(0, 32)), Encounter(name, script, cost));
            if (MpEncounterMgr::IsScriptName(script.c_str()))
                MorvekLua::RunScript(("MakeEncounter(\"" + script + "\")").c_str(), "mp test");
        }
        files.emplace_back("Plenk/Multiplayer/cards.mpdec.xml", Deck(deck));
        files.emplace_back("Plenk/Multiplayer/duel.mpmode.xml",
                           "<?xml version=\"1.0\"?>\n<MpGameModeDef><strName>Duel</strName></MpGameModeDef>\n");
        files.emplace_back("Plenk/Multiplayer/melee.mpmode.xml",
                           "<?xml version=\"1.0\"?>\n<MpGameModeDef><strName>Melee</strName><maxPlayers>4</maxPlayers>"
                           "</MpGameModeDef>\n");
        files.emplace_back("options.mpoptions.xml", Options(options));
        OpenRoom(files);
        gpMpGameMgr->LoadMpOptions();
    }
    static int Int(const char* expression)
    {
        int value = -999;
        MorvekLua::EvalCmd(expression, &value);
        return value;
    }
    static MpEncounterMgr& Encounters() { return *gpMpEncounterMgr; }

    PlayerManager players;
    RenID ren[4] = {};
};

const char kRules[] = "<mMpEncounterMaxEnergyPoints>5</mMpEncounterMaxEnergyPoints>"
                      "<mMpEncounterEnergyProgressForPoint>100</mMpEncounterEnergyProgressForPoint>"
                      "<mMpEncounterStartEnergyPoints>3</mMpEncounterStartEnergyPoints>"
                      "<mMpEncounterEnergyGivenTick>30</mMpEncounterEnergyGivenTick>"
                      "<mMpEncounterEnergyTickDelay>2</mMpEncounterEnergyTickDelay>"
                      "<mMpEncounterDeckDrawNewCards>1</mMpEncounterDeckDrawNewCards>";

std::vector<std::tuple<std::string, std::string, int>> SixEncounters()
{
    std::vector<std::tuple<std::string, std::string, int>> e;
    for (const char* n : {"Swarm", "Brute", "Sniper", "Turret", "Drone", "Golem"})
        e.emplace_back(n, n, 1);
    return e;
}

TEST_F(MultiplayerTest, ADeckOfSixDealsFourCardsAndDrawingStopsAfterTheSixth)
{
    Room(SixEncounters(), {"Swarm", "Brute", "Sniper", "Turret", "Drone", "Golem"}, kRules);
    Players(1);
    Encounters().DealCards();
    const MpEncounterMgr::PlayerState& p = Encounters().Player(0);
    EXPECT_EQ(p.energyPoints, 3);
    std::vector<int> order(p.drawOrder, p.drawOrder + MpEncounterMgr::kDeckSize);
    for (int i = 0; i < 6; ++i)
        EXPECT_GE(order[i], 0) << i;
    for (int i = 6; i < 10; ++i)
        EXPECT_EQ(order[i], -1) << i;
    std::sort(order.begin(), order.begin() + 6);
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 6), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_NE(p.hand[slot].def, nullptr) << slot;
    EXPECT_EQ(p.nextDraw, 4);

    // Play slot 0 three times: two new cards come, the third time the order is spent.
    for (int play = 0; play < 3; ++play) {
        ASSERT_TRUE(Encounters().TryPlayCard(0, 0)) << play;
        const bool drawn = play < 2;
        EXPECT_EQ(!p.hand[0].triggered, drawn) << play;
    }
    EXPECT_EQ(p.energyPoints, 0);
    EXPECT_EQ(Int("return #triggered"), 3);
    EXPECT_FALSE(Encounters().TryPlayCard(0, 0));   // triggered and nothing new: it cannot be played again
}

// A player's encounter controls play the card in that slot of its own hand
// in multiplayer, paid from its points; in single player they do nothing.
TEST_F(MultiplayerTest, APlayersEncounterControlPlaysThatSlotOfItsOwnHand)
{
    Room(SixEncounters(), {"Swarm", "Brute", "Sniper", "Turret", "Drone", "Golem"}, kRules);
    Players(2);
    Encounters().DealCards();
    PlayerDravn* second = GetPlayerDravn(ren[1]);
    ASSERT_NE(second, nullptr);
    const MpEncounterMgr::PlayerState& mine = Encounters().Player(1);
    const MpEncounterMgr::PlayerState& theirs = Encounters().Player(0);
    ASSERT_EQ(mine.energyPoints, 3);
    EXPECT_EQ(second->TriggerEncounter2(), 1);
    EXPECT_EQ(mine.energyPoints, 2) << "paid from the second player's points";
    EXPECT_EQ(theirs.energyPoints, 3);
    EXPECT_EQ(Int("return #triggered"), 1);
    EXPECT_EQ(second->TriggerEncounter4(), 1);
    EXPECT_EQ(second->TriggerEncounter1(), 1);
    EXPECT_EQ(second->TriggerEncounter3(), 0) << "no points left";
    EXPECT_EQ(Int("return #triggered"), 3);

    players.DestroyAllComps();
    Players(1);
    Encounters().DealCards();
    EXPECT_EQ(GetPlayerDravn(ren[0])->TriggerEncounter1(), 0) << "single player";
    EXPECT_EQ(Int("return #triggered"), 3);
}

TEST_F(MultiplayerTest, EnergyStopsAtItsMaximumAndResetsTheProgress)
{
    Room(SixEncounters(), {"Swarm"}, kRules);
    Players(2);
    Encounters().DealCards();
    const MpEncounterMgr::PlayerState& p = Encounters().Player(1);
    Encounters().AddEnergy(1, 150.0f);
    EXPECT_EQ(p.energyPoints, 4);
    EXPECT_EQ(p.energyProgress, 50.0f);
    Encounters().AddEnergy(1, 175.0f);   // reaches 5 with 125 to spare
    EXPECT_EQ(p.energyPoints, 5);
    EXPECT_EQ(p.energyProgress, 0.0f);
    Encounters().AddEnergy(1, 500.0f);
    EXPECT_EQ(p.energyPoints, 5);
    EXPECT_EQ(p.energyProgress, 0.0f);
    Encounters().AddEnergy(7, 100.0f);   // no such player: nothing

    // The tick gives every player its share once the delay has passed.
    gEngineGameTime = 1.0f;
    Encounters().Update();
    EXPECT_EQ(Encounters().Player(0).energyProgress, 0.0f);
    gEngineGameTime = 2.0f;
    Encounters().Update();
    EXPECT_EQ(Encounters().Player(0).energyProgress, 30.0f);
    EXPECT_EQ(p.energyPoints, 5);
}

TEST_F(MultiplayerTest, ACardIsRefusedWithoutCanTriggerOrWhenItAnswersAnythingButOne)
{
    Room({{"Swarm", "Swarm", 1}, {"Ghost", "Ghost", 1}}, {"Swarm"}, kRules);
    Players(1);
    Encounters().DealCards();
    ASSERT_NE(Encounters().Player(0).hand[0].def, nullptr);
    struct Case {
        const char* setup;
        bool played;
    } cases[] = {
        {"allow = 0", false},
        {"allow = true", false},
        {"allow = '1'", false},
        {"allow = 2", false},
        {"Mp.Encounter.Swarm_CanTrigger = nil", false},
        {"Mp.Encounter.Swarm_CanTrigger = function() error('broken') end", false},
        {"MakeEncounter('Swarm'); allow = 1", true},
    };
    for (const Case& c : cases) {
        MorvekLua::RunScript(c.setup, "mp test");
        Encounters().Update();
        EXPECT_EQ(Encounters().Player(0).hand[0].canTrigger, c.played) << c.setup;
        EXPECT_EQ(Encounters().TryPlayCard(0, 0), c.played) << c.setup;
    }
    // The functions heard the player's entity as a value.
    lua_State* L = MorvekLua::GetState();
    lua_getglobal(L, "lastTriggered");
    EXPECT_EQ(lua_type(L, -1), LUA_TLIGHTUSERDATA);
    EXPECT_EQ(MorvekLua::ToRenID(L, -1), ren[0]);
    lua_pop(L, 1);
}

TEST_F(MultiplayerTest, ACardNeedsItsEnergyAndASlotThatHoldsOne)
{
    Room({{"Swarm", "Swarm", 9}}, {"Swarm"}, kRules);
    Players(1);
    Encounters().DealCards();
    Encounters().Update();
    EXPECT_TRUE(Encounters().Player(0).hand[0].canTrigger);
    EXPECT_FALSE(Encounters().TryPlayCard(0, 0));   // 3 points of the 9 it costs
    EXPECT_FALSE(Encounters().TryPlayCard(0, 3));   // an empty slot
    EXPECT_FALSE(Encounters().TryPlayCard(0, 4));   // no such slot
    EXPECT_EQ(Int("return #triggered"), 0);
}

TEST_F(MultiplayerTest, AScriptNameThatIsNoLuaNameIsRefusedAndRunsNothing)
{
    MorvekLua::RunScript("ran = 0; function x() ran = 1 end", "mp test");
    const std::string bad = "x(); os.exit()";
    Room({{"Bad", bad, 0}}, {"Bad"}, kRules);
    Players(1);
    Encounters().DealCards();
    Encounters().Update();
    const MpEncounterMgr::PlayerState& p = Encounters().Player(0);
    ASSERT_NE(p.hand[0].def, nullptr);
    EXPECT_FALSE(p.hand[0].canTrigger);
    EXPECT_FALSE(Encounters().TryPlayCard(0, 0));
    Encounters().PreCacheDeck();
    EXPECT_EQ(Int("return ran"), 0);
    EXPECT_EQ(Int("return #triggered"), 0);

    for (const char* name : {"Swarm", "_hidden2", "A1_b"})
        EXPECT_TRUE(MpEncounterMgr::IsScriptName(name)) << name;
    for (const char* name : {"", "1abc", "a.b", "a b", "a-b", "x()", "a\nb"})
        EXPECT_FALSE(MpEncounterMgr::IsScriptName(name)) << name;
}

TEST_F(MultiplayerTest, PrecachingCallsEachDeckEncountersCacheFunction)
{
    Room(SixEncounters(), {"Swarm", "Brute", "Swarm"}, kRules);
    Encounters().PreCacheDeck();
    EXPECT_EQ(Int("return cached"), 3);
    Encounters().PreCacheEncounterByName(EncounterPath("Golem").c_str());
    EXPECT_EQ(Int("return cached"), 4);
    Encounters().PreCacheEncounterByName("Plenk/Multiplayer/none.mpenc.xml");
    EXPECT_EQ(Int("return cached"), 4);
}

TEST_F(MultiplayerTest, BadOptionsAndOversizedDecksAndNamesLoadClean)
{
    const std::string longName(300, 'n');
    std::vector<std::tuple<std::string, std::string, int>> encounters = {{longName, longName, 0}};
    std::vector<std::string> deck(30, longName);
    Room(encounters, deck,
         "<mMpEncounterMaxEnergyPoints>-3</mMpEncounterMaxEnergyPoints>"
         "<mMpEncounterEnergyProgressForPoint>-10</mMpEncounterEnergyProgressForPoint>"
         "<mMpEncounterStartEnergyPoints>-1</mMpEncounterStartEnergyPoints>"
         "<mMpEncounterEnergyTickDelay>-1</mMpEncounterEnergyTickDelay>");
    EXPECT_EQ(Encounters().MaxEnergyPoints(), 0);
    EXPECT_EQ(Encounters().ProgressPerPoint(), 1);
    EXPECT_EQ(Encounters().StartEnergyPoints(), 0);
    Players(4);
    Encounters().DealCards();
    for (int i = 0; i < MpEncounterMgr::kDeckSize; ++i)
        EXPECT_NE(Encounters().Deck()[i], 0u) << i;   // ten of the thirty
    Encounters().AddEnergy(0, 1e6f);                   // no endless loop
    EXPECT_EQ(Encounters().Player(0).energyPoints, 0);
    for (int frame = 0; frame < 3; ++frame)
        Encounters().Update();
    EXPECT_TRUE(Encounters().TryPlayCard(0, 0));       // a 300-character Lua name is a name
    EXPECT_EQ(Int("return #triggered"), 1);
}

TEST_F(MultiplayerTest, SpawnPointsAreFoundByTheGroupOfTheNearestEnabledPoint)
{
    const auto at = [](float x, float z) {
        VintraMath::Mat44 m;
        m.m[3][0] = x, m.m[3][2] = z;
        return m;
    };
    MpEncounterMgr& e = Encounters();
    e.AddSpawnPoint(at(1, 0), MP_ENCOUNTER_SPAWN_AREA, 7, true);
    e.AddSpawnPoint(at(5, 0), MP_ENCOUNTER_SPAWN_AREA, 7, true);
    e.AddSpawnPoint(at(3, 0), MP_ENCOUNTER_SPAWN_AREA, 7, true);
    e.AddSpawnPoint(at(0, 2), MP_ENCOUNTER_SPAWN_AREA, 8, true);
    e.AddSpawnPoint(at(0, 1), MP_ENCOUNTER_SPAWN_AREA, 9, false);
    e.AddSpawnPoint(at(0, 0), MP_ENCOUNTER_SPAWN_LARGE, 7, true);
    e.AddSpawnPoint(at(0, 0), 4, 7, true);   // no such type: ignored
    EXPECT_EQ(e.Spawns(MP_ENCOUNTER_SPAWN_AREA).size(), 5u);

    std::vector<MpEncounterMgr::Spawn> out;
    ASSERT_TRUE(e.FindSpawnPoints(out, Vec4(0, 0, 0, 1), 2.0f, 2, MP_ENCOUNTER_SPAWN_AREA));
    ASSERT_EQ(out.size(), 2u);   // group 7 (at 1), nearest first, at most two
    EXPECT_EQ(out[0].matrix.m[3][0], 1.0f);
    EXPECT_EQ(out[1].matrix.m[3][0], 3.0f);

    out.clear();
    EXPECT_FALSE(e.FindSpawnPoints(out, Vec4(0, 0, 0, 1), 100.0f, 8, 4));
    EXPECT_FALSE(e.FindSpawnPoints(out, Vec4(0, 0, 50, 1), 2.0f, 8, MP_ENCOUNTER_SPAWN_AREA));
    EXPECT_TRUE(out.empty());

    EXPECT_TRUE(e.SetSpawnGroupEnabled(7, false));
    EXPECT_FALSE(e.SetSpawnGroupEnabled(42, true));
    ASSERT_TRUE(e.FindSpawnPoints(out, Vec4(0, 0, 0, 1), 2.0f, 8, MP_ENCOUNTER_SPAWN_AREA));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].groupId, 8);
}

TEST_F(MultiplayerTest, TheRulesHearTheMatchThroughMpGameType)
{
    Room(SixEncounters(), {"Swarm"}, kRules);
    Players(2);
    gpMpGameMgr->StartMatch();   // with no mode chosen, "melee"
    ASSERT_EQ(gpMpGameMgr->GameModes().size(), 2u);
    EXPECT_EQ(gpMpGameMgr->currentMode, Key("Plenk/Multiplayer/melee.mpmode.xml"));
    gpMpGameMgr->LoadGameModes();   // held once each; the choices are forgotten
    EXPECT_EQ(gpMpGameMgr->GameModes().size(), 2u);
    EXPECT_EQ(gpMpGameMgr->currentMode, 0u);
    MorvekLua::RunScript("calls = {}", "mp test");
    gpMpGameMgr->currentMode = Key("Plenk/Multiplayer/duel.mpmode.xml");
    gpMpGameMgr->optionValues[2] = 4;
    gpMpGameMgr->StartMatch();
    gpMpGameMgr->Update(0.1f);
    gpMpGameMgr->NotifyDeadPlayer(ren[1], 3);
    EXPECT_EQ(Int("return #calls"), 4);
    std::string text;
    lua_State* L = MorvekLua::GetState();
    for (int i = 1; i <= 4; ++i) {
        lua_getglobal(L, "calls");
        lua_rawgeti(L, -1, i);
        text += std::string(lua_tostring(L, -1)) + ";";
        lua_pop(L, 2);
    }
    EXPECT_EQ(text, "SetOption 3 5;BeginMatch 2;Update;NotifyDeath 3 true;");
    EXPECT_NE(Encounters().Player(1).hand[0].def, nullptr);   // the cards are dealt

    std::string out;
    EXPECT_TRUE(gpMpGameMgr->GetStatusString(out));
    EXPECT_EQ(out, "round 2");
    EXPECT_TRUE(gpMpGameMgr->GetScoreString(1, out));
    EXPECT_EQ(out, "7 kills");
    EXPECT_FALSE(gpMpGameMgr->GetScoreString(0, out));
    // The directly drawn HUD's game-rules texts are the game type's, cut to the HUD's buffer.
    char hud[5] = "";
    EXPECT_TRUE(GameHudScene().ScoreString(1, hud, sizeof hud));
    EXPECT_STREQ(hud, "7 ki");
    EXPECT_FALSE(GameHudScene().ScoreString(0, hud, sizeof hud));
    char status[32] = "";
    EXPECT_TRUE(GameHudScene().StatusString(status, sizeof status));
    EXPECT_STREQ(status, "round 2");
    EXPECT_STREQ(gpMpGameMgr->GetPlayerActorName(0), "multiPlayerPlayer");
    EXPECT_EQ(gpMpGameMgr->GetPlayerActorName(4), nullptr);

    gpMpGameMgr->EndMatch();
    EXPECT_EQ(Int("return Mp.GameType == nil and 1 or 0"), 1);
    EXPECT_EQ(Encounters().Player(1).hand[0].def, nullptr);
    EXPECT_FALSE(gpMpGameMgr->GetStatusString(out));
    EXPECT_FALSE(GameHudScene().StatusString(status, sizeof status)) << "no game type, no text";
}

// The entities made from the actor at that path.
int EntitiesOf(const std::string& path)
{
    const uint32_t key = AssetCatalog::AssetNameCrc(path.c_str(), false);
    const RenTable& table = GetRenTable();
    int count = 0;
    for (uint32_t slot = 0; slot < table.count; ++slot)
        if (RenSlotIsLive(table, slot) && table.records[slot].actorItem &&
            table.records[slot].actorItem->mNameCrc == key)
            ++count;
    return count;
}

TEST_F(MultiplayerTest, AWorldLoadSpawnsTheMatchActorsCachesTheModesActorsAndTheDeckThenStartsTheMatch)
{
    const char kPlayerActor[] = "<?xml version=\"1.0\"?>\n<Actor ver=\"2\"><mActorType>Player</mActorType></Actor>\n";
    OpenRoom({{"Plenk/Actors/red.actor.xml", kPlayerActor},
              {"Plenk/Actors/blue.actor.xml", kPlayerActor},
              {"Plenk/Actors/crate.actor.xml", "<?xml version=\"1.0\"?>\n<Actor ver=\"2\"></Actor>\n"},
              {EncounterPath("Swarm"), Encounter("Swarm", "Swarm", 1)},
              {"Plenk/Multiplayer/cards.mpdec.xml", Deck({"Swarm"})},
              {"Plenk/Multiplayer/melee.mpmode.xml",
               "<?xml version=\"1.0\"?>\n<MpGameModeDef><strName>Melee</strName><requiredAssets><MpGameAssets>"
               "<mAssetId>Plenk/Actors/crate.actor.xml</mAssetId></MpGameAssets></requiredAssets></MpGameModeDef>\n"}});
    MorvekLua::RunScript("MakeEncounter(\"Swarm\")", "mp test");
    players.mPlayerCount = 2;
    MpGameMgr& game = *gpMpGameMgr;
    game.matchActorNames[0] = "red.actor.xml";
    game.matchActorNames[2] = "crate.actor.xml";   // no player component: no controller
    game.matchActorNames[3] = "blue.actor.xml";
    game.matchActorNames[5] = "nosuch.actor.xml";
    game.matchActorNames[6] = "cards.mpdec.xml";   // not an actor

    game.PostLoadWorld();
    EXPECT_EQ(EntitiesOf("Plenk/Actors/red.actor.xml"), 1);
    EXPECT_EQ(EntitiesOf("Plenk/Actors/blue.actor.xml"), 1);
    EXPECT_EQ(EntitiesOf("Plenk/Actors/crate.actor.xml"), 2);   // the match's and the mode's
    const Ren* red = RenGetRecord(players.GetPlayerRen(0));
    const Ren* blue = RenGetRecord(players.GetPlayerRen(1));
    ASSERT_NE(red, nullptr);
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(red->actorItem->mNameCrc, Key("Plenk/Actors/red.actor.xml"));
    EXPECT_EQ(blue->actorItem->mNameCrc, Key("Plenk/Actors/blue.actor.xml"));
    EXPECT_EQ(Int("return cached or 0"), 1);                 // the deck's encounter cached its assets
    EXPECT_EQ(game.currentMode, Key("Plenk/Multiplayer/melee.mpmode.xml"));
    EXPECT_EQ(Int("return #calls"), 1);                      // BeginMatch
    EXPECT_NE(Encounters().Player(1).hand[0].def, nullptr);  // the cards are dealt

    // One mode cached by name; names that are no mode cache nothing.
    game.PreCacheGameMode("Plenk/Multiplayer/melee.mpmode.xml");
    game.PreCacheGameMode("Plenk/Actors/crate.actor.xml");
    game.PreCacheGameMode("nosuch.mpmode.xml");
    game.PreCacheGameMode(nullptr);
    EXPECT_EQ(EntitiesOf("Plenk/Actors/crate.actor.xml"), 3);
}

// The players' progression records take the rank profile of the match:
// the one the player's entity names, else the first profile of the catalog
// that loads; a player without a record or a component takes nothing.
std::vector<std::string> gRankCalls;

class RankRecord : public PlayerDravnPersistance {
public:
    void LoadRankProfile(uint32_t key) override { gRankCalls.push_back(std::to_string(GetProfileKey()) + " " + std::to_string(key)); }
};
class RankRecords : public PlayerDravnPersistanceManager {
protected:
    std::unique_ptr<PlayerDravnPersistance> NewRecord() override { return std::make_unique<RankRecord>(); }
};

TEST_F(MultiplayerTest, EachMatchPlayerTakesTheRankProfileItsEntityNamesElseTheFirstThatLoads)
{
    RegisterRankProfileSchema();
    RegisterCharacterAttribSchema();
    const char kRookie[] = "Plenk/Ranks/rookie.rankprofile.xml", kBroken[] = "Plenk/Ranks/broken.rankprofile.xml";
    OpenRoom({{kRookie, "<?xml version=\"1.0\"?>\n<RankingDef><strRankProfileName>Rookie</strRankProfileName></RankingDef>\n"},
              {kBroken, "<?xml version=\"1.0\"?>\n<RankingDef><mLocks><mLock><E>1</E></mLock></mLocks></RankingDef>\n"}});
    gRankCalls.clear();
    RankRecords records;
    gpPlayerDravnPersistanceManager = &records;
    Players(3);
    records.FindOrCreateByProfile(0)->BindRen(ren[0]);
    records.FindOrCreateByProfile(2)->BindRen(ren[2]);   // player 1 has no record
    records.FindOrCreateByProfile(3)->BindRen(ren[3]);   // player 3 has no component
    RenAttribSetValue(ren[2], NameCrc(kRankProfileAttribName), Def::DT_ASSET, Key(kBroken));

    gpMpGameMgr->StartMatch();
    EXPECT_EQ(gRankCalls, (std::vector<std::string>{"0 " + std::to_string(Key(kRookie)), "2 " + std::to_string(Key(kBroken))}));
    gpPlayerDravnPersistanceManager = nullptr;
}

} // namespace
