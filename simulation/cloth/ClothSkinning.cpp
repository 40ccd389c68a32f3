// The skinning stage of a cloth piece: on the main thread the binding
// classes, the per-step clearing of the accumulators, the owner and hips
// frames, the root velocity, the step factors, teleports and pose jumps and
// the delayed detangle request; on a worker (and once at construction) the
// program that skins every particle from the animated pose.
#include "simulation/cloth/ClothSkinPart.h"

#include "simulation/cloth/ClothMath.h"
#include "simulation/cloth/ClothPiece.h"
#include "simulation/cloth/ClothTaskAppend.h"

#include "animation/core/Controller.h"
#include "animation/core/Skeleton.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/ChoreManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace Morvek {

namespace {

// Covers bits 1, 5, 6 and 7, none of which is a named particle flag, so the binding classes
// survive the clearing.
constexpr uint32_t kClothStageClearedFlags = 0xE2;
// Compared with a squared distance, so the limit is 3 units.
constexpr float kClothPoseJumpDistanceSq = 9.0f;

// Any missing link yields null, and the callers then fall back to default matrices.
ChoreManager* ClothChores(const ClothPiece* piece)
{
    return piece && piece->mAnimation ? piece->mAnimation->choreManager : nullptr;
}

VintraMath::Mat44 ClothOwnerWorld(const ClothPiece* piece)
{
    const LocationComp* location = piece ? RenGetMatrix(piece->mOwner) : nullptr;
    return location ? location->matrix : VintraMath::Mat44();
}

// Rows of the (unnormalised) quaternion's rotation, row 3 the translation.
VintraMath::Mat44 ClothBoneMatrix(const ClothVec& q, const ClothVec& t)
{
    VintraMath::Mat44 m;
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // Rows are the images of the axes, for row vectors multiplied from the left. A quaternion of
    // (0, 0, 0.707, 0.707) gives a first row of (0, 1, 0), so x turns into y. A quaternion that is
    // not of unit length also scales.
    const float r[3][3] = {{1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * w * z, 2 * x * z - 2 * w * y},
                           {2 * x * y - 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * w * x},
                           {2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, 1 - 2 * x * x - 2 * y * y}};
    for (int i = 0; i < 3; ++i) {
        for (int c = 0; c < 3; ++c)
            m.m[i][c] = r[i][c];
        m.m[i][3] = 0.0f;
    }
    m.m[3][0] = t.x, m.m[3][1] = t.y, m.m[3][2] = t.z, m.m[3][3] = 1.0f;
    return m;
}

// All five values equal, a NaN never counting as equal.
bool ClothBindingUnchanged(const float cache[5], const float now[5])
{
    for (int i = 0; i < 5; ++i)
        if (!(cache[i] == now[i]))
            return false;
    return true;
}

} // namespace

// Expects FillSkinParams to have filled the block for this step. All bone matrices are built
// before the particle loop, because each particle blends up to four of them.
void ClothSkinPartRun(ClothSkinPartParams* shared)
{
    const ClothSkinPartParams p = *shared;
    // The owner's world matrix is applied here once per bone, so the skinned results come out
    // directly in world space.
    for (uint32_t i = 0; i < p.mBoneCount; ++i)
        p.mBoneMatrices[i] = ClothMul(ClothBoneMatrix(p.mBoneRotations[i], p.mBoneTranslations[i]), p.mWorldMatrix);
    // In registers, each lane as ClothTransformPoint and ClothTransformDirection
    // (fourth lane 0), ClothScale and ClothAdd make it.
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const __m128 invDt = _mm_set1_ps(p.mInvDt);
    for (uint32_t n = 0; n < p.mParticleCount; ++n) {
        ClothParticle& particle = p.mParticles[n];
        ClothParticleHotData& hot = p.mHot[n];
        __m128 s = _mm_setzero_ps(), normal = _mm_setzero_ps();
        const ClothVec& rest = particle.mRestPosition;
        const ClothVec& restNormal = particle.mRestNormal;
        for (int k = 0; k < 4; ++k) {
            const int32_t bone = particle.mBones[k];
            // An index outside the palette uses the owner's matrix, so that share of the vertex
            // moves rigidly with the owner.
            const VintraMath::Mat44& m = (bone >= 0 && uint32_t(bone) < p.mBoneCount) ? p.mBoneMatrices[bone] : p.mWorldMatrix;
            const __m128 w = _mm_set1_ps(particle.mBoneWeights[k]);
            const __m128 r0 = _mm_loadu_ps(m.m[0]), r1 = _mm_loadu_ps(m.m[1]), r2 = _mm_loadu_ps(m.m[2]);
            const __m128 point = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(rest.x), r0), _mm_mul_ps(_mm_set1_ps(rest.y), r1)),
                                                       _mm_mul_ps(_mm_set1_ps(rest.z), r2)),
                                            _mm_loadu_ps(m.m[3]));
            const __m128 direction = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(restNormal.x), r0), _mm_mul_ps(_mm_set1_ps(restNormal.y), r1)),
                                                _mm_mul_ps(_mm_set1_ps(restNormal.z), r2));
            // The weights are not renormalised here, so they have to sum to 1; a smaller sum would
            // draw the point toward the world origin.
            s = _mm_add_ps(s, _mm_mul_ps(_mm_and_ps(point, xyz), w));
            normal = _mm_add_ps(normal, _mm_mul_ps(_mm_and_ps(direction, xyz), w));
        }
        // Saved before the store below overwrites it, since the velocity is the difference between
        // the two.
        particle.mPrevSkinnedPosition = particle.mSkinnedPosition;
        // The aligned store relies on the 16-byte alignment of ClothParticle, which the array's
        // allocation has to honour.
        _mm_store_ps(&particle.mSkinnedPosition.x, s);
        _mm_store_ps(&particle.mSkinnedNormal.x, normal);
        ClothVec reach;
        // The velocity that covers the skin's motion in one step: 0.02 units in 0.02 seconds gives
        // 1 unit per second.
        _mm_store_ps(&reach.x, _mm_mul_ps(_mm_sub_ps(s, _mm_load_ps(&particle.mPrevSkinnedPosition.x)), invDt));
        if (p.mReset == 1) {
            hot.mPos = particle.mSkinnedPosition;
            hot.mVel = reach;
        } else if (hot.mFlags & kClothParticleFixed) {
            // A fixed particle starts the step at the old skin position and arrives at the new one
            // when moved by this velocity for dt. Free and bound particles keep their simulated
            // state.
            hot.mPos = particle.mPrevSkinnedPosition;
            hot.mVel = reach;
        }
    }
    *shared = p;
}

void ClothSkinPart::ReadHipsMatrix(VintraMath::Mat44& out) const
{
    // Written first, so the caller gets a defined matrix even without a skeleton.
    out = VintraMath::Mat44();
    ChoreManager* chores = ClothChores(mPiece);
    const Animation::Skeleton* skeleton = chores ? chores->GetSkeleton() : nullptr;
    if (!skeleton)
        return;
    static JOV_CONSTANT_NAME(hipsName, "hips[0]");
    int bone = skeleton->FindBoneIndex(CRCInStringConstant(&hipsName), false);
    if (bone < 0)
        bone = 0;
    chores->GetController().GetBoneModelSpaceMatrix(bone, out);
}

// Sorts particles into fixed, bound and free by their painted binding value, then runs the
// freezing countdown. The sorting happens only when a threshold, bracket or tweak has changed; the
// countdown runs on every call.
void ClothSkinPart::UpdateBinding(float dt)
{
    const float now[5] = {mBindingSkinningThreshold, mBindingFreezeThreshold, mBracketBindingMinVal,
                          mBracketBindingMaxVal, mBindingSkinningTweakValue};
    if (!ClothBindingUnchanged(mBindingCache, now)) {
        std::memcpy(mBindingCache, now, sizeof now);
        const float s = now[0], f = now[1], lo = now[2], hi = now[3], w = now[4];
        const float range = hi - lo;
        // A bracket narrower than 1e-5 maps both thresholds to 0 instead of dividing by almost
        // nothing. With a tweak of 0, every binding value from 0 up then counts as attached.
        const float a = std::fabs(range) < 1e-5f ? 0.0f : 1.0f / range;
        // Both thresholds are mapped into the bracket. With a bracket of 0 to 1 they stay 0.999
        // and 0.001, and c is 1 / 0.998.
        const float freeze = (f - lo) * a, skin = (s - lo) * a;
        const float c = std::fabs(freeze - skin) < 1e-5f ? 0.0f : 1.0f / (freeze - skin);
        for (uint32_t n = 0; n < mParticleCount; ++n) {
            ClothParticle& p = mParticles[n];
            ClothParticleHotData& hot = mParticleHot[n];
            const float v = p.mBindingValue;
            // A positive tweak lowers both limits and so holds more of the cloth: 0.2 moves the
            // freeze limit from 0.999 to 0.799.
            if (v >= freeze - w) {
                // Particles already fixed or freezing are left alone, so a repeated sort neither
                // releases them nor restarts their timer.
                if (!(hot.mFlags & (kClothParticleFixed | kClothParticleFreezing))) {
                    hot.mFlags |= kClothParticleFreezing | kClothParticleBound;
                    p.mFreezeTimer = 0.0f;
                    p.mFreezeMarker = -1;
                }
            } else if (v >= skin - w) {
                hot.mFlags = (hot.mFlags | kClothParticleBound) & ~(kClothParticleFixed | kClothParticleFreezing);
                p.mFreezeTimer = 0.0f;
                p.mFreezeMarker = 0;
                // Grows from 0 at the skinning limit to 1 at the freeze limit. With the limits
                // above and no tweak, a value of 0.5 gives 0.499 / 0.998 = 0.5.
                hot.mRestorationWeight = (v - (skin - w)) * c;
            } else {
                // The old restoration weight stays in place; the cleared bound flag is what marks
                // the particle as free.
                hot.mFlags &= ~(kClothParticleFixed | kClothParticleBound | kClothParticleFreezing);
                p.mFreezeMarker = 0;
            }
        }
    }
    for (uint32_t n = 0; n < mParticleCount; ++n) {
        ClothParticle& p = mParticles[n];
        ClothParticleHotData& hot = mParticleHot[n];
        if (!(hot.mFlags & kClothParticleFreezing))
            continue;
        p.mFreezeTimer -= dt;
        // The sort starts the timer at 0, so any positive dt fixes the particle within the same
        // call, while a dt of 0 leaves it freezing.
        if (p.mFreezeTimer < 0.0f) {
            p.mFreezeTimer = 0.0f;
            hot.mFlags = (hot.mFlags | kClothParticleFixed) & ~(kClothParticleBound | kClothParticleFreezing);
            p.mFreezeMarker = 0;
        }
    }
}

// Moves the current and skinned positions and makes the previous ones equal to them, with
// velocities at zero, so the jump does not turn into speed. It has to precede the skinning
// program, which takes mSkinnedPosition as the previous pose.
void ClothSkinPart::ApplyTeleport(const VintraMath::Mat44& t)
{
    for (uint32_t n = 0; n < mParticleCount; ++n) {
        ClothParticle& p = mParticles[n];
        ClothParticleHotData& hot = mParticleHot[n];
        hot.mPos = ClothTransformPoint(hot.mPos, t);
        p.mPrevPosition = hot.mPos;
        p.mSkinnedPosition = ClothTransformPoint(p.mSkinnedPosition, t);
        p.mPrevSkinnedPosition = p.mSkinnedPosition;
        hot.mVel = ClothZero();
        p.mPrevVelocity = ClothZero();
    }
}

// Needs a nonzero dt, as the velocity and the inverse factors divide by it. The old frames are
// saved before new ones are read, and the jump test comes last because it compares the two.
void ClothSkinPart::PrepareStep(float dt)
{
    ClothPiece* piece = mPiece;
    const bool fresh = piece && piece->mFreshlySetUp;
    UpdateBinding(dt);
    for (uint32_t n = 0; n < mParticleCount; ++n) {
        ClothParticle& p = mParticles[n];
        ClothParticleHotData& hot = mParticleHot[n];
        // The sums of the last step are emptied here, before the later stages add to them again.
        hot.mVuror = ClothZero();
        p.mStepScratch = ClothZero();
        p.mPositionCorrection = ClothZero();
        hot.mFlags &= ~kClothStageClearedFlags;
    }
    const float idt = 1.0f / dt;

    mPrevWorldMatrix = mWorldMatrix;
    mPrevWorldMatrixInv = mWorldMatrixInv;
    mWorldMatrix = ClothOwnerWorld(piece);
    mWorldMatrixInv = ClothInvert(mWorldMatrix);

    VintraMath::Mat44 hips;
    ReadHipsMatrix(hips);
    mPrevHipsMatrix = mHipsMatrix;
    mPrevHipsMatrixInv = mHipsMatrixInv;
    // The hips are read in model space, and the product with the owner's matrix places them in the
    // world.
    mHipsMatrix = ClothMul(hips, mWorldMatrix);
    mHipsMatrixInv = ClothInvert(mHipsMatrix);

    const ClothVec root(mHipsMatrix.m[3][0], mHipsMatrix.m[3][1], mHipsMatrix.m[3][2], mHipsMatrix.m[3][3]);
    ClothVec moved = ClothZero();
    // A freshly set up piece has no earlier root position, so its motion counts as zero.
    if (!fresh) {
        moved = ClothSub(root, mRootPosition);
        mLastRootVelocity = mRootVelocity;
    }
    mRootPosition = root;
    mRootVelocity = ClothScale(moved, idt);
    // The flag still tells of the previous step here; it is cleared and decided anew further down.
    if (mPoseJumped)
        mRootVelocity = mLastRootVelocity = ClothZero();
    // Previous frames equal to the current ones let the first step begin without motion, and also
    // keep the distance test below at 0.
    if (fresh) {
        mPrevWorldMatrix = mWorldMatrix;
        mPrevWorldMatrixInv = mWorldMatrixInv;
        mPrevHipsMatrix = mHipsMatrix;
        mPrevHipsMatrixInv = mHipsMatrixInv;
        mLastRootVelocity = mRootVelocity;
    }

    // With dt 0.02 and an inverse mass of 100 the stiffness factor is -0.04 and its reciprocal
    // -25; the damping factor is -2 and its reciprocal -0.5.
    mStepStiffnessFactor = -dt * dt * mInvParticleMass;
    mInvStepStiffnessFactor = 1.0f / mStepStiffnessFactor;
    mStepDampingFactor = -dt * mInvParticleMass;
    mInvStepDampingFactor = 1.0f / mStepDampingFactor;

    if (piece) {
        ClothIntegrator& integration = piece->mIntegration;
        // Each diagonal holds 32 bytes per particle, and a null array is skipped.
        if (integration.mStiffnessDiag)
            std::memset(static_cast<void*>(integration.mStiffnessDiag), 0, size_t(mParticleCount) * 32);
        if (integration.mDampingDiag)
            std::memset(static_cast<void*>(integration.mDampingDiag), 0, size_t(mParticleCount) * 32);
    }

    mPoseJumped = 0;
    const float dx = mHipsMatrix.m[3][0] - mPrevHipsMatrix.m[3][0];
    const float dy = mHipsMatrix.m[3][1] - mPrevHipsMatrix.m[3][1];
    const float dz = mHipsMatrix.m[3][2] - mPrevHipsMatrix.m[3][2];
    // Hips moved by (2, 2, 1) give exactly 9 and pass as normal motion; (3, 1, 0) gives 10 and
    // counts as a jump. A requested teleport takes this path at any distance.
    if (mTeleported || dx * dx + dy * dy + dz * dz > kClothPoseJumpDistanceSq) {
        mPoseJumped = 1;
        // The rigid motion from the old hips frame to the new one. It has to be computed before
        // the previous matrices are overwritten below.
        const VintraMath::Mat44 t = ClothMul(mPrevHipsMatrixInv, mHipsMatrix);
        mPrevWorldMatrix = mWorldMatrix;
        mPrevWorldMatrixInv = mWorldMatrixInv;
        mPrevHipsMatrix = mHipsMatrix;
        mPrevHipsMatrixInv = mHipsMatrixInv;
        // The request is used up, and SetMoveTransform accepts new transforms again.
        mTeleported = 0;
        ApplyTeleport(t);
    }

    if (mDetangleModeDelay >= 1) {
        if (mDetangleModeDelay == 1)
            mDetangleMode = mDetangleModeRequest;
        --mDetangleModeDelay;
    }
}

void ClothSkinPart::FillSkinParams(uint8_t reset, float dt)
{
    // Before the block exists there is nothing to fill, and callers need no check of their own.
    if (!mSkinParams)
        return;
    ClothSkinPartParams& p = *mSkinParams;
    p.mParticleCount = mParticleCount;
    p.mBoneCount = mBoneCount;
    p.mReset = reset;
    p.mInvDt = 1.0f / dt;
    p.mHot = mParticleHot;
    p.mParticles = mParticles;
    p.mBoneRotations = mBoneRotations;
    p.mBoneTranslations = mBoneTranslations;
    p.mBoneMatrices = mBoneMatrices;
    const Ren* ren = mPiece && mPiece->mOwner ? RenGetRecord(mPiece->mOwner) : nullptr;
    const LocationComp* location = ren ? RenGetLocationComp(ren) : nullptr;
    p.mWorldMatrix = location ? location->matrix : VintraMath::Mat44();

    ChoreManager* chores = ClothChores(mPiece);
    const Animation::Controller* controller = chores ? &chores->GetController() : nullptr;
    const VintraMath::TQPair* pose = controller ? controller->GetCurrentBuffer() : nullptr;
    const int skeletonBones = pose ? controller->GetBoneCount() : 0;
    for (uint32_t i = 0; i < mBoneCount; ++i) {
        // Particles index this small palette and the palette names the skeleton's bones, so just
        // the bones the cloth uses are copied. The program then reads no animation data itself.
        const int32_t k = mBonePalette[i];
        if (k >= 0 && k < skeletonBones) {
            const VintraMath::TQPair& entry = pose[k];
            mBoneRotations[i] = ClothVec(entry.q.x, entry.q.y, entry.q.z, entry.q.w);
            mBoneTranslations[i] = entry.t;
        } else {
            // No rotation and no offset make the bone matrix equal to the owner's world matrix,
            // the same fallback the program uses for a bad index.
            mBoneRotations[i] = ClothVec(0.0f, 0.0f, 0.0f, 1.0f);
            mBoneTranslations[i] = ClothZero();
        }
    }
}

// Fills the block and runs the program on the calling thread, so the skinned positions are ready
// on return. A reset of 1 also puts every particle onto its skin.
void ClothSkinPart::PoseNow(uint8_t reset, float dt)
{
    FillSkinParams(reset, dt);
    if (mSkinParams)
        ClothSkinPartRun(mSkinParams);
}

// The task works from mSkinParams, which PrepareSkinTask has to fill for the step before the task
// runs.
void ClothSkinPart::AppendSkinTask(jov::TaskBuilder& builder)
{
    ClothAppendMainProgram<ClothSkinPartSched>(builder, mPiece, mSkinParams, sizeof(ClothSkinPartParams),
                                               mPiece ? &mPiece->mStageCounters[1] : nullptr);
}

} // namespace Morvek
