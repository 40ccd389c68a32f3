// Script modules of development aids: the additions to Lua's "debug" table, "tests", and the engine's "game".
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"

void RegisterDebugScriptModule()
{
    MorvekLua::RunFileIfPresent("debug");
}

void RegisterTestsScriptModule()
{
    MorvekLua::AddModule("tests", nullptr);
}

void RegisterGameEngineScriptModule()
{
    MorvekLua::AddModule("game", nullptr);
    MorvekLua::RunFileIfPresent("game");
}
