#include "platform/win32/ThreadLocal.h"

#include <CoreServices/Multiprocessing.h>

#include "platform/win32/ThreadHandle.h"
#include "platform/win32/ThreadLocalBlock.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr size_t kAlignment = 16;
constexpr long kNoIndex = -1;

// A thread's block: its length, then the variables at 16-byte-aligned offsets.
struct alignas(kAlignment) BlockHeader {
    size_t length;
};
static_assert(sizeof(BlockHeader) == kAlignment);

struct Template {
    std::mutex lock;
    std::vector<uint8_t> bytes;
};

// Built on first registration, which happens during static initialisation
// in any order relative to this file's own statics.
Template& TheTemplate()
{
    static Template* made = [] {
        auto* t = new Template;
        t->bytes.reserve(4096);
        return t;
    }();
    return *made;
}

std::atomic<size_t> gTemplateLength { 0 };
std::atomic<long> gIndex { kNoIndex };

uint8_t* Data(BlockHeader* block)
{
    return reinterpret_cast<uint8_t*>(block + 1);
}

// Makes a block as long as the template, keeping the bytes of `old` (which
// it frees) and taking the template's bytes for the rest.
BlockHeader* MakeBlock(BlockHeader* old)
{
    Template& t = TheTemplate();
    std::lock_guard<std::mutex> held(t.lock);
    const size_t length = t.bytes.size();
    void* memory = ::operator new(sizeof(BlockHeader) + length, std::align_val_t(kAlignment));
    auto* block = new (memory) BlockHeader { length };
    const size_t kept = old == nullptr ? 0 : old->length;
    if (kept > 0)
        std::memcpy(Data(block), Data(old), kept);
    std::memcpy(Data(block) + kept, t.bytes.data() + kept, length - kept);
    if (old != nullptr)
        ::operator delete(old, std::align_val_t(kAlignment));
    return block;
}

void DeleteBlock(BlockHeader* block)
{
    if (block != nullptr)
        ::operator delete(block, std::align_val_t(kAlignment));
}

// Frees the block of a thread that ends without going through the layer's
// thread exit (threads the layer did not start). The initial thread's block
// is never freed: static destructors may still reach it.
struct BlockOwner {
    bool keep = false;
    ~BlockOwner()
    {
        if (!keep)
            QEL::FreeThreadLocalBlock();
    }
};
thread_local BlockOwner tBlockOwner;

BlockHeader* CurrentBlock()
{
    const long index = gIndex.load(std::memory_order_acquire);
    return index == kNoIndex ? nullptr : static_cast<BlockHeader*>(MPGetTaskStorageValue(TaskStorageIndex(index)));
}

void SetCurrentBlock(BlockHeader* block)
{
    MPSetTaskStorageValue(TaskStorageIndex(gIndex.load(std::memory_order_acquire)), block);
    (void)tBlockOwner;  // makes sure the owner exists for this thread
}

}  // namespace

namespace QEL {

uint32_t RegisterThreadLocal(size_t size, const void* initialValue)
{
    Template& t = TheTemplate();
    std::lock_guard<std::mutex> held(t.lock);
    const size_t offset = (t.bytes.size() + kAlignment - 1) / kAlignment * kAlignment;
    t.bytes.resize(offset + size, 0);
    if (initialValue != nullptr && size > 0)
        std::memcpy(t.bytes.data() + offset, initialValue, size);
    gTemplateLength.store(t.bytes.size(), std::memory_order_release);
    return uint32_t(offset);
}

void* ThreadLocalAddress(uint32_t offset)
{
    if (gIndex.load(std::memory_order_acquire) == kNoIndex) {
        EnsureInitialThread();
        AllocateThreadLocalIndex();  // for a first variable registered after the initial thread's set-up
    }
    BlockHeader* block = CurrentBlock();
    // A thread the layer did not start has no block yet, and a variable
    // registered after a block was made lies past its end: both get a
    // (longer) block here.
    if (block == nullptr || block->length < gTemplateLength.load(std::memory_order_acquire)) {
        block = MakeBlock(block);
        SetCurrentBlock(block);
    }
    return Data(block) + offset;
}

bool HasThreadLocals()
{
    return gIndex.load(std::memory_order_acquire) != kNoIndex;
}

size_t ThreadLocalTemplateSize()
{
    return gTemplateLength.load(std::memory_order_acquire);
}

void AllocateThreadLocalIndex()
{
    Template& t = TheTemplate();
    std::lock_guard<std::mutex> held(t.lock);
    if (t.bytes.empty() || gIndex.load(std::memory_order_acquire) != kNoIndex)
        return;
    TaskStorageIndex index = 0;
    if (MPAllocateTaskStorageIndex(&index) == noErr)
        gIndex.store(long(index), std::memory_order_release);
}

void CreateThreadLocalBlock()
{
    if (gIndex.load(std::memory_order_acquire) == kNoIndex || CurrentBlock() != nullptr)
        return;
    SetCurrentBlock(MakeBlock(nullptr));
}

void FreeThreadLocalBlock()
{
    if (gIndex.load(std::memory_order_acquire) == kNoIndex)
        return;
    DeleteBlock(CurrentBlock());
    MPSetTaskStorageValue(TaskStorageIndex(gIndex.load(std::memory_order_acquire)), nullptr);
}

void KeepThreadLocalBlock()
{
    tBlockOwner.keep = true;
}

}  // namespace QEL
