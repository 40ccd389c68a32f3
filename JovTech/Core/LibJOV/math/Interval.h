// VintraMath::Interval: a scalar range, empty while min > max.
#pragma once

#include "JovTech/Core/LibJOV/math/VectorConstants.h"

namespace VintraMath {

struct Interval {
    float min = kLargest;
    float max = -kLargest;

    Interval() = default;
    Interval(float lo, float hi) : min(lo), max(hi) {}
    bool IsEmpty() const { return min > max; }
};

// An empty operand gives the other one; otherwise the smallest interval
// holding both.
void IntervalUnion(Interval const* a, Interval const* b, Interval* out);

inline void IntervalUnion(Interval const* a, Interval const* b, Interval* out) {
    if (a->IsEmpty()) {
        *out = *b;
    } else if (b->IsEmpty()) {
        *out = *a;
    } else {
        float const lo = a->min < b->min ? a->min : b->min;
        float const hi = a->max > b->max ? a->max : b->max;
        *out = Interval(lo, hi);
    }
}

}  // namespace VintraMath
