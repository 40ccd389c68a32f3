// Over C++20 std::atomic_ref: libkern's OSAtomic add and compare-and-swap operations, all sequentially consistent.
#include <libkern/OSAtomic.h>

#include <atomic>

namespace {

template <typename T> std::atomic_ref<T> Ref(volatile T* value)
{
    // The volatile qualifier only says the location is shared; the atomic
    // reference does the real work.
    return std::atomic_ref<T>(*const_cast<T*>(value));
}

}  // namespace

int32_t OSAtomicAdd32Barrier(int32_t amount, volatile int32_t* value)
{
    return Ref(value).fetch_add(amount) + amount;
}

int32_t OSAtomicAdd32(int32_t amount, volatile int32_t* value)
{
    return OSAtomicAdd32Barrier(amount, value);
}

int64_t OSAtomicAdd64Barrier(int64_t amount, volatile int64_t* value)
{
    return Ref(value).fetch_add(amount) + amount;
}

int32_t OSAtomicIncrement32Barrier(volatile int32_t* value)
{
    return OSAtomicAdd32Barrier(1, value);
}

int32_t OSAtomicDecrement32Barrier(volatile int32_t* value)
{
    return OSAtomicAdd32Barrier(-1, value);
}

bool OSAtomicCompareAndSwap32Barrier(int32_t oldValue, int32_t newValue, volatile int32_t* value)
{
    return Ref(value).compare_exchange_strong(oldValue, newValue);
}

bool OSAtomicCompareAndSwap32(int32_t oldValue, int32_t newValue, volatile int32_t* value)
{
    return OSAtomicCompareAndSwap32Barrier(oldValue, newValue, value);
}

bool OSAtomicCompareAndSwap64Barrier(int64_t oldValue, int64_t newValue, volatile int64_t* value)
{
    return Ref(value).compare_exchange_strong(oldValue, newValue);
}

bool OSAtomicCompareAndSwap64(int64_t oldValue, int64_t newValue, volatile int64_t* value)
{
    return OSAtomicCompareAndSwap64Barrier(oldValue, newValue, value);
}

bool OSAtomicCompareAndSwapPtrBarrier(void* oldValue, void* newValue, void* volatile* value)
{
    return Ref(value).compare_exchange_strong(oldValue, newValue);
}

void OSMemoryBarrier()
{
    // A sequentially consistent read-modify-write is a full fence, and one
    // that ThreadSanitizer understands (it does not model stand-alone fences).
    static std::atomic<int> fence { 0 };
    fence.fetch_add(0);
}
