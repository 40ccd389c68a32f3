// Start-up of the script host, protected calls, the world life cycle and the
// trace output.
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <thread>

namespace {

// Every module script the start-up runs, in order, each noting its name.
const char* const kModuleScriptOrder[] = {
    "math", "morvek", "ren", "ai", "state", "mobility", "messages", "physics", "breakable", "animation",
    "camera", "audio", "display", "location", "vfx", "attachment", "light", "scripts", "tweaks", "game",
    "cloth", "spline", "edl", "debug", "ui",
};

// Every module table the start-up makes.
const char* const kModules[] = {
    "bit", "random", "morvek", "ren", "ai", "mobility", "messages", "physics", "player", "breakable",
    "tagging", "animation", "camera", "audio", "display", "location", "vfx", "trans", "volume", "attachment",
    "light", "scripts", "tweaks", "game", "dmm", "dmmAnim", "dmmaffector", "cloth", "spline", "sanim",
    "social", "edl", "tests", "ui",
};

// Builds start-up scripts that log their own run order. "init" makes the global table the others
// append to, so it has to run before them: without it every table.insert would fail. It does not
// add itself, so a recorded order starts with "containers".
std::vector<ScriptHostTest::Script> StartUpScripts()
{
    // execAtInit keeps what type(exec) gives while "init" is running, so a test can tell
    // afterwards whether exec was registered by then.
    std::vector<ScriptHostTest::Script> scripts = {
        {"init", "order = {}\nexecAtInit = type(exec)\nprint('init ran')\n"},
        {"containers", "table.insert(order, 'containers')\n"},
    };
    for (const char* name : kModuleScriptOrder)
        scripts.push_back({name, std::string("table.insert(order, '") + name + "')\n"});
    return scripts;
}

} // namespace

class ScriptHostStartUp : public ScriptHostTest {};

TEST_F(ScriptHostStartUp, RunsInitAndContainersThenEveryModuleScriptInOrder)
{
    StartHost(StartUpScripts());
    // The expected text grows to "containers,math,morvek,..." and ends in "ui". A script that is
    // skipped, run twice or run out of turn changes the joined string, so one comparison covers
    // all of them.
    std::string expected = "containers";
    for (const char* name : kModuleScriptOrder)
        expected += std::string(",") + name;
    EXPECT_EQ(Eval("table.concat(order, ',')"), expected);
    // The globals that scripts run later use come after the start-up scripts.
    EXPECT_EQ(Eval("execAtInit"), "nil");
    EXPECT_EQ(mErrorFlag, 0);
}

TEST_F(ScriptHostStartUp, MakesEveryModuleWithItsDocumentationTable)
{
    StartHost(StartUpScripts());
    // Two type names joined without a separator give "tabletable". A missing module makes the
    // second index fail, and Eval then returns "<error>" instead.
    for (const char* module : kModules)
        EXPECT_EQ(Eval(std::string("type(") + module + ") .. type(" + module + "['?'])"), "tabletable") << module;
    // Standard tables keep their own shape.
    EXPECT_EQ(Eval("type(math['?'])"), "nil");
    EXPECT_EQ(Eval("type(debug.traceback)"), "function");
}

TEST_F(ScriptHostStartUp, RegistersTheHostGlobalsWithoutDocumentation)
{
    // With no scripts given, the pack holds just the placeholder asset, so the functions found
    // below come from the host and not from a script.
    StartHost({});
    for (const char* global : {"print", "luaerror", "exec", "ScriptExists", "stricrc32", "str2renid", "clockstart",
                               "clockstop", "OnStateMsg", "OnSMMsg", "OnSMUpdate"})
        EXPECT_EQ(Eval(std::string("type(") + global + ")"), "function") << global;
    EXPECT_EQ(Eval("type(_G['?'])"), "nil");
}

TEST_F(ScriptHostStartUp, ScriptsReachNeitherAShellNorNativeCode)
{
    StartHost({});
    // Eval gives "nil" here because the os table is still there and lacks this one entry. Had the
    // whole table been removed, indexing it would fail and give "<error>"; the same goes for io
    // and package below.
    EXPECT_EQ(Eval("os.execute"), "nil");
    EXPECT_EQ(Eval("io.popen"), "nil");
    EXPECT_EQ(Eval("package.loadlib"), "nil");
    // Lua's standard list has four searchers. The two that load native libraries are gone, which
    // leaves a length of 2.
    EXPECT_EQ(Eval("#package.loaders"), "2");  // the preload and Lua searchers stay
    EXPECT_EQ(Eval("type(os.time)"), "function");
}

// Sizes set from the host (as the UI's statistics tables are) read back in scripts.
TEST_F(ScriptHostStartUp, TableGetnReadsTheSizeTheHostSetWithLuaLSetn)
{
    StartHost({});
    lua_newtable(L());
    // The table is empty, so counting its elements would give 0; the 9 read below can come from
    // nothing but this call. The table is at -1 until lua_setglobal pops it.
    luaL_setn(L(), -1, 9);
    lua_setglobal(L(), "sized");
    EXPECT_EQ(Eval("table.getn(sized)"), "9");
    // 16777217 is 2^24 + 1 and needs 25 significant bits. A float keeps 24, so the literal rounds
    // to 16777216 and the two compare equal; with doubles this would be false.
    EXPECT_EQ(Eval("16777217 == 16777216"), "true");   // single-precision numbers
}

TEST_F(ScriptHostStartUp, TraceOutputCarriesWhatInitPrintsAndWhatIsMissing)
{
    StartHost({{"init", "print('init ran', 3, nil)\n"}});
    // The fixture sets the log sink before it calls Init, which is why output printed during
    // start-up can be checked here.
    EXPECT_TRUE(TraceHas("init ran \t 3 \t nil"));
    EXPECT_TRUE(TraceHas("failed to load file 'containers'"));
    EXPECT_EQ(mErrorFlag, 0);  // a missing script is skipped, not a script error
}

TEST_F(ScriptHostStartUp, ACompileErrorInAStartUpScriptIsSkipped)
{
    // "init" fails to compile, yet "containers" must still run: one broken start-up script does
    // not stop those after it.
    StartHost({{"init", "this is not lua\n"}, {"containers", "containersRan = true\n"}});
    EXPECT_TRUE(TraceHas("init.lua:1:"));
    EXPECT_EQ(Eval("containersRan"), "true");
}

class ScriptHostCalls : public ScriptHostTest {};

TEST_F(ScriptHostCalls, AFailingCallRaisesTheIndicatorAndTracesBack)
{
    StartHost({});
    ASSERT_TRUE(Run("function Fails() local t = nil; return t.field end"));
    // Taken before the function is pushed. After the failed call the stack must be back at this
    // height, so PCall has to remove the function and leave neither an error message nor a
    // placeholder for the one result asked for.
    const int top = lua_gettop(L());
    lua_getglobal(L(), "Fails");
    EXPECT_FALSE(MorvekLua::PCall(L(), 0, 1));
    EXPECT_EQ(lua_gettop(L()), top);
    EXPECT_EQ(mErrorFlag, 1);
    EXPECT_FLOAT_EQ(mErrorTime, 10.9f);
    EXPECT_TRUE(TraceHas("attempt to index local 't'"));
    EXPECT_TRUE(TraceHas("stack traceback:"));
}

TEST_F(ScriptHostCalls, ASuccessfulCallLeavesItsResultsInPlaceOfTheFunction)
{
    StartHost({});
    ASSERT_TRUE(Run("function Add(a, b) return a + b, a - b end"));
    lua_pushstring(L(), "below");
    lua_getglobal(L(), "Add");
    lua_pushnumber(L(), 5);
    lua_pushnumber(L(), 2);
    // The call consumes Add and its two arguments and leaves 5 + 2 = 7 and 5 - 2 = 3 at indices 2
    // and 3. "below" at index 1 shows that nothing under the function is touched.
    ASSERT_TRUE(MorvekLua::PCall(L(), 2, 2));
    ASSERT_EQ(lua_gettop(L()), 3);
    EXPECT_STREQ(lua_tostring(L(), 1), "below");
    EXPECT_EQ(lua_tonumber(L(), 2), 7);
    EXPECT_EQ(lua_tonumber(L(), 3), 3);
    lua_settop(L(), 0);
    EXPECT_EQ(mErrorFlag, 0);
}

TEST_F(ScriptHostCalls, WithoutTheEnginesIndicatorTheHostRaisesItsOwn)
{
    StartHost({});
    // This has to follow StartHost, which installs the fixture's own flag and time. Once they are
    // cleared, errors go to the host's variables, and mErrorFlag staying 0 at the end shows that
    // the old pointer is no longer written.
    MorvekLua::SetScriptErrorIndicator(nullptr, nullptr);
    *MorvekLua::ScriptErrorFlag() = 0;
    MorvekLua::RunScript("error('x')", "own");
    EXPECT_EQ(*MorvekLua::ScriptErrorFlag(), 1);
    EXPECT_FLOAT_EQ(*MorvekLua::ScriptErrorDisplayTime(), MorvekLua::kScriptErrorDisplaySeconds);
    EXPECT_EQ(mErrorFlag, 0);
}

TEST_F(ScriptHostCalls, ErrorStringsNameEachStatus)
{
    // Codes 2 to 6 are Lua's own error statuses, the last being the auxiliary library's file
    // error. Both 0, which is success, and 7, which is past the end, fall to the default text.
    const std::pair<int, const char*> cases[] = {
        {2, "Runtime error"}, {3, "Syntax error"}, {4, "Memory allocation error"},
        {5, "Error while handling error (bad!)"}, {6, "Error opening file"}, {0, "Unhandled error"}, {7, "Unhandled error"},
    };
    for (const auto& [status, text] : cases)
        EXPECT_STREQ(MorvekLua::GetErrorString(status), text) << status;
}

TEST_F(ScriptHostCalls, ScriptExistsAnswersForRealScriptsOnly)
{
    StartHost({{"here", "x = 1"}});
    EXPECT_TRUE(MorvekLua::ScriptExists("here"));
    EXPECT_FALSE(MorvekLua::ScriptExists("nowhere"));
    EXPECT_FALSE(MorvekLua::ScriptExists(""));
    EXPECT_EQ(Eval("ScriptExists('here')"), "true");
    EXPECT_EQ(Eval("ScriptExists('nowhere')"), "false");
}

TEST_F(ScriptHostCalls, RecursiveLockLetsAScriptCallBackIntoTheHost)
{
    StartHost({{"inner", "innerRan = (innerRan or 0) + 1"}});
    // This thread already holds the state lock when the script runs, so any further locking by the
    // host on the way through exec must nest instead of waiting on itself.
    MorvekLua::LockState();
    ASSERT_TRUE(Run("exec('inner'); exec('inner')"));
    MorvekLua::UnlockState();
    // Two exec calls count to 2: exec runs the script afresh each time, unlike require, which
    // loads a module once.
    EXPECT_EQ(Eval("innerRan"), "2");
}

class ScriptHostWorld : public ScriptHostTest {};

TEST_F(ScriptHostWorld, ResetCallsTheScriptsResetThenCollects)
{
    StartHost({{"morvek", "function morvek.Reset() resets = (resets or 0) + 1 end"}});
    // The key is a table nothing else refers to, so the entry lasts until a garbage collection
    // clears it. An empty weak table after Reset is therefore the proof that it collected.
    ASSERT_TRUE(Run("weak = setmetatable({}, {__mode = 'k'}); weak[{}] = true"));
    MorvekLua::Reset();
    EXPECT_EQ(Eval("resets"), "1");
    EXPECT_EQ(Eval("next(weak)"), "nil");
    EXPECT_EQ(mErrorFlag, 0);
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(ScriptHostWorld, ResetWithoutTheScriptsResetRaisesTheIndicatorAndStillCollects)
{
    StartHost({});
    // Both cases run on the same state, so their order matters: with morvek itself gone first,
    // assigning morvek.Reset would be a script error.
    for (const char* before : {"morvek.Reset = nil", "morvek = nil"}) {
        SCOPED_TRACE(before);
        ASSERT_TRUE(Run(std::string(before) + "; weak = setmetatable({}, {__mode = 'k'}); weak[{}] = true"));
        // The previous pass left the flag raised and Run keeps an earlier error, so it is cleared
        // here to make the check below speak for this Reset alone.
        mErrorFlag = 0;
        MorvekLua::Reset();
        EXPECT_EQ(mErrorFlag, 1);
        EXPECT_EQ(Eval("next(weak)"), "nil");
        EXPECT_EQ(lua_gettop(L()), 0);
    }
}

TEST_F(ScriptHostWorld, CheckpointNotificationPassesThePlayerOnlyWhenScriptsListen)
{
    StartHost({});
    MorvekLua::NotifyResetFromCheckpoint(0x1234);
    EXPECT_EQ(mErrorFlag, 0);
    // The listener returns a value on purpose; the empty stack checked at the end shows that the
    // host does not leave it behind.
    ASSERT_TRUE(Run("function morvek.NotifyResetFromCheckpoint(ren) notified = ren; return 1 end"));
    MorvekLua::NotifyResetFromCheckpoint(0x1234);
    lua_getglobal(L(), "notified");
    EXPECT_EQ(MorvekLua::ToRenID(L(), -1), 0x1234u);
    lua_pop(L(), 1);
    EXPECT_EQ(lua_gettop(L()), 0);
    EXPECT_EQ(mErrorFlag, 0);
}

namespace {

float SixtiethOfASecond()
{
    return 1.0f / 60.0f;
}

} // namespace

TEST_F(ScriptHostWorld, UpdateScriptsHandsTheFrameStepToTheScripts)
{
    StartHost({{"morvek", "function morvek.Update(dt) steps = (steps or 0) + 1; lastStep = dt end"}});
    // No step reader is set yet, so the scripts are handed a step of 0.
    MorvekLua::UpdateScripts();
    EXPECT_EQ(Eval("lastStep"), "0");
    MorvekLua::SetFrameTimeStepReader(SixtiethOfASecond);
    MorvekLua::UpdateScripts();
    // The fixture's TearDown does not clear the reader, so the test does it to keep the fixed step
    // from reaching later tests.
    MorvekLua::SetFrameTimeStepReader(nullptr);
    EXPECT_EQ(Eval("steps"), "2");
    EXPECT_EQ(Eval("math.abs(lastStep - 1/60) < 1e-6"), "true");
    EXPECT_EQ(mErrorFlag, 0);
    // Unlike the optional checkpoint notification, a missing morvek.Update counts as a script
    // error.
    ASSERT_TRUE(Run("morvek.Update = nil"));
    MorvekLua::UpdateScripts();
    EXPECT_EQ(mErrorFlag, 1);
    EXPECT_EQ(lua_gettop(L()), 0);
}

namespace {

// A sink that keeps state the way the engine's does: the last line and the
// lines written. Unserialised calls race on both (ThreadSanitizer sees it).
struct TraceRecord {
    std::string last;
    std::vector<std::string> lines;
};
TraceRecord gTrace;

// Drops a line equal to the one before it, so a test that counts lines must write distinct ones.
// It takes no lock of its own and relies on the caller to let one call in at a time.
void RecordTrace(int, const char* text)
{
    if (gTrace.last == text)
        return;
    gTrace.last = text;
    gTrace.lines.push_back(text);
}

} // namespace

// Uses no fixture and starts no host, so the test saves and restores the sink itself.
TEST(ScriptTrace, LinesFromAWorkerAndTheMainThreadReachTheSinkOneAtATime)
{
    gTrace = TraceRecord{};
    const MorvekLua::LogSink previous = MorvekLua::GetLogSink();
    MorvekLua::SetLogSink(RecordTrace);
    constexpr int kLines = 2000;
    auto write = [](const char* who) {
        // The writer's name and the number make all 4000 lines distinct, so RecordTrace never
        // drops one and the total must be exactly 2 × 2000.
        for (int i = 0; i < kLines; ++i)
            MorvekLua::Log(0, "%s line %d", who, i);
    };
    std::thread worker(write, "worker");
    write("main");
    // gTrace has no lock, so it may be read only after the worker has ended.
    worker.join();
    MorvekLua::SetLogSink(previous);
    ASSERT_EQ(gTrace.lines.size(), size_t(2 * kLines));
    size_t fromWorker = 0;
    // rfind with position 0 tests for a prefix, and each match adds 1. Text mixed from two lines
    // at its start would not be counted.
    for (const std::string& line : gTrace.lines)
        fromWorker += line.rfind("worker line ", 0) == 0;
    EXPECT_EQ(fromWorker, size_t(kLines));
    gTrace = TraceRecord{};
}
