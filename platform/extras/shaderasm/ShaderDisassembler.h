// Direct3D 9 shader bytecode to assembly text: one line per instruction,
// comment blocks optionally listed in detail (the constant table, and the
// preshader with its literals, instructions and output ranges), and with the
// application preference QELDisassemblyHexDump each item's tokens beside it.
// The text reads back through the assembler (ShaderAssembler.h).
#pragma once

#include "platform/d3d9/D3DXMath.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace QEL {

// True when the stream begins with a vertex or pixel shader version token (in
// either byte order) and every block and instruction lies within its
// tokenCount tokens; *text (when given) then receives a buffer holding the
// characters and a terminating zero. False otherwise, with *text null.
bool DisassembleShader(const uint32_t* tokens, size_t tokenCount, ID3DXBuffer** text, bool listComments);

// The text of one operand: " r0.xy" for a destination (after its shift and
// result-modifier suffixes, which join the instruction's name), " -c2[a0.y].x"
// for a source. *addressUsed is set when the next token was its address.
std::string FormatOperand(uint32_t version, uint32_t token, uint32_t nextToken, bool isDestination, bool* addressUsed);

} // namespace QEL
