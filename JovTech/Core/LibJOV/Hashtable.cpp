#include "JovTech/Core/LibJOV/Hashtable.h"

#include "JovTech/Core/LibJOV/JovMemory.h"

namespace {

inline HashtableSlotHeader* SlotAt(const HashtableCore* t, uint32_t i, size_t slotSize)
{
    return reinterpret_cast<HashtableSlotHeader*>(t->slots + size_t(i) * slotSize);
}

inline unsigned char* ValueOf(HashtableSlotHeader* slot) { return reinterpret_cast<unsigned char*>(slot) + sizeof(HashtableSlotHeader); }

inline uint32_t IndexOf(const HashtableCore* t, const void* slot, size_t slotSize)
{
    return uint32_t((static_cast<const unsigned char*>(slot) - t->slots) / slotSize);
}

void Grow(HashtableCore* t, uint32_t step, size_t slotSize)
{
    HashtableCore old = *t;
    HashtableInit(t, old.capacity + step, slotSize);
    for (uint32_t i = 0; i < old.capacity; ++i) {
        HashtableSlotHeader* s = SlotAt(&old, i, slotSize);
        if (s->key != 0)
            HashtableInsert(t, s->key, ValueOf(s), step, slotSize);
    }
    jov_free(old.slots);
}

} // namespace

void HashtableInit(HashtableCore* t, uint32_t capacity, size_t slotSize)
{
    t->count = 0;
    t->capacity = capacity;
    t->slots = nullptr;
    if (capacity == 0)
        return;
    t->slots = static_cast<unsigned char*>(jov_alloc_heap(16, size_t(capacity) * slotSize, jov_current_heap(), "Hashtable", __FILE__, __LINE__));
    std::memset(t->slots, 0, size_t(capacity) * slotSize);
}

void* HashtableInsert(HashtableCore* t, uint32_t key, const void* value, uint32_t step, size_t slotSize)
{
    if (key == 0)
        return nullptr;
    if (!t->slots)
        HashtableInit(t, step, slotSize);
    if (step != 0 && t->count + step / 2 >= t->capacity)
        Grow(t, step, slotSize);
    if (t->count >= t->capacity)
        return nullptr;  // a table that cannot grow and is full

    const size_t valueSize = slotSize - sizeof(HashtableSlotHeader);
    uint32_t i = key % t->capacity;
    HashtableSlotHeader* slot = SlotAt(t, i, slotSize);
    if (slot->key != 0) {
        for (;;) {
            if (slot->key == key) {
                if (value)
                    std::memcpy(ValueOf(slot), value, valueSize);
                return slot;
            }
            if (slot->next < 0)
                break;
            i = uint32_t(slot->next);
            slot = SlotAt(t, i, slotSize);
        }
        // Probe forward from the tail for an empty slot and link it in.
        HashtableSlotHeader* tail = slot;
        uint32_t d = i;
        do {
            d = (d + 1) % t->capacity;
            slot = SlotAt(t, d, slotSize);
        } while (slot->key != 0);
        tail->next = int32_t(d);
    }
    slot->key = key;
    slot->next = -1;
    if (value)
        std::memcpy(ValueOf(slot), value, valueSize);
    else
        std::memset(ValueOf(slot), 0, valueSize);
    ++t->count;
    return slot;
}

void* HashtableFind(const HashtableCore* t, uint32_t key, size_t slotSize)
{
    if (!t->slots || t->count == 0 || key == 0)
        return nullptr;
    HashtableSlotHeader* slot = SlotAt(t, key % t->capacity, slotSize);
    for (;;) {
        if (slot->key == key)
            return slot;
        if (slot->key == 0 || slot->next < 0)
            return nullptr;
        slot = SlotAt(t, uint32_t(slot->next), slotSize);
    }
}

void HashtableRemove(HashtableCore* t, uint32_t key, size_t slotSize)
{
    auto* hole = static_cast<HashtableSlotHeader*>(HashtableFind(t, key, slotSize));
    if (!hole)
        return;
    const size_t valueSize = slotSize - sizeof(HashtableSlotHeader);

    // Move later members of the chain into the hole when their home slot lies
    // before the hole, so they stay reachable once the hole is emptied.
    bool moved = true;
    while (moved && hole->next >= 0) {
        moved = false;
        const int32_t t0 = hole->next;
        for (int32_t j = t0; j >= 0; j = SlotAt(t, uint32_t(j), slotSize)->next) {
            HashtableSlotHeader* candidate = SlotAt(t, uint32_t(j), slotSize);
            const int32_t home = int32_t(candidate->key % t->capacity);
            bool homeAfterHole = false;
            for (int32_t s = t0;; s = SlotAt(t, uint32_t(s), slotSize)->next) {
                if (s == home) {
                    homeAfterHole = true;
                    break;
                }
                if (s == j)
                    break;
            }
            if (homeAfterHole)
                continue;
            hole->key = candidate->key;
            std::memcpy(ValueOf(hole), ValueOf(candidate), valueSize);
            hole = candidate;
            moved = true;
            break;
        }
    }

    const int32_t holeIndex = int32_t(IndexOf(t, hole, slotSize));
    hole->key = 0;
    hole->next = 0;
    std::memset(ValueOf(hole), 0, valueSize);
    for (uint32_t i = 0; i < t->capacity; ++i) {
        HashtableSlotHeader* s = SlotAt(t, i, slotSize);
        if (s->key != 0 && s->next == holeIndex)
            s->next = -1;
    }
    --t->count;
}

void HashtableClear(HashtableCore* t, size_t slotSize)
{
    t->count = 0;
    if (t->slots)
        std::memset(t->slots, 0, size_t(t->capacity) * slotSize);
}

void HashtableFree(HashtableCore* t)
{
    jov_free(t->slots);
    t->slots = nullptr;
    t->count = 0;
    t->capacity = 0;
}

void* HashtableFirst(const HashtableCore* t, size_t slotSize)
{
    for (uint32_t i = 0; t->slots && i < t->capacity; ++i)
        if (SlotAt(t, i, slotSize)->key != 0)
            return SlotAt(t, i, slotSize);
    return nullptr;
}

void* HashtableNext(const HashtableCore* t, const void* slot, size_t slotSize)
{
    for (uint32_t i = IndexOf(t, slot, slotSize) + 1; i < t->capacity; ++i)
        if (SlotAt(t, i, slotSize)->key != 0)
            return SlotAt(t, i, slotSize);
    return nullptr;
}
