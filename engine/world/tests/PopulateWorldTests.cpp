// The world population step on worlds written by the world writer: sectors
// with their inherited settings, portals, the volume map and relationships,
// and the world's settings applied to the renderer and the engine.
#include "engine/world/PopulateWorld.h"
#include "engine/world/BuildModeSweeps.h"
#include "engine/world/SectorAssignment.h"
#include "engine/world/WorldRegions.h"
#include "engine/world/tests/WorldTestSupport.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenFind.h"
#include "engine/world/MarkerDispatch.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "engine/root/LevelLoad.h"
#include "engine/root/MorvekEngine.h"
#include "engine/base/LevelName.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/MorvekRenderer/Frame/FrameContext.h"
#include "JovTech/System/MorvekRenderer/Scene/IBL.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/MorvekRenderer/Visibility/SectorVolumeMap.h"
#include "game/components/BreakableManager.h"
#include "game/components/SpawnerManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

namespace WW = WorldWriter;
using WorldWriter::Field;
using WorldWriter::Marker;
using WorldWriter::Placement;
using VintraMath::Vec4;

// The three paths tie the files together: the world names the region by its path and the region
// names the marker set. A path changed in one place only would break the chain.
constexpr char kWorld[] = "Plenk/Levels/room/room.world.xml";
constexpr char kRegion[] = "Plenk/Levels/room/room.region.xml";
constexpr char kSet[] = "Plenk/Levels/room/main.markerset.xml";

// Records the probe files the world asks for.
struct ProbeRecorder : Morvek::IBL {
    // The path is only noted and the base is not called, so no probe file has to exist.
    void LoadProbes(const char* path) override { probes.emplace_back(path); }
    std::vector<std::string> probes;
};

// These live outside the fixture because the reader is a plain function without access to it. They
// keep their values between tests, so SetUp puts them back.
double gOcclusionCulling = 1.0;
int gConfigReads = 0;
double ReadConfig(const char* key, double fallback, bool)
{
    // Every read is counted, whatever the key, so a count of 1 also says that nothing else was
    // asked through this function.
    ++gConfigReads;
    return std::string(key) == "OcclusionCulling" ? gOcclusionCulling : fallback;
}

class PopulateWorldTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // The setting is read once and then kept, so it has to be forgotten here; otherwise a
        // value from an earlier test would stay in force and ReadConfig would not be called.
        Morvek::ResetOcclusionCullingSetting(ReadConfig);
        gOcclusionCulling = 1.0;
        gConfigReads = 0;
        Morvek::gpMorvekGfx = new Morvek::MorvekGfx;
        Morvek::MorvekRenderer::Create();
        Morvek::SetIBL(&probes);
        // The render globals are shared by the whole process, so values a previous world left
        // there are overwritten with a default-built set.
        Morvek::GetRenderGlobals() = Morvek::RenderGlobals{};
        // The name of the probe file is made from this level name.
        MorvekSetCurrentLevelName("room");
    }
    void TearDown() override
    {
        // The sectors go while the renderer still exists. After that the renderer is deleted
        // before the graphics object, the reverse of their creation, and each pointer is cleared
        // so that no later code finds a deleted object.
        Morvek::ResetSectors();
        Morvek::ResetOcclusionCullingSetting();
        Morvek::SetIBL(nullptr);
        delete Morvek::gpMorvekRenderer;
        Morvek::gpMorvekRenderer = nullptr;
        delete Morvek::gpMorvekGfx;
        Morvek::gpMorvekGfx = nullptr;
        MorvekSetCurrentLevelName("");
        WorldFixture::TearDown();
    }
    // Writes and populates a world; a set of markers when given.
    void Populate(WW::World world, const WW::MarkerSet& set = {}, Placement setPlacement = {})
    {
        WW::Region region;
        // The name and the asset are set whatever the caller gave, so only the position and
        // rotation of the placement argument count.
        setPlacement.name = "main", setPlacement.asset = kSet;
        region.markerSets.push_back(setPlacement);
        // A test that gives its own regions keeps them, and must then refer to kRegion itself. The
        // others get one region called r at the origin, which is where the r in paths such as
        // r/main/post comes from.
        if (world.regions.empty())
            world.regions.push_back(Placement{"r", kRegion, {}, {}});
        // All three files are written even when the marker set is empty, so each reference in the
        // chain has something to find.
        OpenRoom({{kWorld, WW::WorldXml(world)}, {kRegion, WW::RegionXml(region)}, {kSet, WW::MarkerSetXml(set)}});
        Morvek::PopulateWorld(Key(kWorld));
    }
    static Morvek::SectorSystem& Sectors() { return Morvek::GetSectorSystem(); }
    // Entry 0 is the UNSECTORED entry, so the first sector a world defines has index 1.
    static const SectorDef& Settings(int index) { return Sectors().sectors[uint32_t(index)].settings; }
    static Morvek::FrameContext& Frame() { return Morvek::gpMorvekRenderer->GetFrameContext(); }
    // Runs the sector assignment fix-up and returns the report it writes.
    static std::string SectorAssignmentReport()
    {
        char* text = nullptr;
        size_t size = 0;
        // The stream stores into text and size, and both are sure to be current only after a flush
        // or a close, so the string is built after fclose. The buffer is then the caller's, which
        // is why it is freed here.
        std::FILE* out = open_memstream(&text, &size);
        Morvek::ReportSectorAssignments(out);
        std::fclose(out);
        std::string report(text, size);
        std::free(text);
        return report;
    }
    ProbeRecorder probes;
};

TEST_F(PopulateWorldTest, AWrittenWorldPopulatesSectorsPortalsVolumesAndRelationships)
{
    WW::World world;
    // These are the values a sector inherits. They differ from the annex's own further down, so
    // each check can tell where a value came from.
    world.fields = {{"mClearColor", "0.1 0.2 0.3 1"}, {"mFogNear", "7"}, {"mNearClip", "0.5"}};
    world.regions.push_back(Placement{"r", kRegion, {10, 0, 0}, {}});
    // Only the annex has mHasFsFxSettings set, and that is what lets it keep its own fog and clear
    // colour. It says nothing about the near clip, so that value still comes from the world.
    world.sectors = {{"hall", {}},
                     {"annex", {{"mHasFsFxSettings", "1"}, {"mUseFog", "1"}, {"mFogNear", "3"}, {"mClearColor", "0.5 0.4 0.3 1"}}}};
    Marker light;
    light.type = "DT_LIGHT", light.name = "lamp", light.markerType = "Point Light";
    Marker box;
    box.type = "DT_VOLUME", box.name = "trigger", box.fields = {{"mType", "Box"}};
    Marker hallVolume;
    hallVolume.type = "DT_VOLUME", hallVolume.name = "hall_volume", hallVolume.scale = {10, 4, 10};
    hallVolume.position = {0, 0, -5};
    hallVolume.fields = {{"mType", "Box"}};
    // The attribute makes the box a volume of a sector, unlike the plain trigger box above. Which
    // sector it belongs to is said by the relationships below.
    hallVolume.attribs = {{"ATTRIB_GROUP_SECTOR_VOLUME", "sectorVol_active", "1"}};
    Marker annexVolume = hallVolume;
    annexVolume.name = "annex_volume", annexVolume.position = {0, 0, 5};
    Marker portal;
    portal.type = "DT_PORTAL", portal.name = "door";
    // The annex is named first, but the checks below expect the first portal to lead from the hall
    // to the annex, so the direction runs from mSector2 to mSector1.
    portal.fields = {{"mPortalScale", "4 3 1"}, {"mSector1", "annex"}, {"mSector2", "hall"}};
    Marker xform;
    xform.type = "DT_XFORM", xform.name = "post";
    Marker inner = xform;
    inner.name = "inner", inner.position = {1, 0, 0};
    xform.nested.push_back(inner);
    WW::MarkerSet set;
    set.markers = {light, box, hallVolume, annexVolume, portal, xform};
    // A sector is named as subject by the full path in the marker set's folder, an object by its
    // bare name.
    set.relationships = {{"r/main/hall", "sectorcontains", "hall_volume"},
                         {"r/main/annex", "sectorcontains", "annex_volume"},
                         {"r/main/hall", "sectorcontains", "post"}};
    // The placement's rotation is in radians, here π about Y, while a prefab marker's orientation
    // is in degrees.
    Populate(world, set, Placement{"main", kSet, {}, {0, 3.14159265f, 0}});

    Morvek::SectorSystem& system = Sectors();
    // The UNSECTORED entry and the two sectors of the world, in the order they were written.
    ASSERT_EQ(system.sectors.size(), 3u);
    EXPECT_STREQ(system.sectors[0].name.c_str(), "UNSECTORED");
    EXPECT_EQ(system.sectors[0].flags & 0x80, 0x80u);
    EXPECT_EQ(system.referenceSector, &system.sectors[0]);
    EXPECT_EQ(system.enabled, 1);
    // The hall inherits everything; the annex keeps its own fog and clear colour.
    EXPECT_EQ(Settings(1).mFogNear, 7.0f);
    EXPECT_EQ(Settings(1).mNearClip, 0.5f);
    EXPECT_FLOAT_EQ(Settings(1).mClearColor.y, 0.2f);
    EXPECT_EQ(Settings(2).mFogNear, 3.0f);
    EXPECT_EQ(Settings(2).mNearClip, 0.5f);
    EXPECT_FLOAT_EQ(Settings(2).mClearColor.x, 0.5f);
    // The frame takes the world's clear colour, whose blue is 0.3 here. The annex's own colour has
    // the same blue, so it is the settings checked above that keep the two apart.
    EXPECT_FLOAT_EQ(Frame().clearColour[2], 0.3f);

    // One portal marker makes a portal for each direction, the second with side 1, and each sector
    // lists only the one that leaves it.
    ASSERT_EQ(system.portals.size(), 2u);
    const Morvek::Portal& first = system.portals[0];
    EXPECT_EQ(first.fromSector, &system.sectors[1]);
    EXPECT_EQ(first.toSector, &system.sectors[2]);
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(system.portals[1].side, 1);
    ASSERT_EQ(system.sectors[1].portals.size(), 1u);
    // The set is turned half a turn about y and placed after the region's (10, 0, 0).
    EXPECT_NEAR(first.centre.x, -10.0f, 1e-4f);
    // The marker is at the foot of the opening: a height of 3 puts the centre at 1.5. The width of
    // 4 and the height of 3 are stored as halves, 2 and 1.5.
    EXPECT_NEAR(first.centre.y, 1.5f, 1e-4f);
    EXPECT_NEAR(first.HalfWidth(), 2.0f, 1e-4f);
    EXPECT_NEAR(first.HalfHeight(), 1.5f, 1e-4f);

    ASSERT_NE(system.volumeMap, nullptr);
    const Morvek::Ren* post = Find("r/main/post");
    ASSERT_NE(post, nullptr);
    ASSERT_NE(post->location, nullptr);
    // The post got its sector from the third relationship, which names it directly.
    EXPECT_TRUE(post->location->sectors.Contains(&system.sectors[1]));
    EXPECT_NE(post->location->sectors.flags & 0x2, 0u);
    const Vec4* inner_position = Morvek::RenRecordGetPosition(Find("r/main/post/inner"));
    ASSERT_NE(inner_position, nullptr);
    // The 1 is the marker's own offset from its parent, with neither the region's 10 nor the set's
    // half turn in it.
    EXPECT_NEAR(inner_position->x, 1.0f, 1e-4f);  // nested markers: from the stored local transform
    EXPECT_NE(Find("r/main/lamp"), nullptr);
    EXPECT_FALSE(gpMorvekEngine->createDefaultLights);
}

TEST_F(PopulateWorldTest, AWorldWithoutSectorDefinitionsHasOnlyUnsectored)
{
    Populate(WW::World{});
    ASSERT_EQ(Sectors().sectors.size(), 1u);
    EXPECT_STREQ(Sectors().sectors[0].name.c_str(), "UNSECTORED");
    EXPECT_EQ(Sectors().sectors[0].index, 0);
    // With no sectors defined the system stays off, although its table still has the one entry.
    EXPECT_EQ(Sectors().enabled, 0);
}

TEST_F(PopulateWorldTest, WorldSettingsReachTheRendererAndTheEngine)
{
    // For each case the order is defaults, before, Populate, check. The before step may be null
    // and is tested for that; the check is called without a test and so has to be given.
    struct Case {
        const char* name;
        std::vector<Field> fields;
        std::function<void()> before;
        std::function<void()> check;
    };
    // Some numbers behind the cases: AI limits of 40 and -1 both end as 25, while 7 is kept.
    // Twelve lights end as 8, and so do 3 when a forced count is set. The exposure scale is 2 to
    // the power of -2 + 2.47393 = 0.47393, about 1.389.
    const Case cases[] = {
        {"AI limit above 25", {{"mAISpawnParameters", "<mMaxActive>40</mMaxActive>", true}}, nullptr,
         [] { EXPECT_EQ(Morvek::GetMaxActiveAISpawns(), 25u); }},
        {"AI limit negative", {{"mAISpawnParameters", "<mMaxActive>-1</mMaxActive>", true}}, nullptr,
         [] { EXPECT_EQ(Morvek::GetMaxActiveAISpawns(), 25u); }},
        {"AI limit", {{"mAISpawnParameters", "<mMaxActive>7</mMaxActive>", true}}, nullptr,
         [] { EXPECT_EQ(Morvek::GetMaxActiveAISpawns(), 7u); }},
        {"twelve lights", {{"mMaxLights", "12"}}, nullptr, [] { EXPECT_EQ(Morvek::gpMorvekGfx->maxLightCount, 8); }},
        {"forced lights", {{"mMaxLights", "3"}}, [] { Morvek::gpMorvekGfx->forcedLightCount = 5; },
         [] { EXPECT_EQ(Morvek::gpMorvekGfx->maxLightCount, 8); }},
        {"clear colour out of range", {{"mClearColor", "1.2 0 0 1"}},
         [] { Frame().clearColour[0] = 0.25f, Frame().clearColour[3] = 0.5f; },
         [] {
             // A red of 1.2 is above 1, and the whole colour is refused instead of being clamped:
             // the alpha keeps its earlier 0.5 as well, although the world's alpha of 1 is in
             // range.
             EXPECT_EQ(Frame().clearColour[0], 0.25f);
             EXPECT_EQ(Frame().clearColour[3], 0.5f);
         }},
        {"clear colour", {{"mClearColor", "0.5 0.25 0 0.3"}}, nullptr,
         [] {
             EXPECT_EQ(Frame().clearColour[0], 0.5f);
             // The alpha doesn't follow the world: 0.3 was written and 1 is expected.
             EXPECT_EQ(Frame().clearColour[3], 1.0f);
         }},
        {"motion blur stays off", {{"mDoFullScreenMotionBlur", "1"}, {"mMotionBlurAmount", "0.4"}},
         [] { Frame().settings.motionBlurEnabled = 0.0f; },
         [] {
             // The world can't turn motion blur on when the frame has it off, and the amount is
             // then 1 and not the world's 0.4. The next case has it on by default and gets the
             // 0.4.
             EXPECT_EQ(Frame().settings.motionBlurEnabled, 0.0f);
             EXPECT_EQ(Frame().settings.motionBlurAmount, 1.0f);
         }},
        {"motion blur amount", {{"mMotionBlurAmount", "0.4"}}, nullptr,
         [] { EXPECT_FLOAT_EQ(Frame().settings.motionBlurAmount, 0.4f); }},
        {"depth of field 1 means 2", {{"mDoFullScreenDepthOfField", "1"}}, nullptr,
         [] { EXPECT_EQ(Frame().settings.depthOfFieldType, 2.0f); }},
        {"depth of field stays off", {{"mDoFullScreenDepthOfField", "multipass-gauss"}},
         [] { Frame().settings.depthOfFieldType = 0.0f; }, [] { EXPECT_EQ(Frame().settings.depthOfFieldType, 0.0f); }},
        {"derived HDR constants", {}, [] { Frame().hdr.exposureScale = 0.0f; },
         [] { EXPECT_FLOAT_EQ(Frame().hdr.exposureScale, std::exp2(-2.0f + 2.47393f)); }},  // "hdr_exposure" -2
        {"no probe without IBL", {{"mIBLIntensity", "0"}}, nullptr, [] {}},
        {"fog", {{"mFogtype", "linear"}, {"mFogFar", "80"}}, nullptr,
         [] {
             // The type's name becomes a number, kept as a float among the render globals.
             EXPECT_EQ(Morvek::GetRenderGlobals().fogType, 3.0f);
             EXPECT_EQ(Morvek::GetRenderGlobals().fogFar, 80.0f);
         }},
        {"shadows", {{"mShadowParameters", "<mShadowAlpha>0.25</mShadowAlpha><mShadowSplitLimit>2</mShadowSplitLimit>", true}},
         nullptr,
         [] {
             EXPECT_EQ(Frame().shadows.shadowAlpha, 0.25f);
             EXPECT_EQ(Frame().shadows.splitLimit, 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This case has its check here because a lambda without captures can't reach the fixture's
        // recorder. The text must stay equal to the name in the table, or the check is skipped.
        const bool noProbe = std::string(c.name) == "no probe without IBL";
        WW::World world;
        world.fields = c.fields;
        probes.probes.clear();
        // The defaults come before the case's own preparation, which would otherwise be
        // overwritten, and both come before the world is populated.
        Frame().SetDefaults();
        if (c.before)
            c.before();
        Populate(world);
        c.check();
        if (noProbe) {
            EXPECT_TRUE(probes.probes.empty());
        }
        // What Populate leaves behind is undone so that the next case can open the same paths
        // again: the sectors, the forced light count and the catalog.
        Morvek::ResetSectors();
        Morvek::gpMorvekGfx->forcedLightCount = -1;
        AssetCatalog::Shutdown();
    }
}

TEST_F(PopulateWorldTest, AWorldWithImageBasedLightingLoadsTheProbeOfItsName)
{
    WW::World world;
    world.fields = {{"mIBLIntensity", "0.5"}};
    Populate(world);
    ASSERT_EQ(probes.probes.size(), 1u);
    // The file takes its name from the level set in SetUp. The count of 1 above also shows that
    // the probe is requested just once.
    EXPECT_EQ(probes.probes[0], "Shared/IBLProbes/room.ibl");
    EXPECT_EQ(Morvek::GetRenderGlobals().iblIntensity, 0.5f);
}

TEST_F(PopulateWorldTest, OcclusionCullingIsReadOnceAndZeroKeepsTheSwitch)
{
    gOcclusionCulling = 0.0;
    WW::World world;
    world.fields = {{"mDoOcclusionCulling", "1"}};
    // The switch starts off and the world asks for culling, so it would come on if the configured
    // 0 didn't stop it.
    Morvek::gpMorvekGfx->occlusionCulling = false;
    Populate(world);
    EXPECT_FALSE(Morvek::gpMorvekGfx->occlusionCulling);
    // The sectors and the catalog are cleared so the world can be populated again. The culling
    // setting is left as it is, because the point is that the second run uses the value already
    // read.
    Morvek::ResetSectors();
    AssetCatalog::Shutdown();
    gOcclusionCulling = 1.0;  // not read again
    Populate(world);
    EXPECT_FALSE(Morvek::gpMorvekGfx->occlusionCulling);
    // One read for two populated worlds. A second read would have found 1 and let the world turn
    // the switch on.
    EXPECT_EQ(gConfigReads, 1);
}

TEST_F(PopulateWorldTest, ASectorWithoutItsOwnSettingsKeepsOnlyDistortionAndColourFilter)
{
    WW::World world;
    world.fields = {{"mClearColor", "1.2 0 0 1"}, {"mFogNear", "9"}, {"mMotionBlurAmount", "0"}};
    // The sector lacks mHasFsFxSettings, so its fog distance of 2 is ignored in favour of the
    // world's 9, while its colour filter of 42 gets through.
    world.sectors = {{"s", {{"mUseDistortion", "1"}, {"mFogNear", "2"}, {"mColorFilterAmount", "42"}}}};
    Frame().clearColour[0] = 0.125f, Frame().clearColour[1] = 0.25f;
    Populate(world);
    const SectorDef& s = Settings(1);
    EXPECT_EQ(s.mFogNear, 9.0f);
    // The world's amount of 0 doesn't arrive as 0: the sector is expected to have 1.
    EXPECT_EQ(s.mMotionBlurAmountOfCurrentFrame, 1.0f);
    EXPECT_EQ(s.mColorFilterAmount, 42.0f);
    // The world's clear colour is out of range: the frame's is taken.
    EXPECT_EQ(s.mClearColor.x, 0.125f);
    EXPECT_EQ(s.mClearColor.y, 0.25f);
}

TEST_F(PopulateWorldTest, SixtySectorDefinitionsFillTheTableAndNoMore)
{
    WW::World world;
    for (int i = 0; i < 60; ++i)
        world.sectors.push_back({"s" + std::to_string(i), {}});
    Populate(world);
    // The table ends at 50 entries and the first is UNSECTORED, which leaves 49 for the world: s0
    // to s48 at index 1 to 49. The remaining eleven, s49 to s59, are dropped without stopping the
    // load.
    EXPECT_EQ(Sectors().sectors.size(), 50u);
    EXPECT_STREQ(Sectors().sectors[49].name.c_str(), "s48");
    EXPECT_EQ(Sectors().enabled, 1);
}

TEST_F(PopulateWorldTest, AssetGatheringBuildsSpawnEverySpawnerOnceAndPrepareEveryBreakable)
{
    // The override only notes the id, so the test sees which breakables were prepared, in what
    // order, and whether one came twice.
    struct Breakables : Morvek::BreakableManager {
        void PrepareForBuild(Morvek::RenID ren) override { prepared.push_back(ren); }
        std::vector<Morvek::RenID> prepared;
    };
    auto* breakables = new Breakables;
    Morvek::gpBreakableManager = breakables;
    Morvek::gpSpawnerManager = new Morvek::SpawnerManager;
    // Each spawn records its spawner and makes an actor; while chain lasts, the actor is an AI spawner too.
    static std::vector<Morvek::RenID> spawners, actors;
    // The hook captures nothing, and statics can be used without a capture. They keep their
    // contents if the test runs again in the same process, so they are cleared before use.
    static int chain = 0;
    spawners.clear(), actors.clear();
    Morvek::SpawnerBuildHooks& hooks = Morvek::GetSpawnerBuildHooks();
    hooks.spawnActor = [](Morvek::SpawnerComp& spawner) {
        spawners.push_back(spawner.renID);
        static int serial = 0;
        // The serial number gives every actor a name of its own, however many the long chain
        // further down creates.
        Morvek::Ren* actor = Morvek::RenCreateInPath(("spawned" + std::to_string(++serial)).c_str(), "r");
        if (!actor)
            return Morvek::kNoRen;
        actors.push_back(actor->renID);
        if (chain > 0) {
            // Counted down before the new spawner is made, so a chain of n adds exactly n spawners
            // and then ends. The new spawner joins the manager while a sweep is running, which the
            // sweep has to cope with.
            --chain;
            Morvek::gpSpawnerManager->CreateAISpawner(actor->renID, nullptr);
        }
        return actor->renID;
    };
    const auto make = [](const char* name) { return Morvek::RenCreateInPath(name, "r")->renID; };
    const Morvek::RenID ai = make("ai"), player = make("player"), teleport = make("teleport"), crate = make("crate"),
                        urn = make("urn");
    Morvek::gpSpawnerManager->CreateAISpawner(ai, nullptr);
    Morvek::gpSpawnerManager->CreatePlayerSpawner(player, nullptr);
    Morvek::gpSpawnerManager->CreateTeleportSpawner(teleport, nullptr);
    // Added in the reverse of the order in which their entities were made. The expected list below
    // has the crate first, so the sweep follows the table and not the order of these calls.
    breakables->CreateBreakableComp(urn, {});
    breakables->CreateBreakableComp(crate, {});

    // The same world outside a build serves as the comparison: spawners and breakables exist, but
    // neither kind is touched.
    Populate(WW::World{});  // not a build: nothing is swept
    EXPECT_TRUE(spawners.empty());
    EXPECT_TRUE(breakables->prepared.empty());
    Morvek::ResetSectors();
    AssetCatalog::Shutdown();

    gpMorvekEngine->catalogBuildMode = true;
    // Two further spawners: the AI spawner's actor becomes one, and so does the player spawner's.
    // With the two that were there this makes the four spawns expected below, each spawner once.
    chain = 2;
    Populate(WW::World{});
    // The AI and the player spawner, then the two spawners their spawns became; the teleport spawner never.
    ASSERT_EQ(spawners.size(), 4u);
    EXPECT_EQ(spawners[0], ai);
    EXPECT_EQ(spawners[1], player);
    // The new spawners follow after both old ones, in the order in which their actors were made.
    EXPECT_EQ(spawners[2], actors[0]);
    EXPECT_EQ(spawners[3], actors[1]);
    for (const Morvek::RenID actor : actors)
        EXPECT_TRUE(Morvek::RenIsValid(actor)) << "a build keeps what spawners spawn";
    EXPECT_EQ(breakables->prepared, (std::vector<Morvek::RenID>{crate, urn}));  // in table order

    // Spawners that always bring another stop after 1,025 passes.
    spawners.clear();
    // 1 << 20 is 1,048,576, far more than the 1,025 passes allowed, so it is the limit that ends
    // the sweep and not the end of the chain. There are as many spawns as passes.
    chain = 1 << 20;
    EXPECT_EQ(Morvek::SweepSpawnersForBuild(), Morvek::kBuildSweepPasses);
    EXPECT_EQ(spawners.size(), size_t(Morvek::kBuildSweepPasses));

    // Only the level-pack and catalog builds keep a preloaded actor; in a
    // game and in the cargo build it goes again at once.
    gpMorvekEngine->catalogBuildMode = false;
    // The long chain is cut off here, so that a preload makes one plain actor and no further
    // spawner.
    chain = 0;
    struct Mode {
        // A pointer to a member lets one loop set a different engine flag in each round. Null
        // stands for a game, where none of them is set.
        bool ::MorvekEngine::*flag;
        bool kept;
    };
    const Mode modes[] = {
        {nullptr, false},
        {&::MorvekEngine::packBuildMode, true},
        {&::MorvekEngine::cargoBuildMode, false},
        {&::MorvekEngine::catalogBuildMode, true},
    };
    for (const Mode& mode : modes) {
        if (mode.flag)
            gpMorvekEngine->*mode.flag = true;
        actors.clear();
        Morvek::gpSpawnerManager->FindComp(ai)->PreloadActor();
        // The flag goes back before the assertion, because a failed ASSERT leaves the test at once
        // and the flag would stay set.
        if (mode.flag)
            gpMorvekEngine->*mode.flag = false;
        ASSERT_EQ(actors.size(), 1u);
        // The subtraction gives the index of the mode in the table, so a failure names the round
        // it belongs to.
        EXPECT_EQ(Morvek::RenIsValid(actors[0]), mode.kept) << (&mode - modes);
    }

    // The hooks are global and would otherwise still be called in later tests. The entities then
    // go before the managers, so that their destruction still finds both.
    hooks = {};
    Morvek::RenDestroyAll(false);
    delete Morvek::gpSpawnerManager;
    Morvek::gpSpawnerManager = nullptr;
    delete Morvek::gpBreakableManager;
    Morvek::gpBreakableManager = nullptr;
}

TEST_F(PopulateWorldTest, APieceWithoutSectorsFollowsTheFirstOwnerThatHasSome)
{
    WW::World world;
    // Four sectors, so that d is at index 4 behind the UNSECTORED entry. A fallback to the first
    // sector would give another one and be noticed.
    world.sectors = {{"a", {}}, {"b", {}}, {"c", {}}, {"d", {}}};
    Populate(world);
    Morvek::Ren* instance = Morvek::RenCreateInPath("instance", "r/main");
    Morvek::Ren* middle = Morvek::RenCreateInPath("middle", "r/main");
    Morvek::Ren* piece = Morvek::RenCreateInPath("piece", "r/main/instance");
    for (Morvek::Ren* ren : {instance, middle, piece})
        Morvek::gpLocationManager->GetOrCreateLocationComp(ren->renID);
    // Only the top of the chain has a sector. The links lead from piece to middle to instance, so
    // the search has to go on past an owner that has none itself.
    instance->location->sectors.AddSector(instance->renID, &Sectors().sectors[4]);
    middle->owner = instance->renID;
    piece->owner = middle->renID;
    // The report calls the entity by this kind, so the lines expected below begin with it.
    Morvek::GetEntityKindTable()[piece->renID] = "Transform";

    const std::string report = SectorAssignmentReport();
    EXPECT_TRUE(piece->location->sectors.Contains(&Sectors().sectors[4]));
    // The owner in between gets the sector too, not just the piece the search began from.
    EXPECT_TRUE(middle->location->sectors.Contains(&Sectors().sectors[4]));
    // A search backwards from position 0 can match only at the very start, so this tests how the
    // report begins.
    EXPECT_EQ(report.rfind("<PRE>", 0), 0u) << report;
    // Entities keep only their folder's text: the paths name the folders.
    EXPECT_NE(report.find("* Transform \"r/main/instance/\" has no sector assignments!!"), std::string::npos) << report;
    EXPECT_NE(report.find("* Transform \"r/main/instance/\" inheriting sector assignments from prefab \"r/main/\" ...\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("    \"d\"\n"), std::string::npos) << report;
    // Seven characters: the six of the closing mark and the line break. The report has to be
    // complete, with nothing after its end.
    EXPECT_EQ(report.substr(report.size() - 7), "</PRE>\n");
}

TEST_F(PopulateWorldTest, UnsectoredCountsAsUnassignedAndExcludedEntitiesKeepTheirMasks)
{
    WW::World world;
    world.sectors = {{"a", {}}};
    Populate(world);
    Morvek::SectorSystem& system = Sectors();
    Morvek::Ren* owner = Morvek::RenCreateInPath("owner", "r/main");
    Morvek::Ren* unsectored = Morvek::RenCreateInPath("unsectored", "r/main");
    Morvek::Ren* excluded = Morvek::RenCreateInPath("excluded", "r/main");
    for (Morvek::Ren* ren : {owner, unsectored, excluded})
        Morvek::gpLocationManager->GetOrCreateLocationComp(ren->renID);
    owner->location->sectors.AddSector(owner->renID, &system.sectors[1]);
    // This entity does have an entry, but it is the UNSECTORED one, which must not stop it from
    // taking its owner's sector.
    unsectored->location->sectors.AddSector(unsectored->renID, system.referenceSector);
    unsectored->owner = excluded->owner = owner->renID;
    // With this bit set an entity is left out of the inheritance, although its owner has a sector
    // to give.
    excluded->flags |= 0x80;

    const std::string report = SectorAssignmentReport();
    EXPECT_TRUE(unsectored->location->sectors.Contains(&system.sectors[1]));
    EXPECT_FALSE(excluded->location->sectors.Contains(&system.sectors[1]));
    // Only the excluded entity has no sector at all; the unsectored one is not listed as such.
    size_t listed = 0;
    // Each search starts one character after the last match, so the loop counts every occurrence
    // and ends when none is left.
    for (size_t at = report.find("has no sector assignments"); at != std::string::npos;
         at = report.find("has no sector assignments", at + 1))
        ++listed;
    EXPECT_EQ(listed, 1u) << report;

    Morvek::Ren* late = Morvek::RenCreateInPath("late", "r/main");
    Morvek::gpLocationManager->GetOrCreateLocationComp(late->renID);
    late->owner = owner->renID;
    // The entity was added after the first run, so its sector can only come from this one, which
    // shows that the null stream leaves out the text and not the work.
    Morvek::ReportSectorAssignments(nullptr);  // the fix-up runs without a report
    EXPECT_TRUE(late->location->sectors.Contains(&system.sectors[1]));
}

TEST_F(PopulateWorldTest, RelationshipsGiveSectorsToEntitiesAndTakeALightsOwnSectorsAway)
{
    WW::World world;
    world.sectors = {{"a", {}}, {"b", {}}};
    Marker lamp;
    lamp.type = "DT_LIGHT", lamp.name = "lamp";
    Marker first, second, child;
    first.type = second.type = child.type = "DT_XFORM";
    first.name = "first", second.name = "second", child.name = "child";
    WW::MarkerSet set;
    set.markers = {lamp, first, second, child};
    // The first two give one entity two sectors. The third has that entity as its subject, and it
    // hands on both. The last names a sector that doesn't exist, which must not keep the others
    // from being applied.
    set.relationships = {{"r/main/a", "sectorcontains", "first"},
                         {"r/main/b", "sectorcontains", "first"},
                         {"first", "sectorcontains", "second"},
                         {"lamp", "is morvek parent of", "child"},
                         {"r/main/nowhere", "sectorcontains", "child"}};
    Populate(world, set);
    Morvek::SectorSystem& system = Sectors();
    const Morvek::Ren* secondRen = Find("r/main/second");
    ASSERT_NE(secondRen, nullptr);
    EXPECT_TRUE(secondRen->location->sectors.Contains(&system.sectors[1]));
    EXPECT_TRUE(secondRen->location->sectors.Contains(&system.sectors[2]));
    Morvek::Ren* lampRen = Find("r/main/lamp");
    ASSERT_NE(lampRen, nullptr);
    // The parent relationship takes effect as an attachment, which is looked up from the child's
    // side.
    EXPECT_EQ(Morvek::gpAttachmentManager->GetParent(Find("r/main/child")->renID), lampRen->renID);

    // A light that takes part in any relationship loses the sectors it had;
    // resolution without apply leaves every mask alone.
    lampRen->location->sectors.AddSector(lampRen->renID, &system.sectors[1]);
    Morvek::PendingRelationship record;
    // The names are kept as text, while the predicate and the folder are kept as CRCs. The folder
    // is needed because lamp and second are bare names.
    record.subject = "lamp", record.predicate = NameCrc("is morvek parent of"), record.object = "second";
    record.folder = NameCrc("r/main");
    Morvek::GetPendingRelationships().push_back(record);
    Morvek::ResolvePendingRelationships(false);
    EXPECT_TRUE(lampRen->location->sectors.Contains(&system.sectors[1]));
    // The record is queued again so that the second run has one to resolve whatever the first left
    // in the list. The only difference between the two runs is then the apply argument.
    Morvek::GetPendingRelationships().push_back(record);
    Morvek::ResolvePendingRelationships(true);
    EXPECT_FALSE(lampRen->location->sectors.Contains(&system.sectors[1]));
}

} // namespace
