// World load and unload on a test-written level pack, the level's pack
// list, level transitions and the levels that are no world.
#include "animation/core/ChoreSet.h"
#include "engine/root/AssetHandlers.h"
#include "engine/root/EngineServices.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/root/LevelFlow.h"
#include "engine/root/MorvekEngine.h"
#include "engine/root/tests/EngineTestSupport.h"
#include "animation/core/AnimationDefCallbacks.h"
#include "animation/core/BlockEvent.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/ChoreSetGroupParser.h"
#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "tests/support/AnimWriter.h"
#include "tests/support/GtoWriter.h"
#include "tests/support/ChoreSetWriter.h"
#include "engine/world/EdlRegistry.h"

#include "JovTech/Core/LibJOV/JOVMultiproc.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"
#include "engine/world/EdlRegistry.h"
#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/Tonvel/TonvelBankManager.h"
#include "JovTech/System/Tonvel/TonvelCueManager.h"
#include "JovTech/System/Tonvel/TonvelSignalSource.h"
#include "JovTech/System/Tonvel/TonvelSoundBuffer.h"
#include "fx/effects/EffectSystems.h"
#include "JovTech/System/UI/KivraManager.h"
#include "JovTech/System/UI/RegionManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/RewardManager.h"
#include "game/locomotion/NavManager.h"
#include "JovTech/System/UI/tests/UITestSupport.h"
#include "ui_runtime/kernel/Kernel.h"
#include "game/player/PlayerManager.h"
#include "game/components/SpawnerManager.h"
#include "input/MorvekInput.h"
#include "fx/effects/VfxManager.h"
#include "game/ai/AIManager.h"
#include "game/locomotion/MoveSetManager.h"
#include "physics/CommandQueue.h"
#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "simulation/destruction/DMMManager.h"
#include "JovTech/System/Tonvel/CueHookManager.h"
#include "JovTech/System/Tonvel/TonvelCue.h"
#include "JovTech/System/Tonvel/TonvelMixer.h"
#include "game/components/AudioManager.h"
#include "engine/root/WorldUpdate.h"
#include "platform/win32/ShellSupport.h"
#include "game/schemas/CampaignSchema.h"
#include "game/components/CampaignState.h"
#include "engine/entity/LightManager.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenFind.h"
#include "engine/base/LevelName.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"

#include "engine/root/AudioStartup.h"
#include "tests/support/AudioWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using Log = std::vector<std::string>;
// Shared, ordered log of everything the recorders below were asked to do. A test compares the
// whole vector with an expected Log, so a missing, extra or swapped step fails it. SetUp empties
// it. A test that loads a world before watching the unload has to empty it again in between.
Log gSteps;

// A deferred command that records its step when it runs.
struct StepCommand : Morvek::QueuedCommand {
    // The name goes to the base class and is also kept as a bare pointer, not copied, so the
    // string must outlive the queued command. A string literal does.
    explicit StepCommand(const char* step) : QueuedCommand(0, 0, 0.0f, 0, step), step(step) {}
    void Execute() override { gSteps.emplace_back(step); }
    const char* step;
};

// Derives from a real manager so that it can be installed in that manager's global pointer. The
// override does not call the base, so the manager's own post-load work is left out and only the
// name is logged. Base needs a default constructor and a virtual InitPostWorldLoad.
template <class Base>
struct PostLoadRecorder : Base {
    explicit PostLoadRecorder(const char* name) : name(name) {}
    void InitPostWorldLoad() override { gSteps.emplace_back(name); }
    const char* name;
};

// The visual-script system's post-load step and its one step after it.
struct VisualScriptRecorder : Morvek::McGuffinSystem {
    void PostLoadWorld() override { gSteps.emplace_back("McGuffin"); }
    // The step after the load must pass exactly zero time. Any other dt logs "McGuffinStep?",
    // which matches no expected list, so a wrong dt shows up as a wrong step name.
    void Update(float dt) override { gSteps.emplace_back(dt == 0.0f ? "McGuffinStep" : "McGuffinStep?"); }
};

// Records the game state at the game's load hooks.
class StateHooks : public EngineTest::RecordingHooks {
public:
    // The comma operator runs both halves in order: the state is taken first, then the call is
    // recorded. Because the override replaces the recording done by the base class, it must call
    // Record itself or hooks.Count("PreLoadWorld") would stay at zero.
    void PreLoadWorld() override { states.push_back(gEngineGameState), Record("PreLoadWorld"); }
    void PostLoadWorld() override { states.push_back(gEngineGameState), Record("PostLoadWorld"); }
    // One entry for each load hook call, so a single successful load adds two. It is not cleared
    // between loads, but gtest makes a new fixture, and with it a new vector, for each test.
    std::vector<int> states;
};

// The engine code under test finds its collaborators through globals, so this fixture puts them
// into a known state before each test and clears them afterwards. Tests mostly install managers
// that are their own local objects, while the engine comes from the heap through MakeEngine.
// TearDown treats the two differently for that reason.
class LevelFlowTest : public CatalogTest {
protected:
    // The level lists and the current level name are process-wide. Without clearing them a test
    // could start with the level and packs of the one before, and LoadLevel for the same name
    // would then count as a reload instead of a first load.
    void SetUp() override
    {
        CatalogTest::SetUp();
        MorvekResetEngineTime();
        gEngineGameState = Morvek::kGameStateStart;
        Morvek::gpGameHooks = &hooks;
        EngineTest::RegisterEngineAssetTypes();
        MorvekClearLevelLists();
        MorvekSetCurrentLevelName("");
        gSteps.clear();
    }
    // Only the engine is deleted, because MakeEngine allocated it. The manager pointers are just
    // set to null: they point at locals of the test body, which have been destroyed by now, so
    // deleting them would destroy them twice. A test that installs a manager not listed here must
    // clear that pointer itself.
    void TearDown() override
    {
        MorvekReleaseWorldDefinition();
        delete gpMorvekEngine;
        gpMorvekEngine = nullptr;
        Morvek::gpRegionManager = nullptr;
        Morvek::gpNavManager = nullptr;
        Morvek::gpPlayerManager = nullptr;
        Morvek::gpKivraManager = nullptr;
        Morvek::gpRewardManager = nullptr;
        MorvekClearLevelLists();
        MorvekSetCurrentLevelName("");
        Morvek::ResetSectors();  // the sectors a test's world populated
        CatalogTest::TearDown();
        // Cleared after the base class has finished, so hooks called during its tear-down still
        // reach the recorder. It must be cleared before the fixture dies, since the pointer refers
        // to the member hooks.
        Morvek::gpGameHooks = nullptr;
        MorvekResetEngineTime();
    }
    // Builds the smallest catalog a world load can work with: a global pack "gp" and a level pack
    // "room" whose only asset is an empty world definition. The world's path repeats the level
    // name as folder and file, Plenk/Levels/room/room.world.xml, so a test adding another level
    // has to follow the same pattern.
    void StartCatalogWithRoom()
    {
        WritePack("gp", {Asset("Shared/Scripts/init.lua", ASSET_TYPE_SCRIPT, "")});
        WritePack("room", {Asset("Plenk/Levels/room/room.world.xml", ASSET_TYPE_WORLD, "<World/>")});
        AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
        MorvekInstallAssetHandlers();
    }
    // Sets the global as well as returning the engine, because the load code reads gpMorvekEngine.
    // Audio is off by default, and a test about sound sets noAudio back to false before it loads.
    // Call it once per test: TearDown deletes only the engine the global points at.
    MorvekEngine* MakeEngine()
    {
        gpMorvekEngine = new MorvekEngine;
        gpMorvekEngine->noAudio = true;
        return gpMorvekEngine;
    }
    // The demo's data tree with its catalog, an engine and the managers a
    // world population draws on; CloseDemo lets the managers go.
    MorvekEngine* OpenDemo()
    {
        // The catalog's file names below are relative, so the working directory has to be the
        // demo's data tree before Init runs.
        std::filesystem::current_path(QO_DEMO_DIR);
        AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
        MorvekInstallAssetHandlers();
        MorvekEngine* engine = MakeEngine();
        // The entity table comes first here and goes last in CloseDemo, so it is there for as long
        // as the location, volume and light managers are.
        Morvek::RenInitTable(false);
        Morvek::gpLocationManager = new Morvek::LocationManager;
        Morvek::gpVolumeManager = new Morvek::VolumeManager;
        Morvek::gpLightManager = new Morvek::LightManager;
        Morvek::gpMorvekGfx = new Morvek::MorvekGfx;
        return engine;
    }
    // Takes things down in the reverse of OpenDemo's order, starting with the renderer, which
    // OpenDemo does not make but the demo tests create themselves. Deleting a null pointer does
    // nothing, so a test without a renderer can call this too. Each global is set to null after
    // its delete so that later code cannot reach a dead object.
    static void CloseDemo()
    {
        delete Morvek::gpMorvekRenderer;
        Morvek::gpMorvekRenderer = nullptr;
        delete Morvek::gpMorvekGfx;
        Morvek::gpMorvekGfx = nullptr;
        delete Morvek::gpLightManager;
        Morvek::gpLightManager = nullptr;
        delete Morvek::gpVolumeManager;
        Morvek::gpVolumeManager = nullptr;
        delete Morvek::gpLocationManager;
        Morvek::gpLocationManager = nullptr;
        Morvek::RenDisposeTable();
    }
    StateHooks hooks;
};

TEST_F(LevelFlowTest, APackListIsReadPlainOrInvertedAndDefaultsToTheLevel)
{
    std::vector<std::string> packs;
    // No list file exists yet, so the answer falls back to the level's own name as the only pack.
    MorvekReadLevelPackList("room", &packs);
    EXPECT_EQ(packs, (Log{"room"}));

    // Mixes the line ends a list may have: CR LF, a single LF, a blank line and a closing CR
    // without LF. Three names must come out, with no empty entry for the blank line and no CR left
    // on a name.
    WriteFile("LevelPacks/ComboPacks/PacksThatLevelsUse/room.csv", "room\r\ncostume_a\n\nshared\r");
    // The same vector is passed in again while it still holds "room" from the call before. The
    // expected list has that name once, so the reader replaces the contents and does not append to
    // them.
    MorvekReadLevelPackList("room", &packs);
    EXPECT_EQ(packs, (Log{"room", "costume_a", "shared"}));

    std::string inverted = "hall\ncostume_b\n";
    // Flips every bit of every byte. For example 'h' is 0x68 and becomes 0x97. The cast to
    // unsigned char keeps a negative char from being sign-extended before the inversion.
    for (char& c : inverted)
        c = char(~static_cast<unsigned char>(c));
    // ASCII text never has the top bit set and its inversion has it in every byte. This makes sure
    // the file really is in the inverted form, since a plain file would pass the check below
    // without testing anything.
    ASSERT_TRUE(static_cast<unsigned char>(inverted[0]) & 0x80);
    WriteFile("LevelPacks/ComboPacks/PacksThatLevelsUse/hall.csv", inverted);
    MorvekReadLevelPackList("hall", &packs);
    EXPECT_EQ(packs, (Log{"hall", "costume_b"}));
}

TEST_F(LevelFlowTest, AnEmptyWorldLoadsFromItsPackAndRunsThePostLoadStepsInOrder)
{
    // The catalog and its handlers must be up before the load, which opens the level's pack by
    // name and reads the world definition out of it.
    StartCatalogWithRoom();
    MakeEngine();
    PostLoadRecorder<Morvek::RegionManager> region("Region");
    PostLoadRecorder<Morvek::NavManager> nav("Nav");
    PostLoadRecorder<Morvek::PlayerManager> player("Player");
    PostLoadRecorder<Morvek::KivraManager> ui("UI");
    PostLoadRecorder<Morvek::RewardManager> reward("Reward");
    VisualScriptRecorder scripts;
    // The globals are filled in another order than the one the log is expected to have, so the
    // result shows the order the load itself follows and not the order of installation.
    Morvek::gpMcGuffinSystem = &scripts;
    Morvek::gpRewardManager = &reward;
    Morvek::gpKivraManager = &ui;
    Morvek::gpPlayerManager = &player;
    Morvek::gpNavManager = &nav;
    Morvek::gpRegionManager = &region;

    ASSERT_TRUE(MorvekLoadWorld("room", false));
    // Both hooks still see the loading state. The switch to the world state, checked on the next
    // line, therefore comes after PostLoadWorld has returned, and game code in that hook must not
    // expect to be in the world state yet.
    EXPECT_EQ(hooks.states, (std::vector<int>{Morvek::kGameStateLoading, Morvek::kGameStateLoading}));
    EXPECT_EQ(gEngineGameState, Morvek::kGameStateWorld);
    // TearDown does not clear this pointer, and scripts is a local that dies with the test body,
    // so it has to be cleared here.
    Morvek::gpMcGuffinSystem = nullptr;
    EXPECT_EQ(gSteps, (Log{"Region", "Nav", "McGuffin", "McGuffinStep", "Player", "UI", "Reward"}));
    EXPECT_EQ(gpMorvekEngine->loadCountdown, 2);
    EXPECT_FALSE(gpMorvekEngine->loading);
    EXPECT_STREQ(MorvekGetCurrentLevelName(), "room");
    EXPECT_TRUE(AssetCatalog::LevelPack(AssetCatalog::State())->IsOpen());
    // Unlike move sets, which a load reads and lets go again, the world definition keeps its data
    // after the load. MorvekUnloadWorld or MorvekReleaseWorldDefinition lets it go later.
    const AssetCatalogItem* world = AssetCatalog::FindItem(NameCrc("Plenk/Levels/room/room.world.xml"), ASSET_TYPE_WORLD);
    ASSERT_NE(world, nullptr);
    EXPECT_NE(world->mData, nullptr);
}

// The world's replacement list renames the cached copy of every asset it
// lists: the load cooks the level index's changed models for this machine,
// the listed one under its "rep" name, the other under its own.
TEST_F(LevelFlowTest, AWorldLoadCooksTheAssetsItsReplacementListNamesUnderTheirReplacedNames)
{
    WritePack("gp", {Asset("Shared/Scripts/init.lua", ASSET_TYPE_SCRIPT, "")});
    WritePack("room", {Asset("Plenk/Levels/room/room.world.xml", ASSET_TYPE_WORLD, "<World/>"),
                       Asset("Shared/Models/rock.gto", ASSET_TYPE_GTO_MODEL, "packed rock"),
                       Asset("Shared/Models/grass.gto", ASSET_TYPE_GTO_MODEL, "packed grass")});
    // Writes a loose, gzipped version of each model next to the packed one. The texts differ,
    // "loose rock" against "packed rock", so the bytes in the cache tell which of the two was
    // cooked.
    for (const char* name : {"rock", "grass"}) {
        const std::string text = std::string("loose ") + name;
        const std::vector<uint8_t> packed = GtoWrite::Gzip(std::vector<uint8_t>(text.begin(), text.end()));
        WriteFile(std::string("Shared/Models/") + name + ".gto", std::string(packed.begin(), packed.end()));
    }
    // The blanks around both names and the comma are there on purpose. FindReplacement below is
    // asked with the bare path and must return the bare replacement, so the reader has to trim the
    // fields.
    WriteFile("Plenk/Levels/room/room.world.replacements.csv", " Shared/Models/rock.gto , Shared/Models/moss.gto \n");
    std::string index;
    // Both models get an index line, but only rock is in the replacement list. Grass is the
    // control that shows an unlisted asset keeps its own name. The path's CRC is written in
    // hexadecimal, while the type after it is decimal.
    for (const char* path : {"Shared/Models/rock.gto", "Shared/Models/grass.gto"}) {
        char line[256];
        std::snprintf(line, sizeof line, " asset:, 1 , 0.5 , 2.0 , %x , %d , %d , %s , x , y \n", NameCrc(path),
                      static_cast<int>(ASSET_TYPE_GTO_MODEL), 1, path);
        index += line;
    }
    WriteFile("LevelPacks/LevelIndex_room.csv", index);
    AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
    MorvekInstallAssetHandlers();
    MakeEngine();

    ASSERT_TRUE(MorvekLoadWorld("room", false));
    const char* replacement = nullptr;
    ASSERT_TRUE(AssetCatalog::FindReplacement("Shared/Models/rock.gto", &replacement));
    EXPECT_STREQ(replacement, "Shared/Models/moss.gto");
    // The replacement changes how the cached copy is named but not what it is named after. The
    // file for rock starts with "rockrep.", and "moss" does not appear in the expected name. The
    // expected bytes are the plain text, so the cooked copy is no longer gzipped.
    const struct {
        const char* path;
        const char* cacheName;  // how the cached copy's name starts
        const char* bytes;
    } rows[] = {
        {"Shared/Models/rock.gto", "rockrep.", "loose rock"},
        {"Shared/Models/grass.gto", "grass.", "loose grass"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        char name[64];
        char folder[16];
        AssetCatalog::CacheFileName(row.path, 1, name, sizeof name);
        // The folder is the CRC of the original path, written as eight hexadecimal digits with
        // leading zeros. It is the same whether the asset has a replacement or not.
        std::snprintf(folder, sizeof folder, "%08x", NameCrc(row.path));
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test. The rest of the name is left open and shown when the test fails.
        EXPECT_EQ(std::string(name).rfind(row.cacheName, 0), 0u) << name;
        std::ifstream in(std::string("CRCFile/") + folder + "/" + name, std::ios::binary);
        ASSERT_TRUE(in) << folder << "/" << name;
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), row.bytes);
    }
}

// The game manager's post-load step lets the game's component class
// preload the status bars' and target brackets' textures, and only those.
TEST_F(LevelFlowTest, AWorldLoadPreloadsTheTexturesTheGamesComponentsDrawOverEnemies)
{
    const char* preloaded[] = {"statusbar_overlay", "statusbar_upper_green", "statusbar_lower_blue",
                               "statusbar_lower_grey", "VFX_Misc_TargetingSmoke_02", "VFX_Misc_TargetingSmoke_Back"};
    // other.dds is a texture in the same pack that the components do not ask for. It is the
    // control: without it a load that simply read every texture would pass as well.
    std::vector<LevelPackAsset> assets = {Asset("Plenk/Levels/room/room.world.xml", ASSET_TYPE_WORLD, "<World/>"),
                                          Asset("Shared/Textures/other.dds", ASSET_TYPE_TEXTURE, "other")};
    // Each texture's content is its own short name, which lets the check at the end see that every
    // item received its own bytes and not those of a neighbour.
    for (const char* name : preloaded)
        assets.push_back(Asset(std::string("Shared/Textures/") + name + ".dds", ASSET_TYPE_TEXTURE, name));
    WritePack("gp", {Asset("Shared/Scripts/init.lua", ASSET_TYPE_SCRIPT, "")});
    WritePack("room", assets);
    AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
    MorvekInstallAssetHandlers();
    // Must come after MorvekInstallAssetHandlers so that these two callbacks take the place of the
    // texture handlers installed there.
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::Texture, RawLoad);  // no device: the bytes stand for the texture
    AssetCatalog::SetUnloadCallback(AssetCallbackSlot::Texture, RawUnload);
    // Installing the game's component class changes process-wide hooks and the component factory.
    // Both are saved here and put back below, so tests that run later are not affected.
    const Morvek::GameCompHooks hooksBefore = Morvek::GetGameCompHooks();
    const Morvek::GameCompFactory factoryBefore = Morvek::GetGameCompFactory();
    Morvek::InstallGameQuorvaneComp();
    Morvek::gpGameManager = new Morvek::GameManager;
    MakeEngine();

    // The result is kept in a variable instead of being asserted at once. A failing ASSERT returns
    // from the test body, and the game manager, the factory and the hooks would then stay in place
    // for the following tests.
    const bool loaded = MorvekLoadWorld("room", false);
    delete Morvek::gpGameManager;
    Morvek::gpGameManager = nullptr;
    Morvek::SetGameCompFactory(factoryBefore, Morvek::kGameCompSlotSize);
    Morvek::GetGameCompHooks() = hooksBefore;
    ASSERT_TRUE(loaded);
    for (const char* name : preloaded) {
        const AssetCatalogItem* item =
            AssetCatalog::FindItem(NameCrc((std::string("Shared/Textures/") + name + ".dds").c_str()), ASSET_TYPE_TEXTURE);
        ASSERT_NE(item, nullptr) << name;
        ASSERT_NE(item->mData, nullptr) << name;
        EXPECT_EQ(ItemText(item), name);
    }
    EXPECT_EQ(AssetCatalog::FindItem(NameCrc("Shared/Textures/other.dds"), ASSET_TYPE_TEXTURE)->mData, nullptr);
}

// A world whose definition names a presentation loads it while it
// populates, from the level's pack in the compressed form the asset export
// writes; the unload releases it. Three rounds leave no presentation behind.
TEST_F(LevelFlowTest, AWorldNamingAPresentationLoadsItAndItsUnloadReleasesIt)
{
    // The output buffer is sized for the worst case, and the compressor reports the bytes it
    // really used in length. Only that many go into the pack, because the rest of the buffer is
    // unused padding and not part of the presentation.
    const std::vector<uint8_t> plain = BgfWrite::Write(UITest::TestPresentation(1));
    std::vector<uint8_t> packed(Morvek::CompressedPresentationBound(plain.size()));
    uint32_t length = 0;
    ASSERT_TRUE(Morvek::KivraManager::CompressPresentation(plain.data(), packed.data(), uint32_t(plain.size()),
                                                           uint32_t(packed.size()), &length));
    WritePack("gp", {Asset("Shared/Scripts/init.lua", ASSET_TYPE_SCRIPT, "")});
    WritePack("room", {Asset("Plenk/Levels/room/room.world.xml", ASSET_TYPE_WORLD,
                             "<World><mKivraUIFileName>Plenk/Assets/Kivra/Export/hud</mKivraUIFileName></World>"),
                       Asset("Plenk/Assets/Kivra/Export/hud.xni", ASSET_TYPE_KIVRASCENE,
                             std::string(packed.begin(), packed.begin() + length))});
    AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
    MorvekInstallAssetHandlers();
    MakeEngine();
    Morvek::KivraManager ui;
    Morvek::gpKivraManager = &ui;
    // A single round would not show a presentation that survives its unload. With three, a
    // leftover would make the kernel's count 2 instead of 1 in the second round, or leave it above
    // 0 after an unload.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(MorvekLoadWorld("room", false));
        EXPECT_STREQ(ui.GetPresentationPath(), "Plenk/Assets/Kivra/Export/hud");
        ASSERT_NE(ui.GetCurrentSlot().presentation, nullptr);
        EXPECT_NE(ui.GetRootElement(), nullptr);
        EXPECT_EQ(ui.GetKernel()->GetPresentationCount(), 1u);
        // The load leaves the last part of the work pending. FinishLoad is called by hand because
        // no frame runs in this test, and the contract element is looked up only after it.
        EXPECT_TRUE(ui.IsWarmUpPending());
        ui.FinishLoad();   // the first frame after the load
        EXPECT_NE(ui.FindUIContractElement(), nullptr);
        MorvekUnloadWorld(false);
        EXPECT_EQ(ui.GetCurrentSlot().presentation, nullptr);
        // The manager holds two slots. Both must be empty, or a presentation could stay alive in
        // the one that is not shown.
        EXPECT_EQ(ui.GetStandbySlot().presentation, nullptr);
        EXPECT_EQ(ui.GetKernel()->GetPresentationCount(), 0u);
    }
    Morvek::gpKivraManager = nullptr;
}

// No engine is made here, so this load runs with gpMorvekEngine null. Only the navigation manager
// is installed, and the log holds just its step: the post-load steps pass over managers that are
// not there.
TEST_F(LevelFlowTest, AnEmptyLevelNameStillRunsThePostLoadStepsAndEntersTheWorldState)
{
    StartCatalogWithRoom();
    PostLoadRecorder<Morvek::NavManager> nav("Nav");
    Morvek::gpNavManager = &nav;
    EXPECT_TRUE(MorvekLoadWorld("", false));
    EXPECT_EQ(gSteps, (Log{"Nav"}));
    EXPECT_EQ(gEngineGameState, Morvek::kGameStateWorld);
}

TEST_F(LevelFlowTest, ALevelWithoutAPackFailsWithoutEnteringTheWorldState)
{
    StartCatalogWithRoom();
    // The failed load returns false and leaves the game in the loading state. It neither goes back
    // to the start state nor on to the world, so a caller has to act on the return value.
    EXPECT_FALSE(MorvekLoadWorld("nosuchlevel", false));
    EXPECT_EQ(gEngineGameState, Morvek::kGameStateLoading);
}

TEST_F(LevelFlowTest, LoadingTheSameLevelAgainReloadsItAndKeepsItsPacks)
{
    StartCatalogWithRoom();
    MorvekEngine* engine = MakeEngine();
    ASSERT_TRUE(MorvekLoadWorld("room", false));
    const AssetPackDescriptor* level = AssetCatalog::LevelPack(AssetCatalog::State());
    // Remembers the address of the pack's open file object. Comparing it after the reload tells a
    // pack that stayed open from one that was closed and opened again, which IsOpen alone cannot
    // do.
    const auto* fileBefore = level->file.get();

    // Asking for the level that is already loaded, without the full flag, gives transition kind 0,
    // a reload. LoadLevel only records the request, and the work happens in
    // MorvekLevelTransitionStep, which returns true when it has carried it out and sets the kind
    // back to -1.
    engine->LoadLevel("room", 0, false);
    EXPECT_EQ(engine->transitionKind, 0);
    // Forgets the hook calls of the first load, so the counts below belong to this transition
    // alone: one unload, one load and one call after the transition.
    hooks.calls.clear();
    EXPECT_TRUE(MorvekLevelTransitionStep(engine));
    EXPECT_EQ(engine->transitionKind, -1);
    EXPECT_EQ(hooks.Count("PreUnloadWorld"), 1u);
    EXPECT_EQ(hooks.Count("PreLoadWorld"), 1u);
    EXPECT_EQ(hooks.Count("PostLevelTransition"), 1u);
    EXPECT_TRUE(level->IsOpen());
    EXPECT_EQ(level->file.get(), fileBefore);  // the pack stayed open
    EXPECT_EQ(gEngineGameState, Morvek::kGameStateWorld);

    engine->LoadLevel("room", 0, true);  // a full load is no reload
    EXPECT_EQ(engine->transitionKind, 1);
    EXPECT_TRUE(MorvekLevelTransitionStep(engine));
}

// The audio system loads the shared banks, the extra ones and the level's
// pack list with the world; a reload keeps them, a full unload drops them.
TEST_F(LevelFlowTest, AWorldLoadsItsAudioBanksAndAFullUnloadDropsThem)
{
    StartCatalogWithRoom();
    MorvekEngine* engine = MakeEngine();
    // MakeEngine turned audio off. It has to be on before the load, and the audio library has to
    // be started before the load asks for banks.
    engine->noAudio = false;
    ASSERT_TRUE(Morvek::StartAudioLibrary("", "en", 0, true) == 0);
    WriteFile("LevelPacks/ComboPacks/PacksThatLevelsUse/room.csv", "room\ncostume_a\n");
    // "voices" is registered as a pack with audio, but no bank file is written for it below. It
    // shows that a missing bank does not make the load fail.
    MorvekRegisterExtraPack("voices", true);
    // Every name but "voices" has a bank pair ("gp" an English and a
    // language-neutral one); a name without one loads nothing.
    const AudioWrite::BankPair pair = AudioWrite::WriteBankPair({AudioWrite::PcmSample("hum", 1, 8000, 8, std::string(80, 'x'))});
    // The same small bank pair is written under all four stems. Its content does not matter here,
    // as the checks only look at which names were loaded and in what order.
    for (const char* stem : {"gp.re.en", "gp.re.nv", "room.re.nv", "costume_a.re.nv"})
        ASSERT_TRUE(AudioWrite::WriteBankFiles("LevelPacks", stem, pair));

    ASSERT_TRUE(MorvekLoadWorld("room", false));
    const std::vector<std::string> banks = {"gp.re.en", "gp.re.nv", "room.re.nv", "costume_a.re.nv"};
    // The two lists differ on purpose. The first names the bank files really open, so "gp" counts
    // twice and "voices" is absent. The second names the packs asked for, so "gp" counts once and
    // "voices" is in it.
    EXPECT_EQ(Morvek::TonvelLoadedBanks(), banks);
    EXPECT_EQ(MorvekLoadedAudioBanks(), (std::vector<std::string>{"gp", "voices", "room", "costume_a"}));

    engine->LoadLevel("room", 0, false);  // a reload keeps them
    EXPECT_TRUE(MorvekLevelTransitionStep(engine));
    EXPECT_EQ(Morvek::TonvelLoadedBanks(), banks);

    // The argument says whether this is a reload. With false both lists are emptied, while the
    // reload above left the same banks in the same order.
    MorvekUnloadWorld(false);
    EXPECT_TRUE(Morvek::TonvelLoadedBanks().empty());
    EXPECT_TRUE(MorvekLoadedAudioBanks().empty());
    // An empty level name loads no banks at all, not even the shared "gp" ones, although their
    // files are still on disk.
    ASSERT_TRUE(MorvekLoadWorld("", false));  // no level, no banks
    EXPECT_TRUE(Morvek::TonvelLoadedBanks().empty());
    Morvek::TonvelShutdown();
}

// Every world load opens the effects manager's load window.
TEST_F(LevelFlowTest, AWorldLoadOpensTheEffectsLoadWindow)
{
    StartCatalogWithRoom();
    MakeEngine();
    // Destroying all effects closes the window, which each round confirms before it loads. The
    // second round shows that the window opens again and is not a one-time step. These loads pass
    // the reload flag, so a reload opens it as well.
    for (int round = 0; round < 2; ++round) {
        GetVisualEffectMgr()->DestroyAllEffects();
        ASSERT_EQ(Morvek::fx::Manager::LoadWindow(), 0);
        ASSERT_TRUE(MorvekLoadWorld("room", true));
        EXPECT_EQ(Morvek::fx::Manager::LoadWindow(), 1) << "round " << round;
    }
}

// Holds each prepared effect's name with the load window's value at that moment. The list is a
// static inside a function so that the callback can reach it without capturing anything. It keeps
// its entries between calls, so the test clears it before use.
std::vector<std::pair<std::string, int>>& EffectPreparations()
{
    static std::vector<std::pair<std::string, int>> seen;
    return seen;
}

// A world load reads the master pool file, then the level's, then opens the
// load window; the unload leaves no effect behind.
TEST_F(LevelFlowTest, AWorldLoadReadsTheMasterThenTheLevelPoolFileBeforeReadyingTheEffects)
{
    WritePack("gp", {Asset("Shared/Scripts/init.lua", ASSET_TYPE_SCRIPT, "")});
    // The master file includes "shared" on its first line and names master_glow on the second. The
    // include is followed where it stands, so shared_dust is prepared before master_glow, and the
    // level's room_torch comes last. The lines also show the accepted forms: count first, name
    // first, and a name with no count.
    WritePack("room", {Asset("Plenk/Levels/room/room.world.xml", ASSET_TYPE_WORLD, "<World/>"),
                       Asset("master.vfxpools", ASSET_TYPE_VISUALFX_POOL, "include shared\nmaster_glow\n"),
                       Asset("shared.vfxpools", ASSET_TYPE_VISUALFX_POOL, "1 shared_dust\n"),
                       Asset("room.vfxpools", ASSET_TYPE_VISUALFX_POOL, "room_torch 2\n")});
    AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
    MorvekInstallAssetHandlers();
    MakeEngine();
    Morvek::fx::Manager* effects = GetVisualEffectMgr();
    effects->DestroyAllEffects();
    EffectPreparations().clear();
    effects->preparedByName = [](const char* name) {
        EffectPreparations().emplace_back(name, Morvek::fx::Manager::LoadWindow());
    };
    ASSERT_TRUE(MorvekLoadWorld("room", false));
    // The effects manager is shared by the whole process, so the callback is taken off again as
    // soon as the load is over.
    effects->preparedByName = nullptr;
    // Every preparation came while the window was still closed: before Init.
    EXPECT_EQ(EffectPreparations(),
              (std::vector<std::pair<std::string, int>>{{"shared_dust", 0}, {"master_glow", 0}, {"room_torch", 0}}));
    EXPECT_EQ(Morvek::fx::Manager::LoadWindow(), 1);
    EXPECT_EQ(effects->pooledEffects.count(Morvek::fx::StringToVfxName("room_torch")), 1u);

    // Sets up one effect of each kind for the unload to clear. The first Trigger's effect has
    // nothing to show, so the update retires it. The second is triggered after that update and is
    // still running. The pooled entry comes from the load.
    effects->effectFactory = [](uint32_t) { return new Morvek::fx::Effect; };
    ASSERT_NE(effects->Trigger("room_torch", VintraMath::Mat44::Identity()), nullptr);
    effects->Update(0.1f);   // an effect with nothing to show finishes and is retired
    EXPECT_EQ(effects->retired.size(), 1u);
    ASSERT_NE(effects->Trigger("room_torch", VintraMath::Mat44::Identity()), nullptr);
    effects->effectFactory = nullptr;
    MorvekUnloadWorld(false);
    EXPECT_TRUE(effects->running.empty());
    EXPECT_TRUE(effects->retired.empty());
    EXPECT_TRUE(effects->pooledEffects.empty());
}

TEST_F(LevelFlowTest, AWorldLoadTellsTheCatalogThePlayerStartsInSectorZeroWithoutACheckpoint)
{
    StartCatalogWithRoom();
    MakeEngine();
    // Puts in values a load would not produce, so the check cannot pass on a hint that was simply
    // left alone.
    AssetCatalog::SetSectorHint(0x30, 0x40);   // what an earlier world left
    ASSERT_TRUE(MorvekLoadWorld("room", false));
    // The hint is a bit mask: sector zero is bit 0, so the mask is 1 << 0 = 1. A sector number
    // would have read 0 here.
    EXPECT_EQ(AssetCatalog::SectorHint(false), 1u);
    EXPECT_EQ(AssetCatalog::SectorHint(true), 1u);
}

TEST_F(LevelFlowTest, UnloadingTheWorldReleasesEveryHeldPadButton)
{
    StartCatalogWithRoom();
    MorvekEngine* engine = MakeEngine();
    MorvekInput input;
    ASSERT_EQ(input.Initialize(true, false, true, true, true, nullptr), kInputOk);
    // The engine only borrows this local object. The pointer is cleared again at the end, because
    // TearDown deletes the engine after the test body's locals are gone.
    engine->input = &input;
    ASSERT_TRUE(MorvekLoadWorld("room", false));
    const uint8_t held[1] = {255};
    input.SetControllerState(1, 0.9f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, held, 1);
    // Proves that the button counts as pressed before the unload. Otherwise the check afterwards
    // would also pass if the input had never arrived.
    ASSERT_NE(input.GetPadButtonState(1, 0), kInputUp);

    MorvekUnloadWorld(false);
    EXPECT_EQ(input.GetPadButtonState(1, 0), kInputUp);
    engine->input = nullptr;
    input.Shutdown();
}

// Managers that note the world-unload steps they are asked for.
struct UnloadAI : Morvek::AIManager {
    // The reason is part of the logged text, so the expected list also fixes who asked for the
    // brains to be turned off.
    void DisableAllBrains(const char* reason) override { gSteps.push_back(std::string("brains off: ") + reason); }
};
struct UnloadNav : Morvek::NavManager {
    void Unload() override { gSteps.emplace_back("navigation"); }
};
struct UnloadVfx : Morvek::VfxManager {
    void WorldUnLoad() override { gSteps.emplace_back("vfx"); }
};
struct UnloadMoveSets : Morvek::MoveSetManager {
    void ClearMoveSets() override { gSteps.emplace_back("move sets"); }
};
struct UnloadCueHooks : Morvek::CueHookManager {
    void WorldUnLoad() override { gSteps.emplace_back("cue hooks unload"); }
    void PostWorldUnLoad() override { gSteps.emplace_back("cue hooks after"); }
    void DestroyCueHooks() override { gSteps.emplace_back("cue hooks destroyed"); }
};
struct UnloadPhysicsWorld : MorvekPhysicsWorld_Havok {
    void Step(float dt, bool firstSubStep) override
    {
        // std::to_string prints a float with six decimals, so a step of 0.01 reads "0.010000". The
        // suffix appears only when the first-sub-step flag is set, which gives "physics 0.010000
        // first" in the expected lists.
        gSteps.push_back("physics " + std::to_string(dt) + (firstSubStep ? " first" : ""));
    }
};

struct UnloadPhysicsManager : MorvekPhysicsManager_Havok {
    bool CollectGarbage() override
    {
        gSteps.emplace_back("physics garbage collection");
        return true;
    }
};
struct UnloadDestruction : Morvek::DMMManager {
    // Logs the step and then calls the real method, unlike the other recorders here. The test also
    // checks that the proxy count falls to zero, which only the base class brings about.
    void ReleaseTetProxies() override
    {
        gSteps.emplace_back("destruction proxies released");
        DMMManager::ReleaseTetProxies();
    }
};

TEST_F(LevelFlowTest, UnloadingTheWorldTearsDownWhatEachManagerKeptOfIt)
{
    RegisterChoreSetSchema();   // the set the world's entities played
    StartCatalogWithRoom();
    MorvekEngine* engine = MakeEngine();
    UnloadAI ai;
    UnloadNav nav;
    UnloadVfx vfx;
    UnloadMoveSets moveSets;
    UnloadCueHooks cueHooks;
    UnloadPhysicsManager physicsManager;   // outlives the world, which it would otherwise shut down
    UnloadPhysicsWorld physics;
    UnloadDestruction destruction;
    destruction.CreateTetProxies(12);
    Morvek::gpDMMManager = &destruction;
    engine->physicsManager = &physicsManager;
    Morvek::gpAIManager = &ai;
    Morvek::gpNavManager = &nav;
    Morvek::gpVfxManager = &vfx;
    Morvek::gpMoveSetManager = &moveSets;
    Morvek::gpCueHookManager = &cueHooks;
    engine->physicsWorld = &physics;
    // The two lists are equal but for one entry: a reload does not clear the move sets. The other
    // steps run in the same order both times, with the physics step after the destruction proxies
    // are released and the cue hooks last.
    struct Case {
        bool reload;
        Log steps;
    };
    const Case cases[] = {
        {false, {"brains off: MorvekUnloadWorld", "vfx", "navigation", "destruction proxies released", "physics 0.010000 first",
                 "physics garbage collection", "move sets", "cue hooks unload", "cue hooks after", "cue hooks destroyed"}},
        {true, {"brains off: MorvekUnloadWorld", "vfx", "navigation", "destruction proxies released", "physics 0.010000 first",
                "physics garbage collection", "cue hooks unload", "cue hooks after", "cue hooks destroyed"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(MorvekLoadWorld("room", false));
        // None of the expected lists contains this text. The unload must throw the queued command
        // away without running it, because a command of the old world could refer to entities that
        // are gone.
        Morvek::CommandQueue::Get().AddCommand(new StepCommand("a command of the old world"));
        // From here to the paused flag the test leaves a trace of the world in each place the
        // unload has to empty: prepared and placed effects, a tracked camera target, a loaded
        // chore set and the streaming pause. Each one has a check of its own after the unload.
        GetVisualEffectMgr()->prepared.insert(7);
        GetVisualEffectMgr()->placedEffects[7] = 1;
        engine->AddCameraTrackedRen(42);
        auto* sword = new Morvek::Animation::ChoreSet("Sword");
        Morvek::Animation::ChoreSet::GetLoadedChoreSets().push_back(sword);
        ASSERT_NE(sword->Block(), nullptr) << "reload " << c.reload;
        destruction.mStreamingPaused = true;   // a cinematic ran
        // Emptied last, right before the unload, so that nothing from the load or from the
        // previous case ends up in the comparison.
        gSteps.clear();
        MorvekUnloadWorld(c.reload);
        EXPECT_TRUE(Morvek::Animation::ChoreSet::GetLoadedChoreSets().empty()) << "reload " << c.reload;
        EXPECT_EQ(gSteps, c.steps) << "reload " << c.reload;
        EXPECT_EQ(Morvek::CommandQueue::Get().GetCount(), 0u) << "reload " << c.reload;
        EXPECT_TRUE(GetVisualEffectMgr()->prepared.empty()) << "reload " << c.reload;
        EXPECT_TRUE(GetVisualEffectMgr()->placedEffects.empty()) << "reload " << c.reload;
        EXPECT_TRUE(engine->cameras.trackedRens.empty()) << "reload " << c.reload;
        EXPECT_EQ(destruction.mTetProxyCount, 0) << "reload " << c.reload;
        EXPECT_FALSE(destruction.mStreamingPaused) << "reload " << c.reload;
    }
    // The engine lives until TearDown, but the managers are locals of this test. Their pointers
    // are cleared now so that deleting the engine does not reach objects that no longer exist. The
    // navigation pointer is left to TearDown, which clears it.
    engine->physicsWorld = nullptr;
    engine->physicsManager = nullptr;
    Morvek::gpDMMManager = nullptr;
    Morvek::gpAIManager = nullptr;
    Morvek::gpVfxManager = nullptr;
    Morvek::gpMoveSetManager = nullptr;
    Morvek::gpCueHookManager = nullptr;
}

TEST_F(LevelFlowTest, UnloadingTheWorldForgetsItsCinematics)
{
    StartCatalogWithRoom();
    MakeEngine();
    ASSERT_TRUE(MorvekLoadWorld("room", false));
    Morvek::EdlRegistry::Instance().AddEdl(std::make_unique<Morvek::EdlInfo>());
    // Marks the added cinematic as the current one, so the unload has both a list to empty and an
    // index to reset. Afterwards -1 stands for none, because 0 would be the first entry.
    Morvek::EdlRegistry::Instance().currentEdl = 0;
    MorvekUnloadWorld(false);
    EXPECT_EQ(Morvek::EdlRegistry::Instance().GetEdlCount(), 0);
    EXPECT_EQ(Morvek::EdlRegistry::Instance().currentEdl, -1);
}

TEST_F(LevelFlowTest, AChoreSetGroupOfTheLevelPackLoadsThroughItsHandlersAndGoesWithTheWorld)
{
    using namespace Morvek::Animation;
    namespace W = ChoreSetWrite;
    // The schema and the animation callbacks have to be registered before the load and before the
    // set is read, since the parsed definitions are bound through them.
    RegisterChoreSetSchema();
    RegisterAnimationDefCallbacks();
    AnimWrite::Clip clip;
    std::string error;
    ASSERT_TRUE(AnimWrite::ParseDescription("name walk\n"
                                            "track root[0] 0x8311\n"
                                            "times 0 30\n"
                                            "key 0 0 0  0 0 0 1\n"
                                            "key 1 0 0  0 0 0 1\n",
                                            &clip, &error))
        << error;
    const char* clipPath = "Plenk/Anims/walk.anim";
    const char* setPath = "Plenk/Anims/hero.choreset.xml";
    const char* groupPath = "Plenk/Anims/hero.choresetgroup.xml";
    const std::string text = W::Write(W::ChoreSet(
        {W::Chore("Locomotion", {W::Block("walk", {}, {W::AnimData(clipPath),
                                                       W::Event({{"Type", "FadeOut"}, {"Frame", "6"}, {"AnimID", clipPath}})})})}));
    WritePack("gp", {Asset("Shared/Scripts/init.lua", ASSET_TYPE_SCRIPT, "")});
    WritePack("room", {Asset("Plenk/Levels/room/room.world.xml", ASSET_TYPE_WORLD, "<World/>"),
                       LevelPackAsset{clipPath, ASSET_TYPE_ANIMATION,
                                      AnimWrite::WriteContainer(AnimWrite::WriteBlock(clip),
                                                                AnimWrite::Container::PackedPadded, true),
                                      0, 0},
                       Asset(setPath, ASSET_TYPE_CHORE_SET, text),
                       Asset(groupPath, ASSET_TYPE_CHORE_SET_GROUP, W::Write(W::ChoreSetGroup({{{"Path", setPath}}})))});
    AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
    MorvekInstallAssetHandlers();
    MakeEngine();
    ASSERT_TRUE(MorvekLoadWorld("room", false));

    ASSERT_TRUE(LoadChoreSetsByName(groupPath));
    // The loaded set is looked up by the CRC of the group's path, not of the set's own file. A
    // caller that knows only the set's path would not find it this way.
    ChoreSet* hero = ChoreSet::FindLoaded(ChoreSet::GetLoadedChoreSets(), NameCrc(groupPath));
    ASSERT_NE(hero, nullptr);
    Block* walk = hero->FindBlock(NameCrc("Locomotion"), NameCrc("walk"));
    ASSERT_NE(walk, nullptr);
    EXPECT_TRUE(walk->IsBound());
    EXPECT_NE(walk->GetAnimClip(0), nullptr);
    ASSERT_NE(walk->GetFadeOutEvent(), nullptr);
    // The clip's keys stand at 0 and 30, and the fade-out event gives frame 6. The expected
    // position is 1 - 6/30 = 0.8, so the frame is counted back from the end of the clip. Counted
    // from the start it would be 0.2.
    EXPECT_NEAR(walk->GetFadeOutEvent()->Block()->mEventU, 0.8f, 1e-4f);
    AssetCatalogItem* file = AssetCatalog::FindItem(AssetCatalog::AssetNameCrc(setPath, false), ASSET_TYPE_CHORE_SET);
    ASSERT_NE(file, nullptr);
    EXPECT_NE(file->mData, nullptr);
    // The loaded set holds one lock on its file, which keeps the parsed data in memory as long as
    // the set refers to it.
    EXPECT_EQ(file->mLockCount.load(), 1);

    MorvekUnloadWorld(false);
    EXPECT_TRUE(ChoreSet::GetLoadedChoreSets().empty());
    // The item is looked up afresh, because the unload closes the level's pack and the old pointer
    // may no longer be valid. Both outcomes are accepted: the item is gone from the catalog, or it
    // is still listed without data.
    file = AssetCatalog::FindItem(AssetCatalog::AssetNameCrc(setPath, false), ASSET_TYPE_CHORE_SET);
    EXPECT_TRUE(file == nullptr || file->mData == nullptr);
    AssetCatalogItem* group = AssetCatalog::FindItem(AssetCatalog::AssetNameCrc(groupPath, false), ASSET_TYPE_CHORE_SET_GROUP);
    EXPECT_TRUE(group == nullptr || group->mData == nullptr);
}

// Each pack's load ends with the entries it always loads, move sets among
// them, read once and let go with the load's other move sets: the level's,
// the global pack's and an extra pack's opened for this world.
TEST_F(LevelFlowTest, AWorldLoadReadsThePacksMoveSetsAndLetsThemGo)
{
    // Uses the same name for the start state and for the single macro state, so the start state
    // always exists within the move set.
    const auto moveSet = [](const char* start) {
        return std::string("<?xml version=\"1.0\"?>\n<MoveSet><strStartStateName>") + start +
               "</strStartStateName><tMacroStates><E><strStateName>" + start + "</strStateName></E></tMacroStates></MoveSet>\n";
    };
    // One path for each kind of pack: the level's, the global one and the extra one. The order
    // matters because the packs below pick their entry by index.
    const char* const paths[] = {"Plenk/Movesets/room.moveset.xml", "Shared/Movesets/common.moveset.xml",
                                 "Plenk/Movesets/costume.moveset.xml"};
    WritePack("gp", {Asset("Shared/Scripts/init.lua", ASSET_TYPE_SCRIPT, ""), Asset(paths[1], ASSET_TYPE_MOVESET, moveSet("Idle"))});
    WritePack("room", {Asset("Plenk/Levels/room/room.world.xml", ASSET_TYPE_WORLD, "<World/>"),
                       Asset(paths[0], ASSET_TYPE_MOVESET, moveSet("Stand"))});
    WritePack("costume", {Asset(paths[2], ASSET_TYPE_MOVESET, moveSet("Pose"))});
    RegisterSchemaMoveset();
    // Ties the move set asset type to its definition type. The schema has to be registered first
    // so that the type can be found by name.
    SetBuiltinAssetDefinitionType(uint32_t(ASSET_TYPE_MOVESET), Def::DefTypeFromName("DT_MOVE_SET"));
    AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
    MorvekInstallAssetHandlers();
    ASSERT_TRUE(AssetCatalog::OpenGlobalPack(AssetCatalog::State()));
    MakeEngine();
    MorvekRegisterExtraPack("costume", false);
    ASSERT_TRUE(MorvekLoadWorld("room", false));
    for (const char* path : paths) {
        const AssetCatalogItem* item = AssetCatalog::FindItem(AssetCatalog::AssetNameCrc(path, false), ASSET_TYPE_MOVESET);
        ASSERT_NE(item, nullptr) << path;
        // The two checks belong together. The flag says that the item had data at some time, and
        // the null pointer says that the data has been let go. An item that was never read would
        // pass the second check but not this one.
        EXPECT_TRUE(item->HasFlag(kAssetItemHasHadData)) << path;
        EXPECT_EQ(item->mData, nullptr) << path;
    }
    MorvekUnloadWorld(false);
}

TEST_F(LevelFlowTest, StartUpTriesEveryInputMapButDownloadedOnesAndLeavesThemUnloaded)
{
    WritePack("gp", {Asset("Shared/Scripts/init.lua", ASSET_TYPE_SCRIPT, ""),
                     Asset("Shared/Assets/InputMaps/default.inputmap.xml", ASSET_TYPE_INPUTMAP, "<InputMap/>"),
                     Asset("Plenk/runtime/inputMaps/fx.inputmap.xml", ASSET_TYPE_INPUTMAP, "<InputMap/>"),
                     Asset("Plenk/DLCcontent/inputMaps/extra.inputmap.xml", ASSET_TYPE_INPUTMAP, "<InputMap/>")});
    AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
    MorvekInstallAssetHandlers();
    // This test loads no world, so the global pack has to be opened here for the catalog to know
    // the input maps in it.
    AssetCatalog::OpenGlobalPack(AssetCatalog::State());
    // Three maps are in the pack and two are counted: the one under DLCcontent is left out. The
    // loop below confirms which two by their had-data flag.
    EXPECT_EQ(MorvekPreloadInputMaps(), 2);
    const struct {
        const char* path;
        bool loaded;
    } maps[] = {{"Shared/Assets/InputMaps/default.inputmap.xml", true},
                {"Plenk/runtime/inputMaps/fx.inputmap.xml", true},
                {"Plenk/DLCcontent/inputMaps/extra.inputmap.xml", false}};
    for (const auto& map : maps) {
        SCOPED_TRACE(map.path);
        const AssetCatalogItem* item =
            AssetCatalog::FindItem(AssetCatalog::AssetNameCrc(map.path, false), ASSET_TYPE_INPUTMAP);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->HasFlag(kAssetItemHasHadData), map.loaded);
        EXPECT_EQ(item->mData, nullptr);   // unloaded again
    }

    // A map someone already holds stays loaded.
    AssetCatalogItem* held =
        AssetCatalog::FindItem(AssetCatalog::AssetNameCrc("Plenk/runtime/inputMaps/fx.inputmap.xml", false), ASSET_TYPE_INPUTMAP);
    // Loads the map as another user would before the second pass. The pass still counts it, giving
    // 2 again, but it must not take the data away from the one who holds it.
    ASSERT_TRUE(AssetCatalog::LoadAsset(held, 0));
    EXPECT_EQ(MorvekPreloadInputMaps(), 2);
    EXPECT_NE(held->mData, nullptr);
}

TEST_F(LevelFlowTest, EveryTransitionTellsTheWorldTheLevelWasReset)
{
    StartCatalogWithRoom();
    MorvekEngine* engine = MakeEngine();
    Morvek::gpGameMessageMgr = new Morvek::GameMessageMgr;
    // A static can be used in the handler without a capture. It is set to zero in a separate line
    // because its initialiser runs only once, which would spoil the count if the test ran again in
    // the same process.
    static int resets = 0;
    resets = 0;
    Morvek::gpGameMessageMgr->GetOrCreateMessageComp(4)->RegisterHandler(
        Morvek::MsgNotifyLevelResetComplete::Type(), [](const Morvek::GameMessage&, Morvek::RenID, Morvek::RenID) {
            ++resets;
            return true;
        });
    engine->RequestLevelTransition(0, 0);
    EXPECT_TRUE(MorvekLevelTransitionStep(engine));
    EXPECT_EQ(resets, 0);  // delivered with the next frame's messages
    Morvek::gpGameMessageMgr->PumpAllDelayedMessages();
    EXPECT_EQ(resets, 1);
    delete Morvek::gpGameMessageMgr;
    Morvek::gpGameMessageMgr = nullptr;
}

TEST_F(LevelFlowTest, WithoutARequestTheStepDoesNothing)
{
    StartCatalogWithRoom();
    MorvekEngine* engine = MakeEngine();
    // The step can be called every frame: without a pending request it returns false and no unload
    // hook is called.
    EXPECT_FALSE(MorvekLevelTransitionStep(engine));
    EXPECT_EQ(hooks.Count("PreUnloadWorld"), 0u);
}

TEST_F(LevelFlowTest, AForcedTransitionWithWorkersReloadsTwoFramesLater)
{
    StartCatalogWithRoom();
    MorvekEngine* engine = MakeEngine();
    ASSERT_TRUE(MorvekLoadWorld("room", false));
    // The pool makes its worker threads once, and only after the shell has
    // started: a pool made before would run every later job inline.
    QEL::CoreInitialisedForTest core;
    JOVMultiprocInit(nullptr, nullptr);
    // The multiprocessing switch is process-wide. Its state is remembered here and restored at the
    // end, whatever the transition has set it to in between.
    const bool wasEnabled = JOVMultiprocIsEnabled();
    JOVMultiprocSetEnabled(true);
    hooks.calls.clear();

    // Follows the delay call by call. The forced call turns the workers off and sets kind 2, then
    // two further calls return false and leave the world alone. The fourth call does the unload
    // and the load, turns the workers on again and returns true.
    EXPECT_FALSE(MorvekLevelTransitionStep(engine, true));
    EXPECT_FALSE(JOVMultiprocIsEnabled());
    EXPECT_EQ(engine->transitionKind, 2);
    EXPECT_FALSE(MorvekLevelTransitionStep(engine));
    EXPECT_FALSE(MorvekLevelTransitionStep(engine));
    EXPECT_EQ(hooks.Count("PreUnloadWorld"), 0u);
    EXPECT_TRUE(MorvekLevelTransitionStep(engine));
    EXPECT_EQ(hooks.Count("PreUnloadWorld"), 1u);
    EXPECT_EQ(hooks.Count("PreLoadWorld"), 1u);
    EXPECT_TRUE(JOVMultiprocIsEnabled());
    EXPECT_EQ(engine->transitionKind, -1);
    EXPECT_EQ(gEngineGameState, Morvek::kGameStateWorld);
    JOVMultiprocSetEnabled(wasEnabled);
}

TEST_F(LevelFlowTest, AForcedTransitionWithoutWorkersReloadsAtOnce)
{
    StartCatalogWithRoom();
    MorvekEngine* engine = MakeEngine();
    ASSERT_TRUE(MorvekLoadWorld("room", false));
    const bool wasEnabled = JOVMultiprocIsEnabled();
    JOVMultiprocSetEnabled(false);
    hooks.calls.clear();
    // With the workers already off there is nothing to wait for, so the first forced call performs
    // the whole reload and returns true.
    EXPECT_TRUE(MorvekLevelTransitionStep(engine, true));
    EXPECT_EQ(hooks.Count("PreLoadWorld"), 1u);
    JOVMultiprocSetEnabled(wasEnabled);
}

TEST_F(LevelFlowTest, APresentationNameInAnyCaseIsANonWorldLevel)
{
    StartCatalogWithRoom();
    MorvekEngine* engine = MakeEngine();
    // The upper-case extension is recognised like a lower-case one. The request has kind 1, and
    // the step goes to the presentation state without calling the world's load hook. The level
    // name keeps the spelling it was given.
    engine->LoadLevel("FOO.XNI", 0, false);
    EXPECT_EQ(engine->transitionKind, 1);
    EXPECT_TRUE(MorvekLevelTransitionStep(engine));
    EXPECT_EQ(gEngineGameState, Morvek::kGameStatePresentation);
    EXPECT_EQ(hooks.Count("PreLoadWorld"), 0u);
    EXPECT_STREQ(MorvekGetCurrentLevelName(), "FOO.XNI");
}

struct PresentationRecorder : Morvek::KivraManager {
    // The comma expression stores the path and then returns true, so the caller believes the
    // presentation was loaded although nothing was read.
    bool LoadPresentation(const char* path) override { return paths.emplace_back(path), true; }
    std::vector<std::string> paths;
};

TEST_F(LevelFlowTest, APresentationLoadsFromTheUIExportFolderAndATooLongNameIsRefused)
{
    StartCatalogWithRoom();
    PresentationRecorder ui;
    Morvek::gpKivraManager = &ui;
    // Only the last extension is cut off, so "qv_frontend.intro.xni" becomes "qv_frontend.intro"
    // before the export folder is put in front. Cutting at the first dot would lose ".intro".
    EXPECT_TRUE(MorvekHandleNonWorldLevel("qv_frontend.intro.xni", ""));
    EXPECT_EQ(ui.paths, (Log{"Plenk/Assets/Kivra/Export/qv_frontend.intro"}));

    // 300 letters and the extension make 304 characters. The name is refused before the manager is
    // asked, so the list of paths still has just the first entry.
    const std::string longName = std::string(300, 'a') + ".xni";
    // Put back by hand, so the last check shows that the refused call left the state as it found
    // it.
    gEngineGameState = Morvek::kGameStateStart;
    EXPECT_FALSE(MorvekHandleNonWorldLevel(longName.c_str(), ""));
    EXPECT_EQ(ui.paths.size(), 1u);
    EXPECT_EQ(gEngineGameState, Morvek::kGameStateStart);
}

TEST_F(LevelFlowTest, ANameTheCatalogDoesNotKnowIsLoadedAsAWorld)
{
    StartCatalogWithRoom();
    // False means that the name is not handled here and the caller should go on to load it as a
    // world. That covers an empty name, a plain level name and a script path the catalog does not
    // list. The game state is not touched in any of these cases.
    EXPECT_FALSE(MorvekHandleNonWorldLevel("", ""));
    EXPECT_FALSE(MorvekHandleNonWorldLevel("room", ""));
    EXPECT_FALSE(MorvekHandleNonWorldLevel("Shared/Scripts/missing.lua", ""));
    EXPECT_EQ(gEngineGameState, Morvek::kGameStateStart);
}

// The demo's training room, as the run command's data tree holds it: its
// world, written at build time, populates two rooms joined by a doorway.
TEST_F(LevelFlowTest, TheDemoTrainingRoomPopulatesTwoSectorsWithClearColoursOfTheirOwn)
{
    OpenDemo();
    // Turned on beforehand so that the check after the load shows the world's own setting taking
    // effect, and not a default that happened to be off.
    Morvek::gpMorvekGfx->occlusionCulling = true;
    Morvek::MorvekRenderer::Create();
    // The data's schemas are read once per process; this test may not be the first.
    ASSERT_TRUE(Def::ReadDefSchemaFile("Shared/Assets/DefSchemas/Volume.schema.xml")) << Def::DefSchemaLastError();
    ASSERT_TRUE(MorvekLoadWorld("trainingroom_kestrines", false));
    EXPECT_EQ(gEngineGameState, Morvek::kGameStateWorld);
    const AssetCatalogItem* world = AssetCatalog::FindItem(
        NameCrc("Plenk/Levels/trainingroom_kestrines/trainingroom_kestrines.world.xml"), ASSET_TYPE_WORLD);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->mLockCount.load(), 1);

    // This points into the renderer's frame context and is not a copy. The same pointer is read
    // again after the unload to see the channels go back to zero, so the renderer must stay alive
    // until then.
    const float* clear = Morvek::gpMorvekRenderer->GetFrameContext().clearColour;
    EXPECT_FLOAT_EQ(clear[0], 0.05f);
    EXPECT_FLOAT_EQ(clear[2], 0.1f);
    EXPECT_EQ(clear[3], 1.0f);
    EXPECT_FALSE(Morvek::gpMorvekGfx->occlusionCulling);
    Morvek::SectorSystem& sectors = Morvek::GetSectorSystem();
    // One reference sector at index 0 and the two rooms at 1 and 2. The loop below therefore
    // starts at 1 and checks that neither room shares the frame's own clear colour.
    ASSERT_EQ(sectors.sectors.size(), 3u);
    for (const uint32_t i : {1u, 2u})
        EXPECT_NE(sectors.sectors[i].settings.mClearColor.x, clear[0]) << sectors.sectors[i].name.c_str();
    EXPECT_EQ(sectors.portals.size(), 2u);
    EXPECT_NE(sectors.volumeMap, nullptr);
    EXPECT_NE(Morvek::RenFind("room/main/ceiling_light", 0, true), nullptr);
    EXPECT_NE(Morvek::RenFind("room/main/spawn_point/look_target", 0, true), nullptr);
    Morvek::RenTable& table = Morvek::GetRenTable();
    for (uint32_t slot = 0; slot < table.count; ++slot) {  // what population left unsectored stands in the reference sector
        if (Morvek::RenSlotIsLive(table, slot) && table.records[slot].location) {
            EXPECT_NE(table.records[slot].location->sectors.sectors, 0u) << slot;
        }
    }

    // The room's pack streams the floor's tiles: its block lies in the
    // streaming window, read whole into memory the catalog's allocator gave.
    const AssetPackDescriptor* pack = AssetCatalog::LevelPack(AssetCatalog::State());
    std::ifstream tiles("Shared/Textures/FloorTiles.dds", std::ios::binary);
    const std::string tileBytes{std::istreambuf_iterator<char>(tiles), {}};
    // An empty or missing file would give a size of zero, and the comparison of the bytes would
    // then prove nothing.
    ASSERT_FALSE(tileBytes.empty());
    EXPECT_NE(pack->group2Position, 0u);
    ASSERT_EQ(pack->group2Size, tileBytes.size());
    ASSERT_NE(pack->group2Memory, nullptr);
    EXPECT_EQ(std::memcmp(pack->group2Memory, tileBytes.data(), tileBytes.size()), 0);
    const StreamingWindow& window = AssetCatalog::State()->window;
    EXPECT_TRUE(window.initialised);
    EXPECT_GE(window.used, pack->group2Size);

    MorvekUnloadWorld(false);  // lets the definition go, closes the level's pack and empties the sectors
    EXPECT_FALSE(AssetCatalog::LevelPack(AssetCatalog::State())->IsOpen());
    // The descriptor belongs to the catalog's state and can still be read after the pack has
    // closed. Only the memory it pointed to has been given back.
    EXPECT_EQ(pack->group2Memory, nullptr);
    EXPECT_EQ(AssetCatalog::FindItem(NameCrc("Plenk/Levels/trainingroom_kestrines/trainingroom_kestrines.world.xml"),
                                     ASSET_TYPE_WORLD),
              nullptr);
    EXPECT_EQ(sectors.sectors.size(), 0u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(clear[i], 0.0f) << "the world's clear colour goes with it, channel " << i;
    CloseDemo();
}

// The demo's training room is heard: its obelisk's audio source binds the
// hum's cue definition and the frame's think pass starts the looping 3-D
// cue at the source. The demo's mixer starts silent and plays at its
// "Default" levels once the level is in.
TEST_F(LevelFlowTest, TheDemoObeliskHumsFromItsAudioSourceOnTheFirstFrame)
{
    OpenDemo()->noAudio = false;
    // As in the engine's start-up, the global pack with the mixer's files is open.
    ASSERT_TRUE(AssetCatalog::OpenGlobalPack(AssetCatalog::State()));
    ASSERT_TRUE(Morvek::StartAudioLibrary("", "en", 0, true) == 0);
    EXPECT_EQ(Morvek::TonvelLastMixerPresetCrc(), NameCrc("Silence"));
    // No time passes in this update. It brings the start preset into the submix, where Sfx stands
    // at -50. The same leaf is read again at the end of the test, when it has risen to 0.
    Morvek::TonvelUpdate(0.0f);
    const Tonvel::SubmixLeaf* sfx = Tonvel::Mixer::Get().FindSubmixLeaf("Sfx");
    ASSERT_NE(sfx, nullptr);
    EXPECT_NE(sfx->GetOwnVoice(), nullptr);
    EXPECT_EQ(sfx->GetLevel(), -50.0f);
    Morvek::CueHookManager cueHooks;
    Morvek::AudioManager audio;
    Morvek::gpCueHookManager = &cueHooks;
    Morvek::gpAudioManager = &audio;
    Morvek::MorvekRenderer::Create();
    ASSERT_TRUE(Def::ReadDefSchemaFile("Shared/Assets/DefSchemas/Volume.schema.xml")) << Def::DefSchemaLastError();
    ASSERT_TRUE(MorvekLoadWorld("trainingroom_kestrines", false));

    const Morvek::Ren* source = Morvek::RenFind("room/main/obelisk_hum", 0, true);
    ASSERT_NE(source, nullptr);
    const uint32_t hum = NameCrc("Shared/Sounds/obelisk_hum.cue.xml");
    // The audio component is found by the entity's id. The load has already bound its cue, and the
    // lock count of 1 on the cue asset below is what this binding holds.
    Morvek::AudioComp* comp = audio.FindAudioComp(source->renID);
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->GetDefaultCue(), hum);
    const AssetCatalogItem* item = AssetCatalog::FindItem(hum, ASSET_TYPE_CUE);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->mLockCount.load(), 1);

    // A single frame of one thirtieth of a second is enough for the think pass to start the cue.
    // Before it the component only has its definition bound.
    MorvekThinkPass(gpMorvekEngine, 1.0f / 30.0f);
    Morvek::TonvelCueState state;
    ASSERT_TRUE(Morvek::TonvelCueGetState(comp->hooks[0].cue, &state));
    EXPECT_EQ(state.cueCrc, hum);
    EXPECT_TRUE(state.playing);
    EXPECT_TRUE(state.threeD);
    bool loop = false;
    EXPECT_EQ(TonvelCue_GetIsLoop(comp->hooks[0].cue, &loop), 0);
    EXPECT_TRUE(loop);
    EXPECT_EQ(state.maxDistance, 20.0f);
    EXPECT_EQ(state.position[1], 1.5f);
    EXPECT_EQ(state.position[2], -4.5f);
    // Its sample comes from the level's resident bank and sounds on a voice.
    EXPECT_EQ(Morvek::TonvelLoadedBanks(), std::vector<std::string>{"trainingroom_kestrines.re.nv"});
    Tonvel::Cue* playing = Tonvel::GetCueManager()->Find(comp->hooks[0].cue);
    ASSERT_NE(playing, nullptr);
    ASSERT_EQ(playing->SoundBuffers().size(), 1u);
    Tonvel::SoundBuffer* buffer = playing->SoundBuffers()[0];
    EXPECT_EQ(buffer->GetState(), Tonvel::kBufferPlaying);
    EXPECT_NE(buffer->GetVoice(), nullptr);
    EXPECT_TRUE(buffer->IsLoop());
    // The sample's address lies inside the loaded bank's memory, so the buffer plays it in place.
    // The bank must therefore stay loaded for as long as the cue is sounding.
    EXPECT_TRUE(Tonvel::GetBankManager()->GetBanks()[0]->OwnsAddress(buffer->GetSource()->GetSignalData()));
    EXPECT_EQ(buffer->GetSource()->GetSignalSize(), 2u * 22050u);   // one second of 16-bit mono

    // The audio manager applies its preset stack, "Default" first, on its second frame after the load.
    audio.ThinkAll(1.0f / 30.0f);
    audio.ThinkAll(1.0f / 30.0f);
    EXPECT_EQ(Morvek::TonvelLastMixerPresetCrc(), NameCrc("Default"));
    EXPECT_EQ(Morvek::TonvelLastMixerPresetFade(), 1.0f);
    Morvek::TonvelUpdate(1.0f);   // the whole of its fade
    EXPECT_EQ(sfx->GetLevel(), 0.0f);

    // The world's unload destroys its entities first (the engine binds that
    // step when it is made): the cue stops and its asset is let go before
    // the level's pack closes.
    audio.DestroyAll();
    // The cue count and the lock are checked between the two steps. After the unload the catalog
    // no longer has the item, as the next lookup shows, so the item pointer must not be used
    // beyond that point.
    EXPECT_EQ(Morvek::TonvelLiveCueCount(), 0u);
    EXPECT_EQ(item->mLockCount.load(), 0);
    MorvekUnloadWorld(false);
    EXPECT_EQ(AssetCatalog::FindItem(hum, ASSET_TYPE_CUE), nullptr);
    Morvek::gpAudioManager = nullptr;
    Morvek::gpCueHookManager = nullptr;
    Morvek::TonvelShutdown();
    CloseDemo();
}

// The start level comes from the campaign the game's preferences name.
TEST_F(LevelFlowTest, ACampaignDefinitionGivesTheStartLevelAndAnOverlongOneIsRefused)
{
    // A registry of the built-in types and the campaign's: the fixture's
    // registrations repeat the engine's schemas and may leave no room.
    ResetDefAssetRegistry();
    RegisterBuiltinAssetTypes();
    Morvek::RegisterCampaignSchema();
    std::string states;
    // Two hundred level states are more than a campaign can take, so the load of this definition
    // has to be refused.
    for (int i = 0; i < 200; ++i)
        states += "<E><mType>LevelStateType_Level</mType><mName>level" + std::to_string(i) + "</mName></E>";
    WritePack("room", {Asset("Plenk/Levels/room/room.world.xml", ASSET_TYPE_WORLD, "<World/>")});
    WritePack("gp", {Asset("Shared/Scripts/init.lua", ASSET_TYPE_SCRIPT, ""),
                     Asset("Plenk/Campaigns/demo.plenkcampaign.xml", ASSET_TYPE_PLENK_CAMPAIGN,
                           "<PlenkCampaign><mCampaignStateMachines><E><mCampaignName>qv_frontendintro.xni</mCampaignName>"
                           "<mCampaignLevelStates><E><mType>LevelStateType_TrainingRoom</mType><mName>room</mName>"
                           "<mGotoState>harbour</mGotoState><mIntroFMV>FMV\\intro$(_L).wmv</mIntroFMV></E></mCampaignLevelStates>"
                           "</E></mCampaignStateMachines></PlenkCampaign>"),
                     Asset("Plenk/Campaigns/long.plenkcampaign.xml", ASSET_TYPE_PLENK_CAMPAIGN,
                           "<PlenkCampaign><mCampaignStateMachines><E><mCampaignName>long</mCampaignName><mCampaignLevelStates>" +
                               states + "</mCampaignLevelStates></E></mCampaignStateMachines></PlenkCampaign>")});
    AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
    MorvekInstallAssetHandlers();
    AssetCatalog::OpenGlobalPack(AssetCatalog::State());
    Morvek::RegionManager region;
    // The language has to be set and the manager installed before the campaign loads, because
    // movie names are expanded during the load. With "fr", $(_L) becomes "_fr" and the intro reads
    // intro_fr.wmv. The manager is taken away directly afterwards and the name stays as it is.
    region.SetLanguage("fr");
    Morvek::gpRegionManager = &region;
    Morvek::CampaignState campaign;
    ASSERT_TRUE(campaign.LoadCampaign(AssetCatalog::AssetNameCrc("Plenk/Campaigns/demo.plenkcampaign.xml", false)));
    Morvek::gpRegionManager = nullptr;
    // As the demo's start-up asks: the machine named for the start
    // presentation, whose first entry is a level with its pack.
    EXPECT_STREQ(campaign.SelectStateMachineForLevel("qv_frontendintro.xni"), "room");
    EXPECT_EQ(campaign.GetCurrentIndex(), 0);
    EXPECT_EQ(campaign.GetEntryKind(0), 6);
    ASSERT_NE(campaign.Entry(0), nullptr);
    EXPECT_EQ(campaign.Entry(0)->introMovie, "FMV\\intro_fr.wmv");  // movie names are kept in the player's language
    EXPECT_EQ(campaign.Entry(0)->outroMovie, "");
    // The refused load does not keep the demo campaign from before: the machine count and the
    // campaign's CRC both go to zero. After a failure the object is empty.
    EXPECT_FALSE(campaign.LoadCampaign(AssetCatalog::AssetNameCrc("Plenk/Campaigns/long.plenkcampaign.xml", false)));
    EXPECT_EQ(campaign.GetStateMachineCount(), 0);
    EXPECT_EQ(campaign.GetCampaign(), 0u);
}

// The player manager's post-load steps: the player is spawned at the first
// start, or controller 0 is told there are no players.
struct SpawnRecord {
    std::vector<std::pair<uint32_t, VintraMath::Vec4>> spawns;   // actor and place
    std::vector<std::pair<std::string, int>> maps;
};
// A global, so that the hook functions below can record into it without a capture. It is reset
// before each call whose effect is checked.
SpawnRecord gSpawns;

TEST_F(LevelFlowTest, AfterALoadThePlayerSpawnsAtItsStartOrControllerZeroHearsThereAreNone)
{
    Morvek::RenInitTable(false);
    Morvek::gpLocationManager = new Morvek::LocationManager;
    Morvek::SpawnerManager spawners;
    Morvek::gpSpawnerManager = &spawners;
    Morvek::PlayerManager players;
    Morvek::gpPlayerManager = &players;
    // Takes the place of creating an actor: it notes the key and the position and returns a
    // made-up id, so the manager is told that the spawn gave it something.
    players.spawnHooks.spawnActor = [](uint32_t key, const VintraMath::TQPair& at) {
        gSpawns.spawns.emplace_back(key, at.t);
        return Morvek::RenID(0x1234);
    };
    players.spawnHooks.pushInputMap = [](const char* map, int controller) { gSpawns.maps.emplace_back(map, controller); };
    gSpawns = {};

    // Calls the post-load steps directly, without a catalog, an engine or a level. With neither a
    // start nor a teleport point no spawn is tried, and the "noplayers" input map goes to
    // controller 0.
    MorvekPostLoadWorldSteps();  // no start in the world
    EXPECT_TRUE(gSpawns.spawns.empty());
    EXPECT_EQ(gSpawns.maps, (std::vector<std::pair<std::string, int>>{{"noplayers", 0}}));

    Morvek::Ren* teleport = Morvek::RenCreate("teleport", 0);
    Morvek::Ren* start = Morvek::RenCreate("start", 0);
    ASSERT_TRUE(teleport && start);
    Morvek::gpLocationManager->GetOrCreateLocationComp(start->id)->SetPosition(VintraMath::Vec4(2, 0, -3), false);
    players.AddTeleportPoint(spawners.CreateTeleportSpawner(teleport->id, nullptr));
    EXPECT_EQ(players.FindPlayerStart()->renID, teleport->id);  // a teleport point serves without a start
    // With both kinds of point present, the real start is preferred to the teleport point that
    // served a moment ago.
    players.AddStartPoint(spawners.CreatePlayerSpawner(start->id, nullptr), true);
    // Setting the name also sets mPlayerNameSet, and a spawn attempt clears it. The checks below
    // use that flag to tell whether an attempt was made, whatever came of it.
    players.SetPlayerName("hero.actor.xml", true);
    gSpawns = {};
    MorvekPostLoadWorldSteps();
    EXPECT_TRUE(gSpawns.maps.empty());
    // The start's player spawner made the attempt (using up the actor
    // choice), not the teleport point's.
    EXPECT_FALSE(players.mPlayerNameSet);

    // No spawn when auto-spawn is off, for two players, or with no actor name.
    for (const int setting : {0, 1, 2}) {
        players.mNoAutoSpawn = setting == 0;
        players.mPlayerCount = setting == 1 ? 2 : 1;
        players.SetPlayerName(setting == 2 ? "" : "hero.actor.xml", true);
        gSpawns = {};
        MorvekPostLoadWorldSteps();
        EXPECT_TRUE(players.mPlayerNameSet) << setting;   // no attempt: the choice stays
    }

    // The player manager refers to spawner components as its start and teleport points, so it lets
    // them go before the spawner manager destroys them. The location manager and the entity table
    // follow last.
    players.DestroyAll();
    spawners.DestroyAllComps();
    Morvek::gpSpawnerManager = nullptr;
    delete Morvek::gpLocationManager;
    Morvek::gpLocationManager = nullptr;
    Morvek::RenDisposeTable();
}

TEST_F(LevelFlowTest, AnExtraPackRegisteredTwiceIsListedOnce)
{
    MorvekRegisterExtraPack("costume_a", true);
    MorvekRegisterExtraPack("costume_a", true);
    MorvekRegisterExtraPack("costume_b", false);
    // The second registration of costume_a adds nothing, and the list keeps the order of first
    // registration. The audio flag makes no difference to this list.
    EXPECT_EQ(MorvekExtraPacks(), (Log{"costume_a", "costume_b"}));
}

TEST_F(LevelFlowTest, AnExtraPackRegisteredByNameTakesTheAudioFlagOfThePackTable)
{
    // Each row gives a pack's name, a second name, a number and perhaps the words "includes
    // audio". Only costume_a has them, so only it may turn up among the audio banks later.
    WriteFile("LevelPacks/firstDLCList.txt", "Packinfo 0x1 0x1\ncostume_a cos_a 0x2 includes audio\ncostume_b cos_b 0x3\n");
    StartCatalogWithRoom();
    struct Case {
        const char* name;
        bool known;
    };
    // "COSTUME_B" is found without regard to case, and the list below shows it in the table's
    // spelling. An unknown name gives false and is not added, and so does a null name.
    for (const Case& c : {Case{"costume_a", true}, Case{"COSTUME_B", true}, Case{"costume_c", false}})
        EXPECT_EQ(MorvekRegisterExtraPackByName(c.name), c.known) << c.name;
    EXPECT_FALSE(MorvekRegisterExtraPackByName(nullptr));
    EXPECT_EQ(MorvekExtraPacks(), (Log{"costume_a", "costume_b"}));
    EXPECT_EQ(MorvekExtraAudioBanks(), (Log{"costume_a"}));
}

} // namespace

namespace {

// A cinematic previewed on its own, through the script side's cinematic
// engine: its name and the level argument reach the scripts as values.
class CinematicPreviewTest : public ScriptHostTest {
protected:
    // The cinematic registry is shared by the whole process, and a preview sets its testRun flag.
    // Both are cleared here so that later tests do not start with a cinematic in preview.
    void TearDown() override
    {
        Morvek::EdlRegistry::Instance().ClearAll();
        Morvek::EdlRegistry::Instance().testRun = false;
        ScriptHostTest::TearDown();
    }
};

TEST_F(CinematicPreviewTest, TheNameAndArgumentReachTheScriptsAsValuesNeverAsScriptText)
{
    EngineTest::RegisterEngineAssetTypes();
    // The name and the argument contain quotes, brackets and a comment mark, which would end a
    // string literal if they were pasted into script source. The argument would then call
    // error('spliced') and set the error flag. Passed as values they must come back character for
    // character.
    const std::string name = "Cine/Test/o'brien\"),x(.edl.xml";
    const std::string argument = "'); error('spliced') --";
    const std::vector<LevelPackAsset> assets = {
        Asset("Shared/Scripts/cinematicEDLEngine.lua", ASSET_TYPE_SCRIPT,
              "edl = edl or {}\n"
              "function edl.CacheAssets(name) cached = name end\n"
              "function edl.go(name, argument) ran, ranArgument = name, argument end\n"
              "function morvek.Update() updates = (updates or 0) + 1 end\n"),
        Asset(name, ASSET_TYPE_CINE_EDL, "<EDL name=\"preview\"/>")};
    WritePack("gp", assets);
    StartCatalog();
    MorvekInstallAssetHandlers();
    ASSERT_TRUE(AssetCatalog::OpenGlobalPack(AssetCatalog::State())) << AssetCatalog::LastDiagnostic();
    MorvekLua::SetLogSink(CaptureTrace);
    // Connects the script system's error indicator to the fixture's fields before Init, so an
    // error raised while the scripts start or run is seen by the check on mErrorFlag.
    MorvekLua::SetScriptErrorIndicator(&mErrorFlag, &mErrorTime);
    MorvekLua::Init();
    gEngineGameState = Morvek::kGameStateStart;

    ASSERT_TRUE(MorvekHandleNonWorldLevel(name.c_str(), argument.c_str()));
    EXPECT_EQ(gEngineGameState, Morvek::kGameStatePreview);
    // CacheAssets receives the full file name, while go receives it only up to the first dot. The
    // two checks would fail if the same form were passed to both.
    EXPECT_EQ(Eval("cached"), name);
    EXPECT_EQ(Eval("ran"), "Cine/Test/o'brien\"),x(");  // up to the first dot
    EXPECT_EQ(Eval("ranArgument"), argument);
    EXPECT_EQ(mErrorFlag, 0) << (TraceLines().empty() ? "" : TraceLines().back());
    EXPECT_TRUE(Morvek::EdlRegistry::Instance().testRun);
    EXPECT_EQ(Eval("updates"), "1");  // the scripts took one step

    // Without an argument the scripts get an empty one.
    ASSERT_TRUE(MorvekHandleNonWorldLevel(name.c_str(), nullptr));
    EXPECT_EQ(Eval("ranArgument"), "");
}

} // namespace
