// The shake functions of "camera" and "vfx" act once for each player (0 to
// 3) that has a player component, on the current game camera: with two
// players the camera shakes twice.
#pragma once

#include "game/camera/GameCamera.h"
#include "game/player/PlayerManager.h"

namespace Morvek {

constexpr int kMaxScriptPlayers = 4; // the controllers a script reaches

template <class Fn>
void ForEachPlayerCamera(Fn&& fn)
{
    for (int i = 0; i < kMaxScriptPlayers && gpPlayerManager; ++i) {
        const RenID player = gpPlayerManager->GetPlayerRen(i);
        if (player == 0 || !gpPlayerManager->GetPlayerComp(player))
            continue;
        if (GameCamera* camera = GetActiveGameCamera())
            fn(*camera);
    }
}

} // namespace Morvek
