/*
 * Ties navigation nodes to the destructible object or physics body under their floor and disables
 * a node once that support breaks or shifts. Init casts a short ray through each node whose Nav
 * Point asks for it and files the node in one of two lists, destructibles first. Update then
 * visits one entry of each list a call, with an index per list that survives between calls. An
 * entry leaves its list when its node is disabled or when its object, body or node no longer
 * resolves.
 */
#include "game/locomotion/NavCompDisablerFromNoSupport.h"

#include "engine/base/EngineTime.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/NavManager.h"
#include "physics/CollisionSystem.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "simulation/destruction/DMMManager.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

namespace Morvek {

using VintraMath::Vec4;

namespace {

constexpr uint32_t kSupportFilter = 4543;
constexpr uint32_t kDMMSupportCastFlags = 4096;
constexpr uint32_t kHavokSupportCastFlags = 2;
constexpr size_t kReserved = 40;

// Above and Below span one unit centred on the point, so a support surface slightly over or under
// the node's floor is still met.
Vec4 Above(const Vec4& p) { return Vec4(p.x, p.y + 0.5f, p.z, 1.0f); }
Vec4 Below(const Vec4& p) { return Vec4(p.x, p.y - 0.5f, p.z, 1.0f); }
Vec4 FloorOf(const NavComp& node) { return Vec4(node.position.x, node.Floor(), node.position.z, 1.0f); }

const PhysicsComp* PhysicsOf(RenID ren)
{
    return RenIsValid(ren) && gpPhysicsManager ? gpPhysicsManager->FindPhysicsComp(ren) : nullptr;
}

bool BoxCentre(const PhysicsComp& physics, Vec4& centre)
{
    Vec4 minimum, maximum;
    if (!physics.GetAabb(minimum, maximum))
        return false;
    centre = Vec4((minimum.x + maximum.x) * 0.5f, (minimum.y + maximum.y) * 0.5f, (minimum.z + maximum.z) * 0.5f, 1.0f);
    return true;
}

// The last connection takes the removed one's place; the index stays.
template <class List>
void RemoveAt(List& list, uint32_t index)
{
    list[index] = list.back();
    list.pop_back();
}

} // namespace

RenID NavCompDisablerFromNoSupport::FindDMMSupport(const Vec4& point)
{
    if (!gpDMMManager)
        return kNoRen;
    RenID hit = kNoRen;
    // "DMMSupportFind": the destructible objects only.
    if (!gpDMMManager->CastRay(Above(point), Below(point), kSupportFilter, kDMMSupportCastFlags, &hit))
        return kNoRen;
    return hit;
}

RenID NavCompDisablerFromNoSupport::FindHavokSupport(const Vec4& point)
{
    MorvekPhysics::CastInput input;  // filter words 4543 by default
    const Vec4 from = Above(point), to = Below(point);
    input.SetFromTo(from, to, "HavokSupportFind");
    input.flags = kHavokSupportCastFlags;
    CollisionSystem::CollisionResult result;
    if (!CollisionSystem::RayCastClosest(input, result))
        return kNoRen;
    // The owner of the body the ray hit, else of the character it hit.
    const Ren* owner = RenRecordFromCollisionResult(&result);
    return owner && RenIsValid(owner->renID) ? owner->renID : kNoRen;
}

void NavCompDisablerFromNoSupport::Init(NavManager& nav)
{
    Clear();
    dmmList.reserve(kReserved);
    bodyList.reserve(kReserved);
    const float now = gEngineGameTime;
    for (const NavComp& node : nav.GetNodes()) {
        if (!node.navPoint || !node.navPoint->mPathForDestruction)
            continue;
        const Vec4 floor = FloorOf(node);
        const NavCompHandle handle = nav.GetHandleFromNavComp(&node);
        // A destructible wins over a body: the body ray is cast only when this one finds nothing,
        // so a node has at most one connection.
        if (const RenID object = FindDMMSupport(floor)) {
            // Starting at 100 and settled, an undamaged object costs no ray casts in UpdateDMM
            // until its progress first rises above zero.
            dmmList.push_back(NavCompDMMConnection{object, handle, 100, now, now, true});
            continue;
        }
        const RenID body = FindHavokSupport(floor);
        const PhysicsComp* physics = PhysicsOf(body);
        Vec4 centre;
        if (physics && BoxCentre(*physics, centre)) {
            NavCompHavokConnection connection;
            connection.bodyCentre = centre;
            connection.body = body;
            connection.node = handle;
            bodyList.push_back(connection);
        }
    }
}

void NavCompDisablerFromNoSupport::Clear()
{
    // Swapping with an empty temporary gives up the storage as well as the entries, which is why
    // Init reserves again after calling this.
    jov::vectorAligned<NavCompDMMConnection>().swap(dmmList);
    jov::vectorAligned<NavCompHavokConnection>().swap(bodyList);
    dmmIndex = 0;
    bodyIndex = 0;
}

void NavCompDisablerFromNoSupport::Update(NavManager& nav)
{
    UpdateDMM(nav);
    UpdateBody(nav);
}

void NavCompDisablerFromNoSupport::UpdateDMM(NavManager& nav)
{
    if (dmmList.empty())
        return;
    if (dmmIndex >= dmmList.size())
        dmmIndex = 0;
    NavCompDMMConnection& c = dmmList[dmmIndex];
    if (c.object == kNoRen || !RenIsValid(c.object) || !gpDMMManager || !gpDMMManager->HasDestructible(c.object)) {
        RemoveAt(dmmList, dmmIndex);
        return;
    }
    const float now = gEngineGameTime;
    const int32_t remaining = 100 - int32_t(gpDMMManager->GetProgressPercent(c.object));
    // Only a new low restarts the window. Progress 30 gives remaining 70, below 100, so the node
    // is tested on each visit for the next 6 seconds; a further rise to 45 gives 55 and starts
    // another 6.
    if (remaining < c.lowestRemaining) {
        c.lowestRemaining = remaining;
        c.recheckTime = now + kRecheckSeconds;
        c.changeTime = now;
        c.settled = false;
    }
    if (now >= c.recheckTime) {
        if (c.settled) {
            ++dmmIndex;
            return;
        }
        // Settled is set before the cast below, so the first visit after the window still makes
        // one last test and later visits skip the entry.
        c.settled = true;
    }
    NavComp* node = nav.GetNavCompFromHandle(c.node);
    if (!node) {
        // The index stays put after a removal because the former last entry now sits there. If the
        // removed entry was the last, the index equals the size and wraps to 0 on the next call.
        RemoveAt(dmmList, dmmIndex);
        return;
    }
    const Vec4 floor = FloorOf(*node);
    if (gpDMMManager->CastRayAgainstObject(c.object, Above(floor), Below(floor))) {
        ++dmmIndex;
        return;
    }
    node->flags |= kDisabled_By_No_Support;
    RemoveAt(dmmList, dmmIndex);
}

void NavCompDisablerFromNoSupport::UpdateBody(NavManager& nav)
{
    if (bodyList.empty())
        return;
    if (bodyIndex >= bodyList.size())
        bodyIndex = 0;
    NavCompHavokConnection& b = bodyList[bodyIndex];
    const PhysicsComp* physics = PhysicsOf(b.body);
    Vec4 centre;
    if (physics && BoxCentre(*physics, centre)) {
        // The centre of the world box is compared with the one stored by Init, not with the last
        // visit's, so slow drift adds up until it exceeds 0.1 units.
        if (DistanceSq3(centre, b.bodyCentre) <= kBodyDriftSq) {
            ++bodyIndex;
            return;
        }
        if (NavComp* node = nav.GetNavCompFromHandle(b.node))
            node->flags |= kDisabled_By_No_Support;
    }
    // A body that went together with its Ren leaves its node as it is.
    RemoveAt(bodyList, bodyIndex);
}

} // namespace Morvek
