// Gathering blocks of compiled fragments and linking them into shaders.
#include "platform/extras/shaderasm/FragmentLinker.h"

#include "platform/d3d9/tests/D3D9TestSupport.h"
#include "tests/support/FragmentWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using qo_test::FragmentRegister;
using qo_test::FragmentSource;

// Writes the fragments into one block and gathers them. The block is gone when this returns, so
// the linker has to hold what it needs itself. Handles count from 1 in the order given here: {1,
// 2} links the first two fragments.
QEL::FragmentLinker Gathered(const std::vector<FragmentSource>& fragments)
{
    const std::vector<uint8_t> block = qo_test::WriteFragmentBlock(fragments);
    QEL::FragmentLinker linker;
    EXPECT_EQ(QEL::GatherFragments(&linker, block.data(), block.size()), S_OK);
    EXPECT_EQ(linker.fragments.size(), fragments.size());
    return linker;
}

// Links the handles and returns the shader's tokens. A failed link yields an empty vector, which
// then fails the caller's comparison instead of crashing here.
std::vector<uint32_t> Linked(const QEL::FragmentLinker& linker, std::vector<uint32_t> handles)
{
    ID3DXBuffer* shader = nullptr;
    // Starts as a non-null value so that the check below proves the linker wrote null to it.
    ID3DXBuffer* messages = reinterpret_cast<ID3DXBuffer*>(uintptr_t(1));
    EXPECT_EQ(QEL::LinkFragments(linker, handles.data(), uint32_t(handles.size()), &shader, &messages), S_OK);
    EXPECT_EQ(messages, nullptr);
    if (!shader)
        return {};
    std::vector<uint32_t> tokens(shader->GetBufferSize() / 4);
    std::memcpy(tokens.data(), shader->GetBufferPointer(), tokens.size() * 4);
    shader->Release();
    return tokens;
}

// The tokens after the constant-table comment.
std::vector<uint32_t> AfterTable(const std::vector<uint32_t>& tokens)
{
    // The low half 0xFFFE marks a comment token and the high half holds its length in words. With
    // a length of 31 the instructions begin at index 33, after the version token, the comment
    // token and the 31 words.
    if (tokens.size() < 2 || (tokens[1] & 0xFFFF) != 0xFFFE)
        return {};
    return std::vector<uint32_t>(tokens.begin() + 2 + (tokens[1] >> 16), tokens.end());
}

// Offsets count from the byte after the "CTAB" mark, which is word 3 of the shader, so offset 28
// reads tokens[10]. Nothing is range-checked; callers assert the shader's size first.
uint32_t TableWord(const std::vector<uint32_t>& tokens, size_t byteOffset) { return tokens[3 + byteOffset / 4]; }

// A register is shared by name, not by number. Fragments 1 and 2 use r5 and r2 but both call it
// r_Shared, so both become r0; fragment 3 calls its r2 r_Other and gets r1. The unnamed c0 stays
// as it is.
TEST(FragmentLinker, NamedTemporariesShareOrTakeTheirOwnRegister)
{
    const QEL::FragmentLinker linker = Gathered({
        {"first", "vs_2_0\nmov r5, c0", {FragmentRegister("r_Shared", 5)}},
        {"second", "vs_2_0\nadd r2, r2, c0", {FragmentRegister("r_Shared", 2)}},
        {"third", "vs_2_0\nadd r2, r2, c0", {FragmentRegister("r_Other", 2)}},
    });
    EXPECT_EQ(linker.fragments[0].name, "first");
    // The positions are byte offsets into the instructions: 4 is the destination of the add and 8
    // its first source, both of them r2.
    EXPECT_EQ(linker.fragments[1].registers[0].tokenPositions, (std::vector<uint32_t>{4, 8}));
    EXPECT_EQ(AfterTable(Linked(linker, {1, 2})),
        (std::vector<uint32_t>{0x02000001, 0x800F0000, 0xA0E40000, 0x03000002, 0x800F0000, 0x80E40000, 0xA0E40000, 0x0000FFFF}));
    EXPECT_EQ(AfterTable(Linked(linker, {1, 3})),
        (std::vector<uint32_t>{0x02000001, 0x800F0000, 0xA0E40000, 0x03000002, 0x800F0001, 0x80E40001, 0xA0E40000, 0x0000FFFF}));
}

// The text after the prefix gives usage and index: o_TEXCOORD3 is declared as 0x80030005, usage 5
// with index 3. Outputs and inputs are numbered separately from 0, so o4 and o7 become o0 and o1
// while v2 and v6 become v0 and v1.
TEST(FragmentLinker, InputsAndOutputsAreDeclaredByTheirNames)
{
    const QEL::FragmentLinker linker = Gathered({
        {"colour", "vs_3_0\nmov o4, v2\nmov o7, v6", {FragmentRegister("v_COLOR1", 2), FragmentRegister("v_POSITION", 6),
                                                       FragmentRegister("o_TEXCOORD3", 4), FragmentRegister("o_WHATEVER", 7)}},
    });
    // In name order: o_TEXCOORD3 (o0), o_WHATEVER (o1, usage 15), v_COLOR1 (v0), v_POSITION (v1).
    EXPECT_EQ(AfterTable(Linked(linker, {1})),
        (std::vector<uint32_t>{0x0200001F, 0x80030005, 0xE0000000, 0x0200001F, 0x8000000F, 0xE0000001, 0x0200001F, 0x8001000A,
            0x90000000, 0x0200001F, 0x80000000, 0x90000001, 0x02000001, 0xE00F0000, 0x90E40000, 0x02000001, 0xE00F0001,
            0x90E40001, 0x0000FFFF}));
}

TEST(FragmentLinker, ShaderModel2TextureCoordinateOutputsStayWhereTheyAre)
{
    const QEL::FragmentLinker linker = Gathered({{"uv", "vs_2_0\nmov oT3, v0", {FragmentRegister("o_TEXCOORD0", 3)}}});
    const std::vector<uint32_t> after = AfterTable(Linked(linker, {1}));
    // Three tokens of declaration, three of the mov and the end token; asserted so that the
    // indexes below exist.
    ASSERT_EQ(after.size(), 7u);
    EXPECT_EQ(after[2], 0xE0000000u); // declared as the first output
    EXPECT_EQ(after[4], 0xE00F0003u); // but the instruction still writes oT3
}

TEST(FragmentLinker, TheConstantTableListsConstantsInNameOrderAtTheirLinkedRegisters)
{
    // For constants the first number is the register in the fragment's own code and the second the
    // one in the linked shader: c0 becomes c9 and c1 becomes c4.
    const QEL::FragmentLinker linker = Gathered({
        {"lit", "vs_2_0\nmul r0, c1, c0", {FragmentRegister("c_Beta", 0, 9), FragmentRegister("c_Alpha", 1, 4)}},
    });
    const std::vector<uint32_t> tokens = Linked(linker, {1});
    ASSERT_EQ(tokens.size(), 38u); // version, comment of 31 words, 5 instruction tokens, end
    EXPECT_EQ(tokens[2], 0x42415443u); // "CTAB"
    // The expected offsets follow from the table's layout: a 28-byte header, two 20-byte constant
    // records at 28 and 48, two 16-byte type records at 68 and 84, and the names from 100.
    EXPECT_EQ(TableWord(tokens, 12), 2u);
    EXPECT_EQ(TableWord(tokens, 16), 28u);
    EXPECT_EQ(TableWord(tokens, 28 + 12), 68u); // type records
    EXPECT_EQ(TableWord(tokens, 48 + 12), 84u);
    EXPECT_EQ(TableWord(tokens, 28), 100u); // first name
    EXPECT_EQ(TableWord(tokens, 28 + 4), 2u | 4u << 16); // float4, register 4 (c_Alpha first)
    EXPECT_EQ(TableWord(tokens, 48 + 4), 2u | 9u << 16);
    EXPECT_EQ(TableWord(tokens, 28 + 16), 0u); // no default
    // Word 25 of the table is byte 100. "c_Alpha" takes 8 bytes with its zero, and "c_Beta" ends
    // at 115, which rounds up to the 116 checked below.
    const char* name = reinterpret_cast<const char*>(&tokens[3 + 25]);
    EXPECT_STREQ(name, "c_Alpha");
    EXPECT_STREQ(name + 8, "c_Beta");
    EXPECT_EQ(TableWord(tokens, 4), 116u); // the empty creator after the names
    EXPECT_EQ(AfterTable(tokens), (std::vector<uint32_t>{0x03000005, 0x800F0000, 0xA0E40004, 0xA0E40009, 0x0000FFFF}));
}

TEST(FragmentLinker, OneFragmentLinksToItsInstructionsAfterTableDeclarationsAndDefaults)
{
    qo_test::CtabConstant tint = FragmentRegister("c_Tint", 0, 2);
    tint.defaultValue = {1, 0.5f, 0.25f, 0};
    qo_test::CtabConstant count = FragmentRegister("i_Count", 0, 1);
    count.columns = 4, count.defaultValue = {3, 0, 0, 0};
    const QEL::FragmentLinker linker = Gathered({{"tint", "vs_2_0\nmul r0, v1, c0\nrep i0\nendrep",
        {tint, count, FragmentRegister("v_NORMAL", 1)}}});
    // The registers move as well: v1 becomes v0, c0 becomes c2 and i0 becomes i1. The defi value
    // 0x40400000 is the bit pattern of the float 3.
    EXPECT_EQ(AfterTable(Linked(linker, {1})),
        (std::vector<uint32_t>{0x0200001F, 0x80000003, 0x90000000,            // dcl_normal v0
            0x05000051, 0xA00F0002, 0x3F800000, 0x3F000000, 0x3E800000, 0, // def c2
            0x05000030, 0xF00F0001, 0x40400000, 0, 0, 0,                   // defi i1 (the default words as they stand)
            0x03000005, 0x800F0000, 0x90E40000, 0xA0E40002, 0x01000026, 0xF0E40001, 0x00000027, 0x0000FFFF}));
}

TEST(FragmentLinker, HandlesOutsideTheGatheredFragmentsAreRefused)
{
    const QEL::FragmentLinker linker = Gathered({{"one", "vs_2_0\nmov r0, c0", {FragmentRegister("r_T", 0)}},
        {"two", "vs_2_0\nmov r0, c0", {FragmentRegister("r_T", 0)}}});
    // Handle 0 lies below the first, 3 beyond the two gathered, and the last list is empty. In {1,
    // 3} one valid handle does not save the link.
    for (const std::vector<uint32_t>& handles : {std::vector<uint32_t>{0}, {1, 3}, {}}) {
        ID3DXBuffer* shader = reinterpret_cast<ID3DXBuffer*>(uintptr_t(1));
        EXPECT_EQ(QEL::LinkFragments(linker, handles.data(), uint32_t(handles.size()), &shader, nullptr), D3DERR_INVALIDCALL);
        EXPECT_EQ(shader, nullptr);
    }
}

TEST(FragmentLinker, DamagedBlocksStopWithoutReadingPastThem)
{
    qo_test::CtabConstant tint = FragmentRegister("c_Tint", 0, 2);
    tint.defaultValue = {1, 2, 3, 4};
    const std::vector<uint8_t> block = qo_test::WriteFragmentBlock({{"a", "vs_2_0\nmul r0, v1, c0", {tint, FragmentRegister("v_NORMAL", 1)}},
        {"b", "vs_2_0\nmov r0, c0", {FragmentRegister("r_T", 0)}}});
    // Tries every shorter length, including none at all.
    for (size_t cut = 0; cut < block.size(); ++cut) {
        // An exact-size copy, so that a read past the cut leaves the allocation and a memory
        // checker can report it.
        std::vector<uint8_t> shorter(block.begin(), block.begin() + long(cut));
        QEL::FragmentLinker linker;
        EXPECT_EQ(QEL::GatherFragments(&linker, shorter.data(), shorter.size()), D3DERR_INVALIDCALL) << cut;
        // Gathering may keep fragments read before the failure. Two are accepted only when at most
        // seven bytes are missing; a shorter block has lost part of the second.
        EXPECT_LE(linker.fragments.size(), cut + 4 > block.size() - 4 ? 2u : 1u) << cut; // only whole records are kept
    }
    // Counts, lengths and offsets turned into large values.
    for (size_t word = 0; word + 4 <= block.size(); word += 4) {
        std::vector<uint8_t> flipped = block;
        flipped[word + 2] ^= 0x7F;
        flipped[word + 3] ^= 0x7F;
        QEL::FragmentLinker linker;
        // The result is not checked, since some changed words still leave a readable block. What
        // matters is that a fragment which was kept can be linked.
        QEL::GatherFragments(&linker, flipped.data(), flipped.size());
        if (!linker.fragments.empty()) {
            const uint32_t handle = 1;
            ID3DXBuffer* shader = nullptr;
            EXPECT_EQ(QEL::LinkFragments(linker, &handle, 1, &shader, nullptr), S_OK);
            shader->Release();
        }
    }
    QEL::FragmentLinker linker;
    // An end mark with no fragment before it is refused too.
    const uint32_t endOnly = 0x0000FFFF;
    EXPECT_EQ(QEL::GatherFragments(&linker, &endOnly, 4), D3DERR_INVALIDCALL);
}

class FragmentLinkerDevice : public d3d9_test::Direct3DTest {};

// Both fragments name r_P, so the sum written to r3 in the first reaches the second's r1 through
// one shared register.
TEST_F(FragmentLinkerDevice, TheLinkedShaderIsAcceptedByTheDevice)
{
    const QEL::FragmentLinker linker = Gathered({
        {"position", "vs_2_0\nadd r3, v4, c1", {FragmentRegister("v_POSITION", 4), FragmentRegister("c_Offset", 1, 3), FragmentRegister("r_P", 3)}},
        {"out", "vs_2_0\nmov oPos, r1", {FragmentRegister("r_P", 1)}},
    });
    const std::vector<uint32_t> tokens = Linked(linker, {1, 2});
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    IDirect3DVertexShader9* shader = nullptr;
    // The call takes no length: the runtime finds the end of the shader by its end token, which
    // the linker must therefore have written.
    EXPECT_EQ(device->CreateVertexShader(reinterpret_cast<const DWORD*>(tokens.data()), &shader), D3D_OK);
    ASSERT_NE(shader, nullptr);
    shader->Release();
    device->Release();
}

} // namespace
