#pragma once
// An open hash table with coalesced chains, keyed by 32-bit values (name
// CRCs), holding small plain values. It grows by a fixed step of slots,
// keeping at least step / 2 slots free. Key 0 marks an empty slot, so a
// name whose CRC is 0 cannot be stored.

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The untyped table: slots of {next, key, value} of a given slot size.
struct HashtableCore {
    uint32_t count = 0;               // used slots
    uint32_t capacity = 0;            // slots
    unsigned char* slots = nullptr;   // null until the first insertion
};

struct HashtableSlotHeader {
    int32_t next;                     // next slot of the chain, -1 at its end, 0 when empty
    uint32_t key;                     // 0 when empty
};

void HashtableInit(HashtableCore* table, uint32_t capacity, size_t slotSize);                                       // zeroed slots; capacity 0 leaves no array
void* HashtableInsert(HashtableCore* table, uint32_t key, const void* value, uint32_t step, size_t slotSize);       // adds or overwrites; null for key 0
void* HashtableFind(const HashtableCore* table, uint32_t key, size_t slotSize);                                     // the key's slot or null
void HashtableRemove(HashtableCore* table, uint32_t key, size_t slotSize);                                          // absent keys are ignored
void HashtableClear(HashtableCore* table, size_t slotSize);                                                         // keeps capacity and array
void HashtableFree(HashtableCore* table);                                                                           // releases the array
void* HashtableFirst(const HashtableCore* table, size_t slotSize);                                                  // first used slot in index order, or null
void* HashtableNext(const HashtableCore* table, const void* slot, size_t slotSize);                                 // next used slot after slot, or null

template <class T, uint32_t N>
class Hashtable {
    static_assert(std::is_trivially_copyable_v<T>, "hashtable values are plain data");
    static_assert(alignof(T) <= 8 && sizeof(T) % 4 == 0, "values follow the 8-byte slot header");
    static_assert(N >= 2, "growth step");

public:
    struct Slot {
        int32_t next;
        uint32_t key;
        T value;
    };
    static_assert(sizeof(Slot) == 8 + sizeof(T) || alignof(T) == 8, "slot layout");

    Hashtable() = default;
    ~Hashtable() { HashtableFree(&mCore); }
    Hashtable(const Hashtable&) = delete;
    Hashtable& operator=(const Hashtable&) = delete;

    bool find(const char* name, T& out) const { return findKey(NameCrc(name), out); }  // copies the value when present
    bool find(const char* name) const { return HashtableFind(&mCore, NameCrc(name), sizeof(Slot)) != nullptr; }
    bool findKey(uint32_t key, T& out) const;
    Slot* insert(const char* name, const T& value) { return insertKey(NameCrc(name), value); }  // null for a name whose CRC is 0
    Slot* insertKey(uint32_t key, const T& value) { return static_cast<Slot*>(HashtableInsert(&mCore, key, &value, N, sizeof(Slot))); }
    T& operator[](const char* name);   // adds the name with a zero value when absent
    void remove(const char* name) { HashtableRemove(&mCore, NameCrc(name), sizeof(Slot)); }
    void removeKey(uint32_t key) { HashtableRemove(&mCore, key, sizeof(Slot)); }
    void clear() { HashtableClear(&mCore, sizeof(Slot)); }

    Slot* first() const { return static_cast<Slot*>(HashtableFirst(&mCore, sizeof(Slot))); }
    Slot* next(const Slot* slot) const { return static_cast<Slot*>(HashtableNext(&mCore, slot, sizeof(Slot))); }
    uint32_t size() const { return mCore.count; }
    uint32_t capacity() const { return mCore.capacity; }
    bool hasArray() const { return mCore.slots != nullptr; }

private:
    HashtableCore mCore;
    T mUnstorable{};  // what operator[] hands out for a name that cannot be stored
};

template <class T, uint32_t N>
bool Hashtable<T, N>::findKey(uint32_t key, T& out) const
{
    const auto* slot = static_cast<const Slot*>(HashtableFind(&mCore, key, sizeof(Slot)));
    if (!slot)
        return false;
    out = slot->value;
    return true;
}

template <class T, uint32_t N>
T& Hashtable<T, N>::operator[](const char* name)
{
    const uint32_t key = NameCrc(name);
    if (auto* slot = static_cast<Slot*>(HashtableFind(&mCore, key, sizeof(Slot))))
        return slot->value;
    if (Slot* slot = static_cast<Slot*>(HashtableInsert(&mCore, key, nullptr, N, sizeof(Slot))))
        return slot->value;
    mUnstorable = T{};
    return mUnstorable;
}
