#include "game/reactions/BehaviorData.h"

int32_t BehaviorData::AssetPoolSizes::GetPoolSize(uint32_t bodyTypeCrc) const
{
    const auto it = mSizes.find(bodyTypeCrc);
    return it != mSizes.end() ? it->second : 0;
}

BehaviorData& GetEngineBehaviorData()
{
    static BehaviorData data;
    return data;
}
