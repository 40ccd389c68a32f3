// mach_absolute_time and its timebase (stand-in over clock_gettime(CLOCK_MONOTONIC): one tick is one nanosecond).
#pragma once

#include <cstdint>

struct mach_timebase_info_data_t {
    uint32_t numer;
    uint32_t denom;
};
typedef mach_timebase_info_data_t* mach_timebase_info_t;
typedef int kern_return_t;

uint64_t mach_absolute_time();
kern_return_t mach_timebase_info(mach_timebase_info_t info);      // 1/1; returns 0
