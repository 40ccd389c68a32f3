#pragma once
// The catalog's load and unload callbacks of animation clips. The data of an
// "ASSET_TYPE_ANIMATION" asset is a container around one clip block:
//   optional outer header (16 bytes): tag "QN4X", the content's name ("pack"
//     for a packed container), two spare words;
//   with "pack": a pack header (32 bytes): "pack", word 3 flags (bit 0
//     padded), word 6 the container's total size;
//   a block header (16 bytes): the tag, two spare words, the block's size;
//   the clip block (TrackSetData).
// Header words are little-endian, or all big-endian when the tag reads
// byte-swapped; the clip block itself is always little-endian. Once loaded,
// the block header's bytes hold the block's ClipBlockRecord.

#include <cstddef>
#include <cstdint>
#include <string>

struct AssetCatalogItem;

namespace Morvek::Animation {

constexpr uint32_t kAnimContainerTag = 0x514E3458;  // "QN4X"
constexpr uint32_t kAnimPackTag = 0x7061636B;       // "pack"
constexpr size_t kAnimBlockHeaderSize = 16;

// Where the clip block of a container lies; false with the reason when a
// header, size or the block itself is damaged. Checks everything the
// sampler will read.
bool FindAnimBlock(const uint8_t* data, size_t size, size_t* blockOffset, size_t* blockSize, std::string* why);
// Finds, checks and relocates the block of a container held in `owner`
// (freed with jov_free when the clip unloads), records the owner and its
// size beside the block, gives its packed tracks their layouts
// (AttachPackedLayouts) and stores `tag` when it differs. Null, with a
// message naming the asset, when the container is refused; the owner is then
// left to the caller.
void* PrepareAnimBlock(void* owner, size_t size, uint32_t tag, const char* assetName);
// Frees a block prepared above or built at run time, and its packed
// layouts (null ignored).
void FreeAnimBlock(void* block);

void* LoadAnimationAsset(AssetCatalogItem* item, uint32_t flags);
void UnloadAnimationAsset(AssetCatalogItem* item, uint32_t zero, bool force);

} // namespace Morvek::Animation
