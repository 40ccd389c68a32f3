// Rotations derived from vectors: the shortest rotation between two
// directions, the twist of a rotation about an axis, and orthonormal frames
// built from a forward direction.
#pragma once

#include "JovTech/Core/LibJOV/math/Quat.h"

namespace VintraMath {

float AngleBetweenUnitVectors(float const* a, float const* b);  // 2·atan2(|a − b|, |a + b|)
void QuatFromUnitVectors(float* out, float const* a, float const* b);  // turns a onto b; π about Y when opposite
void QuatFromTwoVectors(Quat* out, float const* a, float const* b);   // any lengths; identity for a zero vector
void QuatTwistAboutAxis(float* out, float const* q, float const* axis);  // the part of q about the unit axis
void QuatFromAxisAndVectors(float* out, float const* q, float const* axis);  // the same as QuatTwistAboutAxis
float QuatAngle(float const* q);  // the angle of QuatToAxisAngle, in [−π, π)
// Rows: 0 side, 1 up, 2 the forward direction (expected of unit length), 3
// (0, 0, 0, 1); right-handed. A zero forward vector gives NaNs.
void Mat44FromForward(Mat44* out, Vec4 const* forward);
void Mat44FromDirection(Mat44* out, Vec4 const* direction);  // normalises the direction first

}  // namespace VintraMath
