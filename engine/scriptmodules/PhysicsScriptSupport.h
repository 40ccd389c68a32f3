// What the functions of "physics" and "volume" share: the physics-Ren test,
// the live tests of the entity and constraint handles scripts hold, the
// vector and matrix readers and writers, and the world and tracker of free
// bodies. Script arguments come from outside: every reader refuses what it
// cannot use with a script error or a failure value, never a crash.
#pragma once

#include "JovTech/System/ScriptEngine/ScriptModules.h"

#include "engine/entity/Ren.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <lua.h>

#include <vector>

class MorvekPhysicsWorld_Havok;
class MorvekPhysicsEntity_Havok;

namespace Morvek {
namespace PhysicsScript {

using MorvekLua::FunctionRecord;
using VintraMath::Mat44;
using VintraMath::Vec4;

// Argument 1 (or index) read as a Ren: its physics component when the handle
// is live and the Ren has one, else null. The handle goes to ren when given.
PhysicsComp* PhysicsRen(lua_State* L, int index = 1, RenID* ren = nullptr);

// Handles scripts hold: a light userdata whose pointer is the object. Only
// an object the physics system lists counts as live; anything else, null
// included, gives null.
MorvekPhysicsEntity_Base* LiveEntityArg(lua_State* L, int index);
MorvekPhysicsEntity_Havok* LiveKitEntityArg(lua_State* L, int index);
bool IsLiveEntity(const MorvekPhysicsEntity_Base* entity);
bool IsLiveConstraint(const MorvekPhysicsConstraint_Base* constraint);
MorvekPhysicsConstraint_Base* LiveConstraintArg(lua_State* L, int index);
// The validating reader: raises "Invalid physics entity handle" for anything
// but a live entity.
MorvekPhysicsEntity_Havok* CheckEntityArg(lua_State* L, int index);
void PushHandle(lua_State* L, const void* object);   // a light userdata; a null one for none
inline int PushNil(lua_State* L)                      // one result, nil
{
    lua_pushnil(L);
    return 1;
}

// Vectors and matrices. The strict readers raise the script engine's vector
// and matrix errors; the optional one counts only a "_Vector".
Vec4 CheckVec(lua_State* L, int index);
bool OptionalVec(lua_State* L, int index, Vec4& out);
Mat44 CheckMat(lua_State* L, int index);
void PushVec(lua_State* L, const Vec4& v);
void PushVec3(lua_State* L, float x, float y, float z);
void PushMat(lua_State* L, const Mat44& m);

// Numbers and booleans read leniently: 0 (or false) for anything else.
float Number(lua_State* L, int index);
float OptionalNumber(lua_State* L, int index, float otherwise);   // lua_isnumber decides
bool Boolean(lua_State* L, int index);
bool StrictBoolean(lua_State* L, int index);   // true only for the boolean true

// The world scripts make free bodies in and cast through; null without one.
MorvekPhysicsWorld_Havok* ScriptWorld();
// A free body or constraint handed to the engine to keep for the level.
void TrackEntity(MorvekPhysicsEntity_Base* entity);
void TrackConstraint(MorvekPhysicsConstraint_Base* constraint);

// The records of each family, in no particular order; the module table
// puts them in registration order.
void AddBodyFunctions(std::vector<FunctionRecord>& out);
void AddMotionFunctions(std::vector<FunctionRecord>& out);
void AddCollisionFunctions(std::vector<FunctionRecord>& out);


void AddEntityFunctions(std::vector<FunctionRecord>& out);
void AddConstraintFunctions(std::vector<FunctionRecord>& out);

} // namespace PhysicsScript
} // namespace Morvek
