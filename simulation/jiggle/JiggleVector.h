// The jiggle bones' four-lane helpers: processor estimates of the reciprocal
// and reciprocal square root, the refined reciprocal, the fast
// matrix-to-quaternion conversion and the angular velocity of a change of
// orientation. Matrices are row-major with points as row vectors; the
// rotation rows of a quaternion are those of VintraMath::QuatToMat44.
#pragma once

#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/V4.h"

namespace Morvek {

// The processor's estimates (relative error at most 1.5 × 2^−12), unrefined.
VintraMath::V4 ReciprocalEstimate(VintraMath::V4 const& x);
VintraMath::V4 ReciprocalSqrtEstimate(VintraMath::V4 const& x);
float ReciprocalSqrtEstimate(float x);

// 1/x per lane: the estimate with one Newton-Raphson step, r + r·(1 − x·r).
VintraMath::V4 RefinedReciprocal(VintraMath::V4 const& x);
// 1/√x from the estimate with one Newton-Raphson step, e + ½·(e − x·e³).
float RefinedReciprocalSqrt(float x);

// The quaternion of three rotation rows (rows of four floats, the spare
// lanes unread), from the unrefined reciprocal-square-root estimate and not
// renormalised: accurate to about 12 bits.
VintraMath::V4 Mat33toQuatFast(VintraMath::V4 const& row0, VintraMath::V4 const& row1, VintraMath::V4 const& row2);
VintraMath::Quat Mat33toQuatFast(float const* rows);  // twelve floats

// 2·(d ⊗ conj(q)) with d = invH × (q − qPrev) lane by lane: the angular
// velocity in x, y, z and the rate of change of q's squared length in w.
// The two quaternions are differenced as given, not brought into one
// hemisphere.
VintraMath::V4 QuatDeltaToAngularVelocity(VintraMath::V4 const& q, VintraMath::V4 const& qPrev,
                                          VintraMath::V4 const& invH);

} // namespace Morvek
