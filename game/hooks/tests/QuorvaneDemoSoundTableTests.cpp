// The training room's destruction sounds as the game loads them: the world's
// load reads "trainingroom_kestrines.DMMSoundtable.xml" from the level pack,
// whose fracture buckets give the pillar's material a crack for a few new
// nodes and a crumble for many, and the unload lets the table go.
#include "game/hooks/QuorvaneGame.h"

#include "engine/base/LevelName.h"
#include "engine/root/AssetHandlers.h"
#include "engine/root/AudioStartup.h"
#include "engine/root/EngineStartup.h"
#include "engine/world/EngineAssetTypes.h"
#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/DMMSoundTable.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/Tonvel/Tonvel.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// At namespace scope because the time callback set in SetUp is a lambda without captures, which
// cannot reach a fixture member.
float gClock = 0.0f;

class DemoSoundTableTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The catalog's paths are relative, so the process moves into the demo folder. TearDown
        // moves back last, once the catalog has shut down.
        mOldDir = std::filesystem::current_path();
        std::filesystem::current_path(QO_DEMO_DIR);
        Morvek::RegisterEngineAssetTypes();
        RegisterBuiltinAssetTypes();
        MorvekRegisterDefTypes();
        AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
        MorvekInstallAssetHandlers();
        // A fatal failure in SetUp skips the test body, but TearDown still runs and restores the
        // folder and the globals.
        ASSERT_TRUE(AssetCatalog::OpenGlobalPack(AssetCatalog::State()));
        ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "trainingroom_kestrines"));
        ASSERT_EQ(Morvek::StartAudioLibrary("", "en", 0, true), 0);
        gClock = 100.0f;
        Pixelux::GetSoundTableServices().gameTime = [] { return gClock; };
    }
    void TearDown() override
    {
        // The manager is a local of the test body and is already gone by now, so the pointer is
        // only cleared, not followed.
        Morvek::gpDMMManager = nullptr;
        Pixelux::GetSoundTableServices() = {};
        MorvekSetCurrentLevelName("");
        Morvek::TonvelShutdown();
        AssetCatalog::Shutdown();
        std::filesystem::current_path(mOldDir);
    }
    // Hashes a path the way the catalog does, so the result can be compared with the asset id a
    // sound carries.
    static uint32_t Cue(const char* path) { return AssetCatalog::AssetNameCrc(path, false); }
    std::filesystem::path mOldDir;
};

TEST_F(DemoSoundTableTest, TheTrainingRoomsLoadReadsItsOwnTableAndThePillarsMaterialCracksAndCrumbles)
{
    Morvek::DMMManager dmm(false, 0, false);
    Morvek::gpDMMManager = &dmm;
    GameHooks::QuorvaneGame game;
    // The level name must be set before the load, since the table's file is named after the level.
    MorvekSetCurrentLevelName("trainingroom_kestrines");
    game.PostLoadWorld();

    Pixelux::SoundTable* table = dmm.GetSoundTable();
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->IsLoaded()) << "the level pack's own table";
    ASSERT_NE(table->NamedBucket(NameCrc("pillar_crack")), nullptr);
    struct Case {
        uint32_t material;   // the pillar's "stone", and a material of no sound name
        float nodes;
        const char* bucket;
        const char* cue;
    };
    // One new node should pick the crack and twelve the crumble. The zero material expects the
    // same two buckets as stone, so a material without a sound name still gets a sound.
    const Case cases[] = {
        {NameCrc("stone"), 1.0f, "pillar_crack", "Shared/Sounds/pillar_crack.cue.xml"},
        {NameCrc("stone"), 12.0f, "pillar_crumble", "Shared/Sounds/pillar_crumble.cue.xml"},
        {0u, 1.0f, "pillar_crack", "Shared/Sounds/pillar_crack.cue.xml"},
        {0u, 12.0f, "pillar_crumble", "Shared/Sounds/pillar_crumble.cue.xml"},
    };
    for (const Case& c : cases) {
        // The clock reads 102, 104, 106 and 108 over the four cases, so the crack is asked for at
        // 102 and again at 106.
        gClock += 2.0f;   // each bucket's sound has rested since its last pick
        Pixelux::SoundBucket* bucket = nullptr;
        const Pixelux::CSound* sound = table->GetFractureSound(c.material, c.nodes, &bucket);
        EXPECT_EQ(bucket, table->NamedBucket(NameCrc(c.bucket))) << c.material << " " << c.nodes;
        ASSERT_NE(sound, nullptr) << c.material << " " << c.nodes;
        EXPECT_EQ(sound->asset, Cue(c.cue));
        EXPECT_TRUE(AssetCatalog::FindAsset(sound->asset, ASSET_TYPE_CUE, false)) << c.cue << " is in the pack";
    }

    game.PreUnloadWorld();
    // The manager is still in scope, so the pointer can still be read: the unload empties the
    // table but leaves the object in place.
    EXPECT_FALSE(table->IsLoaded());
}

} // namespace
