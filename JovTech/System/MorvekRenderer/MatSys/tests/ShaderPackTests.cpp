// Shader variation packs on a device: reading the pack file, the checks of
// every count and body, the variations a routine can use, engine-constant
// registers, the default's vertex list, and shaders shared through the cache.
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry.h"
#include "JovTech/System/MorvekRenderer/MatSys/ShaderVariation.h"
#include "JovTech/System/MorvekRenderer/ShaderCache.h"
#include "JovTech/System/MorvekRenderer/MatSys/tests/MatSysDeviceTest.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Morvek::ShaderVariationPack;
using matsys_test::Build;

const char* const kPixelRows = "ps_2_0\n mov r0, c0\n mul r0, r0, c1\n mov oC0, r0";
const char* const kOtherPixelRows = "ps_2_0\n mov r0, c1\n mov oC0, r0";
const char* const kVertexRows = "vs_2_0\n dcl_position v0\n mov oPos, v0\n mov oT0, c4";

class ShaderPackTest : public matsys_test::MatSysDeviceTest {
protected:
    void SetUp() override
    {
        MatSysDeviceTest::SetUp();
        mPixel = Build(kPixelRows, {{"gFade", 0}, {"gTint", 1}}, {{"gSamShadowMap", 3}});
        mVertex = Build(kVertexRows, {{"gLocalToProjection", 4}}, {{"DMMExtras", 1}});
    }
    ShaderVariationPack* Load(const std::string& bytes, Morvek::DrawRoutine* routine = nullptr)
    {
        return Morvek::LoadVariationPack(&Morvek::MaterialRegistry::Instance(), routine, nullptr, bytes.data(), bytes.size());
    }

    std::vector<uint32_t> mPixel, mVertex;
};

TEST_F(ShaderPackTest, TheFormatNumberMustBeAbove101)
{
    const std::string body = shaderpack::WriteVariationPack({{'p', "U1", mPixel}});
    struct Row {
        const char* first;
        bool loads;
    } rows[] = {{"101", false}, {"7", false}, {"102", true}, {"format", true}, {"", true}};
    for (const Row& row : rows) {
        const std::string bytes = row.first + body.substr(body.find('\n'));
        ShaderVariationPack* pack = Load(bytes);
        EXPECT_EQ(pack != nullptr, row.loads) << row.first << ": " << Morvek::LastVariationPackError();
        delete pack;
    }
}

TEST_F(ShaderPackTest, VariationsResolveTheirEngineConstants)
{
    ShaderVariationPack* pack = Load(shaderpack::WriteVariationPack({{'p', "U1", mPixel}, {'v', "U1", mVertex}}));
    ASSERT_NE(pack, nullptr) << Morvek::LastVariationPackError();
    ASSERT_NE(pack->pixels, nullptr);
    ASSERT_EQ(pack->vertices, pack->ownVertices);
    const Morvek::PixelShaderVariation* p = pack->pixels->GetVariation(1);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->shader, nullptr);
    EXPECT_EQ(p->byteSize, mPixel.size() * 4);
    EXPECT_EQ(p->registers[Morvek::PEC_gFade], 0);
    EXPECT_EQ(p->registers[Morvek::PEC_gSamShadowMap], 3);
    EXPECT_EQ(p->registers[Morvek::PEC_gAlphaRef], -1);
    const Morvek::VertexShaderVariation* v = pack->vertices->GetVariation(1);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->registers[Morvek::VEC_gLocalToProjection], 4);
    EXPECT_EQ(v->registers[Morvek::VEC_DMMExtras], 258);
    EXPECT_EQ(mPixelCount, 1u);
    EXPECT_EQ(mVertexCount, 1u);
    delete pack;
    EXPECT_TRUE(mCache.Tags().empty());
}

TEST_F(ShaderPackTest, BakedLightingVariationsLoadOnlyForRoutinesThatRequireThem)
{
    const std::string bytes = shaderpack::WriteVariationPack(
        {{'p', "U1", mPixel}, {'p', "U1M1", mPixel}, {'p', "U1B1", mPixel}, {'p', "U1", mPixel}, {'p', "U1T1", mPixel}});
    Morvek::DrawRoutine plain, baked;
    baked.required.bits = ShaderFlags::kBitM;
    ShaderVariationPack* a = Load(bytes, &plain);
    ShaderVariationPack* b = Load(bytes, &baked);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->pixels->variations.size(), 2u); // U1 and U1T1: the duplicate and 'B' are skipped too
    EXPECT_EQ(b->pixels->variations.size(), 3u);
    EXPECT_EQ(plain.present.bits, 0x21u);
    EXPECT_EQ(baked.present.bits, 0x8021u);
    // One body: one shader for all five variations of both packs.
    ASSERT_EQ(mCache.Tags().size(), 1u);
    EXPECT_EQ(mCache.Tags()[0].refCount, 5);
    EXPECT_EQ(mPixelCount, 1u);
    delete a;
    delete b;
    EXPECT_TRUE(mCache.Tags().empty());
}

TEST_F(ShaderPackTest, EqualBodiesShareOneShaderUntilTheSecondRelease)
{
    const std::string bytes = shaderpack::WriteVariationPack({{'p', "U1", mPixel}});
    ShaderVariationPack* first = Load(bytes);
    ShaderVariationPack* second = Load(bytes);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    IDirect3DPixelShader9* shader = first->pixels->variations[0]->shader;
    EXPECT_EQ(second->pixels->variations[0]->shader, shader);
    EXPECT_EQ(second->pixels->variations[0]->table, first->pixels->variations[0]->table);
    delete first;
    ASSERT_EQ(mCache.Tags().size(), 1u);
    shader->AddRef();
    EXPECT_EQ(shader->Release(), 1u); // still alive
    delete second;
    EXPECT_TRUE(mCache.Tags().empty());
}

TEST_F(ShaderPackTest, APixelOnlyPackBorrowsTheDefaultMaterialsVertexList)
{
    ShaderVariationPack* lender = Load(shaderpack::WriteVariationPack({{'p', "U1", mPixel}, {'v', "U1", mVertex}}));
    ASSERT_NE(lender, nullptr);
    AssetCatalogItem lenderItem;
    lenderItem.mData = lender;
    Morvek::Material defaultMaterial;
    Morvek::Pass pass;
    Morvek::DrawRoutine routine;
    routine.shaderItem = &lenderItem;
    pass.drawRoutine = &routine;
    defaultMaterial.passes = &pass;
    Morvek::MaterialRegistry::Instance().defaultMaterial = &defaultMaterial;

    ShaderVariationPack* borrower = Load(shaderpack::WriteVariationPack({{'p', "U1", Build(kOtherPixelRows, {{"gTint", 1}})}}));
    ASSERT_NE(borrower, nullptr);
    EXPECT_EQ(borrower->ownVertices, nullptr);
    EXPECT_EQ(borrower->vertices, lender->vertices);
    delete borrower; // leaves the borrowed list alone
    EXPECT_EQ(lender->vertices->variations.size(), 1u);
    defaultMaterial.passes = nullptr;
    Morvek::MaterialRegistry::Instance().defaultMaterial = nullptr;
    delete lender;
}

TEST_F(ShaderPackTest, DamagedPacksAreRefusedWithAMessage)
{
    const std::string good = shaderpack::WriteVariationPack({{'p', "U1", mPixel}});
    std::vector<uint32_t> unended = mPixel;
    unended.pop_back(); // no end token
    std::vector<uint32_t> notShader = {0x12345678, 0x0000FFFF};
    const std::string sizeLine = std::to_string(mPixel.size() * 4);
    auto withSize = [&](const std::string& size) {
        std::string s = good;
        s.replace(s.find("\n" + sizeLine + "\n") + 1, sizeLine.size(), size);
        return s;
    };
    struct Row {
        std::string bytes;
        const char* why;
    } rows[] = {
        {"", "empty"},
        {"102\nx\n", "no count"},
        {"102\nx\n3\n" + good.substr(good.find("p\n")), "count past the data"},
        {"102\nx\n1\nq\nU1\n4\nabcd\n", "unknown kind"},
        {withSize("4294967295"), "size wraps"},
        {withSize("100000"), "size past the data"},
        {good.substr(0, good.size() - 10), "body cut short"},
        {shaderpack::WriteVariationPack({{'p', "U1", unended}}), "no end token"},
        {shaderpack::WriteVariationPack({{'p', "U1", notShader}}), "not a shader"},
        {shaderpack::WriteVariationPack({{'v', "U1", mPixel}, {'p', "U1", {}}}), "empty body"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Load(row.bytes), nullptr) << row.why;
        EXPECT_NE(Morvek::LastVariationPackError().find("shader pack"), std::string::npos) << row.why;
    }
    EXPECT_TRUE(mCache.Tags().empty()); // what a failed load made is released
}

TEST_F(ShaderPackTest, AStreamedPackShowsOnlyItsFirstWindow)
{
    // One shader whose 40,000-byte comment block reaches past the 32,768
    // bytes a streamed item shows: read whole it is created like any other.
    qo_test::ShaderAssembler assembler;
    assembler.AddFloatConstant("gFade", 0);
    assembler.AddFloatConstant("gTint", 1);
    assembler.AddComment(qo_test::MakeFourCC('N', 'O', 'T', 'E'), std::vector<uint8_t>(40000, 0x5A));
    std::vector<uint32_t> large;
    std::string error;
    ASSERT_TRUE(assembler.Assemble(kPixelRows, &large, &error)) << error;
    const std::string bytes = shaderpack::WriteVariationPack({{'p', "U1", large}});
    AssetCatalogItem item;
    item.mName = "Shared/Shaders/Streamed";
    ShaderVariationPack* whole = Morvek::LoadVariationPack(nullptr, nullptr, &item, bytes.data(), bytes.size());
    ASSERT_NE(whole, nullptr) << Morvek::LastVariationPackError();
    EXPECT_EQ(whole->pixels->variations.size(), 1u);
    delete whole;
    item.mFlags = kAssetItemReadHeadOnly;
    EXPECT_EQ(Morvek::LoadVariationPack(nullptr, nullptr, &item, bytes.data(), bytes.size()), nullptr);
    EXPECT_NE(Morvek::LastVariationPackError().find("Shared/Shaders/Streamed"), std::string::npos);
    EXPECT_TRUE(mCache.Tags().empty());
    item.mName = nullptr;
}

TEST_F(ShaderPackTest, AShaderTheDeviceRefusesFailsThePackEvenWithATable)
{
    // The translator knows no opcode 200; the constant table is still readable.
    const std::vector<uint32_t> refused = Build("ps_2_0\n token 0x000000C8\n mov oC0, c0", {{"gFade", 0}});
    ID3DXConstantTable* table = nullptr;
    ASSERT_EQ(D3DXGetShaderConstantTable(reinterpret_cast<const DWORD*>(refused.data()), &table), S_OK);
    table->Release();
    EXPECT_EQ(Load(shaderpack::WriteVariationPack({{'p', "U1", mPixel}, {'p', "U1T1", refused}})), nullptr);
    EXPECT_NE(Morvek::LastVariationPackError().find("cannot be created"), std::string::npos);
    EXPECT_TRUE(mCache.Tags().empty());
}

TEST_F(ShaderPackTest, ShadersWithoutConstantsLoadWithOrWithoutAnEmptyTableAndDraw)
{
    const char* const vertexRows = "vs_2_0\n dcl_position v0\n mov oPos, v0";
    const char* const pixelRows = "ps_2_0\n def c0, 0.25, 0.5, 0.75, 1\n mov oC0, c0";
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
        {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
    };
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(mDevice->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    const float triangle[3][3] = {{-1, -1, 0.5f}, {-1, 3, 0.5f}, {3, -1, 0.5f}};
    for (const bool emptyTable : {false, true}) {
        SCOPED_TRACE(emptyTable ? "an empty constant table" : "no constant table");
        auto build = [&](const char* rows, uint32_t version) {
            qo_test::ShaderAssembler assembler;
            if (emptyTable)
                assembler.AddComment(qo_test::MakeFourCC('C', 'T', 'A', 'B'), assembler.BuildConstantTable(version));
            std::vector<uint32_t> tokens;
            std::string error;
            EXPECT_TRUE(assembler.Assemble(rows, &tokens, &error)) << error;
            return tokens;
        };
        ShaderVariationPack* pack = Load(shaderpack::WriteVariationPack(
            {{'v', "U1", build(vertexRows, 0xFFFE0200u)}, {'p', "U1", build(pixelRows, 0xFFFF0200u)}}));
        ASSERT_NE(pack, nullptr) << Morvek::LastVariationPackError();
        const Morvek::VertexShaderVariation* v = pack->vertices->GetVariation(1);
        const Morvek::PixelShaderVariation* p = pack->pixels->GetVariation(1);
        ASSERT_NE(v, nullptr);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(v->table != nullptr, emptyTable);
        EXPECT_EQ(p->table != nullptr, emptyTable);
        EXPECT_EQ(v->registers[Morvek::VEC_gLocalToProjection], -1);
        EXPECT_EQ(p->registers[Morvek::PEC_gFade], -1);

        mDevice->SetVertexDeclaration(declaration);
        mDevice->SetVertexShader(v->shader);
        mDevice->SetPixelShader(p->shader);
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof triangle[0]), D3D_OK);
        const std::array<uint8_t, 4> pixel = ReadPixel(32, 32, 64);
        EXPECT_NEAR(pixel[0], 64, 2);
        EXPECT_NEAR(pixel[1], 128, 2);
        EXPECT_NEAR(pixel[2], 191, 2);
        mDevice->SetVertexShader(nullptr);
        mDevice->SetPixelShader(nullptr);
        delete pack;
        EXPECT_TRUE(mCache.Tags().empty());
    }
    mDevice->SetVertexDeclaration(nullptr);
    declaration->Release();

    // A table that is there but damaged still refuses the shader.
    qo_test::ShaderAssembler assembler;
    std::vector<uint8_t> damaged = assembler.BuildConstantTable(0xFFFF0200u);
    damaged[16] = 0xF0; // the offset of the constant records lies past the block
    assembler.AddComment(qo_test::MakeFourCC('C', 'T', 'A', 'B'), damaged);
    std::vector<uint32_t> tokens;
    std::string error;
    ASSERT_TRUE(assembler.Assemble(pixelRows, &tokens, &error)) << error;
    EXPECT_EQ(Load(shaderpack::WriteVariationPack({{'p', "U1", tokens}})), nullptr);
    EXPECT_TRUE(mCache.Tags().empty());
}

TEST_F(ShaderPackTest, PerProfileFilesGiveEmptyListsWithoutReading)
{
    mBinding.perProfileVariationFiles = true;
    ShaderVariationPack* pack = Load("garbage");
    ASSERT_NE(pack, nullptr);
    EXPECT_TRUE(pack->pixels->variations.empty());
    EXPECT_EQ(pack->vertices, pack->ownVertices);
    delete pack;
    mBinding.shaderProfile = 2;
    EXPECT_EQ(Morvek::ShaderVariationAssetType(), 0x85495C55u);
    mBinding.shaderProfile = 3;
    EXPECT_EQ(Morvek::ShaderVariationAssetType(), 0x8B92D467u);
    mBinding.perProfileVariationFiles = false;
    EXPECT_EQ(Morvek::ShaderVariationAssetType(), 0x9148001Au);
}

TEST(ShaderCache, TagsMatchByCrcAndTheirWholeLength)
{
    Morvek::ShaderCache cache;
    std::vector<uint8_t> bytes(70000, 7);
    auto* fake = reinterpret_cast<IUnknown*>(uintptr_t(0x1000));
    cache.Add(bytes.data(), 16, fake, nullptr);
    EXPECT_EQ(cache.FindByBytes(bytes.data(), 16, 1, false)->refCount, 2);
    EXPECT_EQ(cache.FindByBytes(bytes.data(), 20, 1, false), nullptr); // another length
    // Byte code past 64 KiB is found again and shared, and a length that
    // differs from it by 64 KiB is another shader.
    auto* large = reinterpret_cast<IUnknown*>(uintptr_t(0x2000));
    cache.Add(bytes.data(), 65540, large, nullptr);
    EXPECT_EQ(cache.Tags().back().length, 65540u);
    EXPECT_EQ(cache.FindByBytes(bytes.data(), 4, 1, false), nullptr);
    ASSERT_NE(cache.FindByBytes(bytes.data(), 65540, 1, false), nullptr);
    EXPECT_EQ(cache.FindByObject(large, 0, false)->refCount, 2);
    EXPECT_EQ(cache.FindByObject(fake, -2, true), nullptr); // the first tag reaches 0 and goes
    EXPECT_EQ(cache.Tags().size(), 1u);
    EXPECT_EQ(cache.Tags().front().shader, large);
}

} // namespace
