#pragma once
// A best-fit heap over one memory range that its owner supplies. Free
// blocks are kept in 16-byte size classes (lists 0..31 for payloads below
// 512 bytes, list 32 for the rest); allocations are carved from the end of
// a free block. Freeing merges forward only; Compact merges everything.
// A bitmap beside the range marks every block boundary (one bit per 16
// bytes), so Free tells a live block from a stale or forged header at once.
//
// The heap takes no lock itself: its user holds Lock() around every Alloc,
// Realloc and Free.

#include "JovTech/Core/LibJOV/JovMutex.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class JOVHeap {
public:
    // Directly in front of every payload; blocks tile the range without gaps.
    struct alignas(16) HeapBlockHeader {
        uint32_t magic;           // kMagic
        uint32_t sizeAndFlags;    // bits 0-29 payload size, bit 30 in use, bit 31 always set
        uintptr_t link1;          // free: previous block in its list; used: requested size
        uintptr_t link2;          // free: next block in its list; used: the caller's tag
    };

    static constexpr uint32_t kMagic = 0xFFEEDDCCu;
    static constexpr uint32_t kInUse = 1u << 30;
    static constexpr uint32_t kBlockBit = 1u << 31;
    static constexpr uint32_t kSizeMask = kInUse - 1;
    static constexpr size_t kHeaderSize = sizeof(HeapBlockHeader);
    static constexpr int kListCount = 33;

    JOVHeap();
    ~JOVHeap();
    JOVHeap(const JOVHeap&) = delete;
    JOVHeap& operator=(const JOVHeap&) = delete;

    void Init(void* memory, size_t length);                                   // the whole range becomes one free block
    void* Alloc(size_t size, size_t alignment, const void* tag);              // null when nothing fits
    bool Free(void* payload);                                                 // false (and nothing changed) for a pointer that is not a live block of this heap
    void* Realloc(void* payload, size_t size, size_t alignment, bool* inHeapOut, const void* tag);  // old block kept on failure
    void Compact(bool flag);                                                  // afterwards no two neighbours are both free; flag ignored

    bool Contains(const void* p) const;                                       // inside the managed range
    size_t PayloadSize(const void* payload) const;                            // payload bytes of a live block
    size_t FreeBlockCount() const;                                            // free blocks in all lists
    size_t LargestFreeBlock() const;                                          // largest free payload

    void Lock();                                                              // the user's lock; sets the busy flag
    void Unlock();                                                            // clears the busy flag

private:
    HeapBlockHeader* FindBestFitHeapBlock(size_t size, size_t alignment);
    HeapBlockHeader* FindBestFitHeapBlockExhaustive(size_t size, size_t alignment);
    bool CompactHeapBlock(HeapBlockHeader* block);                            // true when it merged something
    bool IsLiveBlock(const HeapBlockHeader* block) const;

    void LinkFree(HeapBlockHeader* block);
    void UnlinkFree(HeapBlockHeader* block);
    HeapBlockHeader* NextInRange(HeapBlockHeader* block) const;
    size_t GranuleOf(const HeapBlockHeader* block) const;
    void MarkBoundary(const HeapBlockHeader* block);
    void ClearBoundary(const HeapBlockHeader* block);
    bool IsBoundary(const HeapBlockHeader* block) const;

    unsigned char* mBase = nullptr;
    unsigned char* mEnd = nullptr;
    HeapBlockHeader* mLists[kListCount] = {};
    std::vector<uint64_t> mBoundaries;     // bit i: a block header starts at mBase + 16 * i
    jov_mutex_t mSection;
    volatile uint32_t mBusy = 0;
};
