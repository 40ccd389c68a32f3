// The payoff shots' record: a short cinematic shot of an enemy the player
// has just launched, started by a key press soon after a qualifying ability
// hit or by an automatic request of the player's controller. While a payoff
// runs the player sleeps, keeps its health and plays with the "payoffcam"
// input map; the shot ends when cancelled, when the target rests or loses
// the ground, or when the camera's mode is done with it.
#pragma once

#include "game/camera/GameTimer.h"

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"
#include "physics/CollisionSystem.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

class PlayerDravn;
class QVGameCamera;

// A payoff shot asked for on a hit: its target, its kind and the player that asked.
struct PayoffCameraRequest {
    RenID target = 0;
    int32_t kind = 1;
    PlayerDravn* player = nullptr;
};

// Whether the payoff target still has ground beneath it and a navigation
// node near it, tested by a deferred ray each frame.
struct DesirableLocationTest {
    static constexpr float kNodeDistance = 20.0f;

    void Reset(RenID ren, float now);
    void Update(float now);

    float rayLength = 30.0f;
    float retestInterval = 0.2f;
    CollisionSystem::QueryHandle pending;   // invalid: none
    RenID tested = 0;
    GameTimer retestTimer;
    bool desirable = true;
};

struct EventCameraState {
    enum PayoffKind : int32_t { kNone = 0, kStandard = 1, kCloseUp = 2, kOverTheShoulder = 3 };
    enum State : int32_t { kActive = 0, kIdle = 1, kStarting = 2 };
    static constexpr float kStartDelay = 0.25f;
    static constexpr float kCancelGate = 0.5f;
    static constexpr float kRestDistanceSq = 0.04f;

    void Init();   // back to the values after construction
    void SetParameters(float cancelTime, float cancelTimeAfterRest, float coolDown, float abilityWindowLength,
                       float keyPressWindowLength, float rayLength);

    bool IsActive() const { return state == kActive; }
    int32_t GetActiveKind() const { return activeKind; }
    RenID GetActiveTarget() const { return activeTarget; }
    static const char* KindName(int32_t kind);

    void RegisterAutoRequest(const PayoffCameraRequest& request);
    void OnAbilityExecuted(const AbilityAssetKey& ability, RenID target, PlayerDravn* player);
    void Update(PlayerDravn* player, QVGameCamera* camera);
    void EndPayoff(PlayerDravn* player);
    void StopPayoffMode(QVGameCamera* camera);
    bool IsPayoffModeFinished(const QVGameCamera* camera) const;
    bool ShouldPayoffModeEnd(const QVGameCamera* camera) const;
    bool CanStartPayoffMode(const QVGameCamera* camera) const;

    float abilityWindowLength = 6.0f;
    bool automaticPayoffsEnabled = true;
    float keyPressWindowLength = 10.0f;
    DesirableLocationTest locationTest;
    bool debugText = false;
    bool skipAutomaticPreconditions = false;
    int32_t lastPressedKind = kNone;
    int32_t activeKind = kNone;
    int32_t state = kIdle;
    bool healthLockWasSet = false;
    GameTimer keyPressWindow;
    GameTimer abilityWindow;
    GameTimer cancelGate;
    GameTimer startDelay;
    RenID activeTarget = 0;
    RenID abilityTarget = 0;
    RenID automaticTarget = 0;
    float cancelTime = 10.0f;
    float cancelTimeAfterRest = 2.0f;
    float coolDown = 5.0f;
    VintraMath::Vec4 trackedPosition{0, 0, 0, 1};
    GameTimer restTimer;
    bool automaticRequestPending = false;
    int32_t automaticKind = kNone;
    GameTimer coolDownTimer;
    bool startedByKeyPress = false;
    char debugLines[4][256] = {};

private:
    void StartPayoff(PlayerDravn* player, float now);
};

// The powers' payoff request (a thrown enemy may earn a shot) reaches the
// player's automatic payoff check.
void BindPayoffCameraServices();

} // namespace Morvek
