#pragma once
// Maps 32-bit keys to reference-counted memory blocks that the table
// allocates itself. Slots 0 .. buckets - 1 are buckets; the rest are
// overflow slots chained by 16-bit indices, free ones on a free list.

#include "JovTech/Core/LibJOV/JovMemory.h"

#include <cstddef>
#include <cstdint>

struct JovRefHashtable {
    struct Slot {
        uint32_t key;          // 0: empty bucket
        void* value;           // the block owned by the entry
        uint16_t references;
        uint16_t next;         // next overflow slot of the chain, 0 at the end
    };

    static constexpr uint32_t kMaxSlots = 65535;

    Slot* slots = nullptr;
    uint32_t bucketCount = 0;
    uint16_t totalSlots = 0;
    uint16_t usedCount = 0;
    uint16_t freeHead = 0;     // equals totalSlots when no overflow slot is free
    uint16_t category = 0;

    static void Init(JovRefHashtable* table, uint32_t minimumSlots, uint32_t buckets, jov::AllocCategory category);
    static int AddRef(JovRefHashtable* table, uint32_t key, size_t size, void** outBlock);  // 1: present (count raised); 0: new block (or null on failure)
    static void Release(JovRefHashtable* table, uint32_t key);                             // at zero frees the block and the entry
    static void Destroy(JovRefHashtable* table);                                           // frees every block and the slots

    static uint32_t BucketOf(const JovRefHashtable* table, uint32_t key);
};
