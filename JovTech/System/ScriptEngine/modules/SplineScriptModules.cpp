// Script modules "spline" and "sanim" (spline animation).
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/modules/SplineScriptModules.h"

#include "JovTech/System/ScriptEngine/EngineScriptModules.h"

namespace MorvekLua {
namespace {

std::span<const FunctionRecord> gSplineFunctions;
std::span<const FunctionRecord> gSanimFunctions;

// Track numbers: 0 to 3 one track each, 5 all four at once.
constexpr IntegerConstant kTracks[] = {
    {0, "POSITION", nullptr},
    {3, "LOOKAT", nullptr},
    {5, "ALL", nullptr},
    {0, nullptr, nullptr},
};

constexpr IntegerConstant kBehaviors[] = {
    {0, "PLAY", nullptr},
    {2, "OSCILLATE", nullptr},
    {1, "LOOP", nullptr},
    {0, nullptr, nullptr},
};

void RegisterTable(const char* module, std::span<const FunctionRecord> functions)
{
    for (const FunctionRecord& f : functions)
        AddFunctionInternal(module, f.name, f.function, f.documentation);
}

} // namespace

void SetSplineScriptFunctions(std::span<const FunctionRecord> functions) { gSplineFunctions = functions; }
void SetSanimScriptFunctions(std::span<const FunctionRecord> functions) { gSanimFunctions = functions; }

} // namespace MorvekLua

void RegisterSplineScriptModule()
{
    using namespace MorvekLua;
    AddModule("spline", nullptr);
    RegisterTable("spline", gSplineFunctions);
    RunFileIfPresent("spline");
    AddModule("sanim", nullptr);
    RegisterTable("sanim", gSanimFunctions);
    AddIntegerConstantList("sanim", "track", kTracks);
    AddIntegerConstantList("sanim", "behavior", kBehaviors);
}
