#pragma once
// Nodes that change the pose of a subtree rather than make one. A modifier
// node lets its child write the pose and then changes it in place; it is
// bound to the block node that made it through the block controller's
// playing id. An overlay node lays its layer over its base on the bones the
// layer's overlay names, scaled by the fade nodes directly above the layer,
// and narrows the tree's active bone set to those bones while the layer plays.

#include "animation/core/BoneIndexSet.h"
#include "animation/core/Overlay.h"
#include "animation/core/PlaybackNode.h"

#include <cstdint>

namespace Morvek::Animation {

class BlockModifier;
class PlaybackNodeFactory;

// Where a block's modifier node goes (the definition's mNodePlacement).
enum ModifierNodePlacement : int32_t {
    kDefBlockModifierUnknownPlacement = 0,
    kDefBlockModifierAboveBlock = 1,
    kDefBlockModifierAboveBlockSequence = 2,
    kDefBlockModifierAboveOverlay = 3,
    kDefBlockModifierAtRoot = 4,
};

// When a modifier acts (the definition's mWhenActive).
enum ModifierWhenActive : int32_t {
    kModifierNever = 0,
    kModifierParamSetterIsActive = 1,
    kModifierFirstUpdateOnly = 2,
    kModifierIfFadingIn = 3,
    kModifierIfNotFadingOut = 4,
    kModifierAlways = 5,
};

class ModifierNode : public PlaybackNode {
public:
    MORVEK_ANIM_TYPE_INFO(AnimTypes::ModifierNode)
    explicit ModifierNode(PlaybackNode* child);   // takes the child's place in its parent

    PlaybackNode* Evaluate(PlaybackUpdateContext& context) override;
    virtual int32_t GetNodePlacement() const { return kDefBlockModifierUnknownPlacement; }
    virtual bool PreventDuplicates() const { return false; }
    virtual bool IsEquivalentTo(ModifierNode const*) const { return false; }
    virtual void BindToBlockController(BlockNode const* blockNode);
    virtual void ApplyModifier(PlaybackUpdateContext&) {}

    BlockNode* GetBlockNode() const;             // the bound block node in the child subtree, or null
    BlockNode* FindFirstBoundBlockNode() const;  // the same for the first id bound
    // Whether the effect is skipped this frame under the definition's mWhenActive.
    bool IsInactive(BlockModifier const* modifier);
    bool IsFadingIn();        // stops tracking, for good, once the first block is found fully in
    float GetFadeInWeight();  // 1 once the first block is fully in

    int32_t GetBlockId() const { return mBlockId; }
    int32_t GetFirstBlockId() const { return mFirstBlockId; }
    int32_t GetPriority() const { return mPriority; }
    void SetPriority(int32_t priority) { mPriority = priority; }
    bool IsFirstUpdate() const { return mFirstUpdate; }

protected:
    PlaybackNode* mChild = nullptr;
    bool mFirstUpdate = true;
    int32_t mBlockId = 0;
    int32_t mFirstBlockId = 0;
    bool mFadeTracking = true;
    int32_t mPriority = 0;
};

class OverlayNode : public PlaybackNode {
public:
    MORVEK_ANIM_TYPE_INFO(AnimTypes::OverlayNode)
    // The content of the parent's slot becomes the base; the overlay takes the slot.
    OverlayNode(PlaybackNode* parent, int slot, PlaybackNode* layer, int32_t priority);

    void Reset() override;
    PlaybackNode* Evaluate(PlaybackUpdateContext& context) override;
    std::string GetDebugString() const override { return "Overlay"; }

    int32_t GetLayerPriority() const { return mLayerPriority; }
    OverlayBones const& GetBoneInfo() const { return mBoneInfo; }
    bool HasBone(int bone) const;   // one of the bones the layer drives
    // The top bone exists, lies below the count and is blended in world terms.
    bool HasWorldTopBoneBelow(int boneCount) const;
    void ClearBoneInfo();

private:
    PlaybackNode* PrepareLayer(PlaybackUpdateContext& context);
    PlaybackNode* FinishLayer(PlaybackUpdateContext& context);
    void BuildBoneInfo(PlaybackUpdateContext& context);
    void RestoreBoneSet(PlaybackUpdateContext& context);

    PlaybackNode* mSlots[2] = {};
    int32_t mLayerPriority;
    Pose* mLayerPose = nullptr;
    OverlayBones mBoneInfo;
    BoneIndexSet mSavedBoneSet;
    BoneIndexSet mLayerBoneSet;
    bool mBoneSetReplaced = false;
    int32_t mOverlayPhase = 0;
};

// The animation services' name for forgetting an overlay's bone record.
inline void ClearOverlayBoneSet(OverlayNode& node) { node.ClearBoneInfo(); }

} // namespace Morvek::Animation
