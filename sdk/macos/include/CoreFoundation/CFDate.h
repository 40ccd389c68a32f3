// CoreFoundation dates: seconds since 1 January 2001, 00:00 UTC (stand-in).
#pragma once

#include <CoreFoundation/CFBase.h>

// Wraps a plain double time in an object that collections can hold.
typedef double CFAbsoluteTime;
typedef double CFTimeInterval;
typedef const struct __CFDate* CFDateRef;

// Add to a CFAbsoluteTime for Unix time: 0.0 gives 978307200, or 11323 days of 86400 seconds.
constexpr CFTimeInterval kCFAbsoluteTimeIntervalSince1970 = 978307200.0;

CFAbsoluteTime CFAbsoluteTimeGetCurrent();
CFTypeID CFDateGetTypeID();
CFDateRef CFDateCreate(CFAllocatorRef allocator, CFAbsoluteTime at);
CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef date);
