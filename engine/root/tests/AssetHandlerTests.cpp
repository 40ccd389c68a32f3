// The engine's asset handlers in the catalog and the once-per-process
// start-up of definition types and schemas.
#include "engine/root/AssetHandlers.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "engine/root/MorvekEngine.h"
#include "engine/root/EngineCreate.h"
#include "engine/root/EngineStartup.h"
#include "engine/root/tests/EngineTestSupport.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogState.h"
#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"
#include "platform/shell/DetailDefaults.h"
#include "platform/shell/GameInternal.h"
#include "platform/shell/Preferences.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Model/ModelAssetTypes.h"

#include "tests/support/AnimWriter.h"
#include "tests/support/ChoreSetWriter.h"
#include "tests/support/GtoModelFiles.h"
#include "animation/core/AnimationAsset.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/ChoreSetGroupParser.h"
#include "animation/core/TrackSetData.h"
#include "animation/gamelayer/GameAnimDefCallbacks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

class AssetHandlerTest : public CatalogTest {
protected:
    void SetUp() override
    {
        CatalogTest::SetUp();
        Morvek::gpGameHooks = &hooks;
        EngineTest::RegisterEngineAssetTypes();
    }
    void TearDown() override
    {
        CatalogTest::TearDown();
        Morvek::gpGameHooks = nullptr;
    }
    void StartWithPack(const std::vector<LevelPackAsset>& assets)
    {
        WritePack("room", assets);
        AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
        MorvekInstallAssetHandlers();
        ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "room"));
    }
    static AssetCatalogItem* Item(const char* path, uint32_t type)
    {
        return AssetCatalog::FindItem(NameCrc(path), type);
    }
    EngineTest::RecordingHooks hooks;
};

// The catalog allocates its streamed blocks through the engine, tells it of
// released record groups, and reads its preload settings from the store,
// speculative texture loads defaulting to what the card can hold.
TEST_F(AssetHandlerTest, TheCatalogGetsTheEnginesAllocatorReleaseCallbackAndSettings)
{
    StartWithPack({Asset("Shared/Text/hello.utxt", ASSET_TYPE_UNICODETEXT, std::string("H\0i\0", 4))});
    const AssetCatalogState* state = AssetCatalog::State();
    ASSERT_NE(state->callbacks.dataAllocator, nullptr);
    EXPECT_NE(state->callbacks.recordGroupRelease, nullptr);
    void* block = state->callbacks.dataAllocator(16, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << "the alignment is the first argument";
    jov_free(block);

    const int textures = QEL::GPUMeetsVideoMemoryMinimum() ? 1 : 0;
    const struct {
        const char* name;
        int fallback, expected;
    } rows[] = {{"SpeculativePreloadShaders", 0, 0}, {"SpeculativePreloadShaders", 7, 7},
                {"SpeculativePreloadTextures", 1, textures}, {"SpeculativePreloadTextures", 0, textures}};
    for (const auto& row : rows)
        EXPECT_EQ(MorvekCatalogConfigNumber(row.name, row.fallback), row.expected) << row.name << " " << row.fallback;

    // A stored number the catalog's int cannot hold reads as the default.
    const struct {
        const char* text;
        int expected;
    } stored[] = {{"1e300", 7}, {"-1e300", 7}, {"inf", 7}, {"2147483648", 7}, {"-2147483649", 7},
                  {"2147483647.9", 2147483647}, {"-2147483648.9", -2147483647 - 1}, {"3.9", 3}, {"-3.9", -3}};
    for (const auto& row : stored) {
        Tessary::Win::SetConfigString("SpeculativePreloadShaders", row.text);
        EXPECT_EQ(MorvekCatalogConfigNumber("SpeculativePreloadShaders", 7), row.expected) << row.text;
    }
    QEL::SetPrefValue(CFSTR("SpeculativePreloadShaders"), nullptr);
    QEL::SynchronizePrefs();   // the store's file is the next run's too
}

TEST_F(AssetHandlerTest, TheEngineReadsItsSettingsDefinitionAndKeepsItLocked)
{
    const char* path = "Plenk/EngineSettings/DefaultSettings.engine.xml";
    StartWithPack({Asset(path, ASSET_TYPE_ENGINE,
                         "<?xml version=\"1.0\"?>\n<EngineSettingDef><mName>Default</mName></EngineSettingDef>\n")});
    MorvekEngine engine;
    MorvekReadEngineSettings(&engine);
    ASSERT_NE(engine.engineSettings, nullptr);
    EXPECT_STREQ(engine.engineSettings->mName, "Default");
    AssetCatalogItem* item = Item(path, ASSET_TYPE_ENGINE);
    ASSERT_NE(item, nullptr);
    EXPECT_GE(item->mLockCount.load(), 1);
    EXPECT_FALSE(AssetCatalog::UnloadAsset(item, false)) << "locked for the run";
}

TEST_F(AssetHandlerTest, WithoutASettingsDefinitionTheEngineHasNone)
{
    StartWithPack({Asset("Shared/Text/hello.utxt", ASSET_TYPE_UNICODETEXT, std::string("H\0i\0", 4))});
    MorvekEngine engine;
    MorvekReadEngineSettings(&engine);
    EXPECT_EQ(engine.engineSettings, nullptr);
}

TEST_F(AssetHandlerTest, UnicodeTextOfNBytesBecomesNOverTwoWideCharacters)
{
    const std::string text("H\0i\0\xAC\x20", 6);  // "Hi" and the euro sign, little-endian
    StartWithPack({Asset("Shared/Text/hello.utxt", ASSET_TYPE_UNICODETEXT, text)});
    AssetCatalogItem* item = Item("Shared/Text/hello.utxt", ASSET_TYPE_UNICODETEXT);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(AssetCatalog::LoadAsset(item, kAssetLoadFromPacks));
    ASSERT_EQ(item->mSize, 12u);
    const auto* wide = static_cast<const uint32_t*>(item->mData);
    EXPECT_EQ(wide[0], uint32_t('H'));
    EXPECT_EQ(wide[1], uint32_t('i'));
    EXPECT_EQ(wide[2], 0x20ACu);
    EXPECT_TRUE(AssetCatalog::UnloadAsset(item, true));
    EXPECT_EQ(item->mData, nullptr);
}

// A physics asset becomes the physics world's and goes back to it on unload;
// without a world, or in the pack build, nothing loads.
TEST_F(AssetHandlerTest, APhysicsAssetIsThePhysicsWorldsWhileItIsLoaded)
{
    StartWithPack({Asset("Plenk/Physics/crate.hkx", ASSET_TYPE_PHYSICS, std::string(40, 'p'))});
    AssetCatalogItem* item = Item("Plenk/Physics/crate.hkx", ASSET_TYPE_PHYSICS);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(AssetCatalog::LoadAsset(item, kAssetLoadFromPacks));   // no engine, no world

    MorvekEngine engine;
    MorvekPhysicsWorld_Havok world;
    engine.physicsWorld = &world;
    gpMorvekEngine = &engine;
    engine.packBuildMode = true;
    EXPECT_FALSE(AssetCatalog::LoadAsset(item, kAssetLoadFromPacks));
    engine.packBuildMode = false;
    ASSERT_TRUE(AssetCatalog::LoadAsset(item, kAssetLoadFromPacks));
    EXPECT_EQ(world.GetLoadedAssetCount(), 1u);
    EXPECT_TRUE(AssetCatalog::UnloadAsset(item, true));
    EXPECT_EQ(item->mData, nullptr);
    EXPECT_EQ(world.GetLoadedAssetCount(), 0u);
    gpMorvekEngine = nullptr;
    engine.physicsWorld = nullptr;
}

TEST_F(AssetHandlerTest, AModelLoadsFromItsPackAndUnloadsWholeOrKeepsItsRecord)
{
    GtoModel::Model fixture;
    fixture.name = "crate";
    GtoModel::Mesh mesh;
    mesh.vertexCount = 3;
    mesh.numBones = 1;
    mesh.elements = {{0, 0, 2, 1, 0}, {0, 12, 8, 2, 0}, {0, 16, 5, 4, 0}};
    GtoModel::Stream stream;
    stream.stride = 20;
    stream.vertexCount = 3;
    for (int v = 0; v < 3; ++v) {
        GtoModel::AppendFloats(stream.data, {float(v), 2.0f * float(v), 0});
        GtoModel::AppendBytes(stream.data, {255, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF});
    }
    mesh.streams.push_back(stream);
    mesh.indices = {0, 1, 2};
    mesh.numVertexIndices = 3;
    fixture.meshes.push_back(mesh);
    const std::vector<uint8_t> bytes = GtoWrite::Write(GtoModel::ModelFile(fixture), GtoWrite::Options{3, true, true, 0x29F});
    StartWithPack({LevelPackAsset{"Plenk/Models/crate.gto", ASSET_TYPE_GTO_MODEL, bytes, 0, 0}});
    AssetCatalogItem* item = Item("Plenk/Models/crate.gto", ASSET_TYPE_GTO_MODEL);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(AssetCatalog::LoadAsset(item, kAssetLoadFromPacks));
    const auto* model = static_cast<const Morvek::Model*>(item->mData);
    EXPECT_STREQ(model->name, "crate");
    // The load gave every mesh its bone bounds: bone 0 covers (0, 0) to (2, 4).
    ASSERT_NE(model->meshes[0].boneBounds, nullptr);
    EXPECT_EQ(model->meshes[0].boneBounds[0].y, 2.0f);
    EXPECT_EQ(model->meshes[0].boneBounds[1].x, 1.0f);

    Morvek::UnloadModelAsset(item, 1, false);
    EXPECT_EQ(item->mData, model);
    EXPECT_TRUE(item->HasFlag(Morvek::kModelItemKeptWithoutBuffers));
    EXPECT_TRUE(AssetCatalog::UnloadAsset(item, true));
    EXPECT_EQ(item->mData, nullptr);

    // A damaged image loads nothing.
    std::vector<uint8_t> cut = GtoWrite::Write(GtoModel::ModelFile(fixture));
    cut.resize(cut.size() / 2);
    AssetCatalog::Shutdown();
    testing::internal::CaptureStderr();
    StartWithPack({LevelPackAsset{"Plenk/Models/crate.gto", ASSET_TYPE_GTO_MODEL, cut, 0, 0}});
    EXPECT_FALSE(AssetCatalog::LoadAsset(Item("Plenk/Models/crate.gto", ASSET_TYPE_GTO_MODEL), kAssetLoadFromPacks));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("crate.gto"), std::string::npos);

    // A mesh that claims about a billion bones is refused by name before
    // anything is sized by the count, and the catalog lock is not left held.
    fixture.meshes[0].numBones = 1000000000;
    AssetCatalog::Shutdown();
    testing::internal::CaptureStderr();
    StartWithPack({LevelPackAsset{"Plenk/Models/crate.gto", ASSET_TYPE_GTO_MODEL, GtoWrite::Write(GtoModel::ModelFile(fixture)), 0, 0}});
    EXPECT_FALSE(AssetCatalog::LoadAsset(Item("Plenk/Models/crate.gto", ASSET_TYPE_GTO_MODEL), kAssetLoadFromPacks));
    const std::string refused = testing::internal::GetCapturedStderr();
    EXPECT_NE(refused.find("crate.gto\": RenderMesh:MeshInfo:NumBones"), std::string::npos) << refused;
    EXPECT_EQ(AssetCatalog::CatalogNestingCount(), 0);
}

TEST_F(AssetHandlerTest, AClipLoadsFromItsPackAndIsFreedOnceWhenThePackCloses)
{
    AnimWrite::Clip clip;
    std::string error;
    ASSERT_TRUE(AnimWrite::ParseDescription("name nod\n"
                                            "track head[0] 0x8311\n"
                                            "times 0 15 30\n"
                                            "key 0 1 0  0 0 0 1\n"
                                            "key 0 2 0  0 0 0 1\n"
                                            "key 0 4 0  0 0 0 1\n",
                                            &clip, &error))
        << error;
    const std::vector<uint8_t> bytes =
        AnimWrite::WriteContainer(AnimWrite::WriteBlock(clip), AnimWrite::Container::PackedPadded, true);
    StartWithPack({LevelPackAsset{"Plenk/Anims/nod.anim", ASSET_TYPE_ANIMATION, bytes, 0, 0}});
    AssetCatalogItem* item = Item("Plenk/Anims/nod.anim", ASSET_TYPE_ANIMATION);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(AssetCatalog::LoadAsset(item, kAssetLoadFromPacks));
    const Morvek::Animation::TrackSetData block(item->mData);
    EXPECT_EQ(block.GetTag(), item->mNameCrc);
    VintraMath::TQPair out;
    ASSERT_TRUE(block.SampleTrackByName("head[0]", 0.75f, nullptr, out));
    EXPECT_NEAR(out.t.y, 3.0f, 1e-3f);
    // Closing the pack unloads the clip and frees the item with it: the
    // container is freed once (the sanitizer build reports a second free or
    // a leak), and the item must not be read afterwards.
    AssetCatalog::CloseLevelPack(AssetCatalog::State());
    EXPECT_EQ(Item("Plenk/Anims/nod.anim", ASSET_TYPE_ANIMATION), nullptr);
}

// A cook stores the pack's container as it stands once it has been checked,
// through a temporary file of its own, and leaves the item unloaded.
TEST_F(AssetHandlerTest, ACookedClipIsTheCheckedContainerInTheFileCache)
{
    AnimWrite::Clip clip;
    AnimWrite::Track track;
    track.format = 0x8311;
    track.times = {0, 10};
    track.keys = {VintraMath::TQPair(), VintraMath::TQPair()};
    clip.tracks = {track};
    const std::vector<uint8_t> good = AnimWrite::WriteContainer(AnimWrite::WriteBlock(clip), AnimWrite::Container::Packed);
    std::vector<uint8_t> bad = good;
    bad.resize(bad.size() - 4);
    StartWithPack({LevelPackAsset{"Plenk/Anims/good.animations", ASSET_TYPE_ANIMATION, good, 0, 0},
                   LevelPackAsset{"Plenk/Anims/bad.animations", ASSET_TYPE_ANIMATION, bad, 0, 0}});
    for (const char* name : {"Plenk/Anims/good.animations", "Plenk/Anims/bad.animations"}) {
        AssetCatalogItem* item = Item(name, ASSET_TYPE_ANIMATION);
        ASSERT_NE(item, nullptr);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Morvek::Animation::LoadAnimationAsset(item, kAssetLoadIfSourceNewer | kAssetLoadTarget3), nullptr);
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(item->mData, nullptr);
        const std::string cache = AssetCatalog::CacheCrcFile(item, item->mName, 3, nullptr, 0, nullptr, true);
        std::ifstream in(cache, std::ios::binary);
        const std::vector<uint8_t> cached((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (std::string(name).find("good") != std::string::npos) {
            EXPECT_EQ(cached, good);
        } else {
            EXPECT_TRUE(cached.empty());
            EXPECT_NE(message.find("bad.animations"), std::string::npos) << message;
        }
        EXPECT_FALSE(std::filesystem::exists(std::string(name) + ".tmp"));
    }
}

TEST_F(AssetHandlerTest, ADamagedClipIsRefusedWithItsName)
{
    AnimWrite::Clip clip;
    AnimWrite::Track track;
    track.format = 0x8311;
    track.times = {0, 0};  // two keys on one frame
    track.keys = {VintraMath::TQPair(), VintraMath::TQPair()};
    clip.tracks = {track};
    StartWithPack({LevelPackAsset{"Plenk/Anims/bad.anim", ASSET_TYPE_ANIMATION,
                                  AnimWrite::WriteContainer(AnimWrite::WriteBlock(clip), AnimWrite::Container::Bare), 0, 0}});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(AssetCatalog::LoadAsset(Item("Plenk/Anims/bad.anim", ASSET_TYPE_ANIMATION), kAssetLoadFromPacks));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("bad.anim"), std::string::npos);
}

TEST_F(AssetHandlerTest, AnUnloadHandlerLeavesAnItemOfAnotherKindAlone)
{
    StartWithPack({Asset("Shared/Scripts/a.lua", ASSET_TYPE_SCRIPT, "return 1")});
    AssetCatalogItem* item = Item("Shared/Scripts/a.lua", ASSET_TYPE_SCRIPT);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(AssetCatalog::LoadAsset(item, kAssetLoadFromPacks));
    EXPECT_EQ(ItemText(item), "return 1");
    void* data = item->mData;
    MorvekUnloadUnicodeText(item, 0, true);
    MorvekUnloadDefinitionAsset(item, 0, true);
    MorvekUnloadRawAsset(item, 0, true);
    EXPECT_EQ(item->mData, data);
    EXPECT_TRUE(AssetCatalog::UnloadAsset(item, true));
    EXPECT_EQ(item->mData, nullptr);
}

// Makes the registry answer the chore-set type with its record that names a
// root definition type (the animation schema's) or with the one that names
// none (the built-in table's); false when no such record is registered.
bool AnswerChoreSetsWithRootType(bool rootType)
{
    bool found = false;
    for (int i = 0; DEF_ASSET* record = DefAssetRegistryAt(i); ++i)
        if (record->mAssetType == ASSET_TYPE_CHORE_SET && (record->mDefType != 0) == rootType)
            found = RegisterDefAsset(record);
    return found;
}

// A chore-set file is read on the first set's lock, stays while a set holds
// it, and is freed when its last set goes, whichever record of its type the
// registry answers; then it is read again for the next load.
TEST_F(AssetHandlerTest, AChoreSetFileStaysWhileASetHoldsItAndIsFreedWithTheLastSet)
{
    using namespace Morvek::Animation;
    namespace W = ChoreSetWrite;
    const char* path = "Plenk/Anims/hero.choreset.xml";
    const char* clipPath = "Plenk/Anims/stand.anim";
    AnimWrite::Clip clip;
    std::string error;
    ASSERT_TRUE(AnimWrite::ParseDescription("name stand\ntrack root[0] 0x8311\ntimes 0 30\n"
                                            "key 0 0 0  0 0 0 1\nkey 0 0 0  0 0 0 1\n",
                                            &clip, &error))
        << error;
    const std::vector<LevelPackAsset> pack = {
        LevelPackAsset{clipPath, ASSET_TYPE_ANIMATION,
                       AnimWrite::WriteContainer(AnimWrite::WriteBlock(clip), AnimWrite::Container::PackedPadded, true),
                       0, 0},
        Asset(path, ASSET_TYPE_CHORE_SET,
              W::Write(W::ChoreSet({W::Chore("Idle", {W::Block("stand", {}, {W::AnimData(clipPath)})})})))};
    // The fixture's registry holds the built-in records; the schema adds its
    // own (the fixture's tear-down empties the registry again).
    RegisterChoreSetSchema();
    Morvek::RegisterGameAnimationDefCallbacks();
    ChoreSetList& loaded = ChoreSet::GetLoadedChoreSets();
    // The definition reader's try at the file in its own form says nothing.
    testing::internal::CaptureStderr();
    struct ShowStderr {
        ~ShowStderr()
        {
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_EQ(said.find("definition file"), std::string::npos) << said;
        }
    } quiet;
    for (const bool rootType : {true, false}) {
        SCOPED_TRACE(rootType ? "the schema's record" : "the built-in record");
        ASSERT_TRUE(AnswerChoreSetsWithRootType(rootType));
        // The catalog files items under the record its type answers at the pack's opening.
        StartWithPack(pack);
        AssetCatalogItem* item = Item(path, ASSET_TYPE_CHORE_SET);
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(IsDefinitionAssetType(ASSET_TYPE_CHORE_SET), rootType);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "first load" : "loaded again");
            ASSERT_EQ(item->mData, nullptr);
            ASSERT_TRUE(LoadChoreSetsByName(path));
            ChoreSet const* set = ChoreSet::FindLoaded(loaded, NameCrc(path));
            ASSERT_NE(set, nullptr);
            EXPECT_NE(set->FindBlock(NameCrc("Idle"), NameCrc("stand")), nullptr);
            EXPECT_NE(item->mData, nullptr);
            EXPECT_EQ(item->mLockCount.load(), 1) << "the set's own lock";
            EXPECT_FALSE(AssetCatalog::UnloadAsset(item, false)) << "held by the set";
            EXPECT_NE(item->mData, nullptr);
            ChoreSet::DestroyAll(loaded);
            EXPECT_EQ(item->mLockCount.load(), 0);
            EXPECT_EQ(item->mData, nullptr) << "freed with its last set";
            EXPECT_FALSE(AssetCatalog::UnloadAsset(item, true)) << "nothing left to unload";
        }
    }
}

TEST_F(AssetHandlerTest, ADefinitionLoadsFromItsPackedXmlAndTheGameSeesIt)
{
    StartWithPack({Asset("Plenk/Levels/room/room.world.xml", ASSET_TYPE_WORLD, "<World/>")});
    AssetCatalogItem* item = Item("Plenk/Levels/room/room.world.xml", ASSET_TYPE_WORLD);
    ASSERT_NE(item, nullptr);
    hooks.calls.clear();
    ASSERT_TRUE(AssetCatalog::LoadAsset(item, kAssetLoadFromPacks));
    const auto* definition = static_cast<const Def::Definition*>(item->mData);
    EXPECT_NE(definition->mData, nullptr);
    EXPECT_EQ(hooks.Count("OnAssetLoaded"), 1u);
    EXPECT_TRUE(AssetCatalog::UnloadAsset(item, true));
    EXPECT_EQ(item->mData, nullptr);
}

// Cooking a definition stores its folded blob in the file cache for the
// platform named, which reads back as the definition; an item that held no
// definition holds none after, one that held its own keeps it, and text
// that reads as no definition stores nothing.
TEST_F(AssetHandlerTest, ACookedDefinitionIsItsFoldedBlobAndTheItemKeepsWhatItHeld)
{
    StartWithPack({Asset("Plenk/Levels/room/room.world.xml", ASSET_TYPE_WORLD, "<World/>"),
                   Asset("Plenk/Levels/hall/hall.world.xml", ASSET_TYPE_WORLD, "<World/>"),
                   Asset("Plenk/Levels/bad/bad.world.xml", ASSET_TYPE_WORLD, "<World><mNoSuchField>")});
    AssetCatalogItem* held = Item("Plenk/Levels/hall/hall.world.xml", ASSET_TYPE_WORLD);
    ASSERT_NE(held, nullptr);
    ASSERT_TRUE(AssetCatalog::LoadAsset(held, kAssetLoadFromPacks));
    void* const own = held->mData;
    const struct {
        const char* path;
        int platform;
        uint32_t flags;
        bool stored;
    } rows[] = {
        {"Plenk/Levels/room/room.world.xml", 2, kAssetLoadTarget2, true},
        {"Plenk/Levels/hall/hall.world.xml", 3, kAssetLoadTarget3, true},
        {"Plenk/Levels/bad/bad.world.xml", 1, kAssetLoadTarget1, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        AssetCatalogItem* item = Item(row.path, ASSET_TYPE_WORLD);
        ASSERT_NE(item, nullptr);
        void* const before = item->mData;
        testing::internal::CaptureStderr();
        AssetCatalog::LoadAsset(item, kAssetLoadIfSourceNewer | row.flags);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(item->mData, before);
        std::ifstream in(AssetCatalog::CacheCrcFile(item, item->mName, row.platform, nullptr, 0, nullptr, true),
                         std::ios::binary);
        std::vector<uint8_t> blob((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!row.stored) {
            EXPECT_TRUE(blob.empty());
            continue;
        }
        ASSERT_FALSE(blob.empty());
        EXPECT_EQ(blob.size() % 16, 0u);
        auto* folded = reinterpret_cast<Def::Definition*>(blob.data());  // unfolded in place
        ASSERT_EQ(Def::DefLoadAsset(row.path, ASSET_TYPE_WORLD, blob.data(), blob.size(), false), folded);
        EXPECT_NE(folded->mData, nullptr);
    }
    EXPECT_EQ(held->mData, own);
    EXPECT_NE(static_cast<const Def::Definition*>(held->mData)->mData, nullptr);
}

TEST_F(AssetHandlerTest, ADefinitionWithBadXmlFailsToLoad)
{
    StartWithPack({Asset("Plenk/Levels/room/room.world.xml", ASSET_TYPE_WORLD, "<World><mNoSuchField>")});
    AssetCatalogItem* item = Item("Plenk/Levels/room/room.world.xml", ASSET_TYPE_WORLD);
    ASSERT_NE(item, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(AssetCatalog::LoadAsset(item, kAssetLoadFromPacks));
    EXPECT_EQ(item->mData, nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("definition file \"Plenk/Levels/room/room.world.xml\" refused at line 1: the text ends before the definition is complete\n"),
              std::string::npos)
        << said;
}

TEST_F(AssetHandlerTest, DefinitionTypesAndSchemasAreSetUpOncePerProcess)
{
    hooks.calls.clear();
    MorvekRegisterDefTypes();
    MorvekLoadDefSchemas();
    MorvekLoadDefSchemas();
    MorvekRegisterDefTypes();
    EXPECT_EQ(hooks.Count("RegisterGameDefTypes"), 0u);  // the fixture registered them already
    EXPECT_LE(hooks.Count("LoadGameSchemas"), 1u);
}

// A registry emptied after the types were registered (a tool's or a test's
// reset) has lost them: the next call registers them again, once.
TEST_F(AssetHandlerTest, DefinitionTypesComeBackOnceAfterTheirRegistryIsEmptied)
{
    std::vector<DEF_ASSET*> assets;  // the asset registry as the fixture left it, put back at the end
    for (int i = 0; i < DefAssetRegistryCount(); ++i)
        assets.push_back(DefAssetRegistryAt(i));
    const struct {
        const char* emptied;
        void (*empty)();
    } cases[] = {
        {"every definition registry", Def::ClearDefSchemas},
        {"the asset registry", ResetDefAssetRegistry},
    };
    for (const auto& c : cases) {
        c.empty();
        hooks.calls.clear();
        MorvekRegisterDefTypes();
        MorvekRegisterDefTypes();
        EXPECT_EQ(hooks.Count("RegisterGameDefTypes"), 1u) << c.emptied;
        EXPECT_NE(Def::DefTypeFromName("DT_TONVEL_CUE"), 0u) << c.emptied;
        EXPECT_NE(FindDefAsset(ASSET_TYPE_FMVSUBTITLES), nullptr) << c.emptied;
        MorvekLoadDefSchemas();
        MorvekLoadDefSchemas();
        EXPECT_EQ(hooks.Count("LoadGameSchemas"), 1u) << c.emptied;
    }
    ResetDefAssetRegistry();
    for (DEF_ASSET* record : assets)
        RegisterDefAsset(record);
}

} // namespace

// Start-up leaves the global pack open with the handlers in place, so the
// script host finds its start-up scripts; the built-in asset types are
// registered once however often start-up runs.
TEST_F(AssetHandlerTest, StartUpOpensTheGlobalPackWithItsScriptsLoadable)
{
    WritePack("gp", {Asset("Shared/Scripts/init.lua", ASSET_TYPE_SCRIPT, "print('init')")});
    MorvekInitPlatformAndAssets(nullptr);
    const int typeCount = DefAssetRegistryCount();
    AssetCatalogItem* item = Item("Shared/Scripts/init.lua", ASSET_TYPE_SCRIPT);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->mPackId, 1);
    ASSERT_NE(AssetCatalog::LockAsset(item), nullptr);
    EXPECT_EQ(ItemText(item), "print('init')");
    AssetCatalog::UnlockAsset(item);
    MorvekInitPlatformAndAssets(nullptr);  // again: the pack is there again, no type is registered twice
    EXPECT_NE(Item("Shared/Scripts/init.lua", ASSET_TYPE_SCRIPT), nullptr);
    EXPECT_EQ(DefAssetRegistryCount(), typeCount);
}
