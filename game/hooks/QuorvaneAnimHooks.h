// The game's side of animation playback: the callers of the game
// component's block-event handlers and the creator of each playback
// manager's node factory, selection context and constraint solver.
#pragma once

#include "animation/gamelayer/GameAnimPlaybackNodeFactory.h"
#include "animation/gamelayer/GameBlockEventDispatch.h"

namespace GameHooks {

// Finds the owner's game component of the game's own kind and calls one of
// its handlers; an owner without one reports false.
class GameQuorvaneCompCaller : public Morvek::GameCompCaller {
public:
    using GameCompCaller::GameCompCaller;

protected:
    void* FindComp(Morvek::RenID owner) const override;
};

// Each playback manager gets the game's Plenk node factory.
class GameQuorvanePlaybackManagerInterfaceCreator : public Morvek::GameAnimPlaybackManagerInterfaceCreator {
public:
    Morvek::Animation::PlaybackNodeFactory* CreatePlaybackNodeFactory(Morvek::Animation::PlaybackManager& manager) override;
};

// The animation system's start-up, in this order: the options asset, the
// block-event callers (the layer's, then the game's five), the thirteen
// parameter kinds, the twelve parameter-setter creators, the block-modifier creators and the playback-manager
// interface creator, the block-event factory, and last the definition
// callbacks. Each step says its name to `trace` when one is given.
void StartAnimationSystem(void (*trace)(const char* step));

constexpr const char* kAnimSystemOptionsAsset = "Plenk/runtime/AnimSystemOptions.animoptions.xml";

} // namespace GameHooks
