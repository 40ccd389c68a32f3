// The states of the game camera's development and scripted position modes:
// fly, gravity, fixed, spline, Maya, framing and scripted. Their set-ups and
// updates live with the modes; the camera holds one of each.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <vector>

namespace Morvek {

class GameCamera;

// The fly mode: a free camera steered by the camera player's actions.
struct CameraSpeed {
    // Turns and moves the view by the camera player's free-camera actions;
    // eye and target are the camera's on entry and the new ones on return.
    // The step is the engine's (real or game time), not dt.
    void Update(float dt, VintraMath::Vec4& eye, VintraMath::Vec4& target, GameCamera& camera);
    void Set(float move, float button, float pitch, float yaw, bool useRealTime);

    float mfMoveSpeed = 2.7f;     // analog axes, units per second (fFlyMoveSpeed)
    float mfButtonSpeed = 1.8f;   // the six move buttons (fFlyStrafeSpeed)
    // Copies of the camera parameters' fly settings; no update reads them.
    float mfMoveSpeedCopy = 2.7f, mfButtonSpeedCopy = 1.8f;
    float mfTurboMoveSpeed = 0.0f, mfTurboStrafeSpeed = 0.0f, mfTurboAccelerationTimeDelay = 0.0f,
          mfTurboAcceleration = 0.0f, mfTurboMaxSpeedCap = 0.0f;
    float mfPitchSpeed = 180.0f;  // degrees per second
    float mfYawSpeed = 360.0f;
    bool mbUseRealTime = true;
    bool mbEnabled = false;       // SetFlyFlag: collision and ground hugging on
    float mfGroundHeight = 2.0f;
    float mfGroundSearchDepth = 25.0f;
    float mfCollisionRadius = 1.0f;
};

// The gravity-relative camera: fixed to a frame that turns with gravity;
// turning that frame turns the physics world's gravity too.
struct CameraGravityState {
    bool mbMoving = false;               // travelling to a new point of view
    float mfTotalDistance = 0.0f;        // length of the current move
    float mfTravelled = 0.0f;
    VintraMath::Mat44 mViewMatrix;       // written by every update
    float mfTiltLimit = 0.0f;            // cosine of the largest turn from the initial frame
    VintraMath::Vec4 mDestination, mStartPosition, mCurrentPosition;
    VintraMath::Quat mTargetRotation, mInitialRotation, mStartRotation, mCurrentRotation;
    VintraMath::Quat mCameraRotation;    // the camera's own, inside the gravity frame
};

struct CameraFixedState {
    VintraMath::Vec4 mEye, mTarget;
};

// The words of the spline requests; no camera operation reads them.
struct CameraSplineState {
    uintptr_t mWords[2] = {};
    bool mbFlag = false;
};

struct CameraMayaState {};

struct CameraFramingState {
    std::vector<RenID> mRens;         // the first keys the framing data
    VintraMath::Vec4 mEyeOffset, mTargetOffset;
};

struct CameraScriptedState {
    VintraMath::Vec4 mUp{0, 1, 0, 0};
    VintraMath::Vec4 mEyePosition;
    RenID mEyeRen = kNoRen;
    VintraMath::Vec4 mTargetDirection;
    VintraMath::Vec4 mTargetPosition;
    RenID mTargetRen = kNoRen;
    bool mbDirectionMode = false;     // aim along the direction instead of at a point
    bool mbAutoUp = true;
};

} // namespace Morvek
