#pragma once
// The service slots whose owners are the game's own systems (the player,
// the AI, the save data, the effects, the visual scripts, the physics
// world): bound once at the game's start-up, each to its owner's operation.

namespace GameHooks {

void BindOwnerServices();

} // namespace GameHooks
