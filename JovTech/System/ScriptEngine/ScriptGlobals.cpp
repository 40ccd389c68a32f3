// The host's global functions: print, luaerror, exec, ScriptExists,
// stricrc32, str2renid, the script clock and the state-machine callers.
//
// These run inside Lua calls, where an error unwinds by longjmp: they keep
// no C++ object with a destructor alive across a call that may raise.
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptClock.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#include <cstdio>

namespace MorvekLua::Globals {

namespace {

// Calls the function at 1 with copies of the arguments at 2..count, keeping
// resultCount results. On failure the top of the stack is the last argument.
void CallWithCopies(lua_State* L, int count, int resultCount)
{
    lua_settop(L, count);
    for (int i = 1; i <= count; ++i)
        lua_pushvalue(L, i);
    PCall(L, count - 1, resultCount);
}

} // namespace

int Print(lua_State* L)
{
    const int count = lua_gettop(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "tostring");
    const int tostring = count + 1;
    luaL_Buffer line;
    luaL_buffinit(L, &line);
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            luaL_addstring(&line, " \t ");
        lua_pushvalue(L, tostring);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (lua_isstring(L, -1)) {
            luaL_addvalue(&line);
        } else {
            lua_pop(L, 1);
            luaL_addstring(&line, "<unable to print>");
        }
    }
    luaL_pushresult(&line);
    Log(0, "%s", lua_tostring(L, -1));
    lua_settop(L, count);
    return 0;
}

int LuaError(lua_State*)
{
    return 0;
}

int Exec(lua_State* L)
{
    RunFileOnState(L, lua_tostring(L, 1));
    lua_pushboolean(L, 1);
    return 1;
}

int ScriptExists(lua_State* L)
{
    lua_pushboolean(L, MorvekLua::ScriptExists(lua_tostring(L, 1)));
    return 1;
}

int StriCrc32(lua_State* L)
{
    const uint32_t crc = NameCrc(luaL_checkstring(L, 1));
    lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<uintptr_t>(crc)));
    return 1;
}

int Str2RenID(lua_State* L)
{
    const char* text = luaL_checkstring(L, 1);
    int value = 0;
    if (std::sscanf(text, "%d", &value) != 1)
        value = 0;
    lua_pushrenid(L, static_cast<Morvek::RenID>(value));
    return 1;
}

int ClockStart(lua_State*)
{
    MorvekLua::ClockStart();
    return 0;
}

int ClockStop(lua_State* L)
{
    lua_pushnumber(L, static_cast<lua_Number>(MorvekLua::ClockStop()));
    return 1;
}

int OnSMUpdate(lua_State* L)
{
    CallWithCopies(L, 3, 0);
    return 0;
}

int OnSMMsg(lua_State* L)
{
    CallWithCopies(L, 3, 1);
    return 1;
}

int OnStateMsg(lua_State* L)
{
    CallWithCopies(L, 4, 1);
    return 1;
}

} // namespace MorvekLua::Globals
