/*
 * Applies, inverts, builds and blends rotate-then-translate transforms, taking the conjugate as
 * the inverse rotation, which holds only while q has unit length.
 */
#include "JovTech/Core/LibJOV/math/TQPair.h"

namespace VintraMath {

// a·(1 − s)·σ + b·s, normalised, with σ = −1 when the caller asks for the
// other hemisphere of a.
void TQPair::MultiplyVec(float const* in, float* out) const {
    float r[3];
    QuatMulVec3(r, q, in);
    Vec3Add(out, r, t);
}

void TQPair::MultiplyVecByInverse(float const* p, float* out) const {
    float d[3];
    Vec3Sub(d, p, t);
    Quat const inv(V4QuatConjugate(q.ToV4()));
    QuatMulVec3(out, inv, d);
}

void TQPair::Invert() {
    q = Quat(V4QuatConjugate(q.ToV4()));
    // Solving p = q·x·q* + t for x gives a translation of −t turned by the inverse, so q must
    // already be conjugated here.
    float r[3];
    QuatMulVec3(r, q, t);
    t = Vec4(-r[0], -r[1], -r[2], 0.0f);
}

void TQPair::FromMatrix(Mat44 const& m) {
    Mat44toQuat(q, m);
    t = Vec4(m.RowV4(3));
}

void TQPair::FromMatrix(float const* m) {
    Mat33toQuat_UA(q, m);
    t = Vec4(V4LoadUA(m + 12));
}

void TQPair::FromRotationAboutPoint(Quat const& rotation, Vec4 const& point) {
    q = rotation;
    float r[3];
    QuatMulVec3(r, rotation, point);
    // Keeps point fixed: a quarter turn about z at (1, 0, 0) gives r = (0, 1, 0) and t = (1, −1,
    // 0).
    t = Vec4(point.x - r[0], point.y - r[1], point.z - r[2], 0.0f);
}

void TQPair::AddScaled(TQPair const& other, float k) {
    V4 const kk = V4Splat(k);
    t = Vec4(V4MulAdd(other.t.ToV4(), kk, t.ToV4()));
    // The lane-wise sum is not renormalised, so q generally leaves unit length.
    q = Quat(V4MulAdd(other.q.ToV4(), kk, q.ToV4()));
}

void TQPair::Damp(float s) {
    // q.w is the dot product with the identity, so a negative w flips q onto the shorter path.
    q = Quat(V4BlendQuats(q.ToV4(), gVectorConstants.quatIdentity, s, q.w < 0.0f));
    V4 const tv = t.ToV4();
    t = Vec4(V4MulAdd(V4Sub(gVectorConstants.identity3, tv), V4Splat(s), tv));
}

void MultiplyTQPairsInvert1st(TQPair& out, TQPair const& a, TQPair const& b) {
    Quat const inv(V4QuatConjugate(a.q.ToV4()));
    float d[3], r[3];
    Vec3Sub(d, b.t, a.t);
    QuatMulVec3(r, inv, d);
    out.q = Quat(V4QuatMul(inv.ToV4(), b.q.ToV4()));
    out.t = Vec4(r[0], r[1], r[2], 0.0f);
}

void InterpolateTQPairs(TQPair& out, TQPair const& a, TQPair const& b, float s) {
    // Starting from out.t carries its fourth lane through to the final store.
    Vec4 t = out.t;
    Vec3Lerp(t, a.t, b.t, s);
    QuatSlerp(out.q, a.q, b.q, s);
    out.t = t;
}


}  // namespace VintraMath
