/*
 * Owns a tree of playback nodes with its controller, solvers and selection context, starts and
 * stops blocks in it, and advances it frame by frame. BeginFrame rewinds the state; Update is then
 * called until evaluation, root motion and model space are finished and the listeners have been
 * told. Blocks start as a transition from the active leaf, as an overlay layer sorted by priority,
 * or as a transition over a chosen block. Handles carry a serial that is looked up in the tree on
 * use, so a node that has gone is simply not found.
 */
#include "animation/core/PlaybackManager.h"

#include "animation/core/BlockController.h"
#include "animation/core/BlockSelecter.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/ConstraintSolver.h"
#include "animation/core/IKSolver.h"
#include "animation/core/Pose.h"
#include "animation/core/Skeleton.h"
#include "animation/core/SourceNodes.h"
#include "animation/core/TransitionNodes.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cstring>
#include <mutex>

namespace Morvek::Animation {

using VintraMath::TQPair;

// --- interface creator ---------------------------------------------------------------------

PlaybackNodeFactory* PlaybackManagerInterfaceCreator::CreatePlaybackNodeFactory(PlaybackManager&)
{
    return new PlaybackNodeFactory();
}

BlockSelectionContext* PlaybackManagerInterfaceCreator::CreateBlockSelectionContext(PlaybackManager&)
{
    return new BlockSelectionContext();
}

// The solver is built on the manager's own IK solver, so the manager deletes the constraint solver
// first.
ConstraintSolver* PlaybackManagerInterfaceCreator::CreateConstraintSolver(PlaybackManager& manager)
{
    return new ConstraintSolver(manager.GetIKSolver());
}

// Hands out the address of the slot, so SetInstance can replace the creator that later calls see.
// call_once makes the default creator a single time even when threads race, and the static inside
// it deletes whatever the slot holds at program exit.
PlaybackManagerInterfaceCreator** PlaybackManagerInterfaceCreator::Instance()
{
    static PlaybackManagerInterfaceCreator* slot = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        slot = new PlaybackManagerInterfaceCreator();
        static struct AtExit {
            ~AtExit()
            {
                delete slot;
                slot = nullptr;
            }
        } atExit;
    });
    return &slot;
}

void PlaybackManagerInterfaceCreator::SetInstance(PlaybackManagerInterfaceCreator** slot,
                                                  PlaybackManagerInterfaceCreator* creator)
{
    // Putting the same creator in again must not delete it. Otherwise the slot takes ownership:
    // the old creator goes here, the new one at exit or at the next replacement.
    if (slot == nullptr || *slot == creator)
        return;
    delete *slot;
    *slot = creator;
}

// --- manager -------------------------------------------------------------------------------

PlaybackManager::PlaybackManager(ChoreSet* choreSet) : mChoreSet(choreSet), mIKSolver(new IKSolver()) {}

// Listeners are deleted only when flagged mOwned. The tree goes ahead of the factory and
// controller it was built on, and the constraint solver ahead of the IK solver it was given.
PlaybackManager::~PlaybackManager()
{
    for (PlaybackManagerListener* listener : mListeners)
        if (listener && listener->mOwned)
            delete listener;
    mListeners.clear();
    delete mTree;
    delete mConstraintSolver;
    delete mIKSolver;
    delete mSelectionContext;
    delete mNodeFactory;
    mController.Release();
}

// Made on first use and then kept, so a custom creator has to be installed before the first call
// to affect this manager.
PlaybackNodeFactory* PlaybackManager::GetNodeFactory()
{
    if (mNodeFactory == nullptr)
        mNodeFactory = (*PlaybackManagerInterfaceCreator::Instance())->CreatePlaybackNodeFactory(*this);
    return mNodeFactory;
}

BlockSelectionContext* PlaybackManager::GetBlockSelectionContext()
{
    if (mSelectionContext == nullptr)
        mSelectionContext = (*PlaybackManagerInterfaceCreator::Instance())->CreateBlockSelectionContext(*this);
    return mSelectionContext;
}

// True also means that a null or empty name was accepted as having no chore set. An unknown name
// returns false with the nodes already cleared and the set null.
bool PlaybackManager::SetChoreSet(const char* name)
{
    const bool empty = name == nullptr || name[0] == '\0';
    if (mChoreSet && !empty && mChoreSet->Block()->mName && std::strcmp(mChoreSet->Block()->mName, name) == 0)
        return true;
    ClearNodes(false);
    mChoreSet = empty ? nullptr : ChoreSet::FindLoaded(ChoreSet::GetLoadedChoreSets(), NameCrc(name));
    delete mSelectionContext;
    mSelectionContext = nullptr;
    if (mTree) {
        mTree->SetChoreSet(mChoreSet);
        // The tree was last given the context just deleted, so it has to get the new one at once.
        mTree->SetBlockSelectionContext(GetBlockSelectionContext());
    }
    return mChoreSet != nullptr || empty;
}

void PlaybackManager::RebuildTree()
{
    // A second call replaces the tree: the old one goes first, with every node in it.
    delete mTree;
    mActiveLeafCache = nullptr;
    mTree = new PlaybackTree(mController, *GetNodeFactory());
    mTree->SetChoreSet(mChoreSet);
    mTree->SetBlockSelectionContext(GetBlockSelectionContext());
    mTree->SetIKSolver(mIKSolver);
    delete mConstraintSolver;
    mConstraintSolver = (*PlaybackManagerInterfaceCreator::Instance())->CreateConstraintSolver(*this);
    // Poses need the skeleton; if it is not set yet, SetSkeleton allocates them, so the two calls
    // may come in either order.
    if (mSkeleton)
        mTree->AllocatePoses(2);
}

void PlaybackManager::SetSkeleton(Skeleton* skeleton, const TQPair* inverseBindTransforms)
{
    mSkeleton = skeleton;
    mController.Init(skeleton, inverseBindTransforms);
    if (mTree)
        mTree->AllocatePoses(2);
}

void PlaybackManager::SetConstraintMode(int32_t mode)
{
    mConstraintMode = mode;
    if (mode == 0 && mConstraintSolver)
        mConstraintSolver->Clear();
}

void PlaybackManager::SetLevelOfDetail(int lod)
{
    if (mSkeleton && lod >= 0 && lod < mSkeleton->GetLevelCount() && lod != mSkeleton->GetCurrentLevel())
        mSkeleton->SetCurrentLevel(lod);
}

// Both modes delete the subtree at once; fast just skips marking it as fading out. The root stays,
// and its slot is emptied so it keeps no pointer to freed nodes. Accumulated root motion starts
// over.
void PlaybackManager::ClearNodes(bool fast)
{
    if (mTree) {
        DummyNode* root = mTree->GetRoot();
        if (PlaybackNode* child = root->GetChild(0)) {
            if (!fast)
                PlaybackNode::MarkSubtreeFadingOut(child);
            PlaybackNode::DeleteSubtree(child);
            root->SetChild(0, nullptr);
        }
    }
    mActiveLeafCache = nullptr;
    mRootMotion = TQPair();
}

// --- per-frame update ----------------------------------------------------------------------

void PlaybackManager::BeginFrame(float timeStep)
{
    mUpdateState = kPrepare;
    mPrepared = false;
    mUpdateFinished = false;
    mTimeStep = timeStep;
    if (mTree)
        mTree->BeginFrame(timeStep);
}

void PlaybackManager::BeginUpdate(PlaybackTaskList*)
{
    if (mTree)
        mTree->GetPosePool().SetRootTransform(mRootMotion);
    mPrepared = true;
}

// Closes the frame in one or two calls. The first moves the root, solves constraints and starts
// the model-space work; if that work was handed to tasks or a batch, it returns and the next call
// tells the listeners. Without either, both halves run in the same call.
void PlaybackManager::GetRootMotion(PlaybackTaskList* tasks)
{
    // Keeps the frame's root motion from being added twice when the second call comes.
    if (!mFinishing) {
        Pose* pose = GetPose();
        if (pose && pose->GetBones() && pose->GetBoneCount() > 0) {
            TQPair moved;
            VintraMath::ComposeRigidTransforms(moved, mRootMotion, *pose->GetBoneTQ(0));
            mRootMotion = moved;
            // The solver runs before the model-space work is started, so that work can take in the
            // solved pose.
            if (mConstraintMode != 0 && mConstraintSolver && mTree)
                mConstraintSolver->Solve(mConstraintMode, mTimeStep, *pose, mTree->GetRoot());
        }
        const bool handOut = tasks && tasks->builder && tasks->list;
        const bool deferred = tasks && tasks->modelSpace;
        if (deferred)
            tasks->modelSpace->Add(mController);
        else
            mController.ComputeModelSpace(handOut ? tasks->builder : nullptr, handOut ? tasks->list : nullptr);
        mFinishing = true;
        if (handOut || deferred)
            return;   // the listeners hear at the next call, once the model space is made
    }
    for (PlaybackManagerListener* listener : mListeners)
        if (listener)
            listener->OnUpdateFinished(*this, mTimeStep);
    mFinishing = false;
    mUpdateFinished = true;
}

// Runs through the stages until one has to wait. With tasks, a first call may stop in kEvaluate, a
// later one starts the model space and stays in kFinish, and the next tells the listeners and
// reaches kDone; further calls do nothing until BeginFrame.
void PlaybackManager::Update(PlaybackTaskList* tasks)
{
    // Stepping may change the tree, so a leaf found earlier has to be looked up again.
    mActiveLeafCache = nullptr;
    for (;;) {
        switch (mUpdateState) {
        case kPrepare:
            BeginUpdate(tasks);
            if (!mPrepared)
                return;
            mUpdateState = kEvaluate;
            break;
        case kEvaluate:
            if (mTree) {
                mTree->Step(tasks);
                if (!mTree->IsDone())
                    return;
            }
            mUpdateState = kFinish;
            break;
        case kFinish:
            GetRootMotion(tasks);
            if (mUpdateFinished)
                mUpdateState = kDone;
            return;
        default: return;
        }
    }
}

// --- queries -------------------------------------------------------------------------------

PlaybackNode* PlaybackManager::ActiveLeaf()
{
    if (mActiveLeafCache == nullptr && mTree)
        mActiveLeafCache = mTree->GetRoot()->GetActiveLeaf();
    return mActiveLeafCache;
}

BlockNode* PlaybackManager::GetActiveBlockNode()
{
    PlaybackNode* leaf = ActiveLeaf();
    return leaf && leaf->Is(AnimTypes::BlockNode) ? static_cast<BlockNode*>(leaf) : nullptr;
}

BlockController* PlaybackManager::GetActiveBlockController()
{
    BlockNode* node = GetActiveBlockNode();
    return node ? &node->GetController() : nullptr;
}

Block const* PlaybackManager::GetActiveBlock()
{
    BlockNode* node = GetActiveBlockNode();
    return node ? &node->GetBlock() : nullptr;
}

// Serial 0 matches nothing. A serial whose node has left the tree gives null, which callers turn
// into false, null, 0 or an empty handle.
BlockNode* PlaybackManager::FindBlockNode(int32_t serial) const
{
    return mTree && serial != 0 ? PlaybackNode::FindBlockNodeById(serial, mTree->GetRoot()) : nullptr;
}

BlockController* PlaybackManager::GetNodeController(int32_t serial) const
{
    BlockNode* node = FindBlockNode(serial);
    return node ? &node->GetController() : nullptr;
}

Block const* PlaybackManager::GetNodeBlock(int32_t serial) const
{
    BlockNode* node = FindBlockNode(serial);
    return node ? &node->GetBlock() : nullptr;
}

bool PlaybackManager::IsNodeBlendingOut(int32_t serial) const
{
    BlockNode* node = FindBlockNode(serial);
    return node && node->IsUnderActiveTransition(nullptr);
}

bool PlaybackManager::IsBlockPlaying(uint32_t choreCrc, uint32_t blockCrc) const
{
    return mTree && PlaybackNode::FindBlockNodeByName(choreCrc, blockCrc, mTree->GetRoot()) != nullptr;
}

// Looks through the tree rather than at the active leaf, so a block in an overlay layer counts
// too.
bool PlaybackManager::IsChorePlaying(uint32_t choreCrc) const
{
    if (mTree == nullptr)
        return false;
    for (PlaybackTreeIterator it(mTree->GetRoot()); !it.AtEnd(); it.Next())
        if (it.Current()->Is(AnimTypes::BlockNode) &&
            static_cast<BlockNode*>(it.Current())->GetBlock().GetChoreName() == choreCrc)
            return true;
    return false;
}

DummyNode* PlaybackManager::FindDummyNode(int32_t id) const
{
    if (mTree == nullptr)
        return nullptr;
    for (PlaybackTreeIterator it(mTree->GetRoot()); !it.AtEnd(); it.Next())
        if (it.Current()->Is(AnimTypes::DummyNode) && static_cast<DummyNode*>(it.Current())->GetId() == id)
            return static_cast<DummyNode*>(it.Current());
    return nullptr;
}

ProceduralAnimNode* PlaybackManager::FindProceduralNode(int32_t id) const
{
    if (mTree == nullptr)
        return nullptr;
    for (PlaybackTreeIterator it(mTree->GetRoot()); !it.AtEnd(); it.Next())
        if (it.Current()->Is(AnimTypes::ProceduralAnimNode) &&
            static_cast<ProceduralAnimNode*>(it.Current())->GetId() == id)
            return static_cast<ProceduralAnimNode*>(it.Current());
    return nullptr;
}

// Puts a new dummy into the node's slot and the node below it, so layers can be added over this
// block through PlayChoreBlockWithController with the returned id. Returns 0 if there is no such
// node or it has no parent.
int32_t PlaybackManager::InsertDummyAbove(int32_t serial)
{
    BlockNode* node = FindBlockNode(serial);
    if (node == nullptr || node->GetParent() == nullptr)
        return 0;
    DummyNode* dummy = GetNodeFactory()->CreateDummyNode(true);
    PlaybackNode* parent = node->GetParent();
    // The slot is looked up while the node still sits in it, before it moves under the dummy.
    parent->SetChild(parent->SlotOf(node), dummy);
    dummy->SetChild(0, node);
    mActiveLeafCache = nullptr;
    return dummy->GetId();
}

void PlaybackManager::AddListener(PlaybackManagerListener* listener)
{
    if (listener)
        mListeners.push_back(listener);
}

PlaybackManagerListener* PlaybackManager::GetListener(int index) const
{
    return index >= 0 && size_t(index) < mListeners.size() ? mListeners[size_t(index)] : nullptr;
}

// --- starting blocks -----------------------------------------------------------------------

Block const* PlaybackManager::SelectBlock(uint32_t choreCrc, uint32_t blockCrc, BlockController const* controller,
                                          Params const* params)
{
    return SelectChoreBlock(mChoreSet, choreCrc, blockCrc, GetBlockSelectionContext(), controller, params);
}

// The playing id stored here is the serial that FindBlockNode takes.
PlaybackHandle PlaybackManager::HandleOf(BlockNode const& node, bool overlay) const
{
    PlaybackHandle handle;
    handle.mSerial = node.GetController().GetPlayingId();
    handle.mOverlay = overlay ? 1 : 0;
    handle.mChoreCrc = node.GetBlock().GetChoreName();
    handle.mBlockCrc = uint32_t(node.GetBlock().Def()->mNameCrc);
    return handle;
}

// Having no tree counts as full, so callers stop before using it. Either limit alone is enough,
// and the count is taken before the new block exists.
bool PlaybackManager::CapacityReached() const
{
    if (mTree == nullptr)
        return true;
    int blocks = 0;
    int cursors = 0;
    for (PlaybackTreeIterator it(mTree->GetRoot()); !it.AtEnd(); it.Next())
        if (it.Current()->Is(AnimTypes::BlockNode)) {
            ++blocks;
            cursors += static_cast<BlockNode*>(it.Current())->GetController().GetCursorCount();
        }
    return blocks >= kMaxBlockNodes || cursors >= kMaxCursors;
}

PlaybackHandle PlaybackManager::TransitionToChoreBlock(uint32_t choreCrc, uint32_t blockCrc, Params const* params,
                                                       bool immediate)
{
    Block const* block = SelectBlock(choreCrc, blockCrc, GetActiveBlockController(), params);
    return block ? TransitionToBlock(block, params, immediate ? 0.0f : -1.0f) : PlaybackHandle{};
}

PlaybackHandle PlaybackManager::PlayChoreBlock(uint32_t choreCrc, uint32_t blockCrc, float fadeIn,
                                               Params const* params)
{
    Block const* block = SelectBlock(choreCrc, blockCrc, nullptr, params);
    if (block == nullptr || mTree == nullptr)
        return {};
    return TransitionToBlockWithParams(block, 1, mTree->GetRoot(), fadeIn, params);
}

// Like PlayChoreBlock, but the layer goes under the dummy with the given id; a null or unknown id
// gives an empty handle.
PlaybackHandle PlaybackManager::PlayChoreBlockWithController(uint32_t choreCrc, uint32_t blockCrc,
                                                             const int32_t* dummyId, float fadeIn,
                                                             Params const* params)
{
    Block const* block = SelectBlock(choreCrc, blockCrc, nullptr, params);
    DummyNode* dummy = block && dummyId ? FindDummyNode(*dummyId) : nullptr;
    return dummy ? TransitionToBlockWithParams(block, 1, dummy, fadeIn, params) : PlaybackHandle{};
}

bool PlaybackManager::FadeOutNode(PlaybackHandle const& handle, float duration)
{
    BlockNode* node = FindBlockNode(handle.mSerial);
    if (node == nullptr)
        return false;
    PlaybackNode* top = node;
    // Climbs past transitions and modifiers so a running blend fades as one: for a block inside a
    // transition, the fade goes over the transition. A fade node already above, or a node of
    // another type, ends the climb.
    for (PlaybackNode* up = top->GetParent(); up; up = top->GetParent()) {
        const bool modifier = up->Is(AnimTypes::ModifierNode) && !up->Is(AnimTypes::FadeNode);
        if (!up->Is(AnimTypes::TransitionNode) && !modifier)
            break;
        top = up;
    }
    GetNodeFactory()->CreateFadeNode(top, duration, false);
    mActiveLeafCache = nullptr;
    return true;
}

PlaybackHandle PlaybackManager::PlayChoreBlockOnNode(PlaybackHandle const& handle, uint32_t choreCrc,
                                                     uint32_t blockCrc, float duration, Params const* params)
{
    BlockNode* node = FindBlockNode(handle.mSerial);
    if (node == nullptr)
        return {};
    Block const* block = SelectBlock(choreCrc, blockCrc, &node->GetController(), params);
    return block ? InsertBlockAboveNode(node, block, duration, params) : PlaybackHandle{};
}

bool PlaybackManager::StopNode(int32_t proceduralId)
{
    ProceduralAnimNode* node = FindProceduralNode(proceduralId);
    if (node == nullptr)
        return false;
    GetNodeFactory()->CreateFadeNode(node, 0.0f, false);
    mActiveLeafCache = nullptr;
    return true;
}

// Takes the node into the tree on success; on false it stays outside and the caller still owns it.
bool PlaybackManager::AttachAsTransition(BlockNode* node, Block const& block, float duration)
{
    PlaybackNode* leaf = ActiveLeaf();
    mActiveLeafCache = nullptr;
    DummyNode* root = mTree->GetRoot();
    if (leaf) {
        PlaybackNode* from = leaf->FindAncestor(AnimTypes::DummyNode);
        // A dummy between the leaf and the root is blended as a unit, with whatever layers it
        // holds. The root itself is not a source, so the leaf is used instead.
        if (from == nullptr || from == root)
            from = leaf;
        // Lifts the source above running transitions and modifiers not placed at the root. In a
        // chain of root, root-placed modifier, transition and block, it ends at the transition, so
        // the modifier stays above the new blend.
        for (PlaybackNode* up = from->GetParent(); up; up = from->GetParent()) {
            const bool climbs = up->Is(AnimTypes::TransitionNode) ||
                                (up->Is(AnimTypes::ModifierNode) &&
                                 static_cast<ModifierNode*>(up)->GetNodePlacement() != kDefBlockModifierAtRoot);
            if (!climbs)
                break;
            from = up;
        }
        // Two blocks settle the type between them; a leaf of another kind leaves it to the new
        // block's default.
        const int32_t type = leaf->Is(AnimTypes::BlockNode)
                                 ? static_cast<BlockNode*>(leaf)->GetBlock().GetTransitionType(block)
                                 : block.Def()->mDefaultTransitionType;
        return GetNodeFactory()->CreateBlockNode(from, node, duration, type) != nullptr;
    }
    // An empty tree: the first free slot on the way down takes the node, without a transition.
    PlaybackNode* parent = root;
    int slot = 0;
    for (;;) {
        PlaybackNode* n = parent->GetChild(slot);
        if (n == nullptr) {
            parent->SetChild(slot, node);
            return true;
        }
        // Tested before ModifierNode, whose kind a fade node also has: nothing new goes under a
        // fade.
        if (n->Is(AnimTypes::FadeNode))
            return false;
        if (n->Is(AnimTypes::DummyNode) || n->Is(AnimTypes::OverlayNode) || n->Is(AnimTypes::ModifierNode))
            slot = 0;
        else if (n->Is(AnimTypes::TransitionNode))
            slot = 1;
        else
            return false;
        parent = n;
    }
}

PlaybackHandle PlaybackManager::TransitionToBlock(Block const* block, Params const* params, float duration)
{
    if (block == nullptr || mTree == nullptr || CapacityReached())
        return {};
    // Read before the new node is attached, since the active leaf may change with it.
    PlaybackNode* previous = ActiveLeaf();
    PlaybackNodeFactory& factory = *GetNodeFactory();
    BlockNode* node = factory.CreateBlockController(&mTree->GetContext(), *block, mSkeleton, params, -1.0f);
    if (node == nullptr)
        return {};
    if (!AttachAsTransition(node, *block, duration)) {
        delete node;
        return {};
    }
    if (previous) {
        const std::initializer_list<AnimTypeInfo const*> pass{&AnimTypes::ModifierNode};
        if (PlaybackNode* transition = node->FindAncestor({&AnimTypes::TransitionNode}, &pass))
            static_cast<TransitionNode*>(transition)->HoistSequenceModifiers();
    }
    // Done after the node has its place in the tree, as in the other two ways of starting a block.
    node->AttachModifiers(factory);
    return HandleOf(*node, block->Def()->mOverlayKey != 0);
}

PlaybackHandle PlaybackManager::TransitionToBlockWithParams(Block const* block, int32_t priority,
                                                            PlaybackNode* under, float fadeIn, Params const* params)
{
    if (block == nullptr || under == nullptr || mTree == nullptr || CapacityReached())
        return {};
    // Higher priorities stay nearer the root; modifiers above a block stay above its overlay.
    PlaybackNode* parent = under;
    // With overlays of priority 5 and 2 in the chain, a new 3 passes the 5 and stops at the 2, so
    // it goes between them. An equal priority also stops the walk, which puts the newer layer
    // nearer the root.
    int slot = 0;
    for (;;) {
        PlaybackNode* n = parent->GetChild(slot);
        if (n == nullptr)
            break;
        if (n->Is(AnimTypes::OverlayNode)) {
            if (static_cast<OverlayNode*>(n)->GetLayerPriority() <= priority)
                break;
            parent = n;
            slot = 0;
            continue;
        }
        if (!n->Is(AnimTypes::ModifierNode))
            break;
        // Jumps over the whole run of modifiers; the node below it is then examined by the next
        // turn of the loop.
        PlaybackNode* below = PlaybackNode::FirstBelowModifiers(n);
        if (below == nullptr)
            break;   // the chain ends in an empty slot: insert at the chain's top
        parent = below->GetParent();
        slot = parent->SlotOf(below);
    }
    PlaybackNodeFactory& factory = *GetNodeFactory();
    BlockNode* node = factory.CreateBlockController(&mTree->GetContext(), *block, mSkeleton, params, -1.0f);
    if (node == nullptr)
        return {};
    // Exactly -1 asks for the block's own fade-in time. It depends on the blend set, so the
    // weights are worked out first.
    if (fadeIn == -1.0f) {
        node->GetController().UpdateBlendWeights();
        fadeIn = block->GetFadeInDuration(node->GetController().GetBlendSet());
    }
    PlaybackNode* layer = node;
    if (fadeIn > 0.0f)
        layer = factory.CreateFadeNode(node, fadeIn, true);
    // Parent and slot are passed while the node found by the walk is still in that slot; the line
    // after overwrites it.
    OverlayNode* overlay = factory.CreateOverlayNode(parent, slot, layer, priority);
    parent->SetChild(slot, overlay);
    mActiveLeafCache = nullptr;
    node->AttachModifiers(factory);
    return HandleOf(*node, true);
}

// Blends from one chosen block to another wherever it sits in the tree, without looking at the
// active leaf.
PlaybackHandle PlaybackManager::InsertBlockAboveNode(PlaybackNode* blockNode, Block const* block, float duration,
                                                     Params const* params)
{
    if (blockNode == nullptr || !blockNode->Is(AnimTypes::BlockNode) || block == nullptr || mTree == nullptr ||
        CapacityReached())
        return {};
    PlaybackNodeFactory& factory = *GetNodeFactory();
    BlockNode* node = factory.CreateBlockController(&mTree->GetContext(), *block, mSkeleton, params, -1.0f);
    if (node == nullptr)
        return {};
    // Modifiers over the block belong to the blend source. A fade does not, so the new transition
    // goes under it and the fade keeps acting on both blocks.
    PlaybackNode* source = blockNode;
    while (source->GetParent() && source->GetParent()->Is(AnimTypes::ModifierNode) &&
           !source->GetParent()->Is(AnimTypes::FadeNode))
        source = source->GetParent();
    // When the source sits in slot 1 of a transition, the whole transition becomes the source, so
    // the running blend goes on beneath the new one. In slot 0 the source alone is wrapped.
    if (PlaybackNode* up = source->GetParent(); up && up->Is(AnimTypes::TransitionNode) && up->SlotOf(source) == 1)
        source = up;
    const int32_t type = static_cast<BlockNode*>(blockNode)->GetBlock().GetTransitionType(*block);
    TransitionNode* transition = factory.CreateBlockNode(source, node, duration, type);
    if (transition == nullptr) {
        // The node was not attached to the tree, so it has to be deleted here.
        delete node;
        return {};
    }
    mActiveLeafCache = nullptr;
    transition->HoistSequenceModifiers();
    node->AttachModifiers(factory);
    return HandleOf(*node, block->Def()->mOverlayKey != 0);
}

} // namespace Morvek::Animation
