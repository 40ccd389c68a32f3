// VintraMath::Vec4, the engine's position and direction type, and the vector
// operations. Operations take their result first and operands after it, as
// float pointers: a Vec4, a Quat or a row of a Mat44 may be passed directly.
// Vec3 operations read and write x, y and z only and leave w alone. Outputs
// may alias inputs.
#pragma once

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/math/Trig.h"
#include "JovTech/Core/LibJOV/math/V4.h"

namespace VintraMath {

// Alignment to sixteen bytes is what lets V4Load and V4Store work directly on &x. The four floats
// must stay adjacent and in this order, because lane 0 is x and lane 3 is w.
struct alignas(16) Vec4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    Vec4() = default;
    // With w left out it becomes 0, so Vec4(1, 2, 3) holds (1, 2, 3, 0).
    Vec4(float x_, float y_, float z_, float w_ = 0.0f) : x(x_), y(y_), z(z_), w(w_) {}
    explicit Vec4(V4 const& v) { V4Store(&x, v); }

    // Indexing also goes through this conversion: v[1] is y. Valid indices are 0 to 3; nothing
    // checks them.
    operator float*() { return &x; }
    operator float const*() const { return &x; }
    V4 ToV4() const { return V4Load(&x); }

    // 16-byte aligned, from the core allocator on the thread's current heap.
    static void* operator new(size_t size) { return jov_alloc_heap(16, size, jov_current_heap(), "", "", __LINE__); }
    // Must stay paired with the operator new above, since the memory belongs to the core
    // allocator. Only the single-object forms are declared here, so an array of Vec4 uses the
    // global array forms instead.
    static void operator delete(void* p) { jov_free(p); }
};

void Vec3Set(float* out, float x, float y, float z);
float Vec3Dot(float const* a, float const* b);
float Vec3Dot_UA(float const* a, float const* b);
float Vec3MagSqr(float const* a);
float Vec3Mag(float const* a);
float Vec3DistSqr(float const* a, float const* b);
float Vec3Dist(float const* a, float const* b);
float Vec3Dist_UA(float const* a, float const* b);
void Vec3Add(float* out, float const* a, float const* b);
void Vec3Sub(float* out, float const* a, float const* b);
void Vec3Scale(float* out, float const* a, float s);
void Vec3Cross(float* out, float const* a, float const* b);
void Vec3Lerp(float* out, float const* a, float const* b, float t);  // a + (b − a)·t
void Vec3Project(float* out, float const* a, float const* b);        // b·(a·b); b of unit length
bool Vec3Cmp(float const* a, float const* b, float tolerance);       // each |a − b| strictly below tolerance
void Vec3Normalize(float* out, float const* v);                      // no check: a zero vector gives non-numbers
bool Vec3NormalizeSafe(float* out, float const* v);                  // false and zero when |v|² < 1.1920929e-7
void Vec3RotateX_UA(float* out, float const* v, float angle);
void Vec3RotateY_UA(float* out, float const* v, float angle);
void Vec3RotateY(float* out, float const* v, float angle);
void Vec3RotateZ_UA(float* out, float const* v, float angle);

float Vec4Dot(float const* a, float const* b);
float Vec4Dot_UA(float const* a, float const* b);
float Vec4Mag(float const* a);
float Vec4DistSqr(float const* a, float const* b);
float Vec4Dist(float const* a, float const* b);
bool Vec4Cmp_UA(float const* a, float const* b, float tolerance);  // strict; a NaN difference gives false
void Vec4LinearCombine_UA(float* out, float const* a, float s, float const* b, float t, float const* c, float u,
                          float const* d, float v);  // a·s + b·t + c·u + d·v

float* DecreaseToZero(float* value, float amount);  // value − amount when above 0, else 0

// ---------------------------------------------------------------------------

inline void Vec3Set(float* out, float x, float y, float z) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
}
inline float Vec3Dot(float const* a, float const* b) { return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]; }
inline float Vec3Dot_UA(float const* a, float const* b) { return Vec3Dot(a, b); }
inline float Vec3MagSqr(float const* a) { return Vec3Dot(a, a); }
inline float Vec3Mag(float const* a) { return std::sqrt(Vec3MagSqr(a)); }
inline float Vec3DistSqr(float const* a, float const* b) {
    float const d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return Vec3Dot(d, d);
}
// The square root is the only addition to Vec3DistSqr; comparing squared distances with a squared
// limit avoids it.
inline float Vec3Dist(float const* a, float const* b) { return std::sqrt(Vec3DistSqr(a, b)); }
inline float Vec3Dist_UA(float const* a, float const* b) { return Vec3Dist(a, b); }
inline void Vec3Add(float* out, float const* a, float const* b) { Vec3Set(out, a[0] + b[0], a[1] + b[1], a[2] + b[2]); }
inline void Vec3Sub(float* out, float const* a, float const* b) { Vec3Set(out, a[0] - b[0], a[1] - b[1], a[2] - b[2]); }
inline void Vec3Scale(float* out, float const* a, float s) { Vec3Set(out, a[0] * s, a[1] * s, a[2] * s); }
// All three components are computed as arguments before Vec3Set writes the first, which is what
// allows out to be a or b. X cross Y gives Z: (1, 0, 0) and (0, 1, 0) give (0, 0, 1).
inline void Vec3Cross(float* out, float const* a, float const* b) {
    Vec3Set(out, a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
}
// t is not clamped, so values outside 0 to 1 extrapolate: from 0 to 3 with t = 2 gives 6. At t = 1
// rounding can leave the result slightly off b.
inline void Vec3Lerp(float* out, float const* a, float const* b, float t) {
    Vec3Set(out, a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t);
}
// For a = (3, 4, 0) and b = (1, 0, 0) the result is (3, 0, 0). The length of b enters twice, so b
// = (2, 0, 0) would give (12, 0, 0).
inline void Vec3Project(float* out, float const* a, float const* b) { Vec3Scale(out, b, Vec3Dot(a, b)); }
// The comparison is strict, so a tolerance of 0 gives false even for equal vectors, and a NaN in
// either input gives false.
inline bool Vec3Cmp(float const* a, float const* b, float tolerance) {
    return std::fabs(a[0] - b[0]) < tolerance && std::fabs(a[1] - b[1]) < tolerance &&
           std::fabs(a[2] - b[2]) < tolerance;
}
// Scales by RecipSqrt, while Vec3NormalizeSafe divides by std::sqrt, so the two may differ in the
// last digits.
inline void Vec3Normalize(float* out, float const* v) { Vec3Scale(out, v, RecipSqrt(Vec3MagSqr(v))); }
inline bool Vec3NormalizeSafe(float* out, float const* v) {
    float const magSqr = Vec3MagSqr(v);
    // The limit applies to the squared length, so it cuts off lengths below about 3.45e-4:
    // (0.0003, 0, 0) has the square 9e-8 and becomes zero. A NaN fails this test and carries on to
    // the division, which returns true with NaN components.
    if (magSqr < kEpsilon) {
        Vec3Set(out, 0.0f, 0.0f, 0.0f);
        return false;
    }
    float const mag = std::sqrt(magSqr);
    Vec3Set(out, v[0] / mag, v[1] / mag, v[2] / mag);
    return true;
}
// A positive quarter turn (s = 1, c = 0) takes Y to Z: (0, 1, 0) becomes (0, 0, 1).
inline void Vec3RotateX_UA(float* out, float const* v, float angle) {
    float s, c;
    SinCos(angle, &s, &c);
    Vec3Set(out, v[0], c * v[1] - s * v[2], s * v[1] + c * v[2]);
}
// A positive quarter turn takes Z to X, and X to −Z. The signs of s therefore sit the other way
// round from those in the X and Z rotations.
inline void Vec3RotateY_UA(float* out, float const* v, float angle) {
    float s, c;
    SinCos(angle, &s, &c);
    Vec3Set(out, c * v[0] + s * v[2], v[1], c * v[2] - s * v[0]);
}
inline void Vec3RotateY(float* out, float const* v, float angle) { Vec3RotateY_UA(out, v, angle); }
// A positive quarter turn takes X to Y: (1, 0, 0) becomes (0, 1, 0).
inline void Vec3RotateZ_UA(float* out, float const* v, float angle) {
    float s, c;
    SinCos(angle, &s, &c);
    Vec3Set(out, c * v[0] - s * v[1], s * v[0] + c * v[1], v[2]);
}

inline float Vec4Dot(float const* a, float const* b) { return V4Dot4(V4Load(a), V4Load(b)); }
inline float Vec4Dot_UA(float const* a, float const* b) { return V4Dot4(V4LoadUA(a), V4LoadUA(b)); }
// Here w counts as well: (3, 4, 0, 12) has length 13, where Vec3Mag gives 5.
inline float Vec4Mag(float const* a) { return std::sqrt(Vec4Dot(a, a)); }
// Two points with different w come out further apart than in space, so w must match when a spatial
// distance is wanted.
inline float Vec4DistSqr(float const* a, float const* b) {
    V4 const d = V4Sub(V4Load(a), V4Load(b));
    return V4Dot4(d, d);
}
inline float Vec4Dist(float const* a, float const* b) { return std::sqrt(Vec4DistSqr(a, b)); }
inline bool Vec4Cmp_UA(float const* a, float const* b, float tolerance) {
    V4 const diff = V4Abs(V4Sub(V4LoadUA(a), V4LoadUA(b)));
    // The mask has one bit for each lane that passed; 0xF requires all four, so a difference in w
    // alone is enough for false.
    return V4MoveMask(V4CmpLT(diff, V4Splat(tolerance))) == 0xF;
}
inline void Vec4LinearCombine_UA(float* out, float const* a, float s, float const* b, float t, float const* c,
                                 float u, float const* d, float v) {
    V4 r = V4Mul(V4LoadUA(a), V4Splat(s));
    r = V4MulAdd(V4LoadUA(b), V4Splat(t), r);
    r = V4MulAdd(V4LoadUA(c), V4Splat(u), r);
    r = V4MulAdd(V4LoadUA(d), V4Splat(v), r);
    // Stored only after all four inputs have been loaded, so out may be any of them. Weights of
    // 0.25 each give the average.
    V4StoreUA(out, r);
}

// 5 less 2 leaves 3, and 1 less 2 stops at 0. A value that starts below zero also becomes 0 unless
// a negative amount lifts it above, and a NaN fails the comparison and gives 0.
inline float* DecreaseToZero(float* value, float amount) {
    float const r = *value - amount;
    *value = r > 0.0f ? r : 0.0f;
    // The same pointer comes back, so the call can be used inside a larger expression.
    return value;
}

}  // namespace VintraMath
