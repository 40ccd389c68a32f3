#include "game/player/PlayerManager.h"

namespace Morvek {

PlayerManager* gpPlayerManager = nullptr;

PlayerManager::PlayerManager() = default;
PlayerManager::~PlayerManager() = default;

void PlayerManager::ThinkAll() {}
void PlayerManager::MoveAll() {}
void PlayerManager::MoveAll2() {}
void PlayerManager::MoveAll3() {}
void PlayerManager::ReactAll() {}
void PlayerManager::InitPostWorldLoad() {}
void PlayerManager::EndFrame() {}

} // namespace Morvek
