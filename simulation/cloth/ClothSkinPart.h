// The shared data object of a cloth piece: the tuning values read from the
// cloth item's definition, the value ramps that move two of them over time,
// and the particle system built from the named sub-mesh (particles,
// triangles, springs and the local bone palette). Every stage of the piece
// reads it; the skinning stage owns its per-step state.
#pragma once

#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <xmmintrin.h>

namespace jov {
class TaskBuilder;
}

namespace Morvek {

class ClothPiece;
struct ClothParticleHotData;
struct ClothTriangleHotData;

// Particle flags.
constexpr uint32_t kClothParticleFixed = 0x1;         // follows its skinned position exactly
constexpr uint32_t kClothParticleOrphan = 0x4;        // in no non-excluded triangle (set with the fixed bit)
constexpr uint32_t kClothParticleBound = 0x8;         // pulled toward its skinned position
constexpr uint32_t kClothParticleSelfCollide = 0x100; // vertex flag bit 0
constexpr uint32_t kClothParticleFreezing = 0x200;    // on its way to fixed
constexpr uint32_t kClothParticleVertexFlag1 = 0x400;
constexpr uint32_t kClothParticleVertexFlag8 = 0x10000;

// Moves a value toward a target: at once at the next update, or at a fixed rate.
struct ClothValueRamp {
    enum State : int32_t { kIdle = 0, kTakeTarget = 1, kRamping = 2 };
    float mRemaining = 0.0f;  // seconds
    float mTarget = 0.0f;
    float mRate = 0.0f;       // units per second
    int32_t mState = kIdle;

    void Start(float target, float current, float time);  // time 0: the target at the next update
    void Update(float dt, float& value);                  // dt clamped below at 0
};

struct alignas(16) ClothParticle {
    VintraMath::Vec4 mRestPosition;         // model space, as decoded
    VintraMath::Vec4 mRestNormal;           // model space, after the normal fix
    VintraMath::Vec4 mPrevPosition;
    VintraMath::Vec4 mNormal;               // current unit normal (draw normal)
    VintraMath::Vec4 mSkinnedNormal;
    VintraMath::Vec4 mDrawPosition;         // handed to the renderer
    float mBoneWeights[4];                  // byte / 255
    VintraMath::Vec4 mSkinnedPosition;
    VintraMath::Vec4 mStepScratch;
    VintraMath::Vec4 mPositionCorrection;
    VintraMath::Vec4 mPrevSkinnedPosition;
    VintraMath::Vec4 mPrevVelocity;
    int32_t mBones[4];                      // local bone indices (into mBonePalette)
    int32_t mVertexIndex;                   // source vertex in the sub-mesh
    float mTexCoord[2];
    float mSize;                            // longest edge of its triangles plus the margin
    float mBindingValue;                    // cloth channel A: 0 free cloth, 1 attached
    float mFreezeTimer;
    int32_t mFreezeMarker;
    ClothParticleHotData* mHot;
};

struct alignas(16) ClothParticleHotData {
    VintraMath::Vec4 mPos;      // world space
    VintraMath::Vec4 mVuror;    // force accumulator
    VintraMath::Vec4 mVel;
    uint32_t mFlags;
    uint32_t mMatrixIndex;      // the particle's own index
    float mRestorationWeight;
    uint32_t mWeldTarget;       // particle this one was welded into; 0 when not welded
};
static_assert(sizeof(ClothParticleHotData) == 64);

struct alignas(16) ClothTriangleHotData {
    VintraMath::Vec4 mFaceNormal;
    int32_t mCorners[3];
    int32_t mExcluded;          // 1: an edge shorter than 1e-4; no springs, neighbours or normal
    uint8_t mSpare[32];
};
static_assert(sizeof(ClothTriangleHotData) == 64);

// Edge e runs from corner e to corner (e + 1) mod 3.
struct ClothTriangle {
    ClothTriangleHotData* mHot;
    float mEdgeLength[3];
    uint8_t mEdgeDone[3];
    float mLongestEdge;
    ClothParticle* mOpposite[3][2];   // per edge: this triangle's opposite corner, the neighbour's
    int32_t mNeighbourEdge[3];        // -1 without neighbour
    float mBendLengthSq[3];
    float mBendLength[3];
    uint8_t mBendDone[3];
    int32_t mCorner[3];               // particle index of each corner
    ClothTriangle* mNeighbour[3];
};

struct ClothSpring {
    float mExpansionCo;
    float mCompressionCo;
    float mRestLength;
    float mInvRestLength;
    float mRestLengthSq;
    uint32_t mFirst;
    uint32_t mSecond;
    uint32_t mSpare;
};
static_assert(sizeof(ClothSpring) == 32);

// Where each element lies in a vertex: position, normal, texture coordinate,
// blend weights, blend indices, cloth channel A, cloth channel B.
struct ClothVertexLayout {
    enum Entry { kPosition, kNormal, kTexCoord, kBlendWeights, kBlendIndices, kChannelA, kChannelB, kCount };
    struct Element {
        uint32_t mOffset = 0;
        uint32_t mStream = 0;
        uint32_t mType = 0;
        bool mPresent = false;
    };
    Element mEntries[kCount];
};

// The parameter block of the skinning program: the arrays it works on in
// place and the owner's world matrix of the step.
struct alignas(128) ClothSkinPartParams {
    uint32_t mParticleCount;
    uint32_t mBoneCount;
    uint32_t mReset;                    // 1: every particle onto its skin
    float mInvDt;
    ClothParticleHotData* mHot;
    ClothParticle* mParticles;
    VintraMath::Vec4* mBoneRotations;
    VintraMath::Vec4* mBoneTranslations;
    VintraMath::Mat44* mBoneMatrices;
    VintraMath::Mat44 mWorldMatrix;
};

// The body of the skinning program: bone matrices of the pose, every
// particle skinned, fixed particles posed to reach their skin over the step.
void ClothSkinPartRun(ClothSkinPartParams* params);

// Reciprocal square roots: the hardware estimate, and the estimate refined
// by one Newton-Raphson step; the reciprocal estimate and its refined form.
inline float ClothRsqrtEstimate(float x) { return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x))); }
inline float ClothRsqrt(float x)
{
    const float r = ClothRsqrtEstimate(x);
    return r + 0.5f * (r - x * r * r * r);
}
inline float ClothRcpEstimate(float x) { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x))); }
inline float ClothRcp(float x)
{
    const float r = ClothRcpEstimate(x);
    return (-x * r + 1.0f) * r + r;
}

class ClothSkinPart {
public:
    void Construct();                                   // the empty state
    void ReadDefinition(const Def::BlockHandle& definition);
    void Setup(const Def::BlockHandle& definition);     // construction from the sub-mesh; failure sets the piece's mFailed
    void Release();                                     // every array freed, counts 0

    void RampTweak(float target, float time);           // mBindingSkinningTweakValue over time seconds
    void RampAccelMultiplier(float target, float time); // mAccelMultiplier over time seconds
    void UpdateRamps(float dt);
    void RequestDetangleMode(uint8_t mode);
    void RequestTeleport() { mTeleported = 1; }
    void SetMoveTransform(const VintraMath::Mat44& move);  // kept unless a teleport is pending
    void AppendSkinTask(jov::TaskBuilder& builder);     // ClothSkinPartSched

    // The skinning stage (main thread).
    void PrepareStep(float dt);                         // frames, root, step factors, teleports, detangle
    void UpdateBinding(float dt);                       // re-classification and the freezing countdown
    void ApplyTeleport(const VintraMath::Mat44& t);     // the particle state moved rigidly
    void FillSkinParams(uint8_t reset, float dt);
    void PrepareSkinTask(float dt) { FillSkinParams(0, dt); }
    void PoseNow(uint8_t reset, float dt);              // the program's body at once, here
    void ReadHipsMatrix(VintraMath::Mat44& out) const;  // "hips[0]" (else bone 0) in model space
    void ApplyClothLevel();                             // mDisabledByDetail from the level, the cinematic and the name

    // Construction members.
    VintraMath::Mat44* mBoneMatrices;
    VintraMath::Vec4* mBoneRotations;
    VintraMath::Vec4* mBoneTranslations;

    // Tuning, in record order.
    float mExpansionSpringCoMin, mExpansionSpringCoMax, mExpansionSpringAdjCo, mNeutralExpLengthScale;
    float mCompressionSpringCoMin, mCompressionSpringCoMax, mCompressionSpringAdjCo, mNeutralCompLengthScale;
    float mBendingCompSpringCo, mDampCo;
    float mParticleMass, mInvParticleMass;
    float mClothDensity, mClothWindEffect, mGravity, mParticleSizeMargin;
    float mCollideRepulsionMaxDist, mCollideRepulsionSprStr, mCollideRepulsionDampStr, mFrictionCoeff;
    float mSkinnedVertRestorationStr, mSkinnedVertRestorationDamp, mSkinnedVertRestorationRopeLen;
    float mInvRopeLen, mRopeLenSq;
    float mSelfCollisionRepulseDist, mSelfCollisionRepulseDistSq, mSelfCollisionRepulseStr;
    float mSelfCollisionRepulseExclDist, mSelfCollisionRepulseStrDetangle;
    float mSelfCollisionRepulseStrongDist, mSelfCollisionRepulseStrongDistSq, mSelfCollisionRepulseStrongStr;
    uint8_t mDetangleMode;
    int32_t mDetangleModeDelay;
    uint8_t mDetangleModeRequest, mStrongSelfCollideMode, mVurorOutDisabled, mVurorOutWrongSide;
    uint8_t mUsesBodyAccurateCollision, mBodyInterpenetrationsDisallowed, mBodyAccurateRepulsionsOn, mUsesSelfCollision;
    float mAccelMultiplier;
    float mMaxPostCollisionAdjust, mMaxPostCollisionAdjustSq;
    uint8_t mVurorWeldVerts;
    float mAdjustClothToCameraDist;
    uint8_t mAdjustsToCamera;
    float mBindingSkinningThreshold, mBindingFreezeThreshold, mBindingSkinningTweakValue;
    float mBracketBindingMinVal, mBracketBindingMaxVal;
    ClothValueRamp mBindingTweakRamp, mAccelMultiplierRamp;
    float mBindingCache[5];
    VintraMath::Vec4 mVurorOutDir;
    VintraMath::Vec4 mVurorOutActiveMask;     // all bits set or clear in every lane
    VintraMath::Vec4 mVurorOutToSkinnedMask;
    uint8_t mUseNewCollider;
    uint8_t mRotateCompensatorMode;
    uint8_t mFurtherFlag;
    // Read here, kept by the stages that use them.
    int32_t mCapeSpecialMode;
    int32_t mWireframeMode;                   // 0 … 4
    uint8_t mShowBody;

    char mSubMeshName[64];                    // at most 62 characters, always terminated
    uint32_t mSubMeshNameCrc;
    uint32_t mParticleCount;
    ClothParticle* mParticles;
    ClothParticleHotData* mParticleHot;
    uint32_t mTriangleCount;
    ClothTriangle* mTriangles;
    ClothTriangleHotData* mTriangleHot;
    uint32_t mBoneCount;
    int32_t mBonePalette[256];
    VintraMath::Vec4* mOutDirections;
    uint32_t mStretchSpringCount, mBendSpringCount;
    ClothSpring* mStretchSprings;
    ClothSpring* mBendSprings;
    float mMaxEdgeReach;
    int32_t mSubMeshIndex;
    int32_t mDrawCallbackIndex;
    VintraMath::Mat44 mHipsMatrix;
    VintraMath::Mat44 mHipsMatrixInv;
    ClothVertexLayout mDrawLayout;
    uint8_t mDisabledByDetail;
    ClothPiece* mPiece;
    ClothSkinPartParams* mSkinParams;

    // Skinning state read by the frame.
    uint8_t mTeleported;
    uint8_t mPoseJumped;
    VintraMath::Mat44 mMoveTransform;
    float mStepStiffnessFactor, mInvStepStiffnessFactor;  // -dt² / m and its reciprocal
    float mStepDampingFactor, mInvStepDampingFactor;      // -dt / m and its reciprocal
    VintraMath::Vec4 mRootPosition, mRootVelocity, mLastRootVelocity;
    VintraMath::Mat44 mWorldMatrix, mWorldMatrixInv, mPrevWorldMatrix, mPrevWorldMatrixInv;
    VintraMath::Mat44 mPrevHipsMatrix, mPrevHipsMatrixInv;
    VintraMath::Vec4 mRenderBoundsMin, mRenderBoundsMax;  // model-space simulated positions at the last vertex writing

private:
    void ConstructFromSubMesh(const Def::BlockHandle& definition);
};

} // namespace Morvek
