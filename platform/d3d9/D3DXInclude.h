// The include-handler interface of the D3DX shader compiler: opens an
// included file by name and hands its bytes over until Close. This layer's
// compile entry loads precompiled shaders by name and takes no handler; the
// interface exists for the renderer's own handler.
#pragma once

#include "platform/win32/ComBase.h"
#include "platform/win32/WinTypes.h"

enum D3DXINCLUDE_TYPE { D3DXINC_LOCAL = 0, D3DXINC_SYSTEM = 1, D3DXINC_FORCE_DWORD = 0x7FFFFFFF };

struct ID3DXInclude {
    virtual HRESULT Open(D3DXINCLUDE_TYPE type, LPCSTR name, LPCVOID parentData, LPCVOID* data, UINT* bytes) = 0;
    virtual HRESULT Close(LPCVOID data) = 0;
    // The same open with a character buffer the caller offers (not required to be used).
    virtual HRESULT Open(D3DXINCLUDE_TYPE type, LPCSTR name, LPCVOID parentData, LPCVOID* data, UINT* bytes,
                         LPSTR buffer, ULONG bufferLength) = 0;

protected:
    ~ID3DXInclude() = default;
};
typedef ID3DXInclude* LPD3DXINCLUDE;
