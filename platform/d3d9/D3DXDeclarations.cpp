/*
 * Walks vertex declarations up to their end element, whose Stream is 0xFF, and builds one from a
 * flexible vertex format. The two queries rely on that terminator to stop.
 */
#include "platform/d3d9/D3DXDeclarations.h"

#include "platform/d3d9/StateDefaults.h"

#include <algorithm>
#include <vector>

namespace {

bool IsEnd(const D3DVERTEXELEMENT9& element) { return element.Stream == 0xFF; }

} // namespace

UINT D3DXGetDeclLength(const D3DVERTEXELEMENT9* declaration)
{
    if (!declaration)
        return 0;
    UINT length = 1;
    for (; !IsEnd(*declaration); ++declaration)
        ++length;
    return length;
}

UINT D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* declaration, DWORD stream)
{
    const D3DVERTEXELEMENT9* last = nullptr;
    for (; declaration && !IsEnd(*declaration); ++declaration) {
        if (declaration->Stream == stream && (!last || declaration->Offset > last->Offset))
            last = declaration;
    }
    // The element that starts last sets the size, whatever the list order: a FLOAT3 at 0 and a
    // D3DCOLOR at 12 give 12 + 4 = 16.
    return last ? last->Offset + QEL::DeclTypeSize(last->Type) : 0;
}

HRESULT D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE])
{
    std::vector<D3DVERTEXELEMENT9> elements;
    if (const HRESULT result = QEL::DeclarationFromFVF(fvf, &elements); FAILED(result))
        return result;
    if (elements.size() > MAX_FVF_DECL_SIZE)
        return D3DXERR_INVALIDMESH;
    // Tested after the conversion, so an unusable fvf reports its own error even with a null
    // destination.
    if (!declaration)
        return D3DERR_INVALIDCALL;
    std::copy(elements.begin(), elements.end(), declaration);
    return D3D_OK;
}
