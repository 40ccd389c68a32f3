// Behaviour kit (stand-in over the physics kit stand-in): the host's memory
// table. Every block the kit takes, grows or gives back goes through it.
#pragma once

#include <cstddef>

namespace ART {

// Six host callbacks and the host's value, handed to the context when it is
// built. The kit calls them as follows:
//   allocate (0):          one kit record (a rig, the context's state);
//   allocateZeroed (1):    a record that starts zeroed (an agent);
//   free (2):              a block from slots 0 and 1;
//   reallocate (3):        growable arrays and parser buffers (a null block is a new one);
//   reallocateAligned (4): kept for the table's shape; this kit grows nothing through it;
//   freeBuffer (5):        a block from slot 3.
// name, file and line say which kit record asks. The parts' rigid bodies,
// shapes and joints are the physics kit's objects and come from its memory.
struct MemoryCallbacks {
    void* (*allocate)(size_t size, const char* name, const char* file, int line, void* user) = nullptr;
    void* (*allocateZeroed)(size_t size, const char* name, const char* file, int line, void* user) = nullptr;
    void (*free)(void* block, void* user) = nullptr;
    void* (*reallocate)(void* block, size_t size, const char* name, const char* file, int line, void* user) = nullptr;
    void* (*reallocateAligned)(void* block, size_t size, const char* name, const char* file, int line, void* user) = nullptr;
    void (*freeBuffer)(void* block, void* user) = nullptr;
    void* user = nullptr;
};

} // namespace ART
