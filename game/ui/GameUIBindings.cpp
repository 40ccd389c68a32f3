/*
 * Connects the game rules to the interface by storing functions in three hook tables: the mini
 * games' widgets, the progression notices and the UI services. The lambdas capture nothing, so the
 * save header and the player manager are read when a hook is called, not when it is bound. Binding
 * must come before the first notice that should reach the screen.
 */
#include "game/ui/GameUIBindings.h"

#include "game/player/MiniGames.h"
#include "game/player/PlayerDravnPersistance.h"
#include "game/player/PlayerManager.h"
#include "game/ui/UIMiniGameWidgets.h"
#include "game/ui/UINotifications.h"
#include "game/ui/UIOptionsQV.h"
#include "JovTech/System/UI/UIServices.h"

namespace Morvek {

void BindGameUINotices()
{
    MiniGameUIHooks& widgets = GetMiniGameUIHooks();
    // A mini game's buttons 1 to 4 are the widgets' button kinds.
    widgets.show = [](MiniGameWidget widget, bool shown, int32_t button) {
        switch (widget) {
        case MiniGameWidget::kButtonMash: UIMiniGameShowMashPrompt(shown, button); break;
        case MiniGameWidget::kSwingMeter: UISwingMeterActivate(shown); break;
        case MiniGameWidget::kStickRock: UIMiniGameStickRockActivate(shown); break;
        }
    };
    // Only the stick rock has its own result display; the button mash and the swing meter share
    // the general outcome.
    widgets.result = [](MiniGameWidget widget, bool won) {
        if (widget == MiniGameWidget::kStickRock)
            UIMiniGameStickRockResult(won);
        else
            UIMiniGameShowOutcome(won);
    };
    widgets.swingMeterWindow = [](int32_t button, float length, float open, float close) {
        UISwingMeterSetup(button, length, open, close);
    };
    widgets.swingMeterMarker = UISwingMeterSetLoopTime;
    widgets.swingMeterPress = [](bool hit, int32_t button) { UISwingMeterResult(hit, button); };
    GetProgressionUIHooks().levelUpMessage = UITriggerLevelMessage;
    GetProgressionUIHooks().pendingFlags = UISetPendingFlags;
    // The picture brightness the options pages store.
    GetUIServices().brightness = [] { return UIReadHeaderFloat(SaveHeaderOptions::kBrightness); };
    // Without a player manager input is refused. Otherwise the block value must be exactly 0 and
    // the mode at most 1.
    GetUIServices().uiInputAllowed = [] {
        const PlayerManager* players = gpPlayerManager;
        return players && players->mUIInputBlocked == 0 && players->mUIInputMode <= 1;
    };
}

} // namespace Morvek
