/*
 * Assembles Direct3D 9 shader text, one instruction per row, into the token stream the runtime
 * reads. Assemble strips comments, takes the version from the first row, writes the constant table
 * and the other added comments, then hands the remaining rows to a RowReader. The reader looks up
 * the instruction, passes register operands through ParseOperand and appends to the same token
 * vector. Constants, samplers and comments must be added before Assemble is called. A failure
 * leaves a message with the row's line number and no tokens.
 */
#include "platform/extras/shaderasm/ShaderAssembler.h"

#include "platform/extras/shaderasm/ShaderOperand.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace QEL::ShaderAsm {

namespace {

// The destination flag decides how the first operand is encoded and whether the instruction may be
// predicated. Several names may share an opcode: "tex", "texld", "texldp" and "texldb" are all 66,
// and the last two differ by control bits that Row adds.
struct Mnemonic {
    const char* name;
    uint16_t opcode;
    bool hasDestination;
};

// The published D3DSIO numbers. Instructions whose parameters are all sources
// (flow control) have no destination.
const Mnemonic kMnemonics[] = {
    {"nop", 0, false}, {"mov", 1, true}, {"add", 2, true}, {"sub", 3, true}, {"mad", 4, true},
    {"mul", 5, true}, {"rcp", 6, true}, {"rsq", 7, true}, {"dp3", 8, true}, {"dp4", 9, true},
    {"min", 10, true}, {"max", 11, true}, {"slt", 12, true}, {"sge", 13, true}, {"exp", 14, true},
    {"log", 15, true}, {"lit", 16, true}, {"dst", 17, true}, {"lrp", 18, true}, {"frc", 19, true},
    {"m4x4", 20, true}, {"m4x3", 21, true}, {"m3x4", 22, true}, {"m3x3", 23, true}, {"m3x2", 24, true},
    {"call", 25, false}, {"callnz", 26, false}, {"loop", 27, false}, {"ret", 28, false},
    {"endloop", 29, false}, {"label", 30, false}, {"pow", 32, true}, {"crs", 33, true},
    {"sgn", 34, true}, {"abs", 35, true}, {"nrm", 36, true}, {"sincos", 37, true}, {"rep", 38, false},
    {"endrep", 39, false}, {"if", 40, false}, {"else", 42, false}, {"endif", 43, false},
    {"break", 44, false}, {"mova", 46, true}, {"texcoord", 64, true}, {"texcrd", 64, true},
    {"texkill", 65, true}, {"tex", 66, true}, {"texld", 66, true}, {"texldp", 66, true},
    {"texldb", 66, true}, {"texbem", 67, true}, {"texbeml", 68, true}, {"texreg2ar", 69, true},
    {"texreg2gb", 70, true}, {"texm3x2pad", 71, true}, {"texm3x2tex", 72, true},
    {"texm3x3pad", 73, true}, {"texm3x3tex", 74, true}, {"texm3x3spec", 76, true},
    {"texm3x3vspec", 77, true}, {"expp", 78, true}, {"logp", 79, true}, {"cnd", 80, true},
    {"texreg2rgb", 82, true}, {"texdp3tex", 83, true}, {"texm3x2depth", 84, true},
    {"texdp3", 85, true}, {"texm3x3", 86, true}, {"texdepth", 87, true}, {"cmp", 88, true},
    {"bem", 89, true}, {"dp2add", 90, true}, {"dsx", 91, true}, {"dsy", 92, true},
    {"texldd", 93, true}, {"setp", 94, true}, {"texldl", 95, true}, {"breakp", 96, false},
    {"phase", 0xFFFD, false},
};

// The position is the usage number put into a dcl token, so entries must keep this order:
// "texcoord" is 5, "color" is 10.
const char* const kUsages[] = {"position", "blendweight", "blendindices", "normal", "psize",
    "texcoord", "tangent", "binormal", "tessfactor", "positiont", "color", "fog", "depth", "sample"};

// The position plus 1 is the comparison code in the instruction token, from 1 for "gt" to 6 for
// "le".
const char* const kComparisons[] = {"gt", "eq", "ge", "lt", "ne", "le"};

std::string Trim(std::string_view s)
{
    // The casts to unsigned char are needed because isspace is undefined for negative values,
    // which a plain char may hold. Text of spaces alone gives an empty string.
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return std::string(s.substr(b, e - b));
}

std::vector<std::string> Split(std::string_view s, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    int depth = 0;
    // The loop runs one step past the end so that the last part is pushed too. Empty parts are
    // kept: "a,,b" gives three and an empty text gives one. A separator between brackets belongs
    // to its part.
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i < s.size() && s[i] == '[')
            ++depth;
        if (i < s.size() && s[i] == ']')
            --depth;
        if (i == s.size() || (s[i] == separator && depth == 0)) {
            parts.push_back(Trim(s.substr(start, i - start)));
            start = i + 1;
        }
    }
    return parts;
}

class RowReader {
public:
    RowReader(uint32_t version, std::string* error) : version_(version), error_(error) {}

    int Major() const { return (version_ >> 8) & 0xFF; }
    bool IsPixel() const { return (version_ & 0xFFFF0000u) == 0xFFFF0000u; }

    // The first message wins, so a detailed one from deep in an operand is not replaced further
    // up. It returns false to let callers fail in one statement.
    bool Fail(const std::string& message)
    {
        if (error_ && error_->empty())
            *error_ = message;
        return false;
    }

    // One operand through the operand stage. The rows' own spellings are
    // taken off first: a bracket offset ("c[a0.x + 7]" is c7 addressed by
    // a0.x), and for sources the complement "1-r0" and "abs(r0)" /
    // "-abs(r0)", whose modifier replaces the one the stage read.
    bool Operand(const std::string& text, bool isDestination, uint32_t destinationBits, std::vector<uint32_t>* out)
    {
        std::string operand = text;
        int modifierOverride = -1;
        if (!isDestination) {
            // Codes 6, 11 and 12 are the Direct3D source modifiers for complement, absolute value
            // and negated absolute value. These spellings are removed here and the code is put
            // into the token after the parse.
            if (operand.rfind("1-", 0) == 0) {
                modifierOverride = 6;
                operand = Trim(operand.substr(2));
            } else if ((operand.rfind("abs(", 0) == 0 || operand.rfind("-abs(", 0) == 0) && operand.back() == ')') {
                modifierOverride = operand[0] == '-' ? 12 : 11;
                operand = Trim(operand.substr(operand.find('(') + 1, operand.size() - operand.find('(') - 2));
            }
        }
        // "c2[a0.x + 7]" is parsed as "c2[a0.x]" with 7 kept aside, then added to the register
        // number to give c9. Spaces inside the brackets are dropped first.
        uint32_t offset = 0;
        const size_t open = operand.find('[');
        if (open != std::string::npos) {
            const size_t close = operand.find(']', open);
            if (close == std::string::npos)
                return Fail("missing ']' in '" + text + "'");
            std::string inner;
            for (char c : operand.substr(open + 1, close - open - 1))
                if (!std::isspace(static_cast<unsigned char>(c)))
                    inner += c;
            const size_t plus = inner.find('+');
            if (plus != std::string::npos) {
                offset = uint32_t(std::strtoul(inner.c_str() + plus + 1, nullptr, 10));
                inner.resize(plus);
            }
            operand = operand.substr(0, open) + "[" + inner + "]" + operand.substr(close + 1);
        }
        // The parser holds a pointer into operand, so that string must stay unchanged until the
        // parse is done.
        QEL::AsmParser parser{{operand.c_str(), 0}, Major(), version_};
        // The parse may append a second token for a relative address, so the register token is
        // found by its index. The reference to it is taken after the parse, because growing the
        // vector could move the tokens.
        const size_t at = out->size();
        uint32_t notes = 0;
        if (!QEL::ParseOperand(&parser, isDestination, out, destinationBits, &notes))
            return Fail("bad operand '" + text + "'");
        uint32_t& token = (*out)[at];
        if (notes & (QEL::kAsmNoteUnknownRegister | QEL::kAsmNoteNoOperand))
            return Fail("unknown register '" + text + "'");
        if (notes & QEL::kAsmNoteUnknownModifier)
            return Fail("unknown source modifier in '" + text + "'");
        if (notes & QEL::kAsmNoteNotComponents)
            return Fail(std::string(isDestination ? "bad write mask" : "bad swizzle") + " in '" + text + "'");
        // Bit 13 marks relative addressing. Brackets that did not lead to it were not understood
        // as an address.
        if (open != std::string::npos && !(token & 0x2000u))
            return Fail("bad relative address in '" + text + "'");
        // The register number has 11 bits. A sum above 2047 would carry into bit 11, which is part
        // of the register type.
        if ((token & 0x7FFu) + offset > 0x7FFu)
            return Fail("register number out of range in '" + text + "'");
        token += offset;
        // Bits 24 to 27 hold the source modifier; the old one is cleared so that the two codes do
        // not mix.
        if (modifierOverride >= 0)
            token = (token & ~0x0F000000u) | uint32_t(modifierOverride) << 24;
        return true;
    }

    bool Destination(const std::string& text, uint32_t modifierBits, std::vector<uint32_t>* out)
    {
        return Operand(text, true, modifierBits, out);
    }

    bool Source(const std::string& text, std::vector<uint32_t>* out) { return Operand(text, false, 0, out); }

    // Appends the usage token and the register token after the dcl instruction. A sampler suffix
    // sets the texture type from bit 27 up: 2 for 2d, 3 for cube, 4 for volume. An empty suffix,
    // as in "dcl v0", leaves just the marker bit 31.
    bool Declaration(const std::string& suffix, const std::vector<std::string>& operands, std::vector<uint32_t>* out)
    {
        if (operands.size() != 1)
            return Fail("dcl takes one register");
        uint32_t usageToken = 0x80000000u;
        if (suffix == "2d") {
            usageToken |= 0x10000000u;
        } else if (suffix == "cube") {
            usageToken |= 0x18000000u;
        } else if (suffix == "volume" || suffix == "3d") {
            usageToken |= 0x20000000u;
        } else if (!suffix.empty()) {
            // Scans back over the trailing digits: "texcoord1" splits into usage 5 and index 1 and
            // gives 0x80010005. Without digits the index is 0.
            size_t digits = suffix.size();
            while (digits > 0 && std::isdigit(static_cast<unsigned char>(suffix[digits - 1])))
                --digits;
            const std::string name = suffix.substr(0, digits);
            const uint32_t index = digits < suffix.size() ? uint32_t(std::strtoul(suffix.c_str() + digits, nullptr, 10)) : 0;
            bool known = false;
            for (uint32_t u = 0; u < std::size(kUsages); ++u) {
                if (name == kUsages[u]) {
                    usageToken |= u | (index << 16);
                    known = true;
                }
            }
            if (!known)
                return Fail("unknown declaration usage '" + suffix + "'");
        }
        out->push_back(usageToken);
        return Destination(operands[0], 0, out);
    }

    // Encodes one trimmed, non-empty row. The prefixes come off from the outside in, first the
    // co-issue sign and then the predicate, so that the text left starts with the mnemonic. On
    // failure some tokens may already be appended; Assemble discards them.
    bool Row(std::string row, std::vector<uint32_t>* out)
    {
        // "+mov r0.a, c0": co-issued with the instruction before it (ps 1.x).
        const bool coissue = !row.empty() && row[0] == '+';
        if (coissue)
            row = Trim(row.substr(1));
        // "(p0.x) add r0, ..." / "(!p0) ...": a predicated instruction, whose
        // predicate token follows the destination.
        std::vector<uint32_t> predicate;
        // The predicate is encoded into its own vector, because its place in the stream comes
        // after a destination that has not been read yet.
        if (!row.empty() && row[0] == '(') {
            const size_t close = row.find(')');
            if (close == std::string::npos)
                return Fail("missing ')' after the predicate");
            if (!Source(Trim(row.substr(1, close - 1)), &predicate))
                return false;
            row = Trim(row.substr(close + 1));
        }
        size_t space = row.find_first_of(" \t");
        const std::string head = row.substr(0, space);
        // A row without a blank, such as "ret", must give no operands; Split would return one
        // empty operand for it.
        const std::vector<std::string> operands = space == std::string::npos ? std::vector<std::string>() : Split(row.substr(space + 1), ',');
        // The value goes into the stream as it is, without a length or flags. Base 0 accepts both
        // decimal and 0x forms.
        if (head == "token") {
            if (operands.size() != 1)
                return Fail("token takes one value");
            out->push_back(uint32_t(std::strtoul(operands[0].c_str(), nullptr, 0)));
            return true;
        }
        // Mnemonic, then underscore-separated suffixes.
        std::vector<std::string> parts = Split(head, '_');
        std::string name = parts[0];
        // Handled before the suffix loop below, since the suffix of a dcl is a usage or texture
        // type and not a modifier.
        if (name == "dcl") {
            std::string suffix;
            for (size_t i = 1; i < parts.size(); ++i)
                suffix += (i > 1 ? "_" : "") + parts[i];
            const size_t start = out->size();
            out->push_back(31);
            if (!Declaration(suffix, operands, out))
                return false;
            FinishInstruction(out, start);
            return true;
        }
        const Mnemonic* mnemonic = nullptr;
        for (const Mnemonic& m : kMnemonics)
            if (name == m.name)
                mnemonic = &m;
        if (!mnemonic && name != "def" && name != "defi" && name != "defb")
            return Fail("unknown instruction '" + name + "'");
        // def, defi and defb are kept out of the table because their operands after the register
        // are literal values, which ParseOperand must not see.
        uint32_t instruction = mnemonic ? mnemonic->opcode : (name == "def" ? 81 : name == "defi" ? 48 : 47);
        // Bits 16 and up carry the control value of texld: 1 for projected, 2 for biased.
        if (name == "texldp")
            instruction |= 1u << 16;
        if (name == "texldb")
            instruction |= 2u << 16;
        uint32_t destinationBits = 0;
        for (size_t i = 1; i < parts.size(); ++i) {
            const std::string& s = parts[i];
            bool known = true;
            // Destination flags are gathered here and applied when the first operand is encoded.
            // The result scale is a signed 4-bit power of two at bit 24: x8 is 3, while d2, d4 and
            // d8 are -1, -2 and -3, stored as 15, 14 and 13.
            if (s == "sat") destinationBits |= 0x100000;
            else if (s == "pp") destinationBits |= 0x200000;
            else if (s == "centroid") destinationBits |= 0x400000;
            else if (s == "x2") destinationBits |= 1u << 24;
            else if (s == "x4") destinationBits |= 2u << 24;
            else if (s == "x8") destinationBits |= 3u << 24;
            else if (s == "d2") destinationBits |= 15u << 24;
            else if (s == "d4") destinationBits |= 14u << 24;
            else if (s == "d8") destinationBits |= 13u << 24;
            else {
                known = false;
                for (uint32_t c = 0; c < 6; ++c) {
                    if (s == kComparisons[c]) {
                        known = true;
                        // The comparison sits above the opcode, so changing the opcode keeps it.
                        // "if_lt" has code 4 and switches from opcode 40 to 41, giving 0x00040029;
                        // "break" likewise goes from 44 to 45. For "setp" the opcode stays.
                        instruction |= (c + 1) << 16;
                        if (name == "if")
                            instruction = (instruction & ~0xFFFFu) | 41;
                        if (name == "break")
                            instruction = (instruction & ~0xFFFFu) | 45;
                    }
                }
            }
            if (!known)
                return Fail("unknown instruction suffix '" + s + "' in '" + head + "'");
        }
        // The position of the instruction token, to which FinishInstruction adds the length once
        // the operands are in.
        const size_t start = out->size();
        // Bit 28 announces the predicate token and bit 30 the co-issue.
        out->push_back(instruction | (predicate.empty() ? 0u : 0x10000000u) | (coissue ? 0x40000000u : 0u));
        // The predicate token is inserted behind the first operand, so there must be a destination
        // for it to follow. The definitions have no table entry and are refused here as well.
        if (!predicate.empty() && (!mnemonic || !mnemonic->hasDestination || operands.empty()))
            return Fail("only an instruction with a destination takes a predicate");
        if (name == "def" || name == "defi" || name == "defb") {
            const size_t values = name == "defb" ? 1 : 4;
            if (operands.size() != values + 1)
                return Fail(name + " takes a register and " + std::to_string(values) + " values");
            if (!Destination(operands[0], 0, out))
                return false;
            for (size_t i = 1; i < operands.size(); ++i) {
                if (name == "def") {
                    // The token holds the bit pattern of the float, not its rounded value: 1.0
                    // becomes 0x3F800000. Copying the bytes avoids reading a float through an
                    // integer pointer.
                    const float f = std::strtof(operands[i].c_str(), nullptr);
                    uint32_t bits;
                    std::memcpy(&bits, &f, 4);
                    out->push_back(bits);
                } else if (name == "defi") {
                    // Signed parsing lets -1 through as 0xFFFFFFFF; base 0 also takes hexadecimal.
                    out->push_back(uint32_t(std::strtol(operands[i].c_str(), nullptr, 0)));
                } else {
                    // "true" and "1" set the value; other spellings give 0.
                    out->push_back(operands[i] == "true" || operands[i] == "1" ? 1u : 0u);
                }
            }
            FinishInstruction(out, start);
            return true;
        }
        for (size_t i = 0; i < operands.size(); ++i) {
            // mnemonic is not null here, because the definitions have returned above and unknown
            // names have failed.
            const bool ok = (i == 0 && mnemonic->hasDestination) ? Destination(operands[i], destinationBits, out) : Source(operands[i], out);
            if (!ok)
                return false;
            // "(p0.x) add r0, r1, r2" becomes the instruction, r0, p0.x, r1, r2. With four
            // parameters under shader model 2 or later its first token is 0x14000002.
            if (i == 0 && !predicate.empty())
                out->insert(out->end(), predicate.begin(), predicate.end());
        }
        FinishInstruction(out, start);
        return true;
    }

    // From shader model 2 on the instruction token carries its parameter count.
    void FinishInstruction(std::vector<uint32_t>* out, size_t start) const
    {
        // The count is measured from the stream, so relative address and predicate tokens are
        // included. "add r0, r1, r2" starts with 0x03000002 in vs_2_0 and with 0x00000002 in
        // vs_1_1, where the length bits stay 0.
        if (Major() >= 2)
            (*out)[start] |= uint32_t(out->size() - start - 1) << 24;
    }

private:
    uint32_t version_;
    std::string* error_;
};

bool ParseVersion(const std::string& row, uint32_t* version)
{
    // Six characters is the shortest form, as in "vs_2_0". The prefix is lower case and there must
    // be exactly three parts.
    if (row.size() < 6 || (row.compare(0, 3, "vs_") != 0 && row.compare(0, 3, "ps_") != 0))
        return false;
    const std::vector<std::string> parts = Split(row, '_');
    if (parts.size() != 3)
        return false;
    const uint32_t major = uint32_t(std::strtoul(parts[1].c_str(), nullptr, 10));
    // The x profiles are encoded as minor version 1, so "ps_2_x" gives 0xFFFF0201.
    const uint32_t minor = parts[2] == "x" ? 1 : uint32_t(std::strtoul(parts[2].c_str(), nullptr, 10)); // vs_2_x, ps_2_x
    *version = (row[0] == 'p' ? 0xFFFF0000u : 0xFFFE0000u) | (major << 8) | minor;
    return true;
}

// Overwrites four bytes that must already exist; it does not grow the vector.
void PutU32(std::vector<uint8_t>* b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        (*b)[at + i] = uint8_t(v >> (8 * i));
}

void PutU16(std::vector<uint8_t>* b, size_t at, uint16_t v)
{
    (*b)[at] = uint8_t(v);
    (*b)[at + 1] = uint8_t(v >> 8);
}

// Returns the offset at which the text starts, for a table field to point to. Offsets stay valid
// when the vector grows, unlike pointers into it.
size_t AppendString(std::vector<uint8_t>* b, const std::string& s)
{
    const size_t at = b->size();
    b->insert(b->end(), s.begin(), s.end());
    b->push_back(0);
    return at;
}

} // namespace

void ShaderAssembler::AddFloatConstant(const std::string& name, uint16_t registerIndex, uint16_t registerCount)
{
    CtabConstant c;
    c.name = name;
    c.registerIndex = registerIndex;
    c.registerCount = registerCount;
    // Four registers are described as one matrix with 4 rows, and other counts above 1 as an
    // array: 3 registers become 3 elements. A count of 1 keeps the defaults of CtabConstant.
    if (registerCount == 4) {
        c.parameterClass = 2; // matrix rows
        c.rows = 4;
    } else if (registerCount > 1) {
        c.elements = registerCount;
    }
    constants_.push_back(c);
}

void ShaderAssembler::AddSampler(const std::string& name, uint16_t samplerIndex, SamplerKind kind)
{
    CtabConstant c;
    c.name = name;
    c.registerSet = RegisterSet::Sampler;
    c.registerIndex = samplerIndex;
    c.registerCount = 1;
    c.parameterClass = 4; // object
    // The numeric value of the kind is written to the table as the D3DXPARAMETER_TYPE, so the
    // enumeration must keep to those numbers.
    c.parameterType = static_cast<uint16_t>(kind);
    c.rows = 1;
    c.columns = 1;
    constants_.push_back(c);
}

// Comments are written in the order they were added, after the constant table.
void ShaderAssembler::AddComment(uint32_t fourCC, const std::vector<uint8_t>& data)
{
    comments_.emplace_back(fourCC, data);
}

std::vector<uint8_t> ShaderAssembler::BuildConstantTable(uint32_t versionToken) const
{
    const size_t count = constants_.size();
    // The fixed part is sized first, then texts and defaults are appended behind it. With two
    // constants the records start at 28 and 48, the types at 68 and 84, and the appended data at
    // 100.
    std::vector<uint8_t> block(28 + 20 * count + 16 * count, 0);
    PutU32(&block, 0, 28);
    PutU32(&block, 8, versionToken);
    PutU32(&block, 12, uint32_t(count));
    PutU32(&block, 16, 28);
    for (size_t i = 0; i < count; ++i) {
        const CtabConstant& c = constants_[i];
        const size_t info = 28 + 20 * i;
        const size_t type = 28 + 20 * count + 16 * i;
        PutU16(&block, info + 4, static_cast<uint16_t>(c.registerSet));
        PutU16(&block, info + 6, c.registerIndex);
        PutU16(&block, info + 8, c.registerCount);
        PutU16(&block, info + 10, c.reserved);
        PutU32(&block, info + 12, uint32_t(type));
        PutU16(&block, type + 0, c.parameterClass);
        PutU16(&block, type + 2, c.parameterType);
        PutU16(&block, type + 4, c.rows);
        PutU16(&block, type + 6, c.columns);
        PutU16(&block, type + 8, c.elements);
        if (!c.defaultValue.empty()) {
            // The offset is the end of the block before the values are appended. Without a default
            // the field keeps 0, which readers of the table take as none.
            PutU32(&block, info + 16, uint32_t(block.size()));
            for (float f : c.defaultValue) {
                uint32_t bits;
                std::memcpy(&bits, &f, 4);
                const size_t at = block.size();
                block.resize(at + 4);
                PutU32(&block, at, bits);
            }
        }
    }
    // The names come after the defaults, so the floats start on a 4-byte boundary; texts of odd
    // length follow them.
    for (size_t i = 0; i < count; ++i)
        PutU32(&block, 28 + 20 * i, uint32_t(AppendString(&block, constants_[i].name)));
    PutU32(&block, 4, uint32_t(AppendString(&block, creator_)));
    const int major = (versionToken >> 8) & 0xFF, minor = versionToken & 0xFF;
    // The target text is rebuilt from the numbers, so a ps_2_x shader is listed as "ps_2_1".
    const std::string target = std::string((versionToken >> 16) == 0xFFFF ? "ps_" : "vs_") + std::to_string(major) + "_" + std::to_string(minor);
    PutU32(&block, 24, uint32_t(AppendString(&block, target)));
    // The stream is made of whole words, so 101 bytes become 104.
    block.resize((block.size() + 3) & ~size_t(3), 0);
    return block;
}

bool ShaderAssembler::Assemble(std::string_view text, std::vector<uint32_t>* tokens, std::string* error) const
{
    // Stands in for a null error, so that the code below and the RowReader can write a message
    // without testing for it.
    std::string ignored;
    if (!error)
        error = &ignored;
    error->clear();
    tokens->clear();
    std::vector<std::string> rows;
    std::vector<size_t> lineNumbers;
    const std::vector<std::string> lines = Split(text, '\n');
    for (size_t line = 0; line < lines.size(); ++line) {
        std::string row = lines[line];
        // Cutting at the semicolon and then at the slashes keeps the text before whichever comes
        // first. A row emptied this way is dropped.
        const size_t semicolon = row.find(';');
        if (semicolon != std::string::npos)
            row.resize(semicolon);
        const size_t slashes = row.find("//");
        if (slashes != std::string::npos)
            row.resize(slashes);
        row = Trim(row);
        if (!row.empty()) {
            rows.push_back(row);
            // Kept beside the rows because dropped lines would shift the count; messages use the
            // 1-based line of the source text.
            lineNumbers.push_back(line + 1);
        }
    }
    uint32_t version = 0;
    if (rows.empty() || !ParseVersion(rows[0], &version)) {
        *error = "the first row must be a version such as vs_2_0 or ps_1_4";
        return false;
    }
    tokens->push_back(version);
    auto appendComment = [&](uint32_t fourCC, const std::vector<uint8_t>& data) {
        // The length counts the four-character code and the data rounded up to words: 5 bytes give
        // 1 + 2 = 3 words, with three zero bytes of padding.
        const uint32_t words = 1 + uint32_t((data.size() + 3) / 4);
        tokens->push_back(CommentToken(words));
        tokens->push_back(fourCC);
        std::vector<uint8_t> padded = data;
        padded.resize((words - 1) * 4, 0);
        for (size_t i = 0; i < padded.size(); i += 4)
            tokens->push_back(uint32_t(padded[i]) | uint32_t(padded[i + 1]) << 8 | uint32_t(padded[i + 2]) << 16 | uint32_t(padded[i + 3]) << 24);
    };
    // Comments stand between the version and the first instruction, the constant table first.
    // Without constants no table is written.
    if (!constants_.empty())
        appendComment(MakeFourCC('C', 'T', 'A', 'B'), BuildConstantTable(version));
    for (const auto& [fourCC, data] : comments_)
        appendComment(fourCC, data);
    // The reader shares the error string cleared above. Fail writes only into an empty string, so
    // without that clearing an old message would hide the new one.
    RowReader reader(version, error);
    for (size_t i = 1; i < rows.size(); ++i) {
        if (!reader.Row(rows[i], tokens)) {
            *error = "row " + std::to_string(lineNumbers[i]) + " '" + rows[i] + "': " + *error;
            // Earlier rows have already filled the vector; clearing it keeps a partial shader from
            // reaching the caller.
            tokens->clear();
            return false;
        }
    }
    // The end token closes the stream; it carries no length.
    tokens->push_back(0x0000FFFFu);
    return true;
}

// An empty result means failure, since a successful one holds at least the version and end tokens.
// With no constants or comments added, the stream has no comment tokens of its own.
std::vector<uint32_t> AssembleShader(std::string_view text, std::string* error)
{
    std::vector<uint32_t> tokens;
    ShaderAssembler().Assemble(text, &tokens, error);
    return tokens;
}

} // namespace QEL::ShaderAsm
