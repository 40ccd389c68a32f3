#pragma once
// A block under test whose clips are written, registered with the catalog
// under their names and removed again at the end.

#include "animation/core/AnimSystemOptions.h"
#include "animation/core/AnimationDefCallbacks.h"
#include "animation/core/BlockEvent.h"
#include "animation/core/BlockSampling.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/TimewarpCurve.h"
#include "animation/core/tests/PoseTestSupport.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/assets/tests/TempCatalogRoot.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace BlockTest {

using namespace Morvek::Animation;
using namespace Def;

class BlockFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearDefSchemas();
        RegisterChoreSetSchema();
        RegisterAnimationDefCallbacks();
        ASSERT_NO_FATAL_FAILURE(mRoot.Open("anim_block_test"));
        TempCatalogRoot::StartCatalog();
        mBlock = std::make_unique<Block>("DT_RANIM_BLOCK");
    }
    void TearDown() override
    {
        mBlock.reset();
        for (uint32_t crc : mClipCrcs) {
            if (AssetCatalogItem* item = AssetCatalog::GetAssetItem(crc, ASSET_TYPE_ANIMATION, true))
                item->mData = nullptr;
            AssetCatalog::RemoveItem(crc, ASSET_TYPE_ANIMATION);
        }
        mClips.clear();
        mRoot.Close();
        ClearDefSchemas();
        ResetDefAssetRegistry();
    }
    // A clip of the given seconds whose root (bone 0) moves one unit along x
    // over it; registered under the name and added to the block.
    void AddClip(const char* name, double seconds, bool addToBlock = true)
    {
        AnimWrite::Clip clip;
        clip.name = name;
        clip.tracks = {PoseTest::RawTrack(mRig.crcs[0], {0.0, seconds},
                                          {PoseTest::Identity(), PoseTest::Move(1, 0, 0)})};
        AddLoadedClip(name, std::make_unique<ClipTest::LoadedClip>(AnimWrite::WriteBlock(clip)), addToBlock);
    }
    // Registers a loaded clip with the catalog under the name; the fixture
    // keeps it and removes it again at the end.
    void AddLoadedClip(const char* name, std::unique_ptr<ClipTest::LoadedClip> loaded, bool addToBlock = true)
    {
        ASSERT_TRUE(loaded->ok) << loaded->why;
        mClips.push_back(std::move(loaded));
        const uint32_t crc = NameCrc(name);
        ASSERT_NE(AssetCatalog::GetOrAddItem(crc, ASSET_TYPE_ANIMATION, 0, mClips.back()->BlockBytes(),
                                             uint32_t(mClips.back()->bytes.size() - 16)),
                  nullptr);
        mClipCrcs.push_back(crc);
        if (addToBlock)
            AddAnimation(crc);
    }
    void AddAnimation(uint32_t crc)
    {
        Def::FieldHandle infos = Def::BlockHandle{mBlock->mDefType, mBlock->mDefBlock}.find("mAnimInfos");
        ASSERT_FALSE(infos.add().IsEmpty());
        mBlock->Def()->mAnimInfos[mBlock->Def()->mAnimInfosCount - 1].mAnimID = int32_t(crc);
    }
    void SetCurve(std::vector<float> const& points, int dimension)
    {
        auto* curve = new TimewarpCurve(dimension, points.data(), int(points.size()) / dimension,
                                        "DT_RANIM_TIMEWARP_CURVE");
        mBlock->SetTimewarpCurve(curve);
    }
    // A new event of the block's list (the block owns it).
    BlockEvent* NewEvent() { return new BlockEvent("DT_RANIM_BLOCK_EVENT"); }
    void SetEvents(std::vector<BlockEvent*> const& events)
    {
        mBlock->SetEvents(events.data(), int(events.size()));
    }
    int32_t LockCount(uint32_t crc)
    {
        AssetCatalogItem* item = AssetCatalog::GetAssetItem(crc, ASSET_TYPE_ANIMATION, true);
        return item ? item->mLockCount.load() : -1;
    }

    PoseTest::Rig mRig{PoseTest::Rig::Chain(1)};
    TempCatalogRoot mRoot;
    std::unique_ptr<Block> mBlock;
    std::vector<std::unique_ptr<ClipTest::LoadedClip>> mClips;
    std::vector<uint32_t> mClipCrcs;
};

} // namespace BlockTest
