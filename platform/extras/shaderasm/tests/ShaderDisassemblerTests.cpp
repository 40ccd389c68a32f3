// Bytecode to assembly text, read as a Windows program reads
// D3DXDisassembleShader's output: line by line.
#include "platform/extras/shaderasm/ShaderDisassembler.h"

#include "platform/extras/shaderasm/ShaderAssembler.h"
#include "platform/shell/Preferences.h"
#include "tests/support/EffectWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using QEL::ShaderAsm::AssembleShader;

// The listing, or "<refused>" when the disassembler gives false (the buffer
// must then be null).
std::string Listing(const std::vector<uint32_t>& tokens, bool listComments = false)
{
    // Starts as a non-null value, so a null afterwards proves that a refusal clears it.
    ID3DXBuffer* buffer = reinterpret_cast<ID3DXBuffer*>(uintptr_t(1));
    if (!QEL::DisassembleShader(tokens.data(), tokens.size(), &buffer, listComments)) {
        EXPECT_EQ(buffer, nullptr);
        return "<refused>";
    }
    EXPECT_NE(buffer, nullptr);
    const char* text = static_cast<const char*>(buffer->GetBufferPointer());
    // The size counts the terminating zero, and equality also rules out a zero in the middle of
    // the text.
    EXPECT_EQ(buffer->GetBufferSize(), std::strlen(text) + 1);
    std::string s(text);
    buffer->Release();
    return s;
}

// Assembles source for the listing tests. An assembler message fails the test with the source
// shown, but the tokens are still returned.
std::vector<uint32_t> Assembled(const std::string& text)
{
    std::string error;
    std::vector<uint32_t> tokens = AssembleShader(text, &error);
    EXPECT_EQ(error, "") << text;
    return tokens;
}

// Sets the hex-dump preference for one scope. The destructor passes null instead of putting back
// an earlier value, so that the setting does not carry over into the plain listings of other
// tests.
class HexDump {
public:
    explicit HexDump(bool on) { QEL::SetPrefBool(CFSTR("QELDisassemblyHexDump"), on); }
    ~HexDump() { QEL::SetPrefValue(CFSTR("QELDisassemblyHexDump"), nullptr); }
};

TEST(ShaderDisassembler, ShadersListOneLinePerInstruction)
{
    const struct {
        const char* source;
        const char* listing;
    } cases[] = {
        {"vs_2_0\ndcl_position v0\nmov oPos, v0", "vs_2_0\ndcl_position0 v0\nmov oPos, v0\n"},
        {"vs_2_0\nmov r0, c0.xxxx\nmov r1, c1.xyzz\nmov r2, c2.xyzw", "vs_2_0\nmov r0, c0.x\nmov r1, c1.xyzz\nmov r2, c2\n"},
        {"vs_2_0\nmova a0.y, c0.x\nmov r0, c2[a0.y]\nmov r1, v[a0.y + 0]",
            "vs_2_0\nmova a0.y, c0.x\nmov r0, c2[a0.y]\nmov r1, v[a0.y + 0]\n"},
        {"vs_1_1\nmov r0, c[a0.x + 7]", "vs_1_1\nmov r0, c7[a0.x]\n"},
        {"ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexldp r0, t0, s0\nmul_sat_pp r0.xyz, -r0_abs, 1-r0.w\nmov oC0, abs(r0)",
            "ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexldp r0, t0, s0\nmul_sat_pp r0.xyz, -abs(r0), 1-r0.w\nmov oC0, abs(r0)\n"},
        {"ps_1_1\ntex t0\nmul_x2 r0, t0_bx2, -v0_bias\n+mov r0.a, c0", "ps_1_1\ntex t0\nmul_x2 r0, t0_bx2, -v0_bias\n+mov r0.w, c0\n"},
        {"vs_2_0\ndef c0, 1, 0.5, -2, 0\ndefi i0, 3, -1, 0, 0\ndefb b0, true",
            "vs_2_0\ndef c0, 1.000000, 0.500000, -2.000000, 0.000000\ndefi i0, 3, -1, 0, 0\ndefb b0, true\n"},
        {"ps_2_x\nif_ge r0.x, c0.y\nrep i0\nadd r0, r0, c1\nendrep\nendif",
            "ps_2_1\nif_ge r0.x, c0.y\nrep i0\n  add r0, r0, c1\nendrep\nendif\n"},
        {"vs_3_0\ndcl_texcoord2 o3.xy\ndcl_2d s1\ndcl_normal v1", "vs_3_0\ndcl_texcoord2 o3.xy\ndcl_2d s1\ndcl_normal0 v1\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Listing(Assembled(c.source)), c.listing) << c.source;
}

TEST(ShaderDisassembler, AByteSwappedStreamListsAsTheNativeOne)
{
    const std::vector<uint32_t> native = Assembled("vs_2_0\ndcl_position v0\nmov oPos, v0.yxzw");
    std::vector<uint32_t> swapped;
    for (uint32_t t : native)
        swapped.push_back(__builtin_bswap32(t));
    // Two refused streams would also compare equal, so the native listing is checked against its
    // text as well.
    EXPECT_EQ(Listing(swapped), Listing(native));
    EXPECT_EQ(Listing(native), "vs_2_0\ndcl_position0 v0\nmov oPos, v0.yxzw\n");
}

TEST(ShaderDisassembler, MalformedStreamsGiveFalseAndNoText)
{
    const std::vector<uint32_t> good = Assembled("vs_2_0\ndcl_position v0\nmov oPos, v0");
    std::vector<std::vector<uint32_t>> bad = {
        {},                                   // nothing
        {0x00000001, 0x0000FFFF},             // no version token
        {0x46580200, 0x0000FFFF},             // an expression, not a shader
        {0xFFFE0200, 0x0003FFFE, 0, 0x0000FFFF}, // a comment longer than the stream
        {0xFFFE0200, 0x03000001, 0x800F0000},    // an instruction past the end
    };
    // The end token is the last one, so every shorter prefix lacks it; length 0 is the empty
    // stream above.
    for (size_t cut = 1; cut < good.size(); ++cut)
        bad.emplace_back(good.begin(), good.begin() + cut); // no end token
    // Comments are listed here so that the overlong comment meets the listing code as well as the
    // walk over the tokens.
    for (const auto& tokens : bad)
        EXPECT_EQ(Listing(tokens, true), "<refused>") << tokens.size();
    // A null stream is refused even with a count, while a null text pointer is accepted and leaves
    // just the verdict.
    EXPECT_FALSE(QEL::DisassembleShader(nullptr, 4, nullptr, false));
    EXPECT_TRUE(QEL::DisassembleShader(good.data(), good.size(), nullptr, false));
}

TEST(ShaderDisassembler, HexDumpPadsToColumn36AndGroupsEightTokens)
{
    HexDump on(true);
    const std::vector<uint32_t> tokens = Assembled("vs_2_0\nmov oPos, v0\nmad_sat r0, v0, c[a0.x + 1], c2");
    const std::string listing = Listing(tokens);
    // The instruction has 12 characters, so 24 spaces bring the semicolon to column 36; the 6
    // characters of vs_2_0 need 30.
    const std::string move = "mov oPos, v0" + std::string(24, ' ') + "; 02000001 c00f0000 90e40000\n";
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // test for the listing's first line.
    EXPECT_EQ(listing.rfind("vs_2_0" + std::string(30, ' ') + "; fffe0200\n", 0), 0u) << listing;
    EXPECT_NE(listing.find("\n" + move), std::string::npos) << listing;
    // Six tokens fit one group; the line already past column 36 takes one space.
    EXPECT_NE(listing.find("mad_sat r0, v0, c1[a0.x], c2 "), std::string::npos) << listing;
    // Overrides the first guard while that is still in scope. The same tokens then list without
    // hex, so the preference is read on each call and not kept from the first.
    HexDump off(false);
    EXPECT_EQ(Listing(tokens), "vs_2_0\nmov oPos, v0\nmad_sat r0, v0, c1[a0.x], c2\n");
}

TEST(ShaderDisassembler, CommentsListTheConstantTableAndThePreshader)
{
    qo_test::FxExpression expression;
    expression.constants.push_back({"Scale", QEL::ShaderAsm::RegisterSet::Float4, 0, 1, 0, 3, 1, 1, 1, {}});
    // Five literals, one more than a row of four holds, so the listing has to start a second row.
    // They take ten words, which with the mark and the count make the size of 12 expected below.
    expression.literals = std::vector<double>{0.5, 2, -1, 4, 8};
    qo_test::FxInstruction mul;
    mul.opcode = 0x20500001;
    // Operands are a table and a component offset, four components to a register: literal offset 5
    // is register 1, component 1, listed as literal[1].y, and result offset 2 is result[0].z.
    mul.inputs = {{2, 0}, {1, 5}};
    mul.output = {4, 2};
    expression.instructions = std::vector<qo_test::FxInstruction>{mul};
    QEL::ShaderAsm::ShaderAssembler assembler;
    assembler.AddFloatConstant("World", 4, 4);
    assembler.AddSampler("Base", 0);
    // The expression goes in as a comment block of its own and carries further blocks inside,
    // which is why their expected lines are indented by a tab.
    assembler.AddComment(QEL::ShaderAsm::MakeFourCC('P', 'R', 'E', 'S'), qo_test::BuildExpression(expression));
    std::vector<uint32_t> tokens;
    std::string error;
    ASSERT_TRUE(assembler.Assemble("vs_2_0\nmov oPos, c4", &tokens, &error)) << error;
    const std::string listing = Listing(tokens, true);
    const char* expected[] = {
        "; COMMENT FOURCC('CTAB'), size: ",
        "; Constants: 2\n; Constant 0: \"World\"\n;\tRegisterSet: D3DXRS_FLOAT4  RegisterIndex: 4  RegisterCount: 4\n"
        ";\tClass: D3DXPC_MATRIX_ROWS  Type: D3DXPT_FLOAT\n;\tRows: 4  Columns: 4  Elements: 1  StructMembers: 0\n",
        "; Constant 1: \"Base\"\n;\tRegisterSet: D3DXRS_SAMPLER  RegisterIndex: 0  RegisterCount: 1\n;\tClass: D3DXPC_OBJECT  Type: D3DXPT_SAMPLER2D\n",
        "; COMMENT FOURCC('PRES'), size: ",
        "\tfx_2_0\n",
        "\t; COMMENT FOURCC('CTAB'), size: ",
        "\t; Constants: 1\n\t; Constant 0: \"Scale\"\n\t;\tRegisterSet: D3DXRS_FLOAT4  RegisterIndex: 0  RegisterCount: 1\n"
        "\t;\tClass: D3DXPC_SCALAR  Type: D3DXPT_FLOAT\n",
        "\t; COMMENT FOURCC('CLIT'), size: 12\n\t; Count: 5\n\t;   0:        0.5             2            -1             4\n\t;   1:          8\n",
        "\t; COMMENT FOURCC('FXLC'), size: 13\n\t; Count: 1\n\t;   0: MUL(1) param[0].x, literal[1].y, result[0].z\n",
        "\t; [end of PRES shader]\nmov oPos, c4\n",
    };
    size_t at = 0;
    // Each search starts where the last match ended, so the parts must appear in this order. The
    // text between them, such as the sizes, is left open.
    for (const char* part : expected) {
        const size_t found = listing.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << "\n---\n" << listing;
        at = found + std::strlen(part);
    }
    EXPECT_EQ(listing.rfind(";-----", 0), std::string::npos); // the version line comes first
    // Without listing, the comments are empty lines.
    EXPECT_EQ(Listing(tokens, false), "vs_2_0\n\n\nmov oPos, c4\n");
}

TEST(ShaderDisassembler, CommentBlocksWithOffsetsOutsideThemAreRefused)
{
    QEL::ShaderAsm::ShaderAssembler assembler;
    assembler.AddFloatConstant("World", 4, 4);
    std::vector<uint32_t> tokens;
    std::string error;
    ASSERT_TRUE(assembler.Assemble("vs_2_0\nmov oPos, c4", &tokens, &error)) << error;
    // The intact table must list first; otherwise the refusals below could have another cause than
    // the changed word.
    ASSERT_NE(Listing(tokens, true), "<refused>");
    // The version token, the comment token and the "CTAB" mark come before it.
    const size_t ctab = 3; // the table's first word
    const struct {
        size_t word;
        uint32_t value;
    } faults[] = {{3, 0x7FFFFFFF}, {4, 0xFFFFFFF0}, {7, 0x10000}, {10, 0x20000}};
    // Word 7 is byte 28, where the first constant's record starts with its name offset, and word
    // 10 is byte 40, its type offset.
    for (const auto& f : faults) {
        // A fresh copy each time, so that every refusal comes from a single changed word.
        std::vector<uint32_t> bad = tokens;
        bad[ctab + f.word] = f.value; // constant count, info offset, name offset, type offset
        EXPECT_EQ(Listing(bad, true), "<refused>") << f.word;
        EXPECT_NE(Listing(bad, false), "<refused>") << f.word; // unread when not listed
    }
}

} // namespace
