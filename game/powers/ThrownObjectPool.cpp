// The thrown-object pools: capacity, the oldest-first make-room rule and the
// sweep of old objects out of every player's view.
#include "game/powers/ThrownObjectPool.h"

#include "engine/base/EngineTime.h"
#include "engine/entity/LocationComp.h"
#include "game/camera/GameCamera.h"
#include "game/player/PlayerManager.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Sphere.h"
#include "JovTech/System/MorvekRenderer/Scene/CameraMath.h"
#include "JovTech/System/MorvekRenderer/Scene/Frustum.h"

#include <algorithm>

namespace Morvek {

using VintraMath::Vec4;

namespace {

constexpr float kViewFov = 60.0f, kViewAspect = 4.0f / 3.0f, kViewNear = 0.1f, kViewFar = 1000.0f;

// The frustum is rebuilt from the active camera on each call, so nothing goes stale when the
// camera moves. With no active camera nothing is visible.
bool CameraSees(const Vec4& centre, float radius)
{
    const GameCamera* camera = GetActiveGameCamera();
    if (!camera)
        return false;
    VintraMath::Mat44 view, projection, viewProjection;
    camera->GetLookAtMatrix(view);
    BuildPerspectiveFov(&projection, kViewFov, kViewAspect, kViewNear, kViewFar);
    VintraMath::Mat44Mul(&viewProjection.m[0][0], &view.m[0][0], &projection.m[0][0]);
    Vec4 planes[kFrustumPlaneCount];
    ExtractFrustumPlanes(viewProjection, planes);
    return SphereInFrustum(VintraMath::Sphere(centre.x, centre.y, centre.z, radius), planes) != 0;
}

// Never null: it starts as CameraSees and the setter swaps null for CameraSees, so
// ThrownObjectIsSeen can call it unchecked.
ThrownObjectVisibility gVisibility = CameraSees;

// Whether a player's camera sees the object: its physics bounds, else its
// position with radius 1. Without a player nothing sees it.
bool SeenByAPlayer(RenID object)
{
    Vec4 centre;
    float radius = 1.0f;
    const PhysicsComp* physics = gpPhysicsManager ? gpPhysicsManager->FindPhysicsComp(object) : nullptr;
    if (!physics || !physics->GetBoundsCenter(centre)) {
        const Vec4* at = RenGetPosition(object);
        centre = at ? *at : Vec4(0, 0, 0, 1);
    } else {
        radius = physics->GetBoundingRadius();
    }
    if (!gpPlayerManager)
        return false;
    for (int i = 0; i < gpPlayerManager->mPlayerCount; ++i) {
        const RenID player = gpPlayerManager->GetPlayerRen(i);
        if (player && gpPlayerManager->GetPlayerComp(player) && ThrownObjectIsSeen(centre, radius))
            return true;
    }
    return false;
}

} // namespace

void SetThrownObjectVisibility(ThrownObjectVisibility test) { gVisibility = test ? test : CameraSees; }

bool ThrownObjectIsSeen(const Vec4& centre, float radius) { return gVisibility(centre, radius); }

// Only forgets the entry; callers destroy the object first. With count 3 and index 0, entry 2
// moves to slot 0 and slot 2 is blanked. Slot order therefore says nothing about age.
void ThrownObjectPool::Drop(int index)
{
    --count;
    entries[index] = entries[count];
    entries[count] = Entry();
}

void ThrownObjectPool::MakeRoom()
{
    // The second test covers a pool whose capacity is 0: without it an empty pool would go on to
    // read and drop entry 0.
    if (count < capacity || count <= 0)
        return;
    int oldest = 0;
    for (int i = 1; i < count; ++i)
        if (entries[i].spawnTime < entries[oldest].spawnTime)
            oldest = i;
    // The object may already have been destroyed elsewhere; its entry is dropped either way, so
    // the slot is freed.
    if (RenIsValid(entries[oldest].object))
        RenDestroy(entries[oldest].object);
    Drop(oldest);
}

void ThrownObjectPool::RemoveOldAndInvisible()
{
    for (int i = 0; i < count;) {
        const Entry entry = entries[i];
        // Strictly older than the limit: an object added at 10.0 stays at 15.0 and may go only
        // after that.
        if (!(gEngineGameTime > entry.spawnTime + kOldAge)) {
            ++i;
            continue;
        }
        if (RenIsValid(entry.object)) {
            if (SeenByAPlayer(entry.object)) {
                ++i;
                continue;
            }
            RenDestroy(entry.object);
        }
        // The index stays put here, because Drop has just moved the last entry into this slot and
        // it still has to be tested.
        Drop(i);
    }
}

bool ThrownObjectPool::Add(RenID object)
{
    // Tests the array's size, not the capacity. Keeping within capacity depends on calling
    // MakeRoom first.
    if (count >= kMaxObjects)
        return false;
    entries[count++] = Entry{object, gEngineGameTime};
    return true;
}

void ThrownObjectPool::RaiseCapacity(int value)
{
    // From capacity 3, a value of 20 gives 15 and a value of 2 leaves 3.
    capacity = std::max(capacity, std::min(value, kMaxObjects));
}

std::map<uint32_t, ThrownObjectPool>& ThrownObjectPools()
{
    static std::map<uint32_t, ThrownObjectPool> pools;
    return pools;
}

void SweepThrownObjectPools()
{
    auto& pools = ThrownObjectPools();
    for (auto it = pools.begin(); it != pools.end();) {
        it->second.RemoveOldAndInvisible();
        // Erasing also discards a raised capacity: the next lookup of that key starts again at 1.
        // References to an erased pool dangle, so don't hold one across a sweep.
        it = it->second.count == 0 ? pools.erase(it) : std::next(it);
    }
}

} // namespace Morvek
