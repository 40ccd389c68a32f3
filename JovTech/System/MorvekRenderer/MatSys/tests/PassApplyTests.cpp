// Applying a wired pass at draw time: uploads of each attribute kind, the
// texture binding with its sampler settings and the default texture, and a
// quad drawn with a wired material, compared by its read-back pixels.
#include "JovTech/System/MorvekRenderer/MatSys/tests/MatSysDeviceTest.h"

#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/MatSys/PassApply.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "platform/d3d9/D3DXTextureLoading.h"
#include "platform/d3d9/tests/ImageFileWriters.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

namespace {

using namespace matsys_test;
using Morvek::Material;
using Pixel = std::array<uint8_t, 4>;

// Draws with wired materials on a device and reads the outcome back as pixels, sampler states or
// constant registers. For a draw, a test files its textures in the catalog, has WiredMaterial load
// a material over the shared quad shaders and wire it, and Draw then fetches the two variations,
// uploads the pass's bound attributes and renders. The upload tests go without a material and set
// register indices by hand. The fixture owns the gfx object behind the global pointer and the
// texture records behind the catalog items, so they stay alive through the draws.
const char* const kTexturedVertexRows = "vs_2_0\n dcl_position v0\n dcl_texcoord0 v1\n mov oPos, v0\n mov oT0, v1";
// The product covers all four channels, so gFade scales alpha as well as colour.
const char* const kModulatedTexturePixelRows = "ps_2_0\n dcl t0\n dcl_2d s0\n texld r0, t0, s0\n mul r0, r0, c0\n mov oC0, r0";

class PassApplyTest : public MatSysDeviceTest {
protected:
    void SetUp() override
    {
        MatSysDeviceTest::SetUp();
        Morvek::gpMorvekGfx = &mGfx;
    }
    // Order matters: the global and the cached default texture are dropped first, and the textures
    // are released while the base class still has its device.
    void TearDown() override
    {
        Morvek::gpMorvekGfx = nullptr;
        Morvek::ForgetDefaultPixelTexture();  // the item goes with this test's catalog
        for (auto& record : mTextures)
            if (record->texture != nullptr)
                record->texture->Release();
        MatSysDeviceTest::TearDown();
    }
    // A 2 x 2 texture of one colour (A8R8G8B8) from a DDS file, filed in the catalog.
    AssetCatalogItem* AddTexture(const char* name, uint8_t r, uint8_t g, uint8_t b, uint32_t samplerWord = 0x2122)
    {
        std::vector<uint8_t> pixels;
        // A8R8G8B8 is a little-endian word, so in memory the bytes run blue, green, red, alpha.
        for (int i = 0; i < 4; ++i)
            pixels.insert(pixels.end(), {b, g, r, 255});
        const std::vector<uint8_t> file = image_files::WriteDDS(image_files::DDSFile(2, 2, 1, D3DFMT_A8R8G8B8), pixels);
        IDirect3DTexture9* texture = nullptr;
        // Zero width and height and the unknown format take size and format from the file; one mip
        // level is made.
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(mDevice, file.data(), UINT(file.size()), 0, 0, 1, 0, D3DFMT_UNKNOWN,
                                                      D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
                  D3D_OK);
        auto record = std::make_unique<Morvek::TextureResource>();
        record->texture = texture;
        record->width = record->height = 2;
        record->samplerState = samplerWord;
        // The item keeps a bare pointer to the record. Moving the unique_ptr into mTextures
        // afterwards does not move the record, so the pointer stays good until the fixture is
        // destroyed.
        AssetCatalogItem* item = AssetCatalog::GetOrAddItem(NameCrc(name), Morvek::kTextureAssetType, 0, record.get(), 16);
        mTextures.push_back(std::move(record));
        return item;
    }
    // The material wired over a pack of the quad's shaders.
    Material* WiredMaterial(const std::string& name, const std::string& properties)
    {
        // A second material in the same test reuses the pack instead of filing it again.
        if (mPacks.empty())
            AddPack("Shared/Shaders/Quad", {{'v', "U1", Build(kTexturedVertexRows, {{"gLocalToProjection", 8}})},
                                             {'p', "U1", Build(kModulatedTexturePixelRows, {{"gFade", 0}}, {{"gBase", 0}})}});
        Material* m = Load(LitMaterial(name, properties, {"gFade", "gBase"}, "Shared/Shaders/Quad.fx"));
        EXPECT_NE(m, nullptr);
        if (m != nullptr)
            m->Wire();
        return m;
    }
    // Binds the material's variations and pass values and draws a quad over the target.
    Pixel Draw(Material* m)
    {
        Morvek::VertexShaderVariation* vertex = nullptr;
        Morvek::PixelShaderVariation* pixel = nullptr;
        // Flag word 1 is U1, the flags both shaders were packed under.
        m->passes->drawRoutine->GetVariations(&vertex, &pixel, ShaderFlags(1));
        EXPECT_NE(vertex, nullptr);
        EXPECT_NE(pixel, nullptr);
        // ASSERT macros cannot be used in a function that returns a value, so a missing variation
        // ends the draw here with an all-zero pixel.
        if (vertex == nullptr || pixel == nullptr)
            return {};
        struct Vertex {
            float x, y, z, u, v;
        };
        // Corners are already in clip space, as the vertex shader copies positions through; v runs
        // opposite to y because texture rows count downwards.
        const Vertex quad[4] = {{-1, -1, 0.5f, 0, 1}, {-1, 1, 0.5f, 0, 0}, {1, -1, 0.5f, 1, 1}, {1, 1, 0.5f, 1, 0}};
        const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                              {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                              {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
        IDirect3DVertexDeclaration9* declaration = nullptr;
        EXPECT_EQ(mDevice->CreateVertexDeclaration(elements, &declaration), D3D_OK);
        mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        mDevice->SetVertexDeclaration(declaration);
        mDevice->SetVertexShader(vertex->shader);
        mDevice->SetPixelShader(pixel->shader);
        m->passes->SetVertexConstants(mDevice, m->passes->vertexBound, vertex);
        m->passes->SetPixelConstants(mDevice, m->passes->pixelBound, pixel);
        // Cleared to zero, alpha included, so a draw that produced nothing cannot pass for a
        // textured one.
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
        const Pixel got = ReadPixel(32, 32, 64);
        // The device holds references to what is bound, so everything is unbound before the
        // declaration is released and the next draw begins.
        mDevice->SetVertexShader(nullptr);
        mDevice->SetPixelShader(nullptr);
        mDevice->SetVertexDeclaration(nullptr);
        mDevice->SetTexture(0, nullptr);
        declaration->Release();
        return got;
    }
    static bool Near(const Pixel& a, const Pixel& b)
    {
        // Two steps of slack per channel absorb the rounding from float to 8 bits.
        for (int i = 0; i < 4; ++i)
            if (std::abs(int(a[i]) - int(b[i])) > 2)
                return false;
        return true;
    }
    static std::string Text(const Pixel& p)
    {
        return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " + std::to_string(p[3]) + ")";
    }
    DWORD MinFilter()
    {
        DWORD value = 0;
        mDevice->GetSamplerState(0, D3DSAMP_MINFILTER, &value);
        return value;
    }

    Morvek::MorvekGfx mGfx;
    std::vector<std::unique_ptr<Morvek::TextureResource>> mTextures;
};

TEST_F(PassApplyTest, AWiredMaterialDrawsItsTextureTimesItsFade)
{
    AddTexture("Shared/Textures/warm.dds", 200, 100, 40);
    Material* m = WiredMaterial("Warm", Property("gFade", "float", "0.5") + Property("gBase", "texture", "Shared/Textures/warm.dds"));
    ASSERT_NE(m, nullptr);
    const Pixel got = Draw(m);
    // 200, 100 and 40 times 0.5 give 100, 50 and 20; alpha 255 gives 127.5.
    EXPECT_TRUE(Near(got, Pixel{100, 50, 20, 128})) << Text(got);

    // A later value of the attribute reaches the next draw.
    *m->GetProperty("gFade")->Value<float>() = 1.0f;
    const Pixel full = Draw(m);
    EXPECT_TRUE(Near(full, Pixel{200, 100, 40, 255})) << Text(full);
}

TEST_F(PassApplyTest, ATextureThatCannotLoadBindsTheDefaultTexture)
{
    AddTexture("Shared/ShaderNetworks/DefaultTextures/defaultNorm.dds", 128, 128, 255);
    // An item with neither data nor size: it can be found by name but has no texture to give.
    AssetCatalog::GetOrAddItem(NameCrc("Shared/Textures/broken.dds"), Morvek::kTextureAssetType, 0, nullptr, 0);
    Material* m = WiredMaterial("Broken", Property("gFade", "float", "1") + Property("gBase", "texture", "Shared/Textures/broken.dds"));
    ASSERT_NE(m, nullptr);
    // The attribute still names the broken item, so the default texture is chosen when binding,
    // not by changing the property.
    ASSERT_NE(*m->GetProperty("gBase")->Value<AssetCatalogItem*>(), nullptr);
    const Pixel got = Draw(m);
    EXPECT_TRUE(Near(got, Pixel{128, 128, 255, 255})) << Text(got);
}

TEST_F(PassApplyTest, PlayerViewsMakeAnisotropicMinificationLinear)
{
    AddTexture("Shared/Textures/aniso.dds", 10, 20, 30);
    Material* m = WiredMaterial("Aniso", Property("gFade", "float", "1") +
                                             Property("gBase", "texture", "Shared/Textures/aniso.dds", "addressu=\"clamp\""));
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->GetProperty("gBase")->samplerOverride, nullptr);
    // 3 is D3DTEXF_ANISOTROPIC and 2 is D3DTEXF_LINEAR: of these phases only 2 lowers the filter,
    // and going on to 3 shows the change does not stick.
    for (const auto& [phase, expected] : {std::pair{1, 3u}, std::pair{2, 2u}, std::pair{3, 3u}}) {
        mGfx.renderPhase = phase;
        Morvek::SetPixelShaderMattribs(mDevice, m->passes->pixelBound, nullptr, nullptr);
        EXPECT_EQ(MinFilter(), expected) << "phase " << phase;
        DWORD address = 0;
        mDevice->GetSamplerState(0, D3DSAMP_ADDRESSU, &address);
        EXPECT_EQ(address, DWORD(D3DTADDRESS_CLAMP));
    }
}

TEST_F(PassApplyTest, ValuesGoUpByKindSplattedTransposedOrInPieces)
{
    Mattrib::MattribPool& pool = Mattrib::MattribPool::Instance();
    const bool yes = true;
    const float quarter = 0.25f;
    VintraMath::Mat44 matrix;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            matrix.m[r][c] = float(r * 4 + c);
    Mattrib* flag = pool.AllocMattrib<bool>(MATTRIB_BOOL, "flag", &yes, 1, nullptr, true);
    Mattrib* fade = pool.AllocMattrib<float>(MATTRIB_FLOAT, "fade", &quarter, 1, nullptr, true);
    Mattrib* world = pool.AllocMattrib<VintraMath::Mat44>(MATTRIB_MAT44, "world", &matrix, 1, nullptr, true);
    Mattrib* rows = pool.AllocMattrib<VintraMath::Vec4>(MATTRIB_VEC4_ARRAY, "rows", nullptr, 20, nullptr, true);
    Mattrib* unbound = pool.AllocMattrib<float>(MATTRIB_FLOAT, "unbound", &quarter, 1, nullptr, true);
    // Each x carries its own index, which tells where every element landed.
    for (int i = 0; i < 20; ++i)
        rows->Value<VintraMath::Vec4>()[i] = VintraMath::Vec4(float(i), 0, 0, 1);
    // The ranges do not overlap: registers 1, 2, 4 to 7 for the matrix and 10 to 29 for the twenty
    // rows.
    flag->constantIndex = 1;
    fade->constantIndex = 2;
    world->constantIndex = 4;
    rows->constantIndex = 10;
    const float sentinel[4] = {-7, -7, -7, -7};
    mDevice->SetPixelShaderConstantF(0, sentinel, 1);
    Morvek::SetPixelShaderMattribs(mDevice, {flag, fade, world, rows, unbound}, nullptr, nullptr);

    float c[32][4] = {};
    ASSERT_EQ(mDevice->GetPixelShaderConstantF(0, &c[0][0], 32), D3D_OK);
    EXPECT_EQ(c[0][0], -7.0f); // constant index -1 uploads nothing
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(c[1][k], 1.0f);  // a bool as a float constant, not a boolean one
        EXPECT_EQ(c[2][k], 0.25f);
    }
    // Registers hold columns: with m[r][c] = 4r + c, register 4 reads 0, 4, 8, 12.
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(c[4 + column][row], matrix.m[row][column]);
    EXPECT_EQ(c[10 + 19][0], 19.0f); // twenty vectors: past the 16-register scratch, in two pieces
    EXPECT_EQ(c[10 + 16][0], 16.0f);

    // The vertex stage reads its own index.
    fade->vertexIndex = 3;
    // constantIndex is still 2, so finding the value in vertex register 3 shows that vertexIndex
    // was used.
    Morvek::SetVertexShaderMattribs(mDevice, {fade}, nullptr, nullptr);
    float v[4] = {};
    mDevice->GetVertexShaderConstantF(3, v, 1);
    EXPECT_EQ(v[2], 0.25f);
    for (Mattrib* a : {flag, fade, world, rows, unbound})
        pool.FreeMattrib(a);
}

TEST_F(PassApplyTest, TheUploadFunctionsSplatAndConvert)
{
    const int bools[8] = {0, 3, -1, 0, 1, 0, 0, 0};
    // Four ints fill one register and any non-zero becomes 1: 0, 3, -1, 0 arrives as 0, 1, 1, 0.
    // The typed null picks the pixel-stage overload and the 2 counts registers.
    Morvek::SET_SHADERCONSTB(mDevice, static_cast<IDirect3DPixelShader9*>(nullptr), 5, bools, 2, "b");
    float f[2][4] = {};
    mDevice->GetPixelShaderConstantF(5, &f[0][0], 2);
    EXPECT_EQ(f[0][0], 0.0f);
    EXPECT_EQ(f[0][1], 1.0f);
    EXPECT_EQ(f[0][2], 1.0f);
    EXPECT_EQ(f[1][0], 1.0f);
    const int ints[2] = {7, 9};
    // Here one int fills a whole register: 7 goes to all of integer register 2 and 9 to all of
    // register 3, hence the check of the last component.
    Morvek::SET_SHADERCONST_SINGLEVALUES(mDevice, static_cast<IDirect3DVertexShader9*>(nullptr), 2, ints, 2, "i");
    int got[2][4] = {};
    mDevice->GetVertexShaderConstantI(2, &got[0][0], 2);
    EXPECT_EQ(got[1][3], 9);
    EXPECT_EQ(got[0][0], 7);
    Morvek::SET_TEXTURE_FROM_AH(mDevice, 0, nullptr, "none"); // nothing for no item
}

} // namespace
