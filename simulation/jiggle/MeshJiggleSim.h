// The state of one jiggle component: the three record arrays that every
// jiggle step reads and writes (bones, restriction ellipsoids and spring
// constraints), filled from the component's "DT_MESHJIGGLE" definition and
// bound to the owner's skeleton when the component is loaded.
//
// The records hold values and indices only, no pointers, and every vector,
// quaternion and matrix lies on a 16-byte boundary, so the arrays can be
// copied whole as flat buffers.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cstdint>

namespace jov {
class TaskBuilder;
}

namespace Morvek {

namespace Animation {
class Controller;
class Skeleton;
} // namespace Animation

// One simulated bone. Positions are in world space; momentum is mass ×
// velocity and angular momentum rotational inertia × angular velocity.
struct alignas(16) MeshJiggleBone {
    VintraMath::Vec4 mPosition;
    VintraMath::Vec4 mMomentum;
    VintraMath::Quat mOrientation;
    VintraMath::Vec4 mAngularMomentum;
    VintraMath::Vec4 mTargetPosition;        // where the animation puts the bone this update
    VintraMath::Vec4 mTargetMomentum;
    VintraMath::Quat mTargetOrientation;
    VintraMath::Vec4 mTargetAngularMomentum;
    VintraMath::Vec4 mPrevTargetPosition;
    VintraMath::Quat mPrevTargetOrientation;
    VintraMath::Vec4 mRestOffset;            // bind pose in the skeleton parent's bind space; w 1
    VintraMath::Quat mRestRotation;
    float mAxisSpring, mPlaneSpring;
    float mAxisDamp, mPlaneDamp;
    float mRotateSpring, mRotateDamp;
    float mMass, mRotInertia;
    float mAxisMoveLimit, mPlaneMoveLimit;
    float mInvMass, mInvRotInertia;          // 1 for a zero mass or inertia
    float mCosHalfRotateLimit;
    float mGravity, mDrag;
    uint32_t mBoneNameCrc;
    int32_t mSkeletonIndex;
    int32_t mSkeletonParentIndex;
    uint32_t mShowFlags;                     // bits 0-5: bone, target, cylinder, parent, ellipses, springs
    int32_t mJiggleParentIndex;              // −1 when the skeleton parent is not a jiggle bone
    int32_t mFirstEllipse, mLastEllipse;     // inclusive, both −1 for none
};

// One ellipsoid that keeps a jiggle bone inside or outside a region of the
// carrying bone's space.
struct alignas(16) MeshJiggleRestrictEllipse {
    VintraMath::Mat44 mLocalTransform;       // unit sphere → ellipsoid in the carrying bone's space
    VintraMath::Mat44 mInvLocalTransform;
    VintraMath::Mat44 mWorldTransform;
    VintraMath::Mat44 mWorldToEllipse;
    VintraMath::Vec4 mWorldPosition;
    VintraMath::Vec4 mWorldVelocity;
    VintraMath::Quat mWorldOrientation;
    VintraMath::Vec4 mWorldAngularVelocity;
    VintraMath::Vec4 mPrevWorldPosition;
    VintraMath::Quat mPrevWorldOrientation;
    VintraMath::Vec4 mOffset;                // (x, y, z, 1)
    VintraMath::Quat mRotation;
    uint32_t mRestrictToInside;              // 1 inside, 0 outside
    uint32_t mBoneNameCrc;
    int32_t mSkeletonIndex;
};

// A spring from a jiggle bone to another bone.
struct alignas(16) MeshJiggleSpringConstraint {
    VintraMath::Vec4 mOffsetSelf;            // attachment on the jiggle bone, in its space
    VintraMath::Vec4 mOffsetTarget;          // attachment on the target bone, in its space
    VintraMath::Mat44 mTargetBoneWorld;
    VintraMath::Vec4 mTargetBoneVelocity;
    VintraMath::Vec4 mTargetBoneAngularVelocity;
    VintraMath::Vec4 mSelfAttachWorld;
    VintraMath::Vec4 mTargetAttachWorld;
    float mSpringConstant, mDampConstant, mPrestressDist;
    float mRestLength;                       // attachment distance in the bind pose
    uint32_t mSelfBoneNameCrc;
    int32_t mSelfSkeletonIndex;
    int32_t mSelfJiggleIndex;                // 0 when no bone matches
    uint32_t mTargetBoneNameCrc;
    int32_t mTargetSkeletonIndex;
    int32_t mTargetJiggleIndex;              // −1 when the target is not a jiggle bone
};

// The largest bone count the simulation integrates.
constexpr uint32_t kMeshJiggleMaxBones = 255;
// The largest vector count one Runge-Kutta step takes (255 bones pack to 1020).
constexpr uint32_t kMeshJiggleMaxStateVectors = 1023;

// The right-hand side of the bone equations: writes the rate of every state
// vector at time t of the step (0, h/2, h/2, h).
using MeshJiggleDerivativeFn = void (*)(VintraMath::Vec4* derivative, const VintraMath::Vec4* state, uint32_t count,
                                        float h, float t, void* user);
// One classical fourth-order Runge-Kutta step over count vectors in place;
// nothing happens for a null state or function or more than 1023 vectors.
void MeshJiggleRK4(VintraMath::Vec4* state, uint32_t count, float h, MeshJiggleDerivativeFn derivative, void* user);
// The same step with the caller's five work arrays of 1024 vectors each
// (three stage rates, the fourth, the stage state).
void MeshJiggleRK4In(VintraMath::Vec4* state, uint32_t count, float h, MeshJiggleDerivativeFn derivative, void* user,
                     VintraMath::Vec4* const work[5]);

struct alignas(16) MeshJiggleSim {
    MeshJiggleBone* mBoneRecords = nullptr;
    uint32_t mBoneCount = 0;
    MeshJiggleRestrictEllipse* mEllipseRecords = nullptr;
    uint32_t mEllipseCount = 0;
    MeshJiggleSpringConstraint* mSpringRecords = nullptr;
    uint32_t mSpringCount = 0;
    VintraMath::Mat44 mOwnerWorld;
    VintraMath::Vec4 mFrameDt;
    uint8_t mHasDefinition = 0;
    RenID mOwner = 0;
    uint8_t mResetRequested = 1;
    uint8_t mShowAllTargets = 0;
    uint8_t mShowTargetMomentum = 0;
    uint8_t mShowTargetAngularMomentum = 0;
    uint8_t mShowAllBones = 0;
    uint8_t mShowMomentum = 0;
    uint8_t mShowAngularMomentum = 0;
    uint8_t mDisabled = 0;

    // Reads the definition, binds it to the owner's skeleton and asks for a
    // reset of the simulation.
    void Load(RenID owner, Def::DefTypeHandle defType, const void* definition);
    // Fills the record arrays from a "DT_MESHJIGGLE" block; a null block or
    // one without bones gives no records.
    void ReadDefinition(Def::DefTypeHandle defType, const void* definition);
    // Resolves bone names to skeleton indices, takes the rest data from the
    // bind pose and links jiggle bones and springs; sets mDisabled when
    // something it needs is missing.
    void Bind();
    // Bind on a given skeleton and its controller (the owner's, for Bind).
    void BindTo(const Animation::Skeleton* skeleton, const Animation::Controller* controller);
    void FreeRecords();  // the three arrays, each when present
    // The react step: the debug display of the simulated bones. Debug
    // drawing is empty in this system, so it works out the marks the show
    // flags ask for and draws nothing; the state is left as it was.
    void DebugDisplay();

    // One frame update of the owner's jiggle bones, with the owner's pose,
    // world matrix and the animation's frame step. With a builder the
    // update appends the task program that does the step on a worker
    // instead (MeshJiggleSched.h); the game passes none.
    void Update(jov::TaskBuilder* builder);
    // The frame update on a given pose and owner world matrix: the step when
    // dt > 0.00001, then the write-back. Nothing when disabled or switched off.
    // With a builder: mOwnerWorld and mFrameDt are refreshed and the task
    // program's commands appended; false when they did not fit.
    bool UpdateOn(Animation::Controller& pose, const VintraMath::Mat44& world, float dt,
                  jov::TaskBuilder* builder = nullptr);
    // Carries the bones along with a jump of the animation: every bone moves
    // as far as its target did, turns to it and comes to rest.
    void Prime();
    void PrimeOn(const Animation::Controller& pose, const VintraMath::Mat44& world);
    void PrimeOn(const VintraMath::TQPair* pose, int poseCount, const VintraMath::Mat44& world);
    // After the frame's targets: a target that jumped (turned more than 60
    // degrees or moved more than a metre in one update) primes the bones
    // over the jump instead of letting the springs chase it.
    bool TargetsJumped() const;
    void PrimeOverJump(const VintraMath::TQPair* pose, int poseCount, const VintraMath::Mat44& world);

    // The preparation steps of one update, with h the clamped step.
    void UpdateBoneTargets(const Animation::Controller& pose, const VintraMath::Mat44& world, float h);
    void UpdateEllipseFrames(const Animation::Controller& pose, const VintraMath::Mat44& world, float h);
    void UpdateSpringTargets(const Animation::Controller& pose, const VintraMath::Mat44& world, float h);
    // The same on a model-space pose of poseCount bones (the controller's,
    // or the task program's copy); a bone at or beyond poseCount reads as
    // the identity, as the controller answers outside its level of detail.
    void UpdateBoneTargets(const VintraMath::TQPair* pose, int poseCount, const VintraMath::Mat44& world, float h);
    void UpdateEllipseFrames(const VintraMath::TQPair* pose, int poseCount, const VintraMath::Mat44& world, float h);
    void UpdateSpringTargets(const VintraMath::TQPair* pose, int poseCount, const VintraMath::Mat44& world, float h);
    // The passes of one derivative evaluation on a stage state (four
    // vectors a bone: position, orientation, momentum, angular momentum).
    void UpdateChainTargets(const VintraMath::Vec4* state);
    void AccumulateBoneForces(const VintraMath::Vec4* state, VintraMath::Vec4* derivative, float lag);
    void AccumulateSpringForces(const VintraMath::Vec4* state, VintraMath::Vec4* derivative);
    static void ComputeDerivatives(VintraMath::Vec4* derivative, const VintraMath::Vec4* state, uint32_t count,
                                   float dt, float timeOffset, void* sim);
    void Integrate(float h);
    // Integrate with the caller's packed state (1020 vectors) and the
    // step's five work arrays.
    void IntegrateIn(float h, VintraMath::Vec4* packed, VintraMath::Vec4* const work[5]);
    void ApplyRestrictions();  // ellipsoids, last to first for each bone, then move and angle limits
    void Reset();              // every bone on its target at rest
    bool IsUnstable() const;   // a momentum or angular momentum longer than 1000
    bool HasNonFiniteState() const;  // a position, orientation or momentum that is NaN or infinite
    bool HasNonUnitRotation() const;  // a bone whose rotation is not of unit length
    // After a step: a NaN or infinite, runaway, non-unit or off-limits bone.
    bool HasUnsoundStep() const;
    static bool HasUnitRotation(const MeshJiggleBone& bone);
    static bool IsWithinLimits(const MeshJiggleBone& bone);  // as far from its target as its move limits allow
    static bool IsSoundBone(const MeshJiggleBone& bone);     // finite, unit and within its limits: fit for the pose
    void WriteBack(Animation::Controller& pose, const VintraMath::Mat44& world) const;

    uint8_t mNonFiniteLogged = 0;  // the log line for a NaN or infinite state is written once
    uint8_t mStepResetLogged = 0;  // and the one for a step reset back onto the animation
};

// The display component value of owners whose jiggle bones stay still.
constexpr uint32_t kMeshJiggleDisabledModelKey = 0xCBA9E8B6;

} // namespace Morvek
