#include "JovTech/Core/LibJOV/JovSemaphore.h"

#include "JovTech/Core/LibJOV/JovSystem.h"

JovSemaphore::JovSemaphore() : mCell(new jov::sys::Semaphore*(nullptr)) {}

JovSemaphore::~JovSemaphore()
{
    if (*mCell)
        jov::sys::DestroySemaphore(*mCell);
    delete mCell;
}

bool JovSemaphore::Create(int32_t initialCount, int32_t maximumCount)
{
    if (maximumCount < 1 || maximumCount < initialCount || initialCount < 0)
        return false;
    if (*mCell)
        jov::sys::DestroySemaphore(*mCell);
    *mCell = jov::sys::CreateSemaphore(initialCount, maximumCount);
    return *mCell != nullptr;
}

bool JovSemaphore::Release(int32_t count) { return *mCell && jov::sys::ReleaseSemaphore(*mCell, count); }
bool JovSemaphore::TryWait() { return *mCell && jov::sys::WaitSemaphore(*mCell, false); }
bool JovSemaphore::Wait() { return *mCell && jov::sys::WaitSemaphore(*mCell, true); }

void JovSleep(uint32_t milliseconds) { jov::sys::SleepFor(milliseconds / 1000, (milliseconds % 1000) * 1000000u); }
void JovSleepEx(uint32_t milliseconds, int) { JovSleep(milliseconds); }
