// Script module "mobility": movement requests for characters with a mobility component.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/modules/MobilityScriptModule.h"

#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>
#include <lua.h>

namespace MorvekLua {

namespace {

MobilityScriptSource gMobilitySource;

// A position argument: a "_Vector", or a table of three numbers {x, y, z}
// (scripts have no vector constructor of their own); anything else raises.
void ReadPosition(lua_State* L, int index, float out[4])
{
    if (!lua_istable(L, index) || IsLuaVector(L, index)) {
        LuaVectorConvert(out, L, index);
        return;
    }
    for (int i = 0; i < 3; ++i) {
        lua_rawgeti(L, index, i + 1);
        if (!lua_isnumber(L, -1))
            luaL_argerror(L, index, "vector or {x, y, z} expected for the position.");
        out[i] = float(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    out[3] = 0.0f;
}

// mobility.RequestPathToPosition(ren, position, speed [, flags]): true when
// the entity's mover took the request, false when it has none.
int RequestPathToPosition(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    float position[4];
    ReadPosition(L, 2, position);
    const float speed = float(luaL_checknumber(L, 3));
    const uint32_t flags = lua_isnoneornil(L, 4) ? 0u : uint32_t(luaL_checkinteger(L, 4));
    const bool taken = gMobilitySource.requestPathToPosition && gMobilitySource.requestPathToPosition(ren, position, speed, flags);
    lua_pushboolean(L, taken);
    return 1;
}

} // namespace

void SetMobilityScriptSource(const MobilityScriptSource& source) { gMobilitySource = source; }

} // namespace MorvekLua

void RegisterMobilityScriptModule()
{
    MorvekLua::AddModule("mobility", nullptr);
    MorvekLua::AddFunctionInternal("mobility", "RequestPathToPosition", MorvekLua::RequestPathToPosition,
                                   "Asks an entity's mover to follow a path over the navigation graph to a position "
                                   "at a speed, with optional request flags: true when it has a mobility component.");
    MorvekLua::RunFileIfPresent("mobility");
}
