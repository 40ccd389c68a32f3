// Script module "animation": physical behaviours, chores, blocks and bones.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/modules/AnimationScriptModule.h"

#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <lauxlib.h>

namespace MorvekLua {
namespace {

AnimationScriptSource gSource;

struct ParamsTable {
    const char* metatable;
    ScriptBlockParams::Kind kind;
    const char* fields[4];
};

// In the order a table's metatable is matched.
constexpr ParamsTable kParamsTables[] = {
    {"_AngleParams", ScriptBlockParams::kAngle, {"angle"}},
    {"_SpeedParams", ScriptBlockParams::kSpeed, {"speed"}},
    {"_SpeedTurnAngleParams", ScriptBlockParams::kSpeedTurnAngle, {"speed", "turnAngle", "targetDirX", "targetDirZ"}},
    {"_SmoothLocomoteParams", ScriptBlockParams::kSmoothLocomote, {"speed", "curvature"}},
    {"_LungeParams", ScriptBlockParams::kLunge, {"angle", "distance"}},
    {"_StrafeParams", ScriptBlockParams::kStrafe, {"speed", "relativeTravelDirection"}},
};

// animation.StartBlock(ren, chore [, block [, params [, flag]]]): true and the
// handle's word when the block started, false and 0 when it did not, nothing
// when the entity cannot play the chore.
int StartBlock(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    uint32_t chore = 0;
    if (!ToNameCrc(L, 2, &chore, nullptr))
        return luaL_argerror(L, 2, "string or int expected for chore name or id.");
    uint32_t block = 0;
    const bool hasBlock = !lua_isnoneornil(L, 3) && ToNameCrc(L, 3, &block, nullptr);
    ScriptBlockParams params;
    const bool hasParams = ToBlockParams(L, 4, &params);
    const bool flag = lua_isboolean(L, 5) && lua_toboolean(L, 5);
    int32_t word = 0;
    const int result = gSource.startBlock ? gSource.startBlock(ren, chore, hasBlock ? &block : nullptr,
                                                               hasParams ? &params : nullptr, flag, &word)
                                          : -1;
    if (result < 0)
        return 0;
    lua_pushboolean(L, result > 0);
    lua_pushnumber(L, result > 0 ? lua_Number(word) : 0);
    return 2;
}

// animation.StartBehavior(ren, name [, driving]): whether the physical
// behaviour started (driving the pose unless driving is false); nothing when
// the entity has no animation.
int StartBehavior(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    uint32_t name = 0;
    if (!ToNameCrc(L, 2, &name, nullptr))
        return luaL_argerror(L, 2, "string or int expected for behavior name or id.");
    const bool driving = !lua_isboolean(L, 3) || lua_toboolean(L, 3);
    const int result = gSource.startBehavior ? gSource.startBehavior(ren, name, driving) : -1;
    if (result < 0)
        return 0;
    lua_pushboolean(L, result > 0);
    return 1;
}

// The detection thresholds a script leaves out keep the detector's defaults.
constexpr lua_Number kDefaultHeight = 0.04f, kDefaultSpeed = 0.04f, kDefaultDistance = 0.005f;

// animation.DetectBlockFootplants(ren, chore, block [, height, speed, distance])
int DetectBlockFootplants(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const uint32_t chore = NameCrc(luaL_checkstring(L, 2));
    const uint32_t block = NameCrc(luaL_checkstring(L, 3));
    const float height = float(luaL_optnumber(L, 4, kDefaultHeight));
    const float speed = float(luaL_optnumber(L, 5, kDefaultSpeed));
    const float distance = float(luaL_optnumber(L, 6, kDefaultDistance));
    if (gSource.detectBlockFootplants)
        gSource.detectBlockFootplants(ren, chore, block, height, speed, distance);
    return 0;
}

// animation.DetectAnimFootplants(ren, animation [, height, speed, distance])
int DetectAnimFootplants(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const uint32_t animation = NameCrc(luaL_checkstring(L, 2));
    const float height = float(luaL_optnumber(L, 3, kDefaultHeight));
    const float speed = float(luaL_optnumber(L, 4, kDefaultSpeed));
    const float distance = float(luaL_optnumber(L, 5, kDefaultDistance));
    if (gSource.detectAnimFootplants)
        gSource.detectAnimFootplants(ren, animation, height, speed, distance);
    return 0;
}

} // namespace

bool ToBlockParams(lua_State* L, int index, ScriptBlockParams* out)
{
    *out = {};
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    if (!lua_istable(L, index) || !lua_getmetatable(L, index))
        return false;
    const int metatable = lua_gettop(L);
    bool found = false;
    for (const ParamsTable& table : kParamsTables) {
        lua_getglobal(L, table.metatable);
        found = lua_rawequal(L, -1, metatable) != 0;
        lua_pop(L, 1);
        if (!found)
            continue;
        out->kind = table.kind;
        for (const char* field : table.fields) {
            if (field == nullptr)
                break;
            lua_getfield(L, index, field);
            out->values[out->count++] = float(lua_tonumber(L, -1));   // a missing field reads 0
            lua_pop(L, 1);
        }
        break;
    }
    lua_pop(L, 1);
    return found;
}

void SetAnimationScriptSource(const AnimationScriptSource& source) { gSource = source; }

} // namespace MorvekLua

void RegisterAnimationScriptModule()
{
    MorvekLua::AddModule("animation", nullptr);
    MorvekLua::AddFunctionInternal("animation", "StartBlock", MorvekLua::StartBlock,
                                   "Plays a chore's block on an entity: true and the playback id, false and 0 when "
                                   "nothing started, nothing when the entity has no such chore.");
    MorvekLua::AddFunctionInternal("animation", "StartBehavior", MorvekLua::StartBehavior,
                                   "Hands an entity's body to a physical behaviour by name: whether it started; "
                                   "a third argument false leaves the pose to the animation.");
    MorvekLua::AddFunctionInternal("animation", "DetectBlockFootplants", MorvekLua::DetectBlockFootplants,
                                   "Proposes foot-plant constraints for a block of the entity's chore set and writes "
                                   "them to the trace output: ren, chore, block, height, speed, distance.");
    MorvekLua::AddFunctionInternal("animation", "DetectAnimFootplants", MorvekLua::DetectAnimFootplants,
                                   "Proposes foot-plant constraints for one animation on the entity's skeleton and "
                                   "writes them to the trace output: ren, animation, height, speed, distance.");
    MorvekLua::RunFileIfPresent("animation");
}
