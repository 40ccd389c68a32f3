/*
 * Keeps a skeleton's parent-relative bone transforms in an owned or borrowed array and composes
 * them on request. GetBoneRelative does the walk up the parents; the model-space read-outs put the
 * root on top of it, and the position and rotation read-outs take their part of the result.
 * Secondary bones have no entry in the array: each is a fixed transform hung from a main bone.
 * Nothing is cached, so a read-out reflects the bones, root and level of detail of the moment.
 */
#include "animation/core/Pose.h"

#include "animation/core/PoseTasks.h"
#include "animation/core/Skeleton.h"

#include "JovTech/Core/LibJOV/JovMemory.h"

#include <cstring>
#include <new>

namespace Morvek::Animation {

using VintraMath::Quat;
using VintraMath::TQPair;
using VintraMath::Vec4;

namespace {


// A bone array, 16-byte aligned.
TQPair* AllocateBones(int count)
{
    // A count of zero still gets room for one transform, so a pose without a skeleton has a
    // non-null array.
    void* p = jov_alloc(16, sizeof(TQPair) * size_t(count > 0 ? count : 1), 18, "Animation::Pose::mBones", __FILE__,
                        __LINE__);
    if (p == nullptr)
        throw std::bad_alloc();
    return static_cast<TQPair*>(p);
}

} // namespace

Pose::Pose(Skeleton* skeleton) : mRoot(kIdentityTransform), mBones(nullptr), mOwnsBones(true), mSkeleton(skeleton)
{
    // Room for every main bone, so the pose stays valid when a larger level of detail is chosen.
    mBones = AllocateBones(skeleton ? skeleton->GetBoneCount() : 0);
}

Pose::Pose(Skeleton* skeleton, TQPair* bones) : mBones(bones), mOwnsBones(false), mSkeleton(skeleton) {}

Pose::~Pose()
{
    if (mOwnsBones && mBones != nullptr)
        jov_free(mBones);
}

// Zero without a skeleton, so every main-bone range check then fails and the walks never touch the
// null parent table.
int Pose::GetBoneCount() const { return mSkeleton ? mSkeleton->GetCurrentMainCount() : 0; }

void Pose::SetBoneStorage(TQPair* bones, bool copy)
{
    if (bones == mBones)
        return;
    // Copy before the free below, while the old bones still exist. Bones past the current level
    // are not carried over.
    if (copy && bones != nullptr && mBones != nullptr)
        std::memcpy(bones, mBones, sizeof(TQPair) * size_t(GetBoneCount()));
    if (mOwnsBones && mBones != nullptr)
        jov_free(mBones);
    // The ownership flag stays, so an owning pose will later pass this array to jov_free.
    mBones = bones;
}

void Pose::CopyBones(const TQPair* bones)
{
    if (bones != nullptr && mBones != nullptr && bones != mBones)
        std::memcpy(mBones, bones, sizeof(TQPair) * size_t(GetBoneCount()));
}

void Pose::ResetToBindPose()
{
    if (mSkeleton != nullptr)
        CopyBones(mSkeleton->GetBindPose());
}

bool Pose::IsSecondaryBone(int secondary) const
{
    return mSkeleton != nullptr && secondary >= 0 && secondary < mSkeleton->GetCurrentSecondaryCount();
}

// With parents 5 → 2 → 0 and ancestor 0, out becomes bone 2 ∘ bone 5; the ancestor's own transform
// is left out. An ancestor that is not on the chain gives the whole chain.
void Pose::GetBoneRelative(int bone, int ancestor, TQPair& out) const
{
    out = kIdentityTransform;
    const int* parents = mSkeleton ? mSkeleton->GetParents() : nullptr;
    while (bone != ancestor && IsMainBone(bone)) {
        VintraMath::ComposeRigidTransforms(out, mBones[bone], out);
        const int p = parents[bone];
        // The index must fall at each step, so the walk ends even on a bad parent table.
        bone = p < bone ? p : -1;  // parents precede their children
    }
}

void Pose::GetSecondaryBoneRelative(int secondary, int ancestor, TQPair& out) const
{
    if (!IsSecondaryBone(secondary)) {
        out = kIdentityTransform;
        return;
    }
    GetBoneRelative(mSkeleton->GetSecondaryParents()[secondary], ancestor, out);
    VintraMath::ComposeRigidTransforms(out, out, mSkeleton->GetSecondaryTransforms()[secondary]);
}

void Pose::GetBoneModelSpace(int bone, TQPair& out) const
{
    // Bone −1 lands here too and yields the bare root.
    if (!IsMainBone(bone)) {
        out = mRoot;
        return;
    }
    GetBoneRelative(bone, -1, out);
    VintraMath::ComposeRigidTransforms(out, mRoot, out);
}

void Pose::GetSecondaryBoneModelSpace(int secondary, TQPair& out) const
{
    if (!IsSecondaryBone(secondary)) {
        out = kIdentityTransform;
        return;
    }
    const int parent = mSkeleton->GetSecondaryParents()[secondary];
    TQPair const& fixed = mSkeleton->GetSecondaryTransforms()[secondary];
    // Needed because GetBoneModelSpace(−1) would return the root.
    if (parent == -1) {
        out = fixed;  // hangs from nothing: the root does not apply
        return;
    }
    GetBoneModelSpace(parent, out);
    VintraMath::ComposeRigidTransforms(out, out, fixed);
}

bool Pose::GetBoneRelativeByCrc(uint32_t crc, int ancestor, TQPair& out) const
{
    if (mSkeleton == nullptr)
        return false;
    const int bone = mSkeleton->FindBoneIndex(crc);
    // True follows from the lookup alone: an index beyond the current level would still return
    // true, with identity in out.
    if (bone != -1) {
        GetBoneRelative(bone, ancestor, out);
        return true;
    }
    const int secondary = mSkeleton->FindSecondaryBoneIndex(crc);
    if (secondary == -1)
        return false;
    GetSecondaryBoneRelative(secondary, ancestor, out);
    return true;
}

bool Pose::GetBoneModelSpaceByCrc(uint32_t crc, TQPair& out) const
{
    if (mSkeleton == nullptr)
        return false;
    const int bone = mSkeleton->FindBoneIndex(crc);
    if (bone != -1) {
        GetBoneModelSpace(bone, out);
        return true;
    }
    const int secondary = mSkeleton->FindSecondaryBoneIndex(crc);
    if (secondary == -1)
        return false;
    GetSecondaryBoneModelSpace(secondary, out);
    return true;
}

void Pose::GetBonePosition(int bone, Vec4& out) const
{
    TQPair m;
    GetBoneModelSpace(bone, m);
    out.x = m.t.x;
    out.y = m.t.y;
    out.z = m.t.z;
}

bool Pose::GetBonePositionByCrc(uint32_t crc, Vec4& out) const
{
    TQPair m;
    if (!GetBoneModelSpaceByCrc(crc, m))
        return false;
    out.x = m.t.x;
    out.y = m.t.y;
    out.z = m.t.z;
    return true;
}

void Pose::GetBonePositionRelative(int bone, int ancestor, Vec4& out) const
{
    TQPair m;
    GetBoneRelative(bone, ancestor, m);
    out.x = m.t.x;
    out.y = m.t.y;
    out.z = m.t.z;
}

// Includes the root's rotation, unlike the relative form below.
void Pose::GetBoneRotation(int bone, Quat& out) const
{
    TQPair m;
    GetBoneModelSpace(bone, m);
    out = m.q;
}

bool Pose::GetBoneRotationRelativeByCrc(uint32_t crc, int ancestor, Quat& out) const
{
    TQPair m;
    if (!GetBoneRelativeByCrc(crc, ancestor, m))
        return false;
    out = m.q;
    return true;
}

} // namespace Morvek::Animation
