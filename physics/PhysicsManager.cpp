#include "physics/PhysicsManager.h"

namespace Morvek {

PhysicsManager* gPhysicsManager = nullptr;

PhysicsManager::PhysicsManager() = default;
PhysicsManager::~PhysicsManager() = default;

void PhysicsManager::MoveAll(float) {}
void PhysicsManager::FirstFrame() {}

} // namespace Morvek
