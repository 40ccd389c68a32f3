/*
 * Holds the campaign as a list of state machines and turns requests to start, advance or restart
 * into queued movies and level loads. LoadCampaign copies a definition into m_machines but selects
 * nothing; SelectStateMachineForLevel then sets m_current and m_currentIndex, on which the entry
 * lookups and level starts depend. Requests by name, by order or for a restart normally end in
 * StartCampaignLevel, which queues movies, moves the current index, may arm the auto-save
 * countdown and asks the engine for the load. AutoSaveTick then runs that countdown down.
 * SelectCampaign swaps the whole campaign, along with the pack the engine keeps open for it.
 */
#include "game/components/CampaignState.h"
#include "game/components/QuorvaneServices.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/base/EngineAccess.h"
#include "engine/base/GameManager.h"

#include "JovTech/Core/LibJOV/JovFile.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogState.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/ExternalContent.h"
#include "JovTech/System/Tonvel/TonvelBankManager.h"
#include "input/PlatformWrapperDX.h"
#include "game/schemas/CampaignSchema.h"
#include "JovTech/System/UI/RegionManager.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "JovTech/System/ScriptEngine/modules/CinematicScriptModule.h"
#include "game/components/SpawnerManager.h"
#include "game/player/PlayerDravnPersistance.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/PlayerManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace Morvek {

namespace {

constexpr const char* kBootMovie = "FMV\\Tessary.wmv";
constexpr const char* kFrontEnd = "qv_frontend.xni";
// The limit leaves room for a terminator: SetCustomOutro refuses 128 characters, so the longest
// name it takes has 127.
constexpr size_t kMaxCustomOutro = 128;
constexpr size_t kPackNameSize = 128;
constexpr const char* kCampaignPackType = "campaign";
// The menu presentations every campaign shows, cached with its screens.
constexpr const char* kSharedPresentations[] = {"osd_customize.xni", "osd_load.xni", "osd_options.xni", "osd_glaive.xni",
                                                "osd_save.xni",      "qv_wrapup.xni", "qv_wrapup_ulveth.xni"};

void QueueMovie(const std::string& name)
{
    if (!name.empty())
        Engine().QueueMovie(name.c_str());
}

void LoadLevel(const char* name, bool fullLoad)
{
    Engine().LoadLevel(name, 0, fullLoad);
}

const char* RegionLanguage()
{
    return gpRegionManager ? gpRegionManager->GetLanguage() : nullptr;
}

// Sends one message to each entity; nothing without a message manager.
void SendToEach(const GameMessage& message, const std::vector<RenID>& entities, RenID sender)
{
    if (!gpGameMessageMgr)
        return;
    for (RenID ren : entities)
        gpGameMessageMgr->SendMessage(message, ren, sender);
}

ExternalContent* CatalogExternal()
{
    AssetCatalogState* catalog = AssetCatalog::State();
    return catalog ? catalog->external : nullptr;
}

// A pack's content is present unless the store's offer it belongs to says
// otherwise: its line's number is the mask, its two words the offer.
bool IsPackContentPresent(const ExternalAssetPack& pack)
{
    // The second word is the high half of the 64-bit offer: words 2 and 1 give 0x0000000100000002.
    // The cast has to come before the shift, because shifting a 32-bit value by 32 is undefined.
    return AssetCatalog::IsExternalContentPresent(pack.value, uint64_t(pack.words[1]) << 32 | pack.words[0]);
}

bool IsCampaignPack(const ExternalAssetPack& pack)
{
    return strcasecmp(pack.shortName.c_str(), kCampaignPackType) == 0 && IsPackContentPresent(pack);
}

bool LevelPackExists(const std::string& name)
{
    AssetCatalogState* catalog = AssetCatalog::State();
    // A missing catalog or an empty name counts as no pack, which makes the precache methods skip
    // the entry and SelectStateMachineForLevel look for another one.
    return catalog && !name.empty() && AssetCatalog::LevelPackExists(catalog, name.c_str());
}

// Asks the platform to cache a level's pack file and records the request.
void CacheLevelPack(const std::string& name, std::vector<std::string>& asked)
{
    char path[260];
    AssetCatalog::LevelPackPath(name.c_str(), 1, path, sizeof path);
    PlatformWrapperDX::Instance().CacheFileAsync(path);
    asked.emplace_back(path);
}

} // namespace

// A null or empty name gives an empty string, which QueueMovie ignores, so an entry without a
// movie needs no special case when it starts.
std::string LocaliseMovieName(const char* name)
{
    if (!name || !*name)
        return "";
    if (!gpRegionManager)
        return name;
    // Twice the length plus one byte for the terminator covers the worst case: a name of 10
    // characters gets 21 bytes.
    std::vector<char> expanded(2 * std::strlen(name) + 1);  // a token letter grows to two at most
    gpRegionManager->ExpandLanguageTokens(expanded.data(), expanded.size(), name, false);
    return expanded.data();
}

// The result points at a string literal, so it stays valid and must not be freed. A null language
// becomes CRC 0, which the guards keep from matching, and ends at the common front end like a
// language without a variant here.
const char* CampaignFrontEndForLanguage(const char* language)
{
    const uint32_t crc = language ? NameCrc(language) : 0;
    if (crc != 0 && crc == NameCrc("es"))
        return "qv_frontend_es.xni";
    if (crc != 0 && crc == NameCrc("fr"))
        return "qv_frontend_fr.xni";
    if (crc != 0 && crc == NameCrc("it"))
        return "qv_frontend_it.xni";
    return kFrontEnd;
}

bool CampaignState::AddStateMachine(StateMachine machine)
{
    // The first unnamed entry ends the list and the resize below drops what follows it: names A,
    // B, empty, C give 2 levels and a list of A and B. ListLength can therefore use the vector's
    // size. The limit is tested before anything is stored, so a refused machine leaves m_machines
    // as it was.
    int levels = 0;
    while (levels < int(machine.entries.size()) && !machine.entries[levels].name.empty())
        ++levels;
    if (levels > kMaxCampaignLevelStates) {
        std::fprintf(stderr, "Campaign state machine \"%s\" has %d level states; at most %d are allowed.\n",
                     machine.name.c_str(), levels, kMaxCampaignLevelStates);
        return false;
    }
    machine.entries.resize(size_t(levels));
    for (CampaignLevelEntry& entry : machine.entries)
        entry.flags = 0;
    m_machines.push_back(std::move(machine));
    return true;
}

// Discards the loaded campaign before looking at the new one, so a failure leaves no machines and
// campaign key 0. After a success m_current is still -1, and entry lookups find nothing until
// SelectStateMachineForLevel picks a machine.
bool CampaignState::LoadCampaign(uint32_t campaignKey)
{
    m_machines.clear();
    m_current = -1;
    m_currentIndex = 0;
    m_campaign = 0;
    const PlenkCampaignDef* campaign = nullptr;
    AutoLockDefAsset lock(campaignKey, ASSET_TYPE_PLENK_CAMPAIGN, &campaign, kAutoLockNone);
    if (!campaign || campaign->mCampaignStateMachinesCount == 0)
        return false;
    for (uint32_t m = 0; m < campaign->mCampaignStateMachinesCount; ++m) {
        const CampaignStateMachineDef& def = campaign->mCampaignStateMachines[m];
        StateMachine machine;
        machine.name = def.mCampaignName ? def.mCampaignName : "";
        for (uint32_t e = 0; e < def.mCampaignLevelStatesCount; ++e) {
            const CampaignLevelStateDef& state = def.mCampaignLevelStates[e];
            // The texts are copied into strings, so the entries do not depend on the definition
            // once its lock ends with this method. Null pointers become empty strings, which is
            // how the rest of the class recognises an absent goto, movie or name.
            CampaignLevelEntry entry(state.mType, state.mName);
            entry.groupName = state.mGroupName ? state.mGroupName : "";
            entry.gotoState = state.mGotoState ? state.mGotoState : "";
            entry.scriptCommand = state.mScriptCommandToRun ? state.mScriptCommandToRun : "";
            entry.introMovie = LocaliseMovieName(state.mIntroFMV);
            entry.outroMovie = LocaliseMovieName(state.mOutroFMV);
            entry.userPresenceId = state.mUserPresenceID;
            machine.entries.push_back(entry);
        }
        // One refused machine rejects the whole campaign. The machines added before it are dropped
        // too, so a partly loaded campaign cannot be selected.
        if (!AddStateMachine(std::move(machine))) {
            m_machines.clear();
            return false;
        }
    }
    m_campaign = campaignKey;
    // The caching reads the first machine's entries, so it has to follow the loop that fills them.
    PrecacheCampaignFiles();
    return true;
}

// m_current must return to -1 together with the emptied list, because Entry and ListLength index
// m_machines with it after testing only for a negative value. The default campaign key is kept, so
// SelectCampaign with null can load that campaign again.
void CampaignState::Clear()
{
    m_machines.clear();
    m_current = -1;
    m_currentIndex = 0;
    m_started = false;
    m_returnedToMenu = false;
    m_profile.clear();
    m_packName.clear();
    autoSaveCountdown = 0;
    autoSavesRaised = 0;
    bootMoviesPlayed = false;
}

const char* CampaignState::GetStateMachineName(int index) const
{
    return index >= 0 && index < int(m_machines.size()) ? m_machines[size_t(index)].name.c_str() : nullptr;
}

// The entry getters rely on this one range check. The pointer leads into the machine's own vector,
// so do not keep it across LoadCampaign, SelectCampaign or Clear, which can empty the list.
const CampaignLevelEntry* CampaignState::Entry(int index) const
{
    if (m_current < 0 || index < 0)
        return nullptr;
    const std::vector<CampaignLevelEntry>& entries = m_machines[size_t(m_current)].entries;
    return index < int(entries.size()) ? &entries[size_t(index)] : nullptr;
}

int CampaignState::ListLength() const
{
    return m_current < 0 ? 0 : int(m_machines[size_t(m_current)].entries.size());
}

const char* CampaignState::SelectStateMachineForLevel(const char* name)
{
    if (!name)
        return nullptr;
    // Machine names are tried before entry names, so a machine wins over an entry that shares its
    // name. Both outer loops stop once chosen is set; the break leaves just the inner one.
    int chosen = -1, index = 0;
    for (size_t m = 0; m < m_machines.size() && chosen < 0; ++m)
        if (strcasecmp(m_machines[m].name.c_str(), name) == 0)
            chosen = int(m);
    for (size_t m = 0; m < m_machines.size() && chosen < 0; ++m)
        for (size_t e = 0; e < m_machines[m].entries.size(); ++e)
            if (strcasecmp(m_machines[m].entries[e].name.c_str(), name) == 0) {
                chosen = int(m);
                index = int(e);
                break;
            }
    if (chosen < 0 || m_machines[size_t(chosen)].entries.empty())
        return nullptr;
    std::vector<CampaignLevelEntry>& entries = m_machines[size_t(chosen)].entries;
    // An entry with no level pack (a presentation such as the boot screen,
    // or a level not installed) gives way to the machine's entry of the name
    // asked for, or else to the front end. A machine with no front end keeps
    // its entry: the end of its list would start an empty world, and the
    // entry's own load then says that its pack is missing.
    if (!LevelPackExists(entries[size_t(index)].name)) {
        // Asking for machine Main with entries Boot, Front and Cave first gives index 0; if Boot
        // has no pack and no entry is called Main, the index becomes 1. A request that matched an
        // entry's own name finds that same entry again and keeps its place.
        const auto named = std::find_if(entries.begin(), entries.end(), [name](const CampaignLevelEntry& entry) {
            return strcasecmp(entry.name.c_str(), name) == 0;
        });
        if (named != entries.end())
            index = int(named - entries.begin());
        else if (entries.size() > 1 && !entries[1].name.empty())
            index = 1;
    }
    m_current = chosen;
    m_currentIndex = index;
    // Selecting a machine starts its progress afresh: the visited bits of its entries are wiped
    // before the chosen one gets its bit.
    for (CampaignLevelEntry& entry : entries)
        entry.flags &= ~1;
    entries[size_t(index)].flags |= 1;
    PrecacheUpcomingLevels(m_currentIndex, 2);
    return GetCurrentEntryName();
}

int CampaignState::GetEntryKind(int index) const
{
    const CampaignLevelEntry* entry = Entry(index);
    return entry ? entry->kind : 0;
}

const char* CampaignState::GetEntryName(int index) const
{
    // Past the list (also past its 200 entries) there is no name.
    const CampaignLevelEntry* entry = Entry(index);
    return entry ? entry->name.c_str() : "";
}

const char* CampaignState::GetCurrentEntryName() const
{
    return GetEntryName(m_currentIndex);
}

const char* CampaignState::GetEntryGroupName(int index) const
{
    if (m_current < 0)
        return nullptr;
    const CampaignLevelEntry* entry = Entry(index);
    return entry ? entry->groupName.c_str() : "";
}

const char* CampaignState::GetCurrentEntryGroupName() const
{
    return GetEntryGroupName(m_currentIndex);
}

int CampaignState::GetEntryUserPresenceId(int index) const
{
    const CampaignLevelEntry* entry = Entry(index);
    return entry ? entry->userPresenceId : -1;
}

int CampaignState::GetCurrentEntryUserPresenceId() const
{
    return m_current < 0 ? 0 : GetEntryUserPresenceId(m_currentIndex);
}

bool CampaignState::IsEntryVisited(int index) const
{
    const CampaignLevelEntry* entry = Entry(index);
    return entry && (entry->flags & 1);
}

void CampaignState::SetCustomOutro(const char* movie)
{
    // Each entry keeps its own copy: nothing here is shared with a load.
    if (m_current < 0 || !movie || std::strlen(movie) >= kMaxCustomOutro)
        return;
    // The new name replaces the definition's outro until the campaign is loaded again. The index
    // needs this test because SelectCampaign sets it to 1 whatever the length of the list.
    if (m_currentIndex < ListLength())
        m_machines[size_t(m_current)].entries[size_t(m_currentIndex)].outroMovie = movie;
}

bool CampaignState::StartCampaignLevel(int index, bool playIntro, bool playOutro, bool wrapUp)
{
    if (m_current < 0 || index > kMaxCampaignLevelStates || index < 0)
        return false;
    PrecacheUpcomingLevels(index, 2);
    // A request past the end wraps to the boot entry: with five entries, index 5 has an empty name
    // and becomes 0.
    if (GetEntryName(index)[0] == '\0')
        index = 0;
    if (!Entry(index))
        return false;   // an empty state machine has no entry 0 either

    const int current = m_currentIndex;
    // Leaving entry 0 for the front end queues the boot movies unless bootMoviesPlayed suppresses
    // them, and that flag lasts for one start from entry 0, which clears it. From a later entry
    // the outro is queued, except when going to the front end or starting the same entry again.
    // The outro is queued ahead of the new entry's intro below.
    if (current == 0) {
        if (index == 1 && !bootMoviesPlayed) {
            if (playOutro)
                QueueMovie(Entry(0)->outroMovie);
            QueueMovie(kBootMovie);
        } else {
            bootMoviesPlayed = false;
        }
    } else if (index != 1 && index != current && playOutro) {
        if (const CampaignLevelEntry* from = Entry(current))
            QueueMovie(from->outroMovie);
    }
    CampaignLevelEntry& entry = m_machines[size_t(m_current)].entries[size_t(index)];
    if (playIntro)
        QueueMovie(entry.introMovie);

    if (gpPlayerManager)
        gpPlayerManager->SetPlayerName("Player", false);

    // The index moves after the movie choices above, which need the entry being left, and before
    // the level load is requested.
    m_currentIndex = index;
    entry.flags |= 1;
    if (entry.kind == kCampaignEntryDefaultLights)
        Engine().SetCreateDefaultLights(true);
    if (entry.kind == kCampaignEntryWrapUp && wrapUp)
        Engine().WrapUpLevel(entry.groupName.c_str());
    // A level the profile has not saved in yet saves two frames after it starts.
    if (entry.kind == kCampaignEntryLevel && !entry.name.empty() && gpPlayerDravnPersistanceManager)
        if (const PlayerDravnPersistance* record = gpPlayerDravnPersistanceManager->FindByProfile(0))
            if (record->GetLevelStateCrc() != NameCrc(entry.name.c_str()) || !record->HasCheckpoint())
                autoSaveCountdown = 2;

    // The language variant changes just the file that is loaded. The entry keeps its common name,
    // so searches by name or CRC still find it. Without a region manager the language is null and
    // the common front end loads.
    if (entry.name == kFrontEnd)
        LoadLevel(CampaignFrontEndForLanguage(RegionLanguage()), true);
    else
        LoadLevel(entry.name.c_str(), false);
    return true;
}

bool CampaignState::StartLevelByNameCrc(uint32_t nameCrc, bool playIntro, bool playOutro, bool wrapUp)
{
    if (m_current < 0)
        return false;
    // Entries after the current one are searched first, so a level that occurs twice resolves to
    // its next occurrence. With the same name at 3 and 7, a request made at 4 starts 7, while one
    // made at 7 finds nothing ahead and starts 3 in the second pass.
    const int length = ListLength();
    for (int i = m_currentIndex + 1; i < length; ++i)
        if (NameCrc(GetEntryName(i)) == nameCrc)
            return StartCampaignLevel(i, playIntro, playOutro, wrapUp);
    for (int i = 0; i < length; ++i)
        if (NameCrc(GetEntryName(i)) == nameCrc)
            return StartCampaignLevel(i, playIntro, playOutro, wrapUp);
    return false;
}

bool CampaignState::GoToLevel(const char* name, bool playIntro, bool playOutro, bool wrapUp)
{
    if (!name)
        return false;
    if (StartLevelByNameCrc(NameCrc(name), playIntro, playOutro, wrapUp))
        return true;
    // A level outside the campaign is still loaded, but false tells the caller that the current
    // index, the movies and the visited bits were left alone.
    LoadLevel(name, false);
    return false;
}

void CampaignState::AdvanceToNextLevel(bool wrapUp)
{
    if (m_current < 0)
        return;
    const CampaignLevelEntry* entry = Entry(m_currentIndex);
    // An explicit goto wins over list order. It goes through the name search, so its target may
    // lie before or after the current entry, or outside the campaign altogether.
    if (entry && !entry->gotoState.empty()) {
        const std::string target = entry->gotoState;   // the start may change the entry
        GoToLevel(target.c_str(), true, true, wrapUp);
        return;
    }
    const int next = m_currentIndex + 1;
    // After the last entry the campaign wraps to the boot entry: with six entries and index 5
    // current, entry 6 has no name, so 0 is started.
    StartCampaignLevel(GetEntryName(next)[0] ? next : 0, true, true, wrapUp);
}

const char* CampaignState::SelectCampaign(const char* packName)
{
    char name[kPackNameSize] = {};
    if (packName)
        std::snprintf(name, sizeof name, "%s", packName);
    // Only the first 11 characters are compared, without regard to case, so a longer name with
    // this beginning also selects the default campaign, just as null does.
    if (strncasecmp(name, "TheOvertide", 11) == 0)
        name[0] = '\0';
    const ExternalAssetPack* pack = nullptr;
    if (name[0] != '\0') {
        // A pack that is missing, absent, does not open or holds no campaign
        // named for it leaves the current campaign as it is, and its pack
        // among those every world load opens.
        pack = AssetCatalog::FindExternalPack(CatalogExternal(), name);
        if (!pack || !IsPackContentPresent(*pack) || !AssetCatalog::LoadPackByName(AssetCatalog::State(), pack->name.c_str(), 0))
            return nullptr;
        // The definition is examined before the current campaign is touched. The probe's lock ends
        // with this block, ahead of the one LoadCampaign takes. The lookup follows the opening of
        // the pack, since the definition sought is the one named for that pack.
        const PlenkCampaignDef* def = nullptr;
        AutoLockDefAsset probe(AssetCatalog::AssetNameCrc(pack->name.c_str(), false), ASSET_TYPE_PLENK_CAMPAIGN, &def,
                               kAutoLockNone);
        if (!def || def->mCampaignStateMachinesCount == 0)
            return nullptr;
    }
    // The engine is told to drop the old pack while its name is still held; the next step clears
    // it.
    if (!m_packName.empty())
        Engine().RemovePersistentPack(m_packName.c_str());
    m_packName.clear();
    if (pack) {
        m_packName = pack->name;
        LoadCampaign(AssetCatalog::AssetNameCrc(m_packName.c_str(), false));
    } else if (m_defaultCampaign != 0) {
        LoadCampaign(m_defaultCampaign);
    }
    const char* first = nullptr;
    // With neither a pack nor a default key nothing is reloaded, and machines that were already
    // present are selected afresh.
    if (!m_machines.empty()) {
        SelectStateMachineForLevel(m_machines.front().name.c_str());
        // The selection can land on entry 0 when that entry has a level pack. Setting 1 places the
        // campaign at its front end regardless, so the next start is not treated as leaving the
        // boot entry.
        m_currentIndex = 1;
        first = GetEntryName(1);
    }
    if (!m_packName.empty())
        Engine().AddPersistentPack(m_packName.c_str());
    return first;
}

int CampaignState::CountCampaigns()
{
    ExternalContent* external = CatalogExternal();
    int count = 0;
    for (const ExternalAssetPack* pack = AssetCatalog::NextExternalPack(external, nullptr); pack;
         pack = AssetCatalog::NextExternalPack(external, pack)) {
        if (!IsCampaignPack(*pack))
            continue;
        // A pack that fails to open is reported but still counted, which keeps the total equal to
        // that of ListCampaigns for the same catalog.
        if (!AssetCatalog::LoadPackByName(AssetCatalog::State(), pack->name.c_str(), 0))
            std::fprintf(stderr, "campaign: the pack \"%s\" cannot be opened\n", pack->name.c_str());
        ++count;
    }
    return count;
}

int CampaignState::ListCampaigns(std::vector<std::string>& names) const
{
    ExternalContent* external = CatalogExternal();
    int count = 0;
    for (const ExternalAssetPack* pack = AssetCatalog::NextExternalPack(external, nullptr); pack;
         pack = AssetCatalog::NextExternalPack(external, pack))
        if (IsCampaignPack(*pack)) {
            names.push_back(pack->name);
            ++count;
        }
    return count;
}

AssetCatalogItem* CampaignState::FindCampaignDef(uint32_t campaignNameCrc)
{
    uint32_t cursor = 0;
    while (AssetCatalogItem* item = AssetCatalog::NextItemOfType(&cursor, ASSET_TYPE_PLENK_CAMPAIGN)) {
        const PlenkCampaignDef* def = nullptr;
        AutoLockDefAsset lock(item->mNameCrc, ASSET_TYPE_PLENK_CAMPAIGN, &def, kAutoLockNone);
        // Only the first machine's name identifies a campaign. The lock covers just this
        // comparison; what is returned is the catalog item, not the locked definition.
        if (def && def->mCampaignStateMachines && def->mCampaignStateMachinesCount > 0 &&
            def->mCampaignStateMachines[0].mCampaignName &&
            NameCrc(def->mCampaignStateMachines[0].mCampaignName) == campaignNameCrc)
            return item;
    }
    return nullptr;
}

std::vector<std::string> CampaignState::PrecacheCampaignFiles() const
{
    std::vector<std::string> asked;
    std::vector<uint32_t> done;
    const auto cache = [&](const std::string& name) {
        const uint32_t crc = NameCrc(name.c_str());
        // Names are compared by CRC, so a presentation that is both a campaign entry and in the
        // shared list is requested once. A name without a pack is not recorded as done.
        if (std::find(done.begin(), done.end(), crc) != done.end() || !LevelPackExists(name))
            return;
        done.push_back(crc);
        CacheLevelPack(name, asked);
    };
    if (!m_machines.empty())
        for (const CampaignLevelEntry& entry : m_machines.front().entries) {
            if (entry.name.empty())
                break;
            // Levels are left to PrecacheUpcomingLevels, which requests them a few at a time as
            // the campaign moves on.
            if (entry.kind != kCampaignEntryLevel && entry.kind != 4 && entry.kind != kCampaignEntryDefaultLights)
                cache(entry.name);
        }
    for (const char* presentation : kSharedPresentations)
        cache(presentation);
    return asked;
}

std::vector<std::string> CampaignState::PrecacheUpcomingLevels(int start, int count) const
{
    std::vector<std::string> asked;
    if (m_machines.empty() || start < 0 || start > kMaxCampaignLevelStates)
        return asked;
    const std::vector<CampaignLevelEntry>& entries = m_machines.front().entries;
    const char* language = gpRegionManager ? RegionManager::LanguageName(gpRegionManager->GetLanguage()) : nullptr;
    int handled = 0;
    // Only levels whose pack exists use up the count. Starting at 1 with a count of 2, and with
    // levels at 2, 4 and 5 and a movie at 3, entries 2 and 4 are cached and the loop stops before
    // 5.
    for (size_t i = size_t(start); i < entries.size() && !entries[i].name.empty() && handled < count; ++i) {
        const CampaignLevelEntry& entry = entries[i];
        if (entry.kind != kCampaignEntryLevel || !LevelPackExists(entry.name))
            continue;
        // Without a region manager the language is null and is skipped, leaving the language-free
        // stream. The path buffer is cleared for each language, so a leftover path cannot pass the
        // test below.
        for (const char* streamLanguage : {language, "None"}) {
            char path[Tonvel::kBankPathBytes] = {};
            if (streamLanguage && TonvelBankManager_GetStreamFilePath(entry.name.c_str(), streamLanguage, path) == Tonvel::kOk &&
                path[0] != '\0' && JovFileExists(path)) {
                PlatformWrapperDX::Instance().CacheFileAsync(path);
                asked.emplace_back(path);
            }
        }
        CacheLevelPack(entry.name, asked);
        ++handled;
    }
    return asked;
}

bool CampaignState::RestartCampaign(bool toFront)
{
    if (m_current < 0)
        return false;
    // Selecting null goes back to the default campaign even if a content pack was active, and
    // withdraws that pack. The queue is emptied before the start below, which would otherwise lose
    // the movies it has just queued.
    SelectCampaign(nullptr);
    Engine().DropQueuedMovies();
    return StartCampaignLevel(toFront ? 0 : 1, true, true, true);
}

void CampaignState::OnReturnToMainMenu(const char* profile)
{
    m_profile = profile ? profile : "";
    // The flag has to be set before the restart and outlives it. With a profile, the restart goes
    // from entry 1 to entry 0, which does not clear it; the following start from 0 to 1 then skips
    // the boot movies and clears it.
    bootMoviesPlayed = true;
    m_returnedToMenu = true;
    RestartCampaign(profile != nullptr);
}

void CampaignState::AutoSaveTick()
{
    if (autoSaveCountdown <= 0)
        return;
    // Loading, stopped time and cinematics hold the countdown without resetting it. Set to 2, it
    // falls to 1 on the first frame that qualifies and raises the save on the second.
    if (Engine().LoadCountdown() > 0 || gEngineTimeMode != kTimeRunning || MorvekLua::IsCinematicPlaying())
        return;
    if (--autoSaveCountdown != 0)
        return;
    // The user interface's trigger counts the save itself.
    if (const QuorvaneServices& services = GetQuorvaneServices(); services.triggerAutoSave)
        services.triggerAutoSave();
    else
        ++autoSavesRaised;
}

void CampaignState::NotifyGameReset(const std::vector<RenID>& entities, RenID sender, bool resetSpawners)
{
    for (const RenID ren : entities) {
        // Each entity gets its message before its spawner is touched. An entity without a spawner
        // component gets just the message, though with resetSpawners the pool step below still
        // runs for it.
        SendToEach(MsgNotifyOnGameReset(), {ren}, sender);
        if (!resetSpawners)
            continue;
        if (AISpawnerComp* spawner = GetAISpawnerComp(ren)) {
            AISpawnerComp::RecycleAllAIs();
            spawner->Reset();
        }
        if (gpSpawnerManager)
            gpSpawnerManager->MakePooledReusable();
    }
}

void CampaignState::NotifyKnockDown(const std::vector<RenID>& entities, RenID sender, uint32_t sectorCrc)
{
    for (const RenID ren : entities) {
        SendToEach(MsgNotifyOnGameKnockDown(), {ren}, sender);
        if (AISpawnerComp* spawner = GetAISpawnerComp(ren)) {
            AISpawnerComp::RecycleAllAIs();
            spawner->Exhaust();
        }
    }
    // The scripts restart once, after the whole list has been notified, and do so even when the
    // list is empty.
    if (gpMcGuffinSystem)
        gpMcGuffinSystem->RestartFromKnockdown(sectorCrc);
}

// The game manager hands out the one campaign state of the process.
CampaignState* GameManager::GetCampaignState()
{
    // Built on the first call and kept until the process ends, so callers share this object and
    // must not delete it.
    static CampaignState campaign;
    return &campaign;
}

} // namespace Morvek
