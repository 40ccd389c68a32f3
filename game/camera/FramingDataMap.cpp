/*
 * Finds a Ren's framing offsets in the shared table and turns them into world axes. Both Get
 * functions go through FindOrAdd, so asking about an unknown Ren adds an entry even when
 * TransformOffset then fails.
 */
#include "game/camera/FramingDataMap.h"

#include "engine/entity/LocationComp.h"

namespace Morvek {

FramingDataMap* FramingDataTable::Find(RenID key)
{
    for (FramingDataMap& entry : mEntries)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

FramingDataMap& FramingDataTable::FindOrAdd(RenID key)
{
    if (FramingDataMap* found = Find(key))
        return *found;
    // The table reserves ten entries; adding beyond its capacity moves them all, so a pointer or
    // reference from an earlier lookup must not be kept across an add.
    FramingDataMap& added = mEntries.emplace_back();
    added.key = key;
    return added;
}

FramingDataTable& GetFramingDataMap()
{
    static FramingDataTable table;
    return table;
}

bool TransformOffset(RenID ren, const VintraMath::Vec4& offset, int space, VintraMath::Vec4& out)
{
    switch (space) {
    case FramingDataMap::kWorldSpace:
        VintraMath::Vec3Set(out, offset.x, offset.y, offset.z);
        return true;
    case FramingDataMap::kRenSpace: {
        const LocationComp* location = RenGetMatrix(ren);
        if (!location)
            return false;
        const auto& m = location->matrix.m;
        // Only the three axis rows are used, so the Ren's position is not added. The offset is
        // read again for each component, so out must be a different vector.
        for (int i = 0; i < 3; ++i)
            out[i] = offset.x * m[0][i] + offset.y * m[1][i] + offset.z * m[2][i];
        return true;
    }
    default: return false;
    }
}

bool GetFramingPosOffset(RenID key, VintraMath::Vec4& out)
{
    const FramingDataMap& entry = GetFramingDataMap().FindOrAdd(key);
    return TransformOffset(key, entry.positionOffset, entry.positionOffsetSpace, out);
}

bool GetFramingLookAtOffset(RenID key, VintraMath::Vec4& out)
{
    const FramingDataMap& entry = GetFramingDataMap().FindOrAdd(key);
    return TransformOffset(key, entry.lookAtOffset, entry.lookAtOffsetSpace, out);
}

} // namespace Morvek
