#pragma once
// The C functions of "ui" sit on the UI manager, the game's UI notices, the
// region and audio managers and the progression records, which the script
// engine does not link: the composition root hands the table over before
// MorvekLua::Init. Without a table the module is created empty.

#include "JovTech/System/ScriptEngine/ScriptModules.h"

#include <span>

namespace MorvekLua {

void SetUIScriptFunctions(std::span<const FunctionRecord> functions);   // the records stay the caller's

} // namespace MorvekLua
