/*
 * Runs the pack-writing program on small folders of loose files and checks its result through the
 * asset catalog, or through its exit code and the absence of an output file. The usual path is to
 * write loose files, run the tool, start the catalog, open the packs and look items up by name CRC
 * and type. Packs have to be in LevelPacks before they are opened, and the global pack is opened
 * before the level pack where both are used.
 */
#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"

namespace {

// Returns what RunProgram gives back; the tests take 0 as success and anything else as a refusal.
int RunTool(std::vector<std::string> args)
{
    return RunProgram(QO_LPWRITE, std::move(args));
}

class LevelPackTool : public CatalogTest {};

TEST_F(LevelPackTool, PacksAFolderThatTheCatalogOpens)
{
    WriteFile("loose/Shared/Assets/FailureAssets/FailureAsset.lua", "-- failure");
    WriteFile("loose/Plenk/Scripts/intro.lua", "intro()");
    WriteFile("loose/Plenk/Levels/room.xml", "<room/>");
    // Without --list the tool packs what it finds under the root, so this pack holds all three
    // files.
    ASSERT_EQ(RunTool({"--name", "room", "--root", "loose", "--out", "LevelPacks/room_pc.lp"}), 0);
    // A list line is a path with an optional word after it. The comment line and the blank line
    // must be skipped, not taken as paths.
    WriteFile("gp.list", "Shared/Assets/FailureAssets/FailureAsset.lua preload\n# comment\n\n");
    ASSERT_EQ(RunTool({"--name", "gp", "--root", "loose", "--list", "gp.list", "--out", "LevelPacks/gp_pc.lp"}), 0);

    StartCatalog();
    ASSERT_TRUE(AssetCatalog::OpenGlobalPack(AssetCatalog::State()));
    AssetCatalogItem* failure =
        AssetCatalog::FindItem(NameCrc("Shared/Assets/FailureAssets/FailureAsset.lua"), ASSET_TYPE_SCRIPT);
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(failure->HasFlag(kAssetItemAlwaysPreload));
    // The level pack lists it too, without the flag: the item follows the
    // latest entry but stays with the global pack.
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "room"));
    // The pointer found before the second pack was opened is used again here: opening a pack
    // updates the existing item in place.
    EXPECT_EQ(failure->mPackId, 1);
    EXPECT_FALSE(failure->HasFlag(kAssetItemAlwaysPreload));
    AssetCatalogItem* intro = AssetCatalog::FindItem(NameCrc("Plenk/Scripts/intro.lua"), ASSET_TYPE_SCRIPT);
    ASSERT_NE(intro, nullptr);
    // The item's text is read between LockAsset and UnlockAsset.
    ASSERT_NE(AssetCatalog::LockAsset(intro), nullptr);
    EXPECT_EQ(ItemText(intro), "intro()");
    AssetCatalog::UnlockAsset(intro);
    EXPECT_NE(AssetCatalog::FindItem(NameCrc("Plenk/Levels/room.xml"), ASSET_TYPE_XML), nullptr);
}

TEST_F(LevelPackTool, RefusesUnknownTypesPathsLeavingTheFolderAndBadWords)
{
    WriteFile("loose/notes.txt", "no type has this extension");
    // notes.txt is the one file in the folder at this point, so its extension alone causes the
    // refusal. The later runs use lists that do not name it.
    EXPECT_NE(RunTool({"--name", "x", "--root", "loose", "--out", "LevelPacks/x_pc.lp"}), 0);
    WriteFile("bad.list", "../outside.xml\n");
    EXPECT_NE(RunTool({"--name", "x", "--root", "loose", "--list", "bad.list", "--out", "LevelPacks/x_pc.lp"}), 0);
    WriteFile("loose/a.xml", "<a/>");
    WriteFile("words.list", "a.xml sometimes\n");
    // a.xml exists and has a known type, which leaves the word after it as the reason to refuse.
    EXPECT_NE(RunTool({"--name", "x", "--root", "loose", "--list", "words.list", "--out", "LevelPacks/x_pc.lp"}), 0);
    EXPECT_FALSE(std::filesystem::exists("LevelPacks/x_pc.lp"));
    // Neither --root nor --out is given.
    EXPECT_NE(RunTool({"--name", "x"}), 0);
}

// A file listed as streamed becomes the pack's streamed block, with no type
// of its own and no entry; a pack has one such block.
TEST_F(LevelPackTool, AStreamedFileIsThePacksBlockAndASecondIsRefused)
{
    WriteFile("loose/Plenk/Levels/room.xml", "<room/>");
    WriteFile("loose/Streams/room.blob", "streamed bytes");
    WriteFile("loose/Streams/more.blob", "more");
    WriteFile("room.list", "Plenk/Levels/room.xml\nStreams/room.blob streamed\n");
    ASSERT_EQ(RunTool({"--name", "room", "--root", "loose", "--list", "room.list", "--out", "LevelPacks/room_pc.lp"}), 0);
    StartCatalog();
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "room"));
    const AssetPackDescriptor* pack = AssetCatalog::LevelPack(AssetCatalog::State());
    // The block holds the file's 14 bytes with no padding counted. more.blob is in the folder but
    // not listed, so it plays no part in this run.
    EXPECT_EQ(pack->tables.header.group2DataSize, std::string("streamed bytes").size());
    EXPECT_EQ(pack->tables.entries.size(), 1u);

    WriteFile("two.list", "Plenk/Levels/room.xml\nStreams/room.blob streamed\nStreams/more.blob streamed\n");
    EXPECT_NE(RunTool({"--name", "two", "--root", "loose", "--list", "two.list", "--out", "LevelPacks/two_pc.lp"}), 0);
    EXPECT_FALSE(std::filesystem::exists("LevelPacks/two_pc.lp"));
}

// The packs the build makes for the demo tree open and hold the loose files.
TEST_F(LevelPackTool, DemoPacksOpen)
{
    // The catalog is given relative paths, so the folder has to change before StartCatalog.
    std::filesystem::current_path(QO_DEMO_DIR);
    StartCatalog();
    ASSERT_TRUE(AssetCatalog::OpenGlobalPack(AssetCatalog::State())) << AssetCatalog::LastDiagnostic();
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "trainingroom_kestrines"));
    AssetCatalogItem* failure =
        AssetCatalog::FindItem(NameCrc("Shared/Assets/FailureAssets/FailureAsset.lua"), ASSET_TYPE_SCRIPT);
    ASSERT_NE(failure, nullptr);
    ASSERT_NE(AssetCatalog::LockAsset(failure), nullptr);
    // Opened in binary mode so that the comparison is byte for byte.
    std::ifstream loose("Shared/Assets/FailureAssets/FailureAsset.lua", std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(loose)), std::istreambuf_iterator<char>());
    EXPECT_EQ(ItemText(failure), expected);
    AssetCatalog::UnlockAsset(failure);
    AssetCatalog::Shutdown();
    // Goes back to the test's own root once the catalog has shut down, so the fixture's clean-up
    // does not start in the demo folder.
    std::filesystem::current_path(mRoot);
}

}  // namespace
