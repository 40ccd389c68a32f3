// Removes particles from a bucket: by age, by crossing the XZ plane, by heat
// or by passing through a sphere. Erasers have no virtual functions; a
// bucket keeps them in definition order and points at its age eraser. A
// removed particle's slot is refilled from the last live particle, so the
// live particles stay packed; the removed positions and velocities are
// exchanged to just past the live range, where the eraser re-emitter reads
// them.
#pragma once

#include "fx/particles/EffectAlloc.h"
#include "fx/particles/EffectCurves.h"

#include <cstdint>

namespace Morvek::fx {

class Eraser {
public:
    MORVEK_FX_ALIGNED_NEW
    enum Type : int32_t { kAge = 0, kXZPlane = 1, kHeat = 2, kSphere = 3 };

    explicit Eraser(int32_t eraserType = kAge) : type(eraserType) {}

    // Runs the eraser over particles 0 … count − 1 at the effect time and
    // returns the new live count. The ribbon history (null: none) holds
    // ribbonPoints points per particle and moves with its particle.
    static int32_t apply(Eraser* eraser, float time, int32_t count, float* birth, float* random, VintraMath::V4* positions,
                         VintraMath::V4* velocities, VintraMath::V4* ribbon, int32_t ribbonPoints);
    // Stores the parent (null: none) and recomputes world and inverse, unless
    // the pointer is the one already stored.
    void SetParentXform(const VintraMath::Mat44* parentMatrix);

    AnimatedXform xform;
    int32_t type;
    bool ignoreParent = true;
    uint32_t exposedNameCrc = 0;
    float maxAge = 2.0f;      // Age: seconds
    float maxAgeVar = 0.0f;   // Age: variance of that age
    float heatThreshold = 600.0f;   // Heat: kept, not read
    int32_t heatBucket = 0;         // Heat: kept, not read
};

class SphereEraser : public Eraser {
public:
    SphereEraser() : Eraser(kSphere) {}
    VintraMath::V4 radius{1.0f, 1.0f, 1.0f, 1.0f};
};

} // namespace Morvek::fx
