// Script module "ren": finding, creating and destroying entities and their attributes.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"

void RegisterRenScriptModule()
{
    MorvekLua::AddModule("ren", nullptr);
    MorvekLua::RunFileIfPresent("ren");
}
