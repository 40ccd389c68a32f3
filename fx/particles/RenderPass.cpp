/*
 * Creates, hides and gives up the hidden model instances a render pass uses in place of sprites.
 * Loading by name ends in CreateModelInstances, which locks the model and builds one instance per
 * slot with the pass's current material, so the material has to be set beforehand. instanceColors
 * runs parallel to modelInstances and holds the address of the colour for each slot. Most failures
 * are reported only by setting the alignment to invisible.
 */
#include "fx/particles/RenderPass.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/PerInstanceMaterials.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Visibility/GameVisibilitySystem.h"

namespace Morvek::fx {

namespace {

// Both the initial value of a per-instance colour and the object that instances without one point
// at. Those instances share it, so a write through one of their pointers shows in all of them.
VintraMath::Vec4& PassDefaultColour()
{
    static VintraMath::Vec4 colour(1.0f, 1.0f, 1.0f, 0.5f);
    return colour;
}

template <class F>
void PassForEachItem(ModelInstance* instance, F&& visit)
{
    ModelInstanceHeader* h = instance->header;
    for (uint32_t i = 0; h && i < h->itemCount; ++i)
        if (h->itemHeaders[i])
            visit(h->itemHeaders[i], i);
}

// One hidden instance of the model drawing with the material; null when
// it has no render items.
ModelInstance* PassCreateInstance(Model* model, AssetCatalogItem* item, AssetCatalogItem* material, VintraMath::Vec4*& colour)
{
    static const uint32_t kUserColor = NameCrc("User_Color");
    ModelInstance* instance = ModelInstance::Create(model, item->mNameCrc, item);
    if (!instance)
        return nullptr;
    // Locked only while its attributes are looked up and attached; both exits below this point
    // unlock it again.
    Material* locked = material ? static_cast<Material*>(AssetCatalog::LockAsset(material)) : nullptr;
    const Mattrib* userColor = locked ? Material::FindMattrib(locked, kUserColor) : nullptr;
    bool built = ModelInstance::AllocateHeader(instance, 1);
    if (built) {
        ModelInstanceHeader* h = instance->header;
        h->sizeDistance = h->secondDistance = 10000000.0f;
        h->flags &= ~uint16_t(0x1);
        instance->debugName = item->BaseName();
        h->SetTransformIdentity();
        colour = &PassDefaultColour();
        h->flags |= RenderPass::kShownMark;
        built = ModelInstance::BuildRenderItems(instance, 0, nullptr) && h->itemCount > 0;
    }
    if (!built) {
        if (locked)
            AssetCatalog::UnlockAsset(material);
        FreeModelInstance(instance);
        return nullptr;
    }
    ModelInstance::Show(instance);
    if (material)
        PassForEachItem(instance, [&](RenderItemHeader* header, uint32_t) { RenderItem::SetMaterial(header->renderItem, material); });
    // The colour pointer moves from the shared default to the instance's own value only if the
    // material has the attribute and a value could be added; with several items the last non-null
    // result stays.
    if (userColor) {
        PassForEachItem(instance, [&](RenderItemHeader*, uint32_t i) {
            if (VintraMath::Vec4* value = AddPerInstanceVec4(instance, i, PassDefaultColour(), "User_Color", false, 0, false))
                colour = value;
        });
    }
    instance->header->flags &= ~RenderPass::kShownMark;
    ModelInstance::Hide(instance);
    PassForEachItem(instance, [](RenderItemHeader* header, uint32_t) { header->itemValue = ~0u; });
    if (locked)
        AssetCatalog::UnlockAsset(material);
    return instance;
}

} // namespace

RenderPass::~RenderPass()
{
    if (model)
        AssetCatalog::UnlockAsset(model);
    model = nullptr;
    for (ModelInstance*& instance : modelInstances) {
        // Slots are null where creation stopped early. Removal is queued with the visibility
        // system, not done here.
        if (instance)
            GameVisibilitySystem::QueueRemoveModelInstance(instance);
        instance = nullptr;
    }
    modelInstances.clear();
    instanceColors.clear();
    material = nullptr;
    bucket = nullptr;
}

void RenderPass::LoadModelInstances(const char* modelName, int count)
{
    if (!modelName || !*modelName)
        return;
    CreateModelInstances(AssetCatalog::FindAsset(NameCrc(modelName), ASSET_TYPE_GTO_MODEL, false), count);
}

void RenderPass::CreateModelInstances(AssetCatalogItem* item, int count)
{
    if (!item)
        return;
    auto* locked = static_cast<Model*>(AssetCatalog::LockAsset(item));
    if (!locked) {
        alignment = kAlignInvisible;
        return;
    }
    if (model)
        AssetCatalog::UnlockAsset(model);
    // From here the pass owns the new lock, even if a check below fails, and the destructor or a
    // later successful lock gives it back.
    model = item;
    // The count has to stay below the number of free items: with 100 free, 99 passes and 100 is
    // refused. The negative test comes first because the cast would turn −1 into a huge number.
    if (count < 0 || uint32_t(count) >= GetFreeRenderItemCount()) {
        alignment = kAlignInvisible;
        return;
    }
    modelInstances.assign(size_t(count), nullptr);
    instanceColors.assign(size_t(count), nullptr);
    for (int i = 0; i < count; ++i) {
        modelInstances[size_t(i)] = PassCreateInstance(locked, item, material, instanceColors[size_t(i)]);
        // Instances already made stay in their slots and the rest remain null, which is why the
        // hide loop and the destructor test each pointer.
        if (!modelInstances[size_t(i)]) {
            alignment = kAlignInvisible;
            return;
        }
    }
}

void RenderPass::HideAllModelInstances()
{
    for (ModelInstance* instance : modelInstances) {
        if (!instance)
            continue;
        ModelInstance::Hide(instance);
        if (instance->header)
            instance->header->flags &= ~kShownMark;
    }
}

} // namespace Morvek::fx
