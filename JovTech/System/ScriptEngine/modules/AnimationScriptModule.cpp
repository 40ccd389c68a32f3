// Script module "animation": physical behaviours, chores, blocks and bones.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"

void RegisterAnimationScriptModule()
{
    MorvekLua::AddModule("animation", nullptr);
    MorvekLua::RunFileIfPresent("animation");
}
