// How engine objects with class allocators take their memory: the engine
// allocator, 16-byte aligned, in the calling thread's allocation category.
#pragma once

#include <cstddef>

namespace Morvek {

void* EngineAllocate(size_t size, const char* name);  // raises the allocator's failure when out of memory
void EngineFree(void* block);                        // null is ignored

} // namespace Morvek
