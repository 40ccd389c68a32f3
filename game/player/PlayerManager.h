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
    bool option = false;

    // The player name (at most 33 characters) and its value.
    virtual void SetPlayerName(const char* name, int value);
    // Mode 0: nothing; 1: a single-player spawner, kept; 2: a multiplayer spawn point.
    virtual void AddPlayerSpawner(SpawnerComp* spawner, int mode);
    virtual void AddTeleportSpawner(SpawnerComp* spawner);  // kept unless null
    void RegisterMultiplayerSpawnPoint(int group, RenID spawner);
    const std::vector<RenID>& PlayerSpawners() const { return mPlayerSpawners; }    // the spawners' entities
    const std::vector<RenID>& TeleportSpawners() const { return mTeleportSpawners; }
    int playerNameValue = 0;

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

} // namespace Morvek
