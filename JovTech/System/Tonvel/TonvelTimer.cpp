/*
 * Runs two unrelated clocks, a replaceable millisecond tick counter and a summed audio clock, and
 * builds the play-time timer on the ticks alone, so advancing the audio clock moves a timer only
 * when the tick source is tied to it.
 */
#include "JovTech/System/Tonvel/TonvelTimer.h"

#include "platform/win32/Clocks.h"

#include <atomic>

namespace Tonvel {

namespace {

uint32_t SystemTicks() { return uint32_t(GetTickCount()); }

std::atomic<TickSource> gTickSource{&SystemTicks};
double gAudioClock = 0.0;

} // namespace

uint32_t Ticks() { return gTickSource.load()(); }
void SetTickSource(TickSource source) { gTickSource.store(source ? source : &SystemTicks); }

void GetAudioTime(float* seconds)
{
    if (seconds)
        *seconds = float(gAudioClock);
}

double AudioClockSeconds() { return gAudioClock; }

void AdvanceAudioClock(float step) { gAudioClock += step; }

float Timer::GetTime() const
{
    // Unsigned subtraction stays right when the counter wraps: a start at 0xFFFFFF00 read at 0x100
    // gives 512 ms.
    const uint32_t ms = mStopped ? mAccumulated : mAccumulated + (Ticks() - mStartTick);
    return float(ms) / 1000.0f;
}

void Timer::Start()
{
    mStopped = false;
    mStartTick = Ticks();
}

void Timer::Stop()
{
    // Without this test a second Stop would add Ticks() - 0, the whole tick count, as play time.
    if (!mStopped)
        mAccumulated += Ticks() - mStartTick;
    mStopped = true;
    mStartTick = 0;
}

void Timer::Reset()
{
    mStopped = true;
    mStartTick = 0;
    mAccumulated = 0;
}

} // namespace Tonvel
