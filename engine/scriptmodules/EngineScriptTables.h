// The function tables of the engine's script modules that sit on its
// systems ("physics" and "volume"): the composition root hands them to the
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

// What the last limited hinge and chain asked the world for.
const MorvekPhysics::LimitedHingeConstraintInfo& LastLimitedHingeRequest();
const MorvekPhysics::ChainBallAndSocketConstraintInfo& LastChainRequest();

} // namespace Morvek
