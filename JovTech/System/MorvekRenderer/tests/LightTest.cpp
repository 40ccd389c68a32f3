/*
 * Each test builds a light by hand, sets its inputs, runs one update step and reads back the
 * derived flags, cone values, header copies or effects. The lights live in raw memory from the
 * project allocator, so a test frees its light with jov_free, after Destroy where effects or a
 * twin are involved.
 */
#include "JovTech/System/MorvekRenderer/Light.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Morvek;

namespace {

// No constructor runs on the allocated block, so Init has to write the fields before anything
// reads them. The caller owns the result.
Light* NewLight(uint32_t type)
{
    auto* light = static_cast<Light*>(jov_alloc(16, sizeof(Light), 3, "Light", __FILE__, __LINE__));
    light->Init(type);
    return light;
}

} // namespace

// Init leaves just the changed bit; the range and spot bits appear once ApplyType runs. Switching
// to directional checks that ApplyType also clears bits left by the earlier type.
TEST(Light, InitGivesTheDefaultsOfItsTypeAndMarksItChanged)
{
    Light* light = NewLight(kLightSpot);
    EXPECT_EQ(light->flags, kLightChanged);
    EXPECT_EQ(light->type, uint32_t(kLightSpot));
    EXPECT_EQ(light->range, 1.0f);
    EXPECT_EQ(light->mask[0], 1u);
    EXPECT_EQ(light->data.intensity, 1.0f);
    EXPECT_EQ(light->data.params[2], 70.0f);
    EXPECT_EQ(light->data.baseDirection.y, 1.0f);
    EXPECT_EQ(light->effects, nullptr);
    EXPECT_EQ(light->twin, nullptr);
    light->ApplyType();
    EXPECT_EQ(light->flags & (kLightHasRange | kLightIsSpot), kLightHasRange | kLightIsSpot);
    light->type = kLightDirectional;
    light->ApplyType();
    EXPECT_EQ(light->flags & (kLightHasRange | kLightIsSpot), 0u);
    jov_free(light);
}

// The inner radius 12 lies beyond the range 10, so the falloff start is held at 9.99, and
// falloff.w matches 1 / (10 - 9.99) = 100. The cosines use half angles: 60 gives cos 30 and 90
// gives cos 45.
TEST(Light, SpotConeKeepsTheFalloffStartInsideTheRange)
{
    Light* light = NewLight(kLightSpot);
    light->range = 10.0f;
    light->data.innerRadius = 12.0f;
    light->data.innerCone = 60.0f;
    light->data.outerCone = 90.0f;
    // Cleared so that the changed bit seen below can only come from UpdateSpotCone.
    light->flags = 0;
    light->UpdateSpotCone();
    EXPECT_FLOAT_EQ(light->data.falloff.z, 9.99f);
    EXPECT_NEAR(light->data.falloff.w, 100.0f, 0.05f);
    EXPECT_EQ(light->data.falloff.x, -3.0f);
    EXPECT_NEAR(light->data.cosInner, 0.8660254f, 1e-6f);
    EXPECT_NEAR(light->data.cosOuter, 0.7071068f, 1e-6f);
    EXPECT_EQ(light->header.direction.w, 90.0f);
    EXPECT_NE(light->flags & kLightChanged, 0u);
    jov_free(light);
}

// Colour is scaled by intensity, so green is 0.5 * 2 = 1. The position is read from row 3 of the
// matrix.
TEST(Light, MatrixPlacesThePositionAndTheNegatedThirdRow)
{
    Light* light = NewLight(kLightPoint);
    light->data.outerCone = 45.0f;
    light->data.colour = VintraMath::Vec4(1, 0.5f, 0.25f, 1);
    light->data.intensity = 2.0f;
    light->UpdateColor();
    EXPECT_EQ(light->data.colourOut.y, 1.0f);
    VintraMath::Mat44 m;
    m.m[3][0] = 4;
    m.m[3][1] = 5;
    m.m[3][2] = 6;
    light->SetMatrix(m);
    EXPECT_EQ(light->header.position.y, 5.0f);
    EXPECT_EQ(light->header.direction.z, -1.0f);
    EXPECT_EQ(light->header.direction.w, 45.0f);
    EXPECT_EQ(light->data.basePosition.z, 6.0f);
    EXPECT_EQ(light->data.baseDirection.z, -1.0f);
    jov_free(light);
}

// Both lights point at the same effects block. The release callback frees the twin's memory
// without calling Destroy on it, so the block is deleted once, through the first light.
TEST(Light, DestroyReleasesTheEffectsAndHandsTheTwinOver)
{
    static std::vector<Light*> released;
    released.clear();
    SetLightTwinRelease([](Light* twin) {
        released.push_back(twin);
        jov_free(twin);
    });
    Light* light = NewLight(kLightPoint);
    Light* twin = NewLight(kLightPoint);
    light->twin = twin;
    light->effects = new LightEffectsData();
    twin->effects = light->effects;
    light->Destroy();
    EXPECT_EQ(light->effects, nullptr);
    EXPECT_EQ(light->twin, nullptr);
    EXPECT_EQ(released, std::vector<Light*>{twin});
    SetLightTwinRelease(nullptr);
    jov_free(light);
}

TEST(Light, DescriptionSetsFlagsColourRangesAndEffects)
{
    Light* light = NewLight(kLightPoint);
    LightDesc desc;
    desc.Init();
    desc.name = "lamp";
    desc.owner = "[LUA]";
    desc.mode = 0;
    desc.intensity = 2.0f;
    desc.colour = VintraMath::Vec4(0.5f, 0.25f, 1.0f, 1.0f);
    desc.params[2] = -1.0f;
    uint32_t block[kLightEffectBlockWords] = {};
    block[0] = 2;                 // blink
    block[1] = 0x103;             // global colour slot 3 (low byte only)
    block[20] = 1;                // jitter
    block[21] = 1;                // in the light's frame
    float rate = 0.5f, amplitudeY = 7.0f;
    // Copied as bits because the block holds integer words; a plain assignment would store the
    // number 7 instead of the float's pattern.
    std::memcpy(&block[11], &rate, 4);
    std::memcpy(&block[24], &amplitudeY, 4);
    desc.effectBlock = block;
    light->ApplyDesc(desc);
    EXPECT_EQ(light->flags, 0x1u | 0x2u | 0x40u | 0x2000u | kLightChanged);
    EXPECT_EQ(light->nameCrc, NameCrc("lamp"));
    EXPECT_EQ(light->pathCrc, NameCrc("[LUA]/lamp"));
    EXPECT_EQ(light->data.colourOut.x, 1.0f);
    EXPECT_EQ(light->range, 10.0f);
    EXPECT_EQ(light->data.params[2], 70.0f);
    ASSERT_NE(light->effects, nullptr);
    const LightEffectsData::Internal& fx = light->effects->internal_;
    // The global slot sits from bit 3 up: 3 << 3 is 24. Without the mask, 0x103 would also set bit
    // 11.
    EXPECT_EQ(fx.flags, 2u | (3u << 3) | (1u << 8) | (1u << 15));
    EXPECT_EQ(fx.rate, 0.5f);
    EXPECT_EQ(fx.amplitude[1], 7.0f);  // words 22, 24, 23 feed x, y, z
    EXPECT_EQ(light->effects->saved.flags, fx.flags);

    // Applying a description with no block must drop the effects made by the previous one.
    desc.effectBlock = nullptr;
    light->ApplyDesc(desc);
    EXPECT_EQ(light->effects, nullptr);
    light->Destroy();
    jov_free(light);
}
