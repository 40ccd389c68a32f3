/*
 * Holds the pools by key and moves a limited set of entities among many placements. PhantomPoolSet
 * creates or changes a pool, PhantomPoolAddPhantom gives it placements, and PhantomPoolUpdate
 * pairs entities in hidden sectors with empty placements in visible ones. The pools own their
 * phantoms, while entities are held only by handle.
 */
#include "engine/entity/PhantomPool.h"

#include "engine/entity/LocationManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace Morvek {

namespace {

std::map<uint32_t, PhantomPoolItem>& Pools()
{
    static std::map<uint32_t, PhantomPoolItem> pools;
    return pools;
}

void* SectorOf(RenPhantom* phantom)
{
    // The sector is looked up at the matrix's translation row and cached. A null answer is not
    // remembered, so the lookup is repeated at the next need.
    if (phantom->sector == nullptr && GetLocationHooks().sectorAtPoint != nullptr)
        phantom->sector = GetLocationHooks().sectorAtPoint(
            VintraMath::Vec4(phantom->matrix.m[3][0], phantom->matrix.m[3][1], phantom->matrix.m[3][2], 1.0f));
    return phantom->sector;
}

bool Visible(const void* sector)
{
    // An unknown sector or an unbound hook counts as hidden.
    return sector != nullptr && GetLocationHooks().sectorIsVisible != nullptr && GetLocationHooks().sectorIsVisible(sector);
}

void FreePhantoms(PhantomPoolItem& pool)
{
    for (RenPhantom* phantom : pool.phantoms)
        delete phantom;
    pool.phantoms.clear();
    pool.rens.clear();
}

} // namespace

bool PhantomPoolRegister(uint32_t key, const char* name, int maxCount)
{
    // A count of 0 only asks whether the pool exists. Another count creates it or overwrites its
    // settings, the scale range going back to 0.1 to 10.
    if (maxCount != 0)
        PhantomPoolSet(key, name, maxCount, 0.1f, 10.0f);
    return Pools().count(key) != 0;
}

void PhantomPoolSet(uint32_t key, const char* name, int maxCount, float minScale, float maxScale)
{
    PhantomPoolItem& pool = Pools()[key];
    // The name field holds 255 characters; a longer name is cut.
    std::snprintf(pool.name, sizeof pool.name, "%s", name ? name : "");
    pool.maxCount = maxCount;
    pool.minScale = minScale;
    pool.maxScale = maxScale;
}

RenPhantom* PhantomPoolAddPhantom(const float* matrix, const char* name, uint32_t key, RenID renID, const float* scale)
{
    const auto it = Pools().find(key);
    if (it == Pools().end())
        return nullptr;
    PhantomPoolItem& pool = it->second;
    const float low = std::min({scale[0], scale[1], scale[2]});
    const float high = std::max({scale[0], scale[1], scale[2]});
    // Smallest and largest axis must both lie in the range: with 0.1 to 10, a scale of 1, 2, 12 is
    // refused for its 12. The negated form also refuses a NaN that reaches low or high.
    if (!(low >= pool.minScale && high <= pool.maxScale))
        return nullptr;
    auto* phantom = new RenPhantom();
    VintraMath::Mat44Set_UA(phantom->matrix, matrix);
    phantom->renID = renID;
    phantom->poolKey = key;
    phantom->nameCrc = NameCrc(name);
    SectorOf(phantom);
    pool.phantoms.push_back(phantom);
    return phantom;
}

// The limit is not enforced here; callers have PhantomPoolRenCount and PhantomPoolMaxCount to
// compare first.
void PhantomPoolAddRen(RenID renID, uint32_t key)
{
    const auto it = Pools().find(key);
    if (it != Pools().end())
        it->second.rens.push_back(renID);
}

int PhantomPoolRenCount(uint32_t key)
{
    const auto it = Pools().find(key);
    return it != Pools().end() ? int(it->second.rens.size()) : 0;
}

int PhantomPoolMaxCount(uint32_t key)
{
    const auto it = Pools().find(key);
    return it != Pools().end() ? it->second.maxCount : 0;
}

const PhantomPoolItem* PhantomPoolFind(uint32_t key)
{
    const auto it = Pools().find(key);
    return it != Pools().end() ? &it->second : nullptr;
}

void PhantomPoolUpdate()
{
    // Both cursors only move forward, so a pool is done in one pass. If placement 0 is hidden and
    // holds an entity while placement 1 is visible and empty, the entity goes to 1 and 0 becomes
    // empty.
    for (auto& [key, pool] : Pools()) {
        std::vector<RenPhantom*>& ph = pool.phantoms;
        const size_t n = ph.size();
        size_t i = 0;
        size_t j = 0;
        while (i < n && j < n) {
            // i: the next entity standing where nobody can see it.
            while (i < n && (ph[i]->renID == kNoRen || Visible(SectorOf(ph[i]))))
                ++i;
            // j: the next empty placement somebody can see.
            while (j < n && (ph[j]->renID != kNoRen || !Visible(SectorOf(ph[j]))))
                ++j;
            if (i >= n || j >= n)
                break;
            const RenID moving = ph[i]->renID;
            ph[j]->renID = moving;
            ph[i]->renID = kNoRen;
            if (Ren* ren = RenGetRecord(moving)) {
                // The matrix goes first, so the teleport is announced with the entity already at
                // its new placement.
                RenRecordSetMatrix(ren, ph[j]->matrix);
                if (ren->location != nullptr)
                    ren->location->NotifyTeleported(1);
            }
            ++i;
            ++j;
        }
    }
}

void PhantomPoolClear()
{
    for (auto& [key, pool] : Pools())
        FreePhantoms(pool);
}

void PhantomPoolReset()
{
    // Must precede the erase, because destroying a pool item does not free its phantoms.
    PhantomPoolClear();
    Pools().clear();
}

} // namespace Morvek
