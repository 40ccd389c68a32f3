/*
 * Holds the storage of the process-wide time values and of the one clock that GetEngineClock hands
 * out. The globals start with the same values that MorvekResetEngineTime writes back, so a value
 * added here has to be added there too. The clock is separate state: a reset leaves it as
 * SetEngineClock last set it.
 */
#include "engine/base/EngineTime.h"
#include "engine/base/EngineSettleFrames.h"

#include "JovTech/Core/LibJOV/JovTimer.h"
#include "platform/win32/Synchronization.h"

float gEngineFrameTime = 0.0f;
float gEngineBoundedFrameTime = 0.0f;
float gEngineRealFrameTime = 0.0f;
float gEngineGameTime = 0.0f;
float gEngineRealTime = 0.0f;
VintraMath::V4 gEngineStepVector(0, 0, 0, 0);
VintraMath::V4 gEngineInvStepVector(1, 1, 1, 1);
float gEngineTimeScale = 1.0f;
float gEngineMinimumRate = 5.0f;
uint64_t gEngineFrameCount = 0;
uint64_t gEngineFrameCount2 = 0;
int gEngineTimeMode = Morvek::kTimeRunning;
int gEngineGameState = Morvek::kGameStateNone;
bool gEngineAudioOff = false;
int gEngineSettleFrames = 0;

void MorvekResetEngineTime()
{
    gEngineFrameTime = gEngineBoundedFrameTime = gEngineRealFrameTime = 0.0f;
    gEngineGameTime = gEngineRealTime = 0.0f;
    gEngineStepVector = VintraMath::V4(0, 0, 0, 0);
    gEngineInvStepVector = VintraMath::V4(1, 1, 1, 1);
    gEngineTimeScale = 1.0f;
    gEngineMinimumRate = 5.0f;
    gEngineFrameCount = gEngineFrameCount2 = 0;
    gEngineTimeMode = Morvek::kTimeRunning;
    gEngineGameState = Morvek::kGameStateNone;
    gEngineAudioOff = false;
    gEngineSettleFrames = 0;
}

namespace Morvek {

namespace {

void RealSleep(uint32_t milliseconds)
{
    ::Sleep(milliseconds);
}

EngineClock RealClock()
{
    EngineClock clock;
    clock.ticks = JovGetTimerTicks;
    clock.frequency = JovTimerFrequency;
    clock.sleep = RealSleep;
    return clock;
}

EngineClock gClock = RealClock();

} // namespace

void SetEngineClock(const EngineClock* clock)
{
    // A clock that lacks one of its three functions counts as none, so users of GetEngineClock
    // need no null checks. The struct is copied and may go away after the call.
    gClock = clock && clock->ticks && clock->frequency && clock->sleep ? *clock : RealClock();
}

const EngineClock& GetEngineClock()
{
    return gClock;
}

} // namespace Morvek
