// Script module "cloth".
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"

void RegisterClothScriptModule()
{
    MorvekLua::AddModule("cloth", nullptr);
    MorvekLua::RunFileIfPresent("cloth");
}
