#pragma once
// Three-lane vector arithmetic on Vec4 values (the fourth lane comes out 0),
// and the quaternion and transform steps the procedural corrections share.

#include "JovTech/Core/LibJOV/math/TQPair.h"
#include "JovTech/Core/LibJOV/math/Vector.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cmath>

namespace Morvek::Animation::VecOps {

using VintraMath::Quat;
using VintraMath::TQPair;
using VintraMath::Vec4;

inline Vec4 Add(Vec4 const& a, Vec4 const& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec4 Sub(Vec4 const& a, Vec4 const& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec4 Scale(Vec4 const& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(Vec4 const& a, Vec4 const& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float LengthSq(Vec4 const& a) { return Dot(a, a); }
inline float Length(Vec4 const& a) { return std::sqrt(Dot(a, a)); }
inline Vec4 Cross(Vec4 const& a, Vec4 const& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// a without its component along the unit vector n.
inline Vec4 Reject(Vec4 const& a, Vec4 const& n) { return Sub(a, Scale(n, Dot(a, n))); }

inline Vec4 Rotate(Quat const& q, Vec4 const& v)
{
    Vec4 out;
    VintraMath::QuatMulVec3(out, q, v);
    out.w = 0.0f;
    return out;
}
inline Quat Mul(Quat const& a, Quat const& b) { return Quat(VintraMath::V4QuatMul(a.ToV4(), b.ToV4())); }
inline Quat Conjugate(Quat const& q) { return Quat(VintraMath::V4QuatConjugate(q.ToV4())); }
inline Quat Normalized(Quat const& q) { return Quat(VintraMath::V4Normalize4(q.ToV4())); }

inline TQPair Compose(TQPair const& a, TQPair const& b)
{
    TQPair out;
    VintraMath::ComposeRigidTransforms(out, a, b);
    return out;
}
inline TQPair Inverse(TQPair a)
{
    a.Invert();
    return a;
}
// a rotation about a point, applied after t.
inline TQPair RotateAbout(Quat const& q, Vec4 const& point, TQPair const& t)
{
    TQPair r;
    r.FromRotationAboutPoint(q, point);
    return Compose(r, t);
}
inline TQPair Damped(TQPair t, float s)
{
    t.Damp(s);
    return t;
}
inline TQPair Lerp(TQPair const& a, TQPair const& b, float s)
{
    TQPair out;
    VintraMath::LerpTQPairs(out, a, b, s);
    return out;
}
// The rotation about the unit axis by angle.
inline Quat AxisAngle(Vec4 const& axis, float angle)
{
    Quat q;
    VintraMath::AxisAngleToQuat(q, axis, angle);
    return q;
}

// Definition records to math values (a vector's fourth float is dropped).
inline TQPair FromDef(DefRAnimTQPair const& d)
{
    return TQPair(Vec4(d.mPos.x, d.mPos.y, d.mPos.z), Quat(d.mQuat.x, d.mQuat.y, d.mQuat.z, d.mQuat.w));
}
inline Vec4 FromDef(DefSchemaVector const& v) { return Vec4(v.x, v.y, v.z); }

} // namespace Morvek::Animation::VecOps
