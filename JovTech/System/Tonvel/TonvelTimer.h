// The audio library's clocks: the tick counter its timers and timer thread
// read (milliseconds, compared and subtracted as unsigned numbers), the
// audio clock that the frame updates advance, and a cue's play-time timer.
#pragma once

#include <cstdint>

namespace Tonvel {

using TickSource = uint32_t (*)();

uint32_t Ticks();                          // the tick counter, GetTickCount unless a test set another
void SetTickSource(TickSource source);     // null puts GetTickCount back

// Seconds summed over every frame step; never reset by shut-down. The sum is
// kept in double precision: a float one stops taking frame steps after a few
// days of running (its spacing passes twice a step), and measures them ever
// more coarsely before that.
void GetAudioTime(float* seconds);         // null is ignored; takes no lock
double AudioClockSeconds();                // the same, unrounded: for measuring spans
void AdvanceAudioClock(float step);        // the frame update, under the interface lock

// A cue's play-time clock.
class Timer {
public:
    float GetTime() const;                 // seconds played: accumulated, plus the running stretch
    void Start();                          // running from now, accumulated time kept
    void Stop();                           // accumulates the running stretch
    void Reset();                          // stopped with no time
    bool IsStopped() const { return mStopped; }

private:
    bool mStopped = true;
    uint32_t mStartTick = 0;
    uint32_t mAccumulated = 0;             // milliseconds
};

} // namespace Tonvel
