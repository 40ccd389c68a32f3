#pragma once
// Morvek::GameAnimConstraintSolver: the plant solver of a game character. It
// plants ground plants on the surface a ray finds under them instead of flat
// ground at height 0, carries planted limbs (and the root) along on moving
// bodies, measures each effector's height above the ground, and lets go of
// plants that cannot hold: no ground or ground steeper than 45°, two
// supports moving apart, a spinning support, the character sliding away
// from its animation, and plants held so long that the root drifted.

#include "animation/core/ConstraintSolver.h"

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cstdint>
#include <new>

class MorvekPhysicsCharacter_Base;
class MorvekPhysicsEntity_Base;

namespace Morvek {

struct AnimRayHit;

class GameAnimConstraintSolver : public Animation::ConstraintSolver {
public:
    static constexpr int kMaxSupports = 4;
    // Cast words used when the owner has no character proxy.
    static constexpr uint32_t kDefaultTypeWord = 0x11BF;
    static constexpr uint32_t kDefaultCollisionWord = 0x1C0005;
    static constexpr uint32_t kMovingSupportType = 0x100000;  // a body's type bit: characters ride it
    static constexpr float kCastHalfLength = 0.75f;

    // The body under one ground-planted slot, found by the slot's key.
    struct SupportRecord {
        VintraMath::TQPair current;   // the body's world transform at the last update
        VintraMath::TQPair previous;  // at the update before
        VintraMath::TQPair motion;    // current · previous⁻¹
        RenID supportEntity = 0;
        MorvekPhysicsEntity_Base* supportBody = nullptr;
        uint32_t slotKey = 0;
    };

    GameAnimConstraintSolver(Animation::IKSolver* ik, RenID owner);

    static void* operator new(std::size_t size) { return ::operator new(size, std::align_val_t(16)); }
    static void operator delete(void* p) { ::operator delete(p, std::align_val_t(16)); }

    void Solve(int32_t mode, float dt, Animation::Pose& pose, Animation::PlaybackNode* root) override;
    void ApplyToPose(Animation::Pose& pose) override;  // ground planes and effector heights
    void AdjustSlots(Animation::Pose& pose) override;  // the release rules

    // Once a frame after the tree was evaluated: the entity's world transform
    // and root bone 0's, the latter then carried along by a moving support.
    void SetFrameTransforms(VintraMath::TQPair const& entity, VintraMath::TQPair const& root, float dt);

    void CalcGroundPlane(Animation::Pose const& pose, Animation::ConstraintSlot& slot, SupportRecord& record);
    void CalcCurrEEHeight(Animation::Pose const& pose, Animation::ConstraintSlot& slot);
    void FollowSupport(Animation::Pose const& pose, Animation::ConstraintSlot& slot, SupportRecord& record);

    RenID GetOwner() const { return mOwner; }
    int GetSupportCount() const { return mSupportCount; }
    SupportRecord const* GetSupport(int i) const { return i >= 0 && i < mSupportCount ? &mSupports[i] : nullptr; }
    SupportRecord* FindSupport(uint32_t slotKey);
    VintraMath::TQPair const& GetCarriedRoot() const { return mCarriedRoot; }
    bool IsLongPlantLatched() const { return mLongPlantLatched; }
    float GetMinGroundCosine() const { return mMinGroundCosine; }
    float GetSlideRatio() const { return mSlideRatio; }
    void SetDebugDrawMode(int32_t mode) { mDebugDrawMode = mode; }
    int32_t GetDebugDrawMode() const { return mDebugDrawMode; }

private:
    void ResolvePhysics();
    // A ray with the proxy's words (bit 0x8 cleared from its collision word),
    // past the skipped object and the owner.
    bool CastRay(VintraMath::Vec4 const& from, VintraMath::Vec4 const& to, const char* name, AnimRayHit& hit) const;
    MorvekPhysicsEntity_Base* MovingSupport() const;  // the proxy's support when it is of the moving kind
    bool OwnerInWorld() const;
    static bool IsGroundSlot(Animation::ConstraintSlot const& slot);

    RenID mOwner;
    MorvekPhysicsCharacter_Base* mProxy = nullptr;
    MorvekPhysicsEntity_Base* mSkippedObject = nullptr;
    bool mPhysicsResolved = false;
    float mMinGroundCosine;
    SupportRecord mSupports[kMaxSupports];
    int32_t mSupportCount = 0;
    int32_t mDebugDrawMode = 0;
    VintraMath::TQPair mEntityTransform;
    VintraMath::TQPair mCarriedRoot;
    float mSupportMoveLimit = 0.001f;
    float mSupportTurnLimit = 0.008726646f;  // 0.5°
    float mSlideDotLimit = 0.001f;
    float mSlideRatio = 0.33333299f;  // a hair under 1/3
    float mSlideMinimum = 0.001f;
    float mLongPlantTime = 10.0f;
    float mLongPlantDrift = 0.025f;
    float mRootSpeedLimit = 0.15f;
    bool mLongPlantLatched = false;
    VintraMath::Vec4 mLatchedRoot;
    float mStepTime = 0.0f;  // the step of the last Solve
};

} // namespace Morvek
