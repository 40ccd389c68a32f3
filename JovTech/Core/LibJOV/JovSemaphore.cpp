/*
 * Keeps a Win32 semaphore handle in a heap cell that Release and both waits test first, so an
 * object without a semaphore answers false. The sleep functions below it pass their time on in
 * seconds and nanoseconds.
 */
#include "JovTech/Core/LibJOV/JovSemaphore.h"

#include "JovTech/Core/LibJOV/JovSystem.h"

#include <windows.h>

JovSemaphore::JovSemaphore() : mCell(new void*(nullptr)) {}

JovSemaphore::~JovSemaphore()
{
    if (*mCell)
        CloseHandle(*mCell);
    delete mCell;
}

bool JovSemaphore::Create(int32_t initialCount, int32_t maximumCount)
{
    if (maximumCount < 1 || maximumCount < initialCount || initialCount < 0)
        return false;
    // Creating again closes the earlier semaphore, so no thread may still be waiting on it.
    if (*mCell)
        CloseHandle(*mCell);
    *mCell = CreateSemaphoreA(nullptr, initialCount, maximumCount, nullptr);
    return *mCell != nullptr;
}

bool JovSemaphore::Release(int32_t count) { return *mCell && ReleaseSemaphore(*mCell, count, nullptr) != FALSE; }
bool JovSemaphore::TryWait() { return *mCell && WaitForSingleObject(*mCell, 0) == WAIT_OBJECT_0; }
bool JovSemaphore::Wait() { return *mCell && WaitForSingleObject(*mCell, INFINITE) == WAIT_OBJECT_0; }

// 1500 ms becomes 1 s and 500000000 ns; the remainder is at most 999, so the product fits 32 bits.
void JovSleep(uint32_t milliseconds) { jov::sys::SleepFor(milliseconds / 1000, (milliseconds % 1000) * 1000000u); }
void JovSleepEx(uint32_t milliseconds, int) { JovSleep(milliseconds); }
