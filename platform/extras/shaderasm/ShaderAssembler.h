// The platform's shader assembler: Direct3D 9 shader bytecode from readable
// assembly rows, with a constant table and comment blocks. Graphics tests
// write their shaders with it and the data tools the demo's shader packs.
// Each operand goes through the operand stage (ShaderOperand.h); the rows,
// instruction suffixes, declarations and definitions are read here.
//
//   QEL::ShaderAsm::ShaderAssembler a;
//   a.AddFloatConstant("World", 4, 4);          // CTAB entry: c4..c7
//   a.AddSampler("Base", 0, QEL::ShaderAsm::SamplerKind::SamplerCube);
//   std::vector<uint32_t> tokens;
//   std::string error;
//   bool ok = a.Assemble("ps_2_0\n dcl t0\n dcl_cube s0\n texld r0, t0, s0\n mov oC0, r0", &tokens, &error);
//
// Rows: one instruction per line; text after ';' or "//" is a comment.
// Versions vs_1_1 … vs_3_0 and ps_1_1 … ps_3_0, vs_2_x and ps_2_x (any major_minor pair is
// accepted so that tests can write versions the translator refuses).
// Instruction suffixes: _sat _pp _centroid, shifts _x2 _x4 _x8 _d2 _d4 _d8,
// comparisons of if/setp/break (_gt _eq _ge _lt _ne _le); texldp and texldb.
// Destinations: register with an optional .xyzw mask. Sources: optional '-'
// or "1-" (complement) or '!' (not), register, optional _bias _bx2 _x2 _dz
// _db _dw _da _abs, optional swizzle of one to four letters (a short swizzle
// repeats its last letter); abs(r0.x) and -abs(r0.x) as the disassembler
// writes them. Relative addressing: c[a0.x + 7], c7[a0.x], c[aL]; the offset
// in the brackets adds to the register number, and from shader model 2 on
// the address register token follows.
// dcl rows: dcl_<usage><index> v0 / o1.xy (vertex inputs, vs_3_0 outputs,
// ps_3_0 inputs), dcl t0 / dcl v0 (ps_2_x), dcl_2d / dcl_cube / dcl_volume s0,
// dcl vPos / vFace. def c0, 1, 2, 3, 4; defi i0, 1, 2, 3, 4; defb b0, true.
// Predication: a row "(p0) add r0, r1, r2" or "(!p0.x) ..." sets the
// instruction's predicated bit and puts the predicate token after the
// destination; setp_gt p0, r0, c0; if p0.x; breakp !p0.x; callnz l0, p0.x.
// Raw tokens: a row "token 0x1234abcd" emits the word as it stands.
// Co-issue: a row "+mov r0.a, c0" sets the instruction's co-issue bit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace QEL::ShaderAsm {

enum class RegisterSet : uint16_t { Bool = 0, Int4 = 1, Float4 = 2, Sampler = 3 };
enum class SamplerKind : uint16_t { Sampler = 10, Sampler1D = 11, Sampler2D = 12, Sampler3D = 13, SamplerCube = 14 };

// One entry of the constant table (the "CTAB" comment block). Class and type
// use the published D3DXPARAMETER_CLASS and D3DXPARAMETER_TYPE numbers.
struct CtabConstant {
    std::string name;
    RegisterSet registerSet = RegisterSet::Float4;
    uint16_t registerIndex = 0;
    uint16_t registerCount = 1;
    uint16_t parameterClass = 1; // vector
    uint16_t parameterType = 3;  // float
    uint16_t rows = 1;
    uint16_t columns = 4;
    uint16_t elements = 1;
    std::vector<float> defaultValue; // empty: no default value
    uint16_t reserved = 0;           // the record's Reserved field (a fragment's linked register in bits 2 to 15)
};

class ShaderAssembler {
public:
    void AddConstant(const CtabConstant& constant) { constants_.push_back(constant); }
    void AddFloatConstant(const std::string& name, uint16_t registerIndex, uint16_t registerCount = 1); // float4 vector, or float4x4 rows when the count is 4
    void AddSampler(const std::string& name, uint16_t samplerIndex, SamplerKind kind = SamplerKind::Sampler2D);
    void SetCreator(const std::string& creator) { creator_ = creator; }
    void AddComment(uint32_t fourCC, const std::vector<uint8_t>& data); // placed after the constant table

    // Assembles the rows into tokens (version token first, end token last);
    // false with a message naming the row on a row it cannot read.
    bool Assemble(std::string_view text, std::vector<uint32_t>* tokens, std::string* error) const;

    // The CTAB block as it stands after the comment's four-character code.
    std::vector<uint8_t> BuildConstantTable(uint32_t versionToken) const;

private:
    std::vector<CtabConstant> constants_;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> comments_;
    std::string creator_ = "qo_test shader assembler"; // kept: the demo packs carry it
};

// Shorthand for a test: assembles the rows with no constant table. On failure
// the returned vector is empty and *error (when given) holds the message.
std::vector<uint32_t> AssembleShader(std::string_view text, std::string* error = nullptr);

constexpr uint32_t MakeFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// The comment token of a block of `words` 32-bit words.
constexpr uint32_t CommentToken(uint32_t words) { return (words << 16) | 0xFFFEu; }

} // namespace QEL::ShaderAsm
