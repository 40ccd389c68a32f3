// The local players: their components, per-frame steps, names and counts.
#pragma once

#include "engine/entity/SortedCompPtrList.h"
#include "game/player/PlayerComp.h"

#include <cstdint>

namespace Morvek {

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

    // The entity's player component (actor load): created as the next local
    // player (the first player actor is player 0), then bound to its siblings.
    virtual void CreatePlayerComp(RenID ren);
    virtual void InitPlayerComp(RenID) {}

private:
    SortedCompPtrList<PlayerComp> mComps;
};

extern PlayerManager* gpPlayerManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
