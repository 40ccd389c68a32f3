// The smart-follow camera's update: the look-at point's soft follow, platform
// carry, slope pitch, the stay-behind swing and the adjustments that read
// last update's casts.
#include "game/camera/CameraOrbitMode.h"

#include "game/camera/CameraGeometry.h"
#include "game/camera/CameraTransition.h"
#include "game/camera/CameraViewHelpers.h"
#include "game/camera/GameCamera.h"

#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/base/EngineAccess.h"
#include "game/player/PlayerDravn.h"
#include "input/MorvekInput.h"
#include "physics/MorvekPhysicsObjects.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;

constexpr float kSmall = 1.1920929e-7f;
// Held in by the view casts to less than this share of its ideal distance,
// the eye eases behind the followed body.
constexpr float kPressedInShare = 0.5f;
using VintraMath::kRadToDeg;

// Keeps an integrated orbit within -180..180.
float NormaliseOrbit(float x)
{
    // Adding the remainder makes the truncation step over at the half turn: 190 gives trunc(380 /
    // 360) = 1 and so -170, while 370 gives 1 and so 10. Exactly 180 becomes -180.
    return x - 360.0f * std::trunc((std::fmod(x, 360.0f) + x) / 360.0f);
}

float ClampPitch(float pitch, const CameraOrbitMode& state)
{
    if (pitch < state.mfMinPitch)
        pitch = state.mfMinPitch;
    if (pitch > state.mfMaxPitch)
        pitch = state.mfMaxPitch;
    return pitch;
}

bool AutoCentrePressed()
{
    static const uint32_t action = NameCrc("ORSEK_AUTO_CENTER_CAMERA_RIGHT");
    MorvekInput* input = Engine().Input();
    bool pressed = false;
    // Both the status and the flag must agree; without an input object the button counts as not
    // pressed.
    return input && input->WasActionPressed(&pressed, action, 0) == kInputOk && pressed;
}

// The point a ragdolled Ren is looked at: its "neck[2]" part, while a
// physical behaviour drives it.
bool PhysicalNeck(RenID ren, Vec4& out)
{
    static const uint32_t neck = NameCrc("neck[2]");
    const AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
    if (!anim || !anim->choreManager || !anim->choreManager->IsBehaviorDriving())
        return false;
    const MorvekPhysicsEntity_Base* part = anim->FindPhysicalPartByBone(neck);
    if (!part)
        return false;
    VintraMath::Mat44 transform;
    part->GetTransform(transform);
    // The position is the transform's fourth row. Where this function returns false, out has not
    // been touched, and Update_SmartFollow relies on that.
    out = Vec4(transform.m[3][0], transform.m[3][1], transform.m[3][2], 1.0f);
    return true;
}

} // namespace

PlayerDravn* CameraOrbitMode::FollowController(const GameCameraSharedVariables& shared)
{
    return GetPlayerDravn(shared.mFollowRen);
}

// Settles the look-at point first, then pitch, weight and distance, and builds the eye from the
// results. The helpers fill cast slots along the way, and SubmitCastSlots sends them together at
// the end.
void CameraOrbitMode::Update_SmartFollow(float dt, Vec4& eye, Vec4& lookAt, GameCamera& camera,
                                         GameCameraSharedVariables& shared)
{
    // Clears the slots before the early return below, so a slot is sent only if a helper has
    // filled it in this update.
    for (int i = 0; i < kCastSlots; ++i) {
        mSlotQueued[i] = false;
        mSlotInputs[i] = MorvekPhysics::CastInput();
    }
    const bool pressed = AutoCentrePressed();
    // A gap of 1000 lies outside the range of a real one and tells SmartFollowAdjustments to
    // measure it. A second press while recentring leaves the running gap as it is.
    if (!mbRecentring && pressed)
        mfRecentreGap = 1000.0f;
    mbRecentring = mbRecentring || pressed;

    const Ren* follow = RenGetRecord(shared.mFollowRen);
    const LocationComp* location = RenGetLocationComp(follow);
    if (!follow || !location)
        return;
    const Vec4& position = location->Position();

    // Platform carry: what the Ren stands on moves the look-at point, the
    // last requested target, the anchor and a running blend along.
    mPlatformDisplacement = mPrevPlatformDisplacement = Vec4();
    // Forgets the platform stood on before the cut, so its rise is not added to the look-at point
    // at the new place.
    if (shared.mbCut)
        mPlatformRen = mPrevPlatformRen = kNoRen;
    mPlatformRen = GetSupportRen(shared.mFollowRen);
    if (const Ren* platform = RenGetRecord(mPlatformRen)) {
        RenRecordGetVelocity(platform, mPlatformDisplacement);
        // Turns the velocity into this update's step: 2 units a second over 0.02 seconds moves the
        // points by 0.04. Moving them all by the same step keeps the soft follow from taking the
        // ride for lag.
        VintraMath::Vec3Scale(mPlatformDisplacement, mPlatformDisplacement, dt);
        VintraMath::Vec3Add(shared.mLookAt, shared.mLookAt, mPlatformDisplacement);
        VintraMath::Vec3Add(shared.mLastRequestedTarget, shared.mLastRequestedTarget, mPlatformDisplacement);
        VintraMath::Vec3Add(mAnchor, mAnchor, mPlatformDisplacement);
        camera.OffsetBlendStart(Vec4(mPlatformDisplacement.x, mPlatformDisplacement.y, mPlatformDisplacement.z, 0.0f));
        // Keeps the last platform after the Ren has left it, so that its velocity can still be
        // read below for the step-off case.
        mPrevPlatformRen = mPlatformRen;
    } else {
        mPlatformRen = kNoRen;
    }
    if (const Ren* previous = RenGetRecord(mPrevPlatformRen)) {
        RenRecordGetVelocity(previous, mPrevPlatformDisplacement);
        VintraMath::Vec3Scale(mPrevPlatformDisplacement, mPrevPlatformDisplacement, dt);
    } else {
        mPrevPlatformRen = kNoRen;
    }

    mFocusPoint = Vec4(position.x, position.y + shared.mTargetOffset.y, position.z, 1.0f);
    // The result can be ignored: without a driven neck part, mFocusPoint keeps the position set
    // just above.
    PhysicalNeck(shared.mFollowRen, mFocusPoint);

    // Soft follow: small offsets are mostly absorbed, large ones followed.
    Vec4& l = shared.mLookAt;
    const float d[3] = {mFocusPoint.x - l.x, mFocusPoint.y - l.y, mFocusPoint.z - l.z};
    // This equals d² / (d² + 6), the share of the offset taken up per update: a horizontal offset
    // of 1 closes by 1/7, one of 3 by 9/15. Rising in a jump uses 30 instead, so a height offset
    // of 1 closes by just 1/31 and the view does not bob with the jump.
    const float fh = 1.0f - 6.0f / (d[0] * d[0] + d[2] * d[2] + 6.0f);
    const float k = d[1] > 0.0f && mbJumping ? 30.0f : 6.0f;
    float dy = (1.0f - k / (d[1] * d[1] + k)) * d[1];
    if (mPlatformRen == kNoRen && mPrevPlatformRen != kNoRen && mPrevPlatformDisplacement.y > 0.0f)
        dy += mPrevPlatformDisplacement.y;   // stepping off a rising platform keeps its rise
    l.x += d[0] * fh;
    l.y += dy;
    l.z += d[2] * fh;
    lookAt = Vec4(l.x, l.y, l.z, lookAt.w);

    shared.mfPitch = ClampPitch(shared.mfPitch, *this);
    // Runs before SmartFollowAdjustments, which needs the extra pitch for its rays and the extra
    // distance for the desired distance. The weight must be fresh too, as it scales the push
    // there.
    UpdateExtraPitchFromSlopesAndJumpingAndTitans(camera, shared);
    UpdateStayBehindWeight(dt, lookAt, shared);
    SmartFollowAdjustments(lookAt, camera, shared, dt);
    // The adjustments ease the pitch again, so it is clamped a second time.
    shared.mfPitch = ClampPitch(shared.mfPitch, *this);

    // The extra pitch comes on top of the clamped one and could carry the sum past the vertical,
    // where the orbit would no longer tell which side the eye is on.
    const float pitch = std::clamp(shared.mfPitch + mfExtraPitch, -85.0f, 85.0f);
    EyeFromAngles(eye, l, shared.mfOrbit, pitch, std::max(shared.mfDistance, 0.1f));
    // The view casts answer only next update, and the distance follows them
    // over a few more: a view turned round faster than that (the mouse
    // swung by a wall) would stand the eye behind the wall meanwhile. One
    // immediate sweep toward the eye it is given keeps it on this side.
    if (PullInToClearView(l, eye, shared))
        EyeFromAngles(eye, l, shared.mfOrbit, pitch, std::max(shared.mfDistance, 0.1f));
    // Next update's obstacle push sweeps toward this eye to see whether the way is clear.
    mLastEye = eye;
    mbLastEyeValid = true;
    // Closes a tenth of the gap per update.
    shared.mfFov += (shared.mfTargetFov - shared.mfFov) * 0.1f;
    SubmitCastSlots();
}

// Gathers a target pitch from jumping, falling and the slope underfoot, then eases toward it. The
// slope comes from two short rays queued here and read in the next update.
void CameraOrbitMode::UpdateExtraPitchFromSlopesAndJumpingAndTitans(GameCamera& camera,
                                                                    GameCameraSharedVariables& shared)
{
    float a = mbJumping ? -4.0f : 0.0f;
    const float b = mbJumping ? 1.0f : 0.0f;
    const Vec4* p = RenGetPosition(shared.mFollowRen);
    if (!p)
        return;
    // Without a player character controller the ground reference stays
    // where the follow started.
    if (const PlayerDravn* player = FollowController(shared); player && player->IsSupported()) {
        // While the player is supported the reference follows at least 0.3 below the position, so
        // dy stays positive on the ground and a small drop does not tilt the camera.
        mGroundReference = *p;
        mGroundReference.y = std::min(shared.mLastRequestedTarget.y - shared.mTargetOffset.y, p->y) - 0.3f;
    }
    const float dy = p->y - mGroundReference.y;
    if (dy < 0.0f) {
        const float hx = p->x - mGroundReference.x, hz = p->z - mGroundReference.z;
        // The floor of 0.5 bounds the tilt in a straight fall: dy = -0.2 gives atan2(-0.5, 0.5),
        // or -45 degrees. A drop of 1 over 2.5 units across gives the same.
        const float hd = std::max(std::sqrt(hx * hx + hz * hz), 0.5f);
        a += std::atan2(2.5f * dy, hd) * kRadToDeg;
    }
    const float g = GetEnemyPullBack(camera);

    CollisionSystem::QueryHandle& toward = mSlotHandles[kGroundRayToward];
    CollisionSystem::QueryHandle& away = mSlotHandles[kGroundRayAway];
    if (CollisionSystem::IsQueryValid(&toward) && CollisionSystem::IsQueryValid(&away)) {
        CollisionSystem::DeferredResult r7, r8;
        const bool got7 = CollisionSystem::FetchQueryResult(&toward, CollisionSystem::kDeferredRay, &r7);
        const bool got8 = CollisionSystem::FetchQueryResult(&away, CollisionSystem::kDeferredRay, &r8);
        // A ray that missed or went unanswered stands in with the height at which it ended.
        // mfGroundHeight still holds last update's value here and is replaced only further down.
        const float y7 = got7 && r7.hit ? r7.closest.position.y : mfGroundHeight;
        const float y8 = got8 && r8.hit ? r8.closest.position.y : mfGroundHeight;
        // Ground 0.2 higher on the side away from the eye than on the side toward it adds 11
        // degrees; the slope's share stops at 35 either way.
        a += std::clamp((y8 - y7) * 55.0f, -35.0f, 35.0f);
    }
    // Both handles are spent now; SubmitCastSlots fills them anew if the rays are accepted.
    toward = away = CollisionSystem::QueryHandle();

    const Vec4 q(p->x, p->y + 0.4f, p->z, 1.0f);
    // The rays start 0.4 above the position and end 0.1 below it, half a unit to either side.
    mfGroundHeight = q.y - 0.5f;
    float n[3] = {camera.mEye.x - q.x, 0.0f, camera.mEye.z - q.z};
    // With the eye straight overhead there is no horizontal direction to it, so a fixed axis is
    // used.
    if (!VintraMath::Vec3NormalizeSafe(n, n))
        VintraMath::Vec3Set(n, 0.0f, 0.0f, 1.0f);
    for (const int slot : {kGroundRayToward, kGroundRayAway}) {
        const float s = slot == kGroundRayToward ? 0.5f : -0.5f;
        const Vec4 end(q.x + s * n[0], q.y - 0.5f, q.z + s * n[2], 1.0f);
        MorvekPhysics::CastInput& input = mSlotInputs[slot];
        input = MorvekPhysics::CastInput();
        input.flags |= 0x4u;
        MorvekPhysics::CastInput::IgnoreRen(shared.mFollowRen, input, false);
        input.SetupInput(q, end, nullptr, GameCamera::kCameraCastFilter, 1, false,
                         "UpdateExtraPitchFromSlopesAndJumpingAndTitans");
        mSlotQueued[slot] = true;
    }

    // Tilts in faster than it lets go: from 0 toward 10 the first step is 0.9, while from 10
    // toward 0 it is 0.6.
    mfExtraPitch += (a - mfExtraPitch) * (std::fabs(a) <= std::fabs(mfExtraPitch) ? 0.06f : 0.09f);
    mfExtraDistance += (g + b - mfExtraDistance) * 0.06f;
}

// Sets how strongly the camera swings behind the Ren. The weight loses 40 percent per update and
// gains up to 0.4, so under steady movement it settles at r.
void CameraOrbitMode::UpdateStayBehindWeight(float dt, const Vec4& lookAt, const GameCameraSharedVariables& shared)
{
    mfStayBehindWeight *= 0.6f;
    if (mfStayBehindWeight < kSmall)
        mfStayBehindWeight = 0.0f;
    mfStayBehindTimer += dt;
    const PlayerDravn* player = FollowController(shared);
    // Steering the camera by hand or action type 1 restarts the wait, so the swing does not fight
    // the player.
    if (mbManualInput || (player && player->GetCurrentActionType() == 1))
        mfStayBehindTimer = 0.0f;
    const float m = VintraMath::Vec3DistSqr(lookAt, shared.mLastRequestedTarget);
    // The bounds are squared distances, 0.02 and 0.2 units. A gap of 0.1 gives (0.01 - 0.0004) /
    // 0.0396, about 0.24; below 0.02 the Ren counts as standing still and the wait starts over.
    if (m >= 0.0004f) {
        const float r = std::clamp((m - 0.0004f) / (0.04f - 0.0004f), 0.0f, 1.0f);
        if (mfStayBehindTimer > mfStayBehindDelay)
            mfStayBehindWeight += 0.4f * r;
    } else {
        mfStayBehindTimer = 0.0f;
    }
    mfStayBehindWeight = std::clamp(mfStayBehindWeight, 0.0f, 1.0f);
}

// Works on last update's casts first, then cancels them and queues new ones from the adjusted
// orbit. The order matters: CancelProbes clears the handles that the first half reads.
void CameraOrbitMode::SmartFollowAdjustments(const Vec4& t, GameCamera& camera, GameCameraSharedVariables& shared,
                                             float dt)
{
    const LocationComp* location = RenGetLocationComp(RenGetRecord(shared.mFollowRen));
    if (!location)
        return;
    // What is left of earlier pushes fades by 40 percent per update, so a constant push builds up
    // to 2.5 times its size.
    mfOrbitVelocity *= 0.6f;
    if (std::fabs(mfOrbitVelocity) < kSmall)
        mfOrbitVelocity = 0.0f;
    const VintraMath::Mat44& world = location->matrix;
    const Vec4 x(world.m[0][0], 0.0f, world.m[0][2], 0.0f);
    if (x.x * x.x + x.z * x.z < kSmall)
        return;
    const Vec4 forward(world.m[2][0], world.m[2][1], world.m[2][2], 0.0f);
    // Strafing and recentring: the orbit and pitch ease behind a player who
    // strafes, or close the gap the auto-centre button measured. A followed
    // Ren without a player character controller skips them.
    if (PlayerDravn* player = FollowController(shared)) {
        const bool strafing = player->GetCurrentActionType() == 1;
        // An eye that the view casts hold in at a fraction of its distance
        // is pressed against what stands beside the body: the casts from
        // there keep hitting it, and nothing else turns the camera away
        // from it (the obstacle push acts only beyond 2 units, the
        // stay-behind swing is weak at a walk), so it would stay pressed
        // there at the body's side. It eases behind the body as a strafe
        // makes it, where the way the body came is clear.
        const bool pressedIn = !mbManualInput && shared.mfDistance < kPressedInShare * shared.mfIdealDistance;
        if (strafing || mbRecentring || pressedIn) {
            // A strafe already eases the camera behind the player, so it ends a recentring in
            // progress.
            if (strafing)
                mbRecentring = false;
            player->mOrbitSpeed = 0.0f;
            mbContourActive = false;
            const float rate = mbRecentring ? mfRecentreRate : 0.1f;
            shared.mfPitch += (shared.mfIdealPitch - shared.mfPitch) * rate;
            // The orbit angle that puts the eye behind the body, taken from the body's flattened
            // first axis.
            const float h = WrapDegreesPositive(std::atan2(x.z, x.x) * 57.295776f);
            float g = ShortestAngleDeltaDegrees(WrapDegreesPositive(shared.mfOrbit), h);
            if (mbRecentring) {
                // Catches the marker of 1000 that Update_SmartFollow sets on a press; a measured
                // gap does not exceed 180.
                if (std::fabs(mfRecentreGap) > 180.0f)
                    mfRecentreGap = ShortestAngleDeltaDegrees(WrapDegreesPositive(shared.mfOrbit), h);
                // Rebuilds the orbit from the heading and the stored gap, so a body that turns
                // meanwhile takes the camera along. With a heading of 90, a gap of 40 and a rate
                // of 0.1 the orbit goes from 50 to 54 and the gap shrinks to 36.
                shared.mfOrbit = NormaliseOrbit(h - mfRecentreGap);
                g = mfRecentreGap;
            }
            shared.mfOrbit = NormaliseOrbit(shared.mfOrbit + g * rate);
            if (mbRecentring) {
                mfRecentreGap = ShortestAngleDeltaDegrees(WrapDegreesPositive(shared.mfOrbit), h);
                if (std::fabs(mfRecentreGap) < 5.0f)
                    mbRecentring = false;
            }
            // With weight and velocity at zero the stay-behind push below adds nothing and does
            // not compete with this ease.
            mfStayBehindWeight = 0.0f;
            mfOrbitVelocity = 0.0f;
            mAnchor = shared.mLastRequestedTarget;
        }
    }

    // Stay-behind push: swing toward the Ren's back while behind it.
    const Vec4& e = camera.mEye;
    const float v[3] = {e.x - shared.mLookAt.x, 0.0f, e.z - shared.mLookAt.z};
    if (v[0] * v[0] + v[2] * v[2] < kSmall)
        return;
    float hv[3], sx[3];
    VintraMath::Vec3Normalize(hv, v);
    VintraMath::Vec3Normalize(sx, x);
    float f = VintraMath::Vec3Dot(hv, sx);
    // Acts only while the eye is on the body's back side.
    if (VintraMath::Vec3Dot(hv, forward) < 0.0f) {
        f = std::clamp(f, -1.0f, 1.0f);
        // Squares the sideways share but keeps its sign, so the swing softens near the middle: 0.5
        // becomes 0.25 and, at full weight, a push of -0.3 degrees.
        f *= std::fabs(f);
        const float push = f * -1.2f * mfStayBehindWeight;
        mfOrbitVelocity += push;
        if (!mbManualInput && std::fabs(push) > 0.001f)
            mbContourActive = false;
    }

    // The view basis and the Ren's movement since last update.
    float fwd[3], side[3];
    VintraMath::Vec3Sub(fwd, t, e);
    if (!VintraMath::Vec3NormalizeSafe(fwd, fwd))
        VintraMath::Vec3Set(fwd, 0.0f, 0.0f, 1.0f);
    // The view direction turned by a quarter in the ground plane; the obstacle push measures
    // sideways movement along it.
    const float flat[3] = {-fwd[2], 0.0f, fwd[0]};
    if (!VintraMath::Vec3NormalizeSafe(side, flat))
        VintraMath::Vec3Set(side, 0.0f, 0.0f, 1.0f);
    float moved[3];
    VintraMath::Vec3Sub(moved, t, shared.mLastRequestedTarget);
    // Walking backward gives 0, so the look-ahead point does not run toward the camera.
    const float c = std::clamp(VintraMath::Vec3Dot(moved, forward), 0.0f, 1.0f);
    float m[3] = {forward.x * c, t.y - shared.mLastRequestedTarget.y, forward.z * c};
    if (!shared.mbCut) {
        if (RenIsValid(mPlatformRen)) {
            // Being carried is not walking: without this a ride would push the look-ahead point
            // along.
            VintraMath::Vec3Sub(m, m, mPlatformDisplacement);
            if (mPlatformDisplacement.y > 0.0f)
                mAnchor = t;
        }
    } else {
        mbRecentring = false;
        VintraMath::Vec3Set(m, 0.0f, 0.0f, 0.0f);
        mfOrbitVelocity = 0.0f;
        // Empties the handles, so the checks below skip casts made before the cut.
        ResetProbes();
        mAnchor = t;
        mPlatformDisplacement = Vec4();
        mPlatformRen = kNoRen;
        mbLastEyeValid = false;
        OrbitBehindFollowRen(shared);
        shared.mfPitch = shared.mfIdealPitch;
    }

    float dir[3] = {0.0f, 0.0f, 0.0f};
    // Below 0.003 units of movement the direction stays zero and the look-ahead point falls on the
    // look-at point.
    if (VintraMath::Vec3MagSqr(m) >= 9e-6f)
        VintraMath::Vec3Normalize(dir, m);
    Vec4 lookAhead(t.x + 5.0f * dir[0], t.y + 5.0f * dir[1], t.z + 5.0f * dir[2], 1.0f);
    Vec4 eyeCandidate = e;

    float desired = shared.mfIdealDistance + mfExtraDistance;
    if (shared.mfPitch > 0.0f && desired > 2.4f) {
        const float r = std::clamp(shared.mfPitch / mfMaxPitch, 0.0f, 1.0f);
        // Looking from above brings the camera in toward 2.4, quickly at first. From 4.4 at half
        // of the maximum pitch it is 0.0625 * 2 + 2.4 = 2.525.
        desired = std::pow(1.0f - r, 4.0f) * (desired - 2.4f) + 2.4f;
    }
    if (mbContourActive)
        mAnchor = shared.mLastRequestedTarget;

    // Last update's view casts.
    bool seen = false;
    CollisionSystem::DeferredResult lookAheadHit, targetToEye, lookAheadToEye;
    // During a contour only the camera-distance cast is queued, so these three handles are empty
    // and the obstacle push rests.
    if (CollisionSystem::IsQueryValid(&mViewCasts[kLookAheadCast]) &&
        CollisionSystem::IsQueryValid(&mViewCasts[kTargetToEyeCast]) &&
        CollisionSystem::IsQueryValid(&mViewCasts[kLookAheadToEyeCast])) {
        seen = CollisionSystem::FetchQueryResult(&mViewCasts[kLookAheadCast], 0, &lookAheadHit) &&
               CollisionSystem::FetchQueryResult(&mViewCasts[kTargetToEyeCast], 0, &targetToEye) &&
               CollisionSystem::FetchQueryResult(&mViewCasts[kLookAheadToEyeCast], 0, &lookAheadToEye);
    }
    if (seen) {
        if (lookAheadHit.hit)
            lookAhead = Vec4(lookAheadHit.closest.position.x, lookAheadHit.closest.position.y,
                             lookAheadHit.closest.position.z, 1.0f);
        // While the eye can be seen the anchor moves along with the target. Once the view is
        // blocked it stays behind, and its sideways offset shows which way the obstacle push
        // should turn.
        if (!targetToEye.hit)
            mAnchor = shared.mLastRequestedTarget;
        else if (std::fabs(mAnchor.y - t.y) > 1.0f)
            mAnchor.y = shared.mLastRequestedTarget.y;
    }
    if (CollisionSystem::IsQueryValid(&mViewCasts[kCameraDistanceCast])) {
        CollisionSystem::DeferredResult r0;
        if (CollisionSystem::FetchQueryResult(&mViewCasts[kCameraDistanceCast], 0, &r0)) {
            if (r0.hit)
                eyeCandidate = Vec4(r0.closest.position.x, r0.closest.position.y, r0.closest.position.z, 1.0f);
            // Fetched before the distance is resolved, which reads mContourResults and needs to
            // know whether the fan is complete.
            const bool ok = FetchContourResults();
            ResolveDistanceFromProbes(r0, desired, eyeCandidate, dt, ok, shared);
            if (CollisionSystem::IsQueryValid(&mSlotHandles[kSpeedReductionSlot]))
                FetchSpeedReductionResult();
            ApplySpeedReduction(desired, dt, shared);
        }
    }

    // Obstacle push: something between the look-ahead point and the eye.
    if (seen && lookAheadToEye.hit) {
        float clearDistance = 0.0f;
        Vec4 clearPoint;
        if (targetToEye.hit && mbLastEyeValid &&
            !CameraSystemSphereCastClosest(clearDistance, clearPoint, shared.mLastRequestedTarget, mLastEye,
                                           &shared.mFollowRen, 1, 0.4f, 0)) {
            mAnchor = shared.mLastRequestedTarget;
        } else if (mbLastEyeValid) {
            float q[3];
            VintraMath::Vec3Sub(q, lookAheadToEye.closest.position, t);
            const float q2 = VintraMath::Vec3MagSqr(q);
            // A nearer obstacle pushes harder: 2 at no distance, 1.36 at 4 units, and 1 from 5
            // units on, without a step between.
            const float k = q2 < 25.0f ? 2.0f - q2 / 25.0f : 1.0f;
            const float w[3] = {t.x - mAnchor.x, 0.0f, t.z - mAnchor.z};
            const float s = VintraMath::Vec3Dot(w, side);
            // A sideways offset of 0.1 with k = 1.36 adds about 1.2 degrees. Past 0.9 with the
            // target hidden, the push stops and the anchor starts again from the last target.
            if (std::fabs(s) <= 0.9f || !targetToEye.hit) {
                if (std::fabs(s) > kSmall && VintraMath::Vec3DistSqr(e, shared.mLookAt) > 4.0f)
                    mfOrbitVelocity += s * 9.0f * k;
            }
            if (std::fabs(s) > 0.9f && targetToEye.hit)
                mAnchor = shared.mLastRequestedTarget;
        }
    }

    CancelProbes();
    const Vec4 focus(t.x, t.y, t.z, 1.0f);
    MorvekPhysics::CastInput cast;
    cast.flags |= 0x4u;
    MorvekPhysics::CastInput::IgnoreRen(shared.mFollowRen, cast, false);
    // The sweep remembers the way the right stick last turned the camera.
    if (const PlayerDravn* player = FollowController(shared); player && std::fabs(player->mOrbitSpeed) >= 0.02f)
        mfSweepDirection = std::clamp(-100.0f * player->mOrbitSpeed, -1.0f, 1.0f);
    SpeedReductionRayCast(focus, cast, shared);
    if (!mbManualInput) {
        // The orbit moves before the fan is laid, so the first two rays bracket the new angle.
        shared.mfOrbit = NormaliseOrbit(shared.mfOrbit + mfOrbitVelocity);
        if (mbContourActive)
            Contour360RayCasts(focus, cast, shared);
    } else {
        // Turning by hand starts a contour; ResolveDistanceFromProbes ends it once the distance
        // has recovered and the hand input has stopped. It is set before the view casts are
        // counted below.
        mbContourActive = true;
        Contour360RayCasts(focus, cast, shared);
    }
    shared.mfPitch += mfStayBehindWeight * 0.1f * (shared.mfIdealPitch - shared.mfPitch);

    // The view casts for the next update.
    Vec4 idealEye;
    // Reaches back over the full ideal distance even when the eye is held in, so the cast can find
    // that there is room to move out again.
    for (int i = 0; i < 3; ++i)
        idealEye[i] = t[i] - shared.mfIdealDistance * fwd[i];
    idealEye.w = 1.0f;
    const Vec4 ends[kViewCasts][2] = {
        {mAnchor, idealEye}, {focus, lookAhead}, {lookAhead, eyeCandidate}, {focus, eyeCandidate}};
    static const float kRadii[kViewCasts] = {0.2f, 0.22f, 0.18f, 0.18f};
    // The points, radii and order share one index. The camera-distance cast stands first because
    // during a contour just the first entry is queued.
    static const int kOrder[kViewCasts] = {kCameraDistanceCast, kLookAheadCast, kLookAheadToEyeCast, kTargetToEyeCast};
    MorvekPhysics::CastInput inputs[kViewCasts];
    CollisionSystem::QueryHandle handles[kViewCasts];
    const int count = mbContourActive ? 1 : kViewCasts;
    for (int i = 0; i < count; ++i) {
        inputs[i] = cast;
        inputs[i].SetupInput(ends[i][0], ends[i][1], nullptr, GameCamera::kCameraCastFilter,
                             GameCamera::kCameraCastFlags, false, "SmartFollowAdjustments");
        inputs[i].flags &= ~0x5u;
    }
    // If the chain is refused, the handles stay empty from CancelProbes and the next update goes
    // without view results.
    if (CollisionSystem::QueueSphereCastChain(inputs, kRadii, handles, count, "SmartFollowAdjustments"))
        for (int i = 0; i < count; ++i)
            mViewCasts[kOrder[i]] = handles[i];
}

} // namespace Morvek
