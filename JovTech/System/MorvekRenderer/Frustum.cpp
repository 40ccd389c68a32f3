#include "JovTech/System/MorvekRenderer/Frustum.h"

#include <cmath>

namespace Morvek {

using namespace VintraMath;

void ExtractFrustumPlanes(Mat44 const& m, Vec4* planes)
{
    // Points are projected as p·m, so clip x, y, z, w are p dotted with the
    // columns of m.
    V4 c0, c1, c2, c3;
    Mat44Transpose(c0, c1, c2, c3, m.RowV4(0), m.RowV4(1), m.RowV4(2), m.RowV4(3));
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
    Mat44Mul(m, *second, first);
    ExtractFrustumPlanes(m, planes);
}

} // namespace Morvek
