/*
 * Checks that the sphere, corner, bounds and mask tests agree on which volumes a camera can see,
 * and that the helpers around them give corners, planes and projected bounds in a fixed layout.
 * The integer tests return -1 for a volume that may be seen and 0 for one that is outside, while
 * the vector tests answer with lanes of all ones or all zeros. The tests share no state; the
 * perspective ones use the same 90° camera, so expected results can be worked out by hand.
 */
#include "JovTech/System/MorvekRenderer/Scene/Frustum.h"

#include "JovTech/System/MorvekRenderer/Scene/CameraMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using namespace Morvek;
using VintraMath::Mat44;
using VintraMath::Vec4;

namespace {

// A camera at the origin looking down −z: 90° square field of view, near 1,
// far 100, depth 0 on the near plane and 1 on the far plane.
Mat44 Perspective()
{
    // At 90° with a square aspect the view reaches as far to each side as it is deep: at z = -50
    // it spans x = ±50, and the box cases are placed by that.
    Mat44 m;
    BuildPerspectiveFov(&m, 90.0f, 1.0f, 1.0f, 100.0f);
    return m;
}

struct BoxCase {
    const char* what;
    Vec4 box[2];                 // centre, half extents
    int cornersResult;           // CornersInFrustum
    int boundsResult;            // IsBoundsInView
    uint32_t requiredMask;       // bits IsBoundsInView's mask must hold
    uint32_t forbiddenMask;      // bits it must not hold
    bool visible;                // BoxVisibleMask
    bool crossing;               // BoxVisibilityMasks' second mask
};

// Works on lane bits, since an all-ones lane is a NaN as a float and would not compare equal even
// to itself.
bool AllOnes(const VintraMath::V4& v) { return VintraMath::V4MoveMask(v) == 0xF && v.Bits(0) == ~0u && v.Bits(3) == ~0u; }
bool AllZeros(const VintraMath::V4& v) { return v.Bits(0) == 0 && v.Bits(1) == 0 && v.Bits(2) == 0 && v.Bits(3) == 0; }

} // namespace

TEST(Frustum, SphereTouchingAPlaneFromOutsideIntersects)
{
    Mat44 ortho;
    BuildOrthoProjection(&ortho, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 100.0f);
    Vec4 planes[kFrustumPlaneCount];
    ExtractFrustumPlanes(ortho, planes);
    EXPECT_EQ(planes[0].x, 1.0f);  // left: x ≥ −1
    EXPECT_EQ(planes[0].w, 1.0f);
    // The centre is 1 outside the left plane (-2 + 1 = -1) and the radius is 1, so the sphere just
    // touches, which counts as seen. Moving it 0.0001 further out gives 0.
    EXPECT_EQ(SphereInFrustum(VintraMath::Sphere(-2.0f, 0.0f, -50.0f, 1.0f), planes), -1);
    EXPECT_EQ(SphereInFrustum(VintraMath::Sphere(-2.0001f, 0.0f, -50.0f, 1.0f), planes), 0);
    EXPECT_EQ(SphereInFrustum(VintraMath::Sphere(0.0f, 0.0f, -50.0f, 0.5f), planes), -1);
    EXPECT_EQ(SphereInFrustum(VintraMath::Sphere(0.0f, 0.0f, 5.0f, 1.0f), planes), 0);  // behind the camera
}

TEST(Frustum, BoxTestsAgreeOnBoxesBehindAroundAndInside)
{
    const Mat44 viewProjection = Perspective();
    const Mat44 identity;
    // For the box around the frustum no corner lies inside the view, yet it must count as visible,
    // so looking for a corner inside is not enough. The crossing mask is clear only for the box
    // wholly inside; it is set for the two outside boxes as well.
    const BoxCase cases[] = {
        {"behind the camera", {Vec4(0, 0, 20, 1), Vec4(1, 1, 1, 0)}, 0, 0, 0x1000, 0, false, true},
        {"around the frustum", {Vec4(0, 0, -50, 1), Vec4(1000, 1000, 10, 0)}, -1, -1, 0x2800, 0x1515, true, true},
        {"wholly inside", {Vec4(0, 0, -50, 1), Vec4(1, 1, 1, 0)}, -1, -1, kBoundsAllInsideBits, ~kBoundsAllInsideBits,
         true, false},
        {"beside the frustum", {Vec4(200, 0, -50, 1), Vec4(1, 1, 1, 0)}, 0, 0, 0x0004, 0x0008, false, true},
    };
    for (const BoxCase& c : cases) {
        const Vec4& centre = c.box[0];
        const Vec4& extent = c.box[1];
        float corners[24];
        BoxCorners(corners, centre.x - extent.x, centre.x + extent.x, centre.y - extent.y, centre.y + extent.y,
                   centre.z - extent.z, centre.z + extent.z);
        EXPECT_EQ(CornersInFrustum(corners, nullptr, viewProjection), c.cornersResult) << c.what;
        EXPECT_EQ(CornersInFrustum(corners, &identity, viewProjection), c.cornersResult) << c.what;

        // The junk start value shows that the mask is overwritten and not merely added to: its
        // upper half has to come back zero.
        uint32_t mask = 0xDEADBEEF;
        EXPECT_EQ(IsBoundsInView(c.box, nullptr, viewProjection, &mask), c.boundsResult) << c.what;
        EXPECT_EQ(mask & c.requiredMask, c.requiredMask) << c.what << std::hex << " mask " << mask;
        EXPECT_EQ(mask & c.forbiddenMask, 0u) << c.what << std::hex << " mask " << mask;
        EXPECT_EQ(mask >> 16, 0u) << c.what;
        EXPECT_EQ(IsBoundsInView(c.box, &identity, viewProjection, nullptr), c.boundsResult) << c.what;

        const VintraMath::V4 visible = BoxVisibleMask(c.box, identity, viewProjection);
        EXPECT_TRUE(c.visible ? AllOnes(visible) : AllZeros(visible)) << c.what;
        VintraMath::V4 crossing;
        const VintraMath::V4 visibleToo = BoxVisibilityMasks(c.box, identity, viewProjection, &crossing);
        EXPECT_EQ(visibleToo.Bits(0), visible.Bits(0)) << c.what;
        EXPECT_TRUE(c.crossing ? AllOnes(crossing) : AllZeros(crossing)) << c.what;
    }
}

TEST(Frustum, WorldMatrixMovesTheBoxBeforeProjection)
{
    const Mat44 viewProjection = Perspective();
    Mat44 world;
    world.m[3][2] = -70.0f;  // pushes a box at the origin in front of the camera
    const Vec4 box[2] = {Vec4(0, 0, 0, 1), Vec4(1, 1, 1, 0)};
    uint32_t mask = 0;
    // Unmoved, the box reaches from z = 1 to z = -1, just up to the near plane, and that must
    // still give 0. The world matrix then moves it to z = -70, between the near and far planes.
    EXPECT_EQ(IsBoundsInView(box, nullptr, viewProjection, &mask), 0);  // around the eye: behind the near plane
    EXPECT_EQ(IsBoundsInView(box, &world, viewProjection, &mask), -1);
    EXPECT_EQ(mask, kBoundsAllInsideBits);
    EXPECT_TRUE(AllOnes(BoxVisibleMask(box, world, viewProjection)));

    // Planes of a second matrix come out in the object's space.
    Vec4 planes[kFrustumPlaneCount];
    FrustumPlanesFromMatrices(viewProjection, &world, planes);
    EXPECT_EQ(SphereInFrustum(VintraMath::Sphere(0, 0, 0, 1), planes), -1);
    EXPECT_EQ(SphereInFrustum(VintraMath::Sphere(0, 0, 80, 1), planes), 0);  // behind the eye once moved
}

TEST(Frustum, CornersOfFrustumAndBoxComeInTheirOrder)
{
    float corners[24];
    FrustumCorners(corners, 2.0f, 1.0f, 1.0f, 10.0f, 1.0f);
    EXPECT_EQ(corners[0], 2.0f);
    EXPECT_EQ(corners[1], 1.0f);
    EXPECT_EQ(corners[2], -1.0f);
    EXPECT_EQ(corners[3], -2.0f);   // second corner mirrored in x
    EXPECT_EQ(corners[21], -20.0f);
    EXPECT_EQ(corners[22], -10.0f);
    EXPECT_EQ(corners[23], -10.0f);

    BoxCorners(corners, 1, 2, 3, 4, 5, 6);
    // x changes fastest, from its maximum to its minimum, then y in the same way; z goes from
    // minimum to maximum after four corners.
    const float expected[24] = {2, 4, 5, 1, 4, 5, 2, 3, 5, 1, 3, 5, 2, 4, 6, 1, 4, 6, 2, 3, 6, 1, 3, 6};
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(corners[i], expected[i]) << i;
}

TEST(Frustum, ProjectedBoundsClampTowardsTheStartValues)
{
    const Mat44 identity;
    const float far[3] = {20000.0f, 0.0f, 0.0f};
    float bounds[6];
    // Minimums start at 10000 and maximums at -10000. A point at 20000 raises the maximum but
    // cannot lift the minimum above its start, so 10000 remains.
    ProjectedBounds(nullptr, far, 1, identity, bounds);
    EXPECT_EQ(bounds[0], 10000.0f);
    EXPECT_EQ(bounds[1], 20000.0f);
    EXPECT_EQ(bounds[2], 0.0f);
    EXPECT_EQ(bounds[3], 0.0f);

    // No division by w: a projective matrix leaves its w unused.
    Mat44 m;
    m.m[3][0] = 5.0f;
    m.m[2][3] = -1.0f;
    const float points[6] = {1, 2, 3, -4, -5, -6};
    float out[6];
    ProjectedBounds(out, points, 2, m, bounds);
    // The first point has x = 1 + 5 = 6 and w = 1 - 3 = -2. A division by w would give -3 here.
    EXPECT_EQ(out[0], 6.0f);
    EXPECT_EQ(out[3], 1.0f);
    EXPECT_EQ(out[5], -6.0f);
    EXPECT_EQ(bounds[0], 1.0f);
    EXPECT_EQ(bounds[1], 6.0f);
    EXPECT_EQ(bounds[4], -6.0f);
    EXPECT_EQ(bounds[5], 3.0f);

    float untouched[6] = {7, 7, 7, 7, 7, 7};
    // With no points the start values are written out, leaving a minimum above the maximum.
    ProjectedBounds(nullptr, points, 0, identity, untouched);
    EXPECT_EQ(untouched[0], 10000.0f);
    EXPECT_EQ(untouched[1], -10000.0f);
}
