// Win32 interlocked operations: every one is a full barrier.
#pragma once

#include "platform/win32/WinTypes.h"

LONG InterlockedIncrement(volatile LONG* value);                                // the new value
LONG InterlockedDecrement(volatile LONG* value);                                // the new value
LONG InterlockedExchangeAdd(volatile LONG* value, LONG amount);                 // the value before
LONG InterlockedExchange(volatile LONG* value, LONG exchange);                  // the value replaced
LONG InterlockedCompareExchange(volatile LONG* value, LONG exchange, LONG comparand);  // the value found
LONGLONG InterlockedCompareExchange64(volatile LONGLONG* value, LONGLONG exchange, LONGLONG comparand);
void* InterlockedExchangePointer(void* volatile* value, void* exchange);
void* InterlockedCompareExchangePointer(void* volatile* value, void* exchange, void* comparand);
