/*
 * Exercises the asset catalog through its calls: packs opening, binding and closing, single items
 * being filed, loaded and unloaded, path and name helpers, and locking across threads. Pack tests
 * write their files first, then start the catalog and open packs in a chosen order, because an
 * item bound by an earlier pack is reused by a later one. They then check the state those steps
 * leave behind: item fields, the packs' entryItems arrays, lock counts and the last diagnostic.
 * Callbacks are swapped in where a test must count calls, slow them down or supply its own data.
 */
#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"
#include "tests/support/Mutator.h"

#include <CoreFoundation/CFRunLoop.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

namespace {

// The global pack carries this script so that scripts without data of their own have something to
// show. Tests recognise it by its text "-- failure".
const char* const kFailureLua = "Shared/Assets/FailureAssets/FailureAsset.lua";

// Fixture for tests that open packs. OpenGlobal gives them a global pack with the script failure
// asset, a shared script and an XML file; tests that need other global contents write their own
// "gp" and start the catalog themselves.
class AssetCatalogPacks : public CatalogTest {
protected:
    void OpenGlobal()
    {
        WritePack("gp", {Asset(kFailureLua, ASSET_TYPE_SCRIPT, "-- failure"),
                         Asset("Shared/Scripts/common.lua", ASSET_TYPE_SCRIPT, "common()"),
                         Asset("Shared/shared.xml", ASSET_TYPE_XML, "<shared/>")});
        StartCatalog();
        // A fatal assertion in a helper returns from the helper alone, so the diagnostic printed
        // here explains the failures that follow in the calling test.
        ASSERT_TRUE(AssetCatalog::OpenGlobalPack(AssetCatalog::State())) << AssetCatalog::LastDiagnostic();
    }
};

// Opens a level pack over the global one and follows an item of each from lookup to its bytes. The
// fixture text is compared as a whole, so a wrong offset or size in the pack would show.
TEST_F(AssetCatalogPacks, EntriesBindByNameAndTypeAndFeedTheirExactBytes)
{
    OpenGlobal();
    WritePack("room", {Asset("Plenk/Levels/room/room.xml", ASSET_TYPE_XML, "<level name=\"room\"/>"),
                       Asset("Plenk/Scripts/room.lua", ASSET_TYPE_SCRIPT, "room()")});
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "room"));
    EXPECT_TRUE(AssetCatalog::IsPackOpen());

    AssetCatalogItem* xml = AssetCatalog::FindItem(NameCrc("Plenk/Levels/room/room.xml"), ASSET_TYPE_XML);
    ASSERT_NE(xml, nullptr);
    EXPECT_STREQ(xml->mName, "Plenk/Levels/room/room.xml");
    EXPECT_STREQ(xml->BaseName(), "room.xml");
    // The pack id tells which pack an item came from: 2 for this level pack, and 1 below for the
    // item of the global pack.
    EXPECT_EQ(xml->mPackId, 2);
    EXPECT_TRUE(xml->HasFlag(kAssetItemInOpenPack));
    // The type is part of the lookup: the right key with the wrong type finds nothing, while type
    // 0 accepts the item whatever its type is.
    EXPECT_EQ(AssetCatalog::FindItem(NameCrc("Plenk/Levels/room/room.xml"), ASSET_TYPE_SCRIPT), nullptr);
    EXPECT_EQ(AssetCatalog::FindItem(NameCrc("Plenk/Levels/room/room.xml"), 0), xml);

    // The lock brings in the data and raises the count to 1. The matching unlock returns the count
    // that remains, which is 0 here.
    void* data = AssetCatalog::LockAsset(xml);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(ItemText(xml), "<level name=\"room\"/>");
    EXPECT_EQ(xml->mLockCount.load(), 1);
    EXPECT_TRUE(xml->HasFlag(kAssetItemHasHadData));
    EXPECT_EQ(AssetCatalog::UnlockAsset(xml), 0);

    AssetCatalogItem* common = AssetCatalog::FindItem(NameCrc("Shared/Scripts/common.lua"), ASSET_TYPE_SCRIPT);
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(common->mPackId, 1);
    uint32_t size = 0;
    AssetCatalogItem* locked = nullptr;
    void* bytes = nullptr;
    // Lookup, load and lock happen in one call, which must still be paired with UnlockAsset. The
    // text is built from `size` because the asset's bytes carry no terminating zero of their own.
    ASSERT_TRUE(AssetCatalog::LockAssetData(NameCrc("Shared/Scripts/common.lua"), ASSET_TYPE_SCRIPT, &locked, &bytes,
                                            &size));
    EXPECT_EQ(locked, common);
    EXPECT_EQ(std::string(static_cast<char*>(bytes), size), "common()");
    AssetCatalog::UnlockAsset(common);
}

// A script key that no open pack holds must give a flagged item with the failure script's text,
// not null. When a pack with that path opens later, a lookup under the same key must lead to the
// real item and its own text.
TEST_F(AssetCatalogPacks, MissingAssetCarriesFailureAssetUntilAPackProvidesIt)
{
    OpenGlobal();
    const uint32_t key = NameCrc("Plenk/Scripts/later.lua");
    AssetCatalogItem* placeholder = AssetCatalog::GetAsset(key, ASSET_TYPE_SCRIPT, true);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->HasFlag(kAssetItemFailureAsset));
    EXPECT_EQ(ItemText(placeholder), "-- failure");
    // Asking again must return the item made above; a second placeholder under the same key would
    // make this comparison fail.
    EXPECT_EQ(AssetCatalog::FindAsset(key, ASSET_TYPE_SCRIPT, true), placeholder);
    // Types without a failure path give nothing.
    EXPECT_EQ(AssetCatalog::GetAsset(NameCrc("none.xml"), ASSET_TYPE_XML, true), nullptr);
    EXPECT_EQ(AssetCatalog::FindAsset(0, ASSET_TYPE_SCRIPT, true), nullptr);
    // Key 0 names nothing: no placeholder is filed under it, twice or once.
    EXPECT_EQ(AssetCatalog::GetAsset(0, ASSET_TYPE_SCRIPT, true), nullptr);
    EXPECT_EQ(AssetCatalog::GetAsset(0, ASSET_TYPE_SCRIPT, true), nullptr);

    WritePack("room", {Asset("Plenk/Scripts/later.lua", ASSET_TYPE_SCRIPT, "later()")});
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "room"));
    AssetCatalogItem* real = AssetCatalog::FindItem(key, ASSET_TYPE_SCRIPT);
    ASSERT_NE(real, nullptr);
    EXPECT_FALSE(real->HasFlag(kAssetItemFailureAsset));
    ASSERT_NE(AssetCatalog::LockAsset(real), nullptr);
    EXPECT_EQ(ItemText(real), "later()");
    AssetCatalog::UnlockAsset(real);
}

// A global-pack item that could not load carries the failure asset; a level
// pack that provides it retires that item, which still lives in the global
// pack's item block and dies with it.
TEST_F(AssetCatalogPacks, PackItemReplacedAsPlaceholderDiesWithItsOwnPack)
{
    // The entry with zero bytes is accepted when the pack is built and opened. The failure comes
    // later, when the item is locked and there is nothing to load.
    WritePack("gp", {Asset(kFailureLua, ASSET_TYPE_SCRIPT, "-- failure"), Asset("Shared/Scripts/empty.lua", ASSET_TYPE_SCRIPT, "")});
    StartCatalog();
    AssetCatalogState* state = AssetCatalog::State();
    ASSERT_TRUE(AssetCatalog::OpenGlobalPack(state)) << AssetCatalog::LastDiagnostic();
    const uint32_t key = NameCrc("Shared/Scripts/empty.lua");
    AssetCatalogItem* empty = AssetCatalog::FindItem(key, ASSET_TYPE_SCRIPT);
    ASSERT_NE(empty, nullptr);
    // The lock still succeeds because the failure asset supplies the data; the flag checked next
    // tells this apart from a normal load.
    ASSERT_NE(AssetCatalog::LockAsset(empty), nullptr);
    EXPECT_TRUE(empty->HasFlag(kAssetItemFailureAsset));
    AssetCatalog::UnlockAsset(empty);

    WritePack("room", {Asset("Shared/Scripts/empty.lua", ASSET_TYPE_SCRIPT, "filled()")});
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(state, "room"));
    AssetCatalogItem* real = AssetCatalog::FindItem(key, ASSET_TYPE_SCRIPT);
    ASSERT_NE(real, nullptr);
    ASSERT_NE(AssetCatalog::LockAsset(real), nullptr);
    EXPECT_EQ(ItemText(real), "filled()");
    AssetCatalog::UnlockAsset(real);
    // Closing both packs and shutting down must not touch the freed block.
    AssetCatalog::CloseLevelPack(state);
    AssetCatalog::CloseAssetPack(state, AssetCatalog::GlobalPack(state));
    // The pointer is compared and not followed, since the block it points into went with the
    // global pack. Were it still in the retired list, Shutdown would come to it after its memory
    // is gone.
    for (const AssetCatalogItem* item : state->retired)
        EXPECT_NE(item, empty);
    AssetCatalog::Shutdown();
}

// An extra pack that names an item of the level pack binds that item; when
// the level pack closes, the item dies with its block and the extra pack
// must not keep it.
TEST_F(AssetCatalogPacks, ClosingAPackTakesItsItemsFromThePacksThatStayOpen)
{
    OpenGlobal();
    AssetCatalogState* state = AssetCatalog::State();
    WritePack("room", {Asset("Plenk/Scripts/room.lua", ASSET_TYPE_SCRIPT, "room()")});
    WritePack("dlc1", {Asset("Plenk/Scripts/room.lua", ASSET_TYPE_SCRIPT, "dlc()"), Asset("Plenk/Scripts/dlc.lua", ASSET_TYPE_SCRIPT, "own()")});
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(state, "room"));
    ASSERT_TRUE(AssetCatalog::LoadPackByName(state, "dlc1", 0));
    ExtraPackNode* dlc = AssetCatalog::FindLoadedPack("dlc1");
    ASSERT_NE(dlc, nullptr);
    AssetCatalogItem* room = AssetCatalog::FindItem(NameCrc("Plenk/Scripts/room.lua"), ASSET_TYPE_SCRIPT);
    // Slots in entryItems follow the order of the entries, so slot 0 is room.lua. It must hold the
    // level pack's item, because that pack was opened first.
    ASSERT_EQ(dlc->descriptor.entryItems[0], room);

    AssetCatalog::CloseLevelPack(state);
    // The slot is cleared while the extra pack itself stays open. Slot 1, checked below, belongs
    // to dlc1's own item and must come through the close unchanged.
    EXPECT_EQ(dlc->descriptor.entryItems[0], nullptr);
    AssetCatalogItem* own = AssetCatalog::FindItem(NameCrc("Plenk/Scripts/dlc.lua"), ASSET_TYPE_SCRIPT);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(dlc->descriptor.entryItems[1], own);
    AssetCatalog::CloseAllExtraPacks();

    // The other way round: a level pack that binds an extra pack's item.
    ASSERT_TRUE(AssetCatalog::LoadPackByName(state, "dlc1", 0));
    // The order of opening decides whose item is shared. With dlc1 loaded first, the level pack's
    // slot 0 refers to dlc1's item, so closing the extra packs has to clear it.
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(state, "room"));
    ASSERT_NE(AssetCatalog::LevelPack(state)->entryItems[0], nullptr);
    AssetCatalog::CloseAllExtraPacks();
    EXPECT_EQ(AssetCatalog::LevelPack(state)->entryItems[0], nullptr);
    AssetCatalog::CloseLevelPack(state);
}

// Number of calls CountingUnload has seen. The test sets it to 0 just before the step it measures,
// so earlier unloads do not count.
int gUnloads = 0;

// Counts the call and then passes it on to RawUnload. Counting alone would leave the item's data
// in place, and the leak check at the end of the test would be about this callback instead of the
// catalog.
void CountingUnload(AssetCatalogItem* item, uint32_t flags, bool force)
{
    ++gUnloads;
    RawUnload(item, flags, force);
}

// Items of a closing pack leave with their data unloaded: one an extra pack
// took over after it was loaded, and one a holder still has locked.
TEST_F(AssetCatalogPacks, ClosingAPackUnloadsEveryItemItDestroys)
{
    OpenGlobal();
    AssetCatalogState* state = AssetCatalog::State();
    AssetCatalog::SetUnloadCallback(AssetCallbackSlot::Script, CountingUnload);
    WritePack("room", {Asset("Plenk/Scripts/room.lua", ASSET_TYPE_SCRIPT, "room()"),
                       Asset("Plenk/Scripts/held.lua", ASSET_TYPE_SCRIPT, "held()")});
    WritePack("dlc1", {Asset("Plenk/Scripts/room.lua", ASSET_TYPE_SCRIPT, "dlc()")});
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(state, "room"));
    AssetCatalogItem* room = AssetCatalog::FindItem(NameCrc("Plenk/Scripts/room.lua"), ASSET_TYPE_SCRIPT);
    AssetCatalogItem* held = AssetCatalog::FindItem(NameCrc("Plenk/Scripts/held.lua"), ASSET_TYPE_SCRIPT);
    ASSERT_NE(room, nullptr);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(AssetCatalog::LockAsset(room), nullptr);
    // The data stays loaded after this release, with no lock on it. That makes room.lua the first
    // of the two items the close must unload; held.lua, still locked, is the second.
    AssetCatalog::UnlockAsset(room);
    ASSERT_NE(AssetCatalog::LockAsset(held), nullptr);  // never unlocked: the record goes with the pack
    ASSERT_TRUE(AssetCatalog::LoadPackByName(state, "dlc1", 0));
    ASSERT_EQ(AssetCatalog::FindLoadedPack("dlc1")->descriptor.entryItems[0], room);

    // Both items are loaded by now and dlc1 has bound room.lua. Counting from here, a result of 1
    // would mean that the shared item or the locked one left without its unload.
    gUnloads = 0;
    AssetCatalog::CloseLevelPack(state);
    EXPECT_EQ(gUnloads, 2);  // and the sanitizer finds no bytes left behind
    EXPECT_EQ(AssetCatalog::FindItem(NameCrc("Plenk/Scripts/held.lua"), ASSET_TYPE_SCRIPT), nullptr);
    AssetCatalog::CloseAllExtraPacks();
}

// A placeholder that lost the failure asset's name when the global pack
// closed, then replaced by a level pack: retiring it frees it exactly once.
TEST_F(AssetCatalogPacks, NamelessPlaceholderIsRetiredOnce)
{
    OpenGlobal();
    AssetCatalogState* state = AssetCatalog::State();
    const uint32_t key = NameCrc("Plenk/Scripts/later.lua");
    AssetCatalogItem* placeholder = AssetCatalog::GetAsset(key, ASSET_TYPE_SCRIPT, true);
    ASSERT_NE(placeholder, nullptr);
    ASSERT_TRUE(placeholder->HasFlag(kAssetItemFailureAsset));
    // The placeholder's name is the failure asset's path, which lives in the global pack's memory.
    // The name must therefore become null when that pack closes, while the placeholder itself
    // stays filed under its key.
    AssetCatalog::CloseAssetPack(state, AssetCatalog::GlobalPack(state));
    ASSERT_EQ(placeholder->mName, nullptr);
    ASSERT_TRUE(AssetCatalog::OpenGlobalPack(state));

    WritePack("room", {Asset("Plenk/Scripts/later.lua", ASSET_TYPE_SCRIPT, "later()")});
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(state, "room"));
    AssetCatalogItem* real = AssetCatalog::FindItem(key, ASSET_TYPE_SCRIPT);
    ASSERT_NE(real, nullptr);
    ASSERT_NE(AssetCatalog::LockAsset(real), nullptr);
    EXPECT_EQ(ItemText(real), "later()");
    AssetCatalog::UnlockAsset(real);
}

// An item made alone and bound by a pack goes when it loses its name and
// data; the pack that bound it must not keep it.
TEST_F(AssetCatalogPacks, FreedItemLeavesThePacksThatBoundIt)
{
    OpenGlobal();
    AssetCatalogState* state = AssetCatalog::State();
    const uint32_t key = NameCrc("Plenk/mem.xml");
    // The test does not free this buffer itself: it is handed to the new item as its data. Eight
    // bytes hold the seven characters of "memory!" and the terminating zero.
    auto* bytes = static_cast<char*>(jov_alloc(16, 8, 14, "test", __FILE__, __LINE__));
    std::memcpy(bytes, "memory!", 8);
    AssetCatalogItem* item = AssetCatalog::GetOrAddItem(key, ASSET_TYPE_XML, 0, bytes, 8);
    WritePack("dlc1", {Asset("Plenk/mem.xml", ASSET_TYPE_XML, "<dlc/>")});
    WritePack("dlc2", {Asset("Plenk/mem.xml", ASSET_TYPE_XML, "<dlc2/>")});
    ASSERT_TRUE(AssetCatalog::LoadPackByName(state, "dlc1", 0));  // names the item
    ASSERT_TRUE(AssetCatalog::LoadPackByName(state, "dlc2", 0));  // binds it too
    ExtraPackNode* dlc2 = AssetCatalog::FindLoadedPack("dlc2");
    ASSERT_NE(dlc2, nullptr);
    ASSERT_EQ(dlc2->descriptor.entryItems[0], item);
    // Closing dlc1 takes the name; unloading the nameless item frees it.
    ExtraPackNode* dlc1 = AssetCatalog::FindLoadedPack("dlc1");
    AssetCatalog::CloseAssetPack(state, &dlc1->descriptor);
    ASSERT_EQ(item->mName, nullptr);
    ASSERT_NE(item->mData, nullptr);
    // No lock is held, so an unforced unload is enough. The checks that follow go through a lookup
    // and dlc2's slot and do not follow `item`, which has been freed by then.
    AssetCatalog::UnloadAsset(item, false);
    EXPECT_EQ(AssetCatalog::FindItem(key, ASSET_TYPE_XML), nullptr);
    EXPECT_EQ(dlc2->descriptor.entryItems[0], nullptr);
}

// Closing a level pack must remove what that pack brought in and leave alone what the global pack
// had bound before it, even where both packs list the same path.
TEST_F(AssetCatalogPacks, ClosingThePackUnfilesItsItemsAndKeepsTheGlobalOnes)
{
    OpenGlobal();
    // common.lua is in both packs with different bytes, so the text read later tells which pack
    // supplied it.
    WritePack("room", {Asset("Plenk/Scripts/room.lua", ASSET_TYPE_SCRIPT, "room()"),
                       Asset("Shared/Scripts/common.lua", ASSET_TYPE_SCRIPT, "level copy")});
    AssetCatalogState* state = AssetCatalog::State();
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(state, "room"));
    const AssetPackDescriptor* level = AssetCatalog::LevelPack(state);
    // "ROOM" names the same pack in spite of its case. The call succeeds and the descriptor keeps
    // its address, so pointers taken before it remain usable.
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(state, "ROOM"));  // already open: kept as it is
    EXPECT_EQ(AssetCatalog::LevelPack(state), level);

    // An item the global pack bound keeps pack id 1 and its global bytes.
    AssetCatalogItem* common = AssetCatalog::FindItem(NameCrc("Shared/Scripts/common.lua"), ASSET_TYPE_SCRIPT);
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(common->mPackId, 1);
    ASSERT_NE(AssetCatalog::LockAsset(common), nullptr);
    EXPECT_EQ(ItemText(common), "common()");
    AssetCatalog::UnlockAsset(common);

    AssetCatalogItem* room = AssetCatalog::FindItem(NameCrc("Plenk/Scripts/room.lua"), ASSET_TYPE_SCRIPT);
    ASSERT_NE(AssetCatalog::LockAsset(room), nullptr);
    AssetCatalog::UnlockAsset(room);
    AssetCatalog::CloseLevelPack(state);
    EXPECT_FALSE(AssetCatalog::IsPackOpen());
    EXPECT_EQ(AssetCatalog::FindItem(NameCrc("Plenk/Scripts/room.lua"), ASSET_TYPE_SCRIPT), nullptr);
    // An item is also filed under its bare file name. That short key must go with the full one, or
    // a lookup would reach an item whose block has been freed.
    EXPECT_EQ(AssetCatalog::FindItem(NameCrc("room.lua"), ASSET_TYPE_SCRIPT), nullptr);
    EXPECT_EQ(AssetCatalog::FindItem(NameCrc("Shared/Scripts/common.lua"), ASSET_TYPE_SCRIPT), common);
}

// The item exists before the pack opens, so the pack can lend it a name and an id but does not own
// it. Closing must take back what was lent and leave the item in the catalog.
TEST_F(AssetCatalogPacks, ItemMadeElsewhereKeepsItsPlaceButNotTheClosedPacksName)
{
    OpenGlobal();
    auto* bytes = static_cast<char*>(jov_alloc(16, 8, 14, "test", __FILE__, __LINE__));
    std::memcpy(bytes, "memory!", 8);
    const uint32_t key = NameCrc("Plenk/mem.xml");
    AssetCatalogItem* item = AssetCatalog::GetOrAddItem(key, ASSET_TYPE_XML, 0, bytes, 8);
    // An item made from memory has a key but no text for it; the path arrives with the pack that
    // binds it.
    ASSERT_EQ(item->mName, nullptr);
    WritePack("room", {Asset("Plenk/mem.xml", ASSET_TYPE_XML, "<packed/>")});
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "room"));
    EXPECT_EQ(AssetCatalog::FindItem(key, ASSET_TYPE_XML), item);
    EXPECT_STREQ(item->mName, "Plenk/mem.xml");
    EXPECT_STREQ(item->BaseName(), "mem.xml");
    EXPECT_EQ(item->mPackId, 2);

    // Closing unloads the pack's assets (this one too, it took the pack's
    // id); the item stays filed without the name that lived in the pack.
    AssetCatalog::CloseLevelPack(AssetCatalog::State());
    EXPECT_EQ(AssetCatalog::FindItem(key, ASSET_TYPE_XML), item);
    EXPECT_EQ(item->mPackId, 0);
    EXPECT_EQ(item->mData, nullptr);
    EXPECT_EQ(item->mName, nullptr);
    // With the name gone, the lookup answers with a fixed text instead of a null pointer, although
    // the item is still filed.
    EXPECT_STREQ(AssetCatalog::GetAssetName(key, ASSET_TYPE_XML), "(unknown asset)");
}

TEST_F(AssetCatalogPacks, LeadBlockIsKeptOnlyWhenItNamesThePack)
{
    OpenGlobal();
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    // Looked up by name in the lead block, the blob can be compared as a C string because the
    // writer stores the pack name with its terminating zero.
    ASSERT_TRUE(CargoData::FindBlob(AssetCatalog::GlobalPack(AssetCatalog::State()), "CargoData::Init", &data, &length));
    EXPECT_STREQ(reinterpret_cast<const char*>(data), "gp");

    // A level pack whose blobs name another pack opens without its lead block.
    const std::vector<uint8_t> other = BuildPack("elsewhere", {Asset("a.xml", ASSET_TYPE_XML, "<a/>")});
    WriteFile("LevelPacks/room_pc.lp", std::string(other.begin(), other.end()));
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "room"));
    EXPECT_FALSE(CargoData::FindBlob(AssetCatalog::LevelPack(AssetCatalog::State()), "CargoData::Init", &data, &length));
}

TEST_F(AssetCatalogPacks, HeadOnlyReadNeverReportsMoreThanItHolds)
{
    OpenGlobal();
    // 40000 bytes exceed the 0x8000 (32768) that a head-only read returns, so the last 7232 bytes
    // are left out.
    WritePack("room", {Asset("Plenk/big.xml", ASSET_TYPE_XML, std::string(40000, 'x'))});
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "room"));
    AssetCatalogItem* item = AssetCatalog::FindItem(NameCrc("Plenk/big.xml"), ASSET_TYPE_XML);
    item->mFlags |= kAssetItemReadHeadOnly;
    uint32_t size = 0;
    void* data = AssetCatalog::ReadAssetData(item, kAssetLoadFromPacks, &size);
    ASSERT_NE(data, nullptr);
    // The two sizes answer different questions: `size` is what the returned buffer holds, mSize is
    // what the asset holds in full. A caller that used mSize as the buffer length would run past
    // its end.
    EXPECT_EQ(size, 0x8000u);
    EXPECT_EQ(item->mSize, 40000u);
    // The buffer was read directly and not through a lock, so the test frees it. Clearing mData
    // makes sure no pointer to the freed block stays in the item.
    AssetCatalog::FreeAssetData(data);
    item->mData = nullptr;
    // Without the read flag nothing is read.
    EXPECT_EQ(AssetCatalog::ReadAssetData(item, 0, &size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST_F(AssetCatalogPacks, BadPackIsRefusedNamingFileAndFieldAndBindsNothing)
{
    StartCatalog();
    std::vector<uint8_t> bytes = BuildPack("gp", {Asset("a.xml", ASSET_TYPE_XML, "<a/>")});
    // Byte 8 is the low byte of the little-endian entryCount, which follows the four-byte magic
    // and version.
    bytes[8] = 9;  // entry count 9 of 1
    WriteFile("LevelPacks/gp_pc.lp", std::string(bytes.begin(), bytes.end()));
    EXPECT_FALSE(AssetCatalog::OpenGlobalPack(AssetCatalog::State()));
    EXPECT_NE(std::string(AssetCatalog::LastDiagnostic()).find("LevelPacks/gp_pc.lp: entry count 9"),
              std::string::npos)
        << AssetCatalog::LastDiagnostic();
    // A refused pack must leave nothing in the catalog, not even an item for an entry that was
    // itself readable.
    EXPECT_EQ(AssetCatalog::FindItem(NameCrc("a.xml"), ASSET_TYPE_XML), nullptr);

    // An entry of a type nobody registered.
    bytes = BuildPack("gp", {Asset("a.xml", 0x12345678, "<a/>")});
    // The tables are sound this time, so the refusal rests on the type id alone, and the message
    // must print that id in hexadecimal.
    WriteFile("LevelPacks/gp_pc.lp", std::string(bytes.begin(), bytes.end()));
    EXPECT_FALSE(AssetCatalog::OpenGlobalPack(AssetCatalog::State()));
    EXPECT_NE(std::string(AssetCatalog::LastDiagnostic()).find("asset type 0x12345678"), std::string::npos);
    EXPECT_FALSE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "missing"));
}

// Mutated packs through the whole open, bind, read and close path.
TEST_F(AssetCatalogPacks, MutatedPacksOpenCleanlyOrAreRefused)
{
    StartCatalog();
    // The copies below are derived from one good pack, so much of their content stays plausible
    // and the damage can reach past the first checks.
    const std::vector<uint8_t> good = BuildFixturePack("room");
    int opened = 0, refused = 0;
    // Either outcome is accepted for a copy. A refusal must name the file in its diagnostic, and a
    // pack that opens must let its items be locked, unlocked and closed.
    Mutate::Mutator(good).ForEach(600, [&](const Mutate::Copy& copy) {
        WriteFile("LevelPacks/room_pc.lp", std::string(copy.text()));
        if (!AssetCatalog::OpenLevelPack(AssetCatalog::State(), "room")) {
            ++refused;
            EXPECT_NE(std::string(AssetCatalog::LastDiagnostic()).find("room_pc.lp"), std::string::npos)
                << copy.what() << ": " << AssetCatalog::LastDiagnostic();
            return;
        }
        ++opened;
        for (AssetCatalogItem* item : AssetCatalog::LevelPack(AssetCatalog::State())->entryItems) {
            // A slot may be null, and a lock on damaged data may fail. Both are tolerated; a
            // successful lock is released so that no item is held when the pack closes.
            if (item != nullptr && AssetCatalog::LockAsset(item) != nullptr)
                AssetCatalog::UnlockAsset(item);
        }
        // The pack has to be closed before the next copy. A pack still open as "room" would be
        // kept as it is, and the new file would not be read.
        AssetCatalog::CloseLevelPack(AssetCatalog::State());
    });
    // Both counters must have moved. If no copy opened, or none was refused, one of the two paths
    // went through the loop untested.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

// Fixture for tests about single items and their loading. Some add items directly; others open a
// small global pack to get them.
class AssetCatalogItems : public CatalogTest {};

// Besides its full path, an item is filed under its file name and under the part before the first
// dot, here "tree.bark.dds" and "tree". The item added last answers to both short keys and carries
// the flag that says they were already taken; the full paths stay distinct.
TEST_F(AssetCatalogItems, SameFileNameInTwoFoldersSharesTheShortKeys)
{
    StartCatalog();
    AssetCatalogItem* a = AssetCatalog::AddItem(NameCrc("A/tree.bark.dds"), ASSET_TYPE_TEXTURE, 0, "A/tree.bark.dds",
                                                nullptr, nullptr);
    AssetCatalogItem* b = AssetCatalog::AddItem(NameCrc("B/tree.bark.dds"), ASSET_TYPE_TEXTURE, 0, "B/tree.bark.dds",
                                                nullptr, nullptr);
    ASSERT_NE(a, b);
    EXPECT_FALSE(a->HasFlag(kAssetItemShortKeyTaken));
    EXPECT_TRUE(b->HasFlag(kAssetItemShortKeyTaken));
    EXPECT_EQ(AssetCatalog::FindItem(NameCrc("tree.bark.dds"), ASSET_TYPE_TEXTURE), b);
    EXPECT_EQ(AssetCatalog::FindItem(NameCrc("tree"), ASSET_TYPE_TEXTURE), b);
    EXPECT_EQ(a->mFolderCrc, NameCrc("A"));
    EXPECT_EQ(a->mBaseNameCrc, NameCrc("tree.bark.dds"));
    // Adding the same key and type again returns the first item and creates no second one.
    EXPECT_EQ(AssetCatalog::AddItem(NameCrc("A/tree.bark.dds"), ASSET_TYPE_TEXTURE, 0, "A/tree.bark.dds", nullptr,
                                    nullptr),
              a);

    uint32_t found[4] = {};
    // The folder key is the path in front of the file name, so "A" lists one asset although B
    // holds a file of the same name. The last argument is the room in `found`.
    EXPECT_EQ(AssetCatalog::ListFolder("A", 0, found, 4), 1);
    EXPECT_EQ(found[0], NameCrc("A/tree.bark.dds"));
    uint32_t cursor = 0;
    int visits = 0;
    // The cursor starts at 0 and is back at 0 when the walk ends. The walk goes over keys and not
    // items, so one item can be returned more than once.
    while (AssetCatalog::NextItemOfType(&cursor, ASSET_TYPE_TEXTURE) != nullptr)
        ++visits;
    EXPECT_EQ(visits, 4);  // two main keys and two shared short keys
    EXPECT_EQ(cursor, 0u);

    // Status 0 means the asset is there, 7 that the type is known but the key is not, and 4 that
    // the type itself is unknown.
    EXPECT_EQ(AssetCatalog::ContainsAsset(NameCrc("A/tree.bark.dds"), ASSET_TYPE_TEXTURE), 0);
    EXPECT_EQ(AssetCatalog::ContainsAsset(NameCrc("nope"), ASSET_TYPE_TEXTURE), 7);
    EXPECT_EQ(AssetCatalog::ContainsAsset(NameCrc("nope"), 0x1234), 4);
    EXPECT_STREQ(AssetCatalog::GetAssetName(NameCrc("nope"), ASSET_TYPE_TEXTURE), "(unknown asset)");
    EXPECT_STREQ(AssetCatalog::LookupAssetBaseName(NameCrc("A/tree.bark.dds"), ASSET_TYPE_TEXTURE), "tree.bark.dds");
    // With false as the last argument an unknown key gives an empty string, unlike GetAssetName
    // above, which gives its fixed text.
    EXPECT_STREQ(AssetCatalog::LookupAssetName(NameCrc("nope"), ASSET_TYPE_TEXTURE, false), "");

    // The count is set by hand to act as a holder. Removal then answers 11 and keeps the item;
    // with the count at 0 it succeeds, and a further try reports 7 because the key is gone.
    a->mLockCount = 1;
    EXPECT_EQ(AssetCatalog::RemoveItem(NameCrc("A/tree.bark.dds"), ASSET_TYPE_TEXTURE), 11);
    a->mLockCount = 0;
    EXPECT_EQ(AssetCatalog::RemoveItem(NameCrc("A/tree.bark.dds"), ASSET_TYPE_TEXTURE), 0);
    EXPECT_EQ(AssetCatalog::RemoveItem(NameCrc("A/tree.bark.dds"), ASSET_TYPE_TEXTURE), 7);
}

TEST_F(AssetCatalogItems, LoadCallsTheCallbackOnlyWhenDataIsMissingOrStale)
{
    StartCatalog();
    // The lambda turns the pack's byte vector into the string that WriteFile takes.
    WriteFile("LevelPacks/gp_pc.lp", [] {
        const auto b = BuildPack("gp", {{"x.xml", ASSET_TYPE_XML, FixtureBytes("<x/>"), 0, 0}});
        return std::string(b.begin(), b.end());
    }());
    ASSERT_TRUE(AssetCatalog::OpenGlobalPack(AssetCatalog::State()));
    AssetCatalogItem* item = AssetCatalog::FindItem(NameCrc("x.xml"), ASSET_TYPE_XML);
    EXPECT_TRUE(item->HasFlag(kAssetItemAlwaysPreload) == false);
    ASSERT_TRUE(AssetCatalog::LoadAsset(item, 0));
    EXPECT_EQ(LoadCalls(), 1);
    // The data is already present, so this call reports success without running the callback, and
    // the count stays at 1.
    EXPECT_TRUE(AssetCatalog::LoadAsset(item, 0));
    EXPECT_EQ(LoadCalls(), 1);
    // The reload flag makes present data count as stale, so the next load runs the callback and
    // puts a new buffer in mData. The old pointer is kept here because the test frees that first
    // buffer itself.
    void* first = item->mData;
    item->mFlags |= kAssetItemReload;
    EXPECT_TRUE(AssetCatalog::LoadAsset(item, 0));
    EXPECT_EQ(LoadCalls(), 2);
    AssetCatalog::FreeAssetData(first);
    // Loaded while the global pack was opening would make it resident; not here.
    EXPECT_FALSE(item->HasFlag(kAssetItemResident));
}

// Number of SlowLoad calls running at this moment; the variable below keeps the highest number
// seen. Both are atomic because two threads update them.
std::atomic<int> gLoadsInside{0};
std::atomic<int> gMostLoadsInside{0};

void* SlowLoad(AssetCatalogItem* item, uint32_t flags)
{
    const int inside = gLoadsInside.fetch_add(1) + 1;
    int most = gMostLoadsInside.load();
    // Raises the maximum to `inside` unless another thread has stored a higher value. A failed
    // exchange reloads `most`, so the condition is tested against the current maximum.
    while (inside > most && !gMostLoadsInside.compare_exchange_weak(most, inside)) {
    }
    // The pause keeps a callback open long enough for the other thread to enter as well if nothing
    // stops it. Without it, two short loads could miss each other by chance and the test would
    // pass without proving anything.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    uint32_t size = 0;
    void* data = AssetCatalog::ReadAssetData(item, flags, &size);
    // Lowered after the read, so the read itself belongs to the stretch in which a second callback
    // would be noticed.
    gLoadsInside.fetch_sub(1);
    return data;
}

// Two threads load two different items at the same time. The items share no data, so a maximum of
// 1 shows that the catalog itself lets one callback in at a time.
TEST_F(AssetCatalogItems, LoadCallbacksOfTwoThreadsRunOneAtATime)
{
    StartCatalog();
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::Xml, SlowLoad);
    WriteFile("LevelPacks/gp_pc.lp", [] {
        const auto b = BuildPack("gp", {{"a.xml", ASSET_TYPE_XML, FixtureBytes("<a/>"), 0, 0},
                                        {"b.xml", ASSET_TYPE_XML, FixtureBytes("<b/>"), 0, 0}});
        return std::string(b.begin(), b.end());
    }());
    ASSERT_TRUE(AssetCatalog::OpenGlobalPack(AssetCatalog::State()));
    AssetCatalogItem* items[] = {AssetCatalog::FindItem(NameCrc("a.xml"), ASSET_TYPE_XML),
                                 AssetCatalog::FindItem(NameCrc("b.xml"), ASSET_TYPE_XML)};
    ASSERT_NE(items[0], nullptr);
    ASSERT_NE(items[1], nullptr);
    // Reset after the pack is open, so that the maximum comes from the two threads alone.
    gMostLoadsInside = 0;
    std::atomic<int> loaded{0};
    std::vector<std::thread> threads;
    for (AssetCatalogItem* item : items)
        threads.emplace_back([item, &loaded] { loaded += AssetCatalog::LoadAsset(item, 0) ? 1 : 0; });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(loaded.load(), 2);
    EXPECT_EQ(gMostLoadsInside.load(), 1);
    EXPECT_EQ(ItemText(items[0]), "<a/>");
    EXPECT_EQ(ItemText(items[1]), "<b/>");
}

TEST_F(AssetCatalogItems, UnloadRespectsLocksAndForcedUnloadKeepsLockedItems)
{
    StartCatalog();
    auto* bytes = static_cast<char*>(jov_alloc(16, 4, 14, "test", __FILE__, __LINE__));
    std::memcpy(bytes, "abc", 4);
    AssetCatalogItem* item = AssetCatalog::GetOrAddItem(NameCrc("mem.xml"), ASSET_TYPE_XML, 0, bytes, 4);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->mName, nullptr);
    // The lock returns the very buffer given to GetOrAddItem: data that is already there is used
    // as it is and no load takes place.
    ASSERT_EQ(AssetCatalog::LockAsset(item), bytes);
    // An unforced unload gives way to the lock: it returns false and leaves the data where it was.
    EXPECT_FALSE(AssetCatalog::UnloadAsset(item, false));
    EXPECT_EQ(item->mData, bytes);
    // Forced: the data goes, but the item stays for its holder.
    EXPECT_TRUE(AssetCatalog::UnloadAsset(item, true));
    // After the forced unload the holder has an item without data, yet its pointer remains valid
    // and its unlock below still balances the count.
    EXPECT_EQ(item->mData, nullptr);
    EXPECT_EQ(AssetCatalog::FindItem(NameCrc("mem.xml"), ASSET_TYPE_XML), item);
    EXPECT_EQ(AssetCatalog::UnlockAsset(item), 0);
    EXPECT_EQ(AssetCatalog::UnlockAsset(item), 0);  // an extra release stays at 0
}

// A definition type registered for this test alone. Its id is the CRC of its name, and the same id
// is used to add and to lock the item.
DEF_ASSET gTestDefType = {NameCrc("ASSET_TYPE_TESTDEF"), "ASSET_TYPE_TESTDEF", "TestDef", 0, ".testdef", nullptr,
                          1, nullptr, nullptr, -1, 0, 0, 0};

struct TestDefinition {
    int value;
};
TestDefinition gDefinition = {42};

// The loaded data is a block that holds one pointer, and the holder below receives what that
// pointer refers to, not the block. The definition is static, so unloading releases the small
// block and leaves gDefinition alone.
void* DefinitionLoad(AssetCatalogItem*, uint32_t)
{
    ++LoadCalls();
    void** data = static_cast<void**>(jov_alloc(16, sizeof(void*), 14, "def", __FILE__, __LINE__));
    *data = &gDefinition;
    return data;
}

TEST_F(AssetCatalogItems, AutoLockDefAssetUnloadsOnLastReleaseOnlyWhenAsked)
{
    RegisterDefAsset(&gTestDefType);
    StartCatalog();
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::Definition, DefinitionLoad);
    AssetCatalogItem* item = AssetCatalog::AddItem(NameCrc("a.testdef"), gTestDefType.mAssetType, 0, "a.testdef",
                                                   nullptr, nullptr);
    {
        const TestDefinition* def = nullptr;
        // The inner scope sets the lifetime of the hold: the constructor loads, locks and fills
        // `def`, and leaving the scope releases the lock. With kAutoLockNone the data then stays
        // loaded at a count of 0.
        AutoLockDefAsset hold(NameCrc("a.testdef"), static_cast<int>(gTestDefType.mAssetType), &def, kAutoLockNone);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->value, 42);
        EXPECT_EQ(item->mLockCount.load(), 1);
    }
    EXPECT_NE(item->mData, nullptr);
    EXPECT_EQ(item->mLockCount.load(), 0);
    {
        const TestDefinition* def = nullptr;
        // This hold finds the data of the first one still loaded, which is why LoadCalls stays at
        // 1 to the end. The flag makes the release at the end of the scope unload it.
        AutoLockDefAsset hold(NameCrc("a.testdef"), static_cast<int>(gTestDefType.mAssetType), &def,
                              kAutoLockUnloadOnRelease);
        EXPECT_NE(def, nullptr);
    }
    EXPECT_EQ(item->mData, nullptr);
    EXPECT_EQ(LoadCalls(), 1);
}

// Long loads on the main thread call FindAsset often; it runs the thread's
// event loop once every 4 ticks so that the application stays responsive.
TEST_F(AssetCatalogItems, FindAssetKeepsTheEventLoopRunning)
{
    StartCatalog();
    AssetCatalog::FindAsset(NameCrc("a.xml"), ASSET_TYPE_XML, false);  // starts the tick count
    // Static because the timer takes a plain function pointer, and a lambda can convert to one
    // when it captures nothing.
    static bool fired = false;
    // A fire date of 0 lies in the past, so the timer is due at once, and an interval of 0 makes
    // it fire a single time. It still waits until this thread's run loop runs.
    CFRunLoopTimerRef timer = CFRunLoopTimerCreate(
        nullptr, 0, 0, 0, 0, [](CFRunLoopTimerRef, void*) { fired = true; }, nullptr);
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode);
    // A sleeping thread does not run its run loop, so the timer cannot fire here. If `fired` is
    // set afterwards, the second FindAsset call ran the loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    AssetCatalog::FindAsset(NameCrc("a.xml"), ASSET_TYPE_XML, false);
    EXPECT_TRUE(fired);
    CFRunLoopTimerDispose(timer);
}

TEST(AssetCatalogNames, NormalizePathCases)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // An absolute path below the current folder must come back relative to it, so this case is
    // built from the folder the test runs in.
    const std::string inCwd = std::string(cwd) + "/Data/x.xml";
    // One input with its expected status and text. A null `expected` skips the text comparison and
    // leaves the status check.
    struct Case {
        std::string path;
        int status;
        const char* expected;
    } cases[] = {
        {"./Shared\\Assets//x.lua", 0, "Shared/Assets/x.lua"},
        {".\\Shared\\x.lua", 0, "Shared/x.lua"},
        {"//server/a", 0, "server/a"},
        {"a///b", 0, "a/b"},
        {".hidden/file.xml", 0, ".hidden/file.xml"},
        {inCwd, 0, "Data/x.xml"},
        {std::string(260, 'a'), 9, ""},
        {std::string(259, 'a'), 0, nullptr},
    };
    for (const Case& c : cases) {
        // The 260 bytes match the two long cases: 259 letters and the terminating zero just fit,
        // while 260 letters do not and give status 9 with an empty result.
        char out[260];
        EXPECT_EQ(AssetCatalog::NormalizePath(out, c.path.c_str(), sizeof out), c.status) << c.path;
        if (c.expected != nullptr) {
            EXPECT_STREQ(out, c.expected) << c.path;
        }
    }
    char out[16];
    // A missing path has its own status, 10, and the output is still set to an empty string, so a
    // caller may print it without looking at the status.
    EXPECT_EQ(AssetCatalog::NormalizePath(out, nullptr, sizeof out), 10);
    EXPECT_STREQ(out, "");
}

TEST(AssetCatalogNames, StatusTextsAndParsing)
{
    EXPECT_STREQ(AssetCatalog::StatusText(0), "Success");
    EXPECT_STREQ(AssetCatalog::StatusText(9), "Destination String Buffer Too Small");
    // Status 11, which RemoveItem returns for a locked item, has no text of its own and gets the
    // general one.
    EXPECT_STREQ(AssetCatalog::StatusText(11), "Someone forgot to document this return code - call a programmer");

    // Starting from an empty registry with the built-in types keeps a type registered by an
    // earlier test from answering here.
    ResetDefAssetRegistry();
    RegisterBuiltinAssetTypes();
    uint32_t crc = 0;
    uint32_t type = 0;
    // The longer ending ".camera.xml" decides the type, not the plain ".xml". The CRC is taken
    // from the normalised path, with "./" removed and the backslash turned.
    EXPECT_EQ(AssetCatalog::ParseAssetName("./Shared\\a.camera.xml", &crc, &type, false), 0);
    EXPECT_EQ(crc, NameCrc("Shared/a.camera.xml"));
    EXPECT_EQ(type, uint32_t{ASSET_TYPE_CAMERA});
    // Status 5 says that the ending gives no type. The name CRC is filled in all the same, so a
    // caller that knows the type from elsewhere can still use it.
    EXPECT_EQ(AssetCatalog::ParseAssetName("Shared/noext", &crc, &type, true), 5);
    EXPECT_EQ(crc, NameCrc("Shared/noext"));
    EXPECT_EQ(AssetCatalog::ParseAssetName("a.zzz", &crc, &type, false), 5);
    // With true the name is put in lower case before hashing, so "x/Y.lua" and "x/y.lua" share one
    // key.
    EXPECT_EQ(AssetCatalog::AssetNameCrc("x/Y.lua", true), NameCrc("x/y.lua"));
    ResetDefAssetRegistry();
}

// Thread A holds the catalog twice and wants mutex M; thread B holds M and
// wants the catalog. LockWithCatalog lets A give the catalog up, take M,
// and take the catalog back to the same depth, so neither waits forever.
TEST(AssetCatalogLocking, LockWithCatalogKeepsMutexBeforeCatalogOnTwoThreads)
{
    jov_mutex_t m;
    jov_mutex_init(&m);
    // The two promises fix the order: A holds the catalog before B takes the mutex, and B holds
    // the mutex before A asks for it. Without them the threads might simply run one after the
    // other and not meet in the crossed state.
    std::promise<void> aHoldsCatalog;
    std::promise<void> bHoldsMutex;
    std::atomic<bool> bGotCatalog{false};
    std::atomic<bool> bWaitedForA{false};
    std::atomic<bool> bHadCatalogBeforeA{false};
    std::atomic<int> aDepthAfter{-1};

    std::thread b([&] {
        aHoldsCatalog.get_future().wait();
        jov_mutex_lock(&m);
        bHoldsMutex.set_value();
        // B stops here with the mutex in hand until A gives up the catalog.
        AssetCatalog::LockCatalog(true);
        // Set while B still holds the mutex. A cannot get the mutex before B releases it, so A
        // must see true when LockWithCatalog returns.
        bGotCatalog = true;
        AssetCatalog::LockCatalog(false);
        jov_mutex_unlock(&m);
    });
    auto a = std::async(std::launch::async, [&] {
        AssetCatalog::LockCatalog(true);
        AssetCatalog::LockCatalog(true);
        aHoldsCatalog.set_value();
        bHoldsMutex.get_future().wait();
        // B asks for the catalog now and must wait while A holds it.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // B has had 100 ms to ask by now. If it already had the catalog, A's two locks would not
        // have kept it out.
        bWaitedForA = !bGotCatalog;
        AssetCatalog::LockWithCatalog(&m, true);
        bHadCatalogBeforeA = bGotCatalog.load();  // A gave the catalog up and took M after B let it go
        // Two catalog locks were given up inside the call and both must be back. A depth of 1
        // would leave the second release below without a lock to match it.
        aDepthAfter = AssetCatalog::CatalogNestingCount();
        // Releases run in reverse order: first the mutex, then the two catalog levels taken at the
        // start.
        AssetCatalog::LockWithCatalog(&m, false);
        AssetCatalog::LockCatalog(false);
        AssetCatalog::LockCatalog(false);
    });
    // On a deadlock the process ends at once. Leaving the test normally would hang, because the
    // future from std::async waits for its thread when it is destroyed.
    if (a.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "LockWithCatalog dead-locked";
        std::_Exit(1);
    }
    b.join();
    EXPECT_TRUE(bWaitedForA);
    EXPECT_TRUE(bHadCatalogBeforeA);
    EXPECT_EQ(aDepthAfter.load(), 2);
    EXPECT_EQ(AssetCatalog::CatalogNestingCount(), 0);
    jov_mutex_destroy(&m);
}

}  // namespace
