// The decal manager's one instance and its count reset.
#include "fx/effects/EffectSystems.h"

#include <gtest/gtest.h>

using Morvek::fx::DecalMgr;

TEST(DecalMgrTest, ResettingCountsKeepsTheStorageAndClearFreesThePools)
{
    DecalMgr* decals = DecalMgr::Get();
    ASSERT_EQ(decals, DecalMgr::Get());
    decals->groups.resize(3);
    for (DecalMgr::DecalGroup& group : decals->groups)
        group.decalCount = 5;
    decals->quadCount = 7;
    for (DecalMgr::ProjectedGroup& group : decals->projected)
        group.decalCount = group.volumeCount = 2;
    auto* pool = new DecalMgr::VolumePool;
    pool->entryCount = 9;
    decals->volumePools.push_back({0x1234u, pool});

    decals->ResetCounts();
    ASSERT_EQ(decals->groups.size(), 3u);
    for (const DecalMgr::DecalGroup& group : decals->groups)
        EXPECT_EQ(group.decalCount, 0u);
    EXPECT_EQ(decals->quadCount, 0u);
    for (const DecalMgr::ProjectedGroup& group : decals->projected)
        EXPECT_EQ(group.decalCount + group.volumeCount, 0u);
    ASSERT_EQ(decals->volumePools.size(), 1u);
    EXPECT_EQ(decals->volumePools[0].second, pool);
    EXPECT_EQ(pool->entryCount, 0u);

    decals->Clear();
    EXPECT_TRUE(decals->volumePools.empty());
    decals->groups.clear();
}
