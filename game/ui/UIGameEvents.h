// The game's answers to the events its presentations fire: rank and unlock
// data for the upgrade screens, movies and the attract mode, the auto-save
// switch, the upgrade tutorial and the network lobby's placeholder lists.
// Each reads its argument from the event's "message".
#pragma once

#include "JovTech/System/UI/UIHooks.h"

#include <cstdint>

namespace Morvek {

#define QO_UI_GAME_EVENT(Name)                             \
    class Name : public UIEventProcessor {                 \
    public:                                                \
        void Process(Kivra::CElement* event) override;     \
    };
QO_UI_GAME_EVENT(UISaveGameEventQV)                       // "onSaveGame": "player, slot": a new game in the slot
QO_UI_GAME_EVENT(UILoadGameEventQV)                       // "onLoadGame": "player, slot": the game of the slot
QO_UI_GAME_EVENT(UICheckForGameCrashEventQV)              // "onCheckForGameCrash": the stored return-to-menu message
QO_UI_GAME_EVENT(UIPlayerGetRankDataEventQV)              // "onPlayerGetRankData"
QO_UI_GAME_EVENT(UIPlayerUpdateRankDataEventQV)           // "onPlayerUpdateRankData": nothing to do
QO_UI_GAME_EVENT(UIPlayerGetLockDataEventQV)              // "onPlayerGetLockData"
QO_UI_GAME_EVENT(UIPlayerUpdateLockDataEventQV)           // "onPlayerUpdateLockData": nothing to do
QO_UI_GAME_EVENT(UINetworkHostConnectEventQV)             // the lobby has no network behind it
QO_UI_GAME_EVENT(UINetworkHostBeginGameEventQV)
QO_UI_GAME_EVENT(UINetworkHostDisconnectEventQV)
QO_UI_GAME_EVENT(UINetworkClientConnectEventQV)
QO_UI_GAME_EVENT(UINetworkHostGetGameTypeListEventQV)     // placeholder rows into "gameTypeList"
QO_UI_GAME_EVENT(UINetworkHostGetGameTypeOptionsEventQV)  // placeholder rows into "gameTypeOptions"
QO_UI_GAME_EVENT(UINetworkHostSetGameTypeOptionsValueEventQV)
QO_UI_GAME_EVENT(UINetworkClientQueryGameListEventQV)
QO_UI_GAME_EVENT(UINetworkPlayerCharsAvailableEventQV)    // placeholder rows into "playerCharsAvailable"
QO_UI_GAME_EVENT(UINetworkPlayerDecksAvailableEventQV)    // placeholder rows into "playerDecksAvailable"
QO_UI_GAME_EVENT(UIPlayMovieEventQV)                      // "playMovie": cinematic n of the campaign, from 1
QO_UI_GAME_EVENT(UIPlayTrailerEventQV)                    // "playTrailer": trailer n, from 1
QO_UI_GAME_EVENT(UIAttractModeEventQV)                    // "attractMode": 1 plays it, 2 reports its end
QO_UI_GAME_EVENT(UIDisableAutoSaveEventQV)                // "disableAutoSaveEvent"
QO_UI_GAME_EVENT(UICheckUpgradeTutorialEventQV)           // "checkUpgradeTutorialEvent"
QO_UI_GAME_EVENT(UIRestartLevelEventQV)                   // "onRestartLevel": the level again; "menu": under the main menu
#undef QO_UI_GAME_EVENT

// The save data's results as the menus read them: on the first globally
// active "SaveGameContract" ("saveError", "saveStatus", "saveSuccess") and
// "LoadContract" ("loadError", "loadStatus", "loadSuccess"). The save
// manager's done callbacks.
void UIReportSaveResult(bool success, int32_t code);
void UIReportLoadResult(bool success, int32_t code);

// Registers the processors above under their event names, in table order.
void RegisterGameEventProcessors(UIHooks& hooks);

} // namespace Morvek
