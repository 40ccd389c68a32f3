// Script modules of the destruction system: "dmm", "dmmAnim" and
// "dmmaffector", and the names of the destruction material properties in
// dmm.property. No module script is run for them.
#include "JovTech/System/ScriptEngine/modules/DestructionScriptModules.h"

#include "JovTech/System/ScriptEngine/EngineScriptModules.h"

namespace MorvekLua {
namespace {

// Puts the destruction functions and the material property names into the script modules. The flow
// has two steps. First the setter stores three views of function records in the file's globals,
// then the registrar reads them to fill one module per view. A setter call after the registrar has
// run changes nothing in the modules until the registrar runs again.
std::span<const FunctionRecord> gDmmFunctions;
std::span<const FunctionRecord> gDmmAnimFunctions;
std::span<const FunctionRecord> gDmmAffectorFunctions;

// The material properties, by the index "dmm" functions take.
constexpr IntegerConstant kDmmProperties[] = {
    {0, "Toughness", nullptr},
    {1, "Density", nullptr},
    {2, "DragCoefficient", nullptr},
    {3, "YoungsModulus", nullptr},
    {4, "PoissonsRatio", nullptr},
    {5, "YoungsModulusDamp", nullptr},
    {6, "PoissonsRatioDamp", nullptr},
    {7, "Yield", nullptr},
    {8, "MaxYield", nullptr},
    {9, "Creep", nullptr},
    {10, "Error", nullptr},
    {11, "WakeupRadius", nullptr},
    {12, "RaleighDamp", nullptr},
    {13, "MinIter", nullptr},
    {14, "MaxIter", nullptr},
    {15, "SplitLimit", nullptr},
    {16, "GroupSplitRatio", nullptr},
    {17, "YoungsModulusMax", nullptr},
    {18, "YoungsModulusStrain", nullptr},
    {19, "YoungsModulusMaxStrain", nullptr},
    {20, "YoungsModulusCreep", nullptr},
    {21, "ToughnessMax", nullptr},
    {22, "ToughnessStrain", nullptr},
    {23, "ToughnessMaxStrain", nullptr},
    {24, "ToughnessCreep", nullptr},
    {0, nullptr, nullptr},
};

// Creates the module first, so the records have a module to go into, then adds them in table
// order. An empty span leaves just the new module.
void Register(const char* module, std::span<const FunctionRecord> functions)
{
    AddModule(module, nullptr);
    for (const FunctionRecord& f : functions)
        AddFunctionInternal(module, f.name, f.function, f.documentation);
}

} // namespace

// Stores the spans and not the records, so the arrays behind them must still exist when
// RegisterDmmScriptModule walks them.
void SetDestructionScriptFunctions(std::span<const FunctionRecord> dmm, std::span<const FunctionRecord> dmmAnim,
                                   std::span<const FunctionRecord> dmmAffector)
{
    gDmmFunctions = dmm;
    gDmmAnimFunctions = dmmAnim;
    gDmmAffectorFunctions = dmmAffector;
}

} // namespace MorvekLua

void RegisterDmmScriptModule()
{
    using namespace MorvekLua;
    Register("dmm", gDmmFunctions);
    Register("dmmAnim", gDmmAnimFunctions);
    Register("dmmaffector", gDmmAffectorFunctions);
    // Comes after the "dmm" module has been created above, since the property list is placed
    // inside it.
    AddIntegerConstantList("dmm", "property", kDmmProperties);
}
