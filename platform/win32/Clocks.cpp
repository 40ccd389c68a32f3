/*
 * Provides Windows-style clocks from two sources. Tick and performance counts come from
 * mach_absolute_time, with one cached factor linking ticks to milliseconds. Calendar times come
 * from the real-time clock or a FILETIME, are split into fields by the C library and pass through
 * FromCalendar. FILETIME conversions go through Unix seconds, shifted by the distance between the
 * two epochs.
 */
#include "platform/win32/Clocks.h"

#include <mach/mach_time.h>

#include <ctime>

namespace {

constexpr long long kUnixEpochIn100ns = 116444736000000000LL;  // 1970-01-01 counted from 1601-01-01

// The fraction gives nanoseconds per tick and 1e-6 turns them into milliseconds. A timebase of
// 125/3 means about 41.67 ns, or 0.00004167 ms.
double ComputeMillisecondsPerTick()
{
    mach_timebase_info_data_t info {};
    mach_timebase_info(&info);
    return double(info.numer) / double(info.denom) * 1e-6;
}

// A tm counts years from 1900 and months from 0, hence the offsets. Milliseconds are cut, not
// rounded: 1999999 ns gives 1.
void FromCalendar(const tm& fields, long nanoseconds, LPSYSTEMTIME time)
{
    time->wYear = WORD(fields.tm_year + 1900);
    time->wMonth = WORD(fields.tm_mon + 1);
    time->wDayOfWeek = WORD(fields.tm_wday);  // Sunday is 0
    time->wDay = WORD(fields.tm_mday);
    time->wHour = WORD(fields.tm_hour);
    time->wMinute = WORD(fields.tm_min);
    time->wSecond = WORD(fields.tm_sec);
    time->wMilliseconds = WORD(nanoseconds / 1000000);
}

}  // namespace

namespace QEL {

double MillisecondsPerTick()
{
    // The static is initialised once, on first use, and C++ makes that step thread-safe.
    static const double factor = ComputeMillisecondsPerTick();
    return factor;
}

}  // namespace QEL

ULONGLONG GetTickCount64()
{
    return ULONGLONG(double(mach_absolute_time()) * QEL::MillisecondsPerTick());
}

DWORD GetTickCount()
{
    // Keeps the low 32 bits, so the unsigned difference of two counts stays right across one wrap.
    return DWORD(GetTickCount64());
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    // Inverts the factor to ticks per second. Adding 0.5 rounds to the nearest whole number, so a
    // tiny floating-point error cannot lose a tick; a 125/3 timebase gives 24000000.
    if (frequency != nullptr)
        frequency->QuadPart = LONGLONG(1.0 / QEL::MillisecondsPerTick() * 1000.0 + 0.5);
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter)
{
    // These are raw ticks; divide differences by QueryPerformanceFrequency to get seconds.
    if (counter != nullptr)
        counter->QuadPart = LONGLONG(mach_absolute_time());
    return TRUE;
}

void GetLocalTime(LPSYSTEMTIME time)
{
    if (time == nullptr)
        return;
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    tm fields {};
    localtime_r(&now.tv_sec, &fields);
    FromCalendar(fields, now.tv_nsec, time);
}

void GetSystemTime(LPSYSTEMTIME time)
{
    if (time == nullptr)
        return;
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    tm fields {};
    gmtime_r(&now.tv_sec, &fields);
    FromCalendar(fields, now.tv_nsec, time);
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    if (a == nullptr || b == nullptr)
        return 0;
    // The high half outweighs the low one, so the low halves decide just when the high halves
    // match.
    if (a->dwHighDateTime != b->dwHighDateTime)
        return a->dwHighDateTime < b->dwHighDateTime ? -1 : 1;
    if (a->dwLowDateTime != b->dwLowDateTime)
        return a->dwLowDateTime < b->dwLowDateTime ? -1 : 1;
    return 0;
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime)
{
    if (fileTime == nullptr || systemTime == nullptr)
        return FALSE;
    // Widening before the shift keeps the high half, which a 32-bit shift would lose.
    const long long units = LONGLONG((ULONGLONG(fileTime->dwHighDateTime) << 32) | fileTime->dwLowDateTime);
    const long long sinceEpoch = units - kUnixEpochIn100ns;
    long long seconds = sinceEpoch / 10000000LL;
    long long rest = sinceEpoch % 10000000LL;
    // Division rounds toward zero, so times before 1970 can leave a negative rest. One unit before
    // the epoch becomes second -1 with rest 9999999, which is 23:59:59.999 on 31 December 1969.
    if (rest < 0) {
        rest += 10000000LL;
        --seconds;
    }
    const time_t when = time_t(seconds);
    tm fields {};
    if (gmtime_r(&when, &fields) == nullptr)
        return FALSE;
    FromCalendar(fields, long(rest * 100), systemTime);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime)
{
    if (systemTime == nullptr || fileTime == nullptr)
        return FALSE;
    const SYSTEMTIME& t = *systemTime;
    // FILETIME counts from 1601, so earlier years are refused. wDayOfWeek is not read.
    if (t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 || t.wDay > 31 || t.wHour > 23 || t.wMinute > 59 ||
        t.wSecond > 59 || t.wMilliseconds > 999 || t.wYear < 1601)
        return FALSE;
    tm fields {};
    fields.tm_year = t.wYear - 1900;
    fields.tm_mon = t.wMonth - 1;
    fields.tm_mday = t.wDay;
    fields.tm_hour = t.wHour;
    fields.tm_min = t.wMinute;
    fields.tm_sec = t.wSecond;
    // timegm reads the fields as UTC, matching gmtime_r in the opposite conversion.
    const long long seconds = (long long)timegm(&fields);
    const long long units = seconds * 10000000LL + (long long)t.wMilliseconds * 10000LL + kUnixEpochIn100ns;
    fileTime->dwLowDateTime = DWORD(units);
    fileTime->dwHighDateTime = DWORD((unsigned long long)units >> 32);
    return TRUE;
}
