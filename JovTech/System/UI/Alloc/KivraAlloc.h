// The game's allocation hooks that the UI runtime takes all of its memory
// through: the engine allocator, category 24, alignment 16.
#pragma once

#include <cstddef>

namespace Morvek {

// The block resized to size bytes (contents kept up to the smaller size); a
// null block allocates, a size of 0 frees and gives null.
void* KivraAlloc(void* block, size_t size, const char* file, const char* function, int line);
// A new block of size bytes; the function name becomes the allocation name. Size 0 gives null.
void* KivraAllocTagged(size_t size, const char* file, const char* function, int line);
void KivraFree(void* block);   // null is ignored

// Where the three hooks send their requests: the engine allocator unless a
// test puts its own in place to count blocks, sizes and tags.
struct KivraHeapHooks {
    void* (*realloc)(void* block, size_t size, const char* file, const char* function, int line);
    void* (*allocTagged)(size_t size, const char* file, const char* function, int line);
    void (*free)(void* block);
};
const KivraHeapHooks& EngineKivraHeapHooks();                // the engine allocator's
// Puts hooks in place (the engine's for null); the ones in place before.
const KivraHeapHooks* SetKivraHeapHooks(const KivraHeapHooks* hooks);

} // namespace Morvek
