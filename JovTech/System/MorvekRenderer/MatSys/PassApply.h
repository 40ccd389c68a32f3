// Putting a pass's values on the device at draw time: the upload of each
// attribute kind into shader registers and samplers, and the small upload
// functions the frame renderer also uses for its own constants. The name
// arguments are labels only.
#pragma once

#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <vector>

struct AssetCatalogItem;
struct Mattrib;

namespace Morvek {

struct PixelShaderVariation;
struct VertexShaderVariation;

// Registers one upload call sends at most; longer values go up in pieces.
constexpr unsigned kUploadScratchRegisters = 16;

// Boolean constants go up as float constants: each int becomes 1.0 or 0.0.
void SET_SHADERCONSTB(IDirect3DDevice9* device, IDirect3DPixelShader9* shader, int reg, const int* values, unsigned count, const char* name);
void SET_SHADERCONSTB(IDirect3DDevice9* device, IDirect3DVertexShader9* shader, int reg, const int* values, unsigned count, const char* name);
// Each value splatted into the four components of one register.
void SET_SHADERCONSTB_SINGLEVALUES(IDirect3DDevice9* device, IDirect3DPixelShader9* shader, int reg, const int* values, unsigned count, const char* name);
void SET_SHADERCONSTB_SINGLEVALUES(IDirect3DDevice9* device, IDirect3DVertexShader9* shader, int reg, const int* values, unsigned count, const char* name);
void SET_SHADERCONST_SINGLEVALUES(IDirect3DDevice9* device, IDirect3DPixelShader9* shader, int reg, const int* values, unsigned count, const char* name);
void SET_SHADERCONST_SINGLEVALUES(IDirect3DDevice9* device, IDirect3DVertexShader9* shader, int reg, const int* values, unsigned count, const char* name);
void SET_SHADERCONST_SINGLEVALUES(IDirect3DDevice9* device, IDirect3DPixelShader9* shader, int reg, const float* values, unsigned count, const char* name);
void SET_SHADERCONST_SINGLEVALUES(IDirect3DDevice9* device, IDirect3DVertexShader9* shader, int reg, const float* values, unsigned count, const char* name);

// The texture of a texture item on a sampler, and its own sampler settings;
// nothing for a null item, an item without a device texture or sampler -1.
void SET_TEXTURE_FROM_AH(IDirect3DDevice9* device, int sampler, AssetCatalogItem* item, const char* name);
void SET_VERTEX_TEXTURE_FROM_AH(IDirect3DDevice9* device, int sampler, AssetCatalogItem* item, const char* name);
void SET_TEXTURE_SAMPLER_STATES_FROM_AH(IDirect3DDevice9* device, int sampler, AssetCatalogItem* item, const char* name);
void SET_VERTEX_TEXTURE_SAMPLER_STATES_FROM_AH(IDirect3DDevice9* device, int sampler, AssetCatalogItem* item, const char* name);

// A packed sampler word: filters in bits 0-11 (mag, min, mip), addresses in
// bits 12-26 (U, V, W), set in that order.
void ApplySamplerWord(IDirect3DDevice9* device, uint32_t sampler, uint32_t word);

void SetPixelShaderMattribs(IDirect3DDevice9* device, const std::vector<Mattrib*>& list,
                            const PixelShaderVariation* variation, IDirect3DPixelShader9* shader);
void SetVertexShaderMattribs(IDirect3DDevice9* device, const std::vector<Mattrib*>& list,
                             const VertexShaderVariation* variation, IDirect3DVertexShader9* shader);

// The texture bound where a pixel texture cannot be loaded; null while the
// catalog has none (looked for again at the next failure).
AssetCatalogItem* DefaultPixelTexture();
// Unlocks the held default texture and looks for it again at the next
// failure: for a catalog that is shut down and opened again in one process.
void ForgetDefaultPixelTexture();

} // namespace Morvek
