/*
 * Keeps a camera's view and projection matrices together with the products, inverses and frustum
 * planes derived from them. The view setters refresh everything derived, while the projection
 * setters refresh viewProjection alone. Set the projection first and the view second, so that the
 * inverses and the planes match both.
 */
#include "JovTech/System/MorvekRenderer/Scene/Camera.h"

#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Scene/CameraMath.h"
#include "JovTech/System/MorvekRenderer/Scene/Frustum.h"

#include <cmath>

namespace Morvek {

using VintraMath::Mat44;

MultiPassCamera gMultiPassCamera;

namespace {

// Dividing by 360 halves the angle and turns it into radians at once: 90 degrees gives tan(45
// degrees), which is 1.
float TanHalf(float fovDegrees)
{
    return std::tan(fovDegrees * 3.1415927f / 360.0f);
}

} // namespace

void Camera::Init()
{
    view = cameraToWorld = projection = inverseProjection = Mat44();
    viewProjection = inverseViewProjection = Mat44();
    for (VintraMath::Vec4& plane : frustumPlanes)
        plane = VintraMath::Vec4(0.0f, 1.0f, 0.0f, 9999.0f);
    currentSector = nullptr;
    mirrored = false;
    // Recognisable values that show a record whose eye was never set.
    eye = VintraMath::Vec4(0.909f, 101.909f, 202.909f, 303.909f);
    direction = VintraMath::Vec4(606.909f, 303.909f, 202.909f, 101.909f);
}

void Camera::UpdateDerived()
{
    // Has to come first, as the last inverse and the frustum planes are computed from it.
    VintraMath::Mat44Mul(viewProjection, view, projection);
    VintraMath::Mat44Invert(cameraToWorld, view);
    VintraMath::Mat44Invert(inverseProjection, projection);
    VintraMath::Mat44Invert(inverseViewProjection, viewProjection);
    ExtractFrustumPlanes(viewProjection, frustumPlanes);
}

void Camera::SetViewMatrix(Mat44 const& m)
{
    view = m;
    UpdateDerived();
}

void Camera::LookAt(float const* eyePos, float const* target, float const* up)
{
    BuildLookAt(&view, eyePos, target, up);
    UpdateDerived();
    eye.x = eyePos[0];
    eye.y = eyePos[1];
    eye.z = eyePos[2];
    // Not normalised: its length is the distance from eye to target.
    direction.x = target[0] - eyePos[0];
    direction.y = target[1] - eyePos[1];
    direction.z = target[2] - eyePos[2];
}

void Camera::LookAtCubeFace(int face, float const* eyePos)
{
    static float const kFaces[6][2][3] = {
        {{1, 0, 0}, {0, 1, 0}},   {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, -1}},
        {{0, -1, 0}, {0, 0, 1}},  {{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}},
    };
    // Any face outside 0 to 4, negative ones included, is treated as face 5.
    int const f = face >= 0 && face < 5 ? face : 5;
    float target[3];
    // The target lies one unit from the eye: face 2 at (4, 5, 6) looks at (4, 6, 6). Faces 2 and 3
    // look along Y, so their up vector is on Z.
    VintraMath::Vec3Add(target, eyePos, kFaces[f][0]);
    LookAt(eyePos, target, kFaces[f][1]);
}

void Camera::SetProjectionMatrix(Mat44 const& m)
{
    projection = m;
    VintraMath::Mat44Mul(viewProjection, view, projection);
}

void Camera::SetProjection(Mat44 const& m, float nearZ, float farZ)
{
    Mat44 scaled = m;
    if (GetGfxState() && GetGfxState()->GetOptionA()) {
        // Scaling all elements alike multiplies clip x, y, z and w by the same factor, so the
        // ratios after the divide by w stay the same. A farZ of 1000 gives 16777.215; farZ must
        // not be 0.
        float const s = 16777215.0f / farZ;
        for (auto& row : scaled.m)
            for (float& e : row)
                e *= s;
    }
    projection = scaled;
    nearPlane = nearZ;
    farPlane = farZ;
    VintraMath::Mat44Mul(viewProjection, view, projection);
}

void Camera::SetProjectionAndPlanes(Mat44 const& m, float nearZ, float farZ)
{
    nearPlane = nearZ;
    farPlane = farZ;
    SetProjection(m, nearZ, farZ);
}

void Camera::SetPerspective(float fovDegrees, float aspect, float nearZ, float farZ, bool mirror)
{
    aspectRatio = aspect;
    fieldOfView = fovDegrees;
    tanHalfFov = TanHalf(fovDegrees);
    mirrored = mirror;
    Mat44 m;
    BuildPerspectiveMatrix(&m, fovDegrees, aspect, nearZ, farZ, mirror);
    SetProjection(m, nearZ, farZ);
}

// Unlike SetPerspective, writes the unscaled matrix straight into projection and leaves
// viewProjection, the near and far planes and mirrored as they were.
void Camera::BuildPerspective(float fovDegrees, float aspect, float nearZ, float farZ, bool mirror)
{
    aspectRatio = aspect;
    fieldOfView = fovDegrees;
    tanHalfFov = TanHalf(fovDegrees);
    BuildPerspectiveMatrix(&projection, fovDegrees, aspect, nearZ, farZ, mirror);
}

void BuildPerspectiveMatrix(Mat44* out, float fovDegrees, float aspect, float nearZ, float farZ, bool mirror)
{
    BuildPerspectiveReversed(out, fovDegrees, aspect, nearZ, farZ);
    // Flips the image left to right, which also reverses the winding of triangles on screen.
    if (mirror)
        out->m[0][0] = -out->m[0][0];
}

} // namespace Morvek
