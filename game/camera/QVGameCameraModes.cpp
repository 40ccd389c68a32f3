// The placement of the game camera's own modes: the power shots (lightning,
// the charging push and the two release shots), the lock-on strafe camera,
// the grip and over-the-shoulder shots, the player held in an enemy's grip,
// the finishing move and the vazid lock.
#include "game/camera/QVGameCamera.h"

#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/camera/CameraGeometry.h"
#include "game/camera/CameraViewHelpers.h"
#include "game/player/PlayerDravn.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenPresence.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;

constexpr float kStrafeHeightFactor = 0.5f;   // the height difference to the target counts half
constexpr float kStrafeLeadDistance = 5.0f;   // the look point ahead of a player without a target
// A squared length. Vectors shorter than about 0.35 mm are treated as having no direction.
constexpr float kSmallLengthSq = 1.1920929e-7f;
constexpr float kDegToRad = 0.017453292f;

Vec4 Sub3(const Vec4& a, const Vec4& b) { return Vec4(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }
float Dot3(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Len3(const Vec4& a) { return std::sqrt(Dot3(a, a)); }

// The test is negated so that NaN also takes the fallback. The fallback is returned as given,
// without normalizing, which lets SetupFinishingMove pass zeros to drop an axis.
Vec4 NormalOr(const Vec4& v, float fx, float fy, float fz)
{
    const float q = Dot3(v, v);
    if (!(q >= kSmallLengthSq))
        return Vec4(fx, fy, fz, 0.0f);
    const float k = 1.0f / std::sqrt(q);
    return Vec4(v.x * k, v.y * k, v.z * k, 0.0f);
}

// Gives the world origin for a Ren without a record, so the callers test the Ren first wherever
// that would matter.
Vec4 AimOf(RenID ren)
{
    Vec4 p(0, 0, 0, 1);
    if (const Ren* record = RenGetRecord(ren))
        RenGetAimPosition(record, p, nullptr, nullptr);
    return p;
}

// Row 2 of the Ren's matrix is its forward axis. It is passed on with whatever length the matrix
// gives it; without a matrix the world's Z axis is used.
Vec4 ForwardOf(RenID ren)
{
    if (const LocationComp* location = RenGetMatrix(ren))
        return Vec4(location->matrix.m[2][0], location->matrix.m[2][1], location->matrix.m[2][2], 0.0f);
    return Vec4(0, 0, 1, 0);
}

Vec4 PositionOf(RenID ren, const Vec4& otherwise)
{
    const Vec4* p = RenGetPosition(ren);
    return p ? *p : otherwise;
}

// The drift that turns the view off the line from the eye through the
// player: strongest when the eye stands right on it.
void PushDrift(Vec4& drift, const Vec4& toPlayer, const Vec4& view, float gain)
{
    // Both inputs are unit vectors, and only their level difference counts. With a gain of 0.04
    // and a difference 0.5 long, q is 0.25, 1 - q is capped at 0.5 and the push is 0.02. It fades
    // to nothing as q reaches 1.
    const Vec4 w(toPlayer.x - view.x, 0.0f, toPlayer.z - view.z, 0.0f);
    const float q = w.x * w.x + w.z * w.z;
    if (!(q < 1.0f))
        return;
    // When the two directions match exactly there is no side to push to, and the X axis picks one.
    const Vec4 n = NormalOr(w, 1.0f, 0.0f, 0.0f);
    const float k = gain * std::min(1.0f - q, 0.5f);
    drift.x += k * n.x, drift.y += k * n.y, drift.z += k * n.z;
}

// Limits to 0..1, with NaN giving 0 because it fails the comparison.
float Clamp01Positive(float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; }

// origin + distance along the orbit and pitch off forward, swung to the
// side on which the reference lies.
Vec4 OrbitPosition(const Vec4& origin, const Vec4& forward, const Vec4& reference, float pitch, float orbit,
                   float distance)
{
    // Angles are in radians and forward has to be a unit vector; side is level and up is square to
    // both. The squares of a, b and c add up to 1, so the result lies exactly distance away from
    // origin.
    const Vec4 side = NormalOr(Vec4(forward.z, 0.0f, -forward.x, 0.0f), 1.0f, 0.0f, 0.0f);
    const Vec4 up = NormalOr(Vec4(forward.y * side.z - forward.z * side.y, forward.z * side.x - forward.x * side.z,
                                  forward.x * side.y - forward.y * side.x, 0.0f),
                             0.0f, 1.0f, 0.0f);
    // The orbit is mirrored to the side where the reference already is, so the eye does not swing
    // across the line to get to its place.
    if (Dot3(side, reference) < 0.0f)
        orbit = -orbit;
    const float a = std::cos(orbit) * std::cos(pitch), b = std::cos(orbit) * std::sin(pitch), c = std::sin(orbit);
    return Vec4(origin.x + distance * (a * forward.x + b * up.x + c * side.x),
                origin.y + distance * (a * forward.y + b * up.y + c * side.y),
                origin.z + distance * (a * forward.z + b * up.z + c * side.z), origin.w);
}

// The eye orbiting the follow point against the line to the other Ren
// (modes 17 and 19).
Vec4 OrbitAgainstLine(const Vec4& follow, const Vec4& other, const Vec4& eye, const Vec4& targetOffset, float orbit,
                      float pitch, float distance)
{
    // Works with the level parts alone, so a height difference between the two Rens does not tilt
    // the orbit. Angles are in degrees here, unlike in OrbitPosition.
    const Vec4 d(other.x - follow.x, 0.0f, other.z - follow.z, 0.0f);
    const Vec4 rel(eye.x - follow.x, 0.0f, eye.z - follow.z, 0.0f);
    // Picks the sign of the orbit from the side the eye is on now, so the camera stays on that
    // side of the line.
    if (VintraMath::Vec3SignedAngleXZ(d, rel) > 0.0f)
        orbit = -orbit;
    float dir[4] = {0, 0, 0, 0};
    VintraMath::DirFromAnglesDeg(dir, orbit, pitch);
    const Vec4 n = NormalOr(d, 0.0f, 0.0f, 1.0f);
    // Three rows of four floats, the last of each being padding: the side, the world's up and the
    // level line. The line has no height, so the rows are square to each other. With both Rens in
    // one spot the line falls back to Z.
    alignas(16) float frame[12] = {n.z, 0.0f, -n.x, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, n.x, n.y, n.z, 0.0f};
    float out[3];
    VintraMath::Mat33MulVec3(out, frame, dir);
    return Vec4(follow.x + out[0] * distance + targetOffset.x, follow.y + out[1] * distance + targetOffset.y,
                follow.z + out[2] * distance + targetOffset.z, eye.w);
}

// s is 0 at the followed Ren and 1 at the other: 0.25 over a gap of 8 m lands 2 m along. It is not
// limited here, so a value outside 0..1 goes past the ends; the lock mode clamps it before the
// call.
Vec4 LerpTarget(const Vec4& follow, const Vec4& other, float s, const Vec4& offset)
{
    return Vec4(follow.x + (other.x - follow.x) * s + offset.x, follow.y + (other.y - follow.y) * s + offset.y,
                follow.z + (other.z - follow.z) * s + offset.z, 0.0f);
}

} // namespace

// For a large mover the point is the top centre of its bounding box: corners (0, 0, 0) and (4, 6,
// 2) give (2, 6, 1). The aim point serves for other Rens, and also when the mover has no physics
// or its box cannot be read.
Vec4 StrafeTargetPoint(RenID ren)
{
    const Ren* record = RenGetRecord(ren);
    const AIComp* ai = record && gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr;
    if (ai && ai->largeMover && record->physics) {
        Vec4 lo, hi;
        if (record->physics->GetAabb(lo, hi))
            return Vec4(0.5f * (lo.x + hi.x), hi.y, 0.5f * (lo.z + hi.z), 1.0f);
    }
    return AimOf(ren);
}

// ---------------------------------------------------------------------------
// Powers.

namespace {

constexpr float kReleaseRetryDistance = 2.0f;   // a wall nearer than this behind the released eye is tried around

// The line from the player to the target and its level side.
void PowerShotFrame(const Vec4& follow, const Vec4& target, Vec4& line, Vec4& side)
{
    // The line keeps its slope while the side is level. If the two points coincide, or the line is
    // vertical, the fallbacks still give usable axes.
    line = NormalOr(Sub3(target, follow), 0.0f, 0.0f, 1.0f);
    side = NormalOr(Vec4(line.z, 0.0f, -line.x, 0.0f), 1.0f, 0.0f, 0.0f);
}

Vec4 Plus3(const Vec4& a, const Vec4& b) { return Vec4(a.x + b.x, a.y + b.y, a.z + b.z, a.w); }

} // namespace

// Stores the eye relative to the player in a frame turned towards the target, and UpdateLightning
// puts it back in the same frame. With the target on Z an eye at (1, 2, -4) is stored as is; once
// the target stands on X instead, the eye comes out at (-4, 2, -1).
void QVGameCamera::SetupLightning()
{
    const Vec4* follow = RenGetPosition(mShared.mFollowRen);
    const Vec4* other = RenGetPosition(mShared.mTargetRen);
    // Without both Rens there is no line to measure against, and the earlier offset stays.
    if (follow == nullptr || other == nullptr)
        return;
    Vec4 line, side;
    PowerShotFrame(*follow, *other, line, side);
    const Vec4 rel = Sub3(mEye, *follow);
    mShared.mEyeOffset = Vec4(Dot3(rel, side), rel.y, Dot3(rel, line), 0.0f);
}

// The target is a weighted sum of the two positions, which lies between them when the weights add
// up to 1. It has to be settled before the frame is built, because without a target Ren the line
// runs to it.
void QVGameCamera::UpdateLightning(Vec4& eye, Vec4& target)
{
    const Vec4* follow = RenGetPosition(mShared.mFollowRen);
    const Vec4* other = RenGetPosition(mShared.mTargetRen);
    const LightningState& s = mLightning;
    if (follow && other)
        target = Vec4(s.followWeight * follow->x + s.targetWeight * other->x,
                      s.followWeight * follow->y + s.targetWeight * other->y,
                      s.followWeight * follow->z + s.targetWeight * other->z, 0.0f);
    if (follow == nullptr)
        return;
    // Without a target Ren the line runs to where the view rests.
    Vec4 line, side;
    PowerShotFrame(*follow, other ? *other : target, line, side);
    const Vec4& o = mShared.mEyeOffset;
    VintraMath::Vec3Set(eye, follow->x + o.x * side.x + o.z * line.x, follow->y + o.y + o.z * line.y,
                        follow->z + o.x * side.z + o.z * line.z);
}

void QVGameCamera::SetupChargingPush()
{
    mChargingPush.time = 0.0f;
    const Vec4* follow = RenGetPosition(mShared.mFollowRen);
    if (follow == nullptr)
        return;
    // Only the height of the target offset is used, so the orbit turns around the player's own
    // axis.
    const Vec4 focus(follow->x, follow->y + mShared.mTargetOffset.y, follow->z, 1.0f);
    // The ground's displacement is added to the eye first, so that on a moving support the angles
    // are measured from where it has carried the camera.
    const Vec4 view = Sub3(focus, Plus3(mEye, GetSupportDisplacement(mShared.mFollowRen)));
    const float heading = VintraMath::Vec3HeadingDeg(&view.x);
    if (std::isfinite(heading))   // straight down or up keeps the orbit it had
        mShared.mfOrbit = heading;
    mShared.mfPitch = VintraMath::Vec3PitchDeg(&view.x);
}

void QVGameCamera::UpdateChargingPush(Vec4& eye, Vec4& target)
{
    const Vec4& offset = mShared.mTargetOffset;
    if (const Vec4* other = RenGetPosition(mShared.mTargetRen))
        target = Vec4(other->x + offset.x, other->y + offset.y, other->z + offset.z, 0.0f);
    // The limits belong to the smart follow mode and are applied to the shared pitch itself, so
    // the limited value stays in the shared state. The maximum is applied last and wins if the two
    // are crossed.
    mShared.mfPitch = std::min(std::max(mShared.mfPitch, mSmartFollowState.mfMinPitch), mSmartFollowState.mfMaxPitch);
    const Vec4* follow = RenGetPosition(mShared.mFollowRen);
    if (follow == nullptr)
        return;
    float dir[4] = {0, 0, 0, 0};
    // The eye sits opposite the view direction, at the tuned distance from a point offset.y above
    // the player. With the angles pointing along Z, a pitch of 0 and a distance of 4, it ends 4 m
    // behind on Z at that height.
    VintraMath::DirFromAnglesDeg(dir, mShared.mfOrbit, mShared.mfPitch);
    const Vec4 back = NormalOr(Vec4(-dir[0], -dir[1], -dir[2], 0.0f), 0.0f, 0.0f, -1.0f);
    const float distance = mPowerShots.fChargingVurorPushDist;
    VintraMath::Vec3Set(eye, follow->x + back.x * distance, follow->y + offset.y + back.y * distance,
                        follow->z + back.z * distance);
    OffsetBlendStart(GetSupportDisplacement(mShared.mFollowRen));
}

// Remembers where the eye is at this moment, to be held until the delay has run out, and rearms
// the one-time computation of the release offset.
void QVGameCamera::ChargedVurorPushReleaseCamMode::Setup(QVGameCamera& camera)
{
    elapsed = 0.0f;
    camera.mShared.mfOrbit = camera.mShared.mfPitch = 0.0f;
    VintraMath::Vec3Set(anchorEye, camera.mEye.x, camera.mEye.y, camera.mEye.z);
    released = false;
}

// Works in two phases: the eye first holds its anchor for the delay, then sits at a fixed offset
// from the target point and moves along with it. The target follows its Ren in both.
void QVGameCamera::ChargedVurorPushReleaseCamMode::Update(QVGameCamera& camera, Vec4& eye, Vec4& target, float dt,
                                                          float distance, float delay, float distanceClose,
                                                          float delayClose)
{
    const GameCameraSharedVariables& shared = camera.mShared;
    Vec4 point = target;   // without a target Ren: the point the view rests on
    if (const Vec4* other = RenGetPosition(shared.mTargetRen))
        point = Vec4(other->x + shared.mTargetOffset.x, other->y + shared.mTargetOffset.y,
                     other->z + shared.mTargetOffset.z, 0.0f);
    VintraMath::Vec3Set(target, point.x, point.y, point.z);
    // Distance and delay are switched as a pair. This is read in each update, so the near mode may
    // change while the shot runs.
    if (shared.mbNearMode)
        distance = distanceClose, delay = delayClose;
    const Vec4 ground = GetSupportDisplacement(shared.mFollowRen);
    camera.OffsetBlendStart(ground);
    if (elapsed >= delay) {
        // Computed once, from the view direction at that moment: a distance of 5 looking along Z
        // gives (0, 0, -5). Later turns of the view do not change it. A delay of 0 gets here in
        // the first update.
        if (!released) {
            Vec4 forward;
            camera.GetFwd(forward);
            releaseOffset = Vec4(-distance * forward.x, -distance * forward.y, -distance * forward.z, 0.0f);
            // The charged push returns the offset unchanged; the repulse shot's version tests it
            // for walls first.
            releaseOffset = ComputeReleaseOffset(point, releaseOffset, shared);
            released = true;
        }
    } else if (!released) {
        // Reached only before the release. If a switch of near mode lengthens the delay
        // afterwards, the eye keeps its released offset instead of going back to the anchor. The
        // anchor moves with the ground while it waits.
        elapsed += dt;
        VintraMath::Vec3Set(anchorEye, anchorEye.x + ground.x, anchorEye.y + ground.y, anchorEye.z + ground.z);
        VintraMath::Vec3Set(eye, anchorEye.x, anchorEye.y, anchorEye.z);
        return;
    }
    VintraMath::Vec3Set(eye, point.x + releaseOffset.x, point.y + releaseOffset.y, point.z + releaseOffset.z);
}

Vec4 QVGameCamera::ChargedVurorPushReleaseCamMode::ComputeReleaseOffset(const Vec4&, const Vec4& offset,
                                                                        const GameCameraSharedVariables&) const
{
    return offset;
}

// Tries the offset as given, then a level one of the same length, and keeps the original if both
// are blocked. An offset of (0, 3, -4) is 5 long, so its level form is (0, 0, -5).
Vec4 QVGameCamera::RepulseAttackReleaseCamMode::ComputeReleaseOffset(const Vec4& targetPoint, const Vec4& offset,
                                                                     const GameCameraSharedVariables& shared) const
{
    // A wall counts only if it is nearer than kReleaseRetryDistance to the target point; one
    // farther out is accepted. The followed Ren is left out of the cast.
    const auto clearFor = [&](const Vec4& along) {
        float hitDistance = 0.0f;
        Vec4 hitPoint;
        const Vec4 to(targetPoint.x + along.x, targetPoint.y + along.y, targetPoint.z + along.z, 1.0f);
        return !CameraSystemSphereCastClosest(hitDistance, hitPoint, targetPoint, to, &shared.mFollowRen, 1,
                                              kRepulseReleaseCastRadius, 0) ||
               hitDistance >= kReleaseRetryDistance;
    };
    if (clearFor(offset))
        return offset;
    const float length = Len3(offset);
    const Vec4 flat = NormalOr(Vec4(offset.x, 0.0f, offset.z, 0.0f), 0.0f, 0.0f, 1.0f);
    const Vec4 level(flat.x * length, 0.0f, flat.z * length, 0.0f);
    return clearFor(level) ? level : offset;
}

// ---------------------------------------------------------------------------
// Strafe.

void QVGameCamera::SetupStrafe()
{
    // Starts without smoothing: the player's point, the look point and the direction take their
    // goal values at once, and UpdateStrafe eases from there.
    StrafeState& s = mStrafe;
    const RenID follow = mShared.mFollowRen, target = mShared.mTargetRen;
    s.playerPoint = AimOf(follow);
    if (RenIsValid(target)) {
        s.lookPoint = StrafeTargetPoint(target);
    } else {
        const Vec4 f = ForwardOf(follow);
        s.lookPoint = Vec4(s.playerPoint.x + kStrafeLeadDistance * f.x, s.playerPoint.y + kStrafeLeadDistance * f.y,
                           s.playerPoint.z + kStrafeLeadDistance * f.z, s.playerPoint.w);
    }
    Vec4 d = Sub3(s.lookPoint, s.playerPoint);
    // Halving the height flattens the view towards targets far above or below: a difference of (0,
    // 4, 3) counts as (0, 2, 3).
    d.y *= kStrafeHeightFactor;
    s.direction = NormalOr(d, 0.0f, 0.0f, 1.0f);
    s.drift = Vec4(0, 0, 0, 0);
    // The gain is ten times that of the update, so a camera standing right behind the player
    // starts clearly off the line. The drift is kept and goes on to fade in UpdateStrafe.
    PushDrift(s.drift, NormalOr(Sub3(s.playerPoint, mEye), 0.0f, 0.0f, 1.0f), s.direction, 0.4f);
    const Vec4 turned(s.direction.x + s.drift.x, s.direction.y + s.drift.y, s.direction.z + s.drift.z, 0.0f);
    s.direction = NormalOr(turned, 1.0f, 0.0f, 0.0f);
    mShared.mfDistance = mShared.mfIdealDistance;
}

// Builds the view in stages: smoothed player point, look point, drifted direction, then the
// distance and lift of the eye. The later stages use the smoothed values of the earlier ones, so
// their order matters.
void QVGameCamera::UpdateStrafe(Vec4& eye, Vec4& target)
{
    StrafeState& s = mStrafe;
    const RenID follow = mShared.mFollowRen, lookAt = mShared.mTargetRen;
    const Vec4 a = AimOf(follow);
    s.playerPoint.x += (a.x - s.playerPoint.x) * 0.4f;
    s.playerPoint.y += (a.y - s.playerPoint.y) * 0.4f;
    s.playerPoint.z += (a.z - s.playerPoint.z) * 0.4f;
    Vec4 n;
    if (RenIsInWorld(lookAt)) {
        Vec4 d = Sub3(StrafeTargetPoint(lookAt), s.playerPoint);
        d.y *= kStrafeHeightFactor;
        n = NormalOr(d, 0.0f, 0.0f, 1.0f);
    } else {
        n = ForwardOf(follow);
    }
    // The look point chases a spot 1 m ahead of the player's smoothed point, whatever the distance
    // to the target, so a far target does not make the view swing more.
    const Vec4 lead(s.playerPoint.x + n.x, s.playerPoint.y + n.y, s.playerPoint.z + n.z, 1.0f);
    s.lookPoint.x += (lead.x - s.lookPoint.x) * 0.6f;
    s.lookPoint.y += (lead.y - s.lookPoint.y) * 0.6f;
    s.lookPoint.z += (lead.z - s.lookPoint.z) * 0.6f;
    // Takes the metre off again. Once the look point has settled, the target is exactly the
    // player's smoothed point.
    VintraMath::Vec3Set(target, s.lookPoint.x - n.x, s.lookPoint.y - n.y, s.lookPoint.z - n.z);

    const Vec4 e = NormalOr(Sub3(s.lookPoint, s.playerPoint), 0.0f, 0.0f, 1.0f);
    PushDrift(s.drift, NormalOr(Sub3(s.playerPoint, mEye), 0.0f, 0.0f, 1.0f), e, 0.04f);
    // Uses the drift before it decays by 10%. A steady push of 0.02 per update therefore builds up
    // to 0.2 and no further.
    const Vec4 g(e.x + s.drift.x, e.y + s.drift.y, e.z + s.drift.z, 0.0f);
    s.drift.x *= 0.9f, s.drift.y *= 0.9f, s.drift.z *= 0.9f;
    Vec4& d = s.direction;
    // The direction takes 6% of the difference per update, which is what makes the camera swing
    // round slowly after a change of target.
    d.x += (g.x - d.x) * 0.06f, d.y += (g.y - d.y) * 0.06f, d.z += (g.z - d.z) * 0.06f;
    d = NormalOr(d, 0.0f, 0.0f, 1.0f);
    const float flat = d.x * d.x + d.z * d.z;
    if (flat < d.y * d.y) {   // never more than 45 degrees up or down
        // Setting the height to the level length gives 45 degrees: (0, 0.8, 0.6) becomes (0, 0.6,
        // 0.6) before normalizing. A vertical direction has no level part, ends at zero length and
        // takes the Z fallback.
        d.y = d.y > 0.0f ? std::sqrt(flat) : -std::sqrt(flat);
        d = NormalOr(d, 0.0f, 0.0f, 1.0f);
    }
    const float c = GetEnemyPullBack(*this);
    // s1 fades from 1 to 0 as the pull-back c grows from 0 to 2, s2 rises once the view points far
    // enough upwards, and f reaches 1 at a pull-back of 5.
    const float s1 = Clamp01Positive(1.0f - 0.5f * c);
    const float s2 = Clamp01Positive((d.y - 0.5235988f) / 0.2617994f);
    const float f = Clamp01Positive(c / 5.0f);
    const float distance = c + mShared.mfIdealDistance + 3.0f * s2 * s1;
    eye.x = lead.x - distance * d.x;
    // The lift grows with the distance. On a level view with an ideal distance of 4 and no
    // pull-back it is 4 × 0.2 = 0.8 m; with a pull-back of 5 the distance is 9 and the lift 9 ×
    // 0.5 = 4.5 m.
    eye.y = lead.y - distance * d.y + distance * (s1 * ((0.2f + (0.6f - 0.2f) * s2) - 0.2f) + 0.3f * f + 0.2f);
    eye.z = lead.z - distance * d.z;
}

// ---------------------------------------------------------------------------
// Grip and over the shoulder.

void QVGameCamera::VurorGripCamMode::Setup(QVGameCamera& camera)
{
    // Places the eye behind the player on the line from the target, 5 to 10 m out and 1 m up. The
    // anchor starts on the player and is drawn to the gripped Ren by the updates.
    const GameCameraSharedVariables& shared = camera.mShared;
    const Vec4 a = PositionOf(shared.mFollowRen, camera.mEye);
    anchor = Vec4(a.x, a.y, a.z, 1.0f);
    const Vec4 away = NormalOr(Sub3(anchor, PositionOf(shared.mTargetRen, camera.mTarget)), 0.0f, 0.0f, 1.0f);
    const float distance = std::clamp(fVurorGripPosDistFromTarget, 5.0f, 10.0f);
    eyePoint = Vec4(anchor.x + away.x * distance, anchor.y + away.y * distance + 1.0f, anchor.z + away.z * distance, 1.0f);
    releaseDirection = Vec4(0, 0, 1, 0);
    throwDirection = Vec4(0, 0, 0, 0);
    letGo = frozen = releaseArmed = false;
    frozenEye = eyePoint;
    frozenTarget = lastGripPoint = anchor;
    // A negative value means no distance yet; the first Update then takes the measured one
    // directly instead of easing from a stale number.
    smoothedDistance = -1.0f;
}

// Trails an anchor behind the gripped Ren, orbits the eye around the player opposite that anchor,
// pulls it in at walls, and finally lets the release logic decide whether the shot goes on
// following.
void QVGameCamera::VurorGripCamMode::Update(QVGameCamera& camera, Vec4& eye, Vec4& target)
{
    GameCameraSharedVariables& shared = camera.mShared;
    const Vec4* followAt = RenGetPosition(shared.mFollowRen);
    if (followAt == nullptr || !RenIsValid(shared.mTargetRen))
        return;
    const Vec4 focus(followAt->x + shared.mTargetOffset.x, followAt->y + shared.mTargetOffset.y,
                     followAt->z + shared.mTargetOffset.z, 1.0f);
    // After letting go, the point where the Ren was at that moment stands in for it, so the view
    // no longer follows the throw.
    const Vec4 grip = letGo ? holdPoint : AimOf(shared.mTargetRen);
    const Vec4 gap = Sub3(grip, focus);
    const float separation = Dot3(gap, gap);
    const Vec4 d = Sub3(grip, anchor);
    const float dd = Dot3(d, d);
    // Skips the division when both squared distances are 0. Otherwise the anchor covers dd / (dd +
    // separation) of its gap: half of it when the grip is as far from the anchor as from the
    // player, and less as the anchor closes in.
    if (dd + separation > 0.0f) {
        const float k = 1.0f - separation / (dd + separation);
        anchor.x += d.x * k, anchor.y += d.y * k, anchor.z += d.z * k;
    }
    const Vec4 rel = Sub3(camera.mEye, focus);
    const Vec4 toFocus = Sub3(focus, anchor);
    const Vec4 forward = NormalOr(toFocus, 0.0f, 0.0f, 1.0f);
    const float n = Len3(toFocus);
    float t = (n - fPosNearDist) / (fPosFarDist - fPosNearDist);
    // If the near and far distances are equal, the division gives an infinity or NaN; this form
    // turns a NaN into 0 and limits the rest to 0..1.
    t = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
    const float orbit = fPosOrbitDegNear + t * (fPosOrbitDegFar - fPosOrbitDegNear);
    const Vec4 wanted = OrbitPosition(focus, forward, rel, fVurorGripPosPitchDeg * kDegToRad, orbit * kDegToRad,
                                      fVurorGripPosDistFromTarget);
    const Vec4 step = Sub3(wanted, eyePoint);
    // The share of the step grows with its length: 0.5 for 1 m, 0.9 for 3 m and about 0.01 for 0.1
    // m. Small jitter is swallowed while large moves are caught up quickly.
    const float k = 1.0f - 1.0f / (Dot3(step, step) + 1.0f);
    eyePoint.x += step.x * k, eyePoint.y += step.y * k, eyePoint.z += step.z * k;
    eye = eyePoint;

    const Vec4 out = Sub3(eyePoint, focus);
    const Vec4 dir = NormalOr(out, 0.0f, 0.0f, 1.0f);
    float len = Len3(out);
    const RenID ignored[2] = {shared.mFollowRen, shared.mTargetRen};
    float hitDistance = 0.0f;
    Vec4 hitPoint;
    // Both Rens are ignored because the cast starts at the player. A hit shortens the distance,
    // but not below 0.1 m, so the eye stays off the focus. eyePoint itself is not pulled in, and
    // the view can go back out when the way is free.
    if (CameraSystemSphereCastClosest(hitDistance, hitPoint, focus, eyePoint, ignored, 2, 0.2f, 0))
        len = std::max(hitDistance, 0.1f);
    // Moves out slowly and in quickly, so the camera does not linger behind a wall. From 6 m to 2
    // m the next value is 3; from 2 m to 6 m it is 2.24.
    float rate = 0.06f;
    if (smoothedDistance < -0.5f)
        smoothedDistance = len;
    else if (smoothedDistance > len)
        rate = 0.75f;
    const float value = smoothedDistance + (len - smoothedDistance) * rate;
    VintraMath::Vec3Set(eye, focus.x + dir.x * value, focus.y + dir.y * value, focus.z + dir.z * value);

    const Vec4 u = NormalOr(Sub3(anchor, eye), 0.0f, 0.0f, 1.0f);
    const Vec4 w = NormalOr(Sub3(focus, eye), 0.0f, 0.0f, 1.0f);
    // The length of the line to the player measured along the view towards the anchor. A player 5
    // m away and 60 degrees off that view gives 2.5 m, so the target lies level with the player in
    // depth.
    const float depth = Len3(Sub3(focus, eye)) * Dot3(u, w);
    VintraMath::Vec3Set(target, eye.x + u.x * depth, eye.y + u.y * depth, eye.z + u.z * depth);

    const float hx = grip.x - focus.x, hz = grip.z - focus.z;
    VurorGripTargetReleaseLogic(target, eye, grip, hx * hx + hz * hz, shared);
    // The pair is stored only while the shot is not frozen. When the logic above freezes it in
    // this update, the view goes back to the pair stored by the previous one and stays there.
    if (!frozen) {
        frozenEye = eye, frozenTarget = target;
    } else {
        VintraMath::Vec3Set(eye, frozenEye.x, frozenEye.y, frozenEye.z);
        VintraMath::Vec3Set(target, frozenTarget.x, frozenTarget.y, frozenTarget.z);
    }
    lastGripPoint = grip;
    // Measured from the final eye, so a frozen shot feeds its real distance into the next update.
    smoothedDistance = Len3(Sub3(focus, eye));
}

void QVGameCamera::VurorGripCamMode::VurorGripTargetReleaseLogic(const Vec4& target, const Vec4& eye, const Vec4& grip,
                                                                 float horizontalSq, GameCameraSharedVariables& shared)
{
    // Until a throw or push begins, the line from eye to grip is refreshed in each call. Arming
    // fixes the last one, flattened, as the reference for the angle test.
    if (!releaseArmed) {
        releaseDirection = Sub3(grip, eye);
        const PlayerDravn* player = GetPlayerDravn(shared.mFollowRen);
        // The throw flags of the player's current move-set state.
        if (player && (player->IsDoingGripThrow() || player->IsDoingGripPush())) {
            releaseArmed = true;
            player->GetGripThrowDirection(throwDirection);
            releaseDirection.y = 0.0f;
            const float q = releaseDirection.x * releaseDirection.x + releaseDirection.z * releaseDirection.z;
            // With the grip almost straight above or below the eye the flat line has no usable
            // direction. The logic stays unarmed and tries again in the next update.
            if (q <= 0.0001f) {
                releaseArmed = false;
                return;
            }
            releaseDirection = NormalOr(releaseDirection, 0.0f, 0.0f, 1.0f);
        }
        if (!releaseArmed)
            return;
    }
    if (letGo)
        return;
    bool close = false;
    if (horizontalSq <= abandonFollowingRadius * abandonFollowingRadius) {
        close = true;
        // Near the player, a throw going against the view direction comes towards the camera:
        // letting go and freezing at once keeps the view from whipping round.
        if ((target.x - eye.x) * throwDirection.x + (target.z - eye.z) * throwDirection.z < 0.0f) {
            letGo = true, holdPoint = grip, frozen = true;
        }
    }
    const float gx = grip.x - eye.x, gz = grip.z - eye.z;
    if (!letGo && gx * gx + gz * gz > 0.0001f) {
        const Vec4 flat = NormalOr(Vec4(gx, 0.0f, gz, 0.0f), 0.0f, 0.0f, 1.0f);
        // Lets go when the flat line to the grip has turned away from the reference by more than
        // the tolerance. With 60 degrees the cosine is 0.5, so a dot product below that ends the
        // following.
        if (Dot3(releaseDirection, flat) < std::cos(followAngularTolerance * kDegToRad)) {
            letGo = true, holdPoint = grip;
            // Farther out the shot only lets go: the eye keeps easing around the held point and
            // comes to rest by itself.
            if (close)
                frozen = true;
        }
    }
}

// ---------------------------------------------------------------------------
// Payoff shots.

namespace {

constexpr uint32_t kFadeCastFlags = 0x280087;   // the line-of-sight casts' flags
constexpr float kPayoffFreeFlight = 4.0f;       // metres of flight a payoff needs ahead of the victim
constexpr float kPayoffCastRadius = 0.5f;
// Added to a squared gap, so an easing covers half the way at a gap of about 4.9 m, the root of
// 24, and a smaller share below that.
constexpr float kPayoffSoftness = 24.0f;

// Height is dropped, so a victim falling straight down counts as not moving in the payoff tests.
Vec4 FlatVelocityOf(RenID ren)
{
    float v[3] = {0, 0, 0};
    RenRecordGetVelocity(RenGetRecord(ren), v);
    return Vec4(v[0], 0.0f, v[2], 0.0f);
}

} // namespace

// A repeated request changes nothing, so calling this in each update does not keep pushing back
// the end of the shot.
void QVGameCamera::RequestPayoffStop(bool& stopping, GameTimer& timer)
{
    if (stopping)
        return;
    stopping = true;
    timer.Start(kPayoffStopTime, gEngineGameTime);
}

bool QVGameCamera::IsPayoffStopFinished(bool stopping, const GameTimer& timer)
{
    return stopping && timer.IsDone(gEngineGameTime);
}

// A payoff needs a victim launched faster than the given level speed and a free path ahead of it.
// A velocity of (3, -9, 4) counts as 5, too slow for a launch speed of 6.
bool QVGameCamera::CanStartPayoffMode(RenID victim, float launchSpeed) const
{
    if (!RenIsValid(victim))
        return false;
    const Vec4 v = FlatVelocityOf(victim);
    if (!(v.x * v.x + v.z * v.z > launchSpeed * launchSpeed))
        return false;
    const Vec4 dir = NormalOr(v, 0.0f, 0.0f, 1.0f);
    const Vec4 a = AimOf(victim);
    // The path is tested level at the height of the aim point, not along the arc of the flight.
    const Vec4 ahead(a.x + kPayoffFreeFlight * dir.x, a.y, a.z + kPayoffFreeFlight * dir.z, 1.0f);
    float hitDistance = 0.0f;
    Vec4 hitPoint;
    return !CameraSystemSphereCastClosest(hitDistance, hitPoint, a, ahead, &victim, 1, kPayoffCastRadius,
                                          GetCameraCastFlags() | kFadeCastFlags);
}

bool QVGameCamera::ShouldPayoffModeEnd(RenID victim)
{
    if (!RenIsValid(victim))
        return true;
    const Vec4 v = FlatVelocityOf(victim);
    // Ends the shot once the level speed is at or below 1 m/s. A victim that is no longer valid
    // ends it as well.
    return v.x * v.x + v.z * v.z <= 1.0f;
}

void QVGameCamera::SetupPayoff()
{
    PayoffState& s = mPayoff;
    s.lookPoint = RenIsInWorld(mShared.mTargetRen) ? AimOf(mShared.mTargetRen) : mTarget;
    // Keeps the side the camera is on and changes only the distance to the victim, so the cut does
    // not jump across.
    const Vec4 away = NormalOr(Sub3(mEye, s.lookPoint), 1.0f, 0.0f, 0.0f);
    s.eyePoint = Vec4(s.lookPoint.x + away.x * s.distance, s.lookPoint.y + away.y * s.distance,
                      s.lookPoint.z + away.z * s.distance, 1.0f);
    s.stopping = false;
}

void QVGameCamera::UpdatePayoff(Vec4& eye, Vec4& target)
{
    PayoffState& s = mPayoff;
    if (!RenIsInWorld(mShared.mTargetRen))
        return;   // the victim is gone: the shot holds where it is
    const Vec4 a = AimOf(mShared.mTargetRen);
    Vec4& look = s.lookPoint;
    Vec4& at = s.eyePoint;
    // While stopping, the shot brakes: the remaining share of the stop time is squared, so at half
    // time the steps are a quarter as long, and at the end they are zero.
    if (s.stopping) {
        const float left = (s.stopTimer.endTime - gEngineGameTime) / kPayoffStopTime;
        const float slow = left > 0.0f ? left * left : 0.0f;
        look.x += (a.x - look.x) * 0.06f * slow, look.y += (a.y - look.y) * 0.06f * slow,
            look.z += (a.z - look.z) * 0.06f * slow;
        VintraMath::Vec3Set(target, look.x, look.y, look.z);
        const Vec4 gap = Sub3(look, at);
        // The eye drifts in while it is more than 1 m from the look point, so the slow approach
        // does not run into the victim.
        if (Dot3(gap, gap) > 1.0f) {
            at.x += gap.x * 0.04f * slow, at.y += gap.y * 0.04f * slow, at.z += gap.z * 0.04f * slow;
            eye = at;
        }
        return;
    }
    const Vec4 catchUp = Sub3(a, look);
    // Covers a growing share of the gap: 1/25 at 1 m and 36/60 at 6 m. A slow victim is followed
    // softly and a fast one does not leave the frame.
    const float k = 1.0f - kPayoffSoftness / (Dot3(catchUp, catchUp) + kPayoffSoftness);
    look.x += catchUp.x * k, look.y += catchUp.y * k, look.z += catchUp.z * k;
    VintraMath::Vec3Set(target, look.x, look.y, look.z);
    const Vec4 v = Sub3(look, at);
    const float d = Len3(v);
    // An eye on the look point (a payoff distance of 0) has no way to back
    // off along: it stays where it is.
    if (d > 1e-5f) {
        const float wanted = s.distance;
        if (d <= wanted) {
            // Too near, the eye backs off by a tenth of what is missing: wanted 5 m and at 3 m, it
            // moves 0.2 m. Dividing by d turns v into a unit vector.
            const float back = (wanted - d) * 0.1f / d;
            at.x -= v.x * back, at.y -= v.y * back, at.z -= v.z * back;
        } else {
            const float o = d - wanted;
            // Too far, it closes in with the same softness as the look point: 2 m over moves about
            // 0.29 m, 6 m over moves 3.6 m.
            const float close = o * (1.0f - kPayoffSoftness / (o * o + kPayoffSoftness)) / d;
            at.x += v.x * close, at.y += v.y * close, at.z += v.z * close;
        }
    }
    eye = at;
}

// ---------------------------------------------------------------------------
// Held by an enemy, the finishing move and the vazid lock.

void QVGameCamera::UpdateInGripped(Vec4& eye, Vec4& target)
{
    // Looks at a point between player and holder and orbits the player on the side the eye is on.
    // A missing Ren is replaced by the current eye or target, so the math still has two points.
    const InGrippedState& s = mInGripped;
    const Vec4 follow = PositionOf(mShared.mFollowRen, mEye), holder = PositionOf(mShared.mTargetRen, mTarget);
    target = LerpTarget(follow, holder, s.fInVurorGrippedLerpStep, mShared.mTargetOffset);
    // Written in each update, so the tuned speeds take effect while the shot is running.
    mShared.SetPositionSpeeds(s.fInVurorGrippedQuadraticSpeed, s.fInVurorGrippedLinearSpeed,
                              s.fInVurorGrippedQuadraticSpeedY, s.fInVurorGrippedLinearSpeedY);
    eye = OrbitAgainstLine(follow, holder, mEye, mShared.mTargetOffset, s.fInVurorGrippedOrbit, s.fInVurorGrippedPitch,
                           s.fInVurorGrippedDist);
}

// Computes the eye once from the player's pose at the start. UpdateFinishingMove then moves just
// the target, so the camera stands still even if the animation carries the player away.
void QVGameCamera::SetupFinishingMove()
{
    FinishingMoveState& s = mFinishingMove;
    const LocationComp* player = RenGetMatrix(mShared.mFollowRen);
    if (player == nullptr)
        return;
    const VintraMath::Mat44& m = player->matrix;
    Vec4 axes[3];
    for (int r = 0; r < 3; ++r)
        axes[r] = NormalOr(Vec4(m.m[r][0], m.m[r][1], m.m[r][2], 0.0f), 0.0f, 0.0f, 0.0f);
    const float delta[3] = {s.fFinishingMoveDeltaX, s.fFinishingMoveDeltaY, s.fFinishingMoveDeltaZ};
    s.eye = Vec4(m.m[3][0], m.m[3][1], m.m[3][2], 1.0f);
    // Adds the deltas along the player's own axes: with the player's forward row along X, a Z
    // delta of -3 puts the eye 3 m back on X.
    for (int r = 0; r < 3; ++r)
        s.eye.x += axes[r].x * delta[r], s.eye.y += axes[r].y * delta[r], s.eye.z += axes[r].z * delta[r];
}

void QVGameCamera::UpdateFinishingMove(Vec4& eye, Vec4& target)
{
    // If the victim has no position, the target stays where it was while the eye keeps its fixed
    // place.
    if (const Vec4* victim = RenGetPosition(mShared.mTargetRen))
        VintraMath::Vec3Set(target, victim->x, victim->y + mFinishingMove.fFinishingMoveDeltaYView, victim->z);
    eye = mFinishingMove.eye;
}

// The same construction as the shot held by an enemy, but with the step limited to 0..1, so the
// target stays between the two Rens before the offset is added, and without touching the shared
// speeds.
void QVGameCamera::UpdateVurorLock(Vec4& eye, Vec4& target)
{
    const VurorLockState& s = mVurorLock;
    const Vec4 follow = PositionOf(mShared.mFollowRen, mEye), opponent = PositionOf(mShared.mTargetRen, mTarget);
    target = LerpTarget(follow, opponent, Clamp01Positive(s.fVurorLockLerpStep), mShared.mTargetOffset);
    eye = OrbitAgainstLine(follow, opponent, mEye, mShared.mTargetOffset, s.fVurorLockOrbit, s.fVurorLockPitch,
                           s.fVurorLockDist);
}

} // namespace Morvek
