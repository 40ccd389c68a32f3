// Script modules "spline" and "sanim" (spline animation).
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"

void RegisterSplineScriptModule()
{
    MorvekLua::AddModule("spline", nullptr);
    MorvekLua::AddModule("sanim", nullptr);
    MorvekLua::RunFileIfPresent("spline");
}
