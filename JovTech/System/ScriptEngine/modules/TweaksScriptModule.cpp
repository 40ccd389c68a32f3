// Script module "tweaks": render tweaks.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"

void RegisterTweaksScriptModule()
{
    MorvekLua::AddModule("tweaks", nullptr);
    MorvekLua::RunFileIfPresent("tweaks");
}
