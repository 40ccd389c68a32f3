/*
 * Hands out short flashes of light from a small pool whose lights are made once and reused. New
 * fills the pool at need, claims an idle light and applies its first description. UpdateAll then
 * ages each active light, recomputes its intensity, moves it with the entity it follows and
 * applies the description again. A light returns to the pool when its time is up, its component is
 * not found or the followed entity is no longer valid.
 */
#include "fx/effects/VfxLight.h"

#include "fx/effects/VfxManager.h"

#include "engine/entity/LightManager.h"
#include "engine/entity/LocationComp.h"

#include <cstdio>

namespace Morvek {

namespace {

std::vector<VfxLight*>& LightList()
{
    static std::vector<VfxLight*> lights;
    return lights;
}

LightComp* LightOf(RenID ren) { return gpLightManager && ren != 0 ? gpLightManager->FindComp(ren) : nullptr; }

} // namespace

const std::vector<VfxLight*>& VfxLight::All() { return LightList(); }

// The index is the list's size before this light is pushed, so the pool counts from 0.
VfxLight::VfxLight() : index(uint32_t(LightList().size()))
{
    desc.Init();
    char name[32];
    std::snprintf(name, sizeof name, "[VFXLIGHT_%d]", int(index));
    desc.name = name;
    desc.owner = "[VFXLIGHT]";
    if (GetVfxServices().addDynamicLight)
        if (LightComp* light = GetVfxServices().addDynamicLight(desc))
            lightRen = light->renID;
    // The name points into this constructor's stack buffer, so the kept description must drop it
    // before returning.
    desc.name = nullptr;
    desc.owner = nullptr;
    if (lightRen != 0)
        RenSetVisible(lightRen, false, true);
}

// With rise 1, duration 4, intensity 10 and start fraction 0.2, age 0.5 gives 10 × (1 - 0.5 × 0.8)
// = 6 and age 3 gives 10 × (1 - 2 / 4) = 5. With a rise of 0, ages from 0 up skip the first branch
// and its division.
float VfxLight::IntensityAt(float t, float rise, float d, float i, float s)
{
    if (t < rise)
        return i * (1.0f - (1.0f - t / rise) * (1.0f - s));
    return i * (1.0f - (t - rise) / d);
}

VfxLight* VfxLight::New(const VintraMath::Vec4& position, RenID follow, float duration, float riseTime, float intensity,
                        float startFraction, const VintraMath::Vec4& colour, float innerRadius, float outerRadius)
{
    std::vector<VfxLight*>& lights = LightList();
    while (lights.size() < size_t(kLights))
        lights.push_back(new VfxLight);
    VfxLight* chosen = nullptr;
    // An idle light whose component is not found is passed over, as Apply could not reach it.
    for (VfxLight* light : lights)
        if (!light->active && LightOf(light->lightRen)) {
            chosen = light;
            break;
        }
    if (!chosen)
        return nullptr;
    chosen->desc.InitAt(position);
    chosen->desc.colour = colour;
    chosen->desc.intensity = intensity * startFraction;
    chosen->desc.innerRadius = innerRadius;
    chosen->desc.outerRadius = outerRadius;
    chosen->active = true;
    chosen->followRen = follow;
    chosen->duration = duration;
    chosen->riseTime = riseTime;
    chosen->intensity = intensity;
    chosen->startFraction = startFraction;
    chosen->age = 0.0f;
    chosen->currentIntensity = intensity * startFraction;
    chosen->Apply();
    return chosen;
}

bool VfxLight::Apply()
{
    LightComp* light = LightOf(lightRen);
    if (!light)
        return false;
    light->ApplyDesc(desc);
    return true;
}

void VfxLight::Update(float dt)
{
    if (!LightOf(lightRen) || duration <= age) {
        SwitchOff();
        return;
    }
    currentIntensity = IntensityAt(age, riseTime, duration, intensity, startFraction);
    desc.intensity = currentIntensity;
    // Added after the intensity is worked out, so the first update still shows age 0.
    age += dt;
    if (followRen != 0) {
        if (!RenIsValid(followRen)) {
            SwitchOff();
            return;
        }
        if (const VintraMath::Vec4* position = RenGetPosition(followRen)) {
            desc.matrix.m[3][0] = position->x;
            desc.matrix.m[3][1] = position->y;
            desc.matrix.m[3][2] = position->z;
        }
    }
    Apply();
}

void VfxLight::UpdateAll(float dt)
{
    for (VfxLight* light : LightList())
        if (light->active)
            light->Update(dt);
}

void VfxLight::SwitchOff()
{
    active = false;
    followRen = 0;
    age = duration = riseTime = intensity = startFraction = currentIntensity = 0.0f;
    if (lightRen != 0 && RenIsValid(lightRen))
        RenSetVisible(lightRen, false, true);
}

void VfxLight::DestroyAll()
{
    for (VfxLight* light : LightList())
        delete light;
    LightList().clear();
}

} // namespace Morvek
