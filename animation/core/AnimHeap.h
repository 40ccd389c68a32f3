#pragma once
// Allocation of the animation classes that place themselves: 16-byte aligned,
// from the calling thread's current heap.

#include <cstddef>

namespace Morvek::Animation {

void* AnimHeapAlloc(size_t size, const char* name);   // a size of 0 allocates one byte
void AnimHeapFree(void* p);                           // null is ignored

} // namespace Morvek::Animation

// Inside a class declaration: its objects come from AnimHeapAlloc under NAME.
#define MORVEK_ANIM_HEAP_ALLOCATED(NAME)                                                            \
    static void* operator new(size_t size) { return ::Morvek::Animation::AnimHeapAlloc(size, NAME); } \
    static void operator delete(void* p) { ::Morvek::Animation::AnimHeapFree(p); }
