#pragma once
// Morvek::GameAnimPlaybackNodeFactory: the node factory of a game playback
// manager, and the creator that makes it. Nodes and block controllers come from the game's pools; every
// controller is a game controller bound to the owner and to the chore
// manager's block-event callback. Modifier nodes are the core's.

#include "animation/core/BlockEvent.h"
#include "animation/core/PlaybackManager.h"
#include "animation/core/PlaybackTree.h"

#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

class GameAnimDummyNode;

class GameAnimPlaybackNodeFactory : public Animation::PlaybackNodeFactory {
public:
    // The callback may be null: controllers then get the core's do-nothing one.
    GameAnimPlaybackNodeFactory(RenID owner, Animation::BlockEventCallback* callback)
        : mOwner(owner), mCallback(callback)
    {
    }

    Animation::BlockNode* CreateBlockController(Animation::PlaybackUpdateContext* context, Animation::Block const& block,
                                                Animation::Skeleton const* skeleton, Animation::Params const* params,
                                                float startU) override;
    Animation::TransitionNode* CreateTransitionBlendNode(Animation::PlaybackNode* from, Animation::PlaybackNode* to,
                                                         float duration) override;
    Animation::TransitionNode* CreateTransitionSpliceNode(Animation::PlaybackNode* from,
                                                          Animation::PlaybackNode* to) override;
    Animation::FadeNode* CreateFadeNode(Animation::PlaybackNode* child, float duration, bool fadeIn) override;
    Animation::OverlayNode* CreateOverlayNode(Animation::PlaybackNode* parent, int slot, Animation::PlaybackNode* layer,
                                              int32_t priority) override;
    Animation::ProceduralAnimNode* CreateProceduralAnimNode(const uint8_t* boneIndices, int count) override;
    // The game's own: a pooled dummy node with the id.
    virtual GameAnimDummyNode* CreateGameDummyNode(int32_t id);

    RenID GetOwner() const { return mOwner; }
    Animation::BlockEventCallback* GetEventCallback() const { return mCallback; }

private:
    RenID mOwner;
    Animation::BlockEventCallback* mCallback;
};

// Makes a game playback manager's node factory, constraint solver and
// selection context, bound to the chore manager's entity and its block-event
// callback (none for a manager that is not a chore manager).
class GameAnimPlaybackManagerInterfaceCreator : public Animation::PlaybackManagerInterfaceCreator {
public:
    Animation::PlaybackNodeFactory* CreatePlaybackNodeFactory(Animation::PlaybackManager& manager) override;
    Animation::BlockSelectionContext* CreateBlockSelectionContext(Animation::PlaybackManager& manager) override;
    Animation::ConstraintSolver* CreateConstraintSolver(Animation::PlaybackManager& manager) override;
};

} // namespace Morvek
