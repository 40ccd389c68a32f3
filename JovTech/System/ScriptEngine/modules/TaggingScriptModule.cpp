// Script module "tagging": edges of entities, and the edge flags of the
// definition system as the table tagging.edgeFlags.
// The registrar runs no module script of its own.
#include "JovTech/System/ScriptEngine/modules/TaggingScriptModule.h"

#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"

#include "JovTech/Core/LibJOV/defs/DefUserData.h"

namespace MorvekLua {
namespace {

std::span<const FunctionRecord> gTaggingFunctions;

} // namespace

void SetTaggingScriptFunctions(std::span<const FunctionRecord> functions) { gTaggingFunctions = functions; }

} // namespace MorvekLua

void RegisterTaggingScriptModule()
{
    using namespace MorvekLua;
    AddModule("tagging", nullptr);
    for (const FunctionRecord& f : gTaggingFunctions)
        AddFunctionInternal("tagging", f.name, f.function, f.documentation);
    if (const char* flags = Def::DynamicDefUserData::WriteTaggingScript(Def::GetDynamicDefUserDataList(), "EdgeFlags"))
        DoString(flags, "EdgeFlags");
}
