// Script module "projectile": launching projectiles of an ability and ending
// their flight; and the game's addition to the engine's "physics": an
// explosion that leaves its owner alone.
#include "game/scriptmodules/GameScriptModules.h"
#include "game/scriptmodules/GameScriptSupport.h"

#include "game/components/EntityPhysics.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/ProjectileManager.h"

#include "game/powers/AbilityRef.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#include <cmath>

namespace Morvek {
namespace ProjectileModule {
namespace {

using namespace GameScript;
using MorvekLua::ToRenID;

// Inside the physics world's box: |x| and |z| below its half size a, and y
// above -a/4. Without a physics world everything is inside.
bool IsPositionInWorldBounds(const VintraMath::Vec4& position)
{
    const MorvekPhysicsWorld_Havok* world = CollisionSystem::GetWorld();
    if (world == nullptr)
        return true;
    const float a = world->GetWorldSize();
    return std::fabs(position.x) < a && std::fabs(position.z) < a && position.y > -a / 4.0f;
}

// A vector argument: a "_Vector", or a table of three numbers {x, y, z}
// (scripts have no vector constructor of their own); anything else raises.
VintraMath::Vec4 ReadLaunchVector(lua_State* L, int index)
{
    if (!lua_istable(L, index) || MorvekLua::IsLuaVector(L, index))
        return ReadVec4(L, index);
    float v[3];
    for (int i = 0; i < 3; ++i) {
        lua_rawgeti(L, index, i + 1);
        if (!lua_isnumber(L, -1))
            luaL_argerror(L, index, "vector or {x, y, z} expected.");
        v[i] = float(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    return VintraMath::Vec4(v[0], v[1], v[2], 0.0f);
}

int Launch(lua_State* L)
{
    const int type = MorvekLua::CheckLuaInt32(L, 1);
    const VintraMath::Vec4 origin = ReadLaunchVector(L, 2);
    const VintraMath::Vec4 direction = ReadLaunchVector(L, 3);
    const float speed = float(luaL_checknumber(L, 4));
    const float maxTime = float(luaL_checknumber(L, 5));
    const RenID owner = ToRenID(L, 6);
    const RenID target = ToRenID(L, 7);
    const char* asset = luaL_checkstring(L, 8);
    const char* name = luaL_checkstring(L, 9);
    AbilityAssetKey ability;
    AbilityRef::SetInGroup(ability, AssetCatalog::AssetNameCrc(asset, false), name);
    if (ability.IsEmpty())
        return 0;
    const Ability* definition = nullptr;
    AutoLockAbilityKeyDef lock(ability, &definition);
    if (definition == nullptr || !IsPositionInWorldBounds(origin) || gpProjectileManager == nullptr)
        return 0;
    const RenID projectile =
        gpProjectileManager->Launch(type, origin, direction, speed, maxTime, owner, target, ability, kNoRen);
    MorvekLua::lua_pushrenid(L, projectile);
    return 1;
}

int Deactivate(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    lua_pushboolean(L, gpProjectileManager && ren != 0 && gpProjectileManager->Deactivate(ren));
    return 1;
}

constexpr Function kFunctions[] = {
    {"Launch", Launch, "( type, vOrigin, vDirection, speed, maxTime, owner, target, sAbilityAsset, sAbilityName ) = ( ren ) 'Launches a projectile of an ability'"},
    {"Deactivate", Deactivate, "( ren ) = ( bool ) 'Ends a projectile's flight'"},
};

constexpr MorvekLua::IntegerConstant kTypes[] = {
    {0, "Pulse", nullptr}, {1, "Grenade", nullptr}, {12, "QuorrlSpike", nullptr}, {2, "VurorPush", nullptr},
    {0, nullptr, nullptr},
};

int SimulateExplosionExcludingSelf(lua_State* L)
{
    static const uint32_t kGrenade = NameCrc("Grenade");
    const VintraMath::Vec4 centre = ReadVec4(L, 1);
    const RenID owner = ToRenID(L, 2);
    const float force = GetOptionalNumberArg(L, 3, 0.0f);
    const float radius = GetOptionalNumberArg(L, 4, 0.0f);
    const uint32_t type = lua_isstring(L, 5) ? NameCrc(lua_tostring(L, 5)) : kGrenade;
    MorvekLua::ExplodeRenVictim(centre, owner, force, radius, -1, false, type);
    return 0;
}

constexpr Function kPhysicsFunctions[] = {
    {"SimulateExplosionExcludingSelf", SimulateExplosionExcludingSelf, "( vCentre, owner, force, radius, [sExplosionType] ) = nil 'An explosion that spares its owner'"},
};

} // namespace
} // namespace ProjectileModule

void RegisterProjectileScriptModule()
{
    using namespace ProjectileModule;
    MorvekLua::AddModule("projectile", nullptr);
    AddFunctions("projectile", kFunctions);
    MorvekLua::AddIntegerConstantList("projectile", "Type", kTypes);
    MorvekLua::RunFileIfPresent("projectile");
}

void RegisterPhysicsScriptExtensions()
{
    AddFunctions("physics", ProjectileModule::kPhysicsFunctions);
}

} // namespace Morvek
