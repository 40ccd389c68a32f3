/*
 * Answers the core's requests for playback nodes with the game's own node classes, and ties what
 * needs an owner to the entity a manager animates. The creator takes the owner and event callback
 * from the manager, and the factory it returns holds both. Each block controller is then built
 * with them, while the blend, splice, fade, overlay, procedural and dummy nodes take only the
 * call's arguments. The methods hand back new objects and keep no pointer to them.
 */
#include "animation/gamelayer/GameAnimPlaybackNodeFactory.h"

#include "animation/gamelayer/GameAnimConstraintSolver.h"

#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/GameAnimBlockController.h"
#include "animation/gamelayer/GameAnimPlaybackNodes.h"

namespace Morvek {

Animation::BlockNode* GameAnimPlaybackNodeFactory::CreateBlockController(Animation::PlaybackUpdateContext*,
                                                                          Animation::Block const& block,
                                                                          Animation::Skeleton const* skeleton,
                                                                          Animation::Params const* params, float startU)
{
    auto* controller = new GameAnimBlockController(block, skeleton, Animation::BlockController::NextSerial(), mOwner);
    controller->SetEventCallback(mCallback);
    // Parameters are optional: with null the controller keeps those it was constructed with.
    if (params)
        controller->SetParams(*params);
    // Exactly -1 means that no start was given and becomes 0. Other values pass unchanged: 0.25
    // starts at 0.25.
    controller->SetStartTime(startU == -1.0f ? 0.0f : startU);
    // The node carries the owner as well, and the Plenk IK node reads it back from there to find
    // its player.
    return new GameAnimBlockNode(block, controller, mOwner);
}

Animation::TransitionNode* GameAnimPlaybackNodeFactory::CreateTransitionBlendNode(Animation::PlaybackNode* from,
                                                                                  Animation::PlaybackNode* to,
                                                                                  float duration)
{
    return new GameAnimTransitionBlendNode(from, to, duration);
}

Animation::TransitionNode* GameAnimPlaybackNodeFactory::CreateTransitionSpliceNode(Animation::PlaybackNode* from,
                                                                                   Animation::PlaybackNode* to)
{
    return new GameAnimTransitionSpliceNode(from, to);
}

Animation::FadeNode* GameAnimPlaybackNodeFactory::CreateFadeNode(Animation::PlaybackNode* child, float duration,
                                                                 bool fadeIn)
{
    return new GameAnimFadeNode(child, duration, fadeIn);
}

Animation::OverlayNode* GameAnimPlaybackNodeFactory::CreateOverlayNode(Animation::PlaybackNode* parent, int slot,
                                                                       Animation::PlaybackNode* layer, int32_t priority)
{
    return new GameAnimOverlayNode(parent, slot, layer, priority);
}

Animation::ProceduralAnimNode* GameAnimPlaybackNodeFactory::CreateProceduralAnimNode(const uint8_t* boneIndices,
                                                                                     int count)
{
    return new GameAnimProceduralAnimNode(boneIndices, count);
}

GameAnimDummyNode* GameAnimPlaybackNodeFactory::CreateGameDummyNode(int32_t id) { return new GameAnimDummyNode(id); }

Animation::PlaybackNodeFactory*
GameAnimPlaybackManagerInterfaceCreator::CreatePlaybackNodeFactory(Animation::PlaybackManager& manager)
{
    // The cast gives null for any other kind of manager, and owner 0 then stands for no entity. It
    // would also give null during a base-class constructor, before the object is a ChoreManager.
    auto* chores = dynamic_cast<ChoreManager*>(&manager);
    return new GameAnimPlaybackNodeFactory(chores ? chores->GetOwner() : 0, chores ? chores->GetEventCallback() : nullptr);
}

Animation::BlockSelectionContext*
GameAnimPlaybackManagerInterfaceCreator::CreateBlockSelectionContext(Animation::PlaybackManager& manager)
{
    auto* chores = dynamic_cast<ChoreManager*>(&manager);
    return new GameBlockSelectionContext(chores ? chores->GetOwner() : 0);
}

Animation::ConstraintSolver*
GameAnimPlaybackManagerInterfaceCreator::CreateConstraintSolver(Animation::PlaybackManager& manager)
{
    auto* chores = dynamic_cast<ChoreManager*>(&manager);
    // The IK solver comes from the manager itself, so this part needs no ChoreManager. It is read
    // at this moment, so the manager must have it ready before asking.
    return new GameAnimConstraintSolver(manager.GetIKSolver(), chores ? chores->GetOwner() : 0);
}

} // namespace Morvek
