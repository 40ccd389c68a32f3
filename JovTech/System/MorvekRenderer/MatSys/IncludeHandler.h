// Answers the include requests of a shader compiler: an included file is
// looked for by its last name component in the material registry's search
// folders, and its whole contents are handed over until Close.
#pragma once

#include "platform/d3d9/D3DXInclude.h"

namespace Morvek {

class CIncludeHandler : public ID3DXInclude {
public:
    // S_OK, E_FAIL (no folder holds the file, or it cannot be read) or E_OUTOFMEMORY.
    HRESULT Open(D3DXINCLUDE_TYPE type, LPCSTR name, LPCVOID parentData, LPCVOID* data, UINT* bytes) override;
    HRESULT Close(LPCVOID data) override;  // frees what Open handed out
    HRESULT Open(D3DXINCLUDE_TYPE type, LPCSTR name, LPCVOID parentData, LPCVOID* data, UINT* bytes, LPSTR buffer,
                 ULONG bufferLength) override;  // the buffer is not used
    virtual ~CIncludeHandler() = default;
};

CIncludeHandler& GlobalIncludeHandler(); // the program's one handler

} // namespace Morvek
