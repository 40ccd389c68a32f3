// The D3DX shader compiler entry. Nothing is compiled here: the source text
// names a precompiled shader among the main bundle's resources, whose bytes
// come back in a buffer object as they are stored.
#pragma once

#include "platform/d3d9/D3DXConstantTable.h"
#include "platform/d3d9/D3DXInclude.h"
#include "platform/d3d9/D3DXMath.h"

struct D3DXMACRO {
    LPCSTR Name;
    LPCSTR Definition;
};

// srcData is the resource's name; srcDataLen, defines, include, functionName,
// profile and flags play no part. *errorMsgs (when given) is set to null.
// With constantTable the result is that of reading the loaded shader's
// constant table. A name that no resource has, or a resource that cannot be
// read: D3DXERR_INVALIDDATA, and the shader out-argument is left untouched.
HRESULT D3DXCompileShader(LPCSTR srcData, UINT srcDataLen, const D3DXMACRO* defines, LPD3DXINCLUDE include, LPCSTR functionName,
                          LPCSTR profile, DWORD flags, LPD3DXBUFFER* shader, LPD3DXBUFFER* errorMsgs,
                          LPD3DXCONSTANTTABLE* constantTable);
