// Script module "camera".
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/modules/CameraScriptModule.h"

#include "JovTech/System/ScriptEngine/EngineScriptModules.h"

namespace MorvekLua {
namespace {

std::span<const FunctionRecord> gCameraFunctions;

} // namespace

void SetCameraScriptFunctions(std::span<const FunctionRecord> functions) { gCameraFunctions = functions; }

} // namespace MorvekLua

void RegisterCameraScriptModule()
{
    using namespace MorvekLua;
    AddModule("camera", nullptr);
    for (const FunctionRecord& f : gCameraFunctions)
        AddFunctionInternal("camera", f.name, f.function, f.documentation);
    RunFileIfPresent("camera");
}
