#pragma once
// The game's playback nodes: each core node kind from a pool of its own,
// with its own type information. Three add behaviour: a block node zeroes
// its root motion unless its block drives the root, and fades itself out
// near its end when it plays a finite block in an overlay's layer; a
// blend transition keeps the root of an incoming block that drives the root
// fully; and a block node starting another hands its ability on.

#include "animation/core/ModifierNodes.h"
#include "animation/core/SourceNodes.h"
#include "animation/core/TransitionNodes.h"
#include "animation/gamelayer/GameAnimPool.h"

#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

namespace GameAnimTypes {

extern const Animation::AnimTypeInfo GameAnimDummyNode;
extern const Animation::AnimTypeInfo GameAnimBlockNode;
extern const Animation::AnimTypeInfo GameAnimFadeNode;
extern const Animation::AnimTypeInfo GameAnimTransitionBlendNode;
extern const Animation::AnimTypeInfo GameAnimTransitionSpliceNode;
extern const Animation::AnimTypeInfo GameAnimOverlayNode;
extern const Animation::AnimTypeInfo GameAnimProceduralAnimNode;

} // namespace GameAnimTypes

MORVEK_GAME_ANIM_POOL(GameAnimDummyNodePool, GameAnimDummyNode, 250, 4, "GameAnimDummyNode")
MORVEK_GAME_ANIM_POOL(GameAnimBlockNodePool, GameAnimBlockNode, 200, 16, "GameAnimBlockNode")
MORVEK_GAME_ANIM_POOL(GameAnimFadeNodePool, GameAnimFadeNode, 250, 4, "GameAnimFadeNode")
MORVEK_GAME_ANIM_POOL(GameAnimTransitionBlendNodePool, GameAnimTransitionBlendNode, 250, 4,
                      "GameAnimTransitionBlendNode")
MORVEK_GAME_ANIM_POOL(GameAnimTransitionSpliceNodePool, GameAnimTransitionSpliceNode, 250, 4,
                      "GameAnimTransitionSpliceNode")
MORVEK_GAME_ANIM_POOL(GameAnimOverlayNodePool, GameAnimOverlayNode, 175, 4, "GameAnimOverlayNode")
MORVEK_GAME_ANIM_POOL(GameAnimProceduralAnimNodePool, GameAnimProceduralAnimNode, 250, 4,
                      "GameAnimProceduralAnimNode")

class GameAnimDummyNode : public Animation::DummyNode {
public:
    MORVEK_ANIM_TYPE_INFO(GameAnimTypes::GameAnimDummyNode)
    MORVEK_GAME_ANIM_POOLED(GameAnimDummyNodePool)
    using DummyNode::DummyNode;
};

class GameAnimBlockNode : public Animation::BlockNode {
public:
    MORVEK_ANIM_TYPE_INFO(GameAnimTypes::GameAnimBlockNode)
    MORVEK_GAME_ANIM_POOLED(GameAnimBlockNodePool)
    GameAnimBlockNode(Animation::Block const& block, Animation::BlockController* controller, RenID owner)
        : BlockNode(block, controller), mOwner(owner)
    {
    }

    Animation::PlaybackNode* Evaluate(Animation::PlaybackUpdateContext& context) override;
    Animation::TransitionNode* StartBlock(uint32_t choreCrc, uint32_t blockCrc,
                                          Animation::PlaybackUpdateContext& context) override;

    RenID GetOwner() const { return mOwner; }
    bool IsInOverlayBranch() const { return mInOverlayBranch; }
    bool HasSuccessorStarted() const { return mSuccessorStarted; }

private:
    void RunOverlayTest();
    // The fade that takes this node's place once a finite overlay block
    // nears its end; null while it plays on.
    Animation::PlaybackNode* OverlayEnd(Animation::PlaybackUpdateContext& context);

    RenID mOwner;
    bool mSuccessorStarted = false;
    bool mOverlayTestDone = false;
    bool mInOverlayBranch = false;
};

class GameAnimFadeNode : public Animation::FadeNode {
public:
    MORVEK_ANIM_TYPE_INFO(GameAnimTypes::GameAnimFadeNode)
    MORVEK_GAME_ANIM_POOLED(GameAnimFadeNodePool)
    using FadeNode::FadeNode;
};

class GameAnimTransitionBlendNode : public Animation::TransitionBlendNode {
public:
    MORVEK_ANIM_TYPE_INFO(GameAnimTypes::GameAnimTransitionBlendNode)
    MORVEK_GAME_ANIM_POOLED(GameAnimTransitionBlendNodePool)
    using TransitionBlendNode::TransitionBlendNode;

    Animation::PlaybackNode* Evaluate(Animation::PlaybackUpdateContext& context) override;
};

class GameAnimTransitionSpliceNode : public Animation::TransitionSpliceNode {
public:
    MORVEK_ANIM_TYPE_INFO(GameAnimTypes::GameAnimTransitionSpliceNode)
    MORVEK_GAME_ANIM_POOLED(GameAnimTransitionSpliceNodePool)
    using TransitionSpliceNode::TransitionSpliceNode;
};

class GameAnimOverlayNode : public Animation::OverlayNode {
public:
    MORVEK_ANIM_TYPE_INFO(GameAnimTypes::GameAnimOverlayNode)
    MORVEK_GAME_ANIM_POOLED(GameAnimOverlayNodePool)
    using OverlayNode::OverlayNode;
};

class GameAnimProceduralAnimNode : public Animation::ProceduralAnimNode {
public:
    MORVEK_ANIM_TYPE_INFO(GameAnimTypes::GameAnimProceduralAnimNode)
    MORVEK_GAME_ANIM_POOLED(GameAnimProceduralAnimNodePool)
    using ProceduralAnimNode::ProceduralAnimNode;
};

} // namespace Morvek
