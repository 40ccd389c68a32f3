#include "tools/shaderpack/PostShaders.h"

#include "tests/support/ShaderAssembler.h"

#include <cstdio>

namespace shaderpack {

namespace {

// A constant of the pixel shader: one vector, or an array of `count`.
struct Constant {
    const char* name;
    int count;          // 0: one vector property; above 0: a vector array of that size
    const char* value;  // default of the property (each element for arrays)
};

struct ShaderCoded {
    const char* name;                       // material and pack stem
    std::vector<Constant> constants;        // c0 upwards, in this order
    std::vector<const char*> samplers;      // s0 upwards
    const char* rows;                       // the pixel shader's instructions after the declarations
    bool screenQuad = true;                 // vertices already in device coordinates; else placed by gLocalToProjection
    bool vertexColour = false;              // placed geometry whose vertex colour reaches the pixel shader as v0,
                                            // alpha-blended over the scene without depth
    bool blended = false;                   // placed geometry, alpha-blended without depth, its blend factors
                                            // and depth write properties an instance may override
    bool depthTested = false;               // with vertexColour: tested against the scene's depth, both faces drawn
    const char* texture = nullptr;          // the samplers' default texture; none set without one
};

// A UI material's stage: the texture coordinate (u, v, 1, 0) through the
// stage's two transform rows (c[row], c[row + 1]), then the stage's sampler.
std::string UIStageRows(int stage, int row, int into)
{
    char line[200];
    std::snprintf(line, sizeof line, "mov r1, r9\ndp4 r1.x, r9, c%d\ndp4 r1.y, r9, c%d\ntexld r%d, r1, s%d\n", row, row + 1,
                  into, stage);
    return line;
}

// The five UI materials: colour stages multiply, opacity stages scale the
// alpha; everything by the multiply colour (c0).
std::string UIRows(const char* types)
{
    std::string rows = "def c20, 1, 0, 0, 0\nmov r9, t0\nmov r9.z, c20.x\nmov r9.w, c20.y\n";
    for (int stage = 0; types[stage]; ++stage) {
        rows += UIStageRows(stage, 1 + 2 * stage, stage == 0 ? 0 : 2);
        if (stage > 0)
            rows += types[stage] == 'c' ? "mul r0, r0, r2\n" : "mul r0.w, r0.w, r2.w\n";
    }
    return rows + "mul r0, r0, c0\nmov oC0, r0\n";
}

std::vector<Constant> UIConstants(int stages)
{
    static const char* const kRows[4][2] = {{"Tex0xformUVa", "Tex0xformUVb"}, {"Tex1xformUVa", "Tex1xformUVb"},
                                            {"Tex2xformUVa", "Tex2xformUVb"}, {"Tex3xformUVa", "Tex3xformUVb"}};
    std::vector<Constant> constants = {{"MultiplyColor", 0, "1 1 1 1"}};
    constants.push_back({kRows[0][0], 0, "1 0 0 0"});
    constants.push_back({kRows[0][1], 0, "0 1 0 0"});
    for (int stage = 1; stage < stages; ++stage) {
        constants.push_back({kRows[stage][0], 0, "1 0 0 0"});
        constants.push_back({kRows[stage][1], 0, "0 1 0 0"});
    }
    return constants;
}

// Every vertex shader here writes a fog factor of 1: the scene's draws run
// with the device's fog on for the world's shaders, which write their own
// factor, and Direct3D fogs a draw whose vertex shader writes none fully.
// Highlights, decals and effects drawn among them stay unfogged so.
#define QO_UNFOGGED_DEF "def c95, 1, 0, 0, 0\n"
#define QO_UNFOGGED_ROW "mov oFog, c95.x\n"

// Full-screen quads: positions in device coordinates, one texture coordinate.
const char* const kQuadVertexRows = "vs_2_0\n" QO_UNFOGGED_DEF
                                    "dcl_position v0\n"
                                    "dcl_texcoord0 v1\n"
                                    "mov oPos, v0\n"
                                    "mov oT0, v1\n" QO_UNFOGGED_ROW;

// Geometry placed by the item's local-to-projection matrix.
const char* const kPlacedVertexRows = "vs_2_0\n" QO_UNFOGGED_DEF
                                      "dcl_position v0\n"
                                      "dcl_texcoord0 v1\n"
                                      "m4x4 oPos, v0, c0\n"
                                      "mov oT0, v1\n" QO_UNFOGGED_ROW;

// Placed geometry with a vertex colour (position, colour, texture coordinate).
const char* const kColouredVertexRows = "vs_2_0\n" QO_UNFOGGED_DEF
                                        "dcl_position v0\n"
                                        "dcl_color0 v1\n"
                                        "dcl_texcoord0 v2\n"
                                        "m4x4 oPos, v0, c0\n"
                                        "mov oD0, v1\n"
                                        "mov oT0, v2\n" QO_UNFOGGED_ROW;

// `count` taps at t0 + c[first + i], weighted by c[weights + i] (or 0.25
// each when weights is negative), summed into r0.
std::string Taps(int count, int first, int weights, int sampler)
{
    std::string rows;
    for (int i = 0; i < count; ++i) {
        char line[160];
        std::snprintf(line, sizeof line, "add r1, t0, c%d\ntexld r1, r1, s%d\n", first + i, sampler);
        rows += line;
        if (weights >= 0)
            std::snprintf(line, sizeof line, i == 0 ? "mul r0, r1, c%d\n" : "mad r0, r1, c%d, r0\n", weights + i);
        else
            std::snprintf(line, sizeof line, i == 0 ? "mul r0, r1, c%d.x\n" : "mad r0, r1, c%d.x, r0\n", 30);
        rows += line;
    }
    return rows;
}

std::string FourTaps(int first, int weights, int sampler)
{
    return Taps(4, first, weights, sampler);
}

std::string ElevenTaps()
{
    std::string rows;
    for (int i = 0; i < 11; ++i) {
        char line[160];
        std::snprintf(line, sizeof line, "add r1, t0, c%d\ntexld r1, r1, s0\n%s r0, r1, c%d%s\n", i,
                      i == 0 ? "mul" : "mad", 11 + i, i == 0 ? "" : ", r0");
        rows += line;
    }
    return rows;
}

// The screen-space shadow mask: the scene depth at t0 gives the point, and
// for each shadow slot k (matrix columns c[4k]..c[4k+3], from the screen
// position (u, v, depth, 1) to the slot's part of the shadow map) the point's
// light depth is compared with the map's. Depths are reversed (larger is
// nearer), so a point lies in shadow when the map holds more than its own
// depth plus the epsilon (gShadowParams.x). A channel is 1 where lit and
// 1 − gShadowParams.w (the shadow alpha) in shadow; each shadowed light has
// its channel. The cascades of the directional light share one channel: a
// point takes the first cascade whose split depth (gProjectedSplitDistance)
// it lies before. The cascade's matrix is chosen before the map is read, so
// a cascaded light costs one map fetch however many cascades it has.
enum class MaskLayout {
    PerSlot,            // slot k in channel k
    Cascades2,          // slots 0 and 1 are cascades: channel 0
    Cascades3,          // slots 0, 1 and 2 are cascades: channel 0
    SpotAndCascades2,   // slot 0 a spot light in channel 0; slots 1 and 2 cascades in channel 1
};

// One slot's comparison into r4.<channel>: the point r1 through the matrix
// whose columns are c[first]..c[first+3], or, with `columns` set, through the
// columns CascadeColumnRows leaves in r5, r6, r8 and r10; r2 and r3 are scratch.
std::string CompareRows(int first, bool columns, char channel)
{
    char line[320];
    if (columns)
        std::snprintf(line, sizeof line, "dp4 r2.x, r1, r5\ndp4 r2.y, r1, r6\ndp4 r2.z, r1, r8\ndp4 r2.w, r1, r10\n");
    else
        std::snprintf(line, sizeof line, "dp4 r2.x, r1, c%d\ndp4 r2.y, r1, c%d\ndp4 r2.z, r1, c%d\ndp4 r2.w, r1, c%d\n", first,
                      first + 1, first + 2, first + 3);
    std::string rows = line;
    std::snprintf(line, sizeof line, "rcp r2.w, r2.w\nmul r2.xyz, r2, r2.w\ntexld r3, r2, s0\nadd r3.y, r2.z, c12.x\nsub r4.%c, r3.y, r3.x\n",
                  channel);
    return rows + line;
}

// The columns of the cascade the point takes into r5, r6, r8 and r10: of the
// `cascades` (2 or 3) slots from `first`, the first whose split depth the
// point's depth is not below (r7.x, then r7.y, not below 0).
std::string CascadeColumnRows(int first, int cascades)
{
    static const int kColumnRegisters[4] = {5, 6, 8, 10};
    std::string rows;
    for (int c = 0; c < 4; ++c) {
        const int r = kColumnRegisters[c];
        char line[200];
        std::snprintf(line, sizeof line, "mov r%d, c%d\n", r, first + 4 * (cascades - 1) + c);
        rows += line;
        if (cascades == 3) {
            std::snprintf(line, sizeof line, "cmp r%d, r7.y, c%d, r%d\n", r, first + 4 + c, r);
            rows += line;
        }
        std::snprintf(line, sizeof line, "cmp r%d, r7.x, c%d, r%d\n", r, first + c, r);
        rows += line;
    }
    return rows;
}

std::string ShadowMaskRows(MaskLayout layout)
{
    // r4.xyz: per channel, the point's depth less the map's (not below 0:
    // lit; a channel of no light stays 0); r7.xy: the depth less the first
    // two split depths.
    std::string rows = "def c20, 1, 0, 0, 0\n"
                       "texld r0, t0, s1\n"
                       "mov r1.xy, t0\n"
                       "mov r1.z, r0.x\n"
                       "mov r1.w, c20.x\n"
                       "sub r7.xy, r0.x, c13\n"
                       "mov r4, c20.y\n";
    switch (layout) {
    case MaskLayout::PerSlot:
        rows += CompareRows(0, false, 'x') + CompareRows(4, false, 'y') + CompareRows(8, false, 'z');
        break;
    case MaskLayout::Cascades2: rows += CascadeColumnRows(0, 2) + CompareRows(0, true, 'x'); break;
    case MaskLayout::Cascades3: rows += CascadeColumnRows(0, 3) + CompareRows(0, true, 'x'); break;
    case MaskLayout::SpotAndCascades2:
        rows += CompareRows(0, false, 'x');
        rows += CascadeColumnRows(4, 2) + CompareRows(0, true, 'y');
        break;
    }
    rows += "sub r5.x, c20.x, c12.w\n"
            "mov r6, c20.x\n"
            "cmp r6.xyz, r4, c20.x, r5.x\n"
            "mov oC0, r6\n";
    return rows;
}

// A five-tap box blur of s0 along gBlurStep (c0): one texel across or down.
// The mask is filtered linearly, so a tap 1.5 texels out lands halfway
// between the outer two texels of its side and reads their mean: three
// fetches give the five texels' weights, each a fifth, where five fetches
// cost two thirds more on the software rasteriser.
const char* const kShadowBlurRows = "def c31, -1.5, 1.5, 0.4, 0.2\n"
                                    "mov r2, c0\n"
                                    "texld r0, t0, s0\n"
                                    "mul r0, r0, c31.w\n"
                                    "mad r1, r2, c31.x, t0\ntexld r1, r1, s0\nmad r0, r1, c31.z, r0\n"
                                    "mad r1, r2, c31.y, t0\ntexld r1, r1, s0\nmad r0, r1, c31.z, r0\n"
                                    "mov oC0, r0\n";

std::vector<ShaderCoded> Materials()
{
    static const std::string perSlot = ShadowMaskRows(MaskLayout::PerSlot);
    static const std::string cascades2 = ShadowMaskRows(MaskLayout::Cascades2);
    static const std::string cascades3 = ShadowMaskRows(MaskLayout::Cascades3);
    static const std::string spotAndCascades2 = ShadowMaskRows(MaskLayout::SpotAndCascades2);
    static const std::string quarter = "def c30, 0.25, 0.25, 0.25, 0.25\n";
    static const std::string downSample = quarter + FourTaps(0, -1, 0) + "mov oC0, r0\n";
    static const std::string gauss = FourTaps(0, 4, 0) + "mov oC0, r0\n";
    // The costly Gaussian: the 13 taps of a diamond, offsets in c0-c15, weights in c16-c31.
    static const std::string costlyGauss = Taps(13, 0, 16, 0) + "mov oC0, r0\n";
    static const std::string lumInitial = quarter + "def c31, 0.2125, 0.7154, 0.0721, 0\n" + FourTaps(0, -1, 0) +
                                          "dp3 r0, r0, c31\nmov oC0, r0\n";
    static const std::string lumFinal = quarter + "def c29, 0.5, 0.5, 0, 0\n" + FourTaps(0, -1, 0) +
                                        "mov r2, c29\ntexld r2, r2, s1\nlrp r0, c4.x, r0, r2\nmov oC0, r0\n";
    static const std::string brightPass = "def c31, 0, 0, 0, 0\n" + ElevenTaps() + "sub r0, r0, c22\nmax r0, r0, c31\nmov oC0, r0\n";
    const char* copy = "texld r0, t0, s0\nmov oC0, r0\n";
    static const std::string ui = UIRows("c");
    static const std::string uiModulate = UIRows("cc");
    static const std::string uiOpacity = UIRows("co");
    static const std::string uiModOpacity = UIRows("cco");
    static const std::string uiModO2 = UIRows("ccoo");
    const char* colour = "mov oC0, c0\n";
    const char* sampleOffsets4 = "g_avSampleOffsets";
    const std::vector<Constant> kShadowMaskConstants = {
        {"gScrSpcShadowMat", 12, "0 0 0 0"}, {"gShadowParams", 0, "0 0 0 1"}, {"gProjectedSplitDistance", 0, "0 0 0 0"}};
    const std::vector<const char*> kShadowMaskSamplers = {"gSamplerShadowMap", "gSamplerDepthChannel"};
    return {
        // Post-process bases.
        {"FsFxCopy", {}, {"gSamplerInput"}, copy},
        {"FsFxReflectionBlur", {{"gBlurParams", 0, "0 0 0 0"}}, {"gSamplerInput"}, copy},
        {"FSFXFrameBackDrop", {}, {"gFrameCopy"}, copy},
        {"FsFxDepthDownSample", {}, {"gDepthInput"}, copy},
        {"FsFxDownSampleComposite", {}, {"gDownSampledInput", "gBackgroundInput", "gFullDepthInput"}, copy},
        {"FsFxDownSampleCompositeBlur", {}, {"gDownSampledInput", "gBackgroundInput", "gFullDepthInput"}, copy},
        {"FsFxColorBlack", {{"gColour", 0, "0 0 0 1"}}, {}, colour},
        {"FSFXSkyboxTriTest", {{"gColour", 0, "0 0 0 0"}}, {}, colour},
        {"screenNoise", {{"gNoise", 0, "1 1 1 0.5"}}, {}, colour},
        // Colour adjustment: the image scaled by the levels-out range plus the minimum.
        {"FsFxPostprocessing_ADJ",
         {{"mAdjustLevelsOutMin", 0, "0 0 0 0"}, {"mAdjustLevelsOutRange", 0, "1 1 1 1"}},
         {"gSamplerInput"},
         "texld r0, t0, s0\nmad r0, r0, c1, c0\nmov oC0, r0\n"},
        // The same with the frame's lightning added: what the lightning pass
        // drew above the clear colour it started from (mLightningClear), less
        // a step of rounding, so that an empty lightning target adds nothing.
        {"FsFxPostprocessing_ADJ_L",
         {{"mAdjustLevelsOutMin", 0, "0 0 0 0"}, {"mAdjustLevelsOutRange", 0, "1 1 1 1"},
          {"mLightningClear", 0, "0 0 0 0"}},
         {"gSamplerInput", "mLightningTex"},
         "def c20, 0.004, 0, 0, 0\ntexld r0, t0, s0\ntexld r1, t0, s1\nmad r0, r0, c1, c0\n"
         "add r1, r1, -c2\nadd r1, r1, -c20.x\nmax r1, r1, c20.y\nadd r0.xyz, r0, r1\nmov oC0, r0\n"},
        // Weighted sums and averages of four taps.
        {"FsFxGaussDownsample", {{sampleOffsets4, 4, "0 0 0 0"}, {"g_avSampleWeights", 4, "0 0 0 0"}}, {"gSamplerInput"}, gauss.c_str()},
        {"FsFxCostlyGaussDownsample", {{sampleOffsets4, 16, "0 0 0 0"}, {"g_avSampleWeights", 16, "0 0 0 0"}},
         {"gSamplerInput"}, costlyGauss.c_str()},
        {"DownSample4x4", {{sampleOffsets4, 4, "0 0 0 0"}}, {"gSamSrcTex0"}, downSample.c_str()},
        {"SampleLumInitial", {{sampleOffsets4, 4, "0 0 0 0"}}, {"gSamSrcTex0"}, lumInitial.c_str()},
        {"SampleLumFinal", {{sampleOffsets4, 4, "0 0 0 0"}, {"gHDRAutoExposureLag", 0, "1 1 1 1"}},
         {"gSamSrcAutoTex0", "gSamSrcAutoTex1"}, lumFinal.c_str()},
        // Bright pass: eleven weighted taps less the threshold, not below 0.
        {"FsFxBrightPassAndHorVGauss",
         {{"g_avSampleOffsets", 11, "0 0 0 0"}, {"g_avSampleWeights", 11, "0 0 0 0"}, {"mBloomThreshold", 0, "0 0 0 0"}},
         {"gSamplerInput"}, brightPass.c_str()},
        // Tone map: the scene scaled by the exposure plus the bloom scaled by the bloom scale.
        {"ToneMapNL", {{"mExposure", 0, "1 1 1 1"}, {"mBloomScale", 0, "0 0 0 0"}},
         {"gSamSrcAutoTex0", "gSamSrcAutoTex1", "gSamSrcAutoTex2"},
         "texld r0, t0, s0\ntexld r1, t0, s1\nmul r1, r1, c1\nmad r0, r0, c0.x, r1\nmov oC0, r0\n"},
        {"ToneMap2", {{"mExposure", 0, "1 1 1 1"}, {"mBloomScale", 0, "0 0 0 0"}},
         {"gSamSrcAutoTex0", "gSamSrcAutoTex1", "gSamSrcAutoTex2"},
         "texld r0, t0, s0\ntexld r1, t0, s1\nmul r1, r1, c1\nmad r0, r0, c0.x, r1\nmov oC0, r0\n"},
        // Depth of field: the image blended toward the blurred image by the far amount.
        {"FsFxDepthOfFieldFast", {{"gDepthOfFieldFarBlurAmount", 0, "0 0 0 0"}},
         {"gSamplerImage", "gSamplerDepthChannel", "gSamplerBlurImage"},
         "texld r0, t0, s0\ntexld r1, t0, s2\nlrp r0, c0.x, r1, r0\nmov oC0, r0\n"},
        {"FsFxDepthOfField", {{"gDepthOfFieldFarBlurAmount", 0, "0 0 0 0"}},
         {"gSamplerImage", "gSamplerDepthChannel", "gSamplerBlurImage"},
         "texld r0, t0, s0\ntexld r1, t0, s2\nlrp r0, c0.x, r1, r0\nmov oC0, r0\n"},
        // The debug view shows the depth channel.
        {"FsFxDepthOfFieldDebug", {}, {"gSamplerImage", "gSamplerDepthChannel", "gSamplerBlurImage"},
         "texld r0, t0, s1\nmov r0, r0.x\nmov oC0, r0\n"},
        // Motion blur: the accumulator blended toward the input by the current frame's amount.
        {"FsFxMotionBlur360", {{"gAmountOfCurrentFrame", 0, "1 1 1 1"}}, {"gSamplerInput", "gSamplerAccumulator"},
         "texld r0, t0, s0\ntexld r1, t0, s1\nlrp r0, c0.x, r0, r1\nmov oC0, r0\n"},
        // The shadow mask and its blur.
        {"ScreenSpaceShadows", kShadowMaskConstants, kShadowMaskSamplers, perSlot.c_str()},
        {"ScreenSpaceShadowsDirL1", kShadowMaskConstants, kShadowMaskSamplers, perSlot.c_str()},
        {"ScreenSpaceShadowsDirL2", kShadowMaskConstants, kShadowMaskSamplers, cascades2.c_str()},
        {"ScreenSpaceShadowsDirL2Spot1", kShadowMaskConstants, kShadowMaskSamplers, spotAndCascades2.c_str()},
        {"ScreenSpaceShadowsDirL3", kShadowMaskConstants, kShadowMaskSamplers, cascades3.c_str()},
        {"FsFxShadowBlur", {{"gBlurStep", 0, "0 0 0 0"}}, {"gColorSampler", "gDepthSampler"}, kShadowBlurRows},
        {"FsFxShadowBlurVertical", {{"gBlurStep", 0, "0 0 0 0"}}, {"gColorSampler", "gDepthSampler"}, kShadowBlurRows},
        {"RenderShadow", {{"gColour", 0, "1 1 1 1"}}, {}, colour, false},
        // The highlights: placed geometry in the highlight's colour.
        {"Targeting", {{"TargetColor", 0, "1 1 1 1"}}, {}, colour, false},
        // Overlays and immediate quads: the texture times the vertex colour and
        // the material's colour; without a texture the two colours alone.
        {"TexColAlpha", {{"gColour", 0, "1 1 1 1"}}, {"BaseTexture"},
         "texld r0, t0, s0\nmul r0, r0, v0\nmul r0, r0, c0\nmov oC0, r0\n", false, true},
        {"ColorMultiply", {{"gColour", 0, "1 1 1 1"}}, {}, "mul r0, v0, c0\nmov oC0, r0\n", false, true},
        // The loading icon over the loading movie: the emblem and its rings'
        // light, each its picture times the vertex colour (white, its alpha
        // the icon's fade).
        {"LoadingIcon", {{"gColour", 0, "1 1 1 1"}}, {"BaseTexture"},
         "texld r0, t0, s0\nmul r0, r0, v0\nmul r0, r0, c0\nmov oC0, r0\n", false, true, false, false, "LoadingIconOrsek"},
        {"LoadingIconBG", {{"gColour", 0, "1 1 1 1"}}, {"BaseTexture"},
         "texld r0, t0, s0\nmul r0, r0, v0\nmul r0, r0, c0\nmov oC0, r0\n", false, true, false, false, "LoadingIconLight"},
        // Particle sprites and ribbons: the texture times the vertex colour,
        // blended over the scene behind what stands in front of them.
        {"ParticleSprite", {{"gColour", 0, "1 1 1 1"}}, {"BaseTexture"},
         "texld r0, t0, s0\nmul r0, r0, v0\nmul r0, r0, c0\nmov oC0, r0\n", false, true, false, true},
        {"ParticleRibbons", {{"gColour", 0, "1 1 1 1"}}, {"BaseTexture"},
         "texld r0, t0, s0\nmul r0, r0, v0\nmul r0, r0, c0\nmov oC0, r0\n", false, true, false, true},
        // Bone-blur trails: the trail texture times the vertex colour (white,
        // its alpha the trail's), blended over the scene behind what stands
        // in front of them.
        {"BoneBlur", {{"gColour", 0, "1 1 1 1"}}, {"BaseTexture"},
         "texld r0, t0, s0\nmul r0, r0, v0\nmul r0, r0, c0\nmov oC0, r0\n", false, true, false, true,
         "Shared/Textures/BoneBlur.dds"},
        // Lightning ribbons: the vertex colour's alpha is the glow's strength,
        // its red the core's; t0 holds (u, v) across the ribbon (0 on its
        // centre line, ±1 at its edges and caps), the core's share of the
        // width and the place along the bolt. The glow fades with the square
        // of (1 − u² − v²); the core is the same shape narrowed to its share.
        // The colour comes out scaled by its strength: the lightning pass
        // keeps the brightest of what it draws.
        {"Lightning", {{"mGlowColour", 0, "0.35 0.55 1 1"}, {"mCoreColour", 0, "1 1 1 1"}}, {},
         "def c20, 1, 0, 4, 0.5\n"
         "mul r0.x, t0.x, t0.x\nmad r0.x, t0.y, t0.y, r0.x\n"
         "add r1.x, c20.x, -r0.x\nmax r1.x, r1.x, c20.y\nmul r1.x, r1.x, r1.x\n"
         "mul r2.x, t0.z, t0.z\nrcp r2.x, r2.x\nmul r2.x, r2.x, r0.x\nmul r2.x, r2.x, c20.z\n"
         "add r2.x, c20.x, -r2.x\nmax r2.x, r2.x, c20.y\n"
         "mul r1.x, r1.x, v0.w\nmul r2.x, r2.x, v0.x\n"
         "add_sat r3.w, r1.x, r2.x\nadd_sat r2.y, r2.x, r2.x\n"
         "mov r4, c1\nadd r4, r4, -c0\nmad r3.xyz, r4, r2.y, c0\nmul r3.xyz, r3, r3.w\nmov oC0, r3\n",
         false, true},
        // The UI's element materials: up to four texture stages, each with its
        // texture-coordinate transform.
        {"UI", UIConstants(1), {"BaseTexture"}, ui.c_str(), false, false, true},
        {"UIModulate", UIConstants(2), {"BaseTexture", "MultiTexture"}, uiModulate.c_str(), false, false, true},
        {"UIOpacity", UIConstants(2), {"BaseTexture", "MultiTexture"}, uiOpacity.c_str(), false, false, true},
        {"UIModOpacity", UIConstants(3), {"BaseTexture", "MultiTexture", "MultiTexture2"}, uiModOpacity.c_str(), false,
         false, true},
        {"UIModO2", UIConstants(4), {"BaseTexture", "MultiTexture", "MultiTexture2", "MultiTexture3"}, uiModO2.c_str(),
         false, false, true},
        // The UI's text: the font's glyph picture times the text colour and the UI tint.
        {"KivraFont", {{"MultiplyColor", 0, "1 1 1 1"}}, {"BaseTexture"},
         "texld r0, t0, s0\nmul r0, r0, v0\nmul r0, r0, c0\nmov oC0, r0\n", false, true},
        // The debug font's text: its glyph picture (the override's "BaseTexture")
        // times the text's vertex colours, so the glyphs show and not their boxes.
        {"FontTahoma14", {{"gColour", 0, "1 1 1 1"}}, {"BaseTexture"},
         "texld r0, t0, s0\nmul r0, r0, v0\nmul r0, r0, c0\nmov oC0, r0\n", false, true},
    };
}

// The default set's other shader-coded materials draw their colour.
const char* const kColourMaterials[] = {
    "FsFxSpuColorOut", "FsFxSpuColorOutGamma", "FsFxSpuColorOutNL", "FsFxSpuColorOutGammaNL",
    "YCrCb2RGB", "ColAlpha", "ColOpaque", "ColorOut", "IBL_BlurDebug",
    "Decal", "DecalBlast", "DecalPulse", "DecalPulseVolume", "DecalBlastVolume", "DecalVolume", "IBL_SHEvaluate",
    "TexColAlphaW",
};

std::string PropertyXml(const std::string& name, const std::string& type, const std::string& value,
                        const std::string& extra = "")
{
    return "  <property name=\"" + name + "\" type=\"" + type + "\" default=\"" + value + "\"" + extra + "/>\n";
}

std::string MaterialXml(const ShaderCoded& s)
{
    std::string properties, inputs;
    for (const Constant& c : s.constants) {
        if (c.count == 0) {
            properties += PropertyXml(c.name, "rgba", c.value);
        } else {
            const std::string size = " arraysize=\"" + std::to_string(c.count) + "\"";
            for (int i = 0; i < c.count; ++i)
                properties += PropertyXml(std::string(c.name) + "[" + std::to_string(i) + "]", "rgba", c.value, size);
        }
        inputs += "          <input name=\"" + std::string(c.name) + "\" variable=\"Materials." + c.name + "\"/>\n";
    }
    for (const char* sampler : s.samplers) {
        properties += PropertyXml(sampler, "texture", s.texture ? s.texture : "[NoTextureSet]");
        inputs += "          <input name=\"" + std::string(sampler) + "\" variable=\"Materials." + sampler + "\"/>\n";
    }
    std::string state = "        <routine name=\"SetRenderState\"/>\n";
    if (s.vertexColour || s.blended) {
        const char* const kBlend[][3] = {{"Alpha", "bool", "TRUE"},
                                         {"SrcBlend", "int", "5"},
                                         {"DestBlend", "int", "6"},
                                         {"ZWrite", "bool", "FALSE"},
                                         {"ZEnable", "bool", s.depthTested ? "TRUE" : "FALSE"}};
        state = "        <routine name=\"SetRenderState\">\n";
        for (const auto& b : kBlend) {
            properties += PropertyXml(b[0], b[1], b[2]);
            state += "          <input name=\"" + std::string(b[0]) + "\" variable=\"MaterialV." + b[0] + "\"/>\n";
        }
        if (s.depthTested) {
            properties += PropertyXml("CullMode", "int", "1");
            state += "          <input name=\"CullMode\" variable=\"MaterialV.CullMode\"/>\n";
        }
        state += "        </routine>\n";
    }
    return "<materialDefinition name=\"" + std::string(s.name) + "\">\n" + properties +
           "  <techniques>\n    <technique platform=\"hlsl\">\n      <pass>\n" + state +
           "        <routine name=\"Draw\">\n"
           "          <input name=\"ShaderFile\" type=\"string\" constant=\"Shared/Shaders/" +
           s.name + ".fx\"/>\n" + inputs +
           "        </routine>\n      </pass>\n    </technique>\n  </techniques>\n</materialDefinition>\n";
}

bool Assemble(const ShaderCoded& s, std::vector<Variation>* variations, std::string* error)
{
    qo_test::ShaderAssembler vertex;
    if (!s.screenQuad)
        vertex.AddFloatConstant("gLocalToProjection", 0, 4);
    qo_test::ShaderAssembler pixel;
    std::string rows = s.vertexColour ? "ps_2_0\ndcl v0\ndcl t0\n" : "ps_2_0\ndcl t0\n";
    uint16_t reg = 0;
    for (const Constant& c : s.constants) {
        const uint16_t count = uint16_t(c.count == 0 ? 1 : c.count);
        qo_test::CtabConstant constant;
        constant.name = c.name;
        constant.registerIndex = reg;
        constant.registerCount = count;
        constant.elements = count;
        pixel.AddConstant(constant);
        reg = uint16_t(reg + count);
    }
    for (size_t i = 0; i < s.samplers.size(); ++i) {
        pixel.AddSampler(s.samplers[i], uint16_t(i));
        rows += "dcl_2d s" + std::to_string(i) + "\n";
    }
    rows += s.rows;
    Variation v{'v', "U1", {}}, p{'p', "U1", {}};
    std::string message;
    const char* vertexRows = s.screenQuad ? kQuadVertexRows : s.vertexColour ? kColouredVertexRows : kPlacedVertexRows;
    if (!vertex.Assemble(vertexRows, &v.tokens, &message) ||
        !pixel.Assemble(rows, &p.tokens, &message)) {
        *error = std::string(s.name) + ": " + message;
        return false;
    }
    variations->push_back(std::move(v));
    variations->push_back(std::move(p));
    return true;
}

// Decals projected onto a model instance: the set's first n decals drawn
// over the instance's own items in one pass. Each decal i has its model-to-
// decal matrix TexMatrix<i> (the decal's square at u, v in 0 … 1), the
// direction it was cast in Direction<i>, both in the model's own space so
// that the decal moves with the instance, and its age in Age<i>. The vertex
// shader hands the pixel shader (u, v, facing) per decal in t<i>, facing
// being -N·direction (0 or more on faces turned toward the cast). The pixel
// shader takes the texture × gColour where u and v lie in 0 … 1 and the face
// is turned toward the cast, its alpha faded from 1 at the end of the hold
// (FadeOutHold2) to 0 after the falloff (FadeOutFalloff2), and lays the
// decals over one another in order.
const char* const kProjectedFamilies[] = {"Decal", "DecalBlast", "DecalPulse"};
constexpr int kProjectedTextureMatrixRegister = 8;   // vertex: TexMatrix<i> at c8 + 4i
constexpr int kProjectedDirectionRegister = 24;      // vertex: Direction<i> at c24 + i
constexpr int kProjectedAgeRegister = 3;             // pixel: gColour c0, hold c1, falloff c2, Age<i> at c3 + i

std::string ProjectedVertexRows(int n)
{
    std::string rows = "vs_2_0\n" QO_UNFOGGED_DEF "dcl_position v0\ndcl_normal v1\nm4x4 oPos, v0, c0\n" QO_UNFOGGED_ROW;
    for (int i = 0; i < n; ++i) {
        char line[200];
        std::snprintf(line, sizeof line, "m4x4 r2, v0, c%d\ndp3 r3.x, v1, c%d\nmov oT%d.xy, r2\nmov oT%d.z, -r3.x\n"
                      "mov oT%d.w, r2.w\n", kProjectedTextureMatrixRegister + 4 * i, kProjectedDirectionRegister + i, i, i,
                      i);
        rows += line;
    }
    return rows;
}

std::string ProjectedPixelRows(int n)
{
    std::string rows = "ps_2_0\n";
    for (int i = 0; i < n; ++i)
        rows += "dcl t" + std::to_string(i) + "\n";
    rows += "dcl_2d s0\ndef c20, 1, 0, 0.0001, 0\nmov r5, c20.y\nadd r6.x, c1.x, c2.x\nmax r6.y, c2.x, c20.z\n"
            "rcp r6.y, r6.y\n";
    for (int i = 0; i < n; ++i) {
        char line[600];
        std::snprintf(line, sizeof line,
                      "texld r1, t%d, s0\n"
                      "mad r2.xy, -t%d, t%d, t%d\n"          // u - u², v - v²: 0 or more inside the square
                      "min r2.x, r2.x, r2.y\n"
                      "min r2.x, r2.x, t%d.z\n"
                      "cmp r2.x, r2.x, c20.x, c20.y\n"
                      "add r3.x, r6.x, -c%d.x\n"              // (hold + falloff - age) / falloff, kept in 0 … 1
                      "mul_sat r3.x, r3.x, r6.y\n"
                      "mul r2.x, r2.x, r3.x\n"
                      "mul r1, r1, c0\n"
                      "mul r2.x, r2.x, r1.w\n"
                      "lrp r5.xyz, r2.x, r1, r5\n"
                      "mad r5.w, -r2.x, r5.w, r5.w\n"
                      "add r5.w, r5.w, r2.x\n",
                      i, i, i, i, i, kProjectedAgeRegister + i);
        rows += line;
    }
    return rows + "max r7.x, r5.w, c20.z\nrcp r7.x, r7.x\nmul r5.xyz, r5, r7.x\nmov oC0, r5\n";
}

bool ProjectedDecalMaterial(const std::string& name, int n, MaterialFile* file, std::string* error)
{
    qo_test::ShaderAssembler vertex, pixel;
    vertex.AddFloatConstant("gLocalToProjection", 0, 4);
    pixel.AddFloatConstant("gColour", 0);
    pixel.AddFloatConstant("FadeOutHold2", 1);
    pixel.AddFloatConstant("FadeOutFalloff2", 2);
    pixel.AddSampler("BaseTexture", 0);
    std::string properties = PropertyXml("gColour", "rgba", "1 1 1 1") + PropertyXml("FadeOutHold2", "float", "6") +
                             PropertyXml("FadeOutFalloff2", "float", "2") +
                             PropertyXml("BaseTexture", "texture", "[NoTextureSet]");
    std::string inputs;
    for (const char* input : {"gColour", "FadeOutHold2", "FadeOutFalloff2", "BaseTexture"})
        inputs += "          <input name=\"" + std::string(input) + "\" variable=\"Materials." + input + "\"/>\n";
    for (int i = 0; i < n; ++i) {
        const std::string digit = std::to_string(i);
        vertex.AddFloatConstant("TexMatrix" + digit, uint16_t(kProjectedTextureMatrixRegister + 4 * i), 4);
        vertex.AddFloatConstant("Direction" + digit, uint16_t(kProjectedDirectionRegister + i));
        pixel.AddFloatConstant("Age" + digit, uint16_t(kProjectedAgeRegister + i));
        properties += PropertyXml("TexMatrix" + digit, "matrix", "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1") +
                      PropertyXml("Direction" + digit, "xyz", "0 0 -1 0") + PropertyXml("Age" + digit, "rgba", "0 0 0 0");
        for (const std::string& input : {"TexMatrix" + digit, "Direction" + digit, "Age" + digit})
            inputs += "          <input name=\"" + input + "\" variable=\"Materials." + input + "\"/>\n";
    }
    // Over the instance's own colour, where the opaque pass left its depth.
    const char* const kBlend[][3] = {{"Alpha", "bool", "TRUE"},  {"SrcBlend", "int", "5"},   {"DestBlend", "int", "6"},
                                     {"ZWrite", "bool", "FALSE"}, {"ZEnable", "bool", "TRUE"}, {"CullMode", "int", "1"}};
    std::string state = "        <routine name=\"SetRenderState\">\n";
    for (const auto& b : kBlend) {
        properties += PropertyXml(b[0], b[1], b[2]);
        state += "          <input name=\"" + std::string(b[0]) + "\" variable=\"MaterialV." + b[0] + "\"/>\n";
    }
    state += "        </routine>\n";
    Variation v{'v', "U1", {}}, p{'p', "U1", {}};
    std::string message;
    if (!vertex.Assemble(ProjectedVertexRows(n), &v.tokens, &message) ||
        !pixel.Assemble(ProjectedPixelRows(n), &p.tokens, &message)) {
        *error = name + ": " + message;
        return false;
    }
    file->materialPath = "Shared/ShaderCoded/" + name + ".material";
    file->materialText = "<materialDefinition name=\"" + name + "\">\n" + properties +
                         "  <techniques>\n    <technique platform=\"hlsl\">\n      <pass>\n" + state +
                         "        <routine name=\"Draw\">\n"
                         "          <input name=\"ShaderFile\" type=\"string\" constant=\"Shared/Shaders/" +
                         name + ".fx\"/>\n" + inputs +
                         "        </routine>\n      </pass>\n    </technique>\n  </techniques>\n</materialDefinition>\n";
    file->packPath = "Shared/Shaders/" + name;
    std::vector<Variation> variations;
    variations.push_back(std::move(v));
    variations.push_back(std::move(p));
    file->packBytes = WriteVariationPack(variations);
    return true;
}

} // namespace

bool BuildShaderCodedMaterials(std::vector<MaterialFile>* files, std::string* error)
{
    std::vector<ShaderCoded> all = Materials();
    for (const char* name : kColourMaterials)
        all.push_back({name, {{"gColour", 0, "1 1 1 1"}}, {}, "mov oC0, c0\n", false});
    for (const ShaderCoded& s : all) {
        std::vector<Variation> variations;
        if (!Assemble(s, &variations, error))
            return false;
        files->push_back({"Shared/ShaderCoded/" + std::string(s.name) + ".material", MaterialXml(s),
                          "Shared/Shaders/" + std::string(s.name), WriteVariationPack(variations)});
    }
    for (const char* family : kProjectedFamilies)
        for (int n = 1; n <= 4; ++n) {
            MaterialFile file;
            if (!ProjectedDecalMaterial(std::string(family) + "Projected" + std::to_string(n), n, &file, error))
                return false;
            files->push_back(std::move(file));
        }
    return true;
}

} // namespace shaderpack
