// Win32 handles, events, semaphores, critical sections, waits and sleeps.
#pragma once

#include <CoreServices/Multiprocessing.h>

#include "platform/win32/WinTypes.h"

// Six words as Win32 lays them out; the region id and the spin count are the
// only ones used, and the region id is pointer-sized here.
struct CRITICAL_SECTION {
    DWORD Reserved[4];
    MPCriticalRegionID Region;
    DWORD SpinCount;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

BOOL CloseHandle(HANDLE handle);                                  // TRUE for 0 and INVALID_HANDLE_VALUE
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);     // a null handle gives WAIT_OBJECT_0
DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL alertable);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCSTR name);
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);  // FALSE past the maximum

void InitializeCriticalSection(LPCRITICAL_SECTION section);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);  // spin count 0 on one processor
void EnterCriticalSection(LPCRITICAL_SECTION section);            // recursive for the holding thread
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);         // TRUE only when the section was taken
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

void Sleep(DWORD milliseconds);                                   // Sleep(0) sleeps one nanosecond
DWORD SleepEx(DWORD milliseconds, BOOL alertable);                // WAIT_IO_COMPLETION when a read routine ran
