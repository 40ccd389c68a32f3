// A local player's component: which player the entity is and the camera that
// follows it.
#pragma once

#include "engine/entity/Ren.h"

namespace Morvek {

class GameCamera;

class PlayerComp {
public:
    PlayerComp(RenID ren, int index) : renID(ren), playerIndex(index) {}

    int GetPlayerIndex() const { return playerIndex; }

    RenID renID = 0;
    int playerIndex = -1;          // 0 = the first local player, negative for none
    GameCamera* camera = nullptr;  // the player's camera; the camera system owns it
};

} // namespace Morvek
