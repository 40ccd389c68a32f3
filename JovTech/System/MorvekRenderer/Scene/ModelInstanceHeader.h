// Morvek::ModelInstanceHeader: the compact per-frame part of a model
// instance (transform, bounds, scale, LOD data, flags and its render-item
// headers). Headers live in one dense array of 7,008 shared by two stacks:
// headers of multi-LOD instances from the front, single-LOD from the back.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"

#include <cstdint>

namespace Morvek {

class ModelInstance;
struct RenderItemHeader;

constexpr uint32_t kModelInstanceHeaderCount = 7008;
constexpr uint32_t kMaxLods = 5;

// Header flags.
enum ModelInstanceHeaderFlags : uint16_t {
    kCastsDynShadows = 0x1,
    kCastsReflections = 0x2,
    kCastsIBL = 0x4,
    kReceiveDynShadows = 0x8,
    kReceiveDynLighting = 0x10,
    kVisible = 0x20,
    kIsInSkyBox = 0x40,
    kHasReflectiveMesh = 0x80,
    kScaled = 0x100,            // SetTransform applies the scale
    kBlockOutOnly = 0x800,
    kNoPositionDistortion = 0x1000,
    kDrawInMiniMap = 0x4000,
};

// State bits.
enum ModelInstanceHeaderState : uint8_t {
    kPaletteInCurrentBuffer = 0x1,
    kLodZeroFixed = 0x2,        // Set leaves the render items of LOD 0 alone
    kItemsBuilt = 0x8,
};

// Level-of-detail switching flags (lodFlags).
enum ModelInstanceLodFlags : uint8_t {
    kLodFadeControlled = 0x1,   // the shown level never goes below the minimum level
    kLodStaticPosition = 0x2,   // the stored centre is already in the world; no fades to or from level 0
    kLodPerView = 0x8,          // items are hidden and shown per view
};

struct alignas(16) ModelInstanceHeader {
    VintraMath::Mat44 world;
    VintraMath::Vec4 boundsCentre;
    VintraMath::Vec4 boundsHalfExtent;
    VintraMath::Vec4 scale;
    float lodDistances[4] = {0, 0, 0, 0};   // squared distance at which LOD i + 1 takes over
    uint32_t sectorWords[4] = {0, 0, 0, 0};
    ModelInstance* owner = nullptr;
    const VintraMath::Vec4* boundsBox = nullptr;   // minimum, maximum
    void* bonePalette = nullptr;
    uint16_t flags = 0x3B;
    float sizeDistance = -1.0f;             // fade-out distance; -1 until set
    float secondDistance = 10.0f;           // fade-out range
    uint32_t viewBits = 0;                  // visibility bits of its items this frame (two per view)
    RenderItemHeader** itemHeaders = nullptr;
    uint32_t itemCount = 0;
    uint16_t lodStart[kMaxLods + 1] = {0, 0, 0, 0, 0, 0};
    uint8_t alpha = 0xFF;
    uint8_t display = 0xFF;
    uint8_t lodCount = 1;
    uint8_t boneCount = 0;
    uint8_t state = 0;
    uint8_t deformed = 0;
    int8_t minLod = -1;                     // lowest level a fade-controlled instance shows
    uint8_t lowestLodSeen = 0xFF;           // lowest level any view asked for; 0xFF none
    uint8_t currentLod = 0;                 // the shown level
    uint8_t targetLod = 0;
    uint8_t previousLod = 0;                // the level fading out while lodFade runs
    uint16_t lodFade = 0x00FF;              // 0 … 254 while a cross-fade runs, 255 when none does
    uint8_t lodFlags = 0;                   // ModelInstanceLodFlags
    uint8_t lodLock = 0;                    // a static instance with it set stays at level 0

    ModelInstanceHeader();                                    // sector words cleared, flags 0x3B, reset
    void Reset();                                             // the reset values; world, bounds, LOD data kept
    void Set(const VintraMath::Mat44& world, const VintraMath::Mat44& previous, const VintraMath::Vec4& scale);
    void SetTransform(const VintraMath::Mat44* m);            // scaled first when flag 0x100 is set
    void SetTransformAffine(const VintraMath::Mat44* m) { SetTransform(m); }
    void SetTransformIdentity();
    // The rendered size only: the transform's axes are rescaled from the stored
    // scale to the new one (translation kept), later transforms are scaled
    // too, and the new scale is stored with 1 as its fourth component.
    void SetScale(const VintraMath::Vec4& newScale);
};

// The header array and its two stack counts.
ModelInstanceHeader* GetModelInstanceHeaders();
ModelInstanceHeader* GetModelInstanceHeader(uint32_t n);           // header n
ModelInstanceHeader* GetModelInstanceHeaderFromBack(uint32_t n);   // header 7,007 - n
uint32_t& MultiLodHeaderCount();
uint32_t& SingleLodHeaderCount();
void ResetModelInstanceHeaders();                             // both stacks empty, every header constructed afresh

} // namespace Morvek
