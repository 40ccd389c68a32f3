// Morvek::CameraOrbitMode: the state of the smart-follow camera, which keeps
// the view behind and above a followed Ren. The game camera holds one and
// runs it while its position mode is smart follow.
#pragma once

#include "engine/entity/Ren.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsCastInput.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

namespace Morvek {

class GameCamera;
class PlayerDravn;
struct GameCameraSharedVariables;

class CameraOrbitMode {
public:
    static constexpr int kCastSlots = 10;        // 0-6 the contour fan, 7 and 8 the ground rays, 9 speed reduction
    static constexpr int kContourRays = 7;
    static constexpr int kGroundRayToward = 7, kGroundRayAway = 8, kSpeedReductionSlot = 9;
    static constexpr int kSpeedDirections = 8;
    // The view casts never pull the eye nearer the look-at point than this:
    // the look-at point is in the followed body's chest, and an eye nearer
    // than its arms' reach would show the inside of the body.
    static constexpr float kNearestEyeDistance = 1.0f;
    enum ViewCast { kLookAheadCast, kTargetToEyeCast, kLookAheadToEyeCast, kCameraDistanceCast, kViewCasts };

    CameraOrbitMode();

    // Once a frame in smart follow: eye and look-at are written only while
    // the follow Ren is live. Casts are queued here and read next update.
    void Update_SmartFollow(float dt, VintraMath::Vec4& eye, VintraMath::Vec4& lookAt, GameCamera& camera,
                            GameCameraSharedVariables& shared);

    // Entering smart follow: the reset, then the start, which is false (and
    // changes only the follow Ren) when the Ren is not live. eye is the
    // camera's eye, moved behind the Ren when it is more than ten distances away.
    void ResetForFollow(RenID ren, GameCamera& camera, GameCameraSharedVariables& shared);
    bool StartFollow(RenID ren, VintraMath::Vec4& eye, GameCamera& camera, GameCameraSharedVariables& shared);

    void SetOrbit(float degrees, GameCameraSharedVariables& shared);   // the stay-behind timer restarts
    void SetPitch(float degrees, GameCameraSharedVariables& shared);
    void ResetStayBehindTimer(bool skipDelay) { mfStayBehindTimer = skipDelay ? mfStayBehindDelay : 0.0f; }

    // The steps of the update, each its own part of the behaviour.
    void UpdateExtraPitchFromSlopesAndJumpingAndTitans(GameCamera& camera, GameCameraSharedVariables& shared);
    void UpdateStayBehindWeight(float dt, const VintraMath::Vec4& lookAt, const GameCameraSharedVariables& shared);
    void SmartFollowAdjustments(const VintraMath::Vec4& lookAt, GameCamera& camera, GameCameraSharedVariables& shared,
                                float dt);
    // The distance stage: the camera distance from the contour fan and the
    // camera-distance cast (r0 its result, desired the desired distance, eye
    // the eye candidate).
    bool FetchContourResults();
    void ResolveDistanceFromProbes(const CollisionSystem::DeferredResult& r0, float desired,
                                   const VintraMath::Vec4& eye, float dt, bool ok, GameCameraSharedVariables& shared);
    void LimitDistanceByViewCast(float& limit, float& rate, const CollisionSystem::DeferredResult& r0,
                                 const VintraMath::Vec4& eye, float desired, const GameCameraSharedVariables& shared) const;
    void FetchSpeedReductionResult();
    // The player's right-stick orbit cap near obstacles: lowered to 130 while
    // a speed-reduction ray is blocked or the camera is pulled in, and moved
    // at 35 per second per second while the stick turns the camera.
    void ApplySpeedReduction(float desired, float dt, const GameCameraSharedVariables& shared);
    float SweepDirectionNow(const GameCameraSharedVariables& shared) const;   // the stick's way, else the remembered one
    static PlayerDravn* FollowController(const GameCameraSharedVariables& shared);   // null when the followed Ren has none
    void Contour360RayCasts(const VintraMath::Vec4& lookAt, const MorvekPhysics::CastInput& cast,
                            const GameCameraSharedVariables& shared);
    void SpeedReductionRayCast(const VintraMath::Vec4& lookAt, const MorvekPhysics::CastInput& cast,
                               const GameCameraSharedVariables& shared);
    bool PullInAtOnce(RenID ren, GameCameraSharedVariables& shared);   // one immediate cast toward the eye; true when it hit
    // One immediate sweep from the look-at point to the placed eye: a hit
    // nearer than the eye's distance takes the distance in to it at once;
    // true when it did.
    bool PullInToClearView(const VintraMath::Vec4& lookAt, const VintraMath::Vec4& eye,
                           GameCameraSharedVariables& shared) const;
    void CancelProbes();       // view casts, contour fan and speed reduction: cancelled, handles none
    void ResetProbes();        // CancelProbes, and the contour tables and blocked flags start again
    void SubmitCastSlots();    // the queued slots as one ray chain
    float SweepDirection() const { return mfSweepDirection; }   // no controller: the remembered one

    float mfRecentreRate = 0.5f;        // "Auto Center Speed": fraction of the gap closed per update
    float mfRecentreGap = 1000.0f;      // 1000: not measured yet
    bool mbRecentring = false;
    VintraMath::Vec4 mGroundReference;
    bool mbJumping = false;             // written by the camera controller
    float mfExtraPitch = 0.0f;
    float mfExtraDistance = 0.0f;
    VintraMath::Vec4 mAnchor;
    float mfStayBehindWeight = 0.0f;
    float mfOrbitVelocity = 0.0f;
    float mfGroundHeight = 0.0f;
    float mfMaxPitch = 15.0f, mfMinPitch = -70.0f;
    float mTargetPosition[3] = {};      // the target Ren's position, copied by the camera
    float mfStayBehindDelay = 3.0f;     // fDontStayBehindTime
    float mfStayBehindTimer = 0.0f;
    RenID mPrevPlatformRen = kNoRen;
    VintraMath::Vec4 mPrevPlatformDisplacement;
    RenID mPlatformRen = kNoRen;
    VintraMath::Vec4 mPlatformDisplacement;
    bool mbManualInput = false;         // written by the camera's frame update
    bool mbContourActive = false, mbContourActiveLast = false;
    float mfSweepDirection = 1.0f, mfLastSweepDirection = 1.0f;
    bool mbSwapped = false;
    float mfSwapOffset = 0.0f, mfBlendProgress = 0.0f;
    VintraMath::Vec4 mLastEye;
    bool mbLastEyeValid = false;
    VintraMath::Vec4 mFocusPoint{0, 0, 0, 1};

    CollisionSystem::QueryHandle mViewCasts[kViewCasts];
    CollisionSystem::QueryHandle mSlotHandles[kCastSlots];
    MorvekPhysics::CastInput mSlotInputs[kCastSlots];
    bool mSlotQueued[kCastSlots] = {};
    float mContourDistances[2][kContourRays] = {};   // the positive sweep direction, then the negative
    float mContourAngles[2][kContourRays] = {};
    CollisionSystem::DeferredResult mContourResults[kContourRays];
    bool mBlocked[kSpeedDirections] = {};
    int miSpeedIndex = 0;
};

} // namespace Morvek
