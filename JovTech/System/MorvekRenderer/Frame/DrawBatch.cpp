/*
 * Streams immediate-mode vertices into one of two dynamic vertex buffers and turns finished
 * batches into render items. DrawBegin reserves and locks a range and returns a handle, the caller
 * writes its vertices, DrawEnd marks the batch pending, and a flush fills a pooled primitive and
 * submits its item. A new DrawBegin with the same state may instead extend the pending batch in
 * slot 0. All of this shares gDraw, which InitDynamicDraw must set up first. DrawReset flushes,
 * swaps the buffers and starts writing from the beginning again.
 */
#include "JovTech/System/MorvekRenderer/Frame/DrawBatch.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Scene/DrawCallback.h"
#include "JovTech/System/MorvekRenderer/Scene/DrawLists.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/MatSys/Mattrib.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"

#include <algorithm>
#include <memory>

namespace Morvek {

namespace detail {
// The innermost open batch, or null when none is open; UpdateWriteBatch keeps it in step with the
// open stack.
DrawBatch* gWriteBatch = nullptr;
}

namespace {

constexpr uint32_t kNoBuffer = ~0u;
constexpr uint32_t kItemNoSpotLights = 0x800;      // second header flag word: the material takes no spot lights
constexpr uint32_t kRenderItemScreenSpace = 0x20;
constexpr uint32_t kItemImmediate = 0x1;           // header item flags: an immediate-mode item

// Each slot is free, open or pending. An open slot is on openStack, a pending one waits for its
// flush, and a free one is among the first freeCount entries of freeSlots.
struct DrawState {
    bool initialised = false;
    uint32_t bufferSize = 0;
    // In bytes; grows with each DrawBegin and goes back to 0 in DrawReset.
    uint32_t writeOffset = 0;
    uint32_t activeBuffer = 0;
    VertexBuffer* buffers[2] = {};
    uint32_t lockedBuffer = kNoBuffer;
    uint8_t* lockBase = nullptr;
    uint32_t locksHeld = 0;            // locks of the active buffer taken by the open batches
    uint32_t lastLockFlags = 0;
    VintraMath::Mat44 matrix;
    uint32_t openBatches = 0;
    uint32_t pendingBatches = 0;
    // Slot of the latest DrawBegin. Merging needs it to be 0, which shows that no other batch took
    // room after the one in slot 0.
    uint32_t lastSlot = 0;
    // Entry 0 is kept the smallest of the free ones; the rest are in no order.
    uint32_t freeSlots[kDrawBatchSlots] = {0, 1, 2, 3};
    uint32_t freeCount = kDrawBatchSlots;
    // The open slots, innermost last: the vertex writers serve the top one.
    uint32_t openStack[kDrawBatchSlots] = {};
    uint32_t openDepth = 0;
    DrawBatch batches[kDrawBatchSlots] = {};
    // Indexed by the format flags and filled on first use, so batches of one format share one
    // object.
    std::unique_ptr<std::unique_ptr<VertexFormat>[]> formats;
    // The primitive pool starts again whenever the view or the frame changes.
    ImmediatePrimitive primitives[kImmediatePrimitivePoolSize];
    uint32_t primitivesUsed = 0;
    uint32_t primitiveViewId = 0;
    uint32_t primitiveFrameId = 0;
    uint32_t batchesDropped = 0;
};

DrawState gDraw;
const char* gPendingName = nullptr;

// Forgets the batches without submitting or unlocking anything, so callers deal with the locks,
// and with pending batches they want drawn, beforehand.
void ResetBatches()
{
    for (DrawBatch& batch : gDraw.batches)
        batch = DrawBatch{};
    gDraw.openBatches = gDraw.pendingBatches = gDraw.lastSlot = 0;
    for (uint32_t i = 0; i < kDrawBatchSlots; ++i)
        gDraw.freeSlots[i] = i;
    gDraw.freeCount = kDrawBatchSlots;
    gDraw.openDepth = 0;
    detail::gWriteBatch = nullptr;
}

VertexFormat* FormatOf(uint32_t flags, uint32_t* stride)
{
    // The flags index the table directly; DrawBegin has checked them against its length.
    std::unique_ptr<VertexFormat>& slot = gDraw.formats[flags];
    if (!slot) {
        slot = std::make_unique<VertexFormat>();
        slot->CreateFromFlags(flags, nullptr);
    }
    *stride = slot->stride;
    return slot.get();
}

// Takes the smallest free slot; the list's last entry moves into its place.
uint32_t TakeFreeSlot()
{
    const uint32_t slot = gDraw.freeSlots[0];
    // From {0, 1, 2, 3} slot 0 is taken and 3 moves to the front, giving {3, 1, 2}; the loop then
    // swaps the smallest forward, giving {1, 3, 2}. The caller makes sure that a slot is free.
    gDraw.freeSlots[0] = gDraw.freeSlots[--gDraw.freeCount];
    for (uint32_t i = 1; i < gDraw.freeCount; ++i) {
        if (gDraw.freeSlots[i] < gDraw.freeSlots[0])
            std::swap(gDraw.freeSlots[i], gDraw.freeSlots[0]);
    }
    return slot;
}

void GiveBackSlot(uint32_t slot)
{
    gDraw.freeSlots[gDraw.freeCount++] = slot;
    // Giving 0 back to {1, 3, 2} makes {1, 3, 2, 0} and then {0, 3, 2, 1}. Having the smallest in
    // front means slot 0, the one that can merge, is reused as soon as it is free.
    if (slot < gDraw.freeSlots[0])
        std::swap(gDraw.freeSlots[gDraw.freeCount - 1], gDraw.freeSlots[0]);
}

void UpdateWriteBatch()
{
    detail::gWriteBatch = gDraw.openDepth ? &gDraw.batches[gDraw.openStack[gDraw.openDepth - 1]] : nullptr;
}

void PopOpenSlot(uint32_t slot)
{
    // Batches may end in any order, so the slot is searched for and the ones above it move down:
    // ending 1 in {0, 1, 2} leaves {0, 2}.
    uint32_t i = 0;
    while (i < gDraw.openDepth && gDraw.openStack[i] != slot)
        ++i;
    if (i == gDraw.openDepth)
        return;
    for (; i + 1 < gDraw.openDepth; ++i)
        gDraw.openStack[i] = gDraw.openStack[i + 1];
    --gDraw.openDepth;
    UpdateWriteBatch();
}

bool Mergeable(const DrawBatch& b, uint32_t primitiveType, uint32_t formatFlags, AssetCatalogItem* material, bool screenSpace,
               PropertyPatch* overrides, uint32_t flags, float bias, bool append)
{
    // Material and overrides are compared by pointer. The light group masks are not compared,
    // since DrawBegin joins them with OR. The matrix test uses the current matrix, which is what a
    // new batch would be given.
    return gDraw.lastSlot == 0 && !append && !b.append && b.pending && b.formatFlags == formatFlags &&
           b.primitiveType == primitiveType && b.material == material && b.screenSpace == uint8_t(screenSpace) &&
           b.bias == bias && b.flags == flags && b.overrides == overrides &&
           VintraMath::Mat44IsEqual(gDraw.matrix, b.matrix, 1e-5f);
}

bool PrimitiveFromPool(ImmediatePrimitive** out)
{
    const uint32_t viewId = GetCurrentViewId();
    const uint32_t frameId = GetGfxState() ? GetGfxState()->GetFrameId() : 0;
    // Only the count restarts; the records keep their render items, which later batches reuse.
    if (viewId != gDraw.primitiveViewId || frameId != gDraw.primitiveFrameId) {
        gDraw.primitiveViewId = viewId;
        gDraw.primitiveFrameId = frameId;
        gDraw.primitivesUsed = 0;
    }
    if (gDraw.primitivesUsed == kImmediatePrimitivePoolSize)
        return false;
    *out = &gDraw.primitives[gDraw.primitivesUsed++];
    return true;
}

void SetViewport(float width, float height)
{
    // Without an active view there is nothing to set.
    if (View* view = GetActiveView())
        view->SetViewport(0, 0, width, height);
}

// A batch culls as its material's "CullMode" asks (a model's item does the
// same); without one, clockwise triangles are culled, the items' default.
uint8_t BatchCullMode(const Material* material)
{
    // The name is hashed once, on the first call.
    static const uint32_t crc = NameCrc("CullMode");
    const Mattrib* cull = material ? Material::FindMattrib(material, crc) : nullptr;
    return cull && cull->type == MATTRIB_INT && cull->value ? uint8_t(*static_cast<const int32_t*>(cull->value)) : uint8_t(2);
}

// The two steps that turn a flushed batch into its render item.
void PrepareBatchRenderItem(ImmediatePrimitive* slot, AssetCatalogItem* material, uint32_t drawListBits, bool screenSpace)
{
    // Pool items are reset when the pool is made again: the slot then takes a new one.
    if (!slot->renderItem || slot->renderItem->immediate != slot) {
        slot->renderItem = AllocRenderItem(0);
        if (!slot->renderItem)
            return;
        slot->renderItem->immediate = slot;
    }
    // Bits given by the caller are taken as they are. Otherwise the first match wins, so the order
    // matters: a screen-space batch with an alpha material goes to 0x400 and not to 0x10, but a
    // refractive one goes to 0x100 even in screen space.
    if (drawListBits == 0) {
        const Material* m = MaterialOf(material);
        const uint32_t materialFlags = m ? m->flags : 0;
        if (materialFlags & kMaterialRefractive)
            drawListBits = 0x100;
        else if (materialFlags & kMaterialDecal)
            drawListBits = 0x800000;
        else if (screenSpace)
            drawListBits = 0x400;
        else if (materialFlags & kMaterialAlpha)
            drawListBits = 0x10;
        else
            drawListBits = 0x1;
    }
    RenderItem* item = slot->renderItem;
    item->header->flags = drawListBits;
    item->flags &= ~kRenderItemScreenSpace;
    item->header->itemFlags = (item->header->itemFlags | kItemImmediate) & ~(kItemFree | kItemHidden);
}

bool SetBatchDrawParams(ImmediatePrimitive* slot, AssetCatalogItem* material, uint32_t drawListBits, PropertyPatch* overrides,
                        const float* bounds)
{
    RenderItem* item = slot->renderItem;
    if (!item)
        return false;
    RenderItemHeader* header = item->header;
    if (drawListBits)
        header->flags = drawListBits;
    // Taking the name also clears it, so it cannot stick to a later batch.
    const char* name = TakePendingBatchName();
    item->debugName = name ? name : "dynamic draw";
    item->instance = nullptr;
    // The item is reused, so a callback left from its earlier use is deleted before the pointer is
    // cleared.
    delete item->drawCallback;
    item->drawCallback = nullptr;
    header->mesh = nullptr;
    item->patches = overrides;
    // Removes what an earlier screen-space batch may have left on the reused item. FlushDrawBatch
    // sets these bits again after this call, so they must not be set before it.
    header->itemFlags &= ~(kItemOwnProjection | kItemAlwaysVisible);
    // An override holds the centre in floats 0 to 2 and the half extents in 4 to 6; float 3 is not
    // read.
    for (int k = 0; k < 3; ++k) {
        (&header->boundCentre.x)[k] = bounds ? bounds[k] : slot->boundCentre[k];
        (&header->halfExtents.x)[k] = bounds ? bounds[4 + k] : slot->halfExtents[k];
    }
    // The slot's item is reused frame after frame by batches of any
    // material: the shaders it picked for the last one are not this one's.
    if (item->material != material)
        item->ownCacheKey = ~0u;
    item->material = material;
    item->cullMode = BatchCullMode(MaterialOf(material));
    // Stamps the item with the frame and view current at the flush, not those at DrawBegin.
    header->frameId = GetGfxState()->GetFrameId();
    header->viewId = GetCurrentViewId();
    return true;
}

} // namespace

bool InitDynamicDraw(uint32_t size)
{
    // A second call succeeds without change, so the first size stays until ShutdownDynamicDraw.
    if (gDraw.initialised)
        return true;
    for (VertexBuffer*& buffer : gDraw.buffers) {
        buffer = VertexBuffer::Create(size, 1, 0, true);
        if (!buffer || !buffer->buffer) {
            // If the second buffer fails, the first is given up as well; with both pointers null
            // and the flag still false, the call can be repeated.
            for (VertexBuffer*& made : gDraw.buffers) {
                VertexBuffer::Delete(made);
                made = nullptr;
            }
            return false;
        }
    }
    gDraw.initialised = true;
    gDraw.bufferSize = size;
    ResetBatches();
    gDraw.writeOffset = 0;
    gDraw.activeBuffer = 0;
    gDraw.lockedBuffer = kNoBuffer;
    gDraw.lockBase = nullptr;
    gDraw.locksHeld = 0;
    gDraw.matrix = VintraMath::Mat44();
    gDraw.formats = std::make_unique<std::unique_ptr<VertexFormat>[]>(kDrawFormatFlagLimit);
    gDraw.primitivesUsed = gDraw.batchesDropped = 0;
    return true;
}

void ShutdownDynamicDraw()
{
    if (!gDraw.initialised)
        return;
    // All locks are on the active buffer, because DrawReset releases them before it switches. They
    // have to go before the buffers are deleted.
    while (gDraw.locksHeld) {
        gDraw.buffers[gDraw.activeBuffer]->Unlock();
        --gDraw.locksHeld;
    }
    for (VertexBuffer*& buffer : gDraw.buffers) {
        VertexBuffer::Delete(buffer);
        buffer = nullptr;
    }
    for (ImmediatePrimitive& primitive : gDraw.primitives) {
        // The item is freed only if it still points back to this primitive; otherwise it has been
        // reset and may serve something else.
        if (RenderItem* item = primitive.renderItem; item && item->immediate == &primitive) {
            // The patches were passed in by DrawBegin's caller, so the item lets go of them before
            // it is freed.
            item->patches = nullptr;
            FreeRenderItem(item);
        }
        primitive = ImmediatePrimitive{};
    }
    gDraw.formats.reset();
    // Batches still pending are discarded here, not drawn.
    ResetBatches();
    gDraw.initialised = false;
}

// Returns the slot plus one, or 0 on refusal. Successful calls need a matching DrawEnd, since the
// buffer stays locked until the last open batch ends.
uint32_t DrawBegin(const char* name, uint32_t primitiveType, uint32_t formatFlags, uint32_t vertexCount,
                   uint32_t primitiveCount, AssetCatalogItem* material, bool screenSpace, PropertyPatch* overrides,
                   uint32_t flags, const float* boundOverride, float bias, bool append, uint32_t lightGroupMaskLow,
                   uint32_t lightGroupMaskHigh)
{
    if (!gDraw.initialised || formatFlags >= kDrawFormatFlagLimit)
        return 0;
    uint32_t stride = 0;
    VertexFormat* format = FormatOf(formatFlags, &stride);
    // A format of no size is refused before any batch is touched, so that a
    // pending batch is never lost to it.
    if (stride == 0)
        return 0;
    uint64_t vertices = vertexCount;
    if (primitiveType == kPrimitiveQuadList) {
        // A quad is stored as two triangles, so four vertices become six: 3 quads passed as 12
        // vertices take 18 and count as 6 primitives.
        vertices = vertices * 3 / 2;
        primitiveCount *= 2;
    }
    const uint64_t need = uint64_t(stride) * vertices;
    // Compared in 64 bits before anything is narrowed, so a huge vertex count cannot wrap into a
    // small size.
    if (need >= gDraw.bufferSize)
        return 0;
    // Rounds up to a whole number of strides, because the draw addresses its start as a vertex
    // index. Offset 100 with stride 24 becomes 120, which is vertex 5.
    const uint64_t aligned = (uint64_t(gDraw.writeOffset) + stride - 1) / stride * stride;
    // No room is left in this buffer until DrawReset. The refusal comes before the flush below, so
    // pending batches stay as they were.
    if (need + aligned + kDrawSpareBytes >= gDraw.bufferSize)
        return 0;

    DrawBatch& first = gDraw.batches[0];
    const bool merge = Mergeable(first, primitiveType, formatFlags, material, screenSpace, overrides, flags, bias, append);
    if (!merge) {
        // Pending batches go out before the new one opens, which keeps them in order and gives
        // their slots back. If none is free even then, all the slots are held by open batches.
        DrawFlush();
        if (gDraw.freeCount == 0)
            return 0;
    }

    // Every opening locks its own range: the layer flushes each locked range
    // when it is unlocked, which happens once the last open batch ends.
    VertexBuffer* buffer = gDraw.buffers[gDraw.activeBuffer];
    void* data = nullptr;
    const uint32_t offset = uint32_t(aligned);
    // Discard lets the driver hand out fresh memory when writing starts over at 0. Past that,
    // no-overwrite promises not to touch ranges already written, so the GPU can go on reading them
    // without a stall.
    const uint32_t lockFlags = offset > 0 ? D3DLOCK_NOOVERWRITE : D3DLOCK_DISCARD;
    gDraw.lastLockFlags = lockFlags;
    // No batch has been changed for the merge yet, so if the lock fails the batch in slot 0 is
    // still pending and can be flushed as it was.
    if (!buffer->Lock(offset, uint32_t(need), &data, lockFlags)) {
        if (gDraw.locksHeld == 0) {
            gDraw.lockedBuffer = kNoBuffer;
            gDraw.lockBase = nullptr;
        }
        return 0;
    }
    ++gDraw.locksHeld;
    gDraw.writeOffset = offset;
    auto* writePointer = static_cast<uint8_t*>(data);

    uint32_t slot = 0;
    if (merge) {
        // The batch is open again and no longer counts as pending; DrawEnd will count it once
        // more.
        --gDraw.pendingBatches;
        first.name = name;
        first.primitiveCount += primitiveCount;
        first.lightGroupMask[0] |= lightGroupMaskLow;
        first.lightGroupMask[1] |= lightGroupMaskHigh;
        // The merged batch stays one contiguous range.
        first.startPointer = writePointer - (gDraw.writeOffset - first.startOffset);
    } else {
        slot = TakeFreeSlot();
        DrawBatch& b = gDraw.batches[slot];
        b = DrawBatch{};
        b.material = material;
        b.flags = flags;
        b.overrides = overrides;
        b.boundOverride = boundOverride;
        b.bias = bias;
        b.screenSpace = screenSpace;
        // Only the pointer is kept, so the string must still be there when the batch is flushed.
        b.name = name;
        b.append = append;
        b.lightGroupMask[0] = lightGroupMaskLow;
        b.lightGroupMask[1] = lightGroupMaskHigh;
        // A copy, so a later DrawSetMatrix does not move a batch that is already open.
        b.matrix = gDraw.matrix;
        // An inverted box: the first minimum and maximum reported replace these values whatever
        // they are.
        for (int k = 0; k < 4; ++k) {
            b.boundMin[k] = 1e30f;
            b.boundMax[k] = -1e30f;
        }
        b.format = format;
        b.stride = stride;
        b.formatFlags = formatFlags;
        b.primitiveType = primitiveType;
        b.primitiveCount = primitiveCount;
        b.startPointer = writePointer;
        b.startOffset = gDraw.writeOffset;
    }
    DrawBatch& b = gDraw.batches[slot];
    b.pending = 0;
    b.writePointer = writePointer;
    b.writeEnd = writePointer + need;
    // Address of the buffer's first byte, worked back from the locked range.
    gDraw.lockBase = writePointer - gDraw.writeOffset;
    // The whole reserved size is used up, even if the caller writes fewer vertices.
    gDraw.writeOffset += uint32_t(need);
    gDraw.lockedBuffer = gDraw.activeBuffer;
    gDraw.lastSlot = slot;
    ++b.openCount;
    ++gDraw.openBatches;
    // Cannot run past the array, since each open batch holds a slot of its own.
    gDraw.openStack[gDraw.openDepth++] = slot;
    UpdateWriteBatch();
    return slot + 1;
}

void DrawEnd(bool flushNow, uint32_t handle)
{
    if (handle == 0 || handle > kDrawBatchSlots)
        return;
    DrawBatch& b = gDraw.batches[handle - 1];
    if (b.openCount > 1) {
        --b.openCount;
        return;
    }
    // Ending a batch that is not open, such as a second DrawEnd with the same handle, does
    // nothing.
    if (b.openCount == 0)
        return;
    --gDraw.openBatches;
    ++gDraw.pendingBatches;
    b.pending = 1;
    b.openCount = 0;
    PopOpenSlot(handle - 1);
    // One batch's end does not unlock its range, as other open batches may still be writing; the
    // last one to end releases every lock.
    if (gDraw.openBatches == 0) {
        for (; gDraw.locksHeld; --gDraw.locksHeld)
            gDraw.buffers[gDraw.activeBuffer]->Unlock();
        gDraw.lockedBuffer = kNoBuffer;
    }
    if (flushNow)
        FlushDrawBatch(handle);
}

void DrawUpdatePosMinMax(uint32_t handle, const VintraMath::V4& minimum, const VintraMath::V4& maximum)
{
    if (handle == 0 || handle > kDrawBatchSlots)
        return;
    DrawBatch& b = gDraw.batches[handle - 1];
    if (b.openCount == 0)
        return;
    // Grows the box, so a batch may report its vertices in several parts. The fourth component is
    // tracked too, although the flush uses three.
    for (int k = 0; k < 4; ++k) {
        b.boundMin[k] = std::min(b.boundMin[k], minimum[k]);
        b.boundMax[k] = std::max(b.boundMax[k], maximum[k]);
    }
}

void FlushDrawBatch(uint32_t handle)
{
    if (handle == 0 || handle > kDrawBatchSlots)
        return;
    const uint32_t slot = handle - 1;
    DrawBatch& b = gDraw.batches[slot];
    if (!b.pending)
        return;
    // The slot is given back first, so a batch dropped below does not keep it. Its fields can
    // still be read, as no batch opens during the flush.
    GiveBackSlot(slot);
    --gDraw.pendingBatches;
    b.pending = 0;

    Material* material = MaterialOf(b.material);
    ImmediatePrimitive* record = nullptr;
    // A batch without a loaded material, without the graphics state or past the end of the pool is
    // counted as dropped and not drawn.
    if (!material || !GetGfxState() || !PrimitiveFromPool(&record)) {
        ++gDraw.batchesDropped;
        return;
    }

    Device* device = Device::Instance();
    VintraMath::Mat44 world, projection;
    const float backWidth = float(device->GetBackBufferWidth()), backHeight = float(device->GetBackBufferHeight());
    // Pixels map to clip space with y turned downwards. When the requested size equals a back
    // buffer 1280 wide, x 0 lands on -1, 640 on 0 and 1280 on 1.
    if (b.screenSpace) {
        world.m[0][0] = float(device->GetRequestedWidth()) / backWidth;
        world.m[1][1] = float(device->GetRequestedHeight()) / backHeight;
        projection.m[0][0] = 2.0f / backWidth;
        projection.m[1][1] = -2.0f / backHeight;
        projection.m[3][0] = -1.0f;
        projection.m[3][1] = 1.0f;
        projection.m[3][2] = 1.0f;
        SetViewport(float(device->GetRequestedWidth()), float(device->GetRequestedHeight()));
    } else {
        world = b.matrix;
        // The camera is the one current at the flush, so a world-space batch must be flushed while
        // its own view is current.
        projection = GetCurrentCameraRecord().viewProjection;
    }

    // Makes sure the record has a render item, which the code below fills in.
    PrepareBatchRenderItem(record, b.material, b.flags, b.screenSpace);
    // DrawBegin has already counted quads as two triangles of three vertices, so they are drawn as
    // type 4 instead of as quads.
    record->primitiveType = MapPrimitiveType(b.primitiveType == kPrimitiveQuadList ? 4 : b.primitiveType);
    // Divides exactly, because DrawBegin put the start on a multiple of the stride.
    record->startVertex = b.startOffset / b.stride;
    record->primitiveCount = b.primitiveCount;
    record->stride = b.stride;
    record->vertexBuffer = gDraw.buffers[gDraw.activeBuffer];
    // Batches of different strides share this buffer, so its stride is set to that of the latest
    // flush; the record keeps its own copy.
    record->vertexBuffer->stride = b.stride;
    record->vertexFormat = b.format;

    RenderItem* item = record->renderItem;
    RenderItemHeader* header = item->header;
    header->sortBias = material->alphaSortBias + b.bias;
    if (material->flags & kMaterialSpotLights)
        header->itemFlags2 &= ~kItemNoSpotLights;
    else
        header->itemFlags2 |= kItemNoSpotLights;
    header->lightGroupMask[0] = b.lightGroupMask[0];
    header->lightGroupMask[1] = b.lightGroupMask[1];
    header->world = world;
    VintraMath::Mat44 localToProjection;
    // World first and projection second, in keeping with row vectors.
    VintraMath::Mat44Mul(localToProjection, world, projection);
    RenderItem::SetLocalToProjection(item, localToProjection);
    item->flags = b.screenSpace ? (item->flags | kRenderItemScreenSpace) : (item->flags & ~kRenderItemScreenSpace);
    for (int k = 0; k < 3; ++k) {
        // From 10 to 30 gives centre 20 and half extent 10.
        record->boundCentre[k] = (b.boundMin[k] + b.boundMax[k]) * 0.5f;
        record->halfExtents[k] = (b.boundMax[k] - b.boundMin[k]) * 0.5f;
    }

    SetPendingBatchName(b.name);
    if (SetBatchDrawParams(record, b.material, b.flags, b.overrides, b.boundOverride)) {
        // A screen-space batch is drawn with the projection made above from
        // the back buffer's size, whichever view is current when it draws;
        // its box is in pixels, which no view's frustum test can judge, so
        // every view it is tested in sees it.
        if (b.screenSpace)
            header->itemFlags |= kItemOwnProjection | kItemAlwaysVisible;
        SubmitRenderItemHeader(header);
    }
    // Follows the requested-size viewport set above: the active view is left with one covering the
    // whole back buffer.
    if (b.screenSpace)
        SetViewport(backWidth, backHeight);
}

void DrawFlush()
{
    // Goes by slot number and stops once nothing is pending. Open batches are passed over.
    for (uint32_t slot = 0; slot < kDrawBatchSlots && gDraw.pendingBatches; ++slot) {
        if (gDraw.batches[slot].pending)
            FlushDrawBatch(slot + 1);
    }
}

void DrawReset()
{
    if (!gDraw.initialised)
        return;
    // Must come before ResetBatches, which would forget the pending batches unseen.
    DrawFlush();
    // Batches still open lose their room; their locks go with them.
    for (; gDraw.locksHeld; --gDraw.locksHeld)
        gDraw.buffers[gDraw.activeBuffer]->Unlock();
    ResetBatches();
    gDraw.lockedBuffer = kNoBuffer;
    // The items just submitted still refer to the old buffer, so writing moves to the other one.
    // Starting at offset 0 makes its first lock a discarding one.
    gDraw.activeBuffer ^= 1;
    gDraw.writeOffset = 0;
    gDraw.lockBase = nullptr;
}

void DrawSetMatrix(const VintraMath::Mat44& matrix)
{
    // Batches already ended are submitted before the change; open ones keep the matrix copied in
    // DrawBegin.
    DrawFlush();
    gDraw.matrix = matrix;
}

void DrawSetMatrixIdentity()
{
    DrawSetMatrix(VintraMath::Mat44());
}

const VintraMath::Mat44& GetDrawMatrix() { return gDraw.matrix; }

uint32_t PackColour(const VintraMath::Vec4& colour)
{
    auto byte = [](float v) {
        v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        // Rounds to the nearest step, so 0.5 becomes 128, where Font::PackColor gives 127.
        return uint32_t(v * 255.0f + 0.5f);
    };
    return byte(colour.w) << 24 | byte(colour.x) << 16 | byte(colour.y) << 8 | byte(colour.z);
}

void SetPendingBatchName(const char* name) { gPendingName = name; }

const char* TakePendingBatchName()
{
    const char* name = gPendingName;
    // Good for one reading: a second call returns null, and the item is then named "dynamic draw".
    gPendingName = nullptr;
    return name;
}

DrawStateView GetDrawState()
{
    return DrawStateView{gDraw.bufferSize,     gDraw.writeOffset,    gDraw.activeBuffer,
                         gDraw.openBatches,    gDraw.pendingBatches, gDraw.lastLockFlags,
                         gDraw.primitivesUsed, gDraw.batchesDropped, gDraw.lockedBuffer != kNoBuffer};
}

// Takes the slot number, which is the handle from DrawBegin minus one and must be below
// kDrawBatchSlots.
const DrawBatch& GetDrawBatch(uint32_t slot) { return gDraw.batches[slot]; }
ImmediatePrimitive& GetImmediatePrimitive(uint32_t index) { return gDraw.primitives[index]; }
// Index 0 or 1; null before InitDynamicDraw and after ShutdownDynamicDraw.
VertexBuffer* GetDynamicDrawBuffer(uint32_t index) { return gDraw.buffers[index]; }
DrawBatch* CurrentWriteBatch() { return detail::gWriteBatch; }

} // namespace Morvek
