/*
 * Passes the frame time and both physics-step calls on to static functions of BehaviorData, Step
 * to PreStep and PostStep to Step; the world-step and react hooks do nothing here.
 */
#include "game/reactions/PhysicalBehaviorSystem.h"

#include "game/behaviours/BehaviorData.h"

namespace Morvek {

PhysicalBehaviorSystem* gpPhysicalBehaviorSystem = nullptr;

PhysicalBehaviorSystem::PhysicalBehaviorSystem() = default;
PhysicalBehaviorSystem::~PhysicalBehaviorSystem() = default;

void PhysicalBehaviorSystem::SetFrameTime(float dt) { BehaviorData::SetFrameTime(dt); }
void PhysicalBehaviorSystem::Step(float physicsStep) { BehaviorData::PreStep(physicsStep); }
void PhysicalBehaviorSystem::PostStep(float physicsStep) { BehaviorData::Step(physicsStep); }
void PhysicalBehaviorSystem::OnWorldStep(float) {}
void PhysicalBehaviorSystem::ReactStep(float) {}

} // namespace Morvek
