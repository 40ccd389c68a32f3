// A pass's render states on the renderer device, and the depth-pass
// materials with the Z-out shader the device keeps.
#include "JovTech/System/MorvekRenderer/MatSys/tests/MatSysTestSupport.h"

#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/MatSys/ShaderVariation.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"

#include <gtest/gtest.h>

namespace {

using namespace matsys_test;
using Morvek::Device;
using Morvek::Material;

// Device::Instance() is shared between tests, so whatever a test changes on it has to be undone in
// TearDown, which also runs after a failed assertion.
class DeviceStateTest : public MaterialTest {
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        Morvek::gpMorvekGfx = &mGfx;
        mGfx.stateTrimming = false;
    }
    void TearDown() override
    {
        Device* device = Device::Instance();
        device->RevertToDefaultRenderStates();
        device->perProfileVariationFiles = false;
        device->zOutPixelShader = nullptr;
        // The global points at a member of this fixture and would dangle once the fixture is
        // destroyed.
        Morvek::gpMorvekGfx = nullptr;
        MaterialTest::TearDown();
    }
    Morvek::MorvekGfx mGfx;
};

TEST_F(DeviceStateTest, RenderStatesGoThroughTheRevertListAndDepthBiasMovesTheDepthRange)
{
    // The three inputs take different routes: ZWrite maps straight to a render state, BlendOp is
    // translated on the way, and DepthBias ends up in the viewport.
    Material* m = Load(MaterialText("Biased", Property("ZWrite", "bool", "false") + Property("DepthBias", "int", "1") +
                                                  Property("BlendOp", "int", "1") +
                                                  "<techniques><technique platform=\"hlsl\"><pass><routine name=\"SetRenderState\">"
                                                  "<input name=\"ZWrite\" variable=\"Materials.ZWrite\"/>"
                                                  "<input name=\"DepthBias\" variable=\"Materials.DepthBias\"/>"
                                                  "<input name=\"BlendOp\" variable=\"Materials.BlendOp\"/>"
                                                  "</routine></pass></technique></techniques>"));
    ASSERT_NE(m, nullptr);
    m->Wire();
    ASSERT_EQ(m->passes->renderStates.size(), 3u);
    Device* device = Device::Instance();
    // Starts from reverted states, then makes 1 the default for depth writes, so that the
    // material's false is a visible change and the later revert has a known value to return to.
    device->RevertToDefaultRenderStates();
    device->SetDefaultRenderState(D3DRS_ZWRITEENABLE, 1);
    const int before = device->GetRevertCount();
    m->passes->ApplyRenderStates();
    EXPECT_EQ(device->GetCurrentRenderState(D3DRS_ZWRITEENABLE), 0u);
    EXPECT_EQ(device->GetCurrentRenderState(D3DRS_BLENDOP), 2u); // the file's 1 (subtract) as Direct3D's 2
    EXPECT_EQ(device->GetCurrentRenderState(Morvek::RenderStateType(195)), 0u); // no depth-bias state is sent
    // A bias of 1 moves both ends of the depth range by 0.000002, which keeps its width at 1.
    EXPECT_FLOAT_EQ(device->viewport.MinZ, 0.000002f);
    EXPECT_FLOAT_EQ(device->viewport.MaxZ, 1.000002f);
    // Three states were applied but only depth write and blend operation enter the revert list;
    // the count is relative because the list need not start empty.
    EXPECT_EQ(device->GetRevertCount(), before + 2);
    device->RevertToDefaultRenderStates();
    EXPECT_EQ(device->GetCurrentRenderState(D3DRS_ZWRITEENABLE), 1u);
    // The viewport has no entry in that count, yet the revert must restore the depth range too.
    EXPECT_EQ(device->viewport.MinZ, 0.0f);
    EXPECT_EQ(device->viewport.MaxZ, 1.0f);
    Free(m);
}

TEST_F(DeviceStateTest, DepthMaterialsLoadAndWireAndZOutKeepsItsBasePixelShader)
{
    // A pack whose base pixel variation carries a shader object (never drawn here).
    auto* pack = new Morvek::ShaderVariationPack();
    pack->pixels = new Morvek::PixelShaderVariationPack();
    auto* base = Morvek::RoutinePools::Instance().AllocPixelVariation();
    base->flags.bits = 1;
    // An arbitrary non-null address used only for pointer comparison. It must not be dereferenced
    // or released.
    auto* shader = reinterpret_cast<IDirect3DPixelShader9*>(uintptr_t(0x5000));
    base->shader = shader;
    pack->pixels->AddVariation(1, base);
    // Registered without an extension, while the material text names "ZOut.fx"; the test depends
    // on both leading to this item.
    AssetCatalogItem* packItem =
        AssetCatalog::GetOrAddItem(NameCrc("Shared/Shaders/ZOut"), ASSET_TYPE_SHADERVARIATIONFILE_D, 0, pack, 16);
    const std::string body = "<techniques><technique platform=\"hlsl\"><pass><routine name=\"SetRenderState\"/>"
                             "<routine name=\"Draw\"><input name=\"ShaderFile\" type=\"string\" "
                             "constant=\"Shared/Shaders/ZOut.fx\"/></routine></pass></technique></techniques>";
    Material* zpass = Load(MaterialText("ZPass.material", body));
    Material* zout = Load(MaterialText("ZOut.material", body));
    AssetCatalogItem* zpassItem = Register("ZPass.material", zpass);
    Register("ZOut.material", zout);

    Device* device = Device::Instance();
    // Expects the very pointer planted in the base variation, which shows that the shader was
    // taken from the pack through ZOut.material.
    EXPECT_EQ(device->LoadZMaterials(), shader);
    EXPECT_EQ(device->zOutPixelShader, shader);
    EXPECT_TRUE(zpass->flags & Morvek::kMaterialGlobal);
    EXPECT_TRUE(zpassItem->mFlags & kAssetItemResident);
    EXPECT_TRUE(zout->passes->bound);

    // The pack is still in the catalog, so a null result here comes from the switch alone, and the
    // shader kept from the first call must be cleared as well.
    device->perProfileVariationFiles = true;
    EXPECT_EQ(device->LoadZMaterials(), nullptr);
    EXPECT_EQ(device->zOutPixelShader, nullptr);
    EXPECT_TRUE(zpass->passes->bound); // still loaded and wired
    base->shader = nullptr; // nothing to give back to the device
    // Deleting the pack returns base to the pool it was taken from. Its shader had to be nulled
    // first, or the destructor would hand the made-up address to the cache.
    delete pack;
    // The catalog item outlives the pack and would otherwise keep a pointer to freed memory.
    packItem->mData = nullptr;
}

TEST_F(DeviceStateTest, MissingDepthMaterialsLeaveTheZOutShaderNull)
{
    // This test registers neither material, so both the combined load and the single lookup must
    // answer null instead of failing.
    EXPECT_EQ(Device::Instance()->LoadZMaterials(), nullptr);
    EXPECT_EQ(Device::Instance()->LoadMaterialPixelShader("ZOut.material", true), nullptr);
}

} // namespace
