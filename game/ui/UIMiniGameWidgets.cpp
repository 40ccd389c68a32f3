/*
 * Pushes mini-game state into attributes of the presentation's elements by two routes. On the
 * polled route, an updater resolves its player at attach, then turns that player's finishing-move
 * component into a MiniGamePrompt each update, which is reduced to one state number and a set of
 * flags and compared with a shared cache before anything is written. On the direct route, the free
 * functions write at once and leave that cache alone. The swing meter's functions need an element
 * to have been bound by its updater's attach, while the mini-game widget and the UI contract are
 * looked up anew on each call.
 */
#include "game/ui/UIMiniGameWidgets.h"

#include "JovTech/System/UI/KivraManager.h"
#include "JovTech/System/UI/UIElementAccess.h"
#include "game/components/FinishingMoveManager.h"
#include "game/player/PlayerManager.h"
#include "game/ui/GameUIAttributes.h"

namespace Morvek {

namespace {

using namespace UIAttr;

constexpr uint32_t kSwingLoopTime = GetKivraAttributeId("swingLoopTime");
constexpr uint32_t kSwingLoopTotalTime = GetKivraAttributeId("swingLoopTotalTime");
constexpr uint32_t kSwingSuccessStart = GetKivraAttributeId("swingSuccessStartTime");
constexpr uint32_t kSwingSuccessEnd = GetKivraAttributeId("swingSuccessEndTime");
constexpr uint32_t kCenterButton = GetKivraAttributeId("centerButton");
constexpr uint32_t kPressedButton = GetKivraAttributeId("pressedButton");
constexpr uint32_t kResult = GetKivraAttributeId("result");
constexpr uint32_t kStickRock = GetKivraAttributeId("bStickRock");
constexpr uint32_t kStickRockResult = GetKivraAttributeId("sStickRockResult");

// The prompt flags in the order the updater writes them.
enum PromptFlag { kMatchA, kMatchX, kMatchB, kMatchY, kMashA, kMashX, kMashB, kMashY, kPromptSuccess, kPromptFail,
                  kBeginMsg, kPromptFlags };
// Indexed by PromptFlag, so both orders must change together. The mash ids also have to follow the
// match ids in the same A, X, B, Y order, because code reaches them by adding kMashA.
constexpr uint32_t kPromptIds[kPromptFlags] = {
    GetKivraAttributeId("matchA"), GetKivraAttributeId("matchX"), GetKivraAttributeId("matchB"),
    GetKivraAttributeId("matchY"), GetKivraAttributeId("mashA"),  GetKivraAttributeId("mashX"),
    GetKivraAttributeId("mashB"),  GetKivraAttributeId("mashY"),  kSuccess,
    kFail,                         GetKivraAttributeId("bBeginMsg")};

// What the widget shows, shared by every instance of the updater and kept
// over reloads of the presentation.
struct PromptCache {
    // 1 is no prompt, 2 the opening message, 3 several buttons, 4 failed, 5 succeeded, and 6 to 9
    // the single buttons X, A, B, Y.
    int32_t state = 1;
    bool written[kPromptFlags] = {};
};
PromptCache gPromptCache;

Kivra::CElement* gSwingMeterElement = nullptr;

// Null for a kind outside 1 to 4; callers then leave the button attribute at its previous value.
const char* ButtonKindText(int32_t kind)
{
    switch (kind) {
    case 1: return "A";
    case 2: return "X";
    case 3: return "B";
    case 4: return "Y";
    default: return nullptr;
    }
}

Kivra::CElement* MiniGameElement()
{
    return gpKivraManager ? gpKivraManager->FindContractElement("MiniGameContract1") : nullptr;
}

Kivra::CElement* UIContract() { return gpKivraManager ? gpKivraManager->FindUIContractElement() : nullptr; }

// The swing meter's notices need the manager and the bound element.
Kivra::CElement* SwingMeter() { return gpKivraManager ? gSwingMeterElement : nullptr; }

} // namespace

void UIUpdaterSwingMeterQV::OnAttachContract(Kivra::CElement* element) { gSwingMeterElement = element; }

void UIUpdaterSwingMeterQV::OnDetachContract(Kivra::CElement* element)
{
    // Only the bound element clears the pointer, so if a new element attaches before the old one
    // detaches, the new binding survives.
    if (gSwingMeterElement == element)
        gSwingMeterElement = nullptr;
}

Kivra::CElement* UIGetSwingMeterElement() { return gSwingMeterElement; }

void UIUpdaterMiniGameQV::OnAttachContract(Kivra::CElement*)
{
    // The entity is looked up only here, so a later change of localPlayer has no effect until the
    // next attach.
    player = gpPlayerManager ? gpPlayerManager->GetPlayerRen(localPlayer) : kNoRen;
}

void UIUpdaterMiniGameQV::Update(Kivra::CElement* element)
{
    const FinishingMoveComp* comp = gpFinishingMoveManager ? gpFinishingMoveManager->GetFinishingMoveComp(player) : nullptr;
    // Without a component the widget keeps what was last written; clearing it takes an update with
    // an inactive prompt.
    if (!comp || !element)
        return;
    MiniGamePrompt prompt;
    prompt.active = comp->prompt != FinishingMoveComp::kNoPrompt;
    prompt.kind = comp->prompt;
    prompt.inputMode = comp->miniGameKind;
    UIUpdateMiniGamePrompt(element, prompt);
}

void UIUpdateMiniGamePrompt(Kivra::CElement* element, const MiniGamePrompt& prompt)
{
    if (!element)
        return;
    bool flags[kPromptFlags] = {};
    // One button of the prompt: its match or its mash flag by the input mode.
    const auto button = [&](int match, int32_t next, int32_t& state) {
        // Match flags are 0 to 3 and mash flags 4 to 7, so kMatchB (2) in mash mode sets flag 6,
        // kMashB. Any other input mode sets no flag and counts as no prompt.
        if (prompt.inputMode == 1)
            flags[match] = true, state = next;
        else if (prompt.inputMode == 2)
            flags[match + kMashA] = true, state = next;
        else
            state = 1;
    };
    int32_t state = 1;
    // The opening message takes precedence over the prompt's kind and shows even when active is
    // false.
    if (prompt.beginState == 1) {
        flags[kMatchX] = flags[kBeginMsg] = true;
        state = 2;
    } else if (prompt.active) {
        switch (prompt.kind) {
        case 1: flags[kPromptFail] = true, state = 4; break;
        case 2: flags[kPromptSuccess] = true, state = 5; break;
        case 3: button(kMatchA, 7, state); break;
        case 4: button(kMatchX, 6, state); break;
        case 5: button(kMatchB, 8, state); break;
        case 6: button(kMatchY, 9, state); break;
        // Uses the match flags whatever the input mode is.
        case 7: flags[kMatchB] = flags[kMatchX] = flags[kMatchY] = true, state = 3; break;
        default: state = 1; break;
        }
    }
    // The state alone decides whether anything is written. It starts at 1, so a first update
    // without a prompt writes nothing.
    if (state == gPromptCache.state)
        return;
    gPromptCache.state = state;
    UISetElementBool(element, kFinishMove, state != 1);
    // A result keeps the buttons shown as they were.
    const int first = state == 4 || state == 5 ? kPromptSuccess : kMatchA;
    // Because a result skips the button flags, their cached values stay true and a later state can
    // still clear them. For example, match A (state 7) sets matchA, success (state 5) adds only
    // the success flag, and the return to state 1 then writes both as false.
    for (int flag = first; flag < kPromptFlags; ++flag)
        if (flags[flag] != gPromptCache.written[flag]) {
            gPromptCache.written[flag] = flags[flag];
            UISetElementBool(element, kPromptIds[flag], flags[flag]);
        }
}

void UIResetMiniGamePromptCache() { gPromptCache = PromptCache(); }

void UISwingMeterActivate(bool show)
{
    Kivra::CElement* contract = UIContract();
    // The notice goes to the UI contract, not to the meter, but is sent only while a meter is
    // bound.
    if (contract && SwingMeter())
        UISetElementString(contract, show ? kStrShow : kStrHide, "swingmeter");
}

void UISwingMeterSetup(int32_t buttonKind, float loopTotalTime, float successStart, float successEnd)
{
    Kivra::CElement* meter = SwingMeter();
    if (!meter)
        return;
    if (const char* text = ButtonKindText(buttonKind))
        UISetElementString(meter, kCenterButton, text);
    UISetElementFloat(meter, kSwingLoopTotalTime, loopTotalTime);
    UISetElementFloat(meter, kSwingSuccessStart, successStart);
    UISetElementFloat(meter, kSwingSuccessEnd, successEnd);
}

void UISwingMeterSetLoopTime(float time)
{
    if (Kivra::CElement* meter = SwingMeter())
        UISetElementFloat(meter, kSwingLoopTime, time);
}

void UISwingMeterResult(bool hit, int32_t buttonKind)
{
    Kivra::CElement* meter = SwingMeter();
    if (!meter)
        return;
    if (const char* text = ButtonKindText(buttonKind))
        UISetElementString(meter, kPressedButton, text);
    UISetElementBool(meter, kResult, hit);
}

void UIMiniGameShowOutcome(bool success)
{
    if (Kivra::CElement* widget = MiniGameElement())
        UISetElementBool(widget, success ? kSuccess : kFail, true);
}

void UIMiniGameShowMashPrompt(bool show, int32_t buttonKind)
{
    Kivra::CElement* widget = MiniGameElement();
    if (!widget)
        return;
    UISetElementBool(widget, kFinishMove, show);
    // The range check keeps the index inside the mash ids: kind 3 gives kMashA + 2, which is
    // kMashB. Other kinds change only the finish-move attribute.
    if (buttonKind >= 1 && buttonKind <= 4)
        UISetElementBool(widget, kPromptIds[kMashA + buttonKind - 1], show);
}

void UIMiniGameStickRockResult(bool win)
{
    if (Kivra::CElement* widget = MiniGameElement())
        UISetElementString(widget, kStickRockResult, win ? "win" : "lose");
}

void UIMiniGameStickRockActivate(bool show)
{
    Kivra::CElement* contract = UIContract();
    if (!contract)
        return;
    // The contract is told even if the mini-game widget can't be found; the widget's own flag is
    // then skipped.
    UISetElementString(contract, show ? kStrShow : kStrHide, "stickrock");
    if (Kivra::CElement* widget = MiniGameElement())
        UISetElementBool(widget, kStickRock, show);
}

} // namespace Morvek
