// Script module "edl": cinematics from edit-decision lists.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"

void RegisterEdlScriptModule()
{
    MorvekLua::AddModule("edl", nullptr);
    MorvekLua::RunFileIfPresent("edl");
}
