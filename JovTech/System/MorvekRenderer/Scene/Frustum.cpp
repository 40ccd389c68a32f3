/*
 * Builds frustum planes from matrices, tests spheres, corner sets and boxes for visibility, and
 * computes corners and projected bounds. The sphere test needs the normalised planes of
 * ExtractFrustumPlanes, while the corner and box tests start from the matrices and work on clip
 * coordinates or unnormalised planes. A volume is rejected when one plane has the whole of it
 * outside, so one near a frustum edge can be kept although no part of it is visible.
 */
#include "JovTech/System/MorvekRenderer/Scene/Frustum.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

using namespace VintraMath;

namespace {

// CornersInFrustum's scratch points; their w stays 1.
alignas(16) float gCornerScratch[8][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1},
                                          {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};

V4 const kAllOnes = V4FromBits(~0u, ~0u, ~0u, ~0u);
// Lane mask with w alone set; FurthestCorner uses it to force the corner's w to 1.
V4 const kLaneW = V4FromBits(0, 0, 0, ~0u);

// A row-vector point dotted with a column gives one clip coordinate, so planes are sums and
// differences of columns. The x, y and z columns go to c0, c1 and c2, and the w column is
// returned.
V4 Columns(Mat44 const& m, V4& c0, V4& c1, V4& c2)
{
    V4 c3;
    Mat44Transpose(c0, c1, c2, c3, m.RowV4(0), m.RowV4(1), m.RowV4(2), m.RowV4(3));
    return c3;
}

float Dot4(V4 const& a, V4 const& b)
{
    alignas(16) float p[4];
    V4Store(p, V4Mul(a, b));
    return p[0] + p[1] + p[2] + p[3];
}

// The box corner furthest along the plane's normal: +extent on the axes
// where the plane's coefficient is positive, −extent elsewhere; w = 1.
V4 FurthestCorner(V4 const& plane, V4 const& centre, V4 const& extent)
{
    // With w at 1, Dot4 adds the plane's d. A zero coefficient takes -extent, which adds nothing
    // to the dot product. Plane (1, -2, 0, d), centre 0 and extent (3, 3, 3) give (3, -3, -3, 1).
    V4 const positive = V4CmpLT(V4Zero(), plane);
    return V4Select(kLaneW, V4Splat(1.0f), V4Add(centre, V4Select(positive, extent, V4Neg(extent))));
}

// The planes of BoxVisibleMask in its order: near, far, left, right, top, bottom.
void BoxPlanes(Mat44 const& first, Mat44 const& second, V4* planes)
{
    // The planes stay unnormalised because the callers test just the sign of the distance, which
    // scaling by a positive length cannot change.
    Mat44 m;
    Mat44Mul(m, first, second);
    V4 x, y, z;
    V4 const w = Columns(m, x, y, z);
    planes[0] = z;
    planes[1] = V4Sub(w, z);
    planes[2] = V4Add(w, x);
    planes[3] = V4Sub(w, x);
    planes[4] = V4Sub(w, y);
    planes[5] = V4Add(w, y);
}

} // namespace

void ExtractFrustumPlanes(Mat44 const& m, Vec4* planes)
{
    // Points are projected as p·m, so clip x, y, z, w are p dotted with the
    // columns of m.
    V4 c0, c1, c2;
    V4 const c3 = Columns(m, c0, c1, c2);
    // Near is the z column alone because clip z starts at 0 and not at -w.
    V4 const p[kFrustumPlaneCount] = {V4Add(c3, c0), V4Sub(c3, c0), V4Add(c3, c1),
                                      V4Sub(c3, c1), c2,            V4Sub(c3, c2)};
    for (int i = 0; i < kFrustumPlaneCount; ++i)
        planes[i] = Vec4(V4Div(p[i], V4Splat(std::sqrt(V4Dot3(p[i], p[i])))));
}

void FrustumPlanesFromMatrices(Mat44 const& first, Mat44 const* second, Vec4* planes)
{
    if (!second) {
        ExtractFrustumPlanes(first, planes);
        return;
    }
    Mat44 m;
    // The second matrix is applied before the first, the reverse of the parameter order.
    Mat44Mul(m, *second, first);
    ExtractFrustumPlanes(m, planes);
}

int SphereInFrustum(Sphere const& sphere, Vec4 const* planes)
{
    Vec4 const& c = sphere.center;
    for (int i = 0; i < kFrustumPlaneCount; ++i) {
        Vec4 const& p = planes[i];
        // The radius is in center.w, so the planes must be normalised. With radius 2, a centre 3
        // units outside gives -2 > -3 and is rejected; 2 units outside, it just touches and is
        // kept.
        if (-c.w > c.x * p.x + c.y * p.y + c.z * p.z + p.w)
            return 0;
    }
    return -1;
}

int CornersInFrustum(float const* corners, Mat44 const* first, Mat44 const& second)
{
    Mat44 m = second;
    if (first)
        Mat44Mul(m, *first, second);
    // The bits left in all are those shared by all eight corners. Codes 0x01 and 0x05 leave 0x01,
    // so the corners are rejected by the left plane; codes 0x01 and 0x02 leave 0, since those
    // corners lie on opposite sides.
    uint32_t all = 0x3F, any = 0;
    for (int i = 0; i < 8; ++i) {
        float* const p = gCornerScratch[i];
        p[0] = corners[3 * i];
        p[1] = corners[3 * i + 1];
        p[2] = corners[3 * i + 2];
        alignas(16) float c[4];
        Mat44MulVec4(c, m, p);
        // Strict comparisons: a NaN sets no bit.
        uint32_t code = 0;
        if (c[0] < -c[3]) code |= 0x01;
        if (c[0] > c[3]) code |= 0x02;
        if (c[1] < -c[3]) code |= 0x04;
        if (c[1] > c[3]) code |= 0x08;
        if (c[2] < 0.0f) code |= 0x10;
        if (c[2] > c[3]) code |= 0x20;
        all &= code;
        any |= code;
    }
    return any != 0 && all != 0 ? 0 : -1;
}

int IsBoundsInView(Vec4 const* box, Mat44 const* world, Mat44 const& viewProjection, uint32_t* mask)
{
    Vec4 const& centre = box[0];
    Vec4 const& extent = box[1];
    // Maps the cube with corners at ±1 onto the box, so the loop can send eight fixed sign
    // patterns through one matrix. Corner (1, -1, 1) lands on the centre plus (extent.x,
    // -extent.y, extent.z).
    Mat44 m(V4(extent.x, 0, 0, 0), V4(0, extent.y, 0, 0), V4(0, 0, extent.z, 0), V4(centre.x, centre.y, centre.z, 1));
    if (world)
        Mat44Mul(m, m, *world);
    Mat44Mul(m, m, viewProjection);
    // Each test clears one bit of its pair: the low one when the corner is inside, the high one
    // when it is not. A corner exactly on a plane, or a NaN, counts as outside. If all eight
    // corners have w <= x, 0x0008 is cleared, 0x0004 survives and the result is 0.
    uint32_t bits = 0x3F3F;
    for (int i = 0; i < 8; ++i) {
        alignas(16) float const corner[4] = {(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f, 1.0f};
        alignas(16) float c[4];
        Mat44MulVec4(c, m, corner);
        float const x = c[0], y = c[1], z = c[2], w = c[3];
        bits &= ~(w > -x ? 0x0001u : 0x0002u);
        bits &= ~(w > x ? 0x0004u : 0x0008u);
        bits &= ~(w > -y ? 0x0010u : 0x0020u);
        bits &= ~(w > y ? 0x0100u : 0x0200u);
        bits &= ~(w > z ? 0x0400u : 0x0800u);
        bits &= ~(z > 0.0f ? 0x1000u : 0x2000u);
    }
    if (mask)
        *mask = bits;
    if (bits == kBoundsAllInsideBits)
        return -1;
    return (bits & kBoundsAllOutsideBits) != 0 ? 0 : -1;
}

V4 BoxVisibleMask(Vec4 const* box, Mat44 const& first, Mat44 const& second)
{
    V4 planes[kFrustumPlaneCount];
    BoxPlanes(first, second, planes);
    V4 const centre = box[0].ToV4(), extent = box[1].ToV4();
    bool outside = false;
    // When even the corner furthest along the inward normal has a negative distance, the whole box
    // is outside that plane.
    for (V4 const& plane : planes)
        outside |= Dot4(plane, FurthestCorner(plane, centre, extent)) < 0.0f;
    return outside ? V4Zero() : kAllOnes;
}

V4 BoxVisibilityMasks(Vec4 const* box, Mat44 const& first, Mat44 const& second, V4* crossing)
{
    V4 planes[kFrustumPlaneCount];
    BoxPlanes(first, second, planes);
    V4 const centre = box[0].ToV4(), extent = box[1].ToV4();
    bool outside = false, crosses = false;
    for (V4 const& plane : planes) {
        outside |= Dot4(plane, FurthestCorner(plane, centre, extent)) < 0.0f;
        // Reversing the plane picks the corner that reaches furthest outwards. For plane x >= 0
        // and centre x 5, extent 2 gives corner 3 and distance -3, no crossing; extent 6 gives
        // corner -1 and distance 1, a crossing. A box wholly outside a plane also counts as
        // crossing.
        V4 const inverse = V4Neg(plane);
        crosses |= !(Dot4(inverse, FurthestCorner(inverse, centre, extent)) < 0.0f);
    }
    if (crossing)
        *crossing = crosses ? kAllOnes : V4Zero();
    return outside ? V4Zero() : kAllOnes;
}

void FrustumCorners(float* corners, float aspect, float tanHalfFov, float nearZ, float farZ, float scale)
{
    // Near and far are positive distances, negated into z below. The scale widens the sides
    // without moving either plane: aspect 2, tangent 0.5, distance 10 and scale 1 give y 5 and x
    // 10.
    float const yn = tanHalfFov * nearZ * scale, xn = aspect * yn;
    float const yf = tanHalfFov * farZ * scale, xf = aspect * yf;
    float const values[8][3] = {{xn, yn, -nearZ}, {-xn, yn, -nearZ}, {xn, -yn, -nearZ}, {-xn, -yn, -nearZ},
                                {xf, yf, -farZ},  {-xf, yf, -farZ},  {xf, -yf, -farZ},  {-xf, -yf, -farZ}};
    std::copy(&values[0][0], &values[0][0] + 24, corners);
}

void BoxCorners(float* corners, float x0, float x1, float y0, float y1, float z0, float z1)
{
    float const values[8][3] = {{x1, y1, z0}, {x0, y1, z0}, {x1, y0, z0}, {x0, y0, z0},
                                {x1, y1, z1}, {x0, y1, z1}, {x1, y0, z1}, {x0, y0, z1}};
    std::copy(&values[0][0], &values[0][0] + 24, corners);
}

void ProjectedBounds(float* pointsOut, float const* points, int count, Mat44 const& m, float* bounds)
{
    // With no points the bounds come out inverted, each minimum above its maximum.
    float b[6] = {10000.0f, -10000.0f, 10000.0f, -10000.0f, 10000.0f, -10000.0f};
    for (int i = 0; i < count; ++i) {
        float const p[4] = {points[3 * i], points[3 * i + 1], points[3 * i + 2], 1.0f};
        float t[4];
        Mat44MulVec4_UA(t, m, p);
        for (int a = 0; a < 3; ++a) {
            b[2 * a] = std::min(b[2 * a], t[a]);
            b[2 * a + 1] = std::max(b[2 * a + 1], t[a]);
        }
        // The point was copied into p first, so pointsOut may be the same array as points.
        if (pointsOut)
            std::copy(t, t + 3, pointsOut + 3 * i);
    }
    if (bounds)
        std::copy(b, b + 6, bounds);
}

} // namespace Morvek
