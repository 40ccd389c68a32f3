#include "game/powers/ProjectileManager.h"

namespace Morvek {

ProjectileManager* gProjectileManager = nullptr;

ProjectileManager::ProjectileManager() = default;
ProjectileManager::~ProjectileManager() = default;

void ProjectileManager::ThinkAll(float) {}
void ProjectileManager::MoveAll(float) {}

} // namespace Morvek
