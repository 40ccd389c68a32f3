#include "platform/d3d9/IDirect3DSurface_Mac.h"

#include <OpenGL/gl.h>

IDirect3DSurface_Mac::IDirect3DSurface_Mac(IDirect3DDevice_Mac* device, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : IDirect3DResource_Mac(device, D3DRTYPE_SURFACE, usage, format, pool)
{
}

HRESULT IDirect3DSurface_Mac::Init(UINT width, UINT height, bool windowFlag)
{
    mWidth = mDrawableWidth = width;
    mHeight = mDrawableHeight = height;
    mWindowFlag = windowFlag;
    if (!windowFlag)
        return D3DERR_NOTAVAILABLE; // surfaces of their own come with the surface code
    mAttachment = Usage() & D3DUSAGE_RENDERTARGET ? GL_BACK : 0;
    return D3D_OK;
}

HRESULT IDirect3DSurface_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    if (!object)
        return E_POINTER;
    if (interfaceId == IID_IUnknown)
        *object = static_cast<IUnknown_Mac*>(this);
    else if (interfaceId == IID_IDirect3DResource9 || interfaceId == IID_IDirect3DSurface9)
        *object = static_cast<IDirect3DSurface9*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

HRESULT IDirect3DSurface_Mac::GetContainer(REFIID, void** container)
{
    if (container)
        *container = nullptr;
    return D3DERR_INVALIDCALL;
}

HRESULT IDirect3DSurface_Mac::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = D3DSURFACE_DESC{Format(), D3DRTYPE_SURFACE, Usage(), Pool(), D3DMULTISAMPLE_NONE, 0, mWidth, mHeight};
    return D3D_OK;
}

HRESULT IDirect3DSurface_Mac::LockRect(D3DLOCKED_RECT* lockedRect, const RECT*, DWORD)
{
    if (!Device())
        return D3DERR_NOTAVAILABLE;
    return lockedRect ? D3DERR_NOTAVAILABLE : D3DERR_INVALIDCALL;
}

HRESULT IDirect3DSurface_Mac::UnlockRect() { return Device() ? D3DERR_INVALIDCALL : D3DERR_NOTAVAILABLE; }
