// Morvek::CameraOrbitMode: the state of the smart-follow camera, which keeps
// the view behind and above a followed Ren. The game camera holds one and
// runs it while its position mode is smart follow.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

namespace Morvek {

class GameCamera;
struct GameCameraSharedVariables;

class CameraOrbitMode {
public:
    CameraOrbitMode() = default;

    // Entering smart follow: the reset, then the start, which is false (and
    // changes only the follow Ren) when the Ren is not live. eye is the
    // camera's eye, moved behind the Ren when it is more than ten distances away.
    void ResetForFollow(RenID ren, GameCamera& camera, GameCameraSharedVariables& shared);
    bool StartFollow(RenID ren, VintraMath::Vec4& eye, GameCamera& camera, GameCameraSharedVariables& shared);

    void SetOrbit(float degrees, GameCameraSharedVariables& shared);   // the stay-behind timer restarts
    void SetPitch(float degrees, GameCameraSharedVariables& shared);
    void ResetStayBehindTimer(bool skipDelay) { mfStayBehindTimer = skipDelay ? mfStayBehindDelay : 0.0f; }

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
};

} // namespace Morvek
