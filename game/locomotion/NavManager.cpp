#include "game/locomotion/NavManager.h"

namespace Morvek {

NavManager* gpNavManager = nullptr;

NavManager::NavManager() = default;
NavManager::~NavManager() = default;

void NavManager::ThinkAll() {}
void NavManager::InitPostWorldLoad() {}
void NavManager::Start() {}

} // namespace Morvek
