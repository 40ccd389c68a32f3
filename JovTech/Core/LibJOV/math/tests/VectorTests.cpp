/*
 * Checks the four-lane value type and the vector, matrix and quaternion functions built on it.
 * Small cases with hand-worked results pin the edge rules: strict comparisons, what happens to w,
 * and output that overlaps input. One test instead folds the results of many operations into a
 * checksum, so that a change in a single bit is noticed. Where NaN or the sign of zero matters,
 * lanes are compared by their bits, because float comparison cannot tell those cases apart.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/Vector.h"
#include "JovTech/Core/LibJOV/math/tests/MathTestUtil.h"

using namespace VintraMath;

namespace {

TEST(FourLaneValues, ConstantsBuildFromFloatsAndBitPatterns) {
    V4Constant const splat(2.5f);
    V4Constant const lanes(1.0f, 2.0f, 3.0f, 4.0f);
    // The argument's type picks the constructor: a float is a value to store, an unsigned integer
    // is a bit pattern.
    V4Constant const bits(0x80000000u);
    V4Constant const fourBits(0x3F800000u, 0u, 0x7FC00000u, 0xFFFFFFFFu);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(splat[i], 2.5f);
        EXPECT_EQ(lanes[i], float(i + 1));
        EXPECT_EQ(bits.Bits(i), 0x80000000u);
    }
    EXPECT_EQ(fourBits[0], 1.0f);
    EXPECT_EQ(fourBits.Bits(2), 0x7FC00000u);
    EXPECT_EQ(fourBits.Bits(3), 0xFFFFFFFFu);
    EXPECT_EQ(V4Scalar(-3.0f)[2], -3.0f);
}

TEST(FourLaneValues, ConstantTableHoldsTheLibraryValues) {
    VectorConstants const& k = gVectorConstants;
    // This pattern is 2^-23, the gap between 1 and the next float.
    EXPECT_EQ(V4(k.epsilon).Bits(0), 0x34000000u);
    EXPECT_EQ(V4(k.notANumber).Bits(1), 0x7FC00000u);
    EXPECT_EQ(V4(k.largest)[2], 3.4028235e38f);
    EXPECT_EQ(V4(k.maskXYZ).Bits(2), 0xFFFFFFFFu);
    EXPECT_EQ(V4(k.maskXYZ).Bits(3), 0u);
    EXPECT_FLOAT_EQ(k.pi[0], 3.1415927f);
    EXPECT_FLOAT_EQ(k.invTwoPi[0], 0.15915494f);
    // The tables hold series terms with their signs: index 2 for sine is -1/7! and index 3 for
    // cosine is 1/8!.
    EXPECT_FLOAT_EQ(k.sinCoef[2][0], -1.0f / 5040.0f);
    EXPECT_FLOAT_EQ(k.cosCoef[3][0], 1.0f / 40320.0f);
    EXPECT_EQ(V4(k.mtTwoToMinus32)[0], std::ldexp(1.0f, -32));
    EXPECT_EQ(V4(k.signW)[3], -1.0f);
}

TEST(FourLaneValues, FloorRoundsTowardsMinusInfinityAndPassesLargeValues) {
    struct Case {
        // Truncation alone would turn -0.25 into 0. From 2^23 = 8388608 up, floats have no
        // fraction, and 1e10 would not fit a 32-bit integer, so such values must pass through
        // unchanged. 8388607.5 lies just below that limit and still needs rounding.
        float in, out;
    } const cases[] = {{1.5f, 1.0f}, {-1.5f, -2.0f}, {-2.0f, -2.0f}, {0.0f, 0.0f}, {-0.25f, -1.0f},
                       {1e10f, 1e10f}, {-8388609.0f, -8388609.0f}, {8388607.5f, 8388607.0f}};
    for (auto const& c : cases) EXPECT_EQ(V4Floor(V4Splat(c.in))[1], c.out) << c.in;
    EXPECT_TRUE(std::isnan(V4Floor(V4Splat(std::nanf("")))[0]));
}

TEST(FourLaneValues, SelectCompareAndDotFollowTheirLanes) {
    V4 const a(1.0f, 5.0f, -2.0f, 8.0f);
    V4 const b(3.0f, 5.0f, -4.0f, 1.0f);
    V4 const lt = V4CmpLT(a, b);
    // Only 1 < 3 holds, and lane 0 is the lowest bit. The equal lane counts as not less, so the
    // select takes b there.
    EXPECT_EQ(V4MoveMask(lt), 0x1);
    V4 const chosen = V4Select(lt, a, b);
    EXPECT_EQ(chosen[0], 1.0f);
    EXPECT_EQ(chosen[2], -4.0f);
    EXPECT_EQ(V4Dot4(a, b), 3.0f + 25.0f + 8.0f + 8.0f);
    EXPECT_EQ(V4Dot3(a, b), 3.0f + 25.0f + 8.0f);
    V4 const c = V4Cross3(V4(1, 0, 0, 0), V4(0, 1, 0, 0));
    EXPECT_NEAR_ARRAY(Vec4(c), 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    V4 mask;
    CompareEqualMask(mask, V4(1.0f, -0.0f, 2.0f, 3.0f), V4(1.0f, 0.0f, 2.5f, 3.0f));
    EXPECT_EQ(mask.Bits(0), 0xFFFFFFFFu);
    EXPECT_EQ(mask.Bits(1), 0u);  // same value, different bits
    EXPECT_EQ(mask.Bits(2), 0u);
    EXPECT_EQ(mask.Bits(3), 0xFFFFFFFFu);
}

// Both builds of the library run this test against the same checksum: the
// vector path and the plain path must agree to the last bit.
TEST(FourLaneValues, VectorAndPlainPathsGiveIdenticalBits) {
    uint32_t hash = 2166136261u;
    auto mix = [&hash](float const* f, int n) {
        // The multiply after each xor makes the sum depend on the order of the values as well as
        // on their bits.
        for (int i = 0; i < n; ++i) hash = (hash ^ FloatBits(f[i])) * 16777619u;
    };
    uint32_t s = 12345u;
    auto next = [&s] {
        s = s * 1664525u + 1013904223u;
        // s >> 8 leaves 24 bits; taking off 2^23 and dividing by 2^22 gives a value from -2 to
        // just under 2. Each step is exact in a float, so the inputs bring in no rounding of their
        // own.
        return float(int32_t(s >> 8) - (1 << 23)) / float(1 << 22);
    };
    for (int round = 0; round < 64; ++round) {
        Mat44 a, b, c, inv;
        for (int i = 0; i < 16; ++i) {
            a.m[i / 4][i % 4] = next();
            b.m[i / 4][i % 4] = next();
        }
        Mat44Mul(c, a, b);
        mix(c, 16);
        Vec4 v(next(), next(), next(), next()), o;
        Mat44MulVec4(o, a, v);
        mix(o, 4);
        // The inverse is mixed in only if the function reports success.
        if (Mat44Invert(inv, a)) mix(inv, 16);
        Quat q(next(), next(), next(), next()), r;
        QuatNormalize(q, q);
        QuatMulQuat(r, q, Quat(next(), next(), next(), next()));
        mix(r, 4);
        Mat44toQuat(r, a);
        mix(r, 4);
        Mat44InvertOrtho(inv, a);
        mix(inv, 16);
        V4 sine, cosine;
        // The scaled lanes reach about 18 and 200 radians, which exercises the reduction to one
        // turn.
        V4SinCos(sine, cosine, V4(next() * 9.0f, next(), next() * 100.0f, next()));
        mix(Vec4(sine), 4);
        mix(Vec4(cosine), 4);
        mix(Vec4(V4Floor(V4(next() * 1000.0f, next(), next(), next()))), 4);
        // Comes last because it overwrites a, which the steps above read.
        Mat33OrthoNormalize(a);
        mix(a, 12);
    }
    // Adding, dropping or reordering a draw or a mix changes this value, even when the library has
    // not changed.
    EXPECT_EQ(hash, 0xE07C400Fu) << "checksum 0x" << std::hex << hash;
}

TEST(VectorOperations, ComparisonsAreStrict) {
    Vec4 const a(1.0f, 2.0f, 3.0f, 4.0f);
    Vec4 const b(1.5f, 2.0f, 3.0f, 100.0f);
    EXPECT_FALSE(Vec3Cmp(a, b, 0.5f));  // a difference equal to the tolerance fails
    EXPECT_TRUE(Vec3Cmp(a, b, 0.51f));  // w takes no part
    // Even equal vectors fail at tolerance 0, since 0 < 0 is false.
    EXPECT_FALSE(Vec4Cmp_UA(a, a, 0.0f));
    EXPECT_TRUE(Vec4Cmp_UA(a, a, 1e-6f));
    Vec4 const n(std::nanf(""), 2.0f, 3.0f, 4.0f);
    // A comparison with NaN is false, so no tolerance is large enough.
    EXPECT_FALSE(Vec4Cmp_UA(a, n, 1e30f));
}

TEST(VectorOperations, ThreeComponentOperationsLeaveWAlone) {
    Vec4 a(3.0f, 4.0f, 0.0f, 7.0f);
    Vec4 const b(0.0f, 0.0f, 0.0f, 9.0f);
    EXPECT_FLOAT_EQ(Vec3Mag(a), 5.0f);
    EXPECT_FLOAT_EQ(Vec3DistSqr(a, b), 25.0f);
    EXPECT_FLOAT_EQ(Vec4Dist(a, b), std::sqrt(25.0f + 4.0f));
    Vec3Lerp(a, a, b, 0.5f);
    EXPECT_NEAR_ARRAY(a, 0.0f, 1.5f, 2.0f, 0.0f, 7.0f);
    Vec4 p(2.0f, 3.0f, 4.0f, 5.0f);
    // p is both input and output. Its dot product with the axis is 3, so only y remains, and w
    // keeps 5.
    Vec3Project(p, p, Vec4(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_NEAR_ARRAY(p, 0.0f, 0.0f, 3.0f, 0.0f, 5.0f);
    Vec4 u(0.0f, 0.0f, 0.0f, 2.0f);
    // A length of 1e-4 is too short to normalize; the caller learns this from the false result.
    EXPECT_FALSE(Vec3NormalizeSafe(u, Vec4(1e-4f, 0.0f, 0.0f)));
    EXPECT_NEAR_ARRAY(u, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f);
    EXPECT_TRUE(Vec3NormalizeSafe(u, Vec4(0.0f, 0.0f, -3.0f)));
    EXPECT_NEAR_ARRAY(u, 1e-7f, 0.0f, 0.0f, -1.0f);
}

TEST(VectorOperations, RotationsAboutAxesMatchTheRotationMatrix) {
    Vec4 const v(0.3f, -1.2f, 2.0f, 1.0f);
    float const angle = 0.7f;
    struct Case {
        void (*rotate)(float*, float const*, float);
        Vec4 axis;
    } const cases[] = {{Vec3RotateX_UA, {1, 0, 0}}, {Vec3RotateY_UA, {0, 1, 0}}, {Vec3RotateZ_UA, {0, 0, 1}}};
    for (auto const& c : cases) {
        Mat44 r;
        Mat44SetRotation(r, angle, c.axis);
        // The output's w starts at 5 while the input's is 1, so the check shows that rotation
        // leaves it alone.
        Vec4 expected, actual(0, 0, 0, 5.0f);
        Mat44MulVec3(expected, r, v);
        c.rotate(actual, v, angle);
        EXPECT_NEAR_ARRAY(actual, 1e-6f, expected.x, expected.y, expected.z, 5.0f);
    }
    Vec4 z;
    Vec3RotateY(z, Vec4(0.0f, 0.0f, 1.0f), kHalfPi);  // right-hand rule: Z turns to X
    EXPECT_NEAR_ARRAY(z, 1e-6f, 1.0f, 0.0f, 0.0f);
}

TEST(VectorOperations, LinearCombinationAcceptsUnalignedArrays) {
    float buffer[21];
    float* const p = buffer + 1;  // not 16-byte aligned
    for (int i = 0; i < 16; ++i) p[i] = float(i);
    // For k = 0 the sum is 0 + 2 * 4 - 8 + 0.5 * 12 = 6.
    Vec4LinearCombine_UA(p + 16, p, 1.0f, p + 4, 2.0f, p + 8, -1.0f, p + 12, 0.5f);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(p[16 + k], p[k] + 2.0f * p[4 + k] - p[8 + k] + 0.5f * p[12 + k]);
    EXPECT_FLOAT_EQ(Vec4Dot_UA(p, p + 4), 0 * 4 + 1 * 5 + 2 * 6 + 3 * 7);
}

TEST(VectorOperations, DecreaseToZeroStopsAtZero) {
    float v = 1.0f;
    EXPECT_EQ(DecreaseToZero(&v, 0.25f), &v);
    EXPECT_FLOAT_EQ(v, 0.75f);
    // 0.75 - 5 would be negative, so the result is held at 0.
    DecreaseToZero(&v, 5.0f);
    EXPECT_EQ(v, 0.0f);
}

}  // namespace
