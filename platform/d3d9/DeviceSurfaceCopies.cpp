// Copies between surfaces and read-backs: StretchRect (pixel copies between
// the window's buffers, copies from the read buffer into texture levels,
// textured quads drawn into the target, and images in memory drawn through a
// texture made of them), GetRenderTargetData and GetFrontBufferData.
#include "platform/d3d9/IDirect3DDevice_Mac.h"

#include "platform/d3d9/D3DXTextureLoading.h"
#include "platform/d3d9/IDirect3DBaseTexture_Mac.h"
#include "platform/d3d9/IDirect3DSurface_Mac.h"
#include "platform/d3d9/GLStateSave.h"
#include "platform/win32/ShellSupport.h"

#include <OpenGL/gl.h>

#include <vector>

namespace {

using Path = IDirect3DSurface_Mac::GLPath;

bool PowerOfTwo(LONG v) { return v > 0 && (v & (v - 1)) == 0; }
LONG RectWidth(const RECT& r) { return r.right - r.left; }
LONG RectHeight(const RECT& r) { return r.bottom - r.top; }
bool SameSize(const RECT& a, const RECT& b) { return RectWidth(a) == RectWidth(b) && RectHeight(a) == RectHeight(b); }

bool IsTextureLevel(const IDirect3DSurface_Mac* surface)
{
    const IDirect3DBaseTexture_Mac* container = surface->Container();
    if (!container)
        return false;
    const unsigned target = container->GLTarget();
    return target == GL_TEXTURE_2D || target == GL_TEXTURE_RECTANGLE_ARB || target == GL_TEXTURE_CUBE_MAP;
}

// A texture drawn from a surface holds its image bottom row first unless a
// drawable-path copy already reversed the rows, or the pixels were uploaded.
bool SourceNeedsFlip(const IDirect3DSurface_Mac* source)
{
    switch (source->Path()) {
    case Path::kPathFramebuffer: return true;
    case Path::kPathDrawable: return !source->Container() || !(source->Container()->StorageMode() & 1);
    default: return false;
    }
}

// Reads a width x height block from the bottom-left-based GL buffer, whose
// height is bufferHeight, into the destination surface, top row first.
HRESULT ReadBufferInto(unsigned buffer, UINT width, UINT height, UINT bufferHeight, IDirect3DSurface9* destination)
{
    std::vector<uint32_t> pixels(size_t{width} * height);
    GLint previous = 0;
    glGetIntegerv(GL_READ_BUFFER, &previous);
    if (static_cast<unsigned>(previous) != buffer)
        glReadBuffer(buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, static_cast<GLint>(bufferHeight) - static_cast<GLint>(height), static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                 GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    if (static_cast<unsigned>(previous) != buffer)
        glReadBuffer(static_cast<GLenum>(previous));
    QEL::FlipRowsVertically(pixels.data(), width, height, size_t{width} * 4);
    const RECT whole{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    return D3DXLoadSurfaceFromMemory(destination, nullptr, nullptr, pixels.data(), D3DFMT_A8R8G8B8, width * 4, nullptr, &whole,
                                     D3DX_FILTER_POINT, 0);
}

bool IsPlainSurface(const IDirect3DSurface_Mac* surface)
{
    return !surface->Container() && !(surface->Usage() & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL));
}

// What Direct3D 9 lets StretchRect copy, all of the default pool: from a
// render target (the back buffer, a surface of its own or a render-target
// texture level), a plain surface or a texture level into a render target,
// stretched or not; into a plain surface only from another plain surface,
// unstretched. Depth-stencil surfaces are never copied here.
bool StretchRectAllowed(const IDirect3DSurface_Mac* src, const IDirect3DSurface_Mac* dst, bool stretched)
{
    if (src->Pool() != D3DPOOL_DEFAULT || dst->Pool() != D3DPOOL_DEFAULT || ((src->Usage() | dst->Usage()) & D3DUSAGE_DEPTHSTENCIL))
        return false;
    if (IsPlainSurface(dst))
        return IsPlainSurface(src) && !stretched;
    return (dst->Usage() & D3DUSAGE_RENDERTARGET) != 0;
}

} // namespace

namespace QEL {

// One quad of the texture's level over the destination rectangle, in the
// destination's pixels counted from the top left; the source rectangle is in
// that level's pixels.
void DrawTexturedQuad(const IDirect3DSurface_Mac* destination, const RECT& sourceRect, const RECT& destRect, unsigned target,
                      unsigned texture, bool flip, bool linear, unsigned level)
{
    GLStateSave* state = SaveGLState(GLDrawSetup{static_cast<int32_t>(destination->DrawableWidth()),
                                                 static_cast<int32_t>(destination->DrawableHeight()), true, true, true});
    glEnable(target);
    glBindTexture(target, texture);
    // The texture's own sampling parameters are put back after the draw (the
    // state cache keeps them); the level drawn is the only one sampled.
    constexpr int kCount = 6;
    constexpr GLenum kParameters[kCount] = {GL_TEXTURE_MAG_FILTER, GL_TEXTURE_MIN_FILTER, GL_TEXTURE_WRAP_S,
                                            GL_TEXTURE_WRAP_T,     GL_TEXTURE_BASE_LEVEL, GL_TEXTURE_MAX_LEVEL};
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    const auto only = static_cast<GLint>(level);
    const GLint kValues[kCount] = {filter, filter, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, only, only};
    GLint saved[kCount] = {};
    for (int i = 0; i < kCount; ++i) {
        glGetTexParameteriv(target, kParameters[i], &saved[i]);
        glTexParameteri(target, kParameters[i], kValues[i]);
    }
    GLint width = 1, height = 1;
    glGetTexLevelParameteriv(target, only, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(target, only, GL_TEXTURE_HEIGHT, &height);
    float s0 = static_cast<float>(sourceRect.left), s1 = static_cast<float>(sourceRect.right);
    float t0 = static_cast<float>(sourceRect.top), t1 = static_cast<float>(sourceRect.bottom);
    if (flip) {
        // Stored bottom row first: the rectangle's top edge lies at the far end of t.
        t0 = static_cast<float>(height) - static_cast<float>(sourceRect.top);
        t1 = static_cast<float>(height) - static_cast<float>(sourceRect.bottom);
    }
    if (target == GL_TEXTURE_2D) {
        s0 /= static_cast<float>(width), s1 /= static_cast<float>(width);
        t0 /= static_cast<float>(height), t1 /= static_cast<float>(height);
    }
    glColor4f(1, 1, 1, 1);
    const auto left = static_cast<float>(destRect.left), top = static_cast<float>(destRect.top);
    const auto right = static_cast<float>(destRect.right), bottom = static_cast<float>(destRect.bottom);
    glBegin(GL_QUADS);
    glTexCoord4f(s0, t1, 0, 1);
    glVertex4f(left, bottom, 0, 1);
    glTexCoord4f(s0, t0, 0, 1);
    glVertex4f(left, top, 0, 1);
    glTexCoord4f(s1, t0, 0, 1);
    glVertex4f(right, top, 0, 1);
    glTexCoord4f(s1, t1, 0, 1);
    glVertex4f(right, bottom, 0, 1);
    glEnd();
    for (int i = 0; i < kCount; ++i)
        glTexParameteri(target, kParameters[i], saved[i]);
    RestoreGLState(state);
}

} // namespace QEL

QEL::ScopedRenderTarget::ScopedRenderTarget(IDirect3DDevice_Mac* device, IDirect3DSurface_Mac* surface) : mDevice(device)
{
    if (!surface || surface == device->CurrentRenderTarget())
        return;
    device->GetViewport(&mViewport);
    device->GetScissorRect(&mScissor);
    mResult = device->PushRenderTarget(surface);
    mPushed = mResult == D3D_OK; // a full stack pushed nothing
}

QEL::ScopedRenderTarget::~ScopedRenderTarget()
{
    if (!mPushed)
        return;
    mDevice->PopRenderTarget();
    mDevice->SetViewport(&mViewport);
    mDevice->SetScissorRect(&mScissor);
}

HRESULT IDirect3DDevice_Mac::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination)
{
    auto* target = renderTarget ? dynamic_cast<IDirect3DSurface_Mac*>(renderTarget) : nullptr;
    if (!target || !destination)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    if (desc.Usage != D3DUSAGE_RENDERTARGET || (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8))
        return D3DERR_INVALIDCALL;
    // Read where it is when it is the framebuffer object's target, or a
    // drawable buffer while the drawable is being drawn to.
    const bool direct = (target->Path() == Path::kPathFramebuffer && target == mRenderTarget) ||
                        (target->Path() == Path::kPathDrawable && mRenderTarget && mRenderTarget->Path() == Path::kPathDrawable);
    IDirect3DSurface_Mac* depthSetAside = nullptr;
    if (!direct && target->Path() == Path::kPathFramebuffer && mCurrentDepthStencil &&
        mCurrentDepthStencil->Path() == Path::kPathFramebuffer &&
        (mCurrentDepthStencil->Width() != target->Width() || mCurrentDepthStencil->Height() != target->Height())) {
        depthSetAside = mCurrentDepthStencil;
        SetDepthStencilSurface(nullptr);
    }
    HRESULT result = D3D_OK;
    {
        const QEL::ScopedRenderTarget scoped(this, direct ? nullptr : target);
        result = scoped.Result();
        if (SUCCEEDED(result))
            result = ReadBufferInto(target->Attachment(), desc.Width, desc.Height, target->DrawableHeight(), destination);
    }
    if (depthSetAside)
        SetDepthStencilSurface(depthSetAside);
    return result;
}

HRESULT IDirect3DDevice_Mac::GetFrontBufferData(UINT, IDirect3DSurface9* destination)
{
    if (!destination)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{};
    destination->GetDesc(&desc);
    if (desc.Format != D3DFMT_A8R8G8B8 || desc.Width != mPresent.BackBufferWidth || desc.Height != mPresent.BackBufferHeight)
        return D3DERR_INVALIDCALL;
    if (BackBufferOffWindow()) {
        // What Present showed is in the window's front buffer, whatever is drawn into now.
        glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, 0);
        const HRESULT result = ReadBufferInto(GL_FRONT, desc.Width, desc.Height, mPresent.BackBufferHeight, destination);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mBoundFramebuffer);
        return result;
    }
    const bool drawable = mRenderTarget && mRenderTarget->Path() == Path::kPathDrawable;
    const QEL::ScopedRenderTarget scoped(this, drawable ? nullptr : mBackBuffer);
    if (FAILED(scoped.Result()))
        return scoped.Result();
    return ReadBufferInto(GL_FRONT, desc.Width, desc.Height, mPresent.BackBufferHeight, destination);
}

HRESULT IDirect3DDevice_Mac::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                                         const RECT* destRect, D3DTEXTUREFILTERTYPE filter)
{
    auto* src = source ? dynamic_cast<IDirect3DSurface_Mac*>(source) : nullptr;
    auto* dst = destination ? dynamic_cast<IDirect3DSurface_Mac*>(destination) : nullptr;
    if (src && dst && src != dst && (src->Usage() & D3DUSAGE_DEPTHSTENCIL) && (dst->Usage() & D3DUSAGE_DEPTHSTENCIL)) {
        // Depth goes from one depth-stencil surface to another only whole
        // (no rectangles, or rectangles of the whole surfaces) and
        // unstretched, between surfaces of one format that are no texture
        // levels; the filter, whichever of the three, then has nothing to do.
        const auto whole = [](const RECT* r, const IDirect3DSurface_Mac* surface) {
            return !r || (r->left == 0 && r->top == 0 && r->right == static_cast<LONG>(surface->Width()) &&
                          r->bottom == static_cast<LONG>(surface->Height()));
        };
        if (!whole(sourceRect, src) || !whole(destRect, dst) || filter > D3DTEXF_LINEAR ||
            src->Format() != dst->Format() || src->Width() != dst->Width() ||
            src->Height() != dst->Height() || src->Container() || dst->Container() || src->Pool() != D3DPOOL_DEFAULT ||
            dst->Pool() != D3DPOOL_DEFAULT)
            return D3DERR_INVALIDCALL;
        return mDrawingHeld ? D3D_OK : CopyDepthStencil(src, dst);
    }
    if (!src || !dst || src == dst)
        return D3DERR_INVALIDCALL;
    if (filter != D3DTEXF_NONE && filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR)
        return D3DERR_INVALIDCALL;
    const RECT s = sourceRect ? *sourceRect : RECT{0, 0, static_cast<LONG>(src->Width()), static_cast<LONG>(src->Height())};
    const RECT d = destRect ? *destRect : RECT{0, 0, static_cast<LONG>(dst->Width()), static_cast<LONG>(dst->Height())};
    // Rectangles outside their surfaces would read or write pixels that are not there.
    auto inside = [](const RECT& r, const IDirect3DSurface_Mac* surface) {
        return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= static_cast<LONG>(surface->Width()) &&
               r.bottom <= static_cast<LONG>(surface->Height());
    };
    if (!inside(s, src) || !inside(d, dst) || !StretchRectAllowed(src, dst, !SameSize(s, d)))
        return D3DERR_INVALIDCALL;
    if (IsPlainSurface(dst)) // a plain surface keeps its image in memory: the pixels are copied there
        return D3DXLoadSurfaceFromSurface(dst, nullptr, &d, src, nullptr, &s, D3DX_FILTER_POINT, 0);
    if (mDrawingHeld)
        return D3D_OK;
    // A copy into a target whose first clear is still to come is cleared first, so the draw that follows keeps it.
    if (dst->Path() == Path::kPathFramebuffer && !dst->IsCleared())
        dst->ClearNow();
    const bool linear = filter == D3DTEXF_LINEAR && !SameSize(s, d);

    // Plain surfaces and the levels of ordinary textures hold their image in memory: it is drawn from there.
    if (!(src->Usage() & D3DUSAGE_RENDERTARGET))
        return StretchFromImage(src, dst, s, d, linear);
    const bool drawableTargets = src->Path() != Path::kPathFramebuffer && dst->Path() != Path::kPathFramebuffer;
    if (!drawableTargets)
        return StretchRectFromTexture(src, dst, s, d, linear);
    if (src->Attachment() == 0 || dst->Attachment() == 0 || src->Attachment() == dst->Attachment())
        return D3DERR_INVALIDCALL;
    const bool sameSize = SameSize(s, d);
    if (src != mRenderTarget) {
        if (sameSize)
            return CopyPixelsBetween(src, dst, s, d);
        return StretchThroughTemporaryTexture(src, dst, s, d, linear) ? D3D_OK : D3DERR_INVALIDCALL;
    }
    if (sameSize) {
        if (CopyRectToTexture(src, dst, s, d))
            return D3D_OK;
        return CopyPixelsBetween(src, dst, s, d);
    }
    if (const IDirect3DBaseTexture_Mac* texture = src->Container();
        texture && (texture->GLTarget() == GL_TEXTURE_2D || texture->GLTarget() == GL_TEXTURE_RECTANGLE_ARB)) {
        DrawTextureInto(dst, s, d, texture->GLTarget(), texture->GLName(), SourceNeedsFlip(src), linear, src->Level());
        return D3D_OK;
    }
    return StretchThroughTemporaryTexture(src, dst, s, d, linear) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT IDirect3DDevice_Mac::CopyDepthStencil(IDirect3DSurface_Mac* src, IDirect3DSurface_Mac* dst)
{
    if (!mAdapterRecord.glCaps.fbo || !mAdapterRecord.glCaps.framebufferBlit)
        return D3DERR_INVALIDCALL;
    // Each side is the window's depth buffer through the default framebuffer,
    // or a framebuffer object of the copy's own with the surface attached.
    GLuint framebuffers[2] = {};
    glGenFramebuffersEXT(2, framebuffers);
    auto attach = [](IDirect3DSurface_Mac* surface, GLuint framebuffer) -> GLuint {
        if (surface->Path() != Path::kPathFramebuffer)
            return 0;
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        surface->AttachDepthToBoundFramebuffer();
        return framebuffer;
    };
    const GLuint from = attach(src, framebuffers[0]), to = attach(dst, framebuffers[1]);
    // Blits are cut by the scissor rectangle: off for the copy.
    const bool scissor = mCache.Shadow().scissorTest != 0;
    if (scissor)
        glDisable(GL_SCISSOR_TEST);
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, from);
    glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, to);
    const auto width = static_cast<GLint>(src->Width()), height = static_cast<GLint>(src->Height());
    const bool stencil = src->Format() == D3DFMT_D24S8;
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_DEPTH_BUFFER_BIT | (stencil ? GL_STENCIL_BUFFER_BIT : 0), GL_NEAREST);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mBoundFramebuffer);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    glDeleteFramebuffersEXT(2, framebuffers);
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::StretchRectFromTexture(IDirect3DSurface_Mac* src, IDirect3DSurface_Mac* dst, const RECT& s, const RECT& d,
                                                    bool linear)
{
    const IDirect3DBaseTexture_Mac* texture = src->Container();
    if (!texture || texture->GLTarget() == GL_TEXTURE_CUBE_MAP) {
        // A cube face cannot be drawn as a flat texture, nor a renderbuffer at all: they are read where they are drawn.
        if (SameSize(s, d) && dst->Container() && CopyRectToTexture(src, dst, s, d))
            return D3D_OK;
        return StretchThroughTemporaryTexture(src, dst, s, d, linear) ? D3D_OK : D3DERR_INVALIDCALL;
    }
    DrawTextureInto(dst, s, d, texture->GLTarget(), texture->GLName(), SourceNeedsFlip(src), linear, src->Level());
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::StretchFromImage(IDirect3DSurface_Mac* src, IDirect3DSurface_Mac* dst, const RECT& s, const RECT& d, bool linear)
{
    // The rectangle is decoded into 32-bit pixels and drawn from a texture made of them.
    const LONG width = RectWidth(s), height = RectHeight(s);
    IDirect3DSurface9* pixels = nullptr;
    if (const HRESULT result = CreateOffscreenPlainSurface(static_cast<UINT>(width), static_cast<UINT>(height), D3DFMT_A8R8G8B8,
                                                           D3DPOOL_SYSTEMMEM, &pixels, nullptr);
        FAILED(result))
        return result;
    HRESULT result = D3DXLoadSurfaceFromSurface(pixels, nullptr, nullptr, src, nullptr, &s, D3DX_FILTER_POINT, 0);
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(result))
        result = pixels->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    if (FAILED(result)) {
        pixels->Release();
        return result;
    }
    const unsigned target = PowerOfTwo(width) && PowerOfTwo(height) ? GL_TEXTURE_2D : GL_TEXTURE_RECTANGLE_ARB;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    const unsigned previous = mCache.GetBoundTexture(target);
    mCache.BindTextureCached(target, texture, false);
    glTexParameteri(target, GL_GENERATE_MIPMAP, GL_FALSE);
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, locked.Pitch / 4);
    glTexImage2D(target, 0, GL_RGBA, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 locked.pBits);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    mCache.BindTextureCached(target, previous, false);
    pixels->UnlockRect();
    pixels->Release();
    DrawTextureInto(dst, RECT{0, 0, width, height}, d, target, texture, false, linear);
    mCache.ForgetTextureName(texture);
    return D3D_OK;
}

bool IDirect3DDevice_Mac::CopyRectToTexture(IDirect3DSurface_Mac* read, IDirect3DSurface_Mac* dst, const RECT& s, const RECT& d)
{
    if (!IsTextureLevel(dst))
        return false;
    const QEL::ScopedRenderTarget scoped(this, read);
    if (FAILED(scoped.Result()))
        return false;
    IDirect3DBaseTexture_Mac* texture = dst->Container();
    const unsigned target = texture->GLTarget();
    const unsigned previous = mCache.GetBoundTexture(target);
    mCache.BindTextureCached(target, texture->GLName(), false);
    const auto level = static_cast<GLint>(dst->Level());
    const auto width = static_cast<GLsizei>(RectWidth(s)), height = static_cast<GLsizei>(RectHeight(s));
    const auto levelHeight = static_cast<GLint>(dst->Height()), readHeight = static_cast<GLint>(read->DrawableHeight());
    if (dst->Path() == Path::kPathDrawable && (texture->StorageMode() & 1)) {
        for (GLint row = 0; row < height; ++row)
            glCopyTexSubImage2D(dst->FaceTarget(), level, d.left, row + levelHeight - d.bottom, s.left, readHeight - s.top - row - 1, width, 1);
    } else {
        glCopyTexSubImage2D(dst->FaceTarget(), level, d.left, levelHeight - d.bottom, s.left, readHeight - s.bottom, width, height);
    }
    mCache.BindTextureCached(target, previous, false);
    return true;
}

bool IDirect3DDevice_Mac::StretchThroughTemporaryTexture(IDirect3DSurface_Mac* src, IDirect3DSurface_Mac* dst, const RECT& s, const RECT& d,
                                                         bool linear)
{
    const LONG width = RectWidth(s), height = RectHeight(s);
    const unsigned target = PowerOfTwo(width) && PowerOfTwo(height) ? GL_TEXTURE_2D : GL_TEXTURE_RECTANGLE_ARB;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    {
        // The source is read where it is drawn: it becomes the target for the copy when it is not.
        const QEL::ScopedRenderTarget scoped(this, src);
        if (FAILED(scoped.Result())) {
            glDeleteTextures(1, &texture);
            return false;
        }
        const unsigned previous = mCache.GetBoundTexture(target);
        mCache.BindTextureCached(target, texture, false);
        glTexParameteri(target, GL_GENERATE_MIPMAP, GL_FALSE);
        glTextureStorageHintAPPLE(target, GL_STORAGE_PRIVATE_APPLE);
        GLint readBuffer = 0;
        glGetIntegerv(GL_READ_BUFFER, &readBuffer);
        if (static_cast<unsigned>(readBuffer) != src->Attachment())
            glReadBuffer(src->Attachment());
        glCopyTexImage2D(target, 0, GL_RGBA, s.left, static_cast<GLint>(src->DrawableHeight()) - s.bottom, width, height, 0);
        if (static_cast<unsigned>(readBuffer) != src->Attachment())
            glReadBuffer(static_cast<GLenum>(readBuffer));
        mCache.BindTextureCached(target, previous, false);
    }
    DrawTextureInto(dst, RECT{0, 0, width, height}, d, target, texture, true, linear);
    mCache.ForgetTextureName(texture);
    return true;
}

HRESULT IDirect3DDevice_Mac::CopyPixelsBetween(IDirect3DSurface_Mac* src, IDirect3DSurface_Mac* dst, const RECT& s, const RECT& d)
{
    const QEL::ScopedRenderTarget scoped(this, dst);
    if (FAILED(scoped.Result()))
        return scoped.Result();
    QEL::GLStateSave* state = QEL::SaveGLState(QEL::GLDrawSetup{});
    glDrawBuffer(dst->Attachment());
    glReadBuffer(src->Attachment());
    if (!SameSize(s, d))
        glPixelZoom(static_cast<float>(RectWidth(d)) / static_cast<float>(RectWidth(s)),
                    static_cast<float>(RectHeight(d)) / static_cast<float>(RectHeight(s)));
    glWindowPos2i(d.left, static_cast<GLint>(dst->DrawableHeight()) - d.bottom);
    glCopyPixels(s.left, static_cast<GLint>(src->DrawableHeight()) - s.bottom, RectWidth(s), RectHeight(s), GL_COLOR);
    QEL::RestoreGLState(state);
    return D3D_OK;
}

void IDirect3DDevice_Mac::DrawTextureInto(IDirect3DSurface_Mac* dst, const RECT& s, const RECT& d, unsigned target, unsigned texture,
                                          bool flip, bool linear, unsigned level)
{
    const QEL::ScopedRenderTarget scoped(this, dst);
    if (FAILED(scoped.Result()))
        return;
    QEL::DrawTexturedQuad(dst, s, d, target, texture, flip, linear, level);
}
