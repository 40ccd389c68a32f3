// The display component's record, its lifecycle and the small services
// other subsystems call on it.
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayInternal.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"
#include "JovTech/System/MorvekRenderer/Scene/DrawCallback.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/SectorMask.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace Morvek {

namespace {

// Ties an entity's Ren to its display component and controls how long the model instance lives.
// The constructor links the component into the manager and looks up the actor; the destructor
// clears the Ren's pointer, unlinks, and hands the instance on for removal. Work belonging to
// other systems goes through GetDisplayHooks(), whose entries are tested before they are called.
// The remaining methods serve other subsystems: they change render items, read locators from the
// model, or pick a lighting zone for a moving instance.
constexpr jov::AllocCategory kDisplayCategory = 3;
constexpr uint32_t kItemFlagDmm = 0x400;

} // namespace

// Sixteen-byte alignment matches the class's alignas(16). A failed allocation throws, so a new
// expression does not return null, and the memory must go back through jov_free.
void* DisplayComp::operator new(size_t size)
{
    void* p = jov_alloc(16, size, kDisplayCategory, "DisplayComp", __FILE__, __LINE__);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void DisplayComp::operator delete(void* p)
{
    jov_free(p);
}

// The handle may not resolve to a record; the component is then still linked, but no actor is
// looked up. An actorKey of 0 leaves actorItem null. The Ren's display field is not set here.
DisplayComp::DisplayComp(DisplayManager& manager, RenID h, uint32_t actorKey)
    : ren(RenGetRecord(h)), owner(h), m_manager(&manager)
{
    manager.Link(this);
    if (ren) {
        ren->actorItem = actorKey != 0 ? AssetCatalog::GetAsset(actorKey, ASSET_TYPE_ACTOR, false) : nullptr;
        ren->flags |= kRenFlagVisible;
    }
}

DisplayComp::~DisplayComp()
{
    // Cleared only while it still names this component, so a component that has since taken its
    // place keeps the field.
    if (ren && ren->display == this)
        ren->display = nullptr;
    if (m_manager)
        m_manager->Unlink(this);
    DestroyModelInstance();
}

// Detaches the instance from decals and the renderer first, then gives it away, and last drops the
// level locks. A second call finds modelInstance null and returns at once.
void DisplayComp::DestroyModelInstance()
{
    ModelInstance* instance = modelInstance;
    if (!instance)
        return;
    const DisplayHooks& hooks = GetDisplayHooks();
    // The instance may wait for its removal past its entity's location (a world
    // unload relocates every registered instance after the entities are gone):
    // it stops reading the location's sector record now.
    instance->sectorMembership = nullptr;
    ForgetSavedListFlags(instance);
    if (hooks.removeInstanceDecals)
        hooks.removeInstanceDecals(instance);
    if (GetGfxState())
        GetGfxState()->RemoveModelInstance(instance);
    // With the hook, the queue takes over the instance; without it, the instance is freed here.
    // Either way it must not be touched afterwards, so the steps that need it come earlier.
    if (hooks.queueRemoveModelInstance)
        hooks.queueRemoveModelInstance(instance);
    else
        FreeModelInstance(instance);   // nobody else would free it
    modelInstance = nullptr;
    for (AssetCatalogItem*& level : m_lockedLevels) {
        AssetCatalog::UnlockAsset(level);
        // Cleared so that a later pass does not release the same lock twice.
        level = nullptr;
    }
}

// Note the sense of the argument: true removes the flag and false sets it. The loop runs to
// itemCount and so covers the items of all levels, not just level 0.
void DisplayComp::SetRenderItemsFlag(bool clear)
{
    ModelInstanceHeader* header = modelInstance ? modelInstance->header : nullptr;
    for (uint32_t i = 0; header && i < header->itemCount; ++i) {
        RenderItemHeader* item = header->itemHeaders[i];
        if (clear)
            item->itemFlags &= ~kItemFlagDmm;
        else
            item->itemFlags |= kItemFlagDmm;
    }
}

void DisplayComp::SetDmmTetTexture(void* dmmObject)
{
    const DisplayHooks& hooks = GetDisplayHooks();
    if (!modelInstance || !dmmObject || !hooks.tetTextureOf || !hooks.dmmObjectId)
        return;
    char name[48];
    // The object's id in hex makes the name distinct: id 26 gives "DMM_tet_texture_1a". The prefix
    // has 16 characters and the id at most 8, so 48 bytes are enough.
    std::snprintf(name, sizeof name, "DMM_tet_texture_%x", hooks.dmmObjectId(dmmObject));
    SetDmmDrawCallbacks(static_cast<AssetCatalogItem*>(hooks.tetTextureOf(dmmObject, name)));
}

namespace {

// Touches level 0 only: items from lodStart[0] up to, but not including, lodStart[1], capped by
// itemCount. Without a texture, the items keep the callbacks they have.
void InstallDmmCallbacks(ModelInstance* instance, AssetCatalogItem* tetTexture, bool animated)
{
    ModelInstanceHeader* header = instance ? instance->header : nullptr;
    if (!header || !tetTexture)
        return;
    const DisplayHooks& hooks = GetDisplayHooks();
    for (uint32_t i = header->lodStart[0]; i < header->lodStart[1] && i < header->itemCount; ++i) {
        RenderItem* item = header->itemHeaders[i]->renderItem;
        item->tetTexture = tetTexture;
        // The item owns its callback, so the old one is deleted before a new one goes in. The
        // pointer is nulled because, without the hook, the item is left with none.
        delete item->drawCallback;
        item->drawCallback = nullptr;
        if (hooks.installDmmCallback)
            hooks.installDmmCallback(item, animated);
    }
}

} // namespace

void DisplayComp::SetDmmDrawCallbacks(AssetCatalogItem* tetTexture)
{
    InstallDmmCallbacks(modelInstance, tetTexture, false);
}

void DisplayComp::SetDmmAnimationDrawCallbacks(AssetCatalogItem* tetTexture)
{
    InstallDmmCallbacks(modelInstance, tetTexture, true);
}

// Keeps the model locked while its locators are searched. The match is copied out, so it stays
// usable after the unlock; without a match, out is not written.
bool DisplayComp::FindAttachPoint(DisplayLocator& out, uint32_t key) const
{
    if (!modelAsset)
        return false;
    const Model* model = static_cast<const Model*>(AssetCatalog::LockAsset(modelAsset));
    if (!model)
        return false;
    bool found = false;
    for (int i = 0; model->locators && i < model->locatorCount && !found; ++i) {
        DisplayLocator locator;
        // Records are copied out of the model's packed bytes rather than read in place. Record 2
        // starts at byte 96.
        std::memcpy(&locator, model->locators + size_t(i) * sizeof locator, sizeof locator);
        if (locator.nameCrc == key) {
            out = locator;
            found = true;
        }
    }
    AssetCatalog::UnlockAsset(modelAsset);
    return found;
}

bool DisplayComp::GetAttachPointMatrix(VintraMath::Mat44& out, const DisplayLocator* locator)
{
    if (!locator)
        return false;
    // The rotation comes first and the translation then goes into row 3. The locator's bone is not
    // applied, so the result is the locator's own transform only.
    VintraMath::QuatToMat44_UA(out, locator->rotation);
    out.m[3][0] = locator->position[0];
    out.m[3][1] = locator->position[1];
    out.m[3][2] = locator->position[2];
    out.m[3][3] = 1.0f;
    return true;
}

void DisplayComp::UpdateMobileSectors()
{
    ModelInstance* instance = modelInstance;
    ModelInstanceHeader* header = instance ? instance->header : nullptr;
    if (header) {
        // Starts from no zone and weight 0, and stores both at once, so an instance outside any
        // sector does not keep the values of its last update.
        instance->sectorTag = -1;
        float zoneWeight = 0.0f;
        std::memcpy(&instance->spareWords[0], &zoneWeight, sizeof zoneWeight);   // the word after the tag
        const SectorMask* membership = reinterpret_cast<const SectorMask*>(instance->sectorMembership);
        const DisplayHooks& hooks = GetDisplayHooks();
        if (membership && membership->ContainsReferenceSector()) {
            SectorSystem& system = GetSectorSystem();
            const uint32_t live = std::min<uint32_t>(uint32_t(system.sectors.size()), kMaxSectors);
            VintraMath::Vec4 centre = header->boundsCentre;
            // Unless the state has kLodZeroFixed, the bounds centre still has to be taken through
            // the world matrix before it is compared with the volumes.
            if ((header->state & kLodZeroFixed) == 0)
                centre = TransformDisplayPoint(header->world, header->boundsCentre);
            for (uint32_t s = 0; s < live && s < 64; ++s) {
                if ((membership->sectors & SectorMask::Bit(int(s))) == 0)
                    continue;
                const DisplayLightingVolume* volumes = nullptr;
                const int volumeCount = hooks.sectorLightingVolumes ? hooks.sectorLightingVolumes(s, &volumes) : 0;
                for (int v = 0; v < volumeCount; ++v) {
                    const DisplayLightingVolume& volume = volumes[v];
                    float local[3];
                    const float offset[3] = {centre.x - volume.origin[0], centre.y - volume.origin[1],
                                             centre.z - volume.origin[2]};
                    for (int r = 0; r < 3; ++r)
                        local[r] = offset[0] * volume.rows[r][0] + offset[1] * volume.rows[r][1] +
                                   offset[2] * volume.rows[r][2];
                    float d2 = 0.0f;
                    for (int r = 0; r < 3; ++r) {
                        // Measures how far the point lies outside the box on this axis, 0 when
                        // inside. With half extent 2 and local 5 on one axis and the others
                        // inside, the distance is 3; a falloff of 0.25 then gives weight 0.25.
                        const float outside = std::max(std::fabs(local[r]) - volume.halfExtents[r], 0.0f);
                        d2 += outside * outside;
                    }
                    const float weight = 1.0f - std::sqrt(d2) * volume.falloff;
                    // The comparison is strict and starts at 0, so a volume that has faded out is
                    // not chosen, and between equal weights the one met first stays.
                    if (weight > zoneWeight) {
                        zoneWeight = weight;
                        instance->sectorTag = volume.zoneIndex;
                    }
                }
            }
            std::memcpy(&instance->spareWords[0], &zoneWeight, sizeof zoneWeight);
        }
    }
    firstUpdate = 1;
}

} // namespace Morvek
