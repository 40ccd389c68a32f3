#include "platform/d3d9/IDirect3DIndexBuffer_Mac.h"

#include "platform/d3d9/IDirect3DDevice_Mac.h"

#include <OpenGL/gl.h>

#include <algorithm>
#include <cstring>

IDirect3DIndexBuffer_Mac::IDirect3DIndexBuffer_Mac(IDirect3DDevice_Mac* device, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : IDirect3DResource_Mac(device, D3DRTYPE_INDEXBUFFER, usage, format, pool)
{
}

IDirect3DIndexBuffer_Mac::~IDirect3DIndexBuffer_Mac()
{
    mStore.Release(Device());
    if (IDirect3DDevice_Mac* device = Device())
        device->ForgetIndexBuffer(this);
}

HRESULT IDirect3DIndexBuffer_Mac::Init(UINT length) { return mStore.Init(Device(), GL_ELEMENT_ARRAY_BUFFER, length, Usage(), Pool()); }

bool IDirect3DIndexBuffer_Mac::IndicesWithin(UINT startIndex, UINT count, UINT minVertex, UINT numVertices) const
{
    if (count == 0)
        return true;
    const unsigned writes = mStore.WriteCount();
    const RangeBounds* bounds = nullptr;
    for (const RangeBounds& b : mBounds) {
        if (b.count == count && b.start == startIndex && b.writes == writes) {
            bounds = &b;
            break;
        }
    }
    if (!bounds) {
        UINT low = ~0u, high = 0;
        const BYTE* at = mStore.SystemCopy() + size_t{startIndex} * IndexSize();
        if (IndexSize() == 4) {
            for (UINT i = 0; i < count; ++i) {
                uint32_t v;
                std::memcpy(&v, at + size_t{4} * i, 4);
                low = std::min(low, v);
                high = std::max(high, v);
            }
        } else {
            for (UINT i = 0; i < count; ++i) {
                uint16_t v;
                std::memcpy(&v, at + size_t{2} * i, 2);
                low = std::min<UINT>(low, v);
                high = std::max<UINT>(high, v);
            }
        }
        RangeBounds& slot = mBounds[mNextBounds++ % std::size(mBounds)];
        slot = RangeBounds{writes, startIndex, count, low, high};
        bounds = &slot;
    }
    return bounds->low >= minVertex && bounds->high - minVertex < numVertices;
}

HRESULT IDirect3DIndexBuffer_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    if (!object)
        return E_POINTER;
    if (interfaceId == IID_IUnknown)
        *object = static_cast<IUnknown_Mac*>(this);
    else if (interfaceId == IID_IDirect3DResource9 || interfaceId == IID_IDirect3DIndexBuffer9)
        *object = static_cast<IDirect3DIndexBuffer9*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT IDirect3DIndexBuffer_Mac::GetDesc(D3DINDEXBUFFER_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = D3DINDEXBUFFER_DESC{Format(), D3DRTYPE_INDEXBUFFER, Usage(), Pool(), mStore.Length()};
    return D3D_OK;
}
