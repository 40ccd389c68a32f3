#include "physics/PhysicsManager.h"

#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/RenCollisionListener.h"

#include "engine/entity/Ren.h"

#include "hkpWorld.h"

#include <new>

namespace Morvek {

PhysicsManager* gpPhysicsManager = nullptr;

PhysicsManager::PhysicsManager()
    : mPool(kPoolSize, sizeof(PhysicsComp), 16, 6, JOVPoolAllocator::kAllocFromHeap, "PhysicsComp Pool")
{
}

PhysicsManager::~PhysicsManager()
{
    DestroyAllComps();
    PhysicsComp::ClearScaledBodyCache();
}

void PhysicsManager::MoveAll(float dt)
{
    if (dt == 0.0f)
        return;
    if (settleCounter > 0)
        --settleCounter;
    const bool settling = settleCounter > 0;
    // The next link is read first: a component may leave the list in its own step.
    for (PhysicsComp* comp = PhysicsComp::ListHead(); comp != nullptr;) {
        PhysicsComp* following = comp->next;
        comp->MoveComp(dt, settling);
        comp = following;
    }
}

void PhysicsManager::UpdateAll(float dt)
{
    if (dt == 0.0f)
        return;
    for (PhysicsComp* comp = PhysicsComp::ListHead(); comp != nullptr;) {
        PhysicsComp* following = comp->next;
        comp->UpdateComp(dt);
        comp = following;
    }
}
void PhysicsManager::FirstFrame() {}

PhysicsComp* PhysicsManager::GetOrCreatePhysicsComp(uint32_t ren)
{
    Ren* record = RenGetRecord(ren);
    if (record == nullptr)
        return nullptr;
    if (record->physics)
        return record->physics;
    void* slot = mPool.Alloc();
    if (slot == nullptr)
        return nullptr;
    record->flags2 |= kRenHasPhysics;
    record->physics = ::new (slot) PhysicsComp(ren, record);
    record->physics->manager = this;
    return record->physics;
}

PhysicsComp* PhysicsManager::FindPhysicsComp(uint32_t ren) const
{
    const Ren* record = RenGetRecord(ren);
    return record ? record->physics : nullptr;
}

PhysicsComp* PhysicsManager::GetPhysicsCompOfEntity(const MorvekPhysicsEntity_Base* entity) const
{
    return entity ? FindPhysicsComp(entity->owner) : nullptr;
}

void PhysicsManager::InitPhysicsComp(uint32_t ren)
{
    if (PhysicsComp* comp = RefreshPhysicsComp(ren))
        comp->SetTransformFromLocation();
}

PhysicsComp* PhysicsManager::RefreshPhysicsComp(uint32_t ren)
{
    PhysicsComp* comp = FindPhysicsComp(ren);
    if (comp)
        comp->ReadRigidBodyAttributes();
    return comp;
}

void PhysicsManager::FreeComp(PhysicsComp* comp)
{
    comp->~PhysicsComp();
    mPool.Free(comp);
}

void PhysicsManager::DestroyComp(uint32_t ren)
{
    if (PhysicsComp* comp = FindPhysicsComp(ren); comp && comp->manager == this)
        FreeComp(comp);
}

void PhysicsManager::DestroyAllComps()
{
    // Components this manager's pool did not hand out (one made on its own,
    // or another manager's) are left to their owners.
    for (PhysicsComp* comp = PhysicsComp::ListHead(); comp != nullptr;) {
        PhysicsComp* following = comp->next;
        if (comp->manager == this)
            FreeComp(comp);
        comp = following;
    }
    ResetSettleCounter();
}

namespace {

// Hands the kit's outline lines to the debug view's line callback.
class OutlineLines : public hkDebugLineSink {
public:
    explicit OutlineLines(const PhysicsDebugDraw& draw) : m_draw(draw) {}
    void displayLine(const hkVector4& from, const hkVector4& to, hkUint32 argb) override
    {
        const auto channel = [argb](int shift) { return float((argb >> shift) & 0xFFu) / 255.0f; };
        m_draw.line(VintraMath::Vec4(from(0), from(1), from(2), 1.0f), VintraMath::Vec4(to(0), to(1), to(2), 1.0f),
                    VintraMath::Vec4(channel(16), channel(8), channel(0), channel(24)));
    }

private:
    const PhysicsDebugDraw& m_draw;
};

} // namespace

void PhysicsManager::DrawDebug(const PhysicsDebugDraw& draw, const PhysicsDebugView&)
{
    if (draw.line == nullptr)
        return;
    OutlineLines lines(draw);
    for (MorvekPhysicsWorld_Havok* world : MorvekPhysicsRegistry::Get().worlds)
        if (hkpWorld* kitWorld = world->GetHavokWorld())
            kitWorld->getShapeOutlines(lines);
}

} // namespace Morvek
