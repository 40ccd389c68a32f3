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

#include <cstdint>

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
    // drawing is empty in this system, so it draws nothing.
    void DebugDisplay() {}
};

// The display component value of owners whose jiggle bones stay still.
constexpr uint32_t kMeshJiggleDisabledModelKey = 0xCBA9E8B6;

} // namespace Morvek
