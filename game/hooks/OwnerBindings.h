#pragma once
// The service slots whose owners are the game's own systems (the player,
// the AI, the save data, the effects, the visual scripts, the physics
// world): bound once at the game's start-up, each to its owner's operation.

namespace GameHooks {

void BindOwnerServices();
// Of those, the entity table's asks of the physics world and the renderer
// alone (a body's owner, a collision result's hit objects, the world's box,
// the display's fade), for tests of the systems that ask them.
void BindEntityPhysicsLookups();

} // namespace GameHooks
