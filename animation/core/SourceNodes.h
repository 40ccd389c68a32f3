#pragma once
// The leaves of a playback tree and its placeholder. A block node plays one
// block through its own controller: it samples each weighted animation into
// its pose, puts the block's root motion into bone 0 and moves on to the
// next block when the block's automatic transition says so. A procedural
// node copies the transforms game code writes into its external channels.
// A dummy node passes its child's pose through.

#include "animation/core/AnimHeap.h"
#include "animation/core/PlaybackNode.h"

#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cstdint>

namespace Morvek::Animation {

class Block;
class BlockController;
class Cursor;
class PlaybackNodeFactory;
class TransitionNode;

class AnimSourceNode : public PlaybackNode {
public:
    MORVEK_ANIM_TYPE_INFO(AnimTypes::AnimSourceNode)
    AnimSourceNode() : PlaybackNode(nullptr, 0) {}
};

class BlockNode : public AnimSourceNode {
public:
    MORVEK_ANIM_TYPE_INFO(AnimTypes::BlockNode)
    MORVEK_ANIM_HEAP_ALLOCATED("BlockNode")
    static constexpr int kMaxTrackedBones = 1;
    enum TrackMode : int32_t { kTrackParentRelative = 0, kTrackToRoot = 1 };

    BlockNode(Block const& block, BlockController* controller);   // owns the controller
    ~BlockNode() override;

    void Reset() override;
    PlaybackNode* Evaluate(PlaybackUpdateContext& context) override;
    std::string GetDebugString() const override;
    // Starts another block of the chore set behind this one through a
    // transition; the new transition node, or null with the tree unchanged.
    virtual TransitionNode* StartBlock(uint32_t choreCrc, uint32_t blockCrc, PlaybackUpdateContext& context);

    PlaybackNode* CheckAutoTransition(PlaybackUpdateContext& context);
    bool ShouldRunParamSetter() const;
    void RunParamSetter(PlaybackUpdateContext& context);
    // Makes and places the nodes of the block's modifiers.
    void AttachModifiers(PlaybackNodeFactory& factory);
    // Fires what the block still owes (start events once, end events once)
    // as it is blended out or removed; its events stay off afterwards.
    void MarkFadingOut();

    void AddTrackedBone(uint32_t boneCrc, int32_t mode);
    void RemoveTrackedBone(uint32_t boneCrc, int32_t mode);
    const VintraMath::TQPair* FindTrackedBone(uint32_t boneCrc) const;   // null when not tracked
    void UpdateTrackedBone(int boneIndex);
    int GetTrackedBoneCount() const { return mTrackedCount; }

    Block const& GetBlock() const { return *mBlock; }
    BlockController& GetController() const { return *mController; }
    bool IsFirstUpdate() const { return mFirstUpdate; }
    bool IsFullyFadedIn() const { return mFullyFadedIn; }
    bool HasFadeOutStarted() const { return mFadeOutStarted; }
    int32_t GetPhase() const { return mPhase; }

private:
    struct TrackedBone {
        VintraMath::TQPair transform;
        uint32_t boneCrc;
        int32_t refCount;
        int32_t mode;
    };
    void SampleBlendEntries(PlaybackUpdateContext& context);
    void RefreshTrackedBone(TrackedBone& entry, int boneIndex) const;

    Block const* mBlock;
    BlockController* mController;
    TrackedBone mTrackedBones[kMaxTrackedBones];
    int32_t mTrackedCount = 0;
    bool mAutoTransitionDone = false;
    bool mFirstUpdate = true;
    bool mFullyFadedIn = false;
    bool mFadeOutStarted = false;
    int32_t mPhase = 0;
    int32_t mBlendEntry = -1;
    bool mSampledAny = false;
};

class ProceduralAnimNode : public AnimSourceNode {
public:
    MORVEK_ANIM_TYPE_INFO(AnimTypes::ProceduralAnimNode)
    // The list is copied; the node draws an id from the playing ids' counter.
    ProceduralAnimNode(const uint8_t* boneIndices, int count);
    ~ProceduralAnimNode() override;   // the cursor goes back to its pool

    PlaybackNode* Evaluate(PlaybackUpdateContext& context) override;
    std::string GetDebugString() const override { return "Procedural Animation"; }
    Cursor* GetCursor() const { return mCursor; }
    int32_t GetId() const { return mId; }   // what the manager stops it by

private:
    Cursor* mCursor;
    int32_t mId;
};

class DummyNode : public PlaybackNode {
public:
    MORVEK_ANIM_TYPE_INFO(AnimTypes::DummyNode)
    explicit DummyNode(int32_t id) : PlaybackNode(mSlot, 1), mId(id) {}

    PlaybackNode* Evaluate(PlaybackUpdateContext& context) override;
    std::string GetDebugString() const override { return "DummyNode"; }
    int32_t GetId() const { return mId; }

private:
    PlaybackNode* mSlot[1] = {};
    int32_t mId;
};

} // namespace Morvek::Animation
