// Script module "tweaks": render tweaks.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
//
// Every tweak is a table tweaks[name] = {type, index, min, max, inc, wrap}
// whose metatable is the global "_Tweak", which answers t:Get() and t:Set(v).
// The methods find the tweak from the table itself, through a weak table in
// the registry keyed by the tweak tables the registrar made: its fields are
// for the script side to read, and overwriting them ("index" included)
// redirects nothing.
#include "JovTech/System/ScriptEngine/modules/TweaksScriptModule.h"

#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace MorvekLua {

namespace {

std::span<const TweakRecord> gTweaks;   // under the script-state lock
constexpr const char* kTweakIndexKey = "tweaks.index";

// The record of the tweak table at the index, or null for any other value.
const TweakRecord* RecordOf(lua_State* L, int index)
{
    if (!lua_istable(L, index))
        return nullptr;
    lua_getfield(L, LUA_REGISTRYINDEX, kTweakIndexKey);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return nullptr;
    }
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    const lua_Number position = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0;
    lua_pop(L, 2);
    if (!(position >= 1 && position <= lua_Number(gTweaks.size())))
        return nullptr;
    return &gTweaks[size_t(position) - 1];
}

int TweakGet(lua_State* L)
{
    const TweakRecord* tweak = RecordOf(L, 1);
    void* address = tweak != nullptr && tweak->address != nullptr ? tweak->address() : nullptr;
    if (address == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    switch (tweak->type) {
    case 'b': lua_pushboolean(L, *static_cast<const uint8_t*>(address) != 0); return 1;
    case 'f': lua_pushnumber(L, *static_cast<const float*>(address)); return 1;
    case 'i': lua_pushinteger(L, *static_cast<const int32_t*>(address)); return 1;
    case 'v': PushVectorUserdata(L, static_cast<const float*>(address)); return 1;
    default: lua_pushnil(L); return 1;
    }
}

// A lenient integer: not a number reads 0, and a value outside 32 bits
// stops at the nearer end instead of wrapping.
int32_t LenientInt32(lua_State* L, int index)
{
    const double value = lua_isnumber(L, index) ? double(lua_tonumber(L, index)) : 0.0;
    if (std::isnan(value))
        return 0;
    if (value <= double(INT32_MIN))
        return INT32_MIN;
    if (value >= double(INT32_MAX))
        return INT32_MAX;
    return int32_t(value);
}

int TweakSet(lua_State* L)
{
    const TweakRecord* tweak = RecordOf(L, 1);
    if (tweak == nullptr)
        return 0;
    if (void* address = tweak->address != nullptr ? tweak->address() : nullptr) {
        switch (tweak->type) {
        case 'b': *static_cast<uint8_t*>(address) = lua_toboolean(L, 2) ? 1 : 0; break;
        case 'f': *static_cast<float*>(address) = float(lua_tonumber(L, 2)); break;
        case 'i': *static_cast<int32_t*>(address) = LenientInt32(L, 2); break;
        default: break;   // vectors are read only
        }
    }
    if (tweak->notify != nullptr)
        tweak->notify();
    return 0;
}

const char* TypeDocumentation(char type)
{
    switch (type) {
    case 'f': return "Number Field";
    case 'i': return "Integer Field";
    case 'b': return "true/false Field";
    case 'v': return "Vec4() Field";
    default: return nullptr;
    }
}

void AddTweak(lua_State* L, int module, int indexTable, const TweakRecord& tweak, int position)
{
    const char type[2] = {tweak.type, '\0'};
    lua_createtable(L, 0, 6);
    lua_pushstring(L, type);
    lua_setfield(L, -2, "type");
    lua_pushinteger(L, position);
    lua_setfield(L, -2, "index");
    lua_pushnumber(L, tweak.min);
    lua_setfield(L, -2, "min");
    lua_pushnumber(L, tweak.max);
    lua_setfield(L, -2, "max");
    lua_pushnumber(L, tweak.inc);
    lua_setfield(L, -2, "inc");
    lua_pushboolean(L, tweak.wrap);
    lua_setfield(L, -2, "wrap");
    lua_getglobal(L, "_Tweak");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_pushinteger(L, position);
    lua_rawset(L, indexTable);
    lua_setfield(L, module, tweak.name);

    lua_getfield(L, module, "?");
    if (lua_istable(L, -1)) {
        const char* text = TypeDocumentation(tweak.type);
        lua_pushstring(L, text != nullptr ? text : type);
        lua_setfield(L, -2, tweak.name);
    }
    lua_pop(L, 1);
}

void AddTweaks()
{
    StateLock lock("RegisterTweaksScriptModule");
    lua_State* L = GetState();
    if (L == nullptr)
        return;
    const int top = lua_gettop(L);
    lua_getglobal(L, "tweaks");
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return;
    }
    const int module = lua_gettop(L);

    lua_newtable(L);
    lua_pushcfunction(L, TweakGet);
    lua_setfield(L, -2, "Get");
    lua_pushcfunction(L, TweakSet);
    lua_setfield(L, -2, "Set");
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    lua_setglobal(L, "_Tweak");

    // Weak keys: a tweak table a script drops from "tweaks" may go.
    lua_newtable(L);
    const int indexTable = lua_gettop(L);
    lua_createtable(L, 0, 1);
    lua_pushstring(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, indexTable);
    lua_pushvalue(L, indexTable);
    lua_setfield(L, LUA_REGISTRYINDEX, kTweakIndexKey);

    int position = 1;
    for (const TweakRecord& tweak : gTweaks)
        if (tweak.name != nullptr)
            AddTweak(L, module, indexTable, tweak, position++);
        else
            ++position;
    lua_settop(L, top);
}

} // namespace

void SetTweakRecords(std::span<const TweakRecord> tweaks)
{
    StateLock lock("SetTweakRecords");
    gTweaks = tweaks;
}

} // namespace MorvekLua

void RegisterTweaksScriptModule()
{
    MorvekLua::AddModule("tweaks", nullptr);
    MorvekLua::AddTweaks();
    MorvekLua::RunFileIfPresent("tweaks");
}
