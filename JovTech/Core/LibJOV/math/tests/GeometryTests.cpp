/*
 * Checks planes, spheres, boxes, intervals, frustums and barycentric weights against values small
 * enough to work out by hand. The tests share no state, but within a test an output such as the
 * hit distance or the union is reused by successive calls. A tolerance of 0 marks results that
 * must be exact, while the projected planes and the weights are allowed some rounding.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "JovTech/Core/LibJOV/math/Barycentric.h"
#include "JovTech/Core/LibJOV/math/BoundingBox.h"
#include "JovTech/Core/LibJOV/math/Frustum.h"
#include "JovTech/Core/LibJOV/math/Interval.h"
#include "JovTech/Core/LibJOV/math/Sphere.h"
#include "JovTech/Core/LibJOV/math/tests/MathTestUtil.h"

using namespace VintraMath;

namespace {

// The fourth plane component is minus the dot product of normal and point: −(1·2) = −2 for the
// first plane and −(2·3) = −6 for the second.
TEST(Planes, ConstructionAndRayIntersection) {
    Plane const p(Vec4(0.0f, 1.0f, 0.0f), Vec4(5.0f, 2.0f, -3.0f));
    EXPECT_NEAR_ARRAY(p, 0.0f, 0.0f, 1.0f, 0.0f, -2.0f);
    Plane const fromV4(V4(0.0f, 2.0f, 0.0f, 99.0f), V4(1.0f, 3.0f, 1.0f, 99.0f));
    EXPECT_NEAR_ARRAY(fromV4, 0.0f, 0.0f, 2.0f, 0.0f, -6.0f);  // normal not normalised; w lanes unused

    Vec4 const origin(0, 0, 0);
    // The result counts direction lengths, not distance: the plane y = 2 is reached at t = 2 with
    // a unit direction and at t = 1 with one twice as long.
    EXPECT_FLOAT_EQ(RayPlaneT(&p, origin, Vec4(0, 1, 0)), 2.0f);
    EXPECT_FLOAT_EQ(RayPlaneT(&p, origin, Vec4(0, 2, 0)), 1.0f);
    // The V4 form repeats t in all four lanes and must ignore the sevens in the w lanes.
    V4 const t = RayPlaneTV4(p.ToV4(), V4(0, 0, 0, 7), V4(0, 2, 0, 7));
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(t[i], 1.0f);
    // The direction is parallel to the plane, so the division is by zero. Only infinity is
    // required, of either sign.
    EXPECT_TRUE(std::isinf(RayPlaneT(&p, Vec4(0, 1, 0), Vec4(1, 0, 0))));
}

TEST(Spheres, RayIntersectionCases) {
    Sphere const s(0.0f, 0.0f, 10.0f, 2.0f);
    Vec4 const forward(0, 0, 1), backward(0, 0, -1);
    float d = -1.0f;
    EXPECT_TRUE(s.Intersects(d, Vec4(0, 0, 0), forward, 100.0f));
    // The distance is to the entry point: centre at 10 less radius 2.
    EXPECT_FLOAT_EQ(d, 8.0f);
    EXPECT_TRUE(s.Intersects(d, Vec4(0, 0, 9), backward, 100.0f));  // inside: any direction
    EXPECT_EQ(d, 0.0f);
    EXPECT_FALSE(s.Intersects(d, Vec4(0, 0, 0), backward, 100.0f));  // sphere behind the origin
    // The maximum is exclusive: the hit at 8 is refused for 8 and accepted for 8.001.
    EXPECT_FALSE(s.Intersects(d, Vec4(0, 0, 0), forward, 8.0f));     // hit exactly at the maximum
    EXPECT_TRUE(s.Intersects(d, Vec4(0, 0, 0), forward, 8.001f));
    EXPECT_FALSE(s.Intersects(d, Vec4(0, 5, 0), forward, 100.0f));   // passes by
    EXPECT_EQ(s.GetCenter().z, 10.0f);
    EXPECT_EQ(s.GetRadius(), 2.0f);
}

TEST(BoxesAndIntervals, EmptyValuesAndUnions) {
    // An empty box has its bounds inverted at the float limits, so the first point added replaces
    // both min and max without a special case.
    BoundingBox box;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(box.min[i], 3.4028235e38f);
        EXPECT_EQ(box.max[i], -3.4028235e38f);
    }
    EXPECT_TRUE(box.IsEmpty());
    box.AddPointSelf(Vec4(1, -2, 3));
    box.AddPointSelf(Vec4(-1, 0, 5));
    EXPECT_NEAR_ARRAY(box.min, 0.0f, -1, -2, 3);
    EXPECT_NEAR_ARRAY(box.max, 0.0f, 1, 0, 5);

    Interval out;
    // The default interval must be neutral on either side of a union. A union of separate
    // intervals spans the gap: (0, 1) with (3, 4) gives (0, 4).
    Interval const empty, a(1, 2), b(0, 1), c(3, 4);
    IntervalUnion(&empty, &a, &out);
    EXPECT_EQ(out.min, 1.0f);
    EXPECT_EQ(out.max, 2.0f);
    IntervalUnion(&a, &empty, &out);
    EXPECT_EQ(out.min, 1.0f);
    IntervalUnion(&b, &c, &out);
    EXPECT_EQ(out.min, 0.0f);
    EXPECT_EQ(out.max, 4.0f);
}

TEST(Frustums, PlanesOfAProjectionPointInwards) {
    // A symmetric perspective projection for row vectors (clip = v·m), looking
    // along +Z, near 1, far 100, 90° field of view.
    float const n = 1.0f, f = 100.0f;
    Mat44 m;
    m.m[0][0] = 1.0f;
    m.m[1][1] = 1.0f;
    // With w = z, these terms send z = 1 to −w and z = 100 to +w, so depth is clipped to −w..w.
    // The near plane is then w + z ≥ 0 and the far plane w − z ≥ 0, which normalise to the table
    // below.
    m.m[2][2] = (f + n) / (f - n);
    m.m[2][3] = 1.0f;
    m.m[3][2] = -2.0f * f * n / (f - n);
    m.m[3][3] = 0.0f;
    Frustum fr;
    fr.SetFromMatrix(m);
    float const h = std::sqrt(0.5f);
    struct Case {
        int index;
        float a, b, c, d;
    } const expected[] = {{Frustum::kNear, 0, 0, 1, -1},  {Frustum::kLeft, h, 0, h, 0},  {Frustum::kRight, -h, 0, h, 0},
                          {Frustum::kBottom, 0, h, h, 0}, {Frustum::kTop, 0, -h, h, 0}, {Frustum::kFar, 0, 0, -1, 100}};
    for (auto const& e : expected) {
        Plane const p = fr.GetPlane(unsigned(e.index));
        EXPECT_NEAR_ARRAY(p, 1e-3f, e.a, e.b, e.c, e.d) << e.index;
    }
    // At depth 50 the right plane stands at x = 50, so x = 60 lies h·(50 − 60), about −7.07,
    // behind it.
    Vec4 const inside(0.5f, -0.5f, 50.0f), outside(60.0f, 0.0f, 50.0f);
    for (auto const& plane : fr.planes) EXPECT_GE(plane.Distance(inside), 0.0f);
    EXPECT_LT(fr.GetPlane(Frustum::kRight).Distance(outside), 0.0f);
    // Indices beyond the six named planes yield the plane (1, 0, 0, 0).
    EXPECT_NEAR_ARRAY(fr.GetPlane(6), 0.0f, 1, 0, 0, 0);
    EXPECT_NEAR_ARRAY(fr.GetPlane(1000), 0.0f, 1, 0, 0, 0);
}

TEST(Barycentric, WeightsInTheUnitTetrahedron) {
    V4 const a(0, 0, 0, 0), b(1, 0, 0, 0), c(0, 1, 0, 0), d(0, 0, 1, 0);
    // In this tetrahedron the weights of b, c and d are the point's x, y and z, and a takes the
    // rest. For (1, 1, 1) that is 1 − 3 = −2: a negative weight means the point is outside.
    struct Case {
        V4 point;
        float wa, wb, wc, wd;
    } const cases[] = {{V4(0.1f, 0.2f, 0.3f, 0), 0.4f, 0.1f, 0.2f, 0.3f},
                       {V4(1, 1, 1, 0), -2.0f, 1, 1, 1},
                       {V4(0, 0, 0, 0), 1, 0, 0, 0}};
    for (auto const& e : cases) {
        V4 w;
        TetraBarycentric(&w, e.point, a, b, c, d);
        EXPECT_NEAR_ARRAY(Vec4(w), 1e-6f, e.wa, e.wb, e.wc, e.wd);
    }
    // A moved and stretched tetrahedron: the weights rebuild the point.
    V4 const a2(1, 2, 3, 1), b2(4, 2, 3, 1), c2(1, 7, 3, 1), d2(2, 2, -3, 1), p(2, 3, 1, 1);
    V4 w;
    TetraBarycentric(&w, p, a2, b2, c2, d2);
    // The corner d2 differs from a2 in both x and z, so mixed-up weights would not add up to p
    // again.
    V4 const rebuilt = V4Add(V4Add(V4Mul(V4SplatX(w), a2), V4Mul(V4SplatY(w), b2)),
                             V4Add(V4Mul(V4SplatZ(w), c2), V4Mul(V4SplatW(w), d2)));
    EXPECT_NEAR_ARRAY(Vec4(rebuilt), 1e-5f, 2, 3, 1);
}

}  // namespace
