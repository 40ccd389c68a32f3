// The demo's packs as the game loads them: the global pack's behaviour files
// read when the kit starts, and the training room's world asking for two
// bodies of the character's type as it populates.
#include <BehaviorData.h>
#include <BehaviorSklMgr.h>

#include "game/behaviours/BehaviorKit.h"

#include "animation/gamelayer/AnimationManager.h"
#include "engine/base/LevelName.h"
#include "engine/world/PopulateWorld.h"
#include "engine/world/tests/DemoWorldScope.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class BehaviorDemoPackTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(demo_world::Begin(mOldDir));
        ASSERT_TRUE(mWorld.InitDefault());
        Morvek::gpAnimationManager = new Morvek::AnimationManager;
        Morvek::gpAnimationManager->physicsWorld = &mWorld;
        BehaviorKit::BindServices();
    }
    void TearDown() override
    {
        delete Morvek::gpAnimationManager;
        Morvek::gpAnimationManager = nullptr;
        BehaviorData::DestroyAllBodyPools();
        BehaviorData::Shutdown(&mWorld);
        BehaviorData::DestroyAssets();
        demo_world::End(mOldDir);
    }

    std::filesystem::path mOldDir;
    MorvekPhysicsWorld_Havok mWorld;
};

TEST_F(BehaviorDemoPackTest, TheTrainingRoomsLoadFindsTheCharactersBodyTypeAndMakesItsTwoBodies)
{
    ASSERT_TRUE(AssetCatalog::OpenGlobalPack(AssetCatalog::State()));
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "trainingroom_kestrines"));
    MorvekSetCurrentLevelName("trainingroom_kestrines");
    Morvek::PopulateWorld(NameCrc("Plenk/Levels/trainingroom_kestrines/trainingroom_kestrines.world.xml"));

    ASSERT_NE(BehaviorKit::GetContext(), nullptr) << "the world load starts the kit";
    EXPECT_EQ(BehaviorData::GetLastLoadError(), std::string());
    const BehaviorData::AssetInfo* male = BehaviorData::FindAssetByNameCrc(NameCrc("MaleAverage"));
    ASSERT_NE(male, nullptr);
    EXPECT_EQ(male->numVolumes, 6);
    EXPECT_EQ(male->volumeBoneCrcs[0], NameCrc("Spine[0]"));
    EXPECT_EQ(male->macroBehaviors.count(NameCrc("PlayDead_Plenk")), 1u);
    EXPECT_EQ(male->macroBehaviors.count(NameCrc("Death_Front_C")), 1u);
    EXPECT_GE(male->macroBehaviors.size(), 17u);
    // The world's behaviour parameters ask for two; each is an agent of its own.
    ASSERT_EQ(male->poolCount, 2);
    ASSERT_EQ(male->bodies.size(), 2u);
    EXPECT_GE(male->bodies[0]->agentID, 0);
    EXPECT_GE(male->bodies[1]->agentID, 0);
    EXPECT_NE(male->bodies[0]->agentID, male->bodies[1]->agentID);
    for (const auto& body : male->bodies)
        for (int k = 0; k < body->partCount; ++k)
            EXPECT_NE(body->parts[size_t(k)], nullptr) << k;
}

} // namespace
