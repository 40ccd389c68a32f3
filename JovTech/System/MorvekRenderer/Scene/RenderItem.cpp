/*
 * Hands out render items from a fixed-size pool and fills in what drawing needs: material,
 * draw-list bits, shader flags, property patches and screen quads. InitRenderItemPool must run
 * first; AllocRenderItem then takes the lowest free index and resets the item, and FreeRenderItem
 * resets it again and puts the index back. SetMaterial passes on to UpdateDrawLists, which derives
 * the list bits from material and instance. An item and its header share one index and point at
 * each other, and Reset keeps that link.
 */
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/System/MorvekRenderer/Scene/DrawCallback.h"
#include "JovTech/System/MorvekRenderer/Scene/DrawLists.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/Mattrib.h"
#include "JovTech/System/MorvekRenderer/MatSys/ShaderVariation.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Model/ModelResources.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItemLighting.h"
#include "JovTech/System/MorvekRenderer/Device/VertexElement.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace Morvek {

namespace {

// The pool's storage is taken untouched and its items are made as the pool
// first reaches them (MakeItemsUpTo): made up front, its 65,536 items and
// their headers (some 60 MB) were faulted in page by page before a run's
// first frame, a quarter of its start's page faults.
struct PoolStorageFree {
    // Gives back raw memory without running destructors. The alignment must be the one PoolStorage
    // passed to operator new.
    template <class T>
    void operator()(T* storage) const
    {
        ::operator delete(storage, std::align_val_t(alignof(T)));
    }
};

// Returns uninitialised memory for kRenderItemPoolSize objects; an element must not be read before
// MakeItemsUpTo has constructed it.
template <class T>
std::unique_ptr<T[], PoolStorageFree> PoolStorage()
{
    static_assert(std::is_trivially_destructible_v<T>, "the storage is freed without destroying what it holds");
    return std::unique_ptr<T[], PoolStorageFree>(
        static_cast<T*>(::operator new(sizeof(T) * kRenderItemPoolSize, std::align_val_t(alignof(T)))));
}

struct RenderItemPool {
    std::unique_ptr<RenderItem[], PoolStorageFree> items;
    std::unique_ptr<RenderItemHeader[], PoolStorageFree> headers;
    // The items (and headers) made so far, [0, made): read by the getters,
    // which a loading screen's frame may call on its own thread while the
    // load hands out items.
    std::atomic<uint32_t> made{0};
    // Free indices, highest at the bottom: the top is always the lowest.
    std::unique_ptr<uint32_t[]> freeStack;
    // Number of entries on freeStack. Once the pool is initialised, top + live stays equal to
    // kRenderItemPoolSize.
    uint32_t top = 0;
    // One past the highest index handed out since the last initialisation; freeing does not lower
    // it.
    uint32_t highWater = 0;
    uint32_t live = 0;
    uint32_t peakLive = 0;
    // Not set back by InitRenderItemPool, so numbering continues across initialisations.
    uint32_t nextSerial = 0;
};

RenderItemPool gPool;

// A plain address range test, so null and items created outside the pool fail it.
bool IsPoolItem(const RenderItem* item)
{
    return gPool.items && item >= gPool.items.get() && item < gPool.items.get() + kRenderItemPoolSize;
}

// The item at index as the pool holds a free one: reset, with its header.
void ResetAsFree(uint32_t index)
{
    // The header is linked first because Reset renews only a header it can reach. The free flag
    // comes last because that renewal would wipe it.
    RenderItem& item = gPool.items[index];
    item.header = &gPool.headers[index];
    RenderItem::Reset(&item);
    item.header->itemFlags |= kItemFree;
}

// Makes the items up to index as a fresh pool holds them: constructed and
// free. The lowest free index is always the next one handed out, so the
// pool reaches its items in order.
void MakeItemsUpTo(uint32_t index)
{
    // With 10 items made and index 12 asked for, the loop constructs 10, 11 and 12 and the count
    // becomes 13.
    uint32_t made = gPool.made.load(std::memory_order_acquire);
    if (index < made)
        return;
    for (; made <= index && made < kRenderItemPoolSize; ++made) {
        // Placement new starts both lifetimes in raw storage; it must come before ResetAsFree,
        // which reads the item's pointers to free what they hold.
        new (&gPool.items[made]) RenderItem();
        new (&gPool.headers[made]) RenderItemHeader();
        ResetAsFree(made);
    }
    // Stored after the loop with release order, so a thread that loads this count with acquire
    // also sees the finished items below it.
    gPool.made.store(made, std::memory_order_release);
}

} // namespace

// Transforms the bound centre as a row vector, adding the translation from row 3.
VintraMath::Vec4 RenderItemHeader::WorldCentre() const
{
    const float c[3] = {boundCentre.x, boundCentre.y, boundCentre.z};
    float out[3];
    for (int k = 0; k < 3; ++k)
        out[k] = c[0] * world.m[0][k] + c[1] * world.m[1][k] + c[2] * world.m[2][k] + world.m[3][k];
    return VintraMath::Vec4(out[0], out[1], out[2], 1.0f);
}

// Frees what the item owns (patches, draw callback, own geometry) and returns the rest to
// defaults. Header link, serial and the flags outside 0x1F1 survive: flags of 0x3F3 come out as
// 0x202.
void RenderItem::Reset(RenderItem* item)
{
    if (!item)
        return;
    // An immediate primitive's patches are the front object's pooled overrides.
    for (PropertyPatch* p = item->immediate ? nullptr : item->patches; p;) {
        // Read before the delete, since the link goes with the patch.
        PropertyPatch* next = p->next;
        delete p;
        p = next;
    }
    item->patches = nullptr;
    delete item->drawCallback;
    item->drawCallback = nullptr;
    if (item->ownGeometry) {
        // Lets go of what the mesh holds before the mesh object itself is deleted.
        ReleaseMesh(item->ownGeometry);
        delete item->ownGeometry;
        item->ownGeometry = nullptr;
    }
    RenderItemHeader* header = item->header;
    // Taken out before the assignment below overwrites the whole item.
    const uint32_t keptFlags = item->flags & ~uint32_t(0x1F1);
    const uint32_t serial = item->serial;
    *item = RenderItem{};
    item->header = header;
    item->flags = keptFlags;
    item->serial = serial;
    if (header) {
        *header = RenderItemHeader{};
        // The fresh header has lost its back link, so it is set again.
        header->renderItem = item;
    }
}

// Saves each destination's present value in the patch, then writes the patch's value over it. Each
// call needs a matching SwapOutPropertyPatches on the same, unchanged list, as both skip patches
// by the same test.
void SwapInPropertyPatches(PropertyPatch* list)
{
    for (PropertyPatch* p = list; p; p = p->next) {
        if (!p->mattribValue || p->size > PropertyPatch::kValueBytes)
            continue;
        std::memcpy(p->saved, p->mattribValue, p->size);
        std::memcpy(p->mattribValue, p->value, p->size);
    }
}

void SwapOutPropertyPatches(PropertyPatch* list)
{
    // Last first, so that two patches of one destination leave its own value.
    if (!list)
        return;
    // Example: a destination holds 1, patch A writes 2, then patch B writes 3, so A saved 1 and B
    // saved 2. Undoing B first gives 2 and then A gives 1; the other way round would leave 2. The
    // recursion goes as deep as the list is long.
    SwapOutPropertyPatches(list->next);
    if (list->mattribValue && list->size <= PropertyPatch::kValueBytes)
        std::memcpy(list->mattribValue, list->saved, list->size);
}

void RenderItem::SetLocalToProjection(RenderItem* item, const VintraMath::Mat44& m)
{
    item->localToProjection = m;
}

void RenderItem::SetLocalToProjectionToIdentity(RenderItem* item)
{
    item->localToProjection = VintraMath::Mat44();
}

void RenderItem::SetIBLCoefficients(RenderItem* item, const VintraMath::Vec4 coefficients[9])
{
    for (int k = 0; k < 9; ++k)
        item->iblCoefficients[k] = coefficients[k];
}

namespace {


uint32_t CullModeCrc()
{
    static const uint32_t crc = NameCrc("CullMode");
    return crc;
}

} // namespace

// Without an item or a resolvable material nothing changes. Material bits are added to itemFlags
// and not removed here; they go when Reset renews the header.
void RenderItem::SetMaterial(RenderItem* item, AssetCatalogItem* materialItem)
{
    const Material* material = MaterialOf(materialItem);
    if (!item || !material)
        return;
    RenderItemHeader* h = item->header;
    // The bias is the sum of material and instance, so the instance must be assigned before this
    // call for it to count.
    if (item->instance)
        h->sortBias = material->alphaSortBias + item->instance->alphaSortBias;
    if (material->flags & kMaterialAlpha)
        h->itemFlags |= kItemAlphaMaterial;
    if (material->flags & kMaterialMultipassAlpha)
        h->itemFlags |= kItemMultipassMaterial;
    if (material->flags & kMaterialPixelFlagsC0)
        h->itemFlags |= kItemMaterialFlag1000;
    // Without an integer CullMode property that has a value, the item keeps the cull mode it had.
    if (const Mattrib* cull = Material::FindMattrib(material, CullModeCrc());
        cull && cull->type == MATTRIB_INT && cull->value)
        item->cullMode = uint8_t(*static_cast<const int32_t*>(cull->value));
    // Stored before the next call, because UpdateDrawLists reads the material from the item.
    item->material = materialItem;
    UpdateDrawLists(item);
    item->ownCacheKey = ~0u;
}

// Works the bits out from scratch and replaces header->flags, including the value given to
// AllocRenderItem. Run it again when the material or the instance's flags change.
void RenderItem::UpdateDrawLists(RenderItem* item)
{
    RenderItemHeader* h = item->header;
    const Material* material = MaterialOf(item->material);
    if (!material) {
        // Without a material the item belongs to no list.
        h->flags = 0;
        return;
    }
    const uint32_t mf = material->flags;
    const bool alpha = (mf & kMaterialAlpha) != 0;
    // The first matching test decides the main list, so a material that is both refractive and
    // alpha-blended goes to the refractive list alone.
    uint32_t bits;
    if (mf & kMaterialRefractive)
        bits = kListRefractive;
    else if (mf & kMaterialDecal)
        bits = kListDecal;
    else if (mf & kMaterialMultipassAlpha)
        bits = kListMultipassAlpha;     // such a material also counts as alpha-blended
    else if (alpha)
        bits = kListAlpha;
    else
        bits = kListOpaque;
    const bool blended = alpha || (mf & kMaterialMultipassAlpha) != 0;
    if (item->instance && item->instance->header) {
        const uint16_t model = item->instance->header->flags;
        // Clears the main list only. The tests after it still add bits, so a hidden opaque model
        // with kCastsIBL ends up with just kListShadowCaster.
        if ((model & kVisible) == 0)
            bits = 0;
        if (model & kCastsIBL)
            bits |= blended ? kListAlphaShadowCaster : kListShadowCaster;
        // Refractive materials are kept out of both reflected lists.
        if ((model & kCastsReflections) && (mf & kMaterialRefractive) == 0)
            bits |= blended ? kListAlphaReflected : kListReflected;
        if (model & kCastsDynShadows)
            bits |= kListDynamicShadow;
    }
    h->flags = bits;
}

// Collects the item's shader flags from its header, instance and lighting. lighting may be null,
// which leaves out 'I', 'P' and 'S'; flagsOut may be null too, as the bits are also returned. The
// unnamed bool has no effect.
uint32_t RenderItem::GetFlags(const RenderItem* item, ShaderFlags* flagsOut, bool, const RenderItemLightingData* lighting)
{
    ShaderFlags f;
    const RenderItemHeader* h = item->header;
    if (h->itemFlags & kItemSkinned)
        f.SetFlag('s', 1);
    const ModelInstance* instance = item->instance;
    const ModelInstanceHeader* ih = instance ? instance->header : nullptr;
    // An instance the destruction system has bound holds tet weights in
    // place of positions from then on, moving or at rest: its first level
    // of detail always draws with the tet-reading variations.
    if (ih && ih->deformed && ih->currentLod == 0)
        f.SetFlag('d', 1);
    // Held to 0 to 8: eleven lights set 'I' to 8, and a negative count sets nothing.
    const int shaderLights = lighting ? std::clamp(lighting->shaderLightCount, 0, 8) : 0;
    if (shaderLights)
        f.SetFlag('I', shaderLights);
    if (lighting && lighting->projectorLightCount > 0)
        f.SetFlag('P', 1);
    if (instance) {
        const uint32_t w = instance->flags;
        if (w & 0x8)
            f.SetFlag('A', 1);
        // True when at least one of the bits 0x01, 0x10 and 0x20 is set.
        if (w & 0x31)
            f.SetFlag('M', 1);
        if (w & 0x40)
            f.SetFlag('C', 1);
        if (w & 0x80)
            f.SetFlag('D', 1);
    }
    const bool anyLight = lighting && (lighting->shaderLightCount > 0 || lighting->projectorLightCount > 0);
    // Needs a light as well as a receiving instance; immediate items do not get it.
    if (!item->immediate && ih && (ih->flags & kReceiveDynShadows) && anyLight)
        f.SetFlag('S', 1);
    if (item->flags & kRenderItemShaderFlagH)
        f.SetFlag('h', 1);
    if (flagsOut)
        *flagsOut = f;
    return f.bits;
}

// Splits the flags into a vertex and a pixel part and asks the routine's shader pack for one
// variation of each. Both outputs are cleared first, so every early return leaves them null, and a
// pack lacking one half leaves that output null.
void RenderItem::RequestVariations(const RenderItem* item, uint32_t flags, DrawRoutine* routine, AssetCatalogItem* materialItem,
                                   VertexShaderVariation** vertexOut, PixelShaderVariation** pixelOut)
{
    *vertexOut = nullptr;
    *pixelOut = nullptr;
    if (!routine)
        return;
    const ShaderFlags all(flags);
    ShaderFlags vertex(all.vsmask()), pixel(all.psmask());
    const Material* material = MaterialOf(materialItem);
    const ModelInstanceHeader* ih = item->instance ? item->instance->header : nullptr;
    // 'O' is for instances drawn below their first level of detail, and the material decides
    // separately for vertex and pixel shader.
    if (ih && material && ih->currentLod != 0) {
        if (material->flags & kMaterialVertexFieldO)
            vertex.SetFlag('O', 1);
        if (material->flags & kMaterialPixelFieldO)
            pixel.SetFlag('O', 1);
    }
    // Held until the function returns, so it covers both requests made through the pack.
    ItemLock lock(routine->shaderItem);
    const ShaderVariationPack* pack = lock.as<ShaderVariationPack>();
    if (!pack)
        return;
    if (pack->vertices)
        *vertexOut = pack->vertices->RequestVertexVariation(vertex.bits | ShaderFlags::kBase, ShaderFlags(vertex.bits).uvsmask(), "NotSet");
    if (pack->pixels)
        *pixelOut = pack->pixels->RequestPixelVariation(pixel.bits | ShaderFlags::kBase, ShaderFlags(pixel.bits).upsmask(),
                                                        routine->shaderFile.c_str(), false);
}

namespace {

// Makes the item a screen quad over the four corners (left-bottom,
// right-bottom, right-top, left-top): geometry of its own, nothing else.
void MakeScreenQuad(RenderItem* item, const float corners[4][2], float depth, bool mirror)
{
    // v is 1 along the bottom and 0 along the top. The indices form two triangles that share the
    // diagonal from corner 0 to corner 2.
    static const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    float vertices[4][6];
    for (int i = 0; i < 4; ++i) {
        vertices[i][0] = corners[i][0];
        vertices[i][1] = corners[i][1];
        vertices[i][2] = depth;
        vertices[i][3] = 1.0f;
        // Mirroring swaps u between 0 and 1 and leaves positions and winding alone.
        vertices[i][4] = mirror ? 1.0f - kUV[i][0] : kUV[i][0];
        vertices[i][5] = kUV[i][1];
    }
    // Must describe the rows of vertices: four position floats at offset 0 (16 bytes) and two
    // texture floats at offset 16 (8 bytes), together the stride of 24 passed below.
    VertexElement elements[2] = {};
    elements[0].type = kElementFloat4;
    elements[0].usageBits = kUsagePosition;
    elements[0].size = 16;
    elements[1].offset = 16;
    elements[1].type = kElementFloat2;
    elements[1].usageBits = kUsageTexCoord;
    elements[1].size = 8;

    delete item->drawCallback;
    item->drawCallback = nullptr;
    for (PropertyPatch* p = item->patches; p;) {
        PropertyPatch* next = p->next;
        delete p;
        p = next;
    }
    item->patches = nullptr;
    // Without an instance, UpdateDrawLists adds no shadow or reflection bits to the quad.
    item->instance = nullptr;
    item->flags |= kRenderItemScreenQuad;
    if (item->ownGeometry) {
        ReleaseMesh(item->ownGeometry);
        delete item->ownGeometry;
    }
    // The item owns this mesh and the header only refers to it; Reset or the next quad set-up
    // releases it.
    item->ownGeometry = new ModelMesh();
    CreateMeshFromArrays(item->ownGeometry, D3DPT_TRIANGLELIST, 4, 24, vertices, 6, kIndices, 2, elements, 2);
    item->header->mesh = item->ownGeometry;
}

} // namespace

bool RenderItem::SetupScreenQuadNdc(RenderItem* item, float targetWidth, float targetHeight, float width, float height, float x,
                                    float y, float depth, bool mirror)
{
    // Written as a negated comparison so that NaN sizes are turned away along with zero and
    // negative ones.
    if (!item || !(targetWidth > 0.0f) || !(targetHeight > 0.0f))
        return false;
    // Maps target pixels to -1 to 1: on a 1280 x 720 target, x 320, y 180, width 640 and height
    // 360 give left and bottom -0.5, right and top 0.5.
    const float left = 2.0f * x / targetWidth - 1.0f;
    const float bottom = 2.0f * y / targetHeight - 1.0f;
    // Width and height both zero mean the full target, 2 units each way; a single zero gives a
    // quad without area.
    const bool whole = width == 0.0f && height == 0.0f;
    const float right = left + (whole ? 2.0f : 2.0f * width / targetWidth);
    const float top = bottom + (whole ? 2.0f : 2.0f * height / targetHeight);
    const float corners[4][2] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
    MakeScreenQuad(item, corners, depth, mirror);
    return true;
}

bool RenderItem::SetupScreenQuadPixels(RenderItem* item, float width, float height, float x, float y, float depth, bool mirror)
{
    if (!item)
        return false;
    // Corners stay in the caller's units: x 10, y 20, width 100 and height 50 span (10, 20) to
    // (110, 70).
    const float corners[4][2] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
    MakeScreenQuad(item, corners, depth, mirror);
    return true;
}

PropertyPatch* RenderItem::FindPatch(uint32_t nameCrc) const
{
    for (PropertyPatch* p = patches; p; p = p->next) {
        if (p->nameCrc == nameCrc)
            return p;
    }
    return nullptr;
}

// Keeps one patch per property name: a second call for the same name overwrites the first value
// instead of adding a patch. Returns null for a missing property or a size above kValueBytes. With
// a null source the value bytes stay as they were, though the size is updated.
PropertyPatch* RenderItem::AddMaterialPropertyPatch(Mattrib* mattrib, const void* source, uint32_t size, const char*)
{
    if (!mattrib || size > PropertyPatch::kValueBytes)
        return nullptr;
    PropertyPatch* patch = FindPatch(mattrib->nameCrc);
    if (!patch) {
        patch = new PropertyPatch();
        patch->mattrib = mattrib;
        patch->nameCrc = mattrib->nameCrc;
        patch->next = patches;
        patches = patch;
    }
    // Taken anew on each call, since this is the address the swap functions write to.
    patch->mattribValue = mattrib->value;
    patch->size = size;
    if (source && size)
        std::memcpy(patch->value, source, size);
    return patch;
}

// Meaningful only for an item inside the pool's array; FreeRenderItem checks that before calling.
uint32_t RenderItem::PoolIndex() const
{
    return uint32_t(this - gPool.items.get());
}

void InitRenderItemPool()
{
    // Storage is allocated on the first call and reused afterwards. A later call resets the items
    // already made, so pointers handed out before it then refer to free items.
    if (!gPool.items) {
        gPool.items = PoolStorage<RenderItem>();
        gPool.headers = PoolStorage<RenderItemHeader>();
        gPool.freeStack = std::make_unique<uint32_t[]>(kRenderItemPoolSize);
    }
    gPool.highWater = 0;
    gPool.live = 0;
    gPool.peakLive = 0;
    // Filled in descending order: the bottom slot holds the last index and the top slot holds 0,
    // so the first allocation gets item 0.
    for (uint32_t k = 0; k < kRenderItemPoolSize; ++k)
        gPool.freeStack[k] = kRenderItemPoolSize - 1 - k;
    gPool.top = kRenderItemPoolSize;
    ClearDrawLists();
    // The items made already are made fresh again; the rest will be as the
    // pool reaches them.
    const uint32_t made = gPool.made.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < made; ++i)
        ResetAsFree(i);
}

// Returns null before the pool is initialised or when it is used up.
RenderItem* AllocRenderItem(uint32_t value)
{
    if (!gPool.items || gPool.top == 0)
        return nullptr;
    const uint32_t index = gPool.freeStack[--gPool.top];
    // The storage at index may still be raw, so it is constructed before anything touches it.
    MakeItemsUpTo(index);
    gPool.highWater = std::max(gPool.highWater, index + 1);
    RenderItem* item = &gPool.items[index];
    // Also clears the free flag, as the header is renewed. The header values and the serial are
    // set after it, since Reset would wipe the former and keep the old number for the latter.
    RenderItem::Reset(item);
    item->header->flags = value;
    item->header->lightGroupMask[0] = 0xFFFFFFFFu;
    item->header->lightGroupMask[1] = 0xFFFFFFFFu;
    item->serial = gPool.nextSerial++;
    if (++gPool.live > gPool.peakLive)
        gPool.peakLive = gPool.live;
    return item;
}

// Ignores pointers from outside the pool and items that are already free.
void FreeRenderItem(RenderItem* item)
{
    if (!IsPoolItem(item) || gPool.top == kRenderItemPoolSize)
        return;
    const uint32_t index = item->PoolIndex();
    uint32_t* const bottom = gPool.freeStack.get();
    uint32_t* const top = bottom + gPool.top;
    // The stack descends from bottom to top; keep it so, and refuse an
    // index that is already free.
    uint32_t* const at = std::lower_bound(bottom, top, index, [](uint32_t a, uint32_t b) { return a > b; });
    // The search compares with greater-than to suit the descending stack and stops at the first
    // entry not above index; finding index itself there means it is already free.
    if (at != top && *at == index)
        return;
    RenderItem::Reset(item);
    item->header->itemFlags |= kItemFree;
    // Opens a gap at the sorted place: freeing 5 into 9, 7, 4 moves 4 up and gives 9, 7, 5, 4.
    std::move_backward(at, top, top + 1);
    *at = index;
    ++gPool.top;
    --gPool.live;
}

RenderItem* GetRenderItem(uint32_t index)
{
    if (!gPool.items || index >= kRenderItemPoolSize)
        return nullptr;
    // Asking for an index beyond the made ones constructs all items up to it, so the result may be
    // a free item, marked kItemFree in its header.
    MakeItemsUpTo(index);
    return &gPool.items[index];
}

RenderItemHeader* GetRenderItemHeader(uint32_t index)
{
    if (!gPool.headers || index >= kRenderItemPoolSize)
        return nullptr;
    MakeItemsUpTo(index);
    return &gPool.headers[index];
}

RenderItemPoolStats GetRenderItemPoolStats()
{
    // The last value, top, is the number of free items.
    return {gPool.highWater, gPool.live, gPool.peakLive, gPool.top};
}

} // namespace Morvek
