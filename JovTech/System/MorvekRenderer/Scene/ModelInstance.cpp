/*
 * Builds, updates and tears down drawable model instances. An instance comes from a fixed pool
 * through Create, takes a header with AllocateHeader, and BuildRenderItems then fills that header
 * with an array of render items ordered by level of detail. The show, draw and sector methods walk
 * that array and do nothing while the instance has no header. Headers sit in one shared array used
 * as two stacks, so releasing an instance can move another instance's header. FreeModelInstance
 * undoes the steps: it returns the render items first, then frees the instance, whose destructor
 * gives up the header.
 */
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Scene/ClothRenderer.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Scene/ReflectorGroup.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Morvek {

namespace {

constexpr uint32_t kMeshHidden = 0x1;          // mesh flag bit 0
constexpr uint32_t kMeshItemFlag = 0x4;        // mesh flag bit 2
// Shares ModelInstance::flags with the cloth count in bits 16-30, so a write to either must keep
// the other's bits.
constexpr uint32_t kDeformedBit = 0x80000000u;
constexpr uint32_t kClothCountShift = 16;
constexpr uint32_t kClothCountMask = 0x7FFFu;
constexpr uint32_t kKeptFlagBit = 0x8000;

// One stream serves all instances, so the values an instance gets depend on how many were
// constructed before it.
VintraMath::RandomStream gVariationStream;

// Looks at level 0 alone: the other levels' skeletons are not consulted. The instance is
// dereferenced unchecked, so callers test it for null first.
bool HasBones(const ModelInstance* instance)
{
    const Model* model = instance->lodModels[0];
    return model && model->skeleton && model->skeleton->boneCount > 0;
}

} // namespace

ModelInstancePool::ModelInstancePool()
    : pool(kModelInstancePoolSize, 16, jov::GameHeapID(1), JOVPoolAllocator::kReturnNullQuiet,
           "JovTech/System/MorvekRenderer/Model", JOVPoolAllocator::kOneThread)
{
}

ModelInstancePool& GetModelInstancePool()
{
    // Created on first use and never deleted, so the pool is not torn down by static destruction
    // at exit.
    static ModelInstancePool* pool = new ModelInstancePool();
    return *pool;
}

ModelInstance::ModelInstance()
{
    occlusionMask.x = 0.5f;
    occlusionMask.y = 1.0f;
    flags &= kKeptFlagBit;
    // Four draws an instance, w first and x last. Another order or number of draws would change
    // the vectors of this instance or of the ones constructed after it.
    randomVector.w = gVariationStream.Float();
    randomVector.z = gVariationStream.Float();
    randomVector.y = gVariationStream.Float();
    randomVector.x = gVariationStream.Float();
}

VintraMath::RandomStream& ModelInstance::VariationStream()
{
    return gVariationStream;
}

// Deletes the cloth records the instance owns, then gives its header back. The array of item
// headers is deleted here but the render items are not, so they must already have been returned,
// as FreeModelInstance does.
ModelInstance::~ModelInstance()
{
    const uint32_t clothCount = ClothObjectCount(this);
    for (uint32_t i = 0; clothRenderObjects && i < clothCount; ++i) {
        if (auto* data = static_cast<ClothRenderData*>(clothRenderObjects[i])) {
            ClothRenderData::Release(data);
            delete data;
        }
        clothRenderObjects[i] = nullptr;
    }
    delete[] clothRenderObjects;
    clothRenderObjects = nullptr;
    if (!header)
        return;
    delete[] header->itemHeaders;
    header->itemHeaders = nullptr;
    header->itemCount = 0;
    header->boundsBox = nullptr;
    header->bonePalette = nullptr;

    ModelInstanceHeader* const headers = GetModelInstanceHeaders();
    const bool multi = header->lodCount > 1;
    uint32_t& count = multi ? MultiLodHeaderCount() : SingleLodHeaderCount();
    if (count != 0) {
        // The newest header of the stack: multi-level headers grow up from index 0, single-level
        // ones down from the end. With a single count of 3, the newest is the third from the end,
        // index kModelInstanceHeaderCount - 3.
        ModelInstanceHeader* last = multi ? &headers[count - 1] : &headers[kModelInstanceHeaderCount - count];
        // Fills the hole with the newest header so that the stack stays dense. With three
        // multi-level headers, releasing index 1 copies index 2 into it and leaves a count of 2.
        // The moved header's instance and render items still point at the old slot and must be
        // redirected. A header pointer kept elsewhere may therefore belong to another instance
        // after a release.
        if (last != header) {
            std::memcpy(static_cast<void*>(header), last, sizeof *header);
            if (header->owner)
                header->owner->header = header;
            for (uint32_t i = 0; i < header->itemCount; ++i)
                header->itemHeaders[i]->owner = header;
        }
        *last = ModelInstanceHeader();
        --count;
    }
    header = nullptr;
}

// Fills level 0 only and leaves the header null. Further levels have to be put in lodModels before
// BuildRenderItems, which skips a level without a model. The created count rises only after a
// successful allocation, matching the decrement in FreeModelInstance.
ModelInstance* ModelInstance::Create(Model* model, uint32_t nameCrc, AssetCatalogItem* catalogItem)
{
    ModelInstancePool& pool = GetModelInstancePool();
    ModelInstance* instance = pool.pool.Alloc();
    if (!instance) {
        std::fprintf(stderr, "model instance pool: all %u instances are in use\n", kModelInstancePoolSize);
        return nullptr;
    }
    ++pool.created;
    instance->lodModels[0] = model;
    instance->lodAssets[0] = catalogItem;
    instance->nameCrc = nameCrc;
    instance->debugName = nullptr;
    return instance;
}

// Takes the next header from the front stack, or from the back one when lodCount is 1. Level 0's
// model should be set beforehand, since the skeleton and bone count are read from it here.
bool ModelInstance::AllocateHeader(ModelInstance* instance, uint32_t lodCount)
{
    if (!instance)
        return false;
    uint32_t& multi = MultiLodHeaderCount();
    uint32_t& single = SingleLodHeaderCount();
    // The stacks grow towards each other in one array, so it is their sum that must stay below the
    // array's size; neither has a limit of its own.
    if (multi + single >= kModelInstanceHeaderCount) {
        std::fprintf(stderr, "model instance headers: all %u headers are in use\n", kModelInstanceHeaderCount);
        return false;
    }
    ModelInstanceHeader* h = lodCount != 1 ? GetModelInstanceHeader(multi++) : GetModelInstanceHeaderFromBack(single++);
    h->Reset();
    h->lodCount = uint8_t(lodCount);
    h->owner = instance;
    instance->header = h;
    const Model* model = instance->lodModels[0];
    if (model && model->skeleton) {
        instance->skeleton = model->skeleton;
        h->boneCount = uint8_t(model->skeleton->boneCount);
    }
    return true;
}

// The mask drops the deformed bit: flags of 0x80030000 give 0x8003 after the shift and 3 after the
// mask. A null instance counts as 0.
uint32_t ModelInstance::ClothObjectCount(const ModelInstance* instance)
{
    return instance ? (instance->flags >> kClothCountShift) & kClothCountMask : 0;
}

// Ownership passes only when this returns true; after false the data is still the caller's. The
// array grows by one each time and its length is kept only in flags, so both must change together:
// a count of 2 (0x00020000) becomes 3 (0x00030000).
bool ModelInstance::AddClothRenderData(ModelInstance* instance, ClothRenderData* data)
{
    const uint32_t count = ClothObjectCount(instance);
    if (!instance || !data || data->noRing || count == kClothCountMask)
        return false;
    void** grown = new void*[count + 1];
    if (count)
        std::memcpy(grown, instance->clothRenderObjects, count * sizeof *grown);
    grown[count] = data;
    delete[] instance->clothRenderObjects;
    instance->clothRenderObjects = grown;
    instance->flags = (instance->flags & ~(kClothCountMask << kClothCountShift)) | ((count + 1) << kClothCountShift);
    return true;
}

// Makes one item for each mesh that is not excluded, level by level, so that a level's items are
// contiguous. Items are gathered in a local list, and the header's array, level starts and count
// are replaced only once all of them exist. Exhausting the pool or passing the item limit returns
// this call's items and reports false.
bool ModelInstance::BuildRenderItems(ModelInstance* instance, uint32_t itemValue, const std::set<uint32_t>* excludedMeshes)
{
    ModelInstanceHeader* h = instance ? instance->header : nullptr;
    if (!h)
        return false;
    const bool skinned = HasBones(instance);
    std::vector<RenderItem*> items;
    uint16_t lodStart[kMaxLods + 1] = {};
    const uint32_t lodCount = h->lodCount < kMaxLods ? h->lodCount : kMaxLods;
    bool refused = false;
    for (uint32_t lod = 0; lod < lodCount && !refused; ++lod) {
        lodStart[lod] = uint16_t(items.size());
        const Model* model = instance->lodModels[lod];
        for (int m = 0; model && m < model->meshCount && !refused; ++m) {
            const ModelMesh& mesh = model->meshes[m];
            // Exclusion goes by submesh name, so one entry removes the matching meshes from all
            // levels.
            if (excludedMeshes && excludedMeshes->count(mesh.submeshNameCrc))
                continue;
            // The limit also keeps each start index within the 16 bits of lodStart.
            if (items.size() >= kMaxItemsPerInstance) {
                std::fprintf(stderr, "model instance %s: more than %u render items\n",
                             instance->debugName ? instance->debugName : "", kMaxItemsPerInstance);
                refused = true;
                break;
            }
            RenderItem* item = AllocRenderItem(itemValue);
            if (!item) {
                std::fprintf(stderr, "model instance %s: the render-item pool is exhausted\n",
                             instance->debugName ? instance->debugName : "");
                refused = true;
                break;
            }
            RenderItemHeader* ih = item->header;
            item->instance = instance;
            ih->mesh = &mesh;
            item->drawCallback = nullptr;
            item->secondWord = 0;
            item->debugName = instance->debugName ? instance->debugName : "";
            ih->sortBias = instance->alphaSortBias;
            ih->boundCentre = mesh.boundsCenter;
            ih->halfExtents = mesh.boundsExtents;
            if (mesh.flags & kMeshHidden)
                ih->itemFlags |= kItemHidden;
            // Items of all levels are built at once; those outside the header's current level
            // carry this bit from the start.
            if (lod != h->currentLod)
                ih->itemFlags |= kItemNotCurrentLod;
            if (mesh.flags & kMeshItemFlag)
                ih->itemFlags |= kItemFromMeshFlag;
            if (skinned)
                ih->itemFlags |= kItemSkinned;
            if ((h->flags & kCastsIBL) == 0)
                ih->itemFlags |= kItemNoIBL;
            // A simulated cloth mesh draws through its own callback. Another mesh with cloth data
            // keeps the null callback and is only marked, and that only while the graphics state's
            // cloth switch is on.
            if (IsSimulatedClothMesh(model, m)) {
                ih->itemFlags |= kItemCloth;
                item->drawCallback = new ClothRendererDrawCallback(item);
            } else if (mesh.clothRender && GetGfxState() && GetGfxState()->clothSwitch) {
                ih->itemFlags |= kItemClothData;
            }
            items.push_back(item);
        }
        h->state |= kItemsBuilt;
    }
    if (refused) {
        for (RenderItem* item : items)
            FreeRenderItem(item);
        // The bit was set as earlier levels completed, so a refusal in a later level has to take
        // it back.
        h->state &= uint8_t(~kItemsBuilt);
        return false;
    }
    // Gives the unused levels, and the entry after the last one, the total as their start. Two
    // levels of 3 and 2 items give 0, 3, 5, 5, 5, 5, so level n always spans lodStart[n] to
    // lodStart[n + 1], and an unused level is empty.
    for (uint32_t lod = lodCount; lod <= kMaxLods; ++lod)
        lodStart[lod] = uint16_t(items.size());
    delete[] h->itemHeaders;
    h->itemHeaders = new RenderItemHeader*[items.size() ? items.size() : 1];
    for (size_t i = 0; i < items.size(); ++i) {
        h->itemHeaders[i] = items[i]->header;
        // This back link is what the destructor redirects when it moves a header.
        items[i]->header->owner = h;
    }
    std::memcpy(h->lodStart, lodStart, sizeof lodStart);
    h->itemCount = uint32_t(items.size());
    return true;
}

void ModelInstance::Show(ModelInstance* instance)
{
    ModelInstanceHeader* h = instance ? instance->header : nullptr;
    for (uint32_t i = 0; h && i < h->itemCount; ++i)
        h->itemHeaders[i]->itemFlags &= ~uint32_t(kItemHidden);
}

void ModelInstance::Hide(ModelInstance* instance)
{
    ModelInstanceHeader* h = instance ? instance->header : nullptr;
    for (uint32_t i = 0; h && i < h->itemCount; ++i)
        h->itemHeaders[i]->itemFlags |= kItemHidden;
}

// The flag is written to the material itself, not to the item, so whatever else uses the same
// material sees the change too.
void ModelInstance::SetItemMaterialsFlag(ModelInstance* instance, bool on)
{
    ModelInstanceHeader* h = instance ? instance->header : nullptr;
    for (uint32_t i = 0; h && i < h->itemCount; ++i) {
        AssetCatalogItem* item = h->itemHeaders[i]->renderItem->material;
        if (!item || item->mAssetType != kMaterialAssetType)
            continue;
        const ItemLock lock(item);
        if (Material* material = lock.as<Material>())
            material->flags = on ? material->flags | kMaterialRewire : material->flags & ~uint32_t(kMaterialRewire);
    }
}

// A non-zero value stays in the item header after the draw; it is not restored.
void ModelInstance::DrawMaskedItems(ModelInstance* instance, uint32_t mask, AssetCatalogItem* material, uint32_t value)
{
    ModelInstanceHeader* h = instance ? instance->header : nullptr;
    if (!h || h->currentLod >= h->lodCount)
        return;
    // The level's end is the next level's start, which exists for the last level too because
    // lodStart has one entry more than there are levels.
    const uint32_t end = std::min<uint32_t>(h->lodStart[h->currentLod + 1], h->itemCount);
    for (uint32_t i = h->lodStart[h->currentLod]; i < end; ++i) {
        RenderItemHeader* ih = h->itemHeaders[i];
        if (!(ih->viewId & mask))
            continue;
        if (value != 0)
            ih->itemValue = value;
        RenderItem::DrawWithLighting(ih->renderItem, material);
    }
}

void ModelInstance::UpdateSectorMembership(ModelInstance* instance, bool alsoItems)
{
    ModelInstanceHeader* h = instance ? instance->header : nullptr;
    if (!h)
        return;
    const uint32_t* record = instance->sectorMembership;
    // A missing record, or one whose first two words are both zero, means all sectors: all four
    // words become ones, whatever words 2 and 3 hold. A record of {4, 0, 0, 0} is copied as it is.
    for (int k = 0; k < 4; ++k)
        h->sectorWords[k] = (!record || (record[0] == 0 && record[1] == 0)) ? 0xFFFFFFFFu : record[k];
    if (!alsoItems)
        return;
    for (uint32_t i = 0; i < h->itemCount; ++i) {
        RenderItemHeader* ih = h->itemHeaders[i];
        std::memcpy(ih->sectorWords, h->sectorWords, sizeof ih->sectorWords);
        // Only the low byte is kept, so the default tag of -1 reaches the items as 255.
        ih->sectorTag = uint8_t(instance->sectorTag & 0xFF);
    }
}

// Ignored for a model without bones. A newly allocated header starts with a null palette and does
// not take over the instance's, so set the palette after AllocateHeader if the header is to have
// it.
void ModelInstance::SetBonePalette(ModelInstance* instance, void* palette)
{
    if (!instance || !HasBones(instance))
        return;
    instance->bonePalette = palette;
    if (instance->header)
        instance->header->bonePalette = palette;
    instance->skeleton = instance->lodModels[0]->skeleton;
}

void ModelInstance::SetAnimationData(ModelInstance* instance, void* data)
{
    if (instance && HasBones(instance))
        instance->animationData = data;
}

// Changes bit 31 alone and leaves the cloth count intact: 0x00020000 becomes 0x80020000 when
// switched on.
void ModelInstance::SetDeformed(ModelInstance* instance, bool on)
{
    if (!instance)
        return;
    instance->flags = on ? (instance->flags | kDeformedBit) : (instance->flags & ~kDeformedBit);
    if (instance->header && (on || instance->header->deformed))
        instance->header->deformed = 1;
}

// Turns the box's low and high corners into centre and half extent. Corners of -1 and 3 on an axis
// give a centre of 1 and a half extent of 2. Without a box the former bounds stay.
void ModelInstance::UpdateBoundsFromBox(ModelInstance* instance)
{
    ModelInstanceHeader* h = instance ? instance->header : nullptr;
    if (!h || !h->boundsBox)
        return;
    const VintraMath::Vec4& lo = h->boundsBox[0];
    const VintraMath::Vec4& hi = h->boundsBox[1];
    h->boundsCentre = VintraMath::Vec4((hi.x + lo.x) * 0.5f, (hi.y + lo.y) * 0.5f, (hi.z + lo.z) * 0.5f, (hi.w + lo.w) * 0.5f);
    h->boundsHalfExtent = VintraMath::Vec4((hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f, (hi.w - lo.w) * 0.5f);
}

// Runs once per header: -1 marks a distance not yet computed, and later changes of scale or bounds
// do not alter it. The bounds and scale must be in place first. Half extents of (3, 4, 0) at scale
// 1 have length 5 and give 200.
void ModelInstance::InitSizeDistance(ModelInstance* instance)
{
    ModelInstanceHeader* h = instance ? instance->header : nullptr;
    if (!h || h->sizeDistance != -1.0f)
        return;
    const float x = h->boundsHalfExtent.x * h->scale.x;
    const float y = h->boundsHalfExtent.y * h->scale.y;
    const float z = h->boundsHalfExtent.z * h->scale.z;
    h->sizeDistance = 40.0f * std::sqrt(x * x + y * y + z * z);
}

void FreeModelInstance(ModelInstance* instance)
{
    if (!instance)
        return;
    RemoveReflectorInstance(instance);
    if (ModelInstanceHeader* h = instance->header) {
        // The items are reached through the header's array, which the instance's destructor
        // deletes, so they have to go back before the instance is freed.
        for (uint32_t i = 0; i < h->itemCount; ++i)
            FreeRenderItem(h->itemHeaders[i]->renderItem);
    }
    ModelInstancePool& pool = GetModelInstancePool();
    // The count drops only if the pool accepted the pointer, and never below zero.
    if (pool.pool.Free(instance) && pool.created > 0)
        --pool.created;
}

} // namespace Morvek
