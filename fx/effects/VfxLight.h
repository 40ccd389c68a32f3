// Effect lights: eight short-lived dynamic lights that explosions and
// impacts flash, each a hidden light entity switched on for a duration with
// a rising then falling intensity, optionally following an entity.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"
#include "JovTech/System/MorvekRenderer/Scene/Light.h"
#include "fx/particles/EffectAlloc.h"

#include <vector>

namespace Morvek {

class alignas(16) VfxLight {
public:
    MORVEK_FX_ALIGNED_NEW
    static constexpr int kLights = 8;

    VfxLight();   // a light entity from the engine, made invisible

    // A light switched on at the position; null while all eight are busy.
    // The list of eight is made by the first request.
    static VfxLight* New(const VintraMath::Vec4& position, RenID follow, float duration, float riseTime, float intensity,
                         float startFraction, const VintraMath::Vec4& colour, float innerRadius, float outerRadius);
    void Update(float dt);
    static void UpdateAll(float dt);   // every active light
    static void DestroyAll();          // world unload; the light entities go with the world
    static const std::vector<VfxLight*>& All();

    // The intensity at an age: rising from I × s to I over the rise time, then
    // falling by I / duration a second.
    static float IntensityAt(float age, float riseTime, float duration, float intensity, float startFraction);

    uint32_t index = 0;
    bool active = false;
    RenID lightRen = 0;
    RenID followRen = 0;
    float age = 0.0f, duration = 0.0f, riseTime = 0.0f;
    float intensity = 0.0f, startFraction = 0.0f, currentIntensity = 0.0f;
    LightDesc desc;

private:
    void SwitchOff();
    bool Apply();   // the description to the light; false without a light component
};

} // namespace Morvek
