// The additions to "debug" (the state dump, the one-frame profiler, the
// debug menu), the inert "tests" and the engine's "game", through the host,
// with the per-user folder pointed at a temporary folder of the test's own.
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

#include "JovTech/System/ScriptEngine/modules/DebugScriptModules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Both counters sit at file level because the callbacks that SetUp installs capture nothing and
// can reach no fixture member.
int gMenuUpdates = 0;
int gInputUpdates = 0;

// Fixture in which the host writes only below a directory made for the one test. SetUp points
// QEL_FOLDER_ROOT there before it starts the host, the helpers walk that tree to see what scripts
// wrote, and TearDown puts the variable back and deletes the tree.
class DebugModuleTest : public ScriptHostTest {
protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        // The old value is copied at once, since the pointer from getenv need not survive the
        // setenv below. mHadRoot tells a variable that was unset from one that was set to an empty
        // text, which TearDown has to restore differently.
        if (const char* old = std::getenv("QEL_FOLDER_ROOT"))
            mOldRoot = old, mHadRoot = true;
        std::string pattern = (fs::temp_directory_path() / "qo-debug-module-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so it needs the writable buffer, and
        // afterwards pattern holds the real path.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mRoot = pattern;
        setenv("QEL_FOLDER_ROOT", mRoot.c_str(), 1);
        // The counters outlive the fixture object, so a count left by an earlier test must not
        // leak into this one.
        gMenuUpdates = gInputUpdates = 0;
        MorvekLua::SetDebugScriptSource({[] { ++gMenuUpdates; }, [] { ++gInputUpdates; }});
        StartHost({});
    }
    void TearDown() override
    {
        // Empty slots replace the callbacks, so nothing installed here is still registered when
        // the next test starts its host.
        MorvekLua::SetDebugScriptSource({});
        ScriptHostTest::TearDown();
        if (mHadRoot)
            setenv("QEL_FOLDER_ROOT", mOldRoot.c_str(), 1);
        else
            unsetenv("QEL_FOLDER_ROOT");
        // Deleted last, once the host is down and the variable no longer names this directory.
        fs::remove_all(mRoot);
    }

    // Every file written anywhere under the temporary root, by file name.
    std::vector<fs::path> FilesNamed(const std::string& name) const
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(mRoot))
            if (entry.is_regular_file() && entry.path().filename() == name)
                found.push_back(entry.path());
        return found;
    }
    // Returns the text only when exactly one file has the name. Otherwise the result is a marker
    // such as "<0 files>" or "<2 files>", so a failed comparison shows what went wrong.
    std::string Contents(const std::string& name) const
    {
        const std::vector<fs::path> files = FilesNamed(name);
        if (files.size() != 1)
            return "<" + std::to_string(files.size()) + " files>";
        std::ifstream in(files[0]);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    size_t FileCount() const
    {
        size_t count = 0;
        // Directories do not count, so a folder created on the way to a refused file would not
        // disturb a check for zero.
        for (const auto& entry : fs::recursive_directory_iterator(mRoot))
            count += entry.is_regular_file() ? 1 : 0;
        return count;
    }

    std::string mRoot;
    std::string mOldRoot;
    bool mHadRoot = false;
};

// Counts matches that may overlap, since each search resumes one character after the last hit:
// "aa" is found twice in "aaa".
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(DebugModuleTest, TheDumpWritesEachTableOnceWithItsKeysFormatted)
{
    // One table covers the key kinds: string, number, boolean and a table as key. It also holds
    // itself as a value, which would send a dump without a record of visited tables round forever.
    ASSERT_TRUE(Run("loop = {name = 'x'} loop.self = loop loop[3] = 'three' loop[true] = 1 loop[loop] = 2 "
                    "debug.DumpLuaState('state.txt')"));
    const std::string dump = Contents("state.txt");
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(dump.rfind("_G = {\n", 0), 0u) << dump.substr(0, 200);
    EXPECT_EQ(Count(dump, "loop = {"), 1u);
    EXPECT_EQ(Count(dump, "self = {"), 0u) << "the table refers to itself: written once";
    // Keys that are not strings are formatted: the number 3 appears as 3.00000, and a boolean
    // carries its type in front.
    EXPECT_NE(dump.find("\n    3.00000: string\n"), std::string::npos);
    EXPECT_NE(dump.find("\n    bool: true: number\n"), std::string::npos);
    EXPECT_NE(dump.find("\n    name: string\n"), std::string::npos) << "a value is written as its type";
    EXPECT_EQ(dump.find("\n  _S = {"), std::string::npos) << "the bookkeeping table is not written";
    EXPECT_EQ(Eval("_S"), "nil");
    EXPECT_EQ(dump.substr(dump.size() - 2), "}\n");
}

TEST_F(DebugModuleTest, FileNamesThatLeaveThePerUserFolderWriteNothing)
{
    // The names cover steps to the parent, an absolute path, a backslash, a drive prefix, a folder
    // token in braces, one character too many, an empty name and values that are no file name at
    // all.
    for (const char* name : {"'../x'", "'a/../../x'", "'/tmp/qo-debug-escape'", "'\\\\x'", "'C:x'",
                             "'{kTemporaryFolderType}x'", "string.rep('n', 256)", "''", "nil", "{}"}) {
        SCOPED_TRACE(name);
        // Run has to succeed: a refused name is passed over and raises no script error.
        EXPECT_TRUE(Run(std::string("debug.DumpLuaState(") + name + ") debug.ProfileNextFrame(" + name + ")"));
        // Two frames are needed because a profile is written only in the second update after its
        // request. With fewer, a name wrongly accepted by ProfileNextFrame would go unnoticed.
        MorvekLua::UpdateScripts();
        MorvekLua::UpdateScripts();
        EXPECT_EQ(FileCount(), 0u);
    }
    // FileCount looks only below mRoot, so the absolute path needs a check of its own.
    EXPECT_FALSE(fs::exists("/tmp/qo-debug-escape"));
    ASSERT_TRUE(Run("debug.DumpLuaState(string.rep('n', 255))"));
    EXPECT_EQ(FileCount(), 1u) << "255 characters are allowed";
}

TEST_F(DebugModuleTest, AProfileArmsInTheNextFrameAndIsWrittenInTheOneAfter)
{
    ASSERT_TRUE(Run("function work() return 1 end morvek.Update = function() work() end"));
    ASSERT_TRUE(Run("debug.ProfileNextFrame('frame.txt')"));   // frame n
    MorvekLua::UpdateScripts();                                  // n+1: armed, then the update runs profiled
    EXPECT_TRUE(MorvekLua::ProfilerRecording());
    ASSERT_TRUE(Run("debug.ProfileNextFrame('second.txt') work()"));   // ignored while running
    MorvekLua::SendMsg("hello", 0, 0, 0.0f);
    EXPECT_TRUE(FilesNamed("frame.txt").empty()) << "nothing is written before the frame ends";
    MorvekLua::UpdateScripts();                                  // n+2: written, idle again
    EXPECT_FALSE(MorvekLua::ProfilerRecording());

    const std::string profile = Contents("frame.txt");
    // Indentation in the report shows depth: ROOT starts the text, the SendMsg zone is indented by
    // two spaces and work by four, one level further down.
    EXPECT_EQ(profile.rfind("ROOT (0) ", 0), 0u) << profile;
    EXPECT_NE(profile.find("\n    work "), std::string::npos) << "a call nested in the update:\n" << profile;
    EXPECT_NE(profile.find("\n  SendMsg MorvekLua.cpp("), std::string::npos) << "the sender's zone:\n" << profile;
    EXPECT_TRUE(FilesNamed("second.txt").empty());

    // Idle again: a later request runs from the start, appending to its file.
    ASSERT_TRUE(Run("debug.ProfileNextFrame('frame.txt')"));
    // The first update arms the run and the second writes it. Finding two ROOT lines proves that
    // the earlier report was kept.
    MorvekLua::UpdateScripts();
    MorvekLua::UpdateScripts();
    EXPECT_EQ(Count(Contents("frame.txt"), "ROOT (0)"), 2u);
}

TEST_F(DebugModuleTest, ZonesOutsideARunOnlyGiveBackTheirLine)
{
    // With no run requested, beginning a zone hands back the line it was given, here 42, and the
    // matching end must neither fail nor start a recording.
    EXPECT_EQ(MorvekLua::ProfilerBeginZone("zone", "file", 42), 42);
    MorvekLua::ProfilerEndZone();
    EXPECT_FALSE(MorvekLua::ProfilerRecording());
}

TEST_F(DebugModuleTest, TheSmallFunctionsDoWhatTheyShould)
{
    EXPECT_EQ(Eval("tests.Enabled() == nil"), "true");
    // select('#', ...) counts the returned values, which tells a function that returns nothing
    // from one that returns an explicit nil. The comparison above is true for both.
    for (const char* call : {"Enabled()", "Succeed()", "Failed()", "Error('x')", "Warn('x')", "Log('x')"})
        EXPECT_EQ(Eval(std::string("select('#', tests.") + call + ")"), "0") << call;
    EXPECT_EQ(Eval("type(game)"), "table");
    EXPECT_EQ(Eval("type(debug.traceback)"), "function") << "the standard library stays";
    // Failed assertions and breaks return to the script. If one raised an error, the rest of the
    // chunk would be skipped and Run would report failure.
    ASSERT_TRUE(Run("debug.Assert(false, 'msg') debug.Assert(nil) debug.Assert(true) debug.Break() debug.JovBreak()"));
    ASSERT_TRUE(Run("debug.UpdateDebugMenu()"));
    EXPECT_EQ(gMenuUpdates, 1);
    EXPECT_EQ(gInputUpdates, 1);
    MorvekLua::SetDebugScriptSource({});
    EXPECT_TRUE(Run("debug.UpdateDebugMenu()")) << "open slots do nothing";
}

TEST_F(DebugModuleTest, BadArgumentsNeverCrash)
{
    // unpack(args, 1, 3) passes three arguments whatever the set holds, padding with nil, so the
    // empty set becomes three nils. pcall keeps the loops going after an error, and the messages
    // are joined so that a failure prints them all.
    ASSERT_TRUE(Run(R"(
        local big = string.rep('x', 10000)
        local sets = { {}, {nil, nil}, {big, big}, {{}, {}}, {true}, {0/0}, {1e30, -1e30}, {-1} }
        bad = {}
        for _, f in ipairs({debug.DumpLuaState, debug.ProfileNextFrame, debug.Break, debug.JovBreak, debug.Assert,
                            debug.UpdateDebugMenu, tests.Enabled, tests.Succeed, tests.Failed, tests.Error,
                            tests.Warn, tests.Log}) do
            for _, args in ipairs(sets) do
                local ok, err = pcall(f, unpack(args, 1, 3))
                if not ok then table.insert(bad, tostring(err)) end
            end
        end
        bad = table.concat(bad, '\n')
    )"));
    EXPECT_EQ(Eval("bad"), "");
    // Two more frames take a profile that one of the calls may have requested through arming and
    // writing.
    MorvekLua::UpdateScripts();
    MorvekLua::UpdateScripts();
}

} // namespace
