#include "game/components/CampaignState.h"
#include "game/components/QuorvaneServices.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/base/EngineAccess.h"
#include "engine/base/GameManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "game/schemas/CampaignSchema.h"
#include "JovTech/System/UI/RegionManager.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "JovTech/System/ScriptEngine/modules/CinematicScriptModule.h"
#include "game/components/SpawnerManager.h"
#include "game/player/PlayerDravnPersistance.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/PlayerManager.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace Morvek {

namespace {

constexpr const char* kBootMovie = "FMV\\Tessary.wmv";
constexpr const char* kFrontEnd = "qv_frontend.xni";
constexpr size_t kMaxCustomOutro = 128;
constexpr size_t kPackNameSize = 128;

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

} // namespace

std::string LocaliseMovieName(const char* name)
{
    if (!name || !*name)
        return "";
    if (!gpRegionManager)
        return name;
    std::vector<char> expanded(2 * std::strlen(name) + 1);  // a token letter grows to two at most
    gpRegionManager->ExpandLanguageTokens(expanded.data(), expanded.size(), name, false);
    return expanded.data();
}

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
            CampaignLevelEntry entry(state.mType, state.mName);
            entry.groupName = state.mGroupName ? state.mGroupName : "";
            entry.gotoState = state.mGotoState ? state.mGotoState : "";
            entry.scriptCommand = state.mScriptCommandToRun ? state.mScriptCommandToRun : "";
            entry.introMovie = LocaliseMovieName(state.mIntroFMV);
            entry.outroMovie = LocaliseMovieName(state.mOutroFMV);
            entry.userPresenceId = state.mUserPresenceID;
            machine.entries.push_back(entry);
        }
        if (!AddStateMachine(std::move(machine))) {
            m_machines.clear();
            return false;
        }
    }
    m_campaign = campaignKey;
    return true;
}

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
    m_current = chosen;
    m_currentIndex = index;
    for (CampaignLevelEntry& entry : m_machines[size_t(chosen)].entries)
        entry.flags &= ~1;
    m_machines[size_t(chosen)].entries[size_t(index)].flags |= 1;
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
    if (m_currentIndex < ListLength())
        m_machines[size_t(m_current)].entries[size_t(m_currentIndex)].outroMovie = movie;
}

bool CampaignState::StartCampaignLevel(int index, bool playIntro, bool playOutro, bool wrapUp)
{
    if (m_current < 0 || index > kMaxCampaignLevelStates || index < 0)
        return false;
    if (GetEntryName(index)[0] == '\0')
        index = 0;
    if (!Entry(index))
        return false;   // an empty state machine has no entry 0 either

    const int current = m_currentIndex;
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
    LoadLevel(name, false);
    return false;
}

void CampaignState::AdvanceToNextLevel(bool wrapUp)
{
    if (m_current < 0)
        return;
    const CampaignLevelEntry* entry = Entry(m_currentIndex);
    if (entry && !entry->gotoState.empty()) {
        const std::string target = entry->gotoState;   // the start may change the entry
        GoToLevel(target.c_str(), true, true, wrapUp);
        return;
    }
    const int next = m_currentIndex + 1;
    StartCampaignLevel(GetEntryName(next)[0] ? next : 0, true, true, wrapUp);
}

const char* CampaignState::SelectCampaign(const char* packName)
{
    char name[kPackNameSize] = {};
    if (packName)
        std::snprintf(name, sizeof name, "%s", packName);
    if (strncasecmp(name, "TheOvertide", 11) == 0)
        name[0] = '\0';
    if (name[0] != '\0')
        return nullptr;   // external campaign packs are not read by this build
    if (m_defaultCampaign != 0)
        LoadCampaign(m_defaultCampaign);
    if (m_machines.empty())
        return nullptr;
    SelectStateMachineForLevel(m_machines.front().name.c_str());
    m_currentIndex = 1;
    m_packName.clear();
    return GetEntryName(1);
}

bool CampaignState::RestartCampaign(bool toFront)
{
    if (m_current < 0)
        return false;
    SelectCampaign(nullptr);
    Engine().DropQueuedMovies();
    return StartCampaignLevel(toFront ? 0 : 1, true, true, true);
}

void CampaignState::OnReturnToMainMenu(const char* profile)
{
    m_profile = profile ? profile : "";
    bootMoviesPlayed = true;
    m_returnedToMenu = true;
    RestartCampaign(profile != nullptr);
}

void CampaignState::AutoSaveTick()
{
    if (autoSaveCountdown <= 0)
        return;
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
    if (gpMcGuffinSystem)
        gpMcGuffinSystem->RestartFromKnockdown(sectorCrc);
}

// The game manager hands out the one campaign state of the process.
CampaignState* GameManager::GetCampaignState()
{
    static CampaignState campaign;
    return &campaign;
}

} // namespace Morvek
