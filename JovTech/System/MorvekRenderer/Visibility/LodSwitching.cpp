// Level-of-detail switching: the levels the visibility task chose per view
// are applied when the view becomes active, and a change of an instance's
// target level either jumps or cross-fades over eleven frames. Item data flag
// 0x100 hides an item; 0x2000 marks the items of the level fading out.
#include "JovTech/System/MorvekRenderer/Visibility/GameVisibilitySystem.h"

#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstanceHeader.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Visibility/VisibilitySystemTask.h"

#include <algorithm>

namespace Morvek {

namespace {

// The counter starts at 0 and grows by 25 a step: ten steps bring it to 250, still within
// kFadeDone, and the eleventh makes it 275 and ends the fade.
constexpr uint16_t kFadeStep = 25;
constexpr uint16_t kFadeDone = 254;   // a counter above it ends the fade
// Lies just above kFadeDone, so the one test lodFade <= kFadeDone tells a running fade from none.
constexpr uint16_t kNoFade = 255;
constexpr uint32_t kStaysShown = uint32_t(kItemCloth) | uint32_t(kItemClothData);

// Calls f on the items from lodStart[level] up to lodStart[level + 1], cut off at itemCount; a
// level out of range visits nothing. With starts 0, 4, 9 and seven items, level 1 visits items 4,
// 5 and 6.
template <class F>
void ForLevel(ModelInstanceHeader* h, uint32_t level, F&& f)
{
    if (level >= h->lodCount || level >= kMaxLods || !h->itemHeaders)
        return;
    const uint32_t end = std::min<uint32_t>(h->lodStart[level + 1], h->itemCount);
    for (uint32_t i = h->lodStart[level]; i < end; ++i)
        f(*h->itemHeaders[i]);
}

// Items with a cloth flag are passed over and keep their state, while ShowLevel clears the flag on
// the whole level.
void HideLevel(ModelInstanceHeader* h, uint32_t level)
{
    ForLevel(h, level, [](RenderItemHeader& item) {
        if ((item.itemFlags & kStaysShown) == 0)
            item.itemFlags |= kItemNotCurrentLod;
    });
}

void ShowLevel(ModelInstanceHeader* h, uint32_t level)
{
    ForLevel(h, level, [](RenderItemHeader& item) { item.itemFlags &= ~uint32_t(kItemNotCurrentLod); });
}

// View k owns bit 2k of the view mask and the four bits from 4k in the packed levels, so view bit
// 0x10 gives k = 2 and shift 8. An unmatched bit reads the first view's level.
uint32_t ShiftOf(uint32_t viewBit)
{
    for (uint32_t k = 0; k < kMaxVisibilityViews; ++k)
        if (viewBit == (1u << (2 * k)))
            return 4 * k;
    return 0;
}

} // namespace

void GameVisibilitySystem::ApplyLodResults(const VisibilityView& record, int mode)
{
    uint32_t count = 0;
    const LodChangeEntry* entries = LodChanges(&count);
    const uint32_t shift = ShiftOf(record.viewBit);
    for (uint32_t e = 0; e < count; ++e) {
        const LodChangeEntry& entry = entries[e];
        if ((entry.viewBits & record.viewBit) == 0 || !entry.header)
            continue;
        ModelInstanceHeader* h = entry.header;
        const uint32_t lod = uint32_t(entry.levels >> shift) & 0xF;
        if (lod != h->currentLod) {
            if ((h->lodFlags & kLodFadeControlled) == 0) {
                if (h->lodFlags & kLodPerView) {
                    HideLevel(h, h->currentLod);
                    ShowLevel(h, lod);
                    h->currentLod = uint8_t(lod);
                }
            } else {
                // minLod limits what is shown, not what is recorded: with minLod 2 a chosen level
                // 0 shows level 2, yet lowestLodSeen becomes 0.
                const uint32_t t = std::max<int>(int(lod), h->minLod);
                if (t != h->currentLod && (h->lodFlags & kLodPerView)) {
                    HideLevel(h, h->currentLod);
                    ShowLevel(h, t);
                    h->currentLod = uint8_t(t);
                }
                if (h->lowestLodSeen == 0xFF || lod < h->lowestLodSeen)
                    h->lowestLodSeen = uint8_t(lod);
            }
        }
        if (mode == 2 && lod != h->targetLod) {
            const bool staticJump = (h->lodFlags & kLodStaticPosition) && (h->targetLod == 0 || lod == 0);
            if (staticJump || (h->lodFlags & kLodFadeControlled)) {
                // An instance still in the fade list goes to 255 + 25 = 280 in the StepLodFades
                // call below, so its fade ends there with the new target shown.
                h->lodFade = kNoFade;
                h->targetLod = uint8_t(lod);
            } else {
                // Must run before targetLod is overwritten, because it takes the outgoing level
                // from that field.
                SwitchLodItems(h, lod);
                h->targetLod = uint8_t(lod);
            }
        } else if (mode == 1) {
            h->targetLod = uint8_t(lod);
        }
    }
    // Runs after the loop, so a fade begun above takes its first step in this same call.
    if (mode == 2)
        StepLodFades();
    else if (mode == 1)
        FinishLodFades();
}

void GameVisibilitySystem::SwitchLodItems(ModelInstanceHeader* h, uint32_t newLevel)
{
    // With either level out of range no fade starts, though the caller still stores the new
    // target.
    if (!h || h->targetLod >= h->lodCount || newLevel >= h->lodCount)
        return;
    ForLevel(h, h->targetLod, [](RenderItemHeader& item) { item.itemFlags |= kItemFadingOut; });
    ForLevel(h, newLevel, [](RenderItemHeader& item) { item.itemFlags &= ~uint32_t(kItemFadingOut); });
    BeginLodFade(h);
}

void GameVisibilitySystem::BeginLodFade(ModelInstanceHeader* h)
{
    std::vector<ModelInstance*>& fades = LodFadeList();
    // A counter still in range means the instance is already listed, so it is not added twice. If
    // a fade from 0 to 1 is interrupted by level 2, level 0 is hidden at once, level 1 becomes the
    // outgoing one and the count restarts.
    if (h->lodFade <= kFadeDone) {
        HideLevel(h, h->previousLod);
    } else if (h->owner) {
        fades.push_back(h->owner);
    }
    h->previousLod = h->targetLod;
    h->lodFade = 0;
}

void GameVisibilitySystem::StepLodFades()
{
    std::vector<ModelInstance*>& fades = LodFadeList();
    for (size_t i = 0; i < fades.size();) {
        ModelInstanceHeader* h = fades[i]->header;
        if (!h) {
            fades[i] = fades.back();
            fades.pop_back();
            continue;
        }
        h->lodFade = uint16_t(h->lodFade + kFadeStep);
        if (h->lodFade > kFadeDone) {
            // Hiding comes before showing, so if both fields name the same level it ends up
            // visible.
            HideLevel(h, h->previousLod);
            ShowLevel(h, h->targetLod);
            h->previousLod = h->targetLod;
            fades[i] = fades.back();   // the last takes its place and is looked at next
            fades.pop_back();
        } else {
            // Both levels are shown again on each step, which undoes a HideLevel that
            // ApplyLodResults may just have made on one of them.
            ShowLevel(h, h->previousLod);
            ShowLevel(h, h->targetLod);
            ++i;
        }
    }
}

void GameVisibilitySystem::FinishLodFades()
{
    std::vector<ModelInstance*>& fades = LodFadeList();
    for (ModelInstance* instance : fades) {
        ModelInstanceHeader* h = instance->header;
        if (!h)
            continue;
        // Cuts the fade short in favour of currentLod, the level shown for the active view. The
        // hide comes first so that a level in both roles stays visible.
        HideLevel(h, h->previousLod);
        ShowLevel(h, h->currentLod);
        h->previousLod = h->targetLod;
        h->lodFade = kNoFade;
    }
    fades.clear();
}

} // namespace Morvek
