#include "fx/effects/TrailEffect.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"

#include <algorithm>
#include <cmath>

namespace Morvek::fx {

namespace {

float FloatOf(const Def::FieldHandle& field)
{
    return field.mKind == Def::DT_FLOAT && field.mData ? *static_cast<const float*>(field.mData) : 0.0f;
}

float Clamp0To1(float x)
{
    return x > 0.0f ? std::min(x, 1.0f) : 0.0f;  // a negative or not-a-number component gives 0
}

} // namespace

void DefFieldHandleToCurveNoVariance(LinearTimeCurve<float>& curve, const Def::FieldHandle& keys)
{
    curve.reserve(keys.mCount);
    curve.lastKey = int(keys.mCount) - 1;
    for (uint32_t i = 0; i < keys.mCount; ++i) {
        const Def::FieldHandle key = keys.at(int(i));
        curve.set(i, FloatOf(key.find("time")), FloatOf(key.find("value")));
    }
}

void DefFieldHandleToColorCurveNoVariance(LinearTimeCurve<VintraMath::V4>& curve, const Def::FieldHandle& keys)
{
    curve.reserve(keys.mCount);
    curve.lastKey = int(keys.mCount) - 1;
    for (uint32_t i = 0; i < keys.mCount; ++i) {
        const Def::FieldHandle key = keys.at(int(i));
        curve.set(i, FloatOf(key.find("time")), DefColorToV4_Clamp0To1(key.find("value").at(0)));
    }
}

VintraMath::V4 DefColorToV4_Clamp0To1(const Def::FieldHandle& colour)
{
    float c[4] = {0, 0, 0, 0};
    if (colour.mKind == Def::DT_RGBA && colour.mData) {
        const float* v = static_cast<const float*>(colour.mData);
        for (int i = 0; i < 4; ++i)
            c[i] = Clamp0To1(v[i]);
    }
    return VintraMath::V4LoadUA(c);
}

} // namespace Morvek::fx

void TrailEffect::SetResolution(int requested)
{
    const int divisor = std::max(1, subdivisionDivisor);
    const float ratio = resolution > 0 ? float(segmentCount) / float(resolution) : 0.0f;
    resolution = std::min(std::max(2, requested / divisor), 32 / divisor);
    int segments = int(float(resolution) * ratio);
    if (segments <= 2)
        segments = 2;
    else if (segments >= kMaxSegments)
        segments = kMaxSegments;
    segmentCount = segments;
}

void TrailEffect::SetMaterial(const char* name, const char* texture)
{
    materialName = name ? name : "";
    textureName = texture ? texture : "";
    material = materialName.empty()
                   ? nullptr
                   : AssetCatalog::FindAsset(AssetCatalog::AssetNameCrc(materialName.c_str(), false), ASSET_TYPE_MATERIAL, true);
}

void TrailEffect::Reset()
{
    TrailEffect* const keptFree = nextFree;
    *this = TrailEffect();
    nextFree = keptFree;
}

void TrailEffect::SetActive(bool on)
{
    if (!on && (flags & kKeepsSamples))
        return;
    flags = on ? (flags | kActive) : (flags & ~uint32_t(kActive));
    segmentCount = workingSegmentCount;
}

void TrailEffect::Place(const VintraMath::Vec4& position, uint32_t listKey, const VintraMath::Quat& rotation,
                        const VintraMath::Vec4& scale)
{
    const float up[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    float axis[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    VintraMath::QuatMulVec3_UA(axis, &rotation.x, up);
    segmentBase = VintraMath::Vec4(position.x, position.y, position.z, 1.0f);
    segmentTip = VintraMath::Vec4(position.x + axis[0] * scale.x, position.y + axis[1] * scale.y,
                                  position.z + axis[2] * scale.z, 1.0f);
    trailListKey = listKey;
}
