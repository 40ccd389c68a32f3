/*
 * Finds the sector for a point by asking the volume map first and falling back to the side of the
 * nearest portal's plane, and tracks a moving point by stepping across the portals its path
 * crosses. A known sector leads to the portal walk, a null one to the full search.
 * MoveEntityForPosition builds on both and also changes the member lists when the sector differs.
 */
#include "JovTech/System/MorvekRenderer/Visibility/SectorLocate.h"

#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/MorvekRenderer/Visibility/SectorVolumeMap.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"

namespace Morvek {

using VintraMath::Vec4;

namespace {

// A move shorter than this (squared) keeps its sector without a test: the
// smallest single-precision value above 1e-6.
constexpr float kMinMoveSqr = 1.0000001e-6f;
// A move that would cross this many portals is treated as no move.
constexpr int kMaxHops = 65;

} // namespace

int FindNearestPortal(const Vec4& point, float* outDistanceSqr)
{
    const SectorSystem& system = GetSectorSystem();
    int best = -1;
    float bestSqr = 0.0f;
    // The step of 2 measures one portal of each pair, so a found index is even. Testing best < 0
    // admits the first portal whatever its distance.
    for (uint32_t k = 0; k < system.portals.size(); k += 2) {
        const float distanceSqr = VintraMath::Vec3DistSqr(point, system.portals[k].centre);
        if (best < 0 || distanceSqr < bestSqr) {
            best = int(k);
            bestSqr = distanceSqr;
        }
    }
    if (outDistanceSqr != nullptr)
        *outDistanceSqr = bestSqr;
    return best;
}

Portal* FindNearestPortalRecord(const Vec4& point, float* outDistanceSqr)
{
    const int index = FindNearestPortal(point, outDistanceSqr);
    return index < 0 ? nullptr : &GetSectorSystem().portals[uint32_t(index)];
}

Sector* FindSectorAtPoint(const Vec4& point, float radius)
{
    const SectorSystem& system = GetSectorSystem();
    if (system.volumeMap != nullptr) {
        SectorVolumeQuery result;
        const Vec4 sphere(point.x, point.y, point.z, radius);
        if (SectorVolumeMap::Query(result, sphere, system.volumeMap))
            return result.GetResultSector(0);
    }
    // Here the radius plays no part; the side of the portal's plane decides. With the centre at
    // the origin and normal (1, 0, 0), point (2, 0, 0) gives a dot product of 2 and picks
    // toSector, while (-2, 0, 0) picks fromSector. If the picked sector is null or no area, the
    // opposite one is tried.
    const Portal* portal = FindNearestPortalRecord(point, nullptr);
    if (portal == nullptr)
        return nullptr;
    const Vec4 offset(point.x - portal->centre.x, point.y - portal->centre.y, point.z - portal->centre.z);
    // A point exactly on the plane belongs to the from-sector.
    const bool beyond = VintraMath::Vec3Dot(offset, portal->normal) > 0.0f;
    Sector* candidate = beyond ? portal->toSector : portal->fromSector;
    Sector* other = beyond ? portal->fromSector : portal->toSector;
    if (candidate != nullptr && candidate->IsArea())
        return candidate;
    return other != nullptr && other->IsArea() ? other : nullptr;
}

Sector* FindSectorAtMatrix(const VintraMath::Mat44* matrix)
{
    if (matrix == nullptr)
        return nullptr;
    return FindSectorAtPoint(Vec4(matrix->m[3][0], matrix->m[3][1], matrix->m[3][2], 1.0f), 0.0f);
}

Sector* Sector::UpdateForMove(Sector* current, const Vec4& oldPos, const Vec4& newPos, float radius)
{
    if (current == nullptr)
        return FindSectorAtPoint(newPos, radius);
    // An old position exactly at the origin also counts as no move. A step of 0.0005 has a squared
    // length of 2.5e-7, below the limit, so the current sector is returned without touching any
    // portal.
    if (VintraMath::Vec3MagSqr(oldPos) > 0.0f && VintraMath::Vec3DistSqr(oldPos, newPos) > kMinMoveSqr)
        return current->WalkThroughPortals(oldPos, newPos);
    return current;
}

Sector* Sector::WalkThroughPortals(const Vec4& oldPos, const Vec4& newPos)
{
    SectorLock lock;
    Sector* current = this;
    Vec4 start = oldPos;
    int hops = 1;
    for (;;) {
        Portal* crossed = nullptr;
        Vec4 at;
        for (Portal* portal : current->portals) {
            if (portal->toSector != nullptr && !portal->toSector->IsArea())
                continue;
            if (portal->CrossingPoint(start, newPos, at)) {
                crossed = portal;
                break;
            }
        }
        if (crossed == nullptr)
            return current;
        // The next search starts at the crossing point, so only the rest of the path is tested
        // against the new sector's portals. A crossed portal with no to-sector ends the walk on
        // its near side.
        start = at;
        if (crossed->toSector == nullptr)
            return current;
        // The count starts at 1 and is raised before the test, so the 64th crossing gives up and
        // returns the sector the walk began in. This also bounds a path that keeps crossing back
        // and forth.
        if (++hops == kMaxHops)
            return this;
        current = crossed->toSector;
    }
}

Sector* MoveEntityForPosition(RenID ren, Sector* current, const Vec4& oldPos, const Vec4& newPos)
{
    const SectorSystem& system = GetSectorSystem();
    if (system.sectors.size() == 0)
        return nullptr;
    // The reference sector is no real location to walk from, so it is turned into null, which
    // forces a full search at the new position.
    Sector* from = current == system.referenceSector ? nullptr : current;
    Sector* next = Sector::UpdateForMove(from, oldPos, newPos, 0.0f);
    // No sector found: keep the entity in the list its mask still names.
    if (next != nullptr && next != current)
        MoveSectorMember(ren, current, next);
    return next;
}

// Writes this sector first, then goes one portal deep; neighbours of neighbours are not visited.
// Two portals into the same neighbour write it twice. Distances are compared squared, so radius 3
// accepts up to 9.
int Sector::FindThroughPortals(const Vec4& point, float radius, Sector** out, int capacity)
{
    SectorLock lock;
    int count = 0;
    if (capacity > 0)
        out[count++] = this;
    for (const Portal* portal : portals) {
        if (count >= capacity)
            break;
        if (portal->RectangleDistanceSqr(point) <= radius * radius)
            out[count++] = portal->toSector;
    }
    return count;
}

int GatherSectorsAroundPoint(const Vec4& point, float radius, Sector** out, int capacity)
{
    if (GetSectorSystem().enabled == 0)
        return 0;
    Sector* sector = FindSectorAtPoint(point, radius);
    return sector == nullptr ? 0 : sector->FindThroughPortals(point, radius, out, capacity);
}

Sector* LocateViewSector(View& view)
{
    const float* eye = view.camera.cameraToWorld.m[3];
    const VintraMath::Vec4 position(eye[0], eye[1], eye[2], 1.0f);
    // The null sector forces the full search, so the view's previous sector has no influence. The
    // result is stored before SyncVisibilitySector runs, so that call finds the new sector in
    // place.
    view.currentSector = Sector::UpdateForMove(nullptr, position, position, 0.0f);
    view.SyncVisibilitySector();
    return view.currentSector;
}

} // namespace Morvek
