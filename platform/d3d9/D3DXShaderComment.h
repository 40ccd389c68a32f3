// Finding a comment block (the constant table "CTAB", preshaders, embedded
// sources) by its four-character code in Direct3D 9 shader bytecode.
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

namespace QEL {

// The same walk over at most tokenCount tokens: a block or an instruction that
// would reach past them ends the search with S_FALSE.
HRESULT FindShaderComment(const DWORD* tokens, size_t tokenCount, DWORD fourCC, LPCVOID* data, UINT* sizeInBytes);

} // namespace QEL
