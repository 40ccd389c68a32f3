#pragma once
// The C functions of "dmm", "dmmAnim" and "dmmaffector" sit on the
// destruction managers, which the script engine does not link: the
// composition root hands the tables over before MorvekLua::Init. Without
// tables the modules are created empty.

#include "JovTech/System/ScriptEngine/ScriptModules.h"

#include <span>

namespace MorvekLua {

// The records stay the caller's.
void SetDestructionScriptFunctions(std::span<const FunctionRecord> dmm, std::span<const FunctionRecord> dmmAnim,
                                   std::span<const FunctionRecord> dmmAffector);

} // namespace MorvekLua
