// Script module "volume": trigger volumes.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"

void RegisterVolumeScriptModule()
{
    MorvekLua::AddModule("volume", nullptr);
}
