#pragma once
// The C functions of the script modules "physics" and "volume" sit on the
// physics, volume and game-component systems, which the script engine does
// not link: the composition root hands their tables over before
// MorvekLua::Init, and the registrars register them in table order. Without
// a table the module is created empty.

#include "JovTech/System/ScriptEngine/ScriptModules.h"

#include <span>

namespace MorvekLua {

void SetPhysicsScriptFunctions(std::span<const FunctionRecord> functions);   // the records stay the caller's
void SetVolumeScriptFunctions(std::span<const FunctionRecord> functions);

} // namespace MorvekLua
