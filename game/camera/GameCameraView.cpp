// The game camera's view output: the up vector, the render record, the
// camera locator and the sector the view is in.
#include "game/camera/GameCamera.h"

#include "engine/entity/LocationComp.h"
#include "fx/effects/VfxManager.h"

#include "JovTech/System/MorvekRenderer/Scene/CameraMath.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/MorvekRenderer/Visibility/SectorLocate.h"

#include <cmath>
#include <vector>

namespace Morvek {

namespace {

// Unit v, or (0, 0, 1) for a vector too short to normalise.
void NormaliseOrZ(float* out, const float* v)
{
    if (!VintraMath::Vec3NormalizeSafe(out, v))
        VintraMath::Vec3Set(out, 0.0f, 0.0f, 1.0f);
}

} // namespace

void GameCamera::ComputeUpVector(VintraMath::Vec4& up)
{
    if (VintraMath::Vec3Cmp(mTarget, mEye, 1e-5f)) {
        VintraMath::Vec3Set(up, 0.0f, 1.0f, 0.0f);
        return;
    }
    float d[3];
    VintraMath::Vec3Sub(d, mEye, mTarget);
    NormaliseOrZ(d, d);
    if (std::fabs(d[1]) > 0.99f) {
        // Looking almost straight up or down: keep the last horizontal direction of up.
        const float flat[3] = {mUp.x, 0.0f, mUp.z};
        NormaliseOrZ(up, flat);
        return;
    }
    const float worldUp[3] = {0.0f, 1.0f, 0.0f};
    float side[3], result[3];
    VintraMath::Vec3Cross(side, d, worldUp);
    VintraMath::Vec3Cross(result, side, d);
    NormaliseOrZ(result, result);
    if (mShared.mfRoll != 0.0f) {
        const float axis[3] = {-d[0], -d[1], -d[2]};
        VintraMath::Mat44 rotation;
        VintraMath::AxisAngleToM44_UA(&rotation.m[0][0], axis, mShared.mfRoll);
        const float unrolled[3] = {result[0], result[1], result[2]};
        VintraMath::Mat33MulVec3(result, &rotation.m[0][0], unrolled);
    }
    VintraMath::Vec3Set(up, result[0], result[1], result[2]);
}

void GameCamera::UpdateView()
{
    mViewGuard.Keep(mEye, mGoodView.eye, "game camera", mLocatorRen);
    mViewGuard.Keep(mTarget, mGoodView.target, "game camera", mLocatorRen);
    mViewGuard.Keep(mUp, mGoodView.up, "game camera", mLocatorRen);
    mViewGuard.Keep(mfFov, mGoodView.fov, "game camera", mLocatorRen);
    mViewGuard.Keep(mfShakeFov, mGoodView.shakeFov, "game camera", mLocatorRen);
    mViewGuard.Keep(mShakeOffset, mGoodView.shakeOffset, "game camera", mLocatorRen);
    mViewGuard.Keep(mShakeRotation, mGoodView.shakeRotation, "game camera", mLocatorRen);
    mGoodView = {mEye, mTarget, mUp, mfFov, mfShakeFov, mShakeOffset, mShakeRotation};
    VintraMath::Mat44 view;
    BuildLookAt(&view, mEye, mTarget, mUp);
    float fov = mfFov;
    if (mbShakeEnabled) {
        fov += mfShakeFov;
        if (fov <= mShared.mfMinFov)
            fov = mShared.mfMinFov;
        if (fov >= mShared.mfMaxFov)
            fov = mShared.mfMaxFov;
        VintraMath::Mat44 shaken;
        VintraMath::Mat44PreTranslate(&shaken.m[0][0], &view.m[0][0], mShakeOffset);
        static const float kAxes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int i = 0; i < 3; ++i)
            VintraMath::Mat44PostRotate(&shaken.m[0][0], &shaken.m[0][0], mShakeRotation[i], kAxes[i]);
        view = shaken;
    }
    VintraMath::Mat44 cameraToWorld;
    VintraMath::Mat44InvertOrtho(cameraToWorld, view);
    if (LocationComp* locator = RenGetLocationComp(RenGetRecord(mLocatorRen)))
        locator->SetMatrix(cameraToWorld);
    const float* row3 = cameraToWorld.m[3];
    const float* row2 = cameraToWorld.m[2];
    const VintraMath::Vec4 position(row3[0], row3[1], row3[2], 1.0f);
    const VintraMath::Vec4 direction(-row2[0], -row2[1], -row2[2], 1.0f);

    if (mbWitnessView) {
        // Seen from high above the target; the locator and the eye stay the real camera's.
        const float witness[3] = {mTarget.x + 2.0f, mTarget.y, mTarget.z};
        const float from[3] = {witness[0] + 0.0002f, witness[1] + 16.0f, witness[2]};
        const float up[3] = {0.0f, 1.0f, 0.0f};
        BuildLookAt(&view, from, witness, up);
        fov = 50.0f;
    }

    switch (meProjection) {
    case 0:
        mCamera.BuildPerspective(fov, mCamera.aspectRatio, mCamera.nearPlane, mCamera.farPlane, false);
        mCamera.SetViewMatrix(view);   // the combined matrix, inverses and planes follow
        mCamera.eye = position;
        mCamera.direction = direction;
        break;
    case 1: {
        mCamera.SetViewMatrix(view);
        mCamera.eye = position;
        mCamera.direction = direction;
        VintraMath::Mat44 projection;
        const float* b = mOrthoBounds;
        BuildOrthoProjectionReversed(&projection, b[0], b[1], b[2], b[3], b[4], b[5]);
        mCamera.SetProjectionMatrix(projection);
        break;
    }
    default: break;   // the record keeps last frame's view and projection
    }
    UpdateCameraSector();
}

void GameCamera::UpdateCameraSector()
{
    const VintraMath::Vec4& eye = mCamera.eye;
    if (const Ren* focus = RenGetRecord(mFocusRen); focus && (focus->flags & kRenFlagInWorld) != 0) {
        if (const VintraMath::Vec4* position = RenRecordGetPosition(focus)) {
            if (Sector* start = FindSectorAtPoint(*position, 0.0f)) {
                // Walking the portals from the focus Ren's sector finds the
                // eye's sector where sectors overlap.
                if (Sector* found = Sector::UpdateForMove(start, *position, eye, 0.0f)) {
                    mCamera.currentSector = found;
                    return;
                }
            }
        }
    }
    mCamera.currentSector = Sector::UpdateForMove(nullptr, eye, eye, 0.0f);
}

void GameCamera::UpdateLocatorEffects()
{
    // An effect hooked to the locator is scaled to the view's extent just
    // beyond the near plane, straight in front of the eye.
    const float n = mCamera.GetNearPlane() + 0.1f;
    const float s = std::tan(mCamera.GetFieldOfView() * 0.5f * 0.017453292f) * n;
    const float scale[4] = {s, s, 1.0f, 0.0f};
    VintraMath::Mat44SetScale_UA(&mLocatorEffectMatrix.m[0][0], scale);
    mLocatorEffectMatrix.m[3][2] = -n;
    VfxComp* effects = RenIsValid(mLocatorRen) ? FindVfxComp(mLocatorRen) : nullptr;
    if (!effects)
        return;
    for (size_t i = 0; i < effects->hooks.size(); ++i)
        effects->SetHookOffsetMatrix(mLocatorEffectMatrix, effects->hooks[i].key);
}

} // namespace Morvek
