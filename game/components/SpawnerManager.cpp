#include "game/components/SpawnerManager.h"

namespace Morvek {

SpawnerManager* gpSpawnerManager = nullptr;

SpawnerManager::SpawnerManager() = default;
SpawnerManager::~SpawnerManager() = default;

void SpawnerManager::ThinkAll() {}
void SpawnerManager::InitPostWorldLoad() {}

namespace {
uint32_t gMaxActiveAISpawns = 25;
} // namespace

void SetMaxActiveAISpawns(uint32_t count)
{
    gMaxActiveAISpawns = count < 25 ? count : 25;
}

uint32_t GetMaxActiveAISpawns()
{
    return gMaxActiveAISpawns;
}

} // namespace Morvek
