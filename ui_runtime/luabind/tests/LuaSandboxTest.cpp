// What a presentation script gets of io, os and the loaders with the full
// library set: reading, clocks and the standard streams; nothing that runs
// programs, writes, removes or renames files, changes the locale or loads
// code from files or precompiled chunks.
#include "ui_runtime/luabind/LuaLibraries.h"
#include "ui_runtime/luabind/LuaState.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Each test builds its own Lua state and a scratch folder holding one readable file, then
// evaluates short scripts through Run and compares the text that comes back. Scripts find the
// folder through the global named folder. Failures come back as texts too, so a refused call and
// an ordinary answer are checked in the same way.
class LuaSandboxTest : public testing::Test {
protected:
    LuaSandboxTest()
    {
        // The process id keeps test processes that run side by side apart. Tests within one
        // process share the name, so each must clear the folder on its way out.
        folder = std::filesystem::temp_directory_path() / ("lua-sandbox-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a script can open the file.
        std::ofstream(folder / "existing.txt") << "first line\n";
        const std::string root = folder.string();
        lua_pushstring(state.GetInterpreter(), root.c_str());
        lua_setglobal(state.GetInterpreter(), "folder");
    }
    ~LuaSandboxTest() override { std::filesystem::remove_all(folder); }

    // The chunk's first result as a text ("error: ..." when it fails).
    std::string Run(const std::string& text)
    {
        Kivra::CLuaFunction* chunk = state.Parse("sandbox", text.c_str(), 0);
        if (!chunk)
            return std::string("load error: ") + state.GetLoadError();
        std::string result;
        const int count = chunk->Call({});
        if (count < 0) {
            result = std::string("error: ") + chunk->GetErrorText();
        } else {
            // The results lie on top of the stack, so -count is the first of them. lua_isstring
            // also accepts numbers, which is why a returned 7 reads as "7"; a boolean or nil gives
            // an empty text, so scripts wrap those in tostring.
            result = count > 0 && lua_isstring(state.GetInterpreter(), -count) ? lua_tostring(state.GetInterpreter(), -count) : "";
            state.Pop(count);
        }
        // The error text belongs to the function, so it has to be copied into result before this.
        Kivra::PoolDelete(chunk);
        return result;
    }

    Kivra::CLuaState state{nullptr, 0x1F};
    std::filesystem::path folder;
};

TEST_F(LuaSandboxTest, FunctionsThatReachBeyondReadingAreGone)
{
    // Only the last name of each path may be missing: if os or io itself were nil, indexing it
    // would raise and Run would return an "error: ..." text instead of "nil".
    for (const char* name : {"os.execute", "os.exit", "os.remove", "os.rename", "os.tmpname", "io.popen", "io.tmpfile",
                             "dofile", "loadfile", "loadlib", "require", "package", "debug"}) {
        EXPECT_EQ(Run(std::string("return type(") + name + ")"), "nil") << name;
    }
}

TEST_F(LuaSandboxTest, FilesOpenForReadingOnlyAndNothingIsCreated)
{
    struct Case {
        const char* script;
        const char* expected;
    } const cases[] = {
        {"local f, e = io.open(folder .. '/made.txt', 'w') return tostring(f) .. ' ' .. e", "nil "},
        {"local f = io.open(folder .. '/made.txt', 'a+') return tostring(f)", "nil"},
        {"local f = io.open(folder .. '/made.txt', 'r') return tostring(f)", "nil"},   // missing: the ordinary failure
        {"local ok, e = pcall(io.output, folder .. '/made.txt') return tostring(ok)", "false"},
        {"local f = io.open(folder .. '/existing.txt', 'r') local l = f:read('*l') f:close() return l", "first line"},
        {"local f = io.open(folder .. '/existing.txt') local l = f:read('*l') f:close() return l", "first line"},
        {"local f = io.open(folder .. '/existing.txt', 'rb') local l = f:read('*a') f:close() return l", "first line\n"},
        {"for l in io.lines(folder .. '/existing.txt') do return l end", "first line"},
        {"return tostring(io.output() == io.stdout)", "true"},
    };
    for (const Case& each : cases) {
        const std::string result = Run(each.script);
        // Only the beginning is compared, so "nil " accepts whatever message follows the failed
        // open.
        EXPECT_EQ(result.substr(0, std::string(each.expected).size()), each.expected) << each.script << " gave " << result;
    }
    // Checked after the whole table, so it covers the 'w' and 'a+' modes and io.output together.
    EXPECT_FALSE(std::filesystem::exists(folder / "made.txt"));
}

TEST_F(LuaSandboxTest, TheLocaleAnswersQueriesAndStaysAsItIs)
{
    // Copied into a string because a later setlocale call may overwrite the buffer behind the
    // returned pointer.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // Naming a locale is refused even if it is already in force, as "C" is when a C++ program
    // starts.
    EXPECT_EQ(Run("return tostring(os.setlocale('C'))"), "nil");
    EXPECT_EQ(Run("return tostring(os.setlocale('', 'numeric'))"), "nil");
    EXPECT_EQ(Run("return os.setlocale()"), before);
    // A nil locale with a category is still a query, so it must match what the C library reports
    // for that category.
    EXPECT_EQ(Run("return os.setlocale(nil, 'numeric')"), std::setlocale(LC_NUMERIC, nullptr));
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

TEST_F(LuaSandboxTest, ClocksDatesTheEnvironmentAndTheStandardStreamsStay)
{
    EXPECT_EQ(Run("return type(os.clock()) .. type(os.time()) .. type(os.date('%Y')) .. type(os.difftime(2, 1))"),
              "numbernumberstringnumber");
    EXPECT_EQ(Run("return type(os.getenv('PATH'))"), "string");
    EXPECT_EQ(Run("return tostring(io.write(''))"), "true");
}

TEST_F(LuaSandboxTest, LoadersTakeSourceTextButNoPrecompiledChunk)
{
    EXPECT_EQ(Run("return loadstring('return 7')()"), "7");
    // load calls the reader until it returns nil: parts[1] and parts[2] join to "return 8", and
    // parts[3] is nil and ends the text.
    EXPECT_EQ(Run("local parts = {'return ', '8'} local i = 0 "
                  "return load(function() i = i + 1 return parts[i] end)()"),
              "8");
    // The refusal is returned as nil plus a message, not raised, so the script can go on and join
    // both into one text.
    EXPECT_EQ(Run("local f, e = loadstring(string.dump(function() end)) return tostring(f) .. ': ' .. e"),
              "nil: precompiled chunks are not accepted");
    // The done flag makes the reader hand over the dump once and then nil, so the refusal is
    // tested for chunks that arrive in pieces as well.
    EXPECT_EQ(Run("local d = string.dump(function() end) local done "
                  "local f, e = load(function() if done then return nil end done = true return d end) return e"),
              "precompiled chunks are not accepted");
}

TEST(LuaSandboxGc, AZeroThresholdCollectsAtOnce)
{
    Kivra::CLuaState state(nullptr, 0x01);
    lua_State* L = state.GetInterpreter();
    luaL_dostring(L, "garbage = {} for i = 1, 1000 do garbage[i] = {} end garbage = nil");
    // The count is in kilobytes; a thousand dropped tables are large enough to show in it despite
    // the rounding.
    const int before = lua_gc(L, LUA_GCCOUNT, 0);
    lua_setgcthreshold(L, 0);
    EXPECT_LT(lua_gc(L, LUA_GCCOUNT, 0), before);
}

} // namespace
