// The host's globals at their edges, as a table: each row runs a script
// and states what the scripts, the trace output and the clock show after.
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <functional>

namespace {

// Exercises the host's global functions, its clock arithmetic and its evaluation of text at their
// limits. Each table row becomes one test: a host starts, the trace is emptied, the script runs,
// and then its globals, the trace, the clock index and the Lua stack are compared. The clock
// conversion is tested as a plain function without a host. The evaluation tests work on the Lua
// stack directly and clear what they put there.
struct GlobalCase {
    // Also becomes the name of the generated test, so it must be unique and made of letters and
    // digits.
    const char* name;
    const char* script;
    std::vector<std::pair<const char*, const char*>> values;  // expression, its tostring
    const char* traceLine;                                     // a line part the trace must show, or null
    int clockIndexAfter;
    // True also when the host catches the error and the script runs on: in the failing OnSMMsg row
    // r is still set, yet Run reports failure.
    bool scriptError;
};

// Ten open timings fit. The eleventh clockstart switches clocking off, after which clockstop gives
// 0 and another clockstart does not revive it. A stop without a start, or a timing left open when
// the script ends, switches it off as well.
const GlobalCase kGlobalCases[] = {
    {"ExecOfAMissingScriptIsTrue", "r = exec('missing')", {{"r", "true"}}, "failed to load file 'missing'", 0, false},
    {"ExecOfNoNameIsTrue", "r = exec('')", {{"r", "true"}}, "failed to find file ''", 0, false},
    {"ExecRunsAScriptOnTheCallingState", "r = exec('helper')", {{"r", "true"}, {"helped", "42"}}, nullptr, 0, false},
    {"TenTimingsNest", "for i = 1, 10 do clockstart() end; n = 0; for i = 1, 10 do n = n + (clockstop() >= 0 and 1 or 0) end",
     {{"n", "10"}}, nullptr, 0, false},
    {"TheEleventhTimingSwitchesClockingOff",
     "for i = 1, 11 do clockstart() end; a = clockstop(); clockstart(); b = clockstop()", {{"a", "0"}, {"b", "0"}},
     nullptr, MorvekLua::kClockOff, false},
    {"AStopWithoutAStartSwitchesClockingOff", "a = clockstop(); clockstart(); b = clockstop()",
     {{"a", "0"}, {"b", "0"}}, nullptr, MorvekLua::kClockOff, false},
    {"ACallThatLeavesATimingOpenTracesBack", "clockstart()", {}, "stack traceback:", MorvekLua::kClockOff, false},
    {"ATimingIsMicroseconds", "clockstart(); t = clockstop(); whole = (t == math.floor(t))", {{"whole", "true"}},
     nullptr, 0, false},
    {"Str2RenIDReadsTheLeadingNumber", "r = str2renid('12abc')", {{"type(r)", "userdata"}}, nullptr, 0, false},
    {"Str2RenIDOfNoNumberIsNil", "r = str2renid('abc'); z = str2renid('0')", {{"r", "nil"}, {"z", "nil"}}, nullptr, 0,
     false},
    {"PrintWithoutArgumentsLogsAnEmptyLine", "print()", {}, "", 0, false},
    {"PrintFallsBackWhenToStringGivesNoString",
     "local t = setmetatable({}, {__tostring = function() return {} end}); print('a', t)", {}, "a \t <unable to print>",
     0, false},
    {"OnSMMsgReturnsTheResult", "r = OnSMMsg(function(a, b) return a + b end, 2, 3)", {{"r", "5"}}, nullptr, 0, false},
    {"AFailingOnSMMsgReturnsItsLastArgument", "r = OnSMMsg(function() error('no') end, 1, 'last')", {{"r", "last"}},
     "no", 0, true},
    {"AFailingOnStateMsgReturnsItsLastArgument", "r = OnStateMsg(function() error('no') end, 1, 2, 'third')",
     {{"r", "third"}}, nullptr, 0, true},
    {"OnSMUpdatePassesTwoValues", "OnSMUpdate(function(a, b) seen = a .. b end, 'x', 'y')", {{"seen", "xy"}}, nullptr,
     0, false},
    {"LuaErrorDoesNothing", "luaerror('ignored'); after = 1", {{"after", "1"}}, nullptr, 0, false},
    {"StriCrc32OfTheSameNameIsTheSameValue", "same = stricrc32('Hit') == stricrc32('hit')", {{"same", "true"}},
     nullptr, 0, false},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in GlobalCase's namespace; a
// failure then shows the row's name instead of raw bytes.
void PrintTo(const GlobalCase& c, std::ostream* out)
{
    *out << c.name;
}

class ScriptGlobals : public ScriptHostTest, public ::testing::WithParamInterface<GlobalCase> {};

TEST_P(ScriptGlobals, BehaveAtTheirEdges)
{
    const GlobalCase& c = GetParam();
    StartHost({{"helper", "helped = 42"}});
    // Drops lines traced while the host started, so they cannot satisfy the row's expected trace.
    TraceLines().clear();
    EXPECT_EQ(Run(c.script), !c.scriptError);
    for (const auto& [expression, value] : c.values) {
        EXPECT_EQ(Eval(expression), value) << expression;
    }
    if (c.traceLine != nullptr) {
        EXPECT_TRUE(TraceHas(c.traceLine)) << c.traceLine;
    }
    // An empty part is contained in whatever line was traced, so the print() row needs this search
    // for a line that is empty as a whole.
    if (c.traceLine != nullptr && c.traceLine[0] == '\0') {
        EXPECT_NE(std::find(TraceLines().begin(), TraceLines().end(), ""), TraceLines().end());
    }
    EXPECT_EQ(MorvekLua::ClockStackIndex(), c.clockIndexAfter);
    EXPECT_EQ(lua_gettop(L()), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, ScriptGlobals, ::testing::ValuesIn(kGlobalCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

class ScriptClockTimes : public ::testing::Test {};

TEST_F(ScriptClockTimes, WrapAtTwoToTheTwentyThirdMicroseconds)
{
    struct Row {
        int64_t difference;
        int64_t ticksPerSecond;
        uint32_t microseconds;
    };
    // Ticks become microseconds, truncated, then wrapped at 8388608: 1500 ticks at 1000000000 per
    // second are 1.5 and give 1, and 3 * 8388608 + 64 gives 64. A negative difference and a zero
    // frequency both give 0.
    const Row rows[] = {
        {1000000, 1000000, 1000000},
        {8388607, 1000000, 8388607},
        {8388608, 1000000, 0},
        {8388608 + 1500, 1000000, 1500},
        {3 * 8388608 + 64, 1000000, 64},
        {-5, 1000000, 0},
        {1500, 1000000000, 1},       // nanosecond ticks: whole microseconds, truncated
        {25, 1000, 25000},
        {7, 0, 0},                   // no timer frequency
    };
    for (const Row& row : rows)
        EXPECT_EQ(MorvekLua::ClockTicksToMicroseconds(row.difference, row.ticksPerSecond), row.microseconds)
            << row.difference << " ticks at " << row.ticksPerSecond;
    // Far past the 32-bit range the result still wraps into 23 bits.
    EXPECT_LT(MorvekLua::ClockTicksToMicroseconds(int64_t(1) << 50, 1000), MorvekLua::kClockWrapMicroseconds);
}

class ScriptEval : public ScriptHostTest {};

TEST_F(ScriptEval, GivesNumbersTheTextReturnsAndNothingElse)
{
    StartHost({});
    // Stands for a caller's own stack entry, which must be the only one left after all the
    // evaluations, failed ones included.
    lua_pushstring(L(), "kept");
    int i = -1;
    float f = -1.0f;
    // Conversion to int cuts toward zero: -2.9 gives -2, where rounding down would give -3.
    EXPECT_TRUE(MorvekLua::EvalCmd("return 2.9", &i));
    EXPECT_EQ(i, 2);
    EXPECT_TRUE(MorvekLua::EvalCmd("return -2.9", &i));
    EXPECT_EQ(i, -2);
    EXPECT_TRUE(MorvekLua::EvalCmd("return 2.5", &f));
    EXPECT_FLOAT_EQ(f, 2.5f);
    // A marker: the failing calls must leave the output unwritten, so 7 is still there after three
    // of them. Those three also keep the error flag at 0; only the error raised at run time sets
    // it.
    i = 7;
    EXPECT_FALSE(MorvekLua::EvalCmd("return +", &i));       // does not compile
    EXPECT_FALSE(MorvekLua::EvalCmd("x = 3", &i));          // produces no value
    EXPECT_FALSE(MorvekLua::EvalCmd("return {}", &i));      // not a number
    EXPECT_EQ(i, 7);
    EXPECT_EQ(mErrorFlag, 0);
    EXPECT_FALSE(MorvekLua::EvalCmd("error('x')", &i));     // fails when run
    EXPECT_EQ(mErrorFlag, 1);
    ASSERT_EQ(lua_gettop(L()), 1);
    EXPECT_STREQ(lua_tostring(L(), 1), "kept");
    lua_settop(L(), 0);
    EXPECT_TRUE(TraceHas("[string \"Eval\"]"));
}

// Reads the handle from C++, where the table row checks only its type: '12abc' gives 12, from the
// leading digits.
TEST_F(ScriptEval, Str2RenIDGivesTheHandleItRead)
{
    StartHost({});
    ASSERT_TRUE(Run("r = str2renid('12abc')"));
    lua_getglobal(L(), "r");
    EXPECT_EQ(MorvekLua::ToRenID(L(), -1), 12u);
    lua_pop(L(), 1);
}
