// VintraMath::Mat44 and the matrix operations.
//
// Matrices are stored by rows and transform row vectors: v·M = v.x·row0 +
// v.y·row1 + v.z·row2 (+ v.w·row3). Rows 0–2 of a transform are the images of
// the X, Y and Z axes and row 3 the translation; A·B applies A first.
//
// Functions named Mat33… work on three rows of four floats whose fourth float
// is a spare lane they neither read for results nor write; a Mat44 may be
// passed wherever a Mat33 is expected. Mat43 is the same twelve-float layout
// (the top three rows of a Mat44). Functions without the _UA suffix need
// 16-byte-aligned operands.
#pragma once

#include "JovTech/Core/LibJOV/math/Vector.h"

namespace VintraMath {

struct alignas(16) Mat44 {
    float m[4][4] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f},
                     {0.0f, 0.0f, 0.0f, 1.0f}};  // identity

    Mat44() = default;
    Mat44(V4 const& r0, V4 const& r1, V4 const& r2, V4 const& r3);

    operator float*() { return &m[0][0]; }
    operator float const*() const { return &m[0][0]; }
    float* Row(int r) { return m[r]; }
    float const* Row(int r) const { return m[r]; }
    V4 RowV4(int r) const { return V4Load(m[r]); }
    static Mat44 Identity() { return Mat44(); }

    // 16-byte aligned, from the core allocator on the thread's current heap.
    static void* operator new(size_t size) { return jov_alloc_heap(16, size, jov_current_heap(), "", "", __LINE__); }
    static void operator delete(void* p) { jov_free(p); }
};

// Copies and construction.
void Mat44Set(float* out, float const* m);
void Mat44Set_UA(float* out, float const* m);
void Mat33Set(float* out, float const* m);     // three rows of three floats; spare lanes of out left alone
void Mat43Set_UA(float* out, float const* m);  // the three rows, all four floats each
void Mat44LoadUA(V4& r0, V4& r1, V4& r2, V4& r3, float const* src);
void Mat44SetIdentity(float* out);
void Mat44SetScale(float* out, float const* s);  // diagonal (s.x, s.y, s.z, 1)
void Mat44SetScale_UA(float* out, float const* s);
void Mat44SetTranslation(float* m, float const* t);  // row 3 = (t.x, t.y, t.z, 1)
void Mat33SetRotation_UA(float* out, float angle, float const* axis);  // axis used as given
void Mat44SetRotation_UA(float* out, float angle, float const* axis);
void Mat44SetRotation(float* out, float angle, float const* axis);
void AxisAngleToM44_UA(float* out, float const* axis, float angle);  // normalises the axis first

// Products.
void Mat33MulVec3(float* out, float const* m, float const* v);     // x, y, z written
void Mat33MulVec3_UA(float* out, float const* m, float const* v);
void Mat44MulVec3(float* out, float const* m, float const* v);     // directions: no translation
void Mat44MulVec4(float* out, float const* m, float const* v);     // all four lanes
void Mat44MulVec4_UA(float* out, float const* m, float const* v);
void Mat33Mul(float* out, float const* a, float const* b);         // a·b; out may be either operand
void Mat44Mul(float* out, float const* a, float const* b);         // a·b: apply a, then b; out may alias
void Mat44Mul_UA(float* out, float const* a, float const* b);
void Mat33PreRotate(float* out, float const* m, float angle, float const* axis);   // R·m
void Mat33PostRotate(float* out, float const* m, float angle, float const* axis);  // m·R
void Mat44PreRotate(float* out, float const* m, float angle, float const* axis);   // R·m
void Mat44PostRotate(float* out, float const* m, float angle, float const* axis);  // m·R
void Mat44PreTranslate(float* out, float const* m, float const* t);  // translation by t applied before m
void Mat43Add(float* out, float const* a, float const* b);
void Mat43MulNN(V4& o0, V4& o1, V4& o2, V4& o3, V4 const& a0, V4 const& a1, V4 const& a2, V4 const& a3,
                V4 const& b0, V4 const& b1, V4 const& b2, V4 const& b3);  // the affine product b·a

// Transposes.
void Mat44Transpose(V4& o0, V4& o1, V4& o2, V4& o3, V4 const& r0, V4 const& r1, V4 const& r2, V4 const& r3);
void Mat33Transpose(V4& o0, V4& o1, V4& o2, V4 const& r0, V4 const& r1, V4 const& r2);  // fourth lane repeats the third
void Mat44Transpose(float* m);  // in place
void Mat44TransposeOnCopy_UA(float* out, float const* m);

// Comparisons (all strict: a difference equal to the tolerance fails).
bool Mat33IsEqual(float const* a, float const* b, float tolerance);     // nine elements of the 3×3 part
bool Mat33IsEqual_UA(float const* a, float const* b, float tolerance);
bool Mat43IsEqual(float const* a, float const* b, float tolerance);     // nine elements of the 3×3 part
bool Mat44IsEqual(float const* a, float const* b, float tolerance);     // columns 0–2 of all four rows
bool Mat44IsEqual_UA(float const* a, float const* b, float tolerance);  // all sixteen elements
float Mat33Det(float const* m);

// Orthonormalisation and inverses.
void Mat33OrthoNormalize(float* m);  // keeps the direction of the Z row
void Mat33OrthoNormalize_UA(float* m);
bool Mat33InvertAffine(float* out, float const* m);     // false, writing nothing, when the determinant is 0
bool Mat33InvertAffine_UA(float* out, float const* m);
bool Mat44InvertAffine(float* out, float const* m);     // false, writing nothing, when singular
bool Mat44InvertAffine_UA(float* out, float const* m);
void Mat44InvertOrtho(Mat44& out, Mat44 const& m);      // rotation and translation only; out may be m
void Mat44InvertOrtho_UA(float* out, float const* m);
bool Mat44Invert(Mat44& out, Mat44 const& m);           // general inverse; false leaves out untouched
bool Mat44Decompose(Mat44& lu, Mat44 const& m, int index[4]);  // LU with implicit partial pivoting
void Mat44InvBackSub(Mat44& lu, int index[4], Vec4& b);        // solves lu·x = b in place

// ---------------------------------------------------------------------------

inline Mat44::Mat44(V4 const& r0, V4 const& r1, V4 const& r2, V4 const& r3) {
    V4Store(m[0], r0);
    V4Store(m[1], r1);
    V4Store(m[2], r2);
    V4Store(m[3], r3);
}

inline void StoreXYZ(float* out, V4 const& v) {
    alignas(16) float f[4];
    V4Store(f, v);
    out[0] = f[0];
    out[1] = f[1];
    out[2] = f[2];
}

// v.x·r0 + v.y·r1 + v.z·r2 (+ v.w·r3): the one row-times-matrix kernel.
inline V4 V4MulRows3(V4 const& v, V4 const& r0, V4 const& r1, V4 const& r2) {
    V4 r = V4Mul(V4SplatX(v), r0);
    r = V4MulAdd(V4SplatY(v), r1, r);
    return V4MulAdd(V4SplatZ(v), r2, r);
}
inline V4 V4MulRows4(V4 const& v, V4 const& r0, V4 const& r1, V4 const& r2, V4 const& r3) {
    return V4MulAdd(V4SplatW(v), r3, V4MulRows3(v, r0, r1, r2));
}

inline void Mat44Set(float* out, float const* m) {
    for (int r = 0; r < 4; ++r) V4Store(out + 4 * r, V4Load(m + 4 * r));
}
inline void Mat44Set_UA(float* out, float const* m) {
    for (int r = 0; r < 4; ++r) V4StoreUA(out + 4 * r, V4LoadUA(m + 4 * r));
}
inline void Mat33Set(float* out, float const* m) {
    for (int r = 0; r < 3; ++r) Vec3Set(out + 4 * r, m[4 * r], m[4 * r + 1], m[4 * r + 2]);
}
inline void Mat43Set_UA(float* out, float const* m) {
    for (int r = 0; r < 3; ++r) V4StoreUA(out + 4 * r, V4LoadUA(m + 4 * r));
}
inline void Mat44LoadUA(V4& r0, V4& r1, V4& r2, V4& r3, float const* src) {
    r0 = V4LoadUA(src);
    r1 = V4LoadUA(src + 4);
    r2 = V4LoadUA(src + 8);
    r3 = V4LoadUA(src + 12);
}
inline void Mat44SetIdentity(float* out) { Mat44Set_UA(out, Mat44()); }
inline void Mat44SetScale_UA(float* out, float const* s) {
    V4StoreUA(out, V4(s[0], 0.0f, 0.0f, 0.0f));
    V4StoreUA(out + 4, V4(0.0f, s[1], 0.0f, 0.0f));
    V4StoreUA(out + 8, V4(0.0f, 0.0f, s[2], 0.0f));
    V4StoreUA(out + 12, V4(0.0f, 0.0f, 0.0f, 1.0f));
}
inline void Mat44SetScale(float* out, float const* s) { Mat44SetScale_UA(out, s); }
inline void Mat44SetTranslation(float* m, float const* t) { V4StoreUA(m + 12, V4(t[0], t[1], t[2], 1.0f)); }

inline void Mat33SetRotation_UA(float* out, float angle, float const* axis) {
    float s, c;
    SinCos(angle, &s, &c);
    float const x = axis[0], y = axis[1], z = axis[2], k = 1.0f - c;
    Vec3Set(out, x * x * k + c, x * y * k + z * s, x * z * k - y * s);
    Vec3Set(out + 4, x * y * k - z * s, y * y * k + c, y * z * k + x * s);
    Vec3Set(out + 8, x * z * k + y * s, y * z * k - x * s, z * z * k + c);
}
inline void Mat44SetRotation_UA(float* out, float angle, float const* axis) {
    Mat33SetRotation_UA(out, angle, axis);
    out[3] = out[7] = out[11] = 0.0f;
    V4StoreUA(out + 12, V4(0.0f, 0.0f, 0.0f, 1.0f));
}
inline void Mat44SetRotation(float* out, float angle, float const* axis) { Mat44SetRotation_UA(out, angle, axis); }
inline void AxisAngleToM44_UA(float* out, float const* axis, float angle) {
    float n[3];
    Vec3Normalize(n, axis);
    Mat44SetRotation_UA(out, angle, n);
}

inline void Mat33MulVec3_UA(float* out, float const* m, float const* v) {
    StoreXYZ(out, V4MulRows3(V4(v[0], v[1], v[2], 0.0f), V4LoadUA(m), V4LoadUA(m + 4), V4LoadUA(m + 8)));
}
inline void Mat33MulVec3(float* out, float const* m, float const* v) {
    StoreXYZ(out, V4MulRows3(V4(v[0], v[1], v[2], 0.0f), V4Load(m), V4Load(m + 4), V4Load(m + 8)));
}
inline void Mat44MulVec3(float* out, float const* m, float const* v) { Mat33MulVec3(out, m, v); }
inline void Mat44MulVec4(float* out, float const* m, float const* v) {
    V4Store(out, V4MulRows4(V4Load(v), V4Load(m), V4Load(m + 4), V4Load(m + 8), V4Load(m + 12)));
}
inline void Mat44MulVec4_UA(float* out, float const* m, float const* v) {
    V4StoreUA(out, V4MulRows4(V4LoadUA(v), V4LoadUA(m), V4LoadUA(m + 4), V4LoadUA(m + 8), V4LoadUA(m + 12)));
}
inline void Mat33Mul(float* out, float const* a, float const* b) {
    V4 const b0 = V4LoadUA(b), b1 = V4LoadUA(b + 4), b2 = V4LoadUA(b + 8);
    V4 const o0 = V4MulRows3(V4LoadUA(a), b0, b1, b2);
    V4 const o1 = V4MulRows3(V4LoadUA(a + 4), b0, b1, b2);
    V4 const o2 = V4MulRows3(V4LoadUA(a + 8), b0, b1, b2);
    StoreXYZ(out, o0);
    StoreXYZ(out + 4, o1);
    StoreXYZ(out + 8, o2);
}
// a·b row by row; every row of out is computed before any is stored, so out
// may alias either operand.
template <V4 (*Load)(float const*), void (*Store)(float*, V4 const&)>
inline void Mat44MulRows(float* out, float const* a, float const* b) {
    V4 const b0 = Load(b), b1 = Load(b + 4), b2 = Load(b + 8), b3 = Load(b + 12);
    V4 const o0 = V4MulRows4(Load(a), b0, b1, b2, b3);
    V4 const o1 = V4MulRows4(Load(a + 4), b0, b1, b2, b3);
    V4 const o2 = V4MulRows4(Load(a + 8), b0, b1, b2, b3);
    V4 const o3 = V4MulRows4(Load(a + 12), b0, b1, b2, b3);
    Store(out, o0);
    Store(out + 4, o1);
    Store(out + 8, o2);
    Store(out + 12, o3);
}
inline void Mat44Mul(float* out, float const* a, float const* b) { Mat44MulRows<V4Load, V4Store>(out, a, b); }
inline void Mat44Mul_UA(float* out, float const* a, float const* b) { Mat44MulRows<V4LoadUA, V4StoreUA>(out, a, b); }
inline void Mat33PreRotate(float* out, float const* m, float angle, float const* axis) {
    Mat44 r;
    Mat33SetRotation_UA(r, angle, axis);
    Mat33Mul(out, r, m);
}
inline void Mat33PostRotate(float* out, float const* m, float angle, float const* axis) {
    Mat44 r;
    Mat33SetRotation_UA(r, angle, axis);
    Mat33Mul(out, m, r);
}
inline void Mat44PreRotate(float* out, float const* m, float angle, float const* axis) {
    Mat44 r;
    Mat44SetRotation_UA(r, angle, axis);
    Mat44Mul_UA(out, r, m);
}
inline void Mat44PostRotate(float* out, float const* m, float angle, float const* axis) {
    Mat44 r;
    Mat44SetRotation_UA(r, angle, axis);
    Mat44Mul_UA(out, m, r);
}
inline void Mat44PreTranslate(float* out, float const* m, float const* t) {
    V4 const r0 = V4LoadUA(m), r1 = V4LoadUA(m + 4), r2 = V4LoadUA(m + 8), r3 = V4LoadUA(m + 12);
    if (out != m) {
        V4StoreUA(out, r0);
        V4StoreUA(out + 4, r1);
        V4StoreUA(out + 8, r2);
    }
    V4StoreUA(out + 12, V4Add(V4MulRows3(V4(t[0], t[1], t[2], 0.0f), r0, r1, r2), r3));
}
inline void Mat43Add(float* out, float const* a, float const* b) {
    for (int r = 0; r < 3; ++r) V4StoreUA(out + 4 * r, V4Add(V4LoadUA(a + 4 * r), V4LoadUA(b + 4 * r)));
}
inline void Mat43MulNN(V4& o0, V4& o1, V4& o2, V4& o3, V4 const& a0, V4 const& a1, V4 const& a2, V4 const& a3,
                       V4 const& b0, V4 const& b1, V4 const& b2, V4 const& b3) {
    V4 const r0 = V4MulRows3(b0, a0, a1, a2);
    V4 const r1 = V4MulRows3(b1, a0, a1, a2);
    V4 const r2 = V4MulRows3(b2, a0, a1, a2);
    V4 const r3 = V4Add(V4MulRows3(b3, a0, a1, a2), a3);
    o0 = r0;
    o1 = r1;
    o2 = r2;
    o3 = r3;
}

inline void Mat44Transpose(V4& o0, V4& o1, V4& o2, V4& o3, V4 const& r0, V4 const& r1, V4 const& r2,
                           V4 const& r3) {
    V4 const t0(r0[0], r1[0], r2[0], r3[0]);
    V4 const t1(r0[1], r1[1], r2[1], r3[1]);
    V4 const t2(r0[2], r1[2], r2[2], r3[2]);
    V4 const t3(r0[3], r1[3], r2[3], r3[3]);
    o0 = t0;
    o1 = t1;
    o2 = t2;
    o3 = t3;
}
inline void Mat33Transpose(V4& o0, V4& o1, V4& o2, V4 const& r0, V4 const& r1, V4 const& r2) {
    V4 const t0(r0[0], r1[0], r2[0], r2[0]);
    V4 const t1(r0[1], r1[1], r2[1], r2[1]);
    V4 const t2(r0[2], r1[2], r2[2], r2[2]);
    o0 = t0;
    o1 = t1;
    o2 = t2;
}
inline void Mat44TransposeOnCopy_UA(float* out, float const* m) {
    V4 r0, r1, r2, r3;
    Mat44LoadUA(r0, r1, r2, r3, m);
    Mat44Transpose(r0, r1, r2, r3, r0, r1, r2, r3);
    V4StoreUA(out, r0);
    V4StoreUA(out + 4, r1);
    V4StoreUA(out + 8, r2);
    V4StoreUA(out + 12, r3);
}
inline void Mat44Transpose(float* m) { Mat44TransposeOnCopy_UA(m, m); }

inline bool Mat33IsEqual_UA(float const* a, float const* b, float tolerance) {
    for (int r = 0; r < 3; ++r)
        if (!Vec3Cmp(a + 4 * r, b + 4 * r, tolerance)) return false;
    return true;
}
inline bool Mat33IsEqual(float const* a, float const* b, float tolerance) { return Mat33IsEqual_UA(a, b, tolerance); }
inline bool Mat43IsEqual(float const* a, float const* b, float tolerance) { return Mat33IsEqual_UA(a, b, tolerance); }
inline bool Mat44IsEqual(float const* a, float const* b, float tolerance) {
    return Mat33IsEqual_UA(a, b, tolerance) && Vec3Cmp(a + 12, b + 12, tolerance);
}
inline bool Mat44IsEqual_UA(float const* a, float const* b, float tolerance) {
    for (int r = 0; r < 4; ++r)
        if (!Vec4Cmp_UA(a + 4 * r, b + 4 * r, tolerance)) return false;
    return true;
}
inline float Mat33Det(float const* m) {
    float c[3];
    Vec3Cross(c, m + 4, m + 8);
    return Vec3Dot(m, c);
}

}  // namespace VintraMath
