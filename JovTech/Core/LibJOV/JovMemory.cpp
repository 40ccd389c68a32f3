/*
 * Funnels allocations into the C runtime's aligned allocator. A category is first turned into a
 * heap id, then jov_alloc_heap makes the block and reports it to the observer, if one is set;
 * reallocation takes the same route, and frees end in jov_free_raw. Blocks must come back through
 * these functions, because plain free cannot take an aligned block. The shared load buffer is made
 * on first request and handed out under an atomic busy flag.
 */
#include "JovTech/Core/LibJOV/JovMemory.h"

#include "JovTech/Core/LibJOV/JovThreadLocal.h"

#include <atomic>
#include <cstring>

#include <windows.h>

namespace jov {

const char* const kAllocFailureText = "memory allocation failure";

namespace {

// Not a real heap: HeapForCategory replaces it with the calling thread's current heap.
constexpr GameHeapID kCurrentHeapMarker = ~0u;

// Indexed by category: 0 gives heap 9, 6 gives heap 11 and 25 gives heap 15. The two markers must
// stay at indexes 17 and 18 to match the constants in the header.
constexpr GameHeapID kCategoryHeaps[kCategoryCount] = {
    9,  1, 10, 1, 10, 2, 11, 3, 4,  5, 6,  7, 8,
    12, 9, 2,  9, kCurrentHeapMarker, kCurrentHeapMarker, 2, 9, 9, 14, 9, 2, 15,
};

// Per-thread heap and name stacks. The push and pop entry points leave them
// alone, so every thread reads the static-data heap and "Static Data".
struct HeapStacks {
    // Index of the current entry itself, not a count: lookups read heaps[depth] and names[depth].
    int depth;
    GameHeapID heaps[kHeapStackDepth];
    const char* names[kHeapStackDepth];
};

constexpr HeapStacks InitialHeapStacks()
{
    HeapStacks stacks{};
    stacks.depth = 1;
    for (int i = 0; i < kHeapStackDepth; ++i) {
        stacks.heaps[i] = kStaticDataHeap;
        stacks.names[i] = "Static Data";
    }
    return stacks;
}

constinit JovThreadLocal<HeapStacks> gHeapStacks{InitialHeapStacks()};
[[maybe_unused]] const bool gHeapStacksRegistered = gHeapStacks.Register();

std::atomic<const AllocObserver*> gAllocObserver{nullptr};

std::atomic<uint32_t> gLoadBufferBusy{0};
std::atomic<void*> gLoadBuffer{nullptr};

// Throws a const char*, so a handler for std::exception does not catch it.
[[noreturn]] void ThrowAllocFailure() { throw kAllocFailureText; }

// The aligned allocator takes powers of two of at least 16.
size_t AllocAlignment(size_t alignment)
{
    // Doubles from 16 until the request is covered: 0 and 8 give 16, 100 gives 128.
    size_t a = 16;
    while (a < alignment)
        a <<= 1;
    return a;
}

} // namespace

GameHeapID HeapForCategory(AllocCategory category)
{
    if (category >= kCategoryCount)
        return 0;
    const GameHeapID heap = kCategoryHeaps[category];
    return heap == kCurrentHeapMarker ? jov_current_heap() : heap;
}

// Only the pointer is kept, so the observer must outlive its use. The release store pairs with the
// acquire loads, which lets other threads see its function pointers filled in.
void SetAllocObserver(const AllocObserver* observer) { gAllocObserver.store(observer, std::memory_order_release); }

const char* jov_current_alloc_name()
{
    const HeapStacks& stacks = gHeapStacks.Get();
    return stacks.names[stacks.depth];
}

} // namespace jov

void* jov_alloc(size_t alignment, size_t size, jov::AllocCategory category, const char* name, const char* file, int line)
{
    return jov_alloc_heap(alignment, size, jov::HeapForCategory(category), name, file, line);
}

void* jov_alloc_heap(size_t alignment, size_t size, jov::GameHeapID heap, const char* name, const char*, int)
{
    if (size == 0)
        return nullptr;
    void* p = _aligned_malloc(size, jov::AllocAlignment(alignment));
    if (!p)
        jov::ThrowAllocFailure();
    // A null or empty name is reported as the thread's current allocation name.
    if (const jov::AllocObserver* observer = jov::gAllocObserver.load(std::memory_order_acquire))
        observer->allocated(p, size, heap, name && *name ? name : jov::jov_current_alloc_name());
    return p;
}

void* jov_alloc_untracked(size_t alignment, size_t size, jov::AllocCategory category)
{
    return jov_alloc(alignment, size, category, "", "", 0);
}

void* jov_realloc(void* p, size_t alignment, size_t size, jov::AllocCategory category)
{
    return jov_realloc_heap(p, alignment, size, jov::HeapForCategory(category));
}

void* jov_realloc_heap(void* p, size_t alignment, size_t size, jov::GameHeapID heap, const char* name, const char* file,
                       int line)
{
    if (!p)
        return jov_alloc_heap(alignment, size, heap, name, file, line);
    if (size == 0) {
        jov_free_raw(p);
        return nullptr;
    }
    void* moved = _aligned_realloc(p, size, jov::AllocAlignment(alignment));
    if (!moved)
        jov::ThrowAllocFailure();  // the old block stays valid
    if (const jov::AllocObserver* observer = jov::gAllocObserver.load(std::memory_order_acquire)) {
        // The free is reported first because the block may have been resized in place. With p
        // equal to moved, the other order would leave the observer counting a live block as freed.
        observer->freed(p);
        observer->allocated(moved, size, heap, name && *name ? name : jov::jov_current_alloc_name());
    }
    return moved;
}

void jov_free(void* p)
{
    if (p)
        jov_free_raw(p);
}

void jov_free_raw(void* p)
{
    if (const jov::AllocObserver* observer = jov::gAllocObserver.load(std::memory_order_acquire))
        observer->freed(p);
    _aligned_free(p);
}

jov::GameHeapID jov_current_heap()
{
    const jov::HeapStacks& stacks = jov::gHeapStacks.Get();
    return stacks.heaps[stacks.depth];
}
bool jov_heap_has_room(jov::GameHeapID, size_t) { return true; }
void jov_push_heap(jov::GameHeapID) {}
void jov_pop_heap() {}
void jov_push_alloc_category(jov::AllocCategory) {}
void jov_pop_alloc_category() {}

// Creates the buffer before looking at the size, so even a request that is too large brings it
// into being. A busy buffer gives null at once instead of waiting.
void* JovAcquireLoadBuffer(size_t size)
{
    void* buffer = jov::gLoadBuffer.load(std::memory_order_acquire);
    if (!buffer) {
        void* fresh = jov_alloc(4096, kJovLoadBufferSize, 16, "JovLoadBuffer", __FILE__, __LINE__);
        // On failure the exchange writes the winning thread's pointer into buffer, so both threads
        // go on with the same block.
        if (jov::gLoadBuffer.compare_exchange_strong(buffer, fresh, std::memory_order_acq_rel))
            buffer = fresh;
        else
            jov_free(fresh);  // another thread made it first
    }
    if (size > kJovLoadBufferSize)
        return nullptr;
    uint32_t expected = 0;
    if (!jov::gLoadBufferBusy.compare_exchange_strong(expected, 1, std::memory_order_acquire))
        return nullptr;
    return buffer;
}

void JovReleaseLoadBuffer()
{
    // Changes the flag only from 1 to 0, so a call while nothing is held has no effect. The caller
    // is not checked: only the holder may call this.
    uint32_t expected = 1;
    jov::gLoadBufferBusy.compare_exchange_strong(expected, 0, std::memory_order_release);
}
