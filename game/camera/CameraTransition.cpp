/*
 * Blends a camera from a stored start pose to a destination that may move every frame. Start
 * samples the path and sphere casts along it, either at once or through queued queries that Update
 * reads later. While queued casts are running, Update keeps returning the start pose. A hit gives
 * the timer zero length, which both IsDone and Update read as a finished blend, so the camera
 * lands on the destination at once.
 */
#include "game/camera/CameraTransition.h"

#include "game/camera/GameCamera.h"

#include "engine/base/EngineTime.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::kPi;

bool Valid(const CollisionSystem::QueryHandle& handle)
{
    return CollisionSystem::IsQueryValid(&handle);
}

} // namespace

float EaseCurve(float t)
{
    // Warps time before the smoothstep so that most of the travel comes early: t = 0.5 gives u =
    // 0.667 and a result of 0.741. Callers here pass t within 0..1; the divisor would reach zero
    // at t = -1.
    const float u = 2.0f * t / (t + 1.0f);
    return 3.0f * u * u - 2.0f * u * u * u;
}

float WrapAngleRadians(float x)
{
    // Infinity minus 2 pi is still infinity, so without this test the loops below would never end.
    if (!std::isfinite(x))
        return 0.0f;
    while (x > kPi)
        x -= 2.0f * kPi;
    while (x < -kPi)
        x += 2.0f * kPi;
    return x;
}

float ShortestAngleDeltaDegrees(float a, float b)
{
    // Both angles must lie within one turn of each other. From 10 to 350, d is 340 and the result
    // is -20; from 350 to 10 the second branch gives 20.
    if (b >= a) {
        const float d = b - a;
        return d <= 180.0f ? d : -(360.0f - d);
    }
    const float d = a - b;
    return d <= 180.0f ? -d : 360.0f - d;
}

float WrapDegreesSigned(float x)
{
    // Takes off one turn at most: 270 becomes -90, while 180 itself stays 180.
    return x > 180.0f ? x - 360.0f : x;
}

float WrapDegreesPositive(float x)
{
    // Adds one turn at most, so -90 becomes 270 but an input below -360 stays negative.
    return x < 0.0f ? x + 360.0f : x;
}

VintraMath::Vec4 PositionInterpolator::Interpolate(const VintraMath::Vec4& startLookAt,
                                                   const VintraMath::Vec4& newLookAt, float c) const
{
    VintraMath::Vec4 out(0, 0, 0, 1);
    VintraMath::Vec3Lerp(out, startLookAt, newLookAt, c);
    return out;
}

VintraMath::Vec4 OrbitInterpolator::Interpolate(const VintraMath::Vec4& startEye, const VintraMath::Vec4& startLookAt,
                                                const VintraMath::Vec4& newEye, const VintraMath::Vec4& newLookAt,
                                                const VintraMath::Vec4& lookAt, float c) const
{
    // Each eye is measured from its own look-at point, so a change of look-at during the blend
    // does not distort radius, bearing or height.
    float s[3], e[3];
    VintraMath::Vec3Sub(s, startEye, startLookAt);
    VintraMath::Vec3Sub(e, newEye, newLookAt);
    const float rs = std::sqrt(s[0] * s[0] + s[2] * s[2]), re = std::sqrt(e[0] * e[0] + e[2] * e[2]);
    const float r = rs + (re - rs) * c;
    const float as = std::atan2(s[2], s[0]);
    // Wrapping the difference picks the short way round: from 170 to -170 degrees the raw -340
    // becomes 20, and halfway the bearing is 180 instead of 0.
    const float a = as + WrapAngleRadians(std::atan2(e[2], e[0]) - as) * c;
    const float h = s[1] + (e[1] - s[1]) * c;
    return VintraMath::Vec4(lookAt.x + std::cos(a) * r, lookAt.y + h, lookAt.z + std::sin(a) * r, 1.0f);
}

void CameraTransition::Reset()
{
    mStartEye = VintraMath::Vec4(0, 0, 0, 1);
    mStartLookAt = VintraMath::Vec4(0, 0, 1, 1);
    mfStartValue = 0.0f;
    mTimer.Start(0.0f, gEngineGameTime);   // closed
    // Forgets the handles without cancelling their queries, which is why Abort calls DropCutChecks
    // first.
    for (CollisionSystem::QueryHandle& handle : mCutChecks)
        handle = CollisionSystem::QueryHandle();
    mPosition = nullptr;
    mOrbit = nullptr;
    mValue = nullptr;
    mbStarted = mbChecksResolved = mbCut = false;
    mCurrentEye = VintraMath::Vec4(0, 0, 0, 1);
    mCurrentLookAt = VintraMath::Vec4(0, 0, 1, 1);
    mfCurrentValue = 0.0f;
}

void CameraTransition::DropCutChecks()
{
    for (CollisionSystem::QueryHandle& handle : mCutChecks) {
        if (Valid(handle))
            CollisionSystem::CancelQuery(&handle);
        handle = CollisionSystem::QueryHandle();
    }
}

void CameraTransition::Abort()
{
    mTimer.Start(0.0f, gEngineGameTime);
    DropCutChecks();
    Reset();
}

bool CameraTransition::IsDone() const
{
    // A closed timer counts as done through its zero length, so a transition that was reset or cut
    // reports done as well.
    return mTimer.IsDone(gEngineGameTime) || !(mTimer.Duration() > 0.0f);
}

void CameraTransition::Start(const StartParams& params, const VintraMath::Vec4& newEye,
                             const VintraMath::Vec4& newLookAt, bool checkNow)
{
    // Queries queued by an earlier Start must be cancelled before their handles are overwritten
    // below.
    DropCutChecks();
    mStartEye = params.startEye;
    mStartLookAt = params.startLookAt;
    mfStartValue = params.startValue;
    mPosition = params.position;
    mOrbit = params.orbit;
    mValue = params.value;
    mTimer.Start(params.duration, gEngineGameTime);
    mbChecksResolved = mbCut = false;

    // Four points of the eye's path over its first half, and six casts between
    // them: the three segments forward, then the same backward.
    const PositionInterpolator position;
    const OrbitInterpolator orbit;
    VintraMath::Vec4 points[4];
    for (int i = 0; i < 4; ++i) {
        // The samples sit at times 0, 1/6, 1/3 and 1/2, eased to 0, 0.198, 0.5 and 0.741, so half
        // the duration covers about three quarters of the travel.
        const float c = EaseCurve(float(i) / 6.0f);
        const VintraMath::Vec4 lookAt = (mPosition ? *mPosition : position).Interpolate(mStartLookAt, newLookAt, c);
        points[i] = (mOrbit ? *mOrbit : orbit).Interpolate(mStartEye, mStartLookAt, newEye, newLookAt, lookAt, c);
    }
    static const int kSegments[kCutChecks][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 2}, {2, 1}, {1, 0}};
    MorvekPhysics::CastInput inputs[kCutChecks];
    for (int i = 0; i < kCutChecks; ++i) {
        inputs[i].SetupInput(points[kSegments[i][0]], points[kSegments[i][1]], nullptr, GameCamera::kCameraCastFilter,
                             GameCamera::kCameraCastFlags, false, "GetCastInputs");
        inputs[i].flags &= ~0x4u;
    }
    if (checkNow) {
        for (MorvekPhysics::CastInput& input : inputs) {
            CollisionSystem::CollisionResult hit;
            if (CollisionSystem::SphereCastClosest(input, kCheckRadius, hit)) {
                mbCut = true;
                break;
            }
        }
        // With checkNow the verdict is final when Start returns, so a caller may read IsCut
        // straight away, as DuelCameraSelector does.
        mbChecksResolved = true;
        if (mbCut)
            mTimer.Start(0.0f, gEngineGameTime);
    } else {
        for (int i = 0; i < kCutChecks; ++i)
            mCutChecks[i] =
                CollisionSystem::QueueSphereCast(inputs[i], kCheckRadius, "DeferredRayCastsToDetermineIfCutIsAppropriate");
    }
    mbStarted = true;
}

void CameraTransition::ReadCutChecks()
{
    // A check whose handle is no longer valid (cancelled, or its slot taken
    // by another user) counts as clear; only checks still running hold the
    // transition at its start.
    for (const CollisionSystem::QueryHandle& handle : mCutChecks)
        if (Valid(handle) && !CollisionSystem::IsQueryDone(&handle))
            return;
    // Reached only when no valid query is still running. A fetch that fails counts as clear, and
    // after the first hit the other results are not read.
    for (const CollisionSystem::QueryHandle& handle : mCutChecks) {
        if (mbCut || !Valid(handle))
            continue;
        CollisionSystem::DeferredResult result;
        if (CollisionSystem::FetchQueryResult(&handle, CollisionSystem::kDeferredSphere, &result) && result.hit)
            mbCut = true;
    }
    if (mbCut)
        mTimer.Start(0.0f, gEngineGameTime);
    DropCutChecks();
    mbChecksResolved = true;
}

void CameraTransition::Update(const VintraMath::Vec4& newEye, const VintraMath::Vec4& newLookAt, float newValue)
{
    // Stays 0 while checks are pending, which yields the start pose. The timer has been running
    // since Start, so a 1.5 s blend resolved after 0.3 s begins moving at t = 0.2.
    float t = 0.0f;
    if (!mbChecksResolved)
        ReadCutChecks();
    if (mbChecksResolved) {
        const float length = mTimer.Duration();
        t = length > 0.0f ? std::clamp((gEngineGameTime - mTimer.startTime) / length, 0.0f, 1.0f) : 1.0f;
    }
    const PositionInterpolator position;
    const OrbitInterpolator orbit;
    const ScalarInterpolator value;
    const float c = EaseCurve(t);
    // The look-at point comes first because the eye is then placed around it.
    mCurrentLookAt = (mPosition ? *mPosition : position).Interpolate(mStartLookAt, newLookAt, c);
    mCurrentEye = (mOrbit ? *mOrbit : orbit).Interpolate(mStartEye, mStartLookAt, newEye, newLookAt, mCurrentLookAt, c);
    // The value takes plain t rather than the eased c: at half time it is 50% of the way while the
    // pose is at 74%.
    mfCurrentValue = (mValue ? *mValue : value).Interpolate(mfStartValue, newValue, t);
}

} // namespace Morvek
