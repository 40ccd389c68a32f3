// Script modules "attachment", "breakable" and "social".
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/modules/AttachmentScriptModules.h"

#include "JovTech/System/ScriptEngine/EngineScriptModules.h"

namespace MorvekLua {
namespace {

// Builds three script modules, each from a function table kept in a file-level span until its
// registrar runs. The setters store the span only, without copying the records, so they must run
// before the registrars and the records must still exist at that time. The registrars share
// RegisterTable for the functions; "social" also gets the targetPriority constants, while
// "attachment" and "breakable" go on to look for a module script.
std::span<const FunctionRecord> gAttachmentFunctions;
std::span<const FunctionRecord> gBreakableFunctions;
std::span<const FunctionRecord> gSocialFunctions;

// How targeting ranks an entity, in value order.
constexpr IntegerConstant kTargetPriorities[] = {
    {0, "None", "eTargetPriorityNone"},
    {1, "Dead", "eTargetPriorityDead"},
    {2, "Friend", "eTargetPriorityFriend"},
    {3, "Player", "eTargetPriorityPlayer"},
    {4, "Prop", "eTargetPriorityProp"},
    {5, "Enemy", "eTargetPriorityEnemy"},
    {6, "DMM", "eTargetPriorityDMM"},
    {7, "Multiplayer", "eTargetPriorityMultiplayer"},
    {8, "HighPriority", "eTargetPriorityPropHighPriority"},
    {9, "MedPriority", "eTargetPriorityPropMedPriority"},
    {10, "LowPriority", "eTargetPriorityPropLowPriority"},
    {11, "NoPriority", "eTargetPriorityPropNoPriority"},
    {12, "Boss", "eTargetPriorityBoss"},
    {13, "Titan", "eTargetPriorityTitan"},
    {14, "Velkfighter", "eTargetPriorityVelkfighter"},
    {15, "CriticalPathObject", "eTargetPriorityCriticalPathObject"},
    {16, "Aux0", "eTargetPriorityAux0"},
    {17, "Aux1", "eTargetPriorityAux1"},
    {18, "Aux2", "eTargetPriorityAux2"},
    {19, "_Count", "eTargetPriorityCount"},
    {0, nullptr, nullptr},
};

// Adds the records one by one in table order. An empty span, as left when no setter was called,
// runs the loop zero times and leaves the module without C functions.
void RegisterTable(const char* module, std::span<const FunctionRecord> functions)
{
    for (const FunctionRecord& f : functions)
        AddFunctionInternal(module, f.name, f.function, f.documentation);
}

} // namespace

// Replaces the earlier span rather than adding to it; a call after the registrar has run changes
// nothing in the module already built.
void SetAttachmentScriptFunctions(std::span<const FunctionRecord> functions) { gAttachmentFunctions = functions; }
void SetBreakableScriptFunctions(std::span<const FunctionRecord> functions) { gBreakableFunctions = functions; }
void SetSocialScriptFunctions(std::span<const FunctionRecord> functions) { gSocialFunctions = functions; }

} // namespace MorvekLua

void RegisterAttachmentScriptModule()
{
    MorvekLua::AddModule("attachment", nullptr);
    MorvekLua::RegisterTable("attachment", MorvekLua::gAttachmentFunctions);
    MorvekLua::RunFileIfPresent("attachment");
}

void RegisterBreakableScriptModule()
{
    MorvekLua::AddModule("breakable", nullptr);
    MorvekLua::RegisterTable("breakable", MorvekLua::gBreakableFunctions);
    MorvekLua::RunFileIfPresent("breakable");
}

// The constants go in whether or not a function table was set, so scripts can read
// social.targetPriority even when the module has no C functions.
void RegisterSocialScriptModule()
{
    MorvekLua::AddModule("social", nullptr);
    MorvekLua::RegisterTable("social", MorvekLua::gSocialFunctions);
    MorvekLua::AddIntegerConstantList("social", "targetPriority", MorvekLua::kTargetPriorities);
}
