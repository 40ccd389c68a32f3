#pragma once
// One character's playback tree: the nodes under a root dummy node, the
// pool of pose buffers they write into, and the update context every
// Evaluate receives. Each frame resets the nodes and walks them one step at
// a time until the root has made the pose; a node waiting on worker tasks
// stops the walk, and the next Step resumes with it. Nodes come from a
// factory the game may replace with its own.

#include "animation/core/AnimHeap.h"
#include "animation/core/BoneIndexSet.h"

#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace jov {
class TaskBuilder;
class TaskList;
}

namespace Morvek::Animation {

class Block;
class BlockController;
class BlockModifier;
class BlockNode;
class BlockSelectionContext;
class ChoreSet;
class Controller;
class DummyNode;
class FadeNode;
class IKSolver;
class ModelSpacePass;
class ModifierNode;
class OverlayNode;
class Params;
class PlaybackNode;
class PlaybackNodeFactory;
class Pose;
class ProceduralAnimNode;
class Skeleton;
class TransitionNode;

// Where an update step may hand work: builder and list both or neither. With
// a model-space pass the controller's model space is left to it: the caller
// runs the pass once every manager of the frame has stepped.
struct PlaybackTaskList {
    jov::TaskBuilder* builder = nullptr;
    jov::TaskList* list = nullptr;
    ModelSpacePass* modelSpace = nullptr;
};

class PosePool {
public:
    PosePool() = default;
    ~PosePool() { Clear(); }
    PosePool(PosePool const&) = delete;
    PosePool& operator=(PosePool const&) = delete;

    // spare + 1 poses in the bind pose with the pool's root transform; pose
    // 0 writes straight into the controller's local transforms.
    void Allocate(Controller& controller, int spare);
    void Clear();

    Pose* ClaimPose(PlaybackNode* node);   // the first free pose, null when all are owned
    Pose* FindPose(PlaybackNode const* node) const;
    bool SetPoseOwner(Pose* pose, PlaybackNode* node);   // false when the pose is not the pool's
    void ReleasePose(Pose* pose);
    void ReleaseAll();
    void SetRootTransform(VintraMath::TQPair const& root);   // into every pose as well
    VintraMath::TQPair const& GetRootTransform() const { return mRoot; }
    int GetCount() const { return int(mEntries.size()); }
    Pose* GetPose(int index) const;   // null outside the pool
    PlaybackNode* GetOwner(int index) const;

private:
    struct Entry {
        Pose* pose;
        PlaybackNode* owner;
    };
    std::vector<Entry> mEntries;
    VintraMath::TQPair mRoot{};
};

class PlaybackUpdateContext {
public:
    PlaybackUpdateContext() = default;
    ~PlaybackUpdateContext();
    PlaybackUpdateContext(PlaybackUpdateContext const&) = delete;
    PlaybackUpdateContext& operator=(PlaybackUpdateContext const&) = delete;

    // Stores the step and works out the frame's active bone set from the
    // requested one, cut to the current level of detail.
    void BeginFrame(float timeStep);
    Skeleton* GetSkeleton() const;
    int GetLevelBoneCount() const;   // main bones at the current level; 0 without a skeleton
    // One rotation per main bone of the whole skeleton, made on first use.
    VintraMath::Vec4* GetRotationScratch();
    // Deletes the node deferred before; empties the node's slot in its parent.
    void DeferDelete(PlaybackNode* node);
    // The active bone subset for per-bone work: null (every bone) when not valid.
    const uint8_t* ActiveSubset() const { return mActiveBones.IsValid() ? mActiveBones.Indices() : nullptr; }
    int ActiveSubsetCount() const { return mActiveBones.IsValid() ? mActiveBones.Count() : 0; }

    ChoreSet const* mChoreSet = nullptr;
    PosePool* mPosePool = nullptr;
    PlaybackNodeFactory* mFactory = nullptr;
    Controller* mController = nullptr;
    IKSolver* mIKSolver = nullptr;
    BlockSelectionContext* mSelectionContext = nullptr;
    PlaybackTaskList* mTasks = nullptr;
    float mTimeStep = -1.0f;
    BoneIndexSet mActiveBones;
    BoneIndexSet mRequestedBones;
    PlaybackNode* mDeferred = nullptr;

private:
    std::unique_ptr<VintraMath::Vec4[]> mRotationScratch;
};

class PlaybackTree {
public:
    MORVEK_ANIM_HEAP_ALLOCATED("PlaybackTree")
    enum State : int32_t { kIdle = 0, kFrameBegun = 1, kEvaluating = 2, kDone = 3 };

    PlaybackTree(Controller& controller, PlaybackNodeFactory& factory);
    virtual ~PlaybackTree();   // every node, then the context and the poses
    PlaybackTree(PlaybackTree const&) = delete;
    PlaybackTree& operator=(PlaybackTree const&) = delete;

    void SetChoreSet(ChoreSet const* choreSet) { mContext.mChoreSet = choreSet; }
    void SetIKSolver(IKSolver* solver) { mContext.mIKSolver = solver; }
    void SetBlockSelectionContext(BlockSelectionContext* context) { mContext.mSelectionContext = context; }
    void AllocatePoses(int spare) { mPool.Allocate(*mContext.mController, spare); }
    void SetBoneMask(BoneIndexSet const& bones) { mContext.mRequestedBones.CopyFrom(bones); }
    void ClearBoneMask() { mContext.mRequestedBones.Clear(); }

    void BeginFrame(float timeStep);   // without a chore set the frame is done at once
    void Step(PlaybackTaskList* tasks);
    bool IsDone() const { return mState == kDone; }
    int32_t GetState() const { return mState; }
    Pose* GetResultPose() const { return mPool.GetPose(0); }
    DummyNode* GetRoot() const { return mRoot; }
    PlaybackUpdateContext& GetContext() { return mContext; }
    PosePool& GetPosePool() { return mPool; }

private:
    DummyNode* mRoot;
    PosePool mPool;
    PlaybackUpdateContext mContext;
    int32_t mState = kIdle;
    PlaybackNode* mCurrent = nullptr;
};

// The block a chore plays for the name: the chore is looked up in the chore
// set and the selection context set up with the controller and parameters
// first. Null without a chore set, chore or block.
Block const* SelectChoreBlock(ChoreSet const* choreSet, uint32_t choreCrc, uint32_t blockCrc,
                              BlockSelectionContext* selection, BlockController const* controller,
                              Params const* params);

class PlaybackNodeFactory {
public:
    virtual ~PlaybackNodeFactory() = default;

    // Id 0, or a fresh one from the counter of the controllers' playing ids.
    virtual DummyNode* CreateDummyNode(bool withId);
    // A block node owning a new controller of the block: fresh playing id,
    // the parameters when given, started at startU (−1: at 0).
    virtual BlockNode* CreateBlockController(PlaybackUpdateContext* context, Block const& block,
                                             Skeleton const* skeleton, Params const* params, float startU);
    // The transition of the type (0 blend, 1 splice; a splice out of a block
    // that loops forever blends instead) from `from`, taking its place.
    virtual TransitionNode* CreateBlockNode(PlaybackNode* from, PlaybackNode* to, float duration, int32_t type);
    virtual TransitionNode* CreateTransitionBlendNode(PlaybackNode* from, PlaybackNode* to, float duration);
    virtual TransitionNode* CreateTransitionSpliceNode(PlaybackNode* from, PlaybackNode* to);
    // The node of a block modifier; none of the engine's kinds yet.
    virtual ModifierNode* CreateModifierNode(PlaybackNode* child, BlockModifier const* modifier);
    virtual FadeNode* CreateFadeNode(PlaybackNode* child, float duration, bool fadeIn);
    virtual OverlayNode* CreateOverlayNode(PlaybackNode* parent, int slot, PlaybackNode* layer, int32_t priority);
    virtual ProceduralAnimNode* CreateProceduralAnimNode(const uint8_t* boneIndices, int count);
};

} // namespace Morvek::Animation
