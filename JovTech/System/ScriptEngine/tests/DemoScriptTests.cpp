// The demo tree's start-up scripts, as the build packs them.
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

#include <filesystem>

// Runs the packed scripts themselves instead of script texts supplied by the test.
class DemoScripts : public ScriptHostTest {
protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        // The pack must be in place before the host starts on it. The target path is relative, so
        // it depends on the working directory.
        std::filesystem::copy_file(std::filesystem::path(QO_DEMO_DIR) / "LevelPacks/gp_pc.lp", "LevelPacks/gp_pc.lp");
        StartHostOnGlobalPack();
    }
};

TEST_F(DemoScripts, StartUpPrintsFromInitAndRaisesNoScriptError)
{
    EXPECT_TRUE(TraceHas("init: script host started (Lua 5.1)"));
    EXPECT_FALSE(TraceHas("failed to load file 'init'"));
    EXPECT_FALSE(TraceHas("failed to load file 'containers'"));
    EXPECT_EQ(Eval("type(_Vector) .. type(_Matrix)"), "tabletable");
    EXPECT_EQ(mErrorFlag, 0);
}

TEST_F(DemoScripts, ContainersKeepTheirOrder)
{
    ASSERT_TRUE(Run("s = Stack.new(); s:push(1); s:push(2); q = Queue.new(); q:push('a'); q:push('b')"));
    // A pop from an empty container gives nil, and tostring is needed because joining nil to a
    // string raises an error.
    EXPECT_EQ(Eval("s:pop() .. s:pop() .. tostring(s:pop())"), "21nil");
    EXPECT_EQ(Eval("q:pop() .. q:pop() .. tostring(q:pop()) .. q:size()"), "abnil0");
}

TEST_F(DemoScripts, WorldUnloadAndFramesRaiseNoScriptError)
{
    // Plants an entry so that Reset has something to clear; next returns nil only for an empty
    // table.
    ASSERT_TRUE(Run("morvek.world.something = {}"));
    MorvekLua::UpdateScripts();
    MorvekLua::NotifyResetFromCheckpoint(0x00DD0001);
    MorvekLua::Reset();
    EXPECT_EQ(Eval("next(morvek.world)"), "nil");
    EXPECT_EQ(mErrorFlag, 0);
}

TEST_F(DemoScripts, AMissingScriptRunsTheFailureScriptAndStillDoesNotExist)
{
    ASSERT_TRUE(Run("r = exec('nosuchscript')"));
    // exec reports success because the failure script ran in place of the missing one, so its
    // result does not tell whether a script exists.
    EXPECT_EQ(Eval("r"), "true");
    EXPECT_FALSE(MorvekLua::ScriptExists("nosuchscript"));
    EXPECT_TRUE(MorvekLua::ScriptExists("morvek"));
    EXPECT_EQ(mErrorFlag, 0);
}
