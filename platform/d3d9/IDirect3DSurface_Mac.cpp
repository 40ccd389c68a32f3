#include "platform/d3d9/IDirect3DSurface_Mac.h"

#include "platform/d3d9/IDirect3DBaseTexture_Mac.h"
#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/PixelCodecs.h"
#include "platform/d3d9/PixelFormats.h"

#include <OpenGL/gl.h>

#include <new>

namespace {

// Largest image a surface keeps in its system copy (its size must fit the 32-bit sizes of the interface).
constexpr uint64_t kMaxImageBytes = 0x7FFFFFFF;

uint32_t BlockBytes(D3DFORMAT format) { return format == D3DFMT_DXT1 ? 8 : 16; }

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
    if (windowFlag) {
        mAttachment = Usage() & D3DUSAGE_RENDERTARGET ? GL_BACK : 0;
        return D3D_OK;
    }
    // Render targets and depth surfaces of their own need framebuffer objects, which this layer does not make yet.
    if (Usage() & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL))
        return D3DERR_NOTAVAILABLE;
    const uint64_t imageBytes = QEL::ImageByteSize(Format(), width, 1, 1) == 0
                                    ? 0
                                    : (QEL::IsDXTFormat(Format()) ? uint64_t{(width + 3) / 4} * ((height + 3) / 4) * BlockBytes(Format())
                                                                  : uint64_t{QEL::ImageByteSize(Format(), width, 1, 1)} * height);
    if (width == 0 || height == 0 || imageBytes == 0 || imageBytes > kMaxImageBytes)
        return D3DERR_NOTAVAILABLE; // a format without a byte size, or a size no image can have
    mImageSize = static_cast<UINT>(imageBytes);
    mRowPitch = QEL::ImageByteSize(Format(), width, 1, 1);
    if (container && HasUploadTarget()) {
        unsigned internal = 0, format = 0, type = 0;
        bool compressed = false;
        UINT pitch = 0;
        ConvertForUpload(nullptr, nullptr, &internal, &format, &type, &compressed, &pitch);
        if (!compressed) // compressed levels are defined by their first upload
            glTexImage2D(faceTarget, static_cast<GLint>(level), static_cast<GLint>(internal), static_cast<GLsizei>(width),
                         static_cast<GLsizei>(height), 0, format, type, nullptr);
    }
    mSystemCopy.reset(new (std::nothrow) BYTE[mImageSize]());
    return mSystemCopy ? D3D_OK : E_OUTOFMEMORY;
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
        return D3DERR_NOTAVAILABLE; // the window's buffers are read back by GetRenderTargetData
    const RECT whole{0, 0, static_cast<LONG>(mWidth), static_cast<LONG>(mHeight)};
    const RECT r = rect ? *rect : whole;
    // A rectangle outside the surface would hand out memory the surface does not own.
    if (r.left < 0 || r.top < 0 || r.right > whole.right || r.bottom > whole.bottom || r.left >= r.right || r.top >= r.bottom)
        return D3DERR_INVALIDCALL;
    const bool dxt = QEL::IsDXTFormat(Format());
    UINT offset = 0, length = mImageSize;
    BYTE* address = mSystemCopy.get();
    if (!dxt) {
        const UINT bpp = QEL::BytesPerPixel(Format());
        offset = static_cast<UINT>(r.top) * mRowPitch + static_cast<UINT>(r.left) * bpp;
        length = static_cast<UINT>(r.bottom - 1) * mRowPitch + static_cast<UINT>(r.right) * bpp - offset;
        address += offset;
    }
    const bool readOnly = (flags & (D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE)) != 0;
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
    if (lock.readOnly)
        return D3D_OK;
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
    const BYTE* data = mSystemCopy.get();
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
    cache.RebindTextureEverywhere(mContainer->GLTarget(), mContainer->GLName());
    return D3D_OK;
}

bool IDirect3DSurface_Mac::ConvertForUpload(const BYTE* data, std::unique_ptr<BYTE[]>* converted, unsigned* internal, unsigned* format,
                                            unsigned* type, bool* compressed, UINT* pitch)
{
    *internal = *format = *type = 0; // a format the table does not know never reaches GL with stale values
    QEL::GetGLTextureFormat(Format(), internal, format, type);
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
        case D3DFMT_DXT1:
            *internal = GL_RGB5_A1, *format = GL_BGRA, *type = GL_UNSIGNED_SHORT_1_5_5_5_REV, *pitch = mWidth * 2;
            *compressed = false;
            if (data && converted)
                converted->reset(QEL::DecodeDXT1ToA1R5G5B5(data, mWidth, mHeight, mRowPitch).release());
            return data != nullptr;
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
    return false;
}
