// Morvek::RenderItemLightingData: the lights of one draw in the layout the
// pixel shaders read. Up to eight shader lights are packed component-wise,
// four lights to a register (the first register of a pair holds lights 0-3,
// the second 4-7); nine spherical-harmonics coefficients sum the image-based
// lighting, the ambient term and the summed lights; shader light 0 may be a
// projected-texture light.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"

#include <cstdint>

struct AssetCatalogItem;

namespace Morvek {

struct alignas(16) RenderItemLightingData {
    VintraMath::Vec4 bakedShadowMask[8];  // per shader light: component k 0 when the instance baked it as light k
    float spotEnabled[8];                 // stays 0
    float position[3][8];                 // x, y, z
    float colour[3][8];                   // r, g, b, times the light's weight
    float attenuation[4][8];
    float shadowMask[4][8];
    float direction[3][8];
    float invConeDelta[8];
    float cosOuter[8];
    VintraMath::Vec4 sh[9];               // spherical-harmonics coefficients
    VintraMath::Mat44 projection;         // of the projected-texture light
    float projectorOptions[4];
    int32_t projectorEnabled;             // stays 0
    AssetCatalogItem* projectorTexture;
    int32_t spotCastsShadows;             // 0 or 1
    int32_t shaderLightCount;
    int32_t projectorLightCount;          // 0 or 1

    void Clear();
};

// The one record every lit draw fills.
RenderItemLightingData& GetScratchLightingData();

// Where items sample image-based lighting: the probes of the world, served
// by the front object's image-based-lighting object unless another sampler
// is set (null sets that one back).
class ItemIblSampler {
public:
    virtual ~ItemIblSampler() = default;
    virtual bool Available() const = 0;   // probes loaded and not being updated
    // The probes' coefficients at the point, blended with the current ones: blend × current + (1 − blend) × new.
    virtual void Evaluate(const VintraMath::Vec4& point, float blend, VintraMath::Vec4 coefficients[9]) = 0;
    virtual const VintraMath::Vec4* Ambient() const = 0;   // nine ambient coefficients, or null
};
void SetItemIblSampler(ItemIblSampler* sampler);
ItemIblSampler* GetItemIblSampler();

// Switches the light selection reads: the renderer's multi-pass switch and its shadow switch.
struct ItemLightingSwitches {
    bool multiPass = false;
    bool shadows = false;
};
ItemLightingSwitches& GetItemLightingSwitches();

} // namespace Morvek
