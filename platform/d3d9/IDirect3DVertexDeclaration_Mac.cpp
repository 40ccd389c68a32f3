/*
 * Keeps a private copy of a vertex element list and answers questions about it. Init fills the
 * copy and has to succeed before the list, its size or the POSITIONT flag can be relied on. The
 * serial is taken at construction, and vertex buffers compare it to tell whether the layout they
 * derived still fits.
 */
#include "platform/d3d9/IDirect3DVertexDeclaration_Mac.h"

#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/StateDefaults.h"

#include <algorithm>
#include <atomic>

namespace {

// No declaration the game could write runs longer; a list without an end
// element stops here instead of reading on.
constexpr size_t kMaxElements = 65; // 64 elements and the end element

// Relaxed order is enough here: the numbers only have to differ, and no other memory depends on
// them.
std::atomic<uint64_t> gNextSerial{1}; // 0 is no declaration

} // namespace

IDirect3DVertexDeclaration_Mac::IDirect3DVertexDeclaration_Mac(IDirect3DDevice_Mac* device)
    : IDirect3DDeviceDependent_QEL(device), mSerial(gNextSerial.fetch_add(1, std::memory_order_relaxed))
{
}

IDirect3DVertexDeclaration_Mac::~IDirect3DVertexDeclaration_Mac()
{
    if (IDirect3DDevice_Mac* device = Device())
        device->ForgetVertexDeclaration(this);
}

HRESULT IDirect3DVertexDeclaration_Mac::Init(const D3DVERTEXELEMENT9* elements)
{
    mElements.clear();
    for (size_t i = 0;; ++i) {
        // Tested before the read, so elements[65] is not touched when 65 entries hold no end
        // element.
        if (i == kMaxElements)
            return D3DERR_INVALIDCALL;
        mElements.push_back(elements[i]);
        if (elements[i].Stream == 0xFF)
            break;
        if (elements[i].Usage == D3DDECLUSAGE_POSITIONT)
            mPretransformed = true;
    }
    return D3D_OK;
}

HRESULT IDirect3DVertexDeclaration_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    if (!object)
        return E_POINTER;
    if (interfaceId == IID_IUnknown)
        *object = static_cast<IUnknown_Mac*>(this);
    else if (interfaceId == IID_IDirect3DVertexDeclaration9)
        *object = static_cast<IDirect3DVertexDeclaration9*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT IDirect3DVertexDeclaration_Mac::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count)
{
    // Null elements with a count asks for the length alone, end element included; an array passed
    // in must have room for that many.
    if (mElements.empty() || (!elements && !count))
        return D3DERR_INVALIDCALL;
    if (elements)
        std::copy(mElements.begin(), mElements.end(), elements);
    if (count)
        *count = static_cast<UINT>(mElements.size());
    return D3D_OK;
}

UINT IDirect3DVertexDeclaration_Mac::VertexSize() const
{
    if (mElements.size() < 2)
        return 0;
    // The end element is last, so the one before it closes the vertex: a FLOAT3 at 0 and a
    // D3DCOLOR at 12 give 12 + 4 = 16.
    const D3DVERTEXELEMENT9& last = mElements[mElements.size() - 2];
    return last.Offset + QEL::DeclTypeSize(last.Type);
}
