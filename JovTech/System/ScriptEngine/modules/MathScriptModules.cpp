// Script modules of vector, matrix and bit arithmetic and random numbers: the additions to Lua's "math" table, "bit" and "random".
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"

void RegisterMathScriptModule()
{
    MorvekLua::AddModule("bit", nullptr);
    MorvekLua::AddModule("random", nullptr);
    MorvekLua::RunFileIfPresent("math");
}
