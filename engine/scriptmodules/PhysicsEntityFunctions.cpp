// "physics": single bodies handed to scripts as handles (a Ren's first body
// or a free body a script made) and the constraints that join them.
#include "engine/scriptmodules/EngineScriptTables.h"
#include "engine/scriptmodules/PhysicsScriptSupport.h"

#include "engine/base/EngineAccess.h"
#include "physics/MorvekPhysicsConstraint_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/DerivedRotations.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include "hkpRigidBody.h"

#include <lauxlib.h>

#include <cmath>
#include <strings.h>

namespace Morvek {
namespace PhysicsScript {
namespace {

// Radians in one degree: a script's 90 becomes about 1.5708. The limited hinge and the ragdoll use
// it for their angles.
constexpr float kDegrees = 0.017453292f;
// The time, in seconds, for which ApplyVurorToPhysicsEntity lets its push act, about 0.0167.
constexpr float kKitStep = 1.0f / 60.0f;

// Only x, y and z are tested; a non-finite w does not make the vector fail.
bool Finite(const Vec4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Without physics the handle is null rather than nil. The functions that use LiveEntityArg or
// LiveKitEntityArg test for a null entity before they touch it.
int GetPhysicsEntityHandle(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    PushHandle(L, comp ? comp->FirstBody() : nullptr);
    return 1;
}

int GetRenIdFromPhysicsEntityHandle(lua_State* L)
{
    MorvekPhysicsEntity_Base* entity = LiveEntityArg(L, 1);
    // Both the entity and the manager must exist before the lookup. A body that no component owns,
    // such as a free one made by a script, ends in nil, and so does one whose Ren is no longer
    // valid.
    const PhysicsComp* comp = entity && gpPhysicsManager ? gpPhysicsManager->GetPhysicsCompOfEntity(entity) : nullptr;
    if (comp == nullptr || !RenIsValid(comp->renID))
        return PushNil(L);
    MorvekLua::lua_pushrenid(L, comp->renID);
    return 1;
}

Mat44 TransformOf(MorvekPhysicsEntity_Base* entity)
{
    Mat44 m;
    entity->GetTransform(m);
    return m;
}

// The position is the fourth row of the transform, since the matrices here are used with row
// vectors. The w of 1 marks the result as a point, so LocalToWorldVec and WorldToLocalVec would
// apply the translation to it.
int GetPhysicsEntityPosition(lua_State* L)
{
    const Mat44 m = TransformOf(CheckEntityArg(L, 1));
    PushVec(L, Vec4(m.m[3][0], m.m[3][1], m.m[3][2], 1.0f));
    return 1;
}

int GetPhysicsEntityTransform(lua_State* L)
{
    PushMat(L, TransformOf(CheckEntityArg(L, 1)));
    return 1;
}

int GetPhysicsEntityLinearVelocity(lua_State* L)
{
    // The result of CheckEntityArg is used at once with no null test, here and in the other
    // getters that call it, so that function must not return on a bad handle.
    const Vec4 v = CheckEntityArg(L, 1)->GetLinearVelocity();
    PushVec3(L, v.x, v.y, v.z);
    return 1;
}

int GetInertiaLocalRPE(lua_State* L)
{
    MorvekPhysicsEntity_Havok* entity = CheckEntityArg(L, 1);
    Mat44 out;
    entity->GetInertiaLocal(out);
    PushMat(L, out);
    return 1;
}

// Both arguments are checked and a bad one raises an error, while most setters below answer a dead
// handle with false.
int SetInertiaLocalRPE(lua_State* L)
{
    MorvekPhysicsEntity_Havok* entity = CheckEntityArg(L, 1);
    entity->SetInertiaLocal(CheckMat(L, 2));
    return 0;
}

// Multiplies a row vector by the matrix, so the translation in row 3 is scaled by w. With no
// rotation and a translation of (10, 0, 0), the point (1, 2, 3, 1) becomes (11, 2, 3, 1), while
// the direction (1, 2, 3, 0) stays as it is.
Vec4 RowTimes(const Vec4& v, const Mat44& m)
{
    Vec4 out;
    // Writes the four components through one pointer, which relies on x, y, z and w lying next to
    // each other in Vec4.
    float* o = &out.x;
    for (int c = 0; c < 4; ++c)
        o[c] = v.x * m.m[0][c] + v.y * m.m[1][c] + v.z * m.m[2][c] + v.w * m.m[3][c];
    return out;
}

template <bool Inverse>
int TransformVec(lua_State* L)
{
    MorvekPhysicsEntity_Base* entity = LiveEntityArg(L, 1);
    // A dead handle gives false before the vector is looked at, so a bad vector raises an error
    // only for a live body.
    if (entity == nullptr) {
        lua_pushboolean(L, false);
        return 1;
    }
    const Vec4 v = CheckVec(L, 2);
    Mat44 m = TransformOf(entity);
    // For the forward direction the && stops at Inverse and m keeps the body's transform. For the
    // other one m is overwritten with the inverse, and a transform that can't be inverted gives
    // false instead of a meaningless vector.
    if (Inverse && !VintraMath::Mat44Invert(m, TransformOf(entity))) {
        lua_pushboolean(L, false);
        return 1;
    }
    PushVec(L, RowTimes(v, m));
    return 1;
}

int SetRotationPhysicsEntity(lua_State* L)
{
    MorvekPhysicsEntity_Havok* entity = LiveKitEntityArg(L, 1);
    if (entity == nullptr) {
        lua_pushboolean(L, false);
        return 1;
    }
    const Vec4 direction = CheckVec(L, 2);
    // A zero or non-finite direction names no orientation: the body keeps its own.
    if (!Finite(direction) || direction.x * direction.x + direction.y * direction.y + direction.z * direction.z < 1e-12f) {
        lua_pushboolean(L, false);
        return 1;
    }
    Mat44 m;
    // SetRotation takes a quaternion, so the direction is made into a matrix first and the matrix
    // is then converted. The direction need not have length 1 to get past the test above.
    VintraMath::Mat44FromDirection(&m, &direction);
    float q[4];
    VintraMath::Mat33toQuat(q, &m.m[0][0]);
    entity->SetRotation(VintraMath::Quat(q[0], q[1], q[2], q[3]));
    lua_pushboolean(L, true);
    return 1;
}

// The setter is fixed when the template is instantiated, which gives Lua a plain function for each
// body value. The linear and the angular damping are registered this way.
template <bool (MorvekPhysicsEntity_Havok::*Set)(float)>
int SetOptionalBodyValue(lua_State* L)
{
    MorvekPhysicsEntity_Havok* entity = LiveKitEntityArg(L, 1);
    // A missing value leaves the body unchanged and the script still gets true, since the result
    // reports only that the handle was live. The setter's own result is dropped.
    if (entity && lua_isnumber(L, 2))
        (entity->*Set)(Number(L, 2));
    lua_pushboolean(L, entity != nullptr);
    return 1;
}

int SetMassPhysicsEntity(lua_State* L)
{
    MorvekPhysicsEntity_Havok* entity = LiveKitEntityArg(L, 1);
    // As lua_isnumber decides, a string that reads as a number is taken as well. With anything
    // else the mass stays as it was and the result is still true for a live body.
    if (entity && lua_isnumber(L, 2))
        entity->SetMass(Number(L, 2));
    lua_pushboolean(L, entity != nullptr);
    return 1;
}

// Here the value has no lua_isnumber test, unlike mass and damping, so a call on a live body
// always sets the friction to whatever Number makes of the argument.
int SetFrictionPhysicsEntity(lua_State* L)
{
    MorvekPhysicsEntity_Havok* entity = LiveKitEntityArg(L, 1);
    if (entity)
        entity->SetFriction(Number(L, 2));
    lua_pushboolean(L, entity != nullptr);
    return 1;
}

int SetCollisionFlagsPhysicsEntity(lua_State* L)
{
    MorvekPhysicsEntity_Havok* entity = LiveKitEntityArg(L, 1);
    // Read before the handle is tested, so bad flags raise an error even when the body is gone.
    const uint32_t flags = uint32_t(MorvekLua::CheckLuaInt32(L, 2));
    if (entity)
        entity->SetCollisionFlags(flags, true);
    lua_pushboolean(L, entity != nullptr);
    return 1;
}

template <bool Angular>
int SetVelocityPhysicsEntity(lua_State* L)
{
    // The vector is checked first, so a wrong one raises an error even for a dead handle; only
    // then does a dead handle lead to false.
    const Vec4 v = CheckVec(L, 2);
    MorvekPhysicsEntity_Havok* entity = LiveKitEntityArg(L, 1);
    if (entity)
        Angular ? entity->SetAngularVelocity(v) : entity->SetLinearVelocity(v);
    lua_pushboolean(L, entity != nullptr);
    return 1;
}

// False means either that the handle is dead or that the body refused the change, and a script
// can't tell which. MakeDynamicPhysicsEntity answers in the same way.
int MakeKeyframedPhysicsEntity(lua_State* L)
{
    MorvekPhysicsEntity_Havok* entity = LiveKitEntityArg(L, 1);
    lua_pushboolean(L, entity && entity->MakeKeyframed());
    return 1;
}

int MakeDynamicPhysicsEntity(lua_State* L)
{
    MorvekPhysicsEntity_Havok* entity = LiveKitEntityArg(L, 1);
    lua_pushboolean(L, entity && entity->MakeDynamic());
    return 1;
}

// A force on one body for the time; false without a body that forces move,
// and for a force that is not a finite vector.
bool PushBody(MorvekPhysicsEntity_Havok* entity, const Vec4& direction, float magnitude, float time, const Vec4* point)
{
    // The direction is not normalised, so its length counts as well: (0, 2, 0) with magnitude 10
    // is a force of (0, 20, 0).
    const Vec4 force(direction.x * magnitude, direction.y * magnitude, direction.z * magnitude, 0.0f);
    const hkpRigidBody* body = entity ? entity->GetRigidBody() : nullptr;
    // The null test must come before isDynamic. Writing the time test as a negation also turns
    // away NaN, together with zero and negative times.
    if (body == nullptr || !body->isDynamic() || !(time > 0.0f))
        return false;
    return entity->ApplyVurorForTimeStep(force, time, point);
}

int ApplyVurorToPhysicsEntity(lua_State* L)
{
    MorvekPhysicsEntity_Havok* entity = LiveKitEntityArg(L, 1);
    // The test comes before the other arguments are read, so a script that still holds the handle
    // of a removed body gets false and no error about the rest.
    if (entity == nullptr) {
        lua_pushboolean(L, false);
        return 1;
    }
    const Vec4 direction = CheckVec(L, 2);
    const float magnitude = Number(L, 3);
    Vec4 point;
    const bool hasPoint = OptionalVec(L, 4, point);
    // A null point tells ApplyVurorForTimeStep that the script named none, which keeps that case
    // apart from a point at the origin.
    lua_pushboolean(L, PushBody(entity, direction, magnitude, kKitStep, hasPoint ? &point : nullptr));
    return 1;
}

int ApplyVurorOverTimeToPhysicsEntity(lua_State* L)
{
    MorvekPhysicsEntity_Havok* entity = LiveKitEntityArg(L, 1);
    if (entity == nullptr) {
        lua_pushboolean(L, false);
        return 1;
    }
    const Vec4 direction = CheckVec(L, 2);
    const float magnitude = Number(L, 3);
    // The time takes position 4, which moves the optional point to 5, one further than in
    // ApplyVurorToPhysicsEntity. A time of zero or less makes PushBody return false.
    const float time = Number(L, 4);
    Vec4 point;
    const bool hasPoint = OptionalVec(L, 5, point);
    lua_pushboolean(L, PushBody(entity, direction, magnitude, time, hasPoint ? &point : nullptr));
    return 1;
}

int SetShape(lua_State*) { return 0; }   // shapes come from the physics asset

// Drops w, so pivots and axes are passed on as three components whatever the script put in the
// fourth.
MorvekPhysics::Vec3 Kit3(const Vec4& v) { return {v.x, v.y, v.z}; }

// A free body the world made, added to the world and kept by the engine.
int HandOver(lua_State* L, MorvekPhysicsEntity_Base* entity)
{
    // The GetWorld test keeps a body that already belongs to a world from being added again. A
    // null entity makes the dynamic_cast null and skips this step, but it still goes on to
    // TrackEntity and PushHandle, so both must accept null.
    if (auto* kit = dynamic_cast<MorvekPhysicsEntity_Havok*>(entity); kit && ScriptWorld() && kit->GetWorld() == nullptr)
        ScriptWorld()->AddEntity(kit);
    TrackEntity(entity);
    PushHandle(L, entity);
    return 1;
}

int CreateSphereEntity(lua_State* L)
{
    MorvekPhysics::SphereShapeDesc shape;
    shape.radius = Number(L, 1);
    // The origin is the start position when a script gives none; OptionalVec's result is not
    // needed because this value is already in place.
    Vec4 at(0, 0, 0, 1);
    OptionalVec(L, 2, at);
    MorvekPhysicsWorld_Havok* world = ScriptWorld();
    // A zero, negative or NaN radius, or no world, creates nothing, and HandOver then gives the
    // script a null handle instead of an error.
    return HandOver(L, world && shape.radius > 0.0f ? world->CreateSphereBody(false, shape, at) : nullptr);
}

int CreateCapsuleEntity(lua_State* L)
{
    MorvekPhysics::CapsuleShapeDesc shape;
    shape.radius = Number(L, 1);
    // The two ends are separate from the start position in argument 4, which is optional and falls
    // back to the origin.
    shape.end1 = Kit3(CheckVec(L, 2));
    shape.end2 = Kit3(CheckVec(L, 3));
    Vec4 at(0, 0, 0, 1);
    OptionalVec(L, 4, at);
    MorvekPhysicsWorld_Havok* world = ScriptWorld();
    return HandOver(L, world && shape.radius > 0.0f ? world->CreateCapsuleBody(false, shape, at) : nullptr);
}

// There is no start argument, unlike for the capsule and the sphere, so the body is made at the
// origin.
int CreateCylinderEntity(lua_State* L)
{
    MorvekPhysics::CylinderShapeDesc shape;
    shape.radius = Number(L, 1);
    shape.end1 = Kit3(CheckVec(L, 2));
    shape.end2 = Kit3(CheckVec(L, 3));
    MorvekPhysicsWorld_Havok* world = ScriptWorld();
    return HandOver(L, world && shape.radius > 0.0f ? world->CreateCylinderBody(false, shape, Vec4(0, 0, 0, 1)) : nullptr);
}

int CreateBoxEntity(lua_State* L)
{
    MorvekPhysics::BoxShapeDesc shape;
    shape.halfExtents = Kit3(CheckVec(L, 1));
    MorvekPhysicsWorld_Havok* world = ScriptWorld();
    // All three sizes must be above zero, and NaN fails too. They are half sizes: (1, 2, 3)
    // describes a box of 2 by 4 by 6.
    const bool sized = shape.halfExtents.x > 0.0f && shape.halfExtents.y > 0.0f && shape.halfExtents.z > 0.0f;
    return HandOver(L, world && sized ? world->CreateBoxBody(false, shape, Vec4(0, 0, 0, 1)) : nullptr);
}

// Constraints.

enum class Rule { kEither, kBoth, kFirst };

// The two entity handles under the rule; false (a null handle pushed) when it fails.
bool Entities(lua_State* L, Rule rule, MorvekPhysicsEntity_Base*& a, MorvekPhysicsEntity_Base*& b)
{
    // lua_touserdata gives null for nil and other values that are not userdata, so leaving a body
    // out and passing something that is no handle look the same here.
    a = static_cast<MorvekPhysicsEntity_Base*>(lua_touserdata(L, 1));
    b = static_cast<MorvekPhysicsEntity_Base*>(lua_touserdata(L, 2));
    // Only non-null handles have to be live at this point; whether null is allowed is left to the
    // rule. A dead handle fails under every rule, even if the other body alone would satisfy it.
    bool ok = (a == nullptr || IsLiveEntity(a)) && (b == nullptr || IsLiveEntity(b));
    if (rule == Rule::kEither)
        ok = ok && (a || b);
    else if (rule == Rule::kBoth)
        ok = ok && a && b;
    else
        ok = ok && a;
    // The null handle is already the script's result, so a caller that gets false must return 1 at
    // once and push nothing more.
    if (!ok)
        PushHandle(L, nullptr);
    return ok;
}

// The common ending of the functions that create constraints. A null constraint takes the same
// path, so TrackConstraint has to accept null and the script receives a null handle.
int Made(lua_State* L, MorvekPhysicsConstraint_Base* constraint)
{
    TrackConstraint(constraint);
    PushHandle(L, constraint);
    return 1;
}

// The optional break threshold and strength at index and the next.
template <class Info>
void ReadBreakAndStrength(lua_State* L, int index, Info& info)
{
    // Takes two positions in a row, so each caller passes the position right after its own last
    // argument: with index 5, the threshold is argument 5 and the strength argument 6.
    info.breakThreshold = OptionalNumber(L, index, -1.0f);
    info.strength = OptionalNumber(L, index + 1, 1.0f);
}

// The world's constraint for the description; none without a world.
template <class Info>
MorvekPhysicsConstraint_Base* Ask(MorvekPhysicsConstraint_Base* (MorvekPhysicsWorld_Havok::*create)(const Info&),
                                  const Info& info)
{
    MorvekPhysicsWorld_Havok* world = ScriptWorld();
    return world ? (world->*create)(info) : nullptr;
}

int CreateBallAndSocketConstraint(lua_State* L)
{
    MorvekPhysics::BallAndSocketConstraintInfo info;
    // The handles are judged before the vectors. A dead body gives a null handle quietly, while a
    // wrong vector after it raises a Lua error.
    if (!Entities(L, Rule::kEither, info.entityA, info.entityB))
        return 1;
    info.pivotA = Kit3(CheckVec(L, 3));
    info.pivotB = Kit3(CheckVec(L, 4));
    ReadBreakAndStrength(L, 5, info);
    return Made(L, Ask(&MorvekPhysicsWorld_Havok::CreateBallAndSocketConstraint, info));
}

// Like the ball joint, with one axis for each body added at 5 and 6, which moves the optional
// break threshold and strength to 7 and 8.
int CreateHingeConstraint(lua_State* L)
{
    MorvekPhysics::HingeConstraintInfo info;
    if (!Entities(L, Rule::kEither, info.entityA, info.entityB))
        return 1;
    info.pivotA = Kit3(CheckVec(L, 3));
    info.pivotB = Kit3(CheckVec(L, 4));
    info.axisA = Kit3(CheckVec(L, 5));
    info.axisB = Kit3(CheckVec(L, 6));
    ReadBreakAndStrength(L, 7, info);
    return Made(L, Ask(&MorvekPhysicsWorld_Havok::CreateHingeConstraint, info));
}

// What the world was asked for last; tests read the angles from it.
MorvekPhysics::LimitedHingeConstraintInfo gLastLimitedHinge;

int CreateLimitedHingeConstraint(lua_State* L)
{
    MorvekPhysics::LimitedHingeConstraintInfo info;
    if (!Entities(L, Rule::kEither, info.entityA, info.entityB))
        return 1;
    info.pivotA = Kit3(CheckVec(L, 3));
    info.pivotB = Kit3(CheckVec(L, 4));
    info.axisA = Kit3(CheckVec(L, 5));
    info.axisB = Kit3(CheckVec(L, 6));
    info.friction = Number(L, 7);
    // Scripts give degrees and the description gets radians, so a minimum of -90 is stored as
    // about -1.5708. The friction before it is passed on as it is.
    info.minAngle = Number(L, 8) * kDegrees;
    info.maxAngle = Number(L, 9) * kDegrees;
    info.perpAxisA = Kit3(CheckVec(L, 10));
    info.perpAxisB = Kit3(CheckVec(L, 11));
    ReadBreakAndStrength(L, 12, info);
    // Copied before the world is asked, so the request is recorded even when there is no world and
    // no constraint comes of it.
    gLastLimitedHinge = info;
    return Made(L, Ask(&MorvekPhysicsWorld_Havok::CreateLimitedHingeConstraint, info));
}

int CreateStiffSpringConstraint(lua_State* L)
{
    MorvekPhysics::StiffSpringConstraintInfo info;
    if (!Entities(L, Rule::kEither, info.entityA, info.entityB))
        return 1;
    info.pivotA = Kit3(CheckVec(L, 3));
    info.pivotB = Kit3(CheckVec(L, 4));
    // The length is a required argument and comes before the optional pair, which therefore starts
    // at 6.
    info.restLength = Number(L, 5);
    ReadBreakAndStrength(L, 6, info);
    return Made(L, Ask(&MorvekPhysicsWorld_Havok::CreateStiffSpringConstraint, info));
}

int CreateSpringConstraint(lua_State* L)
{
    MorvekPhysics::SpringActionInfo info;
    if (!Entities(L, Rule::kEither, info.entityA, info.entityB))
        return 1;
    info.positionA = Kit3(CheckVec(L, 3));
    info.positionB = Kit3(CheckVec(L, 4));
    // The strength here is the spring's own required value, not the optional one of
    // ReadBreakAndStrength, which this function does not call. A spring therefore takes no break
    // threshold from the script.
    info.strength = Number(L, 5);
    info.damping = Number(L, 6);
    info.restLength = Number(L, 7);
    // The two booleans are stored as 1 or 0 and are passed on separately, so a script can ask for
    // a spring that acts in one direction only.
    info.onCompression = Boolean(L, 8) ? 1 : 0;
    info.onExtension = Boolean(L, 9) ? 1 : 0;
    return Made(L, Ask(&MorvekPhysicsWorld_Havok::CreateSpringAction, info));
}

int CreatePulleyConstraint(lua_State* L)
{
    MorvekPhysics::PulleyConstraintInfo info;
    // A pulley is the one constraint here that demands two live bodies; with either one missing,
    // the script gets a null handle.
    if (!Entities(L, Rule::kBoth, info.entityA, info.entityB))
        return 1;
    info.pivotA = Kit3(CheckVec(L, 3));
    info.pivotB = Kit3(CheckVec(L, 4));
    info.pulleyPivotA = Kit3(CheckVec(L, 5));
    info.pulleyPivotB = Kit3(CheckVec(L, 6));
    info.leverageRatio = Number(L, 7);
    // This optional value sits before the break threshold and strength, so those are at 9 and 10,
    // and a script that gives them has to fill position 8 as well.
    info.ropeLength = OptionalNumber(L, 8, -1.0f);
    ReadBreakAndStrength(L, 9, info);
    return Made(L, Ask(&MorvekPhysicsWorld_Havok::CreatePulleyConstraint, info));
}

int CreateRagdollConstraint(lua_State* L)
{
    MorvekPhysics::RagdollConstraintInfo info;
    // The first body must be there and the second may be left out, but a second handle that is
    // given must still be live.
    if (!Entities(L, Rule::kFirst, info.entityA, info.entityB))
        return 1;
    info.pivotA = Kit3(CheckVec(L, 3));
    info.pivotB = Kit3(CheckVec(L, 4));
    info.planeAxisA = Kit3(CheckVec(L, 5));
    info.planeAxisB = Kit3(CheckVec(L, 6));
    info.twistAxisA = Kit3(CheckVec(L, 7));
    info.twistAxisB = Kit3(CheckVec(L, 8));
    info.limitTauFactor = Number(L, 9);
    // The cone, plane and twist angles are converted from degrees, so 45 becomes about 0.7854. The
    // tau factor at 9 and the friction torque at 13 lie among them and must not be scaled.
    info.coneMin = Number(L, 10) * kDegrees;
    info.coneMax = Number(L, 11) * kDegrees;
    info.coneAngle = Number(L, 12) * kDegrees;
    info.maxFrictionTorque = Number(L, 13);
    info.planeMin = Number(L, 14) * kDegrees;
    info.planeMax = Number(L, 15) * kDegrees;
    info.twistMin = Number(L, 16) * kDegrees;
    info.twistMax = Number(L, 17) * kDegrees;
    ReadBreakAndStrength(L, 18, info);
    return Made(L, Ask(&MorvekPhysicsWorld_Havok::CreateRagdollConstraint, info));
}

int CreateSliderConstraint(lua_State* L)
{
    MorvekPhysics::SliderConstraintInfo info;
    if (!Entities(L, Rule::kEither, info.entityA, info.entityB))
        return 1;
    info.pivotA = Kit3(CheckVec(L, 3));
    info.pivotB = Kit3(CheckVec(L, 4));
    info.axisA = Kit3(CheckVec(L, 5));
    info.axisB = Kit3(CheckVec(L, 6));
    info.perpAxisA = Kit3(CheckVec(L, 7));
    info.perpAxisB = Kit3(CheckVec(L, 8));
    // These limits are not multiplied by kDegrees as the hinge's are, because a slider's limits
    // are distances along its axis.
    info.lowerLimit = Number(L, 9);
    info.upperLimit = Number(L, 10);
    info.maxFrictionForce = Number(L, 11);
    ReadBreakAndStrength(L, 12, info);
    return Made(L, Ask(&MorvekPhysicsWorld_Havok::CreatePrismaticConstraint, info));
}

// What the world was asked for last; tests read the solver values and inertia from it.
MorvekPhysics::ChainBallAndSocketConstraintInfo gLastChain;

// A chain over the edges of argument 1 ({entity, start pivot, end pivot}
// each). Every entity must be live: a dead or foreign handle ends the call
// with a null handle before any body is changed.
template <bool Rope>
int CreateChain(lua_State* L)
{
    if (!lua_istable(L, 1)) {
        PushHandle(L, nullptr);
        return 1;
    }
    const int n = int(lua_objlen(L, 1));
    MorvekPhysics::ChainBallAndSocketConstraintInfo info;
    // The test for n above 0 avoids a division by zero. The value falls as the chain grows: four
    // edges give 0.5, sixteen give 0.25. A chain that is not a rope keeps the defaults of the
    // description.
    if (Rope && n > 0) {
        info.tau = 1.0f / std::sqrt(float(n));
        info.maxErrorDistance = 0.01f;
    }
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, 1, i);
        // An absolute index, because the entity and the pivots are pushed on top of the edge while
        // it is still being read.
        const int edge = lua_gettop(L);
        if (!lua_istable(L, edge)) {
            lua_pop(L, 1);
            PushHandle(L, nullptr);
            return 1;
        }
        lua_rawgeti(L, edge, 1);
        MorvekPhysicsEntity_Base* entity = LiveEntityArg(L, -1);
        // The entity pointer has been taken, so its stack value can go before the result is
        // tested; both branches below then have only the edge left to pop.
        lua_pop(L, 1);
        if (entity == nullptr) {
            lua_pop(L, 1);
            PushHandle(L, nullptr);
            return 1;
        }
        MorvekPhysics::ChainBallAndSocketConstraintInfoElement element;
        element.entity = entity;
        // The first body has no previous one to be joined to, so its pivots are not read and may
        // be left out of the script's table.
        if (i > 1) {
            lua_rawgeti(L, edge, 2);
            element.pivotInPrevious = Kit3(CheckVec(L, -1));
            lua_rawgeti(L, edge, 3);
            element.pivotInThis = Kit3(CheckVec(L, -1));
            // Removes both pivots, and the pop further down removes the edge, so every pass starts
            // with the same stack height.
            lua_pop(L, 2);
        }
        lua_pop(L, 1);
        info.elements.push_back(element);
    }
    // A second loop, begun only after every edge has been accepted, so that a bad entry late in
    // the list can't leave the first bodies with changed inertia.
    if (Rope)
        for (int i = 0; i < n; ++i) {
            auto* kit = dynamic_cast<MorvekPhysicsEntity_Havok*>(info.elements[size_t(i)].entity);
            // Bodies that are not of the Havok kind or have no rigid body keep their inertia but
            // remain links of the chain.
            if (kit == nullptr || kit->GetRigidBody() == nullptr)
                continue;
            Mat44 inertia;
            kit->GetInertiaLocal(inertia);
            // The six values off the diagonal are compared with exactly 0. An inertia with any of
            // them set is written back with the values just read, so only diagonal ones are
            // reshaped.
            const bool diagonal = inertia.m[0][1] == 0 && inertia.m[0][2] == 0 && inertia.m[1][0] == 0 &&
                                  inertia.m[1][2] == 0 && inertia.m[2][0] == 0 && inertia.m[2][1] == 0;
            if (diagonal) {
                const float t = float(i) / float(n);
                // Falls evenly from 0.1 along the chain. With four links the values are 0.1,
                // 0.095, 0.09 and 0.085; t stops short of 1, so 0.08 itself is not reached. All
                // three axes get the same value.
                const float value = 0.1f * (1.0f - t) + 0.08f * t;
                for (int d = 0; d < 3; ++d)
                    inertia.m[d][d] = value;
            }
            kit->SetInertiaLocal(inertia);
        }
    // Recorded for an empty list too, and before the world is asked, so it shows the request and
    // not whether a chain was made.
    gLastChain = info;
    return Made(L, n > 0 ? Ask(&MorvekPhysicsWorld_Havok::CreateBallSocketChain, info) : nullptr);
}

int GetAssociatedConstraint(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    // A component with a character is left out on purpose of the search, so its Ren gets a null
    // handle. For the others only the first body is looked at, so a constraint on another body is
    // not found.
    MorvekPhysicsEntity_Base* body = comp && !comp->HasCharacter() ? comp->FirstBody() : nullptr;
    MorvekPhysicsConstraint_Base* found = nullptr;
    if (body)
        for (MorvekPhysicsConstraint_Base* constraint : MorvekPhysicsRegistry::Get().constraints)
            if (constraint->GetEntityA() == body || constraint->GetEntityB() == body) {
                found = constraint;
                break;
            }
    PushHandle(L, found);
    return 1;
}

uint32_t NameKey(lua_State* L, int index, const char** name)
{
    // lua_type is used because lua_isstring also accepts numbers, and lua_tostring would then turn
    // the number on the stack into a string.
    if (lua_type(L, index) == LUA_TSTRING) {
        if (name)
            *name = lua_tostring(L, index);
        return NameCrc(lua_tostring(L, index));
    }
    // A handle is taken as a hash that has already been worked out. In that case the caller's name
    // pointer stays as it was, so there is no text to compare later.
    if (lua_islightuserdata(L, index))
        return uint32_t(reinterpret_cast<uintptr_t>(lua_touserdata(L, index)));
    return 0;
}

int GetConstraintByName(lua_State* L)
{
    const char* name = nullptr;
    const uint32_t first = NameKey(L, 1, &name);
    const uint32_t second = NameKey(L, 2, nullptr);
    // A key of 0 means that no name was given, and the engine is then not asked.
    MorvekPhysicsConstraint_Base* found = first ? Engine().FindTrackedConstraint(first, second) : nullptr;
    // The second attempt compares the text itself without regard to case, so it needs the first
    // argument to be a string; the second name plays no part in it. Constraints without a name are
    // skipped, since strcasecmp can't take null.
    if (found == nullptr && name)
        for (MorvekPhysicsConstraint_Base* constraint : MorvekPhysicsRegistry::Get().constraints)
            if (const char* own = constraint->GetName(); own && strcasecmp(own, name) == 0) {
                found = constraint;
                break;
            }
    PushHandle(L, found);
    return 1;
}

// Pushes exactly one value on every path, nil included. GetConstrainedEntities relies on this when
// it says that it returns two.
void PushOwner(lua_State* L, const MorvekPhysicsEntity_Base* entity)
{
    const PhysicsComp* comp = entity && gpPhysicsManager ? gpPhysicsManager->GetPhysicsCompOfEntity(entity) : nullptr;
    if (comp && RenIsValid(comp->renID))
        MorvekLua::lua_pushrenid(L, comp->renID);
    else
        lua_pushnil(L);
}

int GetConstrainedEntities(lua_State* L)
{
    MorvekPhysicsConstraint_Base* constraint = LiveConstraintArg(L, 1);
    // The order of the sides is kept, so a constraint whose first body has no Ren gives nil and
    // then the second Ren. A dead constraint gives two nils.
    PushOwner(L, constraint ? constraint->GetEntityA() : nullptr);
    PushOwner(L, constraint ? constraint->GetEntityB() : nullptr);
    return 2;
}

int IsConstraintBroke(lua_State* L)
{
    MorvekPhysicsConstraint_Base* constraint = LiveConstraintArg(L, 1);
    // A dead handle gives 0 just like an unbroken constraint. The result is a number, and 0 counts
    // as true in Lua, so scripts must compare it with 1.
    lua_pushnumber(L, constraint && constraint->IsBroken() ? 1 : 0);
    return 1;
}

int DestroyConstraint(lua_State* L)
{
    MorvekPhysicsConstraint_Base* constraint = LiveConstraintArg(L, 1);
    // Deleting null does nothing, so a dead handle simply leads to the result 0. After a
    // successful call, the script's copies of the handle no longer stand for a constraint.
    delete constraint;   // the engine's list hears of it and forgets it
    lua_pushnumber(L, constraint ? 1 : 0);
    return 1;
}

int EnableLimitedHingeRotationalMotor(lua_State* L)
{
    MorvekPhysicsConstraint_Base* constraint = LiveConstraintArg(L, 1);
    // The motor's arguments are read only for a live constraint. The result is 1 only if
    // SetHingeMotor accepts the request, so 0 can mean a dead handle or a refusal.
    const bool on = constraint && constraint->SetHingeMotor(Boolean(L, 2), Number(L, 3), Number(L, 4));
    lua_pushnumber(L, on ? 1 : 0);
    return 1;
}

} // namespace

void AddEntityFunctions(std::vector<FunctionRecord>& out)
{
    // Some entries are instances of one template and share their code: the two vector conversions,
    // the two dampings and the two velocities. A change to TransformVec, SetOptionalBodyValue or
    // SetVelocityPhysicsEntity therefore alters two script functions at once.
    const FunctionRecord records[] = {
        {"LocalToWorldVec", TransformVec<false>, "( entity, vec ) = ( vec ) 'A body-space vector in the world (w 1 a point, 0 a direction)'"},
        {"WorldToLocalVec", TransformVec<true>, "( entity, vec ) = ( vec ) 'A world vector in body space'"},
        {"SetInertiaLocalRPE", SetInertiaLocalRPE, "( entity, mat ) = nil 'The body's inertia'"},
        {"GetInertiaLocalRPE", GetInertiaLocalRPE, "( entity ) = ( mat ) 'The body's inertia'"},
        {"GetPhysicsEntityHandle", GetPhysicsEntityHandle, "( ren ) = ( entity ) 'The Ren's first body'"},
        {"GetPhysicsEntityPosition", GetPhysicsEntityPosition, "( entity ) = ( vec ) 'Where the body is'"},
        {"GetPhysicsEntityTransform", GetPhysicsEntityTransform, "( entity ) = ( mat ) 'The body's transform'"},
        {"GetRenIdFromPhysicsEntityHandle", GetRenIdFromPhysicsEntityHandle, "( entity ) = ( ren ) 'The Ren that owns the body'"},
        {"GetPhysicsEntityLinearVelocity", GetPhysicsEntityLinearVelocity, "( entity ) = ( vec ) 'How fast the body moves'"},
        {"SetShape", SetShape, "( ren, entity ) = nil 'Does nothing'"},
        {"CreateCapsuleEntity", CreateCapsuleEntity, "( radius, vEndA, vEndB, [vStart] ) = ( entity ) 'A free capsule'"},
        {"CreateCylinderEntity", CreateCylinderEntity, "( radius, vEndA, vEndB ) = ( entity ) 'A free cylinder'"},
        {"CreateSphereEntity", CreateSphereEntity, "( radius, [vStart] ) = ( entity ) 'A free sphere'"},
        {"CreateBoxEntity", CreateBoxEntity, "( vHalfExtents ) = ( entity ) 'A free box'"},
        {"SetMassPhysicsEntity", SetMassPhysicsEntity, "( entity, [mass] ) = ( bool ) 'The body's mass'"},
        {"SetLinearDampingPhysicsEntity", SetOptionalBodyValue<&MorvekPhysicsEntity_Havok::SetLinearDamping>, "( entity, [damping] ) = ( bool ) 'The body's linear damping'"},
        {"SetAngularDampingPhysicsEntity", SetOptionalBodyValue<&MorvekPhysicsEntity_Havok::SetAngularDamping>, "( entity, [damping] ) = ( bool ) 'The body's angular damping'"},
        {"SetCollisionFlagsPhysicsEntity", SetCollisionFlagsPhysicsEntity, "( entity, flags ) = ( bool ) 'What the body collides with'"},
        {"SetLinearVelocityPhysicsEntity", SetVelocityPhysicsEntity<false>, "( entity, vec ) = ( bool ) 'How fast the body moves'"},
        {"SetAngularVelocityPhysicsEntity", SetVelocityPhysicsEntity<true>, "( entity, vec ) = ( bool ) 'How fast the body spins'"},
        {"MakeKeyframedPhysicsEntity", MakeKeyframedPhysicsEntity, "( entity ) = ( bool ) 'The body follows keyframes'"},
        {"MakeDynamicPhysicsEntity", MakeDynamicPhysicsEntity, "( entity ) = ( bool ) 'The body moves under forces'"},
        {"ApplyVurorToPhysicsEntity", ApplyVurorToPhysicsEntity, "( entity, vDirection, magnitude, [vPoint] ) = ( bool ) 'Pushes the body'"},
        {"ApplyVurorOverTimeToPhysicsEntity", ApplyVurorOverTimeToPhysicsEntity, "( entity, vDirection, magnitude, seconds, [vPoint] ) = ( bool ) 'Pushes the body for a time'"},
        {"SetFrictionPhysicsEntity", SetFrictionPhysicsEntity, "( entity, friction ) = ( bool ) 'The body's friction'"},
        {"SetRotationPhysicsEntity", SetRotationPhysicsEntity, "( entity, vDirection ) = ( bool ) 'Turns the body to face a direction'"},
    };
    out.insert(out.end(), std::begin(records), std::end(records));
}

void AddConstraintFunctions(std::vector<FunctionRecord>& out)
{
    // Both chain functions run CreateChain; the rope one also sets the solver values and reshapes
    // the bodies' inertia. The arguments named in each text are read by fixed position, so a
    // change to a function's order must be made here too.
    const FunctionRecord records[] = {
        {"CreateBallAndSocketConstraint", CreateBallAndSocketConstraint, "( entityA, entityB, vPivotA, vPivotB, [break], [strength] ) = ( constraint ) 'A ball joint'"},
        {"CreateBallAndSocketChainConstraint", CreateChain<false>, "( { {entity, vPivotStart, vPivotEnd} } ) = ( constraint ) 'A chain of ball joints'"},
        {"CreateRopeBallAndSocketChainConstraint", CreateChain<true>, "( { {entity, vPivotStart, vPivotEnd} } ) = ( constraint ) 'A chain tuned for ropes'"},
        {"CreateHingeConstraint", CreateHingeConstraint, "( entityA, entityB, vPivotA, vPivotB, vAxisA, vAxisB, [break], [strength] ) = ( constraint ) 'A hinge'"},
        {"CreateLimitedHingeConstraint", CreateLimitedHingeConstraint, "( entityA, entityB, vPivotA, vPivotB, vAxisA, vAxisB, friction, minDegrees, maxDegrees, vPerpA, vPerpB, [break], [strength] ) = ( constraint ) 'A hinge with limits'"},
        {"CreateStiffSpringConstraint", CreateStiffSpringConstraint, "( entityA, entityB, vPivotA, vPivotB, length, [break], [strength] ) = ( constraint ) 'A rod'"},
        {"CreateSpringConstraint", CreateSpringConstraint, "( entityA, entityB, vPivotA, vPivotB, strength, damping, restLength, bCompression, bExtension ) = ( constraint ) 'A spring'"},
        {"CreatePulleyConstraint", CreatePulleyConstraint, "( entityA, entityB, vPivotA, vPivotB, vPulleyA, vPulleyB, ratio, [ropeLength], [break], [strength] ) = ( constraint ) 'A rope over two pulleys'"},
        {"CreateRagdollConstraint", CreateRagdollConstraint, "( entityA, entityB, vPivotA, vPivotB, vPlaneA, vPlaneB, vTwistA, vTwistB, tau, coneMin, coneMax, cone, friction, planeMin, planeMax, twistMin, twistMax, [break], [strength] ) = ( constraint ) 'A shoulder or hip'"},
        {"CreateSliderConstraint", CreateSliderConstraint, "( entityA, entityB, vPivotA, vPivotB, vAxisA, vAxisB, vPerpA, vPerpB, min, max, friction, [break], [strength] ) = ( constraint ) 'A slider'"},
        {"GetAssociatedConstraint", GetAssociatedConstraint, "( ren ) = ( constraint ) 'A constraint on the Ren's first body'"},
        {"GetConstraintByName", GetConstraintByName, "( name, [name2] ) = ( constraint ) 'A constraint of the level'"},
        {"GetConstrainedEntities", GetConstrainedEntities, "( constraint ) = ( ren, ren ) 'The Rens a constraint joins'"},
        {"IsConstraintBroke", IsConstraintBroke, "( constraint ) = ( 1 or 0 ) 'The constraint broke'"},
        {"DestroyConstraint", DestroyConstraint, "( constraint ) = ( 1 or 0 ) 'Removes a constraint'"},
        {"EnableLimitedHingeRotationalMotor", EnableLimitedHingeRotationalMotor, "( constraint, bEnable, speed, stiffness ) = ( 1 or 0 ) 'Drives a limited hinge'"},
    };
    out.insert(out.end(), std::begin(records), std::end(records));
}

} // namespace PhysicsScript

// Both accessors return a reference to the stored request, not a copy, so what it shows changes
// with the next such call from a script. They are defined in this file because the variables are
// in an unnamed namespace and can't be reached from elsewhere.
const MorvekPhysics::LimitedHingeConstraintInfo& LastLimitedHingeRequest() { return PhysicsScript::gLastLimitedHinge; }
const MorvekPhysics::ChainBallAndSocketConstraintInfo& LastChainRequest() { return PhysicsScript::gLastChain; }

} // namespace Morvek
