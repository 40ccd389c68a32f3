#pragma once
// The C functions of "light" sit on the light manager and the renderer's
// lights, which the script engine does not link: the composition root hands
// the table over before MorvekLua::Init. Without a table the module is
// created empty.

#include "JovTech/System/ScriptEngine/ScriptModules.h"

#include <span>

namespace MorvekLua {

void SetLightScriptFunctions(std::span<const FunctionRecord> functions);   // the records stay the caller's

} // namespace MorvekLua
