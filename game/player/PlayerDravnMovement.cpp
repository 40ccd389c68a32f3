// The player controller's movement helpers: the speed and facing the
// locomotion reads from the stick, the dashes, the platform's velocity, the
// mass scales of pushes and grip throws, and the fall watch.
#include "game/player/PlayerDravn.h"

#include "simulation/destruction/DMMShield.h"

#include "animation/core/ChoreSet.h"
#include "animation/core/Params.h"
#include "animation/core/TrackSetData.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenPresence.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineTime.h"
#include "game/ai/AIManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/EventComp.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/locomotion/ActionDirectLocomotion.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/powers/AbilityManager.h"
#include "game/player/PlayerAimHelpers.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Morvek {

using VintraMath::Vec4;

namespace {

// Speeds and lengths up to this count as zero, which keeps the drift from dividing by a vanishing
// length.
constexpr float kMoveSmall = 1.1920929e-07f;
constexpr float kMoveDegToRad = 3.14159265f / 180.0f;

float MoveAttrib(RenID ren, const char* name) { return RenAttribGetFloat(ren, NameCrc(name)); }

// The matrix keeps its axes in rows, and row 2 is the forward z axis. Without a matrix the answer
// is the world's z axis.
Vec4 ForwardOf(const VintraMath::Mat44* world)
{
    return world ? Vec4(world->m[2][0], world->m[2][1], world->m[2][2]) : Vec4(0, 0, 1);
}

// A Ren without a position reads as standing at the origin.
Vec4 PositionOf(RenID ren)
{
    const Vec4* p = RenGetPosition(ren);
    return p ? *p : Vec4(0, 0, 0, 1);
}

} // namespace

// One curve shared by every player object, as it is a static local. A change through the returned
// reference shows in GetDesiredSpeed and in the gait and speed tests of UpdateMovement.
StickSpeedCurve& PlayerDravn::SpeedCurve()
{
    static StickSpeedCurve curve;
    return curve;
}

float PlayerDravn::EvaluateStickSpeed(const StickSpeedCurve& c, float magnitude)
{
    const float m = std::min(1.0f, magnitude);
    float value = 0.0f;
    if (m <= c.mIdleMag)
        value = 0.0f;
    else if (m <= c.mRunMag)
        value = m;   // each band maps its magnitudes onto themselves
    else if (c.mMaxSpeed > 2.0f)
        value = (c.mMaxSpeed - 2.0f) * (m - c.mRunMag) / (1.0f - c.mRunMag) + 2.0f;
    else
        value = c.mMaxSpeed;
    return std::min(c.mMaxSpeed, std::max(value, 0.0f));
}

float PlayerDravn::GetDesiredSpeed() const
{
    float s = EvaluateStickSpeed(SpeedCurve(), mMoveMagnitude);
    if (mSpeedLimitEnabled)
        s = std::min(std::max(s, 0.0f), mSpeedLimit);
    // In this action type the player stops instead of pressing into a target that is already
    // close. Both conditions must hold: closer than the minimum distance, and the stick pointing
    // along the facing. For unit vectors 0.707 is the cosine of about 45 degrees, so stepping
    // sideways or back stays possible.
    if (GetCurrentActionType() == 1) {
        Vec4 stick, facing;
        GetLeftStickDir2D(stick);
        GetDesiredFacingDir(facing);
        // The ranged target goes before the melee target when both are set.
        const RenID target = mTargeting.mRangedTarget ? mTargeting.mRangedTarget : mTargeting.mMeleeTarget;
        const Vec4* at = RenGetPosition(target);
        const Vec4* self = RenGetPosition(mOwner);
        if (at && self) {
            const float minimum = MoveAttrib(mOwner, "Orsek_Targeting_Locked_MinDistToTarget");
            // Squared distances are compared, which saves the square root.
            if (VintraMath::Vec3DistSqr(*at, *self) < minimum * minimum && VintraMath::Vec3Dot(stick, facing) > 0.707f)
                s = 0.0f;
        }
    }
    return s;
}

// Gives a starting animation block its direction. The orient block of the glaive lock turns the
// player by OrientForGlaiveLock and takes no angle. For other blocks only parameters of the angle
// type are written, since the setters below assume that type.
void PlayerDravn::OnChoreBlockStart(uint32_t chore, uint32_t block, Animation::Params& params) const
{
    static const uint32_t kGlaiveLockChore = NameCrc("CHORE_GLAIVE_LOCK");
    static const uint32_t kGlaiveLockOrient = NameCrc("GlaiveLock_Orient");
    if (chore == kGlaiveLockChore && block == kGlaiveLockOrient && RenIsValid(mGlaiveLockOpponent)) {
        OrientForGlaiveLock();
        return;
    }
    if (params.GetTypeId() != Animation::AnimTypes::AngleParams.Id())
        return;
    // While the stop signal of a dash is up, the angle follows the dash's own direction, not the
    // stick, which may have moved on since.
    if (SignalIn(kIn_StopMoveDash))
        params.SetAngleFromDirections(mFaceDir2D, mDashDirection);
    else
        SetLocomotionAngleParam(params);
}

// Angle from the facing to the melee target, measured on the ground. Returns false and leaves
// params alone without a valid target or without either position, which lets
// SetLocomotionAngleParam fall back to the stick.
bool PlayerDravn::SetMeleeTargetAngleParam(Animation::Params& params) const
{
    const RenID target = mTargeting.mMeleeTarget;
    const Vec4* at = RenIsValid(target) ? RenGetPosition(target) : nullptr;
    const Vec4* self = RenGetPosition(mOwner);
    if (!at || !self)
        return false;
    Vec4 direction(at->x - self->x, 0.0f, at->z - self->z, 0.0f);
    const float length = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    // With the target straight above or below, the length is 0 and the direction stays a zero
    // vector instead of becoming NaN.
    if (length > 0.0f)
        direction = Vec4(direction.x / length, 0.0f, direction.z / length, 0.0f);
    params.SetAngleFromDirections(mFaceDir2D, direction);
    return true;
}

// A melee target wins over the stick. Without one, a stick below 0.1 has no dependable direction,
// so the angle is set to 0.
void PlayerDravn::SetLocomotionAngleParam(Animation::Params& params) const
{
    if (SetMeleeTargetAngleParam(params))
        return;
    if (GetLeftStickMagnitude() < 0.1f) {
        params.SetValue(0, 0.0f);
        return;
    }
    Vec4 stick;
    GetLeftStickDir2D(stick);
    params.SetAngleFromDirections(mFaceDir2D, stick);
}

// Writes x, y and z only; w keeps what the caller had in it.
void PlayerDravn::GetLeftStickDir2D(Vec4& out) const
{
    for (int i = 0; i < 3; ++i)
        out[i] = mMoveInputFlat[i];
}

// The facing is the Ren's forward axis, unless action type 1 has a ranged target: then it is the
// unit vector to the aim point, with its height difference kept. An aim point exactly at the
// player's own position gives no direction and falls back to forward. As with the stick, w is not
// written.
void PlayerDravn::GetDesiredFacingDir(Vec4& out) const
{
    const LocationComp* location = RenGetMatrix(mOwner);
    const Vec4 forward = ForwardOf(location ? &location->matrix : nullptr);
    if (GetCurrentActionType() == 1 && mTargeting.mRangedTarget != 0) {
        Vec4 aim;
        RenID point = mTargeting.mRangedTargetPoint;
        RenGetAimPosition(RenGetRecord(mTargeting.mRangedTarget), aim, RenGetRecord(mOwner), &point);
        float v[3];
        VintraMath::Vec3Sub(v, aim, PositionOf(mOwner));
        if (VintraMath::Vec3Mag(v) > 0.0f) {
            VintraMath::Vec3Normalize(v, v);
            out.x = v[0], out.y = v[1], out.z = v[2];
            return;
        }
    }
    out.x = forward.x, out.y = forward.y, out.z = forward.z;
}

// An active move dash goes first, then the ground. In the air the answer is mAirTurnSpeed, which
// the jump step of UpdateMovement sets.
float PlayerDravn::GetTurnSpeed() const
{
    if (mStateFlags[kMoveDashActive])
        return MoveAttrib(mOwner, "Orsek_MoveDash_TurnSpeed") * kMoveDegToRad;
    if (IsSupported())
        return MoveAttrib(mOwner, "Orsek_TurnSpeed") * kMoveDegToRad;
    return mAirTurnSpeed;
}

// Moves mDesiredSpeed toward the drift speed the stick asks for, without passing it. With
// mMaxDriftSpeed 10, a half-pressed stick wants 5; from 3, an acceleration of 20 over 0.05 s adds
// 1 and gives 4, while from 4.5 it stops at 5. The deceleration attribute applies only when the
// wanted speed is about 0. True tells UpdateMovement that the drift owns the speed this frame.
bool PlayerDravn::UpdateAirDrift()
{
    if (!SignalOut(kOut_Drift))
        return false;
    const float target = mMaxDriftSpeed * mMoveMagnitude;
    const float step = (std::fabs(target) > kMoveSmall ? MoveAttrib(mOwner, "Orsek_Jump_Accel")
                                                        : MoveAttrib(mOwner, "Orsek_Jump_Deaccel")) *
                       gEngineFrameTime;
    if (target > mDesiredSpeed)
        mDesiredSpeed = std::min(std::max(mDesiredSpeed + step, -mMaxDriftSpeed), target);
    else if (mDesiredSpeed > target)
        mDesiredSpeed = std::min(std::max(mDesiredSpeed - step, target), mMaxDriftSpeed);
    return true;
}

// Signed angle in radians from the facing (a, b), given as x and z, to the stick: atan2 of the
// cross and the dot product, so neither needs unit length. Facing (0, 1) with the stick at (1, 0)
// gives atan2(1, 0), or +90 degrees, which UpdateMovement reads as left. A centred stick gives 0,
// so no turn.
float PlayerDravn::GetStickAngleFromFacing(float a, float b) const
{
    const float c = mMoveInputFlat[0], e = mMoveInputFlat[2];
    if (c * c + mMoveInputFlat[1] * mMoveInputFlat[1] + e * e == 0.0f)
        return 0.0f;
    return std::atan2(c * b - a * e, c * a + e * b);
}

// Sets up what the Begin functions use later: they read mDashDirection, and the old velocity is
// cleared here so that none of it carries over until they set the new one.
void PlayerDravn::PrepareMoveDash(bool turnToStick, const Vec4& direction)
{
    const float r = GetStickAngleFromFacing(mFaceDir2D.x, mFaceDir2D.z);
    // The heading is in degrees while the stick's angle is in radians, hence the division.
    if (turnToStick && r != 0.0f)
        if (LocationComp* location = RenGetMatrix(mOwner))
            location->SetRotationAxisAngle(Vec4(0, 1, 0), location->GetHeadingDegrees() + r / kMoveDegToRad);
    mDashDirection = direction;
    mMoveVelocity = Vec4();
    mStateFlags[kDashStarted] = mStateFlags[kDashStarted2] = true;
    const RenID target = mTargeting.mRangedTarget;
    // Only a target under AI control opens the auto-face window, and only if it lies within the
    // attribute's angle of the forward axis.
    if (RenIsValid(target) && gpAIManager && gpAIManager->GetAIComp(target)) {
        Vec4 aim;
        RenID point = mTargeting.mRangedTargetPoint;
        RenGetAimPosition(RenGetRecord(target), aim, RenGetRecord(mOwner), &point);
        float v[3];
        VintraMath::Vec3Sub(v, aim, PositionOf(mOwner));
        if (VintraMath::Vec3NormalizeSafe(v, v)) {
            const Vec4 forward = ForwardOf(mWorldMatrix);
            // Rounding can push the dot product of two unit vectors just past 1, where acos would
            // answer NaN.
            const float cosine = std::clamp(VintraMath::Vec3Dot(v, forward), -1.0f, 1.0f);
            if (std::acos(cosine) / kMoveDegToRad < MoveAttrib(mOwner, "Orsek_MoveDash_AutoFace_Angle"))
                mDashAutoFaceTimer.Start(MoveAttrib(mOwner, "Orsek_MoveDash_AutoFace_Timer"), gEngineGameTime);
        }
    }
    // The signal is set for one frame only.
    if (mStrafeActive && target != 0 && mEvents)
        mEvents->SetEvent(kOut_StayFacingToRangedTargetWithinLimit, true, EventComp::kOneFrame);
}

// The direction comes from PrepareMoveDash, and the speed is distance over time: 6 units in 0.3 s
// make 20 per second. The flag test keeps a second call from restarting the timer of a running
// dash.
void PlayerDravn::BeginMoveDash()
{
    if (mStateFlags[kMoveDashActive])
        return;
    const bool relative = mStateFlags[kDashRelative];
    const float t = MoveAttrib(mOwner, relative ? "Orsek_MoveDash_Relative_Timer" : "Orsek_MoveDash_Timer");
    const float l = MoveAttrib(mOwner, relative ? "Orsek_MoveDash_Relative_Distance" : "Orsek_MoveDash_Distance");
    const float speed = t > 0.0f ? l / t : 0.0f;   // a dash of no time does not move
    mDashTimer.Start(t, gEngineGameTime);
    // The dash stays level, whatever height mDashDirection holds.
    mMoveVelocity = Vec4(mDashDirection.x * speed, 0.0f, mDashDirection.z * speed);
    mStateFlags[kMoveDashActive] = true;
}

// The level air dash: like BeginMoveDash it drops the direction's height, unlike
// BeginAirDashToPoint, which flies up or down to its point.
void PlayerDravn::BeginAirDash()
{
    if (mStateFlags[kAirDashActive])
        return;
    const float t = MoveAttrib(mOwner, "Orsek_VurorAirdash_Timer");
    const float l = MoveAttrib(mOwner, "Orsek_VurorAirdash_Distance");
    const float speed = t > 0.0f ? l / t : 0.0f;
    mDashTimer.Start(t, gEngineGameTime);
    mMoveVelocity = Vec4(mDashDirection.x * speed, 0.0f, mDashDirection.z * speed);
    mStateFlags[kAirDashActive] = true;
    mStateFlags[kAirDashClears] = false;
}

// The point gives the direction only; how far the dash goes is set by distance and time. A caller
// that wants to arrive must pass the real distance, as AimedAirGlaiveAttack does.
void PlayerDravn::BeginAirDashToPoint(const Vec4& point, float time, float distance)
{
    if (mStateFlags[kAirDashActive])
        return;
    float d[3];
    VintraMath::Vec3Sub(d, point, PositionOf(mOwner));
    // Already at the point there is no direction to take, so the dash goes forward.
    if (!VintraMath::Vec3NormalizeSafe(d, d)) {
        const Vec4 forward = ForwardOf(mWorldMatrix);
        d[0] = forward.x, d[1] = forward.y, d[2] = forward.z;
    }
    mDashDirection = Vec4(d[0], d[1], d[2]);
    const float speed = time > 0.0f ? distance / time : 0.0f;
    mMoveVelocity = Vec4(d[0] * speed, d[1] * speed, d[2] * speed);
    mDashTimer.Start(time, gEngineGameTime);
    mStateFlags[kAirDashActive] = true;
    mStateFlags[kAirDashClears] = false;
}

// Time and distance are the fixed air dash attributes, so the dash may end before the target or
// beyond it.
void PlayerDravn::AirDashToTarget()
{
    if (mStateFlags[kAirDashActive] || !RenIsValid(mTargeting.mRangedTarget))
        return;
    const Vec4 target = PositionOf(mTargeting.mRangedTarget);
    BeginAirDashToPoint(target, MoveAttrib(mOwner, "Orsek_VurorAirdash_Timer"),
                        MoveAttrib(mOwner, "Orsek_VurorAirdash_Distance"));
}

// Picks a point to dive at, then flies there at one constant speed. A ranged target within range
// gives the point. Without one, with the charge-down signal, with the dumbfire attribute or with a
// target too far off, the point lies at full range along a pitched line ahead.
void PlayerDravn::AimedAirGlaiveAttack()
{
    if (mStateFlags[kAirDashActive])
        return;
    const float t = MoveAttrib(mOwner, "Orsek_AimedAirGlaiveAtk_Timer");
    const float range = MoveAttrib(mOwner, "Orsek_AimedAirGlaiveAtk_MaxRange");
    const bool chargeDown = SignalOut(kOut_DoAimedAirGlaiveAtk_ChargeDown);
    const Vec4 self = PositionOf(mOwner);
    Vec4 p;
    float d = range;
    bool targeted = false;
    if (!RenAttribGetBoolean(mOwner, NameCrc("Orsek_AimedAirGlaiveAtk_Only_Dumbfire")) && !chargeDown &&
        mTargeting.mRangedTarget != 0) {
        // A target that is set but no longer valid cancels the attack; it does not turn into an
        // untargeted one.
        if (!RenIsValid(mTargeting.mRangedTarget))
            return;
        GetAimPoint(p, mTargeting.mRangedTarget, 0);
        Vec4 minimum, maximum;
        // Lowers the aim point by half the height of the box that mPhysics reports.
        if (mPhysics && mPhysics->GetAabb(minimum, maximum))
            p.y -= 0.5f * (maximum.y - minimum.y);
        float u[3];
        VintraMath::Vec3Sub(u, p, self);
        VintraMath::Vec3NormalizeSafe(u, u);
        const float offset = MoveAttrib(mOwner, "Orsek_AimedAirGlaiveAtk_OffsetDistFromTarget");
        // Shifts the point along the line of approach, by the horizontal parts only: a positive
        // offset moves it beyond the target, a negative one brings it nearer.
        p.x += offset * u[0];
        p.z += offset * u[2];
        // Measured after the shifts, so the range test applies to the point really flown to.
        d = std::sqrt(VintraMath::Vec3DistSqr(p, self));
        targeted = d <= range;
    }
    if (!targeted) {
        const float angle = MoveAttrib(mOwner, chargeDown ? "Orsek_AimedAirGlaiveAtk_ChargeDown_Angle"
                                                          : "Orsek_AimedAirGlaiveAtk_Dumbfire_Downward_Angle");
        Vec4 w(0, 0, 1);
        // The pitch must come before the heading. It turns the z axis about x, and the heading
        // then swings the tilted line around the vertical; in the other order the tilt would
        // depend on where the player looks.
        VintraMath::Vec3RotateX_UA(w, w, angle * kMoveDegToRad);
        const LocationComp* location = RenGetMatrix(mOwner);
        VintraMath::Vec3RotateY_UA(w, w, location ? location->GetHeading() : 0.0f);
        p = Vec4(self.x + w.x * range, self.y + w.y * range, self.z + w.z * range, 1.0f);
        d = range;
    }
    // The speed is that of a full-range dive, and a nearer point shortens the time instead. Range
    // 12 in 0.4 s is 30 per second, so a point 6 away takes 0.2 s. The tests also keep both
    // divisions from a zero divisor.
    if (range >= d && range > 0.0f && t > 0.0f) {
        const float speed = range / t;
        BeginAirDashToPoint(p, d / speed, d);
    }
}

// Finds the velocity that the platform's spin gives to the spot where the player stands; the
// platform's straight motion is not part of it. Without a platform, without its physics, or
// standing on another character, mPlatformVelocity keeps its value.
void PlayerDravn::UpdatePlatformVelocity()
{
    // The platform the character stands on: the contact listener's last
    // entity while the character is supported.
    const RenID g = IsSupported() ? mContactRens[1] : 0;
    const Ren* platform = RenGetRecord(g);
    if (!platform || !platform->physics || platform->physics->HasCharacter())
        return;
    Vec4 axis;
    float w = 0.0f;
    platform->physics->GetAngularVelocityAxisAndSpeed(axis, w);
    const float step = gEngineFrameTime;
    // A frame of no time would divide by zero below, and without spin there is nothing to carry.
    if (w == 0.0f || !(step > 0.0f)) {
        mPlatformVelocity = Vec4();
        return;
    }
    Vec4 centre;
    if (!platform->physics->GetPrimaryBodyCenterOfMass(centre))
        centre = PositionOf(g);
    float r[3];
    // Using the turned point rather than the tangent w x r keeps the player on the circle instead
    // of creeping outward each frame. For a vertical axis, r = (2, 0, 0), w = 1 and a step of
    // 0.01, the result is about (-0.01, 0, -2): the small x part is the pull inward.
    VintraMath::Vec3Sub(r, PositionOf(mOwner), centre);
    // r turned about the axis by w · step (Rodrigues).
    const float angle = w * step, c = std::cos(angle), s = std::sin(angle);
    float k[3] = {axis.x, axis.y, axis.z};
    VintraMath::Vec3NormalizeSafe(k, k);
    float kxr[3];
    VintraMath::Vec3Cross(kxr, k, r);
    const float kr = VintraMath::Vec3Dot(k, r);
    for (int i = 0; i < 3; ++i) {
        const float turned = r[i] * c + kxr[i] * s + k[i] * kr * (1.0f - c);
        mPlatformVelocity[i] = (turned - r[i]) / step;
    }
}

// Reads both curves from numbered attributes, _0_X and _0_Y upward. A key with a negative X or Y
// is left out, so a curve may hold fewer keys than kMaxKeys, or none. The curves are cleared
// first, so calling this again replaces the keys instead of adding to them.
void PlayerDravn::BuildMassScaleCurves()
{
    mPushMassScale.Clear();
    mGripThrowMassScale.Clear();
    char xName[64], yName[64];
    for (int k = 0; k < PiecewiseLinearCurve::kMaxKeys; ++k) {
        std::snprintf(xName, sizeof xName, "Orsek_MassScale_Push_%d_X", k);
        std::snprintf(yName, sizeof yName, "Orsek_MassScale_Push_%d_Y", k);
        const float px = MoveAttrib(mOwner, xName), py = MoveAttrib(mOwner, yName);
        if (px >= 0.0f && py >= 0.0f)
            mPushMassScale.AddKey(px, py);
        std::snprintf(xName, sizeof xName, "Orsek_MassScale_GripThrow_%d_X", k);
        std::snprintf(yName, sizeof yName, "Orsek_MassScale_GripThrow_%d_Y", k);
        const float gx = MoveAttrib(mOwner, xName), gy = MoveAttrib(mOwner, yName);
        if (gx >= 0.0f && gy >= 0.0f)
            mGripThrowMassScale.AddKey(gx, gy);
    }
}

// A curve without keys scales by 1, which leaves the push unchanged.
float PlayerDravn::GetPushMassScale(float mass) const
{
    return mPushMassScale.count > 0 ? mPushMassScale.Evaluate(mass) : 1.0f;
}

// The thrown Ren's own scale goes before the curve. An own value of 0 counts as set; only a
// negative one hands over to the curve.
float PlayerDravn::GetGripThrowMassScale(RenID thrown, float mass) const
{
    const float own = RenAttribGetFloat(thrown, 0x1E629CF6u);
    if (own >= 0.0f)
        return own;
    return mGripThrowMassScale.count > 0 ? mGripThrowMassScale.Evaluate(mass) : 1.0f;
}

// Kills a player who falls too long and too far. While the player is not in the air or out of
// control, each call moves the start position and restarts the timer. Once airborne both stand
// still, and death needs the timer to be done and the height to differ by more than the attribute.
// UpdateMovement calls this only while the vertical velocity is not upward.
void PlayerDravn::UpdateFallWatch()
{
    const float health = mGameComp ? mGameComp->GetHealth() : 0.0f;
    const bool alive = mGameComp && !(health <= 0.0f);   // a NaN counts as alive
    const Vec4 position = PositionOf(mOwner);
    if (alive && (SignalOut(kOut_Airborne) || SignalOut(kOut_OutOfControl))) {
        // The absolute difference is used, so being carried upward by that much counts as well.
        if (mFallWatchTimer.IsDone(gEngineGameTime) &&
            std::fabs(position.y - mFallStartPos.y) > RenAttribGetFloat(mOwner, 0xFD5FBAE3u))
            mGameComp->FallToDeath(0);
        return;
    }
    mFallStartPos = position;
    mFallWatchTimer.Start(RenAttribGetFloat(mOwner, 0x79CD3E21u), gEngineGameTime);
}

// Also used on teleport, so that no dash or leftover velocity moves the player away from the new
// place.
void PlayerDravn::ResetMovementVelocity()
{
    mStateFlags[kMoveDashing] = mStateFlags[kVurorAirDashing] = false;
    mStateFlags[kDashFromSpeed] = mStateFlags[kDashPending] = mStateFlags[kDashRelative] = false;
    mMoveVelocity = Vec4();
    if (mCharacter)
        mCharacter->motion.Reset();
}
// A root-drive clip's root track (track 0 without one) between two times.
static bool SampleRootMovement(const Animation::Block& block, float from, float to, Vec4& movement)
{
    // Movement is in the clip's own axes, and UpdateMovement turns it into world axes. On false it
    // is left unwritten.
    const DefRAnimBlock* def = block.Def();
    if (!def || def->mAnimInfosCount == 0)
        return false;
    AssetCatalogItem* item = nullptr;
    const void* data = AssetCatalog::GetAssetData(uint32_t(def->mAnimInfos[0].mAnimID), ASSET_TYPE_ANIMATION, &item);
    if (!data)
        return false;
    const Animation::TrackSetData clip(data);
    bool sampled = false;
    if (clip.GetTrackCount() > 0) {
        static const uint32_t root = NameCrc("root[0]");
        // The lookup gives a negative index when the name is not there, which max turns into track
        // 0.
        const int track = std::max(clip.FindTrackIndex(root), 0);
        VintraMath::TQPair a, b;
        if (clip.SampleTrack(track, from, nullptr, a) && clip.SampleTrack(track, to, nullptr, b)) {
            movement = Vec4(b.t.x - a.t.x, b.t.y - a.t.y, b.t.z - a.t.z);
            sampled = true;
        }
    }
    // The asset stays locked while the clip reads from its data, so every path after a successful
    // GetAssetData has to come through here.
    AssetCatalog::UnlockAsset(item);
    return sampled;
}

// The frame's movement pass, whose steps depend on their order: the desired speed feeds the drift,
// the landing test reads the reference height before it is renewed, the jump kinds set the turn
// and drift speeds, and the dashes come last because the interrupt check can leave the function
// early.
void PlayerDravn::UpdateMovement()
{
    const float step = gEngineFrameTime;
    const float m = mMoveMagnitude;

    // 1. Desired speed.
    if (mStateFlags[kDashFromSpeed]) {
        // In this state the desired speed simply follows the velocity the dash already has.
        mDesiredSpeed = std::sqrt(VintraMath::Vec3Dot(mMoveVelocity, mMoveVelocity));
    } else if (!SignalOut(kOut_MoveWindowOpen) || !mInputEnabled) {
        // UpdateAirDrift changes mDesiredSpeed itself when it answers true, so it must be called
        // here and before the airborne test. In the air without drift the speed stays as it is.
        mDesiredSpeed = 0.0f;
    } else if (!UpdateAirDrift() && !SignalOut(kOut_Airborne)) {
        const float limit = mLocomotion ? mLocomotion->GetMaxSpeed() : 0.0f;
        const float down = 25.0f * step;
        if (m > SpeedCurve().mIdleMag)
            mDesiredSpeed = std::max(std::min(std::max(mDesiredSpeed + 20.0f * step * m, 0.0f), limit),
                                     mDesiredSpeed - down);
        else
            mDesiredSpeed = std::min(std::max(mDesiredSpeed - down, 0.0f), limit);
    }

    // 2. Root drive: the clip's root track moves the character.
    bool rootDriven = false;
    if (SignalOut(kOut_RootDrivingPosition) && mRootDriveEnabled) {
        ChoreManager* chores = mAnimation ? mAnimation->choreManager : nullptr;
        Animation::Chore* chore = chores ? chores->FindChore(mRootDriveChore[0]) : nullptr;
        const Animation::Block* block = chore ? chore->FindBlock(mRootDriveChore[1]) : nullptr;
        if (block) {
            // The time goes forward first and the frame samples from time - step to time, so
            // successive frames cover the clip without a gap or an overlap.
            mRootDriveTime += step;
            Vec4 movement;
            if (SampleRootMovement(*block, mRootDriveTime - step, mRootDriveTime, movement)) {
                // Dropped before the turn into world axes, so it is the clip's own forward travel
                // that goes, not the world's z.
                if (mRootDriveIgnoreZ)
                    movement.z = 0.0f;
                Vec4 world = movement;
                if (const VintraMath::Mat44* w = mWorldMatrix)   // rows: the Ren's x, y and z axes
                    for (int i = 0; i < 3; ++i)
                        world[i] = movement.x * w->m[0][i] + movement.y * w->m[1][i] + movement.z * w->m[2][i];
                // The clip gives a distance, while mMoveVelocity is a speed, so it is divided by
                // the step. A frame of no time gives a velocity of 0.
                const float inverse = step > 0.0f ? 1.0f / step : 0.0f;
                mMoveVelocity = Vec4(world.x * inverse, world.y * inverse, world.z * inverse);
            } else {
                mMoveVelocity = Vec4();
            }
            // Set even when sampling failed: the clip still owns the movement, and the player
            // stands still this frame.
            rootDriven = true;
        }
    }
    // On the ground nothing carries over from the last frame, unless a root-driven clip, a dash or
    // floating is supplying the velocity.
    if (!rootDriven && IsSupported() && !mStateFlags[kMoveDashing] && !SignalIn(kIn_Floating))
        mMoveVelocity = Vec4();

    // 3. Air drift toward the stick.
    if (SignalOut(kOut_Drift) && SignalOut(kOut_MoveWindowOpen)) {
        Vec4 previous = mPreviousMove;
        // Takes off the velocity inherited from the support at the jump, so that the stick steers
        // the player's own movement and not the platform's share.
        if (mCarriedByPlatform && mSupportRen != 0)
            previous = Vec4(previous.x - mMoveVelocity2.x, previous.y - mMoveVelocity2.y, previous.z - mMoveVelocity2.z);
        const Vec4 forward = ForwardOf(mWorldMatrix);
        const Vec4 right(forward.z, 0.0f, -forward.x);   // the Ren's x axis on the ground
        // Both in the Ren's ground frame (x, z).
        const float vx = previous.x * right.x + previous.z * right.z, vz = previous.x * forward.x + previous.z * forward.z;
        const float sx = mMoveInputFlat[0], sz = mMoveInputFlat[2];
        const float tx = (sx * right.x + sz * right.z) * mDesiredSpeed, tz = (sx * forward.x + sz * forward.z) * mDesiredSpeed;
        // Blends halfway from the present velocity to the wanted one for the direction, then gives
        // the blend the length mDesiredSpeed. From (0, 4) to (4, 0) at speed 4 the middle is (2,
        // 2), which is stretched to about (2.83, 2.83): the path bends without losing speed. If
        // the two cancel out, the drift is 0.
        float bx = vx + (tx - vx) * 0.5f, bz = vz + (tz - vz) * 0.5f;
        const float length = std::sqrt(bx * bx + bz * bz);
        bx = length > kMoveSmall ? bx / length * mDesiredSpeed : 0.0f;
        bz = length > kMoveSmall ? bz / length * mDesiredSpeed : 0.0f;
        // Under root drive the drift is added on top of the clip's movement; otherwise it replaces
        // the horizontal velocity. The vertical part is untouched either way.
        if (!rootDriven)
            mMoveVelocity.x = mMoveVelocity.z = 0.0f;
        mMoveVelocity.x += bx * right.x + bz * forward.x;
        mMoveVelocity.z += bx * right.z + bz * forward.z;
    }

    // 5. Landing, by the height fallen since the player last stood.
    SetIn(kIn_LandSoft, false);
    SetIn(kIn_LandHard, false);
    SetIn(kIn_LandSoftRunning, false);
    const float height = RenGetPositionOrOrigin(mOwner).y;
    if (mMoveVelocity.y <= 0.0f) {
        // mReferenceHeight is still the one from the previous frame. Step 6 sets it to the present
        // height once the player stands, so testing after it would always find a drop of 0.
        const float drop = std::fabs(mReferenceHeight - height);
        UpdateFallWatch();
        // The hard height is tested first, as a drop past it normally passes the soft one too.
        // With 3 for soft and 8 for hard, a drop of 5 is soft, and a stick above 0.1 makes it the
        // running kind. There is no test for support, so the signals can rise during the fall.
        if (drop >= MoveAttrib(mOwner, "Orsek_LandHardHeight"))
            SetIn(kIn_LandHard, true);
        else if (drop >= MoveAttrib(mOwner, "Orsek_LandSoftHeight"))
            SetIn(m <= 0.1f ? kIn_LandSoft : kIn_LandSoftRunning, true);
    }

    // 6. Reference height.
    if (!IsSupported()) {
        // In the air the highest point counts: jumping from 10 up to 12 and coming down at 7 is a
        // drop of 5, not 3.
        mReferenceHeight = std::max(mReferenceHeight, height);
    } else {
        if (!rootDriven && !SignalIn(kIn_Floating))
            mMoveVelocity.y = 0.0f;
        mReferenceHeight = height;
        // Standing again ends the ride, so the inherited velocity is no longer to be taken off in
        // the drift.
        if (mCarriedByPlatform) {
            mCarriedByPlatform = false;
            mMoveVelocity2 = Vec4();
        }
    }

    // 7.
    if (SignalOut(kOut_ResetAirborneComboSignals)) {
        // The request is taken down as it is served, so it acts once.
        SetOut(kOut_ResetAirborneComboSignals, false);
        SetAirborneCombosAvailable();
    }

    // 8. Jump kinds.
    if (SignalOut(kOut_DoJump)) {
        SetOut(kOut_DoJump, false);
        mAirTurnSpeed = MoveAttrib(mOwner, "Orsek_Jump_TurnSpeedAirborne");
        mMaxDriftSpeed = MoveAttrib(mOwner, "Orsek_Jump_MaxDriftSpeed");
        mAirButtonTimeLimit = MoveAttrib(mOwner, "Orsek_Jump_MaxButtonDownTime");
        mRootDriveIgnoreZ = RenAttribGetBoolean(mOwner, NameCrc("Orsek_Jump_RootDriveIgnoreZ"));
        const Ren* support = RenIsValid(mSupportRen) ? RenGetRecord(mSupportRen) : nullptr;
        if (support && support->physics) {
            Vec4 direction;
            float speed = 0.0f;
            support->physics->GetVelocityDirectionAndSpeed(direction, speed);
            // The jump keeps the velocity of what the player stood on. Without a support that has
            // physics, the platform velocity is cleared too.
            mMoveVelocity2 = Vec4(direction.x * speed, direction.y * speed, direction.z * speed);
        } else {
            mMoveVelocity2 = mPlatformVelocity = Vec4();
        }
        // With the stick held, the air speed starts from the character's real speed, so a running
        // jump keeps its pace. With the stick centred the jump goes straight up. mStickCentered is
        // still the previous pass's answer, since step 11 renews it.
        if (!mStickCentered) {
            const Vec4 v = mCharacter ? mCharacter->motion.GetVelocity() : Vec4();
            mDesiredSpeed = std::sqrt(VintraMath::Vec3Dot(v, v));
        } else {
            mMoveVelocity.x = mMoveVelocity.z = 0.0f;
            mDesiredSpeed = 0.0f;
        }
        mJumpStarted = true;
    } else if (SignalOut(kOut_DoDoubleJump) && RenAttribGetBoolean(mOwner, NameCrc("Orsek_VurorJump_Enable"))) {
        SetOut(kOut_DoDoubleJump, false);
        if (!mStickCentered && !mStrafeActive) {
            const Vec4 forward = ForwardOf(mWorldMatrix);
            const float turn = GetStickAngleFromFacing(forward.x, forward.z);
            ActionDirectLocomotionBase::RotateRenAboutUp(mOwner, turn);
            Vec4 turned;
            VintraMath::Vec3RotateY_UA(turned, mMoveVelocity, turn);
            mMoveVelocity = Vec4(turned.x, mMoveVelocity.y, turned.z);
        }
        mMoveVelocity.x = mMoveVelocity.z = 0.0f;
        mAirTurnSpeed = MoveAttrib(mOwner, "Orsek_VurorJump_TurnSpeedAirborne") * kMoveDegToRad;
        mMaxDriftSpeed = MoveAttrib(mOwner, "Orsek_VurorJump_DriftSpeed");
        mAirButtonTimeLimit = MoveAttrib(mOwner, "Orsek_VurorJump_MaxButtonDownTime");
    } else if (SignalOut(kOut_DoingFloat)) {
        mAirTurnSpeed = MoveAttrib(mOwner, "Orsek_Floating_TurnSpeedAirborne");
        mMaxDriftSpeed = MoveAttrib(mOwner, "Orsek_Floating_MaxDriftSpeed");
    }
    // Comes after the jump kinds, so while the airborne signal is up this value replaces the turn
    // speed they set; their drift speed and button time stay.
    if (SignalOut(kOut_Airborne))
        mAirTurnSpeed = MoveAttrib(mOwner, "Orsek_TurnSpeedAirborne") * kMoveDegToRad;

    // 9. The combat style runs out.
    if (mCinematicStyleTime >= 0.0f) {
        mCinematicStyleTime -= step;
        if (mCinematicStyleTime <= 0.0f)
            EnterCinematicStyleNeutral();
    }

    // 10. Turning toward the stick, or toward the lock target.
    const Vec4 forward = ForwardOf(mWorldMatrix);
    // Taken again from the world matrix rather than from the facing before the jump step, which
    // may have turned the Ren.
    const float angle = GetStickAngleFromFacing(forward.x, forward.z);   // radians
    const float degrees = angle / kMoveDegToRad;
    const float rate = GetTurnSpeed();
    if (SignalOut(kOut_TurnWindowOpen)) {
        if (!mStrafeActive) {
            // Too wide an angle is not turned at all, so the limit decides what counts as
            // steering. The turn shrinks with the angle left: at rate 10, step 0.02 and 1 radian
            // it is 0.2 radians. The clamp matters when rate times step passes 1, where the turn
            // would swing beyond the stick.
            if (m > 0.1f && rate != 0.0f && std::fabs(degrees) < MoveAttrib(mOwner, "Orsek_Jump_TurnAngleLimit"))
                ActionDirectLocomotionBase::RotateRenAboutUp(
                    mOwner, std::clamp(rate * angle * step, -std::fabs(angle), std::fabs(angle)));
        } else if (!mStateFlags[kMoveDashing]) {
            // With the lock on, the player faces the aim target instead of the stick, except
            // during a move dash, which keeps its own direction.
            if (mEvents)
                mEvents->FaceRen(GetAimTargetRen(), mTargeting.mRangedTargetPoint);
        }
    }

    // 11. The stick's direction relative to the facing.
    int32_t code = kDirectionCentered;
    // Forward is less than 20 degrees to either side, back starts at 125, and the sides lie
    // between. A stick at +90 is left, at -90 right, at 130 back. With a turn speed of 0 the sides
    // do not apply, and such a stick keeps the centred code.
    if (m > 0.1f) {
        if (degrees > -20.0f && degrees < 20.0f)
            code = kDirectionForward;
        else if (degrees > -125.0f && degrees <= -20.0f && rate != 0.0f)
            code = kDirectionRight;
        else if (degrees >= 20.0f && degrees < 125.0f && rate != 0.0f)
            code = kDirectionLeft;
        else if (std::fabs(degrees) >= 125.0f)
            code = kDirectionBack;
    }
    // The position in this table is the direction code it is compared with, so the order has to
    // follow the kDirection values.
    static constexpr int kDirectionSignals[5] = {kIn_DirectionCentered, kIn_DirectionLeft, kIn_DirectionRight,
                                                 kIn_DirectionForward, kIn_DirectionBack};
    for (int d = 0; d < 5; ++d)
        SetIn(kDirectionSignals[d], d == code);
    if (code == kDirectionCentered) {
        mStickCentered = true;
        mStickCenteredTime += step;
    } else {
        mStickCentered = false;
        mStickCenteredTime = 0.0f;
    }
    // Compared before mLastDirection takes the new code, so the signal is up only in the pass
    // where the direction changes.
    SetIn(kIn_DirectionChanged, code != mLastDirection);
    mLastDirection = code;

    // The gait the stick asks of a player on its own feet (standing on
    // something, its move window open, not in the air): past the speed
    // curve's run magnitude it runs, and the think pass times the run for
    // the running strike; above the idle magnitude it walks.
    const bool onFoot = IsSupported() && SignalOut(kOut_MoveWindowOpen) && !SignalOut(kOut_Airborne);
    SetIn(kIn_Running, onFoot && m > SpeedCurve().mRunMag);
    SetIn(kIn_Walking, onFoot && m > SpeedCurve().mIdleMag && m <= SpeedCurve().mRunMag);

    // 12. Dashes.
    if (mStateFlags[kVurorAirDashing])
        UpdateVurorAirDash();
    // With no dash running or pending there is nothing to interrupt, and the function ends here.
    // Anything added below this point would be skipped on such frames.
    if (SignalOut(kOut_InterruptMoveDash)) {
        if (!mStateFlags[kMoveDashing] && !mStateFlags[kVurorAirDashing] && !mStateFlags[kDashPending])
            return;
        StopMoveDash();
    }
    // Tested after the interrupt, whose StopMoveDash lowers the flag, so a dash stopped just now
    // is not updated again. The push signals also hold the update back, and with it the expiry of
    // the dash.
    if (mStateFlags[kMoveDashing] && !SignalOut(kOut_DashVurorPush) && !SignalOut(kOut_StartDashVurorPush))
        UpdateMoveDash();
}

// The air dash ends at its time or as soon as the move set drops its signal, whichever comes
// first.
void PlayerDravn::UpdateVurorAirDash()
{
    if (mDashTimer.IsDone(gEngineGameTime) || !SignalOut(kOut_DoingAirDash))
        FinishVurorAirDash();
}

void PlayerDravn::UpdateMoveDash()
{
    // With the turn window open the dash can be steered: the velocity keeps its length and takes
    // the Ren's present forward direction.
    if (SignalOut(kOut_TurnWindowOpen)) {
        const Vec4 forward = ForwardOf(mWorldMatrix);
        const float speed = std::sqrt(VintraMath::Vec3Dot(mMoveVelocity, mMoveVelocity));
        mMoveVelocity = Vec4(forward.x * speed, forward.y * speed, forward.z * speed);
    }
    if (mDashTimer.IsDone(gEngineGameTime)) {
        // A timer of no length closes the auto-face window together with the dash, so the facing
        // signals can be cleared in the same call.
        mDashAutoFaceTimer.Start(0.0f, gEngineGameTime);
        StopMoveDash();
    }
    if (!mDashAutoFaceTimer.IsDone(gEngineGameTime)) {
        SetOut(kOut_StayFacingToTarget, true);
    } else {
        SetOut(kOut_StayFacingToRangedTargetWithinLimit, false);
        SetOut(kOut_StayFacingToTarget, false);
    }
}

// A dash ends: its signal, its flags down, and the cool-down starts.
static void EndDash(PlayerDravn& player, int signal, int activeFlag)
{
    // Shared by both kinds of dash. The velocity is not cleared here; on the ground the next
    // UpdateMovement does that once the dash flag is down.
    player.SetIn(signal, true);
    bool* flags = player.mStateFlags;
    flags[activeFlag] = flags[PlayerDravn::kDashFromSpeed] = flags[PlayerDravn::kDashPending] = false;
    flags[PlayerDravn::kDashRelative] = false;
    // The dash timer is restarted with no length, so no time of the old dash is left over, and the
    // cool-down counts from the real end, even for a dash that was interrupted.
    player.mDashTimer.Start(0.0f, gEngineGameTime);
    player.mDashCooldownTimer.Start(MoveAttrib(player.Owner(), "Orsek_Dash_Cooldown_Timer"), gEngineGameTime);
}

void PlayerDravn::StopMoveDash() { EndDash(*this, kIn_StopMoveDash, kMoveDashing); }

void PlayerDravn::FinishVurorAirDash()
{
    EndDash(*this, kIn_FinishVurorAirDash, kVurorAirDashing);
    // The same flag that a jump sets, raised here because the player leaves the dash in the air.
    mJumpStarted = true;
    SetOut(kOut_StayFacingToRangedTargetWithinLimit, false);
}

// Makes each of these airborne combos available again, on the move set's request from
// UpdateMovement or after a teleport.
void PlayerDravn::SetAirborneCombosAvailable()
{
    for (int signal : {kIn_AirborneGlaiveComboAvailable, kIn_AirbornePushComboAvailable,
                       kIn_AirborneLightningComboAvailable, kIn_AirborneRepulseComboAvailable,
                       kIn_AirborneGlaiveThrowComboAvailable, kIn_AirborneDashComboAvailable,
                       kIn_AirborneEvadeComboAvailable})
        SetIn(signal, true);
}

void PlayerDravn::OnTeleported(bool jumpToMove)
{
    SetAirborneCombosAvailable();
    ResetMovementVelocity();
    if (mDMMShield)
        mDMMShield->ResetTimer();
    // The jump to the Move state is the caller's choice and needs a main layer; the resets around
    // it happen in either case.
    if (jumpToMove)
        if (MoveSetStateMachine* main = mCharacter ? mCharacter->MainLayer() : nullptr)
            main->JumpToMacroState(NameCrc("Move"));
    if (AbilityManager* abilities = AbilityManager::Get())
        abilities->StopAbilitiesOfRen(mOwner);
}

} // namespace Morvek
