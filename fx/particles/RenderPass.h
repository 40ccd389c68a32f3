// How one bucket of an effect is drawn: the sprite alignment with its
// normal, axis and centre, the material, sprites or one model instance per
// particle slot, and the ribbon settings. The import fills a pass once; the
// submission reads it every frame. The pass owns its model instances and
// holds its material, model and ribbon material; the bucket is borrowed.
#pragma once

#include "fx/particles/EffectAlloc.h"

#include "JovTech/Core/LibJOV/math/V4.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <vector>

struct AssetCatalogItem;

namespace Morvek {
class ModelInstance;
}

namespace Morvek::fx {

class Bucket;

// BucketSpriteAlignment values.
enum BucketSpriteAlignment : int32_t {
    kAlignInvisible = 0,
    kAlignVelocity = 1,
    kAlignCamera = 2,
    kAlignNormal = 3,
    kAlignAxis = 4,
    kAlignCenter = 5,
    kAlignVelocityNormal = 6,
    kAlignAxisFast = 7,
};

class RenderPass {
public:
    MORVEK_FX_ALIGNED_NEW
    static constexpr uint16_t kShownMark = 0x20;   // header flag: the particle layer shows the instance

    RenderPass() = default;
    ~RenderPass();   // instances queued for removal, the model and material let go
    RenderPass(const RenderPass&) = delete;
    RenderPass& operator=(const RenderPass&) = delete;

    // The model asset of that name (no fallback), then CreateModelInstances;
    // nothing for a null or empty name.
    void LoadModelInstances(const char* modelName, int count);
    // One hidden instance per particle slot, each with its own "User_Color"
    // when the material has one. A null item does nothing; a model that
    // cannot be locked, as many instances as there are free render items or
    // more, or an instance that cannot be made turn the pass invisible.
    void CreateModelInstances(AssetCatalogItem* item, int count);
    // Every instance hidden and its shown mark cleared, whatever it was.
    void HideAllModelInstances();
    void HideInstances() { HideAllModelInstances(); }
    bool IsModelPass() const { return model != nullptr; }

    VintraMath::V4 spriteNormal{0.0f, 0.0f, 0.0f, 0.0f};
    VintraMath::V4 spriteAxis{0.0f, 0.0f, 0.0f, 0.0f};
    VintraMath::V4 spriteCenter{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t alignment = kAlignInvisible;
    bool ignoreParentXform = true;
    bool needsSpriteNormal = false;
    bool volumeFlipbook = false;
    Bucket* bucket = nullptr;
    AssetCatalogItem* material = nullptr;
    AssetCatalogItem* model = nullptr;   // locked while the pass holds it
    std::vector<Morvek::ModelInstance*> modelInstances;
    std::vector<VintraMath::Vec4*> instanceColors;
    float ribbonTaper = 1.0f;
    float ribbonWidth = 0.5f;
    AssetCatalogItem* ribbonMaterial = nullptr;
};

} // namespace Morvek::fx
