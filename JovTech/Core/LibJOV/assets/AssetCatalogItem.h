#pragma once
// One asset known to the catalog: its keys, its data and its lock count.
// Items live for the run (or until their pack closes) and are never copied.

#include <atomic>
#include <cstddef>
#include <cstdint>

// Item flags; bits not listed are free for the per-type callbacks.
enum AssetItemFlags : uint32_t {
    kAssetItemLookedUp = 0x1,
    kAssetItemHasHadData = 0x2,
    kAssetItemShortKeyTaken = 0x4,
    kAssetItemFailureAsset = 0x10,         // stands for a missing asset, carries its type's failure asset
    kAssetItemCacheCompressed = 0x40,
    kAssetItemInOpenPack = 0x100,
    kAssetItemLoading = 0x200,
    kAssetItemReload = 0x800,
    kAssetItemResident = 0x2000,
    kAssetItemPackBound8000 = 0x8000,      // cleared when a pack binds the item
    kAssetItemUsedForList = 0x80000,       // listed by the used-asset list
    kAssetItemAlwaysPreload = 0x100000,
    kAssetItemSandboxReloaded = 0x200000,
    kAssetItemCallback1000000 = 0x1000000, // cleared by loads and unloads
    kAssetItemLockedAfterLoad = 0x4000000,
    kAssetItemSpeculative = 0x8000000,
    kAssetItemNoSpeculative = 0x10000000,
    kAssetItemReadHeadOnly = 0x20000000,   // read at most the first 0x8000 bytes
};

constexpr uint32_t kAssetHeadReadSize = 0x8000;

struct AssetCatalogItem {
    void* mData = nullptr;           // null when not loaded
    uint32_t mNameCrc = 0;           // NameCrc of the normalised path: the main key
    uint32_t mBaseNameCrc = 0;       // of the part after the last separator
    uint32_t mFolderCrc = 0;         // of the part before it (the whole path without one)
    uint32_t mAssetType = 0;
    std::atomic<int32_t> mLockCount{0};
    uint32_t mFlags = 0;
    const char* mName = nullptr;     // the normalised path, owned or borrowed
    // Byte size of the raw data last read. Packs store 24 bits; in memory
    // the full size is kept so that large in-memory assets stay exact.
    uint32_t mSize = 0;
    uint16_t mBaseNameOffset = 0;    // offset of the base name inside mName
    bool mOwnsName = false;          // mName is our own copy
    bool mOwnsStorage = false;       // allocated alone (not inside a pack's item block)
    uint32_t mGroupMask = 0;         // one bit per loading group
    int32_t mPackId = 0;             // 0 none, 1 global pack, 2 level pack, else an extra pack's id
    uint32_t mReserved = 0;

    static void* operator new(size_t size);  // 16-byte aligned, on the thread's current heap
    static void operator delete(void* p);
    static void* operator new(size_t, void* where) { return where; }
    static void operator delete(void*, void*) {}

    // Frees an owned name and clears the base-name offset.
    static void FreeName(AssetCatalogItem* item);
    const char* BaseName() const { return mName == nullptr ? nullptr : mName + mBaseNameOffset; }
    bool HasFlag(uint32_t flag) const { return (mFlags & flag) != 0; }
};
