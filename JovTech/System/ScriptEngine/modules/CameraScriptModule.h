#pragma once
// The engine's C functions of the script module "camera" sit on the game
// camera, which the script engine does not link: the composition root hands
// their table over before MorvekLua::Init, and the registrar registers it in
// table order. The game adds functions of its own to the table afterwards.

#include "JovTech/System/ScriptEngine/ScriptModules.h"

#include <span>

namespace MorvekLua {

void SetCameraScriptFunctions(std::span<const FunctionRecord> functions);   // the records stay the caller's

} // namespace MorvekLua
