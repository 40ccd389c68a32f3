// The runtime on a bare state without class events: numbers are the game's
// floats, the array size of luaL_setn reads back, and objects of classes A,
// B (derived from A) and the unrelated C are pushed, checked and read.
#include "tolua++.h"

#include <lualib.h>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh state with the classes registered, so no userdata or base set carries
// over from another test.
class ToluaBareState : public testing::Test {
protected:
    ToluaBareState()
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        tolua_open(L);
        tolua_module(L, nullptr, 0);
        tolua_beginmodule(L, nullptr);
        // A comes before B because B's base set copies A's as it stands. The empty base string
        // means no base, and the null collector leaves no cleanup function in the metatables.
        tolua_cclass(L, "A", "A", "", nullptr);
        tolua_cclass(L, "B", "B", "A", nullptr);
        tolua_cclass(L, "C", "C", "", nullptr);
        tolua_endmodule(L);
    }
    ~ToluaBareState() override { lua_close(L); }

    lua_State* L;
    // Only the addresses of these are used, as three distinct object pointers.
    int a = 0, b = 0, c = 0;
};

TEST_F(ToluaBareState, NumbersAreSinglePrecision)
{
    // 16777217 is 2 to the 24th plus 1, which a float cannot hold; it rounds to 16777216.
    lua_pushnumber(L, 16777217.0f);
    EXPECT_EQ(tolua_tonumber(L, -1, 0), 16777216.0f);
    EXPECT_EQ(sizeof(lua_Number), 4u);
    EXPECT_EQ(tolua_tonumber(L, 5, 7.5f), 7.5f);   // missing: the default
}

TEST_F(ToluaBareState, TableGetnReadsTheSizeSetByLuaLSetn)
{
    lua_newtable(L);
    // The table stays empty, so the 9 can only come from the recorded size.
    luaL_setn(L, -1, 9);
    lua_setglobal(L, "t");
    ASSERT_EQ(luaL_dostring(L, "return table.getn(t)"), 0) << lua_tostring(L, -1);
    EXPECT_EQ(lua_tonumber(L, -1), 9);
}

TEST_F(ToluaBareState, TypeChecksFollowTheBaseClasses)
{
    struct Case {
        void* object;
        const char* pushedAs;
        const char* checkedAs;
        bool passes;
    } const cases[] = {
        {&b, "B", "A", true},  {&b, "B", "B", true},       {&c, "C", "A", false},
        {&a, "A", "B", false}, {&a, "A", "const A", true}, {&b, "B", "const A", true},
    };
    for (const Case& each : cases) {
        tolua_pushusertype(L, each.object, each.pushedAs);
        tolua_Error err{};
        EXPECT_EQ(tolua_isusertype(L, -1, each.checkedAs, 0, &err) != 0, each.passes)
            << each.pushedAs << " checked as " << each.checkedAs;
        if (!each.passes) {
            EXPECT_STREQ(err.type, each.checkedAs);
        }
        // Reading does no class check: the pointer comes back even where the check failed.
        EXPECT_EQ(tolua_tousertype(L, -1, nullptr), each.object);
        lua_pop(L, 1);
    }
    lua_pushnil(L);
    tolua_Error err{};
    EXPECT_TRUE(tolua_isusertype(L, -1, "A", 0, &err));
    // The nil is present, so the result is null rather than the default &a.
    EXPECT_EQ(tolua_tousertype(L, -1, &a), nullptr);
    lua_pushnumber(L, 3);
    EXPECT_FALSE(tolua_isusertype(L, -1, "A", 0, &err));
    // The index was given as -1 but is reported as 2, its absolute position.
    EXPECT_EQ(err.index, lua_gettop(L));
    lua_settop(L, 0);
    EXPECT_FALSE(tolua_isusertype(L, 1, "A", 0, &err));   // missing and not optional
    EXPECT_TRUE(tolua_isusertype(L, 1, "A", 1, &err));
}

TEST_F(ToluaBareState, OnePointerIsOneUserdataTakingTheFinerClass)
{
    tolua_pushusertype(L, &b, "A");
    // No second userdata appears; the existing one changes its metatable from A to B.
    tolua_pushusertype(L, &b, "B");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    EXPECT_STREQ(tolua_typename(L, -1), "B");
    tolua_pushusertype(L, &b, "A");   // back to the base: stays B
    EXPECT_STREQ(tolua_typename(L, -1), "B");
    tolua_pushusertype(L, nullptr, "A");
    EXPECT_TRUE(lua_isnil(L, -1));
    tolua_release(L, &b);
    tolua_pushusertype(L, &b, "A");   // a new userdata after the release
    // Slot 1 still holds the first userdata, so this compares two live userdata for the same
    // pointer.
    EXPECT_FALSE(lua_rawequal(L, -1, 1));
    EXPECT_STREQ(tolua_typename(L, -1), "A");
    lua_settop(L, 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ToluaBareState, ArgumentErrorsNameTheProvidedAndExpectedTypes)
{
    lua_pushcfunction(L, [](lua_State* S) -> int {
        tolua_Error err{};
        if (!tolua_isusertype(S, 1, "A", 0, &err))
            tolua_error(S, "#ferror in function 'f'.", &err);
        return 0;
    });
    lua_setglobal(L, "f");
    ASSERT_NE(luaL_dostring(L, "f(12)"), 0);
    // Raised with the caller's position in front.
    EXPECT_STREQ(lua_tostring(L, -1), "[string \"f(12)\"]:1: error in function 'f'.\n     argument #1 is 'number'; 'A' expected.\n");
}

TEST_F(ToluaBareState, ModulesAndClassesTakeFunctionsConstantsAndVariables)
{
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "m", 1);
    tolua_beginmodule(L, "m");
    tolua_constant(L, "K", 4);
    tolua_variable(L, "v", [](lua_State*) -> int { return 0; }, nullptr);
    tolua_endmodule(L);
    // Opens the class table that tolua_cclass stored in the globals, so f becomes reachable as
    // A.f.
    tolua_beginmodule(L, "A");
    tolua_function(L, "f", [](lua_State* S) -> int { lua_pushnumber(S, 5); return 1; });
    tolua_endmodule(L);
    tolua_endmodule(L);
    // Each begin was matched by an end, so the stack is empty and the four results land at 1 to 4.
    // rawget looks into the getter table directly, as no events are set that would call the
    // getter.
    ASSERT_EQ(luaL_dostring(L, "return m.K, rawget(m, '.get').v ~= nil, A.f(), getmetatable(m) ~= nil"), 0);
    EXPECT_EQ(lua_tonumber(L, 1), 4);
    EXPECT_TRUE(lua_toboolean(L, 2));
    EXPECT_EQ(lua_tonumber(L, 3), 5);
    EXPECT_TRUE(lua_toboolean(L, 4));
}

} // namespace
