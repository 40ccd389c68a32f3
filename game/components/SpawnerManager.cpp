#include "game/components/SpawnerManager.h"

namespace Morvek {

SpawnerManager* gpSpawnerManager = nullptr;

SpawnerManager::SpawnerManager() = default;
SpawnerManager::~SpawnerManager() = default;

void SpawnerManager::ThinkAll() {}
void SpawnerManager::InitPostWorldLoad() {}

} // namespace Morvek
