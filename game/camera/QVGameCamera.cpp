// The game camera's mode table: requests, the per-frame dispatch, the
// reserve stack and the influences of the boss modes.
#include "game/camera/QVGameCamera.h"

#include "game/camera/CameraGeometry.h"
#include "game/camera/QVCameraController.h"
#include "game/components/CharacterManager.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"

#include "engine/base/DebugMenu.h"
#include "engine/base/EngineAccess.h"
#include "engine/base/EngineTime.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenPresence.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsCastInput.h"

#include "JovTech/Core/LibJOV/math/FiniteGuard.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;

constexpr float kPopBlendTime = 0.4f;
constexpr float kGripBlendTime = 0.5f;

int InterpolationOf(int transition) { return transition == kCameraCut ? kImmediate : kTimeLerp; }

} // namespace

// ---------------------------------------------------------------------------
// The boss axis and the death watch.

namespace {

// The points' centre about the first, each further point weighted by its
// squared distance from the first: full within a tenth of the squared radius,
// nothing beyond it. Each point is pulled toward the first and its weight
// scaled by the same amount, so far points also count less in the fit after.
Vec4 WeightedCentre(const Vec4& first, Vec4* points, int count, float radiusSq)
{
    Vec4 sum(0, 0, 0, 0);
    // Starts at 1 for the first point itself, so the division below never meets zero and a count
    // of 0 returns the first point. One further point at full weight makes total 2 and puts the
    // centre halfway.
    float total = 1.0f;
    const float inner = 0.1f * radiusSq;
    for (int i = 0; i < count; ++i) {
        Vec4& p = points[i];
        const float d[3] = {p.x - first.x, p.y - first.y, p.z - first.z};
        const float h = VintraMath::Vec3MagSqr(d);
        // With radiusSq 100, inner is 10: a squared distance of 55 gives 1 - 45 / 90 = 0.5. The
        // weight falls to exactly 0 at the radius, so a point crossing it does not make the centre
        // jump.
        const float l = h > radiusSq ? 0.0f : h <= inner ? 1.0f : 1.0f - (h - inner) / (radiusSq - inner);
        sum.x += d[0] * l, sum.y += d[1] * l, sum.z += d[2] * l;
        // Written back into the caller's array, which BossAxisCamMode::Update passes on to FitFov;
        // a point beyond the radius ends up on the first with a w of 0.
        p.x = first.x + d[0] * l, p.y = first.y + d[1] * l, p.z = first.z + d[2] * l;
        p.w *= l;
        total += l;
    }
    return Vec4(first.x + sum.x / total, first.y + sum.y / total, first.z + sum.z / total, 1.0f);
}

} // namespace

void QVGameCamera::BossAxisCamMode::Setup(const PosParams& request, RenID playerRen, float currentFov)
{
    VintraMath::Vec3Set(offset, request.Value(0), request.Value(1), request.Value(2));
    offset.w = 0.0f;
    // The squared length is compared, so an offset shorter than about 3.16 is stretched to 10: (2,
    // 0, 0) becomes (10, 0, 0). A zero offset has no direction and takes the x axis.
    if (VintraMath::Vec3MagSqr(offset) < 10.0f) {
        if (!VintraMath::Vec3NormalizeSafe(offset, offset))
            VintraMath::Vec3Set(offset, 1.0f, 0.0f, 0.0f);
        VintraMath::Vec3Scale(offset, offset, 10.0f);
    }
    player = playerRen;
    const VintraMath::Vec4* at = RenGetPosition(playerRen);
    centre = target = at ? Vec4(at->x, at->y, at->z, 1.0f) : Vec4(0, 0, 0, 1);
    fov = currentFov;
    fovLimits.SetMinFov(5.0f);
    fovLimits.SetMaxFov(43.0f);
    // Influences of an earlier run must not pull on this one. PopCamera depends on the order: it
    // restores the stored state after this call.
    influences.Clear();
}

void QVGameCamera::BossAxisCamMode::Update(Vec4& eye, Vec4& outTarget, GameCameraSharedVariables& shared, float)
{
    constexpr int kPoints = 48;
    Vec4 points[kPoints];
    RenID rens[kPoints - 1];
    int count = 0;
    // The player's camera point takes slot 0, the point the weighting is done about. Without a
    // valid player no Rens are gathered, and the first influence gets that slot.
    if (RenIsValid(player)) {
        GetRenCameraPoint(points[0], player, 0.5f);
        count = 1;
    }
    // For the offset (20, 20, -20) this is 3 * 1200 = 3600, a radius of 60, so the reach of the
    // framing grows with the distance of the eye.
    const float radiusSq = std::max(3.0f * VintraMath::Vec3MagSqr(offset), 1.0f);
    int gathered = 0;
    if (count == 1) {
        const Vec4 around = RenGetPositionOrOrigin(player);
        gathered = GatherConsideredRens(points + 1, rens, kPoints - 1, 0.5f, around, radiusSq, true);
        for (int i = 0; i < gathered && fades; ++i)
            fades->AddWatchedRen(rens[i]);
        count += gathered;
    }
    // Expired influences go first, so they add no point. The room left in the array is passed on,
    // so Rens and influences together stay within 48.
    influences.PurgeExpired();
    count += influences.GatherPositions(points + count, kPoints - count);
    if (count > 0) {
        const Vec4 c = WeightedCentre(points[0], points + 1, count - 1, radiusSq);
        // A tenth of the way per call, not scaled by dt, so a Ren that joins or leaves moves the
        // view softly. With no point at all the centre stays put.
        centre.x += (c.x - centre.x) * 0.1f, centre.y += (c.y - centre.y) * 0.1f, centre.z += (c.z - centre.z) * 0.1f;
    }
    // Limits given out of order apply in order.
    const float lo = std::min(fovLimits.GetMinFov(), fovLimits.GetMaxFov());
    const float hi = std::max(fovLimits.GetMinFov(), fovLimits.GetMaxFov());
    // Copies: KeepEyeInFront may pull the eye in and FitFov works on the aim point, while centre
    // must keep only its smoothed value.
    Vec4 working = centre;
    Vec4 workingEye(centre.x + offset.x, centre.y + offset.y, centre.z + offset.z, 1.0f);
    // Comes before FitFov, because an eye moved closer needs a wider view for the same points.
    KeepEyeInFront(workingEye, rens, gathered);
    const float needed = count > 0 ? FitFov(working, hi, workingEye, points, count, 1, -0.5f) : lo;
    target.x += (working.x - target.x) * 0.2f, target.y += (working.y - target.y) * 0.2f,
        target.z += (working.z - target.z) * 0.2f;
    const float u = std::max(needed, lo);
    // Widens quickly and narrows slowly, so that framed points do not slip out: from 20 toward 30
    // the first step gives 23, from 30 toward 20 it gives 29.8.
    fov += (u - fov) * (fov < u ? 0.3f : 0.02f);
    if (!VintraMath::IsFinite(&centre.x, 3) || !VintraMath::IsFinite(&target.x, 3) || !std::isfinite(fov)) {
        // A point at NaN or infinity (an influence on a Ren gone wild) would
        // keep every smoothed value NaN for good: start again on the player
        // at the widest view, as a new request does.
        const Vec4 at = count > 0 && VintraMath::IsFinite(&points[0].x, 3) ? points[0] : RenGetPositionOrOrigin(player);
        centre = target = Vec4(at.x, at.y, at.z, 1.0f);
        fov = hi;
        workingEye = Vec4(centre.x + offset.x, centre.y + offset.y, centre.z + offset.z, 1.0f);
    }
    shared.mfFov = fov;
    VintraMath::Vec3Set(eye, workingEye.x, workingEye.y, workingEye.z);
    VintraMath::Vec3Set(outTarget, target.x, target.y, target.z);
}

void QVGameCamera::BossAxisCamMode::KeepEyeInFront(Vec4& eye, const RenID* framed, int framedCount) const
{
    // A wall between the action and the eye would fill the picture: rays
    // from the centre out to a little past the eye, one along the line and
    // four around it at the camera's radius (so the eye keeps that much
    // room, as a swept sphere would, and does not slip over a wall's top or
    // past a doorway's side), stop at the first wall they meet, and the eye
    // comes in to a little short of the nearest stop, on the same line: the
    // view keeps its direction from the room's side. Characters do not stop
    // them: those it frames are the picture, and any other between is
    // faded. (Rays, not a swept sphere: a sweep moves the collision system's
    // sphere through the world, which reorders the world's pairs and so
    // changes its later steps.)
    float out[3];
    VintraMath::Vec3Sub(out, eye, centre);
    const float length = VintraMath::Vec3Mag(out);
    if (!VintraMath::Vec3NormalizeSafe(out, out))
        return;
    const Vec4 dir(out[0], out[1], out[2], 0.0f);
    // Looking straight up or down makes this cross product zero, and the x axis then stands in for
    // the side.
    Vec4 side(-dir.z, 0.0f, dir.x, 0.0f);   // dir x up
    if (!VintraMath::Vec3NormalizeSafe(&side.x, &side.x))
        side = Vec4(1.0f, 0.0f, 0.0f, 0.0f);
    const Vec4 up(side.y * dir.z - side.z * dir.y, side.z * dir.x - side.x * dir.z, side.x * dir.y - side.y * dir.x, 0.0f);
    // Cast past the eye by the clearance, so a wall just behind it counts too. nearest starts at
    // the full reach, which stands for no wall met.
    const float reach = length + kClearance;
    float nearest = reach;
    const Vec4 around[5] = {Vec4(0, 0, 0, 0), side, Vec4(-side.x, -side.y, -side.z, 0), up, Vec4(-up.x, -up.y, -up.z, 0)};
    for (const Vec4& o : around) {
        // Starts beside the centre, not at it, so the five rays run parallel and cover the same
        // width all the way.
        const Vec4 from(centre.x + o.x * kClearance, centre.y + o.y * kClearance, centre.z + o.z * kClearance, 1.0f);
        const Vec4 to(from.x + dir.x * reach, from.y + dir.y * reach, from.z + dir.z * reach, 1.0f);
        MorvekPhysics::CastInput input;
        input.SetupInput(from, to, nullptr, kCameraCastFilter, kCameraCastFlags, false, "BossAxisKeepEyeInFront");
        if (player != kNoRen)
            MorvekPhysics::CastInput::IgnoreRen(player, input, true);
        for (int i = 0; i < framedCount; ++i)
            MorvekPhysics::CastInput::IgnoreRen(framed[i], input, true);
        CollisionSystem::CollisionResult hit;
        // A character in the way is added to the ignore list and the ray is cast again. Each round
        // either leaves the loop or makes the list longer, so it ends.
        for (;;) {
            hit.Reset();
            if (!CollisionSystem::RayCastClosest(input, hit))
                break;   // this way is clear
            if (hit.ren && FindCharacterComp(hit.ren->renID)) {
                const int before = input.ignoredRenCount;
                MorvekPhysics::CastInput::IgnoreRen(hit.ren->renID, input, true);
                if (input.ignoredRenCount > before)
                    continue;   // past the character (a full list: it stops the eye)
            }
            nearest = std::min(nearest, hit.distance);
            break;
        }
    }
    if (!(nearest < reach))
        return;
    // The eye stops the clearance short of the wall, never farther out than it was, and not nearer
    // than kNearest unless it already stood nearer. With length 30 and a wall at 12 it comes to 12
    // - kClearance, as long as that is above kNearest.
    const float along = std::min(length, std::max(nearest - kClearance, kNearest));
    VintraMath::Vec3Set(eye, centre.x + dir.x * along, centre.y + dir.y * along, centre.z + dir.z * along);
}

StackCamera& QVGameCamera::BossAxisCamMode::Copy(const StackCamera& other)
{
    // The matching mode id is what makes the static_cast valid; a state of another mode changes
    // nothing. The fades pointer is copied along, and UpdateMode sets it again before the next
    // Update.
    if (other.GetModeId() == GetModeId())
        *this = static_cast<const BossAxisCamMode&>(other);
    return *this;
}

void QVGameCamera::DeathWatchCamera::Watch(const VintraMath::Vec4& eye, RenID ren)
{
    mbStopped = false;
    mEye = eye;
    // Look-at and watched position start equal, so the shot opens without easing. A Ren that is
    // invalid or out of the world leaves nothing watched and the view on the origin.
    const VintraMath::Vec4* at = RenIsValid(ren) && RenIsInWorld(ren) ? RenGetPosition(ren) : nullptr;
    mWatched = at ? ren : kNoRen;
    mLookAt = mWatchedPosition = at ? VintraMath::Vec4(at->x, at->y, at->z, 1.0f) : VintraMath::Vec4(0, 0, 0, 1);
}

bool QVGameCamera::DeathWatchCamera::IsFarBelow(const VintraMath::Vec4& p) const
{
    const float v[3] = {p.x - mEye.x, p.y - mEye.y, p.z - mEye.z};
    float n[3];
    if (VintraMath::Vec3MagSqr(v) <= 1.1920929e-7f)
        VintraMath::Vec3Set(n, 0.0f, 0.0f, 1.0f);
    else
        VintraMath::Vec3Normalize(n, v);
    // True within about 20 degrees of straight down. A point 10 below and 3 aside gives -10 /
    // 10.44 = -0.958 and counts; 4 aside gives -0.928 and does not.
    return n[1] < -0.939f;
}

void QVGameCamera::DeathWatchCamera::Update(VintraMath::Vec4& eye, VintraMath::Vec4& target,
                                            GameCameraSharedVariables&, float)
{
    if (!mbStopped && RenIsValid(mWatched) && RenIsInWorld(mWatched))
        if (const VintraMath::Vec4* p = RenGetPosition(mWatched)) {
            const VintraMath::Vec4 at(p->x, p->y, p->z, 1.0f);
            // Latched until the next Watch. The last position before the limit was passed is kept,
            // and the look-at goes on easing toward it.
            if (IsFarBelow(at))
                mbStopped = true;
            else
                mWatchedPosition = at;
        }
    // Eased: far points are caught up almost at once, near ones slowly (half
    // the way at about 4.9 units).
    const float d[3] = {mWatchedPosition.x - mLookAt.x, mWatchedPosition.y - mLookAt.y, mWatchedPosition.z - mLookAt.z};
    // 1 unit away gives 1 / 25 = 0.04 per call, 10 units give 100 / 124 = 0.81. k stays below 1,
    // so the look-at never passes the point, and the divisor is never below 24.
    const float k = 1.0f - 24.0f / (VintraMath::Vec3MagSqr(d) + 24.0f);
    mLookAt.x += d[0] * k, mLookAt.y += d[1] * k, mLookAt.z += d[2] * k;
    VintraMath::Vec3Set(eye, mEye.x, mEye.y, mEye.z);
    VintraMath::Vec3Set(target, mLookAt.x, mLookAt.y, mLookAt.z);
}

StackCamera& QVGameCamera::DeathWatchCamera::Copy(const StackCamera& other)
{
    if (other.GetModeId() == GetModeId())
        *this = static_cast<const DeathWatchCamera&>(other);
    return *this;
}

// ---------------------------------------------------------------------------
// The camera.

QVGameCamera::QVGameCamera()
{
    mCameraStack.Reset();
    for (GameTimer* timer : {&mPayoffOverShoulder.stopTimer, &mPayoff.stopTimer})
        timer->endTime = timer->startTime = gEngineGameTime;
}

QVGameCamera::~QVGameCamera()
{
    mCameraStack.DeleteAll();
    delete mQvDebugMenu;   // its entries point into this camera
}

const char* QVGameCamera::GetModeName(int mode) const
{
    switch (mode) {
    case kVurorLightning: return "VurorLightning";
    case kChargingVurorPush: return "ChargingVurorPush";
    case kChargedVurorPushRelease: return "ChargedVurorPushRelease";
    case kRepulseAttackRelease: return "PM_RepulseAttackRelease";
    case kVurorGrip: return "VurorGrip";
    case kInVurorGripped: return "InVurorGripped";
    case kFinishingMove: return "FinishingMove";
    case kVurorLock: return "VurorLock";
    case kGlaiveLock: return "GlaiveLock";
    case kStrafe: return "Strafe";
    case kPayoff: return "Payoff";
    case kPayoffCloseUp: return "Payoff_CloseUp";
    case kPayoffOverShoulder: return "Payoff_OverShoulder";
    case kBossSpline: return "BossSpline";
    case kMpSpline: return "MPSpline";
    case kMpAxis: return "MPAxis";
    case kBossAxis: return "BossAxis";
    case kGrapple: return "Grapple";
    case kBone:
    case kMarketing:
    case kDeathWatch: return "Undefined";
    default: return GameCamera::GetModeName(mode);
    }
}

bool QVGameCamera::ShouldInheritView() const
{
    return IsGameMode(mePosMode) ? mePosMode != kPayoff && mePosMode != kPayoffCloseUp : GameCamera::ShouldInheritView();
}

bool QVGameCamera::ShouldInheritOrbit() const { return IsGameMode(mePosMode) || GameCamera::ShouldInheritOrbit(); }

bool QVGameCamera::ShouldInheritPitch() const
{
    return IsGameMode(mePosMode) ? mePosMode != kVurorGrip : GameCamera::ShouldInheritPitch();
}

CameraInfluenceList* QVGameCamera::CurrentInfluences()
{
    // Without a boss mode running the result is null, and adding, removing or clearing an
    // influence does nothing. Influences have to be added after the boss axis was requested, since
    // BossAxisCamMode::Setup clears the list.
    if (mePosMode == kBossSpline)
        return &mBossSpline.influences;
    if (mePosMode == kBossAxis)
        return &mBossAxis.influences;
    return nullptr;
}

CameraFovLimits* QVGameCamera::CurrentFovLimits()
{
    // The same order holds for the limits: BossAxisCamMode::Setup puts them back to 5 and 43, so
    // limits set before the request are lost.
    if (mePosMode == kBossSpline)
        return &mBossSpline.fovLimits;
    if (mePosMode == kBossAxis)
        return &mBossAxis.fovLimits;
    return nullptr;
}

void QVGameCamera::AddInfluence(RenID ren, bool timed, float time)
{
    if (CameraInfluenceList* list = CurrentInfluences())
        list->Add(ren, timed, time);
}

void QVGameCamera::RemoveInfluence(RenID ren)
{
    if (CameraInfluenceList* list = CurrentInfluences())
        list->Remove(ren);
}

void QVGameCamera::RemoveAllInfluences()
{
    if (CameraInfluenceList* list = CurrentInfluences())
        list->Clear();
}

void QVGameCamera::SetMinFov(float degrees)
{
    if (CameraFovLimits* limits = CurrentFovLimits())
        limits->SetMinFov(degrees);
}

void QVGameCamera::SetMaxFov(float degrees)
{
    if (CameraFovLimits* limits = CurrentFovLimits())
        limits->SetMaxFov(degrees);
}

const GameCamera& QVGameCamera::ViewZero() const
{
    const GameCamera* view0 = GetActiveGameCamera();
    return view0 ? *view0 : *this;
}

StackCamera* QVGameCamera::StackableMode(int mode)
{
    switch (mode) {
    case kBossSpline: return &mBossSpline;
    case kBossAxis: return &mBossAxis;
    case kDeathWatch: return &mDeathWatch;
    default: return nullptr;
    }
}

void QVGameCamera::PushCamera()
{
    // A push in a mode that cannot be stacked adds nothing, so a PopCamera paired with it would
    // take an older entry.
    if (const StackCamera* live = StackableMode(mePosMode))
        mCameraStack.Push(live);
}

void QVGameCamera::PopCamera()
{
    const int top = mCameraStack.GetTopModeId();
    StackCamera* live = StackableMode(top);
    if (live == nullptr)
        return;
    // A fresh request of the mode first; the stored state then replaces what it set up.
    PosParams request = PosParams::Game(kImmediate, kPopBlendTime, top, kNoRen, kNoRen);
    if (top == kBossSpline) {
        request.SetValue(0, 100.0f);
    } else if (top == kBossAxis) {
        request.SetValue(0, 20.0f);
        request.SetValue(1, 20.0f);
        request.SetValue(2, -20.0f);
    }
    // Comes first because SetupCamera also sets what the stored state does not hold, such as the
    // collision switch, the focus Ren and the duel selector, and because the mode's Setup would
    // wipe a state restored earlier.
    SetupCamera(request);
    mCameraStack.Pop(*live);
}

void QVGameCamera::ApplyModeRequest(const CameraModeRequest& request)
{
    GameCamera::ApplyModeRequest(request);
    if (!IsGameMode(request.modeId))
        return;
    // rens[0] becomes the target and rens[1] the follow Ren, as SetupCamera reads the first and
    // second Ren.
    PosParams p = PosParams::Game(InterpolationOf(request.transition), request.blendTime, request.modeId,
                                  request.rens[0], request.rens[1]);
    if (request.modeId == kBone) {
        p.SetWord(0, request.bones[0]);
        p.SetWord(1, request.bones[1]);
    } else {
        for (int k = 0; k < 3; ++k)
            p.SetValue(k, request.values[k]);
    }
    SetupCamera(p);
}

void QVGameCamera::RequestStrafeCamera(RenID follow, RenID target, bool force)
{
    if (!force && mePosMode == kStrafe)
        return;
    // The request takes the target first, the reverse of this method's own parameters.
    SetupCamera(PosParams::Game(kTimeLerp, mStrafe.fStrafeLerpTime, kStrafe, target, follow));
}

void QVGameCamera::RequestGripCamera(RenID follow, RenID target, bool force)
{
    // Checked ahead of force: a forced request is dropped too when either Ren is out of the world.
    if (!RenIsInWorld(follow) || !RenIsInWorld(target))
        return;
    if (!force && mePosMode == kVurorGrip)
        return;
    SetupCamera(PosParams::Game(kTimeLerp, kGripBlendTime, kVurorGrip, target, follow));
}

void QVGameCamera::SetupCamera(const PosParams& request)
{
    const int mode = request.mode;
    // The settings from here down to the collision radius go back to their defaults for each
    // request, and the cases below change them where a mode needs it, so one mode's exceptions do
    // not leak into the next.
    mbResolveCollisions = true;
    // A request for anything but a payoff ends the running payoff, so the event camera does not go
    // on asking for its shot against the new mode.
    if (!IsPayoffMode(mode) && gpPlayerManager && GetPlayerDravn(gpPlayerManager->GetPlayerRen(0)))
        if (QVCameraController* controller = Engine().CameraController())
            controller->GetEventCameraState().EndPayoff(GetPlayerDravn(gpPlayerManager->GetPlayerRen(0)));
    const bool game = IsGameMode(mode);
    if (game) {
        BeginBlend(request.interpolation, request.time);
        // Set before the mode's own Setup runs, since the shots read their two Rens from mShared.
        // For the other modes the pair is left to the base class.
        mShared.mTargetRen = request.FirstRen();
        mShared.mFollowRen = request.SecondRen();
    }
    mTransition.Reset();
    mDuelSelector.SetEnabled(false);
    mFocusRen = mShared.mFollowRen;
    mbAutoUp = true;
    meProjection = 0;
    mfCollisionRadius = 0.4f;
    if (!game) {
        GameCamera::SetupCamera(request);
        return;
    }
    // While locked the id stays as it was, so a caller cannot assume that its mode now runs.
    if (!mbModeLocked)
        mePosMode = mode;
    switch (mode) {
    case kVurorLightning: SetupLightning(); break;
    case kChargingVurorPush: SetupChargingPush(); break;
    case kChargedVurorPushRelease: mChargedPushRelease.Setup(*this); break;
    case kRepulseAttackRelease:
        mRepulseRelease.Setup(*this);
        mfCollisionRadius = kRepulseReleaseCastRadius - 0.05f;
        break;
    case kVurorGrip:
        mVurorGrip.Setup(*this);
        mbResolveCollisions = false;
        break;
    case kFinishingMove: SetupFinishingMove(); break;
    case kStrafe: SetupStrafe(); break;
    case kPayoff:
    case kPayoffCloseUp:
        // Both payoff shots share mPayoff and SetupPayoff and differ here only in the distance.
        // Their focus is the target, not the follow Ren set as the default above.
        mPayoff.distance =
            mode == kPayoff ? mPayoff.fPayOffDistanceFromTarget : mPayoff.fPayOffCloseupDistanceFromTarget;
        SetupPayoff();
        mFocusRen = mShared.mTargetRen;
        break;
    case kPayoffOverShoulder:
        mPayoffOverShoulder.Setup(*this);
        mPayoffOverShoulder.stopping = false;
        mfCollisionRadius = 0.2f;
        break;
    case kBossSpline:
        // Has to come after SetEnabled(false) above; only the two boss modes arm the selector.
        mDuelSelector.Arm();
        mBossSpline.Setup(request, gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : kNoRen, mfFov, mEye);
        mbResolveCollisions = false;
        mFocusRen = kNoRen;
        break;
    case kBossAxis:
        mDuelSelector.Arm();
        // This mode follows the player of this camera's index, where the boss spline takes player
        // 0; UpdateMode makes the same choice.
        mBossAxis.Setup(request, gpPlayerManager ? gpPlayerManager->GetPlayerRen(miPlayerIndex) : kNoRen, mfFov);
        mbResolveCollisions = false;
        mFocusRen = kNoRen;
        break;
    case kMpSpline:
        SetupMpSpline(request);
        mbResolveCollisions = false;
        break;
    case kMpAxis:
        SetupMpAxis(request);
        mbResolveCollisions = false;
        break;
    case kBone:
        SetupBoneCamera(request);
        mbResolveCollisions = false;
        break;
    case kMarketing:
        SetupMarketingCamera();
        mbResolveCollisions = false;
        break;
    case kGlaiveLock: mGlaiveLock.Setup(mShared.mFollowRen, mShared.mTargetRen, ViewZero()); break;
    case kGrapple:
        mGrapple.Setup(mShared.mFollowRen, mShared.mTargetRen, ViewZero());
        mfCollisionRadius = 0.2f;
        break;
    // Takes the eye as it stands, so the camera stays where it was and only turns toward the Ren.
    case kDeathWatch: mDeathWatch.Watch(mEye, request.SecondRen()); break;
    default: break;   // 17 and 19 start from the camera as it stands
    }
}

void QVGameCamera::UpdateMode(float dt)
{
    if (!IsGameMode(mePosMode)) {
        GameCamera::UpdateMode(dt);
        return;
    }
    // The modes work on copies that start from the present view, so one that writes nothing holds
    // still; the result is handed to the camera by ApplyPosition at the end.
    VintraMath::Vec4 eye = mEye, target = mTarget;
    switch (mePosMode) {
    case kVurorLightning: UpdateLightning(eye, target); break;
    case kChargingVurorPush: UpdateChargingPush(eye, target); break;
    case kChargedVurorPushRelease: {
        const PowerShotTuning& p = mPowerShots;
        mChargedPushRelease.Update(*this, eye, target, dt, p.fChargedVurorPushReleaseDist,
                                   p.fChargedVurorPushReleaseDelay, p.fChargedVurorPushReleaseDistClose,
                                   p.fChargedVurorPushReleaseDelayClose);
        break;
    }
    case kRepulseAttackRelease: {
        const PowerShotTuning& p = mPowerShots;
        mRepulseRelease.Update(*this, eye, target, dt, p.fRepulseAttackReleaseDist, p.fRepulseAttackReleaseDelay,
                               p.fRepulseAttackReleaseDistClose, p.fRepulseAttackReleaseDelayClose);
        break;
    }
    case kVurorGrip: mVurorGrip.Update(*this, eye, target); break;
    case kInVurorGripped: UpdateInGripped(eye, target); break;
    case kFinishingMove: UpdateFinishingMove(eye, target); break;
    case kVurorLock: UpdateVurorLock(eye, target); break;
    case kGlaiveLock:
        mGlaiveLock.UpdateLock(eye, target, mShared.mfFov, mShared.mFollowRen, mShared.mTargetRen, ViewZero());
        break;
    case kGrapple:
        mGrapple.Update(eye, target, mShared.mfFov, mShared.mFollowRen, mShared.mTargetRen, dt, *this, ViewZero());
        break;
    case kStrafe: UpdateStrafe(eye, target); break;
    case kPayoff:
    case kPayoffCloseUp: UpdatePayoff(eye, target); break;
    case kPayoffOverShoulder:
        if (!mPayoffOverShoulder.stopping)
            mPayoffOverShoulder.Update(*this, eye, target);
        break;
    case kBossSpline:
    case kBossAxis:
        if (mePosMode == kBossSpline) {
            // Set each frame, since the player may change and a state restored by PopCamera brings
            // its old pointers along.
            mBossSpline.player = gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : kNoRen;
            mBossSpline.fades = &mFadedRens;
            mBossSpline.view = &ViewZero();
            mBossSpline.Update(eye, target, mShared, dt);
        } else {
            mBossAxis.player = gpPlayerManager ? gpPlayerManager->GetPlayerRen(miPlayerIndex) : kNoRen;
            mBossAxis.fades = &mFadedRens;
            mBossAxis.Update(eye, target, mShared, dt);
        }
        // The duel selector works on what the boss mode has just placed, the blend ahead of the
        // view pass, and both get eye, target and field of view to change in place.
        mDuelSelector.BlendPass(eye, target, mShared.mfFov, dt);
        mDuelSelector.ViewPass(eye, target, mShared.mfFov);
        break;
    case kMpSpline: UpdateMpSpline(eye, target); break;
    case kMpAxis: UpdateMpAxis(eye, target); break;
    case kDeathWatch: mDeathWatch.Update(eye, target, mShared, dt); break;
    case kBone: UpdateBoneCamera(eye, target); break;
    case kMarketing: UpdateMarketingCamera(eye, target); break;
    default: break;   // the modes without a placement of their own hold still
    }
    ApplyPosition(eye, target, dt);
}

} // namespace Morvek
