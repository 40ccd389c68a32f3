#include "JovTech/System/ScriptEngine/ScriptHeap.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/JovPoison.h"

#include <cstring>

namespace MorvekLua {

namespace {

constexpr jov::AllocCategory kScriptAllocCategory = 19;
// Lua's objects hold pointers and doubles' worth of alignment; 16 bytes
// covers every object of the state.
constexpr size_t kScriptAllocAlignment = 16;

bool Cacheable(size_t size)
{
    return size >= sizeof(void*) && size <= ScriptHeap::kLargestCachedBlock;
}

// The engine allocator throws when memory runs out; Lua wants null back
// (it then raises its memory error, the old block still valid).
void* EngineResize(void* block, size_t size)
{
    try {
        return jov_realloc(block, kScriptAllocAlignment, size, kScriptAllocCategory);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

ScriptHeap::ScriptHeap(size_t cacheLimit) : mCacheLimit(cacheLimit) {}

ScriptHeap::~ScriptHeap()
{
    ReleaseCache();
}

lua_State* ScriptHeap::NewState()
{
    return lua_newstate(&ScriptHeap::Allocate, this);
}

void* ScriptHeap::Allocate(void* heap, void* block, size_t oldSize, size_t newSize)
{
    ScriptHeap& self = *static_cast<ScriptHeap*>(heap);
    if (newSize == 0) {
        if (block != nullptr)
            self.Give(block, oldSize);
        return nullptr;
    }
    if (block == nullptr)
        return self.Take(newSize);
    if (oldSize == newSize)
        return block;
    return self.Resize(block, oldSize, newSize);
}

void* ScriptHeap::Take(size_t size)
{
    void* block = nullptr;
    if (Cacheable(size) && mFree[size] != nullptr) {
        FreeBlock* head = mFree[size];
        jov::UnpoisonMemory(head, size);
        mFree[size] = head->next;
        mCachedBytes -= size;
        --mCachedBlocks;
        block = head;
    } else {
        block = EngineResize(nullptr, size);
        if (block == nullptr)
            return nullptr;
    }
    mInUse += size;
    return block;
}

void ScriptHeap::Give(void* block, size_t size)
{
    mInUse -= size;
    if (!Cacheable(size) || mCachedBytes + size > mCacheLimit) {
        jov_free(block);
        return;
    }
    FreeBlock* entry = static_cast<FreeBlock*>(block);
    entry->next = mFree[size];
    mFree[size] = entry;
    mCachedBytes += size;
    ++mCachedBlocks;
    jov::PoisonMemory(block, size);  // unreachable for Lua: a use after Lua freed it is still caught
}

void* ScriptHeap::Resize(void* block, size_t oldSize, size_t newSize)
{
    if (!Cacheable(oldSize) && !Cacheable(newSize)) {
        void* moved = EngineResize(block, newSize);
        if (moved != nullptr)
            mInUse = mInUse - oldSize + newSize;
        return ShrinkInPlaceIfOutOfMemory(moved, block, oldSize, newSize);
    }
    // A small block on either side: the new one from the lists or the
    // engine, the old one to the lists or the engine.
    void* fresh = Take(newSize);
    if (fresh == nullptr)
        return ShrinkInPlaceIfOutOfMemory(nullptr, block, oldSize, newSize);
    std::memcpy(fresh, block, oldSize < newSize ? oldSize : newSize);
    Give(block, oldSize);
    return fresh;
}

// Lua takes a shrink for granted (it may shrink in the middle of a
// collection, where a memory error cannot be raised safely), so a shrink
// that finds no memory for the smaller block keeps the old one: Lua uses its
// first newSize bytes. The engine allocator then holds that block at its old
// size while the figures count it at the new one, the one place they are not
// exact; it only happens when memory has run out.
void* ScriptHeap::ShrinkInPlaceIfOutOfMemory(void* resized, void* block, size_t oldSize, size_t newSize)
{
    if (resized != nullptr || newSize > oldSize)
        return resized;
    mInUse -= oldSize - newSize;
    return block;
}

void ScriptHeap::ReleaseCache()
{
    for (size_t size = 0; size <= kLargestCachedBlock; ++size) {
        while (FreeBlock* head = mFree[size]) {
            jov::UnpoisonMemory(head, size);
            mFree[size] = head->next;
            jov_free(head);
        }
    }
    mCachedBytes = 0;
    mCachedBlocks = 0;
}

} // namespace MorvekLua
