#include "game/reactions/PhysicalBehaviorSystem.h"

namespace Morvek {

PhysicalBehaviorSystem* gpPhysicalBehaviorSystem = nullptr;

PhysicalBehaviorSystem::PhysicalBehaviorSystem() = default;
PhysicalBehaviorSystem::~PhysicalBehaviorSystem() = default;

void PhysicalBehaviorSystem::Step(float) {}
void PhysicalBehaviorSystem::PostStep(float) {}
void PhysicalBehaviorSystem::OnWorldStep(float) {}
void PhysicalBehaviorSystem::ReactStep(float) {}

} // namespace Morvek
