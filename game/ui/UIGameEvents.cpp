#include "game/ui/UIGameEvents.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/UI/KivraManager.h"
#include "JovTech/System/UI/RegionManager.h"
#include "JovTech/System/UI/UIElementAccess.h"
#include "engine/base/EngineAccess.h"
#include "engine/base/GameManager.h"
#include "game/components/CampaignState.h"
#include "game/components/CurrentCampaign.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/PlayerManager.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/ui/GameUIAttributes.h"
#include "game/ui/UIHooksQV.h"
#include "input/PlatformWrapperDX.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace Morvek {

namespace {

constexpr size_t kAutoSaveHeaderByte = 102;

int EventNumber(const Kivra::CElement* event) { return event ? UIGetElementInt(event, UIAttr::kMessage, 0) : 0; }

// The progression record of player p (1 to 4 the players by index; 0, the
// default, the record of no entity) and the screen's "PlayerContract<p>".
struct PlayerScreen {
    PlayerDravnPersistance* record = nullptr;
    Kivra::CElement* element = nullptr;
};
PlayerScreen FindPlayerScreen(const Kivra::CElement* event)
{
    PlayerScreen screen;
    if (!gpPlayerDravnPersistanceManager || !gpKivraManager)
        return screen;
    const int p = EventNumber(event);
    if (p > 0 && gpPlayerManager)
        if (PlayerDravn* player = GetPlayerDravn(gpPlayerManager->GetPlayerRen(p - 1)))
            screen.record = player->Persistance();
    if (!screen.record)
        screen.record = gpPlayerDravnPersistanceManager->FindOrAssignByRen(kNoRen);
    if (!screen.record)
        return screen;
    char contract[32];
    std::snprintf(contract, sizeof contract, "PlayerContract%d", p);
    screen.element = gpKivraManager->FindGlobalActiveContractElement(contract);
    return screen;
}

// The lines of a list text: line feeds, carriage returns and spaces before
// a line are skipped; a line runs to its line feed.
template <class Visit>
void ForEachListLine(const char* text, Visit&& visit)
{
    const std::string_view all(text ? text : "");
    size_t at = 0;
    while (at < all.size()) {
        at = all.find_first_not_of("\n\r ", at);
        if (at == std::string_view::npos)
            break;
        size_t end = all.find('\n', at);
        if (end == std::string_view::npos)
            end = all.size();
        visit(all.substr(at, end - at));
        at = end;
    }
}

// The placeholder rows on the first active network screen that shows them.
void SetNetworkPlaceholder(const char* attribute)
{
    if (Kivra::CElement* element = gpKivraManager ? gpKivraManager->FindGlobalActiveContractElement("NetworkContract") : nullptr)
        UISetPlaceholderText(element, GetKivraAttributeId(attribute));
}

} // namespace

void UIPlayerGetRankDataEventQV::Process(Kivra::CElement* event)
{
    const PlayerScreen screen = FindPlayerScreen(event);
    if (!screen.element)
        return;
    std::string answer;
    ForEachListLine(UIGetElementString(screen.element, GetKivraAttributeId("unlockRankNames")),
                    [&](std::string_view) { answer += "TEMP\n"; });
    UISetElementString(screen.element, GetKivraAttributeId("unlockRankValues"), answer.c_str());
}

void UIPlayerUpdateRankDataEventQV::Process(Kivra::CElement*) {}

void UIPlayerGetLockDataEventQV::Process(Kivra::CElement* event)
{
    const PlayerScreen screen = FindPlayerScreen(event);
    if (!screen.element)
        return;
    std::string answer;
    ForEachListLine(UIGetElementString(screen.element, GetKivraAttributeId("unlockPackageNames")), [&](std::string_view line) {
        // A line of CRLF data ends in its carriage return, which is no part of the name.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::string name(line);
        const uint32_t hash = NameCrc(name.c_str());
        UnlockPackageInfo info;
        screen.record->GetUnlockPackageInfo(info, hash);
        char row[64];
        std::snprintf(row, sizeof row, "%d,%d,%d,%d\n", screen.record->IsUnlockPackagePrereq(hash) ? 1 : 0,
                      int(info.mVurorSphereCost), int(info.mComboSphereCost), int(info.mTalentSphereCost));
        answer += row;
    });
    UISetElementString(screen.element, GetKivraAttributeId("unlockPackageValues"), answer.c_str());
}

void UIPlayerUpdateLockDataEventQV::Process(Kivra::CElement*) {}
void UINetworkHostConnectEventQV::Process(Kivra::CElement*) {}
void UINetworkHostBeginGameEventQV::Process(Kivra::CElement*) {}
void UINetworkHostDisconnectEventQV::Process(Kivra::CElement*) {}
void UINetworkClientConnectEventQV::Process(Kivra::CElement*) {}
void UINetworkHostGetGameTypeListEventQV::Process(Kivra::CElement*) { SetNetworkPlaceholder("gameTypeList"); }

void UINetworkHostGetGameTypeOptionsEventQV::Process(Kivra::CElement* event)
{
    (void)EventNumber(event);   // the game type the page asks about; every type has the same placeholder
    SetNetworkPlaceholder("gameTypeOptions");
}

void UINetworkHostSetGameTypeOptionsValueEventQV::Process(Kivra::CElement*) {}
void UINetworkClientQueryGameListEventQV::Process(Kivra::CElement*) {}
void UINetworkPlayerCharsAvailableEventQV::Process(Kivra::CElement*) { SetNetworkPlaceholder("playerCharsAvailable"); }
void UINetworkPlayerDecksAvailableEventQV::Process(Kivra::CElement*) { SetNetworkPlaceholder("playerDecksAvailable"); }

void UIPlayMovieEventQV::Process(Kivra::CElement* event)
{
    const int n = EventNumber(event);
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    // Only the entries the list has: the page sends 1 to the count.
    if (!def || n < 1 || uint32_t(n) > def->mCinematicCount || !def->mCinematic || !def->mCinematic[n - 1].mFMV)
        return;
    const char* path = def->mCinematic[n - 1].mFMV;
    char localized[RegionManager::kPathSize] = {};
    if (gpRegionManager) {
        gpRegionManager->LocalizePath(localized, path, false);
        path = localized;
    }
    Engine().QueueMovie(path);
}

void UIPlayTrailerEventQV::Process(Kivra::CElement* event)
{
    const int n = EventNumber(event);
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    if (def && n >= 1 && uint32_t(n) <= def->mTrailerCount && def->mTrailer && def->mTrailer[n - 1].mFMV)
        Engine().QueueMovie(def->mTrailer[n - 1].mFMV);
}

void UIAttractModeEventQV::Process(Kivra::CElement* event)
{
    switch (EventNumber(event)) {
    case 1: Engine().QueueMovie("FMV\\FMV-AttractMode.wmv"); break;
    case 2:
        if (!PlatformWrapperDX::Instance().IsMoviePlaying() && gpKivraManager)
            if (Kivra::CElement* root = gpKivraManager->GetRootElement())
                UISetElementBool(root, GetKivraAttributeId("attractDone"), true);
        break;
    default: break;
    }
}

void UIDisableAutoSaveEventQV::Process(Kivra::CElement*)
{
    if (gpProfilePersistanceMgr)
        gpProfilePersistanceMgr->SaveDataHeader()[kAutoSaveHeaderByte] = 0;
}

void UICheckUpgradeTutorialEventQV::Process(Kivra::CElement*)
{
    PlayerDravnPersistance* record = gpPlayerDravnPersistanceManager ? gpPlayerDravnPersistanceManager->FindByProfile(0) : nullptr;
    if (!record || !record->Data().mDoUpgradeTutorial)
        return;
    record->Data().mDoUpgradeTutorial = 0;
    if (Kivra::CElement* contract = gpKivraManager ? gpKivraManager->FindUIContractElement() : nullptr)
        UISetElementBool(contract, GetKivraAttributeId("doUpgradeTutorial"), true);
}

namespace {

void ReportResult(const char* contract, const char* prefix, bool success, int32_t code)
{
    Kivra::CElement* element = gpKivraManager ? gpKivraManager->FindGlobalActiveContractElement(contract) : nullptr;
    if (!element)
        return;
    const std::string name(prefix);
    UISetElementInt(element, GetKivraAttributeId((name + "Error").c_str()), code);
    UISetElementInt(element, GetKivraAttributeId((name + "Status").c_str()), code);
    UISetElementBool(element, GetKivraAttributeId((name + "Success").c_str()), success);
}

// "player, slot" of an event's message (at most 31 characters read); false
// when the two numbers are not both there.
bool ParsePlayerAndSlot(const Kivra::CElement* event, int& player, int& slot)
{
    char text[32] = {};
    std::snprintf(text, sizeof text, "%s", event ? UIGetElementString(event, UIAttr::kMessage) : "");
    return std::sscanf(text, "%d, %d", &player, &slot) == 2;
}

} // namespace

void UIReportSaveResult(bool success, int32_t code) { ReportResult("SaveGameContract", "save", success, code); }
void UIReportLoadResult(bool success, int32_t code) { ReportResult("LoadContract", "load", success, code); }

// "player, slot" within range: a player 0..3 and a slot 0..7 or -1 (the
// event's default).
namespace {
bool IsPlayerAndSlot(int player, int slot) { return player >= 0 && player <= 3 && slot >= -1 && slot < kNumSaveSlots; }
} // namespace

// A new game in the slot (-1: slot 0); a player or slot out of range is
// refused with nothing changed.
void UISaveGameEventQV::Process(Kivra::CElement* event)
{
    ProfilePersistanceMgr* save = gpProfilePersistanceMgr;
    if (!save) {
        UIReportSaveResult(false, ProfilePersistanceMgr::kResultBusy);
        return;
    }
    save->SetSaveDoneCallback(UIReportSaveResult);
    int player = 0, slot = 0;
    if (!ParsePlayerAndSlot(event, player, slot))
        player = slot = 0;
    if (!IsPlayerAndSlot(player, slot)) {
        UIReportSaveResult(false, ProfilePersistanceMgr::kResultBusy);
        return;
    }
    if (slot == -1)
        slot = 0;
    save->SetActiveProfileKey(player);
    if (!save->NewGameInSlot(slot)) {
        UIReportSaveResult(false, ProfilePersistanceMgr::kResultBusy);
        return;
    }
    save->SetCurrentSlot(slot);
    UIReportSaveResult(true, ProfilePersistanceMgr::kResultOk);
}

void UILoadGameEventQV::Process(Kivra::CElement* event)
{
    ProfilePersistanceMgr* save = gpProfilePersistanceMgr;
    if (!save) {
        UIReportLoadResult(false, ProfilePersistanceMgr::kResultBusy);
        return;
    }
    save->SetLoadDoneCallback(UIReportLoadResult);
    int player = 0, slot = -1;
    if (!ParsePlayerAndSlot(event, player, slot)) {
        player = 0;
        slot = -1;
    }
    if (!IsPlayerAndSlot(player, slot)) {
        UIReportLoadResult(false, ProfilePersistanceMgr::kResultBusy);
        return;
    }
    save->SetActiveProfileKey(player);
    if (slot < 0)
        slot = save->Header().mLastCommitSlot;
    if (!save->IsSaveSlotPlayable(slot)) {
        UIReportLoadResult(false, ProfilePersistanceMgr::kResultSlotUnplayable);
        return;
    }
    save->SetCurrentSlot(slot);
    save->StartSinglePlayerGame(slot);
}

void UICheckForGameCrashEventQV::Process(Kivra::CElement*)
{
    ProfilePersistanceMgr* save = gpProfilePersistanceMgr;
    Kivra::CElement* contract = gpKivraManager ? gpKivraManager->FindUIContractElement() : nullptr;
    if (!save || !contract)
        return;
    UISetElementString(contract, GetKivraAttributeId("gameCrashMessage"), save->GetReturnToMenuMessage());
    UISetElementBool(contract, GetKivraAttributeId("gameCrashed"), save->HasReturnedToMenu());
    save->ClearReturnToMenu();
}

// The level starts over: a new game's, whose player takes the slot's fresh
// record as it spawns, or with "menu" the way back from play, under the main
// menu as a start through the front end opens; the time runs again once the
// level is in (and the main menu holds it anew).
void UIRestartLevelEventQV::Process(Kivra::CElement* event)
{
    const CampaignState* campaign = GameManager::GetCampaignState();
    const char* level = campaign ? campaign->GetCurrentEntryName() : nullptr;
    if (!level || !*level)
        return;
    if (gpKivraManager)
        gpKivraManager->SetPaused(false);
    GameUIHooks().RequestMainMenu(event && std::string_view(UIGetElementString(event, UIAttr::kMessage)) == "menu");
    Engine().LoadLevel(level, 0, true);
}

void RegisterGameEventProcessors(UIHooks& hooks)
{
    hooks.RegisterEventProcessor("onSaveGame", new UISaveGameEventQV);
    hooks.RegisterEventProcessor("onLoadGame", new UILoadGameEventQV);
    hooks.RegisterEventProcessor("onCheckForGameCrash", new UICheckForGameCrashEventQV);
    hooks.RegisterEventProcessor("onPlayerGetRankData", new UIPlayerGetRankDataEventQV);
    hooks.RegisterEventProcessor("onPlayerUpdateRankData", new UIPlayerUpdateRankDataEventQV);
    hooks.RegisterEventProcessor("onPlayerGetLockData", new UIPlayerGetLockDataEventQV);
    hooks.RegisterEventProcessor("onPlayerUpdateLockData", new UIPlayerUpdateLockDataEventQV);
    hooks.RegisterEventProcessor("onHostConnect", new UINetworkHostConnectEventQV);
    hooks.RegisterEventProcessor("onHostBeginGame", new UINetworkHostBeginGameEventQV);
    hooks.RegisterEventProcessor("onHostDisconnect", new UINetworkHostDisconnectEventQV);
    hooks.RegisterEventProcessor("onClientConnect", new UINetworkClientConnectEventQV);
    hooks.RegisterEventProcessor("onGetGameTypes", new UINetworkHostGetGameTypeListEventQV);
    hooks.RegisterEventProcessor("onGetGameTypeOptions", new UINetworkHostGetGameTypeOptionsEventQV);
    hooks.RegisterEventProcessor("onSetGameTypeOptionVal", new UINetworkHostSetGameTypeOptionsValueEventQV);
    hooks.RegisterEventProcessor("onQueryGameList", new UINetworkClientQueryGameListEventQV);
    hooks.RegisterEventProcessor("onGetPlayerCharsList", new UINetworkPlayerCharsAvailableEventQV);
    hooks.RegisterEventProcessor("onGetPlayerDecksList", new UINetworkPlayerDecksAvailableEventQV);
    hooks.RegisterEventProcessor("playMovie", new UIPlayMovieEventQV);
    hooks.RegisterEventProcessor("playTrailer", new UIPlayTrailerEventQV);
    hooks.RegisterEventProcessor("attractMode", new UIAttractModeEventQV);
    hooks.RegisterEventProcessor("disableAutoSaveEvent", new UIDisableAutoSaveEventQV);
    hooks.RegisterEventProcessor("checkUpgradeTutorialEvent", new UICheckUpgradeTutorialEventQV);
    hooks.RegisterEventProcessor("onRestartLevel", new UIRestartLevelEventQV);
}

} // namespace Morvek
