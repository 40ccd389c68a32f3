/*
 * Keeps the code in one relaxed atomic, so concurrent calls never tear it.
 */
#include "platform/win32/LastError.h"

#include <atomic>

namespace {

std::atomic<DWORD> gLastError { 0 };

}  // namespace

DWORD GetLastError()
{
    return gLastError.load(std::memory_order_relaxed);
}

void SetLastError(DWORD code)
{
    gLastError.store(code, std::memory_order_relaxed);
}
