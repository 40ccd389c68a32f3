// The engine's asset types at start-up: the engine's 33 in its order with
// their registrar values and failure assets, the camera's definition type.
#include "engine/world/EngineAssetTypes.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "game/camera/CameraParameters.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetStatus.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The asset-type registry is shared by the whole process, so it is emptied before each test and
// again after it. Without the first reset the count and index checks below would depend on which
// test ran earlier; without the second, these registrations would leak into later suites.
class EngineAssetTypes : public ::testing::Test {
protected:
    void SetUp() override { ResetDefAssetRegistry(); }
    void TearDown() override { ResetDefAssetRegistry(); }
};

TEST_F(EngineAssetTypes, TheEngineRegistersItsThirtyThreeTypesFirstInItsOrder)
{
    Morvek::RegisterEngineAssetTypes();
    // A fatal check, because the row lookups below index into the registry and mean nothing if the
    // number of records is off.
    ASSERT_EQ(DefAssetRegistryCount(), 33);
    // A sample of the records rather than all of them. The index is the position in registration
    // order, so a type inserted ahead of a sampled one shifts its row and fails the test. Two rows
    // share ".edl.xml" on purpose: the lookup further down depends on it.
    struct Row {
        int index;
        const char* type;
        const char* name;
        uint32_t flags;
        const char* ext;
        const char* ext2;
    } const rows[] = {
        {0, "ASSET_TYPE_MODEL", "Pkg Model", 0, ".model.pkg", nullptr},
        {1, "ASSET_TYPE_GTO_MODEL", "Model", 1, ".gto", nullptr},
        {2, "ASSET_TYPE_PHYSICS", "Physics", 1, ".hkx", ".hk.xml"},
        {4, "ASSET_TYPE_TEXTURE", "Texture", 1, ".dds", nullptr},
        {14, "ASSET_TYPE_WAV", "AudioWave", 3, ".wav", nullptr},
        {17, "ASSET_TYPE_CAMERA", "Camera", 0, ".camera.xml", nullptr},
        {22, "ASSET_TYPE_LIGHTNINGVFX_DEFINITION", "LightningVFX Defintion", 0, ".lightningdef", nullptr},
        {28, "ASSET_TYPE_CINE_EDL", "CinematicEdl", 1, ".edl.xml", nullptr},
        {30, "ASSET_TYPE_CINEMATIC", "Cinematic", 1, ".edl.xml", nullptr},
        {32, "ASSET_TYPE_SCALED_PHYSICS_CACHE", "Scaled Physics Body Cache", 0, ".spbcache", nullptr},
    };
    for (const Row& row : rows) {
        const DEF_ASSET* record = DefAssetRegistryAt(row.index);
        ASSERT_NE(record, nullptr) << row.type;
        EXPECT_STREQ(record->mAssetTypeName, row.type);
        // A type's id is the hash of its own type name, so renaming a type also changes its id.
        EXPECT_EQ(record->mAssetType, NameCrc(row.type)) << row.type;
        EXPECT_STREQ(record->mAssetName, row.name) << row.type;
        // An opened catalog marks preloadable types on the shared records; that bit is not the registrar's.
        EXPECT_EQ(record->mAssetFlags & ~kDefAssetPreloadable, row.flags) << row.type;
        EXPECT_STREQ(record->mAssetExtension, row.ext) << row.type;
        EXPECT_EQ(record->mAssetExtension2 == nullptr, row.ext2 == nullptr) << row.type;
        // The record stores its own position, which must agree with the index it was fetched by.
        EXPECT_EQ(record->mRegistryIndex, row.index) << row.type;
    }
    // Literal values tie down the hash function itself. Comparing one computed hash with another
    // would still pass if the function changed.
    EXPECT_EQ(NameCrc("ASSET_TYPE_TEXTURE"), 0xF934F180u);
    EXPECT_EQ(NameCrc("ASSET_TYPE_MATERIAL"), 0xC61A7B1Cu);
    EXPECT_STREQ(FindDefAsset(ASSET_TYPE_TEXTURE)->mFailurePath, "Shared/ShaderNetworks/DefaultTextures/FailureAsset.dds");
    // ".edl.xml" names two types; the engine's order answers the first of them.
    uint32_t type = 0;
    int offset = 0;
    // Index 28 (CINE_EDL) and index 30 (CINEMATIC) both claim ".edl.xml", and the lookup returns
    // the lower one. Swapping their registration order would change what "intro.edl.xml" resolves
    // to. The second type can still be found by its id, as the last check of this group shows.
    ASSERT_EQ(DefAssetTypeFromExtension("intro.edl.xml", &type, &offset), kAssetStatusSuccess);
    EXPECT_EQ(type, uint32_t{ASSET_TYPE_CINE_EDL});
    EXPECT_NE(FindDefAsset(ASSET_TYPE_CINEMATIC), nullptr);

    // The rest of the built-in table follows, each record once.
    RegisterBuiltinAssetTypes();
    int count = 0;
    BuiltinAssetTypes(&count);
    // The total equals the size of the built-in table, not that size plus 33, so the engine's
    // types are themselves entries of the table and are skipped when it is registered. Registering
    // the engine's types again afterwards adds nothing either.
    EXPECT_EQ(DefAssetRegistryCount(), count);
    Morvek::RegisterEngineAssetTypes();
    EXPECT_EQ(DefAssetRegistryCount(), count);
}

TEST_F(EngineAssetTypes, TheCameraTypeIsRegisteredWithTheCameraParametersDefinition)
{
    Morvek::RegisterEngineAssetTypes();
    const DEF_ASSET* record = FindDefAsset(ASSET_TYPE_CAMERA);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(DefAssetRegistryAt(17), record);
    // The record holds a handle made from the definition type that the camera code supplies, so
    // the registry and the camera code must refer to one and the same type.
    EXPECT_EQ(record->mDefType, Def::DefHandle(Morvek::GetCameraParametersType()));
    EXPECT_STREQ(Def::DefTypeName(record->mDefType), "DT_CAMERA");
    EXPECT_STREQ(Def::DefTypeDisplayName(record->mDefType), "CameraParameters");
    // The expected value is true at index 17 and false elsewhere. An engine type that gains a
    // definition fails here until this condition is widened.
    for (int i = 0; i < 33; ++i)  // the only engine type with a definition
        EXPECT_EQ(DefAssetRegistryAt(i)->mDefType != 0, i == 17) << DefAssetRegistryAt(i)->mAssetTypeName;
    Morvek::LinkDefinitionTypes();
    // Checked after the link step: looking the type up by name must give the very handle the
    // record already holds.
    EXPECT_EQ(Def::DefTypeFromName("DT_CAMERA"), record->mDefType);
}

// A camera-parameters file read through the catalog once the engine's
// schemas gave the camera definition its marker header.
class CameraDefinition : public WorldTest::WorldFixture {};

TEST_F(CameraDefinition, ACameraFileReadsItsMarkerHeaderAndItsParameters)
{
    // The registry is refilled by hand so the engine's types come first and the built-in rest
    // after them. Both steps run before the room's files are opened, so the camera type is known
    // when its file is read.
    ResetDefAssetRegistry();
    Morvek::RegisterEngineAssetTypes();
    RegisterBuiltinAssetTypes();
    const char path[] = "Shared/Cameras/follow.camera.xml";
    // The elements mix fields of the marker header (mPosition, mMarkerName, mpEventPoints) with
    // the camera's own. mScale is left out so that its default can be checked.
    OpenRoom({{path, "<CameraParameters><mPosition>1 2 3</mPosition><mMarkerName>follow</mMarkerName>"
                     "<mpEventPoints><E><time>2</time><mEventFunction>Shake</mEventFunction></E></mpEventPoints>"
                     "<bSmartFollow>1</bSmartFollow><fFOV>60</fFOV><fNearFOV>40</fNearFOV>"
                     "<fLookAtOffset>0 1.5 0</fLookAtOffset><fDeathFadeOutTime>2.5</fDeathFadeOutTime>"
                     "</CameraParameters>"}});
    const Morvek::DefCameraParameters* camera = nullptr;
    // The lock writes the definition's address into camera, which starts as null so that a failed
    // read shows up in the next check. The lock stays in scope to the end of the test, covering
    // every read through the pointer.
    AutoLockDefAsset lock(Key(path), ASSET_TYPE_CAMERA, &camera, kAutoLockNone);
    ASSERT_NE(camera, nullptr) << AssetCatalog::LastDiagnostic();
    EXPECT_EQ(camera->header.mPosition.y, 2.0f);
    EXPECT_EQ(camera->header.mScale.x, 1.0f);  // the header's default
    EXPECT_STREQ(camera->header.mMarkerName, "follow");
    // Fatal, because the next check reads element 0 of the event points.
    ASSERT_EQ(camera->header.mpEventPointsCount, 1u);
    EXPECT_STREQ(camera->header.mpEventPoints[0].mEventFunction, "Shake");
    EXPECT_EQ(camera->bSmartFollow, 1);
    EXPECT_EQ(camera->fFOV, 60.0f);
    EXPECT_EQ(camera->fNearFOV, 40.0f);
    EXPECT_EQ(camera->fLookAtOffset.y, 1.5f);
    EXPECT_EQ(camera->fDeathFadeOutTime, 2.5f);
    // The camera definition derives from the marker spec. That is why the header fields above can
    // be read from a camera file at all.
    EXPECT_EQ(Def::DefGetType(Def::DefTypeFromName("DT_CAMERA"))->mBase,
              Def::FindRegisteredDefType(NameCrc("DT_MARKER_SPEC")));
}

} // namespace
