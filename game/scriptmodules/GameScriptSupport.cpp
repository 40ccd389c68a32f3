#include "game/scriptmodules/GameScriptSupport.h"

#include "game/components/GameQuorvaneComp.h"
#include "game/player/PlayerDravn.h"

#include "engine/entity/LocationComp.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"

#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#include <cstdio>

namespace Morvek::GameScript {

void AddFunctions(const char* module, std::span<const Function> functions)
{
    for (const Function& f : functions)
        MorvekLua::AddFunctionInternal(module, f.name, f.function, f.documentation);
}

bool GetOptionalFloatArg(lua_State* L, int index, float* out, float fallback)
{
    if (lua_isnumber(L, index)) {
        *out = float(lua_tonumber(L, index));
        return true;
    }
    *out = fallback;
    return false;
}

bool GetOptionalIntArg(lua_State* L, int index, int* out, int fallback)
{
    if (lua_isnumber(L, index)) {
        *out = MorvekLua::CheckLuaInt32(L, index);
        return true;
    }
    *out = fallback;
    return false;
}

bool GetOptionalBoolArg(lua_State* L, int index, bool* out, bool fallback)
{
    if (lua_isboolean(L, index)) {
        *out = lua_toboolean(L, index) != 0;
        return true;
    }
    *out = fallback;
    return false;
}

bool GetOptionalStringArg(lua_State* L, int index, const char** out, const char* fallback)
{
    if (lua_isstring(L, index)) {
        *out = lua_tostring(L, index);
        return true;
    }
    *out = fallback;
    return false;
}

float GetOptionalNumberArg(lua_State* L, int index, float fallback)
{
    return lua_isnumber(L, index) ? float(lua_tonumber(L, index)) : fallback;
}

int ToOptInt(lua_State* L, int index)
{
    return lua_isnumber(L, index) ? MorvekLua::CheckLuaInt32(L, index) : 0;
}

bool IsLiveRen(RenID ren)
{
    return ren != 0 && RenGetRecord(ren) != nullptr;
}

GameComp* FindGameComp(RenID ren)
{
    return gpGameManager && ren != 0 ? gpGameManager->FindGameComp(ren) : nullptr;
}

GameQuorvaneComp* FindGameQuorvaneComp(RenID ren)
{
    return ren != 0 ? GetGameQuorvaneComp(ren) : nullptr;
}

bool GetRenPosition(RenID ren, VintraMath::Vec4& out)
{
    const VintraMath::Vec4* p = ren != 0 ? RenGetPosition(ren) : nullptr;
    if (p == nullptr)
        return false;
    out = *p;
    return true;
}

const char* RenNameForTrace(RenID ren)
{
    const char* name = RenGetActorName(ren);
    return name ? name : "(undefined ren)";
}

void PushVec4(lua_State* L, const VintraMath::Vec4& v)
{
    const float values[4] = {v.x, v.y, v.z, v.w};
    MorvekLua::PushVectorUserdata(L, values);
}

VintraMath::Vec4 ReadVec4(lua_State* L, int index)
{
    float values[4];
    MorvekLua::LuaVectorConvert(values, L, index);
    return VintraMath::Vec4(values[0], values[1], values[2], values[3]);
}

RenID PlayerHeldWeapon(RenID player)
{
    const PlayerDravn* dravn = player != 0 ? GetPlayerDravn(player) : nullptr;
    return dravn ? dravn->mWeaponRen : 0;
}

} // namespace Morvek::GameScript
