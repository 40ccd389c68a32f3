// The tolua++ runtime with the UI's class events, on a bare Lua 5.1 state:
// classes A, B derived from A and the unrelated C; the events every class
// metatable carries, modules told from classes, and collectors of objects
// Lua owns.
#include "ui_runtime/luabind/ClassEvents.h"

#include <lualib.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The collector is a plain C function without access to the fixture, so it reports through
// globals. They outlive each test, hence the reset in the constructor.
int gCollected = 0;
void* gLastCollected = nullptr;

// Only counts and records the object without freeing it, because the tests hand over the address
// of a fixture member.
int CollectA(lua_State* L)
{
    ++gCollected;
    gLastCollected = tolua_tousertype(L, 1, nullptr);
    return 0;
}

class ToluaEventsTest : public testing::Test {
protected:
    ToluaEventsTest()
    {
        gCollected = 0;
        gLastCollected = nullptr;
        L = luaL_newstate();
        luaL_openlibs(L);
        Kivra::OpenToluaRuntime(L);
        tolua_module(L, nullptr, 0);
        tolua_beginmodule(L, nullptr);
        tolua_cclass(L, "A", "A", "", &CollectA);
        tolua_cclass(L, "B", "B", "A", nullptr);
        tolua_cclass(L, "C", "C", "", nullptr);
        // The last argument 1 declares that the module has variables, which gives it the metatable
        // that serves "answer" through its getter.
        tolua_module(L, "withvars", 1);
        tolua_beginmodule(L, "withvars");
        tolua_variable(L, "answer", [](lua_State* S) -> int { lua_pushnumber(S, 42); return 1; }, nullptr);
        // Closes "withvars"; the next call closes the global module, so each begin has its end.
        tolua_endmodule(L);
        tolua_endmodule(L);
    }
    // Closing the state runs collectors still pending, and the members they may point to are alive
    // until this body ends.
    ~ToluaEventsTest() override { lua_close(L); }

    void FullCollections(int n)
    {
        // In Lua 5.1 one cycle runs the __gc of a dead userdata and a later one releases its
        // memory, so the tests ask for two.
        for (int i = 0; i < n; ++i)
            lua_gc(L, LUA_GCCOLLECT, 0);
    }

    lua_State* L;
    // Only the addresses matter. They are not heap blocks, so none may reach the default
    // collector, which frees its object.
    int a = 0, b = 0, c = 0;
};

TEST_F(ToluaEventsTest, EveryClassMetatableCarriesTheTwelveClassEvents)
{
    lua_newtable(L);
    Kivra::InstallClassEvents(L);
    const int reference = lua_gettop(L);
    for (const char* type : {"A", "B", "C", "const A", "tolua_commonclass"}) {
        luaL_getmetatable(L, type);
        for (const char* event : Kivra::kClassEventNames) {
            lua_pushstring(L, event);
            // The raw read skips metatables, so an event that B merely inherits from A would not
            // count as its own.
            lua_rawget(L, -2);
            lua_pushstring(L, event);
            lua_rawget(L, reference);
            // Without this check two missing entries would both convert to a null function and
            // compare equal.
            EXPECT_TRUE(lua_iscfunction(L, -1));
            EXPECT_EQ(lua_tocfunction(L, -1), lua_tocfunction(L, -2)) << type << " " << event;
            lua_pop(L, 2);
        }
        lua_pop(L, 1);
    }
    EXPECT_STREQ(Kivra::kClassEventNames[0], "__index");
    EXPECT_STREQ(Kivra::kClassEventNames[11], "__tostring");
}

TEST_F(ToluaEventsTest, AModuleWithVariablesHasTheModuleMetatableAndAClassHasNot)
{
    lua_getglobal(L, "withvars");
    EXPECT_TRUE(Kivra::IsModuleMetatable(L));
    lua_pop(L, 1);
    lua_getglobal(L, "A");
    EXPECT_FALSE(Kivra::IsModuleMetatable(L));
    lua_pop(L, 1);
    // The getter supplies 42, while the raw read shows that the new field was stored in the module
    // table itself.
    ASSERT_EQ(luaL_dostring(L, "withvars.extra = 1 return withvars.answer, rawget(withvars, 'extra')"), 0);
    EXPECT_EQ(lua_tonumber(L, -2), 42);
    EXPECT_EQ(lua_tonumber(L, -1), 1);
}

TEST_F(ToluaEventsTest, AnOwnedObjectIsCollectedOnceAndLeavesTheGcTable)
{
    tolua_pushusertype_and_takeownership(L, &a, "A");
    // Taking ownership has already registered the address, so a second registration reports 0 and
    // adds nothing.
    EXPECT_EQ(tolua_register_gc(L, -1), 0);   // entered already
    lua_pop(L, 1);
    tolua_pushusertype(L, &c, "C");   // not owned
    lua_pop(L, 1);
    FullCollections(2);
    EXPECT_EQ(gCollected, 1);
    EXPECT_EQ(gLastCollected, &a);
    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_gc");
    // The ownership table is keyed by the object's address; a stale entry would make a later
    // object at that address look owned.
    lua_pushlightuserdata(L, &a);
    lua_rawget(L, -2);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 2);
    FullCollections(2);
    EXPECT_EQ(gCollected, 1);
}

TEST_F(ToluaEventsTest, AnOwnedObjectOfAClassWithoutACollectorIsFreed)
{
    // The block comes from malloc because the default collector releases it with free. Afterwards
    // the pointer serves only as a lookup key and is never dereferenced.
    void* block = std::malloc(16);
    tolua_pushusertype_and_takeownership(L, block, "C");
    lua_pop(L, 1);
    FullCollections(2);   // the default collector frees it (LeakSanitizer sees no leak)
    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_gc");
    lua_pushlightuserdata(L, block);
    lua_rawget(L, -2);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 2);
    EXPECT_EQ(gCollected, 0);
}

} // namespace
