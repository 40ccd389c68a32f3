/*
 * Turns a jiggle definition into flat arrays of bone, ellipsoid and spring records and ties them
 * to a skeleton. Load runs ReadDefinition, which sizes and fills the arrays, and then Bind, which
 * finds the owner's skeleton and controller for BindTo. BindTo resolves bone names to indices and
 * derives the rest values from the bind pose. If a required bone cannot be resolved, the whole
 * simulation is disabled through mDisabled, not just the record concerned. FreeRecords gives the
 * arrays back.
 */
#include "simulation/jiggle/MeshJiggleSim.h"

#include "simulation/jiggle/JiggleVector.h"

#include "animation/core/Controller.h"
#include "animation/core/Skeleton.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"

#include <cstdio>
#include <new>

namespace Morvek {

namespace {

constexpr jov::AllocCategory kJiggleRecordCategory = 3;
constexpr float kJiggleDegToRad = 0.017453292f;

float JiggleFloat(const Def::FieldHandle& f)
{
    // A missing field or one of another type reads as 0, so an incomplete definition still loads.
    return f.mKind == Def::DT_FLOAT && f.mData ? *static_cast<const float*>(f.mData) : 0.0f;
}

bool JiggleFlag(const Def::FieldHandle& f)
{
    return f.mKind == Def::DT_BOOL && f.mData && *static_cast<const uint8_t*>(f.mData) != 0;
}

uint32_t JiggleNameCrc(const Def::FieldHandle& f)
{
    // The field's data holds a pointer to the text, not the characters, hence the extra
    // dereference. Any other kind of field passes null to NameCrc.
    const char* text = f.mKind == Def::DT_STRING && f.mData ? *static_cast<char* const*>(f.mData) : nullptr;
    return NameCrc(text);
}

uint32_t JiggleCount(const Def::FieldHandle& f)
{
    // Only array kinds have elements to walk; for other fields the count is reported as 0,
    // whatever mCount holds.
    const bool array = f.mKind == Def::DT_VARIABLE_ARRAY || f.mKind == Def::DT_BLOCK_ARRAY ||
                       f.mKind == Def::DT_ATTRIB_MAP;
    return array ? f.mCount : 0;
}

template <class T>
T* JiggleAllocRecords(uint32_t count, const char* name)
{
    if (count == 0)
        return nullptr;
    // The memory is raw, so each record is constructed in place to get its default values.
    // FreeRecords releases the block without running destructors, so a record type must not own
    // anything.
    T* records = static_cast<T*>(jov_alloc(16, sizeof(T) * count, kJiggleRecordCategory, name, __FILE__, __LINE__));
    for (uint32_t i = 0; i < count; ++i)
        new (records + i) T();
    return records;
}

// p·M for the point (p.x, p.y, p.z, 1).
VintraMath::Vec4 JiggleTransformPoint(const VintraMath::Vec4& p, const VintraMath::Mat44& m)
{
    // p.w is ignored and taken as 1, which is why spring offsets stored with w = 0 are still moved
    // by the translation row.
    VintraMath::Vec4 out;
    float* o = out;
    for (int c = 0; c < 4; ++c)
        o[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
    return out;
}

void ReadJiggleEllipse(MeshJiggleRestrictEllipse& e, const Def::FieldHandle& def)
{
    e.mBoneNameCrc = JiggleNameCrc(def.find("mBoneName"));
    e.mRestrictToInside = JiggleFlag(def.find("mRestrictToInside")) ? 1u : 0u;
    // The w of 1 matters, as the offset becomes the last row of the local transform.
    e.mOffset = VintraMath::Vec4(JiggleFloat(def.find("mOffsetX")), JiggleFloat(def.find("mOffsetY")),
                                 JiggleFloat(def.find("mOffsetZ")), 1.0f);
    const float scale[3] = {JiggleFloat(def.find("mScaleX")), JiggleFloat(def.find("mScaleY")),
                            JiggleFloat(def.find("mScaleZ"))};
    const float angles[3] = {JiggleFloat(def.find("mRotateXDeg")) * kJiggleDegToRad,
                             JiggleFloat(def.find("mRotateYDeg")) * kJiggleDegToRad,
                             JiggleFloat(def.find("mRotateZDeg")) * kJiggleDegToRad};
    VintraMath::EulerToQuat_UA(e.mRotation, angles, VintraMath::kEulerXYZ);
    VintraMath::Mat44 rotation;
    VintraMath::QuatToMat44(rotation, e.mRotation);
    // Scaling whole rows applies the size along the ellipsoid's own axes before the rotation. With
    // scale (2,1,1), no rotation and offset (0,0,5), the point (1,0,0) maps to (2,0,5), and the
    // inverse takes it back.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            e.mLocalTransform.m[r][c] = scale[r] * rotation.m[r][c];
        e.mLocalTransform.m[r][3] = 0.0f;
    }
    for (int c = 0; c < 4; ++c)
        e.mLocalTransform.m[3][c] = e.mOffset[c];
    // A zero scale leaves the inverse at the identity; such ellipsoids mean nothing.
    VintraMath::Mat44InvertAffine(e.mInvLocalTransform, e.mLocalTransform);
}

void ReadJiggleSpring(MeshJiggleSpringConstraint& s, const Def::FieldHandle& def, uint32_t selfCrc)
{
    s.mTargetBoneNameCrc = JiggleNameCrc(def.find("mBoneName"));
    s.mSpringConstant = JiggleFloat(def.find("mSpringConstant"));
    s.mDampConstant = JiggleFloat(def.find("mDampConstant"));
    s.mPrestressDist = JiggleFloat(def.find("mPrestressDist"));
    s.mOffsetSelf = VintraMath::Vec4(JiggleFloat(def.find("mOffsetSelfX")), JiggleFloat(def.find("mOffsetSelfY")),
                                     JiggleFloat(def.find("mOffsetSelfZ")), 0.0f);
    s.mOffsetTarget = VintraMath::Vec4(JiggleFloat(def.find("mOffsetTargetX")),
                                       JiggleFloat(def.find("mOffsetTargetY")),
                                       JiggleFloat(def.find("mOffsetTargetZ")), 0.0f);
    // The near end of a spring is the bone whose definition contains it; only the far end is named
    // by the spring itself. Indices and rest length are filled in by BindTo.
    s.mSelfBoneNameCrc = selfCrc;
}

void ReadJiggleBone(MeshJiggleBone& b, const Def::FieldHandle& def)
{
    b.mBoneNameCrc = JiggleNameCrc(def.find("mBoneName"));
    b.mAxisSpring = JiggleFloat(def.find("mAxisSpring"));
    b.mPlaneSpring = JiggleFloat(def.find("mPlaneSpring"));
    b.mRotateSpring = JiggleFloat(def.find("mRotateSpring"));
    b.mAxisDamp = JiggleFloat(def.find("mAxisDamp"));
    b.mPlaneDamp = JiggleFloat(def.find("mPlaneDamp"));
    b.mRotateDamp = JiggleFloat(def.find("mRotateDamp"));
    b.mAxisMoveLimit = JiggleFloat(def.find("mAxisMoveLimit"));
    b.mPlaneMoveLimit = JiggleFloat(def.find("mPlaneMoveLimit"));
    b.mMass = JiggleFloat(def.find("mMass"));
    b.mRotInertia = JiggleFloat(def.find("mRotInertia"));
    b.mGravity = JiggleFloat(def.find("mGravity"));
    b.mDrag = JiggleFloat(def.find("mDrag"));
    // The position in this list is the bit number: mShowBone and mShowCylinder together give 1 + 4
    // = 5. Reordering the names changes the meaning of mShowFlags.
    static const char* const kShowFields[6] = {"mShowBone",   "mShowTarget",
                                               "mShowCylinder", "mShowParent",
                                               "mShowRestrictionEllipses", "mShowSprConstr"};
    b.mShowFlags = 0;
    for (uint32_t bit = 0; bit < 6; ++bit)
        if (JiggleFlag(def.find(kShowFields[bit])))
            b.mShowFlags |= 1u << bit;

    // The cosine of half the limit, through the fast conversion of a turn
    // about z: above 180 degrees the conversion's case choice makes it
    // meaningless.
    alignas(16) float rows[12];
    const float zAxis[3] = {0.0f, 0.0f, 1.0f};
    VintraMath::Mat33SetRotation_UA(rows, JiggleFloat(def.find("mRotateAngleLimit")) * kJiggleDegToRad, zAxis);
    // The w of a rotation by the limit is the cosine of half of it: 60 degrees gives about 0.866.
    b.mCosHalfRotateLimit = Mat33toQuatFast(rows).w;
    // Zero inertia or mass would divide by zero, so the inverse becomes 1, as for a value of 1. A
    // mass of 4 gives 0.25.
    b.mInvRotInertia = b.mRotInertia == 0.0f ? 1.0f : 1.0f / b.mRotInertia;
    b.mInvMass = b.mMass == 0.0f ? 1.0f : 1.0f / b.mMass;
}

} // namespace

void MeshJiggleSim::ReadDefinition(Def::DefTypeHandle defType, const void* definition)
{
    const Def::BlockHandle block{defType, const_cast<void*>(definition)};
    const Def::FieldHandle bones = definition && defType ? block.find("mBones") : Def::FieldHandle{};
    mBoneCount = JiggleCount(bones);
    mEllipseCount = 0;
    mSpringCount = 0;
    // The first pass only counts, so that each array can be allocated once at its final size. The
    // second pass has to walk the same fields with the same counts, or it would run past the
    // arrays.
    for (uint32_t i = 0; i < mBoneCount; ++i) {
        const Def::FieldHandle bone = bones.at(int(i));
        mEllipseCount += JiggleCount(bone.find("mRestrictEllipse"));
        mSpringCount += JiggleCount(bone.find("mSpringConstraint"));
    }
    mBoneRecords = JiggleAllocRecords<MeshJiggleBone>(mBoneCount, "MeshJiggleBone");
    mEllipseRecords = JiggleAllocRecords<MeshJiggleRestrictEllipse>(mEllipseCount, "MeshJiggleRestrictEllipse");
    mSpringRecords = JiggleAllocRecords<MeshJiggleSpringConstraint>(mSpringCount, "MeshJiggleSpringConstraint");

    uint32_t ellipse = 0, spring = 0;
    for (uint32_t i = 0; i < mBoneCount; ++i) {
        const Def::FieldHandle def = bones.at(int(i));
        MeshJiggleBone& b = mBoneRecords[i];
        ReadJiggleBone(b, def);
        const Def::FieldHandle ellipses = def.find("mRestrictEllipse");
        const uint32_t ellipseCount = JiggleCount(ellipses);
        // The range is inclusive, and -1 for both ends means none. Bones with 2, 0 and 3
        // ellipsoids get 0 to 1, -1 to -1 and 2 to 4. Springs get no such range; they are matched
        // to bones by name in BindTo.
        b.mFirstEllipse = ellipseCount ? int32_t(ellipse) : -1;
        b.mLastEllipse = ellipseCount ? int32_t(ellipse + ellipseCount - 1) : -1;
        for (uint32_t k = 0; k < ellipseCount; ++k)
            ReadJiggleEllipse(mEllipseRecords[ellipse++], ellipses.at(int(k)));
        const Def::FieldHandle springs = def.find("mSpringConstraint");
        const uint32_t springCount = JiggleCount(springs);
        for (uint32_t k = 0; k < springCount; ++k)
            ReadJiggleSpring(mSpringRecords[spring++], springs.at(int(k)), b.mBoneNameCrc);
    }
}

void MeshJiggleSim::Bind()
{
    // An owner without a posed skeleton has nothing to bind to.
    const AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(mOwner) : nullptr;
    // Each link of the chain may be missing. A null skeleton or controller is passed on, and
    // BindTo decides what that means.
    Animation::Controller* controller = anim && anim->choreManager ? &anim->choreManager->GetController() : nullptr;
    const Animation::Skeleton* skeleton = controller ? controller->GetSkeleton() : nullptr;
    BindTo(skeleton, controller);
}

void MeshJiggleSim::BindTo(const Animation::Skeleton* skeleton, const Animation::Controller* controller)
{
    // The record arrays are kept even though the simulation is switched off; FreeRecords still
    // releases them.
    if (mBoneCount > kMeshJiggleMaxBones) {
        std::fprintf(stderr, "jiggle bones: a definition of %u bones (more than %u) is not simulated\n", mBoneCount,
                     kMeshJiggleMaxBones);
        mDisabled = 1;
        return;
    }
    // Only a definition with no records gets past this without a skeleton. The loops below then
    // run zero times, so the null pointers are not used.
    if ((!skeleton || !controller) && mBoneCount + mEllipseCount + mSpringCount > 0) {
        mDisabled = 1;
        return;
    }
    const int* parents = skeleton ? skeleton->GetParents() : nullptr;
    auto bindPose = [controller](int bone) {  // the bone's bind pose in model space
        VintraMath::Mat44 toBone;
        controller->GetModelToBoneBaseMatrix(bone, toBone);
        // The controller supplies model-to-bone matrices, so the inverse is needed to get the
        // bone's pose in the model. This inverse is done in place.
        VintraMath::Mat44InvertOrtho(toBone, toBone);
        return toBone;
    };

    for (uint32_t i = 0; i < mEllipseCount; ++i) {
        MeshJiggleRestrictEllipse& e = mEllipseRecords[i];
        // An index of -1 means the skeleton has no such bone. Returning here leaves the remaining
        // records unbound, so they must not be used once mDisabled is set.
        e.mSkeletonIndex = skeleton->FindBoneIndex(e.mBoneNameCrc, false);
        if (e.mSkeletonIndex == -1) {
            mDisabled = 1;
            return;
        }
    }
    for (uint32_t i = 0; i < mBoneCount; ++i) {
        MeshJiggleBone& b = mBoneRecords[i];
        b.mSkeletonIndex = skeleton->FindBoneIndex(b.mBoneNameCrc, false);
        if (b.mSkeletonIndex == -1) {
            mDisabled = 1;
            return;
        }
        b.mSkeletonParentIndex = parents[b.mSkeletonIndex];
        // The rest pose is measured against the parent, so a root bone cannot jiggle.
        if (b.mSkeletonParentIndex == -1) {
            mDisabled = 1;
            return;
        }
        const VintraMath::Mat44 bone = bindPose(b.mSkeletonIndex);
        VintraMath::Mat44 parent;
        controller->GetModelToBoneBaseMatrix(b.mSkeletonParentIndex, parent);
        VintraMath::V4 r0, r1, r2, r3;
        // Joins bone-to-model with model-to-parent, giving the bind pose of the bone in its
        // parent's space. For an unrotated parent at (0,1,0) and bone at (0,3,0), the rest offset
        // is (0,2,0).
        VintraMath::Mat43MulNN(r0, r1, r2, r3, parent.RowV4(0), parent.RowV4(1), parent.RowV4(2), parent.RowV4(3),
                               bone.RowV4(0), bone.RowV4(1), bone.RowV4(2), bone.RowV4(3));
        b.mRestOffset = VintraMath::Vec4(r3);
        b.mRestRotation = VintraMath::Quat(Mat33toQuatFast(r0, r1, r2));
    }
    // Needs a loop of its own, since a parent may come later in the array and its skeleton index
    // must already be set. Only the direct skeleton parent counts: if that one does not jiggle,
    // the index stays -1 even when a bone further up does.
    for (uint32_t i = 0; i < mBoneCount; ++i) {
        MeshJiggleBone& b = mBoneRecords[i];
        b.mJiggleParentIndex = -1;
        for (uint32_t j = 0; j < mBoneCount; ++j)
            if (j != i && mBoneRecords[j].mSkeletonIndex == b.mSkeletonParentIndex) {
                b.mJiggleParentIndex = int32_t(j);
                break;
            }
    }
    for (uint32_t i = 0; i < mSpringCount; ++i) {
        MeshJiggleSpringConstraint& s = mSpringRecords[i];
        s.mSelfSkeletonIndex = skeleton->FindBoneIndex(s.mSelfBoneNameCrc, false);
        s.mTargetSkeletonIndex = skeleton->FindBoneIndex(s.mTargetBoneNameCrc, false);
        if (s.mSelfSkeletonIndex == -1 || s.mTargetSkeletonIndex == -1) {
            mDisabled = 1;
            return;
        }
        s.mSelfJiggleIndex = -1;
        s.mTargetJiggleIndex = -1;
        // Unlike the parent search, this one does not stop at a match, so among records with the
        // same name the last wins. A target that is in the skeleton but does not jiggle keeps -1.
        for (uint32_t j = 0; j < mBoneCount; ++j) {
            if (mBoneRecords[j].mBoneNameCrc == s.mSelfBoneNameCrc)
                s.mSelfJiggleIndex = int32_t(j);
            if (mBoneRecords[j].mBoneNameCrc == s.mTargetBoneNameCrc)
                s.mTargetJiggleIndex = int32_t(j);
        }
        if (s.mSelfJiggleIndex == -1)
            s.mSelfJiggleIndex = 0;
        // Both attachment points are placed in the model by their bones' bind poses, and their
        // distance is the spring's rest length. mPrestressDist is not part of it.
        const VintraMath::Vec4 a = JiggleTransformPoint(s.mOffsetSelf, bindPose(s.mSelfSkeletonIndex));
        const VintraMath::Vec4 t = JiggleTransformPoint(s.mOffsetTarget, bindPose(s.mTargetSkeletonIndex));
        const float d[3] = {a.x - t.x, a.y - t.y, a.z - t.z};
        const float lengthSqr = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        // The squared length times its reciprocal root is the length: 25 · 0.2 = 5 for points
        // (3,4,0) apart. Coinciding points are handled separately because the reciprocal root of 0
        // would make the result NaN.
        s.mRestLength = lengthSqr == 0.0f ? 0.0f : lengthSqr * RefinedReciprocalSqrt(lengthSqr);
        s.mTargetBoneWorld = VintraMath::Mat44::Identity();
    }

    if (mOwner != 0) {
        const RenTable& table = GetRenTable();
        // The low 16 bits of the id pick the slot, so 0x00030012 looks in slot 18. Comparing the
        // full id then rejects a slot that now belongs to another entity.
        const uint32_t slot = mOwner & 0xFFFF;
        if (table.records && slot < table.capacity && table.records[slot].id == mOwner) {
            const DisplayComp* display = table.records[slot].display;
            // One particular display model turns jiggling off, even if every bone was found.
            if (display && display->modelKey == kMeshJiggleDisabledModelKey)
                mDisabled = 1;
        }
    }
}

void MeshJiggleSim::Load(RenID owner, Def::DefTypeHandle defType, const void* definition)
{
    // The order matters: Bind looks up the animation by mOwner and works on the records that
    // ReadDefinition has just made.
    mOwner = owner;
    ReadDefinition(defType, definition);
    Bind();
    mHasDefinition = 1;
    // Makes the first update with a usable time step start with a reset onto the animation's
    // targets, as the new records hold no simulated state yet.
    mResetRequested = 1;
}

void MeshJiggleSim::FreeRecords()
{
    if (mBoneRecords)
        jov_free(mBoneRecords);
    if (mEllipseRecords)
        jov_free(mEllipseRecords);
    if (mSpringRecords)
        jov_free(mSpringRecords);
    // Clearing the pointers makes a second call harmless.
    mBoneRecords = nullptr;
    mEllipseRecords = nullptr;
    mSpringRecords = nullptr;
    mHasDefinition = 0;
}

} // namespace Morvek
