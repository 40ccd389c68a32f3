// Seeds the shared random generator so that its next number falls where a
// test wants it: draw 0 below 0.3, draw 1 above 0.7.
#pragma once

#include "JovTech/Core/LibJOV/math/Random.h"

#include <cstdint>

inline void SeedNextDraw(int draw)
{
    uint32_t seed = 1;
    for (;; ++seed) {
        VintraMath::SetRandomSeed(seed);
        const float r = VintraMath::RandomFloat();
        if (draw == 0 ? r < 0.3f : r > 0.7f)
            break;
    }
    VintraMath::SetRandomSeed(seed);
}
