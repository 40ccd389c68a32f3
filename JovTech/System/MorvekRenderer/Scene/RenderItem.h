// Layer Scene/ (library morvek_scene): what a frame draws and how one item
// is drawn: cameras, views and the active view, lights, render items, model
// instances, draw lists, morphs, reflectors, cloth, wind and image-based
// lighting; it knows nothing of visibility, the frame or the front object.
//
// Morvek::RenderItem and Morvek::RenderItemHeader: one draw of one mesh, and
// the fixed pool of 65,536 of them that every drawable of a frame comes
// from. Item i and header i of the pool belong together: the item's first
// field points at its header and the header points back at the item.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"

#include "JovTech/System/MorvekRenderer/MatSys/ShaderFlags.h"
#include "JovTech/System/MorvekRenderer/Device/OcclusionQueryStore.h"

#include <cstdint>

struct AssetCatalogItem;
struct TessellationParameters;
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
constexpr uint32_t kMaxShaderLights = 8;
constexpr uint32_t kMaxSummedLights = 15;
constexpr uint32_t kMaxPaletteBones = 64;       // bones of one skinned draw

// Draw-list bits of the header (RenderItemHeader::flags).
enum RenderItemListFlags : uint32_t {
    kListOpaque = 0x1,
    kListShadowCaster = 0x4,
    kListReflected = 0x8,
    kListAlpha = 0x10,
    kListMultipassAlpha = 0x11,
    kListAlphaShadowCaster = 0x20,
    kListAlphaReflected = 0x40,
    kListRefractive = 0x100,
    kListScreenOverlay = 0x400,
    kListDynamicShadow = 0x20000,
    kListNoFadeBlend = 0x200000,           // with 0x400000: the item's variations are never cached
    kListNoFadeBlend2 = 0x400000,
    kListDecal = 0x800000,
};

// Data flag bits of the header (RenderItemHeader::itemFlags).
enum RenderItemFlags : uint32_t {
    kItemAlwaysVisible = 0x1,              // marked visible in every view it is tested in
    kItemAlphaMaterial = 0x2,
    kItemMultipassMaterial = 0x4,
    kItemFree = 0x8,                       // in the pool's free stack
    kItemOwnProjection = 0x10,             // the local-to-projection matrix is the owner's, not recomputed per view
    kItemHidden = 0x80,
    kItemNotCurrentLod = 0x100,            // its level of detail is not shown
    kItemCloth = 0x200,
    kItemExcluded = 0x400,
    kItemNoDynamicLighting = 0x800,        // the lighting data is cleared instead of gathered
    kItemLightsSelected = 0x1000,          // cleared by every light selection
    kItemFadingOut = 0x2000,               // of the level fading out; sector stencil compares less
    kItemSkinned = 0x4000,
    kItemMaterialFlag1000 = 0x8000,
    kItemNoCategory80Lights = 0x10000,
};
constexpr uint32_t kItemNotVisibleMask = kItemFree | kItemHidden | kItemNotCurrentLod | kItemExcluded;

// Item flag bits of the render item (RenderItem::flags).
enum RenderItemOwnFlags : uint32_t {
    kRenderItemMirrored = 0x1,             // negatively scaled geometry
    kRenderItemScreenQuad = 0x40,
    kRenderItemOwnerIbl = 0x80,            // the owner supplies the lighting coefficients
    kRenderItemShaderFlagH = 0x100,        // requests shader flag 'h' (the morph uploads set it)
};

// State byte bits of the header (RenderItemHeader::lighting).
enum RenderItemStateBits : uint8_t {
    kItemStateReflector = 0x2,
    kItemStateRunMark = 0x4,               // cleared at the start of every visibility run
    kItemStateNotDrawn = 0x10,
};

struct Light;

// The per-draw data of an item, shared by the visibility task, the sort
// task, the light selection and the draw. The world matrix, bound, draw-list
// flags, sort key and sort bias come first: the sort task and the list
// orderings read only those and the render-item pointer.
struct alignas(16) RenderItemHeader {
    VintraMath::Mat44 world;                 // local to world (row vectors); row 3 is the position
    VintraMath::Vec4 boundCentre;            // centre of the local bounding box
    VintraMath::Vec4 halfExtents;            // half sizes along the local axes
    uint32_t flags = 0;                      // draw-list bits (RenderItemListFlags)
    float sortKey = 0.0f;                    // variation sort key; the key of the sort-key-ordered lists
    float sortBias = 0.0f;                   // material's sort bias plus the instance's sort offset
    RenderItem* renderItem = nullptr;        // the paired item

    uint32_t itemFlags = 0;                  // RenderItemFlags
    uint32_t itemFlags2 = 0;
    uint32_t itemValue = 0;
    VintraMath::Vec4 scale;                  // per-axis scale of the world matrix
    uint32_t unscaled = 0;                   // the local box is tested in the matrix's own axes
    ModelInstanceHeader* owner = nullptr;
    uint32_t lightGroupMask[2] = {0, 0};
    uint32_t viewId = 0;                     // visibility bits: 2v visible in view v, 2v + 1 wholly inside it
    uint8_t changed = 1;                     // visibility changed: lights are assigned anew
    uint32_t sectorWords[4] = {~0u, ~0u, ~0u, ~0u};  // the sector set (words 0, 1) and the mask's second part
    uint8_t sectorTag = 0xFF;                // baked-shadow channel, a sector bit number; 0xFF none
    uint64_t sectorMask = 0;
    VintraMath::Vec4 worldPosition;          // world centre
    uint32_t frameId = 0;                    // frame id of the last submission; 0: never (frame ids start at 1)
    uint32_t bakedLighting = 0;
    uint8_t displayBytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};  // fade per view slot
    uint8_t alpha = 0xFF;                    // fade of the item; 0xFF opaque
    uint8_t lighting = 0;                    // RenderItemStateBits
    float fadeDistance = 1e10f;              // fade start, metres
    float fadeRange = 1e10f;                 // fade length, metres
    const ModelMesh* mesh = nullptr;         // geometry

    uint32_t savedFlags = 0;                 // draw-list bits before this frame's fades
    uint8_t shaderLightCount = 0;
    uint8_t summedLightCount = 0;
    Light* shaderLights[kMaxShaderLights] = {};
    Light* summedLights[kMaxSummedLights] = {};

    VintraMath::Vec4 WorldCentre() const;    // the bound centre placed by the world matrix, w = 1
    uint64_t SectorSet() const { return uint64_t(sectorWords[0]) | (uint64_t(sectorWords[1]) << 32); }
};

struct VertexShaderVariation;
struct PixelShaderVariation;
class DrawRoutine;
struct RenderItemLightingData;

struct alignas(16) RenderItem {
    RenderItemHeader* header = nullptr;      // header of the same pool index
    ModelInstance* instance = nullptr;
    uint32_t secondWord = 0;
    const char* debugName = "'Name not set'";
    DrawCallback* drawCallback = nullptr;    // owned
    AssetCatalogItem* material = nullptr;
    PropertyPatch* patches = nullptr;        // per-instance material properties (an immediate primitive's are not owned)
    ImmediatePrimitive* immediate = nullptr; // the immediate-mode primitive the item draws, or null
    AssetCatalogItem* tetTexture = nullptr;
    AssetCatalogItem* morphTextures[2] = {nullptr, nullptr};
    uint8_t cullMode = 2;                    // D3DCULL; the material's "CullMode"
    uint32_t stateWord = 0;
    uint32_t flags = 0;                      // RenderItemOwnFlags
    uint32_t serial = 0;                     // allocation serial, counts every allocation
    VintraMath::Mat44 localToProjection;
    VintraMath::Vec4 iblPosition{-1e7f, -1e7f, -1e7f, -1e7f};
    VintraMath::Vec4 iblCoefficients[9];
    ModelMesh* ownGeometry = nullptr;        // screen-quad geometry the item made itself
    AssetCatalogItem* overrideMaterial = nullptr;   // the material the override variations were made for
    uint32_t ownCacheKey = ~0u, overrideCacheKey = ~0u, plainCacheKey = ~0u;
    VertexShaderVariation* ownVertex = nullptr;
    PixelShaderVariation* ownPixel = nullptr;
    VertexShaderVariation* overrideVertex = nullptr;
    PixelShaderVariation* overridePixel = nullptr;
    VertexShaderVariation* plainVertex = nullptr;
    PixelShaderVariation* plainPixel = nullptr;
    OcclusionSlotRecord occlusion;           // its slot in the occlusion-query store

    static void Reset(RenderItem* item);     // frees patches, callback and own geometry; header to its reset values
    static void SetLocalToProjection(RenderItem* item, const VintraMath::Mat44& m);
    static void SetLocalToProjectionToIdentity(RenderItem* item);
    static void SetIBLCoefficients(RenderItem* item, const VintraMath::Vec4 coefficients[9]);
    // Binds the material: sort value, material data flags (only added), cull mode, draw-list bits; nothing for a non-material.
    static void SetMaterial(RenderItem* item, AssetCatalogItem* materialItem);
    static void UpdateDrawLists(RenderItem* item);
    // The shader flags of a draw with the given lighting; also stored in flagsOut.
    static uint32_t GetFlags(const RenderItem* item, ShaderFlags* flagsOut, bool unused, const RenderItemLightingData* lighting);
    static void RequestVariations(const RenderItem* item, uint32_t flags, DrawRoutine* routine, AssetCatalogItem* materialItem,
                                  VertexShaderVariation** vertexOut, PixelShaderVariation** pixelOut);
    // A quad in device coordinates: left = 2x / targetWidth − 1 …; width and height 0 span the target from the corner.
    static bool SetupScreenQuadNdc(RenderItem* item, float targetWidth, float targetHeight, float width, float height,
                                   float x, float y, float depth, bool mirror);
    // Lighting (RenderItemLights.cpp): fills the record from the item's shader and summed lights.
    static void SelectLights(RenderItem* item, RenderItemLightingData& lighting, uint32_t shaderLightCount,
                             Light* const* summedLights, uint32_t summedLightCount);
    static void SumLight(RenderItem* item, RenderItemLightingData& lighting, const Light& light, const float centre[3],
                         float radius, float weight);
    // Drawing (RenderItemDraw.cpp).
    static void DrawWithLighting(RenderItem* item, AssetCatalogItem* overrideMaterial);
    static void DrawPlain(RenderItem* item);
    static void DepthPrimeInstance(RenderItem* item);
    static void DrawDrawRoutine(RenderItem* item, DrawRoutine* routine, VertexShaderVariation* vertex, PixelShaderVariation* pixel,
                                TessellationParameters* tessellation);
    static void SetItemVertexConstants(RenderItem* item, VertexShaderVariation* vertex, DrawRoutine* routine,
                                       TessellationParameters* tessellation);
    // The posed bones the item's mesh lists (three registers each, at most 64), then its morph factors.
    static void SetupSkinningMatrices(RenderItem* item, VertexShaderVariation* vertex, PixelShaderVariation* pixel);
    static bool SetupScreenQuadPixels(RenderItem* item, float width, float height, float x, float y, float depth, bool mirror);

    // Adds or refreshes the item's patch of the property; null when size exceeds the patch's 32 value bytes.
    PropertyPatch* AddMaterialPropertyPatch(Mattrib* mattrib, const void* source, uint32_t size, const char* name);
    PropertyPatch* FindPatch(uint32_t nameCrc) const;
    uint32_t PoolIndex() const;              // its index in the pool
};

// The pool.
void InitRenderItemPool();                   // every item free; allocations hand out 0, 1, 2, …
RenderItem* AllocRenderItem(uint32_t value); // lowest free index, header flags := value; null when the pool is empty
void FreeRenderItem(RenderItem* item);       // back to the pool, marked free; null and items already free are ignored
RenderItem* GetRenderItem(uint32_t index);
RenderItemHeader* GetRenderItemHeader(uint32_t index);

class View;
void SetViewVertexConstants(const View* view); // fog, time and the view camera in their fixed vertex registers
// Which of an item's four per-view fade bytes a view draws with (0-3). The
// visibility system installs the lookup when it takes its first view; until
// then every view reads slot 0.
void SetViewFadeSlotLookup(uint32_t (*lookup)(const View* view));

struct RenderItemPoolStats {
    uint32_t highWater;                      // one more than the highest index ever handed out
    uint32_t live;
    uint32_t peakLive;
    uint32_t freeCount;
};
RenderItemPoolStats GetRenderItemPoolStats();

} // namespace Morvek
