// Morvek::QVGameCamera: this game's camera, made by the engine's camera
// system. It adds the modes 12 to 32 to the base's: powers, grips, duels,
// finishing moves, the lock-on strafe, payoff shots, bosses, multiplayer
// arenas, the bone and marketing cameras and the death watch. Each added
// mode keeps its state in a member; a request enters a mode through
// SetupCamera and UpdateMode places the camera by it every frame. Numbers
// outside 12 to 32 are the base's.
#pragma once

#include "game/camera/CameraInfluences.h"
#include "game/camera/CameraRailFollower.h"
#include "game/camera/DuelCameraSelector.h"
#include "game/camera/GameCamera.h"
#include "game/camera/GrappleCamMode.h"
#include "game/camera/StackCamera.h"

namespace Morvek {

class QVGameCamera : public GameCamera {
public:
    enum GameMode : int {
        kVurorLightning = 12,
        kChargingVurorPush = 13,
        kChargedVurorPushRelease = 14,
        kRepulseAttackRelease = 15,
        kVurorGrip = 16,
        kInVurorGripped = 17,
        kFinishingMove = 18,
        kVurorLock = 19,
        kGlaiveLock = 20,
        kStrafe = 21,
        kPayoff = 22,
        kPayoffCloseUp = 23,
        kPayoffOverShoulder = 24,
        kBossSpline = 25,
        kMpSpline = 26,
        kMpAxis = 27,
        kBossAxis = 28,
        kBone = 29,
        kMarketing = 30,
        kGrapple = 31,
        kDeathWatch = 32,
    };
    static bool IsGameMode(int mode) { return mode >= kVurorLightning && mode <= kDeathWatch; }
    static bool IsPayoffMode(int mode) { return mode == kPayoff || mode == kPayoffCloseUp || mode == kPayoffOverShoulder; }

    // Mode 25: the eye rides a camera rail, steered by where the action is
    // along a guide rail; the view widens and narrows to frame the player,
    // what it holds, the boss-considered AIs with what their behaviours
    // focus on and the influences, and dollies along the line of sight
    // only when the field-of-view limits cannot frame them.
    class BossSplineCamMode : public StackCamera {
    public:
        // Rails from the request (guide first, camera second), else the
        // default names; the eye on the camera rail at the player. Without
        // rails the eye stays where the camera's eye is.
        void Setup(const PosParams& request, RenID player, float fov, const VintraMath::Vec4& currentEye);
        void Update(VintraMath::Vec4& eye, VintraMath::Vec4& target, GameCameraSharedVariables& shared,
                    float dt) override;
        int GetModeId() const override { return kBossSpline; }
        StackCamera* Clone() const override { return new BossSplineCamMode(*this); }
        StackCamera& Copy(const StackCamera& other) override;

        VintraMath::Vec4 target{0, 0, 0, 1};
        VintraMath::Vec4 eye{0, 0, 0, 1};
        CameraRailFollower follower;   // both smoothing flags off
        float fov = 43.0f;
        RenID guideRail = kNoRen, cameraRail = kNoRen;   // as the request gave them
        float maxSpeed = 100.0f;                         // metres a second
        float dolly = 0.0f;                              // along the line of sight, forward positive
        float dollyForward = 0.0f, dollyBackward = 0.0f;   // the dolly's limits
        CameraFovLimits fovLimits;
        CameraInfluenceList influences;
        float lastEyeMove = 0.0f, lastTargetMove = 0.0f;
        int pointCount = 0;
        float pointCountTime = 0.0f;   // seconds the framed count has stayed
        // Given by the camera before each update: whom it frames, where the
        // AIs it frames are watched for fading, and whose render camera's
        // aspect and planes the dolly fits.
        RenID player = kNoRen;
        FadedRens* fades = nullptr;
        const GameCamera* view = nullptr;
    };
    // Mode 28: the eye keeps a fixed offset from a softly followed centre
    // of the action (the player, the boss-considered AIs near it and the
    // influences), and the field of view widens and narrows to fit them.
    class BossAxisCamMode : public StackCamera {
    public:
        // Offset from the request (stretched to length 10 when shorter than
        // its square root); centre and target on the player.
        void Setup(const PosParams& request, RenID player, float fov);
        void Update(VintraMath::Vec4& eye, VintraMath::Vec4& target, GameCameraSharedVariables& shared,
                    float dt) override;
        int GetModeId() const override { return kBossAxis; }
        StackCamera* Clone() const override { return new BossAxisCamMode(*this); }
        StackCamera& Copy(const StackCamera& other) override;
        // Brings the eye in along the line from the centre to in front of
        // the first wall between them (framed: Rens the rays pass).
        void KeepEyeInFront(VintraMath::Vec4& eye, const RenID* framed, int framedCount) const;
        static constexpr float kClearance = 0.4f;    // how far short of a wall the eye stays
        static constexpr float kNearest = 0.1f;      // never on the centre itself

        VintraMath::Vec4 centre{0, 0, 0, 1};
        VintraMath::Vec4 target{0, 0, 0, 1};
        VintraMath::Vec4 offset{20.0f, 20.0f, -20.0f, 0.0f};
        float fov = 43.0f;
        CameraFovLimits fovLimits;
        CameraInfluenceList influences;
        // Given by the camera before each update: whom it frames and where
        // the AIs it frames are watched for fading.
        RenID player = kNoRen;
        FadedRens* fades = nullptr;
    };
    // The death watch: the eye stays where the death began and the view
    // follows the Ren that entered the death volume, eased, until it has
    // dropped more than about 70 degrees below the eye's horizon; then it
    // keeps looking at the last point it followed.
    class DeathWatchCamera : public StackCamera {
    public:
        DeathWatchCamera() { Watch(VintraMath::Vec4(0, 0, 0, 1), kNoRen); }
        // A Ren that is not live and in the world watches the origin.
        void Watch(const VintraMath::Vec4& eye, RenID ren);
        void Update(VintraMath::Vec4& eye, VintraMath::Vec4& target, GameCameraSharedVariables&, float) override;
        int GetModeId() const override { return kDeathWatch; }
        StackCamera* Clone() const override { return new DeathWatchCamera(*this); }
        StackCamera& Copy(const StackCamera& other) override;   // another mode's object changes nothing
        RenID Watched() const { return mWatched; }
        bool Stopped() const { return mbStopped; }
        const VintraMath::Vec4& LookAt() const { return mLookAt; }
        // Whether a Ren at p is so far below the eye that the watch stops.
        bool IsFarBelow(const VintraMath::Vec4& p) const;

    private:
        VintraMath::Vec4 mEye{0, 0, 0, 1};
        VintraMath::Vec4 mLookAt{0, 0, 0, 1};
        VintraMath::Vec4 mWatchedPosition{0, 0, 0, 1};
        RenID mWatched = kNoRen;
        bool mbStopped = false;
    };

    // Mode 26: the eye rides a camera rail, steered by the players' middle
    // along a guide rail (focus, parameter and eye all lag).
    struct MpSplineState {
        VintraMath::Vec4 centre{0, 0, 0, 1};
        CameraRailFollower follower;
        float fov = 43.0f;
    };
    // Mode 27: the eye keeps a fixed offset from the players' softly
    // followed middle.
    struct MpAxisState {
        VintraMath::Vec4 centre{0, 0, 0, 1};
        VintraMath::Vec4 target{0, 0, 0, 1};
        VintraMath::Vec4 offset{0, 10, -20, 0};
        float fov = 43.0f;
    };

    // Mode 21, the lock-on camera: past the player towards the target.
    struct StrafeState {
        float fStrafeOrbitDeg = 0.0f;    // kept for the tuning; the camera does not read it
        float fStrafeLerpTime = 0.2f;    // the blend into the mode
        VintraMath::Vec4 lookPoint{0, 0, 0, 0};
        VintraMath::Vec4 playerPoint{0, 0, 0, 0};
        VintraMath::Vec4 direction{0, 1, 0, 0};
        VintraMath::Vec4 drift{0, 0, 0, 0};
    };

    // Mode 12: the eye keeps its place around the player as the line from
    // the player to the target turns; the view rests between the two.
    struct LightningState {
        float followWeight = 0.8f, targetWeight = 0.2f;
    };
    // Mode 13: orbiting the player at the charging distance, with the ground.
    struct ChargingPushState {
        float time = 0.0f;   // zeroed by the set-up; nothing reads it yet
    };
    // Modes 14 and 15: the eye rides with the ground under the player until
    // the delay has run, then stands the distance back from the target
    // along the view it had, and stays at that offset.
    class ChargedVurorPushReleaseCamMode {
    public:
        virtual ~ChargedVurorPushReleaseCamMode() = default;
        void Setup(QVGameCamera& camera);
        // The near preset's distance and delay are the close ones.
        void Update(QVGameCamera& camera, VintraMath::Vec4& eye, VintraMath::Vec4& target, float dt, float distance,
                    float delay, float distanceClose, float delayClose);
        // The offset from the target point the released eye keeps.
        virtual VintraMath::Vec4 ComputeReleaseOffset(const VintraMath::Vec4& targetPoint,
                                                      const VintraMath::Vec4& offset,
                                                      const GameCameraSharedVariables& shared) const;

        VintraMath::Vec4 anchorEye{0, 0, 0, 1};
        VintraMath::Vec4 releaseOffset{0, 0, 0, 0};
        bool released = false;
        float elapsed = 0.0f;   // seconds of the delay gone by
    };
    // Mode 15 backs off along the level when a wall stands close behind the
    // view, and keeps the view's own offset when the level is no better.
    class RepulseAttackReleaseCamMode : public ChargedVurorPushReleaseCamMode {
    public:
        VintraMath::Vec4 ComputeReleaseOffset(const VintraMath::Vec4& targetPoint, const VintraMath::Vec4& offset,
                                              const GameCameraSharedVariables& shared) const override;
    };

    // Modes 16 and 24: behind the player, opposite the held thing (or the
    // payoff victim), following it softly.
    class VurorGripCamMode {
    public:
        virtual ~VurorGripCamMode() = default;
        void Setup(QVGameCamera& camera);
        void Update(QVGameCamera& camera, VintraMath::Vec4& eye, VintraMath::Vec4& target);
        // Decides when the camera lets a thrown thing go (and freezes).
        virtual void VurorGripTargetReleaseLogic(const VintraMath::Vec4& target, const VintraMath::Vec4& eye,
                                                 const VintraMath::Vec4& grip, float horizontalSq,
                                                 GameCameraSharedVariables& shared);

        float fVurorGripPosPitchDeg = 0.0f;
        float fVurorGripPosDistFromTarget = 3.0f;
        float fPosOrbitDegNear = 20.0f, fPosOrbitDegFar = 10.0f;
        float fPosNearDist = 3.0f, fPosFarDist = 30.0f;
        VintraMath::Vec4 anchor{0, 0, 0, 1};
        VintraMath::Vec4 eyePoint{0, 0, 0, 1};
        VintraMath::Vec4 releaseDirection{0, 0, 1, 0};
        VintraMath::Vec4 throwDirection{0, 0, 0, 0};
        VintraMath::Vec4 holdPoint{0, 0, 0, 1};
        bool letGo = false;
        float followAngularTolerance = 60.0f;   // degrees
        float abandonFollowingRadius = 1.5f;
        VintraMath::Vec4 frozenEye{0, 0, 0, 1}, frozenTarget{0, 0, 0, 1}, lastGripPoint{0, 0, 0, 1};
        bool frozen = false;
        bool releaseArmed = false;
        float smoothedDistance = -1.0f;
    };
    class PayoffOverShoulderCamMode : public VurorGripCamMode {
    public:
        void VurorGripTargetReleaseLogic(const VintraMath::Vec4&, const VintraMath::Vec4&, const VintraMath::Vec4&,
                                         float, GameCameraSharedVariables&) override
        {
        }
        bool stopping = false;
        GameTimer stopTimer;
    };

    // Mode 17: the player held by an enemy's grip.
    struct InGrippedState {
        float fInVurorGrippedLerpStep = 0.0f, fInVurorGrippedOrbit = 0.0f, fInVurorGrippedPitch = 0.0f,
              fInVurorGrippedDist = 0.0f;
        float fInVurorGrippedLinearSpeed = 0.0f, fInVurorGrippedQuadraticSpeed = 0.0f,
              fInVurorGrippedLinearSpeedY = 0.0f, fInVurorGrippedQuadraticSpeedY = 0.0f,
              fInVurorGrippedMaxPositionSpeed = 0.0f;
    };
    // Mode 18: the eye set once in the player's frame.
    struct FinishingMoveState {
        VintraMath::Vec4 eye{0, 0, 0, 1};
        float fFinishingMoveDeltaX = 0.0f, fFinishingMoveDeltaY = 0.0f, fFinishingMoveDeltaZ = 0.0f,
              fFinishingMoveDeltaYView = 0.0f;
    };
    // Mode 19: orbiting the player against the line to the opponent.
    struct VurorLockState {
        float fVurorLockLerpStep = 0.0f, fVurorLockOrbit = 0.0f, fVurorLockPitch = 0.0f, fVurorLockDist = 0.0f;
    };
    // Tuning of the power-release, charging and payoff shots, copied from the
    // move-set camera map.
    struct PowerShotTuning {
        float fChargingVurorPushDist = 0.0f, fChargingVurorPushMinSpeed = 0.0f,
              fChargingVurorPushSpeedMultiplier = 0.0f, fChargingVurorPushDuration = 0.0f;
        float fChargedVurorPushReleaseDist = 0.0f, fChargedVurorPushReleaseMinSpeed = 0.0f,
              fChargedVurorPushReleaseSpeedMultiplier = 0.0f, fChargedVurorPushReleaseDelay = 0.0f,
              fChargedVurorPushReleaseDistClose = 0.0f, fChargedVurorPushReleaseMinSpeedClose = 0.0f,
              fChargedVurorPushReleaseSpeedMultiplierClose = 0.0f, fChargedVurorPushReleaseDelayClose = 0.0f;
        float fRepulseAttackReleaseDist = 0.0f, fRepulseAttackReleaseMinSpeed = 0.0f,
              fRepulseAttackReleaseSpeedMultiplier = 0.0f, fRepulseAttackReleaseDelay = 0.0f,
              fRepulseAttackReleaseDistClose = 0.0f, fRepulseAttackReleaseMinSpeedClose = 0.0f,
              fRepulseAttackReleaseSpeedMultiplierClose = 0.0f, fRepulseAttackReleaseDelayClose = 0.0f;
    };
    // Modes 22 and 23: the shot that follows a launched victim, at the
    // request's distance.
    struct PayoffState {
        float fPayOffCancelTimeDefault = 0.0f, fPayOffCancelTimeAfterRest = 0.0f;
        float distance = 0.0f;   // of the shot being set up
        float fPayOffDistanceFromTarget = 0.0f, fPayOffCloseupDistanceFromTarget = 0.0f;
        VintraMath::Vec4 lookPoint{0, 0, 0, 1}, eyePoint{0, 0, 0, 1};
        bool stopping = false;
        GameTimer stopTimer;
    };
    static constexpr float kPayoffStopTime = 1.5f;
    // The slow-down to rest of a payoff shot: a first request starts it, a
    // second one changes nothing; finished once its time has run out.
    static void RequestPayoffStop(bool& stopping, GameTimer& timer);
    static bool IsPayoffStopFinished(bool stopping, const GameTimer& timer);
    // Whether a payoff may start on the victim: it flies faster than the
    // launch speed, flat, with 4 m free ahead of it.
    bool CanStartPayoffMode(RenID victim, float launchSpeed) const;
    static bool ShouldPayoffModeEnd(RenID victim);   // gone, or nearly at rest
    static constexpr float kRepulseReleaseCastRadius = 0.2f;

    // Mode 29: the eye on a bone of one Ren, looking at a bone of another.
    struct BoneCameraState {
        RenID targetRen = kNoRen, followRen = kNoRen;
        uint32_t followBone = 0, targetBone = 0;   // name CRCs
        VintraMath::Vec4 lastEye{0, 0, 0, 1}, lastTarget{0, 0, 0, 1};
    };
    // Mode 30: a free camera for filming, steered with the player's pad.
    struct MarketingCameraState {
        VintraMath::Vec4 position{0, 0, 0, 1};
        VintraMath::Vec4 direction{0, 0, 1, 0};   // unit
        int32_t controller = 0;
    };

    QVGameCamera();
    ~QVGameCamera() override;

    // The base's "Camera" menu, then "QV Camera" (registered once, bound to this camera).
    DebugMenu* AddDebugMenus() override;

    void AddInfluence(RenID ren, bool timed, float time) override;
    void RemoveInfluence(RenID ren) override;
    void RemoveAllInfluences() override;
    void SetMinFov(float degrees) override;
    void SetMaxFov(float degrees) override;
    void PushCamera() override;
    void PopCamera() override;
    void ApplyModeRequest(const CameraModeRequest& request) override;   // the scripts' modes, entered
    void SetupCamera(const PosParams& request) override;
    const char* GetModeName(int mode) const override;
    bool ShouldInheritView() const override;
    bool ShouldInheritOrbit() const override;
    bool ShouldInheritPitch() const override;
    void UpdateMode(float dt) override;

    // The lock-on camera on the target, unless it runs already (force: anew).
    void RequestStrafeCamera(RenID follow, RenID target, bool force);
    // The grip camera on a held thing; both Rens must be in the world.
    void RequestGripCamera(RenID follow, RenID target, bool force);

    // The influence list and limits of the current boss mode, or null.
    CameraInfluenceList* CurrentInfluences();
    CameraFovLimits* CurrentFovLimits();

    BoneCameraState mBoneCamera;
    MarketingCameraState mMarketing;
    DeathWatchCamera mDeathWatch;
    BossSplineCamMode mBossSpline;
    BossAxisCamMode mBossAxis;
    MpSplineState mMpSpline;
    MpAxisState mMpAxis;
    bool mbEnableMarketingCam = false;
    bool mbEnableBossSplineCam = false, mbEnableBossAxisCam = false;
    PowerShotTuning mPowerShots;
    LightningState mLightning;
    ChargingPushState mChargingPush;
    ChargedVurorPushReleaseCamMode mChargedPushRelease;
    RepulseAttackReleaseCamMode mRepulseRelease;
    VurorGripCamMode mVurorGrip;
    InGrippedState mInGripped;
    FinishingMoveState mFinishingMove;
    VurorLockState mVurorLock;
    StrafeState mStrafe;
    PayoffState mPayoff;
    PayoffOverShoulderCamMode mPayoffOverShoulder;
    GrappleCamMode mGrapple;         // mode 31
    GlaiveLockCamMode mGlaiveLock;   // mode 20
    DuelCameraSelector mDuelSelector{this};   // the duel shots over modes 25 and 28

    void SetupBoneCamera(const PosParams& request);
    void UpdateBoneCamera(VintraMath::Vec4& eye, VintraMath::Vec4& target);
    // The multiplayer arenas frame the live players, what their grips hold
    // and the AIs near them; with nobody to frame the camera holds still.
    void SetupMpSpline(const PosParams& request);
    void UpdateMpSpline(VintraMath::Vec4& eye, VintraMath::Vec4& target);
    void SetupMpAxis(const PosParams& request);
    void UpdateMpAxis(VintraMath::Vec4& eye, VintraMath::Vec4& target);
    void SetupMarketingCamera();
    void UpdateMarketingCamera(VintraMath::Vec4& eye, VintraMath::Vec4& target);

protected:
    void UpdateFadedRensFrame() override { mFadedRens.BeginFrame(); }
    void HandleFadedRens() override { mFadedRens.HandleFadedRens(*this); }

private:
    DebugMenu* mQvDebugMenu = nullptr;   // "QV Camera"; goes with the camera
    // The camera of view 0 (this one when the engine has none).
    const GameCamera& ViewZero() const;
    StackCamera* StackableMode(int mode);
    void SetupLightning();
    void UpdateLightning(VintraMath::Vec4& eye, VintraMath::Vec4& target);
    void SetupChargingPush();
    void UpdateChargingPush(VintraMath::Vec4& eye, VintraMath::Vec4& target);
    void SetupStrafe();
    void UpdateStrafe(VintraMath::Vec4& eye, VintraMath::Vec4& target);
    void SetupFinishingMove();
    void UpdateFinishingMove(VintraMath::Vec4& eye, VintraMath::Vec4& target);
    void UpdateInGripped(VintraMath::Vec4& eye, VintraMath::Vec4& target);
    void UpdateVurorLock(VintraMath::Vec4& eye, VintraMath::Vec4& target);
    void SetupPayoff();
    void UpdatePayoff(VintraMath::Vec4& eye, VintraMath::Vec4& target);
};

// The marketing camera's speeds ("MarketingCamMoveSpeed", "MarketingCamRotationSpeed").
extern float gMarketingCamMoveSpeed;
extern float gMarketingCamRotationSpeed;

// Where the strafe camera aims at a Ren: the top centre of a large body's
// bounds, else its aim position.
VintraMath::Vec4 StrafeTargetPoint(RenID ren);

} // namespace Morvek
