#include "physics/PhysicsManager.h"

#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/RenCollisionListener.h"

#include "hkpWorld.h"

namespace Morvek {

PhysicsManager* gpPhysicsManager = nullptr;

PhysicsComp::~PhysicsComp()
{
    RemoveAllCollisionListeners();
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
