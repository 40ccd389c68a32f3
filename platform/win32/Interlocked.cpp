/*
 * Maps the Win32 interlocked calls onto OSAtomic barrier functions and sequentially consistent
 * atomic_ref operations, adjusting results where the two conventions differ.
 */
#include "platform/win32/Interlocked.h"

#include <libkern/OSAtomic.h>

#include <atomic>

LONG InterlockedIncrement(volatile LONG* value)
{
    return OSAtomicIncrement32Barrier(value);
}

LONG InterlockedDecrement(volatile LONG* value)
{
    return OSAtomicDecrement32Barrier(value);
}

LONG InterlockedExchangeAdd(volatile LONG* value, LONG amount)
{
    // OSAtomicAdd32Barrier returns the new value: adding 3 to 5 yields 8, and taking 3 away again
    // gives the old 5.
    return OSAtomicAdd32Barrier(amount, value) - amount;
}

LONG InterlockedExchange(volatile LONG* value, LONG exchange)
{
    for (;;) {
        const LONG current = std::atomic_ref<LONG>(*const_cast<LONG*>(value)).load();
        // Fails when another thread changed the value after the load; the loop then reads it
        // afresh.
        if (OSAtomicCompareAndSwap32Barrier(current, exchange, value))
            return current;
    }
}

LONG InterlockedCompareExchange(volatile LONG* value, LONG exchange, LONG comparand)
{
    std::atomic_ref<LONG> ref(*const_cast<LONG*>(value));
    ref.compare_exchange_strong(comparand, exchange);
    return comparand;  // the value found: equal to the comparand when the store happened
}

LONGLONG InterlockedCompareExchange64(volatile LONGLONG* value, LONGLONG exchange, LONGLONG comparand)
{
    // The cast drops volatile so that atomic_ref can bind; the object must meet atomic_ref's
    // alignment. On a mismatch the exchange writes the value found into comparand.
    std::atomic_ref<LONGLONG> ref(*const_cast<LONGLONG*>(value));
    ref.compare_exchange_strong(comparand, exchange);
    return comparand;
}

void* InterlockedExchangePointer(void* volatile* value, void* exchange)
{
    return std::atomic_ref<void*>(*const_cast<void**>(value)).exchange(exchange);
}

void* InterlockedCompareExchangePointer(void* volatile* value, void* exchange, void* comparand)
{
    std::atomic_ref<void*>(*const_cast<void**>(value)).compare_exchange_strong(comparand, exchange);
    return comparand;
}
