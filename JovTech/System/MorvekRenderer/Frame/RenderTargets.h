// The frame's named render targets and depth surfaces. Every target is also
// a texture asset of the catalog under its name ("[Scene]", "[DepthTex]"),
// so that materials sample a target by naming it.
#pragma once

#include "platform/d3d9/d3d9.h"

#include <cstdint>

struct AssetCatalogItem;

namespace Morvek {
struct TextureResource;
}

namespace RenderTargetManager {

// A texture of one level with render-target usage, published in the catalog.
struct RenderTarget {
    RenderTarget() = default;
    ~RenderTarget();                 // releases the texture and withdraws it from the catalog
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // The flags and the parent are accepted for the callers' sake and have
    // no effect. False when the device made no texture.
    bool Init(int width, int height, D3DFORMAT format, int flag, const char* name, RenderTarget* parent, int flagB,
              int flagC);

    Morvek::TextureResource* texture = nullptr;
    AssetCatalogItem* item = nullptr;
    uint32_t nameCrc = 0;
};

} // namespace RenderTargetManager

namespace Morvek {

// Descriptor words (sampler states) of the targets: point or linear
// filtering, no mip filter, clamped; the top bit of the old word is kept.
constexpr uint32_t kDepthTargetDescriptor = 0x20C63011;
constexpr uint32_t kColourTargetDescriptor = 0x20C63022;
constexpr uint32_t kShadowMapDescriptor = 0x60C63011;   // keeps the top three bits

} // namespace Morvek
