#pragma once
// The allocator of an engine Lua state: every block comes from the engine
// allocator under the script category, and the small blocks the state frees
// are kept on free lists of its own (one list per exact block size) and
// handed out again without a trip through the engine allocator and its lock.
//
// One heap serves one state, and only from inside calls on that state; the
// script host enters its state only under the script-state lock (a
// collection job on a worker included), so the lists need no lock of their
// own. Never share a heap between states.
//
// Accounting: a cached block stays allocated in the engine allocator under
// the script category and counts as the cache's own holding, never as Lua's.
// So for a state made over a heap, at any time between calls:
//   InUseBytes() == what Lua counts (collectgarbage("count") in bytes),
//   the engine allocator's live bytes from this heap == InUseBytes() + CachedBytes(),
// both exact to the byte (blocks are cached at the size Lua asked for; the
// one exception is a shrink made when memory has run out, see Resize). The
// cache gives everything back when the heap is destroyed, after its state
// has closed.

#include <lua.h>

#include <cstddef>

namespace MorvekLua {

class ScriptHeap {
public:
    static constexpr size_t kLargestCachedBlock = 512;        // a hit's cast result: 72 + 320 + 2 × 56 bytes
    static constexpr size_t kDefaultCacheLimit = 64 * 1024;   // bytes the free lists hold at most

    explicit ScriptHeap(size_t cacheLimit = kDefaultCacheLimit);
    ~ScriptHeap();                                            // returns the cached blocks; its state must be closed
    ScriptHeap(const ScriptHeap&) = delete;
    ScriptHeap& operator=(const ScriptHeap&) = delete;

    lua_State* NewState();                                    // a state over this heap; null when out of memory
    static void* Allocate(void* heap, void* block, size_t oldSize, size_t newSize);  // the state's lua_Alloc

    size_t InUseBytes() const { return mInUse; }              // bytes the state holds
    size_t CachedBytes() const { return mCachedBytes; }       // bytes of the free lists
    size_t CachedBlocks() const { return mCachedBlocks; }
    size_t CacheLimit() const { return mCacheLimit; }
    void ReleaseCache();                                      // every cached block back to the engine allocator

private:
    void* Take(size_t size);                                  // a block of that size; null when out of memory
    void Give(void* block, size_t size);                      // a block Lua no longer holds
    void* Resize(void* block, size_t oldSize, size_t newSize);
    void* ShrinkInPlaceIfOutOfMemory(void* resized, void* block, size_t oldSize, size_t newSize);

    struct FreeBlock {
        FreeBlock* next;
    };
    FreeBlock* mFree[kLargestCachedBlock + 1] = {};           // by exact size; sizes below a pointer are not cached
    size_t mCacheLimit;
    size_t mCachedBytes = 0;
    size_t mCachedBlocks = 0;
    size_t mInUse = 0;
};

} // namespace MorvekLua
