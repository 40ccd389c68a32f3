// The game camera's requests and the interpolation every mode's output
// passes through before it becomes the camera's eye, target and field of view.
#include "game/camera/GameCamera.h"

#include "game/camera/CameraGeometry.h"

#include "engine/entity/LocationComp.h"
#include "engine/base/EngineTime.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::kPi;

// Turns a request word back into the point it carries. The request keeps only the address, so the
// point must outlive the set-up call; a zero word comes out as null.
const VintraMath::Vec4* PointerWord(uintptr_t word)
{
    return reinterpret_cast<const VintraMath::Vec4*>(word);
}

// Rises fast and settles slowly: 0 at the timer's start, 1 at its end.
float EaseOf(const GameTimer& timer, float now)
{
    // The duration must be above zero, which both callers test first. Halfway through, t = 0.5
    // gives u = 0.667 and a result of 0.741, so about three quarters of the way is covered in half
    // the time.
    const float t = (now - timer.startTime) / timer.Duration();
    const float u = 2.0f * t / (t + 1.0f);
    return 3.0f * u * u - 2.0f * u * u * u;
}

// The per-frame approach fraction of a linear rate: 0.15 unless the rate is
// above that, and never more than 0.99.
float ApproachFraction(float rate)
{
    // The floor means a rate of 0 still closes 15% of the gap on each call: a gap of 10 becomes
    // 8.5, then 7.2.
    return rate > 0.15f ? std::min(rate, 0.99f) : 0.15f;
}

// Moves value part of the way to goal, with one fraction for x and z and another for y, so height
// can trail or lead the horizontal motion. A zero gap changes nothing, and neither does one that
// is NaN.
void Approach(VintraMath::Vec4& value, const VintraMath::Vec4& goal, float rateH, float rateV)
{
    float d[3];
    VintraMath::Vec3Sub(d, goal, value);
    if (!(VintraMath::Vec3MagSqr(d) > 0.0f))
        return;
    const float fh = ApproachFraction(rateH), fv = ApproachFraction(rateV);
    value.x += fh * d[0];
    value.z += fh * d[2];
    value.y += fv * d[1];
}

bool InsideWorld(const VintraMath::Vec4& p)
{
    VintraMath::Vec4 excess;
    return WorldBoundsExcess(excess, p);
}

} // namespace

// Starts a new interpolation from the current view and puts the shared speeds and field-of-view
// limits back to their defaults. SetupCamera runs it before the mode's own set-up, so values a
// mode writes afterwards survive.
void GameCamera::BeginBlend(int interpolation, float time)
{
    const float now = gEngineGameTime;
    // Saved before the next line overwrites the shared value with the default; the eye's swing
    // eases the field of view from here.
    mfBlendStartFov = mShared.mfFov;
    mShared.mfFov = mfDefaultFov;
    mShared.mfMinFov = 1.0f;
    mShared.mfMaxFov = 179.0f;
    mShared.mfPositionQuadraticSpeed = mShared.mfPositionQuadraticSpeedY = mfDefaultPositionQuadraticSpeed;
    mShared.mfPositionLinearSpeed = mShared.mfPositionLinearSpeedY = mfDefaultPositionLinearSpeed;
    mShared.meInterpolation = PositionInterpolationMode(interpolation);
    if (mTransition.IsStarted())
        mTransition.Abort();   // the next transition starts from the current view
    mEyeBlendTimer.Start(time, now);
    // This is the eye as it stands now, even in the middle of an earlier blend, so a request that
    // interrupts another goes on without a jump.
    CopyXYZ(mBlendStartEye, mEye);
    mShared.mfTargetQuadraticSpeed = mShared.mfTargetQuadraticSpeedY = mfDefaultTargetQuadraticSpeed;
    mShared.mfTargetLinearSpeed = mShared.mfTargetLinearSpeedY = mfDefaultTargetLinearSpeed;
    mShared.mfMaxTargetSpeed = mfDefaultMaxTargetSpeed;
    mTargetBlendTimer.Start(time, now);
    CopyXYZ(mBlendStartTarget, mTarget);
}

// Restarts the interpolation before looking at the mode or the lock, so a refused request still
// resets the shared values. The lock keeps smart follow, fly, fixed and spline out entirely;
// gravity, framing and scripted still store their set-up but leave mePosMode alone; Maya and
// manual ignore it.
void GameCamera::SetupCamera(const PosParams& request)
{
    BeginBlend(request.interpolation, request.time);
    mbResolveCollisions = true;
    // The unsigned comparison catches negative numbers as well as modes above 10. For those the
    // blend has begun and collisions are on, but mePosMode stays as it was.
    if (unsigned(request.mode) > unsigned(kManual))
        return;
    const bool locked = mbModeLocked;
    switch (request.mode) {
    case kSmartFollow: {
        if (locked)
            return;
        const RenID ren = RenID(request.words[0]);
        const VintraMath::Vec4 target = mTarget;
        mSmartFollowState.ResetForFollow(ren, *this, mShared);
        mFocusRen = ren;
        CopyTargetAndAngles();
        VintraMath::Vec4 eye = mEye;
        if (mSmartFollowState.StartFollow(ren, eye, *this, mShared)) {
            ApplyPosition(eye, target, 0.0f);
            // Set only after StartFollow, because the ShouldInherit questions read mePosMode and
            // must still see the mode being left.
            mePosMode = kSmartFollow;
        } else {
            // The Ren is gone: fly from where the camera is, with a cut.
            SetupCamera(PosParams(kImmediate, 0.4f, kFly));
        }
        mbResolveCollisions = false;
        break;
    }
    case kFly:
        if (!locked) {
            mePosMode = kFly;
            mbResolveCollisions = false;
        }
        break;
    case kFixed:
        if (!locked) {
            mePosMode = kFixed;
            SetupFixedCamera(PointerWord(request.words[0]), PointerWord(request.words[1]));
            mbResolveCollisions = false;
            mShared.mFollowRen = kNoRen;
            mFocusRen = kNoRen;
        }
        break;
    case kSpline:
    case kSplineFollowTarget:
        if (!locked) {
            mePosMode = request.mode;
            mSplineState.mWords[0] = request.words[0];
            mSplineState.mWords[1] = request.words[1];
            // Only the low byte of the third word counts: 0x101 sets the flag, 0x100 does not.
            mSplineState.mbFlag = request.mode == kSplineFollowTarget && (request.words[2] & 0xFF) != 0;
        }
        break;
    case kMaya:
        mePosMode = kMaya;
        mShared.meInterpolation = kImmediate;   // the view follows the mouse without gliding
        mbResolveCollisions = false;
        break;
    case kGravity:
        if (!locked)
            mePosMode = kGravity;
        // The first word holds the bits of a float, not a pointer; the other three are addresses
        // of points.
        SetupGravityCamera(std::bit_cast<float>(uint32_t(request.words[0])), PointerWord(request.words[1]),
                           PointerWord(request.words[2]), PointerWord(request.words[3]));
        break;
    case kCineCamera:
        if (!locked)
            mePosMode = kCineCamera;
        SetupFramingCamera(reinterpret_cast<const std::vector<RenID>*>(request.words[0]));
        break;
    case kScripted: {
        if (!locked)
            mePosMode = kScripted;
        // A request with mode kScripted must really be a ScriptedPosParams, since the cast reads
        // the fields that follow the base.
        const auto& scripted = static_cast<const ScriptedPosParams&>(request);
        // Copies: the request's points may go before the set-up ends.
        const VintraMath::Vec4 targetPosition = scripted.targetPosition ? *scripted.targetPosition : VintraMath::Vec4();
        const VintraMath::Vec4 eyePosition = scripted.eyePosition ? *scripted.eyePosition : VintraMath::Vec4();
        SetupScriptedTarget(scripted.targetPosition ? &targetPosition : nullptr, scripted.lookDirection,
                            scripted.targetRen);
        SetupScriptedEye(scripted.eyePosition ? &eyePosition : nullptr, scripted.eyeRen);
        mbResolveCollisions = false;
        mbAutoUp = scripted.autoUp;
        mScriptedState.mbAutoUp = scripted.autoUp;
        CopyXYZ(mScriptedState.mUp, scripted.up);
        mFocusRen = kNoRen;
        break;
    }
    case kManual:
        mePosMode = kManual;
        mbResolveCollisions = false;
        // The points go straight into the camera, past the interpolation; a null one keeps the
        // current value.
        if (const VintraMath::Vec4* eye = PointerWord(request.words[0]))
            CopyXYZ(mEye, *eye);
        if (const VintraMath::Vec4* target = PointerWord(request.words[1]))
            CopyXYZ(mTarget, *target);
        mFocusRen = kNoRen;
        break;
    default: break;   // 6: nothing more
    }
}

void GameCamera::UpdateMode(float dt)
{
    // The modes work on copies, so mEye and mTarget still hold the last view when ApplyPosition
    // blends towards the new one.
    VintraMath::Vec4 eye = mEye, target = mTarget;
    switch (mePosMode) {
    case kSmartFollow: mSmartFollowState.Update_SmartFollow(dt, eye, target, *this, mShared); break;
    case kFly: mFlyState.Update(dt, eye, target, *this); break;
    case kFixed:
        target = mFixedState.mTarget;
        UpdatePM_Fixed(eye);
        break;
    case kSpline:
    case kSplineFollowTarget: break;   // moved from outside the camera's own update
    case kMaya: UpdateMaya(dt, eye, target); break;
    case kGravity: UpdateGravityCamera(dt, eye, target); break;
    case kCineCamera:
        UpdateFramingTarget(target);
        UpdateFramingEye(eye);
        break;
    case kScripted:
        UpdateScripted(eye, target);
        if (!mScriptedState.mbAutoUp)
            CopyXYZ(mUp, mScriptedState.mUp);
        break;
    case kManual:
        // Manual mode skips ApplyPosition: whoever drives the camera has already placed eye and
        // target, and only the field of view is taken over here.
        mfFov = mShared.mfFov;
        return;
    default: break;   // the development modes hold eye and target until they have updates of their own
    }
    ApplyPosition(eye, target, dt);
}

void GameCamera::ApplyPosition(const VintraMath::Vec4& eye, const VintraMath::Vec4& target, float dt)
{
    // The order matters. The transition advances first because both setters read its current
    // values, and the target goes before the eye because the eye's swing is built around this
    // frame's mTarget.
    UpdateTransition(mShared.meInterpolation, mTargetBlendTimer.Duration(), eye, target, mShared.mfFov);
    SetTargetPosition(target, dt, false);
    SetEyePosition(eye, dt, false);
}

void GameCamera::UpdateTransition(int interpolation, float duration, const VintraMath::Vec4& eye,
                                  const VintraMath::Vec4& target, float fov)
{
    if (interpolation != kTransition)
        return;
    // Runs on the first frame after the request, while mEye and mTarget still hold the old view.
    // The transition works through the camera's own three interpolators.
    if (!mTransition.IsStarted()) {
        CameraTransition::StartParams params;
        params.startEye = mEye;
        params.startLookAt = mTarget;
        params.startValue = mShared.mfFov;
        params.duration = duration;
        params.position = &mPositionInterpolator;
        params.orbit = &mOrbitInterpolator;
        params.value = &mScalarInterpolator;
        mTransition.Start(params, eye, target, false);
    }
    mTransition.Update(eye, target, fov);
    // A transition without length still waits for its checks before it shows the new view.
    if (mTransition.IsDone() && mTransition.ChecksResolved())
        mShared.meInterpolation = kImmediate;
}

void GameCamera::SetTargetPosition(const VintraMath::Vec4& p, float, bool smooth)
{
    if (!InsideWorld(p))
        return;
    CopyXYZ(mShared.mLastRequestedTarget, p);
    if (mShared.meInterpolation == kTimeLerp) {
        // On the frame the timer ends, BlendPoint has already written p. Switching to kImmediate
        // here also makes SetEyePosition, called next, skip its swing and land on its goal in the
        // same frame.
        if (!BlendPoint(mTargetBlendTimer, mBlendStartTarget, p, &mTarget))
            return;
        mShared.meInterpolation = kImmediate;
    }
    if (mShared.meInterpolation == kTransition) {
        CopyXYZ(mTarget, mTransition.GetCurrentLookAt());
        return;
    }
    // kLerp has no end of its own: each call closes part of the gap and leaves the interpolation
    // mode as it is.
    if (mShared.meInterpolation == kLerp || smooth) {
        Approach(mTarget, p, mShared.mfTargetLinearSpeed, mShared.mfTargetLinearSpeedY);
        return;
    }
    CopyXYZ(mTarget, p);
}

void GameCamera::SetEyePosition(const VintraMath::Vec4& p, float, bool smooth)
{
    if (!InsideWorld(p))
        return;
    // Kept before any branch below writes mEye; a point refused above leaves it, and the field of
    // view, untouched.
    mPrevEye = mEye;
    mfFov = mShared.mfFov;
    CopyXYZ(mShared.mLastRequestedEye, p);
    if (mShared.meInterpolation == kTransition) {
        CopyXYZ(mEye, mTransition.GetCurrentEye());
        mfFov = mTransition.GetCurrentValue();
        return;
    }
    if (mShared.meInterpolation == kTimeLerp) {
        const float now = gEngineGameTime;
        // The test for a positive duration keeps EaseOf from dividing by zero.
        if (!mEyeBlendTimer.IsDone(now) && mEyeBlendTimer.Duration() > 0.0f) {
            // The eye swings around the target: horizontal distance, bearing
            // (the short way round) and height are eased separately.
            const float s = EaseOf(mEyeBlendTimer, now);
            float a[3], b[3];
            VintraMath::Vec3Sub(a, mBlendStartEye, mBlendStartTarget);
            VintraMath::Vec3Sub(b, mShared.mLastRequestedEye, mShared.mLastRequestedTarget);
            const float r0 = std::sqrt(a[0] * a[0] + a[2] * a[2]), theta0 = std::atan2(a[2], a[0]);
            const float r1 = std::sqrt(b[0] * b[0] + b[2] * b[2]), theta1 = std::atan2(b[2], b[0]);
            // Both bearings lie within ±pi, so one correction is enough. From 170 to -170 degrees
            // the difference is -340, which becomes +20: the eye crosses 180 instead of going all
            // the way round.
            float delta = theta1 - theta0;
            if (delta > kPi)
                delta -= 2.0f * kPi;
            else if (delta < -kPi)
                delta += 2.0f * kPi;
            const float r = r0 + s * (r1 - r0), theta = theta0 + s * delta;
            // The centre is the target as already blended this frame, so eye and target travel
            // together. With s = 0.741, a distance going from 4 to 8 stands at 6.96.
            mEye.x = mTarget.x + r * std::cos(theta);
            mEye.y = mTarget.y + a[1] + s * (b[1] - a[1]);
            mEye.z = mTarget.z + r * std::sin(theta);
            mfFov = mfBlendStartFov + s * (mShared.mfFov - mfBlendStartFov);
            return;
        }
        mShared.meInterpolation = kImmediate;
    }
    if (mShared.meInterpolation == kLerp || smooth) {
        Approach(mEye, p, mShared.mfPositionLinearSpeed, mShared.mfPositionLinearSpeedY);
        return;
    }
    CopyXYZ(mEye, p);
}

// Writes the eased point and answers whether the blend is over. A null out answers false, the same
// as a blend still running.
bool GameCamera::BlendPoint(GameTimer& timer, const VintraMath::Vec4& from, const VintraMath::Vec4& to,
                            VintraMath::Vec4* out) const
{
    if (!out)
        return false;
    const float now = gEngineGameTime;
    if (timer.IsDone(now) || timer.Duration() <= 0.0f) {
        CopyXYZ(*out, to);
        return true;
    }
    const float s = EaseOf(timer, now);
    VintraMath::Vec3Lerp(*out, from, to, s);
    return false;
}

// Shifts only the start points, both by the same amount, so the swing's starting distance, bearing
// and height stay the same. The shift fades as the blend runs: at s = 0.741, moving the start by
// 10 moves the blended target by 2.59.
void GameCamera::OffsetBlendStart(const VintraMath::Vec4& delta)
{
    for (int i = 0; i < 4; ++i) {
        mBlendStartEye[i] += delta[i];
        mBlendStartTarget[i] += delta[i];
    }
}

void GameCamera::SetFromMatrix(const VintraMath::Mat44& m)
{
    VintraMath::Vec3Set(mEye, m.m[3][0], m.m[3][1], m.m[3][2]);
    VintraMath::Vec3Set(mUp, m.m[1][0], m.m[1][1], m.m[1][2]);
    // Measured from the new eye to the old target, so the camera keeps roughly its viewing
    // distance. The minimum of 0.01 keeps the target off the eye when the two coincide.
    const float distance = std::max(0.01f, VintraMath::Vec3Dist(mEye, mTarget));
    for (int i = 0; i < 3; ++i)
        mTarget[i] = mEye[i] + distance * m.m[2][i];
    // Called after eye and target are written, so the blend's start points are the new view; the
    // null points leave both in place.
    SetupCamera(PosParams::Manual(kTimeLerp, 0.4f, nullptr, nullptr));
    mbAutoUp = false;
}

} // namespace Morvek
