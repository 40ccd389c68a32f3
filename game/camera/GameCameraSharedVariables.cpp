/*
 * Resets the state shared by the camera's position modes and applies groups of settings to it. The
 * constructor runs the reset, so a new object starts from these defaults. SetNearMode copies one
 * of two stored presets into the working values, which the modes can also change directly.
 */
#include "game/camera/GameCameraSharedVariables.h"

namespace Morvek {

namespace {

// The destination's w is left as it was.
void CopyXYZ(VintraMath::Vec4& out, const VintraMath::Vec4& in)
{
    out.x = in.x, out.y = in.y, out.z = in.z;
}

} // namespace

void GameCameraSharedVariables::ResetSharedVariables()
{
    const VintraMath::Vec4 zero;
    mTargetRen = mFollowRen = kNoRen;
    mbCut = mbNearMode = false;
    mfDistanceOverride = -1.0f;
    mfIdealDistanceNear = 4.5f, mfIdealPitchNear = -9.0f;
    mfIdealDistanceFar = 6.0f, mfIdealPitchFar = -6.0f;
    mfIdealDistance = 6.0f, mfIdealPitch = -20.0f;
    mTargetOffset = mTargetOffsetNear = mTargetOffsetFar = zero;
    mbNearModeChanged = false;
    mfDistance = 3.0f;
    mfOrbit = mfPitch = mfRoll = 0.0f;
    mfPrevOrbit = mfPrevPitch = mfPrevRoll = 0.0f;
    mfFov = 43.0f;
    mfMinFov = 1.0f, mfMaxFov = 179.0f;
    mfNearFov = mfFarFov = mfTargetFov = 43.0f;
    mLookAt = mLastRequestedTarget = mLastRequestedEye = zero;
    meInterpolation = kImmediate;
    mfMaxTargetSpeed = 5.0f;
    mfTargetQuadraticSpeed = 0.6f, mfTargetLinearSpeed = 0.0f, mfTargetQuadraticSpeedY = 0.6f, mfTargetLinearSpeedY = 0.0f;
    mfPositionQuadraticSpeed = 0.6f, mfPositionLinearSpeed = 0.0f, mfPositionQuadraticSpeedY = 0.6f,
    mfPositionLinearSpeedY = 0.0f;
    mEyeOffset = zero;
}

void GameCameraSharedVariables::SetNearMode(bool nearMode)
{
    mbNearMode = nearMode;
    // Set even when the mode stays the same, so a repeated call counts as a change too. The preset
    // is copied, not linked: editing its stored values takes effect at the next call.
    mbNearModeChanged = true;
    if (nearMode) {
        mfIdealDistance = mfIdealDistanceNear;
        mfIdealPitch = mfIdealPitchNear;
        CopyXYZ(mTargetOffset, mTargetOffsetNear);
        mfTargetFov = mfNearFov;
    } else {
        mfIdealDistance = mfIdealDistanceFar;
        mfIdealPitch = mfIdealPitchFar;
        CopyXYZ(mTargetOffset, mTargetOffsetFar);
        mfTargetFov = mfFarFov;
    }
}

void GameCameraSharedVariables::SetTargetOffset(const VintraMath::Vec4& offset)
{
    CopyXYZ(mTargetOffset, offset);
}

void GameCameraSharedVariables::SetPositionSpeeds(float quadratic, float linear, float quadraticY, float linearY)
{
    mfPositionQuadraticSpeed = quadratic;
    mfPositionLinearSpeed = linear;
    // A vertical rate of 0 cannot be had beside a horizontal one above 0: (0.6, 0.1, 0, 0.2) gives
    // 0.6 and 0.2 vertically.
    mfPositionQuadraticSpeedY = quadraticY > 0.0f ? quadraticY : quadratic;
    mfPositionLinearSpeedY = linearY > 0.0f ? linearY : linear;
}

} // namespace Morvek
