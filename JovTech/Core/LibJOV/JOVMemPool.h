#pragma once
// A pool of T: slots of a JOVPoolAllocator with T constructed on Alloc and
// destroyed on Free.

#include "JovTech/Core/LibJOV/JOVPoolAllocator.h"

#include <new>

template <class T>
class JOVMemPool : public JOVPoolAllocator {
public:
    JOVMemPool(uint32_t count, size_t alignment, jov::GameHeapID heap, AllocationFailureBehavior behavior, const char* name,
               Threading threading = kAnyThread)
        : JOVPoolAllocator(count, sizeof(T), alignment < alignof(T) ? alignof(T) : alignment, heap, behavior, name, threading) {}

    T* Alloc();          // a default-constructed T, or null
    bool Free(T* p);     // false (nothing runs) for a pointer the pool does not hold
};

template <class T>
T* JOVMemPool<T>::Alloc()
{
    void* slot = JOVPoolAllocator::Alloc();
    return slot ? ::new (slot) T() : nullptr;  // global placement new: T may declare its own operator new
}

template <class T>
bool JOVMemPool<T>::Free(T* p)
{
    if (!p)
        return false;
    switch (Behavior()) {
    case kReturnNull:
    case kReturnNullQuiet:
    case kGrow:
        if (!Owns(p))
            return false;
        break;
    case kAllocFromHeap:
        break;
    default:
        return false;
    }
    p->~T();
    return JOVPoolAllocator::Free(p);
}
