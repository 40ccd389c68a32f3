// The plug-in's start-up registrations: the asset catalog's file names, the
// order of the game's definition types, and the game schemas (the volume and
// edge flags built in, the schema files read in order).
#include "game/hooks/QuorvaneGame.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/assets/tests/TempCatalogRoot.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/defs/DefUserData.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Lists the registry in index order, which is the order of registration. The names are copied into
// strings, so a list taken earlier can be compared after the registry has changed or been reset.
std::vector<std::string> RegisteredAssetTypes()
{
    std::vector<std::string> names;
    for (int i = 0; i < DefAssetRegistryCount(); ++i)
        names.emplace_back(DefAssetRegistryAt(i)->mAssetTypeName);
    return names;
}

// An absent name gives names.size(), which is larger than any real index. Callers must rule that
// out first, or a missing type would pass as one registered last.
size_t IndexOf(const std::vector<std::string>& names, const char* name)
{
    return size_t(std::find(names.begin(), names.end(), name) - names.begin());
}

// Overrides the hooks with empty bodies but leaves AssetCatalogFile and AssetPathsFile alone, so
// calling those two on it reaches the base class's own answers.
class NoHooks : public Morvek::GameSpecificHooks {
public:
    int CreateGameSystems() override { return 0; }
    void OnPlatformReady() override {}
    void PreLoadDefinitions() override {}
    void RegisterGameDefTypes() override {}
    void LoadGameSchemas() override {}
    void RegisterGameStrings() override {}
    void PreCreateEngine() override {}
    void PostCreateEngine() override {}
    void RegisterScriptModules() override {}
    void LoadAnimSystemOptions() override {}
    void PreLoadWorld() override {}
    void PostLoadWorld() override {}
    void PreUnloadWorld() override {}
    void PostUnloadWorld() override {}
    void OnAssetLoaded(AssetCatalogItem*, unsigned) override {}
    void PreFrame() override {}
    void PostFrame() override {}
    void ReservedHook19() override {}
    void DestroyGameSystems() override {}
    void PreLevelTransition() override {}
    void PostLevelTransition() override {}
    int CountActiveAIComps() override { return 0; }
};

TEST(QuorvaneGameFiles, TheGameNamesItsOwnCatalogAndPathListOverTheEnginesGenericOnes)
{
    // The test owns what Create returns and deletes it through the base type.
    const std::unique_ptr<Morvek::GameSpecificHooks> game(GameHooks::QuorvaneGame::Create());
    EXPECT_STREQ(game->AssetCatalogFile(), "AssetCatalog_Plenk.txt");
    EXPECT_STREQ(game->AssetPathsFile(), "Plenk/AssetPaths.txt");
    NoHooks base;
    EXPECT_STREQ(base.AssetCatalogFile(), "AssetCatalog_Generic.txt");
    EXPECT_STREQ(base.AssetPathsFile(), "Shared/AssetPaths.txt");
}

// The asset type registry is shared by the whole process. Each test starts with it empty, and
// TearDown puts the built-in types back for whatever test runs next.
class GameRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override { ResetDefAssetRegistry(); }
    void TearDown() override
    {
        ResetDefAssetRegistry();
        RegisterBuiltinAssetTypes();
    }
    GameHooks::QuorvaneGame game;
};

TEST_F(GameRegistrationTest, DefinitionTypesRegisterInTheGamesOrderAndASecondCallChangesNothing)
{
    game.RegisterGameDefTypes();
    const std::vector<std::string> first = RegisteredAssetTypes();
    // Camera shakes, the unlock table and preferences, the glaive looks,
    // vazid locks, locomotion, rank profiles, then the costumes and the
    // campaign with its power gems.
    const char* const order[] = {"ASSET_TYPE_CAMERASHAKE", "ASSET_TYPE_UNLOCKTABLE", "ASSET_TYPE_PLENK_PREFS",
                                 "ASSET_TYPE_GLAIVEDEF", "ASSET_TYPE_VURORLOCK", "ASSET_TYPE_LOCOMOTION",
                                 "ASSET_TYPE_RANKPROFILE", "ASSET_TYPE_COSTUME_CATALOG", "ASSET_TYPE_POWERGEM",
                                 "ASSET_TYPE_PLENK_CAMPAIGN"};
    for (size_t i = 0; i < std::size(order); ++i) {
        // Fatal, because IndexOf answers the list's size for a missing name and the order check
        // below would then compare a position that does not exist.
        ASSERT_LT(IndexOf(first, order[i]), first.size()) << order[i];
        // Comparing each entry with the one before it is enough to prove the whole order. Other
        // types may stand in between, as only the relative positions count.
        if (i > 0) {
            EXPECT_LT(IndexOf(first, order[i - 1]), IndexOf(first, order[i])) << order[i];
        }
    }
    // DefTypeFromName answers 0 for a name it does not know, so these show that the definition
    // types were registered along with the asset types.
    EXPECT_NE(Def::DefTypeFromName("DT_PLENK_PREFS"), 0u);
    EXPECT_NE(Def::DefTypeFromName("DT_CAMERASHAKE"), 0u);

    game.RegisterGameDefTypes();
    // The whole list is compared, so a type added twice or moved by the second call would show.
    EXPECT_EQ(RegisteredAssetTypes(), first);
}

// A schema file that declares one asset type, so the registry shows the
// order in which the files were read.
void WriteSchemaDeclaring(const std::string& path, const std::string& assetType)
{
    // The extension is made from the type name's CRC, so the declared types do not share one.
    const std::string text = "<MorvekDefs><Assets><Asset id=\"" + assetType + "\" name=\"T\" ext=\".t" +
                             std::to_string(NameCrc(assetType.c_str())) + ".xml\"/></Assets></MorvekDefs>";
    const std::vector<unsigned char> packed = Def::DefSchemaPackContainer(text.c_str(), text.size(), 0, true);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The schema goes to disk packed, under the listed path plus ".z", while the game's table
    // names it without that ending. The stream is a temporary that closes at the end of this
    // statement, so the file is complete before the schemas are loaded.
    std::ofstream(path + ".z", std::ios::binary).write(reinterpret_cast<const char*>(packed.data()), std::streamsize(packed.size()));
}

// Checks each tag while collecting its name, so a flag that is not a bool fails here under its own
// name. An unknown schema gives an empty list, which then fails the caller's comparison.
std::vector<std::string> TagsOf(const char* schemaName)
{
    std::vector<std::string> names;
    const Def::DefUserDataSchema* schema = Def::FindUserDataSchema(Def::GetDynamicDefUserDataList(), schemaName);
    if (!schema)
        return names;
    for (int i = 0; i < schema->GetTagCount(); ++i) {
        const Def::UserTag& tag = schema->GetTags()[i];
        EXPECT_EQ(tag.type, Def::DT_BOOL) << tag.name;
        EXPECT_EQ(tag.value[4], 0) << tag.name;
        names.emplace_back(tag.name);
    }
    return names;
}

// The schema files are read once per process.
void ReadTheSchemaFilesOnce()
{
    TempCatalogRoot root;
    // Fatal failures inside Open return only from Open, so this wrapper is needed to stop here as
    // well.
    ASSERT_NO_FATAL_FAILURE(root.Open("game_schemas"));
    ResetDefAssetRegistry();
    // Every file but the seventh ("Mount") is there; each declares its own asset type.
    std::vector<std::string> expected;
    for (size_t i = 0; i < std::size(GameHooks::kGameSchemaFiles); ++i) {
        // Without file 6 the expected list runs from ASSET_TYPE_GAME_SCHEMA_5 straight to
        // ASSET_TYPE_GAME_SCHEMA_7. A loader that stopped at the gap would miss everything after
        // it.
        if (i == 6)
            continue;
        const std::string type = "ASSET_TYPE_GAME_SCHEMA_" + std::to_string(i);
        WriteSchemaDeclaring(GameHooks::kGameSchemaFiles[i], type);
        expected.push_back(type);
    }
    EXPECT_STREQ(GameHooks::kGameSchemaFiles[0], "Plenk/Assets/DefSchemas/Ability.schema.xml");
    EXPECT_STREQ(GameHooks::kGameSchemaFiles[6], "Plenk/Assets/DefSchemas/Mount.schema.xml");
    EXPECT_STREQ(GameHooks::kGameSchemaFiles[13], "Plenk/Assets/DefSchemas/GlaiveGem.schema.xml");

    GameHooks::QuorvaneGame game;
    game.LoadGameSchemas();
    // The registry was emptied above, so it holds just what the schema files declared, in the
    // order they were read.
    EXPECT_EQ(RegisteredAssetTypes(), expected);
    EXPECT_EQ(TagsOf("VolumeFlags"), (std::vector<std::string>{"Player", "NPC", "Prop"}));
    const std::vector<std::string> edges = TagsOf("EdgeFlags");
    // Fatal, since front, back and index 10 below need a filled list.
    ASSERT_EQ(edges.size(), 21u);
    EXPECT_EQ(edges.front(), "BasicEdge");
    EXPECT_EQ(edges[10], "Jumpable");
    EXPECT_EQ(edges.back(), "Player");

    // The second load must do nothing. The list head has to stay the same pointer, and with the
    // registry emptied first, any file read again would register its type and lift the count above
    // 0.
    const Def::DefUserDataSchema* head = Def::GetDynamicDefUserDataList();
    ResetDefAssetRegistry();
    game.LoadGameSchemas();
    EXPECT_EQ(Def::GetDynamicDefUserDataList(), head);
    EXPECT_EQ(DefAssetRegistryCount(), 0);
    root.Close();
    RegisterBuiltinAssetTypes();
}

TEST(QuorvaneGameSchemas, FlagSchemasAreBuiltAndTheSchemaFilesReadInOrderSkippingAMissingOneOnce)
{
    // Once per process: in a process started afresh, as this one may have
    // read them already (the test run twice in one run).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Failures recorded in the child process do not reach this one by themselves. The child turns
    // them into its exit code, 1 on any failure, and the check for code 0 then fails the test
    // here.
    EXPECT_EXIT(
        {
            ReadTheSchemaFilesOnce();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
