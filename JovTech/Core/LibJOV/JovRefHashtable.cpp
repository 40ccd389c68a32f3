/*
 * Maps non-zero keys to reference-counted blocks in one slot array. The first bucketCount slots
 * are the chain heads, and the slots after them are overflow, either linked into a chain or on the
 * free list. AddRef finds or makes an entry, growing the array when overflow runs out, and Release
 * undoes one AddRef and frees the block at the last. Init must come first; the table takes no lock
 * of its own.
 */
#include "JovTech/Core/LibJOV/JovRefHashtable.h"

#include <cstring>

namespace {

constexpr size_t kSlotSize = sizeof(JovRefHashtable::Slot);

// Rounds up to whole 128-byte units, so 300 bytes become 384. SlotsFor then turns the padding into
// further slots where it is large enough.
size_t ArrayBytes(uint32_t slots) { return (size_t(slots) * kSlotSize + 127) & ~size_t(127); }

uint32_t SlotsFor(size_t bytes)
{
    const size_t n = bytes / kSlotSize;
    return n > JovRefHashtable::kMaxSlots ? JovRefHashtable::kMaxSlots : uint32_t(n);
}

// Each free slot points to the next index, so the last one holds the total, and a freeHead at or
// past the total means the list is empty.
void LinkFreeRange(JovRefHashtable* t, uint32_t from, uint32_t to)
{
    for (uint32_t i = from; i < to; ++i) {
        t->slots[i] = JovRefHashtable::Slot{0, nullptr, 0, uint16_t(i + 1)};
    }
}

// Adds total / 2 overflow slots; false when the table cannot grow.
bool Grow(JovRefHashtable* t)
{
    const uint32_t oldTotal = t->totalSlots;
    uint32_t wanted = oldTotal + oldTotal / 2;
    if (wanted > JovRefHashtable::kMaxSlots)
        wanted = JovRefHashtable::kMaxSlots;
    if (wanted <= oldTotal)
        return false;
    const size_t bytes = ArrayBytes(wanted);
    auto* fresh = static_cast<JovRefHashtable::Slot*>(jov_alloc(128, bytes, t->category, "JovRefHashtable", __FILE__, __LINE__));
    if (!fresh)
        return false;
    std::memcpy(fresh, t->slots, size_t(oldTotal) * kSlotSize);
    jov_free(t->slots);
    t->slots = fresh;
    const uint32_t total = SlotsFor(bytes);
    t->totalSlots = uint16_t(total);
    LinkFreeRange(t, oldTotal, total);
    // Right only because Grow is called with an empty free list; otherwise its remaining slots
    // would be lost.
    t->freeHead = uint16_t(oldTotal);
    return true;
}

void PushFree(JovRefHashtable* t, uint32_t index)
{
    t->slots[index].key = 0;
    t->slots[index].value = nullptr;
    t->slots[index].references = 0;
    t->slots[index].next = t->freeHead;
    t->freeHead = uint16_t(index);
}

} // namespace

// Folds the key's halves together: 0x00030005 gives 3 ^ 5 = 6, which is bucket 2 of 4.
uint32_t JovRefHashtable::BucketOf(const JovRefHashtable* t, uint32_t key) { return (((key >> 16) ^ key) & 0xFFFFu) % t->bucketCount; }

void JovRefHashtable::Init(JovRefHashtable* t, uint32_t minimumSlots, uint32_t buckets, jov::AllocCategory category)
{
    if (buckets == 0)
        buckets = 1;
    if (buckets > kMaxSlots - 1)
        buckets = kMaxSlots - 1;
    uint32_t wanted = minimumSlots > buckets ? minimumSlots : buckets;
    if (wanted > kMaxSlots)
        wanted = kMaxSlots;
    const size_t bytes = ArrayBytes(wanted);
    t->category = uint16_t(category);
    t->slots = static_cast<Slot*>(jov_alloc(128, bytes, category, "JovRefHashtable", __FILE__, __LINE__));
    const uint32_t total = SlotsFor(bytes);
    t->bucketCount = buckets;
    t->totalSlots = uint16_t(total);
    // Zeroed heads are empty chains. Next 0 can mean the end because slot 0 is a head and never an
    // overflow slot.
    std::memset(t->slots, 0, size_t(buckets) * kSlotSize);
    LinkFreeRange(t, buckets, total);
    t->freeHead = uint16_t(buckets);
    t->usedCount = 0;
}

// Returns 1 when the key was already there and 0 for a new entry or a refusal; a refusal leaves
// *outBlock null.
int JovRefHashtable::AddRef(JovRefHashtable* t, uint32_t key, size_t size, void** outBlock)
{
    if (key == 0) {  // 0 marks an empty slot: such an entry could never be found or released
        *outBlock = nullptr;
        return 0;
    }
    uint32_t index = BucketOf(t, key);
    // An empty head means an empty chain, because Release moves a follower into the head it
    // vacates.
    if (t->slots[index].key != 0) {
        for (;;) {
            Slot& s = t->slots[index];
            if (s.key == key) {
                if (s.references == 0xFFFF)
                    break;  // the count would wrap; handled below as a refusal
                ++s.references;
                *outBlock = s.value;
                return 1;
            }
            if (s.next == 0)
                break;
            index = s.next;
        }
        // Tells the full count, where the loop stopped on the key itself, from the end of the
        // chain.
        if (t->slots[index].key == key) {
            *outBlock = nullptr;
            return 0;
        }
        if (t->freeHead >= t->totalSlots && !Grow(t)) {
            *outBlock = nullptr;
            return 0;
        }
        const uint32_t taken = t->freeHead;
        t->freeHead = t->slots[taken].next;
        // Goes through the index, since Grow may have moved the array and left older slot
        // references dangling.
        t->slots[index].next = uint16_t(taken);
        index = taken;
    }
    void* block = jov_alloc(128, size, t->category, "JovRefHashtable", __FILE__, __LINE__);
    t->slots[index] = Slot{key, block, 1, 0};
    ++t->usedCount;
    *outBlock = block;
    return 0;
}

void JovRefHashtable::Release(JovRefHashtable* t, uint32_t key)
{
    uint32_t index = BucketOf(t, key);
    uint32_t previous = index;
    if (t->slots[index].key == 0)
        return;
    while (t->slots[index].key != key) {
        if (t->slots[index].next == 0)
            return;
        previous = index;
        index = t->slots[index].next;
    }
    Slot& s = t->slots[index];
    if (--s.references != 0)
        return;
    jov_free(s.value);
    s.key = 0;
    s.value = nullptr;
    // A head cannot leave its place, so the follower's content is pulled forward and the
    // follower's slot is freed instead. In a chain 2, 9, 12, releasing the entry in 9 copies 12
    // into 9 and frees slot 12. The copy must precede PushFree, which overwrites the slot.
    if (s.next != 0) {
        const uint32_t follower = s.next;
        s = t->slots[follower];
        PushFree(t, follower);
    } else if (index >= t->bucketCount) {
        t->slots[previous].next = 0;
        PushFree(t, index);
    }
    --t->usedCount;
}

void JovRefHashtable::Destroy(JovRefHashtable* t)
{
    if (!t->slots)
        return;
    // Frees blocks whatever their reference count, so pointers still held by callers end here.
    for (uint32_t i = 0; i < t->totalSlots; ++i)
        if (t->slots[i].key != 0)
            jov_free(t->slots[i].value);
    jov_free(t->slots);
    t->slots = nullptr;
    t->totalSlots = t->usedCount = t->freeHead = 0;
}
