// The arena modes: the boss spline (an eye on a camera rail that frames the
// fight by its field of view first and dollies only past its limits) and the
// multiplayer spline and axis modes.
#include "game/camera/CameraGeometry.h"
#include "game/camera/QVGameCamera.h"
#include "game/ai/AIBehavior.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"

#include "game/player/PlayerManager.h"

#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationManager.h"

#include "JovTech/Core/LibJOV/math/FiniteGuard.h"
#include "JovTech/System/MorvekRenderer/Scene/Camera.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Morvek {

namespace {

using VintraMath::Vec4;

// Size of the point and Ren buffers on the stack. The gathering loops stop at it, and later
// sources are handed the room left, kMaxPoints - count, which therefore never goes negative.
constexpr int kMaxPoints = 48;
constexpr float kPointWeight = 0.5f;
constexpr float kMaxDollyLimit = 1000.0f;
constexpr float kCentreReachSq = 16.0f;   // the centre stays within 4 m of the player
constexpr float kDollyDeadZone = 0.01f;

// from + (to - from) × fraction, the step no longer than cap; the length
// of the step taken.
float ApproachCapped(Vec4& from, const Vec4& to, float fraction, float cap)
{
    // With a gap of 10 m, a fraction of 0.2 and a cap of 0.5, the raw step of 2 m is scaled by
    // 0.25 and 0.5 comes back. A cap of zero or less moves nothing and returns 0. The division is
    // reached only with length above a positive cap, so it cannot be by zero.
    float step[3] = {(to.x - from.x) * fraction, (to.y - from.y) * fraction, (to.z - from.z) * fraction};
    float length = std::sqrt(step[0] * step[0] + step[1] * step[1] + step[2] * step[2]);
    if (length > cap) {
        const float k = cap > 0.0f ? cap / length : 0.0f;
        step[0] *= k, step[1] *= k, step[2] *= k;
        length = std::max(cap, 0.0f);
    }
    from.x += step[0], from.y += step[1], from.z += step[2];
    return length;
}

// How far the camera can go along its view at this field of view with the points still in frame.
// The boss mode reads a positive result as room to move in and a negative one as the distance to
// back off. Without a view the engine's aspect ratio and fixed clip planes stand in.
float Room(const VintraMath::Mat44& camera, float fov, const GameCamera* view, const Vec4* points, int count)
{
    const Camera* render = view ? &view->mCamera : nullptr;
    VintraMath::Mat44 projection;
    BuildPerspectiveMatrix(&projection, fov, render ? render->GetAspect() : EngineAspectRatio(),
                           render ? render->GetNearPlane() : 0.15f, render ? render->GetFarPlane() : 1000.0f, false);
    return ForwardRoom(camera, projection, points, count);
}

// The player's point, what its grip holds, the boss-considered AIs each
// with what its behaviour focuses on; the considered Rens to rens.
int GatherFramedPoints(Vec4* points, RenID* rens, int& renCount, RenID player)
{
    int count = 0;
    renCount = 0;
    // The player goes in first because the boss mode's Update takes points[0] as the player's
    // point, both for the leash on the centre and for keeping the player in view.
    points[count] = Vec4(0, 0, 0, kPointWeight);
    GetRenCameraPoint(points[count++], player, kPointWeight);
    if (const VurorGripComp* grip = FindVurorGripComp(player))
        for (int i = 0; i < VurorGripComp::kSlotCount && count < kMaxPoints; ++i)
            if (RenIsValid(grip->slots[i].ren)) {
                points[count] = Vec4(0, 0, 0, kPointWeight);
                GetRenCameraPoint(points[count++], grip->slots[i].ren, kPointWeight);
            }
    RenID considered[kMaxPoints];
    // Asks for the Rens alone, with no point buffer, and sets no distance limit through the
    // infinite radius. The points are filled below so that each AI is followed by its own focus
    // objects.
    const int found = GatherConsideredRens(nullptr, considered, kMaxPoints, kPointWeight, Vec4(0, 0, 0, 1),
                                           std::numeric_limits<float>::infinity(), true);
    // A Ren is listed in the same pass that stores its point, so rens holds just those that found
    // room. The caller's rens buffer needs kMaxPoints entries.
    for (int i = 0; i < found && count < kMaxPoints; ++i) {
        rens[renCount++] = considered[i];
        GetRenCameraPoint(points[count++], considered[i], kPointWeight);
        AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(considered[i]) : nullptr;
        // Without an AIComp the type is -1, which fails the range test below and keeps the
        // behaviour table from being indexed.
        const int type = ai ? ai->behaviors.currentType : -1;
        AIBehaviorBase* behaviour =
            type >= 0 && type < AIBehaviorController::kTypes ? ai->behaviors.behaviors[type].get() : nullptr;
        if (!behaviour)
            continue;
        RenID focus[32];
        // The reported count is capped at the buffer's size, so the loop below cannot read past
        // focus.
        const int focused = std::min(behaviour->GetFocusObjects(focus, 32), 32);
        for (int k = 0; k < focused && count < kMaxPoints; ++k) {
            points[count] = Vec4(0, 0, 0, kPointWeight);
            GetRenCameraPoint(points[count++], focus[k], kPointWeight);
        }
    }
    return count;
}

constexpr int kArenaPlayers = 4;

// The camera points of the players with health left; their count.
int PlayerPoints(Vec4* points, float weight)
{
    // There is no capacity argument: the caller's array must hold at least kArenaPlayers points,
    // which the two Setup methods provide exactly. Without a player manager the count is 0.
    int count = 0;
    for (int i = 0; i < kArenaPlayers && gpPlayerManager; ++i) {
        const RenID ren = gpPlayerManager->GetPlayerRen(i);
        const GameComp* game = gpGameManager && RenIsValid(ren) ? gpGameManager->FindGameComp(ren) : nullptr;
        // Written as a negated comparison so that a health of NaN counts as down too.
        if (!game || !(game->GetHealth() > 0.0f))
            continue;
        points[count] = Vec4(0, 0, 0, weight);
        GetRenCameraPoint(points[count++], ren, weight);
    }
    return count;
}

// What the players' grips hold within the squared radius of the centre,
// appended while there is room; the new count.
int GripPoints(Vec4* points, int count, float weight, const Vec4& centre, float radiusSq)
{
    // Appends behind the count it is given, so points already in the array keep their places. The
    // radius is tested against the held Ren's position, not its camera point.
    for (int i = 0; i < kArenaPlayers && gpPlayerManager; ++i) {
        const VurorGripComp* grip = FindVurorGripComp(gpPlayerManager->GetPlayerRen(i));
        for (int k = 0; grip && k < VurorGripComp::kSlotCount && count < kMaxPoints; ++k) {
            const RenID held = grip->slots[k].ren;
            const Vec4* at = RenIsValid(held) && RenIsInWorld(held) ? RenGetPosition(held) : nullptr;
            if (!at)
                continue;
            const float d[3] = {at->x - centre.x, at->y - centre.y, at->z - centre.z};
            // Negated so that a distance of NaN drops the held Ren instead of letting it through.
            if (!(VintraMath::Vec3MagSqr(d) <= radiusSq))
                continue;
            points[count] = Vec4(0, 0, 0, weight);
            GetRenCameraPoint(points[count++], held, weight);
        }
    }
    return count;
}

// Opens up quickly and closes slowly, so that something leaving the frame is caught at once while
// the zoom back in stays calm. From 40 to 60 the next value is 50; from 60 to 40 it is 59.6. The
// rates are per update, not per second.
void EaseFov(float& fov, float needed) { fov += (needed - fov) * (needed > fov ? 0.5f : 0.02f); }

} // namespace

// Starts the follower on the centre of the living players. The request's second Ren is passed as
// the camera rail and its first as the guide rail, the same order the boss mode uses. The field of
// view starts from the current one, so the switch does not jump.
void QVGameCamera::SetupMpSpline(const PosParams& request)
{
    Vec4 points[kArenaPlayers];
    const int count = PlayerPoints(points, 1.0f);
    Vec4 centre(0, 0, 0, 1);
    GetPointsCentre(centre, points, count);
    centre.w = 1.0f;
    mMpSpline.centre = centre;
    mMpSpline.follower.smoothEye = mMpSpline.follower.smoothFocus = true;
    mMpSpline.follower.Setup(centre, request.SecondRen(), request.FirstRen());
    if (!mMpSpline.follower.HasRails())
        mMpSpline.follower.eyePoint = Vec4(mEye.x, mEye.y, mEye.z, 1.0f);   // the eye stays where it is
    mMpSpline.fov = mfFov;
}

void QVGameCamera::UpdateMpSpline(Vec4& eye, Vec4& target)
{
    Vec4 points[kMaxPoints];
    // The players are gathered first and their number kept apart from the total, because FitFov
    // takes both and counts on the players being at the front of the array.
    const int players = PlayerPoints(points, 1.5f);
    Vec4 centre = mMpSpline.centre;
    GetPointsCentre(centre, points, players);
    centre.w = 1.0f;
    const float d[3] = {centre.x - mEye.x, centre.y - mEye.y, centre.z - mEye.z};
    // The squared distance from the players' centre to the current eye. Held objects and AIs
    // farther from the centre than the camera are left out of the framing.
    const float radiusSq = VintraMath::Vec3MagSqr(d);
    int count = GripPoints(points, players, 0.0f, centre, radiusSq);
    count += GatherConsideredRens(points + count, nullptr, kMaxPoints - count, 0.0f, centre, radiusSq, false);
    // With nothing to frame, eye, target and field of view keep the values they had.
    if (count == 0)
        return;
    mMpSpline.follower.Update(centre);
    eye = mMpSpline.follower.eyePoint;
    // A copy of the centre for FitFov to work on; what it holds after the call is what the
    // smoothed centre then moves towards.
    Vec4 working = centre;
    const float needed = FitFov(working, mfDefaultFov, eye, points, count, players, 0.0f);
    MpSplineState& m = mMpSpline;
    // Closes 30% of the gap per update: 10 m off becomes 7, then 4.9. The result is both the look
    // target and the starting value of the centre in the next update.
    m.centre.x += (working.x - m.centre.x) * 0.3f, m.centre.y += (working.y - m.centre.y) * 0.3f,
        m.centre.z += (working.z - m.centre.z) * 0.3f;
    VintraMath::Vec3Set(target, m.centre.x, m.centre.y, m.centre.z);
    EaseFov(m.fov, needed);
    mShared.mfFov = m.fov;
}

// Takes the request's first three values as a fixed offset from the players' centre to the eye,
// and starts centre and target together so that neither has to catch up with the other.
void QVGameCamera::SetupMpAxis(const PosParams& request)
{
    MpAxisState& m = mMpAxis;
    m.offset = Vec4(request.Value(0), request.Value(1), request.Value(2), 0.0f);
    Vec4 points[kArenaPlayers];
    const int count = PlayerPoints(points, 1.0f);
    GetPointsCentre(m.centre, points, count);
    m.centre.w = 1.0f;
    m.target = m.centre;
    m.fov = mfFov;
}

void QVGameCamera::UpdateMpAxis(Vec4& eye, Vec4& target)
{
    MpAxisState& m = mMpAxis;
    Vec4 points[kMaxPoints];
    const int players = PlayerPoints(points, 1.0f);
    if (players == 0)
        return;   // all players down: the camera freezes
    Vec4 centre = m.centre;
    GetPointsCentre(centre, points, players);
    // The offset's length is the eye's distance from the centre, so it doubles as the gathering
    // radius. An offset of (0, 6, 8) gives 100, which is 10 m.
    const float radiusSq = VintraMath::Vec3MagSqr(m.offset);
    int count = GripPoints(points, players, 0.5f, centre, radiusSq);
    count += GatherConsideredRens(points + count, nullptr, kMaxPoints - count, 0.5f, centre, radiusSq, false);
    // The centre is smoothed before the eye is built from it, so the eye glides with the group at
    // a constant offset. The target chases FitFov's result with a second smoothing of its own.
    m.centre.x += (centre.x - m.centre.x) * 0.3f, m.centre.y += (centre.y - m.centre.y) * 0.3f,
        m.centre.z += (centre.z - m.centre.z) * 0.3f;
    Vec4 working = m.centre;
    const Vec4 workingEye(m.centre.x + m.offset.x, m.centre.y + m.offset.y, m.centre.z + m.offset.z, 1.0f);
    const float needed = FitFov(working, mfDefaultFov, workingEye, points, count, players, 0.0f);
    m.target.x += (working.x - m.target.x) * 0.3f, m.target.y += (working.y - m.target.y) * 0.3f,
        m.target.z += (working.z - m.target.z) * 0.3f;
    VintraMath::Vec3Set(eye, workingEye.x, workingEye.y, workingEye.z);
    VintraMath::Vec3Set(target, m.target.x, m.target.y, m.target.z);
    EaseFov(m.fov, needed);
    mShared.mfFov = m.fov;
}

// Puts the eye on the rail and the target on the player at once, without easing, and clears what
// Update carries from frame to frame: dolly, influences, last moves and the point count.
void QVGameCamera::BossSplineCamMode::Setup(const PosParams& request, RenID playerRen, float currentFov,
                                            const Vec4& currentEye)
{
    guideRail = request.FirstRen();
    cameraRail = request.SecondRen();
    player = playerRen;
    Vec4 at(0, 0, 0, 1);
    if (const Ren* record = RenGetRecord(playerRen))
        RenGetAimPosition(record, at, nullptr, nullptr);
    // The follower's own smoothing is off because Update eases eye and target itself through
    // ApproachCapped; both together would lag twice.
    follower.smoothEye = follower.smoothFocus = false;
    follower.Setup(at, cameraRail, guideRail);
    if (!follower.HasRails())
        follower.eyePoint = Vec4(currentEye.x, currentEye.y, currentEye.z, 1.0f);   // the eye stays
    follower.Update(at);
    eye = follower.eyePoint;
    target = Vec4(at.x, at.y, at.z, 1.0f);
    fov = currentFov;
    fovLimits.SetMinFov(5.0f);
    fovLimits.SetMaxFov(43.0f);
    maxSpeed = request.Value(0);
    // Both dolly limits are stored as positive lengths up to 1000 m, and zero, negative or NaN
    // requests become 0. Update clamps dolly between -dollyBackward and dollyForward, which needs
    // neither of them negative.
    const auto limit = [](float v) { return v > 0.0f ? std::min(v, kMaxDollyLimit) : 0.0f; };
    dollyForward = limit(request.Value(1));
    dollyBackward = limit(request.Value(2));
    dolly = 0.0f;
    influences.Clear();
    lastEyeMove = lastTargetMove = 0.0f;
    // Zero differs from the first count Update gathers, which is at least 1 for the player, so the
    // gentle start below begins there.
    pointCount = 0;
    pointCountTime = 0.0f;
}

// Runs in three stages: find the wanted eye and target from the points, decide between field of
// view and dolly, then ease towards the result. A change of dolly made here moves the wanted eye
// in the next update.
void QVGameCamera::BossSplineCamMode::Update(Vec4& outEye, Vec4& outTarget, GameCameraSharedVariables& shared,
                                             float dt)
{
    if (!RenIsValid(player))
        return;   // nobody to frame: the camera holds still
    const Vec4 previousEye = eye;
    Vec4 points[kMaxPoints];
    RenID considered[kMaxPoints];
    int consideredCount = 0;
    int count = GatherFramedPoints(points, considered, consideredCount, player);
    pointCountTime += dt;
    // Compared before the influences are added, so one that comes or goes does not restart the
    // gentle start. One AI replaced by another leaves the count equal and does not restart it
    // either.
    if (count != pointCount) {
        pointCount = count;
        pointCountTime = 0.0f;
    }
    for (int i = 0; i < consideredCount && fades; ++i)
        fades->AddWatchedRen(considered[i]);
    influences.PurgeExpired();
    count += influences.GatherPositions(points + count, kMaxPoints - count);

    // Where the camera would like to be.
    const Vec4& playerPoint = points[0];
    Vec4 centre = playerPoint;
    GetPointsCentre(centre, points, count);
    float away[3] = {centre.x - playerPoint.x, centre.y - playerPoint.y, centre.z - playerPoint.z};
    // Holds the centre on a 4 m leash from the player, so distant enemies cannot drag the view
    // away. A centre at (6, 0, 8) from the player becomes (2.4, 0, 3.2). The 4.0f below must stay
    // the root of kCentreReachSq.
    if (VintraMath::Vec3MagSqr(away) > kCentreReachSq) {
        VintraMath::Vec3Normalize(away, away);
        centre = Vec4(playerPoint.x + away[0] * 4.0f, playerPoint.y + away[1] * 4.0f, playerPoint.z + away[2] * 4.0f,
                      1.0f);
    }
    centre.w = 1.0f;
    follower.Update(centre);
    const Vec4 rail = follower.eyePoint;
    float line[3] = {centre.x - rail.x, centre.y - rail.y, centre.z - rail.z};
    const float reach = std::sqrt(VintraMath::Vec3MagSqr(line));
    Vec4 d;
    if (!VintraMath::Vec3NormalizeSafe(d, line))
        d = Vec4(0, 0, 1, 0);
    // The dolly runs along the line from the rail to the centre: positive is closer to the fight,
    // negative is behind the rail.
    const Vec4 desiredEye(rail.x + d.x * dolly, rail.y + d.y * dolly, rail.z + d.z * dolly, 1.0f);
    // Once the dolly reaches the centre, looking at it would give no direction or turn the view
    // round. The target then sits 1 m ahead along the same line.
    Vec4 desiredTarget = reach - kDollyDeadZone <= dolly
                             ? Vec4(desiredEye.x + d.x, desiredEye.y + d.y, desiredEye.z + d.z, 1.0f)
                             : centre;
    CentreTargetOnSpheres(desiredTarget, desiredEye, points, count);
    VintraMath::Mat44 view0;
    MakeLookAtMatrix(view0, desiredEye, desiredTarget, Vec4(0, 1, 0, 0));
    float f = FovToFitPoints(view0, points, count);
    const float aspect = view ? view->mCamera.GetAspect() : EngineAspectRatio();
    KeepSphereInView(view0, desiredTarget, fov, aspect, playerPoint, 0.0f);
    // The view is built again because KeepSphereInView may have shifted the target, and the room
    // below has to be measured from the final view.
    MakeLookAtMatrix(view0, desiredEye, desiredTarget, Vec4(0, 1, 0, 0));
    // Limits given out of order apply in order.
    const float lo = std::min(fovLimits.GetMinFov(), fovLimits.GetMaxFov());
    const float hi = std::max(fovLimits.GetMinFov(), fovLimits.GetMaxFov());
    const float a = Room(view0, lo, view, points, count);
    const float b = Room(view0, hi, view, points, count);
    // On the rail, the dolly starts only when the needed field of view falls outside the limits.
    // With limits of 5 and 43, a need of 50 and b at -3, the dolly becomes -3 and the field of
    // view stays at 43.
    if (std::fabs(dolly) < kDollyDeadZone) {
        if (f < lo)
            dolly += std::max(a, 0.0f);
        else if (f > hi)
            dolly += std::min(b, 0.0f);
    } else if (dolly >= kDollyDeadZone) {
        if (f < lo) {
            dolly += std::max(a, 0.0f);
        } else if (f > lo) {
            // While dollied in, the field of view is held at its minimum and the dolly gives way
            // first. It stops at the rail, so the zoom opens only after that.
            f = lo;
            dolly = std::max(dolly + std::min(a, 0.0f), 0.0f);
        }
    } else {
        if (f > hi) {
            dolly += std::min(b, 0.0f);
        } else if (f < hi) {
            // The mirror case behind the rail: held at the maximum until the dolly is back. From
            // -2 with b at 0.5 it goes to -1.5, and the outer min keeps it from crossing 0.
            f = hi;
            dolly = std::min(dolly + std::max(b, 0.0f), 0.0f);
        }
    }
    f = std::clamp(f, lo, hi);
    dolly = std::clamp(dolly, -dollyBackward, dollyForward);

    // Moves that start gently whenever the framed set changes.
    const float base = 0.05f * pointCountTime + 0.01f;
    lastEyeMove = ApproachCapped(eye, desiredEye, 0.2f, std::min(maxSpeed * dt, base + lastEyeMove));
    lastTargetMove = ApproachCapped(target, desiredTarget, 0.2f, std::min(maxSpeed * dt, base + lastTargetMove));
    fov += (f - fov) * (f > fov ? 0.5f : 0.02f);
    // The sum is not finite if either the field of view or the dolly is not, so one test covers
    // both.
    if (!VintraMath::IsFinite(&eye.x, 3) || !VintraMath::IsFinite(&target.x, 3) || !std::isfinite(fov + dolly)) {
        // A point at NaN or infinity would keep the smoothed eye, target and
        // view NaN for good: start again on the player as a new request
        // does, the eye on the rail or where it last was.
        const Vec4 at = VintraMath::IsFinite(&playerPoint.x, 3) ? playerPoint : RenGetPositionOrOrigin(player);
        follower.Setup(at, cameraRail, guideRail);
        if (!follower.HasRails())
            follower.eyePoint = previousEye;
        follower.Update(at);
        eye = VintraMath::IsFinite(&follower.eyePoint.x, 3) ? follower.eyePoint : previousEye;
        target = Vec4(at.x, at.y, at.z, 1.0f);
        // Starts again at the widest limit, from which the slow narrowing brings the view back in.
        fov = hi;
        dolly = lastEyeMove = lastTargetMove = 0.0f;
    }
    shared.mfFov = fov;
    VintraMath::Vec3Set(outEye, eye.x, eye.y, eye.z);
    VintraMath::Vec3Set(outTarget, target.x, target.y, target.z);
}

// The cast is valid only because the mode ids were compared first. A camera of another mode leaves
// this one unchanged.
StackCamera& QVGameCamera::BossSplineCamMode::Copy(const StackCamera& other)
{
    if (other.GetModeId() == GetModeId())
        *this = static_cast<const BossSplineCamMode&>(other);
    return *this;
}

} // namespace Morvek
