#pragma once
// Morvek::ChoreLimbCollider: keeps a character's feet and hands out of the
// world. Each limb knows the box of the physics body on its bone (and of one
// body below it). A correction casts six short rays from the limb's centre,
// turns the hits into planes facing the hips, pushes the limb's box out of
// them and bends the limb's three-bone chain so the limb reaches the pushed
// place. The ragdoll and behaviour code corrects single limbs with its own
// bone transforms; playback never runs a correction over its own pose.

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cstdint>

class MorvekPhysicsCharacter_Base;
class MorvekPhysicsEntity_Base;

namespace Morvek {

namespace Animation {
class IKSolver;
class Skeleton;
} // namespace Animation

class ChoreLimbCollider {
public:
    static constexpr int kMaxLimbs = 8;
    static constexpr int kMaxPlanes = 6;
    static constexpr int kMaxPoints = 16;
    static constexpr uint32_t kDefaultTypeWord = 0x11BF;
    static constexpr uint32_t kCollisionWord = 0x1C0005;
    static constexpr int kChainWithDescendant = 4;  // the chain kind whose fourth transform carries the lower box

    struct Limb {
        int32_t bone = -1;
        int32_t descendantBone = -1;
        uint32_t boneCrc = 0;
        VintraMath::Vec4 centre;
        VintraMath::Vec4 ownCorners[8];
        VintraMath::Vec4 descendantCorners[8];
        int32_t ownCornerCount = 0;
        int32_t descendantCornerCount = 0;
    };

    explicit ChoreLimbCollider(RenID owner) : mOwner(owner) {}

    // Builds the limb records from the bodies of the owner's physics
    // component; any failure (more than 8 limbs, no component, a limb without
    // a body of a box, sphere or capsule shape) leaves the collider not set up.
    void Setup(RenID owner, Animation::Skeleton const* skeleton, int hipsBone, int const* limbBones, int limbCount,
               MorvekPhysicsCharacter_Base* proxy, MorvekPhysicsEntity_Base* skipped);
    bool IsSetUp() const { return mHipsBone >= 0; }

    // chain: world transforms of the limb's three bones and, for chain kind
    // 4, of the bone below; entries 0 to 2 are rewritten when the limb moved.
    bool CorrectLimb(int limb, VintraMath::TQPair chain[4], int chainKind, VintraMath::Vec4 const& hips,
                     Animation::IKSolver* ik);
    bool CorrectLimbByBoneCrc(uint32_t boneCrc, VintraMath::TQPair chain[4], int chainKind,
                              VintraMath::Vec4 const& hips, Animation::IKSolver* ik);  // false for an unknown limb
    void GetCollisionPlanes(VintraMath::Vec4 const& centre, VintraMath::Vec4 const& hips);

    int GetLimbCount() const { return mLimbCount; }
    Limb const& GetLimb(int i) const { return mLimbs[i]; }
    int GetPlaneCount() const { return mPlaneCount; }
    VintraMath::Vec4 const& GetPlanePoint(int i) const { return mPlanePoints[i]; }
    VintraMath::Vec4 const& GetPlaneNormal(int i) const { return mPlaneNormals[i]; }

private:
    bool BuildLimbBoxes(Animation::Skeleton const* skeleton, Limb& limb) const;
    // The target moved out of the planes around the centre; false when nothing pushed.
    bool PushOut(VintraMath::TQPair& target, VintraMath::Vec4 const& hips, VintraMath::Vec4 const& centre, int pointCount);

    RenID mOwner;
    MorvekPhysicsCharacter_Base* mProxy = nullptr;
    MorvekPhysicsEntity_Base* mSkippedObject = nullptr;
    int32_t mHipsBone = -1;
    Limb mLimbs[kMaxLimbs];
    int32_t mLimbCount = 0;
    VintraMath::Vec4 mPlanePoints[kMaxPlanes];
    VintraMath::Vec4 mPlaneNormals[kMaxPlanes];
    int32_t mPlaneCount = 0;
    VintraMath::Vec4 mWorkPoints[kMaxPoints];
    float mRayLength = 0.5f;
};

} // namespace Morvek
