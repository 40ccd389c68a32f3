/*
 * Checks rigid transforms, each a rotation quaternion q with a translation t, and the helpers that
 * derive rotations from directions and axes. Most expected values are worked out by hand or come
 * from a second route to the same result, such as applying two transforms in turn. A quaternion
 * and its negative are the same rotation, so SameRotation is used where the sign is free and
 * component checks where it is fixed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "JovTech/Core/LibJOV/math/DerivedRotations.h"
#include "JovTech/Core/LibJOV/math/TQPair.h"
#include "JovTech/Core/LibJOV/math/tests/MathTestUtil.h"

using namespace VintraMath;

namespace {

Quat AxisAngle(float x, float y, float z, float angle) {
    Quat q;
    AxisAngleToQuat(q, Vec4(x, y, z), angle);
    return q;
}

// The axis is already of unit length, as 0.36 + 0.64 = 1, and lies off the coordinate axes so that
// swapped components show up.
TQPair SomeTransform() { return TQPair(Vec4(1.0f, -2.0f, 0.5f, 0.0f), AxisAngle(0.0f, 0.6f, 0.8f, 1.1f)); }

TEST(RigidTransforms, ComposeAppliesTheSecondOperandFirst) {
    TQPair const a(Vec4(1, 2, 3, 0), Quat::Identity());
    TQPair const b(Vec4(1, 0, 0, 0), AxisAngle(0, 0, 1, kHalfPi));
    TQPair out;
    // b acts first and a then only shifts, so the translations add to (2, 2, 3). In the opposite
    // order b would turn a's translation as well and give (-1, 1, 3).
    ComposeRigidTransforms(out, a, b);
    EXPECT_NEAR_ARRAY(out.t, 1e-6f, 2, 2, 3);
    EXPECT_NEAR_ARRAY(out.q, 1e-7f, b.q.x, b.q.y, b.q.z, b.q.w);

    // Composition agrees with applying one after the other, also in place.
    TQPair const c = SomeTransform();
    Vec4 const p(0.3f, 0.4f, -5.0f);
    Vec4 viaB, expected, actual;
    c.MultiplyVec(p, viaB);
    b.MultiplyVec(viaB, expected);
    TQPair composed = b;
    // The output is also the first operand, so the function must finish reading it before it
    // overwrites it.
    ComposeRigidTransforms(composed, composed, c);
    composed.MultiplyVec(p, actual);
    EXPECT_NEAR_ARRAY(actual, 1e-5f, expected.x, expected.y, expected.z);
}

TEST(RigidTransforms, InverseUndoesTheTransform) {
    TQPair const m = SomeTransform();
    TQPair inv = m;
    inv.Invert();
    EXPECT_EQ(inv.t.w, 0.0f);
    Vec4 const p(3.0f, 1.0f, -1.0f, 8.0f);
    // The input and both outputs hold 8 in w, so the check passes whether w is copied or left
    // alone, but not if it is forced to 0 or 1.
    Vec4 moved(0, 0, 0, 8.0f), back(0, 0, 0, 8.0f), direct;
    m.MultiplyVec(p, moved);
    inv.MultiplyVec(moved, back);
    EXPECT_NEAR_ARRAY(back, 1e-5f, p.x, p.y, p.z, 8.0f);
    m.MultiplyVecByInverse(moved, direct);
    EXPECT_NEAR_ARRAY(direct, 1e-5f, p.x, p.y, p.z);
    inv.Invert();
    EXPECT_NEAR_ARRAY(inv.t, 1e-5f, m.t.x, m.t.y, m.t.z);
    EXPECT_NEAR_ARRAY(inv.q, 1e-6f, m.q.x, m.q.y, m.q.z, m.q.w);
}

TEST(RigidTransforms, RelativeTransformRebuildsTheSecond) {
    TQPair const a = SomeTransform();
    TQPair const b(Vec4(-4, 0, 2, 0), AxisAngle(1, 0, 0, -0.5f));
    TQPair rel, rebuilt;
    MultiplyTQPairsInvert1st(rel, a, b);
    // rel is the inverse of a followed on the right by b, so composing a with it cancels a and
    // leaves b.
    ComposeRigidTransforms(rebuilt, a, rel);
    EXPECT_NEAR_ARRAY(rebuilt.t, 1e-5f, b.t.x, b.t.y, b.t.z);
    EXPECT_TRUE(VintraMathTest::SameRotation(rebuilt.q, b.q, 1e-6f));
}

TEST(RigidTransforms, MatrixConversionAndRotationAboutAPoint) {
    Mat44 m;
    QuatToMat44(m, AxisAngle(0, 1, 0, 0.4f));
    Mat44SetTranslation(m, Vec4(7, 8, 9));
    TQPair fromAligned, fromFloats;
    fromAligned.FromMatrix(m);
    fromFloats.FromMatrix(static_cast<float const*>(m));
    Quat const expected = AxisAngle(0, 1, 0, 0.4f);
    EXPECT_NEAR_ARRAY(fromAligned.q, 1e-6f, expected.x, expected.y, expected.z, expected.w);
    EXPECT_NEAR_ARRAY(fromFloats.q, 1e-6f, expected.x, expected.y, expected.z, expected.w);
    // The translation keeps the matrix's w of 1, whereas the pairs built by hand in these tests
    // mostly use 0.
    EXPECT_NEAR_ARRAY(fromAligned.t, 0.0f, 7, 8, 9, 1);

    TQPair about;
    Vec4 const pivot(1, 0, 0);
    // The translation has to be the pivot minus the turned pivot: (1, 0, 0) - (0, 1, 0) = (1, -1,
    // 0). The point (2, 0, 0) turns to (0, 2, 0) and lands on (1, 1, 0).
    about.FromRotationAboutPoint(AxisAngle(0, 0, 1, kHalfPi), pivot);
    Vec4 moved;
    about.MultiplyVec(pivot, moved);
    EXPECT_NEAR_ARRAY(moved, 1e-6f, 1, 0, 0);  // the pivot stays put
    about.MultiplyVec(Vec4(2, 0, 0), moved);
    EXPECT_NEAR_ARRAY(moved, 1e-6f, 1, 1, 0);
}

TEST(RigidTransforms, BlendsAndDamping) {
    TQPair const a(Vec4(0, 0, 0, 0), AxisAngle(0, 0, 1, 0.2f));
    TQPair const b(Vec4(2, 4, 6, 0), AxisAngle(0, 0, 1, 1.0f));
    TQPair slerped;
    // Preset so that the check below shows the blend writes only x, y and z of the translation.
    slerped.t.w = 5.0f;
    InterpolateTQPairs(slerped, a, b, 0.5f);
    Quat const mid = AxisAngle(0, 0, 1, 0.6f);
    EXPECT_NEAR_ARRAY(slerped.q, 2e-5f, mid.x, mid.y, mid.z, mid.w);
    EXPECT_NEAR_ARRAY(slerped.t, 1e-6f, 1, 2, 3, 5);

    // farB is the same rotation as b with the opposite sign. The blend must flip it to take the
    // short way, and must normalize: a plain average of a and b has length cos(0.2), about 0.98.
    TQPair const farB(b.t, Quat(-b.q.x, -b.q.y, -b.q.z, -b.q.w));
    TQPair lerped;
    LerpTQPairs(lerped, a, farB, 0.5f);
    EXPECT_TRUE(VintraMathTest::SameRotation(lerped.q, mid, 1e-4f));
    EXPECT_NEAR(Vec4Mag(lerped.q), 1.0f, 1e-6f);

    TQPair damped(Vec4(2, 0, 0, 0), Quat(0, 0, -0.6f, -0.8f));
    damped.Damp(1.0f);
    EXPECT_TRUE(VintraMathTest::SameRotation(damped.q, Quat::Identity(), 1e-6f));
    EXPECT_NEAR_ARRAY(damped.t, 1e-6f, 0, 0, 0);

    TQPair sum(Vec4(1, 1, 1, 1), Quat(0, 0, 0, 1));
    // A plain sum over all components, w included: 1 + 0.5 * 1 = 1.5 for t.x. The resulting q is
    // not of unit length, so it is no rotation until normalized.
    sum.AddScaled(TQPair(Vec4(1, 2, 3, 4), Quat(1, 0, 0, 0)), 0.5f);
    EXPECT_NEAR_ARRAY(sum.t, 0.0f, 1.5f, 2, 2.5f, 3);
    EXPECT_NEAR_ARRAY(sum.q, 0.0f, 0.5f, 0, 0, 1);
}

TEST(DerivedRotations, ShortestRotationBetweenDirections) {
    Quat q;
    // Opposite vectors have a zero cross product and so give no axis; for X the half turn is made
    // about Y.
    QuatFromUnitVectors(q, Vec4(1, 0, 0), Vec4(-1, 0, 0));
    EXPECT_TRUE(VintraMathTest::SameRotation(q, AxisAngle(0, 1, 0, kPi), 1e-6f));
    QuatFromUnitVectors(q, Vec4(0, 1, 0), Vec4(0, 1, 0));
    EXPECT_NEAR_ARRAY(q, 0.0f, 0, 0, 0, 1);
    // A zero vector has no direction, and the answer is then the identity.
    QuatFromTwoVectors(&q, Vec4(0, 0, 0), Vec4(0, 1, 0));
    EXPECT_NEAR_ARRAY(q, 0.0f, 0, 0, 0, 1);
    QuatFromTwoVectors(&q, Vec4(3, 0, 0), Vec4(0, 0, -2));
    Vec4 turned;
    QuatMulVec3(turned, q, Vec4(1, 0, 0));
    EXPECT_NEAR_ARRAY(turned, 1e-6f, 0, 0, -1);
    EXPECT_NEAR(AngleBetweenUnitVectors(Vec4(1, 0, 0), Vec4(0, 1, 0)), kHalfPi, 1e-6f);
    EXPECT_NEAR(AngleBetweenUnitVectors(Vec4(1, 0, 0), Vec4(-1, 0, 0)), kPi, 1e-6f);
}

TEST(DerivedRotations, TwistAboutAnAxis) {
    Quat twist;
    QuatTwistAboutAxis(twist, Quat::Identity(), Vec4(0.6f, 0.8f, 0));
    EXPECT_TRUE(VintraMathTest::SameRotation(twist, Quat::Identity(), 1e-6f));
    Quat const z = AxisAngle(0, 0, 1, 0.7f);
    QuatTwistAboutAxis(twist, z, Vec4(0, 0, 1));
    EXPECT_TRUE(VintraMathTest::SameRotation(twist, z, 1e-6f));
    // A swing about X followed by a twist about Z: only the twist remains.
    Quat combined;
    // The product has z = cos(0.15) sin(0.35) and w = cos(0.15) cos(0.35). Their ratio is
    // tan(0.35), so the part about Z is a turn of 0.7.
    QuatMulQuat(combined, AxisAngle(1, 0, 0, 0.3f), z);
    QuatFromAxisAndVectors(twist, combined, Vec4(0, 0, 1));
    EXPECT_NEAR(std::fabs(QuatAngle(twist)), 0.7f, 1e-3f);
    // Angles come back signed and wrapped: 3.2 is past pi and reads as about -3.083.
    EXPECT_NEAR(QuatAngle(AxisAngle(0, 1, 0, 3.2f)), 3.2f - kTwoPi, 1e-4f);
}

TEST(DerivedRotations, FramesFromAForwardDirection) {
    // Row 2 is the forward direction, row 1 the up side and row 0 their perpendicular. The last
    // two cases point along Y, where crossing with Y gives zero, so row 1 becomes -Z instead.
    struct Case {
        Vec4 forward;
        Vec4 row0, row1, row2;
    } const cases[] = {
        {Vec4(0, 0, 1), Vec4(1, 0, 0), Vec4(0, 1, 0), Vec4(0, 0, 1)},
        {Vec4(1, 0, 0), Vec4(0, 0, -1), Vec4(0, 1, 0), Vec4(1, 0, 0)},
        {Vec4(0, 1, 0), Vec4(1, 0, 0), Vec4(0, 0, -1), Vec4(0, 1, 0)},
        {Vec4(0, -1, 0), Vec4(-1, 0, 0), Vec4(0, 0, -1), Vec4(0, -1, 0)},
    };
    for (auto const& c : cases) {
        Mat44 m;
        Mat44FromForward(&m, &c.forward);
        EXPECT_NEAR_ARRAY(m.m[0], 1e-6f, c.row0.x, c.row0.y, c.row0.z, 0.0f);
        EXPECT_NEAR_ARRAY(m.m[1], 1e-6f, c.row1.x, c.row1.y, c.row1.z, 0.0f);
        EXPECT_NEAR_ARRAY(m.m[2], 1e-6f, c.row2.x, c.row2.y, c.row2.z, 0.0f);
        EXPECT_NEAR_ARRAY(m.m[3], 0.0f, 0, 0, 0, 1);
    }
    Vec4 const slanted(3, 4, 12);
    Mat44 m;
    Mat44FromDirection(&m, &slanted);
    Vec4 cross;
    Vec3Cross(cross, m.m[0], m.m[1]);
    EXPECT_NEAR_ARRAY(cross, 1e-6f, m.m[2][0], m.m[2][1], m.m[2][2]);  // right-handed
    EXPECT_NEAR_ARRAY(m.m[2], 1e-6f, 3.0f / 13, 4.0f / 13, 12.0f / 13);
}

}  // namespace
