// A C-style macro preprocessor for shader and effect source text: a stacked
// character source with comment handling and line counting, identifier,
// number and string scanners, a macro table with argument expansion, token
// concatenation and stringising, and the #if evaluator, driven by a small
// directive layer (#define, #undef, #if, #ifdef, #ifndef, #elif, #else,
// #endif, #include through the caller's handler, and #line).
//
// Output text goes to one sink and messages ("cpp: line N, Warning: ...")
// to another; either may be null. One preprocessing runs at a time.
//
// A fatal error (running out of memory, a work area overflowing, too much
// pushback) ends the run with false and its message; it never ends the
// process. Names longer than 31 characters are looked up and defined by
// their first 31; the text written out keeps them whole.
#pragma once

#include "platform/d3d9/D3DXCompileShader.h"
#include "platform/d3d9/D3DXInclude.h"

#include <string>

namespace QEL {

// Preprocesses the text with the given macros (a list ended by a null name;
// may be null) and include handler (may be null: every #include fails).
// True unless a fatal error ended the run; errors and warnings only write
// messages.
bool PreprocessText(const char* text, const D3DXMACRO* macros, ID3DXInclude* include, std::string* out, std::string* messages);

} // namespace QEL
