/*
 * Declares three ModifierNode types that are given a modifier through SetModifier and edit the
 * pose in place in ApplyModifier. The modifier supplies the settings, while the node holds what
 * must last between updates: bone indices, the last deltas and, for IK, the previous chain. Goals
 * come from virtual methods whose defaults supply no goal or an identity target, so a derived node
 * gives them meaning. The drawing hooks are empty by default and are called when the modifier's
 * debug flag is set.
 */
#pragma once
// Modifier nodes that correct one limb or one bone of the pose their child
// made: the IK node bends a three-joint limb toward a goal (moving the body
// root when allowed), the override node replaces chosen channels of a bone,
// and the track-target node turns and moves a bone toward a target within
// distance and angle limits. Each keeps its last change to blend it out with
// its block and to hold it while inactive.

#include "animation/core/AnimHeap.h"
#include "animation/core/ModifierNodes.h"

#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cstdint>
#include <string>

namespace Morvek::Animation {

class BlockModifierIK;
class IKSolver;
class BlockModifierOverrideTransform;
class BlockModifierTrackTarget;

// Handles up to kMaxModifiers limbs in parallel arrays, with three consecutive entries per limb
// (root, middle, end joint) where joints are stored: joint 2 of modifier 1 is entry 1 * 3 + 2 = 5.
class IKNode : public ModifierNode {
public:
    MORVEK_ANIM_TYPE_INFO(AnimTypes::IKNode)
    MORVEK_ANIM_HEAP_ALLOCATED("IKNode")
    static constexpr int kMaxModifiers = 4;
    // What HasSecondaryTarget asks for.
    enum TargetMode : int32_t { kNoTarget = 0, kPositionOnly = 1, kOrientationOnly = 2, kWholeTransform = 3 };

    explicit IKNode(PlaybackNode* child);
    void SetModifier(BlockModifierIK const* modifier);

    std::string GetDebugString() const override;
    int32_t GetNodePlacement() const override;
    bool PreventDuplicates() const override;
    bool IsEquivalentTo(ModifierNode const* other) const override;
    void ApplyModifier(PlaybackUpdateContext& context) override;

    // The goal for a modifier: on entry the end joint's current model
    // transform. The engine node has none.
    virtual int32_t HasSecondaryTarget(BlockModifierIK const*, VintraMath::TQPair&) { return kNoTarget; }
    // Receives goal, end joint target and present end joint, in that order.
    virtual void DrawTargetDebug(VintraMath::TQPair const&, VintraMath::TQPair const&, VintraMath::TQPair const&) {}
    // Both pointers lead to three joints: the captured limb and the solved one after any fade-in
    // blend.
    virtual void DrawSolveDebug(VintraMath::TQPair const*, VintraMath::TQPair const*) {}

    int GetModifierCount() const { return mModifierCount; }
    // -1 while the limb is unresolved or could not be found. Neither index is checked here.
    int GetChainBone(int modifier, int joint) const { return mChainBones[modifier][joint]; }
    int GetReferenceBone(int modifier) const { return mReferenceBones[modifier]; }
    VintraMath::TQPair const& GetTarget(int modifier) const { return mTargets[modifier]; }
    VintraMath::TQPair const& GetCorrection(int modifier, int joint) const { return mCorrections[modifier * 3 + joint]; }
    float GetLastWeight() const { return mLastWeight; }

private:
    void ResolveBones(Pose const& pose);
    void CaptureChains(Pose const& pose);
    void ComputeTargets(Pose const& pose);
    void AdjustBodyRoot(Pose& pose, IKSolver& solver);
    void SolveAndApply(Pose& pose, IKSolver& solver, float weight);
    void ReapplyCorrections(Pose& pose, float weight);

    // Read again on later updates, so a modifier must stay alive as long as the node holds it.
    BlockModifierIK const* mModifiers[kMaxModifiers] = {};
    int32_t mModifierCount = 0;
    VintraMath::TQPair mChainA[kMaxModifiers * 3];
    VintraMath::TQPair mChainB[kMaxModifiers * 3];
    // The two pointers swap after a solve, which saves copying the chains. They lead into this
    // object's own arrays, so a memberwise copy would still point at the source.
    VintraMath::TQPair* mCurrentChain = mChainA;
    VintraMath::TQPair* mPreviousChain = mChainB;
    VintraMath::TQPair mCorrections[kMaxModifiers * 3];
    VintraMath::TQPair mTargets[kMaxModifiers];
    // The three entries of a limb are either all valid or all -1.
    int32_t mChainBones[kMaxModifiers][3];
    int32_t mReferenceBones[kMaxModifiers];
    int32_t mBodyRootBone = -1;
    // Filled from the front with the limbs that may move the body root, so an index here is not a
    // modifier index.
    VintraMath::TQPair mBodyRootGoals[kMaxModifiers];
    int32_t mBodyRootEndBones[kMaxModifiers];
    bool mBonesResolved = false;
    // The outgoing weight in a transition, the fade-in weight while fading in, else 1. An
    // ApplyModifier that returns before doing anything leaves it unchanged.
    float mLastWeight = 0.0f;
};

// Expresses the override as a delta on the bone's current transform, so channels left out of the
// flags can keep the child's value and the change can be weighted.
class OverrideTransformNode : public ModifierNode {
public:
    MORVEK_ANIM_TYPE_INFO(AnimTypes::OverrideTransformNode)
    MORVEK_ANIM_HEAP_ALLOCATED("OverrideTransformNode")
    enum SourceType : int32_t { kFixedValue = 0, kCopyFromBlock = 1 };

    explicit OverrideTransformNode(PlaybackNode* child) : ModifierNode(child) {}
    void SetModifier(BlockModifierOverrideTransform const* modifier);

    std::string GetDebugString() const override;
    int32_t GetNodePlacement() const override;
    bool PreventDuplicates() const override;
    bool IsEquivalentTo(ModifierNode const* other) const override;
    void BindToBlockController(BlockNode const* blockNode) override;
    void ApplyModifier(PlaybackUpdateContext& context) override;

    VintraMath::TQPair const& GetStoredDelta() const { return mStoredDelta; }

private:
    // Const because it changes the block's list of tracked bones and no field of the node.
    void TrackBone(bool add) const;
    VintraMath::TQPair ComputeDelta(Pose const& pose, int bone) const;

    BlockModifierOverrideTransform const* mModifier = nullptr;
    VintraMath::TQPair mStoredDelta;
    int32_t mBone = -1;
};

// Moves mBone so that a second point, the slave bone plus an offset, meets the distance and angle
// limits. Without a separate slave bone, mBone plays both parts.
class TrackTargetNode : public ModifierNode {
public:
    MORVEK_ANIM_TYPE_INFO(AnimTypes::TrackTargetNode)
    MORVEK_ANIM_HEAP_ALLOCATED("TrackTargetNode")

    explicit TrackTargetNode(PlaybackNode* child) : ModifierNode(child) {}
    void SetModifier(BlockModifierTrackTarget const* modifier);

    std::string GetDebugString() const override;
    int32_t GetNodePlacement() const override;
    bool PreventDuplicates() const override;
    bool IsEquivalentTo(ModifierNode const* other) const override;
    void ApplyModifier(PlaybackUpdateContext& context) override;

    // The target in the pose's model space, root transform included.
    virtual void GetTarget(VintraMath::TQPair& target) { target = VintraMath::TQPair(); }
    virtual void DrawTargetDebug(VintraMath::TQPair const&, VintraMath::TQPair const&, VintraMath::TQPair const&) {}
    virtual void DrawTranslationDebug(VintraMath::Vec4 const&, float) {}
    virtual void DrawRotationDebug(VintraMath::TQPair const&) {}

    // Replaces GetTarget until cleared.
    void SetExplicitTarget(VintraMath::TQPair const& target)
    {
        // Given in model space like the result of GetTarget, since ComputeDelta converts either
        // one to bone 0's space.
        mExplicitTarget = target;
        mUseExplicitTarget = true;
    }
    void ClearExplicitTarget() { mUseExplicitTarget = false; }
    VintraMath::TQPair const& GetStoredDelta() const { return mStoredDelta; }
    BlockModifierTrackTarget const* GetModifier() const { return mModifier; }

private:
    VintraMath::TQPair ComputeDelta(Pose const& pose);
    void ApplyTranslation(VintraMath::TQPair const& target, VintraMath::TQPair& bone, VintraMath::TQPair& slave);
    void ApplyRotation(VintraMath::TQPair const& target, VintraMath::TQPair& bone, VintraMath::TQPair& slave);

    BlockModifierTrackTarget const* mModifier = nullptr;
    // The smoothed delta before fade-in damping; the next update starts its interpolation here.
    VintraMath::TQPair mStoredDelta;
    VintraMath::TQPair mExplicitTarget;
    bool mUseExplicitTarget = false;
    // Model-space transform of bone 0, refreshed by ComputeDelta before the target is converted
    // with it.
    VintraMath::TQPair mRootTransform;
    int32_t mBone = -1;
    int32_t mSlaveBone = -1;
    bool mBonesResolved = false;
};

} // namespace Morvek::Animation
