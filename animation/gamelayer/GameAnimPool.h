#pragma once
// The fixed-size pools the game's playback objects come from: one pool per
// class, made on first use (thread-safe) and gone at exit, from heap 2; an
// exhausted pool hands out heap memory, which goes back to the heap when
// freed. A class is never placed less aligned than it needs, whatever its
// pool asks for.

#include "JovTech/Core/LibJOV/JOVPoolAllocator.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace Morvek {

template <class T>
JOVPoolAllocator& GameAnimPoolInstance(uint32_t count, size_t alignment, const char* name)
{
    static JOVPoolAllocator pool(count, uint32_t(sizeof(T)), std::max(alignment, alignof(T)), jov::GameHeapID(2),
                                 JOVPoolAllocator::kAllocFromHeap, name);
    return pool;
}

} // namespace Morvek

// Declares POOL, the pool class of CLASS: GetInstance and Free (null is ignored).
#define MORVEK_GAME_ANIM_POOL(POOL, CLASS, COUNT, ALIGNMENT, NAME)                                        \
    class CLASS;                                                                                         \
    class POOL {                                                                                         \
    public:                                                                                              \
        static constexpr uint32_t kCount = COUNT;                                                        \
        static JOVPoolAllocator& GetInstance() { return ::Morvek::GameAnimPoolInstance<CLASS>(COUNT, ALIGNMENT, NAME); } \
        static void Free(void* p)                                                                        \
        {                                                                                                \
            if (p)                                                                                       \
                GetInstance().FreeSafe(p);                                                               \
        }                                                                                                \
    };

// Inside a class declaration: its objects come from POOL.
#define MORVEK_GAME_ANIM_POOLED(POOL)                                            \
    static void* operator new(size_t) { return POOL::GetInstance().Alloc(); } \
    static void operator delete(void* p) { POOL::Free(p); }
