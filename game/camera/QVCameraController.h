// The camera controller: once a frame it picks the mode the first player's
// game camera runs from the player's situation (the name of the current
// macro state of the player's move set, its targets, grip and duel
// opponents), turns the mode switches of the boss, multiplayer and marketing
// cameras into requests, and hands the camera back to the player after
// scripts and cinematics. The state-name lists and the shots' tuning come
// from the move-set camera map (a ".qvcamera.xml" definition).
#pragma once

#include "game/camera/EventCameraState.h"

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

#include <cstdint>
#include <vector>

namespace Morvek {

class PlayerDravn;
class QVGameCamera;

// The move-set camera map's launch speeds below which no payoff starts.
extern float gPayOffCamStandardCloseMinFireVeloc;
extern float gPayOffCamOverTheShoulderMinFireVeloc;
// The multiplayer cameras' switches (debug entries).
extern bool gEnableMPSplineCam;
extern bool gEnableMPAxisCam;
extern bool gDebugRails;                  // shown in the menu; nothing reads it

class QVCameraController {
public:
    // The lists of macro-state names, in the order of the map's fields.
    enum MacroStateList : int {
        kGrappleList,
        kJumpList,
        kLandList,
        kVurorLightningList,
        kChargingVurorPushList,
        kChargedVurorPushReleaseList,
        kRepulseAttackReleaseList,
        kVurorGripList,
        kInVurorGrippedList,
        kVurorLightningCCList,
        kFinishingMoveList,
        kVurorLockList,
        kGlaiveLockList,
        kGlaiveLockFinishList,
        kMacroStateListCount,
    };

    explicit QVCameraController(int playerIndex = 0);
    virtual ~QVCameraController();

    // The per-frame choice of the mode (dt is not read).
    virtual void Update(float dt);
    // Reads the move-set camera map of that asset name once: its macro-state
    // lists and the shots' tuning. Later calls change nothing.
    virtual void ApplyCameraParameters(uint32_t assetNameCrc);
    // The strafe camera: the follow Ren kept in view with the target.
    virtual void RequestStrafeCamera(RenID follow, RenID target, bool force);

    // Script control ends: the camera goes back to the first player's own
    // mode (a cut when instant), as the player's action type asks.
    virtual void EndScriptControl(bool instant);
    // The player started an ability on a target: the event camera may arm
    // its key-press payoff on the target.
    virtual void EventCameraOnAbility(const AbilityAssetKey& ability, RenID target, PlayerDravn* player)
    {
        mEventCamera.OnAbilityExecuted(ability, target, player);
    }
    // An automatic payoff shot the player asks for; counted as it arrives.
    virtual void RegisterAutoPayoffRequest(const PayoffCameraRequest& request)
    {
        ++autoPayoffRequests;
        mEventCamera.RegisterAutoRequest(request);
    }
    int autoPayoffRequests = 0;
    // Resets the player's camera when the camera is not in the player's own
    // mode for the action type (1 strafing at a target, 0 moving freely, 5
    // without a player controller).
    void ReturnToPlayerCamera(bool instant, PlayerDravn* player, int32_t actionType);

    EventCameraState& GetEventCameraState() { return mEventCamera; }
    const EventCameraState& GetEventCameraState() const { return mEventCamera; }
    int GetPlayerIndex() const { return mPlayerIndex; }
    bool ParametersApplied() const { return mParametersApplied; }

    // Macro-state lists: name CRCs in the order given, a name given twice
    // stored twice. A null text adds nothing.
    void ClearMacroStateLists();
    static void ParseMacroStateList(std::vector<uint32_t>& list, const char* text);
    static bool IsInMacroStateList(const std::vector<uint32_t>& list, uint32_t nameCrc);
    const std::vector<uint32_t>& MacroStates(MacroStateList which) const { return mLists[which]; }

    uint32_t moveSetCameraMap = 0;   // the asset name of the map last handed in
    RenID strafeFollowRen = 0, strafeTargetRen = 0;
    bool strafeForced = false;

private:
    bool InList(MacroStateList which, uint32_t state) const { return IsInMacroStateList(mLists[which], state); }
    void Request(QVGameCamera& camera, int mode, int interpolation, float time, RenID target, RenID player);

    int mPlayerIndex = 0;
    std::vector<uint32_t> mLists[kMacroStateListCount];
    bool mParametersApplied = false;
    EventCameraState mEventCamera;
};

} // namespace Morvek
