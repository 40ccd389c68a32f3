// The game camera's collision resolution: a small sphere swept from the
// target toward the eye; a blocked eye moves half way from last frame's
// distance to the blocking distance each frame, a freed one grows back by
// 7 % of the gap.
#include "game/camera/GameCamera.h"

#include "engine/entity/RenAttribs.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsCastInput.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

constexpr uint32_t kCameraIgnoreAttrib = 0x29EE0D47;   // a Ren's own flag: it does not block the camera

float Distance3(const VintraMath::Vec4& a, const VintraMath::Vec4& b)
{
    float d[3];
    VintraMath::Vec3Sub(d, a, b);
    return VintraMath::Vec3Mag(d);
}

} // namespace

void GameCamera::ResolveCameraCollisions(float, const VintraMath::Vec4& prevEye, const VintraMath::Vec4& prevTarget)
{
    if (!mbResolveCollisions)
        return;
    Ren* follow = RenGetRecord(mShared.mFollowRen);
    Ren* target = RenGetRecord(mShared.mTargetRen);
    MorvekPhysics::CastInput input;
    input.SetupInput(mTarget, mEye, nullptr, kCameraCastFilter, GetCameraCastFlags(), false, "ResolveCameraCollisions");
    if (follow == nullptr)
        return;
    MorvekPhysics::CastInput::IgnoreRen(follow->renID, input, false);
    if (target)
        MorvekPhysics::CastInput::IgnoreRen(target->renID, input, false);
    CollisionSystem::CollisionResult hit;
    const float lastDistance = Distance3(prevTarget, prevEye);
    for (;;) {
        hit.Reset();
        if (!CollisionSystem::SphereCastClosest(input, mfCollisionRadius, hit))
            break;   // the way is clear
        Ren* by = hit.ren;
        const bool ignoring = by && RenRecordAttribGetOwnBoolean(by, kCameraIgnoreAttrib) &&
                              RenRecordAttribGetBoolean(by, kCameraIgnoreAttrib);
        // A Ren the ignore list cannot take (it is full) blocks: the sweep
        // would find it again.
        if (ignoring) {
            const int before = input.ignoredRenCount;
            MorvekPhysics::CastInput::IgnoreRen(by->renID, input, false);
            if (input.ignoredRenCount > before)
                continue;
        }
        float d[3];
        VintraMath::Vec3Sub(d, hit.position, mTarget);
        const float n = std::max(VintraMath::Vec3Mag(d), 0.01f);
        const float along = lastDistance + 0.5f * (n + mfCollisionRadius - lastDistance);
        mEye.x = mTarget.x + d[0] / n * along;
        mEye.y = mTarget.y + d[1] / n * along;
        mEye.z = mTarget.z + d[2] / n * along;
        if (std::fabs(mEye.x - mTarget.x) < 1e-5f && std::fabs(mEye.y - mTarget.y) < 1e-5f &&
            std::fabs(mEye.z - mTarget.z) < 1e-5f) {
            float u[3];
            VintraMath::Vec3Sub(u, prevTarget, prevEye);
            if (!VintraMath::Vec3NormalizeSafe(u, u))
                VintraMath::Vec3Set(u, 0.0f, 0.0f, 1.0f);
            mTarget.x += u[0], mTarget.y += u[1], mTarget.z += u[2];
        }
        mShared.mfDistance = Distance3(mEye, mTarget);
        return;
    }
    float c[3];
    VintraMath::Vec3Sub(c, mEye, mTarget);
    const float m = std::max(VintraMath::Vec3Mag(c), 0.01f);
    float ideal = mShared.mfIdealDistance;
    if (mePosMode == kSmartFollow)
        ideal += mSmartFollowState.mfExtraDistance;
    if (lastDistance + 0.05f < m && lastDistance < ideal) {
        const float scale = (lastDistance + 0.07f * (m - lastDistance)) / m;
        mEye.x = mTarget.x + c[0] * scale;
        mEye.y = mTarget.y + c[1] * scale;
        mEye.z = mTarget.z + c[2] * scale;
    }
}

} // namespace Morvek
