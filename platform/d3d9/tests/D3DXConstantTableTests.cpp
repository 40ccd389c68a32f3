// The constant table read from a shader's CTAB comment: descriptions, element
// handles, names with subscripts, and tables whose offsets leave the block.
#include "platform/d3d9/D3DXConstantTable.h"
#include "tests/support/ShaderAssembler.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using qo_test::CtabConstant;
using qo_test::RegisterSet;

// Assembles a vs_2_0 shader whose CTAB comment lists an array, a float constant with a default
// value and a sampler, then checks what the D3DX constant table reader makes of it. The tests
// share this token stream and read it either with D3DXGetShaderConstantTable or with the QEL form,
// which is also given the token count. The damage test patches the stream by word position. The
// order, registers and sizes set here therefore reappear as expected values further down and have
// to change together with them.
std::vector<uint32_t> ShaderWithTable()
{
    qo_test::ShaderAssembler a;
    CtabConstant bones;
    bones.name = "Bones";
    bones.registerIndex = 10;
    bones.registerCount = 4;
    bones.elements = 3;
    a.AddConstant(bones);
    CtabConstant tint;
    tint.name = "Tint";
    tint.registerIndex = 2;
    tint.defaultValue = {0.5f, 0.25f, 1, 2};
    a.AddConstant(tint);
    a.AddSampler("Diffuse", 3);
    std::vector<uint32_t> tokens;
    std::string error;
    EXPECT_TRUE(a.Assemble("vs_2_0\nmov oPos, c0", &tokens, &error)) << error;
    return tokens;
}

struct Table {
    LPD3DXCONSTANTTABLE table = nullptr;
    // Runs on early exits too, so an ASSERT that returns from the middle of a test still drops the
    // reference taken at creation.
    ~Table()
    {
        if (table)
            table->Release();
    }
};

TEST(D3DXConstantTable, DescribesConstantsElementsAndSamplers)
{
    const std::vector<uint32_t> tokens = ShaderWithTable();
    Table t;
    ASSERT_EQ(D3DXGetShaderConstantTable(tokens.data(), &t.table), S_OK);
    D3DXCONSTANTTABLE_DESC desc;
    ASSERT_EQ(t.table->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.Constants, 3u);
    EXPECT_EQ(desc.Version, tokens[0]);
    EXPECT_STREQ(desc.Creator, "qo_test shader assembler");

    D3DXCONSTANT_DESC c;
    // The count goes in as the room for descriptions and comes back as the number filled, so it
    // must be at least 1 here.
    UINT count = 1;
    const D3DXHANDLE bones2 = t.table->GetConstantByName(nullptr, "Bones[2]");
    ASSERT_NE(bones2, nullptr);
    EXPECT_EQ(bones2, t.table->GetConstantElement(t.table->GetConstant(nullptr, 0), 2));
    ASSERT_EQ(t.table->GetConstantDesc(bones2, &c, &count), S_OK);
    EXPECT_STREQ(c.Name, "Bones");
    // The array starts at register 10 and its elements lie four registers apart, so element 2
    // begins at 10 + 2 * 4 = 18.
    EXPECT_EQ(c.RegisterIndex, 18u);
    EXPECT_EQ(count, 1u);

    ASSERT_EQ(t.table->GetConstantDesc(t.table->GetConstantByName(nullptr, "Tint"), &c, &count), S_OK);
    EXPECT_EQ(c.RegisterSet, D3DXRS_FLOAT4);
    EXPECT_EQ(c.Bytes, 16u);
    ASSERT_NE(c.DefaultValue, nullptr);
    float values[4];
    std::memcpy(values, c.DefaultValue, 16);
    EXPECT_EQ(values[3], 2.0f);

    EXPECT_EQ(t.table->GetSamplerIndex(t.table->GetConstantByName(nullptr, "Diffuse")), 3u);
    // A constant that is no sampler also answers 0, which is why the sampler above sits at 3 and
    // not at 0.
    EXPECT_EQ(t.table->GetSamplerIndex(t.table->GetConstantByName(nullptr, "Tint")), 0u);
    EXPECT_EQ(t.table->SetFloat(nullptr, t.table->GetConstantByName(nullptr, "Tint"), 1.0f), S_OK);
}

TEST(D3DXConstantTable, RefusesBadHandlesAndNames)
{
    const std::vector<uint32_t> tokens = ShaderWithTable();
    Table t;
    ASSERT_EQ(QEL::GetShaderConstantTable(tokens.data(), tokens.size(), &t.table), S_OK);
    const D3DXHANDLE first = t.table->GetConstant(nullptr, 0);
    EXPECT_EQ(t.table->GetConstant(first, 0), nullptr);
    EXPECT_EQ(t.table->GetConstant(nullptr, 3), nullptr);
    for (const char* name : {"Bones[2x]", "Bones[]", "Bones[3]", "Nothing", "bones", "Tint[1]"})
        EXPECT_EQ(t.table->GetConstantByName(nullptr, name), nullptr) << name;
    D3DXCONSTANT_DESC c;
    UINT count = 0;
    EXPECT_EQ(t.table->GetConstantDesc(first, &c, &count), D3DERR_INVALIDCALL);
    // Room for one description again, so that the made-up handle is the only reason left for the
    // next refusal.
    count = 1;
    EXPECT_EQ(t.table->GetConstantDesc(reinterpret_cast<D3DXHANDLE>(uintptr_t(0x1234)), &c, &count), D3DERR_INVALIDCALL);

    void* object = nullptr;
    EXPECT_EQ(t.table->QueryInterface(IID_ID3DXConstantTable, &object), S_OK);
    EXPECT_EQ(object, t.table);
    t.table->Release();
}

TEST(D3DXConstantTable, MissingOrDamagedTablesAreRefused)
{
    // Starts non-null so that the null checks below prove that a failed call clears the pointer.
    LPD3DXCONSTANTTABLE table = reinterpret_cast<LPD3DXCONSTANTTABLE>(uintptr_t(1));
    const std::vector<uint32_t> plain = qo_test::AssembleShader("vs_2_0\nmov oPos, c0");
    EXPECT_EQ(D3DXGetShaderConstantTable(plain.data(), &table), D3DERR_NOTFOUND);
    EXPECT_EQ(table, nullptr);

    // Every header word pointed past the block in turn, and the block cut short.
    const std::vector<uint32_t> good = ShaderWithTable();
    ASSERT_EQ(good[1] & 0xFFFF, 0xFFFEu);
    const size_t ctab = 3; // version, comment token, "CTAB"
    // Header: creator 1, count 3, info offset 4; first record: name 7, type 10, default 11.
    for (size_t word : {1, 3, 4, 7, 10, 11}) {
        // A fresh copy for each word keeps the damage to one field at a time.
        std::vector<uint32_t> bad = good;
        bad[ctab + word] = 0x7FFFFFF0u;
        EXPECT_EQ(QEL::GetShaderConstantTable(bad.data(), bad.size(), &table), D3DERR_INVALIDCALL) << "word " << word;
        EXPECT_EQ(table, nullptr);
    }
    std::vector<uint32_t> cut(good.begin(), good.begin() + ctab + 5);
    // The comment length is corrected to match the cut: "CTAB" and five words make 6. The stream
    // is then well formed, and what is refused is the table itself, whose 20 bytes are fewer than
    // the 28 of its header.
    cut[1] = qo_test::CommentToken(6);
    cut.push_back(0x0000FFFF);
    EXPECT_EQ(QEL::GetShaderConstantTable(cut.data(), cut.size(), &table), D3DERR_INVALIDCALL);
}

} // namespace
