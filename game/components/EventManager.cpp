#include "game/components/EventManager.h"

namespace Morvek {

EventManager* gpEventManager = nullptr;

EventManager::EventManager() = default;
EventManager::~EventManager() = default;


} // namespace Morvek
