#include "game/components/EventManager.h"

namespace Morvek {

EventManager* gEventManager = nullptr;

EventManager::EventManager() = default;
EventManager::~EventManager() = default;


} // namespace Morvek
