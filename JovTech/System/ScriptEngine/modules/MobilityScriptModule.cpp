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

// Reads movement requests from scripts, hands them to a table of callbacks and pushes the answers
// back as booleans. The table is the only state: it is read in place at each call and has no lock,
// so it must not be replaced while another thread runs one of these functions. An empty slot gives
// false, or nothing for the functions without a result. The registrar creates the module, binds
// the functions one by one and then runs the module script.
MobilityScriptSource gMobilitySource;

// A position argument: a "_Vector", or a table of three numbers {x, y, z}
// (scripts have no vector constructor of their own); anything else raises.
void ReadPosition(lua_State* L, int index, float out[4])
{
    // A table is tested for being a "_Vector" first, so that a vector is not read as a plain {x,
    // y, z} list. Values that are not tables go to LuaVectorConvert as well.
    if (!lua_istable(L, index) || IsLuaVector(L, index)) {
        LuaVectorConvert(out, L, index);
        return;
    }
    // Keys 1 to 3 fill out[0] to out[2]: {10, 0, 5} becomes 10, 0, 5, 0. Named fields do not
    // count, so {x=10, y=0, z=5} raises an error at key 1.
    for (int i = 0; i < 3; ++i) {
        lua_rawgeti(L, index, i + 1);
        // Numeric strings pass this test as well; luaL_argerror does not return, so no half-read
        // position gets out.
        if (!lua_isnumber(L, -1))
            luaL_argerror(L, index, "vector or {x, y, z} expected for the position.");
        out[i] = float(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    // Fills the fourth component that a converted vector has room for; the request itself takes
    // three floats.
    out[3] = 0.0f;
}

// Request flags: an optional integer, converted without checking (0 when not a number).
uint32_t OptionalFlags(lua_State* L, int index)
{
    return lua_isnumber(L, index) ? uint32_t(MorvekLua::ToLuaInteger(L, index)) : 0u;
}

// mobility.RequestPathToPosition(ren, position, speed [, flags]): true when
// the entity's mover took the request, false when it has none.
int RequestPathToPosition(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    float position[4];
    ReadPosition(L, 2, position);
    const float speed = float(luaL_checknumber(L, 3));
    const uint32_t flags = OptionalFlags(L, 4);
    // The arguments are read before the slot is tested, so a wrong position or speed raises an
    // error even when no source is installed.
    const bool taken = gMobilitySource.requestPathToPosition && gMobilitySource.requestPathToPosition(ren, position, speed, flags);
    lua_pushboolean(L, taken);
    return 1;
}

int RequestMoveToTarget(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const Morvek::RenID target = ToRenID(L, 2);
    const float speed = float(luaL_checknumber(L, 3));
    const uint32_t flags = OptionalFlags(L, 4);
    // False covers an empty slot as well as a refused request. The handles are passed on untested,
    // which leaves the decision about them to the callback.
    lua_pushboolean(L, gMobilitySource.requestMoveToTarget && gMobilitySource.requestMoveToTarget(ren, target, speed, flags));
    return 1;
}

int RequestOrbitTarget(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const Morvek::RenID target = ToRenID(L, 2);
    // Any type is accepted: nil and false mean anticlockwise, and 0 is true in Lua. Leaving the
    // direction out moves the speed into this slot, so (ren, target, 5) raises an error for
    // argument 4.
    const bool clockwise = lua_toboolean(L, 3) != 0;
    const float speed = float(luaL_checknumber(L, 4));
    const uint32_t flags = OptionalFlags(L, 5);
    lua_pushboolean(L, gMobilitySource.requestOrbitTarget &&
                           gMobilitySource.requestOrbitTarget(ren, target, clockwise, speed, flags));
    return 1;
}

int RequestFaceTarget(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const Morvek::RenID target = ToRenID(L, 2);
    // The callback's answer is dropped; the script gets no result.
    if (gMobilitySource.requestFaceTarget)
        gMobilitySource.requestFaceTarget(ren, target);
    return 0;
}

int CancelRequest(lua_State* L)
{
    if (gMobilitySource.cancelRequest)
        gMobilitySource.cancelRequest(ToRenID(L, 1));
    return 0;
}

int IsStuck(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    // False also stands for an entity without a mover or an empty slot, not only for a mover that
    // is free.
    lua_pushboolean(L, gMobilitySource.isStuck && gMobilitySource.isStuck(ren));
    return 1;
}

int EnableGravity(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    // A missing second argument reads as false and switches gravity off, while 0 is true in Lua
    // and switches it on.
    if (gMobilitySource.enableGravity)
        gMobilitySource.enableGravity(ren, lua_toboolean(L, 2) != 0);
    return 0;
}

int CreateComponent(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    lua_pushboolean(L, gMobilitySource.createComponent && gMobilitySource.createComponent(ren));
    return 1;
}

int DebugDraw(lua_State* L)
{
    if (gMobilitySource.debugDraw)
        gMobilitySource.debugDraw(ToRenID(L, 1));
    return 0;
}

} // namespace

// Replaces the whole table, so a slot left unset in the new source becomes empty. The struct is
// copied and may be a temporary of the caller.
void SetMobilityScriptSource(const MobilityScriptSource& source) { gMobilitySource = source; }

} // namespace MorvekLua

void RegisterMobilityScriptModule()
{
    using namespace MorvekLua;
    // The module comes first, since the functions below are added to it by name.
    AddModule("mobility", nullptr);
    AddFunctionInternal("mobility", "IsStuck", IsStuck, "( ren ) = ( bool ) 'The mover's sensor finds it stuck'");
    AddFunctionInternal("mobility", "EnableGravity", EnableGravity, "( ren, bEnable ) = nil 'Lets gravity act on the mover'");
    AddFunctionInternal("mobility", "CancelRequest", CancelRequest, "( ren ) = nil 'Stops the mover's request'");
    AddFunctionInternal("mobility", "RequestMoveToTarget", RequestMoveToTarget,
                        "( ren, target, speed, [flags] ) = ( bool ) 'Moves to within 4 of a target'");
    AddFunctionInternal("mobility", "RequestPathToPosition", RequestPathToPosition,
                        "( ren, vPosition, speed, [flags] ) = ( bool ) 'Follows a path over the navigation graph "
                        "to a position'");
    AddFunctionInternal("mobility", "RequestOrbitTarget", RequestOrbitTarget,
                        "( ren, target, bClockwise, speed, [flags] ) = ( bool ) 'Circles a target'");
    AddFunctionInternal("mobility", "RequestFaceTarget", RequestFaceTarget, "( ren, target ) = nil 'Turns to face a target'");
    AddFunctionInternal("mobility", "CreateComponent", CreateComponent,
                        "( ren ) = ( bool ) 'Gives a Ren a mover (and a game component)'");
    AddFunctionInternal("mobility", "DebugDraw", DebugDraw, "( ren ) = nil 'Draws the mover's state'");
    // Comes after the bindings, so the module script can already use or wrap the native functions.
    RunFileIfPresent("mobility");
}
