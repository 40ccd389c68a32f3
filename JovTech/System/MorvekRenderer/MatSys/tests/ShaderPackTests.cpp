// Shader variation packs on a device: reading the pack file, the checks of
// every count and body, the variations a routine can use, engine-constant
// registers, the default's vertex list, and shaders shared through the cache.
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry.h"
#include "JovTech/System/MorvekRenderer/MatSys/ShaderVariation.h"
#include "JovTech/System/MorvekRenderer/Device/ShaderCache.h"
#include "JovTech/System/MorvekRenderer/MatSys/tests/MatSysDeviceTest.h"
#include "platform/d3d9/D3DXShaderComment.h"
#include "tests/support/Mutator.h"
#include "tests/support/ShaderAssembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using Morvek::ShaderVariationPack;
using matsys_test::Build;

// Builds variation packs in memory, loads them with LoadVariationPack and checks the variations,
// the shaders behind them and the error text. Loading checks the header and each body, gets a
// shader for each kept variation through the shader cache and resolves engine constants to
// registers; a failure returns nullptr, releases what was made and leaves a message in
// LastVariationPackError. Deleting a pack returns its shaders, so an empty tag list at the end
// means nothing leaked. The ShaderBodies tests need no device: they run the separate token walks
// over the same bodies and expect equal answers.
const char* const kPixelRows = "ps_2_0\n mov r0, c0\n mul r0, r0, c1\n mov oC0, r0";
// Its byte code differs from kPixelRows, so the cache cannot hand out the same shader for both.
const char* const kOtherPixelRows = "ps_2_0\n mov r0, c1\n mov oC0, r0";
const char* const kVertexRows = "vs_2_0\n dcl_position v0\n mov oPos, v0\n mov oT0, c4";

class ShaderPackTest : public matsys_test::MatSysDeviceTest {
protected:
    void SetUp() override
    {
        MatSysDeviceTest::SetUp();
        // The second list gives float constants and the third samplers, each with its register.
        mPixel = Build(kPixelRows, {{"gFade", 0}, {"gTint", 1}}, {{"gSamShadowMap", 3}});
        mVertex = Build(kVertexRows, {{"gLocalToProjection", 4}}, {{"DMMExtras", 1}});
    }
    // Passes the registry in, which lets a pack without vertex code reach the default material.
    // Null means refused; the caller deletes what it gets.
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
        // Only the first line changes: the rest is taken from the first newline on. A number of
        // 101 or less is refused, while a first line that is no number, even an empty one, loads.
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
    // Word 1 is the flag text U1.
    const Morvek::PixelShaderVariation* p = pack->pixels->GetVariation(1);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->shader, nullptr);
    EXPECT_EQ(p->byteSize, mPixel.size() * 4);
    EXPECT_EQ(p->registers[Morvek::PEC_gFade], 0);
    EXPECT_EQ(p->registers[Morvek::PEC_gSamShadowMap], 3);
    // -1 marks an engine constant the shader does not use; the pixel shader was built without
    // gAlphaRef.
    EXPECT_EQ(p->registers[Morvek::PEC_gAlphaRef], -1);
    const Morvek::VertexShaderVariation* v = pack->vertices->GetVariation(1);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->registers[Morvek::VEC_gLocalToProjection], 4);
    // Vertex samplers are numbered from D3DVERTEXTEXTURESAMPLER0, 257, so sampler 1 is stored as
    // 258.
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
    // Requiring the M bit is what admits U1M1; the plain routine loads the same bytes without it.
    baked.required.bits = ShaderFlags::kBitM;
    ShaderVariationPack* a = Load(bytes, &plain);
    ShaderVariationPack* b = Load(bytes, &baked);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->pixels->variations.size(), 2u); // U1 and U1T1: the duplicate and 'B' are skipped too
    EXPECT_EQ(b->pixels->variations.size(), 3u);
    // present collects the flags of the loaded variations: U1 is 1 and T1 is 0x20, giving 0x21;
    // the M variation adds 0x8000.
    EXPECT_EQ(plain.present.bits, 0x21u);
    EXPECT_EQ(baked.present.bits, 0x8021u);
    // One body: one shader for all five variations of both packs.
    ASSERT_EQ(mCache.Tags().size(), 1u);
    // Two variations from the first pack and three from the second hold the one tag.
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
    // The tag outlives the first pack because the second still counts on it.
    ASSERT_EQ(mCache.Tags().size(), 1u);
    // Release returns the count that is left, so the AddRef and Release pair reads the count
    // without changing it.
    shader->AddRef();
    EXPECT_EQ(shader->Release(), 1u); // still alive
    delete second;
    EXPECT_TRUE(mCache.Tags().empty());
}

TEST_F(ShaderPackTest, APixelOnlyPackBorrowsTheDefaultMaterialsVertexList)
{
    ShaderVariationPack* lender = Load(shaderpack::WriteVariationPack({{'p', "U1", mPixel}, {'v', "U1", mVertex}}));
    ASSERT_NE(lender, nullptr);
    // The lender is found by way of registry, default material, first pass, draw routine, shader
    // item and its data, so that chain is built here from locals.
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
    // vertices is the list in use and ownVertices the one the pack deletes; they differ here
    // because the list is borrowed.
    EXPECT_EQ(borrower->ownVertices, nullptr);
    EXPECT_EQ(borrower->vertices, lender->vertices);
    delete borrower; // leaves the borrowed list alone
    EXPECT_EQ(lender->vertices->variations.size(), 1u);
    // The material and the registry singleton point at locals, so both links are cut before these
    // go out of scope.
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
        // The newlines on both sides make sure a whole line is matched; the + 1 keeps the leading
        // one. The body stays as it was, so only the stated size is false.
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
    // The count row promises 3 variations and supplies one, and 4294967295 would wrap a 32-bit
    // offset to a smaller one that seems to fit.
    for (const Row& row : rows) {
        EXPECT_EQ(Load(row.bytes), nullptr) << row.why;
        EXPECT_NE(Morvek::LastVariationPackError().find("shader pack"), std::string::npos) << row.why;
    }
    EXPECT_TRUE(mCache.Tags().empty()); // what a failed load made is released
}

// Mutated packs, each in a block of exactly its length: refused with a
// message, or loaded with every variation's shader made by the device and
// its registers resolved; freeing it gives every shader back.
TEST_F(ShaderPackTest, MutatedPacksAreRefusedOrLoadWholeVariations)
{
    // Two of the three variations share a body, so mutations also hit packs whose variations hold
    // the same tag.
    const std::string good = shaderpack::WriteVariationPack({{'p', "U1", mPixel}, {'v', "U1", mVertex}, {'p', "U2", mPixel}});
    int loaded = 0, refused = 0;
    Mutate::Mutator(std::string_view(good)).ForEach(800, [&](const Mutate::Copy& copy) {
        ShaderVariationPack* pack =
            Morvek::LoadVariationPack(&Morvek::MaterialRegistry::Instance(), nullptr, nullptr, reinterpret_cast<const char*>(copy.data()), copy.size());
        if (!pack) {
            ++refused;
            EXPECT_NE(Morvek::LastVariationPackError().find("shader pack"), std::string::npos) << copy.what();
            // Checked after every refused copy, so a leak is tied to the mutation that caused it.
            EXPECT_TRUE(mCache.Tags().empty()) << copy.what();
            return;
        }
        ++loaded;
        if (pack->pixels) {
            for (const Morvek::PixelShaderVariation* p : pack->pixels->variations)
                EXPECT_NE(p->shader, nullptr) << copy.what();
        }
        if (pack->vertices) {
            for (const Morvek::VertexShaderVariation* v : pack->vertices->variations)
                EXPECT_NE(v->shader, nullptr) << copy.what();
        }
        delete pack;
        EXPECT_TRUE(mCache.Tags().empty()) << copy.what();
    });
    // Both outcomes have to occur; if all copies were refused, the checks on loaded packs would
    // never run.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(ShaderPackTest, AStreamedPackShowsOnlyItsFirstWindow)
{
    // One shader whose 40,000-byte comment block reaches past the 32,768
    // bytes a streamed item shows: read whole it is created like any other.
    qo_test::ShaderAssembler assembler;
    assembler.AddFloatConstant("gFade", 0);
    assembler.AddFloatConstant("gTint", 1);
    // A comment block is skipped by the device, so it makes the body long without changing what
    // the shader does.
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
    // Same bytes and length as before; the flag alone makes the loader stop at the window, which
    // cuts the body and fails the pack.
    item.mFlags = kAssetItemReadHeadOnly;
    EXPECT_EQ(Morvek::LoadVariationPack(nullptr, nullptr, &item, bytes.data(), bytes.size()), nullptr);
    EXPECT_NE(Morvek::LastVariationPackError().find("Shared/Shaders/Streamed"), std::string::npos);
    EXPECT_TRUE(mCache.Tags().empty());
    // mName was set to a string literal, so it is cleared before the item is destroyed.
    item.mName = nullptr;
}

TEST_F(ShaderPackTest, AShaderTheDeviceRefusesFailsThePackEvenWithATable)
{
    // The translator knows no opcode 200; the constant table is still readable.
    const std::vector<uint32_t> refused = Build("ps_2_0\n token 0x000000C8\n mov oC0, c0", {{"gFade", 0}});
    ID3DXConstantTable* table = nullptr;
    // First shows that the constant table parses, so the refusal below can only come from creating
    // the shader.
    ASSERT_EQ(D3DXGetShaderConstantTable(reinterpret_cast<const DWORD*>(refused.data()), &table), S_OK);
    table->Release();
    // The good first variation does not save the pack: it is released with the rest, leaving no
    // tags.
    EXPECT_EQ(Load(shaderpack::WriteVariationPack({{'p', "U1", mPixel}, {'p', "U1T1", refused}})), nullptr);
    EXPECT_NE(Morvek::LastVariationPackError().find("cannot be created"), std::string::npos);
    EXPECT_TRUE(mCache.Tags().empty());
}

TEST_F(ShaderPackTest, ShadersWithoutConstantsLoadWithOrWithoutAnEmptyTableAndDraw)
{
    const char* const vertexRows = "vs_2_0\n dcl_position v0\n mov oPos, v0";
    // def puts the colour in the byte code itself, so c0 needs no entry in a constant table.
    const char* const pixelRows = "ps_2_0\n def c0, 0.25, 0.5, 0.75, 1\n mov oC0, c0";
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
        {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
    };
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(mDevice->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // One oversized triangle covers the whole target: its long edge runs from (-1, 3) to (3, -1)
    // through the corner (1, 1).
    const float triangle[3][3] = {{-1, -1, 0.5f}, {-1, 3, 0.5f}, {3, -1, 0.5f}};
    for (const bool emptyTable : {false, true}) {
        SCOPED_TRACE(emptyTable ? "an empty constant table" : "no constant table");
        auto build = [&](const char* rows, uint32_t version) {
            qo_test::ShaderAssembler assembler;
            // The table is there but lists no constants; without this block the body has no table
            // at all.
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
        // A missing table is not an error: table stays null, and the registers below are -1 in
        // both cases.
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
        // 255 times 0.25, 0.5 and 0.75 is 63.75, 127.5 and 191.25.
        EXPECT_NEAR(pixel[0], 64, 2);
        EXPECT_NEAR(pixel[1], 128, 2);
        EXPECT_NEAR(pixel[2], 191, 2);
        // Unbound first, since the device holds references that would keep the shaders alive past
        // the pack.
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
    // The bytes are no valid pack, yet loading succeeds with empty lists, so the contents were not
    // parsed.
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
    // The profile is still 3; with per-profile files off it no longer affects the asset type.
    EXPECT_EQ(Morvek::ShaderVariationAssetType(), 0x9148001Au);
}

// Bodies the body check accepts, and how long every walk finds them. The
// length-less entries (the device's and the constant table's) are given a
// heap copy of exactly the body, so a walk past its end is a fault.
struct BodyRow {
    const char* what;
    std::vector<uint32_t> tokens;
    UINT size;          // bytes up to and including the end token
    bool hasComment;    // a 'GLSL' block the comment search must find
};

// Turns each token around on its own; the order of the tokens stays.
std::vector<uint32_t> Swapped(std::vector<uint32_t> tokens)
{
    for (uint32_t& t : tokens)
        t = __builtin_bswap32(t);
    return tokens;
}

const uint32_t kGLSLCode = qo_test::MakeFourCC('G', 'L', 'S', 'L');

// Sizes are four bytes per token with the end token counted, so six tokens give 24. In the vs_1_1
// row the first 0x0000FFFF is one of def's four values: a walk that took it for the end would
// report 24 instead of 32.
std::vector<BodyRow> WholeBodies()
{
    return {
        // From shader model 2 on a dcl's length field counts, whatever the
        // usual size of the instruction: the fourth word is its parameter.
        {"ps_2_0 dcl that says 3", {0xFFFF0200, 0x0300001F, 0x80000000, 0x900F0000, 0x0F000001, 0x0000FFFF}, 24, false},
        {"ps_2_0 dcl that says 3, then a comment",
         {0xFFFF0200, 0x0300001F, 0x80000000, 0x900F0000, 0x0F000001, qo_test::CommentToken(2), kGLSLCode, 7, 0x0000FFFF},
         36, true},
        {"vs_2_0 def that says 1", {0xFFFE0200, 0x01000051, 0x0F00FFFE, 0x0000FFFF}, 16, false},
        {"vs_2_0 defi that says 0", {0xFFFE0200, 0x00000030, 0x0000FFFF}, 12, false},
        // A version token that still reads as one byte-swapped is native.
        {"native version 0xFFFFFFFF", {0xFFFFFFFF, 0x0000FFFF}, 8, false},
        {"native version 0xFFFEFEFF", {0xFFFEFEFF, 0x0000FFFF}, 8, false},
        {"ps_2_0 in the other byte order", Swapped({0xFFFF0200, 0x02000001, 0x800F0800, 0xA0E40000, 0x0000FFFF}), 20, false},
        // Shader model 1 has no lengths: def takes its four raw values.
        {"vs_1_1 def of negative values", {0xFFFE0101, 0x00000051, 0xA00F0000, 0xBF800000, 0xBF800000, 0x0000FFFF, 0, 0x0000FFFF}, 32, false},
    };
}

TEST(ShaderBodies, EveryWalkReadsAnAcceptedBodyAlikeAndWithinItsBytes)
{
    for (const BodyRow& row : WholeBodies()) {
        SCOPED_TRACE(row.what);
        const size_t n = row.tokens.size();
        const std::unique_ptr<DWORD[]> exact(new DWORD[n]);
        std::copy(row.tokens.begin(), row.tokens.end(), exact.get());
        EXPECT_TRUE(Morvek::IsWholeShaderBody(exact.get(), n * 4));
        EXPECT_EQ(QEL::ShaderSize(exact.get(), n), row.size);
        EXPECT_EQ(D3DXGetShaderSize(exact.get()), row.size);
        LPCVOID data = nullptr;
        UINT size = 0;
        // S_FALSE is the answer for a block that is not there, and counts as success under
        // SUCCEEDED, so the exact code is compared.
        const HRESULT found = row.hasComment ? S_OK : S_FALSE;
        EXPECT_EQ(D3DXFindShaderComment(exact.get(), kGLSLCode, &data, &size), found);
        EXPECT_EQ(QEL::FindShaderComment(exact.get(), n, kGLSLCode, nullptr, nullptr), found);
        if (row.hasComment) {
            // The comment spans two words, but the reported size leaves out the tag word: 4 bytes
            // of data, holding 7.
            EXPECT_EQ(size, 4u);
            EXPECT_EQ(*static_cast<const DWORD*>(data), 7u);
        }
        // A body cut before its end token is not whole in any walk.
        EXPECT_FALSE(Morvek::IsWholeShaderBody(exact.get(), (n - 1) * 4));
        EXPECT_EQ(QEL::ShaderSize(exact.get(), n - 1), 0u);
    }
}

TEST(ShaderBodies, LengthsThatReachPastTheBytesAreRefused)
{
    // In the first row dcl claims 15 words after it while three remain. The vs_1_1 def needs a
    // destination and four values, five words, but has three left.
    const std::vector<uint32_t> rows[] = {
        {0xFFFF0200, 0x0F00001F, 0x80000000, 0x900F0000, 0x0000FFFF},              // dcl of 15
        {0xFFFE0300, 0x0F000051, 0xA00F0000, 0, 0, 0, 0, 0x0000FFFF},               // def of 15
        {0xFFFFFFFF, 0xFFFF0000},                                                    // no end token natively
        {0xFFFF0200, qo_test::CommentToken(9), kGLSLCode, 0x0000FFFF},               // a comment of 9
        {0xFFFE0101, 0x00000051, 0xA00F0000, 0x3F800000, 0x0000FFFF},               // def cut short
    };
    for (const std::vector<uint32_t>& tokens : rows) {
        SCOPED_TRACE(testing::PrintToString(tokens));
        EXPECT_FALSE(Morvek::IsWholeShaderBody(tokens.data(), tokens.size() * 4));
        // ShaderSize reports a body that is not whole as 0.
        EXPECT_EQ(QEL::ShaderSize(tokens.data(), tokens.size()), 0u);
        EXPECT_EQ(QEL::FindShaderComment(tokens.data(), tokens.size(), kGLSLCode, nullptr, nullptr), S_FALSE);
    }
}

// The device walks a body without its length once the cache has accepted it:
// through the cache and through a pack, that walk stays inside the body.
TEST_F(ShaderPackTest, BodiesTheCacheAcceptsAreReadWithinTheirBytesByTheDevice)
{
    for (const BodyRow& row : WholeBodies()) {
        SCOPED_TRACE(row.what);
        // Copied to a vector of exactly the body's length, so a read past the end leaves the
        // allocation.
        const std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(row.tokens.data()),
                                         reinterpret_cast<const uint8_t*>(row.tokens.data() + row.tokens.size()));
        IDirect3DPixelShader9* shader = nullptr;
        Morvek::PixelTable* table = nullptr;
        uint32_t counter = 0;
        // Either result is accepted, since some rows are not pixel shaders at all; what counts is
        // how far the device reads. The references are given back if it succeeds.
        if (Morvek::ShaderCache::CreatePixelShader(mDevice, bytes.data(), bytes.size(), &shader, &table, &counter)) {
            ASSERT_NE(shader, nullptr);
            shader->Release();
            if (table != nullptr)
                table->Release();
        }
        // One creation is counted whether or not it worked.
        EXPECT_EQ(counter, 1u);
        // Load may return null here, which delete ignores.
        delete Load(shaderpack::WriteVariationPack({{'p', "U1", row.tokens}}));
        EXPECT_TRUE(mCache.Tags().empty());
    }
}

// The same bytes as a vertex and as a pixel variation: each stage gets a
// shader object of its own kind, and binding the pixel one binds it.
TEST_F(ShaderPackTest, EqualBodiesOfTheTwoStagesGetAShaderOfTheirOwnKind)
{
    // No instructions, just a version, a table and an end token, so both stages accept the bytes.
    const std::vector<uint32_t> body = Build("ps_2_0", {{"gTint", 0}}, {});
    ShaderVariationPack* pack = Load(shaderpack::WriteVariationPack({{'v', "U1", body}, {'p', "U1", body}}));
    ASSERT_NE(pack, nullptr) << Morvek::LastVariationPackError();
    const Morvek::VertexShaderVariation* v = pack->vertices->GetVariation(1);
    const Morvek::PixelShaderVariation* p = pack->pixels->GetVariation(1);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(p, nullptr);
    // The two interfaces are unrelated types, so they are compared as IUnknown.
    EXPECT_NE(static_cast<IUnknown*>(v->shader), static_cast<IUnknown*>(p->shader));
    void* asked = nullptr;
    // A successful QueryInterface adds a reference, which the next line gives back.
    ASSERT_EQ(p->shader->QueryInterface(IID_IDirect3DPixelShader9, &asked), S_OK);
    static_cast<IUnknown*>(asked)->Release();
    ASSERT_EQ(v->shader->QueryInterface(IID_IDirect3DVertexShader9, &asked), S_OK);
    static_cast<IUnknown*>(asked)->Release();
    // Equal bytes, two tags: the stage is part of what the cache matches on.
    ASSERT_EQ(mCache.Tags().size(), 2u);
    EXPECT_EQ(mVertexCount, 1u);
    EXPECT_EQ(mPixelCount, 1u);

    ASSERT_EQ(mDevice->SetPixelShader(p->shader), D3D_OK);
    IDirect3DPixelShader9* bound = nullptr;
    // GetPixelShader adds a reference to what it returns, hence the Release below.
    ASSERT_EQ(mDevice->GetPixelShader(&bound), D3D_OK);
    EXPECT_EQ(bound, p->shader);
    if (bound != nullptr)
        bound->Release();
    mDevice->SetPixelShader(nullptr);

    // A second pack shares each stage's shader with its own stage only.
    ShaderVariationPack* again = Load(shaderpack::WriteVariationPack({{'p', "U1", body}, {'v', "U1", body}}));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pixels->GetVariation(1)->shader, p->shader);
    EXPECT_EQ(again->vertices->GetVariation(1)->shader, v->shader);
    EXPECT_EQ(mCache.Tags().size(), 2u);
    delete again;
    delete pack;
    EXPECT_TRUE(mCache.Tags().empty());

    // Vertex code given to the pixel stage too: the pixel side is made (and
    // refused) on its own, never handed the vertex stage's object.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Load(shaderpack::WriteVariationPack({{'v', "U1", mVertex}, {'p', "U1", mVertex}})), nullptr);
    testing::internal::GetCapturedStderr();
    // The message names the pixel variation, so the vertex one before it had been accepted.
    EXPECT_NE(Morvek::LastVariationPackError().find("pixel variation"), std::string::npos) << Morvek::LastVariationPackError();
    EXPECT_TRUE(mCache.Tags().empty());
}

TEST(ShaderCache, TagsMatchByCrcAndTheirWholeLength)
{
    Morvek::ShaderCache cache;
    std::vector<uint8_t> bytes(70000, 7);
    // A made-up address is enough because the cache stores and compares the pointer without
    // calling through it here.
    auto* fake = reinterpret_cast<IUnknown*>(uintptr_t(0x1000));
    cache.Add(bytes.data(), 16, Morvek::ShaderCache::Stage::Pixel, fake, nullptr);
    // A new tag starts at 1 and the fourth argument is added to the count, giving 2.
    EXPECT_EQ(cache.FindByBytes(bytes.data(), 16, Morvek::ShaderCache::Stage::Pixel, 1, false)->refCount, 2);
    EXPECT_EQ(cache.FindByBytes(bytes.data(), 20, Morvek::ShaderCache::Stage::Pixel, 1, false), nullptr); // another length
    // Byte code past 64 KiB is found again and shared, and a length that
    // differs from it by 64 KiB is another shader.
    auto* large = reinterpret_cast<IUnknown*>(uintptr_t(0x2000));
    cache.Add(bytes.data(), 65540, Morvek::ShaderCache::Stage::Pixel, large, nullptr);
    EXPECT_EQ(cache.Tags().back().length, 65540u);
    // 65540 - 65536 is 4, so a length cut to 16 bits would match here by length.
    EXPECT_EQ(cache.FindByBytes(bytes.data(), 4, Morvek::ShaderCache::Stage::Pixel, 1, false), nullptr);
    ASSERT_NE(cache.FindByBytes(bytes.data(), 65540, Morvek::ShaderCache::Stage::Pixel, 1, false), nullptr);
    // A change of 0 reads the count: 1 from Add plus 1 from the lookup above.
    EXPECT_EQ(cache.FindByObject(large, 0, false)->refCount, 2);
    EXPECT_EQ(cache.FindByObject(fake, -2, true), nullptr); // the first tag reaches 0 and goes
    EXPECT_EQ(cache.Tags().size(), 1u);
    EXPECT_EQ(cache.Tags().front().shader, large);
}

} // namespace
