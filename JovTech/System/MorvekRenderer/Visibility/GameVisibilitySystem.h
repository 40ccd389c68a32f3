// Layer Visibility/ (library morvek_visibility): which items each view
// sees: sectors and portals, the game visibility system and its task, LOD
// switching, trigger volumes and light selection; it works on the scene
// layer's records.
//
// Morvek::GameVisibilitySystem: decides each frame what every registered
// view draws. Views register a record each (at most 16 a frame); Update runs
// the visibility task program three times — item visibility, level of detail
// and light assignment — with the draw-list sort between the first two and
// the last, and ranks the renderer's lights. The system also defers the
// destruction of model instances and lights to a safe point of the frame.
// The render-item pool (RenderItem.h) is the one every item comes from.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"

#include <cstdint>
#include <vector>

namespace Morvek {

class ModelInstance;
class View;
struct Light;
struct ModelInstanceHeader;
struct RenderItemHeader;

constexpr uint32_t kMaxVisibilityViews = 16;
constexpr uint32_t kMaxVisibleItems = 4212;
constexpr uint32_t kMaxRankedLights = 1024;
constexpr uint32_t kMaxCandidateLights = 512;
constexpr uint32_t kMaxLodChanges = 2096;     // per job

// The visibility record of one view of the frame.
struct alignas(16) VisibilityView {
    uint64_t sectors[2];             // visible sectors: the sector set and the mask's second part; all ones without a sector
    uint32_t passMask;               // draw-list bits the view draws
    uint32_t viewBit;                // 1 << (2 × record index)
    uint32_t reflectorFlags;         // OR of the reflector bits of the items visible in it
    uint8_t secondTest;              // also find the items wholly inside (bit 2v + 1)
    uint8_t mainMask;                // its sectors are the main view mask
    uint8_t fade;                    // items visible in it fade with distance
    uint8_t lod;                     // levels of detail are selected for it
    uint8_t lowestLod;               // every instance it sees uses its lowest level
    uint8_t mainView;                // the renderer's main view
    VintraMath::Mat44 worldToView;
    VintraMath::Mat44 viewToWorld;   // row 3 is the camera position
    VintraMath::Mat44 worldToProjection;  // culling: an item's box is tested against the planes of its local-to-world × this
    float drawDistanceScale;         // multiplies the items' fade distances
    uint32_t fadeSlot;               // which per-view fade byte of the items it writes (0-3)
    uint32_t fadeClearBits;          // draw-list bits an item fading in it loses
    uint32_t fadeSetBits;            // and gains while its fade is not 0
    const View* view;
};

// One instance whose level of detail changed: one level per view, four bits at 4k for record k.
struct LodChangeEntry {
    ModelInstanceHeader* header;
    uint32_t viewBits;
    uint64_t levels;
};

// The configuration numbers "LowDetail", "DrawDistance" and "DrawDistanceLowDetail".
struct VisibilityConfig {
    int lowDetail = 0;
    double drawDistance = 1.0;
    double drawDistanceLowDetail = 0.8999999761581421;
};

class GameVisibilitySystem {
public:
    // The frame.
    static void BeginFrame();                // clears the per-frame view bits of every instance header in use
    static void ResetViews();                // forgets the views registered for the frame
    // Registers the view for this frame; false for a 17th view (nothing is written).
    static bool AddView(const View* view, bool keepAsMainMask, bool fadeView, bool lowestLod, uint32_t passMask,
                        bool secondTest, float drawDistanceScale, uint32_t fadeSlot, uint32_t fadeClearBits,
                        uint32_t fadeSetBits);
    static void Update();                    // visibility, levels of detail, the draw-list sort and light assignment
    // The view becomes the one drawn: with applyLod its levels of detail are applied (mode 1 jump, 2 cross-fade).
    static void ActivateView(const View* view, uint8_t applyLod, uint8_t unused, int mode);

    // Levels of detail (LodSwitching.cpp).
    static void ApplyLodResults(const VisibilityView& record, int mode);
    static void SwitchLodItems(ModelInstanceHeader* header, uint32_t newLevel);
    static void BeginLodFade(ModelInstanceHeader* header);
    static void StepLodFades();
    static void FinishLodFades();

    // Deferred destruction and bookkeeping.
    static void QueueAddModelInstance(ModelInstance* instance);
    static void QueueRemoveModelInstance(ModelInstance* instance);
    static void QueueDestroyLight(Light* light);
    static void ProcessQueues();             // frees what was queued; anything removed relights every item
    // Set (to 1) when render-item state changed wholesale, by the constructor and by game code (the
    // light manager): the next frame clears it and resets every item's per-frame state.
    static uint8_t* ResetRequestedFlag();
    static void RelocateModelInstances();    // every registered instance takes its sectors anew (sector reset)

    // What the frame left behind, for the passes and the tests.
    static uint32_t GetViewCount();
    static VisibilityView* GetView(uint32_t index);        // null past the count
    static VisibilityView* FindView(const View* view);     // the record of a view registered this frame
    static uint32_t GetVisibleCount();
    static RenderItemHeader* const* GetVisibleList();
    static const uint64_t* GetUnionMask();                 // two halves
    static const uint64_t* GetMainViewMask();
    static uint32_t GetRankedLightCount();
    static Light* const* GetRankedLights();
    static uint32_t GetLodChangeCount();
    static const LodChangeEntry* GetLodChanges();
    static const std::vector<ModelInstance*>& GetLodFadeList();
    static bool IsVisibleListBuilt();
    static void ClearVisibleListBuilt();

    // The lights Update ranks and assigns: the renderer's frame light list unless a caller sets its own.
    static void SetLights(Light* const* lights, uint32_t count);
    static void SetMaxShaderLights(uint32_t count);        // per item, at most 8
    static uint32_t GetMaxShaderLights();
    static void SetShadowLowDetail(bool on);               // shadow views draw every instance at its lowest level
    static void SetConfig(const VisibilityConfig& config); // instead of the configuration store (tests)
    static void SetSkipFrames(bool skip);                  // frames of a movie or a world load: nothing is decided
};

// The frame's per-item bookkeeping.
void ResetRenderItemFrameFlags();          // every item's light counts 0 and its lights assigned anew
void RestoreInstanceVisibilityFlags();     // the visible items' draw-list bits back to before this frame's fades
uint32_t GetFreeRenderItemCount();

} // namespace Morvek
