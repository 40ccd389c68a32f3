/*
 * Runs the nodes that alter a playback tree's pose: Evaluate hands back the node to go on with, an
 * unfinished child first and the parent once the work is done. A modifier finds its block nodes
 * again by id, so it keeps no pointer to them, and changes the child's pose in place. An overlay
 * lets its base write mPose and its layer a second pose claimed from the pool, then blends the two
 * by bone. Its phase, layer pose and saved bone set carry over between those Evaluate calls, and
 * FinishLayer winds them up.
 */
#include "animation/core/ModifierNodes.h"

#include "animation/core/BlockController.h"
#include "animation/core/BlockModifier.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/Cursor.h"
#include "animation/core/PlaybackTree.h"
#include "animation/core/Pose.h"
#include "animation/core/Skeleton.h"
#include "animation/core/SourceNodes.h"
#include "animation/core/TransitionNodes.h"

#include <algorithm>
#include <cstring>

namespace Morvek::Animation {

namespace {

BlockNode* FindBlockNodeWithId(int32_t id, PlaybackNode* subtree)
{
    return id != 0 && subtree ? PlaybackNode::FindBlockNodeById(id, subtree) : nullptr;
}

} // namespace

// --- modifier node -------------------------------------------------------------------------

ModifierNode::ModifierNode(PlaybackNode* child) : PlaybackNode(&mChild, 1)
{
    if (child == nullptr)
        return;
    // The slot has to be looked up while the child still sits in it, so the parent is relinked
    // before the child moves below this node.
    if (PlaybackNode* parent = child->GetParent())
        parent->SetChild(parent->SlotOf(child), this);
    SetChild(0, child);
}

void ModifierNode::BindToBlockController(BlockNode const* blockNode)
{
    // mBlockId follows the latest binding, and a null block node sets it back to 0. mFirstBlockId
    // keeps the first non-zero id, so the fade-in functions go on following that block after a
    // re-bind.
    mBlockId = blockNode ? blockNode->GetController().GetPlayingId() : 0;
    if (mFirstBlockId == 0)
        mFirstBlockId = mBlockId;
}

BlockNode* ModifierNode::GetBlockNode() const { return FindBlockNodeWithId(mBlockId, mChild); }

BlockNode* ModifierNode::FindFirstBoundBlockNode() const { return FindBlockNodeWithId(mFirstBlockId, mChild); }

PlaybackNode* ModifierNode::Evaluate(PlaybackUpdateContext& context)
{
    mState = kEvaluating;
    if (!IsFinished(mChild)) {
        mChild->SetPose(mPose);
        return mChild;
    }
    mState = kFinished;
    PlaybackNode* parent = mParent;
    if (mChild == nullptr) {
        Detach(nullptr, context);
        return parent;
    }
    BlockNode* bound = GetBlockNode();
    if (mBlockId != 0 && bound == nullptr) {
        Detach(mChild, context);   // the block this node was made for has gone
        return parent;
    }
    // The walk climbs from the bound block node to this one. When it meets such a transition, the
    // child's pose is passed on unchanged and mFirstUpdate stays set, which saves the first update
    // for the frame in which ApplyModifier runs.
    if (mBlockId != mFirstBlockId && bound) {
        // Re-bound to a later block that is still waiting behind a transition.
        for (PlaybackNode* n = bound; n && n != this; n = n->GetParent()) {
            PlaybackNode* up = n->GetParent();
            if (up && up->Is(AnimTypes::TransitionNode) && up->SlotOf(n) == 1 &&
                !static_cast<TransitionNode*>(up)->IsActive()) {
                context.mPosePool->SetPoseOwner(mPose, this);
                return parent;
            }
        }
    }
    ApplyModifier(context);
    mFirstUpdate = false;
    context.mPosePool->SetPoseOwner(mPose, this);
    return parent;
}

bool ModifierNode::IsInactive(BlockModifier const* modifier)
{
    if (modifier == nullptr)
        return false;
    const int32_t when = modifier->Block()->mWhenActive;
    if (when == kModifierNever)
        return true;
    // Tested ahead of the block lookup, so it does not depend on a bound block node.
    if (when == kModifierFirstUpdateOnly)
        return !mFirstUpdate;
    BlockNode* bound = GetBlockNode();
    // From here on a missing block node makes the modifier inactive, kModifierAlways included.
    if (bound == nullptr)
        return true;
    switch (when) {
    // The first update counts as active without asking IsFadingIn, so this test cannot end the
    // tracking that early.
    case kModifierIfFadingIn: return mFirstUpdate ? false : !IsFadingIn();
    case kModifierParamSetterIsActive: return !bound->ShouldRunParamSetter();
    case kModifierIfNotFadingOut: return bound->IsUnderActiveTransition(nullptr);
    default: return false;
    }
}

bool ModifierNode::IsFadingIn()
{
    if (mFadeTracking) {
        BlockNode* first = FindFirstBoundBlockNode();
        if (first && first->IsUnderIncomingTransition(this))
            return true;
    }
    // One failed test, a missing first block included, clears the flag. GetFadeInWeight shares it,
    // so either function ends the tracking for both.
    mFadeTracking = false;
    return false;
}

float ModifierNode::GetFadeInWeight()
{
    if (mFadeTracking) {
        BlockNode* first = FindFirstBoundBlockNode();
        if (first && first->IsUnderIncomingTransition(this)) {
            const float a = first->GetIncomingWeight(this);
            if (first->IsUnderActiveTransition(this)) {
                // When the first block is also being left, its outgoing weight c moves the result
                // towards 1: the part 1 − c counts in full and the rest is scaled by the incoming
                // weight. With a = 0.4 and c = 0.5 this gives 0.5 + 0.2 = 0.7; c = 1 gives a, and
                // c = 0 gives 1.
                const float c = first->GetOutgoingWeight(this);
                return (1.0f - c) + a * c;
            }
            return a;
        }
    }
    mFadeTracking = false;
    return 1.0f;
}

// --- overlay node --------------------------------------------------------------------------

OverlayNode::OverlayNode(PlaybackNode* parent, int slot, PlaybackNode* layer, int32_t priority)
    : PlaybackNode(mSlots, 2), mLayerPriority(priority)
{
    PlaybackNode* base = parent ? parent->GetChild(slot) : nullptr;
    if (parent)
        parent->SetChild(slot, this);
    SetChild(0, base);
    SetChild(1, layer);
    BlockNode* below = parent ? parent->GetActiveBlockNode() : nullptr;
    BlockNode* layered = layer ? layer->GetActiveBlockNode() : nullptr;
    if (below && layered)
        layered->GetController().SetStartTime(ComputeConnectedStartTime(*below, *layered, -1.0f));
    ClearBoneInfo();
}

void OverlayNode::ClearBoneInfo()
{
    // The arrays keep their old entries, which a count of 0 hides. The next PrepareLayer in phase
    // 0 builds the record again; a layer already under way finds it empty and blends nothing.
    mBoneInfo.count = 0;
    mBoneInfo.rootEntry = -1;
    mBoneInfo.overflow = false;
    mBoneInfo.ready = false;
}

void OverlayNode::Reset()
{
    PlaybackNode::Reset();
    // Phase 0 is before the layer starts, 1 while it writes its pose, 2 after the blend and 3 at
    // the end.
    mOverlayPhase = 0;
}

bool OverlayNode::HasBone(int bone) const
{
    return std::find(mBoneInfo.bones, mBoneInfo.bones + mBoneInfo.count, bone) != mBoneInfo.bones + mBoneInfo.count;
}

bool OverlayNode::HasWorldTopBoneBelow(int boneCount) const
{
    // rootEntry indexes the table, not the skeleton; −1, as for an empty table or a tie in depth,
    // answers false.
    const int top = mBoneInfo.rootEntry;
    return top >= 0 && top < mBoneInfo.count && mBoneInfo.bones[top] < boneCount &&
           mBoneInfo.modes[top] == OverlayBones::kWorld;
}

PlaybackNode* OverlayNode::Evaluate(PlaybackUpdateContext& context)
{
    if (mState == kReady)
        mLayerPose = nullptr;
    mState = kEvaluating;
    if (!IsFinished(mSlots[0])) {
        mSlots[0]->SetPose(mPose);
        return mSlots[0];
    }
    if (!IsFinished(mSlots[1]))
        return PrepareLayer(context);
    return FinishLayer(context);
}

PlaybackNode* OverlayNode::PrepareLayer(PlaybackUpdateContext& context)
{
    PlaybackNode* layer = mSlots[1];
    if (mOverlayPhase == 0) {
        // With a base the layer needs a pose of its own, or it would overwrite the base's result;
        // without one it can write mPose directly.
        if (mSlots[0]) {
            mLayerPose = context.mPosePool->ClaimPose(layer);
            if (mLayerPose == nullptr) {
                mState = kFinished;
                if (mPose)
                    mPose->SetToReferencePose();
                context.mPosePool->SetPoseOwner(mPose, this);
                return mParent;
            }
            layer->SetPose(mLayerPose);
        } else {
            layer->SetPose(mPose);
        }
        mOverlayPhase = 1;
        if (!mBoneInfo.ready)
            BuildBoneInfo(context);
    }
    // The layer may be handed out several times before it finishes. Saving once keeps a later call
    // from storing the replaced set as the one to restore.
    if (!mBoneSetReplaced) {
        mSavedBoneSet = context.mActiveBones;
        mBoneSetReplaced = true;
        const int below = BoneSetLowerBound(mLayerBoneSet.Indices(), mLayerBoneSet.Count(), context.GetLevelBoneCount());
        context.mActiveBones.Merge(mLayerBoneSet.Indices(), below);
    }
    return layer;
}

void OverlayNode::RestoreBoneSet(PlaybackUpdateContext& context)
{
    if (!mBoneSetReplaced)
        return;
    context.mActiveBones = mSavedBoneSet;
    mBoneSetReplaced = false;
}

PlaybackNode* OverlayNode::FinishLayer(PlaybackUpdateContext& context)
{
    PlaybackNode* base = mSlots[0];
    PlaybackNode* layer = mSlots[1];
    PlaybackNode* parent = mParent;
    PosePool& pool = *context.mPosePool;
    if (base && layer) {
        if (mOverlayPhase == 1) {
            float w = 1.0f;
            bool removed = false;
            // The fades among the modifiers above the layer multiply: 0.5 and 0.8 give a weight of
            // 0.4. The walk ends at the first node that is no modifier. A removed fade-out skips
            // the blend and leaves the base as it is.
            for (PlaybackNode* n = layer; n && n->Is(AnimTypes::ModifierNode); n = n->GetChild(0)) {
                if (!n->Is(AnimTypes::FadeNode))
                    continue;
                auto* fade = static_cast<FadeNode*>(n);
                if (fade->IsFadingOut() && fade->IsRemoved()) {
                    removed = true;
                    break;
                }
                w *= fade->GetWeight();
            }
            mOverlayPhase = 2;
            const int levelCount = context.GetLevelBoneCount();
            Skeleton const* skeleton = context.GetSkeleton();
            // The table ascends, so bones[0] at or past the level's count means that no entry can
            // apply.
            if (!removed && skeleton && mPose && mLayerPose && mBoneInfo.count > 0 && mBoneInfo.bones[0] < levelCount) {
                Task::ApplyOverlayParams p;
                p.base = mPose->GetBones();
                p.baseRoot = &mPose->GetRootTransform();
                p.overlay = mLayerPose->GetBones();
                p.parents = skeleton->GetParents();
                p.boneCount = levelCount;
                p.table = &mBoneInfo;
                p.weight = w;
                p.out = mPose->GetBones();
                Task::ApplyOverlay(p);
            }
            pool.ReleasePose(mLayerPose);
            mLayerPose = nullptr;
            pool.SetPoseOwner(mPose, this);
        }
    } else if (base) {
        pool.ReleasePose(mLayerPose);
        mLayerPose = nullptr;
        Detach(base, context);
    } else if (layer) {
        // A separate layer pose here means that the base has gone since the layer started. Its
        // bones must be copied before the release, and the layer is then pointed at mPose so that
        // it does not keep a released pose.
        if (mLayerPose) {
            if (mPose)
                mPose->CopyBones(mLayerPose->GetBones());
            pool.ReleasePose(mLayerPose);
            mLayerPose = nullptr;
        }
        layer->SetPose(mPose);
        Detach(layer, context);
    } else {
        pool.ReleasePose(mLayerPose);
        mLayerPose = nullptr;
        Detach(nullptr, context);
    }
    RestoreBoneSet(context);
    mState = kFinished;
    mOverlayPhase = 3;
    return parent;
}

void OverlayNode::BuildBoneInfo(PlaybackUpdateContext& context)
{
    Skeleton const* skeleton = context.GetSkeleton();
    PlaybackNode* leaf = mSlots[1] ? mSlots[1]->GetActiveLeaf() : nullptr;
    if (skeleton == nullptr || leaf == nullptr)
        return;
    if (leaf->Is(AnimTypes::ProceduralAnimNode)) {
        // Rebuilt every frame: game code may change the channels at any time.
        Cursor const* cursor = static_cast<ProceduralAnimNode*>(leaf)->GetCursor();
        int bones[32];
        int n = 0;
        for (int i = 0; i < cursor->GetChannelCount() && n < 32; ++i)
            if (cursor->GetChannelBone(i) >= 0)
                bones[n++] = cursor->GetChannelBone(i);
        // ApplyOverlay stops at the first bone past the level's count, so the entries must ascend.
        std::sort(bones, bones + n);
        for (int i = 0; i < n; ++i) {
            mBoneInfo.bones[i] = uint8_t(bones[i]);
            mBoneInfo.weights[i] = 1.0f;
            mBoneInfo.modes[i] = OverlayBones::kLocal;
        }
        mBoneInfo.count = n;
        mBoneInfo.rootEntry = Task::FindOverlayRootEntry(mBoneInfo, skeleton->GetParents(), skeleton->GetBoneCount());
        return;
    }
    if (!leaf->Is(AnimTypes::BlockNode))
        return;
    Block const& block = static_cast<BlockNode*>(leaf)->GetBlock();
    auto const* overlay = static_cast<DefAnimOverlay const*>(block.GetOverlay());
    if (overlay == nullptr)
        return;
    Task::InitOverlay::Params p;
    p.elements = overlay->mpOverlayBones;
    p.elementCount = int(overlay->mpOverlayBonesCount);
    p.boneCrcs = block.GetOverlayBoneCrcs();
    p.boneMap = &skeleton->GetBoneMap();
    p.parents = skeleton->GetParents();
    p.boneCount = skeleton->GetBoneCount();
    p.table = &mBoneInfo;
    p.subset = &mLayerBoneSet;
    // Run sets ready, so a block's record stays until ClearBoneInfo.
    Task::InitOverlay::Run(p);
}

} // namespace Morvek::Animation
