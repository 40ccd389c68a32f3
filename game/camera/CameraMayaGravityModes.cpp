// The two hand-steered development modes: the mouse inspection camera (Alt
// with a mouse button tumbles, pans or dollies) and the gravity-relative
// camera, whose frame turns with the physics world's gravity.
#include "game/camera/GameCamera.h"

#include "engine/base/EngineAccess.h"
#include "input/MorvekInput.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Scene/CameraMath.h"

#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Quat;
using VintraMath::Vec4;

constexpr float kGravityDegToRad = 0.017453292f;
constexpr float kStandardGravity = 9.80665f;
constexpr int kLeftAltKey = 0x38, kRightAltKey = 0xB8;

// The frame of the press has a state of its own, so both states count as held; testing one alone
// would miss part of a drag.
bool KeyHeld(const MorvekInput& input, int key)
{
    const uint32_t state = input.GetKeyState(key);
    return state == kInputPressed || state == kInputDown;
}

// A query that fails counts as a button that is up, whatever it left in the flag.
bool MouseButtonHeld(MorvekInput& input, int button)
{
    bool down = false;
    return input.IsMouseButtonDown(&down, button, 0) == kInputOk && down;
}

// The same step for both points keeps the view direction and the distance between them, so pans
// and dollies never turn the camera.
void MoveBoth(Vec4& eye, Vec4& target, const float* axis, float amount)
{
    for (int i = 0; i < 3; ++i) {
        eye[i] += axis[i] * amount;
        target[i] += axis[i] * amount;
    }
}

// Euler angles in degrees (x, y, z) as a rotation; null reads as none.
Quat GravityEulerQuat(const Vec4* degrees)
{
    Quat q;
    if (!degrees)
        return q;
    const float radians[3] = {degrees->x * kGravityDegToRad, degrees->y * kGravityDegToRad,
                              degrees->z * kGravityDegToRad};
    VintraMath::EulerToQuat_UA(q, radians, VintraMath::kEulerXYZ);
    return q;
}

} // namespace

// Writes eye and target only while Alt and a mouse button are held; every early return leaves them
// as they came in. With several buttons down, left wins over middle and middle over right. The
// steps come from mouse movement, so the frame time plays no part.
void GameCamera::UpdateMaya(float, Vec4& eye, Vec4& target)
{
    MorvekInput* input = Engine().Input();
    if (!input || Engine().LoadingScreenUp())
        return;
    float dx = 0.0f, dy = 0.0f;
    input->GetMouseX(&dx, 0);
    input->GetMouseY(&dy, 0);
    // A NaN or infinite delta would spread through the sums below into eye and target, so the
    // whole update is dropped.
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return;
    const bool left = MouseButtonHeld(*input, 0), right = MouseButtonHeld(*input, 1),
               middle = MouseButtonHeld(*input, 2);
    if (!KeyHeld(*input, kLeftAltKey) && !KeyHeld(*input, kRightAltKey))
        return;
    const auto& v = mCamera.GetViewMatrix().m;   // world to view, its columns the view's axes
    if (left) {
        VintraMath::Mat44 look;
        BuildLookAt(&look, mEye, mTarget, mUp);
        float w[3];
        VintraMath::Mat44MulVec3(w, look, mUp);
        // The sign sets which way a horizontal drag turns: -1 while the up vector, put through the
        // look-at matrix, still agrees with up or is at right angles to it, +1 once it opposes it.
        const float sign = VintraMath::Vec3Dot(w, mUp) < 0.0f ? 1.0f : -1.0f;
        float d[3], s[3];
        VintraMath::Vec3Sub(d, target, mEye);
        const float r0 = VintraMath::Vec3Mag(d);
        if (!VintraMath::Vec3NormalizeSafe(d, d))
            return;   // the eye on the target: nothing to tumble round
        VintraMath::Vec3Cross(s, d, mUp);
        // Looking straight along the up vector leaves no side axis to move on, so the tumble is
        // skipped.
        if (!VintraMath::Vec3NormalizeSafe(s, s))
            return;
        // The eye steps along straight lines, which changes its distance from the target; the
        // lines below slide it along the view line until the old distance r0 is back. For r0 = 10
        // and dx = 100 the side step is 2, r1 becomes about 10.2, and the eye moves about 0.2
        // toward the target.
        for (int i = 0; i < 3; ++i)
            eye[i] = mEye[i] + s[i] * (sign * 0.02f * dx) + mUp[i] * (0.02f * dy);
        float back[3];
        VintraMath::Vec3Sub(back, target, eye);
        const float r1 = VintraMath::Vec3Mag(back);
        if (r1 > 0.0f)
            for (int i = 0; i < 3; ++i)
                eye[i] += back[i] * ((r1 - r0) / r1);
    } else if (middle) {
        const float c0[3] = {v[0][0], v[1][0], v[2][0]}, c1[3] = {v[0][1], v[1][1], v[2][1]};
        MoveBoth(eye, target, c1, 0.02f * dy);
        MoveBoth(eye, target, c0, -0.02f * dx);
    } else if (right) {
        int x = 0, y = 0, width = 0, height = 0;
        GetScreenViewport(&x, &y, &width, &height);
        // Without a back buffer a term has no size to scale by and adds nothing.
        const float z = ((width > 0 ? dx / float(width) : 0.0f) + (height > 0 ? dy / float(height) : 0.0f)) * -20.0f;
        // The drag is measured as a share of the viewport: 64 pixels across a width of 1280 give
        // 0.05 * -20 = -1 unit along this axis. The target moves along too, so the dolly never
        // closes in on it.
        const float c2[3] = {v[0][2], v[1][2], v[2][2]};
        MoveBoth(eye, target, c2, z);
    }
}

// Puts the camera at rest in its initial frame: start, current and target agree, and any move
// under way is dropped. A null position means the origin.
void GameCamera::SetupGravityCamera(float maxRot, const Vec4* gravityInitRot, const Vec4* camInitRot,
                                    const Vec4* camInitPos)
{
    CameraGravityState& g = mGravityState;
    // Kept as a cosine so that it compares directly with dot products of unit axes: 30 degrees is
    // stored as about 0.866.
    g.mfTiltLimit = std::cos(maxRot * kGravityDegToRad);
    const Vec4 position = camInitPos ? Vec4(camInitPos->x, camInitPos->y, camInitPos->z, 1.0f) : Vec4(0, 0, 0, 1);
    g.mDestination = g.mStartPosition = g.mCurrentPosition = position;
    g.mTargetRotation = GravityEulerQuat(gravityInitRot);
    g.mInitialRotation = g.mStartRotation = g.mCurrentRotation = g.mTargetRotation;
    // Has to follow the assignments above, because it reads mCurrentRotation.
    ApplyGravityRotation();
    g.mCameraRotation = GravityEulerQuat(camInitRot);
    g.mbMoving = false;
    g.mfTotalDistance = g.mfTravelled = 0.0f;
}

// Turns the frame at once, without blending, by setting start, current and target together.
// Ignored during a move, whose interpolation still needs its own start and target.
void GameCamera::SetGravityCamChange(float rotX, float rotZ)
{
    CameraGravityState& g = mGravityState;
    if (g.mbMoving || (rotX == 0.0f && rotZ == 0.0f))
        return;
    const Vec4 angles(rotX, 0.0f, rotZ);
    const Quat d = GravityEulerQuat(&angles);
    Quat q;
    VintraMath::QuatMulQuat_UA(q, g.mTargetRotation, d);
    static const float kAxes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // All three axes are tested because a turn about one axis leaves that axis where it was. With
    // a limit of 30 degrees, a turn of 40 about x gives 1 for x but about 0.766 for y, below
    // 0.866, and is refused before any state has changed.
    for (const auto& axis : kAxes) {
        float a[3], b[3];
        VintraMath::QuatMulVec3(a, g.mInitialRotation, axis);
        VintraMath::QuatMulVec3(b, q, axis);
        if (VintraMath::Vec3Dot(a, b) < g.mfTiltLimit)
            return;   // beyond the largest tilt from the initial frame
    }
    g.mTargetRotation = g.mStartRotation = g.mCurrentRotation = q;
    ApplyGravityRotation();
}

void GameCamera::SetGravityCamPOV(const Vec4& camPos, const Vec4& camRotDelta)
{
    CameraGravityState& g = mGravityState;
    // A request for the destination already set is ignored together with its rotation. Without
    // this, repeating the call every frame would add camRotDelta again and again and restart the
    // move.
    if (std::fabs(camPos.x - g.mDestination.x) < 0.01f && std::fabs(camPos.y - g.mDestination.y) < 0.01f &&
        std::fabs(camPos.z - g.mDestination.z) < 0.01f)
        return;
    // Starting from the current position and rotation lets a new request take over in the middle
    // of a move without a jump.
    g.mStartPosition = g.mCurrentPosition;
    g.mDestination = Vec4(camPos.x, camPos.y, camPos.z, 1.0f);
    g.mfTravelled = 0.0f;
    float span[3];
    VintraMath::Vec3Sub(span, g.mDestination, g.mStartPosition);
    g.mfTotalDistance = VintraMath::Vec3Mag(span);
    g.mStartRotation = g.mCurrentRotation;
    const Quat d = GravityEulerQuat(&camRotDelta);
    Quat turned;
    VintraMath::QuatMulQuat_UA(turned, g.mTargetRotation, d);
    g.mTargetRotation = turned;
    // The initial frame turns by the same delta, so the tilt limit is measured from the new point
    // of view and not from the old one.
    VintraMath::QuatMulQuat_UA(turned, g.mInitialRotation, d);
    g.mInitialRotation = turned;
    g.mbMoving = true;
}

void GameCamera::UpdateGravityCamera(float dt, Vec4& eye, Vec4& target)
{
    CameraGravityState& g = mGravityState;
    if (g.mbMoving) {
        float v[3];
        VintraMath::Vec3Sub(v, g.mDestination, g.mCurrentPosition);
        // Each step covers 12 * dt of what is left, so the move slows as it nears the end. At dt =
        // 1/60 that is a fifth: a move of 10 goes 2, then 1.6, and the rotation is blended at 0.2,
        // then 0.36.
        VintraMath::Vec3Scale(v, v, 12.0f * dt);
        g.mfTravelled += VintraMath::Vec3Mag(v);
        // Being within 0.01 of the full length counts as arrival, and so does a long frame that
        // would overshoot. It also keeps the division below away from a zero total distance.
        if (g.mfTravelled + 0.01f < g.mfTotalDistance) {
            VintraMath::Vec3Add(g.mCurrentPosition, g.mCurrentPosition, v);
            VintraMath::QuatSlerp(g.mCurrentRotation, g.mStartRotation, g.mTargetRotation,
                                  g.mfTravelled / g.mfTotalDistance);
        } else {
            g.mStartPosition = g.mCurrentPosition = g.mDestination;
            g.mStartRotation = g.mCurrentRotation = g.mTargetRotation;
            g.mfTotalDistance = g.mfTravelled = 0.0f;
            g.mbMoving = false;
        }
    }
    Quat r;
    VintraMath::QuatMulQuat(r, g.mCurrentRotation, g.mCameraRotation);
    VintraMath::Mat44 view;
    VintraMath::QuatToMat44(view, r);
    VintraMath::Vec3Set(view.m[3], g.mCurrentPosition.x, g.mCurrentPosition.y, g.mCurrentPosition.z);
    // Removes the scale and skew that rounding in the quaternion products can leave, so the rows
    // read below are unit axes.
    VintraMath::Mat33OrthoNormalize(view);
    // A half turn about y: the frame's z axis is the view's backward one.
    static const float yAxis[3] = {0.0f, 1.0f, 0.0f};
    VintraMath::Mat44 half;
    VintraMath::Mat44SetRotation(half, -3.1415927f, yAxis);
    VintraMath::Mat44Mul(g.mViewMatrix, half, view);
    const auto& m = g.mViewMatrix.m;
    VintraMath::Vec3Set(eye, m[3][0], m[3][1], m[3][2]);
    // The target is just one unit along the view axis: it gives a direction, not a point of
    // interest.
    VintraMath::Vec3Set(target, m[3][0] + m[2][0], m[3][1] + m[2][1], m[3][2] + m[2][2]);
}

// Gravity keeps its strength and only changes direction; with no rotation it is (0, -9.80665, 0).
// Callers must update mCurrentRotation first.
void GameCamera::ApplyGravityRotation() const
{
    MorvekPhysicsWorld_Havok* world = Engine().PhysicsWorld();
    if (!world)
        return;
    static const float down[3] = {0.0f, -kStandardGravity, 0.0f};
    float gravity[3];
    VintraMath::QuatMulVec3(gravity, mGravityState.mCurrentRotation, down);
    world->SetGravity(gravity);
}

} // namespace Morvek
