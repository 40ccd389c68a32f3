// Script module "display": visibility, materials and display settings of entities.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"

void RegisterDisplayScriptModule()
{
    MorvekLua::AddModule("display", nullptr);
    MorvekLua::RunFileIfPresent("display");
}
