// A UI model's material drawn on a device and read back: the adapter writes
// the element's colour, opacity and image transform into the shader-coded UI
// material, which then draws a box over the cleared target.
#include "JovTech/System/UI/KivraManager.h"
#include "JovTech/System/UI/KivraRender.h"
#include "JovTech/System/UI/UIElementAccess.h"
#include "JovTech/System/UI/tests/ElementTree.h"

#include "JovTech/System/MorvekRenderer/Frame/RendererCore.h"
#include "JovTech/System/MorvekRenderer/Frame/RenderTargets.h"
#include "JovTech/System/MorvekRenderer/Frame/ScenePasses.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/tests/ImmediateDrawSupport.h"
#include "tools/shaderpack/PostShaders.h"
#include "ui_runtime/kernel/ElementHub.h"
#include "ui_runtime/kernel/ElementKinds.h"
#include "ui_runtime/kernel/Kernel.h"
#include "ui_runtime/kernel/ModelUtils.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Kivra::CElement;
using renderer_test::Pixel;
namespace Kind = Kivra::Attr::Kind;

class KivraModelDrawTest : public matsys_test::MaterialTest {
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        std::vector<shaderpack::MaterialFile> files;
        std::string error;
        ASSERT_TRUE(shaderpack::BuildShaderCodedMaterials(&files, &error)) << error;
        std::vector<LevelPackAsset> assets;
        for (const shaderpack::MaterialFile& f : files) {
            assets.push_back(Asset(f.materialPath, Morvek::kMaterialAssetType, f.materialText));
            assets.push_back(Asset(f.packPath, ASSET_TYPE_SHADERVARIATIONFILE_D, f.packBytes));
        }
        WritePack("uidraw", assets);
        ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "uidraw"));
        mDevice.Up();
        device = mDevice.Get();
        material = Morvek::GetMaterialOverride("Shared\\ShaderCoded\\UI.material", "KivraDrawTestUI");
        ASSERT_NE(material, nullptr);
    }
    void TearDown() override
    {
        for (Morvek::TextureResource* texture : mTextures)
            Morvek::TextureResource::Destroy(texture);
        mDevice.Down();
        MaterialTest::TearDown();
    }
    CElement* Make(uint32_t kind, CElement* parent = nullptr)
    {
        return UITest::NewElement(ui.GetKernel()->GetElementHub(), kind, parent);
    }
    // A model → material → image chain whose material element the adapter
    // writes into the test's copy of the UI material.
    void MakeModel()
    {
        model = Make(Kind::Model);
        materialElement = Make(Kind::Material, model);
        image = Make(Kind::Image, materialElement);
        Morvek::MaterialAssignment assignment;
        assignment.material = material;
        assignment.multiplyColor = Morvek::SetMaterialVec4(material, "MultiplyColor", VintraMath::Vec4(1, 1, 1, 1));
        assignment.stages[0].element = image->GetElementID();
        assignment.stages[0].texture = Morvek::SetMaterialTexture(material, "BaseTexture", nullptr);
        assignment.stages[0].transform[0] = Morvek::SetMaterialVec4(material, "Tex0xformUVa", VintraMath::Vec4(1, 0, 0, 0));
        assignment.stages[0].transform[1] = Morvek::SetMaterialVec4(material, "Tex0xformUVb", VintraMath::Vec4(0, 1, 0, 0));
        ASSERT_TRUE(assignment.multiplyColor && assignment.stages[0].texture && assignment.stages[0].transform[0] &&
                    assignment.stages[0].transform[1]);
        ui.GetRenderAdapter()->InsertElementMaterial(materialElement->GetElementID(), assignment);
    }
    // A 2 x 2 texture, texels in rows from the top: top left, top right,
    // bottom left, bottom right (A8R8G8B8).
    AssetCatalogItem* Texture(const char* name, const uint32_t texels[4])
    {
        Morvek::TextureResource* texture = Morvek::TextureResource::Create(2, 2, D3DFMT_A8R8G8B8);
        EXPECT_NE(texture, nullptr);
        if (!texture)
            return nullptr;
        mTextures.push_back(texture);
        void* data = nullptr;
        int pitch = 0;
        EXPECT_EQ(texture->LockLevel(&data, &pitch, 0, 0), D3D_OK);
        if (data) {
            for (int row = 0; row < 2; ++row)
                std::memcpy(static_cast<uint8_t*>(data) + row * pitch, texels + 2 * row, 8);
            texture->UnlockLevel(0);
        }
        return AssetCatalog::GetOrAddItem(NameCrc(name), ASSET_TYPE_TEXTURE, 0, texture, uint32_t(sizeof *texture));
    }
    // Clears the 64 x 64 target to the colour and draws the material over the
    // box of `size` pixels whose lower left corner is at (x, y) from the lower
    // left, in the states the frame draws the UI's lists with: the pass
    // defaults, then no depth, no culling, alpha blending on.
    void Draw(const float clear[4], int x, int y, int size)
    {
        Morvek::WireMaterial(material);
        Morvek::MaterialRegistry::Instance().WirePendingMaterials();
        IDirect3DDevice9* d = device->GetDeviceInterface();
        ASSERT_TRUE(device->BeginScene());
        device->Clear(Morvek::kClearTarget | Morvek::kClearDepth, clear[0], clear[1], clear[2], clear[3], 1.0f, 0);
        Morvek::SetPassDefaultRenderStates();
        for (const auto& [state, value] : {std::pair{D3DRS_ZENABLE, 0u}, std::pair{D3DRS_ZWRITEENABLE, 0u},
                                           std::pair{D3DRS_CULLMODE, uint32_t(D3DCULL_NONE)},
                                           std::pair{D3DRS_ALPHATESTENABLE, 1u}, std::pair{D3DRS_ALPHABLENDENABLE, 1u}})
            device->SetDefaultRenderState(state, value);
        // The quad arrives placed in device coordinates: gLocalToProjection
        // (c0 to c3 of the UI's vertex shader) is the identity.
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        d->SetVertexShaderConstantF(0, identity, 4);
        ASSERT_TRUE(Morvek::DrawMaterialQuad(material, Morvek::BuildNdcQuad(64, 64, size, size, x, y, 0.0f, false)));
        glFinish();
    }
    // The pixel (x, y) counted from the top left.
    static Pixel ReadPixel(int x, int y) { return renderer_test::DeviceTest::ReadPixel(x, y); }

    Morvek::KivraManager ui;
    Morvek::Device* device = nullptr;
    AssetCatalogItem* material = nullptr;
    CElement* model = nullptr;
    CElement* materialElement = nullptr;
    CElement* image = nullptr;

private:
    immediate_test::DeviceHolder mDevice;
    std::vector<Morvek::TextureResource*> mTextures;
};

bool Near(const Pixel& got, const Pixel& want)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(got[i]) - int(want[i])) > 2)
            return false;
    return true;
}

std::string Show(const Pixel& p)
{
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ")";
}

// A red model at opacity 50 over a blue clear: half red, half blue inside
// its box, the clear colour beside it.
TEST_F(KivraModelDrawTest, ARedModelAtHalfOpacityShowsHalfRedOverTheClearColourInItsBox)
{
    MakeModel();
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    *ui.GetRenderAdapter()->GetElementMaterial(materialElement->GetElementID())->stages[0].texture =
        Texture("KivraDrawWhite", white);
    materialElement->SetColorAttribute(Kivra::Attr::Material::diffuse, Kivra::SColorValue{255, 0, 0, 255});
    model->SetFloatAttribute(Kivra::Slot::Transparent::opacity, 50.0f);
    Kivra::CacheGOpacity(*materialElement);
    ui.GetRenderAdapter()->UpdateMaterialColour(materialElement);

    const float blue[4] = {0, 0, 1, 1};
    Draw(blue, 16, 16, 32);   // pixels 16 … 47 both ways
    const Pixel half{128, 0, 128, 255}, clear{0, 0, 255, 255};
    const struct {
        const char* name;
        int x, y;
        Pixel expected;
    } cases[] = {
        {"box centre", 32, 32, half}, {"box top left", 17, 17, half}, {"box bottom right", 46, 46, half},
        {"left of the box", 14, 32, clear}, {"below the box", 32, 49, clear}, {"far corner", 2, 2, clear},
    };
    for (const auto& c : cases) {
        const Pixel got = ReadPixel(c.x, c.y);
        EXPECT_TRUE(Near(got, c.expected)) << c.name << ": " << Show(got) << ", want " << Show(c.expected);
    }
}

// The image's texture coordinates turned by 90 degrees carry each corner of
// the picture to the next corner of the box.
TEST_F(KivraModelDrawTest, ANinetyDegreeImageTransformTurnsThePicture)
{
    MakeModel();
    // Red, green / blue, white (A8R8G8B8 words), rows from the top.
    const uint32_t corners[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    *ui.GetRenderAdapter()->GetElementMaterial(materialElement->GetElementID())->stages[0].texture =
        Texture("KivraDrawCorners", corners);
    ui.GetRenderAdapter()->UpdateMaterialColour(materialElement);
    const Pixel red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    const float black[4] = {0, 0, 0, 1};

    struct Corners {
        Pixel topLeft, topRight, bottomLeft, bottomRight;
    };
    const auto read = [] {
        return Corners{ReadPixel(20, 20), ReadPixel(43, 20), ReadPixel(20, 43), ReadPixel(43, 43)};
    };
    const auto expect = [](const Corners& got, const Corners& want, const char* name) {
        EXPECT_TRUE(Near(got.topLeft, want.topLeft)) << name << " top left " << Show(got.topLeft);
        EXPECT_TRUE(Near(got.topRight, want.topRight)) << name << " top right " << Show(got.topRight);
        EXPECT_TRUE(Near(got.bottomLeft, want.bottomLeft)) << name << " bottom left " << Show(got.bottomLeft);
        EXPECT_TRUE(Near(got.bottomRight, want.bottomRight)) << name << " bottom right " << Show(got.bottomRight);
    };

    ui.GetRenderAdapter()->UpdateImage(image, Morvek::KivraRender::kDirtyUpdate);
    Draw(black, 16, 16, 32);
    expect(read(), Corners{red, green, blue, white}, "unturned");

    // A quarter turn with the pivot at (1, 0): u' = v and v' = 1 - u, so the
    // picture turns a quarter clockwise inside the box and nothing is clamped.
    image->SetFloatAttribute(Kivra::Attr::ImageBase::pivotu, 1.0f);
    image->SetFloatAttribute(Kivra::Attr::ImageBase::pivotv, 0.0f);
    image->SetFloatAttribute(Kivra::Attr::ImageBase::rotationuv, 90.0f);
    ui.GetRenderAdapter()->UpdateImage(image, Morvek::KivraRender::kDirtyUpdate);
    Draw(black, 16, 16, 32);
    expect(read(), Corners{blue, red, white, green}, "turned");
}

// An image whose path names a render target in brackets shows the target the
// renderer binds under that whole name; a name nothing is bound under leaves
// the stage without a texture.
struct KivraDrawTestCore : Morvek::RendererCore {};
KivraDrawTestCore* gKivraDrawTestCore = nullptr;

TEST_F(KivraModelDrawTest, ABracketedImagePathShowsTheRenderTargetBoundUnderThatName)
{
    KivraDrawTestCore core;
    gKivraDrawTestCore = &core;
    Morvek::SetRendererCoreLookup([]() -> Morvek::RendererCore* { return gKivraDrawTestCore; });
    // The target's texture: green throughout (the binder owns the target and
    // the target its texture).
    auto* target = new RenderTargetManager::RenderTarget;
    target->texture = Morvek::TextureResource::Create(2, 2, D3DFMT_A8R8G8B8);
    ASSERT_NE(target->texture, nullptr);
    void* data = nullptr;
    int pitch = 0;
    ASSERT_EQ(target->texture->LockLevel(&data, &pitch, 0, 0), D3D_OK);
    for (int row = 0; row < 2; ++row) {
        const uint32_t green[2] = {0xFF00FF00u, 0xFF00FF00u};
        std::memcpy(static_cast<uint8_t*>(data) + row * pitch, green, sizeof green);
    }
    target->texture->UnlockLevel(0);
    target->nameCrc = NameCrc("[KivraDrawTarget]");
    target->item = AssetCatalog::GetOrAddItem(target->nameCrc, ASSET_TYPE_TEXTURE, 0x40, target->texture,
                                              uint32_t(sizeof *target->texture));
    core.targetBinder.AddBinding("[KivraDrawTarget]", target);

    MakeModel();
    const uint32_t kDynamicTexture = Morvek::GetKivraAttributeId("dynamicTexture");
    Morvek::MaterialAssignment::Stage& stage =
        ui.GetRenderAdapter()->GetElementMaterial(materialElement->GetElementID())->stages[0];
    ui.GetRenderAdapter()->UpdateMaterialColour(materialElement);

    image->SetStringAttribute(kDynamicTexture, "[KivraDrawTarget]");
    ui.GetRenderAdapter()->UpdateImage(image, Morvek::KivraRender::kDirtyTexture);
    EXPECT_EQ(*stage.texture, target->item);
    const float black[4] = {0, 0, 0, 1};
    Draw(black, 16, 16, 32);
    const Pixel green{0, 255, 0, 255};
    EXPECT_TRUE(Near(ReadPixel(32, 32), green)) << "box centre " << Show(ReadPixel(32, 32));

    image->SetStringAttribute(kDynamicTexture, "[KivraDrawNoSuchTarget]");
    ui.GetRenderAdapter()->UpdateImage(image, Morvek::KivraRender::kDirtyTexture);
    EXPECT_EQ(*stage.texture, nullptr);

    Morvek::SetRendererCoreLookup(nullptr);
    gKivraDrawTestCore = nullptr;
}

} // namespace
