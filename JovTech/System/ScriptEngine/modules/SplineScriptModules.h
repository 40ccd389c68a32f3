#pragma once
// The C functions of the script modules "spline" and "sanim" sit on the
// spline and spline-animation managers, which the script engine does not
// link: the composition root hands their tables over before MorvekLua::Init,
// and the registrar registers them in table order. Without a table a module
// is created with its constants only.

#include "JovTech/System/ScriptEngine/ScriptModules.h"

#include <span>

namespace MorvekLua {

void SetSplineScriptFunctions(std::span<const FunctionRecord> functions);   // the records stay the caller's
void SetSanimScriptFunctions(std::span<const FunctionRecord> functions);

} // namespace MorvekLua
