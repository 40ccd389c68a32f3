#pragma once
// A character's pose: one parent-relative transform per main bone of its
// skeleton at the current level of detail, plus the root transform that
// places the whole skeleton, and the read-outs that compose bones up their
// parents. Transforms compose as VintraMath::ComposeRigidTransforms: a ∘ b
// applies b first.

#include "animation/core/AnimHeap.h"

#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cstdint>

namespace Morvek::Animation {

class Skeleton;

class Pose {
public:
    MORVEK_ANIM_HEAP_ALLOCATED("Animation::Pose")

    explicit Pose(Skeleton* skeleton);                        // owns a new, uninitialised array for every main bone
    Pose(Skeleton* skeleton, VintraMath::TQPair* bones);      // borrows the array (may be null); root untouched
    ~Pose();
    Pose(Pose const&) = delete;
    Pose& operator=(Pose const&) = delete;

    // Moves the pose onto another array, copying the bones when asked and
    // both exist; an owned old array is freed. Ownership is not changed.
    void SetBoneStorage(VintraMath::TQPair* bones, bool copy);
    void SetBoneArray(VintraMath::TQPair* bones, bool copy) { SetBoneStorage(bones, copy); }
    void SetRootTransform(VintraMath::TQPair const& root) { mRoot = root; }
    void CopyBones(const VintraMath::TQPair* bones);
    void ResetToBindPose();
    void SetToBindPose() { ResetToBindPose(); }       // the name the playback nodes use
    void SetToReferencePose() { ResetToBindPose(); }

    int GetBoneCount() const;  // the skeleton's main count at its current level
    VintraMath::TQPair* GetBoneTQ(int bone) { return &mBones[bone]; }  // no range check
    const VintraMath::TQPair* GetBoneTQ(int bone) const { return &mBones[bone]; }
    void SetBoneTQ(int bone, VintraMath::TQPair const& tq) { mBones[bone] = tq; }
    VintraMath::TQPair const& GetRootTransform() const { return mRoot; }
    VintraMath::TQPair* GetBones() const { return mBones; }
    Skeleton* GetSkeleton() const { return mSkeleton; }
    bool OwnsBones() const { return mOwnsBones; }

    // Bone space to the ancestor's space (−1: the whole chain, no root).
    void GetBoneRelative(int bone, int ancestor, VintraMath::TQPair& out) const;
    void GetBoneTransformToAncestor(int bone, int ancestor, VintraMath::TQPair& out) const
    {
        GetBoneRelative(bone, ancestor, out);
    }
    void GetSecondaryBoneRelative(int secondary, int ancestor, VintraMath::TQPair& out) const;
    // The by-CRC forms try the main bones, then the secondary ones; out is
    // left untouched (and false returned) when neither set has the bone.
    bool GetBoneRelativeByCrc(uint32_t crc, int ancestor, VintraMath::TQPair& out) const;
    void GetBoneModelSpace(int bone, VintraMath::TQPair& out) const;          // with the root
    void GetSecondaryBoneModelSpace(int secondary, VintraMath::TQPair& out) const;
    bool GetBoneModelSpaceByCrc(uint32_t crc, VintraMath::TQPair& out) const;
    void GetBonePosition(int bone, VintraMath::Vec4& out) const;              // x, y, z written
    bool GetBonePositionByCrc(uint32_t crc, VintraMath::Vec4& out) const;
    void GetBonePositionRelative(int bone, int ancestor, VintraMath::Vec4& out) const;
    void GetBoneRotation(int bone, VintraMath::Quat& out) const;              // model space
    void GetBoneWorldRotation(int bone, VintraMath::Quat& out) const { GetBoneRotation(bone, out); }
    bool GetBoneRotationRelativeByCrc(uint32_t crc, int ancestor, VintraMath::Quat& out) const;

private:
    bool IsMainBone(int bone) const { return bone >= 0 && bone < GetBoneCount(); }
    bool IsSecondaryBone(int secondary) const;

    VintraMath::TQPair mRoot;
    VintraMath::TQPair* mBones;
    bool mOwnsBones;
    Skeleton* mSkeleton;
};

} // namespace Morvek::Animation
