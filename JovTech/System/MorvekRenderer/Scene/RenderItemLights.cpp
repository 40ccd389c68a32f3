// Per-item light selection: the item's shader lights, packed for the pixel
// shaders, and nine spherical-harmonics coefficients that sum its
// image-based lighting, the ambient term and its summed lights.
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"

#include "JovTech/System/MorvekRenderer/Scene/IBL.h"
#include "JovTech/System/MorvekRenderer/Scene/Light.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItemLighting.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Morvek {

namespace {

// Fills one draw's lighting record: SelectLights clears it, gathers the item's shader lights,
// refreshes the item's image-based coefficients when needed, adds the ambient term and summed
// lights to a copy of them, then packs the shader-light slots. The sampler and the switches are
// process-wide state read on each selection. Coefficients persist in the item between draws, while
// ambient and summed lights go only into the record. With image-based lighting active, a summed
// light is skipped unless it carries the flag below.
constexpr uint32_t kLightSummedWithIbl = 0x40;

// The front object's image-based lighting: the probes of the loaded level,
// while they are loaded and not being rebuilt.
class FrontObjectIblSampler : public ItemIblSampler {
public:
    bool Available() const override
    {
        const IBL* ibl = GetIBL();
        return ibl->ProbesLoaded() && !ibl->suppressed;
    }
    // The caller's array is input as well as output: the probes blend against the coefficients
    // already in it, so it must be filled before the call.
    void Evaluate(const VintraMath::Vec4& point, float blend, VintraMath::Vec4 coefficients[9]) override
    {
        IBLCoefficients c;
        std::copy(coefficients, coefficients + 9, c.c);
        GetIBL()->EvaluateProbes(point, c, blend);
        std::copy(c.c, c.c + 9, coefficients);
    }
    // The probes carry no ambient term of their own.
    const VintraMath::Vec4* Ambient() const override { return nullptr; }
};

ItemIblSampler* FrontObjectSampler()
{
    static FrontObjectIblSampler sampler;
    return &sampler;
}

// Null selects the built-in sampler. The pointer is not owned, so a sampler set here must outlive
// its use.
ItemIblSampler* gSampler = nullptr;

// Adds a directional light of the given colour arriving along n to the coefficients.
void AddDirectional(VintraMath::Vec4 sh[9], const float n[3], const float colour[3])
{
    IBLCoefficients c;
    std::copy(sh, sh + 9, c.c);
    IBL::AddDirectionalLight(c, VintraMath::Vec4(n[0], n[1], n[2], 0.0f), VintraMath::Vec4(colour[0], colour[1], colour[2], 0.0f));
    std::copy(c.c, c.c + 9, sh);
}

// The baked-shadow factor applies to a light that reaches the item only
// through its baked channel.
float LightWeight(const RenderItem* item, const Light& light)
{
    const RenderItemHeader& h = *item->header;
    // The limit of 64 also keeps the shift below in range.
    if (!item->instance || (light.SectorSet() & h.SectorSet()) != 0 || h.sectorTag == 0xFF || h.sectorTag >= 64)
        return 1.0f;
    if ((light.SectorSet() >> h.sectorTag) & 1u)
        return item->instance->occlusionMask.w;   // the instance's baked-shadow factor
    return 1.0f;
}

} // namespace

void SetItemIblSampler(ItemIblSampler* sampler) { gSampler = sampler; }
ItemIblSampler* GetItemIblSampler() { return gSampler ? gSampler : FrontObjectSampler(); }

ItemLightingSwitches& GetItemLightingSwitches()
{
    static ItemLightingSwitches switches;
    return switches;
}

// Zero bytes give zero numbers and a null texture pointer, so any field SelectLights leaves
// unwritten reads as off.
void RenderItemLightingData::Clear()
{
    std::memset(static_cast<void*>(this), 0, sizeof *this);
}

// Every caller gets the same object, so its contents last only until the next fill.
RenderItemLightingData& GetScratchLightingData()
{
    static RenderItemLightingData* data = new RenderItemLightingData();
    return *data;
}

// Adds to lighting.sh, so the base coefficients must already be there. A directional light is
// scaled by weight alone; others also by distance and, for spots, by the cone.
void RenderItem::SumLight(RenderItem* item, RenderItemLightingData& lighting, const Light& light, const float centre[3],
                          float radius, float weight)
{
    float c[3] = {weight * light.data.colourOut.x, weight * light.data.colourOut.y, weight * light.data.colourOut.z};
    if (light.type == kLightDirectional) {
        const float n[3] = {-light.header.direction.x, -light.header.direction.y, -light.header.direction.z};
        AddDirectional(lighting.sh, n, c);
        return;
    }
    // Measured from the item's position (the translation row), the radius taken off the distance.
    (void)centre;
    const float* p = item->header->world.m[3];
    const float d[3] = {light.header.position.x - p[0], light.header.position.y - p[1], light.header.position.z - p[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    float n[3] = {0, 0, 0};
    // At zero or non-finite distance n stays zero, which avoids dividing by it.
    if (length > 0.0f && std::isfinite(length))
        for (int k = 0; k < 3; ++k)
            n[k] = d[k] / length;
    const float u = std::max(length - radius, 0.0f) * light.data.falloff.w;
    // A smooth fade from 1 at the item's radius to 0 at u = 1. With length 7, radius 2 and
    // falloff.w 0.1, u is 0.5 and f = 0.25 * (1 - 3) + 1 = 0.5. A NaN u fails the comparison and
    // gives 0.
    float f = u < 1.0f ? std::max(u * u * (2.0f * u - 3.0f) + 1.0f, 0.0f) : 0.0f;
    if (!std::isfinite(f))
        f = 0.0f;
    if (light.type == kLightSpot) {
        const float cosInner = light.data.cosInner, cosOuter = light.data.cosOuter;
        const float dot = n[0] * light.header.direction.x + n[1] * light.header.direction.y + n[2] * light.header.direction.z;
        const float span = cosInner - cosOuter;
        // Linear between the two cosines: inner 0.9, outer 0.7 and dot 0.8 give 0.5. Equal cosines
        // would divide by zero, so they become a hard edge.
        float cone = span != 0.0f ? (dot - cosOuter) / span : (dot >= cosOuter ? 1.0f : 0.0f);
        cone = std::clamp(std::isfinite(cone) ? cone : 0.0f, 0.0f, 1.0f);
        f *= cone;
    }
    for (float& v : c)
        v *= f;
    AddDirectional(lighting.sh, n, c);
}

void RenderItem::SelectLights(RenderItem* item, RenderItemLightingData& L, uint32_t shaderLightCount, Light* const* summedLights,
                              uint32_t summedLightCount)
{
    L.Clear();
    RenderItemHeader& h = *item->header;
    const ItemLightingSwitches& switches = GetItemLightingSwitches();
    if (shaderLightCount > kMaxShaderLights)
        shaderLightCount = 0;   // not produced by the visibility task: every slot empty

    // Shader lights, component-wise, four to a register.
    static const VintraMath::Vec4 kZero;
    // Empty slots point at one shared vector, so the packing loop needs no null test. A null light
    // leaves a hole; later lights keep their index.
    const VintraMath::Vec4* position[8];
    const VintraMath::Vec4* direction[8];
    const VintraMath::Vec4* attenuation[8];
    const VintraMath::Vec4* colour[8];
    const VintraMath::Vec4* shadowMask[8];
    float weight[8];
    for (uint32_t i = 0; i < 8; ++i) {
        const Light* light = i < shaderLightCount ? h.shaderLights[i] : nullptr;
        if (!light) {
            weight[i] = 0.0f;
            position[i] = direction[i] = attenuation[i] = colour[i] = shadowMask[i] = &kZero;
            continue;
        }
        weight[i] = LightWeight(item, *light);
        position[i] = &light->render.shaderPosition;
        direction[i] = &light->render.shaderDirection;
        attenuation[i] = &light->render.shaderAttenuation;
        colour[i] = &light->data.colourOut;
        shadowMask[i] = &light->render.shadowChannelMask;
        L.invConeDelta[i] = light->render.invConeDelta;
        L.cosOuter[i] = light->render.cosOuter;
    }

    // Image-based lighting.
    const ModelInstance* instance = item->instance;
    const ModelInstanceHeader* ih = instance ? instance->header : nullptr;
    bool iblLit = false;
    ItemIblSampler* sampler = GetItemIblSampler();
    // A point: placed with w = 1 whatever the bound's stored w.
    const VintraMath::Vec4 centre = h.WorldCentre();
    if (item->flags & kRenderItemOwnerIbl) {
        iblLit = true;
    } else if (sampler->Available() && ih && (ih->flags & kCastsIBL) == 0) {
        iblLit = true;
        const float dx = centre.x - item->iblPosition.x, dy = centre.y - item->iblPosition.y, dz = centre.z - item->iblPosition.z;
        const float moved = dx * dx + dy * dy + dz * dz;
        // The distance is squared: resampling starts beyond 0.1 units, and beyond 5 units the old
        // coefficients are dropped. A move of 0.5 gives 0.25, so 90% of the old value is kept.
        // Multi-pass resamples every time without blending.
        if (moved > 0.01f || switches.multiPass) {
            const float blend = moved <= 25.0f && !switches.multiPass ? 0.9f : 0.0f;
            // Updated only when sampling, so slow drift adds up until it crosses the threshold.
            item->iblPosition = centre;
            VintraMath::Vec4 coefficients[9];
            std::memcpy(static_cast<void*>(coefficients), item->iblCoefficients, sizeof coefficients);
            sampler->Evaluate(centre, blend, coefficients);
            SetIBLCoefficients(item, coefficients);
        }
    }
    // Overwrites L.sh, so it must precede the ambient and summed-light additions. Those go to the
    // record, not the item, and so don't pile up from draw to draw.
    std::memcpy(static_cast<void*>(L.sh), item->iblCoefficients, sizeof L.sh);
    if (instance) {
        if (const VintraMath::Vec4* ambient = sampler->Ambient())
            for (int k = 0; k < 9; ++k) {
                L.sh[k].x += ambient[k].x;
                L.sh[k].y += ambient[k].y;
                L.sh[k].z += ambient[k].z;
                L.sh[k].w += ambient[k].w;
            }
    }

    // Summed lights.
    const float e[3] = {h.halfExtents.x, h.halfExtents.y, h.halfExtents.z};
    const float s[3] = {ih ? ih->scale.x : 1.0f, ih ? ih->scale.y : 1.0f, ih ? ih->scale.z : 1.0f};
    // Half the diagonal of the scaled box: half extents 1, 2, 2 at scale 1 give 3.
    const float radius = std::sqrt(e[0] * s[0] * e[0] * s[0] + e[1] * s[1] * e[1] * s[1] + e[2] * s[2] * e[2] * s[2]);
    const float c[3] = {centre.x, centre.y, centre.z};
    for (uint32_t i = 0; i < summedLightCount && summedLights; ++i) {
        const Light* light = summedLights[i];
        if (!light || (iblLit && (light->flags & kLightSummedWithIbl) == 0))
            continue;
        SumLight(item, L, *light, c, radius, LightWeight(item, *light));
    }

    L.shaderLightCount = int32_t(shaderLightCount);
    for (VintraMath::Vec4& m : L.bakedShadowMask)
        m = VintraMath::Vec4(1, 1, 1, 1);
    for (uint32_t i = 0; i < 8; ++i) {
        const float* p = &position[i]->x;
        const float* d = &direction[i]->x;
        const float* a = &attenuation[i]->x;
        const float* sm = &shadowMask[i]->x;
        const float* col = &colour[i]->x;
        for (int k = 0; k < 3; ++k) {
            L.position[k][i] = p[k];
            L.direction[k][i] = d[k];
            // The weight reaches the shaders through the colour alone. Light 5's green lands in
            // colour[1][5], component 1 of the pair's second register.
            L.colour[k][i] = col[k] * weight[i];
        }
        for (int k = 0; k < 4; ++k) {
            L.attenuation[k][i] = a[k];
            L.shadowMask[k][i] = sm[k];
        }
    }
    h.itemFlags &= ~uint32_t(kItemLightsSelected);

    // Baked shadows: a shader light the instance baked gives a 0 in its mask.
    if (instance) {
        for (uint32_t i = 0; i < shaderLightCount; ++i) {
            const Light* light = h.shaderLights[i];
            if (!light)
                continue;
            float* mask = &L.bakedShadowMask[i].x;
            for (int k = 0; k < 3; ++k) {
                // An id of 0 marks an unused channel. If light 2 matches id 1 by either CRC,
                // bakedShadowMask[2].y becomes 0; w always stays 1.
                const uint32_t id = instance->bakedShadowLights[k];
                if (id != 0 && (id == light->nameCrc || id == light->pathCrc))
                    mask[k] = 0.0f;
            }
        }
    }

    if (switches.shadows) {
        // One flagged light among the first four slots is enough; later slots are not considered.
        for (uint32_t i = 0; i < shaderLightCount && i < 4; ++i)
            if (h.shaderLights[i] && (h.shaderLights[i]->flags & 0x4)) {
                L.spotCastsShadows = 1;
                break;
            }
    }
    // Projected texture: only shader light 0 may be one. Lights carry no
    // projector options of their own, so the options are the defaults.
    const Light* first = shaderLightCount > 0 ? h.shaderLights[0] : nullptr;
    // Both pointers must be set; otherwise the projector fields keep the zeros from Clear.
    if (first && first->projTex && first->projTex->currentTexture) {
        L.projectorLightCount = 1;
        L.projectorTexture = first->projTex->currentTexture;
        L.projection = first->projTex->textureMatrix;
        const float options[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        std::copy(options, options + 4, L.projectorOptions);
    }
}

} // namespace Morvek
