// Buffer files: numbered items of raw bytes (image and model data) that a
// presentation's buffer elements refer to by their "bufferindex". The whole
// file is loaded at once; items are found by a linear search in file order.
#pragma once

#include "ui_runtime/kernel/PoolAllocator.h"

#include <cstdint>

namespace Kivra {

class IStream;

struct SObjectDesc {
    uint32_t magic;
    uint32_t unused0;
    uint32_t value;    // handed back with the item
    uint32_t unused1;
    uint32_t length;   // data bytes that follow the descriptor
    uint32_t unused2;
    uint32_t id;
    uint32_t unused3;
};
static_assert(sizeof(SObjectDesc) == 32);

class CStreamRGF {
public:
    static constexpr uint32_t kMagic = 0x414E524B;   // "KRNA" in the file
    static constexpr uint32_t kVersion = 1;

    struct SHeader {
        uint32_t magic = kMagic;
        uint32_t version = kVersion;
        uint32_t word0 = 0;
        uint32_t headerSize = 32;
        uint32_t itemCount = 0;
        uint32_t reserved[3] = {};
    };
    static_assert(sizeof(SHeader) == 32);

    CStreamRGF() = default;
    ~CStreamRGF() { Clear(); }
    CStreamRGF(const CStreamRGF&) = delete;
    CStreamRGF& operator=(const CStreamRGF&) = delete;

    // False for a file that does not open, a wrong magic or version, or one
    // that ends early or declares more bytes than it holds; the items read
    // whole before the failure stay.
    bool Load(const char* path);
    bool Load(IStream& stream, uint64_t streamLength);   // little-endian numbers, read raw
    // The first item of that id in file order; null (value and length 0) when there is none.
    const uint8_t* GetItem(uint32_t id, uint32_t* value, uint32_t* length) const;
    void Clear();

    const SHeader& GetHeader() const { return mHeader; }
    uint32_t GetItemCount() const { return uint32_t(mDescs.size()); }

private:
    SHeader mHeader;
    AkVector<SObjectDesc> mDescs;
    AkVector<uint8_t*> mData;   // one block per descriptor, from the pools
};

} // namespace Kivra
