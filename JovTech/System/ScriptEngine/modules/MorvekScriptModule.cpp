// Script module "morvek": world and level flow, frame clock, input maps, engine-wide services.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"

void RegisterMorvekScriptModule()
{
    MorvekLua::AddModule("morvek", nullptr);
    MorvekLua::RunFileIfPresent("morvek");
}
