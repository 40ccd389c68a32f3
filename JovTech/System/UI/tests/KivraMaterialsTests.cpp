// The UI materials: the pattern a material's images choose, the blend
// states of its modes, its multiply colour, the texture-coordinate
// transforms of its stages and the keyboard pictures of its images.
#include "JovTech/System/UI/KivraMaterials.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Morvek;

// FindShaderPattern gets one mapping type per image and answers with a pattern and, for each stage
// of it, the index of the image placed there.
TEST(KivraMaterials, TheImagesMappingTypesChooseTheMaterialAndItsStages)
{
    const struct {
        const char* name;
        // As the case names show, 0 is a colour image and 1 an opacity image; an image's position
        // in this list is the index the stages refer to.
        std::vector<uint8_t> types;
        const char* material;   // null: no pattern
        // Colour stages come before opacity stages whatever the order of the images. For types {0,
        // 1, 0, 1} the colours are images 0 and 2 and the opacities 1 and 3, which gives {0, 2, 1,
        // 3}. With {1, 1} both colour stages stay at -1.
        std::vector<int> stages;   // the image at each stage of the pattern, -1 for none
    } cases[] = {
        {"no image", {}, "UI", {-1}},
        {"one colour", {0}, "UI", {0}},
        {"one opacity", {1}, "UIOpacity", {-1, 0}},
        {"two colour", {0, 0}, "UIModulate", {0, 1}},
        {"colour and opacity", {0, 1}, "UIOpacity", {0, 1}},
        {"opacity then colour", {1, 0}, "UIOpacity", {1, 0}},
        {"two colour and opacity", {0, 0, 1}, "UIModOpacity", {0, 1, 2}},
        {"two colour and two opacity", {0, 1, 0, 1}, "UIModO2", {0, 2, 1, 3}},
        {"five images", {0, 0, 1, 1, 0}, nullptr, {}},
        {"two opacity: the pattern that places both", {1, 1}, "UIModO2", {-1, -1, 0, 1}},
    };
    for (const auto& c : cases) {
        const KivraStageOrder order = FindShaderPattern(c.types);
        // A list that no pattern can hold gives a null pattern, so this case must leave the loop
        // before the pattern is dereferenced below.
        if (!c.material) {
            EXPECT_EQ(order.pattern, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(order.pattern, nullptr) << c.name;
        EXPECT_STREQ(order.pattern->material, c.material) << c.name;
        // Only the stages listed in the case are compared; what the order holds beyond them is not
        // checked.
        for (size_t i = 0; i < c.stages.size(); ++i)
            EXPECT_EQ(order.stages[i], c.stages[i]) << c.name << " stage " << i;
    }
}

TEST(KivraMaterials, BlendModesGiveTheirFactorsAndDepthWrites)
{
    // Modes 7 and 255 expect the same state as mode 0, so a number past 6 falls back to it instead
    // of failing. Of the modes listed, only 0 and those two write depth.
    const struct {
        int mode;
        KivraBlendState state;
    } cases[] = {{0, {5, 6, true}},  {1, {5, 2, false}}, {2, {5, 3, false}}, {3, {9, 5, false}}, {4, {2, 5, false}},
                 {5, {10, 5, false}}, {6, {9, 3, false}}, {7, {5, 6, true}},  {255, {5, 6, true}}};
    for (const auto& c : cases) {
        const KivraBlendState s = KivraBlendStateOf(c.mode);
        EXPECT_EQ(s.source, c.state.source) << c.mode;
        EXPECT_EQ(s.destination, c.state.destination) << c.mode;
        EXPECT_EQ(s.zWrite, c.state.zWrite) << c.mode;
    }
    // Red sits in the low byte of the colour word, so 0x0000FF fills x. Opacity is a percentage:
    // 50 becomes 0.5 in w.
    const VintraMath::Vec4 red = KivraMultiplyColour(0x0000FF, 50.0f, {1, 1, 1, 1});
    EXPECT_FLOAT_EQ(red.x, 1.0f);
    EXPECT_FLOAT_EQ(red.y, 0.0f);
    EXPECT_FLOAT_EQ(red.z, 0.0f);
    EXPECT_FLOAT_EQ(red.w, 0.5f);
    // Each byte is divided by 255 and multiplied by the tint: 0x40 is 64 for x, 0xFF is 255 for y
    // and 0x80 is 128 for z, all halved here.
    const VintraMath::Vec4 tinted = KivraMultiplyColour(0x80FF40, 100.0f, {0.5f, 0.5f, 0.5f, 1});
    EXPECT_FLOAT_EQ(tinted.x, 0.5f * 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(tinted.y, 0.5f);
    EXPECT_FLOAT_EQ(tinted.z, 0.5f * 128.0f / 255.0f);
}

TEST(KivraMaterials, TextureTransformsMapTheCoordinatesAsEachModeSays)
{
    const struct {
        const char* name;
        // The rows use these places of the initialiser: first the turn in degrees, second the
        // scale along u, sixth the shift along u, last the mode. The empty one must act as unit
        // scale, since it expects the identity.
        KivraTextureTransformInput in;
        // Row a gives u' and row b gives v'. For the turned case u' = v - 1 and v' = 1 - u, so the
        // point (0, 1) stays where it is. Mode 0 keeps its offset in z, modes 2 and 3 keep theirs
        // in w.
        VintraMath::Vec4 a, b;
    } cases[] = {
        {"mode 0 neutral", {}, {1, 0, 0, 0}, {0, 1, 0, 0}},
        {"mode 0 scaled twice along u", {0, 2, 1, 0, 0, 0, 0, 0}, {2, 0, 0, 0}, {0, 1, 0, 0}},
        {"mode 0 moved a quarter along u", {0, 1, 1, 0, 0, 0.25f, 0, 0}, {1, 0, 0.25f, 0}, {0, 1, 0, 0}},
        {"mode 0 turned 90 degrees", {90, 1, 1, 0, 0, 0, 0, 0}, {0, 1, -1, 0}, {-1, 0, 1, 0}},
        {"mode 3 neutral", {0, 1, 1, 0, 0, 0, 0, 3}, {0.5f, 0, 0, 0.5f}, {0, -0.5f, 0, -1.5f}},
        {"mode 2 neutral", {0, 1, 1, 0, 0, 0, 0, 2}, {0.52f, 0, 0, 0.5f}, {0, -0.52f, 0, -0.5f}},
        {"mode 9 as mode 0", {0, 1, 1, 0, 0, 0, 0, 9}, {1, 0, 0, 0}, {0, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        VintraMath::Vec4 a, b;
        KivraTransformRows(KivraTextureTransform(c.in), &a, &b);
        // The tolerance covers float rounding: the cosine of 90 degrees need not come out as
        // exactly zero.
        EXPECT_NEAR(a.x, c.a.x, 1e-5f) << c.name;
        EXPECT_NEAR(a.y, c.a.y, 1e-5f) << c.name;
        EXPECT_NEAR(a.z, c.a.z, 1e-5f) << c.name;
        EXPECT_NEAR(a.w, c.a.w, 1e-5f) << c.name;
        EXPECT_NEAR(b.x, c.b.x, 1e-5f) << c.name;
        EXPECT_NEAR(b.y, c.b.y, 1e-5f) << c.name;
        EXPECT_NEAR(b.z, c.b.z, 1e-5f) << c.name;
        EXPECT_NEAR(b.w, c.b.w, 1e-5f) << c.name;
    }
    // Mode 0 moved: u' = u + 0.25 at any point.
    VintraMath::Vec4 a, b;
    // This applies the rows to a point instead of comparing them: (0.6, 0.3) must land on (0.85,
    // 0.3).
    KivraTransformRows(KivraTextureTransform({0, 1, 1, 0, 0, 0.25f, 0, 0}), &a, &b);
    const float u = 0.6f, v = 0.3f;
    EXPECT_NEAR(a.x * u + a.y * v + a.z, u + 0.25f, 1e-6f);
    EXPECT_NEAR(b.x * u + b.y * v + b.z, v, 1e-6f);
}

TEST(KivraMaterials, KeyboardAndMousePicturesReplaceTheGamePadOnes)
{
    // Replacement pictures come from this folder even when the pad's picture lay elsewhere, as the
    // "x/" cases show.
    const std::string folder = "Plenk/Assets/Kivra/maps/Controller/";
    const struct {
        const char* name;
        std::string path;
        bool dynamic;
        // The element names from the root down, joined by colons. The same stick picture becomes
        // keys below leftStick, the mouse below rightStick, and stays as it is outside the
        // mini-game.
        const char* names;
        // The code matches without case ("FR" gives "_fr"), and a suffix is added only where that
        // picture has a variant in that language: Y has a French one but no German one.
        const char* language;
        bool keyboard;
        std::string expected;
    } cases[] = {
        {"A in German", folder + "360_A_lg.dds", true, "", "de", true, folder + "Win_A_lg_de.dds"},
        {"Y in German: no variant", folder + "360_Y_lg.dds", true, "", "de", true, folder + "Win_Y_lg.dds"},
        {"Y in French", folder + "360_Y_lg.dds", true, "", "FR", true, folder + "Win_Y_lg_fr.dds"},
        {"B in Russian", folder + "360_B_sm_grey.dds", true, "", "ru", true, folder + "Win_B_sm_grey_ru.dds"},
        {"the pad without the keyboard", folder + "360_A_lg.dds", true, "", "de", false, folder + "360_A_lg.dds"},
        {"left stick", folder + "LS.dds", true, "", "en", true, folder + "keys_ls.dds"},
        {"mini-game left stick left", "x/Kivra_stick_l.dds", false, "root:minigameDreadhull:leftStick:_left", "en", true,
         folder + "keys_left2.dds"},
        {"mini-game left stick left in French", "x/Kivra_stick_l.dds", false, "root:minigameDreadhull:leftStick:_left",
         "fr", true, folder + "keys_left2_fr.dds"},
        {"mini-game left stick down in French: Russian only", "x/Kivra_stick_d.dds", false,
         "root:minigameDreadhull:leftStick:_down", "fr", true, folder + "keys_down2.dds"},
        {"mini-game right stick up", "x/Kivra_stick_u.dds", false, "root:minigameDreadhull:rightStick:_up", "en", true,
         folder + "mouse_up.dds"},
        {"up outside the mini-game keeps the pad", "x/Kivra_stick_u.dds", false, "root:hud:_up", "en", true,
         "x/Kivra_stick_u.dds"},
        {"right stick picture", "x/Kivra_RS.dds", false, "root:hud", "en", true, folder + "keys_rs.dds"},
    };
    // With the keyboard flag off, or with no rule for the picture, the path must come back
    // unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(KivraKeyboardPicture(c.path, c.dynamic, c.names, c.language, c.keyboard), c.expected) << c.name;
}

} // namespace
