// Script modules "vfx" (effects) and "trans" (environment parameters and their transitions).
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"

void RegisterVfxScriptModule()
{
    MorvekLua::AddModule("vfx", nullptr);
    MorvekLua::AddModule("trans", nullptr);
    MorvekLua::RunFileIfPresent("vfx");
}
