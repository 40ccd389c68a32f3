#pragma once
// The high-resolution tick timer. The frequency is cached once (at start-up)
// so that callers turn tick differences into seconds with the cached
// reciprocal.

#include <cstdint>

extern int64_t gJovTimerFrequency;         // ticks per second, 0 until the first JovTimerFrequency
extern double gJovTimerFrequencyF;
extern double gJovTimerFrequencyInverse;   // seconds per tick

int64_t JovGetTimerTicks();
int64_t JovTimerFrequency();               // fills the cache on its first call
