// Atomic operations of libkern's OSAtomic interface (stand-in over C++ atomics; every operation is a full barrier).
#pragma once

#include <cstdint>

int32_t OSAtomicAdd32Barrier(int32_t amount, volatile int32_t* value);   // returns the new value
int32_t OSAtomicAdd32(int32_t amount, volatile int32_t* value);
int64_t OSAtomicAdd64Barrier(int64_t amount, volatile int64_t* value);
int32_t OSAtomicIncrement32Barrier(volatile int32_t* value);
int32_t OSAtomicDecrement32Barrier(volatile int32_t* value);
bool OSAtomicCompareAndSwap32Barrier(int32_t oldValue, int32_t newValue, volatile int32_t* value);  // true when swapped
bool OSAtomicCompareAndSwap32(int32_t oldValue, int32_t newValue, volatile int32_t* value);
bool OSAtomicCompareAndSwap64Barrier(int64_t oldValue, int64_t newValue, volatile int64_t* value);
bool OSAtomicCompareAndSwap64(int64_t oldValue, int64_t newValue, volatile int64_t* value);
bool OSAtomicCompareAndSwapPtrBarrier(void* oldValue, void* newValue, void* volatile* value);
void OSMemoryBarrier();
