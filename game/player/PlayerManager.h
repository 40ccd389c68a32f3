// The local players: their components, per-frame steps, names and counts.
#pragma once

#include "engine/entity/SortedCompPtrList.h"
#include "game/player/PlayerComp.h"

#include <cstdint>
#include <vector>

namespace Morvek {

class SpawnerComp;

class PlayerManager {
public:
    PlayerManager();
    virtual ~PlayerManager();

    virtual void ThinkAll();
    virtual void MoveAll();
    virtual void MoveAll2(); // before the social system's move
    virtual void MoveAll3(); // after it
    virtual void ReactAll();
    virtual void InitPostWorldLoad();
    virtual void EndFrame(); // end-of-frame work
    virtual void DrawOverlays(bool allPlayers) { (void)allPlayers; }  // each player's immediate drawing over the frame

    // The entity's player component, made with that player index when it has
    // none (null for no entity); an existing one keeps its index.
    PlayerComp* GetOrCreateComp(RenID ren, int playerIndex);
    PlayerComp* GetPlayerComp(RenID ren) const;   // null when the entity has none
    RenID GetPlayerRen(int index) const;           // the entity of that local player, 0 for none
    void DestroyComp(RenID ren);
    void DestroyAllComps();

    // Switches the engine copies in at creation.
    int playerCount = 1;
    bool blocking = false;   // while set, hits do not hold time
    char playerName[33] = {};
    bool option = false;     // no automatic spawn of the player

    // The player name (at most 33 characters) and its value.
    virtual void SetPlayerName(const char* name, int value);
    // Mode 0: nothing; 1: a single-player spawner, kept; 2: a multiplayer spawn point.
    virtual void AddPlayerSpawner(SpawnerComp* spawner, int mode);
    virtual void AddTeleportSpawner(SpawnerComp* spawner);  // kept unless null
    void RegisterMultiplayerSpawnPoint(int group, RenID spawner);
    const std::vector<RenID>& PlayerSpawners() const { return mPlayerSpawners; }    // the spawners' entities
    const std::vector<RenID>& TeleportSpawners() const { return mTeleportSpawners; }
    int playerNameValue = 0;

    // The world's post-load steps, in this order: spawn the player at its
    // start, sort the teleport points by name, then InitPostWorldLoad.
    // No spawn with option (no auto-spawn) set, multiplayer, more than one player, or in the
    // level-pack build unless a start named its own actor. Without a start
    // the input map "noplayers" goes on controller 0 (and, when players
    // exist, the player count becomes 0). The player's entity when one was
    // made, else 0.
    virtual RenID SpawnPlayer(bool packBuildMode);
    void SortTeleportSpawners();                       // by the names of their markers, ignoring case
    RenID FindPlayerStart() const;                     // the first single-player start, else the first teleport point; 0 for none

    // What spawning needs of the engine, which binds it.
    struct SpawnHooks {
        RenID (*spawnActor)(uint32_t actorKey, RenID start) = nullptr;   // the entity "Player" at the start; 0 when none
        void (*pushInputMap)(const char* map, int controller) = nullptr;
        void (*evaluateVolumes)(RenID ren) = nullptr;                    // the trigger volumes, at once, for a new entity
    };
    SpawnHooks spawnHooks;
    bool multiplayer = false;

    // The entity's player component (actor load): created as the next local
    // player (the first player actor is player 0), then bound to its siblings.
    virtual void CreatePlayerComp(RenID ren);
    virtual void InitPlayerComp(RenID) {}

private:
    SortedCompPtrList<PlayerComp> mComps;
    std::vector<RenID> mPlayerSpawners;
    std::vector<RenID> mTeleportSpawners;
};

extern PlayerManager* gpPlayerManager; // the process-wide manager; null until the engine creates it

bool RenIsLocalPlayer(RenID ren);  // the entity is a local player's character (it has a player index)

} // namespace Morvek
