/*
 * Reads the performance counter and caches its frequency in three forms, filled by a static
 * initialiser at the end.
 */
#include "JovTech/Core/LibJOV/JovTimer.h"

#include <windows.h>

int64_t gJovTimerFrequency = 0;
double gJovTimerFrequencyF = 0.0;
double gJovTimerFrequencyInverse = 0.0;

int64_t JovGetTimerTicks()
{
    LARGE_INTEGER ticks;
    QueryPerformanceCounter(&ticks);
    return ticks.QuadPart;
}

int64_t JovTimerFrequency()
{
    if (gJovTimerFrequency == 0) {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        gJovTimerFrequencyF = double(frequency.QuadPart);
        gJovTimerFrequencyInverse = 1.0 / gJovTimerFrequencyF;
        // Stored last because a nonzero value marks the cache as filled. At 10000000 ticks per
        // second the reciprocal is 0.0000001.
        gJovTimerFrequency = frequency.QuadPart;
    }
    return gJovTimerFrequency;
}

namespace {
// The file-stream module's start-up step: the cache is ready before main.
const int64_t gStartupFrequency = JovTimerFrequency();
} // namespace
