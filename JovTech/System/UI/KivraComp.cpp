/*
 * Draws one model of a UI scene as an engine model instance, driven by the flags of its render
 * items. Load comes first: it locks the model's asset and builds the instance. SetMaterial then
 * registers the instance with the visibility system and dresses its items, SetTransform places it,
 * Show and Hide flip the hidden bit, and Submit stamps the items for the current frame. Destroy
 * hands the instance back and gives up the lock. Without an instance the calls do nothing or
 * answer false, except IsHidden, which answers true.
 */
#include "JovTech/System/UI/KivraComp.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Visibility/GameVisibilitySystem.h"

namespace Morvek {

namespace {

template <class Visit> void ForEachItem(ModelInstance* instance, Visit visit)
{
    ModelInstanceHeader* header = instance ? instance->header : nullptr;
    for (uint32_t i = 0; header && header->itemHeaders && i < header->itemCount; ++i)
        if (RenderItemHeader* itemHeader = header->itemHeaders[i])
            visit(itemHeader);
}

RenderItemHeader* FirstItem(ModelInstance* instance)
{
    ModelInstanceHeader* header = instance ? instance->header : nullptr;
    return header && header->itemHeaders && header->itemCount > 0 ? header->itemHeaders[0] : nullptr;
}

} // namespace

// The asset lock taken here is kept for the component's life and given back by Destroy. When a
// later step fails, the instance and the lock are undone in reverse order, so a false result
// leaves both pointers null.
bool KivraComp::Load(uint32_t modelNameCrc)
{
    item = AssetCatalog::FindAsset(modelNameCrc, ASSET_TYPE_GTO_MODEL, true);
    auto* model = item ? static_cast<Model*>(AssetCatalog::LockAsset(item)) : nullptr;
    if (!model) {
        item = nullptr;
        return false;
    }
    instance = ModelInstance::Create(model, modelNameCrc, item);
    if (!instance || !ModelInstance::AllocateHeader(instance, 1)) {
        delete instance;
        instance = nullptr;
        AssetCatalog::UnlockAsset(item);
        item = nullptr;
        return false;
    }
    instance->debugName = "Kivra UI";
    instance->header->flags &= ~uint16_t(3);
    return true;
}

void KivraComp::Register()
{
    if (!instance)
        return;
    instance->header->SetTransformIdentity();
    ModelInstance::BuildRenderItems(instance, 0, nullptr);
    GameVisibilitySystem::QueueAddModelInstance(instance);
}

// Registers first, because the render items that take the material are built there. A null
// material leaves the items' own material in place but still sets pass, order and visibility.
void KivraComp::SetMaterial(AssetCatalogItem* material, int drawOrder)
{
    Register();
    if (!instance)
        return;
    // A second, short lock around the item edits, apart from the one Load holds. If it fails, the
    // items are still unhidden but get no material or draw order.
    const bool locked = item && AssetCatalog::LockAsset(item);
    ForEachItem(instance, [&](RenderItemHeader* header) {
        if (locked && header->renderItem) {
            if (material)
                RenderItem::SetMaterial(header->renderItem, material);
            header->flags = kUIItemMask;
            header->sortBias = float(drawOrder);
        }
        header->itemFlags &= ~uint32_t(kItemHidden);
        header->itemFlags |= 2u;
        header->itemValue = ~0u;
    });
    if (locked) {
        ModelInstance::SetItemMaterialsFlag(instance, true);
        AssetCatalog::UnlockAsset(item);
    }
}

void KivraComp::SetTransform(const VintraMath::Mat44& matrix)
{
    if (instance && instance->header)
        instance->header->SetTransform(&matrix);
}

// The first item answers for the whole model, as Show and Hide change the bit on each item
// together. A model without items counts as hidden.
bool KivraComp::IsHidden() const
{
    const RenderItemHeader* first = FirstItem(instance);
    return !first || (first->itemFlags & kItemHidden) != 0;
}

void KivraComp::Submit()
{
    const GfxState* state = GetGfxState();
    const uint32_t frame = state ? state->GetFrameId() : 0;
    ForEachItem(instance, [frame](RenderItemHeader* header) {
        header->frameId = frame;
        for (uint32_t& word : header->sectorWords)
            word = ~0u;
    });
}

bool KivraComp::Show()
{
    RenderItemHeader* first = FirstItem(instance);
    if (!first || !(first->itemFlags & kItemHidden))
        return false;
    ForEachItem(instance, [](RenderItemHeader* header) { header->itemFlags &= ~uint32_t(kItemHidden); });
    return true;
}

bool KivraComp::Hide()
{
    RenderItemHeader* first = FirstItem(instance);
    if (!first || (first->itemFlags & kItemHidden))
        return false;
    ForEachItem(instance, [](RenderItemHeader* header) { header->itemFlags |= kItemHidden; });
    return true;
}

// The instance is only queued for removal, so it is not deleted here; the pointer is dropped at
// once and later calls find nothing to work on.
void KivraComp::Destroy()
{
    if (!instance)
        return;
    GameVisibilitySystem::QueueRemoveModelInstance(instance);
    instance = nullptr;
    // Nothing of a catalog that has closed is touched (the engine closes it before its managers go).
    if (item && AssetCatalog::State())
        AssetCatalog::UnlockAsset(item);
    item = nullptr;
}

bool KivraComp::Bounds(float centre[3], float halfExtent[3]) const
{
    const Model* model = instance ? instance->lodModels[0] : nullptr;
    if (!model)
        return false;
    centre[0] = model->boundsCenter.x;
    centre[1] = model->boundsCenter.y;
    centre[2] = model->boundsCenter.z;
    halfExtent[0] = model->boundsExtents.x;
    halfExtent[1] = model->boundsExtents.y;
    halfExtent[2] = model->boundsExtents.z;
    return true;
}

} // namespace Morvek
