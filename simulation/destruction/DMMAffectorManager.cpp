#include "simulation/destruction/DMMAffectorManager.h"

namespace Morvek {

DMMAffectorManager* gpDMMAffectorManager = nullptr;

DMMAffectorManager::DMMAffectorManager() = default;
DMMAffectorManager::~DMMAffectorManager() = default;

void DMMAffectorManager::ThinkAll() {}

} // namespace Morvek
