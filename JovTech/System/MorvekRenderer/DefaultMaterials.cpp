// The fixed set of materials the renderer loads at start-up, and the debug
// colour materials.
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"

#include "JovTech/Core/LibJOV/FixedSizeString.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry.h"

#include <cstring>

namespace Morvek {

namespace {

constexpr uint32_t kCheapPixelFeatures = 0x4000 | 0x8000;   // the debug shader's two feature bits

const char* const kPostProcessSet[] = {
    "Shared\\ShaderCoded\\FsFxSpuColorOut.material",      "Shared\\ShaderCoded\\FsFxSpuColorOutGamma.material",
    "Shared\\ShaderCoded\\FsFxSpuColorOutNL.material",    "Shared\\ShaderCoded\\FsFxSpuColorOutGammaNL.material",
    "Shared\\ShaderCoded\\screenNoise.material",          "Shared\\ShaderCoded\\TexColAlpha.material",
    "Shared\\ShaderCoded\\LoadingIcon.material",          "Shared\\ShaderCoded\\LoadingIconBG.material",
};

// Loaded after the debug colour materials; "%d" names are four names, 1 to 4.
const char* const kSharedSet[] = {
    "Shared\\ShaderCoded\\ColorOut.material",
    "Shared\\ShaderCoded\\ColorMultiply.material",
    "Shared\\ShaderCoded\\UI.material",
    "Shared\\ShaderCoded\\UIModulate.material",
    "Shared\\ShaderCoded\\UIOpacity.material",
    "Shared\\ShaderCoded\\UIModOpacity.material",
    "Shared\\ShaderCoded\\UIModO2.material",
    "Shared\\ShaderNetworks\\CheapShaderForDebug.material",
    "Shared\\ShaderCoded\\IBL_BlurDebug.material",
    "Shared\\ShaderCoded\\KivraFont.material",
    "Shared\\ShaderCoded\\BoneBlur.material",
    "Shared\\ShaderCoded\\Decal.material",
    "Shared\\ShaderCoded\\DecalBlast.material",
    "Shared\\ShaderCoded\\DecalPulse.material",
    "Shared\\ShaderCoded\\DecalPulseProjected%d.material",
    "Shared\\ShaderCoded\\DecalPulseVolume.material",
    "Shared\\ShaderCoded\\DecalBlastProjected%d.material",
    "Shared\\ShaderCoded\\DecalBlastVolume.material",
    "Shared\\ShaderCoded\\DecalProjected%d.material",
    "Shared\\ShaderCoded\\DecalVolume.material",
    "Shared\\ShaderCoded\\DownSample4x4.material",
    "Shared\\ShaderCoded\\FontTahoma14.material",
    "Shared\\ShaderCoded\\FsFxBrightPassAndHorVGauss.material",
    "Shared\\ShaderCoded\\FsFxColorBlack.material",
    "Shared\\ShaderCoded\\FsFxCopy.material",
    "Shared\\ShaderCoded\\FsFxCostlyGaussDownsample.material",
    "Shared\\ShaderCoded\\FsFxDepthDownSample.material",
    "Shared\\ShaderCoded\\FsFxDepthOfField.material",
    "Shared\\ShaderCoded\\FsFxDepthOfFieldDebug.material",
    "Shared\\ShaderCoded\\FsFxDepthOfFieldFast.material",
    "Shared\\ShaderCoded\\FsFxDownSampleComposite.material",
    "Shared\\ShaderCoded\\FSFXFrameBackDrop.material",
    "Shared\\ShaderCoded\\FsFxGaussDownsample.material",
    "Shared\\ShaderCoded\\FsFxMotionBlur360.material",
    "Shared\\ShaderCoded\\FsFxPostprocessing_ADJ.material",
    "Shared\\ShaderCoded\\FsFxPostprocessing_ADJ_L.material",
    "Shared\\ShaderCoded\\FsFxReflectionBlur.material",
    "Shared\\ShaderCoded\\FsFxShadowBlur.material",
    "Shared\\ShaderCoded\\FsFxShadowBlurVertical.material",
    "Shared\\ShaderCoded\\FSFXSkyboxTriTest.material",
    "Shared\\ShaderCoded\\IBL_SHEvaluate.material",
    "Shared\\ShaderCoded\\RenderShadow.material",
    "Shared\\ShaderCoded\\SampleLumFinal.material",
    "Shared\\ShaderCoded\\SampleLumInitial.material",
    "Shared\\ShaderCoded\\ScreenSpaceShadows.material",
    "Shared\\ShaderCoded\\ScreenSpaceShadowsDirL1.material",
    "Shared\\ShaderCoded\\ScreenSpaceShadowsDirL2.material",
    "Shared\\ShaderCoded\\ScreenSpaceShadowsDirL2Spot1.material",
    "Shared\\ShaderCoded\\ScreenSpaceShadowsDirL3.material",
    "Shared\\ShaderCoded\\TexColAlphaW.material",
    "Shared\\ShaderCoded\\ToneMap2.material",
    "Shared\\ShaderCoded\\ToneMapNL.material",
};

const char* const kLoadingIconTextures[] = {"LoadingIconOrsek", "LoadingIconLight"};

// The debug colour material: the one the default set gave, else a wired
// override of the plain material, made once.
AssetCatalogItem* DebugColourMaterial(AssetCatalogItem*& slot, AssetCatalogItem*& override, const char* name,
                                      const char* overrideName)
{
    if (slot == nullptr && override == nullptr) {
        override = LoadMaterialOverride(name, overrideName);
        slot = WireMaterial(override);
    }
    return slot;
}

} // namespace

void MorvekGfx::LoadDefaultMaterials()
{
    if (AssetCatalogItem* item = LoadAndWireMaterialGlobal("Shared\\ShaderNetworks\\Default.material")) {
        if (auto* material = static_cast<Material*>(item->mData))
            MaterialRegistry::Instance().defaultMaterial = material;
    }
    Device::Instance()->LoadZMaterials();
    for (const char* name : kPostProcessSet)
        LoadAndWireMaterialGlobal(name);

    static uint32_t iconCrcs[2] = {NameCrc(kLoadingIconTextures[0]), NameCrc(kLoadingIconTextures[1])};
    for (uint32_t crc : iconCrcs)
        AssetCatalog::PreloadAsset(crc, ASSET_TYPE_TEXTURE);

    movieMaterial = LoadAndWireMaterialGlobal("Shared\\ShaderCoded\\YCrCb2RGB.material");
    colAlphaMaterial = LoadAndWireMaterialGlobal("Shared\\ShaderCoded\\ColAlpha.material");
    colOpaqueMaterial = LoadAndWireMaterialGlobal("Shared\\ShaderCoded\\ColOpaque.material");

    for (const char* name : kSharedSet) {
        if (!std::strstr(name, "%d")) {
            LoadAndWireMaterialGlobal(name);
            continue;
        }
        for (int i = 1; i <= 4; ++i)
            LoadAndWireMaterialGlobal(StringSprintf(name, i));
    }

    if (AssetCatalogItem* item = LoadMaterialResident("Shared\\ShaderNetworks\\CheapPixelForDebug.material")) {
        if (auto* material = static_cast<Material*>(item->mData)) {
            Material::RequireShaderFeatures(material, kCheapPixelFeatures);
            material->Wire();
        }
    }
    targetingMaterial = LoadAndWireMaterialGlobal("Shared\\ShaderCoded\\Targeting.material");
}

AssetCatalogItem* MorvekGfx::GetColOpaqueMaterial()
{
    return DebugColourMaterial(colOpaqueMaterial, m_colOpaqueOverride, "ColOpaque.material", "ColOpaqueOverride");
}

AssetCatalogItem* MorvekGfx::GetColAlphaMaterial()
{
    return DebugColourMaterial(colAlphaMaterial, m_colAlphaOverride, "ColAlpha.material", "ColAlphaOverride");
}

AssetCatalogItem* GetColAlphaMaterial()
{
    return gpMorvekGfx ? gpMorvekGfx->GetColAlphaMaterial() : nullptr;
}

} // namespace Morvek
