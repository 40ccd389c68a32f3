/*
 * Keeps a capped list of placements for each registered asset. Register comes first, then
 * AddPlacement, whose index RegisterEntity uses to tie the created entity to its placement.
 */
#include "engine/entity/RenInstancePool.h"

namespace Morvek {

void RenInstancePool::Register(uint32_t asset, uint32_t capacity, float nearFactor, float farFactor)
{
    if (asset == 0 || capacity == 0 || mEntries.count(asset))
        return;
    Entry& entry = mEntries[asset];
    entry.capacity = capacity;
    entry.nearFactor = nearFactor;
    entry.farFactor = farFactor;
}

bool RenInstancePool::IsPooled(uint32_t asset) const
{
    return mEntries.count(asset) != 0;
}

int RenInstancePool::AddPlacement(uint32_t asset, const VintraMath::Mat44& matrix, const char* name,
                                  const VintraMath::Vec4& scale)
{
    const auto it = mEntries.find(asset);
    if (it == mEntries.end())
        return -1;
    Entry& entry = it->second;
    // With capacity 2 the third placement gets -1 and refusals becomes 1; an unregistered asset
    // also gets -1, but nothing is counted.
    if (entry.placements.size() >= entry.capacity) {
        ++entry.refusals;
        return -1;
    }
    entry.placements.push_back(Placement{matrix, name ? name : "", scale, kNoRen});
    return int(entry.placements.size()) - 1;
}

void RenInstancePool::RegisterEntity(uint32_t asset, int placement, RenID ren)
{
    const auto it = mEntries.find(asset);
    // An unknown asset or a refused placement's -1 is ignored here, so callers may pass the index
    // on unchecked.
    if (it != mEntries.end() && placement >= 0 && size_t(placement) < it->second.placements.size())
        it->second.placements[size_t(placement)].ren = ren;
}

const RenInstancePool::Entry* RenInstancePool::Find(uint32_t asset) const
{
    const auto it = mEntries.find(asset);
    return it == mEntries.end() ? nullptr : &it->second;
}

void RenInstancePool::Clear()
{
    // Registrations go too, so assets must be registered again, and pointers from Find become
    // invalid.
    mEntries.clear();
}

RenInstancePool& GetRenInstancePool()
{
    static RenInstancePool pool;
    return pool;
}

} // namespace Morvek
