#pragma once
// The one allocation interface of the engine and the game. Every request
// carries an allocation category, a name and its source position; the
// category maps to a heap id by a fixed table. All heaps are served by the
// C runtime layer's aligned allocator: categories, heaps and names are tags
// only.
//
// Allocation failure of a non-zero size throws the C string
// "memory allocation failure" (the only exception the core library raises).

#include <cstddef>
#include <cstdint>

namespace jov {

using AllocCategory = uint32_t;
using GameHeapID = uint32_t;

constexpr GameHeapID kStaticDataHeap = 9;                    // default heap
constexpr AllocCategory kCategoryCurrentHeapA = 17;          // categories that take the thread's current heap
constexpr AllocCategory kCategoryCurrentHeapB = 18;
constexpr AllocCategory kCategoryCount = 26;                 // 0..25 use the table, above maps to heap 0
constexpr int kHeapStackDepth = 40;
extern const char* const kAllocFailureText;                  // "memory allocation failure"

GameHeapID HeapForCategory(AllocCategory category);          // the fixed category-to-heap table
const char* jov_current_alloc_name();                        // the calling thread's current allocation name ("Static Data")

// Sees every block of the heap allocator: a made block with its size, heap
// and name, and a freed one (a reallocation is both). It may be called from
// any thread at once; the observer keeps its own lock. For tests that count
// what a subsystem allocates on a heap and under which names.
struct AllocObserver {
    void (*allocated)(void* block, size_t size, GameHeapID heap, const char* name);
    void (*freed)(void* block);
};
void SetAllocObserver(const AllocObserver* observer);       // null: none

} // namespace jov

void* jov_alloc(size_t alignment, size_t size, jov::AllocCategory category, const char* name, const char* file, int line);
void* jov_alloc_heap(size_t alignment, size_t size, jov::GameHeapID heap, const char* name, const char* file, int line);  // size 0 gives null
void* jov_alloc_untracked(size_t alignment, size_t size, jov::AllocCategory category);
void* jov_realloc(void* p, size_t alignment, size_t size, jov::AllocCategory category);
void* jov_realloc_heap(void* p, size_t alignment, size_t size, jov::GameHeapID heap, const char* name = "",
                       const char* file = "", int line = 0);  // null allocates, size 0 frees and gives null
void jov_free(void* p);                                      // null is ignored
void jov_free_raw(void* p);                                  // p known to be a live block

jov::GameHeapID jov_current_heap();                          // always the static-data heap here
bool jov_heap_has_room(jov::GameHeapID heap, size_t bytes);  // can the heap still give that much? always yes here
void jov_push_heap(jov::GameHeapID heap);                    // no effect
void jov_pop_heap();                                         // no effect
void jov_push_alloc_category(jov::AllocCategory category);   // no effect
void jov_pop_alloc_category();                               // no effect

// The shared 4 MiB scratch buffer: one holder at a time.
constexpr size_t kJovLoadBufferSize = 0x400000;
void* JovAcquireLoadBuffer(size_t size);                     // null when too large or already held
void JovReleaseLoadBuffer();
