#include "game/ai/AIManager.h"

namespace Morvek {

AIManager* gpAIManager = nullptr;

AIManager::AIManager() = default;
AIManager::~AIManager() = default;

void AIManager::ThinkAll(float) {}
void AIManager::MoveAll(float) {}
void AIManager::ReactAll() {}

} // namespace Morvek
