/*
 * Wraps game behaviour around the core evaluation of block and blend-transition nodes. A block
 * node learns once where it sits in the tree, may then hand back a fade to stand in for itself,
 * and otherwise lets the core evaluate it before its root is cleared. A blend transition reads the
 * incoming root before the core call and writes it back afterwards, so the order around each core
 * call matters. Bone 0 is the root throughout, and it is touched only in a pose that exists and
 * has bones.
 */
#include "animation/gamelayer/GameAnimPlaybackNodes.h"

#include "animation/core/ChoreSet.h"
#include "animation/core/PlaybackTree.h"
#include "animation/core/Pose.h"
#include "animation/gamelayer/GameAnimBlock.h"
#include "animation/gamelayer/GameAnimBlockController.h"
#include "animation/gamelayer/GameAnimServices.h"

namespace Morvek {

namespace GameAnimTypes {

using Animation::AnimTypeInfo;
namespace Core = Animation::AnimTypes;

// Each record names its core kind as parent, which lets tests against core types, such as
// OverlayNode below, match the game's nodes. Being constinit, the records are ready before any
// dynamic initialiser runs.
constinit const AnimTypeInfo GameAnimDummyNode{"GameAnimDummyNode", &Core::DummyNode};
constinit const AnimTypeInfo GameAnimBlockNode{"GameAnimBlockNode", &Core::BlockNode};
constinit const AnimTypeInfo GameAnimFadeNode{"GameAnimFadeNode", &Core::FadeNode};
constinit const AnimTypeInfo GameAnimTransitionBlendNode{"GameAnimTransitionBlendNode", &Core::TransitionBlendNode};
constinit const AnimTypeInfo GameAnimTransitionSpliceNode{"GameAnimTransitionSpliceNode", &Core::TransitionSpliceNode};
constinit const AnimTypeInfo GameAnimOverlayNode{"GameAnimOverlayNode", &Core::OverlayNode};
constinit const AnimTypeInfo GameAnimProceduralAnimNode{"GameAnimProceduralAnimNode", &Core::ProceduralAnimNode};

} // namespace GameAnimTypes

namespace {

// The overlay's end handling tells the AI which block it faded out.
constexpr uint32_t kOverlayFadedOutEvent = 0x905BB6A6;

// A block with any of these keeps its root motion in the pose.
constexpr uint32_t kRootDrivingFlags = kBlockDriveRoot | kBlockDriveRootFully | kBlockDriveRootHoriz | kBlockOrientMe;

uint32_t BlockFlags(Animation::Block const& block) { return uint32_t(block.Def()->mFlags); }

// The chore manager's test of a block that ends by itself.
bool IsFinite(Animation::Block const& block)
{
    // All three conditions must hold: a block with a loop count of 3 and no auto transitions is
    // finite, while a count of -1 or a single auto transition makes it not finite, and OverlayEnd
    // then leaves it alone.
    return !(BlockFlags(block) & kBlockIgnoreFadeOut) && block.Def()->mLoopCount != -1 &&
           block.Def()->mAutoTransitionCount == 0;
}

} // namespace

void GameAnimBlockNode::RunOverlayTest()
{
    // Set once and not cleared, so the answer from the first evaluation stands even if the node is
    // later moved in the tree.
    mOverlayTestDone = true;
    Animation::PlaybackNode const* child = this;
    Animation::PlaybackNode const* parent = GetParent();
    // child trails one step behind parent, because SlotOf needs the overlay's direct child. For
    // overlay, modifier, transition, this node, the climb stops with child at the modifier.
    while (parent && (parent->Is(Animation::AnimTypes::ModifierNode) || parent->Is(Animation::AnimTypes::TransitionNode))) {
        child = parent;
        parent = parent->GetParent();
    }
    mInOverlayBranch = parent && parent->Is(Animation::AnimTypes::OverlayNode) && parent->SlotOf(child) == 1;
}

Animation::PlaybackNode* GameAnimBlockNode::OverlayEnd(Animation::PlaybackUpdateContext& context)
{
    if (mSuccessorStarted || !mInOverlayBranch || !IsFinite(GetBlock()))
        return nullptr;
    // A block already caught in a transition counts as succeeded for good: later calls leave at
    // the first test, and this node makes no fade of its own.
    if (IsUnderActiveTransition(nullptr)) {
        mSuccessorStarted = true;
        return nullptr;
    }
    Animation::BlockController& controller = GetController();
    // The weights must be current before the blend set is used for the duration on the next line.
    controller.UpdateBlendWeights();
    const float position = GetBlock().ComputeDuration(controller.GetBlendSet());
    const float length = controller.GetWarpedDuration();
    // Half a frame step of tolerance: with length 1.0 and a step of 0.04, the fade is due once
    // position is at least 0.98.
    if (length - 0.5f * context.mTimeStep > position || !context.mFactory)
        return nullptr;
    Animation::FadeNode* fade = context.mFactory->CreateFadeNode(this, length, false);
    // Nothing has been marked or sent yet, so after a failed creation the block plays on and the
    // next evaluation tries again.
    if (!fade)
        return nullptr;
    fade->Reset();
    fade->SetPose(GetPose());
    if (auto send = GetGameAnimServices().sendAIEvent)
        send(mOwner, kOverlayFadedOutEvent, controller.GetPlayingId());
    mSuccessorStarted = true;
    return fade;
}

Animation::PlaybackNode* GameAnimBlockNode::Evaluate(Animation::PlaybackUpdateContext& context)
{
    if (!mOverlayTestDone)
        RunOverlayTest();
    if (GetState() == kReady)
        if (Animation::PlaybackNode* fade = OverlayEnd(context))
            return fade;
    Animation::PlaybackNode* next = BlockNode::Evaluate(context);
    // The state is read after the core call, which may have just finished the pose. The tracked
    // bone is updated after the write so that it sees the cleared root.
    if (GetState() == kFinished && !(BlockFlags(GetBlock()) & kRootDrivingFlags))
        if (Animation::Pose* pose = GetPose(); pose && pose->GetBones() && pose->GetBoneCount() > 0) {
            pose->SetBoneTQ(0, VintraMath::TQPair());
            UpdateTrackedBone(0);
        }
    return next;
}

Animation::TransitionNode* GameAnimBlockNode::StartBlock(uint32_t choreCrc, uint32_t blockCrc,
                                                         Animation::PlaybackUpdateContext& context)
{
    Animation::TransitionNode* transition = BlockNode::StartBlock(choreCrc, blockCrc, context);
    if (!transition)
        return nullptr;
    Animation::PlaybackNode* from = transition->GetSource();
    Animation::PlaybackNode* to = transition->GetTarget();
    // The casts below are valid only when both ends are game block nodes; a fade or a transition
    // as source passes nothing on.
    if (from && to && from->Is(GameAnimTypes::GameAnimBlockNode) && to->Is(GameAnimTypes::GameAnimBlockNode)) {
        auto* outgoing = AsGameController(&static_cast<GameAnimBlockNode*>(from)->GetController());
        auto* incoming = AsGameController(&static_cast<GameAnimBlockNode*>(to)->GetController());
        if (outgoing && incoming)
            incoming->InheritFrom(*outgoing);
    }
    return transition;
}

Animation::PlaybackNode* GameAnimTransitionBlendNode::Evaluate(Animation::PlaybackUpdateContext& context)
{
    // Copied by value before the core evaluation, which may change the root.
    VintraMath::TQPair saved;
    Animation::PlaybackNode* incoming = GetTarget();
    if (incoming && incoming->GetState() == kFinished)
        if (Animation::Pose const* pose = incoming->GetPose(); pose && pose->GetBones() && pose->GetBoneCount() > 0)
            saved = *pose->GetBoneTQ(0);
    Animation::PlaybackNode* next = TransitionBlendNode::Evaluate(context);
    if (GetState() != kFinished)
        return next;
    Animation::PlaybackNode* below = Animation::PlaybackNode::FirstBelowModifiers(GetTarget());
    Animation::Pose* pose = GetPose();
    // Modifiers above the incoming block are skipped to reach its flags. Only kBlockDriveRootFully
    // counts here; a block with just kBlockDriveRoot or kBlockDriveRootHoriz keeps the root the
    // core evaluation left.
    if (below && below->Is(Animation::AnimTypes::BlockNode) && pose && pose->GetBones() && pose->GetBoneCount() > 0 &&
        (BlockFlags(static_cast<Animation::BlockNode*>(below)->GetBlock()) & kBlockDriveRootFully) &&
        !below->IsUnderActiveTransition(this))
        pose->SetBoneTQ(0, saved);
    return next;
}

} // namespace Morvek
