/*
 * Starts the smart-follow camera on a Ren and shortens its distance when something blocks the
 * view. Orbit, pitch, distance and look-at point live in the shared variables, and the eye is
 * derived from them. ResetForFollow has to come before StartFollow, which adds the extra distance
 * the reset has worked out. StartFollow writes the eye itself only when it has to jump there.
 */
#include "game/camera/CameraOrbitMode.h"

#include "game/camera/CameraGeometry.h"
#include "game/camera/CameraViewHelpers.h"
#include "game/camera/GameCamera.h"

#include "engine/entity/LocationComp.h"

#include "JovTech/Core/LibJOV/math/Angles.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

void CameraOrbitMode::ResetForFollow(RenID ren, GameCamera& camera, GameCameraSharedVariables& shared)
{
    mfStayBehindWeight = 0.0f;
    mbJumping = false;
    mfExtraPitch = 0.0f;
    mfExtraDistance = GetEnemyPullBack(camera);
    mfOrbitVelocity = 0.0f;
    const VintraMath::Vec4* position = RenGetPosition(ren);
    // Without a position only the members above are reset; the shared variables, the anchor and
    // the casts keep their values.
    if (!position)
        return;
    shared.mFollowRen = shared.mTargetRen = ren;
    VintraMath::Vec3Set(shared.mLookAt, position->x, position->y + shared.mTargetOffset.y, position->z);
    mAnchor = shared.mLookAt;
    shared.mfDistance = shared.mfIdealDistance;
    ResetProbes();
}

bool CameraOrbitMode::StartFollow(RenID ren, VintraMath::Vec4& eye, GameCamera& camera,
                                  GameCameraSharedVariables& shared)
{
    mbJumping = false;
    shared.mFollowRen = ren;
    const LocationComp* location = RenGetLocationComp(RenGetRecord(ren));
    if (!RenIsValid(ren) || !location)
        return false;
    const VintraMath::Vec4& position = location->Position();

    // The look-at offset is taken in the previous view's frame.
    mGroundReference = position;
    float f[3], r[3];
    VintraMath::Vec3Sub(f, shared.mLastRequestedTarget, shared.mLastRequestedEye);
    if (!VintraMath::Vec3NormalizeSafe(f, f))
        VintraMath::Vec3Set(f, 0.0f, 0.0f, 1.0f);
    // A horizontal vector at right angles to the view: f = (0, 0, 1) gives r = (1, 0, 0). A view
    // straight up or down makes it zero, hence the fallback. An offset of (0.5, 1.5, 0.2) then
    // puts the look-at point at the position plus (-0.5, 1.5, 0.2).
    const float flat[3] = {f[2], 0.0f, -f[0]};
    if (!VintraMath::Vec3NormalizeSafe(r, flat))
        VintraMath::Vec3Set(r, 1.0f, 0.0f, 0.0f);
    const VintraMath::Vec4& offset = shared.mTargetOffset;
    for (int i = 0; i < 3; ++i)
        shared.mLookAt[i] = position[i] - offset.x * r[i] + offset.z * f[i];
    shared.mLookAt.y += offset.y;
    mGroundReference.y -= 100.0f;

    shared.mfOrbit = HeadingDeg(location->matrix);
    shared.mfPitch = shared.mfIdealPitch;
    shared.mfDistance = shared.mfIdealDistance + mfExtraDistance;

    // Squares are compared, so the factor 100 means ten distances: at a distance of 5 the eye is
    // placed when it is more than 50 away. Placing also makes the change immediate, which rules
    // out inheriting the old view below.
    const bool placed = VintraMath::Vec3DistSqr(position, eye) > shared.mfDistance * shared.mfDistance * 100.0f;
    if (placed) {
        shared.meInterpolation = kImmediate;
        EyeFromAngles(eye, shared.mLookAt, shared.mfOrbit, shared.mfPitch, shared.mfDistance);
    }
    if (shared.meInterpolation != kImmediate && camera.ShouldInheritView()) {
        // The mode being left hands its view direction over.
        const VintraMath::Vec4 carried = GetSupportDisplacement(ren);
        float v[3];
        for (int i = 0; i < 3; ++i)
            v[i] = shared.mLookAt[i] - (camera.mEye[i] + carried[i]);
        if (camera.ShouldInheritOrbit())
            shared.mfOrbit = VintraMath::Vec3HeadingDeg(v);
        if (camera.ShouldInheritPitch())
            shared.mfPitch = VintraMath::Vec3PitchDeg(v);
    }
    // Comes after the inheritance so that a cut overrides any angles taken from the old mode. The
    // flag is used up here.
    if (shared.mbCut) {
        OrbitBehindFollowRen(shared);
        shared.mfPitch = shared.mfIdealPitch;
    }
    shared.mbCut = false;
    // A camera that jumps keeps no clear view of an earlier frame, and the
    // deferred casts answer only after the first frame is drawn: that frame
    // would show what lies behind a wall. One immediate cast places it.
    if (shared.meInterpolation == kImmediate && PullInAtOnce(ren, shared) && placed)
        EyeFromAngles(eye, shared.mLookAt, shared.mfOrbit, shared.mfPitch, shared.mfDistance);

    // Platform, contour and last-eye memory belongs to the earlier follow and must not leak into
    // the first update of this one.
    mPrevPlatformRen = mPlatformRen = kNoRen;
    mPrevPlatformDisplacement = mPlatformDisplacement = VintraMath::Vec4();
    mbContourActive = mbContourActiveLast = mbSwapped = false;
    mfSwapOffset = mfBlendProgress = 0.0f;
    mfLastSweepDirection = 1.0f;
    mbLastEyeValid = false;
    mFocusPoint = VintraMath::Vec4(0, 0, 0, 1);
    mbRecentring = false;
    return true;
}

// Returns true for any hit, even one that leaves the distance as it was.
bool CameraOrbitMode::PullInAtOnce(RenID ren, GameCameraSharedVariables& shared)
{
    VintraMath::Vec4 ideal, hit;
    EyeFromAngles(ideal, shared.mLookAt, shared.mfOrbit, shared.mfPitch, shared.mfDistance);
    float hitDistance = 0.0f;
    if (!CameraSystemSphereCastClosest(hitDistance, hit, shared.mLookAt, ideal, &ren, 1, 0.2f, 0))
        return false;
    // The distance the camera-distance cast's answer would pull it in to.
    const float clear = std::sqrt(VintraMath::Vec3DistSqr(shared.mLookAt, hit)) + 0.12f;
    // Only ever shortens: a hit 2 away gives 2.12, but a distance of 2.05 stays. mfDistance must
    // be at least 0.1, since std::clamp needs its bounds in order.
    shared.mfDistance = std::clamp(clear, 0.1f, shared.mfDistance);
    return true;
}

// Changes the distance but not the eye, so the caller has to derive the eye again when this
// returns true.
bool CameraOrbitMode::PullInToClearView(const VintraMath::Vec4& lookAt, const VintraMath::Vec4& eye,
                                        GameCameraSharedVariables& shared) const
{
    VintraMath::Vec4 hit;
    float hitDistance = 0.0f;
    if (!CameraSystemSphereCastClosest(hitDistance, hit, lookAt, eye, &shared.mFollowRen, 1, 0.2f, 0))
        return false;
    // As near as the camera-distance cast's answer would take it, and no
    // nearer the body than the view casts let the eye come.
    const float clear = std::max(std::sqrt(VintraMath::Vec3DistSqr(lookAt, hit)) + 0.12f, kNearestEyeDistance);
    // A hit 0.5 away gives 0.62, raised to 1: a distance of 4 drops to 1, while one of 0.8 is
    // kept, because the floor must not push the camera outward.
    if (clear >= shared.mfDistance)
        return false;
    shared.mfDistance = clear;
    return true;
}

// The angle is stored as given, without wrapping. A timer at zero makes the full stay-behind delay
// run again.
void CameraOrbitMode::SetOrbit(float degrees, GameCameraSharedVariables& shared)
{
    shared.mfOrbit = degrees;
    mfStayBehindTimer = 0.0f;
}

void CameraOrbitMode::SetPitch(float degrees, GameCameraSharedVariables& shared)
{
    shared.mfPitch = degrees;
    mfStayBehindTimer = 0.0f;
}

} // namespace Morvek
