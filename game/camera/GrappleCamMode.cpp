// The grapple and glaive-lock shots.
#include "game/camera/GrappleCamMode.h"

#include "game/camera/CameraGeometry.h"
#include "game/camera/GameCamera.h"

#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;

constexpr float kClearOffsetRadius = 0.21f;
constexpr float kLookAtCastRadius = 0.5f;
constexpr float kMinEyeDistance = 9.0f;
constexpr float kMinClearDistance = 0.2f;
// About 44 degrees above the horizontal.
constexpr float kMaxRise = 0.7f;                 // the sine of the steepest start direction
constexpr float kTurnAtOcclusion = 3.0f;         // an obstruction this far ahead turns the view
constexpr float kFollowRate = 0.3f;              // look-at and field of view, per frame
constexpr float kLockEyeRate = 0.1f;             // the glaive-lock eye, per frame

// These helpers keep w at 1 for points and 0 for offsets. The framed points differ: FramePair puts
// the framing weight in their w.
Vec4 Add3(const Vec4& a, const Vec4& b) { return Vec4(a.x + b.x, a.y + b.y, a.z + b.z, 1.0f); }
Vec4 Sub3(const Vec4& a, const Vec4& b) { return Vec4(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }
Vec4 Scale3(const Vec4& a, float k) { return Vec4(a.x * k, a.y * k, a.z * k, 0.0f); }
float Len3(const Vec4& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// Unit v, or (0, 0, 1) for a vector too short to normalise.
Vec4 Unit(const Vec4& v)
{
    Vec4 out;
    if (!VintraMath::Vec3NormalizeSafe(out, v))
        out = Vec4(0, 0, 1, 0);
    out.w = 0.0f;
    return out;
}

// Height and length stay the same, so a turned offset puts the eye on the same level circle around
// its base.
Vec4 TurnAboutVertical(const Vec4& v, float degrees)
{
    VintraMath::Mat44 m;
    VintraMath::EulerDegToMat(&m.m[0][0], 0.0f, degrees, 0.0f);
    Vec4 out;
    VintraMath::Mat44MulVec3(out, &m.m[0][0], v);
    out.w = 0.0f;
    return out;
}

void EaseToward(Vec4& p, const Vec4& goal, float rate)
{
    p.x += (goal.x - p.x) * rate, p.y += (goal.y - p.y) * rate, p.z += (goal.z - p.z) * rate;
}

// The two Rens' camera points with the framing weight and their box centre.
// A Ren that is gone frames from the origin.
void FramePair(Vec4 points[2], Vec4& centre, RenID follow, RenID target, float weight)
{
    points[0] = points[1] = Vec4(0, 0, 0, weight);
    GetRenCameraPoint(points[0], follow, weight);
    GetRenCameraPoint(points[1], target, weight);
    centre = Vec4(0, 0, 0, 1);
    GetPointsCentre(centre, points, 2);
    centre.w = 1.0f;
}

float AspectOf(const GameCamera& camera)
{
    return camera.mCamera.aspectRatio > 0.0f ? camera.mCamera.aspectRatio : EngineAspectRatio();
}

} // namespace

GrappleCamMode::GrappleCamMode() = default;

// True when something blocks the way. The two ignored Rens are normally the framed pair, which
// would otherwise stop casts that start at or near them.
bool GrappleCamMode::SphereCast(float& hitDistance, Vec4& hitPoint, RenID ignored1, RenID ignored2, const Vec4& from,
                                const Vec4& to, float radius)
{
    const RenID ignored[2] = {ignored1, ignored2};
    return CameraSystemSphereCastClosest(hitDistance, hitPoint, from, to, ignored, 2, radius,
                                         GameCamera::kCameraCastFlags);
}

// Returns the first unblocked offset with found set. If the turns are blocked as well, found stays
// unset and the turn whose hit lies farthest is offered, the earlier one on a tie, with the hit
// distance as its length.
GrappleCamMode::ClearOffset GrappleCamMode::FindClearOffset(const Vec4& offset, const Vec4& base, RenID ignored1,
                                                            RenID ignored2)
{
    ClearOffset result;
    result.direction = offset;
    float hitDistance = 0.0f;
    Vec4 hitPoint;
    if (!SphereCast(hitDistance, hitPoint, ignored1, ignored2, base, Add3(base, offset), kClearOffsetRadius)) {
        result.distance = Len3(offset);
        result.found = true;
        return result;
    }
    // Small turns come first, so the view leaves the wanted heading no more than it has to.
    static constexpr float kTurns[] = {45.0f, -45.0f, 90.0f, -90.0f, 135.0f, -135.0f, 180.0f};
    for (float turn : kTurns) {
        const Vec4 turned = TurnAboutVertical(offset, turn);
        if (!SphereCast(hitDistance, hitPoint, ignored1, ignored2, base, Add3(base, turned), kClearOffsetRadius)) {
            result.distance = Len3(turned);
            result.direction = turned;
            result.found = true;
            return result;
        }
        if (hitDistance > result.distance) {
            result.distance = hitDistance;
            result.direction = turned;
        }
    }
    return result;
}

// Places the shot once: look-at point between the pair, eye on the heading view0 already has, then
// the clearest offset near it. Update afterwards keeps the eye there, apart from the motion of a
// support.
void GrappleCamMode::Setup(RenID follow, RenID target, const GameCamera& view0)
{
    Vec4 points[2];
    FramePair(points, lookAtPoint, follow, target, framingRadius);
    float hitDistance = 0.0f;
    Vec4 hitPoint;
    // An obstacle between the follow Ren and the centre pulls the look-at point back to the hit,
    // on the follow Ren's side.
    if (SphereCast(hitDistance, hitPoint, follow, target, points[0], lookAtPoint, kLookAtCastRadius))
        VintraMath::Vec3Set(lookAtPoint, hitPoint.x, hitPoint.y, hitPoint.z);

    Vec4 from;
    view0.GetEye(from);
    Vec4 direction = Sub3(from, lookAtPoint);
    const float length = Len3(direction);
    direction = Unit(direction);
    if (direction.y > kMaxRise) {
        // Lowered to rise exactly asin 0.7 on the same heading.
        direction = Unit(Vec4(direction.x, 0.0f, direction.z, 0.0f));
        // The horizontal share that keeps the direction at unit length: sqrt(1 - 0.49), about
        // 0.714. An eye straight above has no heading left, so Unit supplies +z.
        const float level = std::sqrt(1.0f - kMaxRise * kMaxRise);
        direction = Vec4(direction.x * level, kMaxRise, direction.z * level, 0.0f);
    }
    // Uses the length from before the direction was lowered: an eye 4 away is moved out to 9, one
    // 15 away stays at 15.
    const float distance = std::max(length, kMinEyeDistance);
    offset = Scale3(direction, distance);
    eyePoint = Add3(lookAtPoint, offset);

    ClearOffset clear = FindClearOffset(offset, lookAtPoint, follow, target);
    if (!clear.found) {
        // Second attempt at look-at height with the same distance. It replaces the first result
        // when it reaches farther, even if it is blocked too.
        const Vec4 level = Scale3(Unit(Vec4(offset.x, 0.0f, offset.z, 0.0f)), distance);
        const ClearOffset flat = FindClearOffset(level, lookAtPoint, follow, target);
        if (clear.distance < flat.distance)
            clear.direction = flat.direction, clear.distance = flat.distance;
    }
    // The lower bound keeps the eye off the look-at point, where there would be no view direction.
    offset = Scale3(Unit(clear.direction), std::max(clear.distance, kMinClearDistance));
    eyePoint = Add3(lookAtPoint, offset);
    // Fitted last because it depends on the final eye position.
    fieldOfView = FitFov(lookAtPoint, view0.mfDefaultFov, eyePoint, points, 2, 2, 0.0f);
}

void GrappleCamMode::Update(Vec4& eye, Vec4& lookAt, float& fov, RenID follow, RenID target, float dt,
                            GameCamera& camera, const GameCamera& view0)
{
    const RenID support = GetSupportRen(follow);
    if (RenIsValid(support)) {
        // On a moving support the look-at point, the eye and the start of a running blend shift by
        // the same amount, so the shot rides along. A velocity of 3 and a dt of 0.02 give 0.06.
        const Vec4 carry = Scale3(GetSupportVelocity(follow), dt);
        lookAtPoint = Add3(lookAtPoint, carry);
        eyePoint = Add3(eyePoint, carry);
        camera.OffsetBlendStart(carry);
    }
    Vec4 points[2], middle;
    FramePair(points, middle, follow, target, framingRadius);
    const float fitted = FitFov(middle, view0.mfDefaultFov, eyePoint, points, 2, 2, 0.0f);
    VintraMath::Mat44 view;
    MakeLookAtMatrix(view, eye, middle, Vec4(0, 1, 0, 0));
    KeepSphereInView(view, middle, fieldOfView, AspectOf(camera), points[0], 0.0f);
    // Eased so that the zoom does not jump: from 40 toward a fitted 50 the next value is 43.
    fieldOfView += (fitted - fieldOfView) * kFollowRate;
    fov = fieldOfView;
    EaseToward(lookAtPoint, middle, kFollowRate);
    VintraMath::Vec3Set(lookAt, lookAtPoint.x, lookAtPoint.y, lookAtPoint.z);
    VintraMath::Vec3Set(eye, eyePoint.x, eyePoint.y, eyePoint.z);
    // What stands well in front of the eye on the line to the follow Ren
    // turns the view straight at it.
    float hitDistance = 0.0f;
    Vec4 hitPoint;
    // Just the output look-at is replaced; lookAtPoint keeps easing toward the centre, so the view
    // goes back to it once the line is clear. Hits nearer than 3 leave the view alone.
    if (SphereCast(hitDistance, hitPoint, follow, target, eye, points[0], kClearOffsetRadius) &&
        hitDistance >= kTurnAtOcclusion)
        VintraMath::Vec3Set(lookAt, hitPoint.x, hitPoint.y, hitPoint.z);
}

// Looks for a view from beside the line between the two Rens, first on the side where the eye
// already is, then on the other, and falls back to the present heading. The chosen offset stays
// fixed for UpdateLock.
void GlaiveLockCamMode::Setup(RenID follow, RenID target, const GameCamera& view0)
{
    Vec4 points[2];
    FramePair(points, lookAtPoint, follow, target, framingRadius);
    Vec4 from;
    view0.GetEye(from);
    Vec4 direction = Sub3(from, lookAtPoint);
    const float distance = std::max(Len3(direction), kMinEyeDistance);
    offset = Scale3(Unit(direction), distance);
    eyePoint = Add3(lookAtPoint, offset);
    const Vec4 ownEye = eyePoint;

    const Vec4 level(offset.x, 0.0f, offset.z, 0.0f);
    const float levelLength = Len3(level);
    const Vec4 axis = Sub3(points[0], points[1]);
    // Horizontal and at right angles to the line between the Rens: an axis of (4, 0, 0) gives (0,
    // 0, 4).
    const Vec4 across(-axis.z, 0.0f, axis.x, 0.0f);
    Vec4 side = Scale3(Unit(across), levelLength);
    float turn = kTurnDeg;
    // The sign of the dot product tells which side the eye is on. With across (0, 0, 4) and level
    // (3, 0, -5) it is -20, so side becomes (0, 0, -5.83) and the turn is reversed with it.
    if (across.x * level.x + across.z * level.z <= 0.0f) {
        side = Scale3(side, -1.0f);
        turn = -kTurnDeg;
    }
    const Vec4 first = TurnAboutVertical(Vec4(side.x, offset.y, side.z, 0.0f), turn);
    const Vec4 mirror = TurnAboutVertical(Vec4(-side.x, offset.y, -side.z, 0.0f), -turn);
    float hitDistance = 0.0f;
    Vec4 hitPoint;
    if (!SphereCast(hitDistance, hitPoint, follow, target, lookAtPoint, Add3(lookAtPoint, first), kClearRadius)) {
        offset = first;
    } else if (!SphereCast(hitDistance, hitPoint, follow, target, lookAtPoint, Add3(lookAtPoint, mirror),
                           kClearRadius)) {
        offset = mirror;
    } else if (SphereCast(hitDistance, hitPoint, follow, target, lookAtPoint, ownEye, kClearRadius)) {
        offset = Scale3(Unit(offset), std::max(hitDistance, kMinClearDistance));
    }
    eyePoint = Add3(lookAtPoint, offset);
    fieldOfView = FitFov(lookAtPoint, view0.mfDefaultFov, eyePoint, points, 2, 2, 0.0f);
}

void GlaiveLockCamMode::UpdateLock(Vec4& eye, Vec4& lookAt, float& fov, RenID follow, RenID target,
                                   const GameCamera& view0)
{
    Vec4 points[2], middle;
    FramePair(points, middle, follow, target, framingRadius);
    // The eye trails the moving centre at the offset chosen in Setup, closing a tenth of the gap
    // per frame.
    EaseToward(eyePoint, Add3(middle, offset), kLockEyeRate);
    float hitDistance = 0.0f;
    Vec4 hitPoint;
    // The shortened position is stored, so the eye eases out again from there. With an offset of
    // 10 and a hit at 4 the eye sits at 4; if the way is clear next frame and the centre is still,
    // it moves to 4.6.
    if (SphereCast(hitDistance, hitPoint, follow, target, middle, eyePoint, kClearRadius))
        eyePoint = Add3(middle, Scale3(Unit(Sub3(eyePoint, middle)), std::max(hitDistance, kMinClearDistance)));
    VintraMath::Vec3Set(eye, eyePoint.x, eyePoint.y, eyePoint.z);
    // Fitted after the eye was pulled in, so a closer eye gets a field of view that suits it.
    const float fitted = FitFov(middle, view0.mfDefaultFov, eyePoint, points, 2, 2, 0.0f);
    fieldOfView += (fitted - fieldOfView) * kFollowRate;
    fov = fieldOfView;
    EaseToward(lookAtPoint, middle, kFollowRate);
    VintraMath::Vec3Set(lookAt, lookAtPoint.x, lookAtPoint.y, lookAtPoint.z);
}

} // namespace Morvek
