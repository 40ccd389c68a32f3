/*
 * Interprets lists of command words on a Context: the words gather an entry point, parameters,
 * buffer bindings and counters, and the run word calls the program, copies buffers back, lowers
 * the counters and clears the context for the next task. Capacity faults met while reading are
 * only noted; the run then refuses the program but still signals. Buffer calls without a context
 * argument find it through a thread-local pointer, which SetCurrentContext must have set.
 * ContextPool lends out contexts through the bits of one atomic mask and leaves that pointer to
 * its callers.
 */
#include "JovTech/Core/LibJOV/JovTask.h"

#include "JovTech/Core/LibJOV/NewArray.h"
#include "JovTech/Core/LibJOV/JovSystem.h"
#include "JovTech/Core/LibJOV/JovThreadLocal.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace jov::Task {

namespace {

constinit JovThreadLocal<Context*> gTaskContextTLS_t{nullptr};
[[maybe_unused]] const bool gTaskContextRegistered = gTaskContextTLS_t.Register();
std::atomic<uint32_t> gFaults{0};

void ClearForNextTask(Context* c);

void Fault(Context* c, const char* what, uint32_t value)
{
    // Only the first fault of a task is printed, but each one counts, and a nonzero count makes
    // Run refuse the program.
    if (c->faults++ == 0)
        std::fprintf(stderr, "task %08x: %s (%u)\n", c->nameCrc, what, value);
}

void DecrementCounter(uint32_t* counter)
{
    std::atomic_ref<uint32_t> value(*counter);
    uint32_t current = value.load();
    // A failed exchange reloads current, so the zero test is repeated on the fresh value and the
    // counter stops at 0 instead of wrapping. The release half lets a thread that acquires the
    // lowered value see what the task wrote.
    while (current > 0 && !value.compare_exchange_weak(current, current - 1, std::memory_order_acq_rel)) {
    }
}

void Run(Context* c)
{
    // A local buffer that is still in use must lie inside the local store; one
    // that an input or output replaced is never touched, whatever its size.
    if (c->unplacedLocals)
        Fault(c, "local buffers exceed the local store", c->unplacedLocals);
    if (c->faults == 0) {
        if (c->entry) {
            for (uint32_t i = 0; i < c->initCount; ++i)
                if (c->initFunctions[i])
                    c->initFunctions[i]();
            c->entry(c->parameters);
        }
        // Clearing the lowest set bit each round visits just the used slots: 0b10100 gives slot 2,
        // then slot 4.
        for (uint32_t used = c->usedSlots; used; used &= used - 1) {
            const Slot& slot = c->slots[__builtin_ctz(used)];
            // Equal addresses mean the program already worked in place. The length is the one set
            // by kOpLocalBuffer, the only word that sets a size; a slot without it has size 0 and
            // copies nothing.
            if (slot.writeBack && slot.target != slot.work && slot.target && slot.work)
                std::memmove(slot.target, slot.work, slot.size);
        }
    } else {
        gFaults.fetch_add(1);
    }
    // Counters are signalled even for a refused task, so nobody waits forever.
    for (uint32_t i = 0; i < c->counterCount; ++i)
        DecrementCounter(c->counters[i]);
    ClearForNextTask(c);
}

} // namespace

namespace {

// As ResetContext, clearing only the slots that the last task touched: the
// others are still all zero.
void ClearForNextTask(Context* c)
{
    for (uint32_t used = c->usedSlots; used; used &= used - 1)
        c->slots[__builtin_ctz(used)] = Slot{};
    c->usedSlots = 0;
    c->entry = nullptr;
    c->counterCount = 0;
    c->initFunctions = nullptr;
    c->initCount = 0;
    c->secondList = 0;
    c->secondArg = 0;
    std::memset(c->parameters, 0, sizeof(c->parameters));
    c->cursor = 0;
    c->unplacedLocals = 0;
    c->faults = 0;
}

} // namespace

void ResetContext(Context* c)
{
    c->usedSlots = ~0u;  // whatever the slots hold
    ClearForNextTask(c);
}

Context* CurrentContext() { return gTaskContextTLS_t.Get(); }
void SetCurrentContext(Context* context) { gTaskContextTLS_t.Get() = context; }
uint32_t FaultCount() { return gFaults.load(); }

void Interpret(const Word* words, uint32_t count) { Interpret(gTaskContextTLS_t.Get(), words, count); }

void Interpret(Context* c, const Word* words, uint32_t count)
{
    if (!c)
        return;
    // Drops bindings left behind by an earlier list that ended without a run, reset or end word.
    ClearForNextTask(c);
    for (uint32_t i = 0; i < count; ++i) {
        const Word w = words[i];
        const uint32_t arg = ArgOf(w);
        switch (OpOf(w)) {
        case kOpProgram:
            c->entry = reinterpret_cast<ProgramEntry>(w.operand);
            break;
        case kOpName:
            c->nameCrc = uint32_t(w.operand);
            break;
        case kOpInitList:
            c->initFunctions = reinterpret_cast<const InitFunction*>(w.operand);
            c->initCount = arg;
            break;
        case kOpSecondList:
            c->secondList = w.operand;
            c->secondArg = arg;
            break;
        case kOpParameter:
            if (arg < kParameterCount)
                c->parameters[arg] = w.operand;
            else
                Fault(c, "parameter index out of range", arg);
            break;
        case kOpLocalBuffer: {
            // The argument packs two numbers: 0x100003 means slot 3 followed by 16 bytes of
            // padding.
            const uint32_t s = arg & 0xFFFFu;
            if (s >= kSlotCount) {
                Fault(c, "buffer slot out of range", s);
                break;
            }
            // Rounding up to 16 keeps the next buffer aligned when the padding is a multiple of 16
            // too. A request for 20 bytes takes 32 of the store, while slot.size stays 20, so
            // later copies move only the bytes asked for.
            const size_t size = (size_t(w.operand) + 15) & ~size_t(15);
            c->usedSlots |= 1u << s;
            Slot& slot = c->slots[s];
            slot.target = nullptr;
            slot.size = uint32_t(w.operand);
            // The cursor may already be past the end, so it is tested first; otherwise the
            // subtraction would wrap and seem to leave room. At cursor 229360 only 16 bytes
            // remain, and a 32-byte buffer is left unplaced.
            if (c->cursor <= kLocalStoreSize && size <= kLocalStoreSize - c->cursor) {
                slot.work = c->localStore + c->cursor;
                c->unplacedLocals &= ~(1u << s);
            } else {
                slot.work = nullptr;
                c->unplacedLocals |= 1u << s;
            }
            // A buffer that did not fit still advances the cursor, so later ones are laid out as
            // if it had been placed.
            c->cursor += size + (arg >> 16);
            break;
        }
        case kOpInput:
            if (arg >= kSlotCount) {
                Fault(c, "buffer slot out of range", arg);
                break;
            }
            c->usedSlots |= 1u << arg;
            c->slots[arg].work = reinterpret_cast<unsigned char*>(w.operand);
            c->unplacedLocals &= ~(1u << arg);
            if (!c->slots[arg].target)
                c->slots[arg].target = reinterpret_cast<unsigned char*>(w.operand);
            break;
        case kOpOutput:
            if (arg >= kSlotCount) {
                Fault(c, "buffer slot out of range", arg);
                break;
            }
            c->usedSlots |= 1u << arg;
            // After an input at A, an output at B keeps A as the work address, and Run copies A to
            // B. With no target yet, the program works directly in B and nothing needs copying.
            // The input word must therefore come before the output word.
            if (!c->slots[arg].target) {
                c->slots[arg].work = reinterpret_cast<unsigned char*>(w.operand);
                c->unplacedLocals &= ~(1u << arg);
            }
            c->slots[arg].target = reinterpret_cast<unsigned char*>(w.operand);
            c->slots[arg].writeBack = 1;
            break;
        case kOpCounter:
            if (c->counterCount < kCounterCount)
                c->counters[c->counterCount++] = reinterpret_cast<uint32_t*>(w.operand);
            else
                Fault(c, "more than 9 counters", c->counterCount + 1);
            break;
        case kOpRun:
            Run(c);
            break;
        case kOpReset:
            ClearForNextTask(c);
            break;
        case kOpEnd:
            ClearForNextTask(c);
            // The words after this one are not read, and bindings not yet run are discarded.
            return;
        default:
            break;  // 0, 2, 4 and unknown operations do nothing
        }
    }
}

unsigned char* LoadBufferAsync(uint32_t slot, void* address)
{
    return LoadBufferAsync(gTaskContextTLS_t.Get(), slot, address);
}

unsigned char* LoadBufferAsync(Context* c, uint32_t slot, void* address)
{
    // Without a context, or with a slot out of range, the caller gets its own address back and
    // works on that memory directly.
    if (!c || slot >= kSlotCount)
        return static_cast<unsigned char*>(address);
    // Marking the slot lets the clearing after the run find it; an unmarked slot would carry its
    // addresses into the next task.
    c->usedSlots |= 1u << slot;
    c->slots[slot].work = static_cast<unsigned char*>(address);
    if (!c->slots[slot].target)
        c->slots[slot].target = static_cast<unsigned char*>(address);
    return c->slots[slot].work;
}

void StoreBufferAsync(uint32_t slot, void* address, size_t size)
{
    StoreBufferAsync(gTaskContextTLS_t.Get(), slot, address, size);
}

void StoreBufferAsync(Context* c, uint32_t slot, void* address, size_t size)
{
    if (!c || slot >= kSlotCount || !address)
        return;
    const unsigned char* work = c->slots[slot].work;
    // The copy is complete on return, despite the name, and does not depend on the slot's
    // writeBack flag. memmove allows the two ranges to overlap.
    if (work && work != address)
        std::memmove(address, work, size);
}

void StoreBufferAsync(uint32_t slot, void* address)
{
    Context* c = gTaskContextTLS_t.Get();
    if (c && slot < kSlotCount)
        StoreBufferAsync(slot, address, c->slots[slot].size);
}

bool ContextPool::Create(uint32_t n)
{
    // busyMask has one bit for each context, hence the limit of 32.
    if (n == 0 || n > 32)
        return false;
    contexts = NewArray<Context>(n, 16, __FILE__, __LINE__);
    count = n;
    busyMask = 0;
    for (uint32_t i = 0; i < n; ++i) {
        contexts[i].nameCrc = 0;
        ResetContext(&contexts[i]);
    }
    return true;
}

// No thread may hold or wait for a context here: busyMask is not consulted, and Acquire divides by
// count, which becomes 0.
void ContextPool::Destroy()
{
    DeleteArray(contexts);
    contexts = nullptr;
    count = 0;
}

Context* ContextPool::Acquire()
{
    std::atomic_ref<uint32_t> mask(busyMask);
    // Starts at context 0 and goes round, yielding when the last one is found busy. A failed
    // exchange, whether lost to another thread or spurious, moves on to the next context and does
    // not retry the same one.
    for (uint32_t i = 0;; i = (i + 1) % count) {
        uint32_t current = mask.load();
        if (current & (1u << i)) {
            if (i + 1 == count)
                jov::sys::Yield();
            continue;
        }
        if (mask.compare_exchange_weak(current, current | (1u << i), std::memory_order_acquire))
            return &contexts[i];
    }
}

void ContextPool::Release(Context* context)
{
    // The index comes from the distance to the array's start, so the context must belong to this
    // pool. The release order pairs with the acquire in Acquire, so the next owner sees this
    // owner's writes.
    const uint32_t bit = 1u << uint32_t(context - contexts);
    std::atomic_ref<uint32_t>(busyMask).fetch_and(~bit, std::memory_order_release);
}

} // namespace jov::Task
