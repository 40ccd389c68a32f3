/*
 * Supplies the base game manager, whose per-frame passes do nothing unless a derived class
 * overrides them, and the storage of the campaign state.
 */
#include "engine/root/GameManager.h"

#include "engine/root/CampaignState.h"
#include "engine/root/EngineAllocation.h"

namespace Morvek {

GameManager* gpGameManager = nullptr;

GameManager::GameManager() = default;
GameManager::~GameManager() = default;

void* GameManager::operator new(size_t size) { return EngineAllocate(size, "Morvek::GameManager"); }
void GameManager::operator delete(void* block) { EngineFree(block); }

void GameManager::ThinkAll(float) {}
void GameManager::MoveAll() {}
void GameManager::ProcessVolumesAll() {}
void GameManager::SubmitAll() {}

CampaignState* GameManager::GetCampaignState()
{
    // Belongs to the function, not to a manager object, so it survives deleting the manager.
    static CampaignState campaign;
    return &campaign;
}

} // namespace Morvek
