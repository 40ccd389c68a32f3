// Script module "location": positions and orientations of entities.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/modules/LocationScriptModule.h"

#include "JovTech/System/ScriptEngine/EngineScriptModules.h"

namespace MorvekLua {
namespace {

std::span<const FunctionRecord> gLocationFunctions;

} // namespace

void SetLocationScriptFunctions(std::span<const FunctionRecord> functions) { gLocationFunctions = functions; }

} // namespace MorvekLua

void RegisterLocationScriptModule()
{
    using namespace MorvekLua;
    AddModule("location", nullptr);
    for (const FunctionRecord& f : gLocationFunctions)
        AddFunctionInternal("location", f.name, f.function, f.documentation);
    RunFileIfPresent("location");
}
