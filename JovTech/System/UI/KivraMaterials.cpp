/*
 * Turns the UI's material data into renderer inputs: a shader pattern with its layer-to-stage
 * order, blend numbers, a multiply colour, texture matrices, and the picture path to show for
 * keyboard and mouse. The results depend on the arguments and constant tables alone, so the
 * functions need no call order between them. FindShaderPattern tries the patterns through
 * KivraStageOrder::Add, and KivraTransformRows repacks a matrix such as KivraTextureTransform
 * builds. KivraKeyboardPicture passes stick pictures on to StickPicture and returns the input path
 * where no rule applies.
 */
#include "JovTech/System/UI/KivraMaterials.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace Morvek {

// Order matters: FindShaderPattern falls back to entry 0 and keeps the earlier entry on a tie.
// Mapping types past the stage count are padding that Add does not read.
const KivraShaderPattern kKivraShaderPatterns[kKivraPatternCount] = {
    {"UI", 1, {0, 0, 0, 0}},
    {"UIModulate", 2, {0, 0, 0, 0}},
    {"UIOpacity", 2, {0, 1, 0, 0}},
    {"UIModOpacity", 3, {0, 0, 1, 0}},
    {"UIModO2", 4, {0, 0, 1, 1}},
};
const char* const kKivraStageTextures[4] = {"BaseTexture", "MultiTexture", "MultiTexture2", "MultiTexture3"};
const char* const kKivraStageTransforms[4][2] = {
    {"Tex0xformUVa", "Tex0xformUVb"}, {"Tex1xformUVa", "Tex1xformUVb"},
    {"Tex2xformUVa", "Tex2xformUVb"}, {"Tex3xformUVa", "Tex3xformUVb"}};

// Takes the first free stage of the same mapping type; a negative entry means free. On false the
// order is unchanged.
bool KivraStageOrder::Add(int index, uint8_t mappingType)
{
    if (!pattern)
        return false;
    for (int stage = 0; stage < pattern->stageCount; ++stage)
        if (stages[size_t(stage)] < 0 && pattern->mappingTypes[stage] == mappingType) {
            stages[size_t(stage)] = index;
            ++placed;
            return true;
        }
    return false;
}

// Layers 0, 1, 1 give UIModO2 with stages 0, 2 and 3 filled and stage 1 left negative, so stages
// can have gaps. The result has no pattern for more than four layers, or for two or more when none
// can be placed.
KivraStageOrder FindShaderPattern(const std::vector<uint8_t>& mappingTypes)
{
    KivraStageOrder result;
    const int count = int(std::min<size_t>(mappingTypes.size(), 8));
    for (int p = 0; p < kKivraPatternCount; ++p) {
        const KivraShaderPattern& pattern = kKivraShaderPatterns[p];
        if (pattern.stageCount < count)
            continue;
        KivraStageOrder order;
        order.pattern = &pattern;
        // Stops at the first layer that finds no stage, so placed counts only the leading layers
        // that fit.
        for (int i = 0; i < count && order.Add(i, mappingTypes[size_t(i)]); ++i) {
        }
        // Entry 0 is taken even with nothing placed, which gives zero or one layer a pattern at
        // least.
        if ((p == 0 && !result.pattern) || order.placed > result.placed)
            result = order;
    }
    return result;
}

KivraBlendState KivraBlendStateOf(int mode)
{
    static const KivraBlendState kModes[7] = {{5, 6, true}, {5, 2, false}, {5, 3, false}, {9, 5, false},
                                              {2, 5, false}, {10, 5, false}, {9, 3, false}};
    return mode >= 0 && mode <= 6 ? kModes[mode] : kModes[0];
}

// Red is the lowest byte of diffuse and the top byte is ignored; alpha comes from globalOpacity, a
// percentage. With a tint of ones, 0x000080FF at 50 gives about (1, 0.502, 0, 0.5). Nothing is
// clamped.
VintraMath::Vec4 KivraMultiplyColour(uint32_t diffuse, float globalOpacity, const VintraMath::Vec4& tint)
{
    const float r = float(diffuse & 0xFF) / 255.0f, g = float((diffuse >> 8) & 0xFF) / 255.0f,
                b = float((diffuse >> 16) & 0xFF) / 255.0f, a = globalOpacity * 0.01f;
    return VintraMath::Vec4(tint.x * r, tint.y * g, tint.z * b, tint.w * a);
}

VintraMath::Mat44 KivraTextureTransform(const KivraTextureTransformInput& in)
{
    const float theta = in.rotation * 0.017453292f;
    const float c = std::cos(theta), s = std::sin(theta);
    const float su = in.scaleU, sv = in.scaleV, pu = in.pivotU, pv = in.pivotV, tu = in.positionU, tv = in.positionV;
    VintraMath::Mat44 m;
    // Works on (u, v, 1), with the translation in row 2. In effect v is flipped to 1 - v, the
    // position added, the result rotated, scaled and moved by the pivot, then v flipped back;
    // neutral inputs leave u and v as they are.
    if (in.mappingMode < 1 || in.mappingMode > 3) {
        m.m[0][0] = c * su;
        m.m[0][1] = -s * sv;
        m.m[1][0] = s * su;
        m.m[1][1] = c * sv;
        m.m[2][0] = pu - s * su + su * (c * tu - s * tv);
        m.m[2][1] = 1.0f - pv - c * sv - sv * (c * tv + s * tu);
        m.m[2][2] = 1.0f;
        return m;
    }
    // Mode 1's scale is the float 0x3AA47ED0 (about 0.001255).
    const float k = in.mappingMode == 1 ? std::bit_cast<float>(0x3AA47ED0u) : in.mappingMode == 2 ? 0.52f : 0.5f;
    // These modes take a position with w = 1, so the translation sits in row 3. With neutral
    // inputs mode 2 gives u = 0.52x + 0.5 and v = -0.52y - 0.5; mode 3 gives v = -0.5y - 1.5.
    const float o = in.mappingMode == 3 ? 1.5f : 0.5f;
    m.m[0][0] = k * c * su;
    m.m[0][1] = k * s * sv;
    m.m[1][0] = k * s * su;
    m.m[1][1] = -k * c * sv;
    m.m[2][2] = 0.0f;
    m.m[3][0] = k * pu + su * (c * (0.5f + tu) + s * (o + tv));
    m.m[3][1] = -k * pv + sv * (s * (0.5f + tu) - c * (o + tv));
    m.m[3][2] = 0.0f;
    m.m[3][3] = 1.0f;
    return m;
}

// Copies the first two columns, so u and v are the dot products of the input with a and b.
void KivraTransformRows(const VintraMath::Mat44& m, VintraMath::Vec4* a, VintraMath::Vec4* b)
{
    *a = VintraMath::Vec4(m.m[0][0], m.m[1][0], m.m[2][0], m.m[3][0]);
    *b = VintraMath::Vec4(m.m[0][1], m.m[1][1], m.m[2][1], m.m[3][1]);
}

namespace {

constexpr const char* kControllerFolder = "Plenk/Assets/Kivra/maps/Controller/";

bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

std::string Lower(std::string text)
{
    // The unsigned char parameter matters: tolower does not accept the negative values a plain
    // char may hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// "name.dds" with "_<code>" before the extension.
std::string Variant(const std::string& file, const std::string& code)
{
    // Drops the last four characters whatever they are, so file must end in a three-letter
    // extension.
    return std::string(kControllerFolder) + file.substr(0, file.size() - 4) + "_" + code + ".dds";
}

std::string Picture(const char* file) { return std::string(kControllerFolder) + file; }

// A picture with the French and Russian variants, or (ruOnly) only the Russian.
std::string KeyPicture(const char* file, const std::string& language, bool ruOnly)
{
    if (language == "ru")
        return Variant(file, "ru");
    if (language == "fr" && !ruOnly)
        return Variant(file, "fr");
    return Picture(file);
}

// The tests are case-sensitive and match anywhere in names; the first hit wins, so "_rest" beats a
// direction found elsewhere in the text.
std::string StickPicture(const std::string& path, const std::string& names, const std::string& language)
{
    if (Holds(names, "minigameDreadhull")) {
        if (Holds(names, ":leftStick:")) {
            if (Holds(names, "_rest")) return KeyPicture("keys_rest2.dds", language, false);
            if (Holds(names, "_left")) return KeyPicture("keys_left2.dds", language, false);
            if (Holds(names, "_right")) return KeyPicture("keys_right2.dds", language, false);
            if (Holds(names, "_down")) return KeyPicture("keys_down2.dds", language, true);
            if (Holds(names, "_up")) return Picture("keys_rs.dds");
            return path;
        }
        if (Holds(names, ":rightStick:")) {
            if (Holds(names, "_rest")) return Picture("mouse_rest.dds");
            if (Holds(names, "_up")) return Picture("mouse_up.dds");
            if (Holds(names, "_down")) return Picture("mouse_down.dds");
        }
        return path;
    }
    if (Holds(names, "_rest")) return KeyPicture("keys_rest2.dds", language, false);
    if (Holds(names, "_left")) return KeyPicture("keys_left2.dds", language, false);
    if (Holds(names, "_right")) return KeyPicture("keys_right2.dds", language, false);
    return path;
}

} // namespace

std::string KivraKeyboardPicture(const std::string& path, bool dynamic, const std::string& namePath,
                                 const std::string& languageIn, bool keyboardAndMouse)
{
    if (!keyboardAndMouse)
        return path;
    // The codes are compared whole, so "FR" matches "fr" but "fr-FR" gets no variant.
    const std::string language = Lower(languageIn.substr(0, 9));
    std::string out = path;
    if (dynamic) {
        const size_t at = out.find("Controller/360_");
        if (at != std::string::npos) {
            // Must come before the table lookup, which knows only the Win_ names. In "de",
            // 360_A_lg.dds in the controller folder becomes Win_A_lg.dds and then Win_A_lg_de.dds.
            out.replace(at, std::strlen("Controller/360_"), "Controller/Win_");
            static const struct {
                const char* language;
                const char* pictures[4];
            } kVariants[] = {
                {"fr", {"Win_Y_lg.dds", "Win_Y_sm_grey.dds", "Win_A_lg.dds", "Win_A_sm_grey.dds"}},
                {"it", {"Win_A_lg.dds", "Win_A_sm_grey.dds", nullptr, nullptr}},
                {"de", {"Win_A_lg.dds", "Win_A_sm_grey.dds", nullptr, nullptr}},
                {"es", {"Win_A_lg.dds", "Win_A_sm_grey.dds", nullptr, nullptr}},
                {"ru", {"Win_Y_lg.dds", "Win_Y_sm_grey.dds", "Win_B_lg.dds", "Win_B_sm_grey.dds"}},
            };
            for (const auto& row : kVariants) {
                if (language != row.language)
                    continue;
                // Compares the full path, ignoring case; a picture in another folder keeps its
                // Win_ name without a variant.
                for (const char* picture : row.pictures)
                    if (picture && strcasecmp(out.c_str(), Picture(picture).c_str()) == 0)
                        return Variant(picture, row.language);
            }
        }
        if (Holds(out, "Controller/LS."))
            out = Picture("keys_ls.dds");
        if (Holds(out, "Controller/RS."))
            out = Picture("keys_rs.dds");
        return out;
    }
    // The keys_ and mouse_ pictures chosen here contain neither name tested below, so they pass
    // through unchanged.
    if (Holds(out, "Kivra_stick_"))
        out = StickPicture(out, namePath, language);
    if (Holds(out, "Kivra_RS."))
        out = Picture("keys_rs.dds");
    if (Holds(out, "Kivra_LS."))
        out = Picture("keys_ls.dds");
    return out;
}

} // namespace Morvek
