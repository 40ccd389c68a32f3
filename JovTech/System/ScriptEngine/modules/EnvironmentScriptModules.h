#pragma once
// The environment parameters as the script modules "trans" and "vfx" see
// them. The values live in the renderer and the wind block, which the script
// host cannot reach; their owner hands the host its table of parameters, the
// lookup of their base values and the start of a ramp before the host
// starts, and the registrar of "vfx" and "trans" builds the functions of
// every parameter from it.

#include "JovTech/Core/LibJOV/math/LinearTimeCurve4.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace MorvekLua {

// Who records a parameter's base value in layer 0 of the transition manager every frame.
enum class EnvironmentBase : uint8_t {
    kSector,     // the sector environment blend
    kRenderer,   // the renderer, from a switch of its own
    kNone,       // nobody: the first transition on the parameter records the value it had then
};

struct EnvironmentParameter {
    const char* name;      // the families append it: "FogNear" gives "GetFogNear", "GetSectorFogNear"
    int kind;              // Morvek::fx::Transitioner::kFloat or kVector (four floats)
    EnvironmentBase base;
    // The live value a transition in the layer drives: the same for every
    // layer except the per-view depth-of-field settings. Null while the record
    // holding it does not exist.
    float* (*slot)(int layer);
};

struct EnvironmentParameterSource {
    std::span<const EnvironmentParameter> parameters;   // in registration order; the rows outlive the host
    bool (*findBase)(const float* slot, float value[4]);  // the slot's layer-0 base value; false when it has none
    // Starts a transition of the parameter along the curve (a float follows
    // its first lane) in the layer, advanced by the source
    // (Morvek::fx::Transitioner::kByTime or kByDistance).
    void (*triggerRamp)(const EnvironmentParameter& parameter, const Morvek::fx::LinearTimeCurve4<VintraMath::V4>& curve,
                        int source, int layer, bool removeWhenDone);
};

// Takes effect at the next registration of the modules (MorvekLua::Init).
void SetEnvironmentParameterSource(const EnvironmentParameterSource& source);

// The effect functions of "vfx", which sit on the effect systems above the
// host: registered after every parameter family, in the order given (the
// records outlive the host). "SetFogPlane" is the host's own and goes
// between the ClearColor and AdjustLevelsInMinRGB families. Takes effect at
// the next registration.
void SetVfxScriptFunctions(std::span<const FunctionRecord> functions);
// The names the last registration put into "vfx", in order.
const std::vector<std::string>& VfxRegistrationOrder();

} // namespace MorvekLua
