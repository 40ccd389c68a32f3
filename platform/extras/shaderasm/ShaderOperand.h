// The operand stage of the shader assembler: one source or destination
// operand of an assembly row read from the text and appended as its parameter
// token (and, for relative addressing from shader model 2 on, its address
// token). The text is scanned with the shader tables' assembler scanner and
// registers are named from their register-name table.
#pragma once

#include "platform/shaders/ShaderTables.h"

#include <cstdint>
#include <vector>

namespace QEL {

// The assembler's read state over one text.
struct AsmParser {
    AsmCursor cursor;      // the source text and the read position
    int majorVersion;      // of the shader being assembled
    uint32_t versionToken; // picks the version-dependent register names
};

// What an operand held that the encoding passes over; the instruction layer
// turns these into its messages.
enum AsmOperandNote : uint32_t {
    kAsmNoteUnknownRegister = 1, // the register type field is all ones
    kAsmNoteUnknownModifier = 2, // a modifier text outside the list encodes as none
    kAsmNoteNotComponents = 4,   // the text after the last '.' is not component letters
    kAsmNoteNoOperand = 8,       // the text ended before an operand
};

// Reads the next operand and appends its tokens; destinationBits (result
// modifiers and shift) are ORed into a destination token. False, with
// nothing appended, for more than four component letters or a register
// number beyond the token's 11 bits. *notes (when given) receives the
// AsmOperandNote bits of what was read.
bool ParseOperand(AsmParser* parser, bool isDestination, std::vector<uint32_t>* tokens, uint32_t destinationBits, uint32_t* notes = nullptr);

// The register-type code that an unknown register name encodes as.
constexpr int kAsmUnknownRegisterType = 255;

} // namespace QEL
