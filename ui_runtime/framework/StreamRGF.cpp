/*
 * Loads a buffer file into two parallel lists, descriptors and their data blocks, where the same
 * index means the same item. Loading first drops what was held, and an item joins both lists once
 * its bytes are read whole.
 */
#include "ui_runtime/framework/StreamRGF.h"

#include "ui_runtime/framework/Stream.h"

#include <cstring>

namespace Kivra {

bool CStreamRGF::Load(const char* path)
{
    Clear();
    CInputFileStream file(path);
    if (!file.IsOpen())
        return false;
    uint64_t length = 0;
    // The length is found by seeking to the end and back. If that fails it stays 0, and the first
    // item declared is refused.
    if (file.Seek(IStream::kSeekEnd, 0) == 0) {
        const int32_t end = file.Tell();
        length = end > 0 ? uint64_t(end) : 0;
    }
    file.Seek(IStream::kSeekStart, 0);
    return Load(file, length);
}

bool CStreamRGF::Load(IStream& stream, uint64_t streamLength)
{
    Clear();
    uint64_t remaining = streamLength;
    SHeader header;
    if (stream.Read(&header, sizeof(header)) != sizeof(header))
        return false;
    remaining = remaining >= sizeof(header) ? remaining - sizeof(header) : 0;
    mHeader = header;
    // Counts up again as items are stored, so after a failure it tells how many were kept, not how
    // many were declared.
    mHeader.itemCount = 0;
    if (header.magic != kMagic || header.version != kVersion)
        return false;
    for (uint32_t i = 0; i < header.itemCount; ++i) {
        SObjectDesc desc;
        if (remaining < sizeof(desc) || stream.Read(&desc, sizeof(desc)) != sizeof(desc) || desc.magic != kMagic)
            return false;
        remaining -= sizeof(desc);
        // A length the file cannot hold is refused before anything is taken for it.
        if (desc.length > remaining)
            return false;
        uint8_t* block =
            desc.length ? static_cast<uint8_t*>(PoolAlloc(desc.length, "Kivra::INT8[]", __FILE__, "Load", __LINE__)) : nullptr;
        if (desc.length && stream.Read(block, desc.length) != desc.length) {
            // The block is not in mData yet, so Clear would not find it.
            PoolFree(block, desc.length);
            return false;
        }
        remaining -= desc.length;
        mDescs.push_back(desc);
        mData.push_back(block);
        mHeader.itemCount = uint32_t(mDescs.size());
    }
    return true;
}

const uint8_t* CStreamRGF::GetItem(uint32_t id, uint32_t* value, uint32_t* length) const
{
    for (size_t i = 0; i < mDescs.size(); ++i) {
        if (mDescs[i].id != id)
            continue;
        if (value)
            *value = mDescs[i].value;
        if (length)
            *length = mDescs[i].length;
        // An item of length 0 has no block; this address tells it apart from an id that was not
        // found, which gives null.
        static const uint8_t kEmpty = 0;
        return mData[i] ? mData[i] : &kEmpty;
    }
    if (value)
        *value = 0;
    if (length)
        *length = 0;
    return nullptr;
}

void CStreamRGF::Clear()
{
    // The pool needs each block's size back, so the descriptors must outlive the blocks.
    for (size_t i = 0; i < mData.size(); ++i)
        if (mData[i])
            PoolFree(mData[i], mDescs[i].length);
    mData.clear();
    mDescs.clear();
    mHeader.itemCount = 0;
}

} // namespace Kivra
