// The data-building runs: the pack build agrees byte for byte with the pack
// tool, the cargo-data and catalog builds write their files and end with 0,
// and with every switch off nothing is written.
#include "engine/root/AssetHandlers.h"
#include "engine/root/EngineStartup.h"
#include "engine/root/EngineStartupOptions.h"
#include "engine/base/EngineTime.h"
#include "engine/root/LevelFlow.h"
#include "engine/root/LevelLoad.h"
#include "engine/root/MorvekEngine.h"
#include "engine/root/ToolModes.h"
#include "game/reactions/BehaviorData.h"
#include "engine/base/LevelName.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/LevelPackFormat.h"
#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"
#include "JovTech/System/MorvekRenderer/tests/DisplayTestSupport.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "physics/PhysicsComp.h"
#include "fx/effects/EffectSystems.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"
#include "tests/support/HkxWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <zlib.h>

namespace {

namespace fs = std::filesystem;

// Runs the engine's data-building modes and compares what they write with the pack tool's output
// or with expected file names. Builds that end the process run inside EXPECT_EXIT, and the parent
// then reads their files from a data root whose path travels in this environment variable. The
// fixture sets up the catalog, engine and level names for that and clears them again. Further
// tests cover unpacking gzip models, cooking into the file cache, marking level assets with load
// groups, and the body counts for an actor preview.
constexpr const char* kSharedRoot = "QO_TOOL_MODE_TEST_ROOT";

// Hands back the result of RunProgram; the tests take 0 as success and anything else as a refusal.
int RunPackTool(std::vector<std::string> args)
{
    return RunProgram(QO_LPWRITE, std::move(args));
}

// A file that cannot be opened reads as an empty string, just like an empty file. Callers that
// compare two files therefore first check that one is not empty, or two absent files would count
// as equal.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Lists folders as well as files, by name and not by content. Directory iteration has no fixed
// order, so the names are sorted to make two listings comparable.
std::vector<std::string> FilesUnder(const std::string& root)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        names.push_back(entry.path().generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

// The tool modes end the process, so their tests run in a death-test child;
// the child works in the parent's data root (passed in the environment) so
// that the parent can read what it wrote.
class ToolModeTest : public CatalogTest {
protected:
    void SetUp() override
    {
        CatalogTest::SetUp();
        // The threadsafe style starts the test program again for the death test, so SetUp runs a
        // second time in the child, where the inherited variable is already set. The child moves
        // to the parent's root first and then deletes its own, so it is not standing in the folder
        // it removes.
        if (const char* shared = std::getenv(kSharedRoot)) {
            fs::current_path(shared);
            fs::remove_all(mRoot);
            mRoot = shared;
            child = true;
        } else {
            setenv(kSharedRoot, mRoot.c_str(), 1);
        }
        // In this style the child repeats the test body from the start up to its own EXPECT_EXIT.
        // The preparation before that point therefore runs in both processes on the same root and
        // has to give the same files each time.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        MorvekResetEngineTime();
        MorvekRegisterDefTypes();
        MorvekClearLevelLists();
        MorvekSetCurrentLevelName("");
    }
    void TearDown() override
    {
        // If the variable stayed set, the next test in this process would take itself for a child
        // and move into this test's root.
        if (!child)
            unsetenv(kSharedRoot);
        MorvekReleaseWorldDefinition();
        // Deletes what MakeEngine created. In tests that made no engine the pointer is null and
        // the delete does nothing.
        delete gpMorvekEngine;
        gpMorvekEngine = nullptr;
        MorvekClearLevelLists();
        MorvekSetCurrentLevelName("");
        CatalogTest::TearDown();
        MorvekResetEngineTime();
    }
    // The folder is a plain prefix, so it needs its closing slash. The default keeps the level
    // apart under loose/, while an empty prefix puts it straight into the data root, where the
    // engine's own pack build takes its sources.
    static void WriteLooseLevel(const std::string& folder = "loose/")
    {
        WriteFile(folder + "Shared/Assets/FailureAssets/FailureAsset.lua", "-- failure");
        WriteFile(folder + "Plenk/Scripts/intro.lua", "intro()");
        WriteFile(folder + "Plenk/Levels/room.xml", "<room/>");
        WriteFile(folder + "Plenk/Levels/room/room.world.xml", "<World/>");
    }
    // The global owns the engine until TearDown. Call this once per test, since a second call
    // would lose the first engine.
    MorvekEngine* MakeEngine()
    {
        gpMorvekEngine = new MorvekEngine;
        gpMorvekEngine->noAudio = true;
        return gpMorvekEngine;
    }
    // Gives the catalog a gp pack with a single empty script. The handlers go in after Init; tests
    // that bring their own packs and skip this helper keep the same order.
    void StartCatalog()
    {
        WritePack("gp", {Asset("Shared/Scripts/init.lua", ASSET_TYPE_SCRIPT, "")});
        AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
        MorvekInstallAssetHandlers();
    }
    bool child = false;
};

// The engine's model lookup, which display components reach through their
// hooks: a catalogued model's item, left unloaded, and nothing for a model
// the catalog does not hold (models have no failure asset to stand in).
TEST_F(ToolModeTest, TheEnginesModelLookupFindsAModelWithoutLoadingIt)
{
    StartCatalog();
    // No file of this name is written, so the lookup has to answer from the catalog entry alone.
    const uint32_t key = NameCrc("Props/FoundModel.gto");
    AssetCatalogItem* item = AssetCatalog::AddItem(key, ASSET_TYPE_GTO_MODEL, 0, "Props/FoundModel.gto", nullptr, nullptr);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(MorvekEngine::FindModelAsset(key), item);
    EXPECT_EQ(item->mData, nullptr) << "found, not loaded";
    EXPECT_EQ(MorvekEngine::FindModelAsset(NameCrc("Props/NoSuchModel.gto")), nullptr);
    EXPECT_EQ(MorvekEngine::FindModelAsset(0), nullptr);
}

TEST_F(ToolModeTest, PackBuildOfAFolderOrListGivesThePackToolsBytes)
{
    WriteLooseLevel();
    // One list exercises the reader's cases together: options after a path, a comment, a blank
    // line, a path with a leading ./ and a backslash, and a type that overrides the one the .lua
    // extension suggests. Both packers must read them alike to agree on the bytes.
    WriteFile("room.list", "Plenk/Levels/room.xml loadmodel groups=0x5\n# skipped\n\n"
                           "Shared/Assets/FailureAssets/FailureAsset.lua preload\n"
                           "./Plenk\\Scripts/intro.lua type=ASSET_TYPE_XML\n");
    // An empty list means the whole folder is packed. The last two cases share a list and differ
    // in name, so the pack name is covered separately from the contents.
    struct Case {
        const char* name;
        const char* list;
    } cases[] = {{"room", ""}, {"room", "room.list"}, {"gp", "room.list"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.list);
        std::vector<std::string> args = {"--name", c.name, "--root", "loose", "--out", "tool.lp"};
        // The tool is told to pack the folder by leaving out --list, while the engine takes an
        // empty string for the same request.
        if (*c.list)
            args.insert(args.end(), {"--list", c.list});
        ASSERT_EQ(RunPackTool(args), 0);
        ASSERT_TRUE(MorvekBuildLevelPack(c.name, "loose", c.list, "engine.lp"));
        const std::string tool = ReadBytes("tool.lp");
        ASSERT_FALSE(tool.empty());
        // Compared inside EXPECT_TRUE so that a mismatch does not print two binary packs.
        EXPECT_TRUE(tool == ReadBytes("engine.lp"));
    }

    // What the tool refuses the engine refuses too, and writes nothing.
    WriteFile("bad.list", "../outside.xml\n");
    WriteFile("words.list", "Plenk/Levels/room.xml sometimes\n");
    // The three lists fail for different reasons: a path that climbs out of the root, a word that
    // is no known option, and a list that does not exist. The tool and the engine get separate
    // output names, so the checks below can tell which one left a file behind.
    for (const char* list : {"bad.list", "words.list", "missing.list"}) {
        SCOPED_TRACE(list);
        EXPECT_NE(RunPackTool({"--name", "x", "--root", "loose", "--list", list, "--out", "x_tool.lp"}), 0);
        EXPECT_FALSE(MorvekBuildLevelPack("x", "loose", list, "x_engine.lp"));
    }
    // One file of unknown type makes a whole-folder build fail instead of being skipped. It is
    // added only now because the folder case above would fail with it in place.
    WriteFile("loose/notes.txt", "no type has this extension");
    EXPECT_FALSE(MorvekBuildLevelPack("x", "loose", "", "x_engine.lp"));
    EXPECT_FALSE(MorvekBuildLevelPack("x", "no_such_folder", "", "x_engine.lp"));
    EXPECT_FALSE(fs::exists("x_engine.lp"));
    EXPECT_FALSE(fs::exists("x_tool.lp"));
}

TEST_F(ToolModeTest, AToolModeWithoutALevelWorksOnTheWholeGame)
{
    // With no level given, a cargo or catalog build starts gp, because those builds happen during
    // a world load. A pack build alone starts no level, yet its tool name is still gp. A named
    // level wins even with all three switches on.
    struct Case {
        bool pack, cargo, catalog;
        const char* level;
        const char* start;
        bool wholeGame;
    } cases[] = {
        {false, false, false, "", "", false},         {false, false, false, "room", "room", false},
        {false, true, false, "", "gp", true},         {false, false, true, "", "gp", true},
        {true, false, false, "", "", true},           {true, true, true, "room", "room", false},
    };
    MorvekEngine* engine = MakeEngine();
    // The cases share one engine, so the last one also checks that wholeGame goes back to false
    // after the case before it set it to true.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pack << c.cargo << c.catalog << " '" << c.level << "'");
        Morvek::EngineStartupOptions options;
        options.packBuildMode = c.pack;
        options.cargoBuildMode = c.cargo;
        options.catalogBuildMode = c.catalog;
        EXPECT_EQ(MorvekToolStartLevel(engine, options, c.level), c.start);
        EXPECT_EQ(engine->wholeGame, c.wholeGame);
        EXPECT_EQ(MorvekToolLevelName(engine, c.level), c.wholeGame ? "gp" : c.level);
    }
}

TEST_F(ToolModeTest, CargoBuildWithoutALevelBuildsGpAndEndsWithZero)
{
    StartCatalog();
    MorvekEngine* engine = MakeEngine();
    engine->cargoBuildMode = true;
    Morvek::EngineStartupOptions options;
    // The switch is set twice because the options decide which level to start, while the engine's
    // own flag is what the world load gets to see.
    options.cargoBuildMode = true;
    const std::string level = MorvekToolStartLevel(engine, options, "");
    ASSERT_EQ(level, "gp");
    // The load ends the child with code 0. The parent never runs the statement, so its engine and
    // catalog are unchanged and the cargo file it reads next is the child's work.
    EXPECT_EXIT(MorvekLoadWorld(level.c_str(), false), ::testing::ExitedWithCode(0), "");
    const std::string cargo = ReadBytes(MorvekCargoDataFile("gp"));
    ASSERT_FALSE(cargo.empty());
    const auto* lead = reinterpret_cast<const uint8_t*>(cargo.data());
    // Cargo data begins with the same kind of lead as a level pack, so the pack's own check can be
    // used on its size and name.
    EXPECT_TRUE(LevelPackLeadIsConsistent(lead, cargo.size(), "gp"));
}

// The cargo-data build writes the scaled packfiles the level's scaled-physics
// list names, from their source packfiles, before it ends.
TEST_F(ToolModeTest, CargoBuildWritesTheScaledPackfilesOfTheLevelsList)
{
    HkxWriter::Scene scene;
    std::string error;
    ASSERT_TRUE(HkxWriter::Describe("body lid box 0.5 0.5 0.5 mass 3\n", scene, error)) << error;
    fs::create_directories("Plenk/Physics");
    ASSERT_TRUE(HkxWriter::Write(scene.root, "Plenk/Physics/box.hkx", HkxWriter::Format::kBinary, error)) << error;
    StartCatalog();
    const char* source = "Plenk/Physics/box.hkx";
    // The same key is used for the catalog item and, in hexadecimal, for the list line below. If
    // the two differed, the line would not refer to the item added here.
    const uint32_t key = AssetCatalog::AssetNameCrc(source, false);
    ASSERT_NE(AssetCatalog::AddItem(key, ASSET_TYPE_PHYSICS, 0, source, nullptr, nullptr), nullptr);
    char line[256];
    // The columns are the source key, its short name, its path, the three scale factors and a name
    // for the scaled file.
    std::snprintf(line, sizeof line, " asset:, %x , box.hkx , %s , 2.000000 , 2.000000 , 2.000000 , box_SCL.hkx \r\n", key,
                  source);
    WriteFile("LevelPacks/ScaledPhysics_gp.csv", line);
    const float twice[3] = {2, 2, 2};
    // The expected path is computed from the source and the factors, not taken from the last
    // column of the list.
    const std::string scaled = Morvek::PhysicsComp::ScaledPackfileName(source, twice);

    MorvekEngine* engine = MakeEngine();
    engine->cargoBuildMode = true;
    EXPECT_EXIT(MorvekLoadWorld("gp", false), ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(fs::exists(scaled)) << scaled;
    // Writing the scaled packfiles does not replace the normal result: the cargo data must be
    // there too.
    EXPECT_FALSE(ReadBytes(MorvekCargoDataFile("gp")).empty());
}

TEST_F(ToolModeTest, CatalogBuildWritesTheLevelsAssetListAndEndsWithZero)
{
    StartCatalog();
    MorvekEngine* engine = MakeEngine();
    engine->catalogBuildMode = true;
    // Platform 3 appears in the file name as _ps3. The test of the non-world handler leaves the
    // platform alone and gets _pc.
    engine->targetPlatform = 3;
    EXPECT_EXIT(MorvekLoadWorld("gp", false), ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(fs::exists(MorvekCatalogDataFile("gp", 3)));
    EXPECT_EQ(MorvekCatalogDataFile("gp", 3), "LevelPacks/gp_ps3.assetlist");
}

TEST_F(ToolModeTest, PackBuildWritesTheLevelsPackFromItsListOnTheFirstFrame)
{
    // The level goes into the data root itself so that the tool, run with root \".\", and the
    // engine read the same sources.
    WriteLooseLevel("");
    WriteFile("LevelPacks/room.packlist", "Plenk/Levels/room.xml preload\nPlenk/Scripts/intro.lua groups=0x2\n");
    ASSERT_EQ(RunPackTool({"--name", "room", "--root", ".", "--list", "LevelPacks/room.packlist", "--out", "tool.lp"}),
              0);

    StartCatalog();
    MorvekEngine* engine = MakeEngine();
    engine->packBuildMode = true;
    // The hook takes no level argument, so the current level name decides which packlist is read
    // and what the pack is called. For room that is LevelPacks/room.packlist and
    // LevelPacks/room_pc.lp.
    MorvekSetCurrentLevelName("room");
    EXPECT_EXIT(MorvekToolModesAfterFirstFrame(engine), ::testing::ExitedWithCode(0), "");
    const std::string tool = ReadBytes("tool.lp");
    ASSERT_FALSE(tool.empty());
    EXPECT_TRUE(tool == ReadBytes("LevelPacks/room_pc.lp"));
}

// Without a world: a single asset or a presentation is built under its name
// as one file name.
TEST_F(ToolModeTest, TheNonWorldHandlerBuildsASingleAssetUnderItsFlatName)
{
    WriteLooseLevel("");
    // Slashes in the asset path become underscores, so Plenk/Levels/room.xml looks for its
    // packlist, and writes its outputs, under Plenk_Levels_room.xml.
    WriteFile("LevelPacks/Plenk_Levels_room.xml.packlist", "Plenk/Levels/room.xml\n");
    WritePack("gp", {Asset("Plenk/Levels/room.xml", ASSET_TYPE_XML, "<room/>")});
    AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
    MorvekInstallAssetHandlers();
    ASSERT_TRUE(AssetCatalog::OpenGlobalPack(AssetCatalog::State()));
    MorvekEngine* engine = MakeEngine();

    // Three death tests follow on one engine. Each turns on a single switch and the one before is
    // cleared first, so every exit can be put down to one mode.
    engine->cargoBuildMode = true;
    EXPECT_EXIT(MorvekHandleNonWorldLevel("Plenk/Levels/room.xml", ""), ::testing::ExitedWithCode(0), "");
    const std::string cargo = ReadBytes("LevelPacks/CargoData_Plenk_Levels_room.xml.bin");
    EXPECT_TRUE(LevelPackLeadIsConsistent(reinterpret_cast<const uint8_t*>(cargo.data()), cargo.size(),
                                          "Plenk_Levels_room.xml"));

    engine->cargoBuildMode = false;
    engine->catalogBuildMode = true;
    // This name has no slash, so it goes into the file name unchanged. No asset was set up for it,
    // and the list is written all the same.
    EXPECT_EXIT(MorvekHandleNonWorldLevel("qv_frontendintro.xni", ""), ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(fs::exists("LevelPacks/qv_frontendintro.xni_pc.assetlist"));

    engine->catalogBuildMode = false;
    engine->packBuildMode = true;
    EXPECT_EXIT(MorvekHandleNonWorldLevel("Plenk/Levels/room.xml", ""), ::testing::ExitedWithCode(0), "");
    ASSERT_EQ(RunPackTool({"--name", "Plenk_Levels_room.xml", "--root", ".", "--list",
                           "LevelPacks/Plenk_Levels_room.xml.packlist", "--out", "tool.lp"}),
              0);
    const std::string tool = ReadBytes("tool.lp");
    ASSERT_FALSE(tool.empty());
    EXPECT_TRUE(tool == ReadBytes("LevelPacks/Plenk_Levels_room.xml_pc.lp"));
}

TEST_F(ToolModeTest, WithEverySwitchOffNothingIsWritten)
{
    WriteLooseLevel();
    // The packlist and the room pack give a build something to work on, so an unchanged listing is
    // not just the result of having no input.
    WriteFile("LevelPacks/room.packlist", "loose/Plenk/Levels/room.xml\n");
    WritePack("room", {Asset("Plenk/Levels/room/room.world.xml", ASSET_TYPE_WORLD, "<World/>")});
    StartCatalog();
    // Taken after the set-up has written its own files, so only what the engine adds from here on
    // can make a difference.
    const std::vector<std::string> before = FilesUnder(".");
    MorvekEngine* engine = MakeEngine();
    MorvekSetCurrentLevelName("room");
    EXPECT_TRUE(MorvekLoadWorld("room", false));
    // Called in the test process itself, without a death-test child: a mode that ran by mistake
    // would end the whole test program here.
    MorvekToolModesAfterFirstFrame(engine);
    EXPECT_TRUE(MorvekHandleNonWorldLevel("Plenk/Levels/room/room.world.xml", ""));
    EXPECT_TRUE(MorvekHandleNonWorldLevel("qv_frontendintro.xni", ""));
    EXPECT_FALSE(engine->wholeGame);
    EXPECT_EQ(FilesUnder("."), before);
}

} // namespace

namespace {

// Packs the text as one gzip member in a single deflate call. That works only if the output buffer
// can hold the whole result, hence the bound plus some spare bytes, and the string is then cut to
// the length really written.
std::string Gzip(const std::string& text)
{
    z_stream stream {};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // zlib wrapper.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, uLong(text.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

TEST_F(ToolModeTest, ModelsUnpackInProcessAndABadSourceLeavesTheTargetAlone)
{
    std::string big;
    // The text comes to 638,890 bytes, so the unpacker has to go round its output loop and not
    // finish in one go.
    for (int i = 0; i < 50000; ++i)
        big += "vertex " + std::to_string(i) + "\n";  // several output chunks
    WriteFile("big.gto.gz", Gzip(big));
    ASSERT_TRUE(MorvekUnpackModelFile("big.gto.gz", "temp.gto"));
    EXPECT_TRUE(ReadBytes("temp.gto") == big);
    // A gzip file may consist of several members in a row. Unpacking must carry on after the first
    // one ends and join the results.
    WriteFile("two.gto.gz", Gzip("first ") + Gzip("second"));
    ASSERT_TRUE(MorvekUnpackModelFile("two.gto.gz", "temp.gto"));
    EXPECT_EQ(ReadBytes("temp.gto"), "first second");
    // A name a shell would act on is only a file name here.
    WriteFile("a; touch hacked.gz", Gzip("safe"));
    ASSERT_TRUE(MorvekUnpackModelFile("a; touch hacked.gz", "temp.gto"));
    EXPECT_EQ(ReadBytes("temp.gto"), "safe");
    EXPECT_FALSE(fs::exists("hacked"));

    const std::string packed = Gzip(big);
    // Half a stream has neither its end nor its checksum, so the unpacker must notice that the
    // data stopped too early.
    WriteFile("cut.gz", packed.substr(0, packed.size() / 2));
    std::string flipped = packed;
    // Changes one byte in the middle and keeps the length, so the damage shows only in decoding or
    // in the checksum.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x55);
    WriteFile("flipped.gz", flipped);
    WriteFile("plain.gto", "not compressed at all, long enough to look at");
    // A complete member comes first here, so the refusal has to come from the bytes after it,
    // which do not start another member.
    WriteFile("trailing.gz", Gzip("x") + "garbage that is no member");
    for (const char* bad : {"cut.gz", "flipped.gz", "plain.gto", "trailing.gz", "missing.gz"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(MorvekUnpackModelFile(bad, "temp.gto"));
        // The text is what the last good unpack left. A bad source must fail before the target is
        // replaced, and the .part file must not stay behind either.
        EXPECT_EQ(ReadBytes("temp.gto"), "safe");
        EXPECT_FALSE(fs::exists("temp.gto.part"));
    }
}

// Cooking (load flag 2) stores what the model and script loads would make
// for the tool's platform in the catalog's file cache, through the same
// handlers; the item keeps whatever it held.
TEST_F(ToolModeTest, CookingStoresTheUnpackedModelAndTheCompiledScriptInTheFileCache)
{
    // The model's bytes in the pack differ from the loose file written below, so the cached result
    // shows which of the two was cooked.
    WritePack("room", {Asset("Shared/Models/box.gto", ASSET_TYPE_GTO_MODEL, "packed"),
                       Asset("Shared/Scripts/cook.lua", ASSET_TYPE_SCRIPT, "x = 1"),
                       Asset("Shared/Scripts/broken.lua", ASSET_TYPE_SCRIPT, "x = = 1")});
    AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
    MorvekInstallAssetHandlers();
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "room"));
    WriteFile("Shared/Models/box.gto", Gzip("model bytes"));
    WriteFile("Shared/Scripts/cook.lua", "x = 1");
    WriteFile("Shared/Scripts/broken.lua", "x = = 1");
    const auto item = [](const char* path, uint32_t type) {
        return AssetCatalog::FindItem(NameCrc(path), type);
    };
    // Reads the cache file for a path and platform. An empty result can mean that no such file
    // exists, which is how the broken script is checked.
    const auto cached = [](const char* path, int platform) {
        return ReadBytes(AssetCatalog::CacheCrcFile(nullptr, path, platform, nullptr, 0, nullptr, true));
    };

    AssetCatalogItem* model = item("Shared/Models/box.gto", ASSET_TYPE_GTO_MODEL);
    ASSERT_NE(model, nullptr);
    AssetCatalog::LoadAsset(model, kAssetLoadIfSourceNewer | kAssetLoadTarget1);
    EXPECT_EQ(cached("Shared/Models/box.gto", 1), "model bytes");
    // The model is unpacked through a temporary file, which must be gone once the result is in the
    // cache.
    EXPECT_FALSE(fs::exists("temp.gto"));
    EXPECT_EQ(model->mData, nullptr);

    // The script state has to exist before scripts can be compiled; the model part above does
    // without it.
    MorvekLua::Init();
    AssetCatalogItem* script = item("Shared/Scripts/cook.lua", ASSET_TYPE_SCRIPT);
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(MorvekCookScript(script, kAssetLoadTarget1 | kAssetLoadTarget3));  // platform 3 first
    // Compiled Lua chunks begin with the escape character and the word Lua, so this tells bytecode
    // from copied source text.
    EXPECT_EQ(cached("Shared/Scripts/cook.lua", 3).substr(0, 4), "\x1bLua");
    EXPECT_FALSE(fs::exists("Shared/Scripts/cook.lua.tmp"));
    // The doubled equals sign is a syntax error, so the cook reports failure and stores nothing
    // for platform 1.
    EXPECT_FALSE(MorvekCookScript(item("Shared/Scripts/broken.lua", ASSET_TYPE_SCRIPT), kAssetLoadTarget1));
    EXPECT_EQ(cached("Shared/Scripts/broken.lua", 1), "");
    MorvekLua::Shutdown();
}

} // namespace

namespace DisplayTest {
namespace {

// Adds nothing to the display fixture; it only gives the test below a suite name of its own.
class LevelAssetGroupTest : public DisplayFixture {};

TEST_F(LevelAssetGroupTest, EntitiesMarkTheirModelsWithTheirSectorsAndFollowedEntitiesWithEveryGroup)
{
    const char* const names[] = {"Hall", "Cellar", "Tower"};
    // Three names make three groups, one bit each, so a mark for all groups is 0x7.
    AssetCatalog::SetLoadGroupNames(AssetCatalog::State(), names, 3);
    TestModel hallModel({"Body"}), cellarModel({"Body"}), followedModel({"Body"}), spareModel({"Body"});
    AssetCatalogItem* hall = AddModel("Hall.gto", hallModel);
    AssetCatalogItem* cellar = AddModel("Cellar.gto", cellarModel);
    AssetCatalogItem* followed = AddModel("Followed.gto", followedModel);
    AssetCatalogItem* spare = AddModel("Spare.gto", spareModel);
    spare->mGroupMask = 0x4;   // a mark from an earlier run, which the grouping clears
    Ren* hallRen = nullptr;
    Ren* cellarRen = nullptr;
    Ren* followedRen = nullptr;
    for (auto [model, ren] : {std::pair{"Hall.gto", &hallRen}, {"Cellar.gto", &cellarRen}, {"Followed.gto", &followedRen}})
        MakeDisplay("none", model, ren)->BuildRenderItems();
    hallRen->location->sectors.sectors = 0x1;
    cellarRen->location->sectors.sectors = 0x6;
    // The followed entity sits in the second sector only. Its model still ends with 0x7 and not
    // 0x2, because the camera tracks the entity and may need it anywhere.
    followedRen->location->sectors.sectors = 0x2;
    MorvekEngine engine;
    engine.AddCameraTrackedRen(followedRen->id);

    // An effect the level prepared (its marker): its definition and what it names go with the level.
    if (Def::DefTypeFromName("DT_VISUALFX_ASSETS") == 0)
        RegisterVisualFxSchema();
    const Def::DEF_MAP* vfxType = Def::DefGetType(Def::DefTypeFromName("DT_VISUALFX_ASSETS"));
    // The root element must carry the name the schema gives the type; the type name serves when
    // the schema has none.
    const std::string element = vfxType && vfxType->mDefinitionName ? vfxType->mDefinitionName : "DT_VISUALFX_ASSETS";
    const std::string text = "<" + element + "><effect><E/></effect><buckets><E/></buckets><renderpasses><E><bucket>0</bucket>"
                             "<material>fx/Glow.material</material><texture>fx/glow.tga</texture>"
                             "<geometryname>fx/Shard.gto</geometryname></E></renderpasses></" + element + ">";
    Def::Definition* record = nullptr;
    Def::DefAssetNames defNames;
    ASSERT_TRUE(Def::DefXMLReadFile(&record, Def::DefTypeFromName("DT_VISUALFX_ASSETS"), "glow.vfx", &defNames, text.c_str(),
                                    text.size(), true));
    const uint32_t effectKey = NameCrc("glow.vfx");
    // The catalog item points at the parsed record, while the test remains the one that deletes
    // it.
    AssetCatalogItem* effectItem = AssetCatalog::GetOrAddItem(effectKey, ASSET_TYPE_VISUALFX, 0, record, sizeof(Def::Definition));
    AssetCatalogItem* glow = AssetCatalog::GetOrAddItem(NameCrc("fx/Glow.material"), ASSET_TYPE_MATERIAL, 0, nullptr, 0);
    AssetCatalogItem* glowTexture = AssetCatalog::GetOrAddItem(NameCrc("fx/glow.tga"), ASSET_TYPE_TEXTURE, 0, nullptr, 0);
    AssetCatalogItem* shard = AssetCatalog::GetOrAddItem(NameCrc("fx/Shard.gto"), ASSET_TYPE_GTO_MODEL, 0, nullptr, 0);
    // Marks the effect as prepared by the level, which is what brings it and the material, texture
    // and model it names into the grouping.
    GetVisualEffectMgr()->prepared.insert(effectKey);

    MorvekGroupLevelAssets(&engine);
    EXPECT_EQ(hall->mGroupMask, 0x1u);
    EXPECT_EQ(cellar->mGroupMask, 0x6u);
    EXPECT_EQ(followed->mGroupMask, 0x7u);
    EXPECT_EQ(spare->mGroupMask, 0u);
    for (AssetCatalogItem* item : {effectItem, glow, glowTexture, shard}) {
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->mGroupMask, 0x7u) << item->mNameCrc;
    }
    // Groups, prepared effects and catalog items outlive the test, so they are cleared by hand.
    // The item is removed before its record is deleted, or the catalog would hold a dangling
    // pointer for a moment.
    AssetCatalog::ClearLoadGroups();
    GetVisualEffectMgr()->prepared.clear();
    AssetCatalog::RemoveItem(effectKey, ASSET_TYPE_VISUALFX);
    Def::DefinitionDelete(record);
}

// An actor preview keeps one behaviour body of every body type a previewed
// actor may be, whatever the list held before, and leaves other entries be.
TEST_F(ToolModeTest, AnActorPreviewAsksForOneBodyOfEachType)
{
    // The sizes are set before the actor is spawned; this one does not spawn.
    WritePack("preview", {Asset("Plenk/Actors/figure.actor.xml", ASSET_TYPE_ACTOR, "<Actor/>")});
    StartCatalog();
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "preview"));
    MakeEngine();
    BehaviorData::AssetPoolSizes& sizes = GetEngineBehaviorData().poolSizes;
    // The pool sizes belong to the engine's shared behaviour data, so a copy is kept and put back
    // at the end for later tests.
    const BehaviorData::AssetPoolSizes saved = sizes;
    sizes.Clear();
    sizes.SetPoolSize(NameCrc("MaleAverage"), 6);
    sizes.SetPoolSize(NameCrc("Ogre"), 4);
    EXPECT_TRUE(MorvekHandleNonWorldLevel("Plenk/Actors/figure.actor.xml", ""));
    for (const char* type : {"MaleAverage", "FemaleAverage", "MaleBrute", "FemaleGorvath", "Dwarf", "Grahl", "BigGrahl", "Pellik"})
        EXPECT_EQ(sizes.GetPoolSize(NameCrc(type)), 1) << type;
    EXPECT_EQ(sizes.GetPoolSize(NameCrc("Ogre")), 4);
    // Eight previewed types plus the untouched Ogre make nine. MaleAverage was already listed with
    // 6 and is set to 1 without a second entry.
    EXPECT_EQ(sizes.Entries().size(), 9u);
    EXPECT_EQ(sizes.Entries()[0].nameCrc, NameCrc("MaleAverage"));  // replaced in place
    sizes = saved;
}

} // namespace
} // namespace DisplayTest
