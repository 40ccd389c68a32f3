// The jiggle bones' frame update: targets from the animated pose, the
// restriction ellipsoids' world frames, the spring targets, the force model
// and its Runge-Kutta step, the restrictions and limits, the reset, the
// write-back into the pose, and the prime after an animation jump.
//
// Matrices are row-major with points as row vectors (p·M); "first then
// second" products are affine: the first matrix's fourth lanes take no part.

#include "simulation/jiggle/JiggleVector.h"
#include "simulation/jiggle/MeshJiggleManager.h"
#include "simulation/jiggle/MeshJiggleSched.h"
#include "simulation/jiggle/MeshJiggleSim.h"

#include "animation/core/Controller.h"
#include "animation/core/Skeleton.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"

#include <cmath>
#include <cstdio>

namespace Morvek {

using VintraMath::Mat44;
using VintraMath::Quat;
using VintraMath::Vec4;

namespace {

// Compared with squared lengths, so a vector shorter than about 0.000345 counts as having no
// direction.
constexpr float kJgEpsilon = 1.1920929e-07f;
constexpr float kJgGravity = -9.81f;

// These helpers work on all four lanes because quaternions pass through them as well. Two points
// with w 1 therefore subtract to a direction with w 0.
Vec4 JgAdd(const Vec4& a, const Vec4& b) { return Vec4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
Vec4 JgSub(const Vec4& a, const Vec4& b) { return Vec4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
Vec4 JgScale(const Vec4& a, float s) { return Vec4(a.x * s, a.y * s, a.z * s, a.w * s); }
float JgDot3(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float JgDot4(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
Vec4 JgCross(const Vec4& a, const Vec4& b)
{
    // The fourth lane is 0, so a cross product can be added to a velocity, momentum or position
    // without disturbing its w.
    return Vec4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}
Vec4 JgFromQuat(const Quat& q) { return Vec4(q.x, q.y, q.z, q.w); }
Quat JgToQuat(const Vec4& v) { return Quat(v.x, v.y, v.z, v.w); }
Vec4 JgRow(const Mat44& m, int r) { return Vec4(m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]); }
void JgSetRow(Mat44& m, int r, const Vec4& v)
{
    m.m[r][0] = v.x;
    m.m[r][1] = v.y;
    m.m[r][2] = v.z;
    m.m[r][3] = v.w;
}

// Hamilton product, quaternions as (x, y, z, w).
Vec4 JgQuatMul(const Vec4& a, const Vec4& b)
{
    // a·b turns by b first and then by a. That is the reverse of the matrix products here, where
    // the rows of a·b equal the rows of b times the rows of a.
    return Vec4(a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y), a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
                a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x), a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z));
}
// This is the inverse rotation only while q has unit length.
Vec4 JgConj(const Vec4& q) { return Vec4(-q.x, -q.y, -q.z, q.w); }

// The rotation rows of a quaternion, not normalised first; fourth lanes 0.
void JgQuatRows(Mat44& m, const Vec4& q)
{
    // Row r is where axis r lands after the rotation. Row 3 is not touched, so a caller that needs
    // a whole frame sets it itself; JgRotate reads rows 0 to 2 and leaves it unset.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    JgSetRow(m, 0, Vec4(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y), 0.0f));
    JgSetRow(m, 1, Vec4(2.0f * (x * y - w * z), 1.0f - 2.0f * (z * z + x * x), 2.0f * (y * z + w * x), 0.0f));
    JgSetRow(m, 2, Vec4(2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y), 0.0f));
}
// R(q)·o = o.x·row0 + o.y·row1 + o.z·row2.
Vec4 JgRotate(const Vec4& q, const Vec4& o)
{
    Mat44 r;
    JgQuatRows(r, q);
    return JgAdd(JgAdd(JgScale(JgRow(r, 0), o.x), JgScale(JgRow(r, 1), o.y)), JgScale(JgRow(r, 2), o.z));
}
// The y axis rotated by q.
Vec4 JgAxisY(const Vec4& q)
{
    // For a unit q this equals row 1 of JgQuatRows, worked out without building the matrix.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return Vec4(2.0f * (x * y - w * z), w * w - x * x + y * y - z * z, 2.0f * (y * z + w * x), 0.0f);
}

// first applied, then second: row r = Σk first[r][k]·second[k], plus second's
// row 3 for row 3.
Mat44 JgAffine(const Mat44& first, const Mat44& second)
{
    Mat44 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = first.m[r][0] * second.m[0][c] + first.m[r][1] * second.m[1][c] +
                          first.m[r][2] * second.m[2][c] + (r == 3 ? second.m[3][c] : 0.0f);
    return out;
}
// The full 4×4 product a·b.
Mat44 JgFull(const Mat44& a, const Mat44& b)
{
    Mat44 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
    return out;
}
Vec4 JgPoint(const Vec4& p, const Mat44& m)  // (p.x, p.y, p.z, 1)·M
{
    return JgAdd(JgAdd(JgScale(JgRow(m, 0), p.x), JgScale(JgRow(m, 1), p.y)),
                 JgAdd(JgScale(JgRow(m, 2), p.z), JgRow(m, 3)));
}

// h must be above zero. UpdateOn guarantees it by stepping only when dt is above 0.00001, which
// keeps the result at or below about 100,000.
float JgInvH(float h) { return RefinedReciprocal(VintraMath::V4Splat(h))[0]; }
float JgRsqrtEstimate(float x) { return ReciprocalSqrtEstimate(x); }
float JgRecipEstimate(float x) { return ReciprocalEstimate(VintraMath::V4Splat(x))[0]; }
Vec4 JgAngularVelocity(const Vec4& q, const Vec4& qPrev, float invH)
{
    return Vec4(QuatDeltaToAngularVelocity(q.ToV4(), qPrev.ToV4(), VintraMath::V4Splat(invH)));
}
Vec4 JgQuatFast(const Mat44& m) { return JgFromQuat(Mat33toQuatFast(&m.m[0][0])); }
float JgRefinedLength(const Vec4& v)
{
    // The length comes out as l² · 1/√l², with no separate square root. ApplyRestrictions tests
    // for a zero vector itself and does not use this result in that case.
    const float l2 = JgDot3(v, v);
    return l2 * RefinedReciprocalSqrt(l2);
}
bool JgFinite(const Vec4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}
// q scaled to unit length; the identity for a rotation of no length.
Vec4 JgUnitQuat(const Vec4& q)
{
    const float l2 = JgDot4(q, q);
    // A NaN length fails the comparison too, so it also gives the identity.
    return l2 > kJgEpsilon ? JgScale(q, RefinedReciprocalSqrt(l2)) : Vec4(0.0f, 0.0f, 0.0f, 1.0f);
}

// The rest frame: rotation rows of the rest rotation, row 3 the rest offset with w 1.
Mat44 JgRestFrame(const MeshJiggleBone& b)
{
    Mat44 l;
    JgQuatRows(l, JgFromQuat(b.mRestRotation));
    JgSetRow(l, 3, Vec4(b.mRestOffset.x, b.mRestOffset.y, b.mRestOffset.z, 1.0f));
    return l;
}
// As the controller's model-space matrix: the identity outside the pose.
Mat44 JgModel(const VintraMath::TQPair* pose, int count, int bone)
{
    if (!pose || bone < 0 || bone >= count)
        return Mat44::Identity();
    Mat44 m;
    VintraMath::QuatToMat44(m, pose[bone].q);
    JgSetRow(m, 3, Vec4(pose[bone].t.x, pose[bone].t.y, pose[bone].t.z, 1.0f));
    return m;
}
// The bones of the pose the controller answers for: its skeleton's current
// level of detail.
int JgPoseCount(const Animation::Controller& pose)
{
    const Animation::Skeleton* skeleton = pose.GetSkeleton();
    const int levelCount = skeleton ? skeleton->GetCurrentMainCount() : 0;
    // The smaller count wins, so no index past either limit is read or written. Without a skeleton
    // the count is 0: the target updates then see the identity for each bone and WriteBack writes
    // nothing.
    return levelCount < pose.GetBoneCount() ? levelCount : pose.GetBoneCount();
}
Mat44 JgRigidInverse(const Mat44& m)
{
    Mat44 out;
    VintraMath::Mat44InvertOrtho(out, m);
    return out;
}

// The engine's pose and owner matrix of a component's owner; false when
// the owner has no posed animation component or no location.
bool JgOwnerPose(RenID owner, Animation::Controller*& pose, Mat44& world, float* dt)
{
    AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(owner) : nullptr;
    Ren* ren = RenGetRecord(owner);
    // The outputs are set only after these checks, so a caller must not read them when the result
    // is false.
    if (!anim || !anim->choreManager || !ren || !ren->location)
        return false;
    pose = &anim->choreManager->GetController();
    world = ren->location->matrix;
    // Prime passes null here, as it moves the bones without a time step.
    if (dt)
        *dt = anim->frameTime;
    return true;
}

// Without a manager the simulation counts as switched on.
bool JgEnabled() { return !gpMeshJiggleManager || gpMeshJiggleManager->mEnabled; }

} // namespace

void MeshJiggleRK4(Vec4* y, uint32_t count, float h, MeshJiggleDerivativeFn f, void* user)
{
    if (!y || !f || count > kMeshJiggleMaxStateVectors)
        return;
    // The five arrays take about 80 KB of stack (5 × 1024 vectors of 16 bytes). A caller with a
    // small stack should use MeshJiggleRK4In with its own memory.
    Vec4 k1[kMeshJiggleMaxStateVectors + 1], k2[kMeshJiggleMaxStateVectors + 1],
        k3[kMeshJiggleMaxStateVectors + 1], k4[kMeshJiggleMaxStateVectors + 1], yt[kMeshJiggleMaxStateVectors + 1];
    Vec4* const work[5] = {k1, k2, k3, k4, yt};
    MeshJiggleRK4In(y, count, h, f, user, work);
}

void MeshJiggleRK4In(Vec4* y, uint32_t count, float h, MeshJiggleDerivativeFn f, void* user, Vec4* const work[5])
{
    // Checked again because IntegrateIn calls this function directly, without passing through
    // MeshJiggleRK4.
    if (!y || !f || count > kMeshJiggleMaxStateVectors)
        return;
    Vec4 *const k1 = work[0], *const k2 = work[1], *const k3 = work[2], *const k4 = work[3], *const yt = work[4];
    const float half = h * 0.5f;
    // The derivative function must write all count vectors, since the rate arrays are not cleared
    // here. It is called four times in time order, and the jiggle version also writes into the
    // bone and spring records, so after the step those hold what the fourth call left there.
    f(k1, y, count, h, 0.0f, user);
    // Each stage starts from y, not from the stage before, so y must stay unchanged until the
    // final sum. That is why the stage state has an array of its own.
    for (uint32_t i = 0; i < count; ++i)
        yt[i] = JgAdd(y[i], JgScale(k1[i], half));
    f(k2, yt, count, h, half, user);
    for (uint32_t i = 0; i < count; ++i)
        yt[i] = JgAdd(y[i], JgScale(k2[i], half));
    f(k3, yt, count, h, half, user);
    for (uint32_t i = 0; i < count; ++i)
        yt[i] = JgAdd(y[i], JgScale(k3[i], h));
    f(k4, yt, count, h, h, user);
    // The weights are 1, 2, 2, 1 over 6. For y' = y with y = 1 and h = 0.04 the rates are 1, 1.02,
    // 1.0204 and 1.040816; their weighted sum 6.121616 times 0.04/6 gives y = 1.040811.
    const float sixth = h * 0.16666667f;
    for (uint32_t i = 0; i < count; ++i)
        y[i] = JgAdd(y[i], JgScale(JgAdd(JgAdd(k1[i], JgScale(k2[i], 2.0f)), JgAdd(JgScale(k3[i], 2.0f), k4[i])),
                                   sixth));
}

void MeshJiggleSim::UpdateBoneTargets(const Animation::Controller& pose, const Mat44& world, float h)
{
    UpdateBoneTargets(pose.GetModel(), JgPoseCount(pose), world, h);
}

void MeshJiggleSim::UpdateBoneTargets(const VintraMath::TQPair* pose, int poseCount, const Mat44& world, float h)
{
    const float invH = JgInvH(h);
    for (uint32_t i = 0; i < mBoneCount; ++i) {
        MeshJiggleBone& b = mBoneRecords[i];
        const Mat44 parent = JgModel(pose, poseCount, b.mSkeletonParentIndex);
        // The old target has to be saved before it is overwritten below, because the target
        // momentum and TargetsJumped both measure from it. For a bone with a jiggle parent, the
        // old target may be the one UpdateChainTargets left behind in the last step.
        b.mPrevTargetPosition = b.mTargetPosition;
        b.mPrevTargetOrientation = b.mTargetOrientation;
        // The order is rest frame, then the skeleton parent's model-space matrix, then the owner's
        // world matrix. For a bone with a jiggle parent this is a first value that
        // UpdateChainTargets replaces during the step.
        const Mat44 f = JgAffine(JgAffine(JgRestFrame(b), parent), world);
        b.mTargetPosition = JgRow(f, 3);
        const Vec4 q = JgQuatFast(f);
        b.mTargetOrientation = JgToQuat(q);
        // Distance over h gives the target's velocity, and the mass turns it into momentum. A
        // target that moved 0.02 in a step of 0.04 has velocity 0.5, and a bone of mass 2 gets a
        // target momentum of 1.
        b.mTargetMomentum = JgScale(JgScale(JgSub(b.mTargetPosition, b.mPrevTargetPosition), invH), b.mMass);
        b.mTargetAngularMomentum =
            JgScale(JgAngularVelocity(q, JgFromQuat(b.mPrevTargetOrientation), invH), b.mRotInertia);
    }
}

void MeshJiggleSim::UpdateEllipseFrames(const Animation::Controller& pose, const Mat44& world, float h)
{
    UpdateEllipseFrames(pose.GetModel(), JgPoseCount(pose), world, h);
}

void MeshJiggleSim::UpdateEllipseFrames(const VintraMath::TQPair* pose, int poseCount, const Mat44& world, float h)
{
    const float invH = JgInvH(h);
    for (uint32_t i = 0; i < mEllipseCount; ++i) {
        MeshJiggleRestrictEllipse& e = mEllipseRecords[i];
        const Mat44 bone = JgModel(pose, poseCount, e.mSkeletonIndex);
        // Saved first, since the velocities at the end of the loop are the change from these
        // values over h.
        e.mPrevWorldPosition = e.mWorldPosition;
        e.mPrevWorldOrientation = e.mWorldOrientation;
        const Mat44 m = JgFull(bone, world);
        e.mWorldTransform = JgFull(e.mLocalTransform, m);
        // Leads from world space into the bone's space and on to the space where the ellipsoid is
        // the unit sphere. A point is inside exactly when its image has length 1 or less, which is
        // the test ApplyRestrictions makes.
        e.mWorldToEllipse = JgAffine(JgRigidInverse(m), e.mInvLocalTransform);
        e.mWorldPosition = JgPoint(e.mOffset, m);
        Mat44 r;
        JgQuatRows(r, JgFromQuat(e.mRotation));
        // Only the 3×3 rotation part is filled: the ellipsoid's own rotation followed by the
        // bone's world rotation.
        Mat44 rm;
        for (int row = 0; row < 3; ++row)
            for (int c = 0; c < 3; ++c)
                rm.m[row][c] = r.m[row][0] * m.m[0][c] + r.m[row][1] * m.m[1][c] + r.m[row][2] * m.m[2][c];
        const Vec4 q = JgQuatFast(rm);
        e.mWorldOrientation = JgToQuat(q);
        e.mWorldVelocity = JgScale(JgSub(e.mWorldPosition, e.mPrevWorldPosition), invH);
        e.mWorldAngularVelocity = JgAngularVelocity(q, JgFromQuat(e.mPrevWorldOrientation), invH);
    }
}

void MeshJiggleSim::UpdateSpringTargets(const Animation::Controller& pose, const Mat44& world, float h)
{
    UpdateSpringTargets(pose.GetModel(), JgPoseCount(pose), world, h);
}

void MeshJiggleSim::UpdateSpringTargets(const VintraMath::TQPair* pose, int poseCount, const Mat44& world, float h)
{
    const float invH = JgInvH(h);
    for (uint32_t i = 0; i < mSpringCount; ++i) {
        MeshJiggleSpringConstraint& s = mSpringRecords[i];
        // A target that is itself a jiggle bone moves during the step, so AccumulateSpringForces
        // reads it from the stage state and needs nothing prepared here.
        if (s.mTargetJiggleIndex != -1)
            continue;
        // Copied before the record is overwritten at the end of the loop, because both velocities
        // compare the new frame with this one.
        const Mat44 previous = s.mTargetBoneWorld;
        const Mat44 w = JgAffine(JgModel(pose, poseCount, s.mTargetSkeletonIndex), world);
        s.mTargetBoneVelocity = JgScale(JgSub(JgRow(w, 3), JgRow(previous, 3)), invH);
        alignas(16) float q1[4], q0[4];
        VintraMath::Mat33toQuat(q1, &w.m[0][0]);
        VintraMath::Mat33toQuat(q0, &previous.m[0][0]);
        s.mTargetBoneAngularVelocity = JgAngularVelocity(Vec4(q1[0], q1[1], q1[2], q1[3]),
                                                         Vec4(q0[0], q0[1], q0[2], q0[3]), invH);
        s.mTargetBoneWorld = w;
    }
}

void MeshJiggleSim::UpdateChainTargets(const Vec4* state)
{
    // The parent is read from the stage state and its constant masses, not from its own target, so
    // the order of the bones in the array does not matter. The targets are written into the
    // records and stay there after the step, where ApplyRestrictions measures its limits against
    // those of the last stage.
    for (uint32_t i = 0; i < mBoneCount; ++i) {
        MeshJiggleBone& b = mBoneRecords[i];
        if (b.mJiggleParentIndex == -1)
            continue;
        const int k = b.mJiggleParentIndex;
        const MeshJiggleBone& parent = mBoneRecords[k];
        // Four vectors a bone: sp[0] is the position, sp[1] the orientation, sp[2] the momentum
        // and sp[3] the angular momentum.
        const Vec4* sp = state + 4 * k;
        // The parent's frame from its rotation made unit: a stage state of
        // the step is not, and its rows would stretch the rest offset (by
        // the square of the length) and carry the child far off.
        Mat44 p;
        JgQuatRows(p, JgUnitQuat(sp[1]));
        JgSetRow(p, 3, sp[0]);
        Mat44 rest;
        JgQuatRows(rest, JgFromQuat(b.mRestRotation));
        JgSetRow(rest, 3, b.mRestOffset);
        const Mat44 t = JgAffine(rest, p);
        b.mTargetPosition = JgRow(t, 3);
        b.mTargetOrientation = JgToQuat(JgQuatFast(t));
        Vec4 omega = JgScale(sp[3], parent.mInvRotInertia);
        omega.w = 0.0f;
        const Vec4& o = b.mRestOffset;
        const Vec4 lever = JgAdd(JgAdd(JgScale(JgRow(t, 0), o.x), JgScale(JgRow(t, 1), o.y)), JgScale(JgRow(t, 2), o.z));
        b.mTargetMomentum = JgScale(JgAdd(JgScale(sp[2], parent.mInvMass), JgCross(omega, lever)), b.mMass);
        b.mTargetAngularMomentum = sp[3];
    }
}

void MeshJiggleSim::AccumulateBoneForces(const Vec4* state, Vec4* derivative, float lag)
{
    for (uint32_t i = 0; i < mBoneCount; ++i) {
        const MeshJiggleBone& b = mBoneRecords[i];
        // The current values come from the stage state, while the targets and constants come from
        // the record.
        const Vec4 x = state[4 * i], q = state[4 * i + 1], p = state[4 * i + 2], L = state[4 * i + 3];
        Vec4* out = derivative + 4 * i;
        Vec4 omega = JgScale(L, b.mInvRotInertia);
        // A pure quaternion is needed for the product with q below, so any value in the fourth
        // lane is dropped.
        omega.w = 0.0f;
        // The position and orientation rates are assigned, whereas the momentum rates further down
        // are added to, because child bones and springs contribute to the same slots.
        out[0] = JgScale(p, b.mInvMass);
        out[1] = JgQuatMul(omega, q);

        // The recorded target belongs to the end of the step and lag is zero or negative, so this
        // moves it back to the stage's time. With a target at 1.00, velocity 0.5 and h = 0.04, the
        // first stage (lag −0.04) aims at 0.98, the middle two at 0.99 and the last at 1.00.
        const Vec4 pT = JgAdd(b.mTargetPosition, JgScale(b.mTargetMomentum, lag * b.mInvMass));
        const Vec4 a = JgAxisY(q);
        const Vec4 d = JgSub(pT, x);
        // The error is split along the bone's own y axis and across it, so the two parts can have
        // different stiffness. With the axis at (0, 1, 0), an error of (0.3, 0.4, 0) gives 0.4
        // along the axis and 0.3 across it.
        const Vec4 dA = JgScale(a, JgDot3(d, a));
        const Vec4 dP = JgSub(d, dA);
        // Damping acts on the velocity relative to the target, so a bone that moves exactly with
        // its target is not slowed by it.
        const Vec4 dv = JgScale(JgSub(b.mTargetMomentum, p), b.mInvMass);
        const Vec4 dvA = JgScale(a, JgDot3(dv, a));
        const Vec4 dvP = JgSub(dv, dvA);
        const Vec4 force = JgAdd(JgAdd(JgScale(dA, b.mAxisSpring), JgScale(dP, b.mPlaneSpring)),
                                 JgAdd(JgScale(dvA, b.mAxisDamp), JgScale(dvP, b.mPlaneDamp)));
        // mGravity is a factor on normal gravity along world y. A bone of mass 2 with factor 0.5
        // gets a force of −9.81.
        const Vec4 gravity(0.0f, b.mMass * kJgGravity * b.mGravity, 0.0f, 0.0f);
        const Vec4 drag = JgScale(b.mMomentum, -b.mDrag * b.mInvMass);
        // Added rather than assigned: a child earlier in the array may already have put its
        // reaction here.
        out[2] = JgAdd(out[2], JgAdd(force, JgAdd(gravity, drag)));

        Vec4 omegaT = JgScale(b.mTargetAngularMomentum, b.mInvRotInertia);
        omegaT.w = 0.0f;
        const Vec4 qTarget = JgFromQuat(b.mTargetOrientation);
        Vec4 qT = JgAdd(qTarget, JgScale(JgQuatMul(omegaT, qTarget), lag));
        // Adding the scaled rate changes the quaternion's length, so it is brought back to about 1
        // before it is used as a rotation.
        qT = JgScale(qT, JgRsqrtEstimate(JgDot4(qT, qT)));
        // The rotation still missing from the bone to its target, expressed in the bone's own
        // space.
        const Vec4 r = JgQuatMul(JgConj(q), qT);
        const float R01 = 2.0f * (r.x * r.y - r.w * r.z), R02 = 2.0f * (r.x * r.z + r.w * r.y);
        const float R10 = 2.0f * (r.x * r.y + r.w * r.z), R12 = 2.0f * (r.y * r.z - r.w * r.x);
        const float R20 = 2.0f * (r.x * r.z - r.w * r.y), R21 = 2.0f * (r.y * r.z + r.w * r.x);
        // The differences across the diagonal give the turning axis times 2·sin(angle). An error
        // of 30 degrees thus pulls with 1 × mRotateSpring; the pull peaks at 90 degrees and fades
        // to nothing at 180.
        const Vec4 local = JgScale(Vec4(R21 - R12, R02 - R20, R10 - R01, 0.0f), b.mRotateSpring);
        // Turns the torque from the bone's space into world space, where the angular momentum is
        // kept.
        const Vec4 spun = JgQuatMul(JgQuatMul(q, local), JgConj(q));
        const Vec4 damp = JgScale(JgSub(b.mTargetAngularMomentum, L), b.mRotateDamp * b.mInvRotInertia);
        const Vec4 torque = JgAdd(Vec4(spun.x, spun.y, spun.z, 0.0f), damp);
        out[3] = JgAdd(out[3], torque);

        // The parent takes the opposite of the spring and damping force and of the torque, plus
        // the moment of that force about its own position with the child's target as the point of
        // attack. Gravity and drag are not part of this, as they act on each bone directly.
        if (b.mJiggleParentIndex != -1) {
            const int k = b.mJiggleParentIndex;
            Vec4* po = derivative + 4 * k;
            const Vec4 rk = JgSub(b.mTargetPosition, state[4 * k]);
            po[2] = JgSub(po[2], force);
            po[3] = JgSub(po[3], JgAdd(JgCross(rk, force), torque));
        }
    }
}

void MeshJiggleSim::AccumulateSpringForces(const Vec4* state, Vec4* derivative)
{
    for (uint32_t i = 0; i < mSpringCount; ++i) {
        MeshJiggleSpringConstraint& c = mSpringRecords[i];
        const int s = c.mSelfJiggleIndex;
        const MeshJiggleBone& self = mBoneRecords[s];
        const Vec4* ss = state + 4 * s;
        // The lever from the bone's position to the attachment, turned by the stage orientation.
        // It serves again for the attachment's velocity and for the torque.
        const Vec4 rS = JgRotate(ss[1], c.mOffsetSelf);
        const Vec4 aS = JgAdd(ss[0], rS);
        Vec4 rT, aT, vT;
        const int t = c.mTargetJiggleIndex;
        if (t != -1) {
            const MeshJiggleBone& target = mBoneRecords[t];
            const Vec4* st = state + 4 * t;
            rT = JgRotate(st[1], c.mOffsetTarget);
            aT = JgAdd(st[0], rT);
            vT = JgAdd(JgScale(st[2], target.mInvMass), JgCross(JgScale(st[3], target.mInvRotInertia), rT));
        } else {
            // A target outside the simulation keeps the frame and velocities from
            // UpdateSpringTargets for all four stages.
            const Mat44& w = c.mTargetBoneWorld;
            const Vec4& o = c.mOffsetTarget;
            // Only the three rotation rows are used, because the cross product below needs a lever
            // measured from the bone's origin. The bone's position is added on the next line.
            rT = JgAdd(JgAdd(JgScale(JgRow(w, 0), o.x), JgScale(JgRow(w, 1), o.y)), JgScale(JgRow(w, 2), o.z));
            aT = JgAdd(rT, JgRow(w, 3));
            vT = JgAdd(c.mTargetBoneVelocity, JgCross(c.mTargetBoneAngularVelocity, rT));
        }
        // Overwritten at each evaluation, so after a step the record holds the attachment points
        // of the last stage.
        c.mSelfAttachWorld = aS;
        c.mTargetAttachWorld = aT;
        const Vec4 d = JgSub(aS, aT);
        const float s2 = JgDot3(d, d);
        // n points from the target's attachment to this bone's. When the two nearly coincide there
        // is no direction to take, and world y stands in so that no reciprocal root of zero is
        // needed.
        const Vec4 n = s2 > kJgEpsilon ? JgScale(d, JgRsqrtEstimate(s2)) : Vec4(0.0f, 1.0f, 0.0f, 0.0f);
        const Vec4 vS = JgAdd(JgScale(ss[2], self.mInvMass), JgCross(JgScale(ss[3], self.mInvRotInertia), rS));
        // A positive f pushes the attachments apart and a negative one draws them together. With
        // rest length 0.5, no prestress, a spring constant of 100, a distance of 0.6 and equal
        // velocities, f is 100 × (0.5 − 0.6) = −10. A positive prestress distance lengthens the
        // distance at which the spring is at ease.
        const float f = c.mSpringConstant * (c.mRestLength - (JgDot3(d, n) - c.mPrestressDist)) +
                        c.mDampConstant * (JgDot3(vT, n) - JgDot3(vS, n));
        const Vec4 force = JgScale(n, f);
        Vec4* so = derivative + 4 * s;
        so[2] = JgAdd(so[2], force);
        so[3] = JgAdd(so[3], JgCross(rS, force));
        // A target that is also simulated gets the opposite force at its own attachment. For an
        // animated target the reaction is dropped, since the animation moves that bone.
        if (t != -1) {
            Vec4* to = derivative + 4 * t;
            to[2] = JgSub(to[2], force);
            to[3] = JgAdd(to[3], JgCross(rT, JgScale(force, -1.0f)));
        }
    }
}

void MeshJiggleSim::ComputeDerivatives(Vec4* derivative, const Vec4* state, uint32_t, float dt, float timeOffset,
                                       void* user)
{
    // user must be the simulation whose bones were packed into state; the vector count is ignored
    // in favour of mBoneCount.
    MeshJiggleSim& sim = *static_cast<MeshJiggleSim*>(user);
    // Runs from −h at the start of the step to 0 at its end.
    const float lag = timeOffset - dt;
    // Only the two momentum rates are cleared, because the force passes add to them. All bones are
    // cleared before any pass runs, since a bone may write into its parent's slots.
    for (uint32_t i = 0; i < sim.mBoneCount; ++i) {
        derivative[4 * i + 2] = Vec4();
        derivative[4 * i + 3] = Vec4();
    }
    // Must come before the bone forces, which pull chained bones towards the targets set here.
    sim.UpdateChainTargets(state);
    sim.AccumulateBoneForces(state, derivative, lag);
    sim.AccumulateSpringForces(state, derivative);
}

void MeshJiggleSim::Integrate(float h)
{
    if (mBoneCount > kMeshJiggleMaxBones)
        return;
    // The packed state and the work arrays together take about 96 KB of stack. IntegrateIn does
    // the same step in memory the caller supplies.
    Vec4 packed[4 * kMeshJiggleMaxBones];
    Vec4 k1[kMeshJiggleMaxStateVectors + 1], k2[kMeshJiggleMaxStateVectors + 1],
        k3[kMeshJiggleMaxStateVectors + 1], k4[kMeshJiggleMaxStateVectors + 1], yt[kMeshJiggleMaxStateVectors + 1];
    Vec4* const work[5] = {k1, k2, k3, k4, yt};
    IntegrateIn(h, packed, work);
}

void MeshJiggleSim::IntegrateIn(float h, Vec4* packed, Vec4* const work[5])
{
    // 255 bones pack to 1020 vectors, which fits the caller's buffer and stays under the step's
    // limit of 1023. With more bones the state is left unchanged.
    if (mBoneCount > kMeshJiggleMaxBones)
        return;
    for (uint32_t i = 0; i < mBoneCount; ++i) {
        const MeshJiggleBone& b = mBoneRecords[i];
        // This order of the four vectors is the layout that the derivative passes index into, so
        // both must change together.
        packed[4 * i] = b.mPosition;
        packed[4 * i + 1] = JgFromQuat(b.mOrientation);
        packed[4 * i + 2] = b.mMomentum;
        packed[4 * i + 3] = b.mAngularMomentum;
    }
    MeshJiggleRK4In(packed, 4 * mBoneCount, h, &MeshJiggleSim::ComputeDerivatives, this, work);
    for (uint32_t i = 0; i < mBoneCount; ++i) {
        MeshJiggleBone& b = mBoneRecords[i];
        b.mPosition = packed[4 * i];
        const Vec4 q = packed[4 * i + 1];
        // The step adds rates to the quaternion lane by lane, which lets its length drift. It is
        // scaled back here with an unrefined estimate, and HasUnitRotation leaves room for that
        // error.
        b.mOrientation = JgToQuat(JgScale(q, JgRsqrtEstimate(JgDot4(q, q))));
        b.mMomentum = packed[4 * i + 2];
        b.mAngularMomentum = packed[4 * i + 3];
    }
}

void MeshJiggleSim::ApplyRestrictions()
{
    for (uint32_t i = 0; i < mBoneCount; ++i) {
        MeshJiggleBone& b = mBoneRecords[i];
        if (b.mFirstEllipse < 0)
            continue;
        for (int j = b.mLastEllipse; j >= b.mFirstEllipse; --j) {
            const MeshJiggleRestrictEllipse& e = mEllipseRecords[j];
            const Vec4 p = b.mPosition;
            const Vec4 q = JgPoint(p, e.mWorldToEllipse);
            const float q2 = JgDot3(q, q);
            const bool outside = q2 > 1.0f;
            // Skips a bone that is already on its permitted side. A point exactly on the surface
            // counts as inside.
            if ((e.mRestrictToInside != 0) != outside)
                continue;
            // Pushes the point out or in along its ray from the centre, in the space where the
            // ellipsoid is a unit sphere. With half-axes 2, 1, 1, a local point (1, 0, 0) maps to
            // (0.5, 0, 0), then to (1, 0, 0), and lands on the surface at (2, 0, 0). This is
            // generally not the nearest surface point.
            const Vec4 s = q2 > kJgEpsilon ? JgScale(q, JgRsqrtEstimate(q2)) : q;
            const Vec4 c = JgPoint(s, e.mWorldTransform);
            const Vec4 d = JgSub(p, c);
            const float d2 = JgDot3(d, d);
            const Vec4 n = d2 > kJgEpsilon ? JgScale(d, JgRsqrtEstimate(d2)) : Vec4(0.0f, 1.0f, 0.0f, 0.0f);
            // The velocity of the ellipsoid at the contact point: its own motion plus what its
            // spin adds at that distance from the centre.
            const Vec4 u = JgAdd(e.mWorldVelocity, JgCross(e.mWorldAngularVelocity, JgSub(c, e.mWorldPosition)));
            Vec4 v = JgScale(b.mMomentum, b.mInvMass);
            const float vn = JgDot3(JgSub(v, u), n);
            b.mPosition = c;
            if (vn <= 0.0f)
                v = JgSub(v, JgScale(n, vn));
            b.mMomentum = JgScale(v, b.mMass);
        }
    }
    // The limits come after the ellipsoids, so where the two disagree the limits have the last
    // word on the position.
    for (uint32_t i = 0; i < mBoneCount; ++i) {
        MeshJiggleBone& b = mBoneRecords[i];
        const Vec4 a = JgAxisY(JgFromQuat(b.mOrientation));
        Vec4 d = JgSub(b.mTargetPosition, b.mPosition);
        d.w = 0.0f;
        const float s = JgDot3(d, a);
        const Vec4 perp = JgSub(d, JgScale(a, s));
        const float r = JgRefinedLength(perp);
        // Without a part across the axis there is no direction to divide out, so both length and
        // direction are set to zero. The negated test also catches a NaN.
        const bool flat = !(JgDot3(perp, perp) > 0.0f);
        const float rr = flat ? 0.0f : r;
        const Vec4 e = flat ? Vec4() : JgScale(perp, JgRecipEstimate(rr));
        const float L = b.mAxisMoveLimit, P = b.mPlaneMoveLimit;
        Vec4 da;
        const bool axial = s < -L || s > L;
        // The bone moves towards its target just far enough to leave the limit as the remaining
        // distance. With L = 0.05 and the target 0.08 ahead along the axis, the bone moves 0.03.
        if (s < -L)
            da = JgScale(a, s + L);
        else if (s > L)
            da = JgScale(a, s - L);
        const bool planar = rr < -P || rr > P;
        const Vec4 dp = planar ? JgScale(e, rr - P) : Vec4();
        const Vec4 g = JgSub(b.mTargetMomentum, b.mMomentum);
        b.mPosition = JgAdd(b.mPosition, JgAdd(da, dp));
        // Only the momentum along a direction that was limited takes on the target's value; the
        // rest of the motion carries on.
        if (axial)
            b.mMomentum = JgAdd(b.mMomentum, JgScale(a, JgDot3(g, a)));
        if (planar)
            b.mMomentum = JgAdd(b.mMomentum, JgScale(e, JgDot3(g, e)));

        const Vec4 target = JgFromQuat(b.mTargetOrientation), orient = JgFromQuat(b.mOrientation);
        const float k = JgDot4(target, orient), C = b.mCosHalfRotateLimit;
        // The dot product is the cosine of half the angle between the rotations. Its sign is
        // ignored because q and −q are the same rotation.
        const float ak = std::fabs(k);
        if (ak < C) {
            // ak is below C here and C is a cosine, so the divisor is above zero. For a 60 degree
            // limit (C = 0.866) and a bone 90 degrees off (ak = 0.707), t is about 0.457. After
            // scaling to unit length the bone ends about 41 degrees from its target, inside the
            // limit rather than on it.
            const float t = (1.0f - C) * JgRecipEstimate(1.0f - ak);
            // For a negative dot product the target's weight changes sign, which blends along the
            // shorter way round.
            const float w = k < 0.0f ? t - 1.0f : 1.0f - t;
            const Vec4 blend = JgAdd(JgScale(target, w), JgScale(orient, t));
            b.mOrientation = JgToQuat(JgScale(blend, JgRsqrtEstimate(JgDot4(blend, blend))));
            b.mAngularMomentum = b.mTargetAngularMomentum;
        }
    }
}

void MeshJiggleSim::Reset()
{
    for (uint32_t i = 0; i < mEllipseCount; ++i) {
        MeshJiggleRestrictEllipse& e = mEllipseRecords[i];
        e.mPrevWorldPosition = e.mWorldPosition;
        e.mPrevWorldOrientation = e.mWorldOrientation;
        e.mWorldVelocity = Vec4();
        e.mWorldAngularVelocity = Vec4();
    }
    for (uint32_t i = 0; i < mBoneCount; ++i) {
        MeshJiggleBone& b = mBoneRecords[i];
        // The targets are taken as they stand, so they must already be those of the current frame;
        // UpdateOn refreshes them before each reset.
        b.mPosition = b.mTargetPosition;
        b.mOrientation = b.mTargetOrientation;
        // With the previous target equal to the current one, the reset itself leaves no motion
        // behind for a later comparison to pick up.
        b.mPrevTargetPosition = b.mTargetPosition;
        b.mPrevTargetOrientation = b.mTargetOrientation;
        b.mMomentum = Vec4();
        b.mAngularMomentum = Vec4();
        b.mTargetMomentum = Vec4();
        b.mTargetAngularMomentum = Vec4();
    }
    for (uint32_t i = 0; i < mSpringCount; ++i) {
        mSpringRecords[i].mTargetBoneVelocity = Vec4();
        mSpringRecords[i].mTargetBoneAngularVelocity = Vec4();
    }
}

bool MeshJiggleSim::IsUnstable() const
{
    bool unstable = false;
    for (uint32_t i = 0; i < mBoneCount; ++i) {
        const MeshJiggleBone& b = mBoneRecords[i];
        // The limit is on momentum, not speed, so it depends on the mass: a bone of mass 2 trips
        // it above a speed of 500.
        unstable |= JgRefinedLength(b.mMomentum) > 1000.0f || JgRefinedLength(b.mAngularMomentum) > 1000.0f;
    }
    return unstable;
}

bool MeshJiggleSim::TargetsJumped() const
{
    // A target that turned by more than 60 degrees or moved more than a
    // metre since the last update (1,800 degrees or 30 m a second at the
    // game's frame rate): the animation or its owner jumped (a snap turn, a
    // teleport), a motion no spring should chase.
    constexpr float kCosHalfJumpAngle = 0.8660254f, kJumpDistanceSq = 1.0f;
    // One bone over either threshold is enough, and the prime then moves all bones. The first
    // threshold is the cosine of 30 degrees, half the allowed turn, and the second is a squared
    // distance.
    for (uint32_t i = 0; i < mBoneCount; ++i) {
        const MeshJiggleBone& b = mBoneRecords[i];
        const Vec4 d = JgSub(b.mTargetPosition, b.mPrevTargetPosition);
        if (std::fabs(JgDot4(JgFromQuat(b.mTargetOrientation), JgFromQuat(b.mPrevTargetOrientation))) < kCosHalfJumpAngle ||
            JgDot3(d, d) > kJumpDistanceSq)
            return true;
    }
    return false;
}

void MeshJiggleSim::PrimeOverJump(const VintraMath::TQPair* pose, int poseCount, const Mat44& world)
{
    if (!TargetsJumped())
        return;
    // The prime measures the jump from the targets before it.
    for (uint32_t i = 0; i < mBoneCount; ++i) {
        MeshJiggleBone& b = mBoneRecords[i];
        b.mTargetPosition = b.mPrevTargetPosition;
        b.mTargetOrientation = b.mPrevTargetOrientation;
    }
    PrimeOn(pose, poseCount, world);
}

bool MeshJiggleSim::HasUnitRotation(const MeshJiggleBone& b)
{
    // The step makes its rotations unit with an unrefined estimate: within
    // a few thousandths, far inside this band.
    const Vec4 q = JgFromQuat(b.mOrientation);
    const float l2 = JgDot4(q, q);
    // In terms of length the band runs from about 0.990 to 1.010. A NaN fails both comparisons and
    // counts as not unit.
    return l2 > 0.98f && l2 < 1.02f;
}

bool MeshJiggleSim::IsWithinLimits(const MeshJiggleBone& b)
{
    // The move limits hold along and across the bone's axis as it was before
    // the angle limit turned it, so only the distance they allow together
    // is checked, with room for the estimates.
    const Vec4 d = JgSub(b.mTargetPosition, b.mPosition);
    const float reach = std::sqrt(b.mAxisMoveLimit * b.mAxisMoveLimit + b.mPlaneMoveLimit * b.mPlaneMoveLimit);
    // With move limits of 0.03 and 0.04 the reach is 0.05, so a distance up to 0.0515 passes. The
    // small constant keeps a bone whose limits are zero from failing on rounding alone.
    return std::sqrt(JgDot3(d, d)) <= reach * 1.01f + 0.001f;
}

bool MeshJiggleSim::IsSoundBone(const MeshJiggleBone& b)
{
    return JgFinite(b.mPosition) && JgFinite(JgFromQuat(b.mOrientation)) && HasUnitRotation(b) && IsWithinLimits(b);
}

bool MeshJiggleSim::HasUnsoundStep() const
{
    // The momenta are checked here because IsSoundBone looks only at position and orientation.
    if (HasNonFiniteState() || IsUnstable())
        return true;
    for (uint32_t i = 0; i < mBoneCount; ++i)
        if (!IsSoundBone(mBoneRecords[i]))
            return true;
    return false;
}

bool MeshJiggleSim::HasNonUnitRotation() const
{
    for (uint32_t i = 0; i < mBoneCount; ++i)
        if (!HasUnitRotation(mBoneRecords[i]))
            return true;
    return false;
}

bool MeshJiggleSim::HasNonFiniteState() const
{
    for (uint32_t i = 0; i < mBoneCount; ++i) {
        const MeshJiggleBone& b = mBoneRecords[i];
        if (!JgFinite(b.mPosition) || !JgFinite(JgFromQuat(b.mOrientation)) || !JgFinite(b.mMomentum) ||
            !JgFinite(b.mAngularMomentum))
            return true;
    }
    return false;
}

void MeshJiggleSim::WriteBack(Animation::Controller& pose, const Mat44& world) const
{
    const int n = JgPoseCount(pose);
    // The simulation runs in world space and the pose is in model space, so each bone goes through
    // the inverse of the owner's matrix.
    const Mat44 inverse = JgRigidInverse(world);
    for (uint32_t i = 0; i < mBoneCount; ++i) {
        const MeshJiggleBone& b = mBoneRecords[i];
        if (b.mSkeletonIndex < 0 || b.mSkeletonIndex >= n)
            continue;
        // A NaN or infinite bone, one whose rotation is not unit or one off
        // its limits is left to the animation until the next update resets
        // it: written into the pose it would spoil the whole figure's
        // skinning and bounds.
        if (!IsSoundBone(b))
            continue;
        Mat44 m;
        JgQuatRows(m, JgFromQuat(b.mOrientation));
        JgSetRow(m, 3, Vec4(b.mPosition.x, b.mPosition.y, b.mPosition.z, 1.0f));
        pose.SetBoneFromMatrix(b.mSkeletonIndex, JgAffine(m, inverse));
    }
}

bool MeshJiggleSim::UpdateOn(Animation::Controller& pose, const Mat44& world, float dt, jov::TaskBuilder* builder)
{
    // True here as well: false is kept for commands that did not fit in the builder.
    if (mDisabled || !JgEnabled())
        return true;
    mOwnerWorld = world;
    mFrameDt = Vec4(dt, dt, dt, dt);
    if (builder)
        return MeshJiggleSimSched::Append(*this, *builder, pose.GetModel(), JgPoseCount(pose));
    // A paused or nearly empty frame skips the step, since the velocities divide by h. The
    // write-back below still runs, with the bones as the last step left them.
    if (dt > 0.00001f) {
        // A long frame is simulated as a single step of 0.04, with no further steps to catch up. A
        // frame of 0.1 therefore advances the bones by 0.04.
        const float h = dt > 0.04f ? 0.04f : dt;
        UpdateBoneTargets(pose, world, h);
        // Needs the new targets and must come before the ellipsoid update. The prime already moves
        // the ellipsoids to their new places, so the update after it measures no travel from the
        // jump.
        PrimeOverJump(pose.GetModel(), JgPoseCount(pose), world);
        UpdateEllipseFrames(pose, world, h);
        UpdateSpringTargets(pose, world, h);
        // A NaN or infinite state escapes the length test (a NaN length is
        // not above the limit) and would stay for good: it resets too.
        const bool nonFinite = HasNonFiniteState();
        if (nonFinite && !mNonFiniteLogged) {
            std::fprintf(stderr, "jiggle bones: entity %u had a NaN or infinite bone state; reset\n", unsigned(mOwner));
            mNonFiniteLogged = 1;
        }
        // Comes after all three updates so that Reset puts the bones on this frame's targets and
        // clears velocities measured against outdated frames.
        if (mResetRequested || nonFinite || IsUnstable() || HasNonUnitRotation()) {
            Reset();
            mResetRequested = 0;
        }
        Integrate(h);
        ApplyRestrictions();
        // A step that runs away, goes NaN, leaves a bone off its limits or
        // a rotation off unit length is not shown either: the bones go back
        // onto the animation's targets now (a chained bone's last target
        // came from its parent's state in the step), before their state
        // reaches the pose, the skinning and the figure's bounds.
        if (HasUnsoundStep()) {
            if (!mStepResetLogged) {
                std::fprintf(stderr, "jiggle bones: entity %u ran out of its limits in a step; reset onto the animation\n",
                             unsigned(mOwner));
                mStepResetLogged = 1;
            }
            // Brings chained bones back to targets from the animation, which Reset then copies.
            // The momenta computed on the way do not matter, as Reset clears them.
            UpdateBoneTargets(pose, world, h);
            Reset();
        }
    }
    WriteBack(pose, world);
    return true;
}

void MeshJiggleSim::Update(jov::TaskBuilder* builder)
{
    if (mDisabled || !JgEnabled())
        return;
    Animation::Controller* pose = nullptr;
    Mat44 world;
    float dt = 0.0f;
    if (!JgOwnerPose(mOwner, pose, world, &dt))
        return;
    UpdateOn(*pose, world, dt, builder);
}

void MeshJiggleSim::PrimeOn(const Animation::Controller& pose, const Mat44& world)
{
    PrimeOn(pose.GetModel(), JgPoseCount(pose), world);
}

void MeshJiggleSim::PrimeOn(const VintraMath::TQPair* model, int poseCount, const Mat44& world)
{
    if (!JgEnabled())
        return;
    for (uint32_t i = 0; i < mEllipseCount; ++i) {
        MeshJiggleRestrictEllipse& e = mEllipseRecords[i];
        // Kept so that the previous position can be shifted by the same distance as the current
        // one.
        const Vec4 old = e.mWorldPosition;
        e.mPrevWorldOrientation = e.mWorldOrientation;
        const Mat44 m = JgFull(JgModel(model, poseCount, e.mSkeletonIndex), world);
        e.mWorldTransform = JgFull(e.mLocalTransform, m);
        e.mWorldToEllipse = JgAffine(JgRigidInverse(m), e.mInvLocalTransform);
        e.mWorldPosition = JgPoint(e.mOffset, m);
        e.mPrevWorldPosition = JgAdd(e.mPrevWorldPosition, JgSub(e.mWorldPosition, old));
        e.mWorldVelocity = Vec4();
        e.mWorldAngularVelocity = Vec4();
    }
    for (uint32_t i = 0; i < mBoneCount; ++i) {
        MeshJiggleBone& b = mBoneRecords[i];
        const Vec4 old = b.mTargetPosition;
        Mat44 rest;
        JgQuatRows(rest, JgFromQuat(b.mRestRotation));
        JgSetRow(rest, 3, b.mRestOffset);
        const Mat44 f = JgAffine(JgAffine(rest, JgModel(model, poseCount, b.mSkeletonParentIndex)), world);
        b.mTargetPosition = JgRow(f, 3);
        const Quat q = JgToQuat(JgQuatFast(f));
        b.mTargetOrientation = q;
        // The jump of the target, which is added to the bone as well, so the bone keeps its offset
        // from the target. If a target goes from x = 1 to x = 6, a bone at 1.02 ends at 6.02. The
        // orientation is not carried over in this way but set to the target's.
        const Vec4 d = JgSub(b.mTargetPosition, old);
        b.mTargetMomentum = Vec4();
        b.mTargetAngularMomentum = Vec4();
        b.mPrevTargetPosition = JgAdd(b.mPrevTargetPosition, d);
        // Equal to the new target, so the turn just made is not seen as a jump again.
        b.mPrevTargetOrientation = q;
        b.mPosition = JgAdd(b.mPosition, d);
        b.mMomentum = Vec4();
        b.mOrientation = q;
        b.mAngularMomentum = Vec4();
    }
    for (uint32_t i = 0; i < mSpringCount; ++i) {
        mSpringRecords[i].mTargetBoneVelocity = Vec4();
        mSpringRecords[i].mTargetBoneAngularVelocity = Vec4();
    }
}

void MeshJiggleSim::Prime()
{
    if (!JgEnabled())
        return;
    Animation::Controller* pose = nullptr;
    Mat44 world;
    // When the owner has no pose or location, the bones stay as they are.
    if (JgOwnerPose(mOwner, pose, world, nullptr))
        PrimeOn(*pose, world);
}

void MeshJiggleSim::DebugDisplay()
{
    // Without a manager the marks are still worked out; with one, its display switch decides.
    if (gpMeshJiggleManager && !gpMeshJiggleManager->mDebugDisplay)
        return;
    // Debug drawing is empty in this system: the marks are worked out from
    // the state and dropped, and nothing is written.
    float sink = 0.0f;
    for (uint32_t i = 0; i < mBoneCount; ++i) {
        const MeshJiggleBone& b = mBoneRecords[i];
        if (mShowAllTargets || (b.mShowFlags & 2u))
            sink += JgDot3(b.mTargetPosition, b.mTargetPosition);
        if (mShowAllBones || (b.mShowFlags & 1u))
            sink += JgDot3(b.mPosition, b.mPosition);
        if (mShowMomentum)
            sink += JgDot3(b.mMomentum, b.mMomentum);
    }
    (void)sink;
}

} // namespace Morvek
