// Layer Environment/ (library morvek_environment): the environment above
// the frame: transitions, the sector environment blend and the environment
// parameters scripts ramp, written into the frame's and the scene's
// settings.
//
// The per-frame environment of the camera's sector: its settings (depth of
// field, motion blur, fog, clear colour, exposure and bloom, clip planes,
// colour adjust layers and wind) blended with those of the neighbours whose
// portals are near the camera, so that values change smoothly through a
// doorway. The results become base values in layer 0 of the transition
// manager, which writes them unless a ramp drives the same target.
#pragma once

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

class Sector;

// The nearest neighbours of the home sector, sorted by distance.
template <unsigned N>
class TransitionSectorArray {
public:
    struct TransitionSector {
        Sector* sector = nullptr;
        float distance = 0.0f;        // from the camera to the portal rectangle leading to it
        float blendDistance = 0.0f;   // the portal's
        float weight = 0.0f;
        float blendFactor = 0.0f;
        bool operator<(const TransitionSector& other) const { return distance < other.distance; }
    };

    // Keeps the N nearest: a farther entry than all N held is dropped.
    void insert(Sector* sector, float distance, float blendDistance);
    // Weights fall off with distance to the farthest entry and sum to 1; each
    // entry's blend factor is half at its portal and 0 at its blend distance.
    void ComputeWeights();
    // Σ ((value_i − home) · blend factor_i + home) · weight_i; home when empty.
    float Interpolate(float home, const float* values) const;
    VintraMath::Vec4 Interpolate(const VintraMath::Vec4& home, const VintraMath::Vec4* values) const;

    uint32_t count = 0;
    TransitionSector entries[N];
};

// Counts down the forced-visible sectors, then, while environment transitions
// are on, blends the home sector's settings with its near neighbours into
// layer 0 of the transition manager and writes the fade multipliers.
void UpdateSectorEnvironment(float step);

} // namespace Morvek
