#include "game/components/ObjectiveManager.h"

namespace Morvek {

ObjectiveManager* gpObjectiveManager = nullptr;

ObjectiveManager::ObjectiveManager() = default;
ObjectiveManager::~ObjectiveManager() = default;

void ObjectiveManager::ThinkAll() {}

} // namespace Morvek
