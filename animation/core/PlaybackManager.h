#pragma once
// Drives one character's animation: binds a chore set, owns the playback
// tree with its node factory and block selection context, embeds the
// character's controller, and starts, layers, transitions, fades and stops
// chore blocks. Each frame runs a resumable update: prepare, walk the tree,
// then finish with the root motion, the model-space transforms and the
// listeners. With a task list the walk and the finish may take several
// calls; the caller runs the tasks handed out in between.

#include "animation/core/Controller.h"
#include "animation/core/PlaybackTree.h"

#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cstdint>
#include <vector>

namespace Morvek::Animation {

class ConstraintSolver;
class PlaybackManager;

// Names a started block while its node is in the tree; equal by serial number.
struct PlaybackHandle {
    int32_t mSerial = 0;   // the block controller's playing id; 0 in the invalid handle
    uint8_t mOverlay = 0;
    uint32_t mChoreCrc = 0;
    uint32_t mBlockCrc = 0;

    bool IsValid() const { return mSerial != 0; }
    bool operator==(PlaybackHandle const& other) const { return mSerial == other.mSerial; }
    bool operator!=(PlaybackHandle const& other) const { return mSerial != other.mSerial; }
};

class PlaybackManagerListener {
public:
    virtual ~PlaybackManagerListener() = default;
    virtual void OnUpdateFinished(PlaybackManager& manager, float timeStep) = 0;

    bool mOwned = false;   // the manager deletes it when it goes
};

// Makes the objects a manager owns; the game installs its own to get its
// own node classes and selection context.
class PlaybackManagerInterfaceCreator {
public:
    virtual ~PlaybackManagerInterfaceCreator() = default;
    virtual PlaybackNodeFactory* CreatePlaybackNodeFactory(PlaybackManager& manager);
    virtual BlockSelectionContext* CreateBlockSelectionContext(PlaybackManager& manager);
    // An engine solver bound to the manager's IK solver.
    virtual ConstraintSolver* CreateConstraintSolver(PlaybackManager& manager);

    // The process-wide creator's slot, holding an engine creator from first use.
    static PlaybackManagerInterfaceCreator** Instance();
    // Deletes the creator the slot holds and stores the new one.
    static void SetInstance(PlaybackManagerInterfaceCreator** slot, PlaybackManagerInterfaceCreator* creator);
};

class PlaybackManager {
public:
    static constexpr int kMaxBlockNodes = 20;   // starts are refused at this many block nodes
    static constexpr int kMaxCursors = 40;      // or at this many cursors over all of them
    enum UpdateState : int32_t { kNotBegun = 0, kPrepare = 1, kEvaluate = 2, kFinish = 3, kDone = 4 };

    explicit PlaybackManager(ChoreSet* choreSet = nullptr);
    virtual ~PlaybackManager();
    PlaybackManager(PlaybackManager const&) = delete;
    PlaybackManager& operator=(PlaybackManager const&) = delete;

    // True when the set is bound already, was found among the loaded sets,
    // or the name is empty; any other name clears the tree and binds none.
    virtual bool SetChoreSet(const char* name);
    virtual PlaybackHandle TransitionToChoreBlock(uint32_t choreCrc, uint32_t blockCrc, Params const* params,
                                                  bool immediate);
    // Layers the block as a priority-1 overlay over the whole tree.
    virtual PlaybackHandle PlayChoreBlock(uint32_t choreCrc, uint32_t blockCrc, float fadeIn, Params const* params);
    virtual PlaybackHandle PlayChoreBlockWithController(uint32_t choreCrc, uint32_t blockCrc, const int32_t* dummyId,
                                                        float fadeIn, Params const* params);
    // Fades out the block (with the transitions and modifiers it sits under).
    virtual bool FadeOutNode(PlaybackHandle const& handle, float duration);
    virtual PlaybackHandle PlayChoreBlockOnNode(PlaybackHandle const& handle, uint32_t choreCrc, uint32_t blockCrc,
                                                float duration, Params const* params);
    virtual bool StopNode(int32_t proceduralId);
    virtual void ClearNodes(bool fast);
    virtual void RebuildTree();   // a second call replaces the tree, deleting the old one
    virtual void BeginUpdate(PlaybackTaskList* tasks);
    virtual void GetRootMotion(PlaybackTaskList* tasks);
    // Duration −1: the blocks' own; 0: at once.
    virtual PlaybackHandle TransitionToBlock(Block const* block, Params const* params, float duration);
    virtual PlaybackHandle TransitionToBlockWithParams(Block const* block, int32_t priority, PlaybackNode* under,
                                                       float fadeIn, Params const* params);
    virtual PlaybackHandle InsertBlockAboveNode(PlaybackNode* blockNode, Block const* block, float duration,
                                                Params const* params);

    void SetSkeleton(Skeleton* skeleton, const VintraMath::TQPair* inverseBindTransforms);
    void SetLevelOfDetail(int lod);
    // 0 off (and the solver forgets its slots), 1 plants without the pose
    // corrections, 2 full.
    void SetConstraintMode(int32_t mode);
    int32_t GetConstraintMode() const { return mConstraintMode; }

    void BeginFrame(float timeStep);
    void Update(PlaybackTaskList* tasks);   // one step of the frame's update
    bool IsUpdateDone() const { return mUpdateState == kDone; }
    int32_t GetUpdateState() const { return mUpdateState; }
    Pose* GetPose() const { return mTree ? mTree->GetResultPose() : nullptr; }
    VintraMath::TQPair const& GetRootMotionTransform() const { return mRootMotion; }
    ChoreSet* GetChoreSet() const { return mChoreSet; }
    Controller& GetController() { return mController; }
    PlaybackTree* GetTree() const { return mTree; }
    IKSolver* GetIKSolver() const { return mIKSolver; }
    ConstraintSolver* GetConstraintSolver() const { return mConstraintSolver; }
    PlaybackNodeFactory* GetNodeFactory();
    BlockSelectionContext* GetBlockSelectionContext();

    BlockNode* GetActiveBlockNode();
    BlockController* GetActiveBlockController();
    Block const* GetActiveBlock();
    BlockNode* FindBlockNode(int32_t serial) const;
    BlockController* GetNodeController(int32_t serial) const;
    Block const* GetNodeBlock(int32_t serial) const;
    bool IsNodeBlendingOut(int32_t serial) const;
    bool IsBlockPlaying(uint32_t choreCrc, uint32_t blockCrc) const;
    bool IsChorePlaying(uint32_t choreCrc) const;
    DummyNode* FindDummyNode(int32_t id) const;
    ProceduralAnimNode* FindProceduralNode(int32_t id) const;
    int32_t InsertDummyAbove(int32_t serial);   // the new dummy's id, 0 without the block node

    void AddListener(PlaybackManagerListener* listener);
    PlaybackManagerListener* GetListener(int index) const;
    int GetListenerCount() const { return int(mListeners.size()); }

protected:
    Block const* SelectBlock(uint32_t choreCrc, uint32_t blockCrc, BlockController const* controller,
                             Params const* params);
    PlaybackHandle HandleOf(BlockNode const& node, bool overlay) const;
    bool CapacityReached() const;
    PlaybackNode* ActiveLeaf();
    bool AttachAsTransition(BlockNode* node, Block const& block, float duration);

    ChoreSet* mChoreSet;
    int32_t mUpdateState = kNotBegun;
    bool mPrepared = false;
    bool mUpdateFinished = false;
    PlaybackNode* mActiveLeafCache = nullptr;
    Skeleton* mSkeleton = nullptr;
    Controller mController;
    VintraMath::TQPair mRootMotion{};
    PlaybackNodeFactory* mNodeFactory = nullptr;
    PlaybackTree* mTree = nullptr;
    IKSolver* mIKSolver = nullptr;   // owned; shared with the tree's nodes
    ConstraintSolver* mConstraintSolver = nullptr;   // owned; made with the tree
    int32_t mConstraintMode = 2;
    BlockSelectionContext* mSelectionContext = nullptr;
    std::vector<PlaybackManagerListener*> mListeners;
    bool mFinishing = false;
    float mTimeStep = 0.0f;
};

} // namespace Morvek::Animation
