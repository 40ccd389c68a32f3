// Script module "display": visibility, materials and display settings of entities.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/modules/DisplayScriptModule.h"

#include "JovTech/System/ScriptEngine/EngineScriptModules.h"

namespace MorvekLua {
namespace {

std::span<const FunctionRecord> gDisplayFunctions;

} // namespace

void SetDisplayScriptFunctions(std::span<const FunctionRecord> functions) { gDisplayFunctions = functions; }

} // namespace MorvekLua

void RegisterDisplayScriptModule()
{
    using namespace MorvekLua;
    AddModule("display", nullptr);
    for (const FunctionRecord& f : gDisplayFunctions)
        AddFunctionInternal("display", f.name, f.function, f.documentation);
    RunFileIfPresent("display");
}
