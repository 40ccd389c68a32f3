// Script module "ren": finding, creating and destroying entities and their attributes.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
//
// No function raises for a bad entity: a dead handle gives each function's
// failure value. Entities cross as light userdata; path keys too.
#include "JovTech/System/ScriptEngine/modules/RenScriptModule.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace MorvekLua {

namespace {

using Morvek::RenID;

std::mutex gRenSourceLock;
RenScriptSource gRenSource;

RenScriptSource RenSource()
{
    std::lock_guard<std::mutex> hold(gRenSourceLock);
    return gRenSource;
}

void PushPathKey(lua_State* L, uint32_t key)
{
    lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<uintptr_t>(key)));
}

// The state of a live entity; false for a dead handle or without a source.
bool RenLiveState(lua_State* L, int index, RenID* ren, RenScriptState* state)
{
    *ren = ToRenID(L, index);
    const RenScriptSource source = RenSource();
    return *ren != 0 && source.state != nullptr && source.state(*ren, state);
}

// A name read leniently: a string or a number, else null.
const char* RenNameArg(lua_State* L, int index)
{
    return lua_isstring(L, index) ? lua_tostring(L, index) : nullptr;
}

int RenPushFound(lua_State* L, RenID (*find)(const char*, uint32_t))
{
    const char* name = RenNameArg(L, 1);
    const uint32_t folder = ToPathKey(L, 2);
    lua_pushrenid(L, name != nullptr && name[0] != '\0' && find != nullptr ? find(name, folder) : 0);
    return 1;
}

int RenExist(lua_State* L)
{
    return RenPushFound(L, RenSource().exist);
}

int RenFindByName(lua_State* L)
{
    const char* name = RenNameArg(L, 1);
    lua_pushrenid(L, name != nullptr ? FindRenByName(L, name, ToPathKey(L, 2)) : 0);
    return 1;
}

int RenFindByCRC(lua_State* L)
{
    const uint32_t crc = ToPathKey(L, 1);
    const RenScriptSource source = RenSource();
    lua_pushrenid(L, crc != 0 && source.findByCrc != nullptr ? source.findByCrc(crc, ToPathKey(L, 2)) : 0);
    return 1;
}

int RenFindSilent(lua_State* L)
{
    return RenPushFound(L, RenSource().findSilent);
}

int RenGetPath(lua_State* L)
{
    RenID ren;
    RenScriptState state;
    PushPathKey(L, RenLiveState(L, 1, &ren, &state) ? state.folder : 0);
    return 1;
}

int RenPathInside(lua_State* L)
{
    RenID ren;
    RenScriptState state;
    PushPathKey(L, RenLiveState(L, 1, &ren, &state) ? state.ownPath : 0);
    return 1;
}

int RenCreate(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const RenScriptSource source = RenSource();
    lua_pushrenid(L, source.create != nullptr ? source.create(name) : 0);
    return 1;
}

int RenGetAllRens(lua_State* L)
{
    const RenScriptSource source = RenSource();
    std::vector<RenID> rens(256);
    if (source.liveRens != nullptr) {
        const int count = source.liveRens(rens.data(), int(rens.size()));
        if (count > int(rens.size())) {
            rens.resize(size_t(count));
            rens.resize(size_t(std::max(0, std::min(count, source.liveRens(rens.data(), count)))));
        } else {
            rens.resize(size_t(std::max(0, count)));
        }
    } else {
        rens.clear();
    }
    lua_createtable(L, int(rens.size()), 0);
    for (size_t i = 0; i < rens.size(); ++i) {
        lua_pushrenid(L, rens[i]);
        lua_rawseti(L, -2, int(i + 1));
    }
    return 1;
}

// Folders below a path are not walked here: a call without a path (the root)
// gives nil, as it always has.
int RenGetAllInPath(lua_State* L)
{
    if (ToPathKey(L, 1) == 0) {
        Log(0, "ren.GetAllInPath: Called with root path, returning nothing!");
        return 0;
    }
    RenID ren;
    RenScriptState state;
    const uint32_t path = ToPathKey(L, 1);
    lua_newtable(L);
    const int table = lua_gettop(L);
    const RenScriptSource source = RenSource();
    if (source.liveRens == nullptr || source.state == nullptr)
        return 1;
    std::vector<RenID> rens(size_t(std::max(0, source.liveRens(nullptr, 0))));
    rens.resize(size_t(std::max(0, std::min(int(rens.size()), source.liveRens(rens.data(), int(rens.size()))))));
    int next = 1;
    for (RenID id : rens) {
        ren = id;
        if (source.state(ren, &state) && state.folder == path) {
            lua_pushrenid(L, ren);
            lua_rawseti(L, table, next++);
        }
    }
    return 1;
}

int RenDestroy(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const RenScriptSource source = RenSource();
    if (ren != 0 && source.destroy != nullptr)
        source.destroy(ren);
    return 0;
}

int RenGetName(lua_State* L)
{
    lua_pushstring(L, "");
    return 1;
}

int RenIsValid(lua_State* L)
{
    RenID ren;
    RenScriptState state;
    lua_pushboolean(L, RenLiveState(L, 1, &ren, &state));
    return 1;
}

int RenRemoveFromWorld(lua_State* L)
{
    RenID ren;
    RenScriptState state;
    const bool live = RenLiveState(L, 1, &ren, &state);
    const RenScriptSource source = RenSource();
    if (live && source.setInWorld != nullptr)
        source.setInWorld(ren, false);
    else if (!live)
        Log(0, "ren.RemoveFromWorld: invalid ren id %d", int(ren & 0x7FFFFFFF));
    lua_pushboolean(L, live);
    return 1;
}

int RenAddToWorld(lua_State* L)
{
    RenID ren;
    RenScriptState state;
    const RenScriptSource source = RenSource();
    if (RenLiveState(L, 1, &ren, &state) && source.setInWorld != nullptr)
        source.setInWorld(ren, true);
    return 0;
}

int RenPushFlag(lua_State* L, uint32_t flag)
{
    RenID ren;
    RenScriptState state;
    lua_pushboolean(L, RenLiveState(L, 1, &ren, &state) && (state.flags & flag) != 0);
    return 1;
}

int RenIsInWorld(lua_State* L)
{
    return RenPushFlag(L, 0x8);
}

int RenIsVisible(lua_State* L)
{
    return RenPushFlag(L, 0x2);
}

// Always true; nil or false as the second argument shows the entity.
int RenMakeInvisible(lua_State* L)
{
    RenID ren;
    RenScriptState state;
    const RenScriptSource source = RenSource();
    if (RenLiveState(L, 1, &ren, &state) && source.setVisible != nullptr)
        source.setVisible(ren, !lua_toboolean(L, 2));
    lua_pushboolean(L, 1);
    return 1;
}

// The flag is read as an integer: a boolean reads as 0 and resumes.
int RenSetSuspended(lua_State* L)
{
    RenID ren;
    RenScriptState state;
    const RenScriptSource source = RenSource();
    const bool suspend = ToLuaInt32(L, 2) != 0;
    if (RenLiveState(L, 1, &ren, &state) && source.setSuspended != nullptr)
        source.setSuspended(ren, suspend);
    return 0;
}

int RenIsSuspended(lua_State* L)
{
    RenID ren;
    RenScriptState state;
    if (!RenLiveState(L, 1, &ren, &state))
        return 0;
    lua_pushboolean(L, (state.flags & 0x40) != 0);
    return 1;
}

int RenSetAlphaFade(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const float alpha = float(luaL_checknumber(L, 2));
    const bool attached = lua_toboolean(L, 3) != 0;
    const RenScriptSource source = RenSource();
    if (ren != 0 && source.setAlphaFade != nullptr)
        source.setAlphaFade(ren, alpha, attached);
    return 0;
}

const FunctionRecord kRenFunctions[] = {
    {"Exist", RenExist, "(name [, path]) the first entity of that name, or nil"},
    {"Find", RenFindByName, "(name [, path]) the one entity of that name; nil when none or several"},
    {"FindByCRC", RenFindByCRC, "(crc [, path]) the first entity in table order with that name CRC"},
    {"FindSilent", RenFindSilent, "(name [, path]) the one entity of that name, or nil"},
    {"GetPath", RenGetPath, "(ren) the key of the entity's folder"},
    {"PathInside", RenPathInside, "(ren) the key of the entity's own path"},
    {"Create", RenCreate, "(name) a new entity at the origin"},
    {"GetAllRens", RenGetAllRens, "() every live entity, in table order"},
    {"GetAllInPath", RenGetAllInPath, "(path) the entities lying in the folder; nil for the root"},
    {"Destroy", RenDestroy, "(ren) destroys the entity; spawned AI are left to their spawner"},
    {"GetName", RenGetName, "(ren) the empty string: entities keep only the CRC of their name"},
    {"IsValid", RenIsValid, "(ren) whether the handle names a live entity"},
    {"RemoveFromWorld", RenRemoveFromWorld, "(ren) takes the entity out of the world; false for a dead one"},
    {"AddToWorld", RenAddToWorld, "(ren) puts the entity back into the world"},
    {"IsInWorld", RenIsInWorld, "(ren) whether the entity is in the world"},
    {"MakeInvisible", RenMakeInvisible, "(ren, invisible) hides or shows the entity and its attachments; true"},
    {"IsVisible", RenIsVisible, "(ren) whether the entity is visible"},
    {"SetSuspended", RenSetSuspended, "(ren, flag) suspends the entity for a non-zero number, else resumes it"},
    {"IsSuspended", RenIsSuspended, "(ren) whether the entity is suspended; nothing for a dead one"},
    {"SetAlphaFade", RenSetAlphaFade, "(ren, alpha, attached) fades the entity"},
};

} // namespace

void SetRenScriptSource(const RenScriptSource& source)
{
    std::lock_guard<std::mutex> hold(gRenSourceLock);
    gRenSource = source;
}

uint32_t ToPathKey(lua_State* L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TLIGHTUSERDATA:
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(lua_touserdata(L, index)));
    case LUA_TNUMBER: {
        // In double: UINT32_MAX as the script's float rounds up to 2^32.
        const double d = double(lua_tonumber(L, index));
        return d >= 0.0 && d < 4294967296.0 ? static_cast<uint32_t>(d) : 0;
    }
    case LUA_TSTRING:
        return NameCrc(lua_tostring(L, index));
    default:
        return 0;
    }
}

} // namespace MorvekLua

void RegisterRenScriptModule()
{
    MorvekLua::AddModule("ren", nullptr);
    MorvekLua::AddFunctions("ren", MorvekLua::kRenFunctions);
    MorvekLua::RunFileIfPresent("ren");
}
