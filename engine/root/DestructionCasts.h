// The collision system's casts reach destructible material: the two hooks
// that hand a cast on to the destruction queries after the physics world.
#pragma once

#include "physics/CollisionSystem.h"

void BindDestructionCasts(CollisionSystem::Hooks& hooks);
