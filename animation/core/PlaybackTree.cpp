#include "animation/core/PlaybackTree.h"

#include "animation/core/BlockModifier.h"
#include "animation/core/CorrectionNodes.h"

#include "animation/core/BlockController.h"
#include "animation/core/BlockSelecter.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/Controller.h"
#include "animation/core/CorrectionNodes.h"
#include "animation/core/Pose.h"
#include "animation/core/Skeleton.h"
#include "animation/core/SourceNodes.h"
#include "animation/core/TransitionNodes.h"

namespace Morvek::Animation {

using VintraMath::TQPair;

// --- pose pool -----------------------------------------------------------------------------

void PosePool::Allocate(Controller& controller, int spare)
{
    Clear();
    Skeleton* skeleton = controller.GetSkeleton();
    if (skeleton == nullptr)
        return;
    spare = spare < 0 ? 0 : spare;
    mEntries.reserve(size_t(spare) + 1);
    auto* result = new Pose(skeleton, nullptr);
    controller.AttachPose(*result);
    mEntries.push_back({result, nullptr});
    for (int i = 0; i < spare; ++i)
        mEntries.push_back({new Pose(skeleton), nullptr});
    for (Entry& e : mEntries) {
        e.pose->ResetToBindPose();
        e.pose->SetRootTransform(mRoot);
    }
}

void PosePool::Clear()
{
    for (Entry& e : mEntries)
        delete e.pose;
    mEntries.clear();
}

Pose* PosePool::ClaimPose(PlaybackNode* node)
{
    for (Entry& e : mEntries)
        if (e.owner == nullptr) {
            e.owner = node;
            return e.pose;
        }
    return nullptr;
}

Pose* PosePool::FindPose(PlaybackNode const* node) const
{
    for (Entry const& e : mEntries)
        if (e.owner == node && node != nullptr)
            return e.pose;
    return nullptr;
}

bool PosePool::SetPoseOwner(Pose* pose, PlaybackNode* node)
{
    for (Entry& e : mEntries)
        if (e.pose == pose && pose != nullptr) {
            e.owner = node;
            return true;
        }
    return false;
}

void PosePool::ReleasePose(Pose* pose)
{
    for (Entry& e : mEntries)
        if (e.pose == pose && pose != nullptr)
            e.owner = nullptr;
}

void PosePool::ReleaseAll()
{
    for (Entry& e : mEntries)
        e.owner = nullptr;
}

void PosePool::SetRootTransform(TQPair const& root)
{
    mRoot = root;
    for (Entry& e : mEntries)
        e.pose->SetRootTransform(root);
}

Pose* PosePool::GetPose(int index) const
{
    return index >= 0 && size_t(index) < mEntries.size() ? mEntries[size_t(index)].pose : nullptr;
}

PlaybackNode* PosePool::GetOwner(int index) const
{
    return index >= 0 && size_t(index) < mEntries.size() ? mEntries[size_t(index)].owner : nullptr;
}

// --- update context ------------------------------------------------------------------------

PlaybackUpdateContext::~PlaybackUpdateContext() { delete mDeferred; }

Skeleton* PlaybackUpdateContext::GetSkeleton() const { return mController ? mController->GetSkeleton() : nullptr; }

int PlaybackUpdateContext::GetLevelBoneCount() const
{
    Skeleton const* skeleton = GetSkeleton();
    return skeleton ? skeleton->GetCurrentMainCount() : 0;
}

void PlaybackUpdateContext::BeginFrame(float timeStep)
{
    mTimeStep = timeStep;
    if (GetSkeleton() == nullptr)
        return;
    if (!mRequestedBones.IsValid() || mRequestedBones.Count() == 0) {
        mActiveBones.Clear();
        return;
    }
    const int end = mRequestedBones.LowerBound(GetLevelBoneCount());
    mActiveBones.Assign(mRequestedBones.Indices(), end < 0 ? 0 : end);
}

VintraMath::Vec4* PlaybackUpdateContext::GetRotationScratch()
{
    // Sized for every main bone, not the current level: a larger level may be chosen later.
    if (!mRotationScratch) {
        Skeleton const* skeleton = GetSkeleton();
        const int count = skeleton ? skeleton->GetBoneCount() : 0;
        mRotationScratch.reset(new VintraMath::Vec4[size_t(count > 0 ? count : 1)]);
    }
    return mRotationScratch.get();
}

void PlaybackUpdateContext::DeferDelete(PlaybackNode* node)
{
    if (node == mDeferred)
        return;
    delete mDeferred;
    mDeferred = node;
    if (node && node->GetParent()) {
        PlaybackNode* parent = node->GetParent();
        parent->SetChild(parent->SlotOf(node), nullptr);
    }
}

// --- tree ----------------------------------------------------------------------------------

PlaybackTree::PlaybackTree(Controller& controller, PlaybackNodeFactory& factory)
{
    mRoot = factory.CreateDummyNode(false);
    mContext.mPosePool = &mPool;
    mContext.mFactory = &factory;
    mContext.mController = &controller;
}

PlaybackTree::~PlaybackTree() { PlaybackNode::DeleteSubtree(mRoot); }

void PlaybackTree::BeginFrame(float timeStep)
{
    if (mRoot == nullptr)
        return;
    if (mContext.mChoreSet == nullptr) {
        mState = kDone;   // nothing to evaluate this frame
        return;
    }
    mContext.BeginFrame(timeStep);
    mState = kFrameBegun;
}

void PlaybackTree::Step(PlaybackTaskList* tasks)
{
    if (mState == kDone)
        return;
    mContext.mTasks = tasks;
    if (mState == kFrameBegun) {
        for (PlaybackTreeIterator it(mRoot); !it.AtEnd(); it.Next())
            it.Current()->Reset();
        mPool.ReleaseAll();
        Pose* result = mPool.GetPose(0);
        if (result) {
            // The controller may have moved its local array since the last frame.
            mContext.mController->AttachPose(*result);
            result->ResetToBindPose();
        }
        mRoot->SetPose(mPool.ClaimPose(mRoot));
        mCurrent = mRoot;
        mState = kEvaluating;
    }
    if (mState != kEvaluating)
        return;
    while (mCurrent) {
        PlaybackNode* next = mCurrent->Evaluate(mContext);
        if (next == mCurrent)
            return;   // waits for its tasks
        mCurrent = next;
    }
    mState = kDone;
}

Block const* SelectChoreBlock(ChoreSet const* choreSet, uint32_t choreCrc, uint32_t blockCrc,
                              BlockSelectionContext* selection, BlockController const* controller,
                              Params const* params)
{
    Chore const* chore = choreSet ? choreSet->FindChore(choreCrc) : nullptr;
    if (chore == nullptr)
        return nullptr;
    BlockSelectionContext local;
    BlockSelectionContext& context = selection ? *selection : local;
    context.Init(choreSet, controller, params);
    return chore->SelectBlock(blockCrc, context);
}

// --- factory -------------------------------------------------------------------------------

DummyNode* PlaybackNodeFactory::CreateDummyNode(bool withId)
{
    return new DummyNode(withId ? BlockController::NextSerial() : 0);
}

BlockNode* PlaybackNodeFactory::CreateBlockController(PlaybackUpdateContext*, Block const& block,
                                                      Skeleton const* skeleton, Params const* params, float startU)
{
    auto* controller = new BlockController(block, skeleton, BlockController::NextSerial());
    if (params)
        controller->SetParams(*params);
    controller->SetStartTime(startU == -1.0f ? 0.0f : startU);
    return new BlockNode(block, controller);
}

TransitionNode* PlaybackNodeFactory::CreateBlockNode(PlaybackNode* from, PlaybackNode* to, float duration,
                                                     int32_t type)
{
    if (type == 0)
        return CreateTransitionBlendNode(from, to, duration);
    if (type != 1)
        return nullptr;
    // A splice waits for the source's end, which a block looping forever never reaches.
    PlaybackNode* n = from;
    while (n && !n->Is(AnimTypes::BlockNode)) {
        if (n->Is(AnimTypes::ModifierNode))
            n = n->GetChild(0);
        else if (n->Is(AnimTypes::TransitionBlendNode))
            n = n->GetChild(1);
        else
            n = nullptr;
    }
    if (n && !static_cast<BlockNode*>(n)->GetBlock().LoopsForever())
        return CreateTransitionSpliceNode(from, to);
    return CreateTransitionBlendNode(from, to, duration);
}

TransitionNode* PlaybackNodeFactory::CreateTransitionBlendNode(PlaybackNode* from, PlaybackNode* to, float duration)
{
    return new TransitionBlendNode(from, to, duration);
}

TransitionNode* PlaybackNodeFactory::CreateTransitionSpliceNode(PlaybackNode* from, PlaybackNode* to)
{
    return new TransitionSpliceNode(from, to);
}

ModifierNode* PlaybackNodeFactory::CreateModifierNode(PlaybackNode* child, BlockModifier const* modifier)
{
    if (modifier == nullptr)
        return nullptr;
    if (modifier->IsOfType(AnimTypes::BlockModifierIK)) {
        auto* node = new IKNode(child);
        node->SetModifier(static_cast<BlockModifierIK const*>(modifier));
        return node;
    }
    if (modifier->IsOfType(AnimTypes::BlockModifierOverrideTransform)) {
        auto* node = new OverrideTransformNode(child);
        node->SetModifier(static_cast<BlockModifierOverrideTransform const*>(modifier));
        return node;
    }
    if (modifier->IsOfType(AnimTypes::BlockModifierTrackTarget)) {
        auto* node = new TrackTargetNode(child);
        node->SetModifier(static_cast<BlockModifierTrackTarget const*>(modifier));
        return node;
    }
    return nullptr;
}

FadeNode* PlaybackNodeFactory::CreateFadeNode(PlaybackNode* child, float duration, bool fadeIn)
{
    return new FadeNode(child, duration, fadeIn);
}

OverlayNode* PlaybackNodeFactory::CreateOverlayNode(PlaybackNode* parent, int slot, PlaybackNode* layer,
                                                    int32_t priority)
{
    return new OverlayNode(parent, slot, layer, priority);
}

ProceduralAnimNode* PlaybackNodeFactory::CreateProceduralAnimNode(const uint8_t* boneIndices, int count)
{
    return new ProceduralAnimNode(boneIndices, count);
}

} // namespace Morvek::Animation
