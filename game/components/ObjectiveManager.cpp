#include "game/components/ObjectiveManager.h"

namespace Morvek {

ObjectiveManager* gpObjectiveManager = nullptr;

ObjectiveManager::ObjectiveManager() = default;
ObjectiveManager::~ObjectiveManager() = default;

void ObjectiveManager::ThinkAll() {}

// Objective components come with the game's objectives.
void ObjectiveManager::CreateAndInitObjectiveComp(RenID) {}

} // namespace Morvek
