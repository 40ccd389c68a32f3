// The heads-up display's two mini-game widgets: the swing meter (the
// contract "SwingmeterContract") and the mini-game widget
// ("MiniGameContract1"), which also shows the finishing-move prompts. The
// mini games and the scripts drive them through the notices below; each
// does nothing while its element is missing.
#pragma once

#include "JovTech/System/UI/UIHooks.h"
#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

// Button kinds on the widgets: 1 "A", 2 "X", 3 "B", 4 "Y"; a mini game's
// buttons 1 to 4 are these kinds, its other buttons have no glyph.

// Remembers the bound element as the program's one swing-meter element.
class UIUpdaterSwingMeterQV : public UIUpdater {
public:
    void OnAttachContract(Kivra::CElement* element) override;
    void OnDetachContract(Kivra::CElement* element) override;   // forgets it
    void Update(Kivra::CElement*) override {}

    int32_t localPlayer = 0;
};

// Turns the player's finishing-move prompt into the widget's button flags;
// writes only what changed since the last write, even across reloads.
class UIUpdaterMiniGameQV : public UIUpdater {
public:
    void OnAttachContract(Kivra::CElement* element) override;   // finds the local player's entity
    void Update(Kivra::CElement* element) override;

    RenID player = kNoRen;
    int32_t localPlayer = 0;
};

// The finishing-move prompt as the updater reads it.
struct MiniGamePrompt {
    int32_t beginState = 0;   // 1: the prompt's opening message
    bool active = false;
    int32_t kind = 0;         // 0 none, 1 failed, 2 succeeded, 3 to 6 one button (kinds 1, 2, 3, 4 in A X B Y order), 7 several
    int32_t inputMode = 1;    // 1 match, 2 mash
};
void UIUpdateMiniGamePrompt(Kivra::CElement* element, const MiniGamePrompt& prompt);
void UIResetMiniGamePromptCache();   // as at program start (tests)

Kivra::CElement* UIGetSwingMeterElement();   // null while none is bound

void UISwingMeterActivate(bool show);
void UISwingMeterSetup(int32_t buttonKind, float loopTotalTime, float successStart, float successEnd);
void UISwingMeterSetLoopTime(float time);
void UISwingMeterResult(bool hit, int32_t buttonKind);
void UIMiniGameShowOutcome(bool success);
void UIMiniGameShowMashPrompt(bool show, int32_t buttonKind);
void UIMiniGameStickRockResult(bool win);
void UIMiniGameStickRockActivate(bool show);

} // namespace Morvek
