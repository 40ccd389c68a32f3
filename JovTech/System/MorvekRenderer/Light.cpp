/*
 * Derives a light's flags, output colour, cone terms and placement from its stored settings. Init
 * gives the starting state; after a setting changes, the matching update recomputes what depends
 * on it and marks the light changed. Destroy then gives up the effects and the twin.
 */
#include "JovTech/System/MorvekRenderer/Light.h"

#include "JovTech/Core/LibJOV/JovMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Morvek {

namespace {

void FreeTwinAtOnce(Light* twin) { jov_free(twin); }
void (*gReleaseTwin)(Light*) = &FreeTwinAtOnce;

constexpr float kPi = 3.14159265358979f;
constexpr size_t kClearedHead = 144;  // position, direction, range, flags, mask, sector words, renderer area

} // namespace

static_assert(offsetof(Light, data) == kClearedHead, "the cleared head of a light ends where its data begins");

void* LightEffectsData::operator new(size_t size)
{
    return jov_alloc(16, size, 0, "LightEffectsData", __FILE__, __LINE__);
}

void LightEffectsData::operator delete(void* p) { jov_free(p); }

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

void Light::ApplyType()
{
    // Both bits are cleared first, so a spot light turned directional keeps neither.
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
    // An inner radius that reaches the range is pulled back to 0.01 below it, which bounds the
    // scale: range 2 with inner radius 5 gives start 1.99 and a scale of about 100.
    const float start = std::min(range - 0.01f, d.innerRadius);
    d.falloff = VintraMath::Vec4(-3.0f, 2.0f, start, 1.0f / (range - start));
    // The cones are full angles in degrees, so dividing by 360 yields half angles in radians: 90
    // becomes pi/4, cosine about 0.707.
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
    // Copied before w takes the outer cone, so baseDirection keeps the negated matrix value there.
    data.basePosition = h.position;
    data.baseDirection = h.direction;
    h.direction.w = data.outerCone;
    flags |= kLightChanged;
}

void Light::Destroy()
{
    if (effects != nullptr) {
        delete effects;
        effects = nullptr;
        // Cleared before the twin is released, so the twin does not keep a pointer to deleted
        // effects.
        if (twin != nullptr)
            twin->effects = nullptr;
    }
    if (twin != nullptr && twin != this) {
        gReleaseTwin(twin);
        twin = nullptr;
    }
}

void SetLightTwinRelease(void (*release)(Light* twin)) { gReleaseTwin = release ? release : &FreeTwinAtOnce; }

} // namespace Morvek
