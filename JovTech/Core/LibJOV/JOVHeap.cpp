#include "JovTech/Core/LibJOV/JOVHeap.h"

#include <cstring>

namespace {

using Header = JOVHeap::HeapBlockHeader;

inline size_t PayloadOf(const Header* h) { return h->sizeAndFlags & JOVHeap::kSizeMask; }
inline bool InUse(const Header* h) { return (h->sizeAndFlags & JOVHeap::kInUse) != 0; }
inline uintptr_t PayloadAddr(const Header* h) { return reinterpret_cast<uintptr_t>(h) + JOVHeap::kHeaderSize; }
inline Header* HeaderOf(void* payload) { return reinterpret_cast<Header*>(static_cast<unsigned char*>(payload) - JOVHeap::kHeaderSize); }
inline Header* AsHeader(uintptr_t link) { return reinterpret_cast<Header*>(link); }
inline int ListFor(size_t payload) { return payload < 512 ? int(payload / 16) : 32; }
inline size_t RoundUp16(size_t v) { return (v + 15) & ~size_t(15); }

// Where an allocation of s bytes aligned to a would start at the end of a
// free block; 0 when the block cannot hold it with a header in front.
uintptr_t FitStart(const Header* block, size_t s, size_t a)
{
    const uintptr_t p = PayloadAddr(block);
    const size_t d = PayloadOf(block);
    if (d < s)
        return 0;
    if (d == s)
        return (p % a) == 0 ? p : 0;
    const uintptr_t e = p + d;
    const uintptr_t r = ((e - s) / a) * a;
    return (r >= p + JOVHeap::kHeaderSize) ? r : 0;
}

void MakeFree(Header* h, size_t payload)
{
    h->magic = JOVHeap::kMagic;
    h->sizeAndFlags = uint32_t(payload) | JOVHeap::kBlockBit;
    h->link1 = 0;
    h->link2 = 0;
}

} // namespace

JOVHeap::JOVHeap() { jov_mutex_init(&mSection); }

JOVHeap::~JOVHeap() { jov_mutex_destroy(&mSection); }

void JOVHeap::Init(void* memory, size_t length)
{
    for (auto& list : mLists)
        list = nullptr;
    // Headers and payloads stay 16-byte aligned whatever the range's start.
    const uintptr_t start = reinterpret_cast<uintptr_t>(memory);
    const uintptr_t aligned = (start + 15) & ~uintptr_t(15);
    const size_t lost = aligned - start;
    mBase = reinterpret_cast<unsigned char*>(aligned);
    length = length > lost ? length - lost : 0;
    mEnd = mBase + length;
    mBoundaries.clear();
    if (!memory || length < kHeaderSize + 16 || length - kHeaderSize > kSizeMask) {
        mBase = mEnd = nullptr;
        return;
    }
    mBoundaries.assign((length / 16 + 63) / 64, 0);
    auto* block = reinterpret_cast<Header*>(mBase);
    MakeFree(block, (length - kHeaderSize) & ~size_t(15));
    MarkBoundary(block);
    LinkFree(block);
}

size_t JOVHeap::GranuleOf(const Header* block) const
{
    return size_t(reinterpret_cast<const unsigned char*>(block) - mBase) / 16;
}

void JOVHeap::MarkBoundary(const Header* block)
{
    const size_t g = GranuleOf(block);
    mBoundaries[g / 64] |= uint64_t(1) << (g % 64);
}

void JOVHeap::ClearBoundary(const Header* block)
{
    const size_t g = GranuleOf(block);
    mBoundaries[g / 64] &= ~(uint64_t(1) << (g % 64));
}

bool JOVHeap::IsBoundary(const Header* block) const
{
    const size_t g = GranuleOf(block);
    return (mBoundaries[g / 64] >> (g % 64)) & 1u;
}

void JOVHeap::LinkFree(Header* block)
{
    const int list = ListFor(PayloadOf(block));
    block->link1 = 0;
    block->link2 = reinterpret_cast<uintptr_t>(mLists[list]);
    if (mLists[list])
        mLists[list]->link1 = reinterpret_cast<uintptr_t>(block);
    mLists[list] = block;
}

void JOVHeap::UnlinkFree(Header* block)
{
    Header* prev = AsHeader(block->link1);
    Header* next = AsHeader(block->link2);
    if (prev)
        prev->link2 = block->link2;
    else
        mLists[ListFor(PayloadOf(block))] = next;
    if (next)
        next->link1 = block->link1;
    block->link1 = block->link2 = 0;
}

Header* JOVHeap::NextInRange(Header* block) const
{
    auto* next = reinterpret_cast<unsigned char*>(block) + kHeaderSize + PayloadOf(block);
    return (next + kHeaderSize <= mEnd) ? reinterpret_cast<Header*>(next) : nullptr;
}

Header* JOVHeap::FindBestFitHeapBlock(size_t s, size_t a)
{
    size_t i = (a > 16) ? (s + a - 16) / 16 : s / 16;
    if (i % 16 == 0)
        ++i;
    for (; i < 32; ++i)
        for (Header* b = mLists[i]; b; b = AsHeader(b->link2))
            if (FitStart(b, s, a))
                return b;
    return FindBestFitHeapBlockExhaustive(s, a);
}

Header* JOVHeap::FindBestFitHeapBlockExhaustive(size_t s, size_t a)
{
    Header* best = nullptr;
    const size_t limit = s >= 512 ? s / 8 : SIZE_MAX;
    for (Header* b = mLists[32]; b; b = AsHeader(b->link2)) {
        const uintptr_t r = FitStart(b, s, a);
        if (!r)
            continue;
        if (PayloadOf(b) == s)
            return b;
        if (!best || PayloadOf(b) < PayloadOf(best))
            best = b;
        const size_t frontRemainder = (r - kHeaderSize) - PayloadAddr(b);
        if (limit == SIZE_MAX || frontRemainder < limit)
            return b;
    }
    return best;
}

void* JOVHeap::Alloc(size_t size, size_t alignment, const void* tag)
{
    if (!mBase || size == 0 || size > kSizeMask)
        return nullptr;
    const size_t s = RoundUp16(size);
    size_t a = alignment > 16 ? alignment : 16;
    if ((a & (a - 1)) != 0)
        return nullptr;
    Header* block = FindBestFitHeapBlock(s, a);
    if (!block)
        return nullptr;

    const size_t d = PayloadOf(block);
    const uintptr_t p = PayloadAddr(block);
    Header* used = block;
    UnlinkFree(block);
    if (d != s) {
        const uintptr_t e = p + d;
        const uintptr_t r = ((e - s) / a) * a;
        const size_t f = (e - s) - r;
        const size_t g = s + f + kHeaderSize;
        if (!(d - g <= 63 && p % a == 0)) {
            // Shrink the free block in place and carve the used block behind it.
            block->sizeAndFlags = uint32_t(d - g) | kBlockBit;
            LinkFree(block);
            used = reinterpret_cast<Header*>(r - kHeaderSize);
            MarkBoundary(used);
            if (f <= 63) {
                MakeFree(used, s + f);
            } else {
                MakeFree(used, s);
                auto* slack = reinterpret_cast<Header*>(r + s);
                MakeFree(slack, f - kHeaderSize);
                MarkBoundary(slack);
                LinkFree(slack);
            }
        }
    }
    used->magic = kMagic;
    used->sizeAndFlags = uint32_t(PayloadOf(used)) | kInUse | kBlockBit;
    used->link1 = size;
    used->link2 = reinterpret_cast<uintptr_t>(tag);
    return reinterpret_cast<void*>(PayloadAddr(used));
}

bool JOVHeap::IsLiveBlock(const Header* block) const
{
    // Only a real block boundary of this range counts, so a stale header
    // inside a merged block or a forged one inside user data is never taken
    // for a block.
    const auto* target = reinterpret_cast<const unsigned char*>(block);
    if (!mBase || target < mBase || target + kHeaderSize > mEnd || ((target - mBase) & 15) != 0)
        return false;
    return IsBoundary(block) && block->magic == kMagic && InUse(block);
}

bool JOVHeap::Free(void* payload)
{
    if (!payload || !Contains(payload))
        return false;
    Header* block = HeaderOf(payload);
    if ((reinterpret_cast<uintptr_t>(payload) & 15) != 0 || !IsLiveBlock(block))
        return false;
    block->sizeAndFlags &= ~kInUse;
    LinkFree(block);
    CompactHeapBlock(block);
    return true;
}

bool JOVHeap::CompactHeapBlock(Header* block)
{
    bool merged = false;
    for (Header* next = NextInRange(block); next && !InUse(next); next = NextInRange(block)) {
        UnlinkFree(next);
        if (!merged)
            UnlinkFree(block);
        merged = true;
        block->sizeAndFlags = uint32_t(PayloadOf(block) + PayloadOf(next) + kHeaderSize) | kBlockBit;
        next->magic = 0;
        ClearBoundary(next);
    }
    if (merged)
        LinkFree(block);
    return merged;
}

void JOVHeap::Compact(bool)
{
    for (int list = 0; list < kListCount; ++list) {
        Header* b = mLists[list];
        while (b) {
            Header* next = AsHeader(b->link2);
            if (CompactHeapBlock(b))
                next = mLists[list];
            b = next;
        }
    }
}

void* JOVHeap::Realloc(void* payload, size_t size, size_t alignment, bool* inHeapOut, const void* tag)
{
    bool inHeap = payload && Contains(payload);
    if (inHeap && !IsLiveBlock(HeaderOf(payload)))
        inHeap = false;  // not a live block of ours: leave it to the caller
    if (inHeapOut)
        *inHeapOut = inHeap;
    if (!inHeap)
        return payload;
    if (size == 0) {
        Free(payload);
        return nullptr;
    }
    void* fresh = Alloc(size, alignment, tag);
    if (!fresh) {
        if (inHeapOut)
            *inHeapOut = false;
        return payload;
    }
    const size_t old = PayloadOf(HeaderOf(payload));
    std::memcpy(fresh, payload, old < size ? old : size);
    Free(payload);
    return fresh;
}

bool JOVHeap::Contains(const void* p) const
{
    const auto* c = static_cast<const unsigned char*>(p);
    return mBase && c >= mBase && c < mEnd;
}

size_t JOVHeap::PayloadSize(const void* payload) const
{
    return PayloadOf(reinterpret_cast<const Header*>(static_cast<const unsigned char*>(payload) - kHeaderSize));
}

size_t JOVHeap::FreeBlockCount() const
{
    size_t n = 0;
    for (const Header* list : mLists)
        for (const Header* b = list; b; b = AsHeader(b->link2))
            ++n;
    return n;
}

size_t JOVHeap::LargestFreeBlock() const
{
    size_t best = 0;
    for (const Header* list : mLists)
        for (const Header* b = list; b; b = AsHeader(b->link2))
            if (PayloadOf(b) > best)
                best = PayloadOf(b);
    return best;
}

void JOVHeap::Lock()
{
    jov_mutex_lock(&mSection);
    mBusy = 1;
}

void JOVHeap::Unlock()
{
    mBusy = 0;
    jov_mutex_unlock(&mSection);
}
