/*
 * Answers questions about Direct3D 9 shader tokens from static tables, and turns token fields and
 * numbers into shader text. A table lookup scans for the first matching row, steps on to a
 * neighbouring row where the shader version calls for it, and copies the result out; a failed
 * lookup returns false and copies the end row, whose name is null. The order of rows that share a
 * number is therefore part of the code. The assembler-text helpers work on a cursor that they move
 * forward, so successive reads yield successive tokens.
 */
#include "platform/shaders/ShaderTables.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A short name for the table's last column. It marks rcp, rsq, exp, expp, log, logp, mova and pow,
// the last of which has two sources.
constexpr uint32_t S = kOpcodeScalarSources;

// Searched in this order; rows that share an opcode are told apart by
// QEL::LookupOpcode from the shader version.
const QELOpcodeInfo kOpcodes[] = {
    {"def", nullptr, 5, 81, 0},
    {"defi", nullptr, 5, 48, 0},
    {"defb", nullptr, 2, 47, 0},
    {"dcl", nullptr, 2, 31, 0},
    {"add", "ADD", 3, 2, 0},
    {"dp3", "DP3", 3, 8, 0},
    {"dp4", "DP4", 3, 9, 0},
    {"dst", "DST", 3, 17, 0},
    {"frc", "FRC", 2, 19, 0},
    {"lit", "LIT", 2, 16, 0},
    {"mad", "MAD", 4, 4, 0},
    {"max", "MAX", 3, 11, 0},
    {"min", "MIN", 3, 10, 0},
    {"mov", "MOV", 2, 1, 0},
    {"mul", "MUL", 3, 5, 0},
    {"nop", nullptr, 0, 0, 0},
    {"rcp", "RCP", 2, 6, S},
    {"rsq", "RSQ", 2, 7, S},
    {"sge", "SGE", 3, 13, 0},
    {"slt", "SLT", 3, 12, 0},
    {"sub", "SUB", 3, 3, 0},
    {"exp", "EX2", 2, 14, S},
    {"expp", "EXP", 2, 78, S},
    {"log", "LG2", 2, 15, S},
    {"logp", "LOG", 2, 79, S},
    {"m3x2", nullptr, 3, 24, 0},
    {"m3x3", nullptr, 3, 23, 0},
    {"m3x4", nullptr, 3, 22, 0},
    {"m4x3", nullptr, 3, 21, 0},
    {"m4x4", nullptr, 3, 20, 0},
    {"abs", "ABS", 2, 35, 0},
    {"break", nullptr, 0, 44, 0},
    {"breakp", nullptr, 1, 96, 0},
    {"crs", "XPD", 3, 33, 0},
    {"lrp", "LRP", 4, 18, 0},
    {"mova", nullptr, 2, 46, S},
    {"nrm", nullptr, 2, 36, 0},
    {"pow", "POW", 3, 32, S},
    {"sgn", nullptr, 4, 34, 0},
    {"sincos", nullptr, 4, 37, 0}, // shader model 2
    {"sincos", nullptr, 2, 37, 0}, // shader model 3
    {"call", nullptr, 1, 25, 0},
    {"callnz", nullptr, 2, 26, 0},
    {"else", nullptr, 0, 42, 0},
    {"endif", nullptr, 0, 43, 0},
    {"endloop", nullptr, 0, 29, 0},
    {"endrep", nullptr, 0, 39, 0},
    {"if", nullptr, 1, 40, 0},
    {"if_comp", nullptr, 2, 41, 0},
    {"label", nullptr, 1, 30, 0},
    {"loop", nullptr, 2, 27, 0},
    {"rep", nullptr, 1, 38, 0},
    {"ret", nullptr, 0, 28, 0},
    {"setp", nullptr, 3, 94, 0},
    {"texldl", nullptr, 3, 95, 0},
    {"bem", nullptr, 3, 89, 0},
    {"cmp", nullptr, 4, 88, 0},
    {"cnd", nullptr, 4, 80, 0},
    {"dp2add", nullptr, 4, 90, 0},
    {"dsx", nullptr, 2, 91, 0},
    {"dsy", nullptr, 2, 92, 0},
    {"phase", nullptr, 0, 65533, 0},
    {"tex", "TEX", 1, 66, 0},   // ps 1.0 - 1.3
    {"texld", "TEX", 2, 66, 0}, // ps 1.4
    {"texld", "TEX", 3, 66, 0}, // shader model 2 and 3
    {"texldd", nullptr, 5, 93, 0},
    {"texkill", "KIL", 1, 65, 0},
    {"texcoord", nullptr, 1, 64, 0}, // ps 1.0 - 1.3
    {"texcrd", nullptr, 2, 64, 0},   // ps 1.4
    {"texdepth", nullptr, 1, 87, 0},
    {"texdp3", nullptr, 2, 85, 0},
    {"texdp3tex", nullptr, 2, 83, 0},
    {"texm3x2depth", nullptr, 2, 84, 0},
    {"texm3x2pad", nullptr, 2, 71, 0},
    {"texm3x2tex", nullptr, 2, 72, 0},
    {"texm3x3", nullptr, 2, 86, 0},
    {"texm3x3pad", nullptr, 2, 73, 0},
    {"texm3x3spec", nullptr, 3, 76, 0},
    {"texm3x3tex", nullptr, 2, 74, 0},
    {"texm3x3vspec", nullptr, 2, 77, 0},
    {"texreg2ar", nullptr, 2, 69, 0},
    {"texreg2gb", nullptr, 2, 70, 0},
    {"texreg2rgb", nullptr, 2, 82, 0},
    {"texbem", nullptr, 2, 67, 0},
    {"texbeml", nullptr, 2, 68, 0},
    {nullptr, nullptr, 0, 0, 0},
};

// An index of -1 matches every register number, any other value just that number: type 4 is oPos,
// oFog or oPts by number 0, 1 or 2. The rows a, t, T and the rows oT, o must stay adjacent and in
// this order, since LookupRegisterType finds the first and steps forward.
const QELRegisterTypeInfo kRegisterTypes[] = {
    {"r", 0, -1, "r"},
    {"v", 1, -1, "v"},
    {"c", 2, -1, "c"},
    {"a", 3, -1, "a"},
    {"t", 3, -1, "t"}, // texture register of ps 1.0 - 1.3
    {"t", 3, -1, "T"}, // texture-coordinate input of ps 1.4 and later
    {"oPos", 4, 0, "oPos"},
    {"oFog", 4, 1, "oFog"},
    {"oPts", 4, 2, "oPts"},
    {"oD", 5, -1, "oD"},
    {"oT", 6, -1, "oT"},
    {"o", 6, -1, "o"}, // generic output of vs 3.0
    {"i", 7, -1, nullptr},
    {"oC", 8, -1, "oC"},
    {"oDepth", 9, 0, "oDepth"},
    {"s", 10, -1, nullptr},
    {"b", 14, -1, nullptr},
    {"aL", 15, 0, nullptr},
    {"vFace", 17, 1, "vFace"},
    {"vPos", 17, 0, "vPos"},
    {"l", 18, -1, nullptr},
    {"p", 19, -1, nullptr},
    {nullptr, 0x7FFFFFFF, -1, nullptr},
};

// The end row repeats position's usage 0, so the null name, not the usage, tells that a search
// failed.
const QELDeclUsageInfo kUsages[] = {
    {"position", 0, "position", 1},
    {"blendweight", 1, nullptr, 0},
    {"blendindices", 2, nullptr, 0},
    {"normal", 3, nullptr, 0},
    {"psize", 4, "pointsize", 1},
    {"texcoord", 5, "texcoord", 8},
    {"tangent", 6, nullptr, 0},
    {"binormal", 7, nullptr, 0},
    {"tessfactor", 8, nullptr, 0},
    {"positiont", 9, nullptr, 0},
    {"color", 10, "color", 1},
    {"fog", 11, "fogcoord", 1},
    {"depth", 12, nullptr, 0},
    {"sample", 13, nullptr, 0},
    {nullptr, 0, nullptr, 0},
};

} // namespace

// Each value is a bit of its own in the destination token, so one instruction can carry several
// modifiers.
const QELModifierInfo kQELResultModifiers[3] = {
    {"sat", "SAT", 0x100000},
    {"pp", nullptr, 0x200000},
    {"centroid", nullptr, 0x400000},
};

// The codes are four-bit two's complement exponents: 13 stands for 13 - 16 = -3, and 2 to the -3
// is the 1/8 of d8.
const QELShiftInfo kQELShifts[6] = {{"x2", 1}, {"x4", 2}, {"x8", 3}, {"d2", 15}, {"d4", 14}, {"d8", 13}};

// The codes combine three bits, 1 for greater, 2 for equal and 4 for less: ge is 1 + 2 = 3, ne is
// 1 + 4 = 5, le is 2 + 4 = 6.
const QELComparisonInfo kQELComparisons[6] = {
    {"gt", 1, "GT"}, {"eq", 2, "EQ"}, {"ge", 3, "GE"}, {"lt", 4, "LT"}, {"ne", 5, "NE"}, {"le", 6, "LE"},
};

namespace QEL {

namespace {

// The first row of each opcode below 128 (-1 for none): the walk looks up
// every instruction, and most opcodes lie in that range.
struct OpcodeIndex {
    int16_t first[128];
    OpcodeIndex()
    {
        for (int16_t& f : first)
            f = -1;
        // Keeps just the first row of an opcode, because LookupOpcode counts its steps from there:
        // 66 is entered as the tex row, not as either texld row.
        for (int i = 0; kOpcodes[i].d3dName; ++i)
            if (kOpcodes[i].opcode < 128 && first[kOpcodes[i].opcode] < 0)
                first[kOpcodes[i].opcode] = int16_t(i);
    }
};

const QELOpcodeInfo* FirstOpcodeRow(uint32_t opcode)
{
    // Built once, on the first call.
    static const OpcodeIndex index;
    if (opcode < 128) {
        const int16_t i = index.first[opcode];
        if (i >= 0)
            return &kOpcodes[i];
        // An unknown opcode yields the end row rather than null, so the caller can copy the row
        // without a test.
        const QELOpcodeInfo* end = kOpcodes;
        while (end->d3dName)
            ++end;
        return end;
    }
    // Of the opcodes in the table, phase (65533) is the one that lies beyond the index and needs
    // this scan.
    const QELOpcodeInfo* r = kOpcodes;
    while (r->d3dName && r->opcode != opcode)
        ++r;
    return r;
}

} // namespace

// The row is written even when the result is false. Opcode 66 shows why the version matters: it
// takes one parameter in ps 1.0 - 1.3, two in ps 1.4 and three from shader model 2 on, and a wrong
// count would put the reader out of step with the tokens.
bool LookupOpcode(uint32_t version, uint32_t opcode, QELOpcodeInfo* row)
{
    const QELOpcodeInfo* r = FirstOpcodeRow(opcode);
    if (r->d3dName) {
        const bool ps14 = IsPixelShaderVersion(version) && MajorVersion(version) == 1 && MinorVersion(version) == 4;
        if (opcode == 66) {
            if (ps14)
                r += 1;
            else if (MajorVersion(version) >= 2)
                r += 2;
        } else if (opcode == 64 && ps14) {
            r += 1;
        } else if (opcode == 37 && MajorVersion(version) == 3) {
            // From the four-parameter sincos to the two-parameter one that follows it.
            r += 1;
        }
    }
    *row = *r;
    return r->d3dName != nullptr;
}

bool LookupRegisterType(uint32_t version, int type, int index, QELRegisterTypeInfo* row)
{
    const QELRegisterTypeInfo* r = kRegisterTypes;
    while (r->d3dName && !(r->type == type && (r->index == -1 || r->index == index)))
        ++r;
    // Stepping on from the end row would leave the table, so the version is looked at only after a
    // match.
    if (r->d3dName) {
        // The search stops at the address register a, which is right for vertex shaders. A pixel
        // shader moves one row on to t, and above version 1.3 one more to T, so ps 2.0 ends at T.
        if (IsPixelShaderVersion(version) && type == 3) {
            r += 1;
            if (MajorVersion(version) > 1 || MinorVersion(version) > 3)
                r += 1;
        } else if (MajorVersion(version) == 3 && type == 6) {
            r += 1;
        }
    }
    *row = *r;
    return r->d3dName != nullptr;
}

// The name must match in full and in case, without a register number: "oD" is found, "oD1" is not.
bool LookupRegisterTypeByName(uint32_t version, const char* name, QELRegisterTypeInfo* row)
{
    const QELRegisterTypeInfo* r = kRegisterTypes;
    while (r->d3dName && std::strcmp(r->d3dName, name) != 0)
        ++r;
    if (r->d3dName && r->type == 3 && ((version & 0xFFFF) >= 0x200 || MinorVersion(version) > 3))
        r += 1;
    *row = *r;
    return r->d3dName != nullptr;
}

std::string FloatLiteral(float value)
{
    // Printing an infinity would give a word instead of a number; 1e39 lies beyond the largest
    // float, about 3.4e38.
    if (std::isinf(value))
        return value > 0 ? "1e39" : "-1e39";
    const std::string fixed = StringPrintf("%f", double(value));
    // The plain form is kept only if it reads back as the same float. 0.5 gives "0.500000", but
    // 1e-7 would print as "0.000000" and so falls through to the exponent form, whose nine
    // significant digits restore any finite float.
    if (std::strtof(fixed.c_str(), nullptr) == value)
        return fixed;
    return StringPrintf("%.8e", double(value));
}

// The slot depends on usage and index alone, so two callers that ask about the same varying agree
// without sharing state. The five slots, 3 to 7, are distinct; colour, texture coordinates and
// normal1, for example, get -1.
int GenericVaryingSlot(int usage, int usageIndex)
{
    if (usageIndex == 0) {
        switch (usage) {
        case 3: return 7; // normal
        case 6: return 6; // tangent
        case 7: return 5; // binormal
        case 12: return 3; // depth
        default: return -1;
        }
    }
    return usage == 0 && usageIndex == 1 ? 4 : -1; // position1
}

bool LookupDeclUsage(int usage, QELDeclUsageInfo* row)
{
    const QELDeclUsageInfo* r = kUsages;
    while (r->d3dName && r->usage != usage)
        ++r;
    *row = *r;
    return r->d3dName != nullptr;
}

bool IsOutputRegisterType(int type)
{
    // 0x370 has bits 4, 5, 6, 8 and 9 set, the types of the o registers in the table; type 7, the
    // integer constants, is left out. The range test comes first so that the shift count stays
    // valid.
    return type >= 0 && type <= 9 && ((0x370 >> type) & 1) != 0;
}

bool IsShaderVersionToken(const uint32_t* tokens)
{
    // The first test accepts the high words 0xFFFE (vertex) and 0xFFFF (pixel), so 0xFFFE0200
    // passes; the second accepts any low word under 0x4658. One token must be readable.
    return tokens[0] > 0xFFFDFFFFu || (tokens[0] >= 0x46580000u && tokens[0] <= 0x4658FFFFu);
}

std::string SwizzleText(uint32_t sourceToken)
{
    // Two bits select each component, the lowest pair for x. 0xE4 is the identity and needs no
    // text; 0x1B reads 3, 2, 1, 0 from the low end and gives ".wzyx".
    const uint32_t swizzle = (sourceToken >> 16) & 0xFF;
    if (swizzle == 0xE4)
        return std::string();
    static const char kLetters[] = "xyzw";
    const uint32_t first = swizzle & 3;
    // Multiplying by 0x55 copies the selector into all four pairs, so a match means one repeated
    // component: 0xAA is 2 * 0x55 and gives ".z".
    if (swizzle == first * 0x55)
        return std::string(".") + kLetters[first];
    std::string text = ".";
    for (int i = 0; i < 4; ++i)
        text += kLetters[(swizzle >> (2 * i)) & 3];
    return text;
}

std::string WriteMaskText(uint32_t destinationToken)
{
    // Bit 0 is x and bit 3 is w: mask 0xB gives ".xyw", and a full mask gives no text.
    const uint32_t mask = (destinationToken >> 16) & 0xF;
    if (mask == 0xF)
        return std::string();
    std::string text = ".";
    for (int i = 0; i < 4; ++i)
        if (mask & (1u << i))
            text += "xyzw"[i];
    return text;
}

// The depth comparison types 5 and 6 share their names with 1 and 2, so a caller that needs the
// comparison must look at the type itself. An unresolved 7 gives null.
const char* TextureTargetName(int samplerType)
{
    switch (samplerType) {
    case 0: return "1D";
    case 1: return "2D";
    case 2: return "RECT";
    case 3: return "3D";
    case 4: return "CUBE";
    case 5: return "2D";   // depth comparison
    case 6: return "RECT"; // depth comparison
    default: return nullptr;
    }
}

std::string StringPrintf(const char* format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, which can exceed the buffer. The
    // minimum keeps the copy inside it, so longer results are cut to 2047 characters.
    return n < 0 ? std::string() : std::string(text, std::min<size_t>(size_t(n), sizeof text - 1));
}

bool IsAsmSeparator(char c)
{
    // The cast is needed because isspace is undefined for negative values, which a plain char
    // above 127 can have. The terminator is no separator, so loops must test for it themselves.
    return std::isspace(static_cast<unsigned char>(c)) || c == '#' || c == ',' || c == ';' || c == '/';
}

void AsmSkipLine(AsmCursor* cursor)
{
    const char* t = cursor->text;
    size_t& p = cursor->position;
    while (t[p] && t[p] != '\n' && t[p] != '\r')
        ++p;
    // Takes a run of line ends at once, which covers CR LF pairs and blank lines.
    while (t[p] == '\n' || t[p] == '\r')
        ++p;
}

void AsmSkipSeparators(AsmCursor* cursor)
{
    const char* t = cursor->text;
    while (t[cursor->position] && IsAsmSeparator(t[cursor->position])) {
        const char c = t[cursor->position];
        // These three characters start a comment up to the end of the line; a single '/' is
        // enough.
        if (c == '#' || c == '/' || c == ';')
            AsmSkipLine(cursor);
        else
            ++cursor->position;
    }
}

// Returns an empty string only at the end of the text, as the skip before it stops at a character
// that belongs to a token or at the terminator. The separator that ends a token stays unread for
// the next call.
std::string AsmReadToken(AsmCursor* cursor)
{
    AsmSkipSeparators(cursor);
    const char* t = cursor->text;
    size_t& p = cursor->position;
    std::string token;
    bool inBrackets = false;
    while (t[p]) {
        const char c = t[p];
        if (c == '[')
            inBrackets = true;
        else if (c == ']')
            inBrackets = false;
        if (IsAsmSeparator(c)) {
            // Inside brackets separators are dropped instead of ending the token, so "c[a0.x + 3]"
            // comes back whole as "c[a0.x+3]".
            if (!inBrackets)
                break;
            ++p;
            continue;
        }
        token += c;
        ++p;
    }
    return token;
}

std::string BracketContents(const std::string& text)
{
    const size_t open = text.find('[');
    if (open == std::string::npos)
        return std::string();
    // Pairs the first '[' with the last ']': "c[a0.x+3]" gives "a0.x+3".
    const size_t close = text.rfind(']');
    // Without a closing bracket after the opening one the rest of the text counts: "c[12" gives
    // "12".
    if (close == std::string::npos || close < open)
        return text.substr(open + 1);
    return text.substr(open + 1, close - open - 1);
}

} // namespace QEL
