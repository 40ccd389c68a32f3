// Scripts calling "Mp" and the game's tweak script: encounter spawns by
// their exact type names, player slots counted from 1, the encounter values
// of a player outside multiplayer, and the tweak script's count run once
// when registration ends (reported, with registration going on, when the
// script is missing).
#include "game/scriptmodules/tests/GameScriptTestSupport.h"

#include "game/components/MpEncounterMgr.h"
#include "game/components/MpGameMgr.h"

using namespace GameScriptTest;
using namespace Morvek;

namespace {

// Asks the "Mp" functions through script expressions and compares the answers as text, while C++
// fills the managers behind them. The fixture creates the two multiplayer managers but does not
// start the host. Each test does that itself, because two of them depend on which scripts are in
// the pack when registration runs. Spawn points go straight into the encounter manager, and
// scripts then read them back as matrices.
const char kTweaks[] = R"(
tweakCounts = (tweakCounts or 0)
function UpdateTweaksCount() tweakCounts = tweakCounts + 1 end
)";
// The assignment needs an existing Mp table, so it succeeds only if the library runs after that
// table is made.
const char kMpLib[] = "Mp.fromLib = true\n";

class MpModuleTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        gpMpGameMgr = new MpGameMgr;
        gpMpEncounterMgr = new MpEncounterMgr;
    }
    void TearDown() override
    {
        delete gpMpEncounterMgr;
        gpMpEncounterMgr = nullptr;
        delete gpMpGameMgr;
        gpMpGameMgr = nullptr;
        Fixture::TearDown();
    }
    static void Spawn(int type, int group, float x)
    {
        VintraMath::Mat44 m;
        // The translation is in the fourth row, so this x is element 12 of the flat matrix a
        // script receives.
        m.m[3][0] = x;
        gpMpEncounterMgr->AddSpawnPoint(m, type, group, true);
    }
};

TEST_F(MpModuleTest, SpawnTypesAreMatchedExactlyAndAnEmptyAskGivesAnEmptyTable)
{
    StartHost();
    MakeCharacter("hero");
    // Added in the order 3, 1, 2, so a nearest-first answer cannot come from insertion order. The
    // hero stands at the origin, which makes x the distance, and the point at 60 lies beyond the
    // range of 50 asked for below.
    Spawn(0, 7, 3.0f);
    Spawn(0, 7, 1.0f);
    Spawn(0, 7, 2.0f);
    Spawn(0, 9, 60.0f);
    struct Case {
        const char* call;
        const char* count;
    };
    const Case cases[] = {
        {"Mp.GetMPEncounterSpawns(hero, 'Medium', 2, 50)", "2"},
        {"Mp.GetMPEncounterSpawns(hero, 'medium', 3, 50)", "0"},   // names are case-sensitive
        {"Mp.GetMPEncounterSpawns(hero, '_Max', 3, 50)", "0"},
        {"Mp.GetMPEncounterSpawns(hero, 'Medium', 0, 50)", "0"},
        {"Mp.GetMPEncounterSpawns(hero, 'Area', 3, 50)", "0"},
        {"Mp.GetMPEncounterSpawns(nil, 'Medium', 3, 50)", "0"},
        {"Mp.GetMPEncounterSpawns(hero, nil, 3, 50)", "0"},
    };
    for (const Case& c : cases) {
        // Even a refused ask gives a table, so a script can take its length without testing for
        // nil.
        EXPECT_EQ(Eval("type(" + std::string(c.call) + ")"), "table") << c.call;
        EXPECT_EQ(Eval("#" + std::string(c.call)), c.count) << c.call;
    }
    // Nearest first: the matrices' translations.
    ASSERT_TRUE(Run("s = Mp.GetMPEncounterSpawns(hero, 'Medium', 2, 50)"));
    lua_getglobal(L(), "s");
    for (int i = 1; i <= 2; ++i) {
        lua_rawgeti(L(), -1, i);
        ASSERT_TRUE(MorvekLua::IsLuaMatrix(L(), -1)) << i;
        EXPECT_EQ(MorvekLua::ToMatrix(L(), -1)[12], float(i)) << i;
        // Popping the matrix puts the table s back at index -1 for the next lua_rawgeti.
        lua_pop(L(), 1);
    }
    lua_pop(L(), 1);
    // A nil flag switches the group off; the returned true says that the group was found, unlike
    // group 8 below.
    EXPECT_EQ(Eval("Mp.EnableEncounterSpawnGroup(7, nil)"), "true");
    EXPECT_EQ(Eval("#Mp.GetMPEncounterSpawns(hero, 'Medium', 2, 50)"), "0");   // group 7 is off, 9 is too far
    EXPECT_EQ(Eval("Mp.EnableEncounterSpawnGroup(8, true)"), "false");
}

TEST_F(MpModuleTest, PlayerSlotsCountFromOneAndNonPlayersHaveNoEncounterValues)
{
    StartHost();
    MakeCharacter("npc");
    // Slot 1 answers with the default name even though no player exists, while 0 and 5 are out of
    // range and give nil.
    EXPECT_EQ(Eval("Mp.GetMpActorName(1)"), MpGameMgr::kDefaultActorName);
    EXPECT_EQ(Eval("Mp.GetMpActorName(0)"), "nil");
    EXPECT_EQ(Eval("Mp.GetMpActorName(5)"), "nil");
    EXPECT_EQ(Eval("Mp.GetEnergyPoints(npc)"), "0");
    EXPECT_EQ(Eval("Mp.GetEnergyProgress(npc)"), "0");
    EXPECT_EQ(Eval("type(Mp.RequestRespawn(npc))"), "number");
    ASSERT_TRUE(Run("Mp.AddEncounterEnergy(npc, 5); Mp.DiscardEncounterCard(npc, 9); Mp.EnableEncounterDeckDraw(npc, true)"));
    EXPECT_EQ(Eval("Mp.GetEnergyProgressPerPoint()"), "100");
    EXPECT_EQ(Eval("Mp.CacheEncounterAsset('Plenk/Actors/nobody.actor.xml')"), "nil");

    const RenID hero = MakeCharacter("hero");
    gpPlayerManager->CreatePlayerComp(hero);
    ASSERT_TRUE(Run("Mp.SetPlayerController(hero, 0)"));   // slot 0 names no player
    // Creating the player component did not put the hero at index 0 either. Slot 2 of the scripts
    // is index 1 here.
    EXPECT_EQ(gpPlayerManager->GetPlayerRen(0), kNoRen);
    ASSERT_TRUE(Run("Mp.SetPlayerController(hero, 2)"));
    EXPECT_EQ(gpPlayerManager->GetPlayerRen(1), hero);
}

TEST_F(MpModuleTest, TheLibraryAndTheTweakCountRunOnceWhenRegistrationEnds)
{
    StartHostWithFiles({{"Shared/Scripts/QV07_tweaks.lua", kTweaks}, {"Shared/Scripts/MpLib.lua", kMpLib}});
    // The script keeps an existing count when it is loaded again, so a second call would show as
    // 2.
    EXPECT_EQ(Eval("tweakCounts"), "1");
    EXPECT_EQ(Eval("Mp.fromLib"), "true");
    EXPECT_EQ(Eval("type(Mp.GetMpActorName)"), "function");
}

TEST_F(MpModuleTest, AMissingTweakScriptIsReportedAndRegistrationGoesOn)
{
    // The host is started by hand because StartOpenedHost clears the trace and the error flag
    // after registration, which are just what this test reads.
    Open({{"main", MoveSetWrite::MoveSet("Idle", {MoveSetWrite::MacroState("Idle")})}});
    MorvekLua::SetLogSink(CaptureTrace);
    MorvekLua::SetScriptErrorIndicator(&errorFlag, &errorTime);
    MorvekLua::Init();
    Trace().clear();
    RegisterGameScriptModules();
    EXPECT_NE(errorFlag, 0);
    EXPECT_TRUE(TraceHas("QV07_tweaks"));
    EXPECT_TRUE(TraceHas("UpdateTweaksCount"));
    EXPECT_EQ(Eval("type(projectile.Launch)"), "function");
    EXPECT_EQ(Eval("type(player.Jump)"), "function");
}

} // namespace
