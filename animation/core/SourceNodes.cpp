/*
 * Implements the tree nodes that put a pose in place: one plays the weighted clips of a block, one
 * writes externally supplied bone transforms, and one hands its pose to a child. Evaluate returns
 * the node to evaluate next: a child or new transition, the node itself while it waits for tasks,
 * or the parent once it is done. A block node steps its controller, sums the clips of the
 * resulting blend set into the pose, normalises the sum and then copies out the bones others
 * track. It can also replace itself by starting a following block, which joins the tree under a
 * transition together with its modifiers.
 */
#include "animation/core/SourceNodes.h"

#include "animation/core/BlockConnection.h"
#include "animation/core/BlockController.h"
#include "animation/core/BlockModifier.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/Cursor.h"
#include "animation/core/ParamSetter.h"
#include "animation/core/Params.h"
#include "animation/core/PlaybackTree.h"
#include "animation/core/Pose.h"
#include "animation/core/PoseTasks.h"
#include "animation/core/Skeleton.h"
#include "animation/core/TransitionNodes.h"

#include <cmath>
#include <cstdio>

namespace Morvek::Animation {

using VintraMath::TQPair;

namespace {

// Weights of smaller magnitude are not worth a clip sample and are skipped.
constexpr float kMinSampleWeight = 0.0001f;

template <class T>
T* SingleRecordObject(Def::DefBlockArrayItem const* items, uint32_t count)
{
    if (count != 1 || items == nullptr || items[0].mBlock == nullptr)
        return nullptr;
    return dynamic_cast<T*>(Def::DefBlockObject(items[0].mBlock));
}

// BuilderOf and ListOf each return null unless both the builder and the list exist, so the
// controller gets a full pair or nothing.
jov::TaskBuilder* BuilderOf(PlaybackUpdateContext const& context)
{
    return context.mTasks && context.mTasks->list ? context.mTasks->builder : nullptr;
}

jov::TaskList* ListOf(PlaybackUpdateContext const& context)
{
    return context.mTasks && context.mTasks->builder ? context.mTasks->list : nullptr;
}

} // namespace

// --- block node ----------------------------------------------------------------------------

BlockNode::BlockNode(Block const& block, BlockController* controller) : mBlock(&block), mController(controller) {}

BlockNode::~BlockNode() { delete mController; }

void BlockNode::Reset()
{
    PlaybackNode::Reset();
    mPhase = 0;
    mBlendEntry = 0;
    mSampledAny = false;
}

PlaybackNode* BlockNode::Evaluate(PlaybackUpdateContext& context)
{
    // A call that resumes after waiting finds kEvaluating here and does not look for an automatic
    // transition again.
    if (mState == kReady) {
        if (PlaybackNode* next = CheckAutoTransition(context))
            return next;
    }
    mState = kEvaluating;
    // mPhase records how far this update has come, so a resumed call repeats no finished step;
    // events in particular do not fire twice. Reset must bring it back to 0 before the next
    // update, or the call would skip straight to the tracked bones.
    if (mPhase == 0) {
        context.mPosePool->SetPoseOwner(mPose, this);
        // Runs ahead of the controller's update so that what the setter changes is in place when
        // the controller advances.
        RunParamSetter(context);
        if (mFirstUpdate)
            mController->FireStartEvents();
        if (!mFadeOutStarted && IsUnderActiveTransition(nullptr)) {
            mController->FireEndEvents();
            mController->SetEventsEnabled(false);
            mFadeOutStarted = true;
        }
        mPhase = 1;
    }
    if (mPhase == 1) {
        if (!mController->Update(context.mTimeStep, BuilderOf(context), ListOf(context)))
            return this;   // resumes here once the tasks have run
        mPhase = 2;
    }
    if (mPhase == 2) {
        SampleBlendEntries(context);
        mPhase = 3;
    }
    if (mPhase == 3) {
        // Without a sampled clip the pose holds no sum, so the reference pose stands in.
        if (mPose) {
            if (!mSampledAny)
                mPose->SetToReferencePose();
            // A weighted sum of rotations is shorter than a unit quaternion: half of no turn plus
            // half of a 90° turn has length about 0.92. Normalising in place brings it back to 1.
            const int count = context.GetLevelBoneCount();
            Task::NormalizePose(context.ActiveSubset(), context.ActiveSubsetCount(), count, mPose->GetBones(),
                                mPose->GetBones());
        }
        mPhase = 4;
    }
    Skeleton const* skeleton = context.GetSkeleton();
    // Done after normalising, so the copies come from the finished pose. A bone beyond the current
    // level is not found and its entry keeps the last transform.
    for (int i = 0; i < mTrackedCount && skeleton && mPose; ++i) {
        const int bone = skeleton->FindBoneIndex(mTrackedBones[i].boneCrc);
        if (bone >= 0)
            RefreshTrackedBone(mTrackedBones[i], bone);
    }
    mFirstUpdate = false;
    // Set at the end of the update, so a kDefIfFadingIn setter still runs in the update that first
    // finds the fade over, and once for a block that had no incoming transition.
    if (!mFullyFadedIn && !IsUnderIncomingTransition(nullptr))
        mFullyFadedIn = true;
    mState = kFinished;
    return mParent;
}

void BlockNode::SampleBlendEntries(PlaybackUpdateContext& context)
{
    Skeleton const* skeleton = context.GetSkeleton();
    BlendSet const& set = mController->GetBlendSet();
    const int boneCount = context.GetLevelBoneCount();
    if (mBlendEntry < 0)
        mBlendEntry = 0;
    for (; mBlendEntry < int(set.indices.size()); ++mBlendEntry) {
        const int anim = set.indices[uint32_t(mBlendEntry)];
        const float weight = set.weights[uint32_t(mBlendEntry)];
        // Written as a negated comparison so that a NaN weight is skipped as well. Negative
        // weights pass by their magnitude: −0.3 is sampled, 0.00005 is not.
        if (!(std::fabs(weight) >= kMinSampleWeight) || mPose == nullptr || skeleton == nullptr)
            continue;
        const void* clip = mBlock->GetAnimClip(anim);
        Cursor const* cursor = mController->GetCursorForAnim(anim);
        // The sampler reads the bone-to-track map for bones up to boneCount, so a shorter map
        // cannot be used.
        if (clip == nullptr || cursor == nullptr || cursor->GetMapLength() < boneCount)
            continue;
        Task::SampleAnimIntoPoseParams p;
        p.clip = clip;
        p.time = cursor->GetTime();
        p.boneToTrack = cursor->GetBoneToTrackMap();
        p.defaultPose = skeleton->GetBindPose();
        p.lastRotations = context.GetRotationScratch();
        p.boneCount = boneCount;
        p.subset = context.ActiveSubset();
        p.subsetCount = context.ActiveSubsetCount();
        p.translationScale = mBlock->Def()->mAnimInfos[anim].mTranslationScale;
        p.weight = weight;
        // The first clip really sampled starts the sum, whatever its place in the set. With
        // weights {0, 0.6, 0.4} entry 0 is skipped, entry 1 starts from the default pose and entry
        // 2 adds to it.
        p.accumulate = mSampledAny;
        p.sumIn = mPose->GetBones();
        p.sumOut = mPose->GetBones();
        Task::SampleAnimIntoPose(p);
        mSampledAny = true;
    }
    // Bone 0 carries the controller's root motion in place of what the clips summed there.
    if (mPose && boneCount > 0) {
        TQPair root;
        mController->GetRootMotion(root);
        mPose->SetBoneTQ(0, root);
    }
}

// Gives text such as "Block: walk (u = 0.250; speed = 1.500)".
std::string BlockNode::GetDebugString() const
{
    char number[64];
    std::snprintf(number, sizeof number, "%.3f", double(mController->GetU()));
    std::string text = std::string("Block: ") + (mBlock->Def()->mName ? mBlock->Def()->mName : "") + " (u = " + number;
    if (Params const* params = mController->GetParams()) {
        text += "; ";
        for (int i = 0; i < params->GetCount(); ++i) {
            std::snprintf(number, sizeof number, "%.3f", double(params->GetValue(i)));
            text += std::string(i ? ", " : "") + params->GetValueName(i) + " = " + number;
        }
    }
    return text + ")";
}

PlaybackNode* BlockNode::CheckAutoTransition(PlaybackUpdateContext& context)
{
    if (mAutoTransitionDone)
        return nullptr;
    DefRAnimBlock const* d = mBlock->Def();
    AutoTransition const* autoTransition = SingleRecordObject<AutoTransition>(d->mAutoTransition, d->mAutoTransitionCount);
    if (autoTransition == nullptr)
        return nullptr;
    const DefRAnimFullBlockNameCrc next = autoTransition->GetBlockName(*mController);
    // No target yet: the done flag stays clear, so the question is asked again at a later update.
    if (next.mChoreCrc == 0 || next.mBlockCrc == 0)
        return nullptr;
    mAutoTransitionDone = true;   // once, even when the start fails
    TransitionNode* transition = StartBlock(uint32_t(next.mChoreCrc), uint32_t(next.mBlockCrc), context);
    if (transition == nullptr)
        return nullptr;
    // The transition takes over the pose this node was given and, being returned through Evaluate,
    // is evaluated in its place.
    transition->Reset();
    transition->SetPose(mPose);
    return transition;
}

TransitionNode* BlockNode::StartBlock(uint32_t choreCrc, uint32_t blockCrc, PlaybackUpdateContext& context)
{
    if (context.mChoreSet == nullptr || context.mSelectionContext == nullptr || context.mFactory == nullptr)
        return nullptr;
    Block const* block = SelectChoreBlock(context.mChoreSet, choreCrc, blockCrc, context.mSelectionContext,
                                          mController, nullptr);
    if (block == nullptr)
        return nullptr;
    PlaybackNodeFactory& factory = *context.mFactory;
    BlockNode* node = factory.CreateBlockController(&context, *block, context.GetSkeleton(), nullptr, -1.0f);
    if (node == nullptr)
        return nullptr;
    BlockController& next = node->GetController();
    // Swaps the playing ids, so the id that named this block now names its successor. If this
    // block has 7 and the new one 12, they end up with 12 and 7.
    const int32_t id = next.GetPlayingId();
    next.SetPlayingId(mController->GetPlayingId());
    mController->SetPlayingId(id);
    node->Reset();
    if (DefRAnimBlockConnection* c = mBlock->GetConnectionTo(*block)) {
        auto* connection = static_cast<BlockConnection*>(Def::DefBlockObject(c));
        if (BlockInitializer* initializer = connection ? connection->GetBlockInitializer() : nullptr)
            initializer->SetWeights(next, *mController, nullptr, 0);
    }
    // The order matters: the initializer sets the new block's weights from this one,
    // UpdateBlendWeights brings the blend set up to date, and the fade duration is then read from
    // that set.
    next.UpdateBlendWeights();
    const float duration = block->GetFadeInDuration(next.GetBlendSet());
    TransitionNode* transition = factory.CreateBlockNode(this, node, duration, mBlock->GetTransitionType(*block));
    if (transition == nullptr) {
        // Takes the original id back before the delete, since deleting the node deletes its
        // controller too.
        mController->SetPlayingId(next.GetPlayingId());
        delete node;
        return nullptr;
    }
    transition->HoistSequenceModifiers();
    // Comes after the node has its place under the transition, because a modifier whose target has
    // no parent is dropped.
    node->AttachModifiers(factory);
    return transition;
}

bool BlockNode::ShouldRunParamSetter() const
{
    if (mBlock->GetParamSetter() == nullptr)
        return false;
    // The setter's mode picks the updates in which it runs. The fading-in test relies on a flag
    // that stays set once the fade is over, the fading-out test on the tree as it is now.
    switch (mController->GetSetterMode()) {
    case kDefFirstUpdateOnly: return mFirstUpdate;
    case kDefAlways: return true;
    case kDefIfFadingIn: return !mFullyFadedIn;
    case kDefIfNotFadingOut: return !IsUnderActiveTransition(nullptr);
    default: return false;   // "Offline Only" and unknown modes
    }
}

void BlockNode::RunParamSetter(PlaybackUpdateContext& context)
{
    if (ShouldRunParamSetter())
        mBlock->GetParamSetter()->Update(*this, context);
}

// For each modifier this picks the target node it must sit above, reuses an equivalent modifier
// already there if duplicates are not wanted, and otherwise splices the new node in by priority.
void BlockNode::AttachModifiers(PlaybackNodeFactory& factory)
{
    DefRAnimBlock const* d = mBlock->Def();
    for (uint32_t i = 0; i < d->mModifiersCount; ++i) {
        auto const* modifier =
            d->mModifiers[i].mBlock ? dynamic_cast<BlockModifier const*>(Def::DefBlockObject(d->mModifiers[i].mBlock))
                                    : nullptr;
        if (modifier == nullptr)
            continue;
        ModifierNode* node = factory.CreateModifierNode(nullptr, modifier);
        if (node == nullptr)
            continue;
        node->BindToBlockController(this);
        PlaybackNode* target = nullptr;
        switch (modifier->Block()->mNodePlacement) {
        case kDefBlockModifierAboveBlock: target = this; break;
        case kDefBlockModifierAboveBlockSequence:
            target = this;
            while (PlaybackNode* above = target->FindAncestor(AnimTypes::TransitionNode, AnimTypes::ModifierNode))
                target = above;
            break;
        case kDefBlockModifierAboveOverlay: target = FindAncestor(AnimTypes::OverlayNode); break;
        // The top node has no parent to splice under, so the target is its first child and the
        // modifier lands directly below the top.
        case kDefBlockModifierAtRoot: {
            PlaybackNode* root = this;
            while (root->GetParent())
                root = root->GetParent();
            target = root->GetChild(0);
            break;
        }
        default: break;
        }
        // There is nowhere to insert the modifier, for example when no overlay is above this
        // block. The node is not in the tree yet, so it is deleted here.
        if (target == nullptr || target->GetParent() == nullptr) {
            delete node;
            continue;
        }
        bool rebound = false;
        if (node->PreventDuplicates()) {
            // Looks through the unbroken run of modifiers directly above the target. An equivalent
            // one is bound to this block and kept, and the new node is discarded.
            for (PlaybackNode* p = target->GetParent(); p && p->Is(AnimTypes::ModifierNode); p = p->GetParent())
                if (node->IsEquivalentTo(static_cast<ModifierNode*>(p))) {
                    static_cast<ModifierNode*>(p)->BindToBlockController(this);
                    rebound = true;
                    break;
                }
        }
        if (rebound) {
            delete node;
            continue;
        }
        // Climbs past modifiers of lower or equal priority, so higher ones end up nearer the root
        // and a newcomer goes above its equals. With 1, 3, 5 above the target, a new 3 lands
        // between 3 and 5. The last condition guarantees the final target still has a parent.
        while (target->GetParent()->Is(AnimTypes::ModifierNode) &&
               static_cast<ModifierNode*>(target->GetParent())->GetPriority() <= node->GetPriority() &&
               target->GetParent()->GetParent())
            target = target->GetParent();
        // The parent is fetched first, while the target still hangs from it. The node takes over
        // the target's slot and then adopts the target as its child.
        PlaybackNode* parent = target->GetParent();
        parent->SetChild(parent->SlotOf(target), node);
        node->SetChild(0, target);
    }
}

void BlockNode::MarkFadingOut()
{
    // A block faded out before its first update still fires its start events, and fires them
    // before the end events. Clearing the flag keeps Evaluate from firing them again; a
    // kDefFirstUpdateOnly setter then no longer runs.
    if (mFirstUpdate) {
        mController->FireStartEvents();
        mFirstUpdate = false;
    }
    if (!mFadeOutStarted) {
        mController->FireEndEvents();
        mController->SetEventsEnabled(false);
        mFadeOutStarted = true;
    }
}

// Entries are counted per pair of bone and mode, so each add needs a matching remove. A new pair
// is ignored once the table is full, and its transform is the identity until the first refresh.
void BlockNode::AddTrackedBone(uint32_t boneCrc, int32_t mode)
{
    for (int i = 0; i < mTrackedCount; ++i)
        if (mTrackedBones[i].boneCrc == boneCrc && mTrackedBones[i].mode == mode) {
            ++mTrackedBones[i].refCount;
            return;
        }
    if (mTrackedCount == kMaxTrackedBones)
        return;
    mTrackedBones[mTrackedCount++] = TrackedBone{kIdentityTransform, boneCrc, 1, mode};
}

void BlockNode::RemoveTrackedBone(uint32_t boneCrc, int32_t mode)
{
    for (int i = 0; i < mTrackedCount; ++i)
        if (mTrackedBones[i].boneCrc == boneCrc && mTrackedBones[i].mode == mode) {
            // The last entry moves into the gap, so a pointer from FindTrackedBone may show
            // another bone after a removal.
            if (--mTrackedBones[i].refCount <= 0)
                mTrackedBones[i] = mTrackedBones[--mTrackedCount];
            return;
        }
}

const TQPair* BlockNode::FindTrackedBone(uint32_t boneCrc) const
{
    // The mode is not compared: for a bone tracked in both modes the entry that comes first in the
    // table is returned.
    for (int i = 0; i < mTrackedCount; ++i)
        if (mTrackedBones[i].boneCrc == boneCrc)
            return &mTrackedBones[i].transform;
    return nullptr;
}

void BlockNode::RefreshTrackedBone(TrackedBone& entry, int boneIndex) const
{
    // kTrackToRoot stores the transform relative to bone 0, other modes the one relative to the
    // parent. Callers make sure that the pose exists and the index is valid.
    if (entry.mode == kTrackToRoot)
        mPose->GetBoneTransformToAncestor(boneIndex, 0, entry.transform);
    else
        entry.transform = *mPose->GetBoneTQ(boneIndex);
}

void BlockNode::UpdateTrackedBone(int boneIndex)
{
    Skeleton const* skeleton = mPose ? mPose->GetSkeleton() : nullptr;
    if (skeleton == nullptr || boneIndex < 0 || boneIndex >= mPose->GetBoneCount())
        return;
    const uint32_t crc = skeleton->GetBoneCrcs()[boneIndex];
    // Refreshes this bone's entries in each mode. Tracked bones below it keep their transforms
    // until the next Evaluate.
    for (int i = 0; i < mTrackedCount; ++i)
        if (mTrackedBones[i].boneCrc == crc)
            RefreshTrackedBone(mTrackedBones[i], boneIndex);
}

// --- procedural node -----------------------------------------------------------------------

ProceduralAnimNode::ProceduralAnimNode(const uint8_t* boneIndices, int count)
    : mCursor(Cursor::Create()), mId(BlockController::NextSerial())
{
    mCursor->Reset();
    mCursor->SetExternalChannels(boneIndices, boneIndices ? count : 0);
}

ProceduralAnimNode::~ProceduralAnimNode() { Cursor::Destroy(mCursor); }

PlaybackNode* ProceduralAnimNode::Evaluate(PlaybackUpdateContext& context)
{
    Skeleton const* skeleton = context.GetSkeleton();
    const int flags = mCursor->GetChannelFlags();
    const int boneCount = context.GetLevelBoneCount();
    // Bones without a channel keep what the pose already held, and channels for bones beyond the
    // current level are skipped.
    for (int i = 0; mPose && skeleton && i < mCursor->GetChannelCount(); ++i) {
        const int bone = mCursor->GetChannelBone(i);
        if (bone < 0 || bone >= boneCount)
            continue;
        TQPair tq = *mCursor->GetChannelTransform(i);
        TQPair const& reference = skeleton->GetBindPose()[bone];
        // A part the flags leave out comes from the bind pose. With kUseRotation alone, the bone
        // turns as the channel says but stays at its bind offset.
        if (!(flags & ExternalChannelUpdater::kUseTranslation)) {
            tq.t.x = reference.t.x;
            tq.t.y = reference.t.y;
            tq.t.z = reference.t.z;
        }
        if (!(flags & ExternalChannelUpdater::kUseRotation))
            tq.q = reference.q;
        mPose->SetBoneTQ(bone, tq);
    }
    context.mPosePool->SetPoseOwner(mPose, this);
    mState = kFinished;
    return mParent;
}

// --- dummy node ----------------------------------------------------------------------------

PlaybackNode* DummyNode::Evaluate(PlaybackUpdateContext& context)
{
    mState = kEvaluating;
    // The child is evaluated first, into this node's own pose; when it returns its parent, control
    // comes back here and the node finishes.
    if (!IsFinished(mSlot[0])) {
        mSlot[0]->SetPose(mPose);
        return mSlot[0];
    }
    mState = kFinished;
    if (mSlot[0] == nullptr) {
        if (mParent) {
            // Without a child this node has nothing to pass on and removes itself. The parent is
            // read first, because Detach takes the node out of the tree.
            PlaybackNode* parent = mParent;
            Detach(nullptr, context);
            return parent;
        }
        if (mPose)
            mPose->SetToReferencePose();
    }
    context.mPosePool->SetPoseOwner(mPose, this);
    return mParent;
}

} // namespace Morvek::Animation
