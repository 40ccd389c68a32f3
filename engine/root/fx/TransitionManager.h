// The environment transitions of four layers: each layer keeps the base
// values of its parameters and the transitioners that drive some of them.
// Once per frame and view the think pass restores every parameter no
// transitioner drives to its base value and moves the transitioners on.
#pragma once

#include "JovTech/System/ScriptEngine/Transitioner.h"

namespace Morvek::fx {

class TransitionManager {
public:
    static constexpr int kLayers = 4;
    static constexpr int kMaxEntries = 256;

    struct BaseValue {
        void* address = nullptr;
        int kind = Transitioner::kFloat;   // other kinds are never written
        VintraMath::V4 value{0, 0, 0, 0};
    };

    static TransitionManager* Create();   // the process-wide manager, made once

    bool AddBaseValue(int layer, void* address, int kind, const VintraMath::V4& value);  // false when the layer is full
    bool AddTransitioner(int layer, const Transitioner& transitioner);                  // false when the layer is full
    void Update(float step, const VintraMath::V4& position, int layer);
    void Clear();

    int GetBaseCount(int layer) const { return ValidLayer(layer) ? m_baseCounts[layer] : 0; }
    int GetTransitionerCount(int layer) const { return ValidLayer(layer) ? m_transitionerCounts[layer] : 0; }
    const Transitioner* GetTransitioner(int layer, int index) const;

private:
    static bool ValidLayer(int layer) { return layer >= 0 && layer < kLayers; }

    BaseValue m_bases[kLayers][kMaxEntries];
    int m_baseCounts[kLayers] = {};
    Transitioner m_transitioners[kLayers][kMaxEntries];
    int m_transitionerCounts[kLayers] = {};
    VintraMath::V4 m_lastPositions[kLayers] = {VintraMath::V4(0, 0, 0, 0), VintraMath::V4(0, 0, 0, 0),
                                              VintraMath::V4(0, 0, 0, 0), VintraMath::V4(0, 0, 0, 0)};
};

extern TransitionManager* gpTransitionManager;   // null until the engine creates it

} // namespace Morvek::fx
