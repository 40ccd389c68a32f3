#include "JovTech/Core/LibJOV/math/Frustum.h"

namespace VintraMath {

void Frustum::SetFromMatrix(Mat44 const& m) {
    // Row vectors are projected as v·m, so clip x, y, z, w are v dotted with
    // the columns of m.
    V4 c0, c1, c2, c3;
    Mat44Transpose(c0, c1, c2, c3, m.RowV4(0), m.RowV4(1), m.RowV4(2), m.RowV4(3));
    V4 const p[kPlaneCount] = {V4Add(c3, c2), V4Add(c3, c0), V4Sub(c3, c0),
                               V4Add(c3, c1), V4Sub(c3, c1), V4Sub(c3, c2)};
    for (int i = 0; i < kPlaneCount; ++i) {
        float const len = std::sqrt(V4Dot3(p[i], p[i]));
        V4Store(planes[i], V4Div(p[i], V4Splat(len)));
    }
}

Plane Frustum::GetPlane(unsigned i) const { return i < kPlaneCount ? planes[i] : Plane(1.0f, 0.0f, 0.0f, 0.0f); }

}  // namespace VintraMath
