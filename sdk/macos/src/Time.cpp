// Over clock_gettime(CLOCK_MONOTONIC) and nanosleep: mach_absolute_time, UpTime and Duration arithmetic.
#include <mach/mach_time.h>

#include <CoreServices/DriverServices.h>

#include <ctime>
#include <limits>

// One tick is one nanosecond, and the conversions below rely on that.
uint64_t mach_absolute_time()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
}

kern_return_t mach_timebase_info(mach_timebase_info_t info)
{
    if (info == nullptr)
        return 4;  // KERN_INVALID_ARGUMENT
    // A ratio of 1/1, because the ticks are already nanoseconds.
    info->numer = 1;
    info->denom = 1;
    return 0;
}

AbsoluteTime UpTime()
{
    return mach_absolute_time();
}

// Positive durations are milliseconds and negative ones microseconds: 5 gives 5,000,000 and -250
// gives 250,000.
AbsoluteTime DurationToAbsolute(Duration duration)
{
    if (duration == kDurationForever)
        return std::numeric_limits<AbsoluteTime>::max();
    if (duration >= 0)
        return AbsoluteTime(duration) * 1000000ull;
    // Widened before negating, because the lowest 32-bit value has no positive counterpart.
    return AbsoluteTime(-int64_t(duration)) * 1000ull;
}

AbsoluteTime AddDurationToAbsolute(Duration duration, AbsoluteTime time)
{
    const AbsoluteTime delta = DurationToAbsolute(duration);
    // Compared by subtraction so the test cannot itself overflow; an endless duration stays at the
    // maximum for any time.
    if (delta > std::numeric_limits<AbsoluteTime>::max() - time)
        return std::numeric_limits<AbsoluteTime>::max();
    return time + delta;
}

Nanoseconds AbsoluteToNanoseconds(AbsoluteTime time)
{
    return time;
}

AbsoluteTime NanosecondsToAbsolute(Nanoseconds time)
{
    return time;
}

Duration AbsoluteToDuration(AbsoluteTime time)
{
    const uint64_t micro = time / 1000ull;
    // Below a millisecond the result is negative microseconds: 999,999 gives -999.
    if (micro < 1000ull)
        return -Duration(micro);
    const uint64_t milli = time / 1000000ull;
    // Stops one short of kDurationForever, so a long time is not taken for an endless one.
    return milli >= uint64_t(kDurationForever) ? kDurationForever - 1 : Duration(milli);
}
