/*
 * Implements resizable memory handles over calloc, realloc and free. The caller holds the address
 * of the block's master pointer, so the bytes may move on a resize while the handle stays the
 * same. The locking calls do nothing, because bytes move here only inside SetHandleSize.
 */
#include <CoreServices/MacMemory.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The block behind a handle: its size, then the bytes; the handle points at
// the master pointer, which points at the bytes.
struct HandleBlock {
    // Must stay the first field: BlockOf casts the handle, which is this field's address, back to
    // the block.
    char* master;
    Size size;
};

HandleBlock* BlockOf(Handle handle)
{
    return reinterpret_cast<HandleBlock*>(handle);
}

} // namespace

Handle NewHandle(Size size)
{
    if (size < 0)
        return nullptr;
    auto* block = new (std::nothrow) HandleBlock{nullptr, size};
    if (!block)
        return nullptr;
    block->master = static_cast<char*>(std::calloc(1, size > 0 ? static_cast<size_t>(size) : 1));
    if (!block->master) {
        delete block;
        return nullptr;
    }
    return &block->master;
}

void DisposeHandle(Handle handle)
{
    if (!handle)
        return;
    HandleBlock* block = BlockOf(handle);
    std::free(block->master);
    delete block;
}

Size GetHandleSize(Handle handle)
{
    return handle ? BlockOf(handle)->size : 0;
}

OSErr SetHandleSize(Handle handle, Size size)
{
    if (!handle)
        return -109; // nilHandleErr
    if (size < 0)
        return -108; // memFullErr
    HandleBlock* block = BlockOf(handle);
    char* grown = static_cast<char*>(std::realloc(block->master, size > 0 ? static_cast<size_t>(size) : 1));
    if (!grown)
        return -108;
    // realloc leaves added bytes undefined, so growing from 4 to 10 clears the last 6.
    if (size > block->size)
        std::memset(grown + block->size, 0, static_cast<size_t>(size - block->size));
    block->master = grown;
    block->size = size;
    return 0;
}

void HLock(Handle) {}
void HUnlock(Handle) {}
