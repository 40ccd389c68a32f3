// The device's shaders from byte code, shared through its shader cache, and
// the depth-pass materials with the Z-out pixel shader the frame renderer
// binds when it draws an item depth-only.
#include "JovTech/System/MorvekRenderer/Device/Device.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/ShaderVariation.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"

namespace Morvek {

// The length argument of the byte code is not trusted for the walk: the
// body check reads the tokens up to their end within the bytes given.
bool Device::CreatePixelShaderFromMemory(const void* bytes, int length, IDirect3DPixelShader9** shader, PixelTable** table,
                                         const char*)
{
    return ShaderCache::CreatePixelShader(mpHwDevice, bytes, length < 0 ? 0 : size_t(length), shader, table,
                                          &pixelShadersCreated);
}

bool Device::CreateVertexShaderFromMemory(const void* bytes, int length, IDirect3DVertexShader9** shader, VertexTable** table)
{
    return ShaderCache::CreateVertexShader(mpHwDevice, bytes, length < 0 ? 0 : size_t(length), shader, table,
                                           &vertexShadersCreated);
}

bool Device::ReleasePixelShader(IDirect3DPixelShader9* shader)
{
    return shaderCache.ReleaseShader(shader);
}

bool Device::ReleaseVertexShader(IDirect3DVertexShader9* shader)
{
    return shaderCache.ReleaseShader(shader);
}

IDirect3DPixelShader9* Device::LoadMaterialPixelShader(const char* name, bool want)
{
    AssetCatalogItem* item = LoadAndWireMaterial(name);
    if (item == nullptr || item->mAssetType != kMaterialAssetType || item->mData == nullptr || !want)
        return nullptr; // the material stays loaded and wired
    const Material* material = static_cast<const Material*>(item->mData);
    DrawRoutine* routine = material->passes != nullptr ? material->passes->drawRoutine : nullptr;
    if (routine == nullptr)
        return nullptr;
    VertexShaderVariation* vertex = nullptr;
    PixelShaderVariation* pixel = nullptr;
    routine->GetVariations(&vertex, &pixel, ShaderFlags(ShaderFlags::kBase));
    return pixel != nullptr ? pixel->shader : nullptr;
}

IDirect3DPixelShader9* Device::LoadZMaterials()
{
    LoadMaterialPixelShader("ZPass.material", false);
    zOutPixelShader = LoadMaterialPixelShader("ZOut.material", !perProfileVariationFiles);
    return zOutPixelShader;
}

} // namespace Morvek
