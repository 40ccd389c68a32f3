/*
 * Turns a Direct3D 9 token stream into an assembly listing, walking it from the version token to
 * the end token. DisassembleShader brings the words into native byte order and checks the version,
 * then hands them to a Disassembly object, whose Run sends comment blocks to the List methods and
 * other tokens to Instruction. Operand text comes from FormatOperand, which also tells Instruction
 * when a relative address took a second token. The pieces append to one shared string, and EndItem
 * closes an item with a line end or a hex dump. A false result from a nested step ends the walk,
 * and the partial text is dropped.
 */
#include "platform/extras/shaderasm/ShaderDisassembler.h"

#include "platform/extras/shaderasm/EnumNames.h"
#include "platform/shaders/ShaderTables.h"
#include "platform/shell/Preferences.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace QEL {

namespace {

// Ends both the shader's stream and the expression inside a PRES block. Run fails when it is
// missing, while ListPreshader accepts a block that stops without it.
constexpr uint32_t kEndToken = 0x0000FFFFu;
// Text column where the hex words start when the dump is on; a tab counts as one character.
constexpr int kHexDumpColumn = 36;

// Puts the first character in the lowest byte, so "CTAB" gives 0x42415443. The argument must have
// at least four characters.
uint32_t FourCCOf(const char* code)
{
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 | uint32_t(uint8_t(code[3])) << 24;
}

// Indexed by the low four bits of a dcl usage token, so the order is part of the format. Usages 14
// and 15 have no entry, and Instruction checks the size before it indexes.
const char* const kDeclUsageNames[] = {"position", "blendweight", "blendindices", "normal", "psize", "texcoord",
    "tangent", "binormal", "tessfactor", "positiont", "color", "fog", "depth", "sample"};

// A comment block's bytes with bounds-checked reads; every read that would
// leave the block marks the listing malformed.
class CommentBytes {
public:
    // Borrows the words without copying them, so they must outlive this object. Offsets given to
    // the readers are in bytes from the start of these words, which is the word after the
    // four-character code.
    CommentBytes(const uint32_t* words, size_t wordCount) : words_(words), size_(wordCount * 4) {}

    size_t Size() const { return size_; }
    // Once false it stays false. Callers can therefore make a run of reads, even ones that follow
    // offsets just read, and test once before they use the values.
    bool Ok() const { return ok_; }
    uint32_t U32(size_t at) { return Read<uint32_t>(at); }
    uint16_t U16(size_t at) { return Read<uint16_t>(at); }
    double F64(size_t at) { return Read<double>(at); }
    // A NUL-terminated text inside the block.
    std::string Text(size_t at)
    {
        const char* base = reinterpret_cast<const char*>(words_);
        if (at >= size_) {
            ok_ = false;
            return std::string();
        }
        // The search stops at the block's end, so a text that lacks its NUL is reported as
        // malformed instead of running into the tokens that follow.
        const void* nul = std::memchr(base + at, 0, size_ - at);
        if (!nul) {
            ok_ = false;
            return std::string();
        }
        return std::string(base + at, static_cast<const char*>(nul));
    }
private:
    template <class T> T Read(size_t at)
    {
        T v{};
        // The second test catches an offset so large that adding the size wraps round to a small
        // number. A refused read returns zero.
        if (at + sizeof(T) > size_ || at + sizeof(T) < at)
            ok_ = false;
        else
            std::memcpy(&v, reinterpret_cast<const uint8_t*>(words_) + at, sizeof(T));
        return v;
    }

    const uint32_t* words_;
    size_t size_;
    bool ok_ = true;
};

// Holds the state of one listing. The version steers how instructions and operands are decoded,
// and the indent carries over from one instruction to the next, so an object serves a single Run.
class Disassembly {
public:
    Disassembly(bool hexDump, bool listComments) : hexDump_(hexDump), listComments_(listComments) {}

    bool Run(const uint32_t* tokens, size_t count);
    const std::string& Text() const { return out_; }

private:
    size_t Column() const
    {
        const size_t nl = out_.rfind('\n');
        return nl == std::string::npos ? out_.size() : out_.size() - nl - 1;
    }
    void EndItem(const uint32_t* tokens, size_t count, const char* groupPrefix);
    void SeparatorLine(const char* prefix);
    bool ListConstantTable(CommentBytes& block, const std::string& prefix);
    bool ListTypeMembers(CommentBytes& block, const std::string& prefix, uint32_t memberInfo, uint32_t count, int depth);
    bool ListPreshader(const uint32_t* words, size_t count);
    bool ListInputRanges(CommentBytes& block, const std::string& prefix);
    bool ListLiterals(CommentBytes& block, const std::string& prefix);
    bool ListExpressionCode(CommentBytes& block, const std::string& prefix);
    bool Instruction(const uint32_t* tokens, size_t available, size_t* length);

    bool hexDump_;
    bool listComments_;
    uint32_t version_ = 0;
    int indent_ = 0;
    std::string out_;
};

// Ends the current item. With the dump on, its tokens follow in rows of eight: ten tokens give a
// row of eight and a row of two. The count must be at least 1, or the dump branch would write no
// line end.
void Disassembly::EndItem(const uint32_t* tokens, size_t count, const char* groupPrefix)
{
    if (!hexDump_) {
        out_ += '\n';
        return;
    }
    for (size_t first = 0; first < count; first += 8) {
        const size_t column = Column();
        // Pads a short row up to the dump column: "vs_2_0" is 6 characters and gets 30 spaces.
        // Text already past the column gets one space. At column 0, as on continuation rows,
        // nothing is added and the row starts with the group prefix, which keeps it a comment.
        if (column > 0 && column < size_t(kHexDumpColumn))
            out_.append(kHexDumpColumn - column, ' ');
        else if (column > size_t(kHexDumpColumn))
            out_ += ' ';
        out_ += groupPrefix;
        for (size_t i = first; i < count && i < first + 8; ++i)
            out_ += StringPrintf(" %08x", tokens[i]);
        out_ += '\n';
    }
}

void Disassembly::SeparatorLine(const char* prefix)
{
    out_ += prefix;
    out_.append(72, '-');
    out_ += '\n';
}

// Lists a structure's members from 8-byte entries, each a name offset and a type offset. Member
// types have the same 16-byte layout as a constant's type, so nested structures are handled by
// recursion.
bool Disassembly::ListTypeMembers(CommentBytes& block, const std::string& prefix, uint32_t memberInfo, uint32_t count, int depth)
{
    // Offsets come from the data and can lead back to a type already being listed; without this
    // limit the recursion would not end. Depths 0 to 8 are listed.
    if (depth > 8)
        return false; // members that hold themselves
    for (uint32_t m = 0; m < count && block.Ok(); ++m) {
        const uint32_t name = block.U32(memberInfo + 8 * size_t(m));
        const uint32_t type = block.U32(memberInfo + 8 * size_t(m) + 4);
        const std::string memberName = block.Text(name);
        const uint16_t cls = block.U16(type), ty = block.U16(type + 2), rows = block.U16(type + 4), columns = block.U16(type + 6),
                       elements = block.U16(type + 8), members = block.U16(type + 10);
        const uint32_t nested = block.U32(type + 12);
        // Tested before any text is written, since a failed read above would have left zeros in
        // these values.
        if (!block.Ok())
            return false;
        out_ += StringPrintf("%s;\tStructMember %u: \"%s\"\n", prefix.c_str(), m, memberName.c_str());
        out_ += StringPrintf("%s;\t\tClass: %s  Type: %s\n", prefix.c_str(), ParameterClassName(cls), ParameterTypeName(ty));
        out_ += StringPrintf("%s;\t\tRows: %d  Columns: %d  Elements: %d  StructMembers: %d\n", prefix.c_str(), rows, columns, elements, members);
        if (members > 0 && !ListTypeMembers(block, prefix, nested, members, depth + 1))
            return false;
    }
    return block.Ok();
}

// Reads the table's header, which holds the constant count at byte 12 and the offset of the
// constant records at byte 16. A record takes 20 bytes and points to its name and to its type; the
// default value is not listed.
bool Disassembly::ListConstantTable(CommentBytes& block, const std::string& prefix)
{
    const uint32_t constants = block.U32(12);
    const uint32_t info = block.U32(16);
    if (!block.Ok())
        return false;
    out_ += StringPrintf("%s; Constants: %u\n", prefix.c_str(), constants);
    // The count is not checked beforehand. An inflated one ends at the first record that reaches
    // past the block, through the Ok test in the loop.
    for (uint32_t i = 0; i < constants; ++i) {
        const size_t at = info + 20 * size_t(i);
        const std::string name = block.Text(block.U32(at));
        const uint16_t set = block.U16(at + 4), index = block.U16(at + 6), count = block.U16(at + 8);
        const uint32_t type = block.U32(at + 12);
        const uint16_t cls = block.U16(type), ty = block.U16(type + 2), rows = block.U16(type + 4), columns = block.U16(type + 6),
                       elements = block.U16(type + 8), members = block.U16(type + 10);
        const uint32_t memberInfo = block.U32(type + 12);
        if (!block.Ok())
            return false;
        out_ += StringPrintf("%s; Constant %u: \"%s\"\n", prefix.c_str(), i, name.c_str());
        out_ += StringPrintf("%s;\tRegisterSet: %s  RegisterIndex: %d  RegisterCount: %d\n", prefix.c_str(), RegisterSetName(set), index, count);
        out_ += StringPrintf("%s;\tClass: %s  Type: %s\n", prefix.c_str(), ParameterClassName(cls), ParameterTypeName(ty));
        out_ += StringPrintf("%s;\tRows: %d  Columns: %d  Elements: %d  StructMembers: %d\n", prefix.c_str(), rows, columns, elements, members);
        // Class 5 is the structure class in D3DXPARAMETER_CLASS; for other classes the member
        // offset is not followed.
        if (cls == 5 && members > 0 && !ListTypeMembers(block, prefix, memberInfo, members, 0))
            return false;
    }
    return true;
}

// Lists a PRSI block: seven header words, then pairs of register index and count, then two closing
// words.
bool Disassembly::ListInputRanges(CommentBytes& block, const std::string& prefix)
{
    const char* p = prefix.c_str();
    uint32_t w[7];
    for (int i = 0; i < 7; ++i)
        w[i] = block.U32(4 * size_t(i));
    const uint32_t ranges = w[6];
    // The 36 bytes are the 28 of the header plus the 8 of the closing words. With two ranges the
    // block needs 52 bytes: pairs at 28 and 36, closing words at 44 and 48. Widening to size_t
    // before multiplying keeps a huge count from wrapping in 32 bits.
    if (!block.Ok() || size_t(ranges) * 8 + 36 > block.Size())
        return false;
    out_ += StringPrintf("%s; INPUT RegisterIndex: %3d  Unknown: %08x %08x\n", p, w[0], w[1], w[2]);
    out_ += StringPrintf("%s; INPUT RegisterCount: %3d  Unknown: %08x %08x\n", p, w[3], w[4], w[5]);
    out_ += StringPrintf("%s; OUTPUT ranges: %d\n", p, ranges);
    for (uint32_t i = 0; i < ranges; ++i)
        out_ += StringPrintf("%s;\tRange %u: RegisterIndex: %3d  RegisterCount: %3d\n", p, i, block.U32(28 + 8 * size_t(i)), block.U32(32 + 8 * size_t(i)));
    const size_t after = 28 + 8 * size_t(ranges);
    out_ += StringPrintf("%s; Unknown: %08x %08x\n", p, block.U32(after), block.U32(after + 4));
    return block.Ok();
}

// Lists a CLIT block, a count followed by doubles, four to a line. The number before the colon is
// the group of four, matching the register numbers ListExpressionCode prints.
bool Disassembly::ListLiterals(CommentBytes& block, const std::string& prefix)
{
    const uint32_t count = block.U32(0);
    if (!block.Ok() || size_t(count) * 8 + 4 > block.Size())
        return false;
    out_ += StringPrintf("%s; Count: %u\n", prefix.c_str(), count);
    for (uint32_t i = 0; i < count; ++i) {
        const double value = block.F64(4 + 8 * size_t(i));
        if (i % 4 == 0)
            out_ += StringPrintf("%s;%4u: %10lg", prefix.c_str(), i / 4, value);
        else
            out_ += StringPrintf("  %12lg", value);
        // Closes a full line or a last short one: five values give a line of four and a line of
        // one. With a count of zero no line is opened, so none needs closing.
        if (i % 4 == 3 || i + 1 == count)
            out_ += '\n';
    }
    return block.Ok();
}

// Keyed by the upper half of an expression opcode. Returns null for an unlisted operation, so that
// the caller can print its number instead.
const char* ExpressionOperationName(uint32_t operation)
{
    switch (operation) {
    case 0x1000: return "MOV";
    case 0x1010: return "NEG";
    case 0x1030: return "RCP";
    case 0x1040: return "FRC";
    case 0x1060: return "LOG";
    case 0x1070: return "RSQ";
    case 0x1080: return "SIN";
    case 0x1090: return "COS";
    case 0x2010: return "CWZ2";
    case 0x2020: return "LT";
    case 0x2030: return "GE";
    case 0x2040: return "ADD";
    case 0x2050: return "MUL";
    case 0x3000: return "CWZ3";
    case 0x5000: return "DOT";
    case 0xA020: return "LT-SCALAR";
    case 0xA030: return "GE-SCALAR";
    case 0xA040: return "ADD-SCALAR";
    case 0xA050: return "MUL-SCALAR";
    case 0xD000: return "DOT-SCALAR";
    default: return nullptr;
    }
}

const char* ExpressionBankName(uint32_t bank)
{
    switch (bank) {
    case 1: return "literal";
    case 2: return "param";
    case 4: return "result";
    case 7: return "temp";
    default: return "<unknown>";
    }
}

// Lists an FXLC block. An instruction is an opcode word and an input count, followed by operands
// of three words each, so instructions vary in length and can only be found by walking from the
// first.
bool Disassembly::ListExpressionCode(CommentBytes& block, const std::string& prefix)
{
    const uint32_t count = block.U32(0);
    if (!block.Ok())
        return false;
    out_ += StringPrintf("%s; Count: %u\n", prefix.c_str(), count);
    size_t at = 4;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t opcode = block.U32(at);
        const uint32_t inputs = block.U32(at + 4);
        // Limits the operand loop to what the block could hold; its k <= inputs test would never
        // end for the largest 32-bit count. The Ok test must come first: it proves that at lies
        // within the block, so the subtraction cannot wrap.
        if (!block.Ok() || size_t(inputs) > (block.Size() - at) / 12)
            return false;
        const uint32_t operation = opcode >> 16;
        const char* name = ExpressionOperationName(operation);
        // An opcode of 0x20400003 prints as ADD(3): the operation is the upper half and the number
        // in brackets is the low byte. The temporary string lives until the end of this statement,
        // so its c_str() stays valid for the call.
        out_ += StringPrintf("%s; %3u: %s(%u)", prefix.c_str(), i, name ? name : StringPrintf("<UNK-%04x>", operation).c_str(), opcode & 0xFF);
        at += 8;
        // Runs inputs + 1 times, as there is one operand more than the input count. The first word
        // of an operand is stepped over without being read.
        for (uint32_t k = 0; k <= inputs; ++k, at += 12) {
            const uint32_t bank = block.U32(at + 4), index = block.U32(at + 8);
            if (!block.Ok())
                return false;
            // The index counts single components, so index 6 in bank 4 prints as result[1].z.
            out_ += StringPrintf("%s%s[%u].%c", k == 0 ? " " : ", ", ExpressionBankName(bank), index / 4, "xyzw"[index % 4]);
        }
        out_ += '\n';
    }
    return true;
}

// Walks the expression in a PRES block, a small token stream with its own version word, comment
// blocks and end token. It ends its own lines with a tabbed prefix, so Run must not call EndItem
// for the block again.
bool Disassembly::ListPreshader(const uint32_t* words, size_t count)
{
    if (count == 0 || (words[0] >> 16) != 0x4658)
        return true; // not an expression: nothing listed
    for (size_t pos = 0; pos < count;) {
        const uint32_t t = words[pos];
        if (pos == 0) {
            out_ += StringPrintf("\tfx_%d_%d", int((t >> 8) & 0xFF), int(t & 0xFF));
            EndItem(&words[pos], 1, "\t;");
            ++pos;
        } else if (t == kEndToken) {
            out_ += "\t; [end of PRES shader]";
            EndItem(&words[pos], 1, "\t;");
            return true;
        } else if ((t & 0xFFFF) == 0xFFFE) {
            const size_t n = (t >> 16) & 0x7FFF;
            // Cannot wrap, because pos is below count here. The length must be checked before the
            // four-character code is read from the next word.
            if (n > count - pos - 1)
                return false;
            SeparatorLine("\t;");
            const uint32_t fourCC = n > 0 ? words[pos + 1] : 0;
            out_ += StringPrintf("\t; COMMENT FOURCC('%.4s'), size: %zu\n", reinterpret_cast<const char*>(&fourCC), n);
            // A length of 1 is the four-character code alone, with no block behind it to read.
            // Blocks with other codes show just their header, and their words if the dump is on.
            if (n > 1) {
                CommentBytes block(&words[pos + 2], n - 1);
                bool ok = true;
                if (fourCC == FourCCOf("CTAB"))
                    ok = ListConstantTable(block, "\t");
                else if (fourCC == FourCCOf("PRSI"))
                    ok = ListInputRanges(block, "\t");
                else if (fourCC == FourCCOf("CLIT"))
                    ok = ListLiterals(block, "\t");
                else if (fourCC == FourCCOf("FXLC"))
                    ok = ListExpressionCode(block, "\t");
                if (!ok)
                    return false;
            }
            EndItem(&words[pos], n + 1, "\t;");
            pos += n + 1;
        } else {
            // Other words are passed over one at a time and do not appear in the listing.
            ++pos;
        }
    }
    return true; // the block ended before the expression's end token
}

// Writes one instruction without its line end and sets *length to its token count, version and
// comments aside. The length is at least 1, which keeps Run moving forward.
bool Disassembly::Instruction(const uint32_t* tokens, size_t available, size_t* length)
{
    const uint32_t t = tokens[0];
    const uint32_t opcode = t & 0xFFFF;
    const int major = MajorVersion(version_);
    // Parameter tokens.
    size_t params = 0;
    // Declarations and definitions have fixed lengths and are settled first, because the values of
    // a def or defi are raw numbers and their top bit says nothing about being a parameter. From
    // major version 2 the token carries its own length; before that, parameters are counted by
    // their set top bit.
    if (opcode == 31 || opcode == 47)
        params = 2;
    else if (opcode == 81 || opcode == 48)
        params = 5;
    else if (major >= 2)
        params = (t >> 24) & 0xF;
    else
        while (params + 1 < available && (tokens[params + 1] & 0x80000000u))
            ++params;
    // From here on, tokens[1] to tokens[params] are known to exist, which the fixed-length
    // branches below rely on.
    if (params + 1 > available)
        return false;
    *length = params + 1;
    // Gives zero past the last parameter, so looking one token ahead for a relative address stays
    // inside this instruction.
    auto param = [&](size_t i) { return i < params ? tokens[i + 1] : 0u; };
    bool addressUsed = false;

    if (opcode == 31) {
        out_ += "dcl";
        const uint32_t usage = tokens[1];
        const int type = RegisterType(tokens[2]);
        // For register type 10 the suffix is the texture kind, taken from bits 27 to 30 of the
        // usage token. Other values leave a plain dcl.
        if (type == 10) {
            switch ((usage >> 27) & 0xF) {
            case 2: out_ += "_2d"; break;
            case 3: out_ += "_cube"; break;
            case 4: out_ += "_volume"; break;
            default: break;
            }
        } else if (type == 3 || type == 17 || (type == 1 && IsPixelShaderVersion(version_) && major == 2)) {
        } else if ((usage & 0xF) < std::size(kDeclUsageNames)) {
            out_ += StringPrintf("_%s%u", kDeclUsageNames[usage & 0xF], (usage >> 16) & 0xF);
        }
        out_ += FormatOperand(version_, tokens[2], 0, true, &addressUsed);
        return true;
    }
    if (opcode == 81 || opcode == 48) {
        out_ += opcode == 81 ? "def" : "defi";
        out_ += FormatOperand(version_, tokens[1], 0, true, &addressUsed);
        for (int i = 2; i <= 5; ++i) {
            if (opcode == 81) {
                float f;
                // The token holds the float's bit pattern, so it is copied; a conversion would
                // turn the bits into a large integer value.
                std::memcpy(&f, &tokens[i], 4);
                out_ += StringPrintf(", %f", double(f));
            } else {
                out_ += StringPrintf(", %d", int32_t(tokens[i]));
            }
        }
        return true;
    }
    if (opcode == 47) {
        out_ += "defb" + FormatOperand(version_, tokens[1], 0, true, &addressUsed) + (tokens[2] ? ", true" : ", false");
        return true;
    }

    QELOpcodeInfo info;
    const bool known = LookupOpcode(version_, opcode, &info);
    // Lowered before the indent is written, so the closing row lines up with its opening row. The
    // test keeps a closing row without an opener from taking the indent below zero.
    if (opcode == 39 && indent_ > 0)
        --indent_;
    for (int i = 0; i < indent_; ++i)
        out_ += "  ";
    if (t & 0x40000000u)
        out_ += '+';
    std::string name = known ? info.d3dName : "";
    // One opcode covers three spellings, told apart by bits 16 to 23: 1 is texldp, 2 is texldb,
    // and other values keep the table's name.
    if (opcode == 66 && major >= 2 && ((t >> 16) & 0xFF) == 1)
        name = "texldp";
    else if (opcode == 66 && major >= 2 && ((t >> 16) & 0xFF) == 2)
        name = "texldb";
    else if (opcode == 41) {
        static const char* const kIfNames[] = {"if_comp", "if_gt", "if_eq", "if_ge", "if_lt", "if_ne", "if_le", "if_comp"};
        // The mask matches the eight entries, so the index cannot leave the table. In 0x02040029
        // the opcode is 41, the comparison is 4 and the row reads if_lt.
        name = kIfNames[(t >> 16) & 7];
    }
    out_ += name;
    if (opcode == 38)
        ++indent_;
    // From major version 2 this is just an upper limit, since address tokens are counted among the
    // parameters; the test on at ends the loop. Before that the table's count applies, and an
    // unknown opcode lists no operands.
    const size_t operands = major >= 2 ? params : (known ? size_t(info.tokenCount) : 0);
    size_t at = 0;
    for (size_t i = 0; i < operands && at < params; ++i) {
        if (i > 0)
            out_ += ',';
        // The first operand of these three opcodes is read rather than written, so it must be
        // formatted with source modifiers and a swizzle instead of a write mask.
        const bool isDestination = i == 0 && opcode != 38 && opcode != 40 && opcode != 41;
        // FormatOperand sets this flag but does not clear it. A stale true would make the next
        // operand skip a token.
        addressUsed = false;
        out_ += FormatOperand(version_, param(at), param(at + 1), isDestination, &addressUsed);
        at += addressUsed ? 2 : 1;
    }
    return true;
}

// Needs at least one token, which DisassembleShader ensures. The version is stored first because
// the later steps decode by it. Tokens after the end token are ignored.
bool Disassembly::Run(const uint32_t* tokens, size_t count)
{
    version_ = tokens[0];
    out_ += StringPrintf("%s_%d_%d", IsPixelShaderVersion(version_) ? "ps" : "vs", MajorVersion(version_), MinorVersion(version_));
    EndItem(tokens, 1, ";");
    for (size_t pos = 1; pos < count;) {
        const uint32_t t = tokens[pos];
        if (t == kEndToken)
            return true;
        if ((t & 0xFFFF) == 0xFFFE) {
            // The length counts the words after the comment token: 0x001CFFFE announces 28, and
            // the walk moves on by 29.
            const size_t n = (t >> 16) & 0x7FFF;
            if (n > count - pos - 1)
                return false;
            bool preshaderListed = false;
            // With comments off the block is still stepped over, and EndItem still adds its line
            // end or hex dump.
            if (listComments_) {
                SeparatorLine(";");
                const uint32_t fourCC = n > 0 ? tokens[pos + 1] : 0;
                out_ += StringPrintf("; COMMENT FOURCC('%.4s'), size: %zu\n", reinterpret_cast<const char*>(&fourCC), n);
                if (n > 1 && fourCC == FourCCOf("CTAB")) {
                    CommentBytes block(&tokens[pos + 2], n - 1);
                    if (!ListConstantTable(block, ""))
                        return false;
                } else if (n > 1 && fourCC == FourCCOf("PRES")) {
                    if (!ListPreshader(&tokens[pos + 2], n - 1))
                        return false;
                    preshaderListed = true;
                }
            }
            if (!preshaderListed) // a listed preshader has ended its own lines
                EndItem(&tokens[pos], n + 1, ";");
            pos += n + 1;
            continue;
        }
        size_t length = 0;
        if (!Instruction(&tokens[pos], count - pos, &length))
            return false;
        EndItem(&tokens[pos], length, ";");
        pos += length;
    }
    return false; // no end token
}

} // namespace

// Formats one parameter token with a leading space. nextToken is used just for a relative address
// from major version 2 on; *addressUsed then becomes true so that the caller skips that token.
// addressUsed may be null. A token without its top bit gives an empty string.
std::string FormatOperand(uint32_t version, uint32_t token, uint32_t nextToken, bool isDestination, bool* addressUsed)
{
    if (!(token & 0x80000000u))
        return std::string();
    const int type = RegisterType(token);
    const int number = RegisterNumber(token);
    QELRegisterTypeInfo row;
    const bool named = LookupRegisterType(version, type, number, &row);
    std::string text;
    // The same four bits mean a shift on a destination and a modifier on a source, so
    // isDestination must be right.
    const uint32_t modifier = (token >> 24) & 0xF;
    if (isDestination) {
        for (const QELShiftInfo& s : kQELShifts)
            if (s.shift == modifier)
                text += std::string("_") + s.d3dName;
        for (const QELModifierInfo& m : kQELResultModifiers)
            if (token & m.bits)
                text += std::string("_") + m.d3dName;
    }
    text += ' ';
    if (!isDestination) {
        switch (modifier) {
        // Source modifiers can have a part before the register and a part after it, so this switch
        // and the one further down belong together: modifier 5 writes '-' here and "_bx2" there.
        case 1: case 3: case 5: case 8: text += '-'; break;
        case 6: text += "1-"; break;
        case 11: text += "abs("; break;
        case 12: text += "-abs("; break;
        case 13: text += '!'; break;
        default: break;
        }
    }
    text += named ? row.d3dName : "";
    // A table row with an index other than -1 is printed by its name alone. The order of the tests
    // matters, as row holds nothing usable when the lookup failed.
    if (!named || row.index == -1) {
        if (token & 0x2000u) {
            std::string address = "a0.";
            if (MajorVersion(version) < 2) {
                address += 'x';
            } else {
                // The component is the lowest swizzle field of the address token: 0x55 in bits 16
                // to 23 gives 1, so a0.y. Before version 2 there is no such token and x is
                // implied.
                address += "xyzw"[(nextToken >> 16) & 3];
                if (addressUsed)
                    *addressUsed = true;
            }
            // Register type 2 puts the number first, as in 7[a0.x] after the name; other types
            // give [a0.x + 7].
            if (type == 2)
                text += StringPrintf("%d[%s]", number, address.c_str());
            else
                text += StringPrintf("[%s + %d]", address.c_str(), number);
        } else {
            text += StringPrintf("%d", number);
        }
    }
    if (isDestination) {
        text += WriteMaskText(token);
    } else {
        switch (modifier) {
        case 2: case 3: text += "_bias"; break;
        case 4: case 5: text += "_bx2"; break;
        case 7: case 8: text += "_x2"; break;
        case 9: text += "_dz"; break;
        case 10: text += "_dw"; break;
        default: break;
        }
        text += SwizzleText(token);
        // Closes the bracket opened by "abs(", after the swizzle so that it reads abs(r0.x).
        if (modifier == 11 || modifier == 12)
            text += ')';
    }
    return text;
}

// text may be null, in which case the result just tells whether the shader could be read.
// Otherwise *text is null on failure and a new buffer on success, which the caller then owns.
bool DisassembleShader(const uint32_t* tokens, size_t tokenCount, ID3DXBuffer** text, bool listComments)
{
    if (text)
        *text = nullptr;
    if (!tokens || tokenCount == 0)
        return false;
    // Declared at this level because tokens may point into it until the listing is done.
    std::vector<uint32_t> swapped;
    // A version word such as 0xFFFE0200 appears as 0x0002FEFF in the other byte order, and a pixel
    // shader's as 0x0002FFFF; the mask accepts both. The tests on the upper half leave words alone
    // that already are native versions.
    if ((tokens[0] & 0xFEFFu) == 0xFEFFu && (tokens[0] >> 16) != 0xFFFE && (tokens[0] >> 16) != 0xFFFF) {
        // Written in the other byte order: a native copy up to the end token.
        for (size_t i = 0; i < tokenCount; ++i) {
            swapped.push_back(__builtin_bswap32(tokens[i]));
            if (tokens[i] == 0xFFFF0000u)
                break;
        }
        tokens = swapped.data();
        tokenCount = swapped.size();
    }
    // Checked after any swap: 0xFFFE marks a vertex shader and 0xFFFF a pixel shader, and nothing
    // else is listed.
    if ((tokens[0] >> 16) != 0xFFFE && (tokens[0] >> 16) != 0xFFFF)
        return false;
    Disassembly disassembly(GetPrefBool(CFSTR("QELDisassemblyHexDump"), false), listComments);
    if (!disassembly.Run(tokens, tokenCount))
        return false;
    if (text) {
        // The size includes the terminating NUL, so the buffer can be read as a C string.
        const std::string& t = disassembly.Text();
        *text = new ID3DXBuffer_Mac(t.c_str(), DWORD(t.size() + 1));
    }
    return true;
}

} // namespace QEL
