#include "platform/d3d9/IDirect3DIndexBuffer_Mac.h"

#include "platform/d3d9/IDirect3DDevice_Mac.h"

#include <OpenGL/gl.h>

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
