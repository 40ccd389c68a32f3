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
};

// Full-screen quads: positions in device coordinates, one texture coordinate.
const char* const kQuadVertexRows = "vs_2_0\n"
                                    "dcl_position v0\n"
                                    "dcl_texcoord0 v1\n"
                                    "mov oPos, v0\n"
                                    "mov oT0, v1\n";

// Geometry placed by the item's local-to-projection matrix.
const char* const kPlacedVertexRows = "vs_2_0\n"
                                      "dcl_position v0\n"
                                      "dcl_texcoord0 v1\n"
                                      "m4x4 oPos, v0, c0\n"
                                      "mov oT0, v1\n";

// Four taps at t0 + c[first + i], weighted by c[weights + i] (or 0.25 each
// when weights is negative), summed into r0.
std::string FourTaps(int first, int weights, int sampler)
{
    std::string rows;
    for (int i = 0; i < 4; ++i) {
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

std::vector<ShaderCoded> Materials()
{
    static const std::string quarter = "def c30, 0.25, 0.25, 0.25, 0.25\n";
    static const std::string downSample = quarter + FourTaps(0, -1, 0) + "mov oC0, r0\n";
    static const std::string gauss = FourTaps(0, 4, 0) + "mov oC0, r0\n";
    static const std::string lumInitial = quarter + "def c31, 0.2125, 0.7154, 0.0721, 0\n" + FourTaps(0, -1, 0) +
                                          "dp3 r0, r0, c31\nmov oC0, r0\n";
    static const std::string lumFinal = quarter + "def c29, 0.5, 0.5, 0, 0\n" + FourTaps(0, -1, 0) +
                                        "mov r2, c29\ntexld r2, r2, s1\nlrp r0, c4.x, r0, r2\nmov oC0, r0\n";
    static const std::string brightPass = "def c31, 0, 0, 0, 0\n" + ElevenTaps() + "sub r0, r0, c22\nmax r0, r0, c31\nmov oC0, r0\n";
    const char* copy = "texld r0, t0, s0\nmov oC0, r0\n";
    const char* colour = "mov oC0, c0\n";
    const char* sampleOffsets4 = "g_avSampleOffsets";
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
        {"FsFxPostprocessing_ADJ_L",
         {{"mAdjustLevelsOutMin", 0, "0 0 0 0"}, {"mAdjustLevelsOutRange", 0, "1 1 1 1"}},
         {"gSamplerInput", "mLightningTex"},
         "texld r0, t0, s0\nmad r0, r0, c1, c0\nmov oC0, r0\n"},
        // Weighted sums and averages of four taps.
        {"FsFxGaussDownsample", {{sampleOffsets4, 4, "0 0 0 0"}, {"g_avSampleWeights", 4, "0 0 0 0"}}, {"gSamplerInput"}, gauss.c_str()},
        {"FsFxCostlyGaussDownsample", {{sampleOffsets4, 4, "0 0 0 0"}, {"g_avSampleWeights", 4, "0 0 0 0"}}, {"gSamplerInput"},
         gauss.c_str()},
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
        {"FsFxShadowBlur", {}, {"gSamplerInput"}, copy},
        {"FsFxShadowBlurVertical", {}, {"gSamplerInput"}, copy},
        {"RenderShadow", {{"gColour", 0, "1 1 1 1"}}, {}, colour, false},
    };
}

// The default set's other shader-coded materials draw their colour.
const char* const kColourMaterials[] = {
    "FsFxSpuColorOut", "FsFxSpuColorOutGamma", "FsFxSpuColorOutNL", "FsFxSpuColorOutGammaNL", "TexColAlpha",
    "LoadingIcon", "LoadingIconBG", "YCrCb2RGB", "ColAlpha", "ColOpaque", "ColorOut", "ColorMultiply", "UI",
    "UIModulate", "UIOpacity", "UIModOpacity", "UIModO2", "IBL_BlurDebug", "KivraFont", "BoneBlur", "Decal",
    "DecalBlast", "DecalPulse", "DecalPulseProjected1", "DecalPulseProjected2", "DecalPulseProjected3",
    "DecalPulseProjected4", "DecalPulseVolume", "DecalBlastProjected1", "DecalBlastProjected2",
    "DecalBlastProjected3", "DecalBlastProjected4", "DecalBlastVolume", "DecalProjected1", "DecalProjected2",
    "DecalProjected3", "DecalProjected4", "DecalVolume", "FontTahoma14", "IBL_SHEvaluate", "ScreenSpaceShadows",
    "ScreenSpaceShadowsDirL1", "ScreenSpaceShadowsDirL2", "ScreenSpaceShadowsDirL2Spot1", "ScreenSpaceShadowsDirL3",
    "TexColAlphaW", "Targeting",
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
        properties += PropertyXml(sampler, "texture", "[NoTextureSet]");
        inputs += "          <input name=\"" + std::string(sampler) + "\" variable=\"Materials." + sampler + "\"/>\n";
    }
    return "<materialDefinition name=\"" + std::string(s.name) + "\">\n" + properties +
           "  <techniques>\n    <technique platform=\"hlsl\">\n      <pass>\n"
           "        <routine name=\"SetRenderState\"/>\n"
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
    std::string rows = "ps_2_0\ndcl t0\n";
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
    if (!vertex.Assemble(s.screenQuad ? kQuadVertexRows : kPlacedVertexRows, &v.tokens, &message) ||
        !pixel.Assemble(rows, &p.tokens, &message)) {
        *error = std::string(s.name) + ": " + message;
        return false;
    }
    variations->push_back(std::move(v));
    variations->push_back(std::move(p));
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
    return true;
}

} // namespace shaderpack
