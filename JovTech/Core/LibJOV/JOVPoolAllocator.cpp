#include "JovTech/Core/LibJOV/JOVPoolAllocator.h"

#include "JovTech/Core/LibJOV/JovPoison.h"
#include "JovTech/Core/LibJOV/JovProfile.h"

#include <cstring>

namespace {

constexpr const char* kPoolSourceFile = "JovTech/Core/LibJOV/JOVMemPool";

// Slots hold their free link in the first 32-bit word and must keep the
// pool's alignment, so the stride is rounded up to both.
uint32_t SlotStride(uint32_t elementSize, size_t alignment)
{
    const size_t unit = alignment > 4 ? alignment : 4;
    const size_t size = elementSize < 4 ? 4 : elementSize;
    return uint32_t((size + unit - 1) / unit * unit);
}

// Under AddressSanitizer a slot that is not handed out is poisoned, so a
// use of a freed component is reported where it happens rather than reading
// whatever the next owner of the slot wrote. The pool unpoisons a slot
// before it reads the free link in it, and a chunk's whole storage before
// it goes back to the heap, whose later users must not inherit the marks
// (jov::PoisonMemory and jov::UnpoisonMemory).

void ChainSlots(unsigned char* storage, uint32_t count, uint32_t stride)
{
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t link = (i + 1 < count) ? int32_t(i + 1) : -1;
        std::memcpy(storage + size_t(i) * stride, &link, sizeof(link));
    }
}

// Threads are spread over a pool's caches in the order they first use one.
std::atomic<uint32_t> gNextCacheIndex{0};
thread_local uint32_t tCacheIndex = ~0u;

} // namespace

void JOVPoolAllocator::MemChunk::SetShape(uint32_t n, uint32_t size, unsigned char* at)
{
    elementSize = size;
    count = n;
    storage = at;
    end = at ? at + size_t(n) * size : nullptr;
    // A chunk holds at most 2,000,000,000 bytes, so every offset is below 2^32.
    reciprocal = size > 1 ? ~uint64_t(0) / size + 1 : 0;
}

void JOVPoolAllocator::MemChunk::Setup(uint32_t n, uint32_t size, size_t alignment, jov::GameHeapID heap, const char* name)
{
    next = nullptr;
    SetShape(n, size, static_cast<unsigned char*>(jov_alloc_heap(alignment, size_t(n) * size, heap, name, kPoolSourceFile, __LINE__)));
    ownsStorage = false;
    ChainSlots(storage, n, size);
    freeIndex = n ? 0 : -1;
    ownsStorage = true;
}

JOVPoolAllocator::MemChunk* JOVPoolAllocator::MemChunk::CreateAndSetup(uint32_t n, uint32_t size, size_t alignment, jov::GameHeapID heap,
                                                                        const char* name)
{
    if (!jov_alloc_permitted())
        return nullptr;
    const size_t unit = alignment < alignof(MemChunk) ? alignof(MemChunk) : alignment;
    const size_t header = (sizeof(MemChunk) + unit - 1) / unit * unit;
    auto* block = static_cast<unsigned char*>(jov_alloc_heap(unit, header + size_t(n) * size, heap, name, kPoolSourceFile, __LINE__));
    auto* chunk = new (block) MemChunk;
    chunk->SetShape(n, size, block + header);
    chunk->ownsStorage = false;  // the chunk and its storage are one block
    ChainSlots(chunk->storage, n, size);
    chunk->freeIndex = n ? 0 : -1;
    return chunk;
}

JOVPoolAllocator::JOVPoolAllocator(uint32_t count, uint32_t elementSize, size_t alignment, jov::GameHeapID heap,
                                   AllocationFailureBehavior behavior, const char* name, Threading threading)
    : mHeap(heap), mAlignment(alignment ? alignment : 4), mGrowthCount(count / 2 ? count / 2 : 1), mName(name), mBehavior(behavior),
      mThreading(threading)
{
    if (count == 0)
        count = 1;  // a chunk needs at least one slot
    mFirst.Setup(count, SlotStride(elementSize, mAlignment), mAlignment, heap, name);
    jov::PoisonMemory(mFirst.storage, size_t(mFirst.count) * mFirst.elementSize);
    mCounts.store(count, std::memory_order_relaxed);
    mCurrent = &mFirst;
}

JOVPoolAllocator::~JOVPoolAllocator()
{
    MemChunk* chunk = mFirst.next;
    while (chunk) {
        MemChunk* next = chunk->next;
        jov::UnpoisonMemory(chunk->storage, size_t(chunk->count) * chunk->elementSize);
        if (chunk->ownsStorage)
            jov_free(chunk->storage);
        chunk->~MemChunk();
        jov_free_raw(chunk);
        chunk = next;
    }
    mFirst.next = nullptr;
    jov::UnpoisonMemory(mFirst.storage, size_t(mFirst.count) * mFirst.elementSize);
    if (mFirst.ownsStorage)
        jov_free(mFirst.storage);
}

void* JOVPoolAllocator::TakeFrom(MemChunk* chunk)
{
    unsigned char* slot = chunk->storage + size_t(chunk->freeIndex) * chunk->elementSize;
    jov::UnpoisonMemory(slot, chunk->elementSize);
    std::memcpy(&chunk->freeIndex, slot, sizeof(int32_t));
    if (mPoisonFreeSlots.load(std::memory_order_relaxed))
        jov::PoisonMemory(slot, chunk->elementSize);  // free until handed out of a cache
    return slot;
}

uint64_t JOVPoolAllocator::TotalBytes() const
{
    uint64_t total = 0;
    for (const MemChunk* c = &mFirst; c; c = c->next.load(std::memory_order_acquire))
        total += uint64_t(c->count) * c->elementSize;
    return total;
}

JOVPoolAllocator::Cache& JOVPoolAllocator::MyCache()
{
    if (tCacheIndex == ~0u)
        tCacheIndex = gNextCacheIndex.fetch_add(1, std::memory_order_relaxed);
    return mCaches[tCacheIndex % kCaches];
}

void JOVPoolAllocator::CountTaken()
{
    const uint32_t used = uint32_t((mCounts.fetch_add((uint64_t(1) << 32) - 1, std::memory_order_acq_rel) >> 32) + 1);
    uint32_t peak = mPeak.load(std::memory_order_relaxed);
    while (used > peak && !mPeak.compare_exchange_weak(peak, used, std::memory_order_acq_rel)) {
    }
}

void* JOVPoolAllocator::TakeSlotLocked()
{
    if (mCurrent->freeIndex < 0) {
        MemChunk* found = nullptr;
        for (MemChunk* c = &mFirst; c && !found; c = c->next.load(std::memory_order_acquire))
            if (c->freeIndex >= 0)
                found = c;
        if (!found)
            return nullptr;
        mCurrent = found;
    }
    return TakeFrom(mCurrent);
}

void JOVPoolAllocator::ReturnSlotLocked(void* p)
{
    MemChunk* c = ChunkHolding(p);
    const uint32_t index = c->IndexOf(p);
    unsigned char* slot = c->storage + size_t(index) * c->elementSize;
    jov::UnpoisonMemory(slot, c->elementSize);
    std::memcpy(slot, &c->freeIndex, sizeof(int32_t));
    if (mPoisonFreeSlots.load(std::memory_order_relaxed))
        jov::PoisonMemory(slot, c->elementSize);
    c->freeIndex = int32_t(index);
    if (mCurrent->freeIndex < 0 || mCurrent == c)
        mCurrent = c;
}

// The cache is empty and held. Slots taken in chunk order are handed out in
// that order.
void JOVPoolAllocator::Refill(Cache& cache)
{
    void* taken[kBatch];
    uint32_t n = 0;
    {
        jov::AutoSpinLock lock(mSection);
        while (n < kBatch && (taken[n] = TakeSlotLocked()) != nullptr)
            ++n;
    }
    for (uint32_t i = 0; i < n; ++i)
        cache.slots[n - 1 - i] = taken[i];
    cache.count = n;
}

// The cache is held; its oldest slots go, so the ones freed last stay.
void JOVPoolAllocator::Spill(Cache& cache, uint32_t count)
{
    {
        jov::AutoSpinLock lock(mSection);
        for (uint32_t i = 0; i < count; ++i)
            ReturnSlotLocked(cache.slots[i]);
    }
    for (uint32_t i = count; i < cache.count; ++i)
        cache.slots[i - count] = cache.slots[i];
    cache.count -= count;
}

void JOVPoolAllocator::SpillAll()
{
    for (Cache& cache : mCaches) {
        jov::AutoSpinLock lock(cache.lock);
        if (cache.count)
            Spill(cache, cache.count);
    }
}

void* JOVPoolAllocator::AllocWhenFull()
{
    jov::AutoSpinLock lock(mSection);
    if (void* slot = TakeSlotLocked())
        return slot;
    switch (mBehavior) {
    case kAllocFromHeap:
        return nullptr;  // the caller takes a heap block, outside the lock
    case kGrow: {
        const uint64_t growBytes = uint64_t(mGrowthCount) * mFirst.elementSize;
        if (TotalBytes() + growBytes > mByteLimit)
            return nullptr;
        MemChunk* chunk = MemChunk::CreateAndSetup(mGrowthCount, mFirst.elementSize, mAlignment, mHeap, mName);
        if (!chunk)
            return nullptr;
        if (mPoisonFreeSlots.load(std::memory_order_relaxed))
            jov::PoisonMemory(chunk->storage, size_t(chunk->count) * chunk->elementSize);
        chunk->next.store(mFirst.next.load(std::memory_order_relaxed), std::memory_order_relaxed);
        mFirst.next.store(chunk, std::memory_order_release);
        mCurrent = chunk;
        mCounts.fetch_add(mGrowthCount, std::memory_order_acq_rel);
        return TakeFrom(chunk);
    }
    default:
        return nullptr;
    }
}

void JOVPoolAllocator::CountTakenOneThread()
{
    const uint64_t counts = mCounts.load(std::memory_order_relaxed) + (uint64_t(1) << 32) - 1;
    mCounts.store(counts, std::memory_order_relaxed);
    const uint32_t used = uint32_t(counts >> 32);
    if (used > mPeak.load(std::memory_order_relaxed))
        mPeak.store(used, std::memory_order_relaxed);
}

void* JOVPoolAllocator::Alloc()
{
    void* slot = nullptr;
    {
        CacheHold held(*this);
        Cache& cache = held.cache;
        if (cache.count == 0)
            Refill(cache);
        if (cache.count)
            slot = cache.slots[--cache.count];
    }
    if (!slot) {
        // Every chunk is empty; free slots may still wait in other threads'
        // caches, and the failure behaviour applies only once they are back.
        SpillAll();
        slot = AllocWhenFull();
        if (!slot) {
            if (mBehavior == kAllocFromHeap)
                return jov_alloc_heap(mAlignment, mFirst.elementSize, mHeap, mName, kPoolSourceFile, __LINE__);
            return nullptr;
        }
    }
    jov::UnpoisonMemory(slot, mFirst.elementSize);
    if (mThreading == kOneThread)
        CountTakenOneThread();
    else
        CountTaken();
    return slot;
}

bool JOVPoolAllocator::Free(void* p) { return FreeSafe(p); }

bool JOVPoolAllocator::FreeSafe(void* p)
{
    if (!p)
        return false;
    if (MemChunk* c = ChunkHolding(p)) {
        void* slot = c->storage + size_t(c->IndexOf(p)) * c->elementSize;
        if (mPoisonFreeSlots.load(std::memory_order_relaxed))
            jov::PoisonMemory(slot, c->elementSize);
        if (mThreading == kOneThread)
            CountReturnedOneThread();
        else
            CountReturned();
        CacheHold held(*this);
        Cache& cache = held.cache;
        if (cache.count == kCacheSlots)
            Spill(cache, kBatch);
        cache.slots[cache.count++] = slot;
        return true;
    }
    if (mBehavior == kAllocFromHeap) {
        jov_free(p);
        return true;
    }
    return false;
}

JOVPoolAllocator::MemChunk* JOVPoolAllocator::ChunkHolding(const void* p) const
{
    for (const MemChunk* c = &mFirst; c; c = c->next.load(std::memory_order_acquire))
        if (c->Holds(p))
            return const_cast<MemChunk*>(c);
    return nullptr;
}

void JOVPoolAllocator::KeepFreeSlotsReadable()
{
    jov::AutoSpinLock lock(mSection);
    mPoisonFreeSlots.store(false, std::memory_order_relaxed);
    for (MemChunk* c = &mFirst; c; c = c->next.load(std::memory_order_acquire))
        jov::UnpoisonMemory(c->storage, size_t(c->count) * c->elementSize);
}

uint32_t JOVPoolAllocator::ConvertPtrToIndex(const void* p) const
{
    if (mBehavior == kGrow)
        return 0;
    const MemChunk* c = ChunkHolding(p);
    return c ? c->IndexOf(p) : 0;
}

uint32_t JOVPoolAllocator::ChunkCount() const
{
    uint32_t n = 0;
    for (const MemChunk* c = &mFirst; c; c = c->next.load(std::memory_order_acquire))
        ++n;
    return n;
}
