#pragma once
// How one subtree hands over to another. A transition holds the source
// (what played before) in slot 0 and the target in slot 1: a blend
// cross-fades the two over a duration, a splice lets the source reach its
// end and cuts to the target within the same frame, carrying the root motion
// over. Once done a transition deletes its source and puts the target in its
// own place. A fade node carries a weight that the nodes above read; a
// finished fade-in steps aside, a finished fade-out takes its subtree away.

#include "animation/core/ModifierNodes.h"
#include "animation/core/PoseTasks.h"

namespace Morvek::Animation {

class TransitionNode : public PlaybackNode {
public:
    MORVEK_ANIM_TYPE_INFO(AnimTypes::TransitionNode)
    // Takes the source's slot in its parent.
    TransitionNode(PlaybackNode* source, PlaybackNode* target);

    virtual float GetBlendWeight() const = 0;      // of the target, 0 to 1
    virtual float GetTimeRemaining() const = 0;    // seconds until complete
    virtual bool IsActive() const = 0;
    virtual float GetTimeUntilActive() const = 0;
    virtual float GetTimeSinceActivation() const = 0;

    PlaybackNode* GetSource() const { return mSlots[0]; }
    PlaybackNode* GetTarget() const { return mSlots[1]; }
    // Moves the "Above Block Sequence" modifier nodes at the top of the
    // source above this transition, so they stay over the whole sequence.
    void HoistSequenceModifiers();

protected:
    // Gives the borrowed pose back and hands over to what is left.
    PlaybackNode* ReplaceByRemainingChild(PlaybackUpdateContext& context);
    // The frame after completion: the source goes, the target takes over.
    PlaybackNode* Complete(PlaybackUpdateContext& context);
    PlaybackNode* OutputReferencePose(PlaybackUpdateContext& context);

    PlaybackNode* mSlots[2] = {};
    Pose* mTargetPose = nullptr;
};

class TransitionBlendNode : public TransitionNode {
public:
    MORVEK_ANIM_TYPE_INFO(AnimTypes::TransitionBlendNode)
    // Duration −1: the target's fade-in (else the source's fade-out); a
    // connection between the two blocks sets its own duration.
    TransitionBlendNode(PlaybackNode* source, PlaybackNode* target, float duration);

    void Reset() override;
    PlaybackNode* Evaluate(PlaybackUpdateContext& context) override;
    std::string GetDebugString() const override;
    float GetBlendWeight() const override { return mWeight; }
    float GetTimeRemaining() const override { return mDuration - mElapsed > 0.0f ? mDuration - mElapsed : 0.0f; }
    bool IsActive() const override { return true; }
    float GetTimeUntilActive() const override { return 0.0f; }
    float GetTimeSinceActivation() const override { return mElapsed; }
    float GetDuration() const { return mDuration; }

private:
    float mDuration;
    float mElapsed = 0.0f;
    float mWeight = 0.0f;
    FadeWeight mFader;
    bool mFinished = false;
    bool mBlendDone = false;
};

class TransitionSpliceNode : public TransitionNode {
public:
    MORVEK_ANIM_TYPE_INFO(AnimTypes::TransitionSpliceNode)
    TransitionSpliceNode(PlaybackNode* source, PlaybackNode* target);

    PlaybackNode* Evaluate(PlaybackUpdateContext& context) override;
    std::string GetDebugString() const override;
    float GetBlendWeight() const override { return mSpliced ? 1.0f : 0.0f; }
    float GetTimeRemaining() const override;
    bool IsActive() const override { return true; }
    float GetTimeUntilActive() const override { return GetTimeRemaining(); }
    float GetTimeSinceActivation() const override { return 0.0f; }
    // The block node the source plays now, through modifiers and blend targets.
    BlockNode* GetSourceBlockNode() const;

private:
    PlaybackNode* SpliceWithoutSource(PlaybackUpdateContext& context);

    float mLastSourceU = -1.0f;
    float mSavedTimeStep = 0.0f;
    bool mSpliced = false;
};

class FadeNode : public ModifierNode {
public:
    MORVEK_ANIM_TYPE_INFO(AnimTypes::FadeNode)
    // Duration −1: the block's own fade-in or fade-out time.
    FadeNode(PlaybackNode* child, float duration, bool fadeIn);

    PlaybackNode* Evaluate(PlaybackUpdateContext& context) override;
    std::string GetDebugString() const override;
    int32_t GetNodePlacement() const override { return mPlacement; }

    bool IsFadingIn() const { return mFadingIn; }
    bool IsFadingOut() const { return !mFadingIn; }
    bool IsRemoved() const { return mRemoved; }
    float GetWeight() const { return mWeight; }
    float GetDuration() const { return mDuration; }
    float GetElapsed() const { return mElapsed; }

private:
    int32_t mPlacement = 0;
    bool mRemoved = false;
    bool mFadingIn;
    float mDuration;
    float mElapsed = 0.0f;
    FadeWeight mFader;
    float mWeight = 0.0f;
};

} // namespace Morvek::Animation
