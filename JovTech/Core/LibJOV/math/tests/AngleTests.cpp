/*
 * Checks the angle functions against the standard library, against hand-worked values and against
 * each other. Euler conversions are compared with a rotation put together from single-axis
 * quaternions, then converted back. Since different angle triples can describe one rotation, most
 * of these checks compare rotations or matrices and turn to the angles only where they are
 * determined. Exact comparisons mark results that must not vary by rounding, such as the ends of a
 * range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/math/tests/MathTestUtil.h"

using namespace VintraMath;

namespace {

TEST(ArcSine, PolynomialTracksTheLibraryAndSaturatesAtTheEnds) {
    // Inputs beyond ±1, which rounding can produce, must give the end value and not a NaN.
    EXPECT_EQ(ArcSin(1.5f), kHalfPi);
    EXPECT_EQ(ArcSin(1.0f), kHalfPi);
    EXPECT_EQ(ArcSin(-1.0f), -kHalfPi);
    EXPECT_EQ(ArcSin(-2.0f), -kHalfPi);
    for (float x = -0.999f; x < 1.0f; x += 0.0137f) EXPECT_NEAR(ArcSin(x), std::asin(x), 1e-4f) << x;
    // Just above and below the switch to the complementary form.
    EXPECT_NEAR(ArcSin(0.70710677f), 0.78539816f, 1e-4f);
    EXPECT_NEAR(ArcSin(0.7071067f), 0.78539816f, 1e-4f);
    EXPECT_NEAR(ArcCos(0.0f), kHalfPi, 1e-4f);
    EXPECT_NEAR(ArcCos(-1.0f), kPi, 1e-6f);
}

// The range includes −π but not π, so kPi itself has to come out as −kPi. For 100, sixteen turns
// are 100.531, which leaves −0.531.
TEST(AngleUtilities, WrapIntoTheHalfOpenRange) {
    struct Case {
        float in, out;
    } const cases[] = {{kPi, -kPi},          {-kPi, -kPi},   {3.0f * kPi, -kPi}, {-3.0f * kPi, -kPi},
                       {4.0f, 4.0f - kTwoPi}, {-4.0f, -4.0f + kTwoPi}, {0.5f, 0.5f}, {-0.5f, -0.5f},
                       {100.0f, 100.0f - 16.0f * kTwoPi}};
    for (auto const& c : cases) {
        float const r = WrapAnglePi(c.in);
        EXPECT_NEAR(r, c.out, 2e-5f) << c.in;
        // The bounds are checked without a tolerance: a result may be slightly inaccurate but must
        // not leave the range.
        EXPECT_GE(r, -kPi);
        EXPECT_LT(r, kPi);
    }
}

TEST(AngleUtilities, LerpUnwrapHeadingAndModulo) {
    // Blending takes the short way across ±π: 3 and −3 are only 0.283 apart there, so halfway is 3
    // + 0.1416, which wraps to −π.
    EXPECT_NEAR(LerpAngle(3.0f, -3.0f, 0.5f), -kPi, 1e-6f);
    EXPECT_FLOAT_EQ(LerpAngle(0.5f, 1.5f, 0.25f), 0.75f);
    EXPECT_NEAR(LerpAngle(-3.0f, 3.0f, 0.25f), -3.0f - 0.25f * (kTwoPi - 6.0f), 1e-6f);

    EXPECT_NEAR(UnwrapAngleNear(7.0f, 0.0f), 7.0f - kTwoPi, 1e-6f);
    // Three turns bring −7 to 11.85, within π of the reference 10; two turns would give 5.57,
    // which is 4.43 away.
    EXPECT_NEAR(UnwrapAngleNear(-7.0f, 10.0f), -7.0f + 3.0f * kTwoPi, 1e-5f);
    // Far away or infinite angles must not hang the caller.
    float const far = UnwrapAngleNear(1e30f, 0.0f);
    // At 1e30 neighbouring floats are far more than a turn apart, so the exact angle means nothing
    // and only nearness to the reference is checked.
    EXPECT_LE(std::fabs(far), kPi + 1e-3f);
    EXPECT_TRUE(std::isinf(UnwrapAngleNear(std::numeric_limits<float>::infinity(), 0.0f)));

    EXPECT_EQ(HeadingFromXZ(-1.0f, 0.0f), -kPi);
    // Both signs of zero must give −π, whereas a plain atan2 would change sign with the zero.
    EXPECT_EQ(HeadingFromXZ(-1.0f, -0.0f), -kPi);
    EXPECT_NEAR(HeadingFromXZ(0.0f, -1.0f), kHalfPi, 1e-6f);

    EXPECT_FLOAT_EQ(FloatMod(7.5f, 2.0f), 1.5f);
    // The remainder keeps the sign of the dividend: −7.5 is −3 · 2 − 1.5.
    EXPECT_FLOAT_EQ(FloatMod(-7.5f, 2.0f), -1.5f);
}

TEST(AngleUtilities, AnglesBetweenVectors) {
    EXPECT_NEAR(SignedAngle2D(0.0f, 1.0f, 1.0f, 0.0f), kHalfPi, 1e-6f);
    EXPECT_NEAR(SignedAngle2D(0.0f, 3.0f, 5.0f, 0.0f), kHalfPi, 1e-6f);
    // A first vector this short has no usable direction, and the result is exactly 0.
    EXPECT_EQ(SignedAngle2D(0.0f, 1e-6f, 1.0f, 0.0f), 0.0f);
    // The heights 7 and −2 must have no effect on an angle measured in the XZ plane.
    EXPECT_NEAR(Vec3SignedAngleXZ(Vec4(1, 7, 0), Vec4(0, -2, 1)), -kHalfPi, 1e-6f);
    EXPECT_NEAR(Vec3Angle(Vec4(2, 0, 0), Vec4(0, 0, 5)), kHalfPi, 1e-4f);
    EXPECT_NEAR(Vec3Angle(Vec4(1, 1, 0), Vec4(-3, -3, 0)), kPi, 1e-4f);
}

// The rotation of an order built from its definition: the first angle about
// the first axis, then the second, then the third, all about fixed axes.
Quat OrderByDefinition(Euler_Order order, float const* angles) {
    // Bit 13 is tested first, so 0x3000 selects axis 2 just as 0x2000 does. Order 0x100 gives X,
    // Y, Z; order 0x1010 gives i = 1, j = 0 and third = 1, which is Y, X, Y. Bit 0 is not read, so
    // both of its values must lead to the same rotation.
    int const i = (order & 0x2000) ? 2 : int((order >> 12) & 1);
    bool const even = (order & 0x100) != 0;
    int const j = even ? (i + 1) % 3 : (i + 2) % 3;
    int const k = even ? (i + 2) % 3 : (i + 1) % 3;
    int const third = (order & 0x10) ? i : k;
    auto about = [](int axis, float angle) {
        Vec4 a;
        // The axis starts as all zeros, so setting one component makes it a unit vector.
        a[axis] = 1.0f;
        Quat q;
        AxisAngleToQuat(q, a, angle);
        return q;
    };
    Quat q1 = about(i, angles[0]), q2 = about(j, angles[1]), q3 = about(third, angles[2]), t, r;
    // The right-hand factor acts first, so the product has to be built as q3 · (q2 · q1); swapping
    // operands would describe another order.
    QuatMulQuat(t, q2, q1);
    QuatMulQuat(r, q3, t);
    return r;
}

TEST(EulerAngles, EveryOrderMatchesItsDefinitionAndRoundTrips) {
    float const angles[3] = {0.3f, -0.7f, 1.1f};
    // The four loops cover 4 · 2 · 2 · 2 = 32 orders.
    for (Euler_Order first : {0x0000u, 0x1000u, 0x2000u, 0x3000u})
        for (Euler_Order parity : {0x000u, 0x100u})
            for (Euler_Order repeated : {0x00u, 0x10u})
                for (Euler_Order frame : {0x0u, 0x1u}) {
                    Euler_Order const order = first | parity | repeated | frame;
                    Quat q;
                    EulerToQuat_UA(q, angles, order);
                    Quat const expected = OrderByDefinition(order, angles);
                    EXPECT_TRUE(VintraMathTest::SameRotation(q, expected, 1e-6f)) << std::hex << order;

                    Vec4 back;
                    QuatToEulerOrder_UA(back, q, order);
                    Quat again;
                    EulerToQuat_UA(again, back, order);
                    EXPECT_TRUE(VintraMathTest::SameRotation(again, q, 1e-4f)) << std::hex << order;
                    // With a repeated axis, negating the middle angle and shifting the outer two
                    // by π gives the same rotation, so the original triple cannot be expected
                    // back.
                    if (!repeated) {
                        EXPECT_NEAR_ARRAY(back, 1e-4f, 0.3f, -0.7f, 1.1f) << std::hex << order;
                    }
                }
}

TEST(EulerAngles, FixedOrderConversions) {
    float const angles[3] = {0.3f, -0.7f, 1.1f};
    Quat q;
    EulerToQuat_UA(q, angles, 0x100);
    // The 9 in w shows that the conversion writes three components only.
    Vec4 back(0, 0, 0, 9.0f);
    QuatToEuler_UA(back, q);
    EXPECT_NEAR_ARRAY(back, 1e-4f, 0.3f, -0.7f, 1.1f, 9.0f);

    float const over[3] = {0.0f, 2.0f, 0.0f};  // past the pole: the same rotation, other angles
    EulerToQuat_UA(q, over, 0x101);
    QuatToEuler_UA(back, q);
    // The middle angle 2 lies beyond π/2, so it returns as π − 2 = 1.1416 with both outer angles
    // turned by π. Either sign of π is the same turn, hence the absolute value.
    EXPECT_NEAR(std::fabs(back.x), kPi, 1e-4f);
    EXPECT_NEAR(back.y, kPi - 2.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(back.z), kPi, 1e-4f);

    float const degrees[3] = {30.0f, -45.0f, 60.0f};
    Quat qd;
    EulerDegToQuat(qd, degrees);
    Vec4 backDeg;
    QuatToEulerDeg(backDeg, qd);
    // This tolerance is in degrees; 1e-4 radians is already about 0.0057 degrees.
    EXPECT_NEAR_ARRAY(backDeg, 5e-3f, 30.0f, -45.0f, 60.0f);
}

TEST(EulerAngles, MatrixFormAgreesWithTheQuaternionForm) {
    // Several of these angles lie near or beyond ±π, so range reduction is covered too.
    float const cases[][3] = {{0.3f, -0.7f, 1.1f}, {3.1f, 3.1f, -3.1f}, {-9.0f, 20.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    for (auto const& a : cases) {
        Quat q;
        EulerToQuat_UA(q, a, kEulerXYZ);
        Mat44 fromQuat, fromEuler;
        QuatToMat44(fromQuat, q);
        EulerToMat(fromEuler, a[0], a[1], a[2]);
        EXPECT_TRUE(Mat44IsEqual_UA(fromEuler, fromQuat, 3e-4f)) << a[0] << " " << a[1] << " " << a[2];
    }
    Mat44 deg, rad;
    EulerDegToMat(deg, 90.0f, 0.0f, 0.0f);
    EulerToMat(rad, kHalfPi, 0.0f, 0.0f);
    EXPECT_TRUE(Mat44IsEqual_UA(deg, rad, 1e-6f));
    EXPECT_NEAR_ARRAY(deg.m[1], 3e-4f, 0.0f, 0.0f, 1.0f, 0.0f);  // Y turns to Z about X
}

TEST(EulerAngles, FourLaneSineAndCosineAfterReduction) {
    for (float base = -20.0f; base < 20.0f; base += 0.37f) {
        V4 s, c;
        // Each lane gets a different angle, so a mix-up between lanes shows as a wrong value.
        V4SinCos(s, c, V4(base, base * 0.5f, -base, 0.01f * base));
        for (int lane = 0; lane < 4; ++lane) {
            float const angle = lane == 0 ? base : lane == 1 ? base * 0.5f : lane == 2 ? -base : 0.01f * base;
            EXPECT_NEAR(s[lane], std::sin(angle), 2e-4f) << angle;
            EXPECT_NEAR(c[lane], std::cos(angle), 2e-4f) << angle;
        }
    }
}

TEST(HeadingAndPitch, DegreeConventions) {
    // Heading 0 is +Z and grows towards −X. Straight back is −180, not 180, and height is ignored,
    // so (−2, 5, 2) gives 45.
    struct Case {
        Vec4 v;
        float heading;
    } const cases[] = {{Vec4(1, 0, 0), -90.0f}, {Vec4(0, 0, 1), 0.0f}, {Vec4(-1, 0, 0), 90.0f}, {Vec4(0, 0, -1), -180.0f},
                       {Vec4(-2, 5, 2), 45.0f}};
    for (auto const& c : cases) {
        EXPECT_NEAR(Vec3HeadingDeg(c.v), c.heading, 1e-2f);
        // DirFromAnglesDeg builds directions in the same convention.
        Vec4 d(0, 0, 0, 4.0f);
        DirFromAnglesDeg(d, c.heading, 0.0f);
        Vec4 flat(c.v.x, 0.0f, c.v.z);
        Vec3Normalize(flat, flat);
        EXPECT_NEAR_ARRAY(d, 2e-4f, flat.x, 0.0f, flat.z, 4.0f);
    }
    // A vertical vector has no horizontal direction, so its heading is NaN, while the pitch of a
    // zero vector is defined as 0.
    EXPECT_TRUE(std::isnan(Vec3HeadingDeg(Vec4(0, 1, 0))));
    EXPECT_NEAR(Vec3PitchDeg(Vec4(1, 1, 0)), 45.0f, 1e-2f);
    EXPECT_NEAR(Vec3PitchDeg(Vec4(0, -3, 0)), -90.0f, 1e-4f);
    EXPECT_EQ(Vec3PitchDeg(Vec4(0, 0, 0)), 0.0f);
    Vec4 up;
    DirFromAnglesDeg(up, 0.0f, 90.0f);
    EXPECT_NEAR_ARRAY(up, 1e-6f, 0.0f, 1.0f, 0.0f);
}

}  // namespace
