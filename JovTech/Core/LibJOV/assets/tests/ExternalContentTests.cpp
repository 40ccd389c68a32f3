/*
 * Follows external packs from the text of their lists to the catalog's pack table, then checks
 * level index files, load groups and the text and binary files the catalog writes during
 * development. The fixture-based tests run with a temporary data root as the current folder, so
 * relative paths land there. They share one catalog state, which exists from StartCatalog on, and
 * lists that are to be found at start must be written before that call. Expected files are
 * compared as exact text, so a change to field order, line ends or sorting shows here.
 */
#include "JovTech/Core/LibJOV/JOVMultiproc.h"
#include "JovTech/Core/LibJOV/assets/ExternalContent.h"
#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"
#include "platform/win32/ShellSupport.h"

#include <cstdio>
#include <filesystem>

namespace {

// Both numbers must be present, and 2 passes where 3 is refused. The rows with 0x3 exceed the
// limit in one number at a time, so each is tested by itself. The leading word is case-sensitive.
TEST(ExternalPackLists, PackinfoLineLimitsBothNumbers)
{
    struct Case {
        const char* line;
        bool accepted;
    } cases[] = {
        {"Packinfo 0x2 0x2", true},
        {"Packinfo 0x0 0x0\n", true},
        {"Packinfo 0x3 0x0", false},
        {"Packinfo 0x1 0x3", false},
        {"Packinfo 0x1", false},
        {"packinfo 0x1 0x1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckPackinfoLine(c.line), c.accepted) << c.line;
}

// Four of the seven lines after the heading become packs. "twowords short" lacks its third field,
// and the names "../escape" and "sub/dir" would lead out of the pack folder or below it, so they
// are dropped without ending the parse. The last line counts although it has no line feed.
TEST(ExternalPackLists, LinesAddPacksWithTheirFields)
{
    const std::string text =
        "Packinfo 0x1 0x2\n\n"
        "twowords short\n"
        "arena arena 0x1F\n"
        "songs songs 0x2 includes AUDIO\n"
        "other other 0x3 includes maps\n"
        "../escape esc 0x1\n"
        "sub/dir sub 0x1\n"
        "last last 0x4";
    std::vector<ExternalAssetPack> packs;
    EXPECT_EQ(ParseDlcPackList(text, "LevelPacks\\", false, 0, packs), 4);
    ASSERT_EQ(packs.size(), 4u);
    EXPECT_EQ(packs[0].name, "arena");
    EXPECT_EQ(packs[0].id, NameCrc("arena"));
    EXPECT_EQ(packs[0].value, 0x1Fu);
    EXPECT_FALSE(packs[0].audio);
    EXPECT_EQ(packs[0].packPath, "LevelPacks\\arena_pc.lp");
    EXPECT_EQ(packs[0].basePath, "LevelPacks\\arena");
    EXPECT_FALSE(packs[0].fromFixedList);
    // The word after "includes" sets the audio mark when it is AUDIO; "maps" in the same place
    // leaves it clear.
    EXPECT_TRUE(packs[1].audio);
    EXPECT_FALSE(packs[2].audio);
    EXPECT_EQ(packs[3].name, "last");

    // Without its "Packinfo" line a downloadable-content list adds nothing;
    // the fixed list has no such line.
    packs.clear();
    EXPECT_EQ(ParseDlcPackList("arena arena 0x1\n", "L\\", false, 0, packs), 0);
    EXPECT_EQ(ParseDlcPackList("arena arena 0x1\n", "L\\", true, 0, packs), 1);
    EXPECT_TRUE(packs[0].fromFixedList);
}

class ExternalContentScan : public CatalogTest {};

TEST_F(ExternalContentScan, InvertedListsReadAsTextAndPlainOnesUnchanged)
{
    // Each byte is complemented, so 'P' (0x50) is stored as 0xAF. The reader has to recognise this
    // from the content, as neither the name nor the call tells it which kind of list it gets.
    std::string inverted = "Packinfo 0x1 0x1\nmaps maps 0x1\n";
    for (char& c : inverted)
        c = static_cast<char>(~static_cast<unsigned char>(c));
    WriteFile("LevelPacks/inverted.txt", inverted);
    WriteFile("LevelPacks/plain.txt", "maps maps 0x1\n");
    std::string text;
    // The file was written with a slash and is opened here with a backslash, so the reader must
    // accept both separators.
    ASSERT_TRUE(ReadPackListText("LevelPacks\\inverted.txt", text));
    EXPECT_EQ(text, "Packinfo 0x1 0x1\nmaps maps 0x1\n");
    ASSERT_TRUE(ReadPackListText("LevelPacks/plain.txt", text));
    EXPECT_EQ(text, "maps maps 0x1\n");
    EXPECT_FALSE(ReadPackListText("LevelPacks/missing.txt", text));
}

TEST_F(ExternalContentScan, RemovedPacksDisappearUnlessFromTheFixedList)
{
    QEL::CoreInitialisedForTest core;  // threads are made only once the shell has started
    WriteFile("ExternalPackList.txt", "fixed fixed 0x1\n");
    WriteFile("LevelPacks/firstDLCList.txt", "Packinfo 0x1 0x1\ndlcmaps maps 0x2\n");
    StartCatalog();
    AssetCatalogState* state = AssetCatalog::State();
    ExternalContent* external = state->external;
    EXPECT_FALSE(AssetCatalog::IsExternalScanBusy(external));
    // The lookup ignores case: the list spells the name "dlcmaps".
    ASSERT_NE(AssetCatalog::FindExternalPack(external, "DLCMAPS"), nullptr);
    ASSERT_NE(AssetCatalog::FindExternalPack(external, "fixed"), nullptr);
    EXPECT_EQ(external->offers.size(), 1u);

    char path[260];
    // A listed pack resolves to the path stored with it, which has a backslash. A name no list
    // mentions, such as "room", falls back to a path built with a slash.
    AssetCatalog::ResolvePackPath(state, "dlcmaps", path, sizeof path);
    EXPECT_STREQ(path, "LevelPacks\\dlcmaps_pc.lp");
    AssetCatalog::ResolvePackPath(state, "room", path, sizeof path);
    EXPECT_STREQ(path, "LevelPacks/room_pc.lp");
    // No pack file was written for either name, so it is the list entry that makes "dlcmaps" count
    // as existing.
    EXPECT_TRUE(AssetCatalog::LevelPackExists(state, "dlcmaps"));
    EXPECT_FALSE(AssetCatalog::LevelPackExists(state, "room"));

    // With the worker pool on, the scan runs on a worker and Init's wait
    // marks the offers seen.
    JOVMultiprocSetEnabled(true);
    // The checks below read the offers with no further waiting, so with true the call must not
    // return until the scan on the worker has ended.
    ASSERT_TRUE(AssetCatalog::StartAsyncLoad(external, true));
    ASSERT_EQ(external->offers.size(), 1u);
    EXPECT_TRUE(external->offers[0].seen);
    // The placeholder offer has id 0 and no mask bits; other ids have no offer.
    EXPECT_FALSE(AssetCatalog::IsExternalContentPresent(0x1, 0));
    EXPECT_TRUE(AssetCatalog::IsExternalContentPresent(0x1, 77));

    std::remove("LevelPacks/firstDLCList.txt");
    // Each scan rebuilds what came from the lists in the folder. With the list deleted, its pack
    // and its offer both go, while the pack from the fixed list stays.
    ASSERT_TRUE(AssetCatalog::StartAsyncLoad(external, true));
    EXPECT_EQ(AssetCatalog::FindExternalPack(external, "dlcmaps"), nullptr);
    EXPECT_NE(AssetCatalog::FindExternalPack(external, "fixed"), nullptr);
    EXPECT_TRUE(external->offers.empty());
    // A null pointer starts the walk and the previous pack continues it. Null comes back after the
    // last one, here after a single step.
    const ExternalAssetPack* first = AssetCatalog::NextExternalPack(external, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(AssetCatalog::NextExternalPack(external, first), nullptr);
}

// The number picks the platform text in the file name: 3 gives "ps3", 2 gives "x360" and 0 gives
// "pc". The index path has no platform part.
TEST(PackNames, PlatformTextsAndIndexPath)
{
    char out[260];
    AssetCatalog::LevelPackPath("room", 3, out, sizeof out);
    EXPECT_STREQ(out, "LevelPacks\\room_ps3.lp");
    AssetCatalog::LevelPackPath("room", 2, out, sizeof out);
    EXPECT_STREQ(out, "LevelPacks\\room_x360.lp");
    AssetCatalog::LevelPackPath("room", 0, out, sizeof out);
    EXPECT_STREQ(out, "LevelPacks\\room_pc.lp");
    AssetCatalog::LevelIndexPath("room", out, sizeof out);
    EXPECT_STREQ(out, "LevelPacks\\LevelIndex_room.csv");
}

class LevelIndex : public CatalogTest {};

// In a row the fifth field is the name's CRC in hexadecimal, the sixth the type in decimal and the
// seventh the group mask. A row takes effect only if it has all its fields, ends in a line feed
// and names an item the catalog already knows.
TEST_F(LevelIndex, LinesSetGroupMasksOfKnownAssets)
{
    StartCatalog();
    AssetCatalogItem* known =
        AssetCatalog::AddItem(NameCrc("a/b.xml"), ASSET_TYPE_XML, 0, "a/b.xml", nullptr, nullptr);
    char line[512];
    std::string csv;
    std::snprintf(line, sizeof line, " asset:, 1 , 0.5 , 2.0 , %x , %d , %d , a/b.xml , x , y \n", NameCrc("a/b.xml"),
                  static_cast<int>(ASSET_TYPE_XML), 6);
    csv += line;
    // This asset was never added to the catalog, so the row must neither create an item nor reach
    // the result.
    std::snprintf(line, sizeof line, " asset:, 1 , 0.5 , 2.0 , %x , %d , %d , gone.xml , x , y \n", NameCrc("gone.xml"),
                  static_cast<int>(ASSET_TYPE_XML), 1);
    csv += line;
    csv += " asset:, 1 , 0.5 , 2.0 , 1234 , 5 , 6 , too , few\n";
    // The mask 9 differs from the 6 of the first row on purpose: had this row been read, the check
    // for 6 below would fail.
    std::snprintf(line, sizeof line, " asset:, 1 , 0.5 , 2.0 , %x , %d , %d , a/b.xml , x , y ", NameCrc("a/b.xml"),
                  static_cast<int>(ASSET_TYPE_XML), 9);
    csv += line;  // no line feed: ignored
    WriteFile("LevelPacks/LevelIndex_room.csv", csv);

    std::vector<AssetCatalogItem*> items;
    ASSERT_TRUE(AssetCatalog::ReadLevelIndex(AssetCatalog::State(), "room", &items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], known);
    EXPECT_EQ(known->mGroupMask, 6u);
    EXPECT_FALSE(AssetCatalog::ReadLevelIndex(AssetCatalog::State(), "missing", &items));
    EXPECT_FALSE(AssetCatalog::ReloadChangedAssets(AssetCatalog::State(), "room", 4));

    const char* names[] = {"near", "far"};
    AssetCatalog::SetLoadGroupNames(AssetCatalog::State(), names, 2);
    EXPECT_EQ(AssetCatalog::GetLoadGroupCount(AssetCatalog::State()), 2);
    known->mGroupMask = 0;
    // A mask of 0 asks for every named group. With two names that is bits 0 and 1, so the item
    // ends up with 3.
    AssetCatalog::SetItemGroups(AssetCatalog::State(), 0, known, nullptr, nullptr, nullptr);
    EXPECT_EQ(known->mGroupMask, 3u);
    known->mGroupMask = 0xFF;
    // Clamping removes the bits that have no named group: with two groups 0xFF becomes 3.
    AssetCatalog::ClampGroupMasks(AssetCatalog::State());
    EXPECT_EQ(known->mGroupMask, 3u);
    // Clearing the groups also resets the masks of the items, so no item keeps a bit for a group
    // that is gone.
    AssetCatalog::ClearLoadGroups();
    EXPECT_EQ(known->mGroupMask, 0u);
}

}  // namespace

namespace {

class LoadGroups : public CatalogTest {};

// The mask 0x2 is bit 1, the group "yard". The crate is added twice under different names, so its
// model line counts 2 and both names follow, while the texture and material given with the first
// call appear once.
TEST_F(LoadGroups, DebugListsShowEachGroupsModelsAndWhatTheyBring)
{
    StartCatalog();
    auto add = [](const char* path, uint32_t type) {
        return AssetCatalog::AddItem(NameCrc(path), type, 0, path, nullptr, nullptr);
    };
    AssetCatalogItem* crate = add("m/crate.gto", ASSET_TYPE_GTO_MODEL);
    AssetCatalogItem* wood = add("t/wood.dds", ASSET_TYPE_TEXTURE);
    AssetCatalogItem* oak = add("mat/oak.material", ASSET_TYPE_MATERIAL);
    AssetCatalogItem* sky = add("m/sky.gto", ASSET_TYPE_GTO_MODEL);
    AssetCatalogItem* lamp = add("m/lamp.gto", ASSET_TYPE_GTO_MODEL);
    AssetCatalogState* state = AssetCatalog::State();
    const char* names[] = {"hall", "yard"};
    AssetCatalog::SetLoadGroupNames(state, names, 2);
    AssetCatalog::SetItemGroups(state, 0x2, crate, wood, oak, "crate01");
    AssetCatalog::SetItemGroups(state, 0x2, crate, nullptr, nullptr, "crate02");
    AssetCatalog::SetItemGroups(state, 0, sky, nullptr, nullptr, "sky");  // every group
    // A mask with all bits set does not repeat the lamp under each named group: it goes to the
    // separate STATIC section at the end.
    AssetCatalog::AddGroupMembers(state, 0xFFFFFFFF, lamp, nullptr, nullptr, "lamp");
    EXPECT_EQ(crate->mGroupMask, 0x2u);
    EXPECT_EQ(wood->mGroupMask, 0x2u);
    EXPECT_EQ(oak->mGroupMask, 0u);  // the material's mask is left alone
    EXPECT_EQ(sky->mGroupMask, 0x3u);
    AssetCatalog::WriteAssetGroupDebugLists(state, "town");

    // Opened as binary so that the "\r\n" line ends reach the comparison unchanged.
    std::ifstream in("LevelPacks/AssetGroupDebugLists_town.csv", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string bar(77, '=');
    // Groups come in index order, and the models inside a group by name: "m/crate.gto" precedes
    // "m/sky.gto". The number after each comma repeats the group's index.
    const std::string expected = "Loadgroup,0,hall,," + bar + "\r\n" +
                                 ",0,Model:,m/sky.gto,count:,1\r\n"
                                 ",0,Ren:,sky\r\n"
                                 "Loadgroup,1,yard,," + bar + "\r\n" +
                                 ",1,Model:,m/crate.gto,count:,2\r\n"
                                 ",1,Texture:,t/wood.dds\r\n"
                                 ",1,Material:,mat/oak.material\r\n"
                                 ",1,Ren:,crate01\r\n"
                                 ",1,Ren:,crate02\r\n"
                                 ",1,Model:,m/sky.gto,count:,1\r\n"
                                 ",1,Ren:,sky\r\n"
                                 "STATIC Group " + std::string(50, '=') + "\r\n"
                                 ",STATIC,Model:,m/lamp.gto,count:,1\r\n"
                                 ",STATIC,Ren:,lamp\r\n";
    EXPECT_EQ(text, expected);
}

// The lists name items by pointer and order them by name: items of a level
// pack die when it closes, so the lists start again.
TEST_F(LoadGroups, ClosingTheLevelPackDropsItsModelsFromTheLists)
{
    WritePack("room", {Asset("Plenk/Models/crate.gto", ASSET_TYPE_GTO_MODEL, "model")});
    StartCatalog();
    AssetCatalogState* state = AssetCatalog::State();
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(state, "room"));
    // The pointer belongs to an item the pack brought in. It must not be used after
    // CloseLevelPack, which is why the check below looks at the written text alone.
    AssetCatalogItem* crate = AssetCatalog::FindItem(NameCrc("Plenk/Models/crate.gto"), ASSET_TYPE_GTO_MODEL);
    ASSERT_NE(crate, nullptr);
    const char* names[] = {"hall"};
    AssetCatalog::SetLoadGroupNames(state, names, 1);
    AssetCatalog::SetItemGroups(state, 0x1, crate, nullptr, nullptr, "crate01");
    AssetCatalog::CloseLevelPack(state);
    AssetCatalog::WriteAssetGroupDebugLists(state, "next");
    std::ifstream in("LevelPacks/AssetGroupDebugLists_next.csv", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Headings of groups may remain in the file, so the test looks for a model line rather than
    // for an empty file.
    EXPECT_EQ(text.find("Model:"), std::string::npos) << text;
}

}  // namespace

namespace {

class DevelopmentOutputs : public CatalogTest {
protected:
    // A file that cannot be opened reads as an empty string, so comparing with a non-empty text
    // also proves that the file exists.
    static std::string ReadAll(const char* path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(DevelopmentOutputs, CatalogFileCargoBlobsAndUsedAssetList)
{
    StartCatalog();
    EXPECT_EQ(AssetCatalog::AppendToCatalogFile("Shared\\new.xml"), 0);
    EXPECT_EQ(AssetCatalog::AppendToCatalogFile("Shared\\new.xml"), 0);  // now known: not written again
    // A name without an extension has no type, so it is refused with status 5. The unknown
    // extension on the next line must leave the file alone too, which the single expected line
    // confirms.
    EXPECT_EQ(AssetCatalog::AppendToCatalogFile("noext"), 5);
    AssetCatalog::RecordNewAsset("notes.unknown");
    EXPECT_EQ(ReadAll("AssetCatalog_Generic.txt"), "a\tShared\\new.xml\n");
    // The file keeps the backslash as given, but the item is named and hashed with a slash.
    // Looking it up by the CRC of the backslash spelling would ask for a different key.
    AssetCatalogItem* added = AssetCatalog::FindItem(NameCrc("Shared/new.xml"), ASSET_TYPE_XML);
    ASSERT_NE(added, nullptr);
    EXPECT_STREQ(added->mName, "Shared/new.xml");

    // Init starts the file with a blob of its own that holds the level's name, so it has to run
    // before WriteBlob adds to the file.
    CargoData::Init(AssetCatalog::State(), "town");
    CargoData::WriteBlob(AssetCatalog::State(), "Lights", 5, "light", false);
    const std::string cargo = ReadAll("LevelPacks/CargoData_town.bin");
    const auto* lead = reinterpret_cast<const uint8_t*>(cargo.data());
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(FindLevelPackBlob(lead, cargo.size(), NameCrc("CargoData::Init"), &data, &length));
    EXPECT_STREQ(reinterpret_cast<const char*>(data), "town");
    ASSERT_TRUE(FindLevelPackBlob(lead, cargo.size(), NameCrc("Lights"), &data, &length));
    // The blob was written as 5 bytes without a terminator, so the text must be built from the
    // length. The level name above is compared as a C string and therefore needs its zero in the
    // file.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), length), "light");
    EXPECT_EQ(cargo.size(), 32u + 32u);

    // The flag is set by hand in place of a real load. The list takes items that have had data.
    added->mFlags |= kAssetItemHasHadData;
    char out[260];
    // Two spellings of one path, with "./" and a backslash or with a plain slash, must come out as
    // a single line in the used list.
    AssetCatalog::ResolveAssetPath("./Sandbox\\x.lua", out, sizeof out, true);
    AssetCatalog::ResolveAssetPath("Sandbox/x.lua", out, sizeof out, true);
    ASSERT_TRUE(AssetCatalog::WriteUsedAssetList("used.txt"));
    EXPECT_EQ(ReadAll("used.txt"), "Shared\\new.xml\nSandbox\\x.lua\n");
}

// The access list names the assets looked up so far, once each, and not
// those only known; without a catalog nothing is written.
TEST_F(DevelopmentOutputs, TheAccessListNamesTheAssetsLookedUpSoFar)
{
    EXPECT_FALSE(AssetCatalog::WriteAccesses("early.txt"));
    EXPECT_FALSE(std::filesystem::exists("early.txt"));
    StartCatalog();
    ASSERT_EQ(AssetCatalog::AppendToCatalogFile("Shared\\seen.xml"), 0);
    ASSERT_EQ(AssetCatalog::AppendToCatalogFile("Shared\\unseen.xml"), 0);
    AssetCatalogItem* unseen = AssetCatalog::FindItem(NameCrc("Shared/unseen.xml"), ASSET_TYPE_XML);
    ASSERT_NE(unseen, nullptr);
    // FindItem itself marks an item as looked up, so fetching the pointer has already spoiled the
    // case. Clearing the bit puts the item back to known but not looked up.
    unseen->mFlags &= ~uint32_t(kAssetItemLookedUp);
    ASSERT_NE(AssetCatalog::FindItem(NameCrc("Shared/seen.xml"), ASSET_TYPE_XML), nullptr);
    ASSERT_NE(AssetCatalog::FindItem(NameCrc("Shared/seen.xml"), ASSET_TYPE_XML), nullptr);
    ASSERT_TRUE(AssetCatalog::WriteAccesses("accessed_assets.txt"));
    const std::string list = ReadAll("accessed_assets.txt");
    EXPECT_NE(list.find("Shared\\seen.xml\n"), std::string::npos) << list;
    // Equal first and last positions mean that the line occurs once, although the item was looked
    // up twice.
    EXPECT_EQ(list.find("Shared\\seen.xml\n"), list.rfind("Shared\\seen.xml\n")) << "once: " << list;
    EXPECT_EQ(list.find("unseen"), std::string::npos) << list;
}

}  // namespace
