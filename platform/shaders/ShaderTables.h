// What both shader translators read of Direct3D 9 bytecode: the opcode,
// register-type, declaration-usage, modifier and comparison tables with their
// version-dependent lookups, and the small text routines that turn swizzles
// and write masks into program text. The shader assembler scans its text with
// the routines at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One row of the opcode table.
struct QELOpcodeInfo {
    const char* d3dName;  // null in the terminating row
    const char* arbName;  // null when no single ARB instruction matches
    int tokenCount;       // parameter tokens, destination included
    uint32_t opcode;
    uint32_t flags;       // kOpcodeScalarSources
};

constexpr uint32_t kOpcodeScalarSources = 1;

struct QELRegisterTypeInfo {
    const char* d3dName; // null in the terminating row
    int type;            // 0x7FFFFFFF in the terminating row
    int index;           // -1: any register number
    const char* arbName; // null: not available to ARB programs
};

struct QELDeclUsageInfo {
    const char* d3dName; // null in the terminating row
    int usage;
    const char* arbName; // null: no ARB binding
    int arbBindings;
};

struct QELModifierInfo {
    const char* d3dName;
    const char* arbSuffix; // null: dropped in ARB programs
    uint32_t bits;         // as they stand in a destination token
};

struct QELShiftInfo {
    const char* d3dName;
    uint32_t shift;
};

struct QELComparisonInfo {
    const char* d3dName;
    uint32_t code;
    const char* arbCondition;
};

extern const QELModifierInfo kQELResultModifiers[3];
extern const QELShiftInfo kQELShifts[6];
extern const QELComparisonInfo kQELComparisons[6];

namespace QEL {

// Token fields.
inline bool IsPixelShaderVersion(uint32_t version) { return (version & 0x10000u) != 0; }
inline int MajorVersion(uint32_t version) { return int((version >> 8) & 0xFF); }
inline int MinorVersion(uint32_t version) { return int(version & 0xFF); }
inline int RegisterType(uint32_t token) { return int(((token >> 11) & 3) << 3 | ((token >> 28) & 7)); }
inline int RegisterNumber(uint32_t token) { return int(token & 0x7FF); }

// Each fills *row with a copy of the matching row and answers whether the row
// has a name (false for the terminating row).
bool LookupOpcode(uint32_t version, uint32_t opcode, QELOpcodeInfo* row);
bool LookupRegisterType(uint32_t version, int type, int index, QELRegisterTypeInfo* row);
bool LookupRegisterTypeByName(uint32_t version, const char* name, QELRegisterTypeInfo* row); // for the assembler
bool LookupDeclUsage(int usage, QELDeclUsageInfo* row);

bool IsOutputRegisterType(int type); // oPos/oFog/oPts, oD, oT/o, oC, oDepth
// The texture-coordinate set that carries a shader model 3 value of a usage
// without a binding of its own in ARB programs (normal0 7, tangent0 6,
// binormal0 5, position1 4, depth0 3), the same in both stages; -1 for others.
int GenericVaryingSlot(int usage, int usageIndex);
bool IsShaderVersionToken(const uint32_t* tokens); // vertex, pixel or effect version token

std::string SwizzleText(uint32_t sourceToken);    // "" for .xyzw, ".w" for .wwww, ".wzyx"
std::string WriteMaskText(uint32_t destinationToken); // "" for the full mask, ".xyw"
const char* TextureTargetName(int samplerType);    // "2D", "RECT", ...; null for 7
std::string StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2))); // at most 2047 characters
// A def value as program text that reads back as the same float: "%f" where
// that keeps it, nine significant digits otherwise (tiny values, denormals),
// and infinities as a literal too large for a float, which the GL's parsers
// read as infinity. A NaN has no literal: callers spell it themselves.
std::string FloatLiteral(float value);

// Assembler text scanning. A cursor is a text and a position in it.
struct AsmCursor {
    const char* text;
    size_t position;
};
bool IsAsmSeparator(char c);                      // white space, '#', ',', ';', '/'
void AsmSkipLine(AsmCursor* cursor);              // past the line end and every '\n' / '\r' after it
void AsmSkipSeparators(AsmCursor* cursor);        // comments ('#', '/', ';') run to the line end
std::string AsmReadToken(AsmCursor* cursor);      // "c[a0.x + 4]" reads as "c[a0.x+4]"
std::string BracketContents(const std::string& text); // between the first '[' and the last ']'

} // namespace QEL
