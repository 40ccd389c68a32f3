// Module registration: functions with their documentation, constant
// containers, and what registration does with a module that is not there.
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

namespace {

// A minimal function in Lua's C calling form: it pushes its result and returns the number of
// results. The fixed 7 shows that a call reached it.
int ReturnsSeven(lua_State* L)
{
    lua_pushnumber(L, 7);
    return 1;
}

} // namespace

// Gives each test a running host and an empty module named testmod, added from C++ in the way the
// engine's own modules are.
class ModuleRegistration : public ScriptHostTest {
protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        StartHost({});
        // Added after the start because the module is a table in the host's Lua state.
        MorvekLua::AddModule("testmod", nullptr);
    }
};

TEST_F(ModuleRegistration, FunctionsAreDocumentedInTheModulesTable)
{
    // The text is stored under the function's name in the module's '?' table. A null text is
    // replaced by "Not documented", while an empty one is kept as it is.
    MorvekLua::AddFunctionInternal("testmod", "Seven", ReturnsSeven, "( ) = ( int ) 'Gives seven'");
    MorvekLua::AddFunctionInternal("testmod", "Quiet", ReturnsSeven, nullptr);
    MorvekLua::AddFunctionInternal("testmod", "Empty", ReturnsSeven, "");
    EXPECT_EQ(Eval("testmod.Seven()"), "7");
    EXPECT_EQ(Eval("testmod['?'].Seven"), "( ) = ( int ) 'Gives seven'");
    EXPECT_EQ(Eval("testmod['?'].Quiet"), "Not documented");
    EXPECT_EQ(Eval("testmod['?'].Empty"), "");
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(ModuleRegistration, StandardTablesAndGlobalsKeepNoDocumentation)
{
    // The function is added to a table that AddModule did not make here, so no '?' table appears
    // in it.
    MorvekLua::AddFunctionInternal("math", "seven", ReturnsSeven, "( ) = ( int ) 'Gives seven'");
    EXPECT_EQ(Eval("math.seven()"), "7");
    EXPECT_EQ(Eval("math['?']"), "nil");
    // A null module name puts the function among the globals.
    MorvekLua::AddFunctionInternal(nullptr, "GlobalSeven", ReturnsSeven, "( ) = ( int ) 'Gives seven'");
    EXPECT_EQ(Eval("GlobalSeven()"), "7");
    EXPECT_EQ(Eval("_G['?']"), "nil");
}

TEST_F(ModuleRegistration, AModuleMadeAgainLosesItsFunctions)
{
    MorvekLua::AddFunctionInternal("testmod", "Seven", ReturnsSeven, nullptr);
    // Adding a module under a name already in use starts over with a new table, so its functions
    // and their documentation are both gone.
    MorvekLua::AddModule("testmod", nullptr);
    EXPECT_EQ(Eval("testmod.Seven"), "nil");
    EXPECT_EQ(Eval("type(testmod['?'])"), "table");
    EXPECT_EQ(Eval("next(testmod['?'])"), "nil");
}

TEST_F(ModuleRegistration, ABaseModuleIndexesItself)
{
    MorvekLua::AddFunctionInternal("testmod", "Seven", ReturnsSeven, nullptr);
    MorvekLua::AddModule("derived", "testmod");
    // rawequal compares the tables without metamethods. A base that is its own __index can serve
    // as a metatable through which missing fields are looked up in the base.
    EXPECT_EQ(Eval("rawequal(testmod.__index, testmod)"), "true");
    EXPECT_EQ(Eval("type(derived['?'])"), "table");
    MorvekLua::AddModule("orphan", "nosuchbase");  // a missing base changes nothing else
    EXPECT_EQ(Eval("type(orphan['?'])"), "table");
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(ModuleRegistration, ConstantListsFillTheirContainerInOrderUpToTheNullName)
{
    // Two names may share a value, as Four and AlsoFour do. A null name ends the list: the 9
    // beside it is not added, and the entry after it is never reached.
    const MorvekLua::IntegerConstant list[] = {
        {1, "One", "kOne"}, {4, "Four", "kFour"}, {4, "AlsoFour", "kAlsoFour"}, {-2, "MinusTwo", "kMinusTwo"},
        {9, nullptr, nullptr}, {10, "AfterTheEnd", "kAfterTheEnd"},
    };
    MorvekLua::AddIntegerConstantList("testmod", "numbers", list);
    EXPECT_EQ(Eval("testmod.numbers.One"), "1");
    EXPECT_EQ(Eval("testmod.numbers.AlsoFour"), "4");
    EXPECT_EQ(Eval("testmod.numbers.MinusTwo"), "-2");
    EXPECT_EQ(Eval("testmod.numbers.AfterTheEnd"), "nil");

    // Only the name decides where the list ends, so this one stops at once although its last
    // string is set. The container is still created, and is empty.
    const MorvekLua::IntegerConstant empty[] = {{5, nullptr, "kNothing"}};
    MorvekLua::AddIntegerConstantList("testmod", "none", empty);
    EXPECT_EQ(Eval("type(testmod.none)"), "table");
    EXPECT_EQ(Eval("next(testmod.none)"), "nil");

    MorvekLua::AddConstantTable("testmod", "numbers", empty);  // a container made again starts empty
    EXPECT_EQ(Eval("testmod.numbers.One"), "nil");
}

TEST_F(ModuleRegistration, IntegerConstantsAreNumbersAndLargeOnesRoundToFloat)
{
    MorvekLua::AddConstantContainer("testmod", "c");
    // 16777217 is 2^24 + 1, the first whole number that a 32-bit float cannot hold, and 16777215
    // still fits exactly. For the larger one only the type is checked, so the test does not depend
    // on how it is rounded.
    MorvekLua::AddIntegerConstant("testmod", "c", "Big", 16777217);
    MorvekLua::AddIntegerConstant("testmod", "c", "Small", 16777215);
    EXPECT_EQ(Eval("type(testmod.c.Big)"), "number");
    EXPECT_EQ(Eval("testmod.c.Small == 16777215"), "true");
}

TEST_F(ModuleRegistration, CrcConstantsAreTheSameValuesAsStricrc32AndEnginePushes)
{
    MorvekLua::AddConstantContainer("testmod", "names");
    // The checksum is carried as light userdata, which Lua compares by its pointer value. Equal
    // names are therefore equal however they got into Lua, and a checksum cannot be mistaken for a
    // number.
    MorvekLua::AddCrc32Constant("testmod", "names", "Hit", NameCrc("MsgNotifyHit"));
    EXPECT_EQ(Eval("testmod.names.Hit == stricrc32('MsgNotifyHit')"), "true");
    EXPECT_EQ(Eval("testmod.names.Hit == stricrc32('MsgNotifyMiss')"), "false");
    EXPECT_EQ(Eval("type(testmod.names.Hit)"), "userdata");
    lua_getglobal(L(), "testmod");
    lua_getfield(L(), -1, "names");
    lua_getfield(L(), -1, "Hit");
    // The name is in lower case on purpose: NameCrc gives the same value for both spellings. The
    // pushed value and the module's constant are now the top two entries.
    lua_pushlightuserdata(L(), reinterpret_cast<void*>(uintptr_t(NameCrc("msgnotifyhit"))));
    EXPECT_TRUE(lua_rawequal(L(), -1, -2));
    uint32_t crc = 0;
    // Index -2 is the module's constant, so the value written to crc comes from what
    // AddCrc32Constant stored.
    EXPECT_TRUE(MorvekLua::ToNameCrc(L(), -2, &crc, nullptr));
    EXPECT_EQ(crc, NameCrc("MsgNotifyHit"));
    lua_settop(L(), 0);
}

TEST_F(ModuleRegistration, AddingToAMissingModuleOrContainerIsReportedAndChangesNothing)
{
    // Nothing is created on the way: a missing module or container is written to the trace and
    // stays missing. The stack check at the end covers these early exits, where a half-finished
    // lookup could leave values behind.
    MorvekLua::AddFunctionInternal("nosuchmodule", "Seven", ReturnsSeven, nullptr);
    MorvekLua::AddConstantContainer("nosuchmodule", "c");
    MorvekLua::AddIntegerConstant("testmod", "nosuchcontainer", "One", 1);
    MorvekLua::AddCrc32Constant("testmod", "nosuchcontainer", "One", 1);
    EXPECT_EQ(Eval("nosuchmodule"), "nil");
    EXPECT_EQ(Eval("testmod.nosuchcontainer"), "nil");
    EXPECT_TRUE(TraceHas("AddFunctionInternal: there is no script module 'nosuchmodule'"));
    EXPECT_TRUE(TraceHas("has no constant container 'nosuchcontainer'"));
    EXPECT_EQ(lua_gettop(L()), 0);
}
