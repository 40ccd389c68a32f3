#include "platform/d3d9/IDirect3DSurface_Mac.h"

#include "platform/d3d9/BufferStore.h"
#include "platform/d3d9/IDirect3DBaseTexture_Mac.h"
#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/PixelCodecs.h"
#include "platform/d3d9/D3DXTextureLoading.h"
#include "platform/d3d9/GLCaps.h"
#include "platform/d3d9/PixelFormats.h"
#include "platform/shell/Preferences.h"
#include "platform/shell/RendererSettings.h"
#include "platform/win32/ShellSupport.h"

#include <OpenGL/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Largest image a surface keeps in its system copy (its size must fit the 32-bit sizes of the interface).
constexpr uint64_t kMaxImageBytes = 0x7FFFFFFF;

uint32_t BlockBytes(D3DFORMAT format) { return format == D3DFMT_DXT1 ? 8 : 16; }


// The auxiliary colour buffers are a property of the window's framebuffer.
bool DrawableHasAuxBuffer(IDirect3DDevice_Mac* device)
{
    const unsigned bound = device->BoundFramebuffer();
    if (bound)
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    GLint buffers = 0;
    glGetIntegerv(GL_AUX_BUFFERS, &buffers);
    if (bound)
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, bound);
    return buffers > 0;
}

// A zeroed block of system memory: taken zeroed from the allocator, whose
// fresh pages are zero already, so that a large copy the program never reads
// (a render target's, until its first read-back) costs no page until used.
std::shared_ptr<BYTE[]> ZeroedBlock(size_t bytes)
{
    BYTE* const block = static_cast<BYTE*>(std::calloc(bytes ? bytes : 1, 1));
    return block ? std::shared_ptr<BYTE[]>(block, [](BYTE* b) { std::free(b); }) : nullptr;
}

} // namespace

IDirect3DSurface_Mac::IDirect3DSurface_Mac(IDirect3DDevice_Mac* device, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : IDirect3DResource_Mac(device, D3DRTYPE_SURFACE, usage, format, pool)
{
}

HRESULT IDirect3DSurface_Mac::Init(UINT width, UINT height, bool windowFlag)
{
    return Init(nullptr, D3DRTYPE_SURFACE, 0, width, height, 0, windowFlag);
}

HRESULT IDirect3DSurface_Mac::Init(IDirect3DBaseTexture_Mac* container, D3DRESOURCETYPE containerType, unsigned faceTarget, UINT width,
                                   UINT height, UINT level, bool windowFlag)
{
    mContainer = container;
    mContainerType = container ? containerType : D3DRTYPE_SURFACE;
    mFaceTarget = faceTarget;
    mWidth = mDrawableWidth = width;
    mHeight = mDrawableHeight = height;
    mLevel = level;
    mWindowFlag = windowFlag;
    if (width == 0 || height == 0)
        return D3DERR_NOTAVAILABLE;
    const uint64_t imageBytes = ImageBytes(Format(), width, height);
    if (imageBytes > kMaxImageBytes)
        return D3DERR_NOTAVAILABLE; // a size no image can have
    mImageSize = static_cast<UINT>(imageBytes);
    mRowPitch = QEL::ImageByteSize(Format(), width, 1, 1);
    if (Usage() & D3DUSAGE_DEPTHSTENCIL)
        return InitDepthStencil();
    if (Usage() & D3DUSAGE_RENDERTARGET) {
        if (const HRESULT result = InitRenderTarget(); FAILED(result))
            return result;
        // Render targets keep a system copy for their read-backs; a format without a byte size has none.
        return mImageSize == 0 ? D3D_OK : MakeSystemCopy();
    }
    if (mImageSize == 0)
        return D3DERR_NOTAVAILABLE; // a format without a byte size
    bool converts = false;
    if (container && HasUploadTarget()) {
        unsigned internal = 0, format = 0, type = 0;
        bool compressed = false;
        UINT pitch = 0;
        converts = ConvertForUpload(nullptr, nullptr, &internal, &format, &type, &compressed, &pitch) || Format() == D3DFMT_P8 ||
                   QEL::IsWidenedOnUpload(Format());
        if (!compressed) // compressed levels are defined by their first upload
            glTexImage2D(faceTarget, static_cast<GLint>(level), static_cast<GLint>(internal), static_cast<GLsizei>(width),
                         static_cast<GLsizei>(height), 0, format, type, nullptr);
    }
    IDirect3DDevice_Mac* device = Device();
    // Levels GL takes as they are can be written straight into a pixel
    // buffer; levels converted on upload need their pixels at hand.
    const bool pixelBuffer = device && device->GLCaps().pbo && Pool() != D3DPOOL_SYSTEMMEM && !QEL::IsDXTFormat(Format()) && !converts;
    if (pixelBuffer && mImageSize >= 128) {
        const bool dynamic = (Usage() & D3DUSAGE_DYNAMIC) != 0;
        const GLenum hint = (Usage() & D3DUSAGE_WRITEONLY) ? (dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW) : (dynamic ? GL_DYNAMIC_COPY : GL_STATIC_COPY);
        glGenBuffersARB(1, &mPixelBuffer);
        glBindBufferARB(GL_PIXEL_UNPACK_BUFFER, mPixelBuffer);
        glBufferDataARB(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(mImageSize), nullptr, hint);
        glBindBufferARB(GL_PIXEL_UNPACK_BUFFER, 0);
    } else if (container && level == 0 && HasUploadTarget()) {
        glTextureStorageHintAPPLE(faceTarget, GL_STORAGE_SHARED_APPLE);
    }
    return MakeSystemCopy();
}

uint64_t IDirect3DSurface_Mac::ImageBytes(D3DFORMAT format, UINT width, UINT height)
{
    const UINT row = QEL::ImageByteSize(format, width, 1, 1);
    if (row == 0)
        return 0;
    if (QEL::IsDXTFormat(format))
        return uint64_t{(width + 3) / 4} * ((height + 3) / 4) * BlockBytes(format);
    return uint64_t{row} * height;
}

std::shared_ptr<BYTE[]> IDirect3DSurface_Mac::LevelBlock(D3DFORMAT format, DWORD usage, const std::vector<std::pair<UINT, UINT>>& sizes,
                                                         std::vector<size_t>* offsets)
{
    offsets->clear();
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        return nullptr; // depth levels keep no copies
    uint64_t total = 0;
    for (const auto& [width, height] : sizes) {
        const uint64_t bytes = ImageBytes(format, width, height);
        if (bytes == 0 || bytes > kMaxImageBytes)
            return nullptr; // each level then refuses or goes without, as it would alone
        offsets->push_back(static_cast<size_t>(total));
        total += bytes;
    }
    std::shared_ptr<BYTE[]> block = ZeroedBlock(static_cast<size_t>(total));
    if (!block)
        offsets->clear();
    return block;
}

void IDirect3DSurface_Mac::ShareSystemCopy(std::shared_ptr<BYTE[]> block, size_t offset)
{
    mSystemBlock = std::move(block);
    mSystemOffset = offset;
}

HRESULT IDirect3DSurface_Mac::MakeSystemCopy()
{
    if (!mSystemBlock) {
        mSystemBlock = ZeroedBlock(mImageSize);
        mSystemOffset = 0;
    }
    mSystemCopy = mSystemBlock ? mSystemBlock.get() + mSystemOffset : nullptr;
    return mSystemCopy ? D3D_OK : E_OUTOFMEMORY;
}

void IDirect3DSurface_Mac::DeleteRenderbuffers()
{
    const GLuint names[2] = {mRenderbuffer, mStencilRenderbuffer};
    for (const GLuint name : names)
        if (name)
            glDeleteRenderbuffersEXT(1, &name);
    mRenderbuffer = mStencilRenderbuffer = 0;
}

IDirect3DSurface_Mac::~IDirect3DSurface_Mac()
{
    IDirect3DDevice_Mac* device = Device();
    if (!device)
        return; // dropped by the device: its GL objects went with the context
    device->ForgetSurface(this);
    if (mPixelBuffer)
        glDeleteBuffersARB(1, &mPixelBuffer);
    DeleteRenderbuffers();
}

IDirect3DSurface_Mac::GLPath IDirect3DSurface_Mac::ChoosePath() const
{
    const bool fbo = Device() && Device()->GLCaps().fbo;
    // The device's own back buffer and depth-stencil surface are attachments
    // of the back buffer's size that Present blits to the window, so that
    // any target can share the automatic depth surface and the back buffer
    // keeps its size whatever the window's.
    if (mWindowFlag)
        return fbo && Device()->GLCaps().framebufferBlit ? kPathFramebuffer : kPathDrawable;
    // A surface of its own on the drawable lives in an auxiliary buffer; a
    // drawable without one would leave it empty, so it goes on the
    // framebuffer object whatever the surface mode.
    return fbo && (QEL::IsSurfaceMode3() || !DrawableHasAuxBuffer(Device())) ? kPathFramebuffer : kPathDrawable;
}

HRESULT IDirect3DSurface_Mac::InitDepthStencil()
{
    IDirect3DDevice_Mac* device = Device();
    if (!device)
        return D3DERR_NOTAVAILABLE;
    mPath = ChoosePath();
    if (mPath == kPathDrawable)
        return D3D_OK; // the window's own depth buffer serves
    if (!QEL::IsDepthFormat(Format()))
        return D3DERR_NOTAVAILABLE;
    mAttachment = GL_DEPTH_ATTACHMENT_EXT;
    unsigned internal = 0, format = 0, type = 0;
    QEL::GetGLTextureFormat(Format(), &internal, &format, &type);
    if (internal == GL_DEPTH24_STENCIL8_EXT && !device->GLCaps().packedDepthStencil)
        internal = GL_DEPTH_COMPONENT24, format = GL_DEPTH_COMPONENT, type = GL_UNSIGNED_INT;
    if (device->AdapterRecord().isGeForceFX && internal != GL_DEPTH24_STENCIL8_EXT)
        internal = GL_DEPTH_COMPONENT;
    if (mContainer) {
        DefineContainerLevel(internal, format, type, GL_STORAGE_CACHED_APPLE);
        mContainer->SetFlipped((mContainer->StorageMode() & 2) != 0);
    } else {
        glGenRenderbuffersEXT(1, &mRenderbuffer);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, mRenderbuffer);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, internal, static_cast<GLsizei>(mWidth), static_cast<GLsizei>(mHeight));
    }
    if (Format() == D3DFMT_D24S8 && internal == GL_DEPTH_COMPONENT24) {
        // Without packed depth-stencil the stencil lives in a renderbuffer of its own.
        glGenRenderbuffersEXT(1, &mStencilRenderbuffer);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, mStencilRenderbuffer);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_STENCIL_INDEX8_EXT, static_cast<GLsizei>(mWidth), static_cast<GLsizei>(mHeight));
    }
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    return D3D_OK;
}

HRESULT IDirect3DSurface_Mac::InitRenderTarget()
{
    IDirect3DDevice_Mac* device = Device();
    if (!device)
        return D3DERR_NOTAVAILABLE;
    mPath = ChoosePath();
    if (mPath == kPathFramebuffer) {
        mAttachment = GL_COLOR_ATTACHMENT0_EXT;
        unsigned internal = 0, format = 0, type = 0;
        if (!QEL::GetGLTextureFormat(Format(), &internal, &format, &type))
            return D3DERR_NOTAVAILABLE;
        internal = StoredInternalFormat(internal);
        if (!mContainer) {
            glGenRenderbuffersEXT(1, &mRenderbuffer);
            glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, mRenderbuffer);
            glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, internal, static_cast<GLsizei>(mWidth), static_cast<GLsizei>(mHeight));
            glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        } else {
            DefineContainerLevel(internal, format, type, GL_STORAGE_CACHED_APPLE);
            mContainer->SetFlipped((mContainer->StorageMode() & 2) != 0);
        }
        if (QEL::GetPrefBool(CFSTR("QELDeferFBOClear"), true)) {
            mCleared = false; // the device clears it before the first draw into it, unless the game clears it first
        } else if (mContainer) {
            QEL::GLStateCache& cache = device->StateCache();
            cache.BindTextureCached(mContainer->GLTarget(), 0, false);
            ClearNow();
            cache.BindTextureCached(mContainer->GLTarget(), mContainer->GLName(), false);
        } else {
            ClearNow();
        }
        return D3D_OK;
    }
    mDrawableWidth = device->PresentParameters().BackBufferWidth;
    mDrawableHeight = device->PresentParameters().BackBufferHeight;
    mAttachment = mWindowFlag ? GL_BACK : QEL::GetAuxDrawBuffer();
    if (!mWindowFlag && !DrawableHasAuxBuffer(device)) {
        // Drawn into a buffer the drawable does not have, the target would stay empty without a word.
        std::fprintf(stderr, "Direct3D: a render target of its own needs framebuffer objects or an auxiliary buffer, and there is neither\n");
        return D3DERR_NOTAVAILABLE;
    }
    if (mContainer && HasUploadTarget()) {
        DefineContainerLevel(Format() == D3DFMT_A8R8G8B8 ? GL_RGBA : GL_RGB, GL_RGBA, GL_UNSIGNED_BYTE, GL_STORAGE_PRIVATE_APPLE);
        mContainer->SetFlipped((mContainer->StorageMode() & 3) == 2);
    }
    return D3D_OK;
}

void IDirect3DSurface_Mac::DefineContainerLevel(unsigned internal, unsigned format, unsigned type, unsigned storageHint)
{
    QEL::GLStateCache& cache = Device()->StateCache();
    cache.ActivateTextureUnit(0);
    cache.BindTextureCached(mContainer->GLTarget(), mContainer->GLName(), false);
    glTextureStorageHintAPPLE(mFaceTarget, storageHint);
    if (Device()->GLCaps().clientStorage)
        glPixelStorei(GL_UNPACK_CLIENT_STORAGE_APPLE, GL_FALSE);
    glTexImage2D(mFaceTarget, static_cast<GLint>(mLevel), static_cast<GLint>(internal), static_cast<GLsizei>(mWidth),
                 static_cast<GLsizei>(mHeight), 0, format, type, nullptr);
}

HRESULT IDirect3DSurface_Mac::ClearNow()
{
    IDirect3DDevice_Mac* device = Device();
    if (mPath != kPathFramebuffer || !device)
        return D3DERR_INVALIDCALL;
    GLuint framebuffer = 0;
    glGenFramebuffersEXT(1, &framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    AttachToFramebuffer(GL_COLOR_ATTACHMENT0_EXT, true);
    const QELGLStateShadow& shadow = device->StateCache().Shadow();
    glDisable(GL_SCISSOR_TEST);
    glColorMask(1, 1, 1, 1);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(shadow.colorWriteMask[0], shadow.colorWriteMask[1], shadow.colorWriteMask[2], shadow.colorWriteMask[3]);
    if (shadow.scissorTest)
        glEnable(GL_SCISSOR_TEST);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, device->BoundFramebuffer());
    glDeleteFramebuffersEXT(1, &framebuffer);
    mCleared = true;
    return D3D_OK;
}

void IDirect3DSurface_Mac::AttachToFramebuffer(unsigned attachment, bool attach)
{
    if (mContainer)
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, mFaceTarget, attach ? mContainer->GLName() : 0, static_cast<GLint>(mLevel));
    else
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, attachment, GL_RENDERBUFFER_EXT, attach ? mRenderbuffer : 0);
}

HRESULT IDirect3DSurface_Mac::AttachAsRenderTarget(DWORD index)
{
    IDirect3DDevice_Mac* device = Device();
    if (!device)
        return D3D_OK;
    if (mPath == kPathFramebuffer) {
        mAttachment = GL_COLOR_ATTACHMENT0_EXT + index;
        device->BindFramebuffer();
        AttachToFramebuffer(mAttachment, true);
        device->SetFramebufferDrawBuffer(index, mAttachment);
    } else if (mPath == kPathDrawable) {
        device->UnbindFramebuffer();
        device->SetDrawBuffer(mAttachment);
    }
    return D3D_OK;
}

HRESULT IDirect3DSurface_Mac::DetachAsRenderTarget(DWORD index)
{
    IDirect3DDevice_Mac* device = Device();
    if (!device)
        return D3D_OK;
    if (mPath == kPathFramebuffer) {
        device->BindFramebuffer();
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT + index, GL_RENDERBUFFER_EXT, 0);
        if (mContainer)
            mContainer->BaseGenerateMipSubLevels(); // what was drawn reaches the sublevels
        if (index == 0) {
            device->UnbindFramebuffer();
        } else {
            device->SetFramebufferDrawBuffer(index, GL_NONE);
            if (!device->CurrentRenderTarget() || device->CurrentRenderTarget()->Path() != kPathFramebuffer)
                device->UnbindFramebuffer();
        }
    } else if (mPath == kPathDrawable && mContainer && HasUploadTarget()) {
        CopyDrawnImageIntoContainer();
    }
    return D3D_OK;
}

void IDirect3DSurface_Mac::CopyDrawnImageIntoContainer()
{
    QEL::GLStateCache& cache = Device()->StateCache();
    const unsigned target = mContainer->GLTarget();
    const unsigned previous = cache.GetBoundTexture(target);
    cache.BindTextureCached(target, mContainer->GLName(), false);
    const auto width = static_cast<GLsizei>(mWidth), height = static_cast<GLsizei>(mHeight);
    const auto drawableHeight = static_cast<GLint>(mDrawableHeight);
    if (mContainer->StorageMode() & 1) {
        for (GLint row = 0; row < height; ++row)
            glCopyTexSubImage2D(mFaceTarget, 0, 0, row, 0, drawableHeight - 1 - row, width, 1);
    } else {
        glCopyTexSubImage2D(mFaceTarget, 0, 0, 0, 0, drawableHeight - height, width, height);
    }
    cache.BindTextureCached(target, previous, false);
}

void IDirect3DSurface_Mac::AttachDepth()
{
    IDirect3DDevice_Mac* device = Device();
    if (mPath != kPathFramebuffer || !device)
        return;
    device->BindFramebuffer();
    AttachDepthToBoundFramebuffer();
}

void IDirect3DSurface_Mac::AttachColourToBoundFramebuffer() { AttachToFramebuffer(GL_COLOR_ATTACHMENT0_EXT, true); }

void IDirect3DSurface_Mac::AttachDepthToBoundFramebuffer()
{
    AttachToFramebuffer(GL_DEPTH_ATTACHMENT_EXT, true);
    if (mStencilRenderbuffer)
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, mStencilRenderbuffer);
    else if (Format() == D3DFMT_D24S8)
        AttachToFramebuffer(GL_STENCIL_ATTACHMENT_EXT, true);
}

void IDirect3DSurface_Mac::DetachDepth()
{
    IDirect3DDevice_Mac* device = Device();
    if (mPath != kPathFramebuffer || !device)
        return;
    device->BindFramebuffer();
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
    if (Format() == D3DFMT_D24S8 || mStencilRenderbuffer)
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
    if (!device->CurrentRenderTarget() || device->CurrentRenderTarget()->Path() != kPathFramebuffer)
        device->UnbindFramebuffer();
}

HRESULT IDirect3DSurface_Mac::ReadBackRenderTarget()
{
    IDirect3DDevice_Mac* device = Device();
    if (mContainer && mContainerType == D3DRTYPE_CUBETEXTURE)
        return D3D_OK;
    if (!mContainer || mPath == kPathFramebuffer || device->CurrentRenderTarget() == this)
        return device->GetRenderTargetData(this, this);
    // A drawable-path texture that is not the target holds what was copied into it.
    QEL::GLStateCache& cache = device->StateCache();
    const unsigned target = mContainer->GLTarget();
    const unsigned previous = cache.GetBoundTexture(target);
    cache.BindTextureCached(target, mContainer->GLName(), false);
    std::vector<uint32_t> pixels(size_t{mWidth} * mHeight);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(mFaceTarget, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    cache.BindTextureCached(target, previous, false);
    if (!(mContainer->StorageMode() & 1))
        QEL::FlipRowsVertically(pixels.data(), mWidth, mHeight, size_t{mWidth} * 4);
    const RECT whole{0, 0, static_cast<LONG>(mWidth), static_cast<LONG>(mHeight)};
    return D3DXLoadSurfaceFromMemory(this, nullptr, nullptr, pixels.data(), D3DFMT_A8R8G8B8, mWidth * 4, nullptr, &whole, D3DX_FILTER_POINT,
                                     0);
}

HRESULT IDirect3DSurface_Mac::WriteBackRenderTarget()
{
    // What the program wrote into the system copy is drawn into the target;
    // the copy is read as it stands, not read back from GL again.
    IDirect3DDevice_Mac* device = Device();
    if (!device || (mContainer && mContainerType == D3DRTYPE_CUBETEXTURE))
        return D3D_OK;
    if (mPath == kPathFramebuffer && !mCleared)
        ClearNow();
    const RECT whole{0, 0, static_cast<LONG>(mWidth), static_cast<LONG>(mHeight)};
    mBusy = true;
    const HRESULT result = device->StretchFromImage(this, this, whole, whole, false);
    mBusy = false;
    return result;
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

ULONG IDirect3DSurface_Mac::AddRef()
{
    return mContainer ? mContainer->AddRef() : IUnknown_Mac::AddRef();
}

ULONG IDirect3DSurface_Mac::Release()
{
    return mContainer ? mContainer->Release() : IUnknown_Mac::Release();
}

HRESULT IDirect3DSurface_Mac::GetContainer(REFIID riid, void** container)
{
    if (!mContainer) {
        if (container)
            *container = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return mContainer->QueryInterface(riid, container);
}

HRESULT IDirect3DSurface_Mac::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    // A level reports its texture's type, as the texture's GetLevelDesc does.
    *desc = D3DSURFACE_DESC{Format(), mContainer ? mContainerType : D3DRTYPE_SURFACE, Usage(), Pool(), D3DMULTISAMPLE_NONE, 0, mWidth, mHeight};
    return D3D_OK;
}

HRESULT IDirect3DSurface_Mac::LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags)
{
    if (!Device())
        return D3DERR_NOTAVAILABLE;
    if (!lockedRect || (Usage() & D3DUSAGE_DEPTHSTENCIL))
        return D3DERR_INVALIDCALL;
    if (!mSystemCopy)
        return D3DERR_NOTAVAILABLE; // a render target of a format without a byte size
    if ((Usage() & D3DUSAGE_RENDERTARGET) && !mBusy) {
        // A render target is read back into its system copy first; the
        // nested locks of the read-back skip this.
        mBusy = true;
        const HRESULT result = ReadBackRenderTarget();
        mBusy = false;
        if (FAILED(result))
            return result;
    }
    const RECT whole{0, 0, static_cast<LONG>(mWidth), static_cast<LONG>(mHeight)};
    const RECT r = rect ? *rect : whole;
    // A rectangle outside the surface would hand out memory the surface does not own.
    if (r.left < 0 || r.top < 0 || r.right > whole.right || r.bottom > whole.bottom || r.left >= r.right || r.top >= r.bottom)
        return D3DERR_INVALIDCALL;
    const bool dxt = QEL::IsDXTFormat(Format());
    UINT offset = 0, length = mImageSize;
    if (!dxt) {
        const UINT bpp = QEL::BytesPerPixel(Format());
        offset = static_cast<UINT>(r.top) * mRowPitch + static_cast<UINT>(r.left) * bpp;
        length = static_cast<UINT>(r.bottom - 1) * mRowPitch + static_cast<UINT>(r.right) * bpp - offset;
    }
    const bool readOnly = (flags & (D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE)) != 0;
    BYTE* address = mSystemCopy + offset;
    mLocks.push_back(LockInfo{flags, offset, length, address, readOnly});
    lockedRect->Pitch = static_cast<INT>(mRowPitch);
    lockedRect->pBits = dxt ? address + static_cast<UINT>(r.left / 4) * BlockBytes(Format()) + static_cast<UINT>(r.top / 4) * mRowPitch : address;
    return D3D_OK;
}

HRESULT IDirect3DSurface_Mac::UnlockRect()
{
    if (!Device())
        return D3DERR_NOTAVAILABLE;
    if (mLocks.empty())
        return D3DERR_INVALIDCALL;
    const LockInfo lock = mLocks.back();
    mLocks.pop_back();
    if (mBusy)
        return D3D_OK;
    if (lock.readOnly)
        return D3D_OK;
    if (Usage() & D3DUSAGE_RENDERTARGET)
        return mLocks.empty() ? WriteBackRenderTarget() : D3D_OK;
    if (mPixelBuffer) {
        // Only the locked range goes to the pixel buffer, along the GL's queue.
        glBindBufferARB(GL_PIXEL_UNPACK_BUFFER, mPixelBuffer);
        QEL::SendBufferBytes(GL_PIXEL_UNPACK_BUFFER, lock.offset, lock.length, mSystemCopy + lock.offset);
        glBindBufferARB(GL_PIXEL_UNPACK_BUFFER, 0);
    }
    if (mContainer && HasUploadTarget() && mLocks.empty())
        return Upload();
    return D3D_OK;
}

bool IDirect3DSurface_Mac::HasUploadTarget() const
{
    if (!mContainer)
        return false;
    const unsigned target = mContainer->GLTarget();
    return target == GL_TEXTURE_2D || target == GL_TEXTURE_RECTANGLE_ARB || target == GL_TEXTURE_CUBE_MAP;
}

HRESULT IDirect3DSurface_Mac::Upload()
{
    IDirect3DDevice_Mac* device = Device();
    if (!device || !mContainer || !HasUploadTarget() || !mSystemCopy)
        return D3DERR_NOTAVAILABLE;
    QEL::GLStateCache& cache = device->StateCache();
    cache.BindTextureCached(mContainer->GLTarget(), mContainer->GLName(), false);
    unsigned internal = 0, format = 0, type = 0;
    bool compressed = false;
    UINT pitch = mRowPitch;
    std::unique_ptr<BYTE[]> converted;
    const BYTE* data = mPixelBuffer ? nullptr : mSystemCopy; // with a pixel buffer bound: offset 0 in it
    if (mPixelBuffer)
        glBindBufferARB(GL_PIXEL_UNPACK_BUFFER, mPixelBuffer);
    else if (device->GLCaps().clientStorage)
        glPixelStorei(GL_UNPACK_CLIENT_STORAGE_APPLE, mRowPitch % 32 == 0);
    if (ConvertForUpload(data, &converted, &internal, &format, &type, &compressed, &pitch))
        data = converted.get();
    const auto level = static_cast<GLint>(mLevel);
    const auto width = static_cast<GLsizei>(mWidth), height = static_cast<GLsizei>(mHeight);
    if (compressed) {
        glCompressedTexImage2DARB(mFaceTarget, level, internal, width, height, 0, static_cast<GLsizei>(mImageSize), data);
    } else {
        glPixelStorei(GL_UNPACK_ALIGNMENT, pitch % 4 == 0 ? 4 : pitch % 2 == 0 ? 2 : 1);
        glTexSubImage2D(mFaceTarget, level, 0, 0, width, height, format, type, data);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    if (mPixelBuffer)
        glBindBufferARB(GL_PIXEL_UNPACK_BUFFER, 0);
    mStale = false;
    if (mLevel == 0) {
        mContainer->BaseGenerateMipSubLevels();
        if (!mContainer->GeneratesMipmaps() && !(Usage() & D3DUSAGE_RENDERTARGET))
            mContainer->MarkSublevelsStale(this);
    }
    cache.RebindTextureEverywhere(mContainer->GLTarget(), mContainer->GLName());
    return D3D_OK;
}

HRESULT IDirect3DSurface_Mac::UploadWhole()
{
    if (mPixelBuffer && mSystemCopy) {
        glBindBufferARB(GL_PIXEL_UNPACK_BUFFER, mPixelBuffer);
        QEL::SendBufferBytes(GL_PIXEL_UNPACK_BUFFER, 0, mImageSize, mSystemCopy);
        glBindBufferARB(GL_PIXEL_UNPACK_BUFFER, 0);
    }
    return Upload();
}

unsigned IDirect3DSurface_Mac::StoredInternalFormat(unsigned tableFormat) const
{
    const IDirect3DDevice_Mac* device = Device();
    const unsigned sRGB = QEL::SRGBStorageFormat(Format());
    return device && device->GLCaps().sRGBStorage && sRGB ? sRGB : tableFormat;
}

bool IDirect3DSurface_Mac::ConvertForUpload(const BYTE* data, std::unique_ptr<BYTE[]>* converted, unsigned* internal, unsigned* format,
                                            unsigned* type, bool* compressed, UINT* pitch)
{
    *internal = *format = *type = 0; // a format the table does not know never reaches GL with stale values
    QEL::GetGLTextureFormat(Format(), internal, format, type);
    *internal = StoredInternalFormat(*internal);
    *compressed = QEL::IsDXTFormat(Format());
    auto asARGB = [&](QEL::ImageBytes pixels) {
        *internal = GL_RGBA, *format = GL_BGRA, *type = GL_UNSIGNED_INT_8_8_8_8_REV, *pitch = mWidth * 4;
        *compressed = false;
        if (converted)
            converted->reset(pixels.release());
        return data != nullptr;
    };
    if (*compressed && mContainer && mContainer->IsNPOT()) {
        // Rectangle and non-power-of-two textures take no compressed images.
        switch (Format()) {
        case D3DFMT_DXT1: return asARGB(data ? QEL::DecodeDXT1(data, mWidth, mHeight, mRowPitch) : nullptr);
        case D3DFMT_DXT2:
        case D3DFMT_DXT3: return asARGB(data ? QEL::DecodeDXT3(data, mWidth, mHeight, mRowPitch) : nullptr);
        default: return asARGB(data ? QEL::DecodeDXT5(data, mWidth, mHeight, mRowPitch) : nullptr);
        }
    }
    if (Format() == D3DFMT_P8) {
        if (!data)
            return asARGB(nullptr);
        // Palette 0 as it is now; a later change waits for the next upload.
        PALETTEENTRY palette[256];
        Device()->GetPaletteEntries(0, palette);
        return asARGB(QEL::ConvertToARGB32(D3DFMT_P8, palette, {data, mRowPitch}, mWidth, mHeight));
    }
    if (Format() == D3DFMT_A4L4) {
        // GL reads two bytes per pixel for luminance-alpha: widen each nibble to a byte.
        *internal = GL_LUMINANCE8_ALPHA8, *format = GL_LUMINANCE_ALPHA, *type = GL_UNSIGNED_BYTE, *pitch = mWidth * 2;
        if (!data || !converted)
            return false;
        converted->reset(new BYTE[size_t{mWidth} * mHeight * 2]);
        for (UINT y = 0; y < mHeight; ++y)
            for (UINT x = 0; x < mWidth; ++x) {
                const BYTE v = data[size_t{y} * mRowPitch + x];
                (*converted)[(size_t{y} * mWidth + x) * 2] = static_cast<BYTE>((v & 0xF) * 17);
                (*converted)[(size_t{y} * mWidth + x) * 2 + 1] = static_cast<BYTE>((v >> 4) * 17);
            }
        return true;
    }
    if (Format() == D3DFMT_L6V5U5 || Format() == D3DFMT_X8L8V8U8) {
        // (u, v, luminance, 1) in 16 signed bits. The signed deltas keep
        // their two's-complement value over the largest positive one (the
        // most negative reads -1, as signed normalised values do); the
        // luminance is unsigned.
        *pitch = mWidth * 8;
        if (!data || !converted)
            return false;
        converted->reset(new BYTE[size_t{mWidth} * mHeight * 8]);
        auto* out = reinterpret_cast<int16_t*>(converted->get());
        const bool small = Format() == D3DFMT_L6V5U5;
        auto widen = [](int value, int largest) { return static_cast<int16_t>(std::max(-32767, value * 32767 / largest)); };
        for (UINT y = 0; y < mHeight; ++y)
            for (UINT x = 0; x < mWidth; ++x, out += 4) {
                const BYTE* in = data + size_t{y} * mRowPitch + size_t{x} * (small ? 2 : 4);
                if (small) {
                    const unsigned bits = unsigned(in[0]) | unsigned(in[1]) << 8;
                    const auto signed5 = [](unsigned v) { return int(v & 15) - int(v & 16); };
                    out[0] = widen(signed5(bits), 15);
                    out[1] = widen(signed5(bits >> 5), 15);
                    out[2] = widen(int(bits >> 10), 63);
                } else {
                    out[0] = widen(int8_t(in[0]), 127);
                    out[1] = widen(int8_t(in[1]), 127);
                    out[2] = widen(in[2], 255);
                }
                out[3] = 32767;
            }
        return true;
    }
    return false;
}
