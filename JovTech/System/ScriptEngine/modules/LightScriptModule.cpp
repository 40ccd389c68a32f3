// Script module "light": point lights made by scripts and the properties and
// effects of every light.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/modules/LightScriptModule.h"

#include "JovTech/System/ScriptEngine/EngineScriptModules.h"

namespace MorvekLua {
namespace {

std::span<const FunctionRecord> gLightFunctions;

} // namespace

void SetLightScriptFunctions(std::span<const FunctionRecord> functions) { gLightFunctions = functions; }

} // namespace MorvekLua

void RegisterLightScriptModule()
{
    using namespace MorvekLua;
    AddModule("light", nullptr);
    for (const FunctionRecord& f : gLightFunctions)
        AddFunctionInternal("light", f.name, f.function, f.documentation);
    RunFileIfPresent("light");
}
