// The one writer of environment values (fog, exposure, colour adjustment,
// wind and the other renderer and wind fields). Each of four layers keeps the
// base values of its targets, given by the sector environment blend and the
// renderer's defaults, and the ramps (transitioners) that scripts start on
// some of them. Once per frame and view the think pass writes every base
// value that no ramp drives and moves the ramps on. A target is known by its
// address: the manager writes through the stored pointer.
#pragma once

#include "JovTech/System/ScriptEngine/Transitioner.h"

namespace Morvek::fx {

class TransitionManager {
public:
    static constexpr int kLayers = 4;
    static constexpr int kMaxEntries = 256;

    struct BaseValue {
        void* address = nullptr;
        int kind = Transitioner::kFloat;   // kept from the first record of the address
        VintraMath::V4 value{0, 0, 0, 0};
    };

    static TransitionManager* Create();   // the process-wide manager, made once

    TransitionManager();

    // Records the base value of a target in a layer: one entry per address, the
    // last value wins. A new address in a full layer, or a value of the other
    // kind than the address was first recorded with, is dropped and counted.
    template <typename T>
    void SetBaseValue(T* target, const T& value, int layer);
    static int DroppedBaseValues(int kind);   // how many values of the kind were dropped so far

    // Starts a ramp: its target's current value becomes the base value when the
    // layer has none, its value at its current time is written at once, and it
    // replaces the layer's ramp of the same target or is appended. In a full
    // layer the first ramp is written once more and gives its place up.
    void StartTransition(const Transitioner& ramp, int layer);
    void CreateBaseValueIfNotAlready(const Transitioner& ramp, int layer);

    void Update(float step, const VintraMath::V4& position, int layer);
    void ApplyBaseValues(int layer);   // the targets no ramp drives take their base values; no ramp moves
    void ClearBaseValues(int layer);   // the layer's base values forgotten; its ramps run on

    // The value a running ramp gives the target (the first layer that drives it), else the stored value.
    float CurrentValue(const float* target) const;

    int GetBaseCount(int layer) const { return ValidLayer(layer) ? m_baseCounts[layer] : 0; }
    const BaseValue* FindBaseValue(const void* target, int layer) const;   // null when the layer has none
    int GetTransitionerCount(int layer) const { return ValidLayer(layer) ? m_transitionerCounts[layer] : 0; }
    const Transitioner* GetTransitioner(int layer, int index) const;

private:
    static bool ValidLayer(int layer) { return layer >= 0 && layer < kLayers; }
    void RecordBaseValue(void* target, int kind, const VintraMath::V4& value, int layer);

    BaseValue m_bases[kLayers][kMaxEntries];
    int m_baseCounts[kLayers] = {};
    Transitioner m_transitioners[kLayers][kMaxEntries];
    int m_transitionerCounts[kLayers] = {};
    VintraMath::V4 m_lastPositions[kLayers];
};

template <>
void TransitionManager::SetBaseValue<float>(float* target, const float& value, int layer);
template <>
void TransitionManager::SetBaseValue<VintraMath::V4>(VintraMath::V4* target, const VintraMath::V4& value, int layer);

extern TransitionManager* gpTransitionManager;   // null until the engine creates it

} // namespace Morvek::fx
