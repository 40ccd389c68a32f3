// Compiling script source files into chunks the same build loads.
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

#include <fstream>
#include <iterator>

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

class CompileFile : public ScriptHostTest {
protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        StartHost({});
        WriteFile("src/fails.lua", "local a = 1\nlocal b = 2\nerror('boom at three')\n");
        WriteFile("src/adds.lua", "local t = {...}\nreturn 40 + 2\n");
    }

    // Loads the chunk file and runs it; the status of the run, its message or result on the stack.
    int LoadAndRun(const std::string& path)
    {
        const std::string bytes = ReadAll(path);
        if (luaL_loadbuffer(L(), bytes.data(), bytes.size(), "=compiled") != 0)
            return -1;
        return lua_pcall(L(), 0, 1, 0);
    }
};

TEST_F(CompileFile, WritesAStrippedChunkThatLoadsAndRuns)
{
    ASSERT_TRUE(MorvekLua::CompileFile(L(), "src/adds.lua", "out/adds.luac"));
    EXPECT_EQ(lua_gettop(L()), 0);
    EXPECT_EQ(ReadAll("out/adds.luac").substr(0, 4), "\x1bLua");
    ASSERT_EQ(LoadAndRun("out/adds.luac"), 0);
    EXPECT_EQ(lua_tonumber(L(), -1), 42);
    lua_settop(L(), 0);

    ASSERT_TRUE(MorvekLua::CompileFile(L(), "src/fails.lua", "out/fails.luac"));
    ASSERT_EQ(LoadAndRun("out/fails.luac"), LUA_ERRRUN);
    const std::string message = lua_tostring(L(), -1);
    EXPECT_NE(message.find("boom at three"), std::string::npos);
    EXPECT_EQ(message.find(":3:"), std::string::npos) << message;
    lua_settop(L(), 0);
}

TEST_F(CompileFile, KeepingDebugInformationNamesTheFailingLine)
{
    MorvekLua::SetKeepScriptDebugInfo(true);
    ASSERT_TRUE(MorvekLua::CompileFile(L(), "src/fails.lua", "out/fails.luac"));
    const size_t withDebug = ReadAll("out/fails.luac").size();
    ASSERT_EQ(LoadAndRun("out/fails.luac"), LUA_ERRRUN);
    EXPECT_NE(std::string(lua_tostring(L(), -1)).find("fails.lua:3: boom at three"), std::string::npos)
        << lua_tostring(L(), -1);
    lua_settop(L(), 0);

    MorvekLua::SetKeepScriptDebugInfo(false);
    ASSERT_TRUE(MorvekLua::CompileFile(L(), "src/fails.lua", "out/stripped.luac"));
    EXPECT_LT(ReadAll("out/stripped.luac").size(), withDebug);
}

TEST_F(CompileFile, ASourceThatDoesNotCompileLeavesItsMessage)
{
    WriteFile("src/broken.lua", "local = 3\n");
    EXPECT_FALSE(MorvekLua::CompileFile(L(), "src/broken.lua", "out/broken.luac"));
    ASSERT_EQ(lua_gettop(L()), 1);
    EXPECT_NE(std::string(lua_tostring(L(), -1)).find("broken.lua:1:"), std::string::npos);
    lua_settop(L(), 0);
    EXPECT_FALSE(std::filesystem::exists("out/broken.luac"));

    EXPECT_FALSE(MorvekLua::CompileFile(L(), "src/missing.lua", "out/missing.luac"));
    EXPECT_EQ(lua_gettop(L()), 1);
    lua_settop(L(), 0);
}

TEST_F(CompileFile, AnOutputThatCannotBeOpenedIsAFailure)
{
    WriteFile("blocker", "a file where a folder should be");
    EXPECT_FALSE(MorvekLua::CompileFile(L(), "src/adds.lua", "blocker/adds.luac"));
    EXPECT_EQ(lua_gettop(L()), 0);
}
