// The campaign: ordered lists of level entries (state machines: front end,
// levels, movies, wrap-up screens), the current one and its current entry.
// It turns requests to start an entry, go to a level, finish a level or
// restart into level loads and queued movies, picks the front end by
// language, and counts down to an auto-save once per frame.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>
#include <string>
#include <vector>

struct AssetCatalogItem;

namespace Morvek {

constexpr int kMaxCampaignEntries = 200;     // of which at most 199 are levels; an unnamed entry ends the list
constexpr int kMaxCampaignLevelStates = 199;

// Entry kinds the engine reads.
constexpr int kCampaignEntryLevel = 1;
constexpr int kCampaignEntryWrapUp = 3;
constexpr int kCampaignEntryDefaultLights = 5;

struct CampaignLevelEntry {
    int kind = 0;
    int flags = 0;                // bit 0: visited
    std::string name;             // the level (a world or an ".xni" presentation); empty ends the list
    std::string groupName;
    std::string gotoState;        // the entry that follows this one, when set
    std::string scriptCommand;
    std::string introMovie;
    std::string outroMovie;
    int userPresenceId = 0;

    CampaignLevelEntry() = default;
    CampaignLevelEntry(const char* levelName) : name(levelName ? levelName : "") {}
    CampaignLevelEntry(int kind_, const char* levelName) : kind(kind_), name(levelName ? levelName : "") {}
};

class CampaignState {
public:
    struct StateMachine {
        std::string name;
        std::vector<CampaignLevelEntry> entries;   // entry 0 the boot entry, entry 1 the front end
    };

    // Adds a state machine as a loaded campaign holds it; false (nothing
    // added) for more than 199 level states.
    bool AddStateMachine(StateMachine machine);
    void Clear();
    int GetStateMachineCount() const { return int(m_machines.size()); }
    const char* GetStateMachineName(int index) const;   // null outside the list

    // The machine named `name` (case-insensitive) at entry 0, else the first
    // machine with an entry of that name at that entry; when that entry has
    // no level pack, the machine's entry named `name`, else entry 1 (the
    // front end) when there is one. Makes it current and returns the current
    // entry's name; null when nothing matches.
    const char* SelectStateMachineForLevel(const char* name);
    int GetCurrentIndex() const { return m_currentIndex; }
    bool IsInFrontEnd() const { return m_currentIndex < 2; }
    const CampaignLevelEntry* Entry(int index) const;   // null past the list or without a state machine
    int GetEntryKind(int index) const;                  // 0 without a state machine or past the list
    const char* GetEntryName(int index) const;          // "" past the list or without a state machine
    const char* GetCurrentEntryName() const;
    const char* GetEntryGroupName(int index) const;     // null without a state machine
    const char* GetCurrentEntryGroupName() const;
    int GetEntryUserPresenceId(int index) const;        // -1 without a state machine or past the list
    int GetCurrentEntryUserPresenceId() const;          // 0 without a state machine
    bool IsEntryVisited(int index) const;
    bool HasNoCampaignPack() const { return m_packName.empty(); }
    void SetCustomOutro(const char* movie);             // the current entry's outro; names of 128+ characters are ignored

    // Level flow.
    bool StartCampaignLevel(int index, bool playIntro, bool playOutro, bool wrapUp);
    bool StartLevelByNameCrc(uint32_t nameCrc, bool playIntro, bool playOutro, bool wrapUp);
    bool GoToLevel(const char* name, bool playIntro, bool playOutro, bool wrapUp);  // else a plain level load; false
    void AdvanceToNextLevel(bool wrapUp);
    bool RestartCampaign(bool toFront);
    void OnReturnToMainMenu(const char* profile);
    const char* SelectCampaign(const char* packName);   // null: the built-in campaign; entry 1's name
    // Loads the campaign definition of that asset key in place of the
    // current one; false (no state machine) when it is missing, has none or
    // has a state machine of more than 199 level states.
    bool LoadCampaign(uint32_t campaignKey);
    void SetDefaultCampaign(uint32_t campaignKey) { m_defaultCampaign = campaignKey; }  // the game's preferences name it
    uint32_t GetCampaign() const { return m_campaign; }
    const std::string& GetCampaignPackName() const { return m_packName; }

    // Campaign packs: the external content packs of the type "campaign"
    // whose content is present. CountCampaigns opens each of them (so that
    // their definitions join the catalog); ListCampaigns only names them.
    int CountCampaigns();
    int ListCampaigns(std::vector<std::string>& names) const;
    // The catalogued campaign definition whose first state machine's name
    // has this name CRC (a save slot's campaign key); null when none has.
    static AssetCatalogItem* FindCampaignDef(uint32_t campaignNameCrc);

    // Warming the platform's file cache. Each returns the files it asked to
    // be cached, in order. The campaign's screens and presentations (every
    // entry of the first state machine that is no level, once a name, and
    // the shared menu presentations), where their level packs exist:
    std::vector<std::string> PrecacheCampaignFiles() const;
    // The next `count` levels of the first state machine from `start` on:
    // each one's sound stream files (the player's language and the
    // language-free one) where they exist, then its level pack.
    std::vector<std::string> PrecacheUpcomingLevels(int start, int count) const;

    // Notices to entities.
    // With resetSpawners, an AI spawner among them recycles every AI of the
    // world and starts over, and every pooled AI may be reused at once.
    static void NotifyGameReset(const std::vector<RenID>& entities, RenID sender, bool resetSpawners = false);
    // An AI spawner among them recycles every AI of the world and spawns no more;
    // then the visual scripts that mark a restart for the knocked-down sector
    // (named by its name CRC) restart there.
    static void NotifyKnockDown(const std::vector<RenID>& entities, RenID sender, uint32_t sectorCrc = 0);

    void MarkStarted() { m_started = true; }
    bool IsStarted() const { return m_started; }
    void AutoSaveTick();                    // once per frame
    int autoSaveCountdown = 0;
    int autoSavesRaised = 0;                // the UI's auto-save trigger, counted
    bool bootMoviesPlayed = false;          // set by the return-to-menu path: no boot movies from entry 0

private:
    int ListLength() const;                             // entries before the first unnamed one

    std::vector<StateMachine> m_machines;
    int m_current = -1;
    int m_currentIndex = 0;
    bool m_started = false;
    bool m_returnedToMenu = false;
    std::string m_profile;
    std::string m_packName;
    uint32_t m_campaign = 0;         // the loaded campaign's asset key, 0 none
    uint32_t m_defaultCampaign = 0;
};

// The language-specific front end for "qv_frontend.xni".
const char* CampaignFrontEndForLanguage(const char* language);
// A movie name with its language tokens expanded by the region manager; the
// name unchanged when there is none.
std::string LocaliseMovieName(const char* name);

} // namespace Morvek
