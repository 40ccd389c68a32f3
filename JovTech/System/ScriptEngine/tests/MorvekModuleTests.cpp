// The "morvek" module over a recording source: platform answers, the frame
// clock as morvek.Update sees it, level flow and the input-map stacks.
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/modules/MorvekScriptModule.h"

#include <string>
#include <vector>

namespace {

using Source = MorvekLua::MorvekScriptSource;

// The log of calls that reached the source, in order, and the input maps pushed for controller 0.
// Both outlive a test, so TearDown empties them.
std::vector<std::string> gCalls;
std::vector<std::string> gMapStack;
const char* gMovie = nullptr;   // what MovieTest handed on, read after the script's string is gone

// 0.25 has an exact binary form, so the step can be compared as text and for equality after
// passing through Lua.
float QuarterSecond()
{
    return 0.25f;
}

// Builds a source that writes each call into gCalls as a line of text. Steps and switches appear
// as the number of their enum value, so the expected lines change if those enums are reordered.
Source RecordingMorvekSource()
{
    Source source;
    source.levelFlow = [](Source::LevelFlow step, const char* name) {
        // A null name is logged as "-", which keeps it apart from an empty one.
        gCalls.push_back("flow " + std::to_string(step) + " " + (name ? name : "-"));
    };
    source.setTimeScale = [](float target) { gCalls.push_back("scale " + std::to_string(target)); };
    source.quit = [] { gCalls.push_back("quit"); };
    // Keeps a real stack for controller 0, so that pushes and pops can be checked through later
    // queries. Any other controller gets 0, which scripts see as false.
    source.inputMap = [](Source::InputMapStep step, const char* name, int controller, bool) -> uint32_t {
        if (controller != 0)
            return 0;
        switch (step) {
        case Source::kPushMap: gMapStack.push_back(name); return 1;
        // Popping an empty stack still counts as success and changes nothing.
        case Source::kPopMap: if (!gMapStack.empty()) gMapStack.pop_back(); return 1;
        case Source::kIsMapOnStack:
            for (const std::string& map : gMapStack)
                if (map == name)
                    return 1;
            return 0;
        default: return 1;
        }
    };
    // Knows only the action Jump on controller 0. For anything else it returns false and leaves
    // the value unwritten, so the result that scripts then get is the module's own default.
    source.inputAction = [](Source::ActionQuery query, uint32_t action, int controller, float* value) {
        if (controller != 0 || action != NameCrc("Jump"))
            return false;
        *value = query == Source::kAxis ? 0.5f : 1.0f;
        return true;
    };
    // Logs the controller first and the intensity second; the argument between them is not
    // recorded.
    source.rumble = [](float intensity, float, int controller) {
        gCalls.push_back("rumble " + std::to_string(controller) + " " + std::to_string(intensity));
    };
    source.pauseGame = [](bool paused) { gCalls.push_back(paused ? "pause" : "resume"); };
    source.setEngineSwitch = [](Source::EngineSwitch which, bool on) {
        gCalls.push_back("switch " + std::to_string(which) + " " + (on ? "on" : "off"));
    };
    source.captureSettings = []() -> MorvekLua::MorvekCaptureSettings* {
        // The static object is shared by every source built here. The test can therefore build a
        // second source and read the settings that the module wrote through the first.
        static MorvekLua::MorvekCaptureSettings capture;
        return &capture;
    };
    source.catalog = [](Source::CatalogStep step, const char* name) {
        gCalls.push_back("catalog " + std::to_string(step) + " " + (name ? name : "-"));
    };
    source.platformTest = [](Source::TestStep step) { gCalls.push_back("test " + std::to_string(step)); };
    source.triggerAchievement = [](int achievement) { gCalls.push_back("achievement " + std::to_string(achievement)); };
    // Keeps the raw pointer beside the logged copy, so the test can look at the text again after
    // the script's own string has been collected.
    source.movieTest = [](const char* file) {
        gMovie = file;
        gCalls.push_back(std::string("movie ") + file);
    };
    return source;
}

// Runs the module against the recording source and a fixed frame step. The start-up script keeps
// the step given to morvek.Update and the one read through GetDeltaTime, so the two can be
// compared.
class MorvekModule : public ScriptHostTest {
protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        MorvekLua::SetMorvekScriptSource(RecordingMorvekSource());
        // The reader is in place before the host starts, so the first frame already sees the fixed
        // step.
        MorvekLua::SetFrameTimeStepReader(QuarterSecond);
        StartHostWithVectors({{"morvek", "function morvek.Update(dt) heard = dt step = morvek.GetDeltaTime() end"}});
    }
    void TearDown() override
    {
        MorvekLua::SetMorvekScriptSource({});
        // Takes the test's clock away again, so later tests do not run on a step of 0.25.
        MorvekLua::SetFrameTimeStepReader(nullptr);
        gCalls.clear();
        gMapStack.clear();
        ScriptHostTest::TearDown();
    }
};

TEST_F(MorvekModule, PlatformClockAndConstantsReadAsListed)
{
    // One frame has to pass first, because heard and step are set only inside morvek.Update.
    MorvekLua::UpdateScripts();
    // "and" gives true only if both answers are true, and "or" gives false only if both are false,
    // so each platform line checks two functions.
    const std::pair<const char*, const char*> cases[] = {
        {"morvek.IsWin32() and morvek.IsFinal()", "true"},
        {"morvek.IsXBox360() or morvek.IsPS3()", "false"},
        {"morvek.GetMarkerSetID('anything')", "nil"},
        {"type(morvek.SetConsoleTextColor_Gree)", "function"},
        {"type(morvek.SetConsoleTextColor_Green)", "nil"},
        {"heard", "0.25"},
        {"heard == step", "true"},
        {"morvek.players.MAX", "4"},
        {"morvek.heaps.VURIZIZE_CPU .. ' ' .. morvek.heaps.GFX_RENDERER .. ' ' .. tostring(morvek.heaps[4])", "5 14 nil"},
        {"morvek.GetLoadedWorld()", ""},
        {"morvek.IsMakingLevelPack()", "false"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
}

TEST_F(MorvekModule, LevelFlowTimeScaleAndQuitReachTheEngine)
{
    ASSERT_TRUE(Run("morvek.LoadWorld('hall') morvek.ReLoadWorld() morvek.SetCustomOutro('outro')"
                    " morvek.SetCustomOutro(string.rep('o', 128)) morvek.FinishLevel() morvek.FailLevel()"
                    " morvek.AbortLevel() morvek.AfterCredits() morvek.LoadWorld() morvek.SetTimeScale(0.5) morvek.Quit()"));
    // Eleven calls leave nine entries. The outro name of 128 characters and LoadWorld without a
    // name never reach the engine, while AbortLevel and AfterCredits both arrive as step 5.
    const std::vector<std::string> expected = {"flow 0 hall", "flow 1 -", "flow 2 outro", "flow 3 -", "flow 4 -",
                                               "flow 5 -",   "flow 5 -", "scale 0.500000", "quit"};
    EXPECT_EQ(gCalls, expected);
    // Text that is no number raises an error in the script and is not taken as 0.
    ASSERT_TRUE(Run("ok, err = pcall(morvek.SetTimeScale, 'fast')"));
    EXPECT_EQ(Eval("ok"), "false");
}

TEST_F(MorvekModule, InputMapsAndActionsReachTheInputStack)
{
    // The order matters: the map is pushed, found, popped and then no longer found. The refused
    // push for controller 7 leaves the stack alone, and the unknown action Duck reads as 0 without
    // an error.
    const std::pair<const char*, const char*> cases[] = {
        {"morvek.InputPushMap('Menu', 0)", "true"},
        {"morvek.InputPushMap('Menu', 7)", "false"},  // no such controller
        {"morvek.InputIsMapOnStack('Menu', 0)", "true"},
        {"(morvek.InputPopMap(0))", "nil"},
        {"morvek.InputIsMapOnStack('Menu', 0)", "false"},
        {"morvek.InputIsMappedButtonDown('Jump', 0)", "true"},
        {"morvek.InputGetMappedAxisValue('Jump', 0)", "0.5"},
        {"morvek.InputGetMappedButtonValue('Duck', 0)", "0"},
        {"morvek.InputIsMappedButtonSatisfied('Jump', 3)", "false"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
    ASSERT_TRUE(Run("morvek.InputRumble(0.75, 1, 2)"));
    // The log holds only the rumble, since the map and action functions record nothing in gCalls.
    EXPECT_EQ(gCalls, (std::vector<std::string> {"rumble 2 0.750000"}));
    // A controller index that is NaN, infinite or far too large must be refused before it is
    // turned into an integer, and a map needs a name.
    for (const char* call : {"morvek.InputPopMap(0/0)", "morvek.InputPushMap('Menu', 1e30)", "morvek.InputPushMap(nil, 0)",
                             "morvek.InputRumble(1, 1, math.huge)"}) {
        ASSERT_TRUE(Run(std::string("ok, err = pcall(function() ") + call + " end)")) << call;
        EXPECT_NE(Eval("err").find("bad argument"), std::string::npos) << call << ": " << Eval("err");
    }
}

// Pause, the engine's switches, the captures, the catalog and the
// development entry points, each reaching the engine once per call.
TEST_F(MorvekModule, PauseSwitchesCapturesAndTheCatalogReachTheEngine)
{
    // PauseGame(nil) resumes, and CacheAsset with an empty name leaves no entry. EnableDynamicLoad
    // arrives as step 2 for the argument 2 and as step 3 for 0. The movie name is joined at run
    // time, so no constant of the chunk keeps it alive, and the collection at the end can free it.
    ASSERT_TRUE(Run("morvek.PauseGame(1) morvek.PauseGame(nil) morvek.SetDebugDraw(true) morvek.SetDebugDrawGravity(false)"
                    " black = morvek.BlackWhileLoading() morvek.AssetCatalogWriteAccesses() morvek.PurgeAllDynamic()"
                    " morvek.EnableDynamicLoad(2) morvek.EnableDynamicLoad(0) morvek.CacheAsset('') morvek.CacheAsset('a.xml')"
                    " morvek.SaveTest() morvek.LoadTest() morvek.DeleteTest() morvek.TriggerAchievement(7)"
                    " local name = 'intro' .. '.bik' morvek.MovieTest(name) name = nil collectgarbage()"));
    const std::vector<std::string> expected = {"pause", "resume", "switch 0 on", "switch 1 off", "switch 2 on",
                                               "catalog 0 accessed_assets.txt", "catalog 1 -", "catalog 2 -",
                                               "catalog 3 -", "catalog 4 a.xml", "test 0", "test 1", "test 2",
                                               "achievement 7", "movie intro.bik"};
    EXPECT_EQ(gCalls, expected);
    EXPECT_EQ(Eval("black"), "true");
    // Stops the test here on a null pointer, which the string comparison below is not meant to
    // receive.
    ASSERT_NE(gMovie, nullptr);
    EXPECT_STREQ(gMovie, "intro.bik") << "the queued name is the module's own copy";

    // These run in order, each read following its write. The state 0 is taken as false, although 0
    // counts as true in plain Lua. The pcall lines expect false because the bad argument raises an
    // error.
    const std::pair<const char*, const char*> captures[] = {
        {"(morvek.StartMovieCapture('take_one'))", "nil"},
        {"(morvek.StartMovieCapture())", "nil"},              // no name: the last one stays
        {"(morvek.SetCaptureFrameNumber(41))", "nil"},
        {"morvek.GetCaptureFrameNumber()", "41"},
        {"(morvek.SetCaptureFrameNumberState(0))", "nil"},
        {"morvek.GetCaptureFrameNumberState()", "false"},
        {"pcall(morvek.SetCaptureFrameNumber, 0/0)", "false"},
        {"pcall(morvek.EnableDynamicLoad, 'yes')", "false"},
        {"pcall(morvek.TriggerAchievement, 1e30)", "false"},
        {"pcall(morvek.MovieTest, nil)", "false"},
        {"pcall(morvek.CacheAsset, {})", "false"},
    };
    for (const auto& [expression, expected] : captures)
        EXPECT_EQ(Eval(expression), expected) << expression;
    // Building another source leads to the same static settings object, so this pointer shows what
    // the scripts changed.
    const MorvekLua::MorvekCaptureSettings* capture = MorvekLua::MorvekScriptSource(RecordingMorvekSource()).captureSettings();
    EXPECT_TRUE(capture->movieCapture);
    EXPECT_STREQ(capture->fileName, "take_one");
    ASSERT_TRUE(Run("morvek.StopMovieCapture()"));
    // Stopping clears the file name as well as the flag. The pointer still refers to the live
    // settings, so it needs no second fetch.
    EXPECT_FALSE(capture->movieCapture);
    EXPECT_STREQ(capture->fileName, "");
}

} // namespace
