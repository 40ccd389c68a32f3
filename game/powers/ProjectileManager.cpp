#include "game/powers/ProjectileManager.h"

namespace Morvek {

ProjectileManager* gpProjectileManager = nullptr;

ProjectileManager::ProjectileManager() = default;
ProjectileManager::~ProjectileManager() = default;

void ProjectileManager::ThinkAll(float) {}
void ProjectileManager::MoveAll(float) {}

} // namespace Morvek
