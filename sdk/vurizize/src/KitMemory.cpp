// Behaviour kit: the host's memory table, reached by every kit allocation.
#include "KitMemory.h"

namespace ART::detail {

namespace {
MemoryCallbacks gCopy;
// Null or the address of gCopy, so the caller's struct may go once setMemory returns, but its
// functions and user pointer must stay valid.
const MemoryCallbacks* gTable = nullptr;
}

void setMemory(const MemoryCallbacks* table)
{
    if (table) {
        gCopy = *table;
        gTable = &gCopy;
    } else
        gTable = nullptr;
}

void* allocateRecord(size_t size, const char* name, const char* file, int line)
{
    // Null without a table or its entry; kitNew turns that into std::bad_alloc.
    return gTable && gTable->allocate ? gTable->allocate(size, name, file, line, gTable->user) : nullptr;
}

void* allocateZeroedRecord(size_t size, const char* name, const char* file, int line)
{
    return gTable && gTable->allocateZeroed ? gTable->allocateZeroed(size, name, file, line, gTable->user) : nullptr;
}

void freeRecord(void* block)
{
    // Records must be freed before setMemory(nullptr), since afterwards this does nothing.
    if (block && gTable && gTable->free)
        gTable->free(block, gTable->user);
}

void* reallocateBuffer(void* block, size_t size, const char* name, const char* file, int line)
{
    // A null block asks for a new one, as KitAllocator::allocate does.
    return gTable && gTable->reallocate ? gTable->reallocate(block, size, name, file, line, gTable->user) : nullptr;
}

void freeBuffer(void* block)
{
    if (block && gTable && gTable->freeBuffer)
        gTable->freeBuffer(block, gTable->user);
}

} // namespace ART::detail
