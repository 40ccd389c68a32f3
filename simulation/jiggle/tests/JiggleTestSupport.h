#pragma once
// Small helpers the jiggle tests share.

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Quat.h"

namespace JiggleTest {

// The rigid matrix that turns by q, then moves by t.
inline VintraMath::Mat44 Rigid(const VintraMath::Quat& q, const VintraMath::Vec4& t)
{
    VintraMath::Mat44 m;
    VintraMath::QuatToMat44(m, q);
    m.m[3][0] = t.x;
    m.m[3][1] = t.y;
    m.m[3][2] = t.z;
    m.m[3][3] = 1.0f;
    return m;
}

} // namespace JiggleTest
