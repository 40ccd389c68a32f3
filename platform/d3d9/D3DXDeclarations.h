// The D3DX vertex-declaration utilities: length, vertex size of a stream,
// and the declaration of a flexible vertex format.
#pragma once

#include "platform/d3d9/d3d9types.h"

constexpr int MAX_FVF_DECL_SIZE = 65; // elements of the largest declaration, the end element included

UINT D3DXGetDeclLength(const D3DVERTEXELEMENT9* declaration);             // elements up to and including the end element
UINT D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* declaration, DWORD stream); // 0 for a stream no element uses
// declaration receives at most MAX_FVF_DECL_SIZE elements; a longer list is
// D3DXERR_INVALIDMESH.
HRESULT D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]);
