// Morvek::RenderItem and Morvek::RenderItemHeader: one draw of one mesh, and
// the fixed pool of 65,536 of them that every drawable of a frame comes
// from. Item i and header i of the pool belong together: the item's first
// field points at its header and the header points back at the item.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"

#include <cstdint>

struct AssetCatalogItem;
class DrawCallback;
struct Mattrib;

namespace Morvek {

class ModelInstance;
struct ImmediatePrimitive;
struct ModelInstanceHeader;
struct ModelMesh;
struct RenderItem;

// One material property of one render item overridden while the item is
// drawn. An item keeps its patches in a list, newest first, keyed by the
// property's name CRC; they are freed when the item is reset.
struct PropertyPatch {
    static constexpr uint32_t kValueBytes = 32;

    alignas(16) unsigned char value[kValueBytes];
    alignas(16) unsigned char saved[kValueBytes]; // the destination's own value while the patch is swapped in
    Mattrib* mattrib = nullptr;
    void* mattribValue = nullptr;            // where the property keeps its own value
    uint32_t size = 0;                       // value bytes in use
    uint32_t nameCrc = 0;
    PropertyPatch* next = nullptr;
};

// Around one draw: every patch of the list saves its destination's value and
// writes its own; swapping out writes the saved values back.
void SwapInPropertyPatches(PropertyPatch* list);
void SwapOutPropertyPatches(PropertyPatch* list);

constexpr uint32_t kRenderItemPoolSize = 65536;

// Header flag bits the draw lists route on.
enum RenderItemListFlags : uint32_t {
    kListOpaque = 0x1,
    kListAlpha = 0x10,
    kListMultipassAlpha = 0x11,
    kListRefractive = 0x100,
    kListDecal = 0x800000,
};

// Item flag bits of the header.
enum RenderItemFlags : uint32_t {
    kItemHidden = 0x80,
    kItemNotCurrentLod = 0x100,
    kItemCloth = 0x200,
    kItemNoDynamicLighting = 0x800,
    kItemSkinned = 0x4000,
};

// The per-draw data of an item. The world matrix, bound, draw-list flags,
// sort key and sort bias come first: the sort task and the list orderings
// read only those and the render-item pointer.
struct alignas(16) RenderItemHeader {
    VintraMath::Mat44 world;                 // places the local bound in the world (row vectors)
    VintraMath::Vec4 boundCentre;            // centre of the local bounding box
    VintraMath::Vec4 halfExtents;            // half sizes along the local axes
    uint32_t flags = 0;                      // draw-list membership
    float sortKey = 0.0f;                    // key of the sort-key-ordered lists
    float sortBias = 0.0f;                   // material's alpha sort bias plus the owner's bias
    RenderItem* renderItem = nullptr;        // the paired item

    uint32_t drawMask = 0;
    uint32_t itemFlags = 0;                  // RenderItemFlags and the further item bits
    uint32_t itemFlags2 = 0;
    uint32_t itemValue = 0;
    VintraMath::Vec4 scale;
    uint32_t unscaled = 0;
    ModelInstanceHeader* owner = nullptr;
    uint32_t lightGroupMask[2] = {0, 0};
    uint32_t viewId = 0;
    uint8_t changed = 0;
    uint32_t sectorWords[4] = {0, 0, 0, 0};
    uint8_t sectorTag = 0;
    uint64_t sectorMask = 0;
    VintraMath::Vec4 worldPosition;
    uint32_t frameId = 0;
    uint32_t bakedLighting = 0;
    uint8_t displayBytes[4] = {0, 0, 0, 0};
    uint8_t alpha = 0;
    uint8_t lighting = 0;                    // 0x2: instance lit by image-based lighting; 0x10: not in low detail
    float fadeDistance = 0.0f;
    float fadeRange = 0.0f;
    const ModelMesh* mesh = nullptr;

    VintraMath::Vec4 WorldCentre() const;    // the bound centre placed by the world matrix, w = 1
};

struct alignas(16) RenderItem {
    RenderItemHeader* header = nullptr;      // header of the same pool index
    ModelInstance* instance = nullptr;
    uint32_t secondWord = 0;
    const char* debugName = "";
    DrawCallback* drawCallback = nullptr;    // owned
    AssetCatalogItem* material = nullptr;
    PropertyPatch* patches = nullptr;        // per-instance material properties (an immediate primitive's are not owned)
    ImmediatePrimitive* immediate = nullptr; // the immediate-mode primitive the item draws, or null
    AssetCatalogItem* tetTexture = nullptr;
    AssetCatalogItem* morphTextures[2] = {nullptr, nullptr};
    uint8_t cullMode = 0;
    uint32_t stateWord = 0;
    uint32_t flags = 0;                      // 0x100 morphing, 0x20 screen space
    uint32_t serial = 0;                     // allocation serial, counts every allocation
    VintraMath::Mat44 localToProjection;
    VintraMath::Vec4 iblPosition;
    VintraMath::Vec4 iblCoefficients[9];

    static void Reset(RenderItem* item);     // frees patches and callback; header zeroed and re-paired
    static void SetLocalToProjection(RenderItem* item, const VintraMath::Mat44& m);
    // Adds or refreshes the item's patch of the property; null when size exceeds the patch's 32 value bytes.
    PropertyPatch* AddMaterialPropertyPatch(Mattrib* mattrib, const void* source, uint32_t size, const char* name);
    PropertyPatch* FindPatch(uint32_t nameCrc) const;
    uint32_t PoolIndex() const;              // its index in the pool
};

// The pool.
void InitRenderItemPool();                   // every item free; allocations hand out 0, 1, 2, …
RenderItem* AllocRenderItem(uint32_t value); // lowest free index, header flags := value; null when the pool is empty
void FreeRenderItem(RenderItem* item);       // back to the pool; null and items already free are ignored
RenderItem* GetRenderItem(uint32_t index);
RenderItemHeader* GetRenderItemHeader(uint32_t index);

struct RenderItemPoolStats {
    uint32_t highWater;                      // one more than the highest index ever handed out
    uint32_t live;
    uint32_t peakLive;
    uint32_t freeCount;
};
RenderItemPoolStats GetRenderItemPoolStats();

} // namespace Morvek
