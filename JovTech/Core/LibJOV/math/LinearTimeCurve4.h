// A curve of up to four keys, linear between them and constant outside:
// the value curve of environment transitions.
#pragma once

#include "JovTech/Core/LibJOV/math/V4.h"

namespace Morvek::fx {

template <typename T>
struct LinearTimeCurve4;

template <>
struct LinearTimeCurve4<VintraMath::V4> {
    int lastKey = 0;                  // 0 to 3; 0 makes the curve constant at value 0
    float times[4] = {};              // ascending
    VintraMath::V4 values[4] = {VintraMath::V4(0, 0, 0, 0), VintraMath::V4(0, 0, 0, 0), VintraMath::V4(0, 0, 0, 0),
                                VintraMath::V4(0, 0, 0, 0)};

    // Four keys over [startTime, endTime]: value1 at the start, value2 a quarter
    // of the way, value3 three quarters of the way, value4 at the end.
    void set(const VintraMath::V4& value1, const VintraMath::V4& value2, const VintraMath::V4& value3,
             const VintraMath::V4& value4, float startTime, float endTime)
    {
        times[0] = startTime, values[0] = value1;
        times[1] = 0.75f * startTime + 0.25f * endTime, values[1] = value2;
        times[2] = 0.25f * startTime + 0.75f * endTime, values[2] = value3;
        times[3] = endTime, values[3] = value4;
        lastKey = 3;
    }

    // a + (b - a) * f in all four lanes
    static VintraMath::V4 Lerp(const VintraMath::V4& a, const VintraMath::V4& b, float f)
    {
        return VintraMath::V4MulAdd(VintraMath::V4Sub(b, a), VintraMath::V4Splat(f), a);
    }

    // Value 0 below the first key time, value lastKey above the last, linear between.
    VintraMath::V4 eval(float t) const
    {
        const int n = lastKey < 0 ? 0 : lastKey > 3 ? 3 : lastKey;
        if (n == 0)
            return values[0];
        if (t < times[0])
            t = times[0];
        if (t > times[n])
            t = times[n];
        int i = 1;
        while (i < n && t > times[i])
            ++i;
        // Keys at one time make a step: the earlier key holds, instead of 0 / 0.
        if (!(times[i] > times[i - 1]))
            return values[i - 1];
        return Lerp(values[i - 1], values[i], (t - times[i - 1]) / (times[i] - times[i - 1]));
    }
};

} // namespace Morvek::fx
