// Script module "audio".
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/modules/AudioScriptModule.h"

#include "JovTech/System/ScriptEngine/EngineScriptModules.h"

namespace MorvekLua {
namespace {

std::span<const FunctionRecord> gAudioFunctions;

// Voice lines by urgency: a smaller number cuts off a larger one of the same character.
constexpr IntegerConstant kVoicePriorities[] = {
    {0, "PlayerDeath", "eVoicePriorityPlayerDeath"},
    {1, "ScriptedUninterruptable", "eVoicePriorityScriptedUninterruptable"},
    {2, "AIDeath", "eVoicePriorityAIDeath"},
    {3, "Combat1", "eVoicePriorityCombat1"},
    {4, "Combat2", "eVoicePriorityCombat2"},
    {5, "Combat3", "eVoicePriorityCombat3"},
    {6, "ScriptedIdle", "eVoicePriorityScriptedIdle"},
    {7, "Idle", "eVoicePriorityIdle"},
    {8, "_NumVoicePriorities", "eNumVoicePriorities"},
    {0, nullptr, nullptr},
};

} // namespace

void SetAudioScriptFunctions(std::span<const FunctionRecord> functions) { gAudioFunctions = functions; }

} // namespace MorvekLua

void RegisterAudioScriptModule()
{
    using namespace MorvekLua;
    AddModule("audio", nullptr);
    for (const FunctionRecord& f : gAudioFunctions)
        AddFunctionInternal("audio", f.name, f.function, f.documentation);
    AddIntegerConstantList("audio", "VoicePriority", kVoicePriorities);
    RunFileIfPresent("audio");
}
