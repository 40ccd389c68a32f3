#include "animation/core/AnimHeap.h"

#include "JovTech/Core/LibJOV/JovMemory.h"

namespace Morvek::Animation {

void* AnimHeapAlloc(size_t size, const char* name)
{
    return jov_alloc_heap(16, size ? size : 1, jov_current_heap(), name, nullptr, 0);  // throws when out of memory
}

void AnimHeapFree(void* p) { jov_free(p); }

} // namespace Morvek::Animation
