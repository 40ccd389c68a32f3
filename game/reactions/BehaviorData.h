// BehaviorData: what the engine keeps of the physical behaviours: the size
// of each body type's pool of behaviour assets, keyed by the name CRC of
// the body type ("MaleAverage", "Dwarf", ...).
#pragma once

#include <cstdint>
#include <map>

class BehaviorData {
public:
    class AssetPoolSizes {
    public:
        void SetPoolSize(uint32_t bodyTypeCrc, int32_t count) { mSizes[bodyTypeCrc] = count; }
        int32_t GetPoolSize(uint32_t bodyTypeCrc) const;  // 0 when never set
        void Clear() { mSizes.clear(); }

    private:
        std::map<uint32_t, int32_t> mSizes;
    };

    AssetPoolSizes poolSizes;
};

BehaviorData& GetEngineBehaviorData();  // the engine's behaviour data
