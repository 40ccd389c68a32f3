// VintraMath four-lane value: the operand of every vectorised function.
//
// Two back ends give bit-identical results: SSE2 intrinsics (the default on
// x86-64) and a plain path of scalar floats, chosen by defining
// VINTRAMATH_PLAIN. Every operation below is lane-wise IEEE single precision,
// and the horizontal ones (dot products) add in the same order on both paths,
// so nothing built on top of this layer depends on which back end runs.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if !defined(VINTRAMATH_PLAIN) && (defined(__SSE2__) || defined(_M_X64))
#define VINTRAMATH_SSE 1
#include <emmintrin.h>
#else
#define VINTRAMATH_SSE 0
#endif

namespace VintraMath {

struct alignas(16) V4 {
#if VINTRAMATH_SSE
    __m128 m;
#else
    float m[4];
#endif
    V4() = default;
    V4(float x, float y, float z, float w);

    float operator[](int lane) const;  // reads one lane (0 = x ... 3 = w)
    uint32_t Bits(int lane) const;     // the 32-bit pattern of one lane
};

// A V4 built from constants: one float or one bit pattern in all lanes, or
// four of either.
struct V4Constant : V4 {
    explicit V4Constant(float all);
    V4Constant(float x, float y, float z, float w);
    explicit V4Constant(uint32_t allBits);
    V4Constant(uint32_t x, uint32_t y, uint32_t z, uint32_t w);
};

// A V4 carrying one scalar in all four lanes: a lane-wise weight.
struct V4Scalar : V4 {
    explicit V4Scalar(float s);
    float Get() const { return (*this)[0]; }
};

// Loads and stores. The plain forms need 16-byte-aligned addresses.
V4 V4Load(float const* p);
V4 V4LoadUA(float const* p);
void V4Store(float* p, V4 const& v);
void V4StoreUA(float* p, V4 const& v);
V4 V4Splat(float s);
V4 V4Zero();
V4 V4FromBits(uint32_t x, uint32_t y, uint32_t z, uint32_t w);

// Lane-wise arithmetic.
V4 V4Add(V4 const& a, V4 const& b);
V4 V4Sub(V4 const& a, V4 const& b);
V4 V4Mul(V4 const& a, V4 const& b);
V4 V4Div(V4 const& a, V4 const& b);
V4 V4MulAdd(V4 const& a, V4 const& b, V4 const& c);  // a·b + c, rounded twice (no fused multiply-add)
V4 V4Min(V4 const& a, V4 const& b);
V4 V4Max(V4 const& a, V4 const& b);
V4 V4Sqrt(V4 const& a);
V4 V4RecipSqrt(V4 const& a);  // 1/√a, correctly rounded square root then division
V4 V4Neg(V4 const& a);        // flips the sign bits
V4 V4Abs(V4 const& a);        // clears the sign bits
V4 V4Floor(V4 const& a);      // largest integer not above a; lanes of 2^23 or more (and NaN) pass through

// Bitwise operations and lane masks (all ones where true).
V4 V4And(V4 const& a, V4 const& b);
V4 V4AndNot(V4 const& mask, V4 const& b);  // ~mask & b
V4 V4Or(V4 const& a, V4 const& b);
V4 V4Xor(V4 const& a, V4 const& b);
V4 V4CmpLT(V4 const& a, V4 const& b);
V4 V4CmpLE(V4 const& a, V4 const& b);
V4 V4CmpEQ(V4 const& a, V4 const& b);        // IEEE equality (NaN never equal)
V4 V4CmpBitsEQ(V4 const& a, V4 const& b);    // the lanes hold the same 32 bits
V4 V4Select(V4 const& mask, V4 const& ifSet, V4 const& ifClear);
int V4MoveMask(V4 const& mask);              // bit i = sign bit of lane i

// Lane shuffles.
V4 V4SplatX(V4 const& v);
V4 V4SplatY(V4 const& v);
V4 V4SplatZ(V4 const& v);
V4 V4SplatW(V4 const& v);
template <int X, int Y, int Z, int W>
V4 V4Swizzle(V4 const& v);  // (v[X], v[Y], v[Z], v[W])

// Horizontal operations. Dot4 adds (x + z) + (y + w); Dot3 adds (x + y) + z.
float V4Dot3(V4 const& a, V4 const& b);
float V4Dot4(V4 const& a, V4 const& b);
V4 V4Cross3(V4 const& a, V4 const& b);  // x, y, z cross product; w = a.w·b.w − a.w·b.w

// ---------------------------------------------------------------------------

inline uint32_t FloatBits(float f) { uint32_t u; std::memcpy(&u, &f, 4); return u; }
inline float BitsFloat(uint32_t u) { float f; std::memcpy(&f, &u, 4); return f; }

#if VINTRAMATH_SSE

inline V4 Wrap(__m128 m) { V4 v; v.m = m; return v; }
inline V4::V4(float x, float y, float z, float w) : m(_mm_setr_ps(x, y, z, w)) {}
inline float V4::operator[](int lane) const { alignas(16) float f[4]; _mm_store_ps(f, m); return f[lane & 3]; }
inline V4 V4Load(float const* p) { return Wrap(_mm_load_ps(p)); }
inline V4 V4LoadUA(float const* p) { return Wrap(_mm_loadu_ps(p)); }
inline void V4Store(float* p, V4 const& v) { _mm_store_ps(p, v.m); }
inline void V4StoreUA(float* p, V4 const& v) { _mm_storeu_ps(p, v.m); }
inline V4 V4Splat(float s) { return Wrap(_mm_set1_ps(s)); }
inline V4 V4Zero() { return Wrap(_mm_setzero_ps()); }
inline V4 V4FromBits(uint32_t x, uint32_t y, uint32_t z, uint32_t w) {
    return Wrap(_mm_castsi128_ps(_mm_setr_epi32(int32_t(x), int32_t(y), int32_t(z), int32_t(w))));
}
inline V4 V4Add(V4 const& a, V4 const& b) { return Wrap(_mm_add_ps(a.m, b.m)); }
inline V4 V4Sub(V4 const& a, V4 const& b) { return Wrap(_mm_sub_ps(a.m, b.m)); }
inline V4 V4Mul(V4 const& a, V4 const& b) { return Wrap(_mm_mul_ps(a.m, b.m)); }
inline V4 V4Div(V4 const& a, V4 const& b) { return Wrap(_mm_div_ps(a.m, b.m)); }
inline V4 V4MulAdd(V4 const& a, V4 const& b, V4 const& c) { return Wrap(_mm_add_ps(_mm_mul_ps(a.m, b.m), c.m)); }
// minps/maxps return the second operand when either is NaN; the plain path copies that.
inline V4 V4Min(V4 const& a, V4 const& b) { return Wrap(_mm_min_ps(a.m, b.m)); }
inline V4 V4Max(V4 const& a, V4 const& b) { return Wrap(_mm_max_ps(a.m, b.m)); }
inline V4 V4Sqrt(V4 const& a) { return Wrap(_mm_sqrt_ps(a.m)); }
inline V4 V4RecipSqrt(V4 const& a) { return Wrap(_mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(a.m))); }
inline V4 V4And(V4 const& a, V4 const& b) { return Wrap(_mm_and_ps(a.m, b.m)); }
inline V4 V4AndNot(V4 const& mask, V4 const& b) { return Wrap(_mm_andnot_ps(mask.m, b.m)); }
inline V4 V4Or(V4 const& a, V4 const& b) { return Wrap(_mm_or_ps(a.m, b.m)); }
inline V4 V4Xor(V4 const& a, V4 const& b) { return Wrap(_mm_xor_ps(a.m, b.m)); }
inline V4 V4CmpLT(V4 const& a, V4 const& b) { return Wrap(_mm_cmplt_ps(a.m, b.m)); }
inline V4 V4CmpLE(V4 const& a, V4 const& b) { return Wrap(_mm_cmple_ps(a.m, b.m)); }
inline V4 V4CmpEQ(V4 const& a, V4 const& b) { return Wrap(_mm_cmpeq_ps(a.m, b.m)); }
inline V4 V4CmpBitsEQ(V4 const& a, V4 const& b) {
    return Wrap(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(a.m), _mm_castps_si128(b.m))));
}
inline int V4MoveMask(V4 const& mask) { return _mm_movemask_ps(mask.m); }
inline V4 V4SplatX(V4 const& v) { return Wrap(_mm_shuffle_ps(v.m, v.m, _MM_SHUFFLE(0, 0, 0, 0))); }
inline V4 V4SplatY(V4 const& v) { return Wrap(_mm_shuffle_ps(v.m, v.m, _MM_SHUFFLE(1, 1, 1, 1))); }
inline V4 V4SplatZ(V4 const& v) { return Wrap(_mm_shuffle_ps(v.m, v.m, _MM_SHUFFLE(2, 2, 2, 2))); }
inline V4 V4SplatW(V4 const& v) { return Wrap(_mm_shuffle_ps(v.m, v.m, _MM_SHUFFLE(3, 3, 3, 3))); }
template <int X, int Y, int Z, int W>
inline V4 V4Swizzle(V4 const& v) { return Wrap(_mm_shuffle_ps(v.m, v.m, _MM_SHUFFLE(W, Z, Y, X))); }
inline float V4Dot4(V4 const& a, V4 const& b) {
    __m128 const p = _mm_mul_ps(a.m, b.m);
    __m128 const s = _mm_add_ps(p, _mm_movehl_ps(p, p));                 // (x + z, y + w, ..)
    return _mm_cvtss_f32(_mm_add_ss(s, _mm_shuffle_ps(s, s, _MM_SHUFFLE(1, 1, 1, 1))));
}
inline float V4Dot3(V4 const& a, V4 const& b) {
    __m128 const p = _mm_mul_ps(a.m, b.m);
    __m128 const xy = _mm_add_ss(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1)));
    return _mm_cvtss_f32(_mm_add_ss(xy, _mm_movehl_ps(p, p)));
}
inline V4 V4Cross3(V4 const& a, V4 const& b) {
    __m128 const a1 = _mm_shuffle_ps(a.m, a.m, _MM_SHUFFLE(3, 0, 2, 1));  // (y, z, x, w)
    __m128 const b1 = _mm_shuffle_ps(b.m, b.m, _MM_SHUFFLE(3, 1, 0, 2));  // (z, x, y, w)
    __m128 const a2 = _mm_shuffle_ps(a.m, a.m, _MM_SHUFFLE(3, 1, 0, 2));
    __m128 const b2 = _mm_shuffle_ps(b.m, b.m, _MM_SHUFFLE(3, 0, 2, 1));
    return Wrap(_mm_sub_ps(_mm_mul_ps(a1, b1), _mm_mul_ps(a2, b2)));
}

#else  // plain path

inline V4::V4(float x, float y, float z, float w) : m{x, y, z, w} {}
inline float V4::operator[](int lane) const { return m[lane & 3]; }
inline V4 V4Load(float const* p) { return V4(p[0], p[1], p[2], p[3]); }
inline V4 V4LoadUA(float const* p) { return V4(p[0], p[1], p[2], p[3]); }
inline void V4Store(float* p, V4 const& v) { std::memcpy(p, v.m, 16); }
inline void V4StoreUA(float* p, V4 const& v) { std::memcpy(p, v.m, 16); }
inline V4 V4Splat(float s) { return V4(s, s, s, s); }
inline V4 V4Zero() { return V4(0.0f, 0.0f, 0.0f, 0.0f); }
inline V4 V4FromBits(uint32_t x, uint32_t y, uint32_t z, uint32_t w) {
    return V4(BitsFloat(x), BitsFloat(y), BitsFloat(z), BitsFloat(w));
}

template <class Op>
inline V4 V4Lanes(V4 const& a, V4 const& b, Op op) {
    return V4(op(a.m[0], b.m[0]), op(a.m[1], b.m[1]), op(a.m[2], b.m[2]), op(a.m[3], b.m[3]));
}
template <class Op>
inline V4 V4LaneBits(V4 const& a, V4 const& b, Op op) {
    return V4FromBits(op(FloatBits(a.m[0]), FloatBits(b.m[0])), op(FloatBits(a.m[1]), FloatBits(b.m[1])),
                      op(FloatBits(a.m[2]), FloatBits(b.m[2])), op(FloatBits(a.m[3]), FloatBits(b.m[3])));
}
inline uint32_t LaneMask(bool b) { return b ? 0xFFFFFFFFu : 0u; }

inline V4 V4Add(V4 const& a, V4 const& b) { return V4Lanes(a, b, [](float x, float y) { return x + y; }); }
inline V4 V4Sub(V4 const& a, V4 const& b) { return V4Lanes(a, b, [](float x, float y) { return x - y; }); }
inline V4 V4Mul(V4 const& a, V4 const& b) { return V4Lanes(a, b, [](float x, float y) { return x * y; }); }
inline V4 V4Div(V4 const& a, V4 const& b) { return V4Lanes(a, b, [](float x, float y) { return x / y; }); }
inline V4 V4MulAdd(V4 const& a, V4 const& b, V4 const& c) { return V4Add(V4Mul(a, b), c); }
inline V4 V4Min(V4 const& a, V4 const& b) { return V4Lanes(a, b, [](float x, float y) { return x < y ? x : y; }); }
inline V4 V4Max(V4 const& a, V4 const& b) { return V4Lanes(a, b, [](float x, float y) { return x > y ? x : y; }); }
inline V4 V4Sqrt(V4 const& a) {
    return V4(std::sqrt(a.m[0]), std::sqrt(a.m[1]), std::sqrt(a.m[2]), std::sqrt(a.m[3]));
}
inline V4 V4RecipSqrt(V4 const& a) { return V4Div(V4Splat(1.0f), V4Sqrt(a)); }
inline V4 V4And(V4 const& a, V4 const& b) { return V4LaneBits(a, b, [](uint32_t x, uint32_t y) { return x & y; }); }
inline V4 V4AndNot(V4 const& mask, V4 const& b) {
    return V4LaneBits(mask, b, [](uint32_t x, uint32_t y) { return ~x & y; });
}
inline V4 V4Or(V4 const& a, V4 const& b) { return V4LaneBits(a, b, [](uint32_t x, uint32_t y) { return x | y; }); }
inline V4 V4Xor(V4 const& a, V4 const& b) { return V4LaneBits(a, b, [](uint32_t x, uint32_t y) { return x ^ y; }); }
inline V4 V4CmpLT(V4 const& a, V4 const& b) {
    return V4Lanes(a, b, [](float x, float y) { return BitsFloat(LaneMask(x < y)); });
}
inline V4 V4CmpLE(V4 const& a, V4 const& b) {
    return V4Lanes(a, b, [](float x, float y) { return BitsFloat(LaneMask(x <= y)); });
}
inline V4 V4CmpEQ(V4 const& a, V4 const& b) {
    return V4Lanes(a, b, [](float x, float y) { return BitsFloat(LaneMask(x == y)); });
}
inline V4 V4CmpBitsEQ(V4 const& a, V4 const& b) {
    return V4LaneBits(a, b, [](uint32_t x, uint32_t y) { return LaneMask(x == y); });
}
inline int V4MoveMask(V4 const& mask) {
    int r = 0;
    for (int i = 0; i < 4; ++i) r |= int(FloatBits(mask.m[i]) >> 31) << i;
    return r;
}
inline V4 V4SplatX(V4 const& v) { return V4Splat(v.m[0]); }
inline V4 V4SplatY(V4 const& v) { return V4Splat(v.m[1]); }
inline V4 V4SplatZ(V4 const& v) { return V4Splat(v.m[2]); }
inline V4 V4SplatW(V4 const& v) { return V4Splat(v.m[3]); }
template <int X, int Y, int Z, int W>
inline V4 V4Swizzle(V4 const& v) { return V4(v.m[X], v.m[Y], v.m[Z], v.m[W]); }
inline float V4Dot4(V4 const& a, V4 const& b) {
    float const x = a.m[0] * b.m[0], y = a.m[1] * b.m[1], z = a.m[2] * b.m[2], w = a.m[3] * b.m[3];
    return (x + z) + (y + w);
}
inline float V4Dot3(V4 const& a, V4 const& b) {
    float const x = a.m[0] * b.m[0], y = a.m[1] * b.m[1], z = a.m[2] * b.m[2];
    return (x + y) + z;
}
inline V4 V4Cross3(V4 const& a, V4 const& b) {
    return V4(a.m[1] * b.m[2] - a.m[2] * b.m[1], a.m[2] * b.m[0] - a.m[0] * b.m[2],
              a.m[0] * b.m[1] - a.m[1] * b.m[0], a.m[3] * b.m[3] - a.m[3] * b.m[3]);
}

#endif

inline uint32_t V4::Bits(int lane) const { return FloatBits((*this)[lane]); }
inline V4 V4Neg(V4 const& a) { return V4Xor(a, V4FromBits(0x80000000u, 0x80000000u, 0x80000000u, 0x80000000u)); }
inline V4 V4Abs(V4 const& a) { return V4And(a, V4FromBits(0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu)); }
inline V4 V4Select(V4 const& mask, V4 const& ifSet, V4 const& ifClear) {
    return V4Or(V4And(mask, ifSet), V4AndNot(mask, ifClear));
}
inline V4 V4Floor(V4 const& a) {
#if VINTRAMATH_SSE
    V4 const t = Wrap(_mm_cvtepi32_ps(_mm_cvttps_epi32(a.m)));
#else
    V4 const t(float(int32_t(std::fabs(a.m[0]) < 8388608.0f ? a.m[0] : 0.0f)),
               float(int32_t(std::fabs(a.m[1]) < 8388608.0f ? a.m[1] : 0.0f)),
               float(int32_t(std::fabs(a.m[2]) < 8388608.0f ? a.m[2] : 0.0f)),
               float(int32_t(std::fabs(a.m[3]) < 8388608.0f ? a.m[3] : 0.0f)));
#endif
    V4 const one = V4Splat(1.0f);
    V4 const floored = V4Sub(t, V4And(V4CmpLT(a, t), one));  // truncation rounds negatives up
    V4 const small = V4CmpLT(V4Abs(a), V4Splat(8388608.0f));
    return V4Select(small, floored, a);
}

inline V4Constant::V4Constant(float all) : V4(all, all, all, all) {}
inline V4Constant::V4Constant(float x, float y, float z, float w) : V4(x, y, z, w) {}
inline V4Constant::V4Constant(uint32_t allBits) : V4(V4FromBits(allBits, allBits, allBits, allBits)) {}
inline V4Constant::V4Constant(uint32_t x, uint32_t y, uint32_t z, uint32_t w) : V4(V4FromBits(x, y, z, w)) {}
inline V4Scalar::V4Scalar(float s) : V4(V4Splat(s)) {}

// Each 32-bit lane of out is all ones where a and b hold the same bits.
inline void CompareEqualMask(V4& out, V4 const& a, V4 const& b) { out = V4CmpBitsEQ(a, b); }

}  // namespace VintraMath
