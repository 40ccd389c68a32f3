// The 79 environment parameters: the live values of the look and the wind of
// a level (depth of field, motion blur, fog, exposure and bloom, clip planes,
// clear colour, colour adjustment, wind) that the sector blend gives base
// values and script transitions ramp. One table names each parameter, its
// kind, who records its layer-0 base value and where its live value lives;
// the script modules "trans" and "vfx" are built from it.
#pragma once

#include "JovTech/System/ScriptEngine/modules/EnvironmentScriptModules.h"

#include <span>

namespace Morvek::fx {

constexpr int kEnvironmentParameterCount = 79;

std::span<const MorvekLua::EnvironmentParameter> EnvironmentParameters();   // in registration order

// The slot's base value in layer 0 of the transition manager; false when the
// layer has none for it or there is no manager.
bool FindLayerZeroBase(const float* slot, float value[4]);

// Starts a transition of the parameter's slot for the layer along the curve
// (a float follows its first lane) in that layer of the transition manager;
// nothing when the slot or the manager does not exist.
void TriggerRamp(const MorvekLua::EnvironmentParameter& parameter, const LinearTimeCurve4<VintraMath::V4>& curve,
                 int source, int layer, bool removeWhenDone);

// Hands the table, the base lookup and TriggerRamp to the script host; before MorvekLua::Init.
void InstallEnvironmentScriptParameters();

} // namespace Morvek::fx
