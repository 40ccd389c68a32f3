// Script modules "attachment", "breakable" and "social".
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"

void RegisterAttachmentScriptModule()
{
    MorvekLua::AddModule("attachment", nullptr);
    MorvekLua::RunFileIfPresent("attachment");
}

void RegisterBreakableScriptModule()
{
    MorvekLua::AddModule("breakable", nullptr);
    MorvekLua::RunFileIfPresent("breakable");
}

void RegisterSocialScriptModule()
{
    MorvekLua::AddModule("social", nullptr);
}
