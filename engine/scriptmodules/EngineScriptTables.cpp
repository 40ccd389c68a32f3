/*
 * Puts the "physics" functions into a fixed registration order and hands the finished function
 * tables to the script engine. The physics records are collected from several groups, matched by
 * name against an order list, and kept in one table for the life of the program.
 * InstallEngineScriptTables passes that table on together with those of the other modules, which
 * come from functions of the same shape. The tables travel as spans, which own nothing, so the
 * storage behind each one must outlive its use by the script engine.
 */
#include "engine/scriptmodules/EngineScriptTables.h"

#include "engine/scriptmodules/PhysicsScriptSupport.h"

#include "JovTech/System/ScriptEngine/modules/AttachmentScriptModules.h"
#include "JovTech/System/ScriptEngine/modules/AudioScriptModule.h"
#include "JovTech/System/ScriptEngine/modules/CameraScriptModule.h"
#include "JovTech/System/ScriptEngine/modules/DestructionScriptModules.h"
#include "JovTech/System/ScriptEngine/modules/DisplayScriptModule.h"
#include "JovTech/System/ScriptEngine/modules/EnvironmentScriptModules.h"
#include "JovTech/System/ScriptEngine/modules/LightScriptModule.h"
#include "JovTech/System/ScriptEngine/modules/LocationScriptModule.h"
#include "JovTech/System/ScriptEngine/modules/PhysicsScriptModule.h"
#include "JovTech/System/ScriptEngine/modules/SplineScriptModules.h"
#include "JovTech/System/ScriptEngine/modules/TaggingScriptModule.h"
#include "JovTech/System/ScriptEngine/modules/UIScriptModule.h"

#include <cstring>

namespace Morvek {
namespace {

// The registration order of "physics".
constexpr const char* kPhysicsOrder[] = {
    "Create", "SetDebugDraw", "SetTypesAndFlagsDraw", "SetAttributesDraw", "LocalToWorldVec",
    "WorldToLocalVec", "ApplyRadialVuror", "GetAllInVolume", "GetAllRens", "GetAllInRadius",
    "RayCast", "SupportedBy", "IsCollisionEnabled", "EnableCollision", "GetCollisionFlags",
    "SetCollisionFlags", "AddCollisionFlags", "RemoveCollisionFlags", "GetCollisionType", "SetCollisionType",
    "AddCollisionType", "RemoveCollisionType", "DisableCollisionWith", "EnableCollisionWith", "GetTargetPosition",
    "MakeKeyframed", "MakeFixed", "MakeDynamic", "SetMass", "GetMass",
    "GetScale", "SetInertiaInvLocal", "GetInertiaInvLocal", "FixUpInertiaLocal", "SetInertiaLocal",
    "GetInertiaLocal", "SetInertiaLocalRPE", "GetInertiaLocalRPE", "GetAABB", "SetCharacterShape",
    "SetCharacterPushStrength", "SetCharacterCapsuleRadiusAndHeight", "GetCharacterCapsuleRadiusAndHeight", "MakeIntoCharacter", "MakeCharacterDynamic",
    "MakeCharacterNonDynamic", "IsCharacter", "AddCollisionListener", "RemoveCollisionListener", "RemoveAllCollisionListeners",
    "Collided", "GetCollider", "GetColliderEntity", "GetCollisionVelocity", "GetCollisionPoint",
    "GetCollisionBodyPart", "ResetCollisionListener", "SweptSphereCheck", "SetMoveOffset", "GetBodyPartName",
    "GetLinearVelocity", "SetLinearVelocity", "ApplyVuror", "ApplyVurorOverTime", "ApplyTorque",
    "MoveToPosition", "TargetTransform", "SetFriction", "GetFriction", "GetGravity",
    "SetGravity", "DisableGravity", "EnableGravity", "DisableImpedeNavigation", "EnableImpedeNavigation",
    "Deactivate", "Activate", "DisableCollisionExpectStaticObject", "SetCollisionFlag", "GetPhysicsEntityHandle",
    "GetPhysicsEntityPosition", "GetPhysicsEntityTransform", "GetRenIdFromPhysicsEntityHandle", "GetPhysicsEntityLinearVelocity", "SetShape",
    "CreateCapsuleEntity", "CreateCylinderEntity", "CreateSphereEntity", "CreateBoxEntity", "SetMassPhysicsEntity",
    "SetLinearDampingPhysicsEntity", "SetAngularDampingPhysicsEntity", "SetCollisionFlagsPhysicsEntity", "SetLinearVelocityPhysicsEntity", "SetAngularVelocityPhysicsEntity",
    "MakeKeyframedPhysicsEntity", "MakeDynamicPhysicsEntity", "ApplyVurorToPhysicsEntity", "ApplyVurorOverTimeToPhysicsEntity", "SetFrictionPhysicsEntity",
    "SetRotationPhysicsEntity", "CreateBallAndSocketConstraint", "CreateBallAndSocketChainConstraint", "CreateRopeBallAndSocketChainConstraint", "CreateHingeConstraint",
    "CreateLimitedHingeConstraint", "CreateStiffSpringConstraint", "CreateSpringConstraint", "CreatePulleyConstraint", "CreateRagdollConstraint",
    "CreateSliderConstraint", "GetAssociatedConstraint", "GetConstraintByName", "GetConstrainedEntities", "IsConstraintBroke",
    "DestroyConstraint", "EnableLimitedHingeRotationalMotor", "CreateVehicle", "UpdateVehicle", "SetAngularDamping",
    "SetLinearDamping", "GetAngularVelocity", "SetAngularVelocity", "SetMaxAngularVelocity", "SetMaxLinearVelocity",
    "BreakRen", "EnableBreakable", "GetRestitution", "SetRestitution", "SimulateExplosion",
    "ExplodeRen", "SetAdditionalMoveOffset", "AlignToSupportNormal", "GetCenterOfMass", "SetCleanupTime",
    "SetCleanupMaxVelocity", "EnableCleanupTimer", "ApplyImpulse",};

// The order list decides both the position and the presence of a function. A record whose name is
// missing from kPhysicsOrder is left out of the result, and a listed name without a record is
// passed over silently. A new physics function therefore needs an entry in the list as well as a
// record in one of the groups.
std::vector<MorvekLua::FunctionRecord> BuildPhysicsTable()
{
    std::vector<MorvekLua::FunctionRecord> all;
    // The groups append to one vector, and their order matters only if two of them supply the same
    // name: the search below takes the first match.
    PhysicsScript::AddBodyFunctions(all);
    PhysicsScript::AddMotionFunctions(all);
    PhysicsScript::AddCollisionFunctions(all);
    PhysicsScript::AddEntityFunctions(all);
    PhysicsScript::AddConstraintFunctions(all);
    std::vector<MorvekLua::FunctionRecord> ordered;
    // Walking the names on the outside gives the result their order. If the groups yield SetMass
    // before Create, Create still comes out first because it heads the list.
    for (const char* name : kPhysicsOrder)
        for (const MorvekLua::FunctionRecord& record : all)
            if (std::strcmp(record.name, name) == 0) {
                // The record is copied, so the result does not depend on the temporary vector. The
                // break keeps a name from being registered twice when two records share it.
                ordered.push_back(record);
                break;
            }
    return ordered;
}

} // namespace

// Repeated calls return a view of the same table.
std::span<const MorvekLua::FunctionRecord> PhysicsScriptFunctions()
{
    // Being a function static, the table is built on the first call and then stays unchanged,
    // which keeps the returned span valid. A local without static would leave the span pointing at
    // freed memory.
    static const std::vector<MorvekLua::FunctionRecord> table = BuildPhysicsTable();
    return table;
}

// Asking for a table here is what builds the physics and light ones, on their first use. This has
// to run before the script state starts, since the script engine takes its functions from these
// tables.
void InstallEngineScriptTables()
{
    MorvekLua::SetPhysicsScriptFunctions(PhysicsScriptFunctions());
    MorvekLua::SetVolumeScriptFunctions(VolumeScriptFunctions());
    MorvekLua::SetDisplayScriptFunctions(DisplayScriptFunctions());
    MorvekLua::SetLightScriptFunctions(LightScriptFunctions());
    MorvekLua::SetTaggingScriptFunctions(TaggingScriptFunctions());
    // One call carries three tables, for "dmm", "dmmAnim" and "dmmaffector", so the order of the
    // arguments decides which module gets which functions.
    MorvekLua::SetDestructionScriptFunctions(DmmScriptFunctions(), DmmAnimScriptFunctions(), DmmAffectorScriptFunctions());
    MorvekLua::SetLocationScriptFunctions(LocationScriptFunctions());
    MorvekLua::SetAttachmentScriptFunctions(AttachmentScriptFunctions());
    MorvekLua::SetBreakableScriptFunctions(BreakableScriptFunctions());
    MorvekLua::SetSocialScriptFunctions(SocialScriptFunctions());
    MorvekLua::SetSplineScriptFunctions(SplineScriptFunctions());
    MorvekLua::SetSanimScriptFunctions(SanimScriptFunctions());
    MorvekLua::SetCameraScriptFunctions(CameraScriptFunctions());
    MorvekLua::SetAudioScriptFunctions(AudioScriptFunctions());
    MorvekLua::SetVfxScriptFunctions(VfxScriptFunctions());
    MorvekLua::SetUIScriptFunctions(UIScriptFunctions());
}

} // namespace Morvek
