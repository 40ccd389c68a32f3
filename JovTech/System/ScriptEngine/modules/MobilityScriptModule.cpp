// Script module "mobility": movement requests for characters with a mobility component.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"

void RegisterMobilityScriptModule()
{
    MorvekLua::AddModule("mobility", nullptr);
    MorvekLua::RunFileIfPresent("mobility");
}
