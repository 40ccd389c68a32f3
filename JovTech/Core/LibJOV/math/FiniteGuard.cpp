/*
 * Tests float arrays lane by lane; Keep builds on Check, so both share one log flag, and adds the
 * restoring of the last good value.
 */
#include "JovTech/Core/LibJOV/math/FiniteGuard.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace VintraMath {

bool IsFinite(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

bool FiniteGuard::Keep(float* values, const float* lastGood, int count, const char* what, uint32_t entity)
{
    if (!Check(values, count, what, entity)) {
        // The fallback is tested too, so one bad value never replaces another; memmove allows the
        // two arrays to overlap.
        if (lastGood && IsFinite(lastGood, count))
            std::memmove(values, lastGood, sizeof(float) * size_t(count));
        // False even after a restore, so the caller learns that its value was refused.
        return false;
    }
    return true;
}

bool FiniteGuard::Check(const float* values, int count, const char* what, uint32_t entity)
{
    if (IsFinite(values, count))
        return true;
    if (!mLogged) {
        mLogged = true;
        std::fprintf(stderr, "%s: entity %u was given a NaN or infinite value; the last good value is kept\n",
                     what ? what : "value", unsigned(entity));
    }
    return false;
}

} // namespace VintraMath
