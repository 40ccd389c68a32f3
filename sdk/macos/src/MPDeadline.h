// The absolute deadline of a timed Multiprocessing Services wait.
#pragma once

#include <CoreServices/DriverServices.h>

#include <ctime>

// `timeout` (a finite Duration other than kDurationImmediate) after `now`.
// Nanoseconds that reach a whole second carry into the seconds, so the
// result is always a valid timespec.
inline timespec MPDeadlineAfter(timespec now, Duration timeout)
{
    const Nanoseconds wait = AbsoluteToNanoseconds(DurationToAbsolute(timeout));
    timespec deadline {};
    deadline.tv_sec = now.tv_sec + time_t(wait / 1000000000ull);
    long nanos = now.tv_nsec + long(wait % 1000000000ull);
    if (nanos >= 1000000000L) {
        nanos -= 1000000000L;
        ++deadline.tv_sec;
    }
    deadline.tv_nsec = nanos;
    return deadline;
}
