/*
 * Opens the standard Lua libraries a state asks for, one protected call after another, and narrows
 * base, io and os on the way. Their openers first let Lua install its own functions, then delete
 * the fields scripts must not have or put closures in their place. A wrapped io or os function
 * keeps the replaced one as upvalue 1 and forwards the calls it accepts. Text loading runs through
 * one helper, which looks at the first byte before Lua reads the chunk.
 */
#include "ui_runtime/luabind/LuaLibraries.h"

#include <lauxlib.h>
#include <lualib.h>

#include <cstring>
#include <initializer_list>

namespace Kivra {

namespace {

constexpr const char* kBinaryRefused = "precompiled chunks are not accepted";

// io.open(name [, mode]) for the read modes only.
int SandboxOpen(lua_State* L)
{
    const char* mode = luaL_optstring(L, 2, "r");
    if (std::strcmp(mode, "r") != 0 && std::strcmp(mode, "rb") != 0) {
        lua_pushnil(L);
        lua_pushfstring(L, "%s: files open for reading only", luaL_checkstring(L, 1));
        return 2;
    }
    // Pads a missing mode with nil, which io.open reads as its default "r", and drops further
    // arguments. The original function then goes below them, where lua_call expects it.
    lua_settop(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// io.output([file]): a file name would open a file for writing.
int SandboxOutput(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TSTRING)
        return luaL_error(L, "io.output: files open for reading only");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// os.setlocale answers a query (no locale given) and changes nothing.
int SandboxSetLocale(lua_State* L)
{
    if (!lua_isnoneornil(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    // The nil pushed as the locale makes os.setlocale report the current one and leave it as it
    // is; the category follows only when the script gave one.
    const bool hasCategory = !lua_isnoneornil(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushnil(L);
    if (hasCategory)
        lua_pushvalue(L, 2);
    lua_call(L, hasCategory ? 2 : 1, 1);
    return 1;
}

// The text as a chunk, or nil and the message; precompiled chunks are refused before they load.
int SandboxLoadText(lua_State* L, const char* text, size_t length, const char* name)
{
    // Lua 5.1 picks its binary loader by the first byte alone, so this test has to come before
    // luaL_loadbuffer.
    if (IsBinaryChunk(text, length)) {
        lua_pushnil(L);
        lua_pushstring(L, kBinaryRefused);
        return 2;
    }
    if (luaL_loadbuffer(L, text, length, name) == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int SandboxLoadString(lua_State* L)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    return SandboxLoadText(L, text, length, luaL_optstring(L, 2, text));
}

// load(function [, name]): the pieces gathered first, so a precompiled chunk is seen before it loads.
int SandboxLoad(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* name = luaL_optstring(L, 2, "=(load)");
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    // Calls the reader until it returns nil or an empty string. luaL_addvalue takes each piece off
    // the top of the stack; the pieces "ret", "urn 1" and nil load as "return 1".
    for (;;) {
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        if (!lua_isstring(L, -1))
            return luaL_error(L, "reader function must return a string");
        if (lua_objlen(L, -1) == 0) {
            lua_pop(L, 1);
            break;
        }
        luaL_addvalue(&buffer);
    }
    luaL_pushresult(&buffer);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    return SandboxLoadText(L, text, length, name);
}

// table[name] = fn with the old table[name] as its upvalue.
void WrapField(lua_State* L, const char* table, const char* name, lua_CFunction fn)
{
    lua_getglobal(L, table);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    // One copy of the name stays as the key for lua_rawset, the other is used up by lua_rawget,
    // which leaves the old function on top to become the upvalue.
    lua_pushstring(L, name);
    lua_pushstring(L, name);
    lua_rawget(L, -3);
    lua_pushcclosure(L, fn, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void RemoveFields(lua_State* L, const char* table, std::initializer_list<const char*> names)
{
    lua_getglobal(L, table);
    if (lua_istable(L, -1)) {
        for (const char* name : names) {
            lua_pushstring(L, name);
            lua_pushnil(L);
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 1);
}

int OpenSandboxedBase(lua_State* L)
{
    lua_pushcfunction(L, &luaopen_base);
    lua_call(L, 0, 0);
    // Scripts come with their presentation: no code from other files, no precompiled chunks.
    lua_pushnil(L);
    lua_setglobal(L, "dofile");
    lua_pushnil(L);
    lua_setglobal(L, "loadfile");
    lua_pushcfunction(L, &SandboxLoadString);
    lua_setglobal(L, "loadstring");
    lua_pushcfunction(L, &SandboxLoad);
    lua_setglobal(L, "load");
    return 0;
}

int OpenSandboxedIoOs(lua_State* L)
{
    // luaopen_io replaces its own function environment, so it needs a call of its own. Removing
    // and wrapping come after both openers, which would otherwise put the full functions back.
    lua_pushcfunction(L, &luaopen_io);
    lua_call(L, 0, 0);
    lua_pushcfunction(L, &luaopen_os);
    lua_call(L, 0, 0);
    RemoveFields(L, "os", {"execute", "exit", "remove", "rename", "tmpname"});
    RemoveFields(L, "io", {"popen", "tmpfile"});
    WrapField(L, "io", "open", &SandboxOpen);
    WrapField(L, "io", "output", &SandboxOutput);
    WrapField(L, "os", "setlocale", &SandboxSetLocale);
    return 0;
}

} // namespace

bool IsBinaryChunk(const char* text, size_t length)
{
    return text && length > 0 && text[0] == LUA_SIGNATURE[0];
}

bool OpenLuaLibraries(lua_State* L, uint32_t libraries)
{
    static constexpr struct {
        uint32_t bit;
        lua_CFunction open;
    } kLibraries[] = {
        {0x01, &OpenSandboxedBase}, {0x02, &luaopen_table}, {0x04, &luaopen_string},
        {0x08, &luaopen_math},      {0x10, &OpenSandboxedIoOs}, {0x20, &luaopen_debug},
    };
    // A failed opener leaves its message on the stack, hence the pop; libraries opened before it
    // stay open. The set 0x1F opens the first five entries and leaves debug out.
    for (const auto& library : kLibraries) {
        if ((libraries & library.bit) && lua_cpcall(L, library.open, nullptr) != 0) {
            lua_pop(L, 1);
            return false;
        }
    }
    return true;
}

} // namespace Kivra
