// The duel shots over the boss cameras. While the player is in a glaive
// lock or a vazid lock during a boss fight, a fixed side shot of the two
// duellists replaces the boss view: the camera blends into it over 1.5 s,
// holds it while the lock lasts and blends back to the boss view after it.
// Morvek::DuelCameraSelector picks the shot, runs the states and owns the
// blend, whose cut checks can drop a blend that would pass through the level.
#pragma once

#include "game/camera/CameraTransition.h"
#include "game/camera/GrappleCamMode.h"

namespace Morvek {

class GameCamera;
class PlayerDravn;

// A shot laid over a boss camera.
class BossBehavior {
public:
    virtual ~BossBehavior() = default;
    // Takes the duellists and computes the shot; true when it may be shown.
    virtual bool Begin(PlayerDravn* player) = 0;
    virtual void Update(VintraMath::Vec4& eye, VintraMath::Vec4& target, float& fov, float dt) = 0;
    virtual void GetView(VintraMath::Vec4& eye, VintraMath::Vec4& target, float& fov) const = 0;
    virtual void End() = 0;
    virtual void DebugDraw() = 0;
};

// The glaive-lock duel shot: two metres to the camera's side of the duel
// axis, half a metre above the duellists' middle, moved in by up to 2 m or
// back until both fit the view.
class GlaiveLockBehavior : public GlaiveLockCamMode, public BossBehavior {
public:
    GlaiveLockBehavior() { framingRadius = 0.6f; }
    using GrappleCamMode::Update;

    bool Begin(PlayerDravn* player) override;
    void Update(VintraMath::Vec4&, VintraMath::Vec4&, float&, float) override {}
    void GetView(VintraMath::Vec4& eye, VintraMath::Vec4& target, float& fov) const override;
    void End() override {}
    void DebugDraw() override {}

    // Places the shot of A and B; true when the lines from their middle and
    // from each of them to the eye are clear.
    bool PlaceDuelCamera(RenID a, RenID b);

    VintraMath::Vec4 viewEye{0, 0, 0, 1};
    VintraMath::Vec4 viewTarget{0, 0, 1, 1};
    float viewFov = 0.0f;
    RenID firstDuellist = kNoRen, secondDuellist = kNoRen;
    // The camera of view 0 the shot starts from, given by the selector
    // (the engine's active game camera when it has one).
    const GameCamera* view0 = nullptr;

protected:
    bool BeginWith(PlayerDravn* player, RenID opponent);
};

// The vazid-lock duel shot: the opponent of the player's vazid-lock contest.
class VurorLockBehavior : public GlaiveLockBehavior {
public:
    bool Begin(PlayerDravn* player) override;
};

class DuelCameraSelector {
public:
    enum State : int { kActive = 0, kWaiting = 1, kReturning = 2, kIdle = 3 };
    static constexpr float kBlendTime = 1.5f;

    explicit DuelCameraSelector(const GameCamera* owner = nullptr) : mOwner(owner) { mTransition.Reset(); }

    // A boss mode was asked for: wait for the next lock.
    void Arm();
    void SetEnabled(bool on) { mbEnabled = on; }
    // Once a frame, before the boss mode's view: whether the player's
    // move-set state is in the glaive-lock and in the vazid-lock list.
    void ControllerPass(PlayerDravn* player, bool inGlaiveLock, bool inVurorLock);
    // After the boss mode's view: starts the blends between it and the shot.
    void BlendPass(const VintraMath::Vec4& eye, const VintraMath::Vec4& target, float value, float dt);
    // Replaces the boss view by the shot or by the running blend.
    void ViewPass(VintraMath::Vec4& eye, VintraMath::Vec4& target, float& value);
    void StartDuelTransition(const VintraMath::Vec4& fromEye, const VintraMath::Vec4& fromTarget, float fromValue,
                             const VintraMath::Vec4& toEye, const VintraMath::Vec4& toTarget);

    int GetState() const { return mState; }
    bool IsEnabled() const { return mbEnabled; }
    const BossBehavior* Current() const { return mCurrent; }
    const CameraTransition& Transition() const { return mTransition; }

    bool vurorLockSwitch = true;   // "Boss Cam Vazid Lock Behavior": the vazid-lock shot wins over the glaive one
    GlaiveLockBehavior glaiveLock;
    VurorLockBehavior vurorLock;

private:
    const GameCamera* mOwner;
    CameraTransition mTransition;
    PositionInterpolator mPosition;
    OrbitInterpolator mOrbit;
    ScalarInterpolator mValue;
    BossBehavior* mCurrent = nullptr;
    int mState = kIdle;
    bool mbEnabled = false;
};

} // namespace Morvek
