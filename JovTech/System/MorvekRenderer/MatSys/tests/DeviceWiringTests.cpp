// Wiring a material's draw routine on a device: which attributes reach which
// registers and samplers of each stage, the flags the pack gives the
// material, and the fall-back to the default material's shader.
#include "JovTech/System/MorvekRenderer/MatSys/tests/MatSysDeviceTest.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace matsys_test;
using Morvek::Material;
using Morvek::MaterialRegistry;

// Compares pointers, not names, so an attribute of the same name from another material does not
// count as held.
bool Holds(const std::vector<Mattrib*>& list, const Mattrib* a)
{
    return std::find(list.begin(), list.end(), a) != list.end();
}

class DeviceWiringTest : public MatSysDeviceTest {};

TEST_F(DeviceWiringTest, AttributesGetTheRegistersAndSamplersOfEachStage)
{
    // The constant table places gTint at c1 and gFade at c0, and the sampler table places gBase at
    // s0. The material below has no gFade, so that entry has nothing to bind.
    const auto pixel = Build("ps_2_0\n dcl t0\n dcl_2d s0\n texld r0, t0, s0\n mul r0, r0, c1\n mov oC0, r0",
                             {{"gTint", 1}, {"gFade", 0}}, {{"gBase", 0}});
    // Places gTint at register 2 where the shader above has it at 1, which provokes the message
    // checked further down.
    const auto tinted = Build("ps_2_0\n mov r0, c2\n mov oC0, r0", {{"gTint", 2}});
    const auto vertex = Build("vs_2_0\n dcl_position v0\n mov oPos, v0\n mov oT0, c7", {{"gTint", 7}}, {{"gVtxTex", 0}});
    // The only key with an O part belongs to a pixel variation, so the flags checked at the end
    // include kMaterialPixelFieldO but not kMaterialVertexFieldO.
    AddPack("Shared/Shaders/Lit", {{'v', "U1", vertex}, {'p', "U1", pixel}, {'p', "U1T1", tinted}, {'p', "I3", pixel}, {'p', "U1O1", pixel}});
    // gUnused is mapped as a draw input although no shader declares it, so it must stay unbound
    // with index -1.
    Material* m = Load(LitMaterial("Lit", Property("gTint", "rgba", "1 0.5 0.25 1") + Property("gBase", "texture", "none.dds") +
                                              Property("gVtxTex", "texture", "none.dds") + Property("gUnused", "float", "2"),
                                   {"gTint", "gBase", "gVtxTex", "gUnused"}));
    ASSERT_NE(m, nullptr);
    m->Wire();
    const Morvek::Pass* pass = m->passes;
    ASSERT_TRUE(pass->bound);
    const Mattrib* tint = m->GetProperty("gTint");
    const Mattrib* base = m->GetProperty("gBase");
    const Mattrib* vtx = m->GetProperty("gVtxTex");
    const Mattrib* unused = m->GetProperty("gUnused");
    EXPECT_TRUE(Holds(pass->vertexBound, tint));
    EXPECT_TRUE(Holds(pass->vertexBound, vtx));
    EXPECT_FALSE(Holds(pass->vertexBound, base));
    EXPECT_TRUE(Holds(pass->pixelBound, tint));
    EXPECT_TRUE(Holds(pass->pixelBound, base));
    EXPECT_FALSE(Holds(pass->pixelBound, unused));
    EXPECT_EQ(tint->vertexIndex, 7);     // each stage keeps its own register
    EXPECT_EQ(tint->constantIndex, 1);
    // The vertex shader declares gVtxTex at s0, but Direct3D 9 numbers vertex samplers from
    // D3DVERTEXTEXTURESAMPLER0, which is 257, so 257 + 0 is stored.
    EXPECT_EQ(vtx->vertexIndex, 257);    // the first vertex-texture sampler
    EXPECT_EQ(base->constantIndex, 0);
    EXPECT_EQ(unused->constantIndex, -1);
    // One pixel variation puts gTint elsewhere: reported, the first register kept.
    EXPECT_NE(MaterialRegistry::Instance().LastMessage().find("gTint"), std::string::npos);
    // The mask keeps four bits and three are expected, so other flags on the material do not
    // affect the result.
    EXPECT_EQ(m->flags & (Morvek::kMaterialOwnVertexShaders | Morvek::kMaterialPixelFlagsC0 | Morvek::kMaterialPixelFieldO |
                          Morvek::kMaterialVertexFieldO),
              uint32_t(Morvek::kMaterialOwnVertexShaders | Morvek::kMaterialPixelFlagsC0 | Morvek::kMaterialPixelFieldO));
}

TEST_F(DeviceWiringTest, ARoutineWithoutAUsablePackDrawsWithTheDefaultMaterialsShader)
{
    const auto pixel = Build("ps_2_0\n mov r0, c0\n mov oC0, r0", {{"gFade", 0}});
    // Packs are filed without the ".fx" ending, because a draw routine looks up the CRC of its
    // shader path with the extension removed.
    AddPack("Shared/Shaders/Default", {{'p', "U1", pixel}});
    Material* fallback = Load(LitMaterial("DefaultLit", Property("gFade", "float", "1"), {"gFade"}, "Shared/Shaders/Default.fx"));
    ASSERT_NE(fallback, nullptr);
    // Wired first, so that a resolved shader item and a one-entry bound list exist to compare
    // with.
    fallback->Wire();
    ASSERT_EQ(fallback->passes->pixelBound.size(), 1u);
    MaterialRegistry::Instance().defaultMaterial = fallback;

    Material* broken = Load(LitMaterial("Broken", Property("gFade", "float", "0.5"), {"gFade"}, "Shared/Shaders/Missing.fx"));
    ASSERT_NE(broken, nullptr);
    broken->Wire();
    Morvek::DrawRoutine* routine = broken->passes->drawRoutine;
    EXPECT_TRUE(routine->resolved);
    EXPECT_EQ(routine->shaderItem, fallback->passes->drawRoutine->shaderItem);
    EXPECT_TRUE(broken->passes->bound);
    // The lists hold pointers, so equality means the broken material binds the default material's
    // own gFade, with value 1, and not its own with 0.5.
    EXPECT_EQ(broken->passes->pixelBound, fallback->passes->pixelBound);
    // The registry outlives the test while the fixture frees this material in TearDown, so the
    // pointer must not stay behind.
    MaterialRegistry::Instance().defaultMaterial = nullptr;
}

TEST_F(DeviceWiringTest, ARequiredFeatureThePackLacksMakesTheNextWiringBindAgain)
{
    const auto pixel = Build("ps_2_0\n mov r0, c0\n mov oC0, r0", {{"gFade", 0}});
    AddPack("Shared/Shaders/Plain", {{'p', "U1", pixel}});
    Material* m = Load(LitMaterial("Plain", Property("gFade", "float", "1"), {"gFade"}, "Shared/Shaders/Plain.fx"));
    ASSERT_NE(m, nullptr);
    m->Wire();
    ASSERT_TRUE(m->passes->bound);
    Material::RequireShaderFeatures(m, ShaderFlags::kBitM);
    // Emptying the list makes a second binding visible: a wiring that was skipped would leave the
    // size at 0 instead of 1.
    m->passes->pixelBound.clear();
    m->Wire();
    EXPECT_TRUE(m->passes->bound); // bound again, from the pack it has
    EXPECT_EQ(m->passes->pixelBound.size(), 1u);
}

} // namespace
