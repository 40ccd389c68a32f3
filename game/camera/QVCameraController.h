// The camera controller: moves the active game camera between its modes.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

class PlayerDravn;

// A payoff shot asked for on a hit: its target, its kind and the player that asked.
struct PayoffCameraRequest {
    RenID target = 0;
    int32_t kind = 0;
    PlayerDravn* player = nullptr;
};

class QVCameraController {
public:
    QVCameraController();
    virtual ~QVCameraController();

    virtual void Update(float dt);
    // The move-set camera map the player's camera set-up names (an asset-name CRC).
    virtual void ApplyCameraParameters(uint32_t assetNameCrc) { moveSetCameraMap = assetNameCrc; }
    // The strafe camera: the follow Ren kept in view with the target.
    virtual void RequestStrafeCamera(RenID follow, RenID target, bool force)
    {
        strafeFollowRen = follow, strafeTargetRen = target, strafeForced = force;
    }

    // Script control ends: the camera goes back to the first player's own
    // mode (a cut when instant), as the player's action type asks.
    virtual void EndScriptControl(bool instant);
    // The player started an ability on a target: the event camera may arm
    // itself on the target. The event camera is not built yet: nothing happens.
    virtual void EventCameraOnAbility(const AbilityAssetKey& ability, RenID target, PlayerDravn* player)
    {
        (void)ability, (void)target, (void)player;
    }
    // An automatic payoff shot the player asks for. The payoff cameras are
    // not built yet: the request is only counted.
    virtual void RegisterAutoPayoffRequest(const PayoffCameraRequest& request) { (void)request, ++autoPayoffRequests; }
    bool skipAutomaticPayoffPreconditions = false;   // payoff shots are asked for without the automatic checks
    int autoPayoffRequests = 0;
    // Resets the player's camera when the camera is not in the player's own
    // mode for the action type (1 strafing at a target, 0 moving freely, 5
    // without a player controller).
    void ReturnToPlayerCamera(bool instant, PlayerDravn* player, int32_t actionType);

    uint32_t moveSetCameraMap = 0;
    RenID strafeFollowRen = 0, strafeTargetRen = 0;
    bool strafeForced = false;
};

} // namespace Morvek
