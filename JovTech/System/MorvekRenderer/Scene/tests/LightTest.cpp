/*
 * Drives a renderer light from its defaults through a filled-in description, its cone, matrix and
 * colour updates, and on to teardown, reading the results straight from its public fields. The
 * tests take raw storage from NewLight and give it back with jov_free. Where effects or a
 * projected texture have been attached, Destroy runs first, because it lets go of what the light
 * holds but leaves the light's own storage to the caller. The last test starts one step earlier,
 * turning an authored definition into a description and applying that.
 */
#include "JovTech/System/MorvekRenderer/Scene/Light.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace Morvek;

namespace {

Light* NewLight(uint32_t type)
{
    // No constructor runs on this storage, so Init has to come before any field is read. The
    // storage must go back through jov_free, not delete.
    auto* light = static_cast<Light*>(jov_alloc(16, sizeof(Light), 3, "Light", __FILE__, __LINE__));
    light->Init(type);
    return light;
}

} // namespace

TEST(Light, InitGivesTheDefaultsOfItsTypeAndMarksItChanged)
{
    Light* light = NewLight(kLightSpot);
    // The comparison is for equality: straight after Init the bits that depend on the type are
    // still clear, and it takes ApplyType to add them.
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
    // Changing the type alone leaves the flags stale. ApplyType must also clear the range and spot
    // bits of the former type, not just set new ones.
    light->type = kLightDirectional;
    light->ApplyType();
    EXPECT_EQ(light->flags & (kLightHasRange | kLightIsSpot), 0u);
    jov_free(light);
}

TEST(Light, SpotConeKeepsTheFalloffStartInsideTheRange)
{
    Light* light = NewLight(kLightSpot);
    light->range = 10.0f;
    // The inner radius lies beyond the range on purpose. The falloff start is pulled back to 9.99,
    // just below the range of 10, so the width of the falloff stays above zero and its reciprocal,
    // 1 / (10 - 9.99) = 100, stays finite.
    light->data.innerRadius = 12.0f;
    light->data.innerCone = 60.0f;
    light->data.outerCone = 90.0f;
    // Cleared so that the changed bit tested at the end can come from UpdateSpotCone alone.
    light->flags = 0;
    light->UpdateSpotCone();
    EXPECT_FLOAT_EQ(light->data.falloff.z, 9.99f);
    // Subtracting two nearly equal floats loses digits, which is why this check has a wider
    // tolerance.
    EXPECT_NEAR(light->data.falloff.w, 100.0f, 0.05f);
    EXPECT_EQ(light->data.falloff.x, -3.0f);
    // Cone angles are full angles in degrees and the cosines are of their halves: 60 gives cos 30
    // = 0.866 and 90 gives cos 45 = 0.707. The header's direction.w keeps the full 90.
    EXPECT_NEAR(light->data.cosInner, 0.8660254f, 1e-6f);
    EXPECT_NEAR(light->data.cosOuter, 0.7071068f, 1e-6f);
    EXPECT_EQ(light->header.direction.w, 90.0f);
    EXPECT_NE(light->flags & kLightChanged, 0u);
    jov_free(light);
}

TEST(Light, MatrixPlacesThePositionAndTheNegatedThirdRow)
{
    Light* light = NewLight(kLightPoint);
    light->data.outerCone = 45.0f;
    light->data.colour = VintraMath::Vec4(1, 0.5f, 0.25f, 1);
    light->data.intensity = 2.0f;
    light->UpdateColor();
    // Green is 0.5 times the intensity of 2.
    EXPECT_EQ(light->data.colourOut.y, 1.0f);
    VintraMath::Mat44 m;
    // Row 3 holds the translation, so these three values are the light's position.
    m.m[3][0] = 4;
    m.m[3][1] = 5;
    m.m[3][2] = 6;
    light->SetMatrix(m);
    EXPECT_EQ(light->header.position.y, 5.0f);
    // The light looks along its negated third row: (0, 0, 1) in this matrix becomes a direction
    // with z = -1. SetMatrix writes the result to both the header and the base fields, and places
    // the outer cone in direction.w.
    EXPECT_EQ(light->header.direction.z, -1.0f);
    EXPECT_EQ(light->header.direction.w, 45.0f);
    EXPECT_EQ(light->data.basePosition.z, 6.0f);
    EXPECT_EQ(light->data.baseDirection.z, -1.0f);
    jov_free(light);
}

TEST(Light, DestroyReleasesTheEffectsAndHandsTheTwinOver)
{
    // Static storage lets the lambda reach the list without a capture.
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
    // Both lights point at one effects record. Destroy frees it once, and the release callback
    // frees just the twin's storage, so the record is not deleted twice.
    twin->effects = light->effects;
    light->Destroy();
    EXPECT_EQ(light->effects, nullptr);
    EXPECT_EQ(light->twin, nullptr);
    // The twin has been freed by now; its address is compared but not followed.
    EXPECT_EQ(released, std::vector<Light*>{twin});
    // The callback outlives this test unless it is taken out again.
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
    // A negative value here does not reach the light, whose params[2] reads 70 afterwards.
    desc.params[2] = -1.0f;
    uint32_t block[kLightEffectBlockWords] = {};
    block[0] = 2;                 // blink
    block[1] = 0x103;             // global colour slot 3 (low byte only)
    block[20] = 1;                // jitter
    block[21] = 1;                // in the light's frame
    float rate = 0.5f, amplitudeY = 7.0f;
    // The block is made of 32-bit words, so floats go in as their bit patterns; a plain assignment
    // would convert 0.5 to 0.
    std::memcpy(&block[11], &rate, 4);
    std::memcpy(&block[24], &amplitudeY, 4);
    desc.effectBlock = block;
    light->ApplyDesc(desc);
    // Options 0, 1 and 6 are on by default and give bits 0x1, 0x2 and 0x40; mode 0 gives 0x2000.
    EXPECT_EQ(light->flags, 0x1u | 0x2u | 0x40u | 0x2000u | kLightChanged);
    EXPECT_EQ(light->nameCrc, NameCrc("lamp"));
    EXPECT_EQ(light->pathCrc, NameCrc("[LUA]/lamp"));
    EXPECT_EQ(light->data.colourOut.x, 1.0f);
    EXPECT_EQ(light->range, 10.0f);
    EXPECT_EQ(light->data.params[2], 70.0f);
    ASSERT_NE(light->effects, nullptr);
    const LightEffectsData::Internal& fx = light->effects->internal_;
    // Packed fields: the effect type 2 in the lowest bits, colour slot 3 from bit 3, jitter at bit
    // 8 and the light's frame at bit 15, together 0x811A. Slot word 0x103 must be cut to its low
    // byte first, or its upper bit would spill into other fields.
    EXPECT_EQ(fx.flags, 2u | (3u << 3) | (1u << 8) | (1u << 15));
    EXPECT_EQ(fx.rate, 0.5f);
    EXPECT_EQ(fx.amplitude[1], 7.0f);  // words 22, 24, 23 feed x, y, z
    EXPECT_EQ(light->effects->saved.flags, fx.flags);

    // Applying a description without a block drops the effects record the light already had.
    desc.effectBlock = nullptr;
    light->ApplyDesc(desc);
    EXPECT_EQ(light->effects, nullptr);
    light->Destroy();
    jov_free(light);
}

TEST(Light, OptionsAndModeGiveTheFlagWordAndTheOwnerPrefixesThePath)
{
    Light* light = NewLight(kLightPoint);
    LightDesc desc;
    desc.Init();  // options 1, 1, 0, 0, 0, 0, 1, 0 and mode 1
    desc.name = "lamp";
    light->ApplyDesc(desc);
    // The options give 0x43 as before, and mode 1 adds 0x4000.
    EXPECT_EQ(light->flags & ~kLightChanged, 0x4043u);
    EXPECT_NE(light->flags & kLightChanged, 0u);

    struct PathCase {
        const char* owner;
        const char* name;
        const char* path;
    };
    // The slash comes with the owner: an owner without a name still ends in one, while a name
    // without an owner has none.
    const PathCase cases[] = {{"[LUA]", "lamp", "[LUA]/lamp"}, {nullptr, "lamp", "lamp"}, {"[LUA]", nullptr, "[LUA]/"}};
    for (const PathCase& c : cases) {
        desc.owner = c.owner;
        desc.name = c.name;
        light->ApplyDesc(desc);
        EXPECT_EQ(light->pathCrc, NameCrc(c.path)) << c.path;
        EXPECT_EQ(light->nameCrc, NameCrc(c.name)) << c.path;
    }
    desc.owner = nullptr;
    desc.name = nullptr;
    light->ApplyDesc(desc);
    EXPECT_EQ(light->pathCrc, 0u);
    EXPECT_EQ(light->nameCrc, 0u);

    // Modes outside 0 to 2 add no mode bit; an over-long path is cut, not overrun.
    std::string longName(3000, 'n');
    desc.name = longName.c_str();
    desc.owner = "[LUA]";
    desc.mode = 7;
    light->ApplyDesc(desc);
    EXPECT_EQ(light->flags & 0xE000u, 0u);
    // The owner and slash take 6 characters, so 2041 of the 3000 name characters remain in the
    // 2047 that are hashed.
    EXPECT_EQ(light->pathCrc, NameCrc(("[LUA]/" + longName).substr(0, 2047).c_str()));
    jov_free(light);
}

TEST(Light, ProjectedTextureMapsTheAxisToTheTextureCentre)
{
    AssetCatalogItem texture;
    int pixels = 0;
    texture.mData = &pixels;
    texture.mAssetType = ASSET_TYPE_TEXTURE;

    Light* light = NewLight(kLightSpot);
    Light* twin = NewLight(kLightSpot);
    light->twin = twin;
    LightDesc desc;
    desc.Init();
    desc.outerCone = 60.0f;
    desc.projectedTexture = &texture;
    uint32_t block[kLightEffectBlockWords] = {};
    desc.effectBlock = block;
    light->ApplyDesc(desc);
    ASSERT_NE(light->projTex, nullptr);
    // Light and twin share one projected texture record, so the texture is locked once, not twice.
    EXPECT_EQ(twin->projTex, light->projTex);
    EXPECT_EQ(texture.mLockCount.load(), 1);
    EXPECT_EQ(light->projTex->currentTexture, &texture);
    // A projected texture alone gives an effects record to animate it by.
    EXPECT_NE(light->effects, nullptr);

    // The light stands at (10, 2, −3) looking along +x: its matrix's third row is −x.
    light->UpdateSpotCone();
    const VintraMath::Mat44 m(VintraMath::V4(0, 0, 1, 0), VintraMath::V4(0, 1, 0, 0), VintraMath::V4(-1, 0, 0, 0),
                              VintraMath::V4(10, 2, -3, 1));
    light->SetMatrix(m);
    EXPECT_EQ(light->header.direction.x, 1.0f);
    struct Point {
        float x, y, z, u, v;
    };
    // On the axis the centre; off it, the coordinates move with the cone (tan 30° at unit distance is 0.57735).
    const Point points[] = {{20, 2, -3, 0.5f, 0.5f},
                            {1010, 2, -3, 0.5f, 0.5f},
                            {11, 2 + 0.57735027f, -3, 0.5f, 0.0f},
                            {11, 2 - 0.57735027f, -3, 0.5f, 1.0f}};
    for (const Point& p : points) {
        alignas(16) const float world[4] = {p.x, p.y, p.z, 1.0f};
        alignas(16) float t[4];
        VintraMath::Mat44MulVec4(t, light->projTex->textureMatrix, world);
        // The result is homogeneous and is divided by its last component below, so a zero has to
        // stop the test here.
        ASSERT_NE(t[3], 0.0f);
        EXPECT_NEAR(t[0] / t[3], p.u, 1e-5f) << p.x << "," << p.y;
        EXPECT_NEAR(t[1] / t[3], p.v, 1e-5f) << p.x << "," << p.y;
    }

    light->Destroy();
    EXPECT_EQ(light->projTex, nullptr);
    EXPECT_EQ(texture.mLockCount.load(), 0);

    // Without a projected texture the update only marks the light changed.
    Light* plain = NewLight(kLightSpot);
    plain->flags = 0;
    plain->UpdateProjTexMatrix(m);
    EXPECT_EQ(plain->flags, kLightChanged);
    EXPECT_EQ(plain->projTex, nullptr);
    jov_free(plain);
    jov_free(light);
}

TEST(Light, DefinitionFillsTheDescription)
{
    LightDef def = {};
    def.mLightBehavior = kLightSpot;
    def.mbIsCurrentlyVisible = 1;
    def.mDiffuse = {0.5f, 0.25f, 1.0f, 0.0f};
    def.mAmbientFalloff = {0.1f, 0.2f, 0.3f, 0.0f};
    def.mIntensity = 3.0f;
    def.mInnerRadius = 1.0f;
    def.mOuterRadius = 8.0f;
    def.mInnerConeAngle = 20.0f;
    def.mOuterConeAngle = 40.0f;
    def.mConeScale = 1.5f;
    def.mShadowZFar = 90.0f;
    def.mLightOptions.mShadowAlpha = 0.75f;
    def.mLightOptions.mCastShadows = 1;
    def.mLightOptions.mCastLightmapShadows = 1;  // not a runtime option
    def.mLightOptions.mCastsIBL = 1;
    def.mLightEffects.mColorEffectType = 1;
    def.mLightEffects.mEffectFlickerSpeed = 4.0f;

    // Components run x, y, z, w, with the sine and cosine of the 45 degree half angle.
    VintraMath::Quat quarterTurn(0.0f, 0.70710677f, 0.0f, 0.70710677f);  // 90° about y
    LightDesc desc;
    desc.InitFromDef(def, "lamp", "World/Room", VintraMath::Vec4(1, 2, 3, 1), quarterTurn, 0x5, 0x80000000u);
    EXPECT_STREQ(desc.name, "lamp");
    EXPECT_STREQ(desc.owner, "World/Room");
    EXPECT_EQ(desc.mask[0], 0x5u);
    EXPECT_EQ(desc.mask[1], 0x80000000u);
    EXPECT_EQ(desc.mode, int32_t(kLightSpot));
    EXPECT_EQ(desc.colour.y, 0.25f);
    // The definition's fourth colour component is 0, yet the description's is 1.
    EXPECT_EQ(desc.colour.w, 1.0f);
    EXPECT_EQ(desc.secondColour.z, 0.3f);
    EXPECT_EQ(desc.intensity, 3.0f);
    EXPECT_EQ(desc.outerRadius, 8.0f);
    EXPECT_EQ(desc.outerCone, 40.0f);
    EXPECT_EQ(desc.params[0], 1.5f);
    EXPECT_EQ(desc.params[1], 0.75f);
    EXPECT_EQ(desc.params[2], 90.0f);
    EXPECT_EQ(desc.projectedTexture, nullptr);
    EXPECT_EQ(desc.matrix.m[3][0], 1.0f);
    EXPECT_EQ(desc.matrix.m[3][2], 3.0f);
    EXPECT_EQ(desc.matrix.m[3][3], 1.0f);
    // The absolute value accepts either sense of rotation.
    EXPECT_NEAR(std::fabs(desc.matrix.m[0][2]), 1.0f, 1e-6f);  // x turned onto the z axis

    Light* light = NewLight(kLightSpot);
    light->ApplyDesc(desc);
    // Comparing the whole low byte also shows that the lightmap shadow option set above leaves no
    // bit behind.
    EXPECT_EQ(light->flags & 0xFFu, kLightEnabled | kLightCastsShadows | kLightCastsIBL);
    EXPECT_EQ(light->flags & kLightMode2, kLightMode2);
    ASSERT_NE(light->effects, nullptr);
    EXPECT_EQ(light->effects->internal_.flags & 7u, 1u);
    EXPECT_EQ(light->effects->internal_.flickerRate, 4.0f);
    light->Destroy();
    jov_free(light);
}
