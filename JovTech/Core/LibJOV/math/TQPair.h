// VintraMath::TQPair: a rigid transform carried as a translation and a unit
// quaternion, p ↦ q·p·q* + t (rotate first, then translate). Cheaper to blend
// and compose than a matrix; the animation system keeps one per bone.
#pragma once

#include "JovTech/Core/LibJOV/math/Quat.h"

namespace VintraMath {

struct alignas(16) TQPair {
    Vec4 t;  // translation; the fourth lane is spare (normally 0)
    Quat q;  // rotation

    TQPair() = default;
    TQPair(Vec4 const& translation, Quat const& rotation) : t(translation), q(rotation) {}

    void MultiplyVec(float const* in, float* out) const;           // out.xyz = q·in·q* + t; out.w left alone
    void MultiplyVecByInverse(float const* p, float* out) const;   // out.xyz = q*·(p − t)·q
    void Invert();                                                 // the transform that undoes this one
    void FromMatrix(Mat44 const& m);    // normalised quaternion of the 3×3 part; t = row 3
    void FromMatrix(float const* m);    // the same, quaternion not normalised
    void FromRotationAboutPoint(Quat const& rotation, Vec4 const& point);
    void AddScaled(TQPair const& other, float k);  // t += k·other.t, q += k·other.q, all lanes
    void Damp(float s);                            // moves towards the identity by the fraction s
};

// out applies b first, then a. out may alias a or b. Inline: pose passes
// compose whole skeletons, one joint on top of the next.
inline void ComposeRigidTransforms(TQPair& out, TQPair const& a, TQPair const& b) {
    float r[3];
    QuatMulVec3(r, a.q, b.t);
    Vec4 const t(a.t.x + r[0], a.t.y + r[1], a.t.z + r[2], a.t.w);
    out.q = Quat(V4QuatMul(a.q.ToV4(), b.q.ToV4()));
    out.t = t;
}
// b relative to a: applying out within a's frame gives b.
void MultiplyTQPairsInvert1st(TQPair& out, TQPair const& a, TQPair const& b);
// Slerp of the rotations, linear translation; out.t's fourth lane left alone.
void InterpolateTQPairs(TQPair& out, TQPair const& a, TQPair const& b, float s);
// Normalised linear blend of a, negated when flipA, towards b by s.
inline V4 V4BlendQuats(V4 const& a, V4 const& b, float s, bool flipA) {
    float const wa = flipA ? -(1.0f - s) : 1.0f - s;
    return V4Normalize4(V4MulAdd(b, V4Splat(s), V4Mul(a, V4Splat(wa))));
}
// Normalised linear blend of the rotations on the shorter path. Inline, as
// every clip sample ends in it.
inline void LerpTQPairs(TQPair& out, TQPair const& a, TQPair const& b, float s) {
    V4 const at = a.t.ToV4();
    out.t = Vec4(V4MulAdd(V4Sub(b.t.ToV4(), at), V4Splat(s), at));
    out.q = Quat(V4BlendQuats(a.q.ToV4(), b.q.ToV4(), s, V4Dot4(a.q.ToV4(), b.q.ToV4()) < 0.0f));
}

}  // namespace VintraMath
