// Behaviour kit: every block of the kit comes from the host's memory table
// of the live context; containers and records use these helpers only.
#pragma once

#include "ARTMemory.h"

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace ART::detail {

void setMemory(const MemoryCallbacks* table);  // copied; null when the context goes
void* allocateRecord(size_t size, const char* name, const char* file, int line);
void* allocateZeroedRecord(size_t size, const char* name, const char* file, int line);
void freeRecord(void* block);
void* reallocateBuffer(void* block, size_t size, const char* name, const char* file, int line);
void freeBuffer(void* block);

template <typename T>
struct KitAllocator {
    using value_type = T;
    KitAllocator() = default;
    template <typename U>
    KitAllocator(const KitAllocator<U>&) {}
    T* allocate(size_t n)
    {
        void* p = reallocateBuffer(nullptr, n * sizeof(T), "ART::Array", __FILE__, __LINE__);
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { freeBuffer(p); }
    template <typename U>
    bool operator==(const KitAllocator<U>&) const { return true; }
};

template <typename T>
using KitVector = std::vector<T, KitAllocator<T>>;

// zeroed: the record's memory starts zeroed before it is constructed (the
// agents, whose fixed tables are large).
template <typename T, typename... Args>
T* kitNew(bool zeroed, const char* name, const char* file, int line, Args&&... args)
{
    void* p = zeroed ? allocateZeroedRecord(sizeof(T), name, file, line) : allocateRecord(sizeof(T), name, file, line);
    if (!p)
        throw std::bad_alloc();
    return new (p) T(std::forward<Args>(args)...);
}

template <typename T>
void kitDelete(T* p)
{
    if (p) {
        p->~T();
        freeRecord(p);
    }
}

} // namespace ART::detail

#define ART_NEW(T, ...) ::ART::detail::kitNew<T>(false, #T, __FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define ART_NEW_ZEROED(T, ...) ::ART::detail::kitNew<T>(true, #T, __FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
