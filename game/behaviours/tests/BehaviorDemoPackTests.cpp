// The demo's packs as the game loads them: the global pack's behaviour files
// read when the kit starts, and the training room's world asking for three
// bodies of the character's type as it populates.
#include "game/behaviours/BehaviorData.h"
#include "game/behaviours/BehaviorSklMgr.h"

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

TEST_F(BehaviorDemoPackTest, TheTrainingRoomsLoadFindsTheCharactersBodyTypeAndMakesItsThirteenBodies)
{
    ASSERT_TRUE(AssetCatalog::OpenGlobalPack(AssetCatalog::State()));
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "trainingroom_kestrines"));
    MorvekSetCurrentLevelName("trainingroom_kestrines");
    Morvek::PopulateWorld(NameCrc("Plenk/Levels/trainingroom_kestrines/trainingroom_kestrines.world.xml"));

    ASSERT_NE(BehaviorKit::GetContext(), nullptr) << "the world load starts the kit";
    EXPECT_EQ(BehaviorData::GetLastLoadError(), std::string());
    const BehaviorData::AssetInfo* male = BehaviorData::FindAssetByNameCrc(NameCrc("MaleAverage"));
    ASSERT_NE(male, nullptr);
    EXPECT_EQ(male->numVolumes, 9);
    EXPECT_EQ(male->volumeBoneCrcs[0], NameCrc("Spine[0]"));
    // The death's and the grip's behaviours, which the demo's reactions start by name.
    for (const char* macro : {"PlayDead_Plenk", "Death_Front_C", "VurorGripLift_Plenk", "VurorGripLiftWindMill_Plenk",
                              "VurorGripThrow_Plenk", "FlyThroughAir_Plenk", "VurorGripThrowGravitate_Plenk"})
        EXPECT_EQ(male->macroBehaviors.count(NameCrc(macro)), 1u) << macro;
    EXPECT_GE(male->macroBehaviors.size(), 22u);
    // The world's behaviour parameters ask for thirteen (the struck figure,
    // the gripped one, the soldier, the player, the two raiders, and the
    // encounter's waves: two, two and a bolter, a gripper, and the
    // champion); each is an agent of its own.
    ASSERT_EQ(male->poolCount, 13);
    ASSERT_EQ(male->bodies.size(), 13u);
    for (size_t i = 0; i < male->bodies.size(); ++i) {
        EXPECT_GE(male->bodies[i]->agentID, 0);
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(male->bodies[i]->agentID, male->bodies[j]->agentID);
    }
    for (const auto& body : male->bodies)
        for (int k = 0; k < body->partCount; ++k)
            EXPECT_NE(body->parts[size_t(k)], nullptr) << k;
}

} // namespace
