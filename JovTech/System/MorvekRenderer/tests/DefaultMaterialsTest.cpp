/*
 * Checks which default materials a front object finds in a level pack and what it falls back on
 * for the debug colours. A test writes and opens a pack of named materials, runs
 * LoadDefaultMaterials and compares the front object's members with the catalog's items. The pack
 * has to be open before the load, because the load takes its materials from the catalog. The
 * fixture installs its own front object as the process-wide one, and the free GetColAlphaMaterial
 * is expected to agree with that object.
 */
#include "JovTech/System/MorvekRenderer/MatSys/tests/MatSysTestSupport.h"

#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace matsys_test;

// The materials of a pack share this body and so differ by name alone. The pass needs its Draw
// routine because the first test reads passes->drawRoutine.
std::string Body()
{
    return Property("gColour", "float4", "1 1 1 1") +
           "<techniques><technique platform=\"hlsl\"><pass>"
           "<routine name=\"SetRenderState\"/><routine name=\"Draw\"/>"
           "</pass></technique></techniques>";
}

class DefaultMaterials : public MaterialTest {
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        // The front object is a member of the fixture, so the earlier pointer must come back in
        // TearDown or the global would outlive what it points to.
        m_saved = Morvek::gpMorvekGfx;
        Morvek::gpMorvekGfx = &gfx;
    }
    void TearDown() override
    {
        Morvek::gpMorvekGfx = m_saved;
        MaterialTest::TearDown();
    }
    // A failed assertion in here returns from this helper only; the calling test goes on.
    void OpenPack(const std::vector<std::string>& names)
    {
        std::vector<LevelPackAsset> assets;
        for (const std::string& name : names)
            assets.push_back(Asset(name, Morvek::kMaterialAssetType, MaterialText(name, Body())));
        WritePack("defaults", assets);
        ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "defaults"));
    }
    // Gives null when the catalog has no material of that name, which the tests use to show that
    // no override was made.
    static AssetCatalogItem* Item(const char* name)
    {
        return AssetCatalog::FindItem(NameCrc(name), Morvek::kMaterialAssetType);
    }

    Morvek::MorvekGfx gfx;

private:
    Morvek::MorvekGfx* m_saved = nullptr;
};

} // namespace

TEST_F(DefaultMaterials, TheSetKeepsWhatTheCatalogHasAndSkipsTheRest)
{
    // Neither a movie nor an opaque colour material is in this pack, so those two members must
    // still be null after the load.
    OpenPack({"Shared/ShaderNetworks/Default.material", "Shared/ShaderCoded/ColAlpha.material",
              "Shared/ShaderCoded/Targeting.material", "Shared/ShaderCoded/DecalProjected3.material",
              "Shared/ShaderNetworks/CheapPixelForDebug.material", "ZPass.material"});
    gfx.LoadDefaultMaterials();

    AssetCatalogItem* defaultItem = Item("Shared/ShaderNetworks/Default.material");
    ASSERT_NE(defaultItem, nullptr);
    // The registry holds the loaded material itself (mData), while the front object's members hold
    // catalog items.
    EXPECT_EQ(Morvek::MaterialRegistry::Instance().defaultMaterial, defaultItem->mData);
    EXPECT_EQ(gfx.targetingMaterial, Item("Shared/ShaderCoded/Targeting.material"));
    EXPECT_EQ(gfx.colAlphaMaterial, Item("Shared/ShaderCoded/ColAlpha.material"));
    EXPECT_EQ(gfx.movieMaterial, nullptr);
    EXPECT_EQ(gfx.colOpaqueMaterial, nullptr);

    // Every material of the set is pinned and marked in use, the numbered ones too.
    for (const char* name : {"Shared/ShaderCoded/DecalProjected3.material", "Shared/ShaderCoded/Targeting.material",
                             "Shared/ShaderNetworks/CheapPixelForDebug.material", "ZPass.material"}) {
        AssetCatalogItem* item = Item(name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_TRUE(item->mFlags & kAssetItemResident) << name;
        ASSERT_NE(item->mData, nullptr) << name;
        EXPECT_TRUE(static_cast<Morvek::Material*>(item->mData)->flags & Morvek::kMaterialGlobal) << name;
    }

    // The cheap debug shader's routine asks for its two feature bits.
    const auto* cheap = static_cast<Morvek::Material*>(Item("Shared/ShaderNetworks/CheapPixelForDebug.material")->mData);
    ASSERT_NE(cheap->passes, nullptr);
    ASSERT_NE(cheap->passes->drawRoutine, nullptr);
    // The mask picks bits 14 and 15 and requires both; other required bits may be set as well.
    EXPECT_EQ(cheap->passes->drawRoutine->required.bits & 0xC000u, 0xC000u);

    // With ColAlpha in the set no override is ever made.
    EXPECT_EQ(Morvek::GetColAlphaMaterial(), gfx.colAlphaMaterial);
    EXPECT_EQ(Item("ColAlphaOverride"), nullptr);
}

TEST_F(DefaultMaterials, AMissingDebugColourMaterialBecomesAnOverrideMadeOnce)
{
    // This name has no folder and the load leaves the member null, but the material is in the
    // catalog when the getter needs a source for its override.
    OpenPack({"ColOpaque.material"});
    gfx.LoadDefaultMaterials();
    ASSERT_EQ(gfx.colOpaqueMaterial, nullptr);

    AssetCatalogItem* opaque = gfx.GetColOpaqueMaterial();
    ASSERT_NE(opaque, nullptr);
    EXPECT_EQ(opaque, Item("ColOpaqueOverride"));
    EXPECT_TRUE(opaque->mFlags & kAssetItemResident);
    // The second call must return the same item: the first one stored the override in
    // colOpaqueMaterial.
    EXPECT_EQ(gfx.GetColOpaqueMaterial(), opaque);
    EXPECT_EQ(gfx.colOpaqueMaterial, opaque);

    // Neither the set nor the catalog has ColAlpha: nothing to give.
    EXPECT_EQ(gfx.GetColAlphaMaterial(), nullptr);
    EXPECT_EQ(Item("ColAlphaOverride"), nullptr);
}
