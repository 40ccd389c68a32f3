// Small 3x3 matrix work on tet shapes, for the kit's own sources: a tet's
// edge matrix (edges from corner 0 as columns) and the squared Green strain
// of one shape against another.
#pragma once

#include "DMMTypes.h"

#include <cfloat>
#include <cmath>

namespace Pixelux::kit {

struct Mat3 {
    float m[3][3];
};

inline Mat3 EdgeMatrix(const Vector& p0, const Vector& p1, const Vector& p2, const Vector& p3)
{
    const Vector* corners[3] = {&p1, &p2, &p3};
    Mat3 e{};
    for (int c = 0; c < 3; ++c) {
        e.m[0][c] = corners[c]->x - p0.x;
        e.m[1][c] = corners[c]->y - p0.y;
        e.m[2][c] = corners[c]->z - p0.z;
    }
    return e;
}

inline Mat3 FromRows(const float* nine)
{
    Mat3 r{};
    for (int i = 0; i < 9; ++i)
        r.m[i / 3][i % 3] = nine[i];
    return r;
}

inline void ToRows(const Mat3& a, float* nine)
{
    for (int i = 0; i < 9; ++i)
        nine[i] = a.m[i / 3][i % 3];
}

inline float Determinant(const Mat3& a)
{
    return a.m[0][0] * (a.m[1][1] * a.m[2][2] - a.m[1][2] * a.m[2][1]) -
           a.m[0][1] * (a.m[1][0] * a.m[2][2] - a.m[1][2] * a.m[2][0]) +
           a.m[0][2] * (a.m[1][0] * a.m[2][1] - a.m[1][1] * a.m[2][0]);
}

inline Mat3 Inverse(const Mat3& a, float det)
{
    const float k = 1.0f / det;
    Mat3 r{};
    r.m[0][0] = (a.m[1][1] * a.m[2][2] - a.m[1][2] * a.m[2][1]) * k;
    r.m[0][1] = (a.m[0][2] * a.m[2][1] - a.m[0][1] * a.m[2][2]) * k;
    r.m[0][2] = (a.m[0][1] * a.m[1][2] - a.m[0][2] * a.m[1][1]) * k;
    r.m[1][0] = (a.m[1][2] * a.m[2][0] - a.m[1][0] * a.m[2][2]) * k;
    r.m[1][1] = (a.m[0][0] * a.m[2][2] - a.m[0][2] * a.m[2][0]) * k;
    r.m[1][2] = (a.m[0][2] * a.m[1][0] - a.m[0][0] * a.m[1][2]) * k;
    r.m[2][0] = (a.m[1][0] * a.m[2][1] - a.m[1][1] * a.m[2][0]) * k;
    r.m[2][1] = (a.m[0][1] * a.m[2][0] - a.m[0][0] * a.m[2][1]) * k;
    r.m[2][2] = (a.m[0][0] * a.m[1][1] - a.m[0][1] * a.m[1][0]) * k;
    return r;
}

inline Mat3 Multiply(const Mat3& a, const Mat3& b)
{
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}

// Squared Frobenius norm of the Green strain E = (F^T F - I) / 2 with
// F = now * reference^-1; 0 for a flat or unusable reference.
inline float StrainSquared(const Mat3& now, const Mat3& reference)
{
    const float det = Determinant(reference);
    if (!std::isfinite(det) || !(std::fabs(det) > FLT_MIN))
        return 0.0f;
    const Mat3 f = Multiply(now, Inverse(reference, det));
    float strain = 0.0f;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const float c = f.m[0][i] * f.m[0][j] + f.m[1][i] * f.m[1][j] + f.m[2][i] * f.m[2][j];
            const float e = 0.5f * (c - (i == j ? 1.0f : 0.0f));
            strain += e * e;
        }
    }
    return strain;
}

}  // namespace Pixelux::kit
