// One running change of an environment parameter: a float or a four-lane
// value driven along a curve by time or by distance travelled.
#pragma once

#include "JovTech/Core/LibJOV/math/LinearTimeCurve4.h"

namespace Morvek::fx {

struct Transitioner {
    enum Kind : int { kFloat = 0, kVector = 1 };
    enum Advance : int { kByTime = 0, kByDistance = 1 };   // other values never advance

    int kind = kFloat;
    int advance = kByTime;
    float* floatTarget = nullptr;
    VintraMath::V4* vectorTarget = nullptr;
    LinearTimeCurve4<VintraMath::V4> curve;
    float duration = 0.0f;
    float elapsed = 0.0f;
    bool removeWhenDone = false;

    Transitioner() = default;
    // A transition of the target along the curve from elapsed 0 (a float
    // target follows the curve's first lane), ending at the curve's last key.
    Transitioner(float* target, const LinearTimeCurve4<VintraMath::V4>& ramp, int source, bool removeAtEnd);
    Transitioner(VintraMath::V4* target, const LinearTimeCurve4<VintraMath::V4>& ramp, int source, bool removeAtEnd);

    void Apply() const;   // writes the curve's value at the elapsed time to the target; nothing before the first key
    const void* Target() const { return kind == kFloat ? static_cast<const void*>(floatTarget) : static_cast<const void*>(vectorTarget); }
};

} // namespace Morvek::fx
