// Script modules "messages" (message names and listeners), "scripts" (script components of entities) and the engine's "player".
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"

void RegisterMessagesScriptModule()
{
    MorvekLua::AddModule("messages", nullptr);
    MorvekLua::RunFileIfPresent("messages");
}

void RegisterScriptsScriptModule()
{
    MorvekLua::AddModule("scripts", nullptr);
    MorvekLua::RunFileIfPresent("scripts");
}

void RegisterPlayerEngineScriptModule()
{
    MorvekLua::AddModule("player", nullptr);
}
