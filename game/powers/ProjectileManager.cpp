#include "game/powers/ProjectileManager.h"

namespace Morvek {

ProjectileManager* gpProjectileManager = nullptr;

ProjectileManager::ProjectileManager() = default;
ProjectileManager::~ProjectileManager() = default;

void ProjectileManager::ThinkAll(float) {}
void ProjectileManager::MoveAll(float) {}

// No component of this kind is made yet, so there is nothing to drop.
void ProjectileManager::DestroyComp(RenID) {}
void ProjectileManager::DestroyAllComps() {}

} // namespace Morvek
