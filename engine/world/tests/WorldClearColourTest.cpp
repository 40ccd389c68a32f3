// The demo's training room populated on a device: the scene clear colour
// its world gives the frame is the colour a clear of the back buffer
// leaves, read back off-screen; its obelisk actor shows the demo model.
#include "engine/world/EngineAssetTypes.h"
#include "engine/world/MarkerCreators.h"
#include "engine/world/MarkerDispatch.h"
#include "engine/world/PopulateWorld.h"

#include "engine/entity/LightManager.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenFind.h"
#include "engine/root/AssetHandlers.h"
#include "engine/root/EngineStartup.h"
#include "engine/root/LevelLoad.h"
#include "engine/root/MorvekEngine.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/System/MorvekRenderer/DisplayManager.h"
#include "JovTech/System/MorvekRenderer/FrameContext.h"
#include "JovTech/System/MorvekRenderer/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Sector.h"
#include "JovTech/System/MorvekRenderer/VolumeManager.h"
#include "JovTech/System/MorvekRenderer/tests/DeviceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

// The base class brings the device and the pixel read-back; this one adds the catalog, the
// managers and the renderer that populating a real world needs.
class WorldClearColourTest : public renderer_test::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // Saved before the first assertion, because the test framework still runs TearDown after a
        // fatal failure in SetUp, and TearDown returns to this directory.
        mOldDir = std::filesystem::current_path();
        // The schema and catalog paths below are relative, so they resolve only from the demo's
        // directory.
        std::filesystem::current_path(QO_DEMO_DIR);
        Morvek::RegisterEngineAssetTypes();
        RegisterBuiltinAssetTypes();
        MorvekRegisterDefTypes();
        ASSERT_TRUE(Def::ReadDefSchemaFile("Shared/Assets/DefSchemas/Volume.schema.xml")) << Def::DefSchemaLastError();
        AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
        // Installed before the test body opens its packs, so the handlers are in place for the
        // assets inside them.
        MorvekInstallAssetHandlers();
        Morvek::RenInitTable(false);
        Morvek::gpLocationManager = new Morvek::LocationManager;
        Morvek::gpVolumeManager = new Morvek::VolumeManager;
        Morvek::gpLightManager = new Morvek::LightManager;
        gpMorvekEngine = new MorvekEngine;
        Morvek::MorvekRenderer::Create();
    }
    void TearDown() override
    {
        Morvek::ResetMarkerCreators();
        // Entities are destroyed while the display, light, volume and location managers still
        // exist. The display manager is made in the test body, not in SetUp; if the body never
        // ran, its pointer is null and the delete does nothing.
        Morvek::RenDestroyAll(false);
        delete Morvek::gpDisplayManager;
        Morvek::gpDisplayManager = nullptr;
        Morvek::ResetSectors();
        delete Morvek::gpMorvekRenderer;
        Morvek::gpMorvekRenderer = nullptr;
        delete gpMorvekEngine;
        gpMorvekEngine = nullptr;
        delete Morvek::gpLightManager;
        Morvek::gpLightManager = nullptr;
        delete Morvek::gpVolumeManager;
        Morvek::gpVolumeManager = nullptr;
        delete Morvek::gpLocationManager;
        Morvek::gpLocationManager = nullptr;
        Morvek::RenDisposeTable();
        AssetCatalog::Shutdown();
        ResetDefAssetRegistry();
        MorvekSetCurrentLevelName("");
        std::filesystem::current_path(mOldDir);
        DeviceTest::TearDown();
    }
    std::filesystem::path mOldDir;
};

// One world load per process: the fixture cannot load a world twice.
TEST_F(WorldClearColourTest, TheTrainingRoomsClearColourReachesTheBackBufferAndItsObeliskShowsTheDemoModel)
{
    // Both the display manager and the marker creators have to be there before PopulateWorld,
    // which turns the obelisk's marker into an entity with a display component.
    Morvek::gpDisplayManager = new Morvek::DisplayManager;
    Morvek::InstallMarkerCreators();
    // The packs are opened before the world is asked for, since PopulateWorld gets only the CRC of
    // its path and needs the catalog to find it.
    ASSERT_TRUE(AssetCatalog::OpenGlobalPack(AssetCatalog::State()));
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "trainingroom_kestrines"));
    MorvekSetCurrentLevelName("trainingroom_kestrines");
    Morvek::PopulateWorld(NameCrc("Plenk/Levels/trainingroom_kestrines/trainingroom_kestrines.world.xml"));
    // Points into the renderer's frame context and is taken after populating, so the clear and the
    // comparison below use the same four floats.
    const float* clear = Morvek::gpMorvekRenderer->GetFrameContext().clearColour;
    ASSERT_EQ(Morvek::GetSectorSystem().sectors.size(), 3u);

    // Nothing is drawn between begin and end, so the pixel read back can come only from the clear.
    device->BeginRenderPass(nullptr, 0, 0, nullptr, Morvek::kClearTarget | Morvek::kClearDepth, clear, 0.0f, 0.0f, 0, 0, -1);
    device->EndRenderPass();
    const renderer_test::Pixel pixel = ReadPixel(32, 32);
    // One step of tolerance covers the rounding to 8 bits: 0.1 * 255 is 25.5, which may be stored
    // as 25 or 26.
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(pixel[size_t(c)], std::lround(clear[c] * 255.0f), 1) << c;
    // The loop would also pass if the world's colour never arrived and both sides held some
    // default; the fixed blue value rules that out.
    EXPECT_NEAR(pixel[2], 26, 1);  // the world's blue, 0.1

    const Morvek::Ren* obelisk = Morvek::RenFind("room/main/obelisk", 0, true);
    ASSERT_NE(obelisk, nullptr);
    const Morvek::DisplayComp* display = Morvek::gpDisplayManager->FindComp(obelisk->renID);
    ASSERT_NE(display, nullptr);
    // The key shows which model the actor was given, and the instance checked next shows that
    // something was built from it.
    EXPECT_EQ(display->modelKey, AssetCatalog::AssetNameCrc("Shared/Models/obelisk.gto", false));
    EXPECT_NE(display->GetModelInstance(), nullptr);
    EXPECT_NEAR(Morvek::RenRecordGetPosition(obelisk)->z, -4.5f, 1e-5f);
}

} // namespace
