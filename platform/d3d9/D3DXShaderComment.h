// Walking Direct3D 9 shader bytecode: finding a comment block (the constant
// table "CTAB", preshaders, embedded sources) by its four-character code,
// and the version and size of a shader.
#pragma once

#include "platform/win32/ComBase.h"
#include "platform/win32/WinTypes.h"

#include <cstddef>

// S_OK with *ppData at the word after the code and *pSizeInBytes the block's
// size without the code (each only when given); S_FALSE when the stream does
// not start with a vertex, pixel or effect version token or has no such block.
// The published entry knows no length: it trusts the stream to end with its
// end token.
HRESULT D3DXFindShaderComment(const DWORD* pFunction, DWORD FourCC, LPCVOID* ppData, UINT* pSizeInBytes);
DWORD D3DXGetShaderVersion(const DWORD* pFunction); // the first token; 0 for null
// Bytes up to and including the end token (a stream in the other byte order
// is measured as its twin); an ARB program text counts its length and zero;
// 0 for null or a stream that does not start with a version token.
UINT D3DXGetShaderSize(const DWORD* pFunction);

namespace QEL {

// Every walk below reads a stream the same way: in native byte order when its
// first token is a version (or effect) token as it stands, else byte-swapped;
// from shader model 2 on each instruction's length field gives its parameter
// count, before that the fixed sizes of the definitions and the parameter
// tokens' top bit do. A body one walk accepts, every other walks alike.

// The stream's version token in that byte order; 0 when it has none.
DWORD StreamVersion(const DWORD* tokens, size_t tokenCount);
// The same walk over at most tokenCount tokens: a block or an instruction that
// would reach past them ends the search with S_FALSE.
HRESULT FindShaderComment(const DWORD* tokens, size_t tokenCount, DWORD fourCC, LPCVOID* data, UINT* sizeInBytes);
// D3DXGetShaderSize over at most tokenCount tokens: 0 when the end token is
// not among them.
UINT ShaderSize(const DWORD* tokens, size_t tokenCount);

} // namespace QEL
