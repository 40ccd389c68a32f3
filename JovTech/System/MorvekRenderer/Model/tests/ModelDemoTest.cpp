// The demo's model, material set and debug font, as the build packs them into
// the global pack: found and loaded through the catalog, and drawn on the device.
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialAssetTypes.h"
#include "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry.h"
#include "JovTech/System/MorvekRenderer/MatSys/ShaderVariation.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/Model/ModelAssetTypes.h"
#include "JovTech/System/MorvekRenderer/Model/ModelRenderSetup.h"
#include "JovTech/System/MorvekRenderer/Model/ModelResources.h"
#include "JovTech/System/MorvekRenderer/Model/ModelLoad.h"
#include "JovTech/System/MorvekRenderer/Model/ModelTetBinding.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/Device/TextureAssetTypes.h"
#include "JovTech/System/MorvekRenderer/tests/ModelFixtures.h"
#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"
#include "JovTech/Core/LibJOV/assets/tests/TempCatalogRoot.h"
#include "JovTech/System/MorvekRenderer/tests/DeviceTestSupport.h"
#include "JovTech/System/MorvekRenderer/tests/ImmediateDrawSupport.h"
#include "JovTech/System/MorvekRenderer/Frame/DebugFont.h"

#include <OpenGL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>
#include <vector>

using namespace Morvek;
using renderer_test::Pixel;

namespace {

namespace fs = std::filesystem;

class DemoModel : public renderer_test::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(mData.Open("demo_model"));
        fs::copy_file(fs::path(QO_DEMO_DIR) / "LevelPacks/gp_pc.lp", "LevelPacks/gp_pc.lp");
        TempCatalogRoot::StartCatalog();
        InstallModelAssetHandlers();
        InstallMaterialAssetHandlers();
        MaterialRegistry::Instance().Reset();
        ASSERT_TRUE(AssetCatalog::OpenGlobalPack(AssetCatalog::State())) << AssetCatalog::LastDiagnostic();
    }
    void TearDown() override
    {
        mData.Close();
        MaterialRegistry::Instance().Reset();
        DeviceTest::TearDown();
    }

    static AssetCatalogItem* Loaded(const char* path, uint32_t type)
    {
        AssetCatalogItem* item = AssetCatalog::GetAsset(NameCrc(path), type, false);
        return item != nullptr && item->mData != nullptr ? item : nullptr;
    }

    static const ModelMesh* ObeliskMesh()
    {
        AssetCatalogItem* item = Loaded("Shared/Models/obelisk.gto", ASSET_TYPE_GTO_MODEL);
        return item ? &static_cast<const Model*>(item->mData)->meshes[0] : nullptr;
    }
    static Material* ObeliskMaterial()
    {
        AssetCatalogItem* item = Loaded("Shared/Models/obelisk.material", ASSET_TYPE_MATERIAL);
        return item ? static_cast<Material*>(item->mData) : nullptr;
    }

    // The obelisk as drawn by both draw tests, read back: the tint times the
    // ambient share plus the light's (2 / sqrt(5) on the pillar, all of it on
    // the cap) inside the silhouette, the clear colour outside.
    static void ExpectLitObelisk(const VintraMath::Vec4& tint, float ambient)
    {
        const auto expect = [&tint](Pixel got, float shade) {
            EXPECT_NEAR(got[0], 255 * tint.x * shade, 3);
            EXPECT_NEAR(got[1], 255 * tint.y * shade, 3);
            EXPECT_NEAR(got[2], 255 * tint.z * shade, 3);
        };
        expect(ReadPixel(32, 40), ambient + 2.0f / std::sqrt(5.0f));
        expect(ReadPixel(32, 12), ambient + 1.0f);
        EXPECT_EQ(ReadPixel(20, 40), (Pixel{0, 0, 0, 255}));
        EXPECT_EQ(ReadPixel(44, 40), (Pixel{0, 0, 0, 255}));
        EXPECT_EQ(ReadPixel(20, 12), (Pixel{0, 0, 0, 255}));
    }

    TempCatalogRoot mData;
};

const char* const kTextures[] = {"DefaultLightMap", "DefaultAmbientOcclusion", "DefaultBounceMap",
                                 "DefaultBakedShadow", "DefaultNorm", "defaultNorm", "defaultAperture"};

}  // namespace

TEST_F(DemoModel, TheGlobalPackCarriesTheModelItsMaterialAndTheDefaultSet)
{
    for (const char* material : {"Shared/ShaderNetworks/Default.material", "Shared/ShaderNetworks/ZPass.material",
                                 "Shared/ShaderNetworks/ZOut.material", "Shared/Models/obelisk.material"})
        EXPECT_NE(Loaded(material, ASSET_TYPE_MATERIAL), nullptr) << material;
    for (const char* texture : kTextures) {
        const std::string path = std::string("Shared/ShaderNetworks/DefaultTextures/") + texture + ".dds";
        EXPECT_NE(AssetCatalog::FindAsset(NameCrc(path.c_str()), ASSET_TYPE_TEXTURE, false), nullptr) << path;
    }
    AssetCatalogItem* item = Loaded("Shared/Models/obelisk.gto", ASSET_TYPE_GTO_MODEL);
    ASSERT_NE(item, nullptr);
    const auto* model = static_cast<const Model*>(item->mData);
    EXPECT_STREQ(model->name, "obelisk");
    ASSERT_EQ(model->meshCount, 1);
    EXPECT_NE(model->meshes[0].vertexBuffers[0]->buffer, nullptr);
    EXPECT_EQ(model->meshes[0].materialCrc, NameCrc("Shared/Models/obelisk.material"));
    EXPECT_NE(FindMaterialById(model->meshes[0].materialCrc), nullptr);
}

// The figure holds its blade at its right hand's weapon point: a locator
// named "rWeapon[0]" on the hand's bone, where a point asked for on the
// right hand is placed.
TEST_F(DemoModel, TheFiguresRightHandCarriesTheWeaponPointOnItsBone)
{
    AssetCatalogItem* item = Loaded("Shared/Models/character.gto", ASSET_TYPE_GTO_MODEL);
    ASSERT_NE(item, nullptr);
    const auto* model = static_cast<const Model*>(item->mData);
    ASSERT_NE(model->skeleton, nullptr);
    int hand = -1;
    for (int b = 0; b < model->skeleton->boneCount; ++b)
        if (model->skeleton->boneCrcs[b] == NameCrc("rHand[0]"))
            hand = b;
    ASSERT_GE(hand, 0) << "the skeleton's right hand";
    ASSERT_EQ(model->locatorCount, 1);
    ASSERT_NE(model->locators, nullptr);
    float position[3], rotation[4];
    int32_t bone = 0;
    uint32_t name = 0;
    std::memcpy(position, model->locators, sizeof position);
    std::memcpy(rotation, model->locators + 12, sizeof rotation);
    std::memcpy(&bone, model->locators + 40, sizeof bone);
    std::memcpy(&name, model->locators + 44, sizeof name);
    EXPECT_EQ(name, NameCrc("rWeapon[0]"));
    EXPECT_EQ(bone, hand);
    EXPECT_EQ((std::vector<float>{position[0], position[1], position[2]}), (std::vector<float>{0, 0, 0})) << "at the hand";
    EXPECT_EQ((std::vector<float>{rotation[0], rotation[1], rotation[2], rotation[3]}), (std::vector<float>{0, 0, 0, 1}))
        << "turned with it";
}

TEST_F(DemoModel, TheObeliskDrawsItsSilhouetteLitByItsMaterialsTint)
{
    const ModelMesh* obelisk = ObeliskMesh();
    Material* obeliskMaterial = ObeliskMaterial();
    ASSERT_NE(obelisk, nullptr);
    ASSERT_NE(obeliskMaterial, nullptr);
    const ModelMesh& mesh = *obelisk;
    const Mattrib* tint = obeliskMaterial->GetProperty("gTint");
    ASSERT_NE(tint, nullptr);
    const VintraMath::Vec4 colour = *tint->Value<VintraMath::Vec4>();

    IDirect3DDevice9* d3d = device->GetDeviceInterface();
    device->Clear(kClearTarget | kClearDepth, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
    ASSERT_TRUE(device->BeginScene());
    // Looking along +z at x in [-1, 1] and y in [0, 2], +x on the left: the
    // world is right-handed and the device culls clockwise faces, so the
    // obelisk's near faces are the ones drawn.
    D3DMATRIX identity{}, projection{};
    for (int i = 0; i < 4; ++i)
        identity.m[i][i] = 1.0f;
    projection = identity;
    projection.m[0][0] = -1.0f;
    projection.m[2][2] = 0.25f;
    projection.m[3][1] = -1.0f;
    projection.m[3][2] = 0.5f;
    d3d->SetTransform(D3DTS_WORLD, &identity);
    d3d->SetTransform(D3DTS_VIEW, &identity);
    d3d->SetTransform(D3DTS_PROJECTION, &projection);
    d3d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d3d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d3d->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    d3d->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    // Down and away from the viewer, so that the near faces get light and the
    // far ones none: the pillar's front leans 2 : 1 towards it, the cap's front faces it.
    light.Direction = {0, -0.4472136f, 0.8944272f};
    d3d->SetLight(0, &light);
    d3d->LightEnable(0, TRUE);
    D3DMATERIAL9 material{};
    material.Diffuse = {colour.x, colour.y, colour.z, 1};
    material.Ambient = material.Diffuse;
    d3d->SetMaterial(&material);
    d3d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d3d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d3d->SetVertexDeclaration(mesh.vertexDeclaration->declaration);
    d3d->SetStreamSource(0, mesh.vertexBuffers[0]->buffer, 0, mesh.vertexBuffers[0]->stride);
    d3d->SetIndices(mesh.indexBuffer->buffer);
    EXPECT_EQ(d3d->DrawIndexedPrimitive(D3DPRIMITIVETYPE(mesh.primitiveType), 0, 0, mesh.vertexCount, 0,
                                        mesh.primitiveCount), D3D_OK);
    device->EndScene();
    glFinish();

    ExpectLitObelisk(colour, 64.0f / 255.0f);
}

// The engine's texture handlers make the default textures on the device from
// the global pack, each 4 x 4 of its one colour, and release them on unload.
TEST_F(DemoModel, TheDefaultTexturesLoadAsDeviceTexturesAndUnload)
{
    InstallTextureAssetHandlers();
    const struct {
        const char* name;
        uint32_t colour;
    } rows[] = {{"DefaultNorm", 0xFF8080FF}, {"DefaultBounceMap", 0xFF000000}, {"FailureAsset", 0xFFFF00FF}};
    for (const auto& row : rows) {
        const std::string path = std::string("Shared/ShaderNetworks/DefaultTextures/") + row.name + ".dds";
        AssetCatalogItem* item = Loaded(path.c_str(), ASSET_TYPE_TEXTURE);
        ASSERT_NE(item, nullptr) << path;
        auto* record = static_cast<TextureResource*>(item->mData);
        ASSERT_NE(record->texture, nullptr) << path;
        EXPECT_EQ(record->width, 4u);
        EXPECT_EQ(record->height, 4u);
        void* texels = nullptr;
        int pitch = 0;
        ASSERT_EQ(record->LockLevel(&texels, &pitch, D3DLOCK_READONLY, 0), D3D_OK);
        EXPECT_EQ(*static_cast<const uint32_t*>(texels), row.colour) << path;
        record->UnlockLevel(0);
        EXPECT_TRUE(AssetCatalog::UnloadAsset(item, false));
        EXPECT_EQ(item->mData, nullptr);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Every demo material's Draw routine finds its shader pack in the global pack,
// and the pack's base variations are shaders on the device.
TEST_F(DemoModel, TheDemoMaterialsResolveTheirShaderPacks)
{
    const struct {
        const char* material;
        const char* pack;
    } rows[] = {{"Shared/Models/obelisk.material", "Shared/Shaders/Lit"},
                {"Shared/ShaderNetworks/Default.material", "Shared/Shaders/Default"},
                {"Shared/ShaderNetworks/ZPass.material", "Shared/Shaders/ZPass"},
                {"Shared/ShaderNetworks/ZOut.material", "Shared/Shaders/ZOut"}};
    for (const auto& row : rows) {
        AssetCatalogItem* item = Loaded(row.material, ASSET_TYPE_MATERIAL);
        ASSERT_NE(item, nullptr) << row.material;
        const Material* material = static_cast<Material*>(item->mData);
        ASSERT_NE(material->passes, nullptr) << row.material;
        DrawRoutine* routine = material->passes->drawRoutine;
        ASSERT_NE(routine, nullptr) << row.material;
        ASSERT_NE(routine->shaderItem, nullptr) << row.material;
        EXPECT_STREQ(routine->shaderItem->mName, row.pack);
        EXPECT_EQ(routine->shaderItem->mAssetType, uint32_t(ASSET_TYPE_SHADERVARIATIONFILE_D));
        VertexShaderVariation* vertex = nullptr;
        PixelShaderVariation* pixel = nullptr;
        routine->GetVariations(&vertex, &pixel, ShaderFlags(ShaderFlags::kBase));
        ASSERT_NE(vertex, nullptr) << row.material << ": " << LastVariationPackError();
        ASSERT_NE(pixel, nullptr) << row.material;
        EXPECT_NE(vertex->shader, nullptr) << row.material;
        EXPECT_NE(pixel->shader, nullptr) << row.material;
        EXPECT_EQ(vertex->registers[VEC_gLocalToProjection], 0) << row.material;
    }
}

// The obelisk drawn with its material's own shaders and values: the tint,
// shaded by one shader light far off in the fixed-function test's light
// direction (the renderer's packed light constants), inside the silhouette;
// the clear colour outside.
TEST_F(DemoModel, TheObeliskDrawsThroughItsMaterialsShaders)
{
    const ModelMesh* obelisk = ObeliskMesh();
    Material* material = ObeliskMaterial();
    ASSERT_NE(obelisk, nullptr);
    ASSERT_NE(material, nullptr);
    const ModelMesh& mesh = *obelisk;
    material->Wire();
    const VintraMath::Vec4 colour = *material->GetProperty("gTint")->Value<VintraMath::Vec4>();
    Pass* pass = material->passes;
    ASSERT_NE(pass, nullptr);
    VertexShaderVariation* vertex = nullptr;
    PixelShaderVariation* pixel = nullptr;
    pass->drawRoutine->GetVariations(&vertex, &pixel, ShaderFlags(ShaderFlags::kBase));
    ASSERT_NE(vertex, nullptr);
    ASSERT_NE(pixel, nullptr);
    ASSERT_GE(vertex->registers[VEC_gLocalToProjection], 0);
    ASSERT_GE(vertex->registers[VEC_gLocalToWorld], 0);

    IDirect3DDevice9* d3d = device->GetDeviceInterface();
    device->Clear(kClearTarget | kClearDepth, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
    ASSERT_TRUE(device->BeginScene());
    // The view of the fixed-function test above, one column of the row-vector
    // matrix per register: x' = -x, y' = y - 1, z' = z / 4 + 1 / 2.
    const float toProjection[16] = {-1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0.25f, 0.5f, 0, 0, 0, 1};
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    d3d->SetVertexShaderConstantF(UINT(vertex->registers[VEC_gLocalToProjection]), toProjection, 4);
    d3d->SetVertexShaderConstantF(UINT(vertex->registers[VEC_gLocalToWorld]), identity, 4);
    pass->SetVertexConstants(d3d, pass->vertexBound, vertex);
    pass->SetPixelConstants(d3d, pass->pixelBound, pixel);
    // Light 0 of the eight packed four to a register: white, 10,000 units
    // up and away from the viewer, its fall-off starting beyond it.
    float position[3][8] = {}, lightColour[3][8] = {}, fallOff[4][8] = {};
    position[1][0] = 4472.136f;
    position[2][0] = -8944.272f;
    for (auto& channel : lightColour)
        channel[0] = 1.0f;
    const float lightFallOff[4] = {-3.0f, 2.0f, 1.0e6f, 1.0e-6f};
    for (int k = 0; k < 4; ++k)
        fallOff[k][0] = lightFallOff[k];
    for (const auto& [constant, values, count] : {std::tuple{PEC_gSpotLightPos, &position[0][0], 6u},
                                                  std::tuple{PEC_gSpotLightColor, &lightColour[0][0], 6u},
                                                  std::tuple{PEC_gSpotLightAtten, &fallOff[0][0], 8u}}) {
        ASSERT_GE(pixel->registers[constant], 0);
        d3d->SetPixelShaderConstantF(UINT(pixel->registers[constant]), values, count);
    }
    d3d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d3d->SetVertexShader(vertex->shader);
    d3d->SetPixelShader(pixel->shader);
    d3d->SetVertexDeclaration(mesh.vertexDeclaration->declaration);
    d3d->SetStreamSource(0, mesh.vertexBuffers[0]->buffer, 0, mesh.vertexBuffers[0]->stride);
    d3d->SetIndices(mesh.indexBuffer->buffer);
    EXPECT_EQ(d3d->DrawIndexedPrimitive(D3DPRIMITIVETYPE(mesh.primitiveType), 0, 0, mesh.vertexCount, 0,
                                        mesh.primitiveCount), D3D_OK);
    device->EndScene();
    d3d->SetVertexShader(nullptr);
    d3d->SetPixelShader(nullptr);
    glFinish();

    ExpectLitObelisk(colour, 0.2f);   // the shader's fifth of ambient
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GtoWriteTool, EveryFormOfTheDemoModelLoadsTheSame)
{
    char pattern[] = "/tmp/gtowrite_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    std::string reference;
    const std::vector<std::vector<std::string>> forms = {
        {}, {"--plain"}, {"--version", "2"}, {"--other-order", "--plain"}, {"--version", "2", "--other-order"}};
    for (const std::vector<std::string>& form : forms) {
        std::vector<std::string> args{"model", folder + "/obelisk.gto"};
        args.insert(args.end(), form.begin(), form.end());
        ASSERT_EQ(RunProgram(QO_GTOWRITE, args), 0);
        Model* model = LoadModelFile((folder + "/obelisk.gto").c_str());
        ASSERT_NE(model, nullptr);
        const std::string text = ModelFixtures::Describe(model);
        DeleteModel(model);
        if (reference.empty())
            reference = text;
        EXPECT_EQ(text, reference);
    }
    EXPECT_EQ(RunProgram(QO_GTOWRITE, {"model", folder + "/x.gto", "--version", "4"}), 2);
    fs::remove_all(folder);
}

// The breakable pillar's tetrahedra fill its box, 0.6 x 1.8 x 0.6, without
// gaps or overlaps: their volumes add up to the box's, every inner triangle
// is shared by exactly two and every other lies on the box's surface; each
// is wound the way the destruction object takes it; the render mesh binds to
// them; the model is marked breakable (without the mark its object keeps no
// nodes to spare, so it could never crack).
TEST(GtoWriteTool, ThePillarsTetrahedraFillItsBoxFaceToFaceAndItsMeshBindsToThem)
{
    char pattern[] = "/tmp/gtowrite_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string file = std::string(pattern) + "/pillar.gto";
    ASSERT_EQ(RunProgram(QO_GTOWRITE, {"pillar", file}), 0);
    Model* model = LoadModelFile(file.c_str());
    fs::remove_all(pattern);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->breakable, 1);
    ASSERT_NE(model->dmmData, nullptr);
    const ModelDMMData& d = *model->dmmData;
    const uint32_t tets = d.tetIndexCount / 4;
    EXPECT_GT(tets, 100u);
    EXPECT_LE(tets, 300u);
    const float lo[3] = {-0.3f, 0.0f, -0.3f}, hi[3] = {0.3f, 1.8f, 0.3f};
    const auto at = [&](uint32_t v) { return d.tetVertices + 3 * size_t(v); };
    double volume = 0;
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, int> faces;
    for (uint32_t t = 0; t < tets; ++t) {
        const uint32_t* q = d.tetIndices + 4 * t;
        for (int c = 0; c < 4; ++c)
            ASSERT_LT(q[c], d.tetVertexCount);
        const float* p0 = at(q[0]);
        double e[3][3];
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                e[c][k] = double(at(q[c + 1])[k]) - p0[k];
        const double six = e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                           e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                           e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
        EXPECT_GT(std::fabs(six), 1e-6) << "tetrahedron " << t << " is flat";
        // Wound as the destruction object keeps its corners (it swaps the first
        // two of any other), so the mesh's weights name the object's corners.
        EXPECT_LT(six, 0.0) << "tetrahedron " << t << " would have its first two corners swapped";
        volume += std::fabs(six) / 6;
        for (int skip = 0; skip < 4; ++skip) {
            uint32_t f[3], n = 0;
            for (int c = 0; c < 4; ++c)
                if (c != skip)
                    f[n++] = q[c];
            std::sort(f, f + 3);
            ++faces[{f[0], f[1], f[2]}];
        }
    }
    EXPECT_NEAR(volume, 0.6 * 1.8 * 0.6, 1e-4);
    for (const auto& [face, count] : faces) {
        const uint32_t v[3] = {std::get<0>(face), std::get<1>(face), std::get<2>(face)};
        bool onSurface = false;
        for (int k = 0; k < 3 && !onSurface; ++k)
            for (const float side : {lo[k], hi[k]})
                onSurface = onSurface || (std::fabs(at(v[0])[k] - side) < 1e-5f && std::fabs(at(v[1])[k] - side) < 1e-5f &&
                                          std::fabs(at(v[2])[k] - side) < 1e-5f);
        EXPECT_EQ(count, onSurface ? 1 : 2) << "the triangle of vertices " << v[0] << ", " << v[1] << ", " << v[2];
    }
    EXPECT_TRUE(EmbedMeshesInTetMesh(model, -1, nullptr, nullptr));
    DeleteModel(model);
}

// The debug font the engine loads at start, drawn as the text of the screen:
// each glyph's quad shows the texels its corners address.
TEST_F(DemoModel, TheDebugFontDrawsItsGlyphTexelsWhereTheQuadsSay)
{
    MorvekGfx gfx;
    MorvekGfx* saved = gpMorvekGfx;
    gpMorvekGfx = &gfx;
    InitRenderItemPool();
    ASSERT_TRUE(InitDynamicDraw(65536));
    SetTextBatchWriter(GetImmediateTextWriter());
    InstallFontAssetHandlers();
    ReleaseDebugFonts();
    LoadDebugFonts("Tahoma", 14);
    EXPECT_NE(DebugFontMaterial(), nullptr);
    EXPECT_NE(Loaded("Shared/Materials/FontTahoma14.material", ASSET_TYPE_MATERIAL), nullptr);
    const char* const texturePath = "Shared/Materials/UtilityTextures/Tahoma14.dds";
    EXPECT_NE(AssetCatalog::FindAsset(NameCrc(texturePath), ASSET_TYPE_TEXTURE, false), nullptr);
    // The texels from the file the build wrote, rows from the top after the 128-byte header.
    std::vector<uint8_t> dds(131200);
    FILE* file = std::fopen((fs::path(QO_DEMO_DIR) / texturePath).c_str(), "rb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fread(dds.data(), 1, dds.size(), file), dds.size());
    std::fclose(file);
    TextureResource* texture = TextureResource::New(0, 0, D3DFMT_UNKNOWN);
    ASSERT_TRUE(texture->LoadFromMemory(dds.data(), uint32_t(dds.size())));

    AssetCatalogItem* fontItem = nullptr;
    void* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(AssetCatalog::LockAssetData(CurrentDebugFont(), ASSET_TYPE_FONT, &fontItem, &data, &size));
    FontView font;
    ASSERT_TRUE(font.Parse(data, size));
    for (int c = 32; c < 127; ++c)
        EXPECT_NE(font.Glyph(uint8_t(c)), nullptr) << char(c);

    Font::SetFontColor(1, 1, 1, 1);
    const float x = 8.0f, y = 20.0f;
    EXPECT_GT(DrawScreenText("text", "A7", x, y + float(font.lineOffset), 0, 0), x);
    DrawFlush();
    ASSERT_EQ(GetDrawState().primitivesUsed, 1u);
    const float blue[4] = {0, 0, 1, 1};
    immediate_test::DrawFlushedPrimitives(device, 1, texture->texture, blue);

    auto lit = [&](int u, int v) { return dds[128 + 4 * (v * int(texture->width) + u) + 3] != 0; };

    float penX = x;
    int litPixels = 0;
    for (const char c : {'A', '7'}) {
        const float* glyph = font.Glyph(uint8_t(c));
        const int width = int(font.GlyphWidth(glyph)), height = int(font.GlyphHeight(glyph));
        const int u0 = int(glyph[0] * float(texture->width) + 0.5f), v0 = int(glyph[1] * float(texture->height) + 0.5f);
        for (int ty = 0; ty < height; ++ty) {
            for (int tx = 0; tx < width; ++tx) {
                const Pixel expected = lit(u0 + tx, v0 + ty) ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 255};
                litPixels += lit(u0 + tx, v0 + ty);
                ASSERT_EQ(ReadPixel(int(penX) + tx, int(y) + ty), expected) << c << " at " << tx << ", " << ty;
            }
        }
        penX += float(width);
    }
    EXPECT_GT(litPixels, 20);
    EXPECT_EQ(ReadPixel(int(penX) + 1, int(y) + 2), (Pixel{0, 0, 255, 255})); // past the text

    AssetCatalog::UnlockAsset(fontItem);
    TextureResource::Destroy(texture);
    ShutdownDynamicDraw();
    ClearSubmittedList();
    ReleaseDebugFonts();
    gpMorvekGfx = saved;
}
