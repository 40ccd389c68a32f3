#pragma once
// The C functions of the script module "location" sit on the entities'
// locations, the sectors and the characters' components, which the script
// engine does not link: the composition root hands their table over before
// MorvekLua::Init, and the registrar registers it in table order. Without a
// table the module is created empty.

#include "JovTech/System/ScriptEngine/ScriptModules.h"

#include <span>

namespace MorvekLua {

void SetLocationScriptFunctions(std::span<const FunctionRecord> functions);   // the records stay the caller's

} // namespace MorvekLua
