#include "JovTech/System/MorvekRenderer/Scene/CameraMath.h"

#include <cfloat>
#include <cmath>

namespace Morvek {

using VintraMath::Mat44;

namespace {

Mat44 Diagonal(float x, float y, float z, float w)
{
    Mat44 m;
    m.m[0][0] = x;
    m.m[1][1] = y;
    m.m[2][2] = z;
    m.m[3][3] = w;
    return m;
}

// The forward, side and up axes of a look along d: degenerate directions
// fall back to +z for forward and +x for the side.
void LookAxes(float const* d, float const* up, float* forward, float* side, float* upOut)
{
    if (!VintraMath::Vec3NormalizeSafe(forward, d))
        VintraMath::Vec3Set(forward, 0.0f, 0.0f, 1.0f);
    float cross[3];
    VintraMath::Vec3Cross(cross, forward, up);
    if (!VintraMath::Vec3NormalizeSafe(side, cross))
        VintraMath::Vec3Set(side, 1.0f, 0.0f, 0.0f);
    VintraMath::Vec3Cross(upOut, side, forward);
}

} // namespace

void BuildOrthoProjection(Mat44* out, float l, float r, float b, float t, float n, float f)
{
    *out = Mat44();
    out->m[0][0] = 2.0f / (r - l);
    out->m[3][0] = -(r + l) / (r - l);
    out->m[1][1] = 2.0f / (t - b);
    out->m[3][1] = -(t + b) / (t - b);
    out->m[2][2] = 1.0f / (n - f);
    out->m[3][2] = n / (n - f);
}

void BuildOrthoProjectionReversed(Mat44* out, float l, float r, float b, float t, float n, float f)
{
    Mat44 ortho;
    BuildOrthoProjection(&ortho, l, r, b, t, n, f);
    // depth d becomes 1 - d
    Mat44 flip = Diagonal(1.0f, 1.0f, -1.0f, 1.0f);
    flip.m[3][2] = 1.0f;
    VintraMath::Mat44Mul(*out, ortho, flip);
}

void BuildPerspectiveFov(Mat44* out, float fovDegrees, float a, float n, float f)
{
    float const half = fovDegrees * 0.017453292f * 0.5f;
    float const c = std::cos(half) / std::sin(half);
    *out = Mat44();
    out->m[0][0] = c / a;
    out->m[1][1] = c;
    out->m[2][2] = f / (n - f);
    out->m[2][3] = -1.0f;
    out->m[3][2] = n * f / (n - f);
    out->m[3][3] = 0.0f;
}

Mat44* BuildPerspectiveReversed(Mat44* out, float fovDegrees, float a, float n, float f)
{
    float const t = std::tan(fovDegrees / 180.0f * 3.1415927f * 0.5f);
    // Flip z to look down +z, move z into w, scale x and y by the field of
    // view, then map 1/z linearly so that the near plane lands on 1 and the
    // far plane on 0.
    Mat44 const flip = Diagonal(1.0f, 1.0f, -1.0f, 1.0f);
    Mat44 swapZW = Diagonal(1.0f, 1.0f, 0.0f, 0.0f);
    swapZW.m[2][3] = 1.0f;
    swapZW.m[3][2] = 1.0f;
    Mat44 const scale = Diagonal(2.0f / (2.0f * a * t), 2.0f / (2.0f * t), 1.0f, 1.0f);
    Mat44 farShift;
    farShift.m[3][2] = -1.0f / f;
    Mat44 const depthScale = Diagonal(1.0f, 1.0f, 1.0f / (1.0f / n - 1.0f / f), 1.0f);
    Mat44 m;
    VintraMath::Mat44Mul(m, flip, swapZW);
    VintraMath::Mat44Mul(m, m, scale);
    VintraMath::Mat44Mul(m, m, farShift);
    VintraMath::Mat44Mul(m, m, depthScale);
    *out = m;
    return out;
}

Mat44* BuildPerspectiveFrustum(Mat44* out, float n, float f, float horizontalFov, float verticalFov, float aspect,
                               bool reversed)
{
    float width, height;
    if (horizontalFov != 0.0f) {
        width = 2.0f * (std::tan(horizontalFov * 0.5f) * n);
        height = width / aspect;
    } else {
        height = 2.0f * (std::tan(verticalFov * 0.5f) * n);
        width = height * aspect;
    }
    float const right = width * 0.5f, left = -right;
    float const top = height * 0.5f, bottom = -top;

    double const big = FLT_MAX;
    double const w = std::fabs(width), h = std::fabs(height), depth = std::fabs(double(f) - n);
    if (w < 1.0 && std::fabs(double(left) + right) > big * w)
        return nullptr;
    if (h < 1.0 && std::fabs(double(bottom) + top) > big * h)
        return nullptr;
    if (depth < 1.0 && (std::fabs(double(n) + f) > big * depth || std::fabs(2.0 * n * f) > big * depth))
        return nullptr;
    if (w < 1.0 && std::fabs(2.0 * n) > big * w)
        return nullptr;
    if (h < 1.0 && std::fabs(2.0 * n) > big * h)
        return nullptr;

    *out = Mat44();
    out->m[0][0] = 2.0f * n / width;
    out->m[1][1] = 2.0f * n / height;
    out->m[2][0] = (right + left) / width;
    out->m[2][1] = (top + bottom) / height;
    out->m[2][3] = -1.0f;
    out->m[3][3] = 0.0f;
    if (reversed) {
        out->m[2][2] = n / (f - n);
        out->m[3][2] = n * f / (f - n);
    } else {
        out->m[2][2] = -(n + f) / (f - n);
        out->m[3][2] = -2.0f * n * f / (f - n);
    }
    return out;
}

Mat44* BuildLookAt(Mat44* out, float const* eye, float const* target, float const* up)
{
    float d[3], forward[3], side[3], upAxis[3];
    VintraMath::Vec3Sub(d, target, eye);
    LookAxes(d, up, forward, side, upAxis);
    *out = Mat44();
    for (int i = 0; i < 3; ++i) {
        out->m[i][0] = side[i];
        out->m[i][1] = upAxis[i];
        out->m[i][2] = -forward[i];
    }
    out->m[3][0] = -VintraMath::Vec3Dot(side, eye);
    out->m[3][1] = -VintraMath::Vec3Dot(upAxis, eye);
    out->m[3][2] = VintraMath::Vec3Dot(forward, eye);
    return out;
}

Mat44* BuildLookRotation(Mat44* out, float const* direction, float const* up)
{
    float forward[3], side[3], upAxis[3];
    LookAxes(direction, up, forward, side, upAxis);
    *out = Mat44();
    for (int i = 0; i < 3; ++i) {
        out->m[i][0] = -side[i];
        out->m[i][1] = -upAxis[i];
        out->m[i][2] = -forward[i];
    }
    return out;
}

bool WorldToScreen(Mat44 const& view, Mat44 const& projection, int x0, int y0, int width, int height, float* x,
                   float* y, float* z)
{
    alignas(16) float const p[4] = {*x, *y, *z, 1.0f};
    alignas(16) float q[4];
    VintraMath::Mat44MulVec4(q, view, p);
    VintraMath::Mat44MulVec4(q, projection, q);
    if (q[3] == 0.0f)
        return false;
    float const nx = 0.5f * q[0] / q[3] + 0.5f;
    float const ny = 0.5f * q[1] / q[3] + 0.5f;
    float const nz = 0.5f * q[2] / q[3] + 0.5f;
    // The vertical offset is subtracted after the flip, as callers expect.
    *x = float(width) * nx + float(x0);
    *y = float(height) - (float(height) * ny + float(y0));
    *z = nz;
    return true;
}

bool ScreenToPlane(Mat44 const& m, int x0, int y0, int width, int height, float* x, float* y)
{
    float const nx = 2.0f * (*x - float(x0)) / float(width) - 1.0f;
    float const ny = 2.0f * (float(height) - *y - float(y0)) / float(height) - 1.0f;
    auto e = [&m](int r, int c) { return m.m[r][c]; };
    // (X, Y, 1, 1)·m: clip x and w are linear in X and Y; solve clip x = nx·w
    // and clip y = ny·w by Cramer's rule.
    float const d = e(0, 0) * e(1, 1) - e(0, 1) * e(1, 0) + (e(0, 3) * e(1, 0) - e(1, 3) * e(0, 0)) * ny +
                    (e(1, 3) * e(0, 1) - e(1, 1) * e(0, 3)) * nx;
    if (d == 0.0f)
        return false;
    float const c0 = e(2, 0) + e(3, 0), c1 = e(2, 1) + e(3, 1), c3 = e(2, 3) + e(3, 3);
    float const px = ((e(1, 1) * c3 - e(1, 3) * c1) * nx + (e(1, 3) * c0 - e(1, 0) * c3) * ny +
                      (e(1, 0) * c1 - e(1, 1) * c0)) / d;
    float const py = ((e(0, 3) * c1 - e(0, 1) * c3) * nx + (e(0, 0) * c3 - e(0, 3) * c0) * ny +
                      (e(0, 1) * c0 - e(0, 0) * c1)) / d;
    *x = px;
    *y = py;
    return true;
}

} // namespace Morvek
