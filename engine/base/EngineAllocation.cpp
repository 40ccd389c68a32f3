/*
 * Forwards both calls to the jov allocator; blocks are recorded under this file's own line, so
 * name is what tells callers apart.
 */
#include "engine/base/EngineAllocation.h"

#include "JovTech/Core/LibJOV/JovMemory.h"

namespace Morvek {

void* EngineAllocate(size_t size, const char* name)
{
    return jov_alloc(16, size, jov::kCategoryCurrentHeapA, name, __FILE__, __LINE__);
}

void EngineFree(void* block)
{
    jov_free(block);
}

} // namespace Morvek
