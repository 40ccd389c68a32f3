/*
 * Hands out render items from one fixed pool, built by InitRenderItemPool, and manages the
 * property patches attached to them. A sorted stack of free indices feeds AllocRenderItem, and
 * FreeRenderItem puts an index back in its place. Both run Reset, which deletes what the item owns
 * and pairs it with its header again. Around a draw, SwapInPropertyPatches writes overrides into
 * the material's own values and SwapOutPropertyPatches restores them, so the two must be called in
 * pairs over an unchanged list.
 */
#include "JovTech/System/MorvekRenderer/RenderItem.h"

#include "JovTech/System/MorvekRenderer/DrawCallback.h"
#include "JovTech/System/MorvekRenderer/DrawLists.h"
#include "JovTech/System/MorvekRenderer/MatSys/Mattrib.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace Morvek {

namespace {

struct RenderItemPool {
    std::unique_ptr<RenderItem[]> items;
    std::unique_ptr<RenderItemHeader[]> headers;
    // Free indices, highest at the bottom: the top is always the lowest.
    std::unique_ptr<uint32_t[]> freeStack;
    // Number of free indices on the stack; the next one handed out is freeStack[top - 1]. top +
    // live stays equal to the pool size.
    uint32_t top = 0;
    uint32_t highWater = 0;
    uint32_t live = 0;
    uint32_t peakLive = 0;
    uint32_t nextSerial = 0;
};

RenderItemPool gPool;

bool IsPoolItem(const RenderItem* item)
{
    return gPool.items && item >= gPool.items.get() && item < gPool.items.get() + kRenderItemPoolSize;
}

} // namespace

VintraMath::Vec4 RenderItemHeader::WorldCentre() const
{
    // Row 3 of the world matrix adds the translation: centre (1, 0, 0) in an unrotated world moved
    // by (10, 0, 0) gives (11, 0, 0).
    const float c[3] = {boundCentre.x, boundCentre.y, boundCentre.z};
    float out[3];
    for (int k = 0; k < 3; ++k)
        out[k] = c[0] * world.m[0][k] + c[1] * world.m[1][k] + c[2] * world.m[2][k] + world.m[3][k];
    return VintraMath::Vec4(out[0], out[1], out[2], 1.0f);
}

void RenderItem::Reset(RenderItem* item)
{
    if (!item)
        return;
    // An immediate primitive's patches are the front object's pooled overrides.
    for (PropertyPatch* p = item->immediate ? nullptr : item->patches; p;) {
        PropertyPatch* next = p->next;
        delete p;
        p = next;
    }
    item->patches = nullptr;
    delete item->drawCallback;
    // Kept aside because the assignment below overwrites every field, the header pointer included.
    RenderItemHeader* header = item->header;
    *item = RenderItem{};
    item->header = header;
    if (header) {
        *header = RenderItemHeader{};
        header->renderItem = item;
    }
}

// Works front to back, so a later patch of the same destination saves the earlier patch's value.
// With an own value of 5 and patches 7 and 9, the first saves 5, the second saves 7, and the draw
// sees 9; undoing them in reverse writes 7, then 5.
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
    SwapOutPropertyPatches(list->next);
    if (list->mattribValue && list->size <= PropertyPatch::kValueBytes)
        std::memcpy(list->mattribValue, list->saved, list->size);
}

void RenderItem::SetLocalToProjection(RenderItem* item, const VintraMath::Mat44& m)
{
    item->localToProjection = m;
}

PropertyPatch* RenderItem::FindPatch(uint32_t nameCrc) const
{
    for (PropertyPatch* p = patches; p; p = p->next) {
        if (p->nameCrc == nameCrc)
            return p;
    }
    return nullptr;
}

PropertyPatch* RenderItem::AddMaterialPropertyPatch(Mattrib* mattrib, const void* source, uint32_t size, const char*)
{
    if (!mattrib || size > PropertyPatch::kValueBytes)
        return nullptr;
    PropertyPatch* patch = FindPatch(mattrib->nameCrc);
    if (!patch) {
        // The parentheses zero the value bytes, so a null source leaves a new patch at zero, while
        // an existing patch keeps its earlier bytes.
        patch = new PropertyPatch();
        patch->mattrib = mattrib;
        patch->nameCrc = mattrib->nameCrc;
        patch->next = patches;
        patches = patch;
    }
    patch->mattribValue = mattrib->value;
    patch->size = size;
    if (source && size)
        std::memcpy(patch->value, source, size);
    return patch;
}

uint32_t RenderItem::PoolIndex() const
{
    return uint32_t(this - gPool.items.get());
}

void InitRenderItemPool()
{
    if (!gPool.items) {
        gPool.items = std::make_unique<RenderItem[]>(kRenderItemPoolSize);
        gPool.headers = std::make_unique<RenderItemHeader[]>(kRenderItemPoolSize);
        gPool.freeStack = std::make_unique<uint32_t[]>(kRenderItemPoolSize);
    }
    gPool.highWater = 0;
    gPool.live = 0;
    gPool.peakLive = 0;
    // Writes 65535 down to 0, so the first pop, from slot 65535, yields index 0.
    for (uint32_t k = 0; k < kRenderItemPoolSize; ++k)
        gPool.freeStack[k] = kRenderItemPoolSize - 1 - k;
    gPool.top = kRenderItemPoolSize;
    ClearDrawLists();
    for (uint32_t i = 0; i < kRenderItemPoolSize; ++i) {
        RenderItem& item = gPool.items[i];
        item.header = &gPool.headers[i];
        RenderItem::Reset(&item);
    }
}

RenderItem* AllocRenderItem(uint32_t value)
{
    if (!gPool.items || gPool.top == 0)
        return nullptr;
    const uint32_t index = gPool.freeStack[--gPool.top];
    gPool.highWater = std::max(gPool.highWater, index + 1);
    RenderItem* item = &gPool.items[index];
    RenderItem::Reset(item);
    item->header->flags = value;
    item->header->lightGroupMask[0] = 0xFFFFFFFFu;
    item->header->lightGroupMask[1] = 0xFFFFFFFFu;
    // Set after Reset, which would clear it. InitRenderItemPool does not restart the counter, so
    // serials go on across a new start of the pool.
    item->serial = gPool.nextSerial++;
    if (++gPool.live > gPool.peakLive)
        gPool.peakLive = gPool.live;
    return item;
}

void FreeRenderItem(RenderItem* item)
{
    // A full stack means no item is allocated; returning here also keeps the insertion below
    // inside the array.
    if (!IsPoolItem(item) || gPool.top == kRenderItemPoolSize)
        return;
    const uint32_t index = item->PoolIndex();
    uint32_t* const bottom = gPool.freeStack.get();
    uint32_t* const top = bottom + gPool.top;
    // The stack descends from bottom to top; keep it so, and refuse an
    // index that is already free.
    uint32_t* const at = std::lower_bound(bottom, top, index, [](uint32_t a, uint32_t b) { return a > b; });
    if (at != top && *at == index)
        return;
    RenderItem::Reset(item);
    // Entries below the freed index move up one slot: freeing 4 into {5, 3, 2} gives {5, 4, 3, 2},
    // and 2 is still handed out next.
    std::move_backward(at, top, top + 1);
    *at = index;
    ++gPool.top;
    --gPool.live;
}

RenderItem* GetRenderItem(uint32_t index)
{
    return gPool.items && index < kRenderItemPoolSize ? &gPool.items[index] : nullptr;
}

RenderItemHeader* GetRenderItemHeader(uint32_t index)
{
    return gPool.headers && index < kRenderItemPoolSize ? &gPool.headers[index] : nullptr;
}

RenderItemPoolStats GetRenderItemPoolStats()
{
    return {gPool.highWater, gPool.live, gPool.peakLive, gPool.top};
}

} // namespace Morvek
