#include "JovTech/Core/LibJOV/JovTimer.h"

#include "JovTech/Core/LibJOV/JovSystem.h"

int64_t gJovTimerFrequency = 0;
double gJovTimerFrequencyF = 0.0;
double gJovTimerFrequencyInverse = 0.0;

int64_t JovGetTimerTicks() { return jov::sys::TimerTicks(); }

int64_t JovTimerFrequency()
{
    if (gJovTimerFrequency == 0) {
        const int64_t frequency = jov::sys::TimerFrequency();
        gJovTimerFrequencyF = double(frequency);
        gJovTimerFrequencyInverse = 1.0 / gJovTimerFrequencyF;
        gJovTimerFrequency = frequency;
    }
    return gJovTimerFrequency;
}

namespace {
// The file-stream module's start-up step: the cache is ready before main.
const int64_t gStartupFrequency = JovTimerFrequency();
} // namespace
