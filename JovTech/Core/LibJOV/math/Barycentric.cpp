/*
 * Expresses P − A in the edges B − A, C − A and D − A by inverting the matrix that has them as
 * rows, then gives A whatever is left of 1.
 */
#include "JovTech/Core/LibJOV/math/Barycentric.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"

namespace VintraMath {

void TetraBarycentric(V4* weights, V4 const& point, V4 const& a, V4 const& b, V4 const& c, V4 const& d) {
    V4 const xyz = gVectorConstants.maskXYZ;
    // Masking keeps the points' fourth lanes out of the matrix.
    Mat44 const edges(V4And(V4Sub(b, a), xyz), V4And(V4Sub(c, a), xyz), V4And(V4Sub(d, a), xyz),
                      gVectorConstants.identity3);
    Mat44 inverse;  // stays the identity when the tetrahedron is flat
    Mat44Invert(inverse, edges);
    alignas(16) float w[4];
    V4Store(w, V4MulRows3(V4Sub(point, a), inverse.RowV4(0), inverse.RowV4(1), inverse.RowV4(2)));
    *weights = V4(1.0f - w[0] - w[1] - w[2], w[0], w[1], w[2]);
}

}  // namespace VintraMath
