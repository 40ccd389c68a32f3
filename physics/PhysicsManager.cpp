#include "physics/PhysicsManager.h"

namespace Morvek {

PhysicsManager* gpPhysicsManager = nullptr;

PhysicsManager::PhysicsManager() = default;
PhysicsManager::~PhysicsManager() = default;

void PhysicsManager::MoveAll(float) {}
void PhysicsManager::FirstFrame() {}

} // namespace Morvek
