/*
 * Fills the attributes of the menu and loading pages from the current campaign, player zero's
 * record, the profile save header and the game's tracking data. Updaters write what holds for the
 * whole visit in OnAttachContract; several Update methods then wait for the page to raise
 * kRequestRefresh and answer with a fresh list. Lists travel as one string, with a newline after
 * each row and tabs between fields. The content scan stands apart: UIStartContentScan begins it
 * and UIFinishContentScan is polled until it answers true, both working on the one
 * DownloadableContentState.
 */
#include "game/ui/UIExtrasQV.h"

#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/System/UI/KivraManager.h"
#include "JovTech/System/UI/UIElementAccess.h"
#include "JovTech/System/UI/UIServices.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogState.h"
#include "JovTech/Core/LibJOV/assets/ExternalContent.h"
#include "JovTech/System/UI/RegionManager.h"
#include "game/components/CurrentCampaign.h"
#include "game/components/DataTracking.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/ui/GameUIAttributes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <strings.h>

namespace Morvek {

namespace {

constexpr float kHintSeconds = 15.0f;

struct LoadingHint {
    const char* text;
    const char* picture;
};
// The loading screen's index formula has the row count 3 and the last index 2 written into it, so
// a change in the number of rows has to be made there too.
const LoadingHint kLoadingHints[3] = {
    {"HINT_TEXT_1", "Plenk/Assets/Kivra/maps/test/costume001.dds"},
    {"HINT_TEXT_2", "Plenk/Assets/Kivra/maps/test/costume002.dds"},
    {"HINT_TEXT_3", "Plenk/Assets/Kivra/maps/test/costume003.dds"},
};

// A request of the page, taken: the attribute is reset before the updater acts.
int TakeRequest(Kivra::CElement* element)
{
    // 0 stands for no request. Any other value is cleared and handed back, so a caller that acts
    // on 1 alone also uses up a 2.
    const int request = UIGetElementInt(element, UIAttr::kRequestRefresh, 0);
    if (request != 0)
        UISetElementInt(element, UIAttr::kRequestRefresh, 0);
    return request;
}

// The "<thumbnail>\t<number>" rows of a campaign list; the campaign's
// entries carry no thumbnail of their own, so the field stays empty.
std::string ThumbnailRows(uint32_t count)
{
    // A count of 2 gives "\t1\n\t2\n": an empty thumbnail, then the number counted from 1. A count
    // of 0 gives an empty string.
    std::string rows;
    for (uint32_t i = 0; i < count; ++i)
        rows += "\t" + std::to_string(i + 1) + "\n";
    return rows;
}

} // namespace

void UIUpdaterLoadingScreenQV::Update(Kivra::CElement* element)
{
    const UIServices& services = GetUIServices();
    // Without a frame time the step is 0, so the timer stands still and the hint stays.
    const float step = services.realFrameTime ? *services.realFrameTime : 0.0f;
    // A NaN or infinite step would get past the 15 second test at once, and a negative one would
    // put the next hint off.
    if (std::isfinite(step) && step > 0.0f)
        timer += step;
    // The timer has already advanced here, so time spent without an element counts toward the next
    // hint. At exactly 15 seconds the old hint still stays.
    if (!element || timer <= kHintSeconds)
        return;
    // The excess is dropped, not carried over: a change at 15.02 seconds starts the next wait from
    // 0.
    timer = 0.0f;
    // 0.5 gives int(1.499999) = 1, and 1.0 gives int(2.999999) = 2, where the small subtraction
    // keeps it from reaching 3. The clamp holds the index within the table for any other value.
    // The same hint can come up twice in a row.
    const int index = std::clamp(int(hints.Float() * 3.0f - 0.000001f), 0, 2);
    UISetElementString(element, GetKivraAttributeId("hintString"), kLoadingHints[index].text);
    UISetElementString(element, GetKivraAttributeId("loadingGraphic"), kLoadingHints[index].picture);
}

void UIUpdaterCinematicsQV::OnAttachContract(Kivra::CElement* element)
{
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    // Without a campaign or its cinematics both lists keep what they held.
    if (!element || !def || !def->mCinematic)
        return;
    std::string names;
    // A cinematic without a name still adds an empty line, so that row n here stays beside row n
    // of sThumbnails.
    for (uint32_t i = 0; i < def->mCinematicCount; ++i)
        names += std::string(def->mCinematic[i].mName ? def->mCinematic[i].mName : "") + "\n";
    UISetElementString(element, GetKivraAttributeId("sThumbnails"), ThumbnailRows(def->mCinematicCount).c_str());
    UISetElementString(element, GetKivraAttributeId("nameList"), names.c_str());
}

// Answers a request with exactly kRows rows, "0" for an unlocked cinematic and "1" for a locked
// one, whatever number the campaign has.
void UIUpdaterCinematicsQV::Update(Kivra::CElement* element)
{
    if (!element || TakeRequest(element) != 1)
        return;
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    const uint8_t* header = gpProfilePersistanceMgr ? gpProfilePersistanceMgr->SaveDataHeader() : nullptr;
    // The cap at kRows is taken before the conversion to int, so a large count cannot turn
    // negative.
    const int count = def ? int(std::min<uint32_t>(def->mCinematicCount, kRows)) : 0;
    std::string rows;
    for (int j = 0; j < kRows; ++j) {
        // Bit 0 of the cinematic's byte in the save header is its flag. With three cinematics
        // whose bits are 1, 0, 1 the rows begin 0, 1, 0 and the rest are 1. Without a header every
        // row is locked.
        const bool unlocked = j < count && header && (header[kUnlockedFlags + size_t(j)] & 1) != 0;
        rows += unlocked ? "0\n" : "1\n";
    }
    UISetElementString(element, GetKivraAttributeId("listItems"), rows.c_str());
}

void UIUpdaterTrailersQV::OnAttachContract(Kivra::CElement* element)
{
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    // A campaign without a trailer table counts as having no trailers, whatever its count says.
    const uint32_t count = def && def->mTrailer ? def->mTrailerCount : 0;
    if (element)
        UISetElementString(element, GetKivraAttributeId("sThumbnails"), ThumbnailRows(count).c_str());
    // Beyond this point there are no trailers, so the menu's trailer item is switched off. That
    // does not depend on the element, which matters just for the list above.
    if (count > 0 || !gpKivraManager)
        return;
    static const char* const kHideTrailerItem[][2] = {
        {"Presentation.scene.Primary.Widgets.screen_extrasmenu.menuitems.ex_trailer.buttonControl.disable( )", "HideExtrasA"},
        {"Presentation.scene.Primary.Widgets.screen_extrasmenu.menuitems.ex_trailer.buttonControl.grayOut( true )", "HideExtrasB"},
        {"Presentation.scene.Primary.Widgets.screen_extrasmenu.menuitems.ex_trailer.buttonControl.startDisabledFlag = true",
         "HideExtrasC"},
    };
    for (const auto& [text, chunk] : kHideTrailerItem)
        gpKivraManager->RunLuaScript(text, chunk);
}

void UIUpdaterTrailersQV::Update(Kivra::CElement* element)
{
    if (!element || TakeRequest(element) != 1)
        return;
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    const int count = def && def->mTrailer ? int(def->mTrailerCount) : 0;
    std::string rows;
    // Trailers have no unlock flag, so each row is "0". There are at least kRows rows, and a
    // campaign with more trailers gets one for each, where the cinematics list stops at kRows.
    for (int j = 0; j < std::max(count, kRows); ++j)
        rows += "0\n";
    UISetElementString(element, GetKivraAttributeId("listItems"), rows.c_str());
}

void UIUpdaterNetworkQV::Update(Kivra::CElement* element)
{
    if (!element)
        return;
    // Written on every update, without waiting for a request.
    for (const char* name : {"gameList", "playerNames", "playerCharNames", "connectStatus"})
        UISetPlaceholderText(element, GetKivraAttributeId(name));
}

namespace {

void PreloadPicture(const char* path)
{
    if (path && *path)
        AssetCatalog::PreloadAssetByName(path);
}

} // namespace

void UIUpdaterObjectivesQV::Update(Kivra::CElement* element)
{
    if (!element)
        return;
    // Both 1 and 2 ask for the same refresh. TakeRequest is not used because it would also clear
    // other values, which are left in place here.
    const int request = UIGetElementInt(element, UIAttr::kRequestRefresh, 0);
    if (request != 1 && request != 2)
        return;
    // Cleared before the record is looked up, so a request made without a player record is used up
    // and not retried.
    UISetElementInt(element, UIAttr::kRequestRefresh, 0);
    const PlayerDravnPersistance* record = PlayerZeroRecord();
    if (!record)
        return;
    const CampaignState* state = GameManager::GetCampaignState();
    const char* playing = state ? state->GetCurrentEntryName() : "";
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    const SingleplayerLevelDef* level = nullptr;
    // The loop condition also guards the pointers: without a campaign, a level table or a current
    // entry name the body does not run and level stays null. Names match without regard to case,
    // and with duplicates the last match wins.
    for (uint32_t i = 0; def && def->mSingleplayerLevels && playing && *playing && i < def->mSingleplayerLevelsCount; ++i)
        if (def->mSingleplayerLevels[i].mName && strcasecmp(def->mSingleplayerLevels[i].mName, playing) == 0)
            level = &def->mSingleplayerLevels[i];
    const uint32_t levelName = GetKivraAttributeId("levelName");
    if (level) {
        // The title first, then the key, which is the value the page keeps.
        UISetElementString(element, levelName, level->mLocalizedTitle ? level->mLocalizedTitle : "");
        UISetElementString(element, levelName, level->mName);
    }
    const PlayerDravnPersistentData& data = record->Data();
    UISetElementString(element, GetKivraAttributeId("primaryObjectiveText"), data.mPrimaryObjective);
    std::string steps;
    // The steps are listed from the current one back to the first: step 2 gives rows 2, 1, 0. The
    // cap keeps the index inside the array, and a negative step gives an empty list.
    for (int32_t i = std::min(data.mPrimaryObjectiveStep, kMaxObjectiveSteps - 1); i >= 0; --i)
        steps += std::string(data.mPrimaryObjectiveSteps[i]) + "\n";
    UISetElementString(element, GetKivraAttributeId("objList"), steps.c_str());
    const DataTracking* tracking = gpDataTracking;
    // The objective texts above need just the record. Without a matching level or tracking data
    // the secondary objective, counts and pips keep their previous values.
    if (!level || !tracking)
        return;
    // Made from the campaign's spelling of the name, which may differ in case from the one the
    // campaign state gave.
    const uint32_t key = NameCrc(level->mName);
    const std::vector<LevelObjectiveData> objectives = tracking->GetLevelObjectives(2, key);
    // With no tracked objective the secondary text and its flag are left untouched; with several,
    // the first decides the flag.
    if (!objectives.empty()) {
        UISetElementString(element, GetKivraAttributeId("secObjText"), data.mSecondaryObjective);
        UISetElementBool(element, GetKivraAttributeId("secObjOn"), objectives.front().mCompleted);
    }
    const int points = int(tracking->GetLevelStat(9, 0, key));
    const int cubes = int(tracking->GetLevelStat(7, 0, key));
    UISetElementInt(element, GetKivraAttributeId("nPointsCollected"), points);
    UISetElementInt(element, GetKivraAttributeId("nPointsGoal"), level->mPointsGoal);
    UISetElementInt(element, GetKivraAttributeId("nGrellCollected"), cubes);
    UISetElementInt(element, GetKivraAttributeId("nGrellGoal"), level->mTotalLumicubes);
    // Reaching the goal is enough, and a goal of 0 is met with 0 points.
    UISetElementBool(element, GetKivraAttributeId("bPointsPip"), points >= level->mPointsGoal);
    UISetElementBool(element, GetKivraAttributeId("bGrellPip"), cubes >= level->mTotalLumicubes);
}

void UIUpdaterDatabankQV::OnAttachContract(Kivra::CElement*)
{
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    // The databank's entries name no picture of their own: every entry shows the missing-art picture.
    if (def && def->mDatabank && def->mDatabankCount > 0)
        PreloadPicture(kMissingArt);
}

void UIUpdaterDatabankQV::Update(Kivra::CElement* element)
{
    if (!element || TakeRequest(element) != 1)
        return;
    const int selection = UIGetElementInt(element, GetKivraAttributeId("selection"), 0);
    // The request has been taken by now, so a selection outside 1 to 3 uses it up and the old list
    // stays.
    if (selection < 1 || selection > 3)
        return;
    // Selections 1, 2 and 3 become the bits 1, 2 and 4. Just the first yields rows, so 2 and 3
    // send an empty list, which clears the rows of the previous selection.
    const uint32_t category = 1u << (selection - 1);
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    const PlayerDravnPersistance* record = PlayerZeroRecord();
    std::string rows;
    for (uint32_t i = 0; def && def->mDatabank && i < def->mDatabankCount; ++i) {
        // Every entry belongs to the first category: the entries carry no category mask.
        if (!(category & 1u))
            continue;
        const DatabankUnlockablesDef& entry = def->mDatabank[i];
        // An entry counts as locked without a player record, and also when its index lies past the
        // flags the record holds.
        const bool unlocked = record && i < uint32_t(kNumDataBankFlags) &&
                              (record->Data().mDataBankFlags[i] & kDataBankUnlocked) != 0;
        // The fields are name, locked flag, an empty one and the picture. A locked entry without a
        // name at index 4 starts "DatabankItem 5\t1\t\t".
        rows += (entry.mName && *entry.mName ? std::string(entry.mName) : "DatabankItem " + std::to_string(i + 1)) +
                "\t" + (unlocked ? "0" : "1") + "\t\t" + kMissingArt + "\n";
    }
    UISetElementString(element, GetKivraAttributeId("listItems"), rows.c_str());
}

void UIUpdaterArtViewerQV::OnAttachContract(Kivra::CElement* element)
{
    if (!element)
        return;
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    const uint8_t* header = gpProfilePersistanceMgr ? gpProfilePersistanceMgr->SaveDataHeader() : nullptr;
    // Capped at the number of flags, so the loop reads no header byte beyond them; artwork past
    // that number is not listed.
    const uint32_t count = def && def->mConceptArt ? std::min<uint32_t>(def->mConceptArtCount, SaveHeader::kConceptArtFlagCount) : 0;
    if (count > 0)
        PreloadPicture(UIUpdaterDatabankQV::kMissingArt);
    std::string rows;
    for (uint32_t i = 0; i < count; ++i) {
        const bool unlocked = header && (header[111 + i] & 1) != 0;
        const char* name = def->mConceptArt[i].mName;
        rows += std::string(name ? name : "") + "\t" + (unlocked ? "0" : "1") + "\t" + UIUpdaterDatabankQV::kMissingArt +
                "\t" + UIUpdaterDatabankQV::kMissingArt + "\n";
    }
    // Sent even when there is no artwork, so the table is then empty and holds no earlier rows.
    UISetElementString(element, GetKivraAttributeId("unlockTable"), rows.c_str());
}

// Chooses the wrap-up page's music number by level name, ignoring case. 0 means that no music is
// assigned, and the caller then leaves the page's value alone.
int UIWrapupMusic(const char* levelName, bool endingReached)
{
    static const struct {
        const char* level;
        int music;
    } kMusic[] = {{"VelkFactory_Act1", 1}, {"DrevannePrime_Act1", 1}, {"Virenth_Act1", 1}, {"DelmarchLab_Act2", 2},
                  {"Nimbara_Act2", 2},     {"Tarnwald_Act2", 2},      {"Virenth_Act2", 2}, {"DrevannePrime_Act2", 2}};
    if (!levelName)
        return 0;
    for (const auto& row : kMusic)
        if (strcasecmp(row.level, levelName) == 0)
            return row.music;
    // The one level whose music depends on endingReached, which is why it is not in the table.
    if (strcasecmp(levelName, "Ulmorra") == 0)
        return endingReached ? 3 : 4;
    return 0;
}

void UIUpdaterWrapupQV::OnAttachContract(Kivra::CElement* element)
{
    PlayerDravnPersistance* record = PlayerZeroRecord();
    const CampaignState* state = GameManager::GetCampaignState();
    // Returning here leaves the objectives and the pending reward flags as they are, so a later
    // attach can still show them.
    if (!element || !record || !state)
        return;
    const char* level = state->GetCurrentEntryName();
    if (const int music = UIWrapupMusic(level, record->IsMarkedUltimateGood()))
        UISetElementInt(element, GetKivraAttributeId("musak"), music);
    UISetElementString(element, GetKivraAttributeId("WUprimaryObjective"), record->Data().mPrimaryObjective);
    // Follows the line that hands the objective's text to the page; the other way round, the page
    // would be filled from a record already cleared.
    record->ClearObjectives();
    if (gpKivraManager) {
        UISetElementString(element, GetKivraAttributeId("rewardsList"),
                           UIWrapupRewardRows(gpKivraManager->pendingNotificationFlags).c_str());
        // Cleared once the rows are made, so the same rewards are not listed again at the next
        // wrap-up.
        gpKivraManager->pendingNotificationFlags = 0;
    }
}

void UIUpdaterCreditsQV::OnAttachContract(Kivra::CElement* element)
{
    const PlayerDravnPersistance* record = PlayerZeroRecord();
    // The condition groups as (!record || good) ? 3 : 4, so a missing record gets 3. These are the
    // two values UIWrapupMusic gives for the last level it checks.
    if (element)
        UISetElementInt(element, GetKivraAttributeId("musak"), !record || record->IsMarkedUltimateGood() ? 3 : 4);
}

void UIUpdaterMarketplaceQV::OnAttachContract(Kivra::CElement* element)
{
    if (element)
        UISetElementBool(element, GetKivraAttributeId("enabled"), false);
}

void UIUpdaterMarketplaceQV::Update(Kivra::CElement* element)
{
    if (!element)
        return;
    // Called for its side effect: the request is cleared and its value does not matter.
    TakeRequest(element);
    // The desktop has no store to ask: the check is done at once and offers nothing.
    for (const char* name : {"enabled", "dlcAvailable", "marketplaceAvailable"})
        UISetElementBool(element, GetKivraAttributeId(name), false);
    const uint32_t done = GetKivraAttributeId("dlcDoneChecking");
    // Written when the attribute is absent or still false, so it is not set again on each update.
    if (!UIElementHasAttribute(element, done) || !UIGetElementBool(element, done, false))
        UISetElementBool(element, done, true);
}

DownloadableContent& DownloadableContentState()
{
    // Created at the first call and shared by the start and finish of the scan, which pass their
    // progress through it.
    static DownloadableContent state;
    return state;
}

namespace {

ExternalContent* CatalogExternalContent()
{
    AssetCatalogState* catalog = AssetCatalog::State();
    return catalog ? catalog->external : nullptr;
}

} // namespace

// Answers whether a scan was started. Once a scan has been finished, campaignsLoaded makes every
// further call answer false.
bool UIStartContentScan()
{
    DownloadableContent& state = DownloadableContentState();
    ExternalContent* external = CatalogExternalContent();
    if (state.campaignsLoaded || !external)
        return false;
    // Without an idle worker the scan runs at once here and the catalog
    // answers false; it has been started all the same.
    AssetCatalog::StartAsyncLoad(external, false);
    state.scanStarted = true;
    return true;
}

// Meant to be called repeatedly: false means the scan is still busy, true that nothing is left to
// wait for, which includes the case where no scan was started.
bool UIFinishContentScan()
{
    ExternalContent* external = CatalogExternalContent();
    if (external && AssetCatalog::IsExternalScanBusy(external))
        return false;
    DownloadableContent& state = DownloadableContentState();
    // scanStarted is reset at the end, so calls after a finished scan leave here and do not load
    // the packs a second time.
    if (!state.scanStarted)
        return true;
    AssetCatalogState* catalog = AssetCatalog::State();
    for (const ExternalAssetPack* pack = AssetCatalog::NextExternalPack(external, nullptr); pack;
         pack = AssetCatalog::NextExternalPack(external, pack)) {
        if (strcasecmp(pack->shortName.c_str(), "offerdata") != 0)
            continue;
        // A pack that fails to load is reported and passed over; the others still load, and the
        // scan still counts as finished.
        if (!AssetCatalog::LoadPackByName(catalog, pack->name.c_str(), 0))
            std::fprintf(stderr, "content: the downloaded pack \"%s\" cannot be opened\n", pack->name.c_str());
        else if (gpRegionManager)
            gpRegionManager->AddStringTable(pack->name.c_str(), 0);
    }
    // The loop just registers the tables; they are loaded together here, once, after the last
    // pack.
    if (gpRegionManager)
        gpRegionManager->LoadStringTables(true);
    AssetCatalog::MarkOffersSeen(external);
    state.campaignsLoaded = true;
    state.scanStarted = false;
    return true;
}

void UIUpdaterDynamicLoadTextureQV::OnAttachContract(Kivra::CElement* element)
{
    static const char* const kControllerPictures[] = {
        "keys_left2", "keys_rest2", "keys_right2", "keys_down2", "mouse_rest",    "mouse_up",      "mouse_down",
        "keys_ls",    "keys_rs",    "Win_A_lg",    "Win_B_lg",   "Win_X_lg",      "Win_Y_lg",      "Win_A_sm_grey",
        "Win_B_sm_grey", "Win_X_sm_grey", "Win_Y_sm_grey"};
    for (const char* name : kControllerPictures)
        PreloadPicture((std::string("Plenk/Assets/Kivra/maps/Controller/") + name + ".dds").c_str());
    if (element)
        UISetElementInt(element, GetKivraAttributeId("platform"), 1);
}

// Turns the pending flags into reward rows, in the table's order and not by bit value. One set bit
// of an entry is enough and two still give one row: 0x80, 0x100 and 0x180 all give "6\n", while
// 0x1100 gives "1\n6\n". Bits outside the table are ignored.
std::string UIWrapupRewardRows(uint32_t pendingFlags)
{
    static const struct RewardRow {
        uint32_t bits;
        const char* row;
    } kRows[] = {{0x1000, "1\n"}, {0x20000, "2\n"}, {0x40, "3\n"}, {0x400, "4\n"},
                 {0x4, "5\n"},    {0x180, "6\n"},   {0x40020, "7\n"}};
    std::string rows;
    for (const RewardRow& reward : kRows)
        if (pendingFlags & reward.bits)
            rows += reward.row;
    return rows;
}

} // namespace Morvek
