// Win32 threads over Multiprocessing Services tasks.
#pragma once

#include "platform/win32/WinTypes.h"

#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define CREATE_SUSPENDED 0x00000004u

// Starts the thread at once (creation flags are ignored); a stack size of 0
// gives 1 MiB. The handle is signalled when the start routine has returned.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE startRoutine,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
BOOL SetThreadPriority(HANDLE thread, int priority);             // does nothing
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);          // STILL_ACTIVE while running
DWORD GetCurrentThreadId();
