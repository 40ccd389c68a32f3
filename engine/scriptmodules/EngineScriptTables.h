// The function tables of the engine's script modules that sit on its
// systems ("physics", "volume", "display", "light", "tagging", "dmm",
// "dmmAnim", "dmmaffector", "location", "camera", "audio", "spline",
// "sanim", "attachment", "breakable", "social", "ui" and the effect functions of "vfx"): the composition root hands them to the
// script engine before it starts the script state.
#pragma once

#include "JovTech/System/ScriptEngine/ScriptModules.h"

#include <span>

namespace MorvekPhysics {
struct ChainBallAndSocketConstraintInfo;
struct LimitedHingeConstraintInfo;
} // namespace MorvekPhysics

namespace Morvek {

void InstallEngineScriptTables();

// The records in registration order.
std::span<const MorvekLua::FunctionRecord> PhysicsScriptFunctions();
std::span<const MorvekLua::FunctionRecord> VolumeScriptFunctions();
std::span<const MorvekLua::FunctionRecord> LocationScriptFunctions();
std::span<const MorvekLua::FunctionRecord> AttachmentScriptFunctions();
std::span<const MorvekLua::FunctionRecord> BreakableScriptFunctions();
std::span<const MorvekLua::FunctionRecord> SocialScriptFunctions();
std::span<const MorvekLua::FunctionRecord> SplineScriptFunctions();
std::span<const MorvekLua::FunctionRecord> SanimScriptFunctions();
std::span<const MorvekLua::FunctionRecord> CameraScriptFunctions();
std::span<const MorvekLua::FunctionRecord> AudioScriptFunctions();
std::span<const MorvekLua::FunctionRecord> DisplayScriptFunctions();
std::span<const MorvekLua::FunctionRecord> LightScriptFunctions();
std::span<const MorvekLua::FunctionRecord> TaggingScriptFunctions();
std::span<const MorvekLua::FunctionRecord> DmmScriptFunctions();
std::span<const MorvekLua::FunctionRecord> DmmAnimScriptFunctions();
std::span<const MorvekLua::FunctionRecord> DmmAffectorScriptFunctions();
std::span<const MorvekLua::FunctionRecord> VfxScriptFunctions();   // after the parameter families of "vfx"
std::span<const MorvekLua::FunctionRecord> UIScriptFunctions();

// What "display" keeps that no other system reads: the LOD threshold and
// the portal display switch with its value.
struct DisplayScriptState {
    float lodThreshold = 10.0f;
    bool portalDebugDraw = false;
    float portalDebugValue = 0.0f;
};
DisplayScriptState& DisplayScriptSettings();

// What the last limited hinge and chain asked the world for.
const MorvekPhysics::LimitedHingeConstraintInfo& LastLimitedHingeRequest();
const MorvekPhysics::ChainBallAndSocketConstraintInfo& LastChainRequest();

} // namespace Morvek
