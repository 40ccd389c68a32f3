#pragma once
// The nodes of a character's playback tree. Leaves make poses from data,
// inner nodes combine or change their children's poses. The tree is never
// walked by recursion: each Evaluate does one step and names the node to
// visit next (a child that still has to produce its pose, the parent once
// this node is done, or itself to wait for work handed to worker tasks),
// and iteration runs children before parents with no stack at all.

#include "animation/core/AnimTypeInfo.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace Morvek::Animation {

class BlockNode;
class Pose;
class PlaybackUpdateContext;

class PlaybackNode : public TypedObject {
public:
    MORVEK_ANIM_TYPE_INFO(AnimTypes::PlaybackNode)
    enum State : int32_t { kConstructed = 0, kReady = 1, kEvaluating = 2, kFinished = 3 };

    // The concrete class owns the child array; the base only points at it.
    PlaybackNode(PlaybackNode** children, int childCount);
    ~PlaybackNode() override = default;   // never deletes children: the tree deletes every node
    PlaybackNode(PlaybackNode const&) = delete;
    PlaybackNode& operator=(PlaybackNode const&) = delete;

    virtual void Reset();   // state 1, no pose; called on every node at the start of a frame
    // One step of the walk: the next node to visit (null once the root is done).
    virtual PlaybackNode* Evaluate(PlaybackUpdateContext& context) = 0;
    virtual std::string GetDebugString() const = 0;

    bool Is(AnimTypeInfo const& type) const;   // the type or one derived from it; the list is cached
    void SetChild(int slot, PlaybackNode* node);   // the node (if any) takes this node as parent
    PlaybackNode* GetChild(int slot) const;       // null outside the slots
    int GetChildCount() const { return mChildCount; }
    int SlotOf(PlaybackNode const* child) const;  // −1 when not a child
    void SetPose(Pose* pose) { mPose = pose; }
    Pose* GetPose() const { return mPose; }
    PlaybackNode* GetParent() const { return mParent; }
    int32_t GetState() const { return mState; }
    static bool IsFinished(PlaybackNode const* node) { return node == nullptr || node->mState == kFinished; }

    // Puts the replacement in this node's slot of its parent, cuts this node
    // loose and hands it to the context's deferred deletion.
    void Detach(PlaybackNode* replacement, PlaybackUpdateContext& context);

    // The first ancestor of a wanted type. Ancestors of no wanted type are
    // passed only when of a pass-through type; without a list every one passes.
    PlaybackNode* FindAncestor(std::initializer_list<AnimTypeInfo const*> wanted,
                               std::initializer_list<AnimTypeInfo const*> const* passThrough) const;
    PlaybackNode* FindAncestor(AnimTypeInfo const& wanted, AnimTypeInfo const& passThrough) const;
    PlaybackNode* FindAncestor(AnimTypeInfo const& wanted) const;
    // The overlay above whose base (side 0), layer (1) or either (other)
    // this node lies; the climb ends below a non-overlay parent when the
    // node it came from is of a stop type.
    PlaybackNode* FindOverlayAbove(int side, std::initializer_list<AnimTypeInfo const*> stopTypes) const;

    bool IsOnActivePath() const;
    // Walks up to the stop node's parent (null: the root).
    bool IsUnderActiveTransition(PlaybackNode const* stop) const;     // being blended out
    bool IsUnderIncomingTransition(PlaybackNode const* stop) const;   // being brought in
    float GetOutgoingWeight(PlaybackNode const* stop) const;          // 1 when nothing blends it out
    float GetIncomingWeight(PlaybackNode const* stop) const;          // 1 when nothing brings it in
    float GetOutgoingTimeLeft(PlaybackNode const* stop) const;        // −1 when nothing blends it out
    float GetIncomingTimeLeft(PlaybackNode const* stop) const;        // 0 when nothing brings it in

    PlaybackNode* GetActiveLeaf();   // may be null when an empty slot is followed
    BlockNode* GetActiveBlockNode();

    static BlockNode* FindBlockNodeById(int32_t serial, PlaybackNode* root);
    static BlockNode* FindBlockNodeByName(uint32_t choreCrc, uint32_t blockCrc, PlaybackNode* root);
    // Where in the target block a connected transition starts so that both
    // stay in phase; time −1 takes the source controller's U.
    static float ComputeConnectedStartTime(BlockNode const& source, BlockNode const& target, float time);

    // Whole subtrees, in iteration order.
    static void DeleteSubtree(PlaybackNode* root);
    static void MarkSubtreeFadingOut(PlaybackNode* root);
    // Down through modifier nodes to the first node that is not one (may be null).
    static PlaybackNode* FirstBelowModifiers(PlaybackNode* node);

protected:
    int32_t mState = kConstructed;
    Pose* mPose = nullptr;
    PlaybackNode* mParent = nullptr;

private:
    mutable const TypeIdList* mTypeIdList = nullptr;
    PlaybackNode** mChildren;
    int32_t mChildCount;

    friend class PlaybackTree;
};

// Children before parents, slot 0 before slot 1, the subtree root last.
// Holds no stack: the next node is found from the current one's parent.
class PlaybackTreeIterator {
public:
    explicit PlaybackTreeIterator(PlaybackNode* root) { Begin(root); }
    void Begin(PlaybackNode* root);
    void Next();
    PlaybackNode* Current() const { return mCurrent; }
    bool AtEnd() const { return mCurrent == nullptr; }

private:
    static PlaybackNode* Descend(PlaybackNode* node);   // to the first node without filled slots
    PlaybackNode* mRoot = nullptr;
    PlaybackNode* mCurrent = nullptr;
};

// Wraps u into [lo, hi] for a block: only one that loops without end wraps,
// by its curve's period; a period of 0 fails rather than looping forever.
bool WrapBlockU(float& u, float lo, float hi, bool loopsForever, float period);

} // namespace Morvek::Animation
