// Effect lights over real light components: eight at most, the rise and
// fall of their intensity, switching off at the duration, following an
// entity, and the manager's spawn placed from the running effect.
#include "fx/effects/VfxLight.h"
#include "fx/effects/VfxManager.h"
#include "fx/particles/Effect.h"

#include "engine/entity/LightManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"

#include <gtest/gtest.h>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

class VfxLightTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RenInitTable(false);
        gpLocationManager = new LocationManager;
        gpLightManager = new LightManager;
        GetVfxServices().addDynamicLight = [](const LightDesc& desc) -> LightComp* {
            Ren* ren = RenCreate(desc.name, 0);
            gpLocationManager->GetOrCreateLocationComp(ren->renID);
            LightComp* comp = gpLightManager->GetOrCreateComp(ren->renID, uint32_t(desc.mode));
            comp->ApplyDesc(desc);
            return comp;
        };
    }
    void TearDown() override
    {
        VfxLight::DestroyAll();
        GetVfxServices().addDynamicLight = nullptr;
        RenDestroyAll(false);
        delete gpLightManager;
        gpLightManager = nullptr;
        delete gpLocationManager;
        gpLocationManager = nullptr;
        RenDisposeTable();
    }
    static VfxLight* Flash(float duration, float rise, float intensity = 2.0f, float start = 0.5f, RenID follow = 0)
    {
        return VfxLight::New(Vec4(1, 2, 3, 1), follow, duration, rise, intensity, start, Vec4(1, 0.5f, 0, 1), 1, 5);
    }
};

TEST_F(VfxLightTest, EightLightsAreMadeOnFirstUseAndANinthRequestGetsNone)
{
    VfxLight* first = Flash(1.0f, 0.0f);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(VfxLight::All().size(), 8u);
    EXPECT_EQ(RenGetRecord(VfxLight::All()[7]->lightRen)->flags & kRenFlagVisible, 0u);   // made hidden
    EXPECT_FLOAT_EQ(RenGetPosition(first->lightRen)->z, 3.0f);
    for (int i = 1; i < 8; ++i)
        EXPECT_NE(Flash(1.0f, 0.0f), nullptr) << i;
    EXPECT_EQ(Flash(1.0f, 0.0f), nullptr);
    first->Update(2.0f);   // past its duration: off at its next update
    first->Update(0.1f);
    EXPECT_FALSE(first->active);
    EXPECT_EQ(Flash(1.0f, 0.0f), first);
}

TEST_F(VfxLightTest, TheIntensityRisesFromItsStartFractionThenFallsAndGoesOffAtTheDuration)
{
    const struct {
        float rise, age, expected;
    } cases[] = {
        {0.0f, 0.0f, 2.0f},     // no rise: full at once
        {0.0f, 0.5f, 1.0f},     // then a linear fall over the duration
        {0.5f, 0.0f, 1.0f},     // I × s
        {0.5f, 0.25f, 1.5f},
        {0.5f, 0.5f, 2.0f},     // I at the rise time
        {0.5f, 0.75f, 1.5f},    // falling by I / D a second
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(VfxLight::IntensityAt(c.age, c.rise, 1.0f, 2.0f, 0.5f), c.expected) << c.rise << " " << c.age;

    VfxLight* light = Flash(1.0f, 0.5f);
    ASSERT_NE(light, nullptr);
    float last = 0.0f;
    while (light->active) {
        light->Update(0.25f);
        if (light->active)
            last = light->currentIntensity;
    }
    EXPECT_FLOAT_EQ(last, 1.5f);   // lit last at age 0.75; off once the age reaches the duration
    EXPECT_EQ(RenGetRecord(light->lightRen)->flags & kRenFlagVisible, 0u);
}

TEST_F(VfxLightTest, AFollowedEntityCarriesTheLightAndItsLossSwitchesItOff)
{
    Ren* target = RenCreate("target", 0);
    gpLocationManager->GetOrCreateLocationComp(target->renID)->matrix.m[3][0] = 9.0f;
    VfxLight* light = Flash(5.0f, 0.0f, 2.0f, 1.0f, target->renID);
    ASSERT_NE(light, nullptr);
    light->Update(0.1f);
    EXPECT_FLOAT_EQ(RenGetPosition(light->lightRen)->x, 9.0f);
    RenDestroy(target->renID);
    light->Update(0.1f);
    EXPECT_FALSE(light->active);
}

TEST_F(VfxLightTest, ASpawnedLightIsPlacedFromTheRunningEffectsParentOnlyWhenRelative)
{
    VfxManager manager;
    fx::Effect effect;
    VintraMath::Mat44 parent;
    parent.m[3][0] = 10.0f;
    effect.parent = &parent;
    for (const bool running : {false, true}) {
        manager.currentEffect = running ? &effect : nullptr;
        manager.SpawnLight(Vec4(1, 0, 0, 1), true, 1.0f, -1.0f, 2.0f, 0.25f, Vec4(1, 1, 1, 1), 1, 5);
    }
    ASSERT_EQ(VfxLight::All().size(), 8u);
    EXPECT_FLOAT_EQ(RenGetPosition(VfxLight::All()[0]->lightRen)->x, 1.0f);    // no command runs: as given
    EXPECT_FLOAT_EQ(RenGetPosition(VfxLight::All()[1]->lightRen)->x, 11.0f);
    EXPECT_FLOAT_EQ(VfxLight::All()[1]->currentIntensity, 2.0f);   // no rise: full at once
    manager.WorldUnLoad();
    EXPECT_TRUE(VfxLight::All().empty());
}

} // namespace
