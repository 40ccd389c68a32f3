// Turning a render pass's description into something drawable: its quad
// item, each sub-pass's pinned material with its named constants bound to
// material properties, and the pass's inputs as the materials' textures.
#include "JovTech/System/MorvekRenderer/Scene/RenderPass.h"

#include "JovTech/Core/LibJOV/FixedSizeString.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"

#include <cstdio>
#include <cstring>

namespace Morvek {

namespace {

constexpr uint32_t kQuadItemBits = 0x100000;

} // namespace

void RenderPassShaderConstantDesc::Bind(AssetCatalogItem* material)
{
    // The name is edited in place, so the cut lasts and a later Bind finds no bracket and keeps
    // the index it read before.
    char* text = const_cast<char*>(name.c_str());
    if (char* bracket = std::strchr(text, '[')) {
        // "g_avSampleOffsets[3]" gives index 3, nameLength 17 and the name "g_avSampleOffsets".
        // Brackets without a number give index 0.
        if (std::sscanf(bracket, "[%d]", &index) != 1)
            index = 0;
        nameLength = int32_t(bracket - text);
        *bracket = '\0';
    }
    switch (kind) {
    case kInt:
        valueAddress = SetMaterialInt(material, text, 0);
        break;
    case kFloat:
        valueAddress = SetMaterialFloat(material, text, 0.0f);
        break;
    // Arrays bind like single vectors, by the bare name; the element number stays in index.
    case kVector:
    case kVectorArray:
        valueAddress = SetMaterialVec4(material, text, VintraMath::Vec4(0, 0, 0, 0));
        break;
    default:
        break;
    }
}

void RenderPass::SubPass::BindMaterial()
{
    // An early return here makes repeated calls cheap and keeps the addresses already bound.
    if (boundMaterial || !hasMaterialName)
        return;
    // A shader-coded material is also found by its bare name.
    const char* name = materialName.c_str();
    AssetCatalogItem* item = FindMaterialAsset(name);
    // The bare name is tried first; for "Blur" the second try is
    // "Shared\ShaderCoded\Blur.material". The name that matched is the one loaded below.
    StringSprintf const shaderCoded("Shared\\ShaderCoded\\%s.material", name);
    if (!item && (item = FindMaterialAsset(shaderCoded)) != nullptr)
        name = shaderCoded;
    if (!item)
        return;
    // The lock is held to the end of the function, so it covers both the load and the binding of
    // the constants.
    ItemLock lock(item);
    boundMaterial = LoadMaterialResident(name);
    if (!boundMaterial || !lock.as<Material>())
        return;
    // constantCount is a plain field, so the array size limits the loop as well.
    for (int i = 0; i < constantCount && i < RenderPass::kMaxShaderConstants; ++i)
        constants[i].Bind(boundMaterial);
}

void RenderPass::SubPass::BindInputs(RenderPass& pass)
{
    if (!boundMaterial)
        return;
    // Inputs past the eighth are ignored, because inputValueAddresses has kMaxInputs slots.
    const size_t count = pass.inputs.size() < size_t(kMaxInputs) ? pass.inputs.size() : size_t(kMaxInputs);
    for (size_t i = 0; i < count; ++i)
        inputValueAddresses[i] = SetMaterialTexture(boundMaterial, pass.inputs[i].samplerName.c_str(), nullptr);
    // Wiring comes after the texture properties are set, and its result replaces the pointer used
    // from then on.
    boundMaterial = WireMaterial(boundMaterial);
}

void RenderPass::BindMaterials()
{
    // Size and back buffer are read only when the item is made; changing width or height later
    // does not resize an existing quad.
    if (!renderItem) {
        renderItem = AllocRenderItem(kQuadItemBits);
        if (renderItem) {
            const float bw = GetGfxState() ? float(GetGfxState()->backBufferWidth) : 0.0f;
            const float bh = GetGfxState() ? float(GetGfxState()->backBufferHeight) : 0.0f;
            // One -1 is enough: width 512 with height -1 still covers the whole back buffer.
            if (width == -1 || height == -1)
                RenderItem::SetupScreenQuadNdc(renderItem, bw, bh, 0, 0, 0, 0, 0.5f, false);
            else
                RenderItem::SetupScreenQuadPixels(renderItem, float(width), float(height), 0, 0, 0.5f, false);
        }
    }
    for (SubPass& sub : subPasses)
        sub.BindMaterial();
    // Runs after the loop because a sub-pass without a bound material skips its inputs.
    BindInputs();
}

void RenderPass::BindInputs()
{
    for (SubPass& sub : subPasses)
        sub.BindInputs(*this);
}

RenderPass::~RenderPass()
{
    FreeRenderItem(renderItem);
    // Also clears renderItem, so the freed item is no longer referenced.
    SetDefaults();
}

} // namespace Morvek
