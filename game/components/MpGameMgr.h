// The multiplayer game: the match options, the game modes, the players'
// actors and the rules, which live in Lua as the table Mp.GameType (a game
// mode's script fills it). The manager forwards the match's events to it
// and owns the encounter manager.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"

#include <cstdint>
#include <string>
#include <vector>

struct AssetCatalogItem;

namespace Morvek {

struct MpGameModeDef;
struct MpOptionsDef;

class MpGameMgr {
public:
    static constexpr int kPlayers = 4;
    static constexpr int kOptionCount = 6;
    static constexpr int kMatchActors = 16;
    static constexpr const char* kDefaultActorName = "multiPlayerPlayer";

    MpGameMgr();
    virtual ~MpGameMgr();   // releases the options and the game modes
    MpGameMgr(const MpGameMgr&) = delete;
    MpGameMgr& operator=(const MpGameMgr&) = delete;

    // Holds "options.mpoptions.xml" and copies its four player actor names;
    // the encounter manager takes its energy rules from it.
    void LoadMpOptions();
    const MpOptionsDef* Options() const { return mOptions; }
    void LoadGameModes();   // holds every game mode once; options unset, no current mode
    static void PreloadGameModes();                // every game mode and its script
    void PreloadPlayerCharacters();                // the four players' actors
    // The mode (an asset name) and its script preloaded, and one cached
    // actor of each asset it requires spawned.
    void PreCacheGameMode(const char* name);
    // After a world load: the match actors spawned (those with a player
    // component take the next controllers), the move sets' camera set-up
    // preloaded and every game mode's required actors cached.
    void SpawnMatchActors();
    // The world-load step of a multiplayer game: the match actors, the
    // encounter deck cached, then the match started.
    void PostLoadWorld();
    // After a world load: the mode ("melee" when none is chosen) and its
    // script, the chosen options, the rules' BeginMatch, the cards dealt,
    // then each player's progression record takes the rank profile its
    // entity names, else the catalog's first.
    void StartMatch();
    void EndMatch();        // the encounters reset and Mp.GameType = nil
    const char* GetPlayerActorName(int player) const;   // null for an empty name or a player outside 0 to 3

    // Calls into Mp and Mp.GameType; nothing when the function is missing.
    void RegisterSpawnPoint(int group, const VintraMath::Mat44& transform);   // Mp.RegisterSpawnPoint(group, matrix)
    void SetOption(int option, int value);                                   // Mp.GameType.SetOption(option + 1, value + 1)
    void BeginMatch(int playerCount);
    void Update(float dt);
    void NotifyDeadPlayer(RenID ren, int value);                             // NotifyDeath(ren, value, ren)
    bool GetStatusString(std::string& out);                                  // true when it answers a string
    bool GetScoreString(int player, std::string& out);

    int optionValues[kOptionCount] = {-1, -1, -1, -1, -1, -1};   // -1 unset
    uint32_t currentMode = 0;                                     // catalog key; 0 for none
    std::string matchActorNames[kMatchActors];                    // actors spawned for a match; empty for none

    struct HeldMode {
        uint32_t key = 0;
        const MpGameModeDef* def = nullptr;
        AssetCatalogItem* item = nullptr;
    };
    const std::vector<HeldMode>& GameModes() const { return mModes; }

private:
    void ReleaseModes();
    void ApplyRankProfiles();

    std::string mActorNames[kPlayers];
    const MpOptionsDef* mOptions = nullptr;
    AssetCatalogItem* mOptionsItem = nullptr;
    std::vector<HeldMode> mModes;
    std::vector<AssetCatalogItem*> mRankings;   // the catalog's rank profiles, each once
};

extern MpGameMgr* gpMpGameMgr; // null until the game's early systems create it

// Multiplayer play: the player manager's multiplayer switch is on or more
// than one player is asked for. False without a player manager.
bool IsMultiplayerPlay();

void CreateMpGameMgr();    // the game manager and the encounter manager
void DestroyMpGameMgr();   // both

} // namespace Morvek
