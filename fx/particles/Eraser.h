// Removes particles from a bucket: by age, by crossing the XZ plane, by heat
// or by passing through a sphere. Erasers have no virtual functions; a
// bucket keeps them in definition order and points at its age eraser. The
// erasing pass itself belongs to the simulation step.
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

    AnimatedXform xform;
    int32_t type;
    bool ignoreParent = true;
    uint32_t exposedNameCrc = 0;
    float maxAge = 2.0f;      // Age: seconds
    float maxAgeVar = 0.0f;   // Age: variance of that age
};

} // namespace Morvek::fx
