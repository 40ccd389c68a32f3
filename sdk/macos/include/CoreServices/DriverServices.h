// Uptime and duration arithmetic of the Driver Services interface (stand-in over clock_gettime).
#pragma once

#include <CoreServices/MacTypes.h>

AbsoluteTime UpTime();                                              // now, in mach_absolute_time ticks
AbsoluteTime AddDurationToAbsolute(Duration duration, AbsoluteTime time);
AbsoluteTime DurationToAbsolute(Duration duration);                 // kDurationForever gives the largest time
Nanoseconds AbsoluteToNanoseconds(AbsoluteTime time);
AbsoluteTime NanosecondsToAbsolute(Nanoseconds time);
Duration AbsoluteToDuration(AbsoluteTime time);                     // milliseconds, or microseconds (negative) when short
