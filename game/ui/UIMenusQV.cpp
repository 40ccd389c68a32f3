/*
 * Answers the menu screens: saves, campaigns, missions, training rooms, storage, upgrades, gems,
 * costumes and cheat codes. A screen leaves a number in an attribute of its element, and Update
 * reads it, does the work and writes the answer back, mostly as text with tabs between columns and
 * one line per row. In most screens 1 asks for the list and 2 applies a choice. Lasting state sits
 * in the player's record, the save manager and the campaign state, which are looked up for each
 * request. The storage dialogue shares its status with a save callback, and the costume screen
 * puts off reloading the level until it is detached.
 */
#include "game/ui/UIMenusQV.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogState.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/UI/KivraManager.h"
#include "JovTech/System/UI/UIElementAccess.h"
#include "engine/base/EngineAccess.h"
#include "engine/base/GameManager.h"
#include "game/components/CurrentCampaign.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/PlayerManager.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/ui/GameUIAttributes.h"
#include "input/PlatformWrapperDX.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <vector>

namespace Morvek {

namespace {

constexpr int kSavePointCountdown = 60;   // frames a start from a save point waits before cinematics
// Shown for a colour gem that names no texture, and for both images of each power gem.
constexpr const char* kDefaultGemImage = "Plenk/Assets/Kivra/maps/Emberbrand/GemColors/GlaiveGem_ColorPIPOn_Red.dds";

const uint32_t kLoadTable = GetKivraAttributeId("loadTable");
const uint32_t kUserReply = GetKivraAttributeId("userReply");
const uint32_t kStorageCode = GetKivraAttributeId("storageCode");
const uint32_t kStorageSuccess = GetKivraAttributeId("storageSuccess");
const uint32_t kSelection = GetKivraAttributeId("selection");

// Reads the request and sets it back to 0, so it is handled once. An element without the attribute
// reads 0, and nothing is written then.
int TakeMenuRequest(Kivra::CElement* element)
{
    const int request = UIGetElementInt(element, UIAttr::kRequestRefresh, 0);
    if (request != 0)
        UISetElementInt(element, UIAttr::kRequestRefresh, 0);
    return request;
}

const char* Text(const char* text) { return text ? text : ""; }
// Unlike Text, this replaces an empty string as well as null.
const char* TextOr(const char* text, const char* otherwise) { return text && *text ? text : otherwise; }
// A null name matches nothing, not even another null. Two empty names do match.
bool SameName(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// The record the menus act on: player 0's, else profile 0's.
PlayerDravnPersistance* MenuRecord() { return PlayerZeroRecord(); }

void RefreshMenuStorage()
{
    if (gpKivraManager)
        gpKivraManager->RefreshStorageDisabled();
}

// Nine columns, with the played time in both the fourth and the fifth. Of the last three numbers,
// the first is 1 for a slot in use and the last is 1 only when its level was found among the
// single-player levels. At most 1023 characters are kept.
std::string SlotRow(int slot, const char* title, const char* description, float seconds, const char* thumbnail, int a,
                     int b, int c)
{
    const std::string time = UIPlayedTimeText(seconds);
    char row[1024];
    std::snprintf(row, sizeof row, "%d\t%s\t%s\t%s\t%s\t%s\t%d\t%d\t%d\n", slot, title, description, time.c_str(),
                  time.c_str(), thumbnail, a, b, c);
    return row;
}

// The slot's row as its campaign tells it.
std::string UsedSlotRow(const ProfilePersistanceMgr& save, int slot)
{
    SlotSummary summary;
    save.GetSlotSummary(slot, summary);
    // The slot keeps its campaign by the name of the campaign's first state machine.
    const PlenkCampaignDef* campaign = nullptr;
    // When no campaign is found the key is 0 and the pointer stays null, which leads to the
    // invalid-save row at the end. The lock lasts for the whole function because the row is built
    // from strings inside the definition.
    const AssetCatalogItem* item = CampaignState::FindCampaignDef(save.GetSlotCampaignKey(slot));
    AutoLockDefAsset lock(item ? item->mNameCrc : 0, ASSET_TYPE_PLENK_CAMPAIGN, &campaign, kAutoLockNone);
    // The slot holds the hash of its level's name, not the name, so the level is found by hashing
    // the name of each level in turn.
    const uint32_t level = save.GetSlotLevelKey(slot);
    if (campaign && level != 0) {
        const char* campaignName = Text(campaign->mLocalizedTitle);
        for (uint32_t i = 0; campaign->mSingleplayerLevels && i < campaign->mSingleplayerLevelsCount; ++i) {
            const SingleplayerLevelDef& def = campaign->mSingleplayerLevels[i];
            if (def.mName && *def.mName && NameCrc(def.mName) == level)
                return SlotRow(slot, TextOr(def.mLocalizedTitle, def.mName), campaignName, summary.mPlayedSeconds,
                               TextOr(def.mMissionThumbnailName, "blank"), 1, summary.mSecondFlag, 1);
        }
        // Tried after the single-player levels. A training room is shown by its plain name with a
        // blank picture.
        for (uint32_t i = 0; campaign->mTutorialLevels && i < campaign->mTutorialLevelsCount; ++i) {
            const TutorialLevelDef& def = campaign->mTutorialLevels[i];
            if (def.mName && *def.mName && NameCrc(def.mName) == level)
                return SlotRow(slot, def.mName, campaignName, summary.mPlayedSeconds, "blank", 1, summary.mSecondFlag, 0);
        }
    }
    // Reached when the campaign cannot be found, the slot has no level, or the level is in neither
    // list. The slot still counts as used, but its time is shown as 0.
    return SlotRow(slot, "MENU_INGAME_INVALID_SAVE_CONTENT", "blank", 0.0f, "blank", 1, 0, 0);
}

// The load and save screens start a scan for downloaded content and open
// the campaign packs, whose slots then read as playable, before their rows.
void WriteSlotTable(Kivra::CElement* element)
{
    if (AssetCatalogState* catalog = AssetCatalog::State())
        AssetCatalog::StartAsyncLoad(catalog->external, false);
    if (CampaignState* campaign = GameManager::GetCampaignState())
        campaign->CountCampaigns();
    UISetElementString(element, kLoadTable, UISaveSlotRows(true).c_str());
}

} // namespace

std::string UIPlayedTimeText(float seconds)
{
    // Negative, infinite and NaN times become 0, and the cap of 100000 hours keeps the conversion
    // to long in range. Fractions are cut off: 3725.9 becomes 3725, which is 1 hour, 2 minutes and
    // 5 seconds, or "1:02:05".
    const long total = std::isfinite(seconds) && seconds > 0.0f ? long(std::min(seconds, 3.6e8f)) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    return text;
}

// Each row carries its slot number, so leaving out unused slots does not confuse the rest. Without
// a save manager the slots all count as unused.
std::string UISaveSlotRows(bool includeEmpty)
{
    std::string rows;
    const ProfilePersistanceMgr* save = gpProfilePersistanceMgr;
    for (int slot = 0; slot < kNumSaveSlots; ++slot) {
        if (save && save->IsSlotUsed(slot))
            rows += UsedSlotRow(*save, slot);
        else if (includeEmpty)
            rows += SlotRow(slot, "MENU_INGAME_LEGEND_EMPTY", "MENU_INGAME_LEGEND_EMPTY", 0.0f, "blank", 0, 0, 0);
    }
    return rows;
}

void UIUpdaterLoadQV::Update(Kivra::CElement* element)
{
    // Other request numbers are taken and dropped, since the request is cleared before it is
    // compared.
    if (element && TakeMenuRequest(element) == 1)
        WriteSlotTable(element);
}

void UIUpdaterSaveQV::OnAttachContract(Kivra::CElement* element)
{
    // Rows from an earlier visit would otherwise stand until the screen asks for new ones.
    if (element)
        UISetElementString(element, kLoadTable, "");
    if (!gpKivraManager)
        return;
    gpKivraManager->RunLuaScript(
        "Presentation.scene.Primary.Widgets.screen_NewGame.LoadSaveSelectUI[\"MAP NAME\"].active = false",
        "HideBrokenControlA");
    gpKivraManager->RunLuaScript(
        "Presentation.scene.Primary.Widgets.screen_NewGame.LoadSaveSelectUI[\"MAP NAME\"].opacity = 0",
        "HideBrokenControlB");
}

// Request 1 lists the slots; request 2 saves first and then falls through to the same listing, so
// the table shows the slot as it is after the save. saveResult is 1 for success and 2 for a
// failure, a slot out of range or a missing save manager.
void UIUpdaterSaveQV::Update(Kivra::CElement* element)
{
    if (!element)
        return;
    const int request = TakeMenuRequest(element);
    if (request == 2) {
        // The slot the screen picked takes the game as it stands: it becomes
        // the current slot, which the save writes and later saves keep.
        const int slot = UIGetElementInt(element, GetKivraAttributeId("saveSlot"), -1);
        bool saved = false;
        if (ProfilePersistanceMgr* save = gpProfilePersistanceMgr; save && slot >= 0 && slot < kNumSaveSlots) {
            // Must come before the save, because SaveCurrentProgress writes to whichever slot is
            // current.
            save->SetCurrentSlot(slot);
            saved = UIUpdaterSaveGameQV::SaveCurrentProgress();
        }
        UISetElementInt(element, GetKivraAttributeId("saveResult"), saved ? 1 : 2);
    } else if (request != 1) {
        return;
    }
    RefreshMenuStorage();
    WriteSlotTable(element);
}

// --- campaigns, missions and training rooms ------------------------------

namespace {

const uint32_t kMissionToLoad = GetKivraAttributeId("missionToLoad");
constexpr const char* kLocked = "MENU_INGAME_LEGEND_LOCKED";

// Gives an empty string when there is no campaign state, so callers can test the first character
// without a null check.
const char* PlayingLevel()
{
    const CampaignState* state = GameManager::GetCampaignState();
    return state ? state->GetCurrentEntryName() : "";
}

int PlayingKind()
{
    const CampaignState* state = GameManager::GetCampaignState();
    return state ? state->GetEntryKind(state->GetCurrentIndex()) : 0;
}

// A negative current slot means none has been picked; slot 0 is used then, and also when there is
// no save manager.
int ChosenSlot()
{
    const ProfilePersistanceMgr* save = gpProfilePersistanceMgr;
    return save && save->GetCurrentSlot() >= 0 ? save->GetCurrentSlot() : 0;
}

} // namespace

void UIUpdaterCampaignQV::OnAttachContract(Kivra::CElement* element)
{
    if (element)
        UISetElementString(element, kLoadTable, "");
}

namespace {

// A campaign's row: its title, description, the name that selects it, its
// first level's title and 0.
std::string CampaignRow(const PlenkCampaignDef& def, const std::string& selectName)
{
    const char* firstLevel =
        def.mSingleplayerLevels && def.mSingleplayerLevelsCount > 0 ? def.mSingleplayerLevels[0].mLocalizedTitle : nullptr;
    return std::string(Text(def.mLocalizedTitle)) + "\t" + Text(def.mLocalizedDesc) + "\t" + selectName + "\t" +
           Text(firstLevel) + "\t0\n";
}

// The comparison ignores case. Without a campaign state the list is empty, and no name counts as a
// pack.
bool IsCampaignPackName(const char* name)
{
    std::vector<std::string> packs;
    const CampaignState* state = GameManager::GetCampaignState();
    if (state)
        state->ListCampaigns(packs);
    return std::any_of(packs.begin(), packs.end(), [&](const std::string& pack) { return strcasecmp(pack.c_str(), name) == 0; });
}

} // namespace

void UIUpdaterCampaignQV::Update(Kivra::CElement* element)
{
    if (!element)
        return;
    // Read without TakeMenuRequest because the answers differ: request 1 goes back to 0 and
    // request 2 becomes 3. Other numbers are left in place.
    const int request = UIGetElementInt(element, UIAttr::kRequestRefresh, 0);
    if (request == 1) {
        UISetElementInt(element, UIAttr::kRequestRefresh, 0);
        CampaignState* state = GameManager::GetCampaignState();
        // The campaign that runs, selected by its first state machine's
        // name, then each campaign pack's, selected by the pack's name.
        std::vector<std::string> packs;
        if (state) {
            // The packs are counted before they are listed, because the counting is what opens
            // them.
            state->CountCampaigns();
            state->ListCampaigns(packs);
        }
        std::string rows;
        {
            // The inner block releases the running campaign before the packs are locked one after
            // another. The row is a string of its own and outlives the lock.
            const CurrentCampaignLock campaign;
            if (const PlenkCampaignDef* def = campaign.get()) {
                // Without a state machine the selecting name is empty, and request 2 ignores an
                // empty name.
                const char* name = def->mCampaignStateMachines && def->mCampaignStateMachinesCount > 0
                                       ? def->mCampaignStateMachines[0].mCampaignName
                                       : nullptr;
                rows = CampaignRow(*def, Text(name));
            }
        }
        for (const std::string& pack : packs) {
            if (state && strcasecmp(pack.c_str(), state->GetCampaignPackName().c_str()) == 0)
                continue;   // the running campaign is listed already
            const PlenkCampaignDef* def = nullptr;
            // The lock lasts for one turn of the loop. A pack whose definition is not found gets
            // no row.
            AutoLockDefAsset lock(AssetCatalog::AssetNameCrc(pack.c_str(), false), ASSET_TYPE_PLENK_CAMPAIGN, &def, kAutoLockNone);
            if (def)
                rows += CampaignRow(*def, pack);
        }
        UISetElementString(element, kLoadTable, rows.c_str());
    } else if (request == 2) {
        // Written before the name is looked at, so the screen gets its 3 even when there is
        // nothing to select.
        UISetElementInt(element, UIAttr::kRequestRefresh, 3);
        CampaignState* state = GameManager::GetCampaignState();
        const char* name = UIGetElementString(element, GetKivraAttributeId("campaignToLoad"));
        if (!state || !*name)
            return;
        // Mirrors the two kinds of row: packs are listed under their pack name, the running
        // campaign under its state machine's name. A name that is no pack is therefore taken as a
        // state machine.
        if (IsCampaignPackName(name))
            state->SelectCampaign(name);
        else
            state->SelectStateMachineForLevel(name);
    }
}

// The campaign stays locked for the whole call because both the list and the choice read its
// levels. The choice needs a record and a campaign; the list does without them, showing no rows
// without a campaign and locked levels without a record.
void UIUpdaterMissionSelectQV::Update(Kivra::CElement* element)
{
    if (!element)
        return;
    const int request = TakeMenuRequest(element);
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    PlayerDravnPersistance* record = MenuRecord();
    if (request == 1) {
        std::string rows;
        const EngineAccess& engine = Engine();
        // In each of the three build modes the list is left empty.
        const bool building = engine.PackBuildMode() || engine.CargoBuildMode() || engine.CatalogBuildMode();
        for (uint32_t i = 0; !building && def && def->mSingleplayerLevels && i < def->mSingleplayerLevelsCount; ++i) {
            const SingleplayerLevelDef& level = def->mSingleplayerLevels[i];
            if (!level.mName || !*level.mName)
                continue;
            // The level the record stands on is listed as open even if the record does not mark it
            // unlocked. Levels without a name get no row but still count in i, so i stays the
            // position in the campaign's own list that IsLevelUnlocked is given.
            const bool current = record && record->GetCurrentLevelCrc() == NameCrc(level.mName);
            const bool locked = !current && !(record && record->IsLevelUnlocked(i));
            // A locked level hides its title and description, but its real name and picture are
            // still sent. The last two columns are the current and the locked flag.
            rows += std::string(locked ? kLocked : TextOr(level.mLocalizedTitle, level.mName)) + "\t" +
                    (locked ? kLocked : Text(level.mLocalizedDesc)) + "\t" + level.mName + "\t" +
                    TextOr(level.mMissionThumbnailName, "blank") + "\t" + (current ? "1" : "0") + "\t" +
                    (locked ? "1" : "0") + "\n";
        }
        UISetElementString(element, kLoadTable, rows.c_str());
        return;
    }
    if (request != 2 || !record || !def)
        return;
    const char* chosen = UIGetElementString(element, kMissionToLoad);
    if (!*chosen)
        return;
    // Done before the ways part, so resuming from a save point and starting afresh both begin with
    // the objectives cleared.
    record->ClearObjectives();
    CampaignState* state = GameManager::GetCampaignState();
    ProfilePersistanceMgr* save = gpProfilePersistanceMgr;
    const int slot = ChosenSlot();
    const bool isCurrent = record->GetCurrentLevelCrc() == NameCrc(chosen);
    // Going on from the save point applies only to the level the record is at, and it returns
    // before the checkpoint is cleared below. Choosing that level without the flag starts it over.
    if (isCurrent && UIGetElementBool(element, GetKivraAttributeId("loadSavePoint"), false)) {
        if (save)
            save->StartSinglePlayerGame(slot);
        return;
    }
    if (!isCurrent && save) {
        // A level of another costume: the slot's record takes the chosen level's costume.
        std::string costume = record->GetCostume();
        // Looks for the level the record is at and asks whether the worn costume is the one
        // belonging to it. If so, the costume changes to that of the chosen level; if the player
        // wears a different one, it is kept.
        for (uint32_t i = 0; i < def->mSingleplayerLevelsCount; ++i)
            if (record->GetCurrentLevelCrc() == NameCrc(Text(def->mSingleplayerLevels[i].mName)) &&
                SameName(record->GetCostumeForLevel(def->mSingleplayerLevels[i].mName), costume.c_str())) {
                // The slot is copied to the profile, the costume is changed and the result is
                // committed to the same slot. The costume screen follows the same sequence.
                save->CopySlotToProfile(slot);
                record->SetCostume(record->GetCostumeForLevel(chosen));
                save->CommitSinglePlayerProgress(slot);
                break;
            }
    }
    if (save) {
        // The checkpoint is cleared in the slot before the slot is loaded, so that the chosen
        // level starts from its beginning. Entering the level comes last, once the profile holds
        // the slot.
        save->ClearSlotCheckpoint(slot);
        save->LoadSlotIntoProfile(slot, true);
    }
    if (state)
        state->GoToLevel(chosen, true, true, true);
}

// Request 1 lists the training rooms. Request 2 either enters the chosen room or, when
// levelSelected is false, goes on with the game.
void UIUpdaterTrainingSelectQV::Update(Kivra::CElement* element)
{
    if (!element)
        return;
    const int request = TakeMenuRequest(element);
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    PlayerDravnPersistance* record = MenuRecord();
    const int kind = PlayingKind();
    if (request == 1) {
        std::string rows;
        for (uint32_t i = 0; def && def->mTutorialLevels && i < def->mTutorialLevelsCount; ++i) {
            const TutorialLevelDef& level = def->mTutorialLevels[i];
            if (!level.mName || !*level.mName)
                continue;
            // Without a record each room is locked. As in the mission list, i also counts rooms
            // that have no name.
            const bool locked = !(record && record->IsTrainingLevelUnlocked(i));
            const bool playing = SameName(PlayingLevel(), level.mName);
            const bool completed = record && record->IsTrainingLevelCompleted(NameCrc(level.mName));
            // Seven columns: the shown name, an empty description, the real name, a blank picture,
            // and the playing, locked and completed flags.
            rows += std::string(locked ? kLocked : level.mName) + "\t\t" + level.mName + "\tblank\t" +
                    (playing ? "1" : "0") + "\t" + (locked ? "1" : "0") + "\t" + (completed ? "1" : "0") + "\n";
        }
        UISetElementString(element, kLoadTable, rows.c_str());
        // Tells the screen that a level or training room is being played, which choosing another
        // room would leave.
        if (kind == kLevelStateLevel || kind == kLevelStateTrainingRoom)
            UISetElementBool(element, GetKivraAttributeId("confirmSelection"), true);
        return;
    }
    if (request != 2)
        return;
    CampaignState* state = GameManager::GetCampaignState();
    // Missing counts as true, so an element without this attribute is taken to have chosen a room.
    // The lock is checked again by name, and a room that is still locked is not entered.
    if (UIGetElementBool(element, GetKivraAttributeId("levelSelected"), true)) {
        const char* chosen = UIGetElementString(element, kMissionToLoad);
        if (state && record && *chosen && record->IsTrainingLevelUnlockedByName(chosen))
            state->GoToLevel(chosen, true, true, true);
        return;
    }
    // With a level or training room already running there is nothing to start.
    if (kind == kLevelStateLevel || kind == kLevelStateTrainingRoom)
        return;
    ProfilePersistanceMgr* save = gpProfilePersistanceMgr;
    // The playing level is loaded directly when there is no save manager, or when saving is
    // allowed but no slot is picked. Otherwise the game starts from a slot: with saving not
    // allowed and a current slot of -1, ChosenSlot gives 0.
    if (!save || (save->IsAutoSaveAllowed() && save->GetCurrentSlot() < 0)) {
        if (*PlayingLevel())
            Engine().LoadLevel(PlayingLevel(), 0, true);
    } else {
        save->StartSinglePlayerGame(ChosenSlot());
    }
}

// --- the storage dialogue ------------------------------------------------

UIUpdaterSaveGameQV::Status& UIUpdaterSaveGameQV::SaveStatus()
{
    // Static because OnSaveDone is handed over as a plain function and has no updater to store its
    // result in. Update collects it while userReply is 5.
    static Status status;
    return status;
}

// Decides the storage code given for reply 1, and is cleared when a finished save is reported with
// a code other than 5.
bool& UIUpdaterSaveGameQV::DeviceChanged()
{
    static bool changed = false;
    return changed;
}

void UIUpdaterSaveGameQV::OnSaveDone(bool success, int32_t code) { SaveStatus() = {true, success, code}; }

// Commits the game to the current slot, or to slot 0 when none is picked, and then writes the
// master data, which is skipped if the commit fails. It returns false without a save manager or
// record, or when saving is not allowed. The save screen and the storage dialogue both go through
// here.
bool UIUpdaterSaveGameQV::SaveCurrentProgress()
{
    ProfilePersistanceMgr* save = gpProfilePersistanceMgr;
    PlayerDravnPersistance* record = MenuRecord();
    if (!save || !record || !save->IsAutoSaveAllowed())
        return false;
    const int slot = save->GetCurrentSlot() >= 0 ? save->GetCurrentSlot() : 0;
    if (!save->CommitSinglePlayerProgress(slot))
        return false;
    return save->SaveMasterData();
}

void UIUpdaterSaveGameQV::OnAttachContract(Kivra::CElement* element)
{
    PlatformWrapperDX::Instance().SetStorageDeviceChangedCallback(OnStorageDeviceChanged);
    if (element)
        UISetElementInt(element, GetKivraAttributeId("platform"), 1);
}

void UIUpdaterSaveGameQV::Update(Kivra::CElement* element)
{
    // Comes before the element check, so the storage state is refreshed on each update even
    // without an element.
    RefreshMenuStorage();
    if (!element)
        return;
    ProfilePersistanceMgr* save = gpProfilePersistanceMgr;
    // The callback is set before the save starts, so a result that arrives during the save is not
    // missed. When the save is refused the status is filled in here; without that, reply 5 could
    // wait for an answer that never comes.
    const auto startSave = [&] {
        UISetElementInt(element, kUserReply, 5);   // busy until the status arrives
        if (save)
            save->SetSaveDoneCallback(OnSaveDone);
        if (!SaveCurrentProgress())
            SaveStatus() = {true, false, ProfilePersistanceMgr::kResultWriteFailed};
    };
    switch (UIGetElementInt(element, kUserReply, 0)) {
    case 1:
        // Answers at once: code 1 if the storage device changed, 2 if it did not.
        UISetElementInt(element, kUserReply, 0);
        UISetElementInt(element, kStorageCode, DeviceChanged() ? 1 : 2);
        break;
    case 2:
        startSave();
        break;
    case 3:
        UISetElementInt(element, kUserReply, 0);
        if (save)
            save->SetSlotChosen(false);
        break;
    case 4:
        UISetElementInt(element, kUserReply, 0);
        // Success here means that saving is not allowed, which includes having no save manager.
        UISetElementBool(element, kStorageSuccess, !(save && save->IsAutoSaveAllowed()));
        break;
    case 5:
        // Looked at on each update until the save has reported. Resetting the status hands one
        // result over once and leaves nothing behind for the next save to pick up.
        if (SaveStatus().done) {
            UISetElementInt(element, kStorageCode, SaveStatus().code);
            UISetElementBool(element, kStorageSuccess, SaveStatus().success);
            if (SaveStatus().code != 5)
                DeviceChanged() = false;
            SaveStatus() = Status{};
        }
        break;
    case 6:
        PlatformWrapperDX::Instance().ClearSelectedDevices(false);
        // Entered when saving is not allowed or no slot is picked. Slot 0 is made current and
        // given a new game before startSave, which commits to the current slot. When a usable slot
        // is already picked, its game is left alone and simply saved.
        if (save && (!save->IsAutoSaveAllowed() || save->GetCurrentSlot() < 0)) {
            save->SetActiveProfileKey(0);
            save->SetCurrentSlot(0);
            save->SetSlotChosen(true);
            save->EnsureMasterData();
            save->NewGameInSlot(0);
        }
        startSave();
        break;
    case 7:
        UISetElementInt(element, kUserReply, 0);
        break;   // the desktop keeps its saves in the documents folder: nothing to delete per device
    default:
        break;
    }
}

// --- the upgrade screens -----------------------------------------------

void UIUpdaterUnlockablesQV::OnAttachContract(Kivra::CElement* element)
{
    if (element)
        Refresh(element);
}

// Builds three tables with one line per package group in the same order, so line n of the costs
// and of the descriptions belongs to line n of the unlocks. Nothing is written without a record.
void UIUpdaterUnlockablesQV::Refresh(Kivra::CElement* element) const
{
    PlayerDravnPersistance* record = MenuRecord();
    if (!record)
        return;
    std::vector<UnlockPackageInfo> list(kMaxPackages);
    // The clamp keeps the loop inside the vector whatever count comes back.
    const int count = std::clamp(record->GetUnlockPackageInfoList(list.data(), kMaxPackages, mListFlags), 0, kMaxPackages);
    std::string unlocks, costs, descriptions;
    bool refundable = false;
    std::vector<uint32_t> groups;
    for (int i = 0; i < count; ++i) {
        const UnlockPackageInfo& info = list[size_t(i)];
        // A group can appear more than once in the list; its first entry supplies the title and
        // the rest are passed over.
        if (std::find(groups.begin(), groups.end(), info.mGroup) != groups.end())
            continue;
        groups.push_back(info.mGroup);
        const int32_t maxRank = record->GetUnlockPackageMaxRank(info.mGroup);
        const int32_t rank = std::max(record->GetUnlockPackageCurRank(info.mGroup), 0);
        // Every owned rank of this screen can be taken back by the refund.
        refundable = refundable || rank > 0;
        // The columns are title, owned rank, extended info, a flag and the group number. The flag
        // is 0 once the highest rank is owned, so there is no further rank to buy. Update gets the
        // group number back as groupHandle.
        unlocks += std::string(info.mTitle) + "\t" + std::to_string(rank) + "\t" + info.mExtendedInfo + "\t" +
                   (rank >= maxRank ? "0" : "1") + "\t" + std::to_string(info.mGroup) + "\n";
        std::string cost, description;
        // Lists the price and description of each rank from 1 up, with a tab before all but the
        // first. Ranks costing 1, 2 and 4 give "1", "2" and "4" on one line. mSphereKind picks
        // which of the three prices counts, as it does when Update charges for a rank.
        for (int32_t r = 1; r <= maxRank; ++r) {
            UnlockPackageInfo rankInfo;
            record->GetUnlockPackageInfo(rankInfo, record->GetUnlockPackageHandleForRank(info.mGroup, r));
            const int32_t price = mSphereKind == 0 ? rankInfo.mVurorSphereCost
                                  : mSphereKind == 1 ? rankInfo.mTalentSphereCost
                                                     : rankInfo.mComboSphereCost;
            cost += (r > 1 ? "\t" : "") + std::to_string(price);
            description += std::string(r > 1 ? "\t" : "") + rankInfo.mDescription;
        }
        costs += cost + "\n";
        descriptions += description + "\n";
    }
    UISetElementString(element, GetKivraAttributeId("unlockTable"), unlocks.c_str());
    UISetElementString(element, GetKivraAttributeId("costTable"), costs.c_str());
    UISetElementString(element, GetKivraAttributeId("descriptionTable"), descriptions.c_str());
    // The three balances go to the root element, while the balance this screen spends from goes to
    // its own element as rankSpheres.
    if (Kivra::CElement* root = gpKivraManager ? gpKivraManager->GetRootElement() : nullptr) {
        UISetElementInt(root, GetKivraAttributeId("powerSpheres"), record->GetStatPoints(0));
        UISetElementInt(root, GetKivraAttributeId("talentSpheres"), record->GetStatPoints(1));
        UISetElementInt(root, GetKivraAttributeId("comboSpheres"), record->GetStatPoints(2));
    }
    UISetElementInt(element, GetKivraAttributeId("rankSpheres"), record->GetStatPoints(mSphereKind));
    UISetElementBool(element, GetKivraAttributeId("hasPointsToRespec"), refundable);
}

void UIUpdaterUnlockablesQV::Update(Kivra::CElement* element)
{
    if (!element)
        return;
    const int request = TakeMenuRequest(element);
    if (request == 1) {
        Refresh(element);
        return;
    }
    if (request != 2)
        return;
    PlayerDravnPersistance* record = MenuRecord();
    if (!record)
        return;
    const char* handleText = UIGetElementString(element, GetKivraAttributeId("groupHandle"));
    // Text that does not start with a number, including an empty one, gives 0, and 0 means a
    // refund instead of a purchase.
    const uint32_t group = uint32_t(std::strtoul(handleText, nullptr, 10));
    if (group != 0) {
        // A package at its highest rank is not sold again: nothing is taken
        // for a rank that is not given.
        const int32_t rank = std::max(record->GetUnlockPackageCurRank(group), 0);
        if (rank < record->GetUnlockPackageMaxRank(group)) {
            // The details of the next rank are fetched before it is unlocked, and the price is
            // taken only if the unlock succeeds. With rank 1 of 3 owned, rank 2 is bought at the
            // price of rank 2.
            UnlockPackageInfo next;
            record->GetUnlockPackageInfo(next, record->GetUnlockPackageHandleForRank(group, rank + 1));
            if (record->UnlockPackageRank(group, rank + 1)) {
                const int32_t price = mSphereKind == 0 ? next.mVurorSphereCost
                                      : mSphereKind == 1 ? next.mTalentSphereCost
                                                         : next.mComboSphereCost;
                record->SubtractStatPoints(price, mSphereKind);
            }
        }
    } else {
        // The refund takes the new balance from the element's rankSpheres, or 0 if that is
        // missing, and then locks the packages selected by mRelockFlags again.
        record->SetStatPoints(UIGetElementInt(element, GetKivraAttributeId("rankSpheres"), 0), mSphereKind);
        record->RelockAllInCategory(mRelockFlags);
    }
    // Runs after a refused purchase too, so the screen shows what the record really holds.
    Refresh(element);
}

// --- gems --------------------------------------------------------------

namespace {

// Gives red, green, blue and a full alpha as two hex digits each. Parts are limited to 0 to 1, NaN
// and infinity become 0, and the product is cut, not rounded: (1, 0.5, 0) gives 255, 127 and 0, so
// "ff7f00ff". A gem named Black is black whatever its colour values say.
std::string GemColor(const char* name, float r, float g, float b)
{
    if (name && strcasecmp(name, "Black") == 0)
        r = g = b = 0.0f;
    const auto byte = [](float v) { return unsigned(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255.0f); };
    char text[16];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x", byte(r), byte(g), byte(b), 255u);
    return text;
}

// A gem without a name is numbered from 1, so index 2 becomes "color 3".
std::string GemName(const char* name, uint32_t index)
{
    return name && *name ? std::string(name) : "color " + std::to_string(index + 1);
}

void PreloadImage(const char* path)
{
    if (path && *path)
        AssetCatalog::PreloadAssetByName(path);
}

} // namespace

// The third column is 0 for an owned gem and 1 for one that is not; without a record each gem
// counts as not owned. Ownership goes by the gem's place in the campaign's list. Without a
// campaign the result is empty.
std::string UIColorGemRows(const PlenkCampaignDef* campaign)
{
    const PlayerDravnPersistance* record = MenuRecord();
    std::string rows;
    for (uint32_t i = 0; campaign && campaign->mGlaiveColorGems && i < campaign->mGlaiveColorGemsCount; ++i) {
        const ColorGemDef& gem = campaign->mGlaiveColorGems[i];
        const auto& c = gem.mColor.mLightEnabledColor;
        rows += GemName(gem.mName, i) + "\t" + Text(gem.mLocalizedDesc) + "\t" +
                (record && record->IsColorGemOwned(i) ? "0" : "1") + "\t" + GemColor(gem.mName, c.x, c.y, c.z) + "\t" +
                TextOr(gem.mColorTexture, kDefaultGemImage) + "\t" + TextOr(gem.mBackgroundTexture, kDefaultGemImage) +
                "\t" + std::to_string(gem.mStyle) + "\n";
    }
    return rows;
}

// Ownership goes by the gem's mUseSlot and not its place in the list; a negative slot is never
// owned. The columns differ from the colour gems': the two images come before the colour, and the
// last column is empty.
std::string UIPowerGemRows(const PlenkCampaignDef* campaign)
{
    const PlayerDravnPersistance* record = MenuRecord();
    std::string rows;
    for (uint32_t i = 0; campaign && campaign->mGlaivePowerGems && i < campaign->mGlaivePowerGemsCount; ++i) {
        const PowerGemDef& gem = campaign->mGlaivePowerGems[i];
        const bool owned = record && gem.mUseSlot >= 0 && record->IsPowerGemOwned(uint32_t(gem.mUseSlot));
        // Power gems have no colour of their own: they show in white.
        rows += GemName(gem.mName, i) + "\t\t" + (owned ? "0" : "1") + "\t" + kDefaultGemImage + "\t" +
                kDefaultGemImage + "\t" + GemColor(nullptr, 1.0f, 1.0f, 1.0f) + "\t\n";
    }
    return rows;
}

void UIUpdaterGemUpgradesQV::OnAttachContract(Kivra::CElement*)
{
    // The images are requested at attach, ahead of the list that names them. The lock has to last
    // through the loop, since the paths belong to the definition.
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    for (uint32_t i = 0; def && def->mGlaiveColorGems && i < def->mGlaiveColorGemsCount; ++i) {
        PreloadImage(def->mGlaiveColorGems[i].mColorTexture);
        PreloadImage(def->mGlaiveColorGems[i].mBackgroundTexture);
    }
}

void UIUpdaterGemUpgradesQV::Update(Kivra::CElement* element)
{
    if (!element)
        return;
    // Only 1 and 2 are taken and cleared; other numbers stay in the attribute. Type 1 means power
    // gems and type 2 colour gems, for listing and for equipping.
    const int request = UIGetElementInt(element, UIAttr::kRequestRefresh, 0);
    if (request != 1 && request != 2)
        return;
    UISetElementInt(element, UIAttr::kRequestRefresh, 0);
    const int type = UIGetElementInt(element, GetKivraAttributeId("type"), 0);
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    PlayerDravnPersistance* record = MenuRecord();
    const uint32_t selectedIndex = GetKivraAttributeId("selectedIndex");
    if (request == 1) {
        if (type != 1 && type != 2)
            return;
        UISetElementString(element, GetKivraAttributeId("unlockTable"),
                           (type == 1 ? UIPowerGemRows(def) : UIColorGemRows(def)).c_str());
        // The screen counts from 1, so an equipped index of 0 is sent as 1 and -1 as 0.
        if (record)
            UISetElementInt(element, selectedIndex,
                            (type == 1 ? record->GetEquippedPowerGem() : record->GetEquippedColorGem()) + 1);
        return;
    }
    if (!record || !def)
        return;
    // Turns the screen's count back into an index. A missing selection reads 0 and becomes -1,
    // which both branches refuse.
    const int index = UIGetElementInt(element, selectedIndex, 0) - 1;
    if (type == 1 && index >= 0 && uint32_t(index) < def->mGlaivePowerGemsCount && def->mGlaivePowerGems) {
        record->EquipPowerGem(def->mGlaivePowerGems[index].mUseSlot);
    } else if (type == 2 && index >= 0) {
        // A colour gem goes to the record first, and the weapon in the player's hand follows only
        // if the record accepts it. Without a player entity or weapon the record alone is changed.
        PlayerDravn* player = gpPlayerManager ? GetPlayerDravn(gpPlayerManager->GetPlayerRen(0)) : nullptr;
        if (record->EquipColorGem(index) && player && player->mMeleeWeapon)
            player->mMeleeWeapon->EquipColorGem(index);
    }
}

// --- costumes ----------------------------------------------------------

UIUpdaterCostumeQV::UIUpdaterCostumeQV() { PlayerDravnPersistance::SetAllCostumesUnlocked(false); }

// Clearing the flags makes the first request look for the catalogues and build the list again.
void UIUpdaterCostumeQV::OnAttachContract(Kivra::CElement*)
{
    mPacksLoaded = false;
    mListBuilt = false;
    mCostumeChanged = false;
}

// Unlocked costumes come first and locked ones after them, each group in catalogue order. Write
// and Update both use positions in this list as the selection, so the order must not change
// between them.
void UIUpdaterCostumeQV::BuildRows()
{
    mRows.clear();
    const PlayerDravnPersistance* record = MenuRecord();
    std::vector<Row> locked;
    for (const uint32_t key : mCatalogues) {
        const CostumeCatalogDef* catalogue = nullptr;
        // Each catalogue is locked only while it is read; the rows keep their own text for later
        // use.
        AutoLockDefAsset lock(key, ASSET_TYPE_COSTUME_CATALOG, &catalogue, kAutoLockNone);
        for (uint32_t i = 0; catalogue && catalogue->mCostumes && i < catalogue->mCostumesCount; ++i) {
            const CostumeCatalogEntryDef& entry = catalogue->mCostumes[i];
            if (!entry.mName || !*entry.mName)
                continue;
            Row row;
            row.name = entry.mName;
            row.title = TextOr(entry.mLocalizedTitle, entry.mName);
            row.description = Text(entry.mLocalizedDesc);
            // One reason is enough: all costumes are unlocked, the entry carries the single-player
            // flag, or it is the one being worn. The last keeps the current costume from showing
            // as locked.
            row.unlocked = PlayerDravnPersistance::AllCostumesUnlocked() ||
                           (entry.mInventoryDefault & kCostumeInventorySingleplayer) != 0 ||
                           (record && SameName(record->GetCostume(), entry.mName));
            (row.unlocked ? mRows : locked).push_back(std::move(row));
        }
    }
    mRows.insert(mRows.end(), locked.begin(), locked.end());
    mListBuilt = true;
}

void UIUpdaterCostumeQV::Write(Kivra::CElement* element) const
{
    const PlayerDravnPersistance* record = MenuRecord();
    std::string rows;
    int selection = 0;
    for (size_t i = 0; i < mRows.size(); ++i) {
        const Row& row = mRows[i];
        const bool worn = record && SameName(record->GetCostume(), row.name.c_str());
        // The selection counts from 1, and 0 means that no listed costume is worn. If the worn
        // name appears twice, the first row is taken.
        if (worn && selection == 0)
            selection = int(i) + 1;
        rows += row.title + "\t" + row.description + "\t" + row.name + "\t" + (worn ? "1" : "0") + "\t" +
                (row.unlocked ? "1" : "0") + "\t" + (row.added ? "1" : "0") + "\n";
    }
    UISetElementString(element, GetKivraAttributeId("unlockTable"), rows.c_str());
    UISetElementInt(element, kSelection, selection);
}

void UIUpdaterCostumeQV::Update(Kivra::CElement* element)
{
    if (!element)
        return;
    const int request = TakeMenuRequest(element);
    if (request == 0)
        return;
    if (!mPacksLoaded) {
        mCatalogues.clear();
        uint32_t cursor = 0;
        // Gathers the keys and not the items themselves; BuildRows locks each key when it needs
        // the catalogue.
        while (AssetCatalogItem* item = AssetCatalog::NextItemOfType(&cursor, ASSET_TYPE_COSTUME_CATALOG))
            mCatalogues.push_back(item->mNameCrc);
        mPacksLoaded = true;
    }
    if (!mListBuilt)
        BuildRows();
    // A request other than 1 applies the selection. The row must exist and be unlocked; selection
    // 1 is mRows[0], and 0 or a number past the end changes nothing. The table is written again in
    // either case.
    if (request != 1) {
        const int chosen = UIGetElementInt(element, kSelection, 1);
        PlayerDravnPersistance* record = MenuRecord();
        ProfilePersistanceMgr* save = gpProfilePersistanceMgr;
        if (chosen >= 1 && size_t(chosen) <= mRows.size() && mRows[size_t(chosen - 1)].unlocked && record) {
            const Row& row = mRows[size_t(chosen - 1)];
            // Picking the costume already worn neither writes the save nor causes a reload later.
            if (!SameName(record->GetCostume(), row.name.c_str())) {
                const int slot = save && save->GetCurrentSlot() >= 0 ? save->GetCurrentSlot() : 0;
                if (save)
                    save->CopySlotToProfile(slot);
                record->SetCostume(row.name.c_str());
                if (save)
                    save->CommitSinglePlayerProgress(slot);
                // The level is not reloaded while the screen is open; this flag leaves that to
                // OnDetachContract.
                mCostumeChanged = true;
            }
        }
    }
    Write(element);
}

// Drops the lists and, if the costume changed, reloads the level being played. Without a level
// name nothing is loaded, and the change is forgotten all the same.
void UIUpdaterCostumeQV::OnDetachContract(Kivra::CElement*)
{
    mCatalogues.clear();
    mRows.clear();
    mPacksLoaded = false;
    mListBuilt = false;
    if (mCostumeChanged) {
        const CampaignState* state = GameManager::GetCampaignState();
        const char* level = state ? state->GetCurrentEntryName() : "";
        if (level && *level) {
            Engine().LoadLevel(level, 0, true);
            // A record with a checkpoint starts from its save point, so the countdown is set,
            // after the load has been requested.
            if (const PlayerDravnPersistance* record = MenuRecord(); record && record->HasCheckpoint())
                Engine().SetPendingCountdown(kSavePointCountdown);
        }
    }
    mCostumeChanged = false;
}

// --- cheat codes -------------------------------------------------------

void UIUpdaterCheatCodeQV::Update(Kivra::CElement* element)
{
    if (!element)
        return;
    const int request = UIGetElementInt(element, UIAttr::kRequestRefresh, 0);
    const uint32_t result = GetKivraAttributeId("codeResult");
    // Request 1 wipes the last result. Request 2 handles a code: type 1 only checks it, type 2
    // enters it. Other requests return before the clearing at the end and stay in place.
    if (request == 1) {
        UISetElementInt(element, result, 0);
    } else if (request == 2) {
        const char* code = UIGetElementString(element, GetKivraAttributeId("cheatCode"));
        PlayerDravnPersistance* record = MenuRecord();
        const int type = UIGetElementInt(element, GetKivraAttributeId("requestType"), 0);
        if (type == 1) {
            bool dirty = false;
            // An empty code fails without the record being asked, and isMakeDirty is then left
            // alone. The result is 1 for a good code and 2 for a bad one, as it is when a code is
            // entered.
            const bool valid = *code && record && record->IsCheatCode(code, dirty);
            if (*code && record)
                UISetElementBool(element, GetKivraAttributeId("isMakeDirty"), dirty);
            UISetElementInt(element, result, valid ? 1 : 2);
        } else if (type == 2) {
            const bool entered = *code && record && record->EnterCheatCode(code);
            UISetElementInt(element, result, entered ? 1 : 2);
            if (entered)
                UISetElementString(element, GetKivraAttributeId("cheatCodeTitle"), record->GetCheatCodeDescription(code));
        }
    } else {
        return;
    }
    // Cleared last, so the result is already in place when the screen finds the request back at 0.
    UISetElementInt(element, UIAttr::kRequestRefresh, 0);
}

} // namespace Morvek
