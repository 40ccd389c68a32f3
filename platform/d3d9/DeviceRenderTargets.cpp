// The render target: selecting it (with the viewport and scissor reset to
// the whole target), the small stack the read-backs use, and the device's
// framebuffer object.
#include "platform/d3d9/IDirect3DDevice_Mac.h"

#include "platform/d3d9/IDirect3DSurface_Mac.h"

#include <OpenGL/gl.h>

HRESULT IDirect3DDevice_Mac::SetRenderTarget(DWORD index, IDirect3DSurface9* surface)
{
    if (index != 0)
        return surface ? D3DERR_INVALIDCALL : D3D_OK; // one colour target only
    if (!surface)
        return D3DERR_INVALIDCALL;
    auto* mac = dynamic_cast<IDirect3DSurface_Mac*>(surface);
    if (mac == mRenderTarget)
        return D3D_OK;
    if (mac && !mac->IsWindowSurface())
        return D3DERR_NOTAVAILABLE; // targets of their own need framebuffer-object surfaces
    mRenderTarget = mac;
    if (!mac)
        return D3D_OK;
    UnbindFramebuffer();
    SetDrawBuffer(mac->Attachment());
    const D3DVIEWPORT9 viewport{0, 0, mac->Width(), mac->Height(), 0.0f, 1.0f};
    SetViewport(&viewport);
    const RECT scissor{0, 0, static_cast<LONG>(mac->Width()), static_cast<LONG>(mac->Height())};
    SetScissorRect(&scissor);
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetRenderTarget(DWORD index, IDirect3DSurface9** renderTarget)
{
    if (!renderTarget)
        return D3DERR_INVALIDCALL;
    *renderTarget = index == 0 ? mRenderTarget : nullptr;
    if (*renderTarget)
        (*renderTarget)->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::PushRenderTarget(IDirect3DSurface9* surface)
{
    if (mSavedTargetCount == kSavedTargets)
        return D3DERR_INVALIDCALL;
    mSavedTargets[mSavedTargetCount++] = mRenderTarget;
    return SetRenderTarget(0, surface);
}

HRESULT IDirect3DDevice_Mac::PopRenderTarget()
{
    if (mSavedTargetCount == 0)
        return D3DERR_INVALIDCALL;
    IDirect3DSurface_Mac* saved = mSavedTargets[--mSavedTargetCount];
    return saved ? SetRenderTarget(0, saved) : D3D_OK;
}

void IDirect3DDevice_Mac::BindFramebuffer()
{
    if (mFramebuffer == 0 && mAdapterRecord.glCaps.fbo)
        glGenFramebuffersEXT(1, &mFramebuffer);
    if (mFramebuffer != mBoundFramebuffer) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mFramebuffer);
        mBoundFramebuffer = mFramebuffer;
    }
}

void IDirect3DDevice_Mac::UnbindFramebuffer()
{
    if (mBoundFramebuffer != 0) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        mBoundFramebuffer = 0;
    }
}
