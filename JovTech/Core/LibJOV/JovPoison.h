#pragma once
// Memory a pool or a cache holds without having handed it out is marked
// under AddressSanitizer, so that a use of it is reported where it happens
// rather than reading whatever the next owner writes there. Without the
// sanitizer both calls do nothing.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define JOV_POISON_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JOV_POISON_MEMORY 1
#endif
#endif

#if defined(JOV_POISON_MEMORY)
#include <sanitizer/asan_interface.h>
#endif

namespace jov {

inline void PoisonMemory(void* at, size_t bytes)
{
#if defined(JOV_POISON_MEMORY)
    ASAN_POISON_MEMORY_REGION(at, bytes);
#else
    (void)at, (void)bytes;
#endif
}

inline void UnpoisonMemory(void* at, size_t bytes)
{
#if defined(JOV_POISON_MEMORY)
    ASAN_UNPOISON_MEMORY_REGION(at, bytes);
#else
    (void)at, (void)bytes;
#endif
}

} // namespace jov
