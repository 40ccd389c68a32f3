#pragma once
// Tasks: short programs of command words that name a task program, its
// parameters, the buffers it reads and writes, and the counters it signals
// when done. Operands are pointer-width, so a command word is a control word
// (operation in bits 0-7, 24-bit argument above) and a pointer-width operand.

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cstddef>
#include <cstdint>

namespace jov::Task {

enum Op : uint32_t {
    kOpNothing = 0,
    kOpProgram = 1,       // program entry := operand
    kOpName = 3,          // program name CRC := operand
    kOpInitList = 5,      // init functions := operand (array), init count := arg
    kOpSecondList = 6,    // recorded only
    kOpParameter = 7,     // parameter[arg] := operand
    kOpLocalBuffer = 8,   // slot arg & 0xFFFF gets operand bytes of the local store, then arg >> 16 bytes of padding
    kOpInput = 9,         // slot arg: work := operand, target := operand when unset
    kOpOutput = 10,       // slot arg: work := operand when no target, target := operand, write back
    kOpCounter = 11,      // counters[count++] := operand (address of a 32-bit counter)
    kOpRun = 12,          // run, copy back, signal counters, reset
    kOpReset = 13,
    kOpEnd = 14,          // reset and stop reading the task's words
};

struct Word {
    uint32_t control;     // op | arg << 8
    uint32_t reserved;
    uintptr_t operand;
};

constexpr Word MakeWord(uint32_t op, uint32_t arg, uintptr_t operand) { return Word{(op & 0xFFu) | (arg << 8), 0, operand}; }
constexpr uint32_t OpOf(const Word& w) { return w.control & 0xFFu; }
constexpr uint32_t ArgOf(const Word& w) { return w.control >> 8; }

constexpr uint32_t kParameterCount = 4;
constexpr uint32_t kCounterCount = 9;
constexpr uint32_t kSlotCount = 32;
constexpr size_t kLocalStoreSize = 229376;  // 224 KiB

using ProgramEntry = void (*)(uintptr_t* parameters);
using InitFunction = void (*)();

struct Slot {
    unsigned char* target;
    unsigned char* work;
    uint32_t size;
    uint32_t writeBack;
};

// The private block of the thread that runs a task.
struct alignas(16) Context {
    ProgramEntry entry;
    uint32_t nameCrc;
    uint32_t counterCount;
    const InitFunction* initFunctions;
    uint32_t initCount;
    uint32_t secondArg;
    uintptr_t secondList;
    uint32_t* counters[kCounterCount];
    uintptr_t parameters[kParameterCount];
    alignas(16) unsigned char localStore[kLocalStoreSize];
    Slot slots[kSlotCount];
    size_t cursor;                 // next free byte of the local store (may run past it)
    uint32_t unplacedLocals;       // slots whose local buffer did not fit and was not replaced
    uint32_t faults;               // capacity faults met by the task being interpreted
    uint32_t usedSlots;            // bit s: slots[s] may be other than all zero
    // Contexts of a pool lie side by side and belong to different threads:
    // keeps the fields at this end off the cache line of the next one's head.
    unsigned char apart[64];
};

void ResetContext(Context* context);                       // the program name is kept; every slot cleared
void Interpret(const Word* words, uint32_t count);         // runs the words on the current context
void Interpret(Context* context, const Word* words, uint32_t count);  // the same on a context the caller holds (the current one); nothing when null
Context* CurrentContext();                                 // null on a thread that runs no task
void SetCurrentContext(Context* context);
uint32_t FaultCount();                                     // tasks refused so far for writing past a capacity

unsigned char* LoadBufferAsync(uint32_t slot, void* address);          // op 9 during a run; returns the slot's work address
void StoreBufferAsync(uint32_t slot, void* address, size_t size);      // copies size bytes from the work address unless the same
void StoreBufferAsync(uint32_t slot, void* address);                   // the slot's size
// The same on the context the caller already holds (the current one), for loops that bind many buffers.
unsigned char* LoadBufferAsync(Context* context, uint32_t slot, void* address);
void StoreBufferAsync(Context* context, uint32_t slot, void* address, size_t size);

// A pool of contexts, claimed by an atomic bit mask.
struct ContextPool {
    Context* contexts = nullptr;
    uint32_t count = 0;                // at most 32
    uint32_t busyMask = 0;

    bool Create(uint32_t count);
    void Destroy();
    Context* Acquire();                // spins until a context is free
    void Release(Context* context);
};

} // namespace jov::Task

namespace jov {

// Base of every task program class T, which provides:
//   static constexpr const char* kTaskName;  // its class name without namespace ("SortTask")
//   static void Main(uintptr_t* parameters); // the program entry
template <class T>
struct TaskProgram {
    struct Runtime {
        static uint32_t GetNameCrc()
        {
            static const uint32_t crc = NameCrc(T::kTaskName);
            return crc;
        }
    };
    static unsigned char* LoadBufferAsync(uint32_t slot, void* address) { return Task::LoadBufferAsync(slot, address); }
    static unsigned char* LoadBufferAsync(uint32_t slot, void* address, size_t) { return Task::LoadBufferAsync(slot, address); }
    static void StoreBufferAsync(uint32_t slot, void* address) { Task::StoreBufferAsync(slot, address); }
    static void StoreBufferAsync(uint32_t slot, void* address, size_t size) { Task::StoreBufferAsync(slot, address, size); }
};

} // namespace jov
