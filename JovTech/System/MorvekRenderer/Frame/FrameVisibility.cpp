/*
 * Hands the views of a frame to the visibility system and gives the scene passes a drawer that
 * asks that system what shows in them. RegisterPlayerViews takes its views from the frame's slots
 * and skips an empty slot, so its callers need no checks of their own. The drawer later finds the
 * record of a view by the View pointer and tests the record's bit against the item, so both sides
 * must use the same View object. The drawer holds no state of its own.
 */
#include "JovTech/System/MorvekRenderer/Frame/FrameVisibility.h"

#include "JovTech/System/MorvekRenderer/Frame/FrameContext.h"
#include "JovTech/System/MorvekRenderer/Frame/ScenePasses.h"
#include "JovTech/System/MorvekRenderer/Scene/DrawLists.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"
#include "JovTech/System/MorvekRenderer/Visibility/GameVisibilitySystem.h"

namespace Morvek {

namespace {

constexpr uint32_t kPlayerPassMask = 0x800313;
// The mask of the other players with one bit more: 0x800313 | 0x1000000 = 0x1800313. A bit changed
// in one of the two masks usually has to change in the other.
constexpr uint32_t kPlayerZeroPassMask = 0x1800313;
constexpr uint32_t kPlayerUiPassMask = 0x200400;      // player 0's UI layers
constexpr uint32_t kFullscreenUiPassMask = 0x1C000;   // the three full-screen UI layers
constexpr uint32_t kUiFadeSlot = 3;
constexpr uint32_t kShadowCasterPassMask = kListDynamicShadow;
constexpr uint32_t kShadowFadeSlot = 1;
constexpr uint32_t kReflectionPassMask = kListReflected | kListAlphaReflected;
constexpr uint32_t kReflectionFadeSlot = 2;

class VisibilityItemDrawer : public SceneItemDrawer {
public:
    // An item's viewId is a set of bits, one test per view: with viewBit 0x4 an item of 0x5 is
    // visible and an item of 0x3 is not. A null header or a view without a record counts as not
    // visible.
    bool IsVisibleInView(const RenderItemHeader* header, const View* view) override
    {
        const VisibilityView* record = GameVisibilitySystem::FindView(view);
        return header && record && (header->viewId & record->viewBit) != 0;
    }
    void DrawWithLighting(RenderItem* item, AssetCatalogItem* overrideMaterial) override
    {
        RenderItem::DrawWithLighting(item, overrideMaterial);
    }
    void DrawPlain(RenderItem* item) override { RenderItem::DrawPlain(item); }
};

} // namespace

void RegisterPlayerViews(const FrameContext& frame)
{
    using System = GameVisibilitySystem;
    const RenderGlobals& scene = GetRenderGlobals();
    const bool reflections = frame.settings.reflectionsEnabled && !frame.settings.simpleSceneRender;
    // Both limits are needed: the player count is the frame's, while kMaxPlayers keeps the slot
    // offsets within each player's range.
    for (int player = 0; player < frame.playerCount && player < kMaxPlayers; ++player) {
        if (const View* view = frame.viewSlots[kSceneViewSlot + player])
            System::AddView(view, true, true, false, player == 0 ? kPlayerZeroPassMask : kPlayerPassMask, false, 1.0f, 0,
                            kListOpaque, kListAlpha);
        // The shadow slots see the casters from their lights; the two
        // nearer slots also find the casters wholly inside them.
        if (frame.shadows.enabled)
            for (int slot = 0; slot < kShadowSlots; ++slot)
                if (const View* view = frame.shadowViews[player][slot])
                    System::AddView(view, false, true, false, kShadowCasterPassMask, slot < 2, scene.shadowFadeMultiplier,
                                    kShadowFadeSlot, 0, 0);
        if (reflections)
            if (const View* view = frame.viewSlots[kReflectionViewSlot + player])
                System::AddView(view, false, true, true, kReflectionPassMask, false, scene.reflectionFadeMultiplier,
                                kReflectionFadeSlot, kListReflected, kListAlphaReflected);
    }
    // After the players, the UI of player 0 and the full-screen UI layers.
    if (const View* ui = frame.viewSlots[kUIViewSlot])
        System::AddView(ui, false, false, false, kPlayerUiPassMask, false, 1.0f, kUiFadeSlot, 0, 0);
    if (const View* full = frame.viewSlots[kFullscreenUIViewSlot])
        System::AddView(full, false, false, false, kFullscreenUiPassMask, false, 1.0f, kUiFadeSlot, 0, 0);
}

SceneItemDrawer* GetVisibilityItemDrawer()
{
    // Built on the first call and kept until the program ends, so callers share one object and
    // must not delete it.
    static VisibilityItemDrawer drawer;
    return &drawer;
}

} // namespace Morvek
