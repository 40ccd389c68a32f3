#include "animation/core/IKSolver.h"

#include "animation/core/Pose.h"
#include "animation/core/Skeleton.h"
#include "animation/core/VecOps.h"

#include "JovTech/Core/LibJOV/math/DerivedRotations.h"
#include "JovTech/Core/LibJOV/math/VectorConstants.h"

#include <algorithm>
#include <cmath>

namespace Morvek::Animation {

using namespace VecOps;
using VintraMath::kPi;

namespace {

constexpr float kTinyLengthSq = 1.1920929e-7f;
constexpr float kReachTolerance = 0.001f;
constexpr float kStretchTolerance = 1e-6f;  // of the limb's length

struct Circle {
    Vec4 centre;
    Vec4 normal;
    float radius;
};

// Where two spheres meet; false for coincident centres or spheres that miss
// (or hold) each other.
bool IntersectSpheres(Vec4 const& c1, float r1, Vec4 const& c2, float r2, Circle& out)
{
    Vec4 const d = Sub(c2, c1);
    float const d2 = LengthSq(d);
    if (d2 < kTinyLengthSq)
        return false;
    float const k = d2 + r1 * r1 - r2 * r2;
    float const radiusSq = r1 * r1 - k * k / (4.0f * d2);
    if (radiusSq < 0.0f)
        return false;
    out.centre = Add(c1, Scale(d, k / (2.0f * d2)));
    out.normal = Scale(d, 1.0f / std::sqrt(d2));
    out.radius = std::sqrt(radiusSq);
    return true;
}

// Any unit vector perpendicular to the unit vector n.
Vec4 Perpendicular(Vec4 const& n)
{
    Vec4 const other = std::fabs(n.x) < 0.9f ? Vec4(1.0f, 0.0f, 0.0f) : Vec4(0.0f, 1.0f, 0.0f);
    Vec4 const p = Cross(n, other);
    return Scale(p, 1.0f / Length(p));
}

Vec4 NearestCirclePointToOrigin(Circle const& c)
{
    Vec4 m = Reject(c.centre, c.normal);
    float const len = Length(m);
    // A circle around the axis through the origin: every point is as near.
    Vec4 const dir = len * len < kTinyLengthSq ? Perpendicular(c.normal) : Scale(m, 1.0f / len);
    return Sub(c.centre, Scale(dir, c.radius));
}

bool IntersectThreeSpheres(Vec4 const* c, float const* r, Vec4& out)
{
    Circle circle;
    if (!IntersectSpheres(c[0], r[0], c[1], r[1], circle))
        return false;
    Vec4 const k = Scale(circle.normal, Dot(Sub(circle.centre, c[2]), circle.normal));
    float const h2 = r[2] * r[2] - LengthSq(k);
    if (h2 < 0.0f)
        return false;
    Vec4 const c3 = Add(c[2], k);
    Vec4 const de = Sub(c3, circle.centre);
    float const D2 = LengthSq(de);
    if (D2 < kTinyLengthSq)
        return false;
    float const rho2 = circle.radius * circle.radius;
    float const s = D2 + rho2 - h2;
    float const y2 = rho2 - s * s / (4.0f * D2);
    if (y2 < 0.0f)
        return false;
    Vec4 w = Cross(de, circle.normal);
    float const wl = Length(w);
    if (wl * wl < kTinyLengthSq)
        return false;
    w = Scale(w, std::sqrt(y2) / wl);
    Vec4 const base = Add(circle.centre, Scale(de, s / (2.0f * D2)));
    Vec4 const a = Add(base, w);
    Vec4 const b = Sub(base, w);
    out = LengthSq(a) <= LengthSq(b) ? a : b;
    return true;
}

bool AllInReach(Vec4 const& p, Vec4 const* v, float const* reaches, int count)
{
    for (int i = 0; i < count; ++i)
        if (LengthSq(Sub(p, v[i])) - reaches[i] * reaches[i] > kReachTolerance)
            return false;
    return true;
}

} // namespace

IKSolver::IKSolver() = default;

float IKSolver::HingeStep(float current, float desired) const
{
    // Bending away from straight is never damped: a limb animated nearly
    // straight whose goal comes nearer bends all the way to it, rather than
    // falling short and leaving the difference to the stretch.
    if (desired <= current)
        return desired - current;
    float excess = 0.0f;
    if (current > kPi) {
        excess = kPi - current;
        current = kPi;
    }
    float const c = mHingeDampingThreshold;
    float const d = kPi - c;
    if (d < 0.01f)
        return desired - current + excess;
    // Above the threshold an angle c + d·u is damped to c + d·F(u): F has
    // slope 1 at u = 0 and 0 at full extension (u = 1).
    auto F = [](float u) { return u - u * u * u + 0.5f * u * u * u * u; };
    float const lo = std::min(current, desired);
    float const hi = std::max(current, desired);
    float const uLo = (lo - c) / d;
    float const uHi = (hi - c) / d;
    float s;
    if (uHi < 0.0f)
        s = uHi - uLo;
    else if (uLo < 0.0f)
        s = F(uHi) - uLo;
    else
        s = F(uHi) - F(uLo);
    float step = d * s;
    if (current > desired)
        step = -step;
    return step + excess;
}

void IKSolver::SolveLimb(TQPair const joints[3], TQPair const& goal, Vec4 const* hingeAxis, TQPair out[3])
{
    mHingeAxis = hingeAxis ? *hingeAxis : mDefaultHingeAxis;
    Vec4 axis(mHingeAxis.x, mHingeAxis.y, mHingeAxis.z);
    if (LengthSq(axis) < kTinyLengthSq)
        axis = Vec4(mDefaultHingeAxis.x, mDefaultHingeAxis.y, mDefaultHingeAxis.z);
    axis = Scale(axis, 1.0f / Length(axis));

    TQPair const rootInverse = Inverse(joints[0]);
    TQPair* J = mJoints;
    J[0] = TQPair();
    J[1] = Compose(rootInverse, joints[1]);
    J[2] = Compose(rootInverse, joints[2]);
    TQPair const G = Compose(rootInverse, goal);

    // Bend the hinge so that the end joint lies at the goal's distance.
    Vec4 a = Rotate(J[1].q, axis);
    Vec4 const A = Sub(J[0].t, J[1].t);
    Vec4 const B = Sub(J[2].t, J[1].t);
    Vec4 const Ap = Reject(A, a);
    Vec4 const Bp = Reject(B, a);
    float const perpProduct = Length(Ap) * Length(Bp);
    // Parts along the hinge axis cannot be bent by it: the hinge stays.
    if (perpProduct * perpProduct > kTinyLengthSq * kTinyLengthSq) {
        float const along = std::max(0.0f, (LengthSq(A) - LengthSq(Ap)) * (LengthSq(B) - LengthSq(Bp)));
        float const R2 = LengthSq(A) + LengthSq(B) + 2.0f * std::sqrt(along);
        auto angle = [&](float D) {
            float const x = std::clamp((R2 - D * D) / (2.0f * perpProduct), -1.0f, 1.0f);
            return 0.5f * kPi - std::asin(x);
        };
        float current = angle(Length(Sub(J[2].t, J[0].t)));
        if (Dot(Cross(Ap, Bp), a) < 0.0f) {
            // Bent against the axis. Within the damping range of straight it
            // is an over-extended hinge that the step brings back; bent
            // further, the limb's axis points the other way round, and the
            // hinge bends about the reversed axis rather than through
            // straight (where the damping would hold it short of the goal).
            if (current < mHingeDampingThreshold)
                a = Scale(a, -1.0f);
            else
                current = 2.0f * kPi - current;
        }
        float const desired = angle(Length(Sub(G.t, J[0].t)));
        float const step = HingeStep(current, desired);
        if (step != 0.0f) {
            Quat const bend = AxisAngle(a, step);
            J[2] = RotateAbout(bend, J[1].t, J[2]);
            J[1] = RotateAbout(bend, J[1].t, J[1]);
        }
    }

    // Swing the limb onto the goal's direction.
    Quat swing;
    VintraMath::QuatFromTwoVectors(&swing, Sub(J[2].t, J[0].t), Sub(G.t, J[0].t));
    Vec4 const origin = J[0].t;
    for (int k = 0; k < 3; ++k)
        J[k] = RotateAbout(swing, origin, J[k]);

    // Let the limb root take a share of the goal's twist about the limb.
    Quat twist = Mul(G.q, Conjugate(J[2].q));
    Vec4 const limb = Sub(J[2].t, J[0].t);
    if (LengthSq(limb) >= kTinyLengthSq) {
        Vec4 const limbAxis = Scale(limb, 1.0f / Length(limb));
        Quat full;
        VintraMath::QuatFromAxisAndVectors(full, twist, limbAxis);
        twist = full;
    }
    Quat share;
    VintraMath::QuatLerpIdentity(share, twist, 1.0f - mLimbRootTwistFactor);
    share = Normalized(share);
    for (int k = 0; k < 3; ++k)
        J[k] = RotateAbout(share, origin, J[k]);

    J[2].q = G.q;

    // Stretch toward the goal, by at most the largest length change.
    float const endDistance = Length(Sub(J[2].t, J[0].t));
    float const goalDistance = Length(Sub(G.t, J[0].t));
    float const total = Length(Sub(J[1].t, J[0].t)) + Length(Sub(J[2].t, J[1].t));
    // An end the hinge brought to the goal's distance keeps the bones as
    // they are: a goal at the root (folded limb, end a rounding error from
    // it) would otherwise read as a ratio far from 1.
    if (endDistance > 0.0f && total > 0.0f && std::fabs(goalDistance - endDistance) > kStretchTolerance * total) {
        float const limit = mMaxLimbStretch / total;
        float const s = std::clamp(goalDistance / endDistance - 1.0f, -limit, limit);
        Vec4 const move = Scale(Sub(J[1].t, J[0].t), s);
        J[1].t = Add(J[1].t, move);
        J[2].t = Add(J[2].t, move);
        J[2].t = Add(J[2].t, Scale(Sub(J[2].t, J[1].t), s));
    }

    for (int k = 0; k < 3; ++k)
        out[k] = Compose(joints[0], J[k]);
}

Vec4 IKSolver::ClampRootMovement(Vec4 const& v) const
{
    float const len = Length(v);
    if (len > mMaxRootMovement && len > 0.0f)
        return Scale(v, mMaxRootMovement / len);
    return Vec4(v.x, v.y, v.z);
}

int IKSolver::ComputeRootOffset(TQPair const* goals, TQPair const* limbRoots, float const* reaches, int count,
                                Vec4& out) const
{
    if (count > kMaxLimbs || count < 0)
        return kRootUnreachable;
    Vec4 v[kMaxLimbs];
    for (int i = 0; i < count; ++i)
        v[i] = Sub(goals[i].t, limbRoots[i].t);

    Vec4 const zero;
    if (AllInReach(zero, v, reaches, count)) {
        out = zero;
        return kRootInReach;
    }

    bool found = false;
    Vec4 best;
    float bestKey = 0.0f;
    // Keeps p when it brings every goal into reach and beats the best so far.
    auto consider = [&](Vec4 const& p, float key) {
        if (AllInReach(p, v, reaches, count) && (!found || key < bestKey)) {
            found = true;
            best = p;
            bestKey = key;
        }
    };
    for (int i = 0; i < count; ++i) {
        float const len = Length(v[i]);
        if (len * len >= kTinyLengthSq)
            consider(Scale(v[i], (len - reaches[i]) / len), (len - reaches[i]) * (len - reaches[i]));
    }
    if (found) {
        out = ClampRootMovement(best);
        return kRootOneSphere;
    }

    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j) {
            Circle circle;
            if (!IntersectSpheres(v[i], reaches[i], v[j], reaches[j], circle))
                continue;
            Vec4 const p = NearestCirclePointToOrigin(circle);
            consider(p, LengthSq(p));
        }
    if (found) {
        out = ClampRootMovement(best);
        return kRootTwoSpheres;
    }

    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            for (int k = j + 1; k < count; ++k) {
                Vec4 const c[3] = {v[i], v[j], v[k]};
                float const r[3] = {reaches[i], reaches[j], reaches[k]};
                Vec4 p;
                if (IntersectThreeSpheres(c, r, p))
                    consider(p, LengthSq(p));
            }
    if (found) {
        out = ClampRootMovement(best);
        return kRootThreeSpheres;
    }
    out = zero;
    return kRootUnreachable;
}

int IKSolver::AdjustBodyRoot(Pose const& pose, int const* endBones, TQPair const* goals, int count,
                             Vec4& out) const
{
    if (count > kMaxLimbs || count < 0)
        return kRootUnreachable;
    Skeleton const* skeleton = pose.GetSkeleton();
    if (!skeleton)
        return kRootUnreachable;
    int const* parents = skeleton->GetParents();
    TQPair const* bind = skeleton->GetBindPose();
    auto isBone = [&](int b) { return b >= 0 && b < pose.GetBoneCount(); };
    TQPair roots[kMaxLimbs];
    float reaches[kMaxLimbs];
    for (int i = 0; i < count; ++i) {
        int const end = endBones[i];
        int const hinge = isBone(end) ? parents[end] : -1;
        int const root = isBone(hinge) ? parents[hinge] : -1;
        if (!isBone(root))
            return kRootUnreachable;
        pose.GetBoneModelSpace(root, roots[i]);
        reaches[i] = Length(bind[hinge].t) + Length(bind[end].t);
    }
    return ComputeRootOffset(goals, roots, reaches, count, out);
}

} // namespace Morvek::Animation
