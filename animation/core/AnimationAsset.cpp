/*
 * Turns the raw bytes of an animation container into a clip block ready for sampling, and frees it
 * again. A load reads the bytes, has FindAnimBlock check them and locate the block, then patches
 * the block in place; the block stays inside the buffer that was read, and its record remembers
 * that buffer for the unload. Cooking runs the same check but passes the unpatched container on to
 * the file cache.
 */
#include "animation/core/AnimationAsset.h"

#include "animation/core/TrackSetData.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/JovSystem.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/PackBytes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace Morvek::Animation {

namespace {

constexpr size_t kOuterHeaderSize = 16;
constexpr size_t kPackHeaderSize = 32;
constexpr uint32_t kPackPadded = 1;
constexpr size_t kAllocationGranule = 128;

// Callers pass an OrderOf result as `swapped`, and −1 would count as true, so they test for a
// negative order first.
uint32_t Word(const uint8_t* p, bool swapped)
{
    const uint32_t v = LoadU32LE(p);
    return swapped ? __builtin_bswap32(v) : v;
}

// The byte order a header's first word gives: 0 little-endian, 1 swapped,
// −1 not the expected word.
int OrderOf(const uint8_t* p, uint32_t expected)
{
    // For the container tag, file bytes 58 34 4E 51 load as 0x514E3458 and give 0; bytes 51 4E 34
    // 58 load as 0x58344E51 and give 1.
    const uint32_t v = LoadU32LE(p);
    if (v == expected)
        return 0;
    return __builtin_bswap32(v) == expected ? 1 : -1;
}

// Returns false so that a check can report its reason and leave in one statement; a null `why`
// drops the text.
bool Fail(std::string* why, const char* text)
{
    if (why)
        *why = text;
    return false;
}

} // namespace

bool FindAnimBlock(const uint8_t* data, size_t size, size_t* blockOffset, size_t* blockSize, std::string* why)
{
    if (data == nullptr || size < kAnimBlockHeaderSize)
        return Fail(why, "the data is shorter than a block header");
    size_t at = 0;
    size_t end = size;  // the end of what the block header may claim
    bool exact = true;  // an unpacked container holds its block and nothing more
    int order = OrderOf(data, kAnimContainerTag);
    // An outer header names its content in word 1; a block header's word 1 is spare (0).
    if (order >= 0 && Word(data + 4, order) != 0) {
        const bool packed = OrderOf(data + 4, kAnimPackTag) >= 0;
        at = kOuterHeaderSize;
        if (packed) {
            if (size < kOuterHeaderSize + kPackHeaderSize + kAnimBlockHeaderSize)
                return Fail(why, "the data is shorter than the pack headers");
            const uint8_t* pack = data + kOuterHeaderSize;
            // The pack header's byte order is found afresh and may differ from the outer header's.
            const int packOrder = OrderOf(pack, kAnimPackTag);
            if (packOrder < 0)
                return Fail(why, "the pack header does not begin with \"pack\"");
            const uint32_t total = Word(pack + 24, packOrder);
            const size_t headers = kOuterHeaderSize + kPackHeaderSize;
            // Bytes after `total` are tolerated. The lower limit, 48 + 16 = 64, keeps the
            // subtraction below from wrapping.
            if (total > size || total < headers + kAnimBlockHeaderSize)
                return Fail(why, "the pack's total size does not match the data");
            size_t payload = total - headers;
            if (Word(pack + 12, packOrder) & kPackPadded) {
                // The last byte counts the padding beyond two fixed bytes. With total 1000 and a
                // last byte of 5, the payload shrinks from 952 to 945 and `end` becomes 993.
                const size_t padding = 2 + size_t(data[total - 1]);
                if (payload < padding + kAnimBlockHeaderSize)
                    return Fail(why, "the pack's padding is longer than its payload");
                payload -= padding;
            }
            at = headers;
            end = headers + payload;
            exact = false;
        }
        if (size - at < kAnimBlockHeaderSize)
            return Fail(why, "the data is shorter than a block header");
        // From here `order` describes the block header, whose size word is read with it.
        order = OrderOf(data + at, kAnimContainerTag);
    }
    if (order < 0)
        return Fail(why, "the data does not begin with a clip container tag");
    const uint64_t claimed = Word(data + at + 12, order);
    const uint64_t room = end - at - kAnimBlockHeaderSize;
    // A plain container of 116 bytes must claim exactly 100; a packed block may claim less than
    // the room left.
    if (exact ? claimed != room : claimed > room)
        return Fail(why, "the block size does not match the data");
    *blockOffset = at + kAnimBlockHeaderSize;
    *blockSize = size_t(claimed);
    return TrackSetData::Validate(data + *blockOffset, *blockSize, why);
}

void* PrepareAnimBlock(void* owner, size_t size, uint32_t tag, const char* assetName)
{
    size_t offset = 0, blockSize = 0;
    std::string why;
    auto* bytes = static_cast<uint8_t*>(owner);
    // The check works on const data, so a refused container goes back to the caller unchanged.
    if (!FindAnimBlock(bytes, size, &offset, &blockSize, &why)) {
        std::fprintf(stderr, "animation \"%s\" cannot be loaded: %s\n", assetName ? assetName : "(unnamed)", why.c_str());
        return nullptr;
    }
    uint8_t* block = bytes + offset;
    // The block header has been read; its bytes now hold the block's record.
    const size_t rounded = (size + kAllocationGranule - 1) / kAllocationGranule * kAllocationGranule;
    // Must follow FindAnimBlock, which reads the block size from the bytes overwritten here. The
    // recorded size is rounded up to 128-byte steps: 300 becomes 384, while 256 stays 256.
    WriteClipBlockRecord(block, ClipBlockRecord{owner, uint32_t(rounded), 0});
    TrackSetData::Relocate(block);
    AttachPackedLayouts(block);
    NoteRisingKeyFrames(block);
    if (LoadU32LE(block + 8) != tag)
        StoreU32LE(block + 8, tag);
    return block;
}

// The layouts go first, while the block is still allocated. What is freed last is the recorded
// owner, since the block itself may lie partway into that allocation.
void FreeAnimBlock(void* block)
{
    if (block == nullptr)
        return;
    FreePackedLayouts(static_cast<uint8_t*>(block));
    jov_free(ReadClipBlockRecord(block).owner);
}

namespace {

// A cooked clip: the pack's container, checked as a load checks it and
// handed to the file cache as it stands (a relocated block holds run-time
// words that mean nothing in a file), through a temporary file of its own.
void CookAnimation(AssetCatalogItem* item, uint32_t flags)
{
    void* const before = item->mData;
    uint32_t size = 0;
    void* data = AssetCatalog::ReadAssetData(item, flags | kAssetLoadFromPacks, &size);
    // Puts the item's clip pointer back whatever the read did to it, so cooking cannot disturb a
    // clip in use.
    item->mData = before;
    // If the read handed back the live clip itself, going on would free it below.
    if (data == nullptr || data == before)
        return;
    size_t offset = 0, blockSize = 0;
    std::string why;
    if (!FindAnimBlock(static_cast<const uint8_t*>(data), size, &offset, &blockSize, &why)) {
        std::fprintf(stderr, "animation \"%s\" cannot be cooked: %s\n", item->mName ? item->mName : "(unnamed)",
                     why.c_str());
        jov_free(data);
        return;
    }
    char folder[1024] = {};
    std::string path =
        std::string(jov::sys::TemporaryFolder(folder, sizeof folder) ? folder : "/tmp") + "/animcook-XXXXXX";
    // mkstemp fills in the X's in place, hence the writable path.data(), and creates the file
    // under a name not yet taken.
    const int fd = mkstemp(path.data());
    if (fd >= 0) {
        // A short or failed write skips the cache, yet the temporary file is still removed.
        const bool written = write(fd, data, size) == ssize_t(size);
        close(fd);
        if (written)
            AssetCatalog::CacheCrcFile(item, item->mName, (flags & kAssetLoadTarget3) ? 3 : 2, path.c_str(), 0, nullptr,
                                       false);
        std::remove(path.c_str());
    }
    jov_free(data);
}

} // namespace

void* LoadAnimationAsset(AssetCatalogItem* item, uint32_t flags)
{
    if (item == nullptr)
        return nullptr;
    // Cooking (flag 2) leaves the item's clip as it was.
    if (flags & kAssetLoadIfSourceNewer) {
        // Target 1 takes precedence over the other two and is cached without a file path; with
        // none of the three flags set, nothing is cooked.
        if (flags & kAssetLoadTarget1)
            AssetCatalog::CacheCrcFile(item, item->mName, 1, nullptr, 0, nullptr, false);
        else if (flags & (kAssetLoadTarget3 | kAssetLoadTarget2))
            CookAnimation(item, flags);
        return item->mData;
    }
    // A clip in use stays where its users read it.
    if (item->mData != nullptr)
        return item->mData;
    uint32_t size = 0;
    void* data = AssetCatalog::ReadAssetData(item, flags | kAssetLoadFromPacks, &size);
    if (data == nullptr)
        return nullptr;
    // The result points past the headers inside `data`, so from here on it is freed through
    // FreeAnimBlock, not jov_free.
    void* block = PrepareAnimBlock(data, size, item->mNameCrc, item->mName);
    if (block == nullptr) {
        jov_free(data);
        // Leaves no pointer to the freed bytes in the item.
        item->mData = nullptr;
    }
    return block;
}

// The last two arguments are ignored, so a forced unload acts like any other. Clearing mData makes
// a repeated unload return early.
void UnloadAnimationAsset(AssetCatalogItem* item, uint32_t, bool)
{
    if (item == nullptr || item->mAssetType != ASSET_TYPE_ANIMATION || item->mData == nullptr)
        return;
    FreeAnimBlock(item->mData);
    item->mData = nullptr;
}

} // namespace Morvek::Animation
