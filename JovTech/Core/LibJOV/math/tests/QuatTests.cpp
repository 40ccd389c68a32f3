/*
 * Checks the quaternion functions against the matrix functions and against values worked out by
 * hand. Components are stored as x, y, z, w, and the product a·b applies b first, the reverse of
 * the matrix product. Since q and −q are one rotation, the tests pin down the sign where a
 * function promises one and compare up to sign otherwise. Some functions normalise their result
 * and others do not, and the expected lengths keep the two apart.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/tests/MathTestUtil.h"

using namespace VintraMath;

namespace {

// The axis must have length 1, or the result is not a unit quaternion.
Quat AxisAngle(float x, float y, float z, float angle) {
    Quat q;
    Vec4 const axis(x, y, z);
    AxisAngleToQuat(q, axis, angle);
    return q;
}

TEST(QuaternionProducts, MatrixOfAProductIsTheProductOfMatricesInReverse) {
    Quat const a = AxisAngle(0.0f, 0.6f, 0.8f, 0.9f);
    Quat const b = AxisAngle(1.0f, 0.0f, 0.0f, -0.4f);
    Quat ab;
    QuatMulQuat(ab, a, b);
    Mat44 ma, mb, mab, expected;
    QuatToMat44(ma, a);
    QuatToMat44(mb, b);
    QuatToMat44(mab, ab);
    Mat44Mul(expected, mb, ma);  // a·b applies b first
    EXPECT_TRUE(Mat44IsEqual_UA(mab, expected, 1e-6f));
    float buffer[13];
    QuatMulQuat_UA(buffer + 1, a, b);
    EXPECT_NEAR_ARRAY(buffer + 1, 1e-7f, ab.x, ab.y, ab.z, ab.w);
}

TEST(QuaternionProducts, HamiltonProductOfBasisQuaternions) {
    // The order of factors shows in the sign: ij = k but ji = −k. The entries are 0 and 1, so the
    // results can be demanded exactly.
    Quat const i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0);
    Quat r;
    QuatMulQuat(r, i, j);
    EXPECT_NEAR_ARRAY(r, 0.0f, 0, 0, 1, 0);  // ij = k
    QuatMulQuat(r, j, i);
    EXPECT_NEAR_ARRAY(r, 0.0f, 0, 0, -1, 0);
    QuatMulQuat(r, k, k);
    EXPECT_NEAR_ARRAY(r, 0.0f, 0, 0, 0, -1);
}

TEST(QuaternionRotations, RotateVectorsLikeTheirMatrix) {
    Quat const q = AxisAngle(0.0f, 0.0f, 1.0f, kHalfPi);
    // The 3 in the output's w lane must survive, as only x, y and z are written.
    Vec4 v(0, 0, 0, 3.0f);
    QuatMulVec3(v, q, Vec4(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR_ARRAY(v, 1e-6f, 0.0f, 1.0f, 0.0f, 3.0f);
    Mat44 r, fromQuat;
    Mat44SetRotation(r, 1.2f, Vec4(0.0f, 0.6f, 0.8f));
    QuatToMat44(fromQuat, AxisAngle(0.0f, 0.6f, 0.8f, 1.2f));
    EXPECT_TRUE(Mat44IsEqual_UA(fromQuat, r, 1e-6f));
    Mat44 m33;
    m33.m[0][3] = 5.0f;
    QuatToMat33(m33, AxisAngle(0.0f, 0.6f, 0.8f, 1.2f));
    EXPECT_EQ(m33.m[0][3], 0.0f);  // the basis rows carry 0 in their fourth lane
}

// Covers each choice of largest component, ties between them, and input that is not a pure
// rotation. The comparison includes the sign, so the half turns must give +1 on their axis and not
// −1.
TEST(MatrixToQuaternion, ValueTable) {
    float const h = std::sqrt(0.5f);
    struct Case {
        char const* name;
        Mat44 m;
        Quat expected;
    };
    auto rotation = [](float x, float y, float z, float angle) {
        Mat44 m;
        Mat44SetRotation(m, angle, Vec4(x, y, z));
        return m;
    };
    Mat44 scaledIdentity;
    Mat44SetScale(scaledIdentity, Vec4(2.0f, 2.0f, 2.0f));
    // Scaling changes the rotation that comes out. The diagonal is (2, 0, 0), so the trace ties
    // with the first element and X is taken as the largest: x = √(1 + 2)/2 = √3/2 and w = 4/(2√3).
    // Normalised, that is 0.6 and 0.8, where the unscaled quarter turn gives 0.707 for both.
    Mat44 scaledRotation = rotation(1, 0, 0, kHalfPi);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) scaledRotation.m[r][c] *= 2.0f;
    // With all elements 0 the four candidates tie and X wins again: x = √1/2 = 0.5, normalised to
    // 1. No division by zero occurs.
    Mat44 zero;
    for (auto& row : zero.m)
        for (float& e : row) e = 0.0f;
    Case const cases[] = {
        {"identity", Mat44::Identity(), Quat(0, 0, 0, 1)},
        {"pi about X", rotation(1, 0, 0, kPi), Quat(1, 0, 0, 0)},
        {"pi about Y", rotation(0, 1, 0, kPi), Quat(0, 1, 0, 0)},
        {"pi about Z", rotation(0, 0, 1, kPi), Quat(0, 0, 1, 0)},
        {"pi about XY diagonal (X wins the tie)", rotation(h, h, 0, kPi), Quat(0.70710677f, 0.70710677f, 0, 0)},
        {"0.5 about -Z", rotation(0, 0, -1, 0.5f), Quat(0, 0, -std::sin(0.25f), std::cos(0.25f))},
        {"identity scaled by 2", scaledIdentity, Quat(0, 0, 0, 1)},
        {"quarter turn about X scaled by 2", scaledRotation, Quat(0.6f, 0, 0, 0.8f)},
        {"zero matrix", zero, Quat(1, 0, 0, 0)},
    };
    for (auto const& c : cases) {
        Quat q;
        Mat44toQuat(q, c.m);
        EXPECT_NEAR_ARRAY(q, 2e-6f, c.expected.x, c.expected.y, c.expected.z, c.expected.w) << c.name;
        Mat33toQuat(q, c.m);
        EXPECT_NEAR_ARRAY(q, 2e-6f, c.expected.x, c.expected.y, c.expected.z, c.expected.w) << c.name;
    }
}

TEST(MatrixToQuaternion, ScalarFormIsNotNormalised) {
    Mat44 m;
    Mat44SetScale(m, Vec4(2.0f, 2.0f, 2.0f));
    float buffer[5];
    // The trace is 6, so w is √7/2, about 1.32, where the normalising forms give 1 for the same
    // matrix.
    Mat33toQuat_UA(buffer + 1, m);
    EXPECT_NEAR_ARRAY(buffer + 1, 1e-6f, 0.0f, 0.0f, 0.0f, std::sqrt(7.0f) / 2.0f);  // √(trace + 1)/2
}

TEST(QuaternionInterpolation, SlerpEndsMidpointAndHemispheres) {
    Quat const a = AxisAngle(0, 0, 1, 0.2f);
    Quat const b = AxisAngle(0, 0, 1, 1.4f);
    Quat r;
    QuatSlerp(r, a, b, 0.0f);
    EXPECT_NEAR_ARRAY(r, 2e-5f, a.x, a.y, a.z, a.w);
    QuatSlerp(r, a, b, 1.0f);
    EXPECT_NEAR_ARRAY(r, 2e-5f, b.x, b.y, b.z, b.w);
    // A quarter of the way from 0.2 to 1.4 is 0.2 + 0.25·1.2 = 0.5.
    QuatSlerp(r, a, b, 0.25f);
    Quat const quarter = AxisAngle(0, 0, 1, 0.5f);
    EXPECT_NEAR_ARRAY(r, 2e-5f, quarter.x, quarter.y, quarter.z, quarter.w);

    // b on the far hemisphere: the shorter arc, starting from −a.
    Quat const farB(-b.x, -b.y, -b.z, -b.w);
    QuatSlerp(r, a, farB, 0.0f);
    EXPECT_NEAR_ARRAY(r, 2e-5f, -a.x, -a.y, -a.z, -a.w);
    // The path now runs from −a to −b, so the result is the negative of quarter and can only be
    // compared as a rotation.
    QuatSlerp_UA(r, a, farB, 0.25f);
    EXPECT_TRUE(VintraMathTest::SameRotation(r, quarter, 2e-5f));
}

// The angles differ by 0.00001, so the cosine between the quaternions rounds to 1 and the sine
// that a slerp divides by vanishes. The plain blend avoids that division.
TEST(QuaternionInterpolation, NearlyEqualQuaternionsBlendLinearly) {
    Quat const a = AxisAngle(0, 1, 0, 0.3f);
    Quat const b = AxisAngle(0, 1, 0, 0.30001f);
    Quat r;
    QuatSlerp(r, a, b, 0.5f);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(r[i], 0.5f * a[i] + 0.5f * b[i]);
}

TEST(QuaternionInterpolation, LerpTowardsIdentityTakesTheNearHemisphere) {
    Quat r;
    // The blend is not normalised: z = 0.5·0.6 = 0.3 and w = 0.5·0.8 + 0.5 = 0.9, a length of
    // about 0.95.
    QuatLerpIdentity(r, Quat(0, 0, 0.6f, 0.8f), 0.5f);
    EXPECT_NEAR_ARRAY(r, 1e-7f, 0.0f, 0.0f, 0.3f, 0.9f);
    // The same rotation with its signs flipped must be negated first; otherwise w would come out
    // as 0.5 − 0.4 = 0.1.
    QuatLerpIdentity(r, Quat(0, 0, -0.6f, -0.8f), 0.5f);
    EXPECT_NEAR_ARRAY(r, 1e-7f, 0.0f, 0.0f, 0.3f, 0.9f);
}

// At w = ±1 the vector part is zero and gives no axis, so Y and angle 0 are returned. An angle
// above π comes back negative about the same axis: 3.2 becomes 3.2 − 2π, about −3.08.
TEST(QuaternionAxisAngle, ConversionsAndTheNearIdentityGuard) {
    struct Case {
        Quat q;
        float angle;
        Vec4 axis;
    } const cases[] = {
        {Quat(0, 0, 0, -1), 0.0f, Vec4(0, 1, 0)},
        {Quat(0, 0, 0, 1), 0.0f, Vec4(0, 1, 0)},
        {AxisAngle(0, 1, 0, 3.2f), 3.2f - kTwoPi, Vec4(0, 1, 0)},
        {AxisAngle(0.6f, 0, 0.8f, 1.0f), 1.0f, Vec4(0.6f, 0, 0.8f)},
    };
    for (auto const& c : cases) {
        Vec4 axis;
        // Starting at 99 exposes a path that forgets to write the angle.
        float angle = 99.0f;
        QuatToAxisAngle(c.q, axis, &angle);
        EXPECT_NEAR(angle, c.angle, 1e-4f);
        EXPECT_NEAR_ARRAY(axis, 1e-4f, c.axis.x, c.axis.y, c.axis.z);
    }
    Quat q;
    float buffer[5];
    AxisAngleToQuat_UA(buffer + 1, Vec4(0, 0, 1), kPi);
    EXPECT_NEAR_ARRAY(buffer + 1, 1e-6f, 0, 0, 1, 0);
    AxisAngleToQuat(q, Vec4(0, 0, 2), kPi);  // the axis is used as given
    // z is the axis length times the sine of half the angle, 2·sin(π/2) = 2, so a caller must
    // normalise the axis first.
    EXPECT_NEAR(q.z, 2.0f, 1e-6f);
}

}  // namespace
