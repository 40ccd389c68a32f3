// Per-instance material values as property patches of one render item, and
// the default materials of meshes that name none.
#include "JovTech/System/MorvekRenderer/Scene/PerInstanceMaterials.h"

#include "JovTech/System/MorvekRenderer/MatSys/tests/MatSysTestSupport.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstanceHeader.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Morvek;

namespace {

// Fixture with one shared material and a model of a single mesh. Instances made from it can share
// the material, which lets the tests tell a value kept by an item from one kept by the material.
class PerInstanceMaterials : public matsys_test::MaterialTest {
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        const std::string body = "<techniques><technique platform=\"hlsl\"><pass>"
                                 "<routine name=\"SetRenderState\"/><routine name=\"Draw\"/>"
                                 "</pass></technique></techniques>";
        // The pack holds the network that the default mesh materials are made from, and a material
        // with a gTint of 0.5 for the tests to override.
        WritePack("instances", {Asset("Shared/ShaderNetworks/Default.material", kMaterialAssetType,
                                      matsys_test::MaterialText("Default", body)),
                                Asset("Shared/Materials/Shared.material", kMaterialAssetType,
                                      matsys_test::MaterialText("Shared", matsys_test::Property("gTint", "float", "0.5") + body))});
        // The pack has to be open before LoadMaterial can find the material in it.
        ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "instances"));
        shared = LoadMaterial("Shared/Materials/Shared.material");
        ASSERT_NE(MaterialOf(shared), nullptr);
        InitRenderItemPool();
        ResetModelInstanceHeaders();
        mesh.submeshNameCrc = 1;
        model.meshCount = 1;
        model.meshes = &mesh;
        // Default materials are remembered between calls. Dropping them here makes each test start
        // with none, which the wiring counts of the last test depend on.
        ForgetDefaultMeshMaterials();
    }
    void TearDown() override
    {
        // Instances go first, while the header and item pools they use are still intact.
        for (ModelInstance* instance : instances)
            FreeModelInstance(instance);
        ResetModelInstanceHeaders();
        InitRenderItemPool();
        ForgetDefaultMeshMaterials();
        MaterialTest::TearDown();
    }

    // An instance of the one-mesh model whose item draws with the material.
    ModelInstance* Instance(AssetCatalogItem* material)
    {
        ModelInstance* instance = ModelInstance::Create(&model, 7, nullptr);
        // The steps depend on each other: the header holds the item list, BuildRenderItems fills
        // it, and only then is there an item to give the material to.
        EXPECT_TRUE(ModelInstance::AllocateHeader(instance, 1));
        EXPECT_TRUE(ModelInstance::BuildRenderItems(instance, 0x1, nullptr));
        instance->header->itemHeaders[0]->renderItem->material = material;
        instances.push_back(instance);
        return instance;
    }
    static RenderItem* Item(ModelInstance* instance) { return instance->header->itemHeaders[0]->renderItem; }
    static int PatchCount(const RenderItem* item)
    {
        // Counts by walking the item's linked list of patches. An item without patches has a null
        // head and gives 0.
        int n = 0;
        for (const PropertyPatch* p = item->patches; p; p = p->next)
            ++n;
        return n;
    }

    AssetCatalogItem* shared = nullptr;
    ModelMesh mesh;
    Model model{};
    std::vector<ModelInstance*> instances;
};

TEST_F(PerInstanceMaterials, AValueBecomesOnePatchOfTheItemRefreshedBySettingItAgain)
{
    ModelInstance* a = Instance(shared);
    // The returned pointer refers to the value stored in the item's patch. Setting the same
    // property again finds that patch and writes into it, so the pointer stays the same and the
    // list does not grow.
    float* value = AddPerInstanceFloat(a, 0, 0.75f, "gTint", false, 0, false);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 0.75f);
    float* again = AddPerInstanceFloat(a, 0, 0.25f, "gTint", false, 0, false);
    EXPECT_EQ(again, value);
    EXPECT_EQ(*value, 0.25f);
    EXPECT_EQ(PatchCount(Item(a)), 1);
    const Mattrib* tint = MaterialOf(shared)->GetProperty("gTint");
    EXPECT_EQ(*tint->Value<float>(), 0.5f); // the material keeps its own value
    EXPECT_TRUE(tint->IsPerInstance());
    // The patch remembers where the material keeps the value, and this is the address the swap
    // works on.
    EXPECT_EQ(Item(a)->patches->mattribValue, tint->value);

    // The swap around the item's draw.
    SwapInPropertyPatches(Item(a)->patches);
    // Swapping in puts the item's value into the material itself, so anything reading the material
    // sees 0.25 until the swap out restores 0.5. The two calls have to come in pairs.
    EXPECT_EQ(*tint->Value<float>(), 0.25f);
    SwapOutPropertyPatches(Item(a)->patches);
    EXPECT_EQ(*tint->Value<float>(), 0.5f);
}

TEST_F(PerInstanceMaterials, TheFirstValueOfAMissingPropertyBecomesTheMaterialsOwn)
{
    ModelInstance* a = Instance(shared);
    ModelInstance* b = Instance(shared);
    const VintraMath::Vec4 first(1, 2, 3, 4), second(5, 6, 7, 8);
    // The material has no gGlow yet. This call adds the property with (1, 2, 3, 4) as the
    // material's own value, and the call for b then finds it and only patches its item with (5, 6,
    // 7, 8).
    ASSERT_NE(AddPerInstanceVec4(a, 0, first, "gGlow", true, 0, false), nullptr);
    VintraMath::Vec4* mine = AddPerInstanceVec4(b, 0, second, "gGlow", false, 0, false);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->x, 5.0f);
    const Mattrib* glow = MaterialOf(shared)->GetProperty("gGlow");
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->Value<VintraMath::Vec4>()->x, 1.0f);
    EXPECT_EQ(MaterialRegistry::Instance().QueuedCount(), 1u); // only the first asked for wiring
}

TEST_F(PerInstanceMaterials, AnItemWithoutAMaterialOrOutsideItsLodGivesNull)
{
    ModelInstance* bare = Instance(nullptr);
    EXPECT_EQ(AddPerInstanceInt(bare, 0, 3, "gCount", false, 0, false), nullptr);
    EXPECT_EQ(Item(bare)->patches, nullptr);
    ModelInstance* a = Instance(shared);
    // The model has one mesh, so index 1 does not exist, and the next call asks for level 9 of an
    // instance with one level. Both fail before the property is added to the shared material.
    EXPECT_EQ(AddPerInstanceBool(a, 1, true, "gOn", false, 0, false), nullptr);
    EXPECT_EQ(AddPerInstanceBool(a, 0, true, "gOn", false, 9, false), nullptr);
    EXPECT_EQ(MaterialOf(shared)->GetProperty("gOn"), nullptr);
    // A made-up address that is only stored and compared, never read through.
    AssetCatalogItem* texture = reinterpret_cast<AssetCatalogItem*>(0x40);
    AssetCatalogItem** slot = AddPerInstanceTexture(a, 0, texture, "LightMap", false, 0, false);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(*slot, texture);
}

TEST_F(PerInstanceMaterials, MeshesWithoutAMaterialTakeTheDefaultOfTheirKindWiredWhenMade)
{
    // The palette and the destruction data count only by being non-null, so their contents do not
    // matter.
    uint8_t palette[1] = {0};
    ModelDMMData* dmm = reinterpret_cast<ModelDMMData*>(0x10);
    struct Case {
        bool bones, destruction;
        const char* name;
    };
    // Bones take precedence: the first row has both bones and destruction data and still gets the
    // skin material.
    const Case cases[] = {{true, true, "DefaultMaterialSkin"}, {false, true, "DefaultMaterialDMM"}, {false, false, "DefaultMaterial"}};
    for (const Case& c : cases) {
        mesh.bonePalette = c.bones ? palette : nullptr;
        model.dmmData = c.destruction ? dmm : nullptr;
        MaterialRegistry::Instance().ClearWiringQueue();
        // Wiring is not asked for, yet the queue grows by one because the default material is
        // created by this very call. The second call below does ask, and queues nothing because
        // the material already exists.
        AssetCatalogItem* item = ResolveMeshMaterial(&mesh, &model, nullptr, "owner", false);
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(item, GetMaterialOverride("Default.material", c.name));
        EXPECT_EQ(MaterialRegistry::Instance().QueuedCount(), 1u) << c.name; // made now, so wired
        MaterialRegistry::Instance().ClearWiringQueue();
        EXPECT_EQ(ResolveMeshMaterial(&mesh, &model, nullptr, "owner", true), item);
        EXPECT_EQ(MaterialRegistry::Instance().QueuedCount(), 0u) << c.name;
    }
    // palette is a local and 0x10 is no real address, so neither may stay in the fixture's
    // members.
    mesh.bonePalette = nullptr;
    model.dmmData = nullptr;
    // A given material is the result, wired only when asked.
    EXPECT_EQ(ResolveMeshMaterial(&mesh, &model, shared, "owner", false), shared);
    EXPECT_EQ(MaterialRegistry::Instance().QueuedCount(), 0u);
    EXPECT_EQ(ResolveMeshMaterial(&mesh, &model, shared, "owner", true), shared);
    EXPECT_EQ(MaterialRegistry::Instance().QueuedCount(), 1u);
}

} // namespace
