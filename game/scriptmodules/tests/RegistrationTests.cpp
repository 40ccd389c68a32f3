// The game's registration through its plug-in: the functions land in the
// host's own tables with their documentation, the constant containers hold
// their values, and message and power names are the CRCs scripts compute.
#include "game/scriptmodules/tests/GameScriptTestSupport.h"

#include "game/hooks/QuorvaneGame.h"
#include "game/powers/VurorPowerNames.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <memory>

using namespace GameScriptTest;
using namespace Morvek;

namespace {

// SetUp leaves its tests with a host whose registrars have already run, so the bodies only
// evaluate Lua and compare. A test that needs its own script in place before registration has to
// run the sequence itself, as RegistrationOrderTest does.
class RegistrationTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        Open({{"main", MoveSetWrite::MoveSet("Idle", {MoveSetWrite::MacroState("Idle")})}});
        MorvekLua::SetLogSink(CaptureTrace);
        MorvekLua::SetScriptErrorIndicator(&errorFlag, &errorTime);
        MorvekLua::Init();
        // The plug-in's own hook, as the engine calls it once the host is up.
        std::unique_ptr<GameSpecificHooks> game(GameHooks::QuorvaneGame::Create());
        // The hook object is local and is destroyed when SetUp returns. What it registers has to
        // stay usable without it, since the test bodies run afterwards.
        game->RegisterScriptModules();
    }
};

TEST_F(RegistrationTest, ThePlugInsHookFillsTheHostsTablesWithDocumentedFunctions)
{
    // A non-null text is the exact documentation string expected; a null one asks only that some
    // documentation exists.
    struct Case {
        const char* module;
        const char* function;
        const char* text;
    };
    const Case cases[] = {
        {"ai", "GetAllRens", "() = renList 'Returns a huge-under-optimized-not-recommended list of all rens'"},
        {"ai", "ExecuteAbility", "( ren, sAbility, data ) = nil 'Executes sAbility for ren using data'"},
        {"ai", "MakeMoveTo",
         "( Ren, Pos, bFiring, Speed, Walking ) = ( bSuccess ) 'Make an AI go to a position, possibly while firing.'"},
        {"ai", "DoDamage", "nil = nil 'Ignore'"},
        {"ai", "AvoidObstaclesOfMassGreaterThan", "( Ren, Mass ) = nil 'Make an AI avoid obstacles of mass greater than Mass'"},
        {"ai", "ToggleDebugInfo",
         "( Ren ) = (nil) 'Turns on on-screen debug info for a given ren, should ONLY BE USED for debugging, don't check it in'"},
        {"ai", "SetPatrolPath", "( Ren, RenList, Speed ) = ( bSuccess ) 'Set an AI's patrol path'"},
        {"ai", "GetCurrentMovesetState",
         "( Ren ) = (statename) 'Gets the current moveset state name for a given ren, should ONLY BE USED for debugging, "
         "don't check it in'"},
        {"ai", "IsGettingUp", "( renID ) = bGettingUp 'Returns whether or not a ren is in the process of getting up'"},
        {"animation", "TestBlend", "Prints out the overlay and animation values for aiming"},
        {"animation", "SetSignal", "(renID, sSignalName, signalState ) = bSuccess 'Set the specified signal to signalState.'"},
        {"animation", "StartBlock", nullptr},   // the engine's own stays
        {"camera", "SetMinFov", "(minFov)"},
        {"camera", "Save", ""},
        {"camera", "EndScriptControl", "(fViewPort) 'Ends script control over the specified viewport' "},
        {"game", "GetNumDamageTypes", nullptr},
        {"player", "Jump", "( playerNumber = 0 ) = nil 'Presses jump for the player'"},
        {"nav", "FindClosestNav", nullptr},
        {"projectile", "Deactivate", "( ren ) = ( bool ) 'Ends a projectile's flight'"},
        {"physics", "SimulateExplosionExcludingSelf", nullptr},
        {"Mp", "GetMpActorName", "( playerSlot ) = ( sActor ) 'The actor of a player slot'"},
        {"mobility", "RequestMoveToTarget", nullptr},
    };
    for (const Case& c : cases) {
        const std::string field = std::string(c.module) + "." + c.function;
        // The first row evaluates type(ai.GetAllRens). Asking for the type instead of calling
        // keeps functions such as DoDamage from running without arguments.
        EXPECT_EQ(Eval("type(" + field + ")"), "function") << field;
        // Documentation sits in a nested table under the key '?', indexed by function name, so the
        // first row reads ai['?'].GetAllRens. A missing entry evaluates to the text "nil", which
        // is what the null case below tests against.
        const std::string doc = Eval(std::string(c.module) + "['?']." + c.function);
        if (c.text)
            EXPECT_EQ(doc, c.text) << field;
        else
            EXPECT_NE(doc, "nil") << field;
    }
    // The boss and arena cameras are second names of the spline cameras.
    EXPECT_EQ(Eval("camera['?'].SetUpMpArenaCamera"), "(optCamRailID, optGuideRailID, optLerpTime) 'Setup the "
                                                      "multiplayer camera with 2 splines'");
}

TEST_F(RegistrationTest, ConstantContainersHoldTheirValues)
{
    // Expected values are text because Eval hands results back as strings. The spelling counts as
    // well as the number: 4194304 must come out in plain digits and -1 without a fraction.
    const std::pair<const char*, const char*> cases[] = {
        {"ai.MindState.Combat", "2"},
        {"ai.MindState._Max", "4"},
        {"ai.BrainPriority.ScriptIdle", "55000"},
        {"ai.BrainPriority.None", "80000"},
        {"ai.Constant.IgnoreAbilityCanExecute", "-2"},
        {"ai.Constant.NullBehaviorIndex", "-1"},
        {"camera.CameraShakeCurveType.kFov", "6"},
        {"camera.CameraShakeTimeShape.kSquareInv", "3"},
        {"camera.CameraShakeWaveForm.kOne", "2"},
        {"game.damageTypes.kGround", "19"},
        {"game.damageTypes.kHotFloor", "30"},
        {"game.blockTypes.kLauncher", "6"},
        {"game.counterTypes.kDashLightning", "8"},
        {"game.buttonTestTypes.kDashButton", "8"},
        {"game.stickTestTypes.kRightStick", "2"},
        {"game.stickRockStyleTypes.kLeftRight", "0"},
        {"game.miniGameTestState.kSucceeded", "2"},
        {"game.unlockPackageCatagoryFlags.kLevelReplay", "32"},
        {"game.difficultyLevel.kVeryHard", "3"},
        {"player.Tutorial.TutorialVurorRepulse", "4194304"},
        {"player.advancedIcons.kGlaiveThrow", "2"},
        {"nav.disallowFlags.kDisabled_By_Script", "128"},
        {"nav.disallowFlags.kSlow", "4096"},
        {"projectile.Type.VurorPush", "2"},
    };
    for (const auto& [expression, value] : cases)
        EXPECT_EQ(Eval(expression), value) << expression;
}

TEST_F(RegistrationTest, MessageAndPowerNamesAreTheCrcsScriptsCompute)
{
    // Each row is the key in ai.Msg, the string that is hashed and its CRC. Key and string can
    // differ: MiniGameBehaviorWin holds the hash of MiniGameBehavior_MiniGameWin, so hashing the
    // key would give a message that does not match.
    const std::tuple<const char*, const char*, uint32_t> messages[] = {
        {"BehaviorBegin", "BehaviorBegin", 0xE78E9DDA},
        {"BehaviorEnd", "BehaviorEnd", 0xCC252817},
        {"BehaviorGetInterrupt", "BehaviorGetInterrupt", 0xA81D4A04},
        {"BlockedAnAttack", "BlockedAnAttack", 0x2D4C0AA3},
        {"CounteredAnAttack", "CounteredAnAttack", 0xD441B73C},
        {"VurizizeBegin", "VurizizeBegin", 0},
        {"VurizizeEnd", "VurizizeEnd", 0},
        {"MiniGameBehaviorWin", "MiniGameBehavior_MiniGameWin", 0x1EA5B873},
        {"MiniGameBehaviorFail", "MiniGameBehavior_MiniGameFail", 0x1F8F7F00},
        {"MoveToSiteFailed", "BehaviorMoveToSite_Failed", 0xEC7D17F0},
        {"ProjectileHitRen", "ProjectileHitRen", 0},
    };
    // 0: a name of this game's own, known only by its CRC.
    for (const auto& [key, name, crc] : messages) {
        // Rows with 0 skip only this fixed-number check; the comparison with stricrc32 below still
        // covers them.
        if (crc != 0) {
            EXPECT_EQ(NameCrc(name), crc) << name;
        }
        const std::string field = std::string("ai.Msg.") + key;
        // Lua's == does not convert between types, so the table entry must have the same type as
        // the result of stricrc32 as well as the same value. The check that follows pins that type
        // to userdata.
        EXPECT_EQ(Eval(field + " == stricrc32('" + name + "')"), "true") << field;
        EXPECT_EQ(Eval("type(" + field + ")"), "userdata") << field;
    }
    EXPECT_EQ(Eval("game.vurorPushTypes.kRepulse == stricrc32('Repulse')"), "true");
    EXPECT_EQ(Eval("game.vurorPushTypes.kNone == stricrc32('None')"), "true");
    // The lock powers scripts compare are the ones the vazid lock records.
    EXPECT_EQ(Eval("game.vurorLockTypes.Lightning == stricrc32('Lightning')"), "true");
    // The value is read through the C API so it can be compared with the C++ function directly.
    // Each lookup works on the value just pushed, at index -1, leaving game, vurorLockTypes and
    // Push on the stack until the settop clears it.
    lua_getglobal(L(), "game");
    lua_getfield(L(), -1, "vurorLockTypes");
    lua_getfield(L(), -1, "Push");
    // The CRC is carried in the pointer value itself, so the cast recovers the number and nothing
    // is dereferenced. A value that is not userdata would read as null, hence 0.
    EXPECT_EQ(uintptr_t(lua_touserdata(L(), -1)), uintptr_t(VurorLockTypeCrc(kLockTypePush)));
    lua_settop(L(), 0);
}

// The game's own script runs as the "game" registrar ends: it sees the
// tables filled before it (ai, animation, camera, game) and none of the
// functions registered after it.
class RegistrationOrderTest : public Fixture {};

TEST_F(RegistrationOrderTest, TheGameScriptSeesTheTablesRegisteredBeforeItAndNoneAfter)
{
    // Each name is split at the dot: 'ai.GetAllInVolume' gives m = 'ai' and n = 'GetAllInVolume'.
    // The table test comes first because indexing a module that does not exist yet would raise an
    // error and end the script. ipairs keeps the list order, and the final concat makes seen one
    // string, left global so that Eval can read it afterwards.
    const char* script = "seen = {} "
                         "for _, f in ipairs({'ai.GetAllInVolume', 'animation.TestBlend', 'camera.EndScriptControl', "
                         "'game.IsDevMode', 'Mp.GetMpActorName', 'player.Jump', 'projectile.Launch'}) do "
                         "  local m, n = string.match(f, '(%w+)%.(%w+)') "
                         "  if type(_G[m]) == 'table' and type(_G[m][n]) == 'function' then table.insert(seen, f) end "
                         "end "
                         "seen = table.concat(seen, ' ')";
    // The script has to be in the room before RegisterScriptModules, which runs it partway
    // through.
    OpenRoom({{"Shared/Scripts/plenkgame.lua", script},
              {MoveSetWrite::Path("main"), MoveSetWrite::Write(MoveSetWrite::MoveSet("Idle", {MoveSetWrite::MacroState("Idle")}))}});
    MorvekLua::SetLogSink(CaptureTrace);
    MorvekLua::SetScriptErrorIndicator(&errorFlag, &errorTime);
    MorvekLua::Init();
    std::unique_ptr<GameSpecificHooks> game(GameHooks::QuorvaneGame::Create());
    game->RegisterScriptModules();
    // Four of the seven names are found; Mp.GetMpActorName, player.Jump and projectile.Launch are
    // tried but missing at that moment. The next check shows that player.Jump was late rather than
    // never registered.
    EXPECT_EQ(Eval("seen"), "ai.GetAllInVolume animation.TestBlend camera.EndScriptControl game.IsDevMode");
    EXPECT_EQ(Eval("type(player.Jump)"), "function");   // registered once the game's script had run
}

} // namespace
