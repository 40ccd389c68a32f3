// The demo's training room populated on a device: the scene clear colour
// its world gives the frame is the colour a clear of the back buffer
// leaves, read back off-screen; its obelisk actor shows the demo model; its
// Nav Points make one graph that leads from the hall into the annex.
#include "engine/world/EngineAssetTypes.h"
#include "engine/world/MarkerCreators.h"
#include "engine/world/MarkerDispatch.h"
#include "engine/world/PopulateWorld.h"
#include "engine/world/tests/DemoWorldScope.h"

#include "engine/entity/LightManager.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenFind.h"
#include "engine/root/AssetHandlers.h"
#include "engine/root/EngineStartup.h"
#include "engine/root/LevelLoad.h"
#include "engine/root/MorvekEngine.h"
#include "engine/base/LevelName.h"
#include "game/locomotion/NavManager.h"
#include "game/locomotion/PathFinder.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"
#include "JovTech/System/MorvekRenderer/Frame/FrameContext.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"
#include "JovTech/System/MorvekRenderer/tests/DeviceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

class TrainingRoomTest : public renderer_test::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(demo_world::Begin(mOldDir));
        Morvek::MorvekRenderer::Create();
    }
    void TearDown() override
    {
        delete Morvek::gpNavManager;
        Morvek::gpNavManager = nullptr;
        Morvek::ResetMarkerCreators();
        Morvek::RenDestroyAll(false);
        delete Morvek::gpDisplayManager;
        Morvek::gpDisplayManager = nullptr;
        Morvek::ResetSectors();
        delete Morvek::gpMorvekRenderer;
        Morvek::gpMorvekRenderer = nullptr;
        demo_world::End(mOldDir);
        DeviceTest::TearDown();
    }
    std::filesystem::path mOldDir;
};

TEST_F(TrainingRoomTest, TheTrainingRoomsClearColourReachesTheBackBufferAndItsObeliskShowsTheDemoModel)
{
    Morvek::gpDisplayManager = new Morvek::DisplayManager;
    Morvek::InstallMarkerCreators();
    ASSERT_TRUE(AssetCatalog::OpenGlobalPack(AssetCatalog::State()));
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "trainingroom_kestrines"));
    MorvekSetCurrentLevelName("trainingroom_kestrines");
    Morvek::PopulateWorld(NameCrc("Plenk/Levels/trainingroom_kestrines/trainingroom_kestrines.world.xml"));
    const float* clear = Morvek::gpMorvekRenderer->GetFrameContext().clearColour;
    ASSERT_EQ(Morvek::GetSectorSystem().sectors.size(), 3u);

    device->BeginRenderPass(nullptr, 0, 0, nullptr, Morvek::kClearTarget | Morvek::kClearDepth, clear, 0.0f, 0.0f, 0, 0, -1);
    device->EndRenderPass();
    const renderer_test::Pixel pixel = ReadPixel(32, 32);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(pixel[size_t(c)], std::lround(clear[c] * 255.0f), 1) << c;
    EXPECT_NEAR(pixel[2], 26, 1);  // the world's blue, 0.1

    const Morvek::Ren* obelisk = Morvek::RenFind("room/main/obelisk", 0, true);
    ASSERT_NE(obelisk, nullptr);
    const Morvek::DisplayComp* display = Morvek::gpDisplayManager->FindComp(obelisk->renID);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->modelKey, AssetCatalog::AssetNameCrc("Shared/Models/obelisk.gto", false));
    EXPECT_NE(display->GetModelInstance(), nullptr);
    EXPECT_NEAR(Morvek::RenRecordGetPosition(obelisk)->z, -4.5f, 1e-5f);
}

TEST_F(TrainingRoomTest, TheNavPointsMakeOneIslandWithAPathFromTheHallIntoTheAnnex)
{
    Morvek::gpDisplayManager = new Morvek::DisplayManager;
    Morvek::gpNavManager = new Morvek::NavManager;
    Morvek::gpNavManager->Start();
    Morvek::gpNavManager->SetSkipLinkBuild(false);
    Morvek::InstallMarkerCreators();
    ASSERT_TRUE(AssetCatalog::OpenGlobalPack(AssetCatalog::State()));
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "trainingroom_kestrines"));
    MorvekSetCurrentLevelName("trainingroom_kestrines");
    Morvek::PopulateWorld(NameCrc("Plenk/Levels/trainingroom_kestrines/trainingroom_kestrines.world.xml"));
    Morvek::NavManager& nav = *Morvek::gpNavManager;
    nav.InitPostWorldLoad();

    const uint32_t count = nav.GetStaticNavCompCount();
    ASSERT_GE(count, 3u);
    for (uint32_t i = 0; i < count; ++i) {
        const Morvek::NavComp& node = nav.GetNodes()[i];
        EXPECT_EQ(node.island, 0) << i;
        EXPECT_FALSE(node.links.empty()) << i;
        EXPECT_GT(node.position.x * node.position.x + node.position.z * node.position.z, 0.01f) << i;
    }
    const Morvek::NavComp* doorway = nav.FindNavCompByName("doorway_nav", 0);
    ASSERT_NE(doorway, nullptr);

    // From the spawn point in the hall to the far end of the annex.
    Morvek::PathFinder finder;
    Morvek::PathResult result;
    finder.FindPath(result, Morvek::PathRequest(Morvek::kNoRen, Morvek::kPathToPosition, VintraMath::Vec4(0, 0, -8),
                                                VintraMath::Vec4(0, 0, 9), -1, -1, 0.48f, 1.8f, 500.0f, 0.0f,
                                                Morvek::kDisabled_Mask | Morvek::kFly | Morvek::kJump));
    ASSERT_TRUE(result.found);
    ASSERT_GE(result.points.size(), 3u);
    EXPECT_LT(result.points.back().position.z, -5.0f);   // starts in the hall
    EXPECT_GT(result.points.front().position.z, 5.0f);   // ends in the annex
    bool throughDoorway = false;
    for (const Morvek::PathPoint& p : result.points)
        throughDoorway = throughDoorway || p.node == doorway;
    EXPECT_TRUE(throughDoorway);
}

} // namespace
