// The duel shots and their selector.
#include "game/camera/DuelCameraSelector.h"

#include "game/camera/CameraGeometry.h"
#include "game/camera/GameCamera.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/player/PlayerDravn.h"

#include "JovTech/System/MorvekRenderer/Scene/Camera.h"

#include <algorithm>

namespace Morvek {

namespace {

using VintraMath::Vec4;

constexpr float kBeside = 2.0f;            // the eye's distance beside the duellists' middle
constexpr float kAbove = 0.5f;
constexpr float kMaxMoveIn = 2.0f;
constexpr float kMaxPullBack = -5000.0f;
constexpr float kClearRadius = 0.2f;

const GameCamera* ViewZero(const GameCamera* owner)
{
    // May still be null when there is neither an active camera nor an owner; PlaceDuelCamera has
    // fallbacks for that.
    const GameCamera* active = GetActiveGameCamera();
    return active ? active : owner;
}

} // namespace

bool GlaiveLockBehavior::BeginWith(PlayerDravn* player, RenID opponent)
{
    if (player == nullptr)
        return false;
    // Both duellists are stored before they are validated, so they change even when the shot is
    // refused.
    firstDuellist = player->Owner();
    secondDuellist = opponent;
    if (!RenIsValid(firstDuellist) || !RenIsValid(secondDuellist))
        return false;
    return PlaceDuelCamera(firstDuellist, secondDuellist);
}

bool GlaiveLockBehavior::Begin(PlayerDravn* player)
{
    return BeginWith(player, player ? player->mGlaiveLockOpponent : kNoRen);
}

bool VurorLockBehavior::Begin(PlayerDravn* player)
{
    // Any missing link (player, manager or component) leaves kNoRen, and BeginWith decides on it
    // like on any other opponent.
    RenID opponent = kNoRen;
    if (player && gpCharacterManager)
        if (const CharacterComp* character = gpCharacterManager->GetCharacterComp(player->Owner()))
            opponent = character->vurorLock.opponent;
    return BeginWith(player, opponent);
}

void GlaiveLockBehavior::GetView(Vec4& eye, Vec4& target, float& fov) const
{
    VintraMath::Vec3Set(eye, viewEye.x, viewEye.y, viewEye.z);
    VintraMath::Vec3Set(target, viewTarget.x, viewTarget.y, viewTarget.z);
    fov = viewFov;
}

bool GlaiveLockBehavior::PlaceDuelCamera(RenID a, RenID b)
{
    // The w component carries the framing radius, so each duellist is framed as a sphere rather
    // than a point.
    Vec4 spheres[2] = {Vec4(0, 0, 0, framingRadius), Vec4(0, 0, 0, framingRadius)};
    GetRenCameraPoint(spheres[0], a, framingRadius);
    GetRenCameraPoint(spheres[1], b, framingRadius);
    Vec4 middle(0, 0, 0, 1);
    GetPointsCentre(middle, spheres, 2);
    middle.w = 1.0f;
    lookAtPoint = middle;

    // Beside the duel axis on the side the camera looks from.
    Vec4 back(0, 0, 0, 0);
    if (view0) {
        Vec4 e, t;
        view0->GetEye(e);
        view0->GetTarget(t);
        back = Vec4(e.x - t.x, e.y - t.y, e.z - t.z, 0.0f);
    }
    // A horizontal perpendicular to the duel axis, flipped when it points away from the camera's
    // side. With duellists at x = -1 and x = 1 it is (0, 0, -2); a camera looking from +z makes
    // the dot product negative, so it becomes (0, 0, 2).
    Vec4 across(-(spheres[0].z - spheres[1].z), 0.0f, spheres[0].x - spheres[1].x, 0.0f);
    if (across.x * back.x + across.z * back.z < 0.0f)
        across = Vec4(-across.x, 0.0f, -across.z, 0.0f);
    Vec4 side;
    // Duellists directly above one another leave no horizontal axis, so +z stands in for the side.
    if (!VintraMath::Vec3NormalizeSafe(side, across))
        side = Vec4(0, 0, 1, 0);
    Vec4 eye(middle.x + kBeside * side.x, middle.y + kAbove, middle.z + kBeside * side.z, 1.0f);

    VintraMath::Mat44 view;
    MakeLookAtMatrix(view, eye, middle, Vec4(0, 1, 0, 0));
    viewFov = view0 ? view0->mfDefaultFov : 43.0f;
    const Camera* render = view0 ? &view0->mCamera : nullptr;
    VintraMath::Mat44 projection;
    BuildPerspectiveMatrix(&projection, viewFov, render ? render->GetAspect() : EngineAspectRatio(),
                           render ? render->GetNearPlane() : 0.15f, render ? render->GetFarPlane() : 1000.0f, false);
    // Positive room shifts the eye along the third row of view, at most 2 units; negative room
    // shifts it the other way until both spheres fit.
    float room = std::min(ForwardRoom(view, projection, spheres, 2), kMaxMoveIn);
    // Written as a negation so that NaN also ends up at the limit.
    if (!(room > kMaxPullBack))
        room = kMaxPullBack;
    eye.x += room * view.m[2][0], eye.y += room * view.m[2][1], eye.z += room * view.m[2][2];

    VintraMath::Vec3Set(offset, eye.x - middle.x, eye.y - middle.y, eye.z - middle.z);
    eyePoint = eye;
    fieldOfView = viewFov;
    viewEye = eye;
    viewTarget = middle;

    float hitDistance = 0.0f;
    Vec4 hitPoint;
    // One blocked line is enough to refuse the shot. The view fields are already filled by then,
    // so the return value alone tells whether they may be shown.
    for (const Vec4& from : {middle, spheres[0], spheres[1]})
        if (SphereCast(hitDistance, hitPoint, a, b, from, eye, kClearRadius))
            return false;
    return true;
}

void DuelCameraSelector::Arm()
{
    // Waiting with no current shot means that a lock already running when this is called is
    // ignored: ControllerPass must see a frame without any lock before it goes idle and can begin
    // a shot.
    mState = kWaiting;
    mCurrent = nullptr;
    mbEnabled = true;
}

void DuelCameraSelector::ControllerPass(PlayerDravn* player, bool inGlaiveLock, bool inVurorLock)
{
    if (!mbEnabled)
        return;
    BossBehavior* wanted = nullptr;
    // The vazid lock wins when both flags are set; with the switch off, a glaive lock can still be
    // chosen.
    if (inVurorLock && vurorLockSwitch)
        wanted = &vurorLock;
    else if (inGlaiveLock)
        wanted = &glaiveLock;
    switch (mState) {
    case kReturning:
        // A transition that was reset but not started also reads as done, so BlendPass has to
        // start the return blend between two calls of this method.
        if (mTransition.IsDone() || mTransition.IsCut()) {
            mState = wanted ? kWaiting : kIdle;
            if (mCurrent)
                mCurrent->End();
        }
        break;
    case kIdle:
        if (wanted) {
            mTransition.Reset();
            // Set before Begin so that a refused shot stays in kWaiting and is not tried again on
            // every frame of the same lock.
            mState = kWaiting;
            mCurrent = wanted;
            glaiveLock.view0 = vurorLock.view0 = ViewZero(mOwner);
            if (mCurrent->Begin(player))
                mState = kActive;
        }
        break;
    case kActive:
    case kWaiting:
        if (wanted && wanted != mCurrent) {
            // The new shot may start only once the selector has gone idle.
            mState = kWaiting;
            if (mCurrent)
                mCurrent->End();
        } else if (!wanted) {
            // Clearing the started flag is what lets BlendPass begin the return blend. From
            // kWaiting no shot was on screen, so there is nothing to blend back from.
            mTransition.Reset();
            mState = mState == kWaiting ? kIdle : kReturning;
        }
        break;
    default: break;
    }
}

void DuelCameraSelector::BlendPass(const Vec4& eye, const Vec4& target, float value, float dt)
{
    if (!mbEnabled || mCurrent == nullptr)
        return;
    // Copies, so the shot's Update can write freely while the boss view passed in stays intact as
    // the blend's endpoint.
    Vec4 e = eye, t = target;
    float f = value;
    if (mState == kActive) {
        mCurrent->Update(e, t, f, dt);
        if (!mTransition.IsStarted()) {
            Vec4 shotEye, shotTarget;
            float shotFov = 0.0f;
            mCurrent->GetView(shotEye, shotTarget, shotFov);
            StartDuelTransition(eye, target, value, shotEye, shotTarget);
            // Valid at once because StartDuelTransition asks for immediate cut checks.
            if (mTransition.IsCut())
                mState = kWaiting;   // the shot is dropped until the lock ends
        }
    } else if (mState == kReturning && !mTransition.IsStarted()) {
        mCurrent->Update(e, t, f, dt);
        Vec4 shotEye, shotTarget;
        float shotFov = 0.0f;
        mCurrent->GetView(shotEye, shotTarget, shotFov);
        // The endpoints are swapped compared with the blend in: from the shot back to the boss
        // view.
        StartDuelTransition(shotEye, shotTarget, shotFov, eye, target);
    }
}

void DuelCameraSelector::ViewPass(Vec4& eye, Vec4& target, float& value)
{
    // While active, the shot replaces the boss view first and so becomes the destination of the
    // blend below. While returning, the incoming boss view is left in place and serves as the
    // destination.
    if (mState == kActive && mCurrent)
        mCurrent->GetView(eye, target, value);
    // Once the blend is done, the destination chosen above is shown unchanged.
    if ((mState == kActive || mState == kReturning) && mTransition.IsStarted() && !mTransition.IsDone()) {
        mTransition.Update(eye, target, value);
        const Vec4& e = mTransition.GetCurrentEye();
        const Vec4& t = mTransition.GetCurrentLookAt();
        VintraMath::Vec3Set(eye, e.x, e.y, e.z);
        VintraMath::Vec3Set(target, t.x, t.y, t.z);
        value = mTransition.GetCurrentValue();
    }
}

void DuelCameraSelector::StartDuelTransition(const Vec4& fromEye, const Vec4& fromTarget, float fromValue,
                                             const Vec4& toEye, const Vec4& toTarget)
{
    CameraTransition::StartParams params;
    params.startEye = fromEye;
    params.startLookAt = fromTarget;
    params.startValue = fromValue;
    params.duration = kBlendTime;
    // The interpolators are passed by address and kept by the transition, so they are members that
    // live as long as it does.
    params.position = &mPosition;
    params.orbit = &mOrbit;
    params.value = &mValue;
    mTransition.Start(params, toEye, toTarget, true);
}

} // namespace Morvek
