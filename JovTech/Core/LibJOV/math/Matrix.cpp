/*
 * Orthonormalises and inverts matrices for row vectors, with the translation in row 3 and the rows
 * four floats apart. Rigid matrices are inverted by transposing, affine ones through cross
 * products and a determinant, and general ones by an LU factorisation followed by one substitution
 * per column. The inversions finish reading the input before they write the output, so both may be
 * the same matrix.
 */
#include "JovTech/Core/LibJOV/math/Matrix.h"

#include <algorithm>

namespace VintraMath {

// Row 2 keeps its direction, row 1 loses its part along row 2, and row 0 is replaced by their
// cross product whatever it held, so the order of the steps matters.
void Mat33OrthoNormalize_UA(float* m) {
    float* const r0 = m;
    float* const r1 = m + 4;
    float* const r2 = m + 8;
    Vec3Normalize(r2, r2);
    float proj[3];
    Vec3Scale(proj, r2, Vec3Dot(r2, r1));
    Vec3Sub(r1, r1, proj);
    Vec3Normalize(r1, r1);
    Vec3Cross(r0, r1, r2);
}

void Mat33OrthoNormalize(float* m) { Mat33OrthoNormalize_UA(m); }

// The rows of the inverse of the 3×3 part, or false when the determinant is
// exactly zero. Columns of the inverse are the cross products of the rows
// over the determinant.
static bool Invert33(float inv[3][3], float const* m) {
    float c[3][3];
    Vec3Cross(c[0], m + 4, m + 8);
    Vec3Cross(c[1], m + 8, m);
    Vec3Cross(c[2], m, m + 4);
    // The triple product row0 · (row1 × row2), which reuses the first cross product.
    float const det = Vec3Dot(m, c[0]);
    if (det == 0.0f) return false;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) inv[r][k] = c[k][r] / det;
    return true;
}

bool Mat33InvertAffine_UA(float* out, float const* m) {
    float inv[3][3];
    if (!Invert33(inv, m)) return false;
    for (int r = 0; r < 3; ++r) Vec3Set(out + 4 * r, inv[r][0], inv[r][1], inv[r][2]);
    return true;
}

bool Mat33InvertAffine(float* out, float const* m) { return Mat33InvertAffine_UA(out, m); }

bool Mat44InvertAffine_UA(float* out, float const* m) {
    float inv[3][3];
    if (!Invert33(inv, m)) return false;
    float const t[3] = {m[12], m[13], m[14]};
    float row3[3];
    // The new translation is −t times the inverse: a scale of 2 with translation (4, 0, 0) becomes
    // a scale of 0.5 with (−2, 0, 0).
    for (int k = 0; k < 3; ++k) row3[k] = -((t[0] * inv[0][k] + t[1] * inv[1][k]) + t[2] * inv[2][k]);
    for (int r = 0; r < 3; ++r) V4StoreUA(out + 4 * r, V4(inv[r][0], inv[r][1], inv[r][2], 0.0f));
    V4StoreUA(out + 12, V4(row3[0], row3[1], row3[2], 1.0f));
    return true;
}

bool Mat44InvertAffine(float* out, float const* m) { return Mat44InvertAffine_UA(out, m); }

void Mat44InvertOrtho_UA(float* out, float const* m) {
    V4 r0, r1, r2, r3;
    Mat44LoadUA(r0, r1, r2, r3, m);
    V4 c0, c1, c2;
    Mat33Transpose(c0, c1, c2, r0, r1, r2);
    V4 const xyz = gVectorConstants.maskXYZ;
    // Clearing w leaves zeros in the fourth column of the three rotation rows.
    c0 = V4And(c0, xyz);
    c1 = V4And(c1, xyz);
    c2 = V4And(c2, xyz);
    V4 const t = V4Neg(V4MulRows3(r3, c0, c1, c2));
    V4StoreUA(out, c0);
    V4StoreUA(out + 4, c1);
    V4StoreUA(out + 8, c2);
    V4StoreUA(out + 12, V4Select(xyz, t, gVectorConstants.identity3));
}

void Mat44InvertOrtho(Mat44& out, Mat44 const& m) { Mat44InvertOrtho_UA(out, m); }

// Factors a copy of m into an upper triangle and a unit lower one, whose diagonal is not stored;
// index[j] records the row swapped with row j. After a false return lu may be partly factored.
bool Mat44Decompose(Mat44& lu, Mat44 const& m, int index[4]) {
    float scale[4];
    lu = m;
    for (int i = 0; i < 4; ++i) {
        float big = 0.0f;
        for (int j = 0; j < 4; ++j) big = std::max(big, std::fabs(lu.m[i][j]));
        if (big == 0.0f) return false;  // a zero row: singular, and its scale would be infinite
        scale[i] = 1.0f / big;
    }
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < j; ++i) {
            float sum = lu.m[i][j];
            for (int k = 0; k < i; ++k) sum -= lu.m[i][k] * lu.m[k][j];
            lu.m[i][j] = sum;
        }
        float big = 0.0f;
        int pivot = j;
        for (int i = j; i < 4; ++i) {
            float sum = lu.m[i][j];
            for (int k = 0; k < j; ++k) sum -= lu.m[i][k] * lu.m[k][j];
            lu.m[i][j] = sum;
            // Scaling by the row's largest entry keeps a row from winning by size alone: a 1 in a
            // row whose maximum is 1000 scores 0.001 and loses to a 1 in a row whose maximum is 1.
            float const merit = scale[i] * std::fabs(sum);
            if (merit >= big) {  // a later row wins a tie
                big = merit;
                pivot = i;
            }
        }
        if (pivot != j) {
            for (int k = 0; k < 4; ++k) std::swap(lu.m[pivot][k], lu.m[j][k]);
            std::swap(scale[pivot], scale[j]);
        }
        index[j] = pivot;
        if (lu.m[j][j] == 0.0f) return false;
        float const inv = 1.0f / lu.m[j][j];
        for (int i = j + 1; i < 4; ++i) lu.m[i][j] *= inv;
    }
    return true;
}

// Solves m·x = b and leaves x in b. It needs the lu and index of a successful Mat44Decompose,
// whose non-zero diagonal the second loop divides by.
void Mat44InvBackSub(Mat44& lu, int index[4], Vec4& b) {
    float* const x = b;
    int first = -1;  // first non-zero entry of the permuted right-hand side
    for (int i = 0; i < 4; ++i) {
        int const ip = index[i];
        // Applies the recorded row swaps one by one, in the order they were made.
        float sum = x[ip];
        x[ip] = x[i];
        if (first >= 0) {
            for (int j = first; j < i; ++j) sum -= lu.m[i][j] * x[j];
        } else if (sum != 0.0f) {
            first = i;
        }
        x[i] = sum;
    }
    for (int i = 3; i >= 0; --i) {
        float sum = x[i];
        for (int j = i + 1; j < 4; ++j) sum -= lu.m[i][j] * x[j];
        x[i] = sum / lu.m[i][i];
    }
}

bool Mat44Invert(Mat44& out, Mat44 const& m) {
    Mat44 lu;
    int index[4];
    if (!Mat44Decompose(lu, m, index)) return false;
    Mat44 inv;
    // Solving for column c of the identity gives column c of the inverse.
    for (int c = 0; c < 4; ++c) {
        Vec4 col(c == 0 ? 1.0f : 0.0f, c == 1 ? 1.0f : 0.0f, c == 2 ? 1.0f : 0.0f, c == 3 ? 1.0f : 0.0f);
        Mat44InvBackSub(lu, index, col);
        for (int r = 0; r < 4; ++r) inv.m[r][c] = col[r];
    }
    out = inv;
    return true;
}

}  // namespace VintraMath
