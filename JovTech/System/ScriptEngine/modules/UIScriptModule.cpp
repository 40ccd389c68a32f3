// Script module "ui": the user interface.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"

void RegisterUIScriptModule()
{
    MorvekLua::AddModule("ui", nullptr);
    MorvekLua::RunFileIfPresent("ui");
}
