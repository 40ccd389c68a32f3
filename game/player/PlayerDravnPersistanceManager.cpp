#include "game/player/PlayerDravnPersistanceManager.h"

namespace Morvek {

PlayerDravnPersistanceManager* gpPlayerDravnPersistanceManager = nullptr;

PlayerDravnPersistanceManager::PlayerDravnPersistanceManager() = default;
PlayerDravnPersistanceManager::~PlayerDravnPersistanceManager() = default;

void PlayerDravnPersistanceManager::ThinkAll() {}

} // namespace Morvek
