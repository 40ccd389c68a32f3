/*
 * Turns light descriptions into renderer lights and keeps their derived values current. A
 * LightDesc is filled from defaults or a LightDef; Light::ApplyDesc copies it into a light and
 * builds the projected texture and effects, while the Update methods and SetMatrix work out
 * colour, cone, position and texture matrix. Light::Init must come first, because ApplyDesc
 * deletes the old projTex and effects. A light owns these two objects and lends the pointers to
 * its twin, so Destroy frees them once.
 */
#include "JovTech/System/MorvekRenderer/Scene/Light.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/MorvekRenderer/Scene/CameraMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Morvek {

namespace {

void FreeTwinAtOnce(Light* twin) { jov_free(twin); }
void (*gReleaseTwin)(Light*) = &FreeTwinAtOnce;

using VintraMath::kPi;
constexpr size_t kClearedHead = 144;  // position, direction, range, flags, mask, sector words, renderer area

} // namespace

static_assert(offsetof(Light, data) == kClearedHead, "the cleared head of a light ends where its data begins");

void* LightEffectsData::operator new(size_t size)
{
    return jov_alloc(16, size, 0, "LightEffectsData", __FILE__, __LINE__);
}

void LightEffectsData::operator delete(void* p) { jov_free(p); }

void* Light::ProjTex::operator new(size_t size)
{
    return jov_alloc(16, size, jov::kCategoryCurrentHeapA, "ProjTex", __FILE__, __LINE__);
}

void Light::ProjTex::operator delete(void* p) { jov_free(p); }

Light::ProjTex::ProjTex(AssetCatalogItem* texture) : asset(texture), currentTexture(texture), locked(false)
{
    secondMatrix = textureMatrix;
    if (asset != nullptr)
        locked = AssetCatalog::LockAssetInternal(asset, true) != nullptr;
}

Light::ProjTex::~ProjTex()
{
    // The lock taken at construction would otherwise keep the texture loaded for the rest of the run.
    if (locked)
        AssetCatalog::UnlockAsset(asset);
}

// For a new or destroyed light: effects and projTex are set to null without being freed, so
// calling it on a live light would leak them.
void Light::Init(uint32_t lightType)
{
    std::memset(static_cast<void*>(this), 0, kClearedHead);
    twin = nullptr;
    type = lightType;
    nameCrc = 0;
    pathCrc = 0;
    mask[0] = 1;
    mask[1] = 0;
    LightData& d = data;
    d = LightData{};
    d.intensity = 1.0f;
    d.innerRadius = 0.0f;
    range = 1.0f;
    d.params[0] = 1.0f;
    d.params[1] = 1.0f;
    d.params[2] = 70.0f;
    d.baseDirection = VintraMath::Vec4(0, 1, 0, 0);
    effects = nullptr;
    projTex = nullptr;
    flags = kLightChanged;
}

// Both bits are cleared first, so a change of type leaves nothing behind: a directional light ends
// with neither, a spot light with both, other types with kLightHasRange alone.
void Light::ApplyType()
{
    flags &= ~(kLightHasRange | kLightIsSpot);
    if (type != kLightDirectional)
        flags |= kLightHasRange;
    if (type == kLightSpot)
        flags |= kLightIsSpot;
    flags |= kLightChanged;
}

void Light::UpdateColor()
{
    LightData& d = data;
    for (int i = 0; i < 4; ++i)
        d.colourOut[i] = d.intensity * d.colour[i];
    flags |= kLightChanged;
}

void Light::UpdateSpotCone()
{
    LightData& d = data;
    // Capping start at range − 0.01 keeps the divisor off zero when the inner radius meets or
    // passes the range. Range 10 and inner radius 2.5 give 1 / 7.5 ≈ 0.133; inner radius 12 gives
    // start 9.99 and 1 / 0.01 = 100.
    const float start = std::min(range - 0.01f, d.innerRadius);
    d.falloff = VintraMath::Vec4(-3.0f, 2.0f, start, 1.0f / (range - start));
    // The cones are full angles in degrees, and π / 360 turns them into half angles in radians: an
    // outer cone of 60 gives cos 30° ≈ 0.866.
    d.cosInner = std::cos(d.innerCone * kPi / 360.0f);
    d.cosOuter = std::cos(d.outerCone * kPi / 360.0f);
    header.direction.w = d.outerCone;
    flags |= kLightChanged;
}

void Light::SetMatrix(const VintraMath::Mat44& m)
{
    LightHeader& h = header;
    h.position = VintraMath::Vec4(m.m[3][0], m.m[3][1], m.m[3][2], m.m[3][3]);
    h.direction = VintraMath::Vec4(-m.m[2][0], -m.m[2][1], -m.m[2][2], -m.m[2][3]);
    data.basePosition = h.position;
    data.baseDirection = h.direction;
    UpdateProjTexMatrix(m);
    // The order matters: UpdateProjTexMatrix reads the new header.position, and baseDirection is
    // copied before w is replaced with the outer cone, which UpdateSpotCone also stores there.
    h.direction.w = data.outerCone;
    flags |= kLightChanged;
}

void Light::UpdateProjTexMatrix(const VintraMath::Mat44& m)
{
    flags |= kLightChanged;
    if (projTex == nullptr)
        return;
    VintraMath::Mat44 placed = m;
    placed.m[3][0] = header.position.x;
    placed.m[3][1] = header.position.y;
    placed.m[3][2] = header.position.z;
    VintraMath::Mat44 worldToLight;
    if (!VintraMath::Mat44Invert(worldToLight, placed))
        return;  // a degenerate placement keeps the last matrix
    VintraMath::Mat44 projection;
    // A failure here keeps the last matrix too. UpdateSpotCone does not rebuild it, so a changed
    // outer cone reaches the texture only through another call.
    if (!BuildPerspectiveFrustum(&projection, 1.0f, 10000.0f, 0.0f, data.outerCone * 0.017453292f, 1.0f, false))
        return;
    // Maps clip space to texture space with y flipped: after the divide, (−1, 1) becomes (0, 0)
    // and (1, −1) becomes (1, 1).
    const VintraMath::Mat44 bias(VintraMath::V4(0.5f, 0.0f, 0.0f, 0.0f), VintraMath::V4(0.0f, -0.5f, 0.0f, 0.0f),
                                 VintraMath::V4(0.0f, 0.0f, 1.0f, 0.0f), VintraMath::V4(0.5f, 0.5f, 0.0f, 1.0f));
    VintraMath::Mat44 t;
    VintraMath::Mat44Mul(t, worldToLight, projection);
    VintraMath::Mat44Mul(projTex->textureMatrix, t, bias);
}

void Light::Destroy()
{
    if (effects != nullptr) {
        delete effects;
        effects = nullptr;
        if (twin != nullptr)
            twin->effects = nullptr;
    }
    if (projTex != nullptr) {
        delete projTex;
        projTex = nullptr;
        if (twin != nullptr)
            twin->projTex = nullptr;
    }
    // The shared pointers are cleared first, so a release hook that holds on to the twin finds
    // none dangling. A light that is its own twin is skipped, or it would free itself.
    if (twin != nullptr && twin != this) {
        gReleaseTwin(twin);
        twin = nullptr;
    }
}

void SetLightTwinRelease(void (*release)(Light* twin)) { gReleaseTwin = release ? release : &FreeTwinAtOnce; }

} // namespace Morvek

namespace Morvek {

namespace {

constexpr size_t kLightPathSize = 2048;

// Which effect-block word fills each word of an effects record's working state.
constexpr int kEffectWordSource[30] = {4,  5,  6,  7,  -1, 8,  9,  11, 12, 13, 14, 15, 16, 17, 18,
                                       19, 22, 24, 23, 25, 26, 27, 30, 31, 32, 33, 34, 35, 36, 37};

uint32_t LowBits(uint32_t word, uint32_t mask) { return (word & 0xFF) & mask; }

} // namespace

void LightDesc::Init()
{
    matrix = VintraMath::Mat44();
    colour = VintraMath::Vec4(1, 1, 1, 1);
    secondColour = VintraMath::Vec4(0, 0, 0, 0);
    name = nullptr;
    owner = nullptr;
    identifier = -1;
    mode = 1;
    mask[0] = 1;
    mask[1] = 0;
    intensity = 1.0f;
    innerRadius = 2.5f;
    outerRadius = 10.0f;
    innerCone = 30.0f;
    outerCone = 60.0f;
    params[0] = 1.0f;
    params[1] = 1.0f;
    params[2] = 70.0f;
    const uint8_t initialOptions[8] = {1, 1, 0, 0, 0, 0, 1, 0};
    std::memcpy(options, initialOptions, sizeof options);
    projectedTexture = nullptr;
    effectBlock = nullptr;
}

void LightDesc::InitAt(const VintraMath::Vec4& position)
{
    Init();
    matrix.m[3][0] = position.x;
    matrix.m[3][1] = position.y;
    matrix.m[3][2] = position.z;
    matrix.m[3][3] = 1.0f;
}

// Init runs first, so what the definition does not supply, such as options[3], keeps its default.
// name, owner and effectBlock are stored as pointers: the strings and def must live until
// ApplyDesc has read them.
void LightDesc::InitFromDef(const LightDef& def, const char* lightName, const char* lightOwner,
                            const VintraMath::Vec4& position, const VintraMath::Quat& orientation, uint32_t maskLow,
                            uint32_t maskHigh)
{
    Init();
    VintraMath::QuatToMat44_UA(matrix, &orientation.x);
    matrix.m[3][0] = position.x;
    matrix.m[3][1] = position.y;
    matrix.m[3][2] = position.z;
    matrix.m[3][3] = 1.0f;
    name = lightName;
    owner = lightOwner;
    mask[0] = maskLow;
    mask[1] = maskHigh;
    colour = VintraMath::Vec4(def.mDiffuse.x, def.mDiffuse.y, def.mDiffuse.z, 1.0f);
    secondColour = VintraMath::Vec4(def.mAmbientFalloff.x, def.mAmbientFalloff.y, def.mAmbientFalloff.z, 0.0f);
    mode = def.mLightBehavior;
    intensity = def.mIntensity;
    innerRadius = def.mInnerRadius;
    outerRadius = def.mOuterRadius;
    innerCone = def.mInnerConeAngle;
    outerCone = def.mOuterConeAngle;
    params[0] = def.mConeScale;
    params[1] = def.mLightOptions.mShadowAlpha;
    params[2] = def.mShadowZFar;
    const LightOptionsDef& o = def.mLightOptions;
    options[0] = def.mbIsCurrentlyVisible != 0;
    options[1] = o.mIsDynamic != 0;
    options[2] = o.mCastShadows != 0;
    options[4] = o.mShadowOnly != 0;
    options[5] = o.mApproximated != 0;
    options[6] = o.mAffectsObjectsWithIBL != 0;
    options[7] = o.mCastsIBL != 0;
    projectedTexture = def.mProjTexture != 0 ? AssetCatalog::FindItem(def.mProjTexture, ASSET_TYPE_TEXTURE) : nullptr;
    effectBlock = &def.mLightEffects;
}

void Light::ApplyDesc(const LightDesc& desc)
{
    char path[kLightPathSize];
    // Owner "town" and name "lamp" give "town/lamp"; without an owner it is just "lamp". A path
    // over 2047 characters is cut, and the hash covers only what is left.
    std::snprintf(path, sizeof path, "%s%s%s", desc.owner ? desc.owner : "", desc.owner ? "/" : "",
                  desc.name ? desc.name : "");
    nameCrc = NameCrc(desc.name);
    pathCrc = NameCrc(path);

    uint32_t f = 0;
    for (int i = 0; i < 8; ++i)
        if (desc.options[i] != 0)
            f |= 1u << i;
    switch (desc.mode) {
    case 0: f |= 0x2000; break;
    case 1: f |= 0x4000; break;
    case 2: f |= 0x8000; break;
    default: break;
    }
    // This replaces all earlier flags, including what ApplyType set, so ApplyType has to run
    // afterwards; kLightChanged is raised at the end for the same reason.
    flags = f;

    mask[0] = desc.mask[0];
    mask[1] = desc.mask[1];
    data.colour = desc.colour;
    for (int i = 0; i < 4; ++i)
        data.colourOut[i] = desc.colour[i] * desc.intensity;
    data.intensity = desc.intensity;
    data.innerRadius = desc.innerRadius;
    range = desc.outerRadius;
    data.innerCone = desc.innerCone;
    data.outerCone = desc.outerCone;
    data.params[0] = desc.params[0];
    data.params[1] = desc.params[1];
    // A negative value selects the default: −1 becomes 70, while 0 stays 0.
    data.params[2] = desc.params[2] < 0.0f ? 70.0f : desc.params[2];
    delete projTex;
    projTex = desc.projectedTexture != nullptr ? new ProjTex(desc.projectedTexture) : nullptr;

    delete effects;
    effects = nullptr;
    uint32_t block[kLightEffectBlockWords] = {};
    if (desc.effectBlock != nullptr)
        std::memcpy(block, desc.effectBlock, sizeof block);
    // A projected texture alone is not enough: without an effect block there are no effects.
    if (desc.effectBlock != nullptr && (block[0] != 0 || block[20] != 0 || block[28] != 0 || projTex != nullptr)) {
        effects = new LightEffectsData();
        std::memset(static_cast<void*>(effects), 0, sizeof(LightEffectsData));
        // The table reads up to block[37], so the block needs at least 38 words. Its one −1 leaves
        // words[4] at 0, to be packed below.
        uint32_t words[30] = {};
        for (int w = 0; w < 30; ++w)
            if (kEffectWordSource[w] >= 0)
                words[w] = block[kEffectWordSource[w]];
        // Seven block words share words[4]: three bits each at 0, 3, 8 and 11, then single bits at
        // 14, 15 and 16. With block[0] = 2, block[1] = 1, block[20] = 3, block[10] = 1 and the
        // rest 0, it is 2 + 8 + 0x300 + 0x4000 = 0x430A.
        words[4] = LowBits(block[0], 7) | (LowBits(block[1], 7) << 3) | (LowBits(block[20], 7) << 8) |
                   (LowBits(block[28], 7) << 11) | (LowBits(block[10], 1) << 14) | (LowBits(block[21], 1) << 15) |
                   (LowBits(block[29], 1) << 16);
        static_assert(sizeof(LightEffectsData::Internal) >= sizeof words, "the working state holds 30 words");
        std::memcpy(static_cast<void*>(&effects->internal_), words, sizeof words);
        effects->saved = effects->internal_;
    }
    // The deletes above left the twin's old pointers stale, so it takes the new ones even when
    // they are null.
    if (twin != nullptr && twin != this) {
        twin->effects = effects;
        twin->projTex = projTex;
    }
    flags |= kLightChanged;
}

} // namespace Morvek
