// Script module "ui": the user interface.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/modules/UIScriptModule.h"

#include "JovTech/System/ScriptEngine/EngineScriptModules.h"

namespace MorvekLua {
namespace {

std::span<const FunctionRecord> gUIFunctions;

} // namespace

void SetUIScriptFunctions(std::span<const FunctionRecord> functions) { gUIFunctions = functions; }

} // namespace MorvekLua

void RegisterUIScriptModule()
{
    using namespace MorvekLua;
    AddModule("ui", nullptr);
    for (const FunctionRecord& f : gUIFunctions)
        AddFunctionInternal("ui", f.name, f.function, f.documentation);
    RunFileIfPresent("ui");
}
