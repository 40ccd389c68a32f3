// The post-process materials of the frame, their constant cells, the HDR
// chain (down-sampling, luminance with adaptation, bloom, tone mapping), the
// derived HDR constants, the colour adjustment of the composition and the
// frame's settings refresh.
#include "JovTech/Core/LibJOV/FixedSizeString.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/MorvekRenderer/Frame/FilterKernels.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Frame/RendererCore.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Frame/FrameContext.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry.h"
#include "JovTech/System/MorvekRenderer/MatSys/ShaderVariation.h"
#include "JovTech/System/MorvekRenderer/Frame/RenderTargets.h"
#include "JovTech/System/MorvekRenderer/Frame/ScenePasses.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Morvek {

namespace {

using VintraMath::Vec4;

// One flag for the whole process, not one per player or FrameContext: the first RunHdrChain call
// sets it, whichever player that call is for.
bool gExposureAdapted = false;   // set on the first HDR frame: later frames lag

// An instance of the shader-coded base under the instance name, kept and
// marked in use; null when the catalog has no such base.
AssetCatalogItem* Instance(const char* base, const char* name)
{
    // The base picks the file and the name tells instances apart, so one base can serve several:
    // FsFxCopy gives both CopyToPreRefract1 and LuminanceCopy, each with its own inputs.
    return LoadMaterialOverride(StringSprintf("Shared\\ShaderCoded\\%s.material", base), name);
}

// Hands back the material's texture cell, so that a caller can swap the texture later without a
// search by name. The texture is written through the cell too, so the cell holds it on return. A
// null result means there is no cell, and whoever keeps the pointer must test it.
AssetCatalogItem** Texture(AssetCatalogItem* material, const char* sampler, AssetCatalogItem* texture)
{
    AssetCatalogItem** cell = SetMaterialTexture(material, sampler, texture);
    if (cell)
        *cell = texture;
    return cell;
}

// The vector counterpart of Texture. The returned cell is what RefreshHdrConstants,
// RefreshFrameSettings and RunHdrChain write through, so it must be kept if the value is to change
// after creation.
Vec4* Vector(AssetCatalogItem* material, const char* name, const Vec4& value)
{
    Vec4* cell = SetMaterialVec4(material, name, value);
    if (cell)
        *cell = value;
    return cell;
}

Vec4* Array(AssetCatalogItem* material, const char* name, const Vec4* values, unsigned count)
{
    return SetMaterialVec4Array(material, name, values, count);
}

// The eleven taps of a bloom blur along one axis of a source of the size.
void ElevenTaps(int size, bool vertical, float deviation, Vec4 offsets[11], Vec4 weights[11])
{
    // The kernel takes a horizontal flag, hence the negation. Callers pass a quarter of the view's
    // size, which is 0 for a view under 4 pixels, so the size is held at 1 or more.
    GaussKernelLine(!vertical, size > 0 ? size : 1, 11, offsets, weights, 1.0f, true, deviation);
}

// The 2 × 2 box offsets over a source of the size.
void BoxOffsets(int width, int height, Vec4 out[4])
{
    SampleOffsets2x2(width > 0 ? width : 1, height > 0 ? height : 1, out);
}

// The order is the index shared with the cells of post.toneMapCells and the values array in
// RefreshHdrConstants. Moving a name here without moving its value there sends the value to the
// wrong constant.
const char* const kToneMapCells[12] = {"mBloomOffsetX",         "mBloomOffsetY",         "mBloomScale",
                                       "mHDRkneeLow",           "mHDRkneeF",             "mExposure",
                                       "mAutoExposureRangeMin", "mAutoExposureRangeMax", "mAutoExposureClampMin",
                                       "mAutoExposureClampMax", "mGrayTarget",           "mGamma"};

// Same index as the initial values in CreatePostMaterials and the outputs array in
// RefreshHdrConstants; the three must keep one order.
const char* const kAdjustConstants[6] = {"mAdjustLevelsInMin",  "mAdjustLevelsInRange", "mAdjustColorBalance",
                                         "mAdjustDesaturation", "mAdjustLevelsOutMin",  "mAdjustLevelsOutRange"};

float Clamp01(float x)
{
    // Written so that a NaN also gives 0, since it fails the comparison. The depth-of-field values
    // rely on this when the near and far clip are equal: 0 / 0 becomes 0 and a positive value over
    // 0 becomes 1.
    return x > 0.0f ? std::min(x, 1.0f) : 0.0f;
}

} // namespace

bool HasExposureAdapted()
{
    return gExposureAdapted;
}

void ResetExposureAdaptationForTests()
{
    gExposureAdapted = false;
}

// Turns the layer settings into the six vectors of the adjustment shader. It reads the inputs and
// writes the out fields, so it can run each frame without building up error. RefreshHdrConstants
// must call it before it copies those fields.
void AdjustLayersShaderInput::Update(float brightnessSetting)
{
    // The loops index from x across four floats, which relies on Vec4 storing its components one
    // after another.
    const float* from = &levelsInFrom.x;
    const float* to = &levelsInTo.x;
    float* inMin = &outLevelsInMinimum.x;
    float* inRange = &outLevelsInRange.x;
    const float t = levelsInBlend, u = levelsInRangeBlend, a = levelsInAmount;
    for (int k = 0; k < 4; ++k) {
        // The amount blends between no change and the full levels. At a = 0 the minimum is 0 and
        // the range 1, whatever the other inputs. At a = 1, from 0, to 1, t = 0.1 and u = 0.9, the
        // minimum is 0.1 and the range 0.8.
        inMin[k] = a * (from[k] + t * (to[k] - from[k]));
        inRange[k] = 1.0f - a + a * ((to[k] - from[k]) * (u - t));
    }
    const float* colour = &balanceColour.x;
    const float* base = &balanceBase.x;
    // Each channel is measured by how far it falls below the strongest one, so the strongest loses
    // nothing here and the others get a smaller v.
    const float m = std::max(colour[0], std::max(colour[1], colour[2]));
    float balance[3];
    for (int k = 0; k < 3; ++k) {
        const float v = base[k] - (m - colour[k]) + balanceBias;
        // 0.30103 is log10(2), so this is 2 to the power of -strength × v. At strength 1 a v of 1
        // gives 0.5 and a v of -1 gives 2; at strength 0 each channel gets 1.
        balance[k] = std::pow(10.0f, -0.30103f * balanceStrength * v);
    }
    outColourBalance = Vec4(balance[0], balance[1], balance[2], balanceAlpha);
    outDesaturation = Vec4(desaturationColour.x, desaturationColour.y, desaturationColour.z, desaturationAlpha);
    const float* outFrom = &levelsOutFrom.x;
    const float* outTo = &levelsOutTo.x;
    float* outMin = &outLevelsOutMinimum.x;
    float* outRange = &outLevelsOutRange.x;
    const float p = levelsOutBlend, q = levelsOutRangeBlend, a2 = levelsOutAmount;
    for (int k = 0; k < 4; ++k) {
        // The blends p and q set the output span and the from and to colours pick a part of it. At
        // a2 = 1, p = 0.2, q = 0.8, from 0 and to 1, the minimum is 0.2 and the range 0.6. At a2 =
        // 0 they are 0 and 1.
        outMin[k] = a2 * (p + outFrom[k] * (q - p));
        outRange[k] = 1.0f - a2 + a2 * ((q - p) * (outTo[k] - outFrom[k]));
    }
    float offset = 0, b = 1;
    BrightnessToScale(brightnessSetting, &offset, &b);
    for (int k = 0; k < 4; ++k) {
        // The brightness comes last and scales minimum and range alike, so black and white points
        // move together: 0.2 and 0.6 at b = 1.5 become 0.3 and 0.9, which lifts the top from 0.8
        // to 1.2.
        outMin[k] *= b;
        outRange[k] *= b;
    }
}

// The name is looked up at the time of the call. A name without a target gives null, which the
// callers here pass on as the texture.
AssetCatalogItem* FrameContext::TargetItem(const char* name) const
{
    RenderTargetManager::RenderTarget* target = m_renderer->targetBinder.LookupBinding(name);
    return target ? target->item : nullptr;
}

// Keeps a record whose value can be changed at any time and reaches the material at the next
// ApplyBoundConstants. Null comes back when the 64 records are used up, when the material or name
// is null, or when the material has no such constant. Binding the same constant twice takes two
// records, and the later one wins because they are applied in order.
BoundConstant* FrameContext::BindConstant(AssetCatalogItem* material, const char* name, const Vec4& initial)
{
    if (boundConstantCount >= 64 || !material || !name)
        return nullptr;
    Vec4* destination = SetMaterialVec4(material, name, initial);
    if (!destination)
        return nullptr;
    BoundConstant& record = boundConstants[boundConstantCount++];
    record.name = name;
    record.kind = 1;
    record.value = initial;
    record.destination = destination;
    return &record;
}

void FrameContext::ApplyBoundConstants()
{
    for (int i = 0; i < boundConstantCount; ++i)
        if (boundConstants[i].destination)
            *boundConstants[i].destination = boundConstants[i].value;
}

// The order matters. The render targets must be bound before the call, because their items are
// looked up here and put into the materials. The cells must be stored before RefreshHdrConstants
// writes through them, and the wiring comes last so that it sees the finished properties.
void FrameContext::CreatePostMaterials()
{
    if (post.copyToPreRefract)
        return;   // made once per process
    // The size of one player's part of the screen: a 1280 × 720 back buffer with 1 column and 2
    // rows gives 1280 × 360. A column or row count of 0 is taken as 1, which avoids a division by
    // zero.
    const int w = GetBackBufferWidth() / (columns > 0 ? columns : 1);
    const int h = GetBackBufferHeight() / (rows > 0 ? rows : 1);
    AssetCatalogItem* scene = TargetItem("[Scene]");
    AssetCatalogItem* depth = TargetItem("[DepthTex]");

    // The shadow mask's down-samples: made and kept for passes that sample
    // them, drawn by none of the frame's own.
    AssetCatalogItem* mask = TargetItem("[ShadowMask]");
    post.shadowMaskDownsample = Instance("DownSample4x4", "Downsample4x4A");
    Texture(post.shadowMaskDownsample, "gSamSrcTex0", mask);
    Vec4 box[4];
    BoxOffsets(w, h, box);
    Array(post.shadowMaskDownsample, "g_avSampleOffsets", box, 4);
    post.shadowMaskGauss = Instance("FsFxCostlyGaussDownsample", "FsFxCostlyGaussDownsample1");
    Texture(post.shadowMaskGauss, "gSamplerInput", mask);
    Vec4 diamondOffsets[16], diamondWeights[16];
    GaussKernelDiamond(std::max(w / 4, 1), std::max(h / 4, 1), 16, diamondOffsets, diamondWeights, 1.0f, true, 1.0f);
    Array(post.shadowMaskGauss, "g_avSampleOffsets", diamondOffsets, 16);
    Array(post.shadowMaskGauss, "g_avSampleWeights", diamondWeights, 16);
    Vector(post.shadowMaskGauss, "g_scaleAndOffset", Vec4(1, 1, 0, 0));

    post.screenNoiseCopy = Instance("screenNoise", "screenNoiseCopy");
    post.copyToPreRefract = Instance("FsFxCopy", "CopyToPreRefract1");
    Texture(post.copyToPreRefract, "gSamplerInput", scene);

    post.adjust = Instance("FsFxPostprocessing_ADJ", "_ADJ_");
    post.adjustLightning = Instance("FsFxPostprocessing_ADJ_L", "_ADJ_L_");
    // Index 0 is the plain adjuster and index 1 the one with lightning. adjustInput and
    // adjustConstants use the same index, so RefreshHdrConstants can feed both in one loop.
    AssetCatalogItem* adjusters[2] = {post.adjust, post.adjustLightning};
    for (int m = 0; m < 2; ++m) {
        post.adjustInput[m] = Texture(adjusters[m], "gSamplerInput", nullptr);
        // Minimums of 0 and ranges of 1 leave the levels unchanged. They last only until
        // RefreshHdrConstants, further down, replaces them with the outputs of the adjustment
        // layers.
        const Vec4 initial[6] = {Vec4(0, 0, 0, 0), Vec4(1, 1, 1, 1), Vec4(0, 0, 0, 0),
                                 Vec4(0, 0, 0, 0), Vec4(0, 0, 0, 0), Vec4(1, 1, 1, 1)};
        for (int c = 0; c < 6; ++c)
            post.adjustConstants[m][c] = BindConstant(adjusters[m], kAdjustConstants[c], initial[c]);
    }
    Texture(post.adjustLightning, "mLightningTex", TargetItem("[LightningTex]"));
    post.lightningClear = Vector(post.adjustLightning, "mLightningClear", Vec4(0, 0, 0, 0));

    post.reflectionBlur = Instance("FsFxReflectionBlur", "ReflectionBlur");
    Texture(post.reflectionBlur, "gSamplerInput", TargetItem("[refmap]"));
    Vector(post.reflectionBlur, "gBlurParams", Vec4(0.06f, 0.008f, 0.001f, 0));

    CreateHdrMaterials();

    Vec4 offsets[4], weights[4];
    GaussKernel2x2(w > 0 ? w : 1, h > 0 ? h : 1, 4, offsets, weights, 1.0f, true, 0.5f);
    post.dofBlur = Instance("FsFxGaussDownsample", "DofBlur");
    post.dofBlurInput = Texture(post.dofBlur, "gSamplerInput", TargetItem("[TMout]"));
    Array(post.dofBlur, "g_avSampleOffsets", offsets, 4);
    Array(post.dofBlur, "g_avSampleWeights", weights, 4);
    Vector(post.dofBlur, "g_scaleAndOffset", Vec4(1, 1, 0, 0));

    post.dof = Instance("FsFxDepthOfFieldFast", "Dof");
    post.dofDebug = Instance("FsFxDepthOfFieldDebug", "DofDebug");
    static const char* const kDofCells[6] = {"gDepthOfFieldFarBlurPlane",  "gDepthOfFieldFarBlurDistance",
                                             "gDepthOfFieldFarBlurAmount", "gDepthOfFieldNearBlurPlane",
                                             "gDepthOfFieldNearBlurDistance", "gDepthOfFieldNearBlurAmount"};
    const DepthOfFieldSettings& dof = settings.depthOfField[0];
    // These are plain distances from the first player's settings. RefreshFrameSettings later
    // writes the same cells in the same order, but as fractions of the clip range, so the two sets
    // of numbers are not comparable.
    const float initial[6] = {dof.farBlurDistance + dof.farBlurPlane, dof.farBlurDistance, dof.farBlurAmount,
                              dof.nearBlurDistance - dof.nearBlurPlane, dof.nearBlurDistance, dof.nearBlurAmount};
    AssetCatalogItem* dofMaterials[2] = {post.dof, post.dofDebug};
    for (int m = 0; m < 2; ++m) {
        Texture(dofMaterials[m], "gSamplerImage", TargetItem("[TMout]"));
        Texture(dofMaterials[m], "gSamplerDepthChannel", depth);
        post.dofBlurImage[m] = Texture(dofMaterials[m], "gSamplerBlurImage", TargetItem("[TMblur2]"));
        for (int c = 0; c < 6; ++c)
            post.dofCells[m][c] = Vector(dofMaterials[m], kDofCells[c], SplatVec4(initial[c]));
    }
    post.edgeDetect = Vector(post.dof, "gEdgeDetectSensitivity", SplatVec4(256.0f));

    post.depthDownSample = Instance("FsFxDepthDownSample", "DepthDownSample");
    Texture(post.depthDownSample, "gDepthInput", depth);
    post.downSampleComposite = Instance("FsFxDownSampleComposite", "DownSampleComposite");
    post.downSampleCompositeBlur = Instance("FsFxDownSampleCompositeBlur", "DownSampleCompositeBlur");
    AssetCatalogItem* composites[2] = {post.downSampleComposite, post.downSampleCompositeBlur};
    for (int m = 0; m < 2; ++m) {
        post.compositeInputs[m][0] = Texture(composites[m], "gBackgroundInput", scene);
        post.compositeInputs[m][1] = Texture(composites[m], "gDownSampledInput", TargetItem("[alphaDownTexture]"));
        post.compositeInputs[m][2] = Texture(composites[m], "gFullDepthInput", depth);
    }
    post.clearColourBlack = Instance("FsFxColorBlack", "ClearColorBlack");

    post.motionBlur = Instance("FsFxMotionBlur360", "MotionBlur");
    post.motionBlurInput = Texture(post.motionBlur, "gSamplerInput", scene);
    // No accumulator is bound at creation; the cell is kept so that one can be set through it.
    post.motionBlurAccumulator = Texture(post.motionBlur, "gSamplerAccumulator", nullptr);
    post.motionBlurAmount = Vector(post.motionBlur, "gAmountOfCurrentFrame", SplatVec4(1.0f / 60.0f));
    post.motionBlurDeformDirection = Vector(post.motionBlur, "gDeformDirection", Vec4(0, 0, 0, 1));
    post.motionBlurDeformScale = Vector(post.motionBlur, "gDeformScale", SplatVec4(0.95f));
    post.motionBlurCenterPoint = Vector(post.motionBlur, "gDeformCenterPoint", Vec4(0.5f, 0.5f, 0.5f, 1));
    post.motionBlurStartFade = Vector(post.motionBlur, "gStartFade", SplatVec4(0));
    post.motionBlurEndFade = Vector(post.motionBlur, "gEndFade", SplatVec4(0));
    post.motionBlurGreyScaleAmount = Vector(post.motionBlur, "gGreyScaleAmt", SplatVec4(0));

    post.frameBackDrop = Instance("FSFXFrameBackDrop", "FSFXFrameBackDropA");
    Texture(post.frameBackDrop, "gFrameCopy", scene);
    post.skyboxTriTest = LoadMaterialResident("Shared\\ShaderCoded\\FSFXSkyboxTriTest.material");

    // Must follow CreateHdrMaterials and the BindConstant calls above, since it writes through the
    // cells and records they stored. Until then the tone map cells hold the zeros they were made
    // with.
    RefreshHdrConstants();
    // Every instance is wired with the properties it was given.
    AssetCatalogItem* made[] = {post.screenNoiseCopy, post.copyToPreRefract, post.adjust, post.adjustLightning,
                                post.reflectionBlur, post.dofBlur, post.dof, post.dofDebug, post.depthDownSample,
                                post.downSampleComposite, post.downSampleCompositeBlur, post.clearColourBlack,
                                post.motionBlur, post.frameBackDrop, post.skyboxTriTest, post.toneMap2};
    for (AssetCatalogItem* item : made)
        WireMaterial(item);
    // toneMap2 is not part of hdrStage, which is why it stands in the list above instead.
    for (AssetCatalogItem* item : post.hdrStage)
        WireMaterial(item);
    MaterialRegistry::Instance().WirePendingMaterials();
}

// Fills post.hdrStage so that an index means the same here and in RunHdrChain: 0 is the
// quarter-size copy, 1 to 5 the luminance, 6 and 7 the bloom blurs and 8 the tone map. A stage
// added or moved needs the same change in the name and target tables there.
void FrameContext::CreateHdrMaterials()
{
    const int w = GetBackBufferWidth() / (columns > 0 ? columns : 1);
    const int h = GetBackBufferHeight() / (rows > 0 ? rows : 1);
    // A negative width means no size has been chosen yet. Rounding down to a multiple of 8 makes
    // the later division by 4 exact: a width of 1366 becomes 1360, and a quarter of that is 340.
    if (hdrWidth8 < 0) {
        hdrWidth8 = w - w % 8;
        hdrHeight8 = h - h % 8;
    }
    struct Stage {
        const char* name;
        const char* base;
    };
    static const Stage kStages[9] = {{"HdrDown320x180", "DownSample4x4"},
                                     {"SampleLumInitialA", "SampleLumInitial"},
                                     {"DownSample4x4SLum1", "DownSample4x4"},
                                     {"Downsample4x4TextureScaleLum2", "DownSample4x4"},
                                     {"SampleLuminanceFinal", "SampleLumFinal"},
                                     {"LuminanceCopy", "FsFxCopy"},
                                     {"BrightPassAndHorzGaussBlurForBloom", "FsFxBrightPassAndHorVGauss"},
                                     {"BrightPassAndVertGaussBlurForBloom", "FsFxBrightPassAndHorVGauss"},
                                     {"_ToneMapNL_", "ToneMapNL"}};
    for (int i = 0; i < 9; ++i)
        post.hdrStage[i] = Instance(kStages[i].base, kStages[i].name);
    Vec4 offsets[4];
    // Each size belongs to the texture that the stage reads, not the one it draws, because the box
    // offsets are steps between source texels. The two tables share the stage index.
    const int sizes[4][2] = {{w, h}, {hdrWidth8 / 4, hdrHeight8 / 4}, {64, 64}, {16, 16}};
    const char* const sources[4] = {"[Scene]", "[hdrTexScaled]", "[gapTexToneMap3]", "[gapTexToneMap2]"};
    for (int i = 0; i < 4; ++i) {
        BoxOffsets(sizes[i][0], sizes[i][1], offsets);
        Texture(post.hdrStage[i], "gSamSrcTex0", TargetItem(sources[i]));
        Array(post.hdrStage[i], "g_avSampleOffsets", offsets, 4);
    }
    BoxOffsets(4, 4, offsets);
    // The final luminance stage reads the new luminance beside the adapted one of the previous
    // run. Stage 5 then copies the result into that older target, so the adaptation carries over
    // from run to run.
    Texture(post.hdrStage[4], "gSamSrcAutoTex0", TargetItem("[gapTexToneMap1]"));
    Texture(post.hdrStage[4], "gSamSrcAutoTex1", TargetItem("[oldAdapLum]"));
    Array(post.hdrStage[4], "g_avSampleOffsets", offsets, 4);
    post.exposureLag = Vector(post.hdrStage[4], "gHDRAutoExposureLag", SplatVec4(settings.exposureLag));
    Texture(post.hdrStage[5], "gSamplerInput", TargetItem("[gapTexToneMap0]"));

    Vec4 tapOffsets[11], tapWeights[11];
    for (int b = 0; b < 2; ++b) {
        // The first pass blurs along the width and the second along the height, each with the
        // quarter size of its own axis. RunHdrChain works out the same kernels again for the
        // actual view size.
        ElevenTaps(b == 0 ? w / 4 : h / 4, b == 1, 0.5f * hdr.bloomDeviationScale, tapOffsets, tapWeights);
        AssetCatalogItem* stage = post.hdrStage[6 + b];
        Texture(stage, "gSamplerInput", TargetItem(b == 0 ? "[hdrTexScaled]" : "[gapTexBloomHz]"));
        post.bloomOffsets[b] = Array(stage, "g_avSampleOffsets", tapOffsets, 11);
        post.bloomWeights[b] = Array(stage, "g_avSampleWeights", tapWeights, 11);
        // The bloom setting applies to the first pass. The second reads that pass's output, so its
        // threshold is a fixed 0.001 and the cut is not made twice.
        post.bloomThreshold[b] = Vector(stage, "mBloomThreshold", SplatVec4(b == 0 ? settings.bloomThreshold : 0.001f));
        if (b == 1)
            Vector(stage, "g_scaleAndOffset", Vec4(1, 1, 0, 0));
    }

    post.toneMap2 = Instance("ToneMap2", "ToneMap");
    // Both tone maps get the same inputs and the same twelve cells, so either can be drawn with
    // the values of one refresh.
    AssetCatalogItem* toneMaps[2] = {post.hdrStage[8], post.toneMap2};
    for (int m = 0; m < 2; ++m) {
        Texture(toneMaps[m], "gSamSrcAutoTex0", TargetItem("[Scene]"));
        Texture(toneMaps[m], "gSamSrcAutoTex1", TargetItem("[gapTexBloom1]"));
        Texture(toneMaps[m], "gSamSrcAutoTex2", TargetItem("[gapTexToneMap0]"));
        Texture(toneMaps[m], "mLightningTex", TargetItem("[LightningTex]"));
        for (int c = 0; c < 12; ++c)
            post.toneMapCells[m][c] = Vector(toneMaps[m], kToneMapCells[c], SplatVec4(0));
    }
}

// Derives the shader constants from the settings and writes them straight into the materials. It
// runs once at creation and again from RefreshFrameSettings, so a changed setting shows at the
// next refresh.
void FrameContext::RefreshHdrConstants()
{
    // The knee settings are exponents of 2, and the upper end of the span is fixed at 2^3.5, about
    // 11.31. With exponents 0 and 5 the low knee is 1, the range 32 - 1 = 31 and the span about
    // 10.31.
    hdr.kneeLow = std::exp2(hdr.kneeLowExponent);
    hdr.kneeRange = std::exp2(hdr.kneeHighExponent) - hdr.kneeLow;
    hdr.kneeSpan = std::exp2(3.5f) - hdr.kneeLow;
    hdr.kneeFactor = SolveLogCurveScale(hdr.kneeRange, hdr.kneeSpan);
    // Exposure is counted in stops: 2^2.47393 is about 5.556, so a setting of 0 gives 5.556 and a
    // setting of 1 doubles it to 11.11. Both clamps below use the same offset, which keeps them on
    // the exposure's scale.
    hdr.exposureScale = std::exp2(settings.exposure + 2.47393f);
    hdr.clampMinScale = std::exp2(settings.autoExposureClampMin + 2.47393f);
    hdr.clampMaxScale = std::exp2(settings.autoExposureClampMax + 2.47393f);
    // The shader gets the reciprocal, so a gamma of 2.2 is sent as about 0.4545. The gamma must
    // not be 0.
    hdr.inverseGamma = 1.0f / hdr.gamma;
    hdr.bloomScale = Vec4(settings.bloomAmount, settings.bloomAmount, settings.bloomAmount, 0);

    const Vec4 values[12] = {SplatVec4(settings.bloomOffsetX),        SplatVec4(settings.bloomOffsetY),
                             hdr.bloomScale,                      SplatVec4(hdr.kneeLow),
                             SplatVec4(hdr.kneeFactor),               SplatVec4(hdr.exposureScale),
                             SplatVec4(settings.autoExposureRangeMin), SplatVec4(settings.autoExposureRangeMax),
                             SplatVec4(hdr.clampMinScale),            SplatVec4(hdr.clampMaxScale),
                             SplatVec4(hdr.greyTarget),               SplatVec4(hdr.inverseGamma)};
    for (int m = 0; m < 2; ++m) {
        // All or nothing per material: if one of the twelve cells is missing, that tone map keeps
        // its old values rather than a mix of old and new.
        bool complete = true;
        for (int c = 0; c < 12; ++c)
            complete = complete && post.toneMapCells[m][c];
        if (complete)
            for (int c = 0; c < 12; ++c)
                *post.toneMapCells[m][c] = values[c];
    }

    adjustLayers.Update(brightness);
    const Vec4 outputs[6] = {adjustLayers.outLevelsInMinimum, adjustLayers.outLevelsInRange,
                             adjustLayers.outColourBalance,   adjustLayers.outDesaturation,
                             adjustLayers.outLevelsOutMinimum, adjustLayers.outLevelsOutRange};
    for (int m = 0; m < 2; ++m)
        for (int c = 0; c < 6; ++c)
            if (post.adjustConstants[m][c])
                post.adjustConstants[m][c]->value = outputs[c];
    // Pushes the values just stored into the materials. Setting a record's value alone changes
    // nothing on screen.
    ApplyBoundConstants();
}

void FrameContext::UpdateAutoHalfResolution()
{
    GfxState* gfx = GetGfxState();
    loadA = 0;
    if (!gfx || !gfx->autoHalfResolution)
        return;
    const uint32_t counterAOnEntry = counterA;
    sumA += loadA / float(gfx->halfResPeriodA);
    sumB += loadB / float(gfx->halfResPeriodB);
    // sumB gains loadB divided by the period on each call, so once a full period has passed it is
    // the mean load: with a period of 30, thirty shares of 1/30. The period must not be 0, because
    // the remainder by 0 is undefined.
    if (counterB % uint32_t(gfx->halfResPeriodB) == 0) {
        averageB = sumB;
        counterB = 0;
        sumB = 0;
    }
    if (loadA > gfx->halfResLoadThresholdA && averageB > gfx->halfResAverageThresholdB) {
        gfx->halfResolution = true;
        counterA = 0;
        sumA = 0;
    } else if (counterAOnEntry % uint32_t(gfx->halfResPeriodA) == 0) {
        if (gfx->halfResLoadThresholdB > sumA)
            gfx->halfResolution = false;
        counterA = 0;
        sumA = 0;
    }
    ++counterA;
    ++counterB;
}

void FrameContext::RefreshFrameSettings(float)
{
    GfxState* gfx = GetGfxState();
    UpdateAutoHalfResolution();
    // The half-resolution translucency stays off: the switch is cleared
    // before anything reads it.
    if (gfx)
        gfx->halfResolution = false;
    // Debug colours give the reflection and the scene different clear colours; otherwise both take
    // the same one. The number of bytes copied is the destination's size, so the source arrays
    // must be at least as large.
    if (gfx && gfx->debugColours) {
        std::memcpy(reflectionClearColour, debugBackgroundColour, sizeof reflectionClearColour);
        const float magenta[4] = {1, 0, 1, 0.5f};
        std::memcpy(sceneClearColour, magenta, sizeof sceneClearColour);
    } else {
        std::memcpy(reflectionClearColour, clearColour, sizeof reflectionClearColour);
        std::memcpy(sceneClearColour, clearColour, sizeof sceneClearColour);
    }
    if (gfx) {
        // The switch was cleared above, so the full back buffer size and the full depth texture
        // are taken here. The size is that of the whole back buffer, not of one player's part.
        const bool half = gfx->halfResolution;
        gfx->sceneWidth = float(half ? GetBackBufferWidth() / 2 : GetBackBufferWidth());
        gfx->sceneHeight = float(half ? GetBackBufferHeight() / 2 : GetBackBufferHeight());
        gfx->sceneDepthTexture = TargetItem(half ? "[depthDownTexture]" : "[DepthTex]");
    }
    RefreshHdrConstants();

    const float n = m_renderer->nearClip;
    // The clip span that turns distances into fractions of the depth range. It can be 0 when both
    // clips are equal, and Clamp01 absorbs the result.
    const float r = std::fabs(m_renderer->farClip - m_renderer->nearClip);
    for (int p = 0; p < playerCount; ++p) {
        if (!viewSlots[kSceneViewSlot + p])
            continue;
        bool complete = true;
        for (int m = 0; m < 2; ++m)
            for (int c = 0; c < 6; ++c)
                complete = complete && post.dofCells[m][c];
        if (!complete)
            continue;
        // Zeros are written even when depth of field is off, so the materials do not go on using
        // the values of an earlier frame.
        float values[6] = {0, 0, 0, 0, 0, 0};
        if (depthOfFieldEnabled && settings.depthOfFieldType > 0.0f) {
            const DepthOfFieldSettings& d = settings.depthOfField[p];
            // With clips at 1 and 101 the span is 100. A far distance of 51 and a plane of 20 give
            // (20 + 51 - 1) / 100 = 0.7 here and 0.5 on the next line. A near distance of 11 and a
            // plane of 5 give 0.05 and 0.1.
            values[0] = Clamp01((d.farBlurPlane + d.farBlurDistance - n) / r);
            values[1] = Clamp01((d.farBlurDistance - n) / r);
            values[2] = d.farBlurAmount;
            values[3] = Clamp01((d.nearBlurDistance - d.nearBlurPlane - n) / r);
            values[4] = Clamp01((d.nearBlurDistance - n) / r);
            values[5] = d.nearBlurAmount;
        }
        for (int m = 0; m < 2; ++m)
            for (int c = 0; c < 6; ++c)
                *post.dofCells[m][c] = SplatVec4(values[c]);
    }
}

// Asks the compiled tone map shader whether it samples the luminance. Wherever the answer cannot
// be found it returns true, since drawing luminance stages that go unused costs time, while
// leaving out needed ones would spoil the exposure.
bool FrameContext::ToneMapReadsLuminance() const
{
    AssetCatalogItem* item = post.hdrStage[8];
    if (!item || item->mAssetType != kMaterialAssetType)
        return true;
    // The lock must live until the return, because the material, its pass and the shader variation
    // are read while it is held.
    ItemLock lock(item);
    const Material* material = lock.as<Material>();
    const Pass* pass = material ? material->passes : nullptr;
    if (!pass || !pass->drawRoutine)
        return true;
    VertexShaderVariation* vertex = nullptr;
    PixelShaderVariation* pixel = nullptr;
    pass->drawRoutine->GetVariations(&vertex, &pixel, ShaderFlags(ShaderFlags::kBase));
    if (!pixel || !pixel->shader)
        return true;
    const int32_t sampler = SamplerRegister(pixel->table, "gSamSrcAutoTex2");
    if (sampler < 0)
        return false;   // the shader has no sampler of that name to bind the result to
    // The mask has one bit per register: samplersRead 0x5 means registers 0 and 2 are read and 1
    // is not. A register of 32 or more has no bit and would be an undefined shift, so it is tested
    // first and counts as read.
    return sampler >= 32 || (pixel->samplersRead & (1u << sampler)) != 0;
}

// Draws the chain for one view. The bloom kernels and the exposure lag go into the materials
// before any quad is drawn, because the stages use whatever the cells hold at that moment.
void FrameContext::RunHdrChain(int, const PlayerScreenDimensions& dimensions)
{
    Vec4 offsets[11], weights[11];
    for (int b = 0; b < 2; ++b) {
        // The blur reads a quarter-size picture, so a 1280 × 720 view gives 320 for the horizontal
        // pass and 180 for the vertical one.
        const int size = b == 0 ? dimensions.width / 4 : dimensions.height / 4;
        ElevenTaps(size, b == 1, 0.5f * hdr.bloomDeviationScale, offsets, weights);
        if (post.bloomOffsets[b] && post.bloomWeights[b] && post.bloomThreshold[b]) {
            std::copy(offsets, offsets + 11, post.bloomOffsets[b]);
            std::copy(weights, weights + 11, post.bloomWeights[b]);
            *post.bloomThreshold[b] = SplatVec4(b == 0 ? settings.bloomThreshold : 0.001f);
        }
    }
    // The luminance stages (1-5) feed only the tone map's exposure: a tone
    // map whose shader never samples their result (a fixed exposure, as the
    // demo's) gets none of them, nor the quarter-size copy (stage 0) unless
    // the bloom reads it.
    const bool luminanceRead = ToneMapReadsLuminance();
    // The first run uses a lag of 1 because there is no earlier luminance to adapt from; later
    // runs use the setting. The flag is raised after this line so that the first run still sees it
    // down.
    if (post.exposureLag)
        *post.exposureLag = SplatVec4(gExposureAdapted ? settings.exposureLag : 1.0f);
    gExposureAdapted = true;

    static const char* const kStageNames[9] = {"DownSample4x4",  "SampleLumInitial", "DownSample4x4SLum1",
                                               "DownSample4x4SLum2", "SampleLumFinal", "LuminanceCopy",
                                               "BloomHorzBlur",  "BloomVertBlur",    "ToneMapNL"};
    // The target each stage draws into, by stage index. Later stages read earlier targets:
    // hdrTexScaled feeds both stage 1 and stage 6, and toneMap[0] feeds stage 5 and the tone map.
    // The stages therefore have to run in rising order.
    TextureResource* const stageTargets[9] = {targets.hdrTexScaled,    targets.toneMap[3],      targets.toneMap[2],
                                              targets.toneMap[1],      targets.toneMap[0],      targets.oldAdaptedLuminance,
                                              targets.bloomHorizontal, targets.bloom1,          targets.toneMapped};
    // Cleared before the quad is looked up, so a missing quad leaves a count of 0 and not that of
    // the previous run.
    hdrStagesRun = 0;
    const ScreenQuad* quad = FindQuad("FullUVQuad");
    if (!quad)
        return;
    // The tone map adds the bloom times the bloom scale: at a scale of
    // exactly 0 the bloom adds nothing whatever it holds, so its two blur
    // passes are not drawn. (A sector without bloom, as the demo's, saves
    // two quarter-size passes of eleven taps each and their target switches.)
    const bool bloomWeighed = hdr.bloomScale.x != 0.0f || hdr.bloomScale.y != 0.0f || hdr.bloomScale.z != 0.0f;
    for (int i = 0; i < 9; ++i) {
        // Stage 0 is dropped only when neither of its readers runs. With toneMapComposed off,
        // luminance and bloom both in use draw 9 stages; bloom alone draws 0, 6, 7 and 8;
        // luminance alone draws 0 to 5 and 8; with neither, only the tone map is left.
        // toneMapComposed takes stage 8 out of each case.
        if ((!bloomWeighed && (i == 6 || i == 7)) || (toneMapComposed && i == 8) ||
            (!luminanceRead && i >= 1 && i <= 5) || (!luminanceRead && !bloomWeighed && i == 0))
            continue;
        DrawQuad(kStageNames[i], stageTargets[i], *quad, post.hdrStage[i]);
        ++hdrStagesRun;
    }
}

} // namespace Morvek
