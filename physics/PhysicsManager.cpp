/*
 * Creates, steps, finds and destroys the physics components of entities, and passes the physics
 * worlds' outlines to a debug view. Components are built in slots of a pool, and the entity's
 * record holds the pointer that lookups go through, while the per-frame passes walk the linked
 * list of components. A component made here carries a pointer back to its manager, and destruction
 * frees only those that point to this one. GetOrCreatePhysicsComp has to come before
 * InitPhysicsComp or RefreshPhysicsComp, which do nothing for an entity without a component.
 */
#include "physics/PhysicsManager.h"

#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/RenCollisionListener.h"

#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"

#include "hkpWorld.h"

#include <algorithm>
#include <new>
#include <vector>

namespace Morvek {

PhysicsManager* gpPhysicsManager = nullptr;

PhysicsManager::PhysicsManager()
    : mPool(kPoolSize, sizeof(PhysicsComp), 16, 6, JOVPoolAllocator::kAllocFromHeap, "PhysicsComp Pool")
{
}

PhysicsManager::~PhysicsManager()
{
    // Has to run in the destructor body: the pool is a member and is destroyed after it, and the
    // components live in its slots.
    DestroyAllComps();
    PhysicsComp::ClearScaledBodyCache();
}

void PhysicsManager::MoveAll(float dt)
{
    // A step of no time leaves the settle counter alone too, so paused frames do not use it up.
    if (dt == 0.0f)
        return;
    if (settleCounter > 0)
        --settleCounter;
    // Tested after the decrement, so a counter of 3 gives two settling steps, with 2 and then 1
    // left, and the third step runs as normal.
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
        // Same rule as in MoveAll: a step may take its own component off the list, but must not
        // destroy the following one, whose pointer is already held here.
        PhysicsComp* following = comp->next;
        comp->UpdateComp(dt);
        comp = following;
    }
}
void PhysicsManager::FirstFrame() {}

// Returns the existing component if there is one, so repeated calls are harmless. Null means that
// the entity has no record or the pool gave no slot.
PhysicsComp* PhysicsManager::GetOrCreatePhysicsComp(uint32_t ren)
{
    Ren* record = RenGetRecord(ren);
    if (record == nullptr)
        return nullptr;
    if (record->physics)
        return record->physics;
    void* slot = mPool.Alloc();
    // Checked before the record is touched, so a failed allocation does not leave the flag set
    // without a component.
    if (slot == nullptr)
        return nullptr;
    record->flags2 |= kRenHasPhysics;
    record->physics = ::new (slot) PhysicsComp(ren, record);
    // Marks the component as coming from this pool; DestroyComp and DestroyAllComps skip any
    // without this mark.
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

// Offers candidates to the result from nearby sectors when the hooks can supply them, and
// otherwise from the whole component list. Both ways stop once maxResults is reached.
int PhysicsManager::GatherCompsInRadius(const VintraMath::Vec4& centre, float radius, void* sector,
                                        CompsInRadius<PhysicsComp>& out, int maxResults, bool useSectors) const
{
    constexpr int kMaxSectorCells = 50;
    constexpr int kMaxMembers = 4096;
    out.Reset(radius, centre, maxResults);
    // The result is already reset here, so a zero, negative or NaN radius leaves it empty and not
    // holding an earlier query's components.
    if (!(radius > 0.0f) || maxResults <= 0)
        return 0;
    const LocationHooks& hooks = GetLocationHooks();
    if ((sector || useSectors) && hooks.sectorsNear && hooks.sectorEntities) {
        // A sector passed in wins over a lookup by point. If neither gives one, the cell count is
        // 0 and the full list is walked.
        void* start = sector ? sector : (hooks.sectorAtPoint ? hooks.sectorAtPoint(centre) : nullptr);
        void* cells[kMaxSectorCells];
        const int cellCount = start ? hooks.sectorsNear(start, centre, radius, cells, kMaxSectorCells) : 0;
        // Once any cell is found the sector answer is final, even with no components in it; the
        // full list is not tried as well.
        if (cellCount > 0) {
            std::vector<RenID> members(kMaxMembers);
            for (int c = 0; c < cellCount && out.count < out.maxResults; ++c) {
                // Clamped in case the hook reports more members than the buffer holds: for 5000
                // reported, 4096 are read.
                const int n = std::min(hooks.sectorEntities(cells[c], members.data(), kMaxMembers), kMaxMembers);
                for (int i = 0; i < n && out.count < out.maxResults; ++i) {
                    const Ren* ren = RenGetRecord(members[size_t(i)]);
                    const PhysicsComp* comp = ren ? ren->physics : nullptr;
                    // Starting as true for a missing component lets one flag cover both reasons to
                    // skip, and the search below then does not run.
                    bool already = comp == nullptr;  // an entity in two cells counts once
                    for (int k = 0; k < out.count && !already; ++k)
                        already = out.comps[k] == comp;
                    if (!already)
                        out.AddComp(comp);
                }
            }
            return out.count;
        }
    }
    out.Reset(radius, centre, maxResults);
    for (const PhysicsComp* comp = PhysicsComp::ListHead(); comp && out.count < out.maxResults; comp = comp->next)
        out.AddComp(comp);
    return out.count;
}

// Attributes are read before the transform is set from the entity's location. An entity without a
// component is left alone, not given one.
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

// The component was built by placement new in a pool slot, so its destructor is called by hand and
// the slot goes back to the pool; delete would be wrong here. The pointer is dead afterwards.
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

void PhysicsManager::DestroyAllComps(bool alsoScaledCache)
{
    // Components this manager's pool did not hand out (one made on its own,
    // or another manager's) are left to their owners.
    for (PhysicsComp* comp = PhysicsComp::ListHead(); comp != nullptr;) {
        // Read before FreeComp, because the link lies inside the slot that is given back.
        PhysicsComp* following = comp->next;
        if (comp->manager == this)
            FreeComp(comp);
        comp = following;
    }
    ResetSettleCounter();
    if (alsoScaledCache)
        PhysicsComp::ClearScaledBodyCache();
}

namespace {

// Hands the kit's outline lines to the debug view's line callback.
class OutlineLines : public hkDebugLineSink {
public:
    explicit OutlineLines(const PhysicsDebugDraw& draw) : m_draw(draw) {}
    void displayLine(const hkVector4& from, const hkVector4& to, hkUint32 argb) override
    {
        // Each shift picks one byte and scales it to 0..1. For 0xFF804000, red is 0x80, or 128 /
        // 255 = 0.50, green 0x40 gives 0.25, blue 0 and alpha 1. The colour is passed on as red,
        // green, blue, alpha.
        const auto channel = [argb](int shift) { return float((argb >> shift) & 0xFFu) / 255.0f; };
        m_draw.line(VintraMath::Vec4(from(0), from(1), from(2), 1.0f), VintraMath::Vec4(to(0), to(1), to(2), 1.0f),
                    VintraMath::Vec4(channel(16), channel(8), channel(0), channel(24)));
    }

private:
    // Held by reference, so the sink must not outlive the draw object; DrawDebug keeps it on its
    // stack for one call.
    const PhysicsDebugDraw& m_draw;
};

} // namespace

void PhysicsManager::DrawDebug(const PhysicsDebugDraw& draw, const PhysicsDebugView&)
{
    // The outlines are a debugging aid: they are drawn only while some
    // component has its debug drawing switched on, never in a plain run.
    if (draw.line == nullptr || debugDrawCount <= 0)
        return;
    OutlineLines lines(draw);
    for (MorvekPhysicsWorld_Havok* world : MorvekPhysicsRegistry::Get().worlds)
        if (hkpWorld* kitWorld = world->GetHavokWorld())
            kitWorld->getShapeOutlines(lines);
}

} // namespace Morvek

std::span<const jov::ServiceSlot> Morvek::PhysicsCompHooks::Slots()
{
    // Static because the returned span only points at the array, which has to outlive the call. A
    // hook added to the struct is not in the span until it is listed here.
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(Morvek::PhysicsCompHooks, hasAnimation),
        JOV_SERVICE_SLOT(Morvek::PhysicsCompHooks, underPhysicsControl),
        JOV_SERVICE_SLOT(Morvek::PhysicsCompHooks, setPhysicsControl),
        JOV_SERVICE_SLOT(Morvek::PhysicsCompHooks, behaviorDriving),
        JOV_SERVICE_SLOT(Morvek::PhysicsCompHooks, followBehaviorBody),
        JOV_SERVICE_SLOT(Morvek::PhysicsCompHooks, takeRootMotionVelocity),
        JOV_SERVICE_SLOT(Morvek::PhysicsCompHooks, recordCharacterTranslation),
        JOV_SERVICE_SLOT(Morvek::PhysicsCompHooks, boneModelMatrix),
        JOV_SERVICE_SLOT(Morvek::PhysicsCompHooks, spineBindHeight),
        JOV_SERVICE_SLOT(Morvek::PhysicsCompHooks, ragdollSpine),
        JOV_SERVICE_SLOT(Morvek::PhysicsCompHooks, isPlayer),
        JOV_SERVICE_SLOT(Morvek::PhysicsCompHooks, offerToNavigation),
    };
    return kSlots;
}
