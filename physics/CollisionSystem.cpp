#include "physics/CollisionSystem.h"

namespace {
CollisionSystem* gInstalled = nullptr;
} // namespace

CollisionSystem* CollisionSystem::Get()
{
    static CollisionSystem builtIn;
    return gInstalled ? gInstalled : &builtIn;
}

void CollisionSystem::Install(CollisionSystem* system)
{
    gInstalled = system;
}

CollisionSystem::~CollisionSystem() = default;
void CollisionSystem::BeginFrame() {}
void CollisionSystem::DeliverDeferredResults() {}
