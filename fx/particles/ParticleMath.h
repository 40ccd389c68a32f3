#pragma once
// Row-vector transforms of particle positions and directions by the effects'
// matrices (rows 0 to 2 the axes, row 3 the translation).

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/V4.h"

namespace Morvek::fx {

// x·row0 + y·row1 + z·row2, all four lanes: a direction turned, no translation.
inline VintraMath::V4 ParticleTurn(const VintraMath::V4& v, const VintraMath::Mat44& m)
{
    VintraMath::V4 out = VintraMath::V4Mul(VintraMath::V4SplatX(v), m.RowV4(0));
    out = VintraMath::V4MulAdd(VintraMath::V4SplatY(v), m.RowV4(1), out);
    return VintraMath::V4MulAdd(VintraMath::V4SplatZ(v), m.RowV4(2), out);
}

// row3 + x·row0 + y·row1 + z·row2: where a point lands, from the rows
// (loops over many particles read the rows once).
inline VintraMath::V4 ParticleMapPoint(const VintraMath::V4& r0, const VintraMath::V4& r1, const VintraMath::V4& r2,
                                       const VintraMath::V4& r3, const VintraMath::V4& p)
{
    VintraMath::V4 q = VintraMath::V4MulAdd(VintraMath::V4SplatX(p), r0, r3);
    q = VintraMath::V4MulAdd(VintraMath::V4SplatY(p), r1, q);
    return VintraMath::V4MulAdd(VintraMath::V4SplatZ(p), r2, q);
}

inline VintraMath::V4 ParticleMapPoint(const VintraMath::Mat44& m, const VintraMath::V4& p)
{
    return ParticleMapPoint(m.RowV4(0), m.RowV4(1), m.RowV4(2), m.RowV4(3), p);
}

} // namespace Morvek::fx
