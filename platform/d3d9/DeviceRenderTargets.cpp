// The render target and the depth-stencil surface: selecting them (with the
// viewport and scissor reset to the whole target), the small stack the
// read-backs use, and the device's framebuffer object that surfaces of their
// own attach to.
#include "platform/d3d9/IDirect3DDevice_Mac.h"

#include "platform/d3d9/IDirect3DSurface_Mac.h"
#include "platform/d3d9/PixelFormats.h"

#include <OpenGL/gl.h>

#include <algorithm>
#include <iterator>

namespace {

// Sizes the layer's surfaces never reach; a larger request is refused before GL sees it.
constexpr UINT kMaxSurfaceSide = 16384;

} // namespace

HRESULT IDirect3DDevice_Mac::SetRenderTarget(DWORD index, IDirect3DSurface9* surface)
{
    auto* mac = surface ? dynamic_cast<IDirect3DSurface_Mac*>(surface) : nullptr;
    if (index != 0) {
        // Further colour targets exist only with multiple render targets in use, and only on the framebuffer object.
        const DWORD targets = mAdapterRecord.glCaps.mrt ? static_cast<DWORD>(std::clamp(mAdapterRecord.glCaps.maxDrawBuffers, 1, kColorTargets)) : 1;
        if (index >= targets)
            return surface ? D3DERR_INVALIDCALL : D3D_OK;
        // The back buffer is target 0 only.
        if (surface && (!mac || mac->Path() != IDirect3DSurface_Mac::kPathFramebuffer || mac->IsWindowSurface()))
            return D3DERR_INVALIDCALL;
        IDirect3DSurface_Mac*& slot = mExtraTargets[index - 1];
        if (slot == mac)
            return D3D_OK;
        if (slot)
            slot->DetachAsRenderTarget(index);
        slot = mac;
        if (mac) {
            // A target whose first clear is still to come is cleared before it is drawn into with the others.
            if (!mac->IsCleared())
                mac->ClearNow();
            mac->AttachAsRenderTarget(index);
        }
        return D3D_OK;
    }
    if (!surface)
        return D3DERR_INVALIDCALL;
    if (mac == mRenderTarget)
        return D3D_OK;
    if (mRenderTarget)
        mRenderTarget->DetachAsRenderTarget(0);
    mRenderTarget = mac;
    if (!mac)
        return D3D_OK;
    mac->AttachAsRenderTarget(0);
    UpdateDepthStandIn();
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
    *renderTarget = index == 0 ? mRenderTarget : index < kColorTargets ? mExtraTargets[index - 1] : nullptr;
    if (*renderTarget)
        (*renderTarget)->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::SetDepthStencilSurface(IDirect3DSurface9* surface)
{
    auto* mac = surface ? dynamic_cast<IDirect3DSurface_Mac*>(surface) : nullptr;
    if (mac == mCurrentDepthStencil)
        return D3D_OK;
    if (mCurrentDepthStencil)
        mCurrentDepthStencil->DetachDepth(); // nothing to detach for the window's own depth buffer
    if (mac)
        mac->AttachDepth();
    mCurrentDepthStencil = mac;
    UpdateDepthStandIn();
    if (mRenderStates.Get(D3DRS_DEPTHBIAS) != 0)
        ApplyDepthBias(); // counted in the new buffer's depth steps
    if (mRenderStates.Get(D3DRS_STENCILENABLE))
        ApplyStencil(); // the reference keeps as many bits as the new buffer has
    return D3D_OK;
}

void IDirect3DDevice_Mac::UpdateDepthStandIn()
{
    const QELGLCaps& caps = mAdapterRecord.glCaps;
    IDirect3DSurface_Mac* target = mRenderTarget;
    IDirect3DSurface_Mac* depth = mCurrentDepthStencil;
    // A depth surface smaller than the target cannot serve it, and Direct3D
    // still draws the whole target while depth is off; GL would draw only
    // where both attachments reach, so the depth surface is left out.
    const bool onFramebuffer = target && depth && target->Path() == IDirect3DSurface_Mac::kPathFramebuffer &&
                               depth->Path() == IDirect3DSurface_Mac::kPathFramebuffer;
    if (onFramebuffer && (depth->Width() < target->Width() || depth->Height() < target->Height())) {
        DetachDepthStandIn();
        BindFramebuffer();
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
        mDepthLeftOut = true;
        return;
    }
    if (mDepthLeftOut) {
        mDepthLeftOut = false;
        if (onFramebuffer)
            depth->AttachDepth();
    }
    const bool needed = caps.fbo && caps.framebufferBlit && target && depth && target->Path() == IDirect3DSurface_Mac::kPathFramebuffer &&
                        (depth->Path() == IDirect3DSurface_Mac::kPathDrawable ||
                         (depth->Path() == IDirect3DSurface_Mac::kPathFramebuffer && depth->Height() > target->Height()));
    if (!needed) {
        DetachDepthStandIn();
        return;
    }
    // The stand-in takes the depth surface's format; the window's depth buffer is 24-bit depth with 8-bit stencil.
    unsigned internal = GL_DEPTH24_STENCIL8_EXT, format = 0, type = 0;
    if (depth->Path() == IDirect3DSurface_Mac::kPathFramebuffer)
        QEL::GetGLTextureFormat(depth->Format(), &internal, &format, &type);
    if (mStandInFor != depth || mStandInRows != target->Height() || mStandInFormat != internal) {
        // Rows of another depth surface, or other rows of this one, go home first.
        RetireDepthStandIn(true);
        mStandInFor = depth;
        mStandInRows = target->Height();
        mStandInFormat = internal;
    }
    // Nothing is attached until a draw or clear needs depth: most pairings never do.
    mStandInAttached = true;
    mStandInInFramebuffer = false;
    BindFramebuffer();
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
}

// GL pairs the attachments' rows from the bottom, so one stand-in as large
// as the largest depth surface and target it served fits every pairing: it
// holds the depth surface's top rows, as many as the target has, in its
// bottom rows. It is made again only when a pairing outgrows it.
void IDirect3DDevice_Mac::AttachDepthStandIn()
{
    IDirect3DSurface_Mac* depth = mStandInFor;
    const bool window = depth->Path() == IDirect3DSurface_Mac::kPathDrawable;
    const UINT width = std::max(window ? mPresent.BackBufferWidth : depth->Width(), mRenderTarget->Width());
    const UINT height = std::max(window ? mPresent.BackBufferHeight : depth->Height(), mRenderTarget->Height());
    if (mDepthStandIn == 0) {
        glGenRenderbuffersEXT(1, &mDepthStandIn);
        glGenFramebuffersEXT(1, &mStandInFramebuffer);
        glGenFramebuffersEXT(1, &mDepthCopyFramebuffer);
    }
    if (mStandInWidth < width || mStandInHeight < height || mStandInStorageFormat != mStandInFormat) {
        // New storage starts empty: rows it held that are newer than the depth surface's go home first.
        if (!mDepthRowsCurrent && mStandInWidth > 0)
            CopyDepthRows(false);
        mDepthRowsCurrent = true;
        mStandInCurrent = false;
        mStandInWidth = std::max(mStandInWidth, width);
        mStandInHeight = std::max(mStandInHeight, height);
        mStandInStorageFormat = mStandInFormat;
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, mDepthStandIn);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, mStandInFormat, static_cast<GLsizei>(mStandInWidth),
                                 static_cast<GLsizei>(mStandInHeight));
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    }
    BindFramebuffer();
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, mDepthStandIn);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                 mStandInFormat == GL_DEPTH24_STENCIL8_EXT ? mDepthStandIn : 0);
    mStandInInFramebuffer = true;
}

void IDirect3DDevice_Mac::PrepareDepthRows(bool whole, bool writes)
{
    if (!mStandInFor)
        return;
    if (mStandInAttached) {
        if (!mStandInInFramebuffer)
            AttachDepthStandIn();
        if (!mStandInCurrent && !whole)
            CopyDepthRows(true);
        mStandInCurrent = true;
        if (writes)
            mDepthRowsCurrent = false;
    } else if (mCurrentDepthStencil == mStandInFor) {
        // The depth surface's own buffer is drawn with: a clear of all of it needs none of the stand-in's rows.
        const bool wholeSurface = whole && mRenderTarget && mRenderTarget->Width() >= mStandInFor->Width() &&
                                  mRenderTarget->Height() >= mStandInFor->Height();
        if (!mDepthRowsCurrent && !wholeSurface)
            CopyDepthRows(false);
        mDepthRowsCurrent = true;
        if (writes)
            mStandInCurrent = false;
    }
}

void IDirect3DDevice_Mac::RetireDepthStandIn(bool copyBack)
{
    if (!mStandInFor)
        return;
    if (copyBack && !mDepthRowsCurrent)
        CopyDepthRows(false);
    mStandInFor = nullptr;
    mStandInRows = mStandInFormat = 0;
    mStandInCurrent = false;
    mDepthRowsCurrent = true;
}

void IDirect3DDevice_Mac::DetachDepthStandIn()
{
    if (!mStandInAttached)
        return;
    mStandInAttached = mStandInInFramebuffer = false;
    // A depth texture may be sampled next, which no draw would notice: its rows go home now.
    if (mStandInFor && mStandInFor->Container() && !mDepthRowsCurrent) {
        CopyDepthRows(false);
        mDepthRowsCurrent = true;
    }
    BindFramebuffer();
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
    if (mCurrentDepthStencil)
        mCurrentDepthStencil->AttachDepth();
    if (!mRenderTarget || mRenderTarget->Path() != IDirect3DSurface_Mac::kPathFramebuffer)
        UnbindFramebuffer();
}

UINT IDirect3DDevice_Mac::WindowFlipHeight() const
{
    return mRenderTarget ? mRenderTarget->Height() : mPresent.BackBufferHeight;
}

// The top rows of the depth surface (the window's buffer through the default
// framebuffer) and the stand-in's rows, one into the other.
void IDirect3DDevice_Mac::CopyDepthRows(bool intoStandIn)
{
    IDirect3DSurface_Mac* depth = mStandInFor;
    if (!depth)
        return;
    const bool window = depth->Path() == IDirect3DSurface_Mac::kPathDrawable;
    const auto depthHeight = static_cast<GLint>(window ? mPresent.BackBufferHeight : depth->Height());
    const auto depthWidth = static_cast<GLint>(window ? mPresent.BackBufferWidth : depth->Width());
    const GLint width = std::min(depthWidth, static_cast<GLint>(mStandInWidth));
    const GLint height = std::min(depthHeight, static_cast<GLint>(mStandInRows));
    const bool stencil = mStandInFormat == GL_DEPTH24_STENCIL8_EXT;
    // Blits are cut by the scissor rectangle: off for the copy.
    const bool scissor = mCache.Shadow().scissorTest != 0;
    if (scissor)
        glDisable(GL_SCISSOR_TEST);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mStandInFramebuffer);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, mDepthStandIn);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, stencil ? mDepthStandIn : 0);
    unsigned depthFramebuffer = 0;
    if (!window) {
        depthFramebuffer = mDepthCopyFramebuffer;
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, depthFramebuffer);
        depth->AttachDepthToBoundFramebuffer();
    }
    const unsigned standIn = mStandInFramebuffer;
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, intoStandIn ? depthFramebuffer : standIn);
    glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, intoStandIn ? standIn : depthFramebuffer);
    const GLint top = depthHeight - height; // the depth surface's rows that carry the target's
    const GLbitfield bits = GL_DEPTH_BUFFER_BIT | (stencil ? GL_STENCIL_BUFFER_BIT : 0);
    ++mDepthRowCopies;
    if (intoStandIn)
        glBlitFramebuffer(0, top, width, depthHeight, 0, 0, width, height, bits, GL_NEAREST);
    else
        glBlitFramebuffer(0, 0, width, height, 0, top, width, depthHeight, bits, GL_NEAREST);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mBoundFramebuffer);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
}

HRESULT IDirect3DDevice_Mac::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                                IDirect3DSurface9** surface, HANDLE*)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide)
        return D3DERR_INVALIDCALL;
    if (!QEL::IsRenderTargetFormat(format))
        return D3DERR_NOTAVAILABLE;
    auto* made = new IDirect3DSurface_Mac(this, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT);
    if (const HRESULT result = made->Init(width, height, false); FAILED(result)) {
        made->Release();
        return result;
    }
    *surface = made;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                                       IDirect3DSurface9** surface, HANDLE*)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide)
        return D3DERR_INVALIDCALL;
    auto* made = new IDirect3DSurface_Mac(this, D3DUSAGE_DEPTHSTENCIL, format, D3DPOOL_DEFAULT);
    if (const HRESULT result = made->Init(width, height, false); FAILED(result)) {
        made->Release();
        return result;
    }
    *surface = made;
    return D3D_OK;
}

void IDirect3DDevice_Mac::ForgetSurface(const IDirect3DSurface_Mac* surface)
{
    if (surface == mStandInFor) {
        RetireDepthStandIn(false); // a depth surface that is going takes no copy
        DetachDepthStandIn();
    }
    if (surface == mCurrentDepthStencil)
        SetDepthStencilSurface(nullptr);
    if (surface == mRenderTarget) {
        // SetRenderTarget refuses a null target 0: the device is left without one directly.
        mRenderTarget->DetachAsRenderTarget(0);
        mRenderTarget = nullptr;
        DetachDepthStandIn();
    }
    for (int i = 0; i < kColorTargets - 1; ++i)
        if (mExtraTargets[i] == surface)
            SetRenderTarget(static_cast<DWORD>(i + 1), nullptr);
    // A saved target that is gone is not put back.
    std::replace(mSavedTargets, mSavedTargets + kSavedTargets, const_cast<IDirect3DSurface_Mac*>(surface), static_cast<IDirect3DSurface_Mac*>(nullptr));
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

void IDirect3DDevice_Mac::SetFramebufferDrawBuffer(DWORD index, unsigned attachment)
{
    if (index >= static_cast<DWORD>(kColorTargets) || mFramebufferDrawBuffers[index] == attachment)
        return;
    mFramebufferDrawBuffers[index] = attachment;
    // The list ends after its last colour target.
    GLsizei count = kColorTargets;
    while (count > 1 && mFramebufferDrawBuffers[count - 1] == GL_NONE)
        --count;
    glDrawBuffersARB(count, mFramebufferDrawBuffers);
    std::copy(std::begin(mFramebufferDrawBuffers), std::end(mFramebufferDrawBuffers), std::begin(mAppliedDrawBuffers));
}

void IDirect3DDevice_Mac::ApplyColourOutputs(uint32_t outputs)
{
    // Only the framebuffer object has further colour targets; the window's drawable has one buffer.
    if (mBoundFramebuffer == 0 || mBoundFramebuffer != mFramebuffer)
        return;
    unsigned wanted[kColorTargets];
    for (int i = 0; i < kColorTargets; ++i)
        wanted[i] = (outputs >> i) & 1 ? mFramebufferDrawBuffers[i] : GL_NONE;
    if (std::equal(std::begin(wanted), std::end(wanted), std::begin(mAppliedDrawBuffers)))
        return;
    GLsizei count = kColorTargets;
    while (count > 1 && wanted[count - 1] == GL_NONE)
        --count;
    glDrawBuffersARB(count, wanted);
    std::copy(std::begin(wanted), std::end(wanted), std::begin(mAppliedDrawBuffers));
}

void IDirect3DDevice_Mac::TargetWindowFlip(float flip[4]) const
{
    // Every target keeps GL's bottom-row-first order (WindowFlipHeight): y runs the other way.
    flip[0] = 1, flip[1] = -1, flip[2] = 0, flip[3] = float(WindowFlipHeight());
}
