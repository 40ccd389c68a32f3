#include "simulation/destruction/DMMAffectorManager.h"

namespace Morvek {

DMMAffectorManager* gDMMAffectorManager = nullptr;

DMMAffectorManager::DMMAffectorManager() = default;
DMMAffectorManager::~DMMAffectorManager() = default;

void DMMAffectorManager::ThinkAll() {}

} // namespace Morvek
