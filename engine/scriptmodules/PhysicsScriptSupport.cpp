/*
 * Reads Lua arguments into checked engine values and pushes engine values back. Entity and
 * constraint handles are bare pointers, so each one is looked up in MorvekPhysicsRegistry before
 * anything dereferences it. LiveEntityArg does that lookup, LiveKitEntityArg narrows its result to
 * the Havok class, and CheckEntityArg turns a null from there into a script error. The remaining
 * helpers are thin steps over MorvekLua, CollisionSystem and the engine's tracker.
 */
#include "engine/scriptmodules/PhysicsScriptSupport.h"

#include "engine/base/EngineAccess.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsManager.h"

#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#include <cmath>
#include <cstring>

namespace Morvek {
namespace PhysicsScript {

PhysicsComp* PhysicsRen(lua_State* L, int index, RenID* ren)
{
    const RenID id = MorvekLua::ToRenID(L, index);
    // Written before the tests below, so the caller gets the handle even when the function returns
    // null.
    if (ren)
        *ren = id;
    if (gpPhysicsManager == nullptr || !RenIsValid(id))
        return nullptr;
    return gpPhysicsManager->FindPhysicsComp(id);
}

bool IsLiveEntity(const MorvekPhysicsEntity_Base* entity)
{
    return MorvekPhysicsRegistry::Contains(MorvekPhysicsRegistry::Get().entities, entity);
}

bool IsLiveConstraint(const MorvekPhysicsConstraint_Base* constraint)
{
    return MorvekPhysicsRegistry::Contains(MorvekPhysicsRegistry::Get().constraints, constraint);
}

MorvekPhysicsEntity_Base* LiveEntityArg(lua_State* L, int index)
{
    // A cast from void* adjusts nothing, so the pointer given to PushHandle must be that of the
    // MorvekPhysicsEntity_Base part.
    auto* entity = static_cast<MorvekPhysicsEntity_Base*>(lua_touserdata(L, index));
    return IsLiveEntity(entity) ? entity : nullptr;
}

MorvekPhysicsEntity_Havok* LiveKitEntityArg(lua_State* L, int index)
{
    // dynamic_cast reads the object itself, so it has to come after the live test; a null passes
    // through as null.
    return dynamic_cast<MorvekPhysicsEntity_Havok*>(LiveEntityArg(L, index));
}

MorvekPhysicsConstraint_Base* LiveConstraintArg(lua_State* L, int index)
{
    auto* constraint = static_cast<MorvekPhysicsConstraint_Base*>(lua_touserdata(L, index));
    return IsLiveConstraint(constraint) ? constraint : nullptr;
}

MorvekPhysicsEntity_Havok* CheckEntityArg(lua_State* L, int index)
{
    MorvekPhysicsEntity_Havok* entity = LiveKitEntityArg(L, index);
    if (entity == nullptr) {
        lua_pushstring(L, "Invalid physics entity handle");
        // lua_error does not return, so the line after this block sees only a non-null entity.
        lua_error(L);
    }
    return entity;
}

void PushHandle(lua_State* L, const void* object) { lua_pushlightuserdata(L, const_cast<void*>(object)); }

Vec4 CheckVec(lua_State* L, int index)
{
    float v[4];
    MorvekLua::LuaVectorConvert(v, L, index);
    return Vec4(v[0], v[1], v[2], v[3]);
}

bool OptionalVec(lua_State* L, int index, Vec4& out)
{
    // On false, out keeps the value the caller gave it.
    if (!MorvekLua::IsLuaVector(L, index))
        return false;
    out = CheckVec(L, index);
    return true;
}

Mat44 CheckMat(lua_State* L, int index)
{
    const float* m = MorvekLua::ToMatrix(L, index);
    Mat44 out;
    std::memcpy(out.m, m, sizeof out.m);
    return out;
}

void PushVec(lua_State* L, const Vec4& v)
{
    const float f[4] = {v.x, v.y, v.z, v.w};
    MorvekLua::PushVectorUserdata(L, f);
}

void PushVec3(lua_State* L, float x, float y, float z) { MorvekLua::PushVector3Userdata(L, x, y, z); }

void PushMat(lua_State* L, const Mat44& m) { MorvekLua::PushMatrixUserdata(L, &m.m[0][0]); }

float Number(lua_State* L, int index) { return MorvekLua::ToLuaFloat(L, index); }

float OptionalNumber(lua_State* L, int index, float otherwise)
{
    // lua_isnumber also accepts a string that converts to a number, so "2.5" does not select
    // otherwise.
    return lua_isnumber(L, index) ? MorvekLua::ToLuaFloat(L, index) : otherwise;
}

bool Boolean(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }

// The number 1 gives false here but true from Boolean, which follows Lua truthiness.
bool StrictBoolean(lua_State* L, int index) { return lua_isboolean(L, index) && lua_toboolean(L, index) != 0; }

MorvekPhysicsWorld_Havok* ScriptWorld() { return CollisionSystem::GetWorld(); }

void TrackEntity(MorvekPhysicsEntity_Base* entity)
{
    if (entity)
        Engine().TrackEntity(entity);
}

void TrackConstraint(MorvekPhysicsConstraint_Base* constraint)
{
    if (constraint)
        Engine().TrackConstraint(constraint, nullptr, nullptr);
}

} // namespace PhysicsScript
} // namespace Morvek
