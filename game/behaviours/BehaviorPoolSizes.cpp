// The pool-size list of the behaviour bodies: the body types' names are
// hashed once, in the order of the defaults.
#include "game/behaviours/BehaviorData.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

// Copies a list that is built on the first call. Counts set through SetPoolSize, and body types it
// added, are lost.
void BehaviorData::AssetPoolSizes::ResetToDefaults()
{
    struct Default {
        const char* name;
        int32_t count;
    };
    // A type listed with 0 still gives Find a record, while GetPoolSize answers 0 for it and for
    // an unlisted type alike.
    static const Default kDefaults[] = {{"MaleAverage", 8}, {"FemaleAverage", 1}, {"MaleBrute", 8}, {"FemaleGorvath", 2},
                                        {"Dwarf", 1},       {"Grahl", 0},         {"BigGrahl", 0},  {"Pellik", 0}};
    static const std::vector<PoolSize> kList = [] {
        std::vector<PoolSize> list;
        for (const Default& d : kDefaults)
            list.push_back({NameCrc(d.name), d.count});
        return list;
    }();
    mSizes = kList;
}

// Replaces the count in place or appends a new entry, so a type set twice keeps one entry.
void BehaviorData::AssetPoolSizes::SetPoolSize(uint32_t bodyTypeCrc, int32_t count)
{
    for (PoolSize& entry : mSizes)
        if (entry.nameCrc == bodyTypeCrc) {
            entry.count = count;
            return;
        }
    mSizes.push_back({bodyTypeCrc, count});
}

// The pointer looks into mSizes and holds only until that list grows or is reset.
const BehaviorData::AssetPoolSizes::PoolSize* BehaviorData::AssetPoolSizes::Find(uint32_t bodyTypeCrc) const
{
    for (const PoolSize& entry : mSizes)
        if (entry.nameCrc == bodyTypeCrc)
            return &entry;
    return nullptr;
}

int32_t BehaviorData::AssetPoolSizes::GetPoolSize(uint32_t bodyTypeCrc) const
{
    const PoolSize* entry = Find(bodyTypeCrc);
    return entry ? entry->count : 0;
}
