/*
 * Exercises the registry of asset type records through its three lookups: by type id, by type name
 * and by the extensions of a file name. The registry is global state shared by the tests, so the
 * fixture empties it before and after each one and fills it with the built-in types in between.
 * Each test may therefore add records or count them without seeing what another test left behind.
 */
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetStatus.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class AssetTypeRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first so that the built-in records are the sole content. The first test
        // relies on this when it expects the registry's count to equal the table's.
        ResetDefAssetRegistry();
        RegisterBuiltinAssetTypes();
    }
    void TearDown() override { ResetDefAssetRegistry(); }
};

TEST_F(AssetTypeRegistry, BuiltinTypeIdsAreNameCrcsOfTheirNames)
{
    int count = 0;
    const DEF_ASSET* records = BuiltinAssetTypes(&count);
    EXPECT_EQ(count, 89);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(records[i].mAssetType, NameCrc(records[i].mAssetTypeName)) << records[i].mAssetTypeName;
    EXPECT_EQ(DefAssetRegistryCount(), count);
    // One id is pinned as a literal. The loop above compares a stored id with a computed one, so
    // it could not notice a change that moved both together.
    EXPECT_EQ(uint32_t{ASSET_TYPE_WAV}, 0xF353FB2Eu);
}

// The offset is where the matching extension starts. For "Shared/a.b.xml" the text from the first
// dot, ".b.xml" at 8, is unknown, so ".xml" at 10 decides. The dot of a leading "./" is no
// extension, so "./x.LUA" gives 3, and case is ignored.
TEST_F(AssetTypeRegistry, TypeFromExtensionTriesFromTheFirstDot)
{
    struct Case {
        const char* name;
        int status;
        uint32_t type;
        int offset;
    } cases[] = {
        {"Shared/a.camera.xml", kAssetStatusSuccess, ASSET_TYPE_CAMERA, 8},
        {"Shared/a.b.xml", kAssetStatusSuccess, ASSET_TYPE_XML, 10},
        {"./x.LUA", kAssetStatusSuccess, ASSET_TYPE_SCRIPT, 3},
        {"walk.anm", kAssetStatusSuccess, ASSET_TYPE_ANIMATION, 4},
        {"scene.edl.xml", kAssetStatusSuccess, ASSET_TYPE_CINEMATIC, 5},
        {"noext", kAssetStatusMissingExtension, 0, 0},
        {"trailing.", kAssetStatusUnknownType, 0, 0},
        {"a..xml", kAssetStatusUnknownType, 0, 0},
        {"a.unknown", kAssetStatusUnknownType, 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t type = 0;
        int offset = 0;
        EXPECT_EQ(DefAssetTypeFromExtension(c.name, &type, &offset), c.status) << c.name;
        // On failure the outputs are not compared, so the zeros in the failing rows promise
        // nothing about what the call leaves there.
        if (c.status == kAssetStatusSuccess) {
            EXPECT_EQ(type, c.type) << c.name;
            EXPECT_EQ(offset, c.offset) << c.name;
        }
    }
}

TEST_F(AssetTypeRegistry, LaterRecordWithTheSameIdAnswersIdLookups)
{
    const DEF_ASSET* camera = FindDefAsset(ASSET_TYPE_CAMERA);
    ASSERT_NE(camera, nullptr);
    EXPECT_STREQ(camera->mAssetName, "CameraDef");
    int cameras = 0;
    for (int i = 0; i < DefAssetRegistryCount(); ++i)
        if (DefAssetRegistryAt(i)->mAssetType == ASSET_TYPE_CAMERA) {
            EXPECT_EQ(DefAssetRegistryAt(i)->mRegistryIndex, i);
            ++cameras;
        }
    // The built-in table holds two records with the camera id. Both stay reachable by index, while
    // the lookup by id answers with one of them.
    EXPECT_EQ(cameras, 2);
    EXPECT_EQ(FindDefAsset(0x12345678), nullptr);
    EXPECT_FALSE(IsDefinitionAssetType(ASSET_TYPE_CAMERA));
    // The result is 64 bits wide, so -1 for an unknown name cannot be mistaken for a 32-bit type
    // id.
    EXPECT_EQ(FindDefAssetTypeByName("ASSET_TYPE_TEXTURE"), int64_t{ASSET_TYPE_TEXTURE});
    EXPECT_EQ(FindDefAssetTypeByName("ASSET_TYPE_NOPE"), -1);
}

TEST_F(AssetTypeRegistry, ARecordRegisteredAgainKeepsItsPlaceSoRepeatedSchemasNeverFillTheRegistry)
{
    // The registry hands back these same pointers, so it refers to the records rather than to
    // copies. They are static because TearDown resets the registry after the test's locals are
    // gone.
    static DEF_ASSET first{};
    static DEF_ASSET second{};
    first.mAssetType = second.mAssetType = 0x0BADF00D;
    first.mAssetName = "First";
    second.mAssetName = "Second";
    const int before = DefAssetRegistryCount();
    ASSERT_TRUE(RegisterDefAsset(&first));
    ASSERT_TRUE(RegisterDefAsset(&second));
    EXPECT_EQ(FindDefAsset(0x0BADF00D), &second);
    // Registering the first again takes no new place and makes it the latest.
    for (int i = 0; i < 2 * kMaxAssetTypes; ++i)
        ASSERT_TRUE(RegisterDefAsset(&first)) << i;
    // Twice kMaxAssetTypes registrations of one record still add a single place, so two records
    // make two places. Position and precedence are separate: the first record stays at its old
    // index yet now answers the lookup.
    EXPECT_EQ(DefAssetRegistryCount(), before + 2);
    EXPECT_EQ(DefAssetRegistryAt(before), &first);
    EXPECT_EQ(first.mRegistryIndex, before);
    EXPECT_EQ(FindDefAsset(0x0BADF00D), &first);
}

// The pair of extensions wins over the last one: ".camera.xml" is a camera, but ".c.xml" is
// unknown as a pair, so ".xml" decides. A missing or unknown extension gives -1.
TEST_F(AssetTypeRegistry, TypeFromNameUsesTheLastTwoExtensionsThenTheLast)
{
    EXPECT_EQ(GetAssetTypeFromName("a/b.camera.xml"), int64_t{ASSET_TYPE_CAMERA});
    EXPECT_EQ(GetAssetTypeFromName("a/b.c.xml"), int64_t{ASSET_TYPE_XML});
    EXPECT_EQ(GetAssetTypeFromName("a/b.lua"), int64_t{ASSET_TYPE_SCRIPT});
    EXPECT_EQ(GetAssetTypeFromName("noext"), -1);
    EXPECT_EQ(GetAssetTypeFromName("a.zzz"), -1);
}

}  // namespace
