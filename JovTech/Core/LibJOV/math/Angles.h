// Angles: wrapping and interpolation, headings and pitches in degrees, and
// conversions between Euler angles, quaternions and matrices.
//
// Heading 0 looks along +Z and heading +90 along −X; pitch is the elevation
// above the XZ plane, positive towards +Y.
#pragma once

#include <cstdint>

#include "JovTech/Core/LibJOV/math/Quat.h"

namespace VintraMath {

// Euler-angle convention in four hexadecimal digits:
//   bits 12–13 first axis (0 X, 1 Y, 2 Z; bit 13 alone means Z),
//   bit 8 parity (set: even, X→Y→Z→X), bit 4 first axis repeated as the last,
//   bit 0 frame flag (accepted and ignored: angles are about the fixed axes).
// 0x101 is a rotation by x about X, then y about Y, then z about Z.
using Euler_Order = uint32_t;
inline constexpr Euler_Order kEulerXYZ = 0x101;

float Vec3Angle(float const* a, float const* b);  // angle between vectors of any length
float SignedAngle2D(float x1, float y1, float x2, float y2);  // turns the second vector onto the first; 0 below 1e-5
float Vec3SignedAngleXZ(float const* a, float const* b);
float WrapAnglePi(float x);                       // into [−π, π)
float UnwrapAngleNear(float x, float reference);  // x plus whole turns, within π of the reference
float LerpAngle(float a, float b, float t);       // the short way across ±π
float HeadingFromXZ(float x, float z);            // atan2(−z, x) in [−π, π)
float FloatMod(float a, float b);                 // a − trunc(a/b)·b

void EulerToQuat_UA(float* out, float const* angles, Euler_Order order);
void EulerDegToQuat(float* out, float const* degrees);  // order 0x101
void QuatToEuler_UA(float* out, float const* q);        // order 0x101; out's fourth float left alone
void QuatToEulerDeg(float* out, float const* q);
void QuatToEulerOrder_UA(float* out, float const* q, Euler_Order order);  // any order; EulerToQuat_UA's inverse
void EulerToMat(float* out, float x, float y, float z);  // order 0x101, zero translation
void EulerDegToMat(float* out, float x, float y, float z);

float Vec3PitchDeg(float const* v);    // 0 for a (near) zero vector
float Vec3HeadingDeg(float const* v);  // NaN for a vertical direction
void DirFromAnglesDeg(float* out, float heading, float pitch);  // out's fourth float left alone

// Four-lane sine and cosine by Taylor series after reducing into [−π, π).
void V4SinCos(V4& sine, V4& cosine, V4 const& angles);

}  // namespace VintraMath
