#include "game/components/BreakableManager.h"

namespace Morvek {

BreakableManager* gpBreakableManager = nullptr;

BreakableManager::BreakableManager() = default;
BreakableManager::~BreakableManager() = default;

void BreakableManager::ThinkAll() {}
void BreakableManager::InitPostWorldLoad() {}
void BreakableManager::SubmitAll(int) {}

} // namespace Morvek
