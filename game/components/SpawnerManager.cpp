#include "game/components/SpawnerManager.h"

namespace Morvek {

SpawnerManager* gSpawnerManager = nullptr;

SpawnerManager::SpawnerManager() = default;
SpawnerManager::~SpawnerManager() = default;

void SpawnerManager::ThinkAll() {}
void SpawnerManager::InitPostWorldLoad() {}

} // namespace Morvek
