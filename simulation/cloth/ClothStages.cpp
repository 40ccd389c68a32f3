// The cloth's motion tracking: once per stepped frame, how the wearer's
// spine bone, the hips frame and the particle cloud moved since the last
// tracked frame, with the snapshots a reader needs to form one frame's
// change, and the settling countdown after a pose jump.
#include "simulation/cloth/ClothStages.h"

#include "simulation/cloth/ClothMath.h"
#include "simulation/cloth/ClothPiece.h"

#include "animation/core/Controller.h"
#include "animation/core/Skeleton.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/ChoreManager.h"

#include "engine/entity/LocationComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cmath>

namespace Morvek {

namespace {

// The frame of the jump counts as the first of these: TrackMotion sets 15 and takes one off in the
// same call, so the jump frame and the 14 after it are settled.
constexpr int32_t kClothSettleFrames = 15;

// The unit quaternion of m's rotation rows: the candidate led by the largest
// of the x, y, z diagonal terms and the trace, the trace winning only when
// strictly greater; its leading component is positive.
ClothVec ClothMatrixQuat(const VintraMath::Mat44& m)
{
    const float m00 = m.m[0][0], m11 = m.m[1][1], m22 = m.m[2][2];
    const float trace = m00 + m11 + m22;
    // For a rotation these are 4x², 4y², 4z² and 4w². Each candidate below is the quaternion times
    // four times its leading component, so leading with a large one keeps the later normalisation
    // away from a near-zero length.
    const float cx = 1.0f + m00 - m11 - m22, cy = 1.0f - m00 + m11 - m22, cz = 1.0f - m00 - m11 + m22,
                cw = 1.0f + trace;
    ClothVec q;
    // A trace above the largest diagonal term is above the other two as well, so failing here on
    // the trace falls through to the last branch. Identity has trace 3 against 1 and gives (0, 0,
    // 0, 4), which normalises to (0, 0, 0, 1).
    if (m00 >= m11 && m00 >= m22 && !(trace > m00))
        q = ClothVec(cx, m.m[0][1] + m.m[1][0], m.m[2][0] + m.m[0][2], m.m[1][2] - m.m[2][1]);
    else if (m11 >= m22 && !(trace > m11))
        q = ClothVec(m.m[0][1] + m.m[1][0], cy, m.m[1][2] + m.m[2][1], m.m[2][0] - m.m[0][2]);
    else if (!(trace > m22))
        q = ClothVec(m.m[2][0] + m.m[0][2], m.m[1][2] + m.m[2][1], cz, m.m[0][1] - m.m[1][0]);
    else
        q = ClothVec(m.m[1][2] - m.m[2][1], m.m[2][0] - m.m[0][2], m.m[0][1] - m.m[1][0], cw);
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    return ClothScale(q, ClothRsqrt(n));
}

// ω = 2·(((q1 − q0)/dt) ⊗ conj(q1)), no sign alignment between the two.
ClothVec ClothAngularVelocity(const VintraMath::Mat44& previous, const VintraMath::Mat44& current, float invDt)
{
    // The difference is a chord, not an arc: a turn of θ gives 2·sin(θ/2)/dt, so 60 degrees in one
    // frame reads as 1.0/dt instead of 1.047/dt. Equal matrices give exactly zero.
    const ClothVec q0 = ClothMatrixQuat(previous), q1 = ClothMatrixQuat(current);
    const ClothVec a = ClothScale(ClothSub(q1, q0), invDt);
    const ClothVec b(-q1.x, -q1.y, -q1.z, q1.w);
    const ClothVec p(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                     a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    return ClothScale(p, 2.0f);
}

// c in the frame's coordinates (the fourth lane of c takes no part).
ClothVec ClothIntoFrame(const ClothVec& c, const VintraMath::Mat44& f)
{
    ClothVec out;
    float* o = &out.x;
    // Row vector times matrix with an implied fourth lane of 1, so the translation row applies.
    // The matrix must be the inverse of the frame's own, as callers pass mHipsMatrixInv.
    for (int k = 0; k < 4; ++k)
        o[k] = c.x * f.m[0][k] + c.y * f.m[1][k] + c.z * f.m[2][k] + f.m[3][k];
    return out;
}

// Without an animation component, chore manager or skeleton the result is a default-constructed
// matrix; a skeleton that lacks the named bone falls back to bone 0.
VintraMath::Mat44 ClothSpineModelMatrix(const ClothPiece& piece)
{
    VintraMath::Mat44 out;
    ChoreManager* chores = piece.mAnimation ? piece.mAnimation->choreManager : nullptr;
    const Animation::Skeleton* skeleton = chores ? chores->GetSkeleton() : nullptr;
    if (!skeleton)
        return out;
    static JOV_CONSTANT_NAME(spineName, "spine[3]");
    int bone = skeleton->FindBoneIndex(CRCInStringConstant(&spineName), false);
    if (bone < 0)
        bone = 0;
    chores->GetController().GetBoneModelSpaceMatrix(bone, out);
    return out;
}

} // namespace

// Only the x lane of invDt is used. Each quantity goes through the same order: save the old value,
// compute the new one, then difference the two; moving a save below its computation would make
// that change zero.
void ClothWindState::TrackMotion(const VintraMath::Vec4&, const VintraMath::Vec4& invDt)
{
    if (!mPiece)
        return;
    const ClothPiece& piece = *mPiece;
    const ClothSkinPart& skin = piece.mSkin;
    // On the first frame there is no earlier state, so each snapshot kept here is seeded from the
    // current value before it is differenced. The spine and centroid velocities then start at zero
    // instead of spiking.
    const bool first = piece.mFreshlySetUp;
    const float idt = invDt.x;

    mPrevSpineWorldMatrix = mSpineWorldMatrix;
    mPrevSpineWorldMatrixInv = mSpineWorldMatrixInv;
    mPrevSpineLinearVelocity = mSpineLinearVelocity;
    mPrevSpineAngularVelocity = mSpineAngularVelocity;

    const LocationComp* location = RenGetMatrix(piece.mOwner);
    const VintraMath::Mat44 world = location ? location->matrix : VintraMath::Mat44();
    // Bone to model, then model to world: with row vectors the left matrix applies first, and the
    // position read below sits in row 3.
    mSpineWorldMatrix = ClothMul(ClothSpineModelMatrix(piece), world);
    mSpineWorldMatrixInv = ClothInvert(mSpineWorldMatrix);
    if (first) {
        mPrevSpineWorldMatrix = mSpineWorldMatrix;
        mPrevSpineWorldMatrixInv = mSpineWorldMatrixInv;
    }
    const ClothVec spineAt(mSpineWorldMatrix.m[3][0], mSpineWorldMatrix.m[3][1], mSpineWorldMatrix.m[3][2],
                           mSpineWorldMatrix.m[3][3]);
    const ClothVec spineWas(mPrevSpineWorldMatrix.m[3][0], mPrevSpineWorldMatrix.m[3][1], mPrevSpineWorldMatrix.m[3][2],
                            mPrevSpineWorldMatrix.m[3][3]);
    mSpineLinearVelocity = ClothScale(ClothSub(spineAt, spineWas), idt);
    mSpineAngularVelocity = ClothAngularVelocity(mPrevSpineWorldMatrix, mSpineWorldMatrix, idt);

    if (first) {
        mPrevSpineLinearVelocity = mSpineLinearVelocity;
        mPrevSpineAngularVelocity = mSpineAngularVelocity;
    } else {
        mPrevCentroid = mCentroid;
        mPrevCentroidLocal = mCentroidLocal;
        mPrevCentroidVelocity = mCentroidVelocity;
        mPrevCentroidVelocityLocal = mCentroidVelocityLocal;
        for (int k = 0; k < 4; ++k)
            mPrevHangAngles[k] = mHangAngles[k];
        mPrevFrameAngularVelocity = mFrameAngularVelocity;
    }

    // The attached part: fixed particles that belong to an active triangle.
    ClothVec fixedSum = ClothZero(), sum = ClothZero();
    float fixedCount = 0.0f;
    // The plain sum takes in every particle, fixed and orphan ones included; only the attached
    // mean is filtered.
    for (uint32_t i = 0; i < skin.mParticleCount; ++i) {
        const ClothParticleHotData& hot = skin.mParticleHot[i];
        sum = ClothAdd(sum, hot.mPos);
        if ((hot.mFlags & kClothParticleFixed) && !(hot.mFlags & kClothParticleOrphan)) {
            fixedSum = ClothAdd(fixedSum, hot.mPos);
            fixedCount += 1.0f;
        }
    }
    // The count guard keeps the reciprocal off zero when no particle is attached.
    const ClothVec fixedMean = fixedCount > 0.0f ? ClothScale(fixedSum, ClothRcp(fixedCount)) : ClothZero();
    mFixedCentroidLocal = ClothIntoFrame(fixedMean, skin.mHipsMatrixInv);
    // A cloth without particles keeps its centroid at the origin: nothing is moved by it.
    mCentroid = skin.mParticleCount ? ClothScale(sum, ClothRcp(float(skin.mParticleCount))) : ClothZero();
    mCentroidLocal = ClothIntoFrame(mCentroid, skin.mHipsMatrixInv);

    if (first) {
        mPrevCentroid = mCentroid;
        mPrevCentroidLocal = mCentroidLocal;
    }
    mCentroidVelocity = ClothScale(ClothSub(mCentroid, mPrevCentroid), idt);
    // Each local centroid was taken through its own frame's hips matrix, so cloth carried rigidly
    // along with the hips has zero local velocity however fast the wearer moves.
    mCentroidVelocityLocal = ClothScale(ClothSub(mCentroidLocal, mPrevCentroidLocal), idt);
    if (first) {
        mPrevCentroidVelocity = mCentroidVelocity;
        mPrevCentroidVelocityLocal = mCentroidVelocityLocal;
    }
    // With invDt 30, a centroid that moves 0.1 after a still frame has velocity 3 and acceleration
    // 90.
    mCentroidAccel = ClothScale(ClothSub(mCentroidVelocity, mPrevCentroidVelocity), idt);
    mCentroidAccelLocal = ClothScale(ClothSub(mCentroidVelocityLocal, mPrevCentroidVelocityLocal), idt);

    const ClothVec d = ClothSub(mCentroidLocal, mFixedCentroidLocal);
    // Both angles are zero when the cloth's centroid lies straight down the hips frame's negative
    // z from the attached part. An offset of (0, 1, -1) gives π/4 and 0; (1, 0, -1) gives 0 and
    // -π/4. Entries 2 and 3 are not written here.
    mHangAngles[0] = std::atan2(d.y, -d.z);
    mHangAngles[1] = std::atan2(-d.x, -d.z);
    if (first)
        for (int k = 0; k < 4; ++k)
            mPrevHangAngles[k] = mHangAngles[k];

    // The previous hips matrix belongs to the skin part and is only read here, unlike the spine's,
    // which this class saves itself.
    mFrameAngularVelocity = ClothAngularVelocity(skin.mPrevHipsMatrix, skin.mHipsMatrix, idt);
    if (first)
        mPrevFrameAngularVelocity = mFrameAngularVelocity;
    mFrameAngularAccel = ClothScale(ClothSub(mFrameAngularVelocity, mPrevFrameAngularVelocity), idt);

    // A new jump during the countdown restarts it at the full length.
    if (skin.mPoseJumped || skin.mTeleported)
        mSettleFrames = kClothSettleFrames;
    else if (mSettleFrames == 0)
        return;
    --mSettleFrames;
    // Setting these snapshots to the current values makes a reader that differences them see no
    // change while settling. The velocities and accelerations computed above stay as they are, and
    // the next call saves the current values again before computing, so its own differences are
    // unaffected.
    for (int k = 0; k < 4; ++k)
        mPrevHangAngles[k] = mHangAngles[k];
    mPrevCentroid = mCentroid;
    mPrevCentroidLocal = mCentroidLocal;
    mPrevCentroidVelocity = mCentroidVelocity;
    mPrevCentroidVelocityLocal = mCentroidVelocityLocal;
    mPrevSpineWorldMatrix = mSpineWorldMatrix;
    mPrevSpineWorldMatrixInv = mSpineWorldMatrixInv;
    mPrevSpineLinearVelocity = mSpineLinearVelocity;
    mPrevSpineAngularVelocity = mSpineAngularVelocity;
}

} // namespace Morvek
