// Script module "volume": trigger volumes.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/modules/PhysicsScriptModule.h"

#include "JovTech/Core/LibJOV/defs/DefUserData.h"

namespace MorvekLua {

namespace {

std::span<const FunctionRecord> gVolumeFunctions;

// Group mask bits of a volume.
constexpr IntegerConstant kVolumeFlags[] = {
    {0x1000, "kPlayer", nullptr},
    {0x2000, "kNPC", nullptr},
    {0x4000, "kProp", nullptr},
    {0xFFFF, "kAll", nullptr},
    {0, nullptr, nullptr},
};

} // namespace

void SetVolumeScriptFunctions(std::span<const FunctionRecord> functions) { gVolumeFunctions = functions; }

} // namespace MorvekLua

void RegisterVolumeScriptModule()
{
    using namespace MorvekLua;
    AddModule("volume", nullptr);
    for (const FunctionRecord& f : gVolumeFunctions)
        AddFunctionInternal("volume", f.name, f.function, f.documentation);
    // The definition system's volume flags, as the tagging table names them.
    if (const char* tagging = Def::DynamicDefUserData::WriteTaggingScript(Def::GetDynamicDefUserDataList(), "VolumeFlags"))
        DoString(tagging, "VolumeFlags");
    AddIntegerConstantList("volume", "volumeFlags", kVolumeFlags);
}
