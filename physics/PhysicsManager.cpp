#include "physics/PhysicsManager.h"

namespace Morvek {

PhysicsManager* gpPhysicsManager = nullptr;

PhysicsComp::~PhysicsComp()
{
    for (RenRigidBodyStruct& entry : bodies)
        delete entry.body;
}

PhysicsManager::PhysicsManager() = default;
PhysicsManager::~PhysicsManager() = default;

void PhysicsManager::MoveAll(float) {}
void PhysicsManager::FirstFrame() {}

PhysicsComp* PhysicsManager::GetOrCreatePhysicsComp(uint32_t ren)
{
    if (ren == 0)
        return nullptr;
    std::unique_ptr<PhysicsComp>& slot = mComps[ren];
    if (!slot)
        slot = std::make_unique<PhysicsComp>(ren);
    return slot.get();
}

PhysicsComp* PhysicsManager::FindPhysicsComp(uint32_t ren) const
{
    const auto it = mComps.find(ren);
    return it == mComps.end() ? nullptr : it->second.get();
}

void PhysicsManager::InitPhysicsComp(uint32_t) {}

PhysicsComp* PhysicsManager::RefreshPhysicsComp(uint32_t ren)
{
    return FindPhysicsComp(ren);
}

void PhysicsManager::DestroyComp(uint32_t ren)
{
    mComps.erase(ren);
}

void PhysicsManager::DestroyAllComps()
{
    mComps.clear();
}

void PhysicsManager::DrawDebug(const PhysicsDebugDraw&, const PhysicsDebugView&) {}

} // namespace Morvek
