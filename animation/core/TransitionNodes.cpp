/*
 * Evaluates transitions and fades as resumable steps: Evaluate returns the node to run next,
 * either a child that has just been given a pose to fill or the parent once the output is ready.
 * State kReady marks the first call of a pass, where time advances once; later calls find
 * kEvaluating and move on to the next unfinished child. The source fills mPose and the target a
 * pose claimed from the pool, which is then combined into mPose and released. A transition that
 * has run its course stays in the tree until its next kReady call, when it gives its place to the
 * target.
 */
#include "animation/core/TransitionNodes.h"

#include "animation/core/BlockController.h"
#include "animation/core/BlockSampling.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/PlaybackTree.h"
#include "animation/core/Pose.h"
#include "animation/core/SourceNodes.h"
#include "animation/core/TimewarpCurve.h"

#include <cmath>
#include <cstdio>

namespace Morvek::Animation {

using VintraMath::TQPair;

namespace {

constexpr float kWeightEpsilon = 0.0001f;

BlockNode* AsBlockNode(PlaybackNode* node)
{
    return node && node->Is(AnimTypes::BlockNode) ? static_cast<BlockNode*>(node) : nullptr;
}

// The buffer holds any finite float at the decimals used here: 39 digits, a sign, a point and 3
// decimals come to 44 characters.
std::string Fixed(float value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, double(value));
    return text;
}

} // namespace

// --- transition base -----------------------------------------------------------------------

TransitionNode::TransitionNode(PlaybackNode* source, PlaybackNode* target) : PlaybackNode(mSlots, 2)
{
    // The new node takes over the source's slot before adopting the source. In the other order the
    // source's parent would already be this node and the old slot could no longer be found.
    if (source && source->GetParent()) {
        PlaybackNode* parent = source->GetParent();
        parent->SetChild(parent->SlotOf(source), this);
    }
    SetChild(0, source);
    SetChild(1, target);
}

// Final step of a transition whose source is no longer needed. The target inherits mPose and is
// returned, so it is evaluated in this same pass and the output has no gap. The parent is read
// first because Detach unlinks this node.
PlaybackNode* TransitionNode::Complete(PlaybackUpdateContext& context)
{
    mState = kFinished;
    DeleteSubtree(mSlots[0]);
    mSlots[0] = nullptr;
    PlaybackNode* parent = mParent;
    PlaybackNode* target = mSlots[1];
    if (target) {
        target->SetPose(mPose);
        Detach(target, context);
        return target;
    }
    Detach(nullptr, context);
    return parent;
}

// Used when one or both children are missing after evaluation. The survivor is already evaluated,
// so the parent is returned, not the child. A source has its result in mPose; a target may have
// written to the pooled pose, which must be copied across before it is released.
PlaybackNode* TransitionNode::ReplaceByRemainingChild(PlaybackUpdateContext& context)
{
    PosePool& pool = *context.mPosePool;
    PlaybackNode* parent = mParent;
    PlaybackNode* source = mSlots[0];
    PlaybackNode* target = mSlots[1];
    if (source) {
        pool.ReleasePose(mTargetPose);
        Detach(source, context);
    } else if (target) {
        if (mTargetPose) {
            if (mPose)
                mPose->CopyBones(mTargetPose->GetBones());
            pool.ReleasePose(mTargetPose);
        }
        target->SetPose(mPose);
        Detach(target, context);
    } else {
        pool.ReleasePose(mTargetPose);
        Detach(nullptr, context);
    }
    mTargetPose = nullptr;
    mState = kFinished;
    return parent;
}

// Fallback when the pool has no pose for the target. The node stays in the tree and finishes its
// pass with a defined output.
PlaybackNode* TransitionNode::OutputReferencePose(PlaybackUpdateContext& context)
{
    mState = kFinished;
    if (mPose)
        mPose->SetToReferencePose();
    context.mPosePool->SetPoseOwner(mPose, this);
    return mParent;
}

// Moves the source's sequence-level modifiers above the transition, so they act on its combined
// output and outlive the source, which Complete deletes. The chain is walked from its lowest
// modifier upwards, which keeps modifiers of equal priority in their order.
void TransitionNode::HoistSequenceModifiers()
{
    PlaybackNode* m = mSlots[0];
    if (m == nullptr || !m->Is(AnimTypes::ModifierNode))
        return;
    while (m->GetChild(0) && m->GetChild(0)->Is(AnimTypes::ModifierNode))
        m = m->GetChild(0);
    for (;;) {
        // Read before the move, which gives m a new parent; the walk must go on along the old
        // chain.
        PlaybackNode* q = m->GetParent();
        auto* modifier = static_cast<ModifierNode*>(m);
        if (modifier->GetNodePlacement() == kDefBlockModifierAboveBlockSequence && q) {
            q->SetChild(q->SlotOf(m), m->GetChild(0));
            m->SetChild(0, nullptr);
            PlaybackNode* at = this;
            // Climbs past modifiers of lower or equal priority. With 2 and then 5 above the
            // transition, a hoisted 3 ends up between them.
            while (at->GetParent() && at->GetParent()->Is(AnimTypes::ModifierNode) &&
                   static_cast<ModifierNode*>(at->GetParent())->GetPriority() <= modifier->GetPriority())
                at = at->GetParent();
            if (PlaybackNode* up = at->GetParent()) {
                // The slot is looked up while `at` still occupies it; only then does m adopt `at`.
                up->SetChild(up->SlotOf(at), m);
                m->SetChild(0, at);
            }
        }
        if (q == nullptr || q == this || !q->Is(AnimTypes::ModifierNode))
            break;
        m = q;
    }
}

// --- blend ---------------------------------------------------------------------------------

TransitionBlendNode::TransitionBlendNode(PlaybackNode* source, PlaybackNode* target, float duration)
    : TransitionNode(source, target), mDuration(duration)
{
    BlockNode* r = AsBlockNode(FirstBelowModifiers(source));
    BlockNode* s = AsBlockNode(FirstBelowModifiers(target));
    // A duration of -1 asks for one from the blocks: the target's fade-in time, or the source's
    // full duration when there is no target block, or 0 with neither. Blend weights are updated
    // first because both durations are computed from the blend set.
    if (duration == -1.0f) {
        mDuration = 0.0f;
        if (s) {
            s->GetController().UpdateBlendWeights();
            mDuration = s->GetBlock().GetFadeInDuration(s->GetController().GetBlendSet());
        } else if (r) {
            r->GetController().UpdateBlendWeights();
            mDuration = r->GetBlock().ComputeDuration(r->GetController().GetBlendSet());
        }
    }
    mFader.StartFadeIn(mDuration);
    if (source && target && r && s) {
        const float start = ComputeConnectedStartTime(*r, *s, -1.0f);
        // Replaces even a duration passed by the caller, so the fader started above has to be
        // started again.
        if (DefRAnimBlockConnection const* c = r->GetBlock().GetConnectionTo(s->GetBlock())) {
            mDuration = c->mTransitionDuration;   // the connection's own duration wins
            mFader.StartFadeIn(mDuration);
        }
        s->GetController().SetStartTime(start);
    }
}

void TransitionBlendNode::Reset()
{
    // Only the per-pass blend flag is cleared. mFinished must survive, as the next kReady call
    // uses it to complete the transition.
    TransitionNode::Reset();
    mBlendDone = false;
}

PlaybackNode* TransitionBlendNode::Evaluate(PlaybackUpdateContext& context)
{
    PlaybackNode* source = mSlots[0];
    PlaybackNode* target = mSlots[1];
    if (mState == kReady) {
        // Set in an earlier pass, when the weight came within 0.0001 of 1. The source is deleted
        // only now, one pass after it was marked as fading out.
        if (mFinished)
            return Complete(context);
        mTargetPose = nullptr;
        mFader.Advance(context.mTimeStep, 0.0f);
        mElapsed += context.mTimeStep;
        mWeight = mFader.GetWeight();
        if (std::fabs(1.0f - mWeight) < kWeightEpsilon) {
            mFinished = true;
            MarkSubtreeFadingOut(source);
        }
    }
    mState = kEvaluating;
    if (mFinished) {
        // From the frame the weight reaches 1 the output is the target alone.
        if (IsFinished(target)) {
            mState = kFinished;
            context.mPosePool->SetPoseOwner(mPose, this);
            return mParent;
        }
        target->SetPose(mPose);
        return target;
    }
    // The source writes straight into the output pose, which later serves as both first input and
    // result of the blend.
    if (!IsFinished(source)) {
        source->SetPose(mPose);
        return source;
    }
    if (!IsFinished(target)) {
        // With nothing to blend against, the target can fill the output directly and no pooled
        // pose is claimed.
        if (source == nullptr) {
            target->SetPose(mPose);
            return target;
        }
        mTargetPose = context.mPosePool->ClaimPose(target);
        if (mTargetPose == nullptr)
            return OutputReferencePose(context);
        target->SetPose(mTargetPose);
        return target;
    }
    if (source && target) {
        // The flag guards against blending into the result twice: a linear mix at weight 0.25
        // leaves 75% of the source, and a second one would leave only 56.25%.
        if (!mBlendDone && mPose && mTargetPose) {
            Task::BlendPoses(mPose->GetBones(), mTargetPose->GetBones(), context.GetLevelBoneCount(),
                             context.ActiveSubset(), context.ActiveSubsetCount(), mWeight, mPose->GetBones());
            mBlendDone = true;
        }
        context.mPosePool->ReleasePose(mTargetPose);
        mTargetPose = nullptr;
        context.mPosePool->SetPoseOwner(mPose, this);
        mState = kFinished;
        return mParent;
    }
    return ReplaceByRemainingChild(context);
}

std::string TransitionBlendNode::GetDebugString() const
{
    return "Blend transition | w_in = " + Fixed(100.0f * mWeight, 1) + "%; w_out = " + Fixed(100.0f * (1.0f - mWeight), 1) +
           "%; time = " + Fixed(mElapsed, 1) + "s (" + Fixed(mDuration - mElapsed, 1) + "s left)";
}

// --- splice --------------------------------------------------------------------------------

namespace {

// Callers subtract 1 to get the phase of the last point: 5 points end at 4, and a block without a
// curve gives -1.
int CurvePointCount(Block const& block)
{
    const TimewarpCurve* curve = GetBlockCurve(block);
    return curve ? curve->GetTable().count : 0;
}

} // namespace

TransitionSpliceNode::TransitionSpliceNode(PlaybackNode* source, PlaybackNode* target)
    : TransitionNode(source, target)
{
    BlockNode* q = AsBlockNode(FirstBelowModifiers(source));
    BlockNode* s = AsBlockNode(FirstBelowModifiers(target));
    if (q && s) {
        // The target starts at the phase that matches the end of the source.
        const float end = float(CurvePointCount(q->GetBlock()) - 1);
        s->GetController().SetStartTime(ComputeConnectedStartTime(*q, *s, end));
    }
}

// Finds the block whose end triggers the splice. Below a blend it follows the target, the side
// that remains when the blend completes. A node of another type ends the search with null, and
// Evaluate then splices at once.
BlockNode* TransitionSpliceNode::GetSourceBlockNode() const
{
    PlaybackNode* n = mSlots[0];
    while (n && !n->Is(AnimTypes::BlockNode)) {
        if (n->Is(AnimTypes::ModifierNode))
            n = n->GetChild(0);
        else if (n->Is(AnimTypes::TransitionBlendNode))
            n = n->GetChild(1);
        else
            return nullptr;
    }
    return static_cast<BlockNode*>(n);
}

float TransitionSpliceNode::GetTimeRemaining() const
{
    BlockNode const* b = GetSourceBlockNode();
    return b ? b->GetController().GetWarpedDuration() : 0.0f;
}

// Jumps to the target when no source block can say when to splice. Both callers have cleared
// mTargetPose, so no pooled pose is held here.
PlaybackNode* TransitionSpliceNode::SpliceWithoutSource(PlaybackUpdateContext& context)
{
    MarkSubtreeFadingOut(mSlots[0]);
    DeleteSubtree(mSlots[0]);
    mSlots[0] = nullptr;
    mState = kFinished;
    PlaybackNode* parent = mParent;
    if (PlaybackNode* target = mSlots[1]) {
        target->SetPose(mPose);
        Detach(target, context);
        return target;
    }
    Detach(nullptr, context);
    return parent;
}

PlaybackNode* TransitionSpliceNode::Evaluate(PlaybackUpdateContext& context)
{
    // Looked up again on each call, because evaluating the source can restructure its subtree, for
    // instance when a blend inside it completes.
    BlockNode* b = GetSourceBlockNode();
    PlaybackNode* source = mSlots[0];
    PlaybackNode* target = mSlots[1];
    if (mState == kReady) {
        if (mSpliced)
            return Complete(context);
        mTargetPose = nullptr;
        if (b == nullptr)
            return SpliceWithoutSource(context);
    }
    mState = kEvaluating;
    if (!IsFinished(source)) {
        // Phase before the source is advanced, needed later to tell how much of this step the
        // source used up.
        mLastSourceU = b ? b->GetController().GetU() : -1.0f;
        source->SetPose(mPose);
        return source;
    }
    if (!IsFinished(target)) {
        mTargetPose = nullptr;
        if (b == nullptr)
            return SpliceWithoutSource(context);
        BlockController const& controller = b->GetController();
        const float end = float(CurvePointCount(b->GetBlock()) - 1);
        // Until the source's phase is within 0.0001 of its end, the target is not evaluated at
        // all.
        if (std::fabs(end - controller.GetU()) >= kWeightEpsilon) {
            mState = kFinished;   // the source has not reached its end: the output is the source
            context.mPosePool->SetPoseOwner(mPose, this);
            return mParent;
        }
        MarkSubtreeFadingOut(source);
        // Set before the pose is claimed, so the next pass completes the transition even if this
        // one falls back to the reference pose.
        mSpliced = true;
        float played = 0.0f;
        if (const TimewarpCurve* curve = GetBlockCurve(b->GetBlock()); curve && mLastSourceU >= 0.0f)
            played = curve->TimeToEnd(controller.GetBlendSet().View(), mLastSourceU);
        // The target plays only the part of the step after the source's end.
        mSavedTimeStep = context.mTimeStep;
        // If 0.010 s of a 0.033 s step brought the source to its end, the target advances by 0.023
        // s. The context is shared, so the shortened step reaches the target's whole subtree and
        // must be restored afterwards.
        context.mTimeStep = context.mTimeStep - played > 0.0f ? context.mTimeStep - played : 0.0f;
        mTargetPose = context.mPosePool->ClaimPose(target);
        if (mTargetPose == nullptr) {
            context.mTimeStep = mSavedTimeStep;   // the rest of the tree keeps the frame's step
            return OutputReferencePose(context);
        }
        target->SetPose(mTargetPose);
        return target;
    }
    mState = kFinished;
    // mSpliced is true here only if the splice happened in this pass, so the saved step belongs to
    // the current frame.
    if (mSpliced)
        context.mTimeStep = mSavedTimeStep;
    if (source && target) {
        if (mPose && mTargetPose) {
            TQPair root;
            // Bone 0 of the target is composed onto the source's, so the target carries on from
            // where the source ended; the other bones come from the target alone. This has to
            // precede CopyBones, which overwrites the source's bone 0.
            VintraMath::ComposeRigidTransforms(root, *mPose->GetBoneTQ(0), *mTargetPose->GetBoneTQ(0));
            mPose->CopyBones(mTargetPose->GetBones());
            mPose->SetBoneTQ(0, root);
        }
        context.mPosePool->ReleasePose(mTargetPose);
        mTargetPose = nullptr;
        context.mPosePool->SetPoseOwner(mPose, this);
        return mParent;
    }
    return ReplaceByRemainingChild(context);
}

std::string TransitionSpliceNode::GetDebugString() const
{
    return "Splice transition | time remaining = " + Fixed(GetTimeRemaining(), 3) + "s";
}

// --- fade ----------------------------------------------------------------------------------

FadeNode::FadeNode(PlaybackNode* child, float duration, bool fadeIn)
    : ModifierNode(child), mFadingIn(fadeIn), mDuration(duration)
{
    if (BlockNode* block = AsBlockNode(FirstBelowModifiers(child))) {
        BindToBlockController(block);
        mPlacement = kDefBlockModifierAboveBlock;
    }
    if (duration == -1.0f) {
        mDuration = 0.0f;
        PlaybackNode* n = child;
        // Passes through modifiers and, at a transition, follows the target, whose block then sets
        // the length.
        while (n && (n->Is(AnimTypes::ModifierNode) || n->Is(AnimTypes::TransitionNode)))
            n = n->Is(AnimTypes::TransitionNode) ? n->GetChild(1) : n->GetChild(0);
        if (BlockNode* block = AsBlockNode(n)) {
            BlockController& controller = block->GetController();
            controller.UpdateBlendWeights();
            // A fade-in lasts the block's fade-in time, a fade-out the block's whole duration.
            // Without a block it stays 0.
            mDuration = fadeIn ? block->GetBlock().GetFadeInDuration(controller.GetBlendSet())
                               : block->GetBlock().ComputeDuration(controller.GetBlendSet());
        }
    }
    mFader.Reset();
    if (fadeIn) {
        mWeight = 0.0f;
        mFader.StartFadeIn(mDuration);
    } else {
        mWeight = 1.0f;
        mFader.StartFadeOut(mDuration);
    }
}

// Advances the weight and passes the pose through: the child writes directly into mPose, and no
// bone is scaled here. A finished fade-in drops out within the same pass, while a finished
// fade-out waits for the next one to delete its child.
PlaybackNode* FadeNode::Evaluate(PlaybackUpdateContext& context)
{
    PlaybackNode* parent = mParent;
    if (mState == kReady) {
        // The subtree was marked as fading out in an earlier pass. The parent was saved above
        // because Detach unlinks this node.
        if (mRemoved) {
            DeleteSubtree(mChild);
            mChild = nullptr;
            mState = kFinished;
            Detach(nullptr, context);
            return parent;
        }
        mElapsed += context.mTimeStep;
        mFader.Advance(context.mTimeStep, 0.0f);
        mWeight = mFader.GetWeight();
        if (mFadingIn && std::fabs(1.0f - mWeight) < kWeightEpsilon && mChild) {
            // Complete: the child takes this node's place and pose.
            PlaybackNode* child = mChild;
            mState = kFinished;
            child->SetPose(mPose);
            Detach(child, context);
            return child;
        }
        if (!mFadingIn && std::fabs(mWeight) < kWeightEpsilon) {
            // Gone: the subtree is not evaluated again and goes at the next frame.
            MarkSubtreeFadingOut(mChild);
            mState = kFinished;
            mRemoved = true;
            context.mPosePool->SetPoseOwner(mPose, this);
            return parent;
        }
    }
    mState = kEvaluating;
    // Reached with a null child too, in which case the node has nothing to fade and removes
    // itself.
    if (IsFinished(mChild)) {
        mState = kFinished;
        if (mChild)
            context.mPosePool->SetPoseOwner(mPose, this);
        else
            Detach(nullptr, context);
        return parent;
    }
    mChild->SetPose(mPose);
    return mChild;
}

std::string FadeNode::GetDebugString() const
{
    return std::string(mFadingIn ? "Fade-in" : "Fade-out") + " (weight = " + Fixed(100.0f * mWeight, 1) + "%)";
}

} // namespace Morvek::Animation
