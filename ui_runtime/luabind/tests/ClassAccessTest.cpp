// Reads and writes of bound objects' fields through the class events:
// methods and members first, the custom-property functions of each class
// up the chain next, the object's peer table for what no class takes, and
// the texts of objects.
#include "ui_runtime/luabind/ClassEvents.h"
#include "ui_runtime/luabind/LuaState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gTaken;

// Derived's reads: "custom" and "ownmethod" by the custom property; anything else is nil.
int DerivedGet(lua_State* L)
{
    const char* key = lua_tostring(L, 2);
    if (key && (std::strcmp(key, "custom") == 0 || std::strcmp(key, "ownmethod") == 0))
        lua_pushstring(L, "from derived custom");
    else
        lua_pushnil(L);
    return 1;
}

int BaseGet(lua_State* L)
{
    const char* key = lua_tostring(L, 2);
    if (key && std::strcmp(key, "basecustom") == 0)
        lua_pushstring(L, "from base custom");
    else
        lua_pushnil(L);
    return 1;
}

// Derived's writes: takes "taken" (answers true); answers 1, not true, for the rest.
int DerivedSet(lua_State* L)
{
    const char* key = lua_tostring(L, 2);
    gTaken.push_back(std::string("derived:") + (key ? key : "?"));
    if (key && std::strcmp(key, "taken") == 0)
        lua_pushboolean(L, 1);
    else
        lua_pushnumber(L, 1);
    return 1;
}

int BaseMethod(lua_State* L)
{
    lua_pushstring(L, "method");
    return 1;
}

int PresentationToString(lua_State* L)
{
    lua_pushstring(L, "not this");
    return 1;
}

class ClassAccessTest : public testing::Test {
protected:
    ClassAccessTest()
    {
        gTaken.clear();
        lua_State* L = state.GetInterpreter();
        tolua_module(L, nullptr, 0);
        tolua_beginmodule(L, nullptr);
        tolua_cclass(L, "Base", "Base", "", nullptr);
        tolua_beginmodule(L, "Base");
        tolua_function(L, "method", &BaseMethod);
        tolua_function(L, "get_customproperty", &BaseGet);
        tolua_endmodule(L);
        tolua_cclass(L, "Derived", "Derived", "Base", nullptr);
        tolua_beginmodule(L, "Derived");
        tolua_function(L, "ownmethod", &BaseMethod);
        tolua_function(L, "get_customproperty", &DerivedGet);
        tolua_function(L, "set_customproperty", &DerivedSet);
        tolua_endmodule(L);
        tolua_cclass(L, "CPresentation", "CPresentation", "", nullptr);
        tolua_beginmodule(L, "CPresentation");
        tolua_function(L, "tostring", &PresentationToString);
        tolua_endmodule(L);
        tolua_endmodule(L);
        state.PushUserType(&object, "Derived");
        lua_setglobal(L, "object");
    }

    std::string Run(const char* text)
    {
        lua_State* L = state.GetInterpreter();
        if (luaL_dostring(L, text) != 0) {
            std::string error = std::string("error: ") + lua_tostring(L, -1);
            lua_pop(L, 1);
            return error;
        }
        std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : lua_typename(L, lua_type(L, -1));
        lua_settop(L, state.GetTracebackIndex());
        return result;
    }

    Kivra::CLuaState state{nullptr, 0x0F};
    int object = 0;
};

TEST_F(ClassAccessTest, ReadsFindMethodsFirstThenTheCustomPropertiesUpTheChain)
{
    struct Case {
        const char* script;
        const char* expected;
    } const cases[] = {
        {"return object:ownmethod()", "method"},               // before Derived's custom property
        {"return object:method()", "method"},                  // Base's, Derived's custom property gave nil
        {"return object.custom", "from derived custom"},
        {"return object.basecustom", "from base custom"},      // Derived's gave nil: on to Base
        {"return type(object.nothing)", "nil"},
        {"return type(object[3])", "nil"},
    };
    for (const Case& each : cases)
        EXPECT_EQ(Run(each.script), each.expected) << each.script;
}

TEST_F(ClassAccessTest, WritesNoClassTakesLandInThePeerAndAreReadFirst)
{
    EXPECT_EQ(Run("object.taken = 5 return type(object.taken)"), "nil");   // taken by the class, not kept
    EXPECT_EQ(Run("object.custom = 'peer value' return object.custom"), "peer value");
    EXPECT_EQ(Run("object[7] = 'seven' return object[7]"), "seven");   // no ".seti": no class is asked
    EXPECT_EQ(gTaken, (std::vector<std::string>{"derived:taken", "derived:custom"}));
    lua_State* L = state.GetInterpreter();
    lua_getglobal(L, "object");
    tolua_getpeer(L, -1);
    ASSERT_TRUE(lua_istable(L, -1));
    lua_getfield(L, -1, "custom");
    EXPECT_STREQ(lua_tostring(L, -1), "peer value");
    lua_settop(L, state.GetTracebackIndex());
}

TEST_F(ClassAccessTest, APeerGoesWithItsCollectedObject)
{
    int other = 0;
    lua_State* L = state.GetInterpreter();
    state.PushUserType(&other, "Derived");
    lua_setglobal(L, "other");
    EXPECT_EQ(Run("other.note = 'kept' return other.note"), "kept");
    const auto peerCount = [L] {
        tolua_pushpeers(L);
        int n = 0;
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            ++n;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return n;
    };
    EXPECT_EQ(peerCount(), 1);
    Run("other = nil");
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(peerCount(), 0);
}

TEST_F(ClassAccessTest, TheTextOfThePresentationIsItsClassName)
{
    int presentation = 0;
    state.PushUserType(&presentation, "CPresentation");
    lua_setglobal(state.GetInterpreter(), "Presentation");
    EXPECT_EQ(Run("return tostring(Presentation)"), "CPresentation");
    EXPECT_EQ(Run("return tostring(object)"), "Derived");   // no "tostring" method: the class name
}

TEST_F(ClassAccessTest, OperatorsAndCallsWithoutAFunctionRaiseTheRuntimesTexts)
{
    EXPECT_NE(Run("return object + 1").find("Attempt to perform operation on an invalid operand"), std::string::npos);
    EXPECT_NE(Run("return Base()").find("Attempt to call a non-callable object."), std::string::npos);
}

} // namespace
