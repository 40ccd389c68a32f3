// Surfaces. So far the ones a device makes for its window: the back buffer
// (GL_BACK of the window's drawable) and the depth-stencil buffer (the
// drawable's own), each with its size and format. Texture levels, render
// targets of their own and lockable system copies build on this class.
#pragma once

#include "platform/d3d9/DeviceDependent.h"

class IDirect3DSurface_Mac : public IDirect3DResource_Mac, public IDirect3DSurface9 {
public:
    IDirect3DSurface_Mac(IDirect3DDevice_Mac* device, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    // Sets the surface up; windowFlag marks the device's own back or depth buffer.
    HRESULT Init(UINT width, UINT height, bool windowFlag);

    HRESULT QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD
    QEL_RESOURCE_MAC_FORWARD
    HRESULT GetContainer(REFIID riid, void** container) override; // standalone: D3DERR_INVALIDCALL
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override; // not yet lockable
    HRESULT UnlockRect() override;
    HRESULT GetDC(HDC*) override { return 0; }
    HRESULT ReleaseDC(HDC) override { return 0; }

    UINT Width() const { return mWidth; }
    UINT Height() const { return mHeight; }
    UINT DrawableWidth() const { return mDrawableWidth; }
    UINT DrawableHeight() const { return mDrawableHeight; }
    unsigned Attachment() const { return mAttachment; } // GL_BACK for the window's buffer
    bool IsWindowSurface() const { return mWindowFlag; }
    void MarkCleared() { mCleared = true; }
    bool IsCleared() const { return mCleared; }

private:
    UINT mWidth = 0, mHeight = 0;
    UINT mDrawableWidth = 0, mDrawableHeight = 0;
    unsigned mAttachment = 0;
    bool mWindowFlag = false;
    bool mCleared = true;
};
