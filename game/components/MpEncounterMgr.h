// Multiplayer encounters: each player holds a hand of encounter cards dealt
// from the deck; cards cost energy, which players accumulate over time and
// from damage, and a card played runs its encounter script through the Lua
// table Mp.Encounter (spawning enemies near the player, say). The manager
// also keeps the encounter spawn points that the level's markers place,
// one list per spawn type.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

struct AssetCatalogItem;

namespace Morvek {

struct MpEncounterDef;
struct MpOptionsDef;

class MpEncounterMgr {
public:
    static constexpr int kPlayers = 4;
    static constexpr int kHandSize = 4;
    static constexpr int kDeckSize = 10;
    static constexpr int kEncounterTypes = 4;   // spawn types "Medium", "Area", "Large", "Misc"

    struct Card {
        const MpEncounterDef* def = nullptr;   // held locked while in the hand
        AssetCatalogItem* item = nullptr;
        bool triggered = false;
        bool canTrigger = false;
    };
    struct PlayerState {
        Card hand[kHandSize];
        float energyProgress = 0.0f;
        int energyPoints = 0;
        const uint32_t* deck = nullptr;        // the manager's deck once cards are dealt
        int nextDraw = 0;                      // index into drawOrder
        bool drawNewCards = false;
        int drawOrder[kDeckSize];              // deck indices, -1 for none
    };
    struct Spawn {
        VintraMath::Mat44 matrix;
        int32_t groupId = 0;
        bool enabled = true;
    };

    MpEncounterMgr();
    virtual ~MpEncounterMgr();
    MpEncounterMgr(const MpEncounterMgr&) = delete;
    MpEncounterMgr& operator=(const MpEncounterMgr&) = delete;

    // The energy rules of the options; nonsensical values are reported and
    // replaced (see the .cpp). Null leaves the rules as they are.
    void InitFromOptions(const MpOptionsDef* options);
    void Reset();        // energy tick stopped, Mp.Encounter emptied, hands and spawn points cleared
    void DealCards();    // the first deck asset's cards, an opening order per player, the tick started
    void Update();       // the energy tick and every held card's can-trigger flag (each frame)
    void AddEnergy(int player, float amount);
    void SetDeckDraw(int player, bool enabled);
    void DiscardCard(int player, int slot);   // the slot emptied and the next card drawn into it
    bool TryPlayCard(int player, int slot);   // true when the card was played
    // Appended to its type's list; types outside 0 to 3 are ignored.
    virtual void AddSpawnPoint(const VintraMath::Mat44& matrix, int32_t type, int32_t groupId, bool enabled);
    bool SetSpawnGroupEnabled(int32_t groupId, bool enabled);   // true when any point matched
    // The enabled points of the type in the group of the nearest enabled
    // point within the radius, nearest first, at most maximum, appended to
    // out; false (nothing added) when none or for a type above 3.
    bool FindSpawnPoints(std::vector<Spawn>& out, const VintraMath::Vec4& position, float radius, int maximum,
                         int32_t type) const;
    void PreCacheEncounter(uint32_t key);
    void PreCacheEncounterByName(const char* name);
    void PreCacheDeck();
    static void PreloadEncounterDecks();

    const std::vector<Spawn>& Spawns(int type) const { return mSpawns[type]; }
    const PlayerState& Player(int player) const { return mPlayers[player]; }
    const uint32_t* Deck() const { return mDeck; }
    int MaxEnergyPoints() const { return mMaxEnergyPoints; }
    int ProgressPerPoint() const { return mProgressPerPoint; }
    int StartEnergyPoints() const { return mStartEnergyPoints; }

    // An encounter's script name is used only when it is a Lua name
    // (letters, digits and underscores, not starting with a digit).
    static bool IsScriptName(const char* name);

private:
    void ClearPlayers();
    void DrawOpeningOrder(PlayerState& player);
    void LoadCard(PlayerState& player, int slot, uint32_t key, bool force);
    void DrawNextCard(PlayerState& player, int slot);
    bool CanTrigger(int player, Card& card);
    static void ReleaseCard(Card& card);
    static int MatchPlayers();   // the local players of the match, at most four

    int mMaxEnergyPoints = 4;
    int mProgressPerPoint = 100;
    int mStartEnergyPoints = 0;
    float mEnergyGivenTick = 0.0f;
    float mTickDelay = 0.0f;
    bool mDrawNewCards = false;
    PlayerState mPlayers[kPlayers];
    uint32_t mDeck[kDeckSize] = {};
    std::vector<Spawn> mSpawns[kEncounterTypes];
    float mNextTickTime = 0.0f;
    float mLastTickTime = 0.0f;
    float mTickFlag = 0.1f;   // ticking runs only while negative
};

extern MpEncounterMgr* gpMpEncounterMgr; // null outside a multiplayer game

} // namespace Morvek
