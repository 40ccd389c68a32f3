// Script module "physics": bodies, forces, collision flags, queries, constraints.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"

void RegisterPhysicsScriptModule()
{
    MorvekLua::AddModule("physics", nullptr);
    MorvekLua::RunFileIfPresent("physics");
}
