// The kit's memory over the C library's aligned allocation and C++
// thread-local storage: each thread's thread memory is its own, the pool
// memory behind them all is safe to share.
#include "hkMemory.h"

#include <cstdlib>

namespace {

void* defaultAllocate(int size, int alignment)
{
    // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 20
    // bytes at 16 give (20 + 15) / 16 * 16 = 32. A size of 0 or less counts as 1 and gives 16.
    const size_t align = static_cast<size_t>(alignment < 16 ? 16 : alignment);
    const size_t bytes = (static_cast<size_t>(size > 0 ? size : 1) + align - 1) / align * align;
    return std::aligned_alloc(align, bytes);
}

void defaultRelease(void* block)
{
    std::free(block);
}

std::atomic<hkSystemAllocateFunction> g_allocate{defaultAllocate};
std::atomic<hkSystemFreeFunction> g_release{defaultRelease};
hkMemory* g_memory = nullptr;
thread_local hkThreadMemory* t_threadMemory = nullptr;

} // namespace

// Each null argument falls back on its own, so pass both functions or neither, since the two must
// match. Set them before the first allocation: release uses the current function, whichever
// allocator made the block.
void hkSystemMemory::setAllocator(hkSystemAllocateFunction allocate, hkSystemFreeFunction release)
{
    g_allocate = allocate ? allocate : defaultAllocate;
    g_release = release ? release : defaultRelease;
}

void* hkSystemMemory::allocate(int size, int alignment)
{
    return g_allocate.load()(size, alignment);
}

void hkSystemMemory::release(void* block)
{
    if (block)
        g_release.load()(block);
}

hkMemory* hkMemory::getInstance()
{
    return g_memory;
}

void* hkPoolMemory::allocateChunk(int nbytes, int)
{
    void* p = hkSystemMemory::allocate(nbytes, 16);
    // Counted as requested, so deallocateChunk must be given the same nbytes to bring m_liveBytes
    // back.
    if (p)
        m_liveBytes += nbytes;
    return p;
}

void hkPoolMemory::deallocateChunk(void* p, int nbytes, int)
{
    if (!p)
        return;
    m_liveBytes -= nbytes;
    hkSystemMemory::release(p);
}

void hkPoolMemory::garbageCollect()
{
    // Chunks go straight back to the system allocator: nothing is held back.
}

hkResult hkPoolMemory::releaseUnusedMemory()
{
    return HK_SUCCESS;
}

hkThreadMemory::hkThreadMemory(hkMemory* mainMemory, int maxNumElemsOnFreeList)
    : m_mainMemory(mainMemory), m_maxNumElemsOnFreeList(maxNumElemsOnFreeList)
{
    if (m_mainMemory)
        m_mainMemory->addReference();
}

hkThreadMemory::~hkThreadMemory()
{
    if (m_mainMemory)
        m_mainMemory->removeReference();
}

void hkThreadMemory::setStackArea(void* buffer, int nbytes)
{
    // The buffer stays the caller's and is not freed here. No block may be outstanding at this
    // point, as stackFree recognizes blocks by the current area.
    m_stack = buffer && nbytes > 0 ? static_cast<unsigned char*>(buffer) : nullptr;
    m_stackSize = m_stack ? nbytes : 0;
    m_stackUsed = 0;
}

void* hkThreadMemory::stackAlloc(int nbytes)
{
    const int rounded = (nbytes + 15) & ~15;
    if (m_stack) {
        // The area's own start may be unaligned: align the block, not the offset.
        const auto base = reinterpret_cast<uintptr_t>(m_stack);
        // With the area at 0x1008 and nothing used, 20 bytes round to 32, at is 0x1010 and end is
        // 8 + 32 = 40; the next block then starts at 0x1030.
        const uintptr_t at = (base + static_cast<uintptr_t>(m_stackUsed) + 15) & ~uintptr_t(15);
        const int end = static_cast<int>(at - base) + rounded;
        if (rounded >= 0 && end <= m_stackSize) {
            m_stackUsed = end;
            return reinterpret_cast<void*>(at);
        }
    }
    // Reached without a stack area or when the block does not fit; m_stackUsed is left as it was.
    return allocateChunk(rounded, hkMemory::MEMORY_CLASS_STACK);
}

void hkThreadMemory::stackFree(void* p, int nbytes)
{
    if (!p)
        return;
    const auto* block = static_cast<unsigned char*>(p);
    // The address tells where the block came from. Freeing rewinds the area, so blocks must be
    // freed in reverse order; freeing an older one also gives up those above it.
    if (m_stack && block >= m_stack && block < m_stack + m_stackSize) {
        // Back to the block's start, or to empty when it was the first block
        // (only alignment padding lies before it).
        const int offset = static_cast<int>(block - m_stack);
        m_stackUsed = offset < 16 ? 0 : offset;
        return;
    }
    // Rounded as in stackAlloc, so that the byte counts balance.
    deallocateChunk(p, (nbytes + 15) & ~15, hkMemory::MEMORY_CLASS_STACK);
}

void* hkThreadMemory::allocateChunk(int nbytes, int memoryClass)
{
    return m_mainMemory ? m_mainMemory->allocateChunk(nbytes, memoryClass) : hkSystemMemory::allocate(nbytes, 16);
}

void hkThreadMemory::deallocateChunk(void* p, int nbytes, int memoryClass)
{
    if (m_mainMemory)
        m_mainMemory->deallocateChunk(p, nbytes, memoryClass);
    else
        hkSystemMemory::release(p);
}

hkThreadMemory* hkThreadMemory::getInstance()
{
    return t_threadMemory;
}

hkResult hkBaseSystem::init(hkMemory* memoryManager, hkThreadMemory* threadMemory, hkErrorReportFunction, void*)
{
    // A second init without a quit between them fails and leaves the running system untouched.
    if (g_memory || !memoryManager)
        return HK_FAILURE;
    memoryManager->addReference();
    g_memory = memoryManager;
    return threadMemory ? initThread(threadMemory) : HK_SUCCESS;
}

hkResult hkBaseSystem::initThread(hkThreadMemory* threadMemory)
{
    // Taken before the old reference is dropped, so installing the same object again does not
    // destroy it.
    if (threadMemory)
        threadMemory->addReference();
    clearThreadResources();
    t_threadMemory = threadMemory;
    return HK_SUCCESS;
}

hkResult hkBaseSystem::clearThreadResources()
{
    if (t_threadMemory)
        t_threadMemory->removeReference();
    t_threadMemory = nullptr;
    return HK_SUCCESS;
}

hkResult hkBaseSystem::quit()
{
    // This clears the calling thread's pointer; other threads must call clearThreadResources
    // themselves.
    clearThreadResources();
    if (g_memory)
        g_memory->removeReference();
    g_memory = nullptr;
    return HK_SUCCESS;
}

bool hkBaseSystem::isInitialized()
{
    return g_memory != nullptr;
}
