// The physics kit's memory: the system allocation hooks, the process-wide
// pool memory, each thread's thread memory with its LIFO stack area, and the
// base system that sets the kit up for a process and for each thread.
#pragma once

#include "hkBase.h"

using hkSystemAllocateFunction = void* (*)(int size, int alignment);
using hkSystemFreeFunction = void (*)(void* block);

// Where the kit's own memory comes from: aligned malloc unless replaced.
class hkSystemMemory {
public:
    static void setAllocator(hkSystemAllocateFunction allocate, hkSystemFreeFunction release);  // null: back to the default
    static void* allocate(int size, int alignment);
    static void release(void* block);
};

// Process-wide memory the kit allocates from; safe to use from any thread.
class hkMemory : public hkReferencedObject {
public:
    enum MemoryClass : int { MEMORY_CLASS_DEFAULT = 0, MEMORY_CLASS_STACK = 1 };

    virtual void* allocateChunk(int nbytes, int memoryClass) = 0;  // 16-byte aligned
    virtual void deallocateChunk(void* p, int nbytes, int memoryClass) = 0;
    virtual void garbageCollect() {}
    virtual hkResult releaseUnusedMemory() { return HK_SUCCESS; }

    static hkMemory* getInstance();  // the base system's memory, null before hkBaseSystem::init
};

// Memory over the system allocator that counts what is live.
class hkPoolMemory : public hkMemory {
public:
    void* allocateChunk(int nbytes, int memoryClass) override;
    void deallocateChunk(void* p, int nbytes, int memoryClass) override;
    void garbageCollect() override;
    hkResult releaseUnusedMemory() override;
    long getLiveBytes() const { return m_liveBytes.load(); }

private:
    std::atomic<long> m_liveBytes{0};
};

// One thread's memory: chunks from the main memory, and a stack area that
// hands out blocks last-in first-out (a block that does not fit comes from
// the main memory instead and goes back there).
class hkThreadMemory : public hkReferencedObject {
public:
    explicit hkThreadMemory(hkMemory* mainMemory, int maxNumElemsOnFreeList = 16);
    ~hkThreadMemory() override;
    hkThreadMemory(const hkThreadMemory&) = delete;
    hkThreadMemory& operator=(const hkThreadMemory&) = delete;

    void setStackArea(void* buffer, int nbytes);  // null or 0: no stack area
    void* stackAlloc(int nbytes);                  // 16-byte aligned
    void stackFree(void* p, int nbytes);           // the most recent block first
    int getStackSize() const { return m_stackSize; }
    int getStackUsed() const { return m_stackUsed; }

    void* allocateChunk(int nbytes, int memoryClass);
    void deallocateChunk(void* p, int nbytes, int memoryClass);
    hkMemory* getMainMemory() const { return m_mainMemory; }

    static hkThreadMemory* getInstance();  // the calling thread's, null when it has none

private:
    hkMemory* m_mainMemory;
    unsigned char* m_stack = nullptr;
    int m_stackSize = 0;
    int m_stackUsed = 0;
    int m_maxNumElemsOnFreeList;
};

using hkErrorReportFunction = void (*)(const char* text, void* context);

class hkBaseSystem {
public:
    // Sets the process up: the memory every thread allocates from, and the
    // calling thread's thread memory. Each holds a reference until quit.
    static hkResult init(hkMemory* memoryManager, hkThreadMemory* threadMemory, hkErrorReportFunction errorReport,
                         void* errorReportObject = nullptr);
    static hkResult initThread(hkThreadMemory* threadMemory);  // gives the calling thread its thread memory
    static hkResult clearThreadResources();                    // takes the calling thread's thread memory away
    static hkResult quit();
    static bool isInitialized();
};
