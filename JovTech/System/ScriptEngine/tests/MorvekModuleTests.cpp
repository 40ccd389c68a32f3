// The "morvek" module over a recording source: platform answers, the frame
// clock as morvek.Update sees it, level flow and the input-map stacks.
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/modules/MorvekScriptModule.h"

#include <string>
#include <vector>

namespace {

using Source = MorvekLua::MorvekScriptSource;

std::vector<std::string> gCalls;
std::vector<std::string> gMapStack;

float QuarterSecond()
{
    return 0.25f;
}

Source RecordingMorvekSource()
{
    Source source;
    source.levelFlow = [](Source::LevelFlow step, const char* name) {
        gCalls.push_back("flow " + std::to_string(step) + " " + (name ? name : "-"));
    };
    source.setTimeScale = [](float target) { gCalls.push_back("scale " + std::to_string(target)); };
    source.quit = [] { gCalls.push_back("quit"); };
    source.inputMap = [](Source::InputMapStep step, const char* name, int controller, bool) -> uint32_t {
        if (controller != 0)
            return 0;
        switch (step) {
        case Source::kPushMap: gMapStack.push_back(name); return 1;
        case Source::kPopMap: if (!gMapStack.empty()) gMapStack.pop_back(); return 1;
        case Source::kIsMapOnStack:
            for (const std::string& map : gMapStack)
                if (map == name)
                    return 1;
            return 0;
        default: return 1;
        }
    };
    source.inputAction = [](Source::ActionQuery query, uint32_t action, int controller, float* value) {
        if (controller != 0 || action != NameCrc("Jump"))
            return false;
        *value = query == Source::kAxis ? 0.5f : 1.0f;
        return true;
    };
    source.rumble = [](float intensity, float, int controller) {
        gCalls.push_back("rumble " + std::to_string(controller) + " " + std::to_string(intensity));
    };
    return source;
}

class MorvekModule : public ScriptHostTest {
protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        MorvekLua::SetMorvekScriptSource(RecordingMorvekSource());
        MorvekLua::SetFrameTimeStepReader(QuarterSecond);
        StartHostWithVectors({{"morvek", "function morvek.Update(dt) heard = dt step = morvek.GetDeltaTime() end"}});
    }
    void TearDown() override
    {
        MorvekLua::SetMorvekScriptSource({});
        MorvekLua::SetFrameTimeStepReader(nullptr);
        gCalls.clear();
        gMapStack.clear();
        ScriptHostTest::TearDown();
    }
};

TEST_F(MorvekModule, PlatformClockAndConstantsReadAsListed)
{
    MorvekLua::UpdateScripts();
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
    const std::vector<std::string> expected = {"flow 0 hall", "flow 1 -", "flow 2 outro", "flow 3 -", "flow 4 -",
                                               "flow 5 -",   "flow 5 -", "scale 0.500000", "quit"};
    EXPECT_EQ(gCalls, expected);
    ASSERT_TRUE(Run("ok, err = pcall(morvek.SetTimeScale, 'fast')"));
    EXPECT_EQ(Eval("ok"), "false");
}

TEST_F(MorvekModule, InputMapsAndActionsReachTheInputStack)
{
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
    EXPECT_EQ(gCalls, (std::vector<std::string> {"rumble 2 0.750000"}));
    for (const char* call : {"morvek.InputPopMap(0/0)", "morvek.InputPushMap('Menu', 1e30)", "morvek.InputPushMap(nil, 0)",
                             "morvek.InputRumble(1, 1, math.huge)"}) {
        ASSERT_TRUE(Run(std::string("ok, err = pcall(function() ") + call + " end)")) << call;
        EXPECT_NE(Eval("err").find("bad argument"), std::string::npos) << call << ": " << Eval("err");
    }
}

} // namespace
