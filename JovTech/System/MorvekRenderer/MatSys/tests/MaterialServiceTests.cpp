// The renderer's materials service over the catalog: find, load, pin, wire,
// override, and property values handed out to write through.
#include "JovTech/System/MorvekRenderer/MatSys/tests/MatSysTestSupport.h"

#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"

#include <gtest/gtest.h>

namespace {

using namespace matsys_test;
using Morvek::Material;

// Runs the material service against a level pack that holds one material and one script, opened
// anew for each test. Tests look an item up by name or by name CRC, have it loaded or wired, and
// then write property values through the pointers the setters return. The catalog, the material
// registry and the global gfx pointer are shared state: a test that sets the pointer has to clear
// it again, and one that stores the address of a local in a material has to take it out.
const char* const kBaseName = "Shared/Materials/Base.material";

class MaterialServiceTest : public MaterialTest {
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        // gFade with its default of 0.5 is the value later tests read back or collide with. The
        // script is there as an item of the wrong type for WireMaterial.
        WritePack("svc", {Asset(kBaseName, Morvek::kMaterialAssetType,
                                MaterialText(kBaseName, Property("gFade", "float", "0.5") +
                                                            "<techniques><technique platform=\"hlsl\"><pass>"
                                                            "<routine name=\"SetRenderState\"/><routine name=\"Draw\"/>"
                                                            "</pass></technique></techniques>")),
                          Asset("Shared/Scripts/x.lua", ASSET_TYPE_SCRIPT, "return 1")});
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs over a catalog
        // without the pack.
        ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "svc"));
    }
};

TEST_F(MaterialServiceTest, LookupsFindOnlyMaterials)
{
    EXPECT_EQ(Morvek::FindMaterialAsset("Shared/Materials/Missing.material"), nullptr);
    AssetCatalogItem* item = Morvek::FindMaterialAsset(kBaseName);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->mData, nullptr); // found, not loaded
    EXPECT_EQ(Morvek::FindMaterialById(NameCrc(kBaseName)), item);
    EXPECT_EQ(Morvek::LoadMaterial(kBaseName), item);
    EXPECT_NE(item->mData, nullptr);
    EXPECT_EQ(Morvek::WireMaterial(nullptr), nullptr);
    EXPECT_EQ(Morvek::WireMaterial(AssetCatalog::FindItem(NameCrc("Shared/Scripts/x.lua"), ASSET_TYPE_SCRIPT)), nullptr);
    EXPECT_EQ(Morvek::WireMaterial(item), item);
    // One entry after three calls: the null and the script item were turned away without being
    // queued.
    EXPECT_EQ(Morvek::MaterialRegistry::Instance().QueuedCount(), 1u);
    EXPECT_EQ(Morvek::CreateMaterialFromMemory("<x/>", 4), nullptr);
}

TEST_F(MaterialServiceTest, GlobalMaterialsArePinnedMarkedAndWired)
{
    Morvek::MorvekGfx gfx;
    Morvek::gpMorvekGfx = &gfx;
    AssetCatalogItem* item = Morvek::LoadAndWireMaterial(kBaseName);
    // Cleared before the first ASSERT, which returns from the function on failure and would leave
    // the global pointing at a dead local.
    Morvek::gpMorvekGfx = nullptr;
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->mFlags & kAssetItemResident);
    EXPECT_GE(item->mLockCount.load(), 1);
    auto* material = static_cast<Material*>(item->mData);
    EXPECT_TRUE(material->flags & Morvek::kMaterialGlobal);
    EXPECT_EQ(Morvek::LoadAndWireMaterial("Shared/Materials/None.material"), nullptr);
}

TEST_F(MaterialServiceTest, OverridesAreMadeOnceAndMarkTheirBase)
{
    AssetCatalogItem* copy = Morvek::GetMaterialOverride(kBaseName, "BaseOverride");
    ASSERT_NE(copy, nullptr);
    auto* material = static_cast<Material*>(copy->mData);
    EXPECT_TRUE(material->flags & Morvek::kMaterialOverrideCopy);
    EXPECT_FALSE(copy->mFlags & kAssetItemResident);
    // The second request under the same override name returns the existing copy; loading it this
    // way also pins the copy and its base.
    EXPECT_EQ(Morvek::LoadMaterialOverride(kBaseName, "BaseOverride"), copy);
    EXPECT_TRUE(copy->mFlags & kAssetItemResident);
    EXPECT_TRUE(material->base->mFlags & kAssetItemResident);
    EXPECT_EQ(Morvek::GetMaterialOverride("Shared/Materials/None.material", "X"), nullptr);

    // Values written through the override leave the base alone.
    float* fade = Morvek::SetMaterialFloat(copy, "gFade", 0.25f);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(*fade, 0.25f);
    *fade = 0.75f;
    const Material* base = static_cast<const Material*>(material->base->mData);
    EXPECT_EQ(*base->GetProperty("gFade")->Value<float>(), 0.5f);
    EXPECT_EQ(Morvek::SetMaterialFloat(copy, "gFade", 0.0f), fade); // an existing value is kept
    EXPECT_EQ(*fade, 0.75f);
    EXPECT_TRUE(material->GetProperty("gFade")->IsPerInstance());
}

TEST_F(MaterialServiceTest, PropertySettersHandOutValuesOfTheirType)
{
    AssetCatalogItem* item = Morvek::LoadMaterial(kBaseName);
    ASSERT_NE(item, nullptr);
    int* blend = Morvek::SetMaterialInt(item, "SrcBlend", 5);
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(*blend, 5);
    AssetCatalogItem dummy;
    AssetCatalogItem** texture = Morvek::SetMaterialTexture(item, "gBase", &dummy);
    ASSERT_NE(texture, nullptr);
    // The material now holds the address of a local, so the slot is emptied at the end, before
    // dummy is destroyed.
    EXPECT_EQ(*texture, &dummy);
    const VintraMath::Vec4 rows[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    VintraMath::Vec4* array = Morvek::SetMaterialVec4Array(item, "gRows", rows, 3);
    ASSERT_NE(array, nullptr);
    // Row 2 is {0, 0, 1, 0}: its z of 1 shows the copy reached the last of the three elements.
    EXPECT_EQ(array[2].z, 1.0f);
    EXPECT_EQ(Morvek::SetMaterialVec4Components(item, "gTint", 1, 2, 3, 4)->w, 4.0f);
    EXPECT_EQ(Morvek::SetMaterialInt(item, "gFade", 1), nullptr); // a float already has the name
    EXPECT_EQ(Morvek::SetMaterialInt(nullptr, "x", 1), nullptr);
    *texture = nullptr;
}

} // namespace
