/*
 * Serves small blocks from fixed-size pools and passes the rest to the game's allocation hooks,
 * counting both. A manager turns the requested size into the first pool that fits; if that pool is
 * exhausted, the request goes to the heap and is recorded as spilled. Blocks carry no header, so
 * freeing finds the owner by address range, and the caller must give the original size again to
 * keep the counters balanced. The pools take their own memory through the tracked heap path, so it
 * appears in the heap statistics as well. The report functions read these counters and format them
 * as text.
 */
#include "ui_runtime/kernel/MemoryPool.h"

#include "JovTech/System/UI/Alloc/KivraAlloc.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Kivra {
namespace {

// Constant-initialised, so records built during static initialisation can already add to it. Each
// living record accounts for 16 x 8 = 128 bytes.
std::atomic<int32_t> gTrackingOverhead{0};
CMemoryPoolManager* gManagerRegistry[CMemoryPoolManager::kRegistrySize] = {};

// The global manager with its pools initialised, in one guarded construction.
struct SGlobalManagerHolder {
    CMemoryPoolManager manager;
    SGlobalManagerHolder()
    {
        manager.Initialize("GlobalManager", CMemoryPoolManager::kGlobalElementSizes,
                           CMemoryPoolManager::kGlobalElementCounts);
    }
};

// The pools exist before main, so no first request pays for them.
[[maybe_unused]] const bool kGlobalPoolsAtLoad = (CMemoryPoolManager::GetGlobalManager(), true);

} // namespace

// ---- statistics -----------------------------------------------------------

SMemoryStatistics::SMemoryStatistics() : words{}
{
    gTrackingOverhead.fetch_add(int32_t(sizeof(words)), std::memory_order_relaxed);
}

// A copy adds its own share of the overhead, because its destructor will subtract one.
SMemoryStatistics::SMemoryStatistics(const SMemoryStatistics& other)
{
    std::memcpy(words, other.words, sizeof(words));
    gTrackingOverhead.fetch_add(int32_t(sizeof(words)), std::memory_order_relaxed);
}

SMemoryStatistics::~SMemoryStatistics()
{
    gTrackingOverhead.fetch_sub(int32_t(sizeof(words)), std::memory_order_relaxed);
}

int32_t SMemoryStatistics::TrackingOverhead()
{
    return gTrackingOverhead.load(std::memory_order_relaxed);
}

// Peaks only ever rise here. Blocks of 40 and 24 bytes give 64 live and 64 peak; freeing the 40
// leaves 24 live and the peak at 64.
void SMemoryStatistics::RecordAlloc(int64_t bytes)
{
    if (bytes < 1)
        return;
    // The offsets 0 and 4 reach both sets: allocations are words 0 and 4, allocated bytes words 8
    // and 12.
    for (const int set : {0, kSet2}) {
        words[kAllocations + set] += 1;
        words[kLive + set] += 1;
        words[kPeakLive + set] = std::max(words[kPeakLive + set], words[kLive + set]);
        words[kBytesAllocated + set] += bytes;
        words[kLiveBytes + set] += bytes;
        words[kPeakLiveBytes + set] = std::max(words[kPeakLiveBytes + set], words[kLiveBytes + set]);
    }
}

void SMemoryStatistics::RecordFree(int64_t bytes)
{
    if (bytes <= 0)
        return;
    for (const int set : {0, kSet2}) {
        words[kFrees + set] += 1;
        words[kLive + set] -= 1;
        words[kBytesFreed + set] += bytes;
        words[kLiveBytes + set] -= bytes;
    }
}

// Clears words 0 to 3 and 8 to 11 and leaves the twins at 4 to 7 and 12 to 15. Live counts of set
// 1 then run relative to the reset, and freeing older blocks can take them below zero.
void SMemoryStatistics::Reset()
{
    for (int i = 0; i < 4; ++i) {
        words[i] = 0;
        words[8 + i] = 0;
    }
}

void SMemoryStatistics::Zero()
{
    for (int64_t& word : words)
        word = 0;
}

// Peaks are added like the rest, so a sum of peaks can exceed what was ever live at one moment.
void SMemoryStatistics::Add(const SMemoryStatistics& other)
{
    for (int i = 0; i < 16; ++i)
        words[i] += other.words[i];
}

SMemoryStatistics& HeapStatistics()
{
    // Built inside the global manager's construction at the latest, when the first pool takes its
    // memory. It is therefore destroyed after that manager, whose pools still record their release
    // here.
    static SMemoryStatistics statistics;
    return statistics;
}

// ---- one pool -------------------------------------------------------------

void CMemoryPool::Initialize(const char*, uint32_t elementSize, uint32_t elementCount)
{
    // Rounds up to a multiple of 4: 10 becomes (10 + 3) & ~3 = 12. An element must be able to hold
    // a pointer, since the free list is stored inside free elements.
    mElementSize = (elementSize + 3u) & ~3u;
    mElementCount = elementCount;
    const size_t bytes = size_t(mElementSize) * elementCount;
    mStart = static_cast<unsigned char*>(TrackedHeapAlloc(bytes, "CMemoryPool", __FILE__, "Initialize", __LINE__));
    mNextNeverUsed = mStart;
    // If the heap gives nothing, all pointers are null, Allocate returns null and the manager
    // sends the requests of this size to the heap.
    mEnd = mStart ? mStart + bytes : nullptr;
    mFreeList = nullptr;
}

void CMemoryPool::Release()
{
    // Comes before the resets because the size is worked out from mElementCount. Elements still
    // handed out are invalid from here on.
    TrackedHeapFree(mStart, size_t(mElementSize) * mElementCount);
    mStart = mEnd = mNextNeverUsed = nullptr;
    mFreeList = nullptr;
    mElementCount = 0;
}

void* CMemoryPool::Allocate()
{
    void* element = nullptr;
    if (mFreeList) {
        element = mFreeList;
        // The link must be taken out before the caller overwrites the element. It is copied as
        // bytes because elements need only be 4-aligned: in a pool of 12-byte elements the second
        // starts at offset 12.
        std::memcpy(&mFreeList, element, sizeof(void*));
    } else if (mNextNeverUsed && mNextNeverUsed + mElementSize <= mEnd) {
        // Fresh elements are cut from the front of the untouched part, and only when no freed one
        // is waiting.
        element = mNextNeverUsed;
        mNextNeverUsed += mElementSize;
    } else {
        return nullptr;
    }
    mStatistics.RecordAlloc(int64_t(mElementSize));
    return element;
}

// The element must belong to this pool and be freed once; freeing it twice in a row would link it
// to itself and leave the list without an end. Its first bytes are overwritten by the link.
void CMemoryPool::Free(void* element)
{
    mStatistics.RecordFree(int64_t(mElementSize));
    std::memcpy(element, &mFreeList, sizeof(void*));
    mFreeList = element;
}

uint32_t CMemoryPool::GetFreeListCount() const
{
    uint32_t count = 0;
    for (void* link = mFreeList; link; std::memcpy(&link, link, sizeof(void*)))
        ++count;
    return count;
}

// Adds the freed elements to the untouched tail. With 10 elements, 6 handed out and 2 of those
// returned, that is 2 + 4 = 6. The list is walked link by link, so the cost grows with its length.
uint32_t CMemoryPool::GetAvailableCount() const
{
    const uint32_t neverUsed = mElementSize ? uint32_t((mEnd - mNextNeverUsed) / mElementSize) : 0;
    return GetFreeListCount() + neverUsed;
}

// A high-water mark that frees do not lower: in a pool where 6 elements were cut and 2 returned,
// this stays 6.
uint32_t CMemoryPool::GetUsedCount() const
{
    return mElementSize ? uint32_t((mNextNeverUsed - mStart) / mElementSize) : 0;
}

// ---- the manager ----------------------------------------------------------

const uint32_t CMemoryPoolManager::kGlobalElementSizes[kPoolCount] = {8, 12, 16, 20, 24, 28, 32, 80, 280};
// Paired by index with the element sizes: the first pool takes 1201 x 8 = 9608 bytes, the last
// 12272 x 280 = 3436160.
const uint32_t CMemoryPoolManager::kGlobalElementCounts[kPoolCount] = {1201, 5911, 6693, 34141, 7030, 9976, 2423, 19738, 12272};

CMemoryPoolManager::CMemoryPoolManager()
{
    // Before Initialize the pools have element size 0, so this maps sizes 1 to 511 to -1 and such
    // requests go to the heap; the zeroed table would name pool 0 for them.
    FillSizeClasses();
    // Takes the first empty slot. With all six taken the manager still works but does not appear
    // in the registry or the report.
    for (CMemoryPoolManager*& slot : gManagerRegistry) {
        if (!slot) {
            slot = this;
            break;
        }
    }
}

CMemoryPoolManager::~CMemoryPoolManager()
{
    for (CMemoryPoolManager*& slot : gManagerRegistry) {
        if (slot == this)
            slot = nullptr;
    }
    for (CMemoryPool& pool : mPools)
        pool.Release();
}

CMemoryPoolManager& CMemoryPoolManager::GetGlobalManager()
{
    static SGlobalManagerHolder holder;
    return holder.manager;
}

CMemoryPoolManager* const* CMemoryPoolManager::GetRegistry()
{
    return gManagerRegistry;
}

void CMemoryPoolManager::Initialize(const char* name, const uint32_t sizes[kPoolCount], const uint32_t counts[kPoolCount])
{
    std::snprintf(mName, sizeof(mName), "%s", name ? name : "");
    for (int i = 0; i < kPoolCount; ++i)
        mPools[i].Initialize(mName, sizes[i], counts[i]);
    // Has to follow the pools' own Initialize, since it reads their rounded element sizes.
    FillSizeClasses();
}

// Takes the first pool that fits, so the sizes must ascend for it to be the tightest. With the
// global sizes, 9 to 12 give pool 1, 33 to 80 pool 7, 81 to 280 pool 8, and 281 upward -1.
void CMemoryPoolManager::FillSizeClasses()
{
    for (int size = 0; size < kSizeClassTableSize; ++size) {
        mSizeClass[size] = -1;
        for (int i = 0; i < kPoolCount; ++i) {
            if (mPools[i].GetElementSize() >= uint32_t(size)) {
                mSizeClass[size] = int8_t(i);
                break;
            }
        }
    }
}

int CMemoryPoolManager::PoolForSize(size_t size) const
{
    if (size < kSizeClassTableSize)
        return mSizeClass[size];
    // Sizes of 512 and more are outside the table; the scan finds a pool only if the manager has
    // one with elements that large.
    for (int i = 0; i < kPoolCount; ++i) {
        if (mPools[i].GetElementSize() >= size)
            return i;
    }
    return -1;
}

// A request of 30 bytes goes to pool 6. The pool's own record counts the 32-byte element and the
// served record the 30 bytes asked for, which is what the report's fill percentage compares.
void* CMemoryPoolManager::Allocate(size_t size, const char* name, const char* file, const char* function, int line)
{
    if (size < kHistogramSize)
        ++mHistogram[size];
    const int index = PoolForSize(size);
    if (index < 0) {
        void* block = TrackedHeapAlloc(size, name, file, function, line);
        mOversize.RecordAlloc(int64_t(size));
        return block;
    }
    if (void* element = mPools[index].Allocate()) {
        mPoolData[index].served.RecordAlloc(int64_t(size));
        return element;
    }
    // Only the pool of this size class is tried: a larger one would hide
    // how short this one runs.
    void* block = TrackedHeapAlloc(size, name, file, function, line);
    mPoolData[index].spilled.RecordAlloc(int64_t(size));
    return block;
}

void CMemoryPoolManager::Free(void* block, size_t size)
{
    if (!block)
        return;
    // The pool of the size class holds the block unless it spilled; it is
    // asked first, then the others.
    const int likely = PoolForSize(size);
    // Ownership is decided by address, not by size, because a block of this size class may have
    // spilled to the heap.
    if (likely >= 0 && mPools[likely].Contains(block)) {
        mPools[likely].Free(block);
        mPoolData[likely].served.RecordFree(int64_t(size));
        return;
    }
    for (int i = 0; i < kPoolCount; ++i) {
        if (mPools[i].Contains(block)) {
            mPools[i].Free(block);
            mPoolData[i].served.RecordFree(int64_t(size));
            return;
        }
    }
    TrackedHeapFree(block, size);
    // Mirrors the choice made in Allocate, so a block leaves the same record it entered. A size
    // different from the allocated one would unbalance the live counts.
    if (likely < 0)
        mOversize.RecordFree(int64_t(size));
    else
        mPoolData[likely].spilled.RecordFree(int64_t(size));
}

// A resize never happens in place: the contents move to a newly allocated block even if both sizes
// belong to the same pool. A new size of 0 frees the block and returns null; with a null block,
// oldSize is not used.
void* CMemoryPoolManager::Reallocate(void* block, size_t oldSize, size_t newSize, const char* name, const char* file,
                                     const char* function, int line)
{
    if (!block)
        return Allocate(newSize, name, file, function, line);
    void* moved = newSize ? Allocate(newSize, name, file, function, line) : nullptr;
    // The copy comes before the free, which writes a list link over the start of a pooled block.
    // Going from 80 to 24 bytes copies 24.
    if (moved)
        std::memcpy(moved, block, std::min(oldSize, newSize));
    Free(block, oldSize);
    return moved;
}

// Counts in whole elements, not requested bytes, and leaves out spilled and oversize requests.
SMemoryStatistics CMemoryPoolManager::GetPoolTotals() const
{
    SMemoryStatistics totals;
    for (const CMemoryPool& pool : mPools)
        totals.Add(pool.GetStatistics());
    return totals;
}

// ---- the front functions --------------------------------------------------

void* PoolAlloc(size_t size, const char* name, const char* file, const char* function, int line)
{
    return CMemoryPoolManager::GetGlobalManager().Allocate(size, name, file, function, line);
}

void PoolFree(void* block, size_t size)
{
    CMemoryPoolManager::GetGlobalManager().Free(block, size);
}

// The allocation name stays here: the game's hooks take the source position only.
void* TrackedHeapAlloc(size_t size, const char*, const char* file, const char* function, int line)
{
    HeapStatistics().RecordAlloc(int64_t(size));
    return Morvek::KivraAllocTagged(size, file, function, line);
}

void TrackedHeapFree(void* block, size_t size)
{
    // A null must not reach the counters, or the live count would drop for a block that never
    // existed. Releasing a pool that was never initialised comes through here.
    if (!block)
        return;
    HeapStatistics().RecordFree(int64_t(size));
    Morvek::KivraFree(block);
}

// Blocks from here belong to HeapFree. Giving one to TrackedHeapFree would subtract it from
// statistics it was never added to.
void* HeapAllocTagged(size_t size, const char*, const char* file, const char* function, int line)
{
    return Morvek::KivraAllocTagged(size, file, function, line);
}

void HeapFree(void* block)
{
    Morvek::KivraFree(block);
}

// Takes the line before the function name, the reverse of the manager's order, so the two are
// swapped in the call.
void* LuaRealloc(void* block, size_t oldSize, size_t newSize, const char* file, int line, const char* function)
{
    return CMemoryPoolManager::GetGlobalManager().Reallocate(block, oldSize, newSize, "Lua", file, function, line);
}

void LuaFree(void* block, size_t size)
{
    CMemoryPoolManager::GetGlobalManager().Free(block, size);
}

// ---- the report -----------------------------------------------------------

void TopHistogram(const uint16_t* histogram, SMemoryReport::SHistogramEntry out[20])
{
    for (int i = 0; i < 20; ++i)
        out[i] = {0, 0};
    // Index of the smallest kept count, the one to be replaced next. All twenty start at 0, so the
    // first twenty sizes with requests fill them.
    int minimal = 0;
    for (int size = 0; size < CMemoryPoolManager::kHistogramSize; ++size) {
        // Equal counts do not replace, so on a tie with the smallest entry the size met first
        // stays. Sizes never requested do not get in.
        if (histogram[size] <= out[minimal].count)
            continue;
        out[minimal] = {uint16_t(size), histogram[size]};
        minimal = 0;
        for (int i = 1; i < 20; ++i) {
            if (out[i].count < out[minimal].count)
                minimal = i;
        }
    }
    std::stable_sort(out, out + 20, [](const SMemoryReport::SHistogramEntry& a, const SMemoryReport::SHistogramEntry& b) {
        return a.count > b.count;
    });
}

namespace {

int32_t PercentOf(int64_t part, int64_t whole, int32_t whenNone)
{
    // Multiplies in 64 bits before dividing and drops the fraction: 30 of 32 gives 3000 / 32 = 93.
    // whenNone avoids a division by zero.
    return whole ? int32_t(part * 100 / whole) : whenNone;
}

} // namespace

int32_t BuildMemoryReport(SMemoryReport& report, bool peak, int counterSet)
{
    // Pools skipped below keep an all-zero row with an empty name.
    std::memset(&report, 0, sizeof(report));
    const int bytesCounter = peak ? SMemoryStatistics::kPeakLiveBytes : SMemoryStatistics::kLiveBytes;
    const int countCounter = peak ? SMemoryStatistics::kPeakLive : SMemoryStatistics::kLive;
    const SMemoryStatistics& heap = HeapStatistics();
    report.heapBytes = heap.Get(bytesCounter, counterSet);
    report.heapCount = heap.Get(countCounter, counterSet);
    report.allocationsCount = heap.Get(SMemoryStatistics::kAllocations, counterSet);
    report.allocationsBytes = heap.Get(SMemoryStatistics::kBytesAllocated, counterSet);
    std::snprintf(report.allManagers.name, sizeof(report.allManagers.name), "All Managers");

    int32_t result = 0;
    int64_t allElements = 0, allCapacity = 0;
    // Stops after five managers, the room in the report, although the registry has six slots.
    for (CMemoryPoolManager* const* slot = CMemoryPoolManager::GetRegistry();
         slot != CMemoryPoolManager::GetRegistry() + CMemoryPoolManager::kRegistrySize && report.managerCount < 5; ++slot) {
        const CMemoryPoolManager* manager = *slot;
        if (!manager)
            continue;
        SMemoryReport::SManager& out = report.managers[report.managerCount++];
        std::snprintf(out.total.name, sizeof(out.total.name), "  %s", manager->GetName());
        // Sums kept for the manager's percentages, which are worked out from totals; averaging the
        // rows would give a small pool the weight of a large one.
        int64_t elements = 0, capacity = 0;
        for (int i = 0; i < CMemoryPoolManager::kPoolCount; ++i) {
            const CMemoryPool& pool = manager->GetPool(i);
            if (pool.GetElementCount() == 0)
                continue;
            const CMemoryPoolManager::SPoolData& data = manager->GetPoolData(i);
            SMemoryReport::SRow& row = out.pools[i];
            std::snprintf(row.name, sizeof(row.name), "    %ld: %4ldb x %4ld", long(i), long(pool.GetElementSize()),
                          long(pool.GetElementCount()));
            row.poolBytes = int32_t(pool.GetElementSize() * pool.GetElementCount());
            row.count = pool.GetStatistics().Get(countCounter, counterSet);
            row.requestedBytes = data.served.Get(bytesCounter, counterSet);
            row.usedPercent = PercentOf(int64_t(row.count) * 1, pool.GetElementCount(), 0);
            // Requested bytes against the elements that hold them: 100 bytes in 4 elements of 32
            // give 78. A pool with nothing in use shows 100, as no space is lost.
            row.fillPercent = PercentOf(row.requestedBytes, int64_t(row.count) * pool.GetElementSize(), 100);
            // Counts spilled blocks that are live, or their peak, not every miss so far.
            row.misses = data.spilled.Get(countCounter, counterSet);
            out.total.poolBytes += row.poolBytes;
            out.total.count += row.count;
            out.total.requestedBytes += row.requestedBytes;
            out.total.misses += row.misses;
            elements += pool.GetElementCount();
            capacity += int64_t(row.count) * pool.GetElementSize();
            result += row.requestedBytes + data.spilled.Get(bytesCounter, counterSet);
        }
        out.total.usedPercent = PercentOf(out.total.count, elements, 0);
        out.total.fillPercent = PercentOf(out.total.requestedBytes, capacity, 100);
        TopHistogram(manager->GetHistogram(), out.histogram);
        result += manager->GetOversizeStatistics().Get(bytesCounter, counterSet);

        report.allManagers.poolBytes += out.total.poolBytes;
        report.allManagers.count += out.total.count;
        report.allManagers.requestedBytes += out.total.requestedBytes;
        report.allManagers.misses += out.total.misses;
        allElements += elements;
        allCapacity += capacity;
    }
    report.allManagers.usedPercent = PercentOf(report.allManagers.count, allElements, 0);
    report.allManagers.fillPercent = PercentOf(report.allManagers.requestedBytes, allCapacity, 100);
    return result;
}

namespace {

// Appends to the report buffer, never past its end.
struct SReportWriter {
    char* buffer;
    size_t size;
    size_t used = 0;
    // The format string is argument 2 because the object itself counts as argument 1.
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        // used leaves out the terminator, so a full buffer has used equal to size - 1.
        if (used + 1 >= size)
            return;
        va_list args;
        va_start(args, format);
        const int written = std::vsnprintf(buffer + used, size - used, format, args);
        va_end(args);
        // vsnprintf returns the length it wanted, not what fitted, so the sum is capped. At 2000
        // of 2048 bytes, a text of 100 sets used to 2047 and later writes do nothing.
        if (written > 0)
            used = std::min(size - 1, used + size_t(written));
    }
    void Row(const SMemoryReport::SRow& row)
    {
        Write("%-20s %7ldk %8ld %5ld%% %5ld%% %6ld\n", row.name, long(row.poolBytes / 1024), long(row.count),
              long(row.usedPercent), long(row.fillPercent), long(row.misses));
    }
};

} // namespace

// The text is valid until the next call, which overwrites the same buffer. A report too long for
// it is cut off at the end, still terminated.
const char* FormatMemoryReport()
{
    static char buffer[2048];
    SMemoryReport report;
    // Asks for live values of the counters that run from process start, which Reset does not
    // touch.
    const int32_t actual = BuildMemoryReport(report, false, 1);
    const SMemoryStatistics& heap = HeapStatistics();
    const char* rule = "-----------------------------------------------------------------";
    SReportWriter out{buffer, sizeof(buffer)};
    buffer[0] = '\0';
    out.Write("\n=PRES=                   MEM          \n%s\nActual               %7ldk     \n\n"
              "=HEAP=                   MEM      HITS\n%s\nPeak                 %7ldk %8ld\n"
              "Allocations          %7ldk %8ld\nCurrent              %7ldk %8ld\n\n"
              "=POOLS=                  HEAP     HITS   USED  ALIGN   MISS\n%s\n"
              "All Managers         %7ldk %8ld %5ld%% %5ld%% %6ld\n\n",
              rule, long(actual / 1024), rule, long(report.heapBytes / 1024), long(report.heapCount),
              long(report.allocationsBytes / 1024), long(report.allocationsCount),
              long(heap.Get(SMemoryStatistics::kLiveBytes, 1) / 1024), long(heap.Get(SMemoryStatistics::kLive, 1)), rule,
              long(report.allManagers.poolBytes / 1024), long(report.allManagers.count),
              long(report.allManagers.usedPercent), long(report.allManagers.fillPercent), long(report.allManagers.misses));
    for (int m = 0; m < report.managerCount; ++m) {
        const SMemoryReport::SManager& manager = report.managers[m];
        // Leaves out managers whose pools hold no memory, such as one that was never initialised.
        if (manager.total.poolBytes <= 0)
            continue;
        out.Row(manager.total);
        for (const SMemoryReport::SRow& row : manager.pools)
            out.Row(row);
        out.Write("  Histogram: ");
        for (int i = 0; i < 20; ++i) {
            // Breaks the twenty entries into two lines of ten.
            if (i == 10)
                out.Write("\n             ");
            out.Write("%hub(%hu) ", manager.histogram[i].size, manager.histogram[i].count);
        }
        out.Write("\n");
    }
    return buffer;
}

} // namespace Kivra
