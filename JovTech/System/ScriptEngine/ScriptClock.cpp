#include "JovTech/System/ScriptEngine/ScriptClock.h"

#include "JovTech/Core/LibJOV/JovTimer.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"

#include <cmath>

namespace MorvekLua {

namespace {

// Readings of the platform timer that never go backwards.
struct ScriptTimer {
    int64_t lastTicks;
    int64_t lastDifference = 0;
    float lastDifferenceSeconds = 0.0f;
    int64_t ticksPerSecond;

    ScriptTimer() : lastTicks(JovGetTimerTicks()), ticksPerSecond(JovTimerFrequency()) {}

    int64_t Read()
    {
        int64_t now = JovGetTimerTicks();
        if (now < lastTicks)
            now = lastTicks;
        lastDifference = now - lastTicks;
        lastDifferenceSeconds = ticksPerSecond > 0 ? float(lastDifference) / float(ticksPerSecond) : 0.0f;
        lastTicks = now;
        return now;
    }
};

ScriptTimer& Timer()
{
    static ScriptTimer timer;
    return timer;
}

int64_t gStarts[kClockStackSize];
int gIndex = 0;

} // namespace

uint32_t ClockTicksToMicroseconds(int64_t difference, int64_t ticksPerSecond)
{
    if (ticksPerSecond <= 0)
        return 0;
    float microseconds = float(difference) / float(ticksPerSecond) * 1000000.0f;
    if (!(microseconds > 0.0f))
        return 0;
    // Past 2^32 the conversion to an integer would not be defined; the
    // result keeps only the low 23 bits anyway.
    if (microseconds >= 4294967296.0f)
        microseconds = std::fmod(microseconds, float(kClockWrapMicroseconds));
    return static_cast<uint32_t>(microseconds) & (kClockWrapMicroseconds - 1);
}

int ClockStackIndex()
{
    return gIndex;
}

void ClockStart()
{
    if (gIndex == kClockOff)
        return;
    if (gIndex == kClockStackSize) {
        gIndex = kClockOff;
        return;
    }
    gStarts[gIndex++] = Timer().Read();
}

uint32_t ClockStop()
{
    if (gIndex == kClockOff)
        return 0;
    if (gIndex <= 0) {
        gIndex = kClockOff;
        return 0;
    }
    --gIndex;
    ScriptTimer& timer = Timer();
    const int64_t now = timer.Read();
    return ClockTicksToMicroseconds(now - gStarts[gIndex], timer.ticksPerSecond);
}

void SwitchClockOff()
{
    gIndex = kClockOff;
}

void ResetClock()
{
    gIndex = 0;
}

} // namespace MorvekLua
