// Tick counts, performance counters and calendar times.
#pragma once

#include "platform/win32/WinTypes.h"

DWORD GetTickCount();                           // milliseconds, wraps at 2^32
ULONGLONG GetTickCount64();
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);  // mach ticks per second; TRUE even for null
BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);      // mach_absolute_time
void GetLocalTime(LPSYSTEMTIME time);
void GetSystemTime(LPSYSTEMTIME time);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);  // -1, 0 or 1; 0 for null
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);

namespace QEL {

double MillisecondsPerTick();  // of mach_absolute_time

}  // namespace QEL
