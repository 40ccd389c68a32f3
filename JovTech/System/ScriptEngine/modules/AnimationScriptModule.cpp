// Script module "animation": physical behaviours, chores, blocks and bones.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/modules/AnimationScriptModule.h"

#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

namespace MorvekLua {
namespace {

AnimationScriptSource gSource;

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
    const bool flag = lua_isboolean(L, 5) && lua_toboolean(L, 5);
    int32_t word = 0;
    const int result = gSource.startBlock ? gSource.startBlock(ren, chore, hasBlock ? &block : nullptr, flag, &word) : -1;
    if (result < 0)
        return 0;
    lua_pushboolean(L, result > 0);
    lua_pushnumber(L, result > 0 ? lua_Number(word) : 0);
    return 2;
}

} // namespace

void SetAnimationScriptSource(const AnimationScriptSource& source) { gSource = source; }

} // namespace MorvekLua

void RegisterAnimationScriptModule()
{
    MorvekLua::AddModule("animation", nullptr);
    MorvekLua::AddFunctionInternal("animation", "StartBlock", MorvekLua::StartBlock,
                                   "Plays a chore's block on an entity: true and the playback id, false and 0 when "
                                   "nothing started, nothing when the entity has no such chore.");
    MorvekLua::RunFileIfPresent("animation");
}
