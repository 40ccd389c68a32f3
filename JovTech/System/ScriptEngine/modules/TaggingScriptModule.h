#pragma once
// The C functions of "tagging" sit on the edge system, which the script
// engine does not link: the composition root hands the table over before
// MorvekLua::Init. Without a table the module is created empty.

#include "JovTech/System/ScriptEngine/ScriptModules.h"

#include <span>

namespace MorvekLua {

void SetTaggingScriptFunctions(std::span<const FunctionRecord> functions);   // the records stay the caller's

} // namespace MorvekLua
