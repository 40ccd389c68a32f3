/*
 * Checks the camera matrix builders, the Camera class and the frustum planes against values worked
 * out by hand. Points are row vectors, so a translation sits in row 3, a view comes before a
 * projection in a product, and a camera looks down its −z axis. The free builders are tested
 * first, by projecting known points; the Camera tests then follow which stored matrices,
 * parameters and planes a call refreshes and which it leaves stale. Several tests rely on a
 * default Mat44 being the identity.
 */
#include "JovTech/System/MorvekRenderer/Scene/Camera.h"
#include "JovTech/System/MorvekRenderer/Scene/CameraMath.h"
#include "JovTech/System/MorvekRenderer/Scene/Frustum.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Morvek;
using VintraMath::Mat44;

namespace {

// p·m for the point (x, y, z, 1), divided by w.
void Project(Mat44 const& m, float x, float y, float z, float* out)
{
    // The fourth component of 1 lets the translation in row 3 take part.
    alignas(16) float const p[4] = {x, y, z, 1.0f};
    alignas(16) float q[4];
    VintraMath::Mat44MulVec4(q, m, p);
    // There is no test for w = 0, so a caller must not pass a point on the camera plane of a
    // perspective matrix.
    for (int i = 0; i < 3; ++i)
        out[i] = q[i] / q[3];
}

// Takes a point on the view axis, since depth in these projections does not depend on x or y.
float Depth(Mat44 const& m, float z)
{
    float out[3];
    Project(m, 0.0f, 0.0f, z, out);
    return out[2];
}

// Compares exactly, without a tolerance: a reset has to store the identity, not compute something
// close to it.
void ExpectIdentity(Mat44 const& m, char const* what)
{
    Mat44 const identity;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.m[r][c], identity.m[r][c]) << what << " (" << r << ", " << c << ")";
}

} // namespace

TEST(CameraMath, ProjectionsMapNearAndFarToTheirDepths)
{
    // The builders take different parameters, so each row wraps its call in a function that needs
    // just the matrix.
    struct Case {
        char const* name;
        std::function<void(Mat44*)> build;
        float nearZ, farZ;            // view-space z of the two planes
        float nearDepth, farDepth;
    };
    // The frustum builder takes its angles in radians, the other perspective builders in degrees,
    // so 1.5707964 and 90 are the same field of view. Its last argument picks the depth range: 1
    // to 0 when true, −1 to 1 when false. An ASSERT inside a lambda leaves that lambda alone, so
    // after a refusal the depth checks still run, on an identity matrix.
    Case const cases[] = {
        {"perspective reversed", [](Mat44* m) { BuildPerspectiveReversed(m, 90.0f, 1.0f, 1.0f, 101.0f); }, -1, -101,
         1, 0},
        {"perspective direct", [](Mat44* m) { BuildPerspectiveFov(m, 90.0f, 1.0f, 1.0f, 101.0f); }, -1, -101, 0, 1},
        {"ortho direct", [](Mat44* m) { BuildOrthoProjection(m, -2, 2, -1, 1, 0, 10); }, 0, -10, 0, 1},
        {"ortho reversed", [](Mat44* m) { BuildOrthoProjectionReversed(m, -2, 2, -1, 1, 0, 10); }, 0, -10, 1, 0},
        {"frustum reversed",
         [](Mat44* m) { ASSERT_NE(BuildPerspectiveFrustum(m, 1, 101, 0, 1.5707964f, 1, true), nullptr); }, -1, -101,
         1, 0},
        {"frustum -1 to 1",
         [](Mat44* m) { ASSERT_NE(BuildPerspectiveFrustum(m, 1, 101, 0, 1.5707964f, 1, false), nullptr); }, -1, -101,
         -1, 1},
    };
    for (Case const& c : cases) {
        Mat44 m;
        c.build(&m);
        EXPECT_NEAR(Depth(m, c.nearZ), c.nearDepth, 1e-5f) << c.name;
        EXPECT_NEAR(Depth(m, c.farZ), c.farDepth, 1e-5f) << c.name;
    }
}

TEST(CameraMath, ProjectionElementsFollowTheirFormulas)
{
    Mat44 reversed;
    // With near 1 and far 101, [2][2] is 1/100 = 0.01 and [3][2] is 101/100 = 1.01. At z = −1 that
    // gives (−0.01 + 1.01) / 1 = 1, and at z = −101 it gives (−1.01 + 1.01) / 101 = 0.
    EXPECT_EQ(BuildPerspectiveReversed(&reversed, 90.0f, 1.0f, 1.0f, 101.0f), &reversed);
    EXPECT_NEAR(reversed.m[0][0], 1.0f, 1e-6f);
    EXPECT_NEAR(reversed.m[1][1], 1.0f, 1e-6f);
    EXPECT_NEAR(reversed.m[2][2], 0.01f, 1e-6f);
    EXPECT_NEAR(reversed.m[3][2], 1.01f, 1e-5f);
    // The −1 makes w equal to −z, positive in front of the camera; the 0 in [3][3] keeps any
    // constant out of w.
    EXPECT_EQ(reversed.m[2][3], -1.0f);
    EXPECT_EQ(reversed.m[3][3], 0.0f);

    Mat44 direct;
    BuildPerspectiveFov(&direct, 90.0f, 1.0f, 1.0f, 101.0f);
    // Here both terms are 101 / (1 − 101) = −1.01, so z = −1 gives 1.01 − 1.01 = 0 at the near
    // plane.
    EXPECT_NEAR(direct.m[2][2], -1.01f, 1e-6f);
    EXPECT_NEAR(direct.m[3][2], -1.01f, 1e-6f);

    // A horizontal field of view takes precedence and the height follows the aspect.
    Mat44 wide;
    // The angle of 0.1 must be ignored: used as the height it would make [1][1] about 20. Instead
    // the width gives 1 / tan(45°) = 1 and the aspect of 2 doubles that for the height.
    ASSERT_NE(BuildPerspectiveFrustum(&wide, 1, 100, 1.5707964f, 0.1f, 2.0f, true), nullptr);
    EXPECT_NEAR(wide.m[0][0], 1.0f, 1e-6f);
    EXPECT_NEAR(wide.m[1][1], 2.0f, 1e-6f);
    EXPECT_EQ(wide.m[2][0], 0.0f);
    EXPECT_EQ(wide.m[2][1], 0.0f);
}

TEST(CameraMath, FrustumThatWouldOverflowIsRefusedAndLeavesTheMatrixAlone)
{
    Mat44 m;
    // A value that is neither the identity's nor a projection's, so both a partial write and a
    // reset to identity would show.
    m.m[0][1] = 7.0f;
    EXPECT_EQ(BuildPerspectiveFrustum(&m, 5.0f, 5.0f, 0.0f, 1.0f, 1.0f, true), nullptr);   // near = far
    EXPECT_EQ(BuildPerspectiveFrustum(&m, 1.0f, 10.0f, 0.0f, 0.0f, 1.0f, true), nullptr);  // no height
    EXPECT_EQ(m.m[0][1], 7.0f);
    EXPECT_EQ(m.m[0][0], 1.0f);
}

// Eye and target are 3 apart along x, so the target has to land at (0, 0, −3) in view space.
TEST(CameraMath, LookAtPlacesTheTargetDownNegativeZ)
{
    float const eye[3] = {1, 2, 3}, target[3] = {4, 2, 3}, up[3] = {0, 1, 0};
    Mat44 view;
    EXPECT_EQ(BuildLookAt(&view, eye, target, up), &view);
    float p[3];
    Project(view, target[0], target[1], target[2], p);
    EXPECT_NEAR(p[0], 0.0f, 1e-6f);
    EXPECT_NEAR(p[1], 0.0f, 1e-6f);
    EXPECT_NEAR(p[2], -3.0f, 1e-6f);
    Project(view, eye[0], eye[1] + 1.0f, eye[2], p);   // up stays up
    EXPECT_NEAR(p[1], 1.0f, 1e-6f);
    EXPECT_EQ(view.m[3][3], 1.0f);
}

// When forward and up are parallel, or eye and target coincide, a cross product or a direction has
// zero length and cannot be normalised. The builder then has to choose axes itself instead of
// dividing by zero.
TEST(CameraMath, LookAtFallsBackOnDegenerateAxes)
{
    float const eye[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    Mat44 view;
    float const above[3] = {0, 5, 0};   // looking along the up vector
    BuildLookAt(&view, eye, above, up);
    // Column 0 of the view holds the side axis and column 2 the negated forward axis, which is why
    // each axis is read down the rows.
    EXPECT_EQ(view.m[0][0], 1.0f);      // side (1, 0, 0)
    EXPECT_EQ(view.m[1][0], 0.0f);
    EXPECT_EQ(view.m[2][0], 0.0f);
    EXPECT_EQ(view.m[1][2], -1.0f);     // forward (0, 1, 0)

    BuildLookAt(&view, eye, eye, up);   // no direction: forward +z
    EXPECT_EQ(view.m[2][2], -1.0f);
    EXPECT_EQ(view.m[0][0], -1.0f);     // side = +z × up = −x

    Mat44 rotation;
    // The length of 2 is deliberate in effect: the entries below come out as ±1, so the direction
    // is normalised on the way.
    float const forward[3] = {0, 0, -2};
    EXPECT_EQ(BuildLookRotation(&rotation, forward, up), &rotation);
    EXPECT_EQ(rotation.m[0][0], -1.0f);   // −side, side = −z × y = +x
    EXPECT_EQ(rotation.m[1][1], -1.0f);   // −up
    EXPECT_EQ(rotation.m[2][2], 1.0f);    // −forward
    EXPECT_EQ(rotation.m[3][0], 0.0f);
    EXPECT_EQ(rotation.m[3][3], 1.0f);
}

// The viewport mapping is x = (ndc + 1) / 2 · width + x0, with y flipped and depth taken from
// −1..1 to 0..1. In the last row the centre gives 640 + 10 = 650 and 360 − 20 = 340.
TEST(CameraMath, WorldToScreenMapsProjectedPointsOntoTheViewport)
{
    Mat44 const identity;
    struct Case {
        float in[3];
        int x0, y0;
        float out[3];
    };
    Case const cases[] = {
        {{0, 0, 0}, 0, 0, {640, 360, 0.5f}},
        {{1, 1, 1}, 0, 0, {1280, 0, 1}},
        {{-1, -1, 0}, 0, 0, {0, 720, 0.5f}},
        {{0, 0, 0}, 10, 20, {650, 340, 0.5f}},   // the y offset is subtracted after the flip
    };
    for (Case const& c : cases) {
        // The coordinates are passed in and out through the same variables, so they are copied
        // afresh from the table for each case.
        float x = c.in[0], y = c.in[1], z = c.in[2];
        ASSERT_TRUE(WorldToScreen(identity, identity, c.x0, c.y0, 1280, 720, &x, &y, &z));
        EXPECT_FLOAT_EQ(x, c.out[0]);
        EXPECT_FLOAT_EQ(y, c.out[1]);
        EXPECT_FLOAT_EQ(z, c.out[2]);
    }

    Mat44 projection;
    BuildPerspectiveReversed(&projection, 60.0f, 16.0f / 9.0f, 0.5f, 100.0f);
    // With z = 0 the perspective w is 0 and there is nothing to divide by. The call reports false
    // and must leave the inputs as they were.
    float x = 3, y = 4, z = 0;   // on the camera plane
    EXPECT_FALSE(WorldToScreen(identity, projection, 0, 0, 1280, 720, &x, &y, &z));
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(y, 4.0f);
    EXPECT_EQ(z, 0.0f);
}

TEST(CameraMath, ScreenToPlaneInvertsWorldToScreen)
{
    Camera camera;
    float const eye[3] = {2, 3, 12}, target[3] = {0, 0, 1}, up[3] = {0, 1, 0};
    camera.LookAt(eye, target, up);
    camera.SetPerspective(60.0f, 1280.0f / 720.0f, 0.5f, 100.0f, false);
    struct Case {
        float x, y;
        int x0, y0;
    };
    Case const cases[] = {{0, 0, 0, 0}, {1.5f, -0.75f, 0, 0}, {-2, 1, 40, 30}};
    for (Case const& c : cases) {
        // ScreenToPlane takes no depth and answers on the plane z = 1, so the round trip closes
        // only for points that start there.
        float x = c.x, y = c.y, z = 1.0f;
        ASSERT_TRUE(WorldToScreen(camera.view, camera.projection, c.x0, c.y0, 1280, 720, &x, &y, &z));
        ASSERT_TRUE(ScreenToPlane(camera.viewProjection, c.x0, c.y0, 1280, 720, &x, &y));
        EXPECT_NEAR(x, c.x, 1e-3f);
        EXPECT_NEAR(y, c.y, 1e-3f);
    }

    // Seen edge-on, the plane z = 1 projects to a line: no answer.
    Mat44 edgeOn;
    // With these entries zero, neither x nor y of a point reaches its clip x, y or w, so a screen
    // position cannot pick out one point of the plane.
    edgeOn.m[0][0] = edgeOn.m[1][1] = 0.0f;
    edgeOn.m[0][3] = edgeOn.m[1][3] = 0.0f;
    float x = 7, y = 8;
    EXPECT_FALSE(ScreenToPlane(edgeOn, 0, 0, 1280, 720, &x, &y));
    EXPECT_EQ(x, 7.0f);
    EXPECT_EQ(y, 8.0f);
}

TEST(Camera, InitGivesIdentityMatricesAndTheMarkerPlanes)
{
    Camera camera;
    // The camera is first moved off its defaults, mirrored flag included, so that the checks below
    // show Init resetting it rather than a fresh object's state.
    float const eye[3] = {1, 2, 3}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    camera.LookAt(eye, target, up);
    camera.SetPerspective(70.0f, 1.5f, 1.0f, 50.0f, true);
    camera.Init();
    ExpectIdentity(camera.view, "view");
    ExpectIdentity(camera.cameraToWorld, "camera to world");
    ExpectIdentity(camera.projection, "projection");
    ExpectIdentity(camera.inverseProjection, "inverse projection");
    ExpectIdentity(camera.viewProjection, "view-projection");
    ExpectIdentity(camera.inverseViewProjection, "inverse view-projection");
    // Under the inside test dot(plane, p) + w ≥ 0, this plane accepts any point whose y is at
    // least −9999, so it hardly culls.
    for (auto const& plane : camera.frustumPlanes) {
        EXPECT_EQ(plane.x, 0.0f);
        EXPECT_EQ(plane.y, 1.0f);
        EXPECT_EQ(plane.z, 0.0f);
        EXPECT_EQ(plane.w, 9999.0f);
    }
    EXPECT_FALSE(camera.mirrored);
    EXPECT_EQ(camera.GetNearPlane(), 1.0f);   // the perspective parameters stay
    EXPECT_EQ(camera.GetFieldOfView(), 70.0f);
    // Init also replaces the eye, which LookAt had set to x = 1, and the direction.
    EXPECT_FLOAT_EQ(camera.eye.x, 0.909f);
    EXPECT_FLOAT_EQ(camera.direction.x, 606.909f);
}

TEST(Camera, PerspectiveStoresItsParametersAndMirrorsOnlyTheFirstElement)
{
    Camera plain, mirrored;
    plain.SetPerspective(90.0f, 16.0f / 9.0f, 0.25f, 400.0f, false);
    mirrored.SetPerspective(90.0f, 16.0f / 9.0f, 0.25f, 400.0f, true);
    EXPECT_NEAR(plain.GetTanHalfFov(), 1.0f, 1e-6f);
    EXPECT_EQ(plain.GetAspect(), 16.0f / 9.0f);
    EXPECT_EQ(plain.GetNearPlane(), 0.25f);
    EXPECT_EQ(plain.GetFarPlane(), 400.0f);
    EXPECT_TRUE(mirrored.mirrored);
    EXPECT_GT(plain.projection.m[0][0], 0.0f);
    // Negating [0][0] flips the picture left to right; the loop from element 1 shows that nothing
    // else in the matrix differs.
    EXPECT_EQ(mirrored.projection.m[0][0], -plain.projection.m[0][0]);
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(static_cast<float const*>(mirrored.projection)[i], static_cast<float const*>(plain.projection)[i])
            << "element " << i;

    Mat44 expected;
    BuildPerspectiveMatrix(&expected, 90.0f, 16.0f / 9.0f, 0.25f, 400.0f, true);
    EXPECT_TRUE(VintraMath::Mat44IsEqual_UA(expected, mirrored.projection, 1e-7f));
    EXPECT_TRUE(VintraMath::Mat44IsEqual_UA(mirrored.viewProjection, mirrored.projection, 1e-7f));  // identity view
}

TEST(Camera, ProjectionScaleFollowsTheFrontObjectsOption)
{
    MorvekGfx gfx;
    // The camera reads the option through this global, so it is put back at the end. The checks in
    // between are EXPECTs, which do not return early and skip that step.
    MorvekGfx* const saved = gpMorvekGfx;
    gpMorvekGfx = &gfx;
    Mat44 m;
    BuildPerspectiveReversed(&m, 60.0f, 1.0f, 1.0f, 100.0f);

    Camera camera;
    camera.SetProjection(m, 1.0f, 100.0f);
    EXPECT_TRUE(VintraMath::Mat44IsEqual_UA(camera.projection, m, 1e-7f));

    gfx.optionA = true;
    camera.SetProjectionAndPlanes(m, 2.0f, 100.0f);
    // The factor is 16777215 divided by the far distance, here 167772.15. It multiplies all
    // sixteen elements, w's included, so a point's position after the divide by w stays the same.
    float const s = 16777215.0f / 100.0f;
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(static_cast<float const*>(camera.projection)[i], static_cast<float const*>(m)[i] * s);
    EXPECT_EQ(camera.GetNearPlane(), 2.0f);
    gpMorvekGfx = saved;
}

TEST(Camera, PartialUpdatesLeaveTheDerivedRecordsAlone)
{
    Camera camera;
    float const eye[3] = {5, 1, 2}, target[3] = {5, 1, -8}, up[3] = {0, 1, 0};
    camera.LookAt(eye, target, up);
    camera.SetPerspective(60.0f, 1.0f, 1.0f, 100.0f, false);
    // Brings all records in line with the view and projection first, so the copy is a consistent
    // baseline.
    camera.UpdateDerived();
    Camera const before = camera;

    Mat44 other;
    BuildPerspectiveFov(&other, 30.0f, 2.0f, 3.0f, 30.0f);
    // Replaces the projection and the view-projection. The inverses, the frustum planes and
    // cameraToWorld still describe the old state afterwards.
    camera.SetProjectionMatrix(other);
    EXPECT_TRUE(VintraMath::Mat44IsEqual_UA(camera.cameraToWorld, before.cameraToWorld, 1e-9f));
    EXPECT_TRUE(VintraMath::Mat44IsEqual_UA(camera.inverseProjection, before.inverseProjection, 1e-9f));
    EXPECT_TRUE(VintraMath::Mat44IsEqual_UA(camera.inverseViewProjection, before.inverseViewProjection, 1e-9f));
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(VintraMath::Vec4Cmp_UA(camera.frustumPlanes[i], before.frustumPlanes[i], 1e-9f)) << i;
    Mat44 product;
    VintraMath::Mat44Mul(product, camera.view, other);
    EXPECT_TRUE(VintraMath::Mat44IsEqual_UA(camera.viewProjection, product, 1e-6f));

    // BuildPerspective writes the projection and nothing derived from it.
    Camera built = before;
    built.BuildPerspective(90.0f, 2.0f, 1.0f, 10.0f, true);
    EXPECT_NEAR(built.GetTanHalfFov(), 1.0f, 1e-6f);
    // The matrix is mirrored, yet the flag keeps its old value, as does the stored far distance of
    // 100 below; the half-angle tangent does change.
    EXPECT_FALSE(built.mirrored);
    EXPECT_LT(built.projection.m[0][0], 0.0f);
    EXPECT_TRUE(VintraMath::Mat44IsEqual_UA(built.viewProjection, before.viewProjection, 1e-9f));
    EXPECT_EQ(built.GetFarPlane(), 100.0f);
}

TEST(Camera, LookAtDerivesTheEyeTheInversesAndThePlanes)
{
    Camera camera;
    // The projection is set before the view, so LookAt has to combine the new view with a
    // projection already stored.
    camera.SetPerspective(60.0f, 1.0f, 1.0f, 100.0f, false);
    float const eye[3] = {5, 1, 2}, target[3] = {5, 1, -8}, up[3] = {0, 1, 0};
    camera.LookAt(eye, target, up);
    EXPECT_NEAR(camera.cameraToWorld.m[3][0], 5.0f, 1e-5f);
    EXPECT_NEAR(camera.cameraToWorld.m[3][1], 1.0f, 1e-5f);
    EXPECT_NEAR(camera.cameraToWorld.m[3][2], 2.0f, 1e-5f);
    EXPECT_EQ(camera.eye.x, 5.0f);
    // The direction is target minus eye, −8 − 2 = −10, and is not normalised.
    EXPECT_EQ(camera.direction.z, -10.0f);

    Mat44 product;
    VintraMath::Mat44Mul(product, camera.viewProjection, camera.inverseViewProjection);
    EXPECT_TRUE(VintraMath::Mat44IsEqual_UA(product, Mat44(), 1e-4f));

    // A point ahead of the eye is inside every plane, one behind it is not.
    auto inside = [&camera](float const* p) {
        // Plane normals point into the frustum, so one negative distance is enough to put a point
        // outside.
        for (auto const& plane : camera.frustumPlanes)
            if (VintraMath::Vec3Dot(plane, p) + plane.w < 0.0f)
                return false;
        return true;
    };
    // From the eye at z = 2 these lie 22 ahead, 10 behind and 202 ahead, the last past the far
    // distance of 100.
    float const ahead[3] = {5, 1, -20}, behind[3] = {5, 1, 12}, beyond[3] = {5, 1, -200};
    EXPECT_TRUE(inside(ahead));
    EXPECT_FALSE(inside(behind));
    EXPECT_FALSE(inside(beyond));
}

TEST(Camera, CubeFacesLookAlongTheirAxes)
{
    // Faces 0 to 5 are +x, −x, +y, −y, +z and −z. The two y faces need an up vector along z,
    // because y is parallel to their forward. Numbers outside the range, 6 and −1 here, act like
    // face 5.
    struct Case {
        int face;
        float forward[3], up[3];
    };
    Case const cases[] = {
        {0, {1, 0, 0}, {0, 1, 0}},  {1, {-1, 0, 0}, {0, 1, 0}}, {2, {0, 1, 0}, {0, 0, -1}},
        {3, {0, -1, 0}, {0, 0, 1}}, {4, {0, 0, 1}, {0, 1, 0}},  {5, {0, 0, -1}, {0, 1, 0}},
        {6, {0, 0, -1}, {0, 1, 0}}, {-1, {0, 0, -1}, {0, 1, 0}},
    };
    float const eye[3] = {3, -2, 7};
    for (Case const& c : cases) {
        Camera camera;
        camera.LookAtCubeFace(c.face, eye);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(camera.direction[i], c.forward[i]) << "face " << c.face;
            // The camera looks down its −z axis and its y axis is the face's up.
            EXPECT_NEAR(-camera.cameraToWorld.m[2][i], c.forward[i], 1e-6f) << "face " << c.face;
            EXPECT_NEAR(camera.cameraToWorld.m[1][i], c.up[i], 1e-6f) << "face " << c.face;
            EXPECT_NEAR(camera.cameraToWorld.m[3][i], eye[i], 1e-5f) << "face " << c.face;
        }
    }
}

TEST(Frustum, PlanesOfAProjectionBoundTheClipVolume)
{
    Mat44 m;
    BuildOrthoProjection(&m, -2, 2, -1, 1, 0, 10);
    VintraMath::Vec4 planes[kFrustumPlaneCount];
    // Planes come out with unit normals. The left one starts as 0.5x + 1 ≥ 0, from the x scale of
    // 2/4, and becomes x + 2 ≥ 0.
    ExtractFrustumPlanes(m, planes);
    // left, right, bottom, top, near, far of the box x ∈ [−2, 2], y ∈ [−1, 1], z ∈ [−10, 0]
    float const expected[kFrustumPlaneCount][4] = {{1, 0, 0, 2}, {-1, 0, 0, 2}, {0, 1, 0, 1},
                                                    {0, -1, 0, 1}, {0, 0, -1, 0}, {0, 0, 1, 10}};
    for (int i = 0; i < kFrustumPlaneCount; ++i)
        EXPECT_TRUE(VintraMath::Vec4Cmp_UA(planes[i], expected[i], 1e-5f)) << "plane " << i;

    // With an object transform the planes come out in the object's space.
    Mat44 shift;
    // The object sits 1 further along x, so its own left limit is x + 1 ≥ −2, giving w = 3, and
    // its right limit x + 1 ≤ 2, giving w = 1.
    shift.m[3][0] = 1.0f;
    FrustumPlanesFromMatrices(m, &shift, planes);
    EXPECT_NEAR(planes[0].w, 3.0f, 1e-5f);
    EXPECT_NEAR(planes[1].w, 1.0f, 1e-5f);
}
