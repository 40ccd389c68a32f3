// Script modules of the destruction system: "dmm", "dmmAnim" and "dmmaffector".
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"

void RegisterDmmScriptModule()
{
    MorvekLua::AddModule("dmm", nullptr);
    MorvekLua::AddModule("dmmAnim", nullptr);
    MorvekLua::AddModule("dmmaffector", nullptr);
}
