// Class-level allocation of the effect object types: 16-byte-aligned blocks
// from the core allocator on the calling thread's current heap, so the
// objects can hold four-float vectors and matrices loaded with aligned
// instructions. Owners run the destructor and give the storage back with
// jov_free; plain delete does the same.
#pragma once

#include "JovTech/Core/LibJOV/JovMemory.h"

#include <cstddef>

namespace Morvek::fx {

inline void* AllocEffectObject(size_t size)
{
    return jov_alloc_heap(16, size, jov_current_heap(), "", "", 0);
}

} // namespace Morvek::fx

#define MORVEK_FX_ALIGNED_NEW                                                                     \
    static void* operator new(size_t size) { return ::Morvek::fx::AllocEffectObject(size); }      \
    static void operator delete(void* p) { jov_free(p); }                                         \
    static void* operator new(size_t, void* where) { return where; }                             \
    static void operator delete(void*, void*) {}
