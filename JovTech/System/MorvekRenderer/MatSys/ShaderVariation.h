// Shader variations and the variation packs that hold them: many compiled
// vertex and pixel shaders of one effect, one per combination of features
// (a ShaderFlags word). Each variation finds, once at load, the registers of
// the engine's per-draw constants in its constant table.
#pragma once

#include "JovTech/System/MorvekRenderer/MatSys/ShaderFlags.h"
#include "JovTech/System/MorvekRenderer/Device/ShaderCache.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct AssetCatalogItem;

namespace Morvek {

class DrawRoutine;
class MaterialRegistry;

// The engine constants of a vertex variation, in register-table order.
enum VertexEngineConstant : int {
    VEC_gBones, VEC_gLeftEyeBone, VEC_gRightEyeBone, VEC_gMorphFactors, VEC_gMorphTextureScaleFactors,
    VEC_gTessellationFactor, VEC_gLocalToWorld, VEC_gWorldToLocal, VEC_gLocalToProjection, VEC_gDistort1PhaseFreq,
    VEC_gDistort2PhaseFreq, VEC_gDistort1SizeOffset, VEC_gDistort2SizeOffset, VEC_gPushPosRadius, VEC_gPushSpeedSize,
    VEC_gPushVertFlatnessAndSize, VEC_gPlayerPosRadius, VEC_gPlayerSpeedSize, VEC_gPulsateScale, VEC_gFogType,
    VEC_gFogStart, VEC_gFogEnd, VEC_gFogDensity, VEC_gTime, VEC_gCameraPos, VEC_gCameraDir, VEC_gWorldToProjection,
    VEC_gWorldToProjShadowZOrig, VEC_gWorldToProjShadowWOrig, VEC_DMMExtras, VEC_gNegativelyScaled,
    VEC_Count
};

// The engine constants of a pixel variation, in register-table order.
enum PixelEngineConstant : int {
    PEC_gFade, PEC_gBakedShadowLightMask1, PEC_gBakedShadowLightMask2, PEC_gAmbientOcclusionMask, PEC_gAOContrast,
    PEC_gLightMapScale, PEC_gSpotLightEnabled, PEC_gSpotLightCastsShadows, PEC_gSpotLightPos, PEC_gSpotLightColor,
    PEC_gSpotLightAtten, PEC_gSpotLightShadMask, PEC_gSpotLightDir, PEC_gSpotLightConeInvDelta,
    PEC_gSpotLightCosOuterConehalf, PEC_gProjTexLightEnabled, PEC_gProjTexLightProjMat, PEC_gProjTexLightTex,
    PEC_gProjTexLightOptions, PEC_gEnableIBL, PEC_gSHLightingCoefficient, PEC_ModelVariation, PEC_gGlobalLightA,
    PEC_gGlobalLightB, PEC_gGlobalLightC, PEC_gGlobalLightD, PEC_gFogColor, PEC_gRefUVMult, PEC_gTime,
    PEC_gShadowParams, PEC_gWorldToLightProj, PEC_gWorldToProjShadowZOrigArr, PEC_gWorldToProjShadowWOrigArr,
    PEC_gScrSpcShadowMat, PEC_gProjectedSplitDistance, PEC_gShadowViewportScaleBias, PEC_gProjToCameraZ,
    PEC_gProjToCameraW, PEC_gCameraPos, PEC_gSamShadowMap, PEC_gAlphaRef,
    PEC_Count
};

extern const char* const kVertexEngineConstantNames[VEC_Count];
extern const char* const kPixelEngineConstantNames[PEC_Count];

constexpr int kFirstVertexSampler = 257; // D3DVERTEXTEXTURESAMPLER0

struct VertexShaderVariation {
    ShaderFlags flags;
    IDirect3DVertexShader9* shader = nullptr;
    VertexTable* table = nullptr;
    uint32_t byteSize = 0;                // 0 until created
    int32_t registers[VEC_Count];         // -1: the shader has no such constant

    VertexShaderVariation();
    void ResolveEngineConstants();
};

struct PixelShaderVariation {
    ShaderFlags flags;
    IDirect3DPixelShader9* shader = nullptr;
    PixelTable* table = nullptr;
    uint32_t byteSize = 0;
    int32_t registers[PEC_Count];
    uint32_t samplersRead = ~0u;          // bit s: an instruction samples s; every bit when unknown

    PixelShaderVariation();
    void ResolveEngineConstants();
};

// The register of a named constant in a table (-1 when absent), and the
// sampler index of a named sampler (-1 when absent).
int32_t ConstantRegister(ID3DXConstantTable* table, const char* name);
int32_t SamplerRegister(ID3DXConstantTable* table, const char* name);

// The samplers a pixel shader's instructions sample (bit s for sampler s),
// from its bytecode: a sampler that is only declared is not read. Every bit
// when that cannot be told (a stream before shader model 2, or one that
// does not walk to its end token).
uint32_t PixelShaderSamplersRead(const uint8_t* body, size_t size);

// A list of variations of one stage, looked up by their exact flags.
template <class Variation>
class VariationList {
public:
    Variation* GetVariation(uint32_t flags) const;                  // exact match, or null
    bool AddVariation(uint32_t flags, Variation* variation);        // false when the flags are taken
    bool HasFeatures(uint32_t flags) const;                         // some variation shares a bit

    std::vector<Variation*> variations;
};

class VertexShaderVariationPack : public VariationList<VertexShaderVariation> {
public:
    // Wanted, else the fallback, else the base variation, else null.
    VertexShaderVariation* RequestVertexVariation(uint32_t wanted, uint32_t fallback, const char* name) const;
};

class PixelShaderVariationPack : public VariationList<PixelShaderVariation> {
public:
    PixelShaderVariation* RequestPixelVariation(uint32_t wanted, uint32_t fallback, const char* name, bool) const;
};

// The data of a shader variation pack asset. The vertex list in use is the
// pack's own, or one borrowed from the default material's pack (which the
// lender owns).
class ShaderVariationPack {
public:
    ~ShaderVariationPack(); // releases every shader through the device's cache and frees the variations

    PixelShaderVariationPack* pixels = nullptr;
    VertexShaderVariationPack* vertices = nullptr;     // in use
    VertexShaderVariationPack* ownVertices = nullptr;
};

// The device side a pack needs: where shaders are created and shared.
struct ShaderPackDevice {
    IDirect3DDevice9* device = nullptr;
    ShaderCache* cache = nullptr;
    uint32_t* vertexShaderCounter = nullptr;
    uint32_t* pixelShaderCounter = nullptr;
    bool perProfileVariationFiles = false;
    uint32_t shaderProfile = 0;
};
// The renderer device's (Morvek::Device); tests may bind their own (null
// restores the device's).
ShaderPackDevice CurrentShaderPackDevice();
void BindShaderPackDevice(const ShaderPackDevice* device);
// The asset type of the variation packs to load: the per-profile types of
// profiles 2 and 3 when per-profile files are on, else the pc-directx type.
uint32_t ShaderVariationAssetType();

// The reader over an asset's bytes: a streamed item shows a window of
// 32,768 bytes at a time.
struct MaterialSeekPtr {
    const uint8_t* data = nullptr;
    size_t position = 0;
    size_t length = 0;
    AssetCatalogItem* item = nullptr;
    size_t windowStart = 0;
    size_t windowSize = 0;

    bool ReadOneByte(uint8_t* out);                 // false at the end of the data
    size_t Read(void* out, size_t n);               // bytes read
    bool AtEnd() const { return position >= length; }
    char Next();                                    // for jov::GetLine
};

// Reads a pack file. Null, with a message naming the pack, for a format
// number of 101 or less, a kind other than 'v' or 'p', a count or size past
// the data, a body that is not one whole shader, or a shader the device
// cannot create.
ShaderVariationPack* LoadVariationPack(MaterialRegistry* registry, DrawRoutine* routine, AssetCatalogItem* item,
                                       const void* bytes, size_t length);
const std::string& LastVariationPackError();

template <class Variation>
Variation* VariationList<Variation>::GetVariation(uint32_t flags) const
{
    for (Variation* v : variations)
        if (v->flags.bits == flags)
            return v;
    return nullptr;
}

template <class Variation>
bool VariationList<Variation>::AddVariation(uint32_t flags, Variation* variation)
{
    if (GetVariation(flags) != nullptr)
        return false;
    variations.push_back(variation);
    return true;
}

template <class Variation>
bool VariationList<Variation>::HasFeatures(uint32_t flags) const
{
    for (const Variation* v : variations)
        if (v->flags.bits & flags)
            return true;
    return false;
}

} // namespace Morvek
