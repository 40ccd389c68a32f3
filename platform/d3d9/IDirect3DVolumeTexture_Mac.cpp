/*
 * Keeps volume textures as one system memory block per level and uploads a whole level to a GL 3D
 * texture when it is unlocked. LockBox allocates the block on first use and returns a pointer into
 * it; UnlockBox passes the block to UploadLevel unless the lock was read-only. IDirect3DVolume_Mac
 * is a light handle on one level that holds a reference to the texture and forwards its calls
 * there. Init has to run first, as it creates the GL name and the per-level arrays.
 */
#include "platform/d3d9/IDirect3DVolumeTexture_Mac.h"

#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/PixelCodecs.h"
#include "platform/d3d9/PixelFormats.h"

#include <OpenGL/gl.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Largest level block a volume keeps (its size must fit the 32-bit sizes of the interface).
constexpr uint64_t kMaxLevelBytes = 0x7FFFFFFF;

// Gives the widest alignment, up to 4, that adds no padding to a row. GL rounds each row up to the
// alignment: five 3-byte pixels make 15 bytes, which under an alignment of 4 would be read as 16
// and shear the image, so 15 gives 1 and 6 gives 2.
GLint UnpackAlignment(uint32_t rowBytes) { return rowBytes % 4 == 0 ? 4 : rowBytes % 2 == 0 ? 2 : 1; }

} // namespace

IDirect3DVolumeTexture_Mac::IDirect3DVolumeTexture_Mac(IDirect3DDevice_Mac* device, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : IDirect3DBaseTexture_Mac(device, D3DRTYPE_VOLUMETEXTURE, usage, format, pool)
{
    // Name 0 marks a texture without Init; GetLevelDesc and GetVolumeLevel refuse to work on it.
    SetGLTexture(GL_TEXTURE_3D, 0);
    SetSize(0, 0, 0, 0);
}

HRESULT IDirect3DVolumeTexture_Mac::Init(UINT width, UINT height, UINT depth, UINT levels)
{
    if (Usage() & D3DUSAGE_RENDERTARGET)
        return D3DERR_INVALIDCALL;
    if (!Device())
        return D3DERR_NOTAVAILABLE;
    GLuint name = 0;
    glGenTextures(1, &name);
    SetGLTexture(GL_TEXTURE_3D, name);
    SetSize(width, height, depth, levels);
    // The blocks start out null, so a level costs no system memory until it is first locked.
    mBlocks.resize(levels);
    mLockFlags.assign(levels, 0);
    return D3D_OK;
}

HRESULT IDirect3DVolumeTexture_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    if (!object)
        return E_POINTER;
    if (interfaceId == IID_IUnknown)
        *object = static_cast<IUnknown_Mac*>(this);
    else if (interfaceId == IID_IDirect3DResource9 || interfaceId == IID_IDirect3DBaseTexture9 || interfaceId == IID_IDirect3DVolumeTexture9)
        *object = static_cast<IDirect3DVolumeTexture9*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

// Halves each size per level but stops at 1: a 16 x 4 x 2 volume has a level 2 of 4 x 1 x 1.
void IDirect3DVolumeTexture_Mac::LevelSize(UINT level, UINT* width, UINT* height, UINT* depth) const
{
    *width = std::max(1u, Width() >> level);
    *height = std::max(1u, Height() >> level);
    *depth = std::max(1u, Depth() >> level);
}

HRESULT IDirect3DVolumeTexture_Mac::GetLevelDesc(UINT level, D3DVOLUME_DESC* desc)
{
    if (GLName() == 0 || level >= BaseGetLevelCount() || !desc)
        return D3DERR_INVALIDCALL;
    UINT w = 0, h = 0, d = 0;
    LevelSize(level, &w, &h, &d);
    *desc = D3DVOLUME_DESC{Format(), D3DRTYPE_VOLUMETEXTURE, Usage(), Pool(), w, h, d};
    return D3D_OK;
}

HRESULT IDirect3DVolumeTexture_Mac::GetVolumeLevel(UINT level, IDirect3DVolume9** volume)
{
    if (!Device())
        return D3DERR_NOTAVAILABLE;
    if (GLName() == 0 || level >= BaseGetLevelCount() || !volume)
        return D3DERR_INVALIDCALL;
    // Each call makes a new handle, so two requests for one level return different objects that
    // share the same pixels. The sizes are passed as 0 because the handle asks the texture for
    // them.
    auto* made = new IDirect3DVolume_Mac(Device());
    made->Init(this, IDirect3DVolume_Mac::kTextureLevel, 0, 0, 0, level);
    *volume = made;
    return D3D_OK;
}

// Bytes of one pixel or, with compressed set, of one 4 x 4 block. 0 means the format cannot be
// locked.
uint32_t IDirect3DVolumeTexture_Mac::UnitBytes(bool* compressed) const
{
    *compressed = false;
    switch (Format()) {
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8L8: return 2;
    case D3DFMT_A8:
    case D3DFMT_L8: return 1;
    case D3DFMT_DXT1: *compressed = true; return 8;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: *compressed = true; return 16;
    case D3DFMT_A4L4:
    case D3DFMT_P8: return 0; // GL takes neither as it is
    default: return QEL::BytesPerPixel(Format());
    }
}

HRESULT IDirect3DVolumeTexture_Mac::LockBox(UINT level, D3DLOCKED_BOX* lockedBox, const D3DBOX* box, DWORD flags)
{
    if (!Device())
        return D3DERR_NOTAVAILABLE;
    if (!lockedBox)
        return D3D_OK;
    if (level >= BaseGetLevelCount())
        return D3DERR_INVALIDCALL;
    bool compressed = false;
    const uint32_t unit = UnitBytes(&compressed);
    if (unit == 0)
        return D3DERR_INVALIDCALL;
    UINT w = 0, h = 0, d = 0;
    LevelSize(level, &w, &h, &d);
    const D3DBOX b = box ? *box : D3DBOX{0, 0, w, h, 0, d};
    // A box outside the level would hand out memory the level does not own.
    if (b.Left >= b.Right || b.Top >= b.Bottom || b.Front >= b.Back || b.Right > w || b.Bottom > h || b.Back > d)
        return D3DERR_INVALIDCALL;
    // Partial blocks at the edges count as whole ones. A 10 x 6 DXT1 level has 3 blocks a row, 24
    // bytes, and 2 block rows, 48 bytes a slice.
    const uint64_t rowPitch = compressed ? uint64_t{(w + 3) / 4} * unit : uint64_t{w} * unit;
    const uint64_t slicePitch = rowPitch * (compressed ? (h + 3) / 4 : h);
    // Checked in 64 bits before the pitches are narrowed to INT below.
    if (slicePitch * d > kMaxLevelBytes)
        return D3DERR_INVALIDCALL;
    // The block covers the whole level even for a small box, because the upload sends the whole
    // level. It is kept after unlock, so a later partial lock still finds the other pixels.
    if (!mBlocks[level]) {
        mBlocks[level].reset(new (std::nothrow) uint8_t[slicePitch * d]);
        if (!mBlocks[level])
            return D3DERR_INVALIDCALL;
    }
    // UnlockBox gets no flags of its own and reads these; a second lock of the level replaces
    // them.
    mLockFlags[level] = flags;
    // Compressed corners round down to the block that holds them. In the 10 x 6 DXT1 level, Front
    // 1, Top 4 and Left 4 give 48 + 24 + 8 = 80, and Left 5 gives the same.
    const uint64_t offset = compressed ? b.Front * slicePitch + (b.Top / 4) * rowPitch + (b.Left / 4) * unit
                                       : b.Front * slicePitch + b.Top * rowPitch + uint64_t{b.Left} * unit;
    lockedBox->RowPitch = static_cast<INT>(rowPitch);
    lockedBox->SlicePitch = static_cast<INT>(slicePitch);
    lockedBox->pBits = mBlocks[level].get() + offset;
    return D3D_OK;
}

HRESULT IDirect3DVolumeTexture_Mac::UnlockBox(UINT level)
{
    if (!Device())
        return D3DERR_NOTAVAILABLE;
    if (level >= BaseGetLevelCount() || !mBlocks[level])
        return D3DERR_INVALIDCALL;
    if (mLockFlags[level] & D3DLOCK_READONLY)
        return D3D_OK;
    BindTexture();
    return UploadLevel(level);
}

// Sends the complete block, whatever box was locked. The sizes from ImageByteSize have to agree
// with the pitches LockBox handed out, since the caller filled the block by those.
HRESULT IDirect3DVolumeTexture_Mac::UploadLevel(UINT level)
{
    IDirect3DDevice_Mac* device = Device();
    if (!device)
        return D3DERR_NOTAVAILABLE;
    if (level >= BaseGetLevelCount() || !mBlocks[level])
        return D3DERR_INVALIDCALL;
    QEL::GLStateCache& cache = device->StateCache();
    cache.BindTextureCached(GL_TEXTURE_3D, GLName(), false);
    UINT w = 0, h = 0, d = 0;
    LevelSize(level, &w, &h, &d);
    uint32_t rowBytes = QEL::ImageByteSize(Format(), w, 1, 1);
    unsigned internal = 0, format = 0, type = 0;
    QEL::GetGLTextureFormat(Format(), &internal, &format, &type);
    const uint8_t* block = mBlocks[level].get();
    const auto glLevel = static_cast<GLint>(level);
    if (QEL::IsDXTFormat(Format())) {
        // GL's S3TC formats are for 2D images only: the slices are decoded one
        // by one, into eight bits a channel, since the colours a block
        // interpolates between its endpoints need them (DXT1 as well).
        const uint32_t pixelBytes = 4;
        const uint32_t slicePitch = QEL::ImageByteSize(Format(), w, h, 1);
        // The vector starts zeroed, so a slice whose decoding fails is uploaded as transparent
        // black.
        std::vector<uint8_t> decoded(size_t{w} * h * d * pixelBytes);
        for (UINT z = 0; z < d; ++z) {
            const uint8_t* slice = block + size_t{z} * slicePitch;
            // DXT2 is stored like DXT3, and DXT4 like DXT5; the pairs differ only in whether the
            // colours are premultiplied by alpha, so they share decoders.
            const QEL::ImageBytes pixels = Format() == D3DFMT_DXT1 ? QEL::DecodeDXT1(slice, w, h, rowBytes)
                                         : Format() == D3DFMT_DXT2 || Format() == D3DFMT_DXT3 ? QEL::DecodeDXT3(slice, w, h, rowBytes)
                                                                                                : QEL::DecodeDXT5(slice, w, h, rowBytes);
            if (pixels)
                std::memcpy(decoded.data() + size_t{z} * w * h * pixelBytes, pixels.get(), size_t{w} * h * pixelBytes);
        }
        internal = GL_RGBA;
        type = GL_UNSIGNED_INT_8_8_8_8_REV;
        rowBytes = w * pixelBytes;
        // With client storage GL may go on reading the caller's memory after the call, and decoded
        // is gone at the end of this branch, so GL has to take a copy.
        if (device->GLCaps().clientStorage)
            glPixelStorei(GL_UNPACK_CLIENT_STORAGE_APPLE, GL_FALSE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, UnpackAlignment(rowBytes));
        glTexImage3D(GL_TEXTURE_3D, glLevel, static_cast<GLint>(internal), static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                     static_cast<GLsizei>(d), 0, GL_BGRA, type, decoded.data());
    } else {
        glPixelStorei(GL_UNPACK_ALIGNMENT, UnpackAlignment(rowBytes));
        glTexImage3D(GL_TEXTURE_3D, glLevel, static_cast<GLint>(internal), static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                     static_cast<GLsizei>(d), 0, format, type, block);
    }
    // Back to GL's default, so later uploads do not inherit a narrower alignment.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Uploading the levels in order leaves the maximum level at the last one uploaded.
    cache.SetTextureMaxLevel(GL_TEXTURE_3D, &TexParams(), false,
                             level == 0 ? static_cast<int32_t>(BaseGetLevelCount()) - 1 : static_cast<int32_t>(level));
    return D3D_OK;
}

IDirect3DVolume_Mac::IDirect3DVolume_Mac(IDirect3DDevice_Mac* device) : IDirect3DDeviceDependent_QEL(device) {}

// This may be the last reference to the texture, which then goes together with the handle.
IDirect3DVolume_Mac::~IDirect3DVolume_Mac()
{
    if (mContainer)
        mContainer->Release();
}

HRESULT IDirect3DVolume_Mac::Init(IDirect3DVolumeTexture_Mac* container, Kind kind, UINT width, UINT height, UINT depth, UINT level)
{
    if (container)
        container->AddRef(); // the texture stays while a handle on one of its levels lives
    mContainer = container;
    mKind = kind;
    mWidth = width;
    mHeight = height;
    mDepth = depth;
    mLevel = level;
    // A standalone volume has no pixels behind it: its sizes are kept for GetDesc, but the caller
    // gets an error, and both lock calls refuse it.
    return kind == kStandalone ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT IDirect3DVolume_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    if (!object)
        return E_POINTER;
    if (interfaceId == IID_IUnknown)
        *object = static_cast<IUnknown_Mac*>(this);
    else if (interfaceId == IID_IDirect3DVolume9)
        *object = static_cast<IDirect3DVolume9*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT IDirect3DVolume_Mac::GetContainer(REFIID riid, void** container)
{
    if (!mContainer)
        return D3DERR_INVALIDCALL;
    // The query adds the reference the caller has to release, and it accepts only the interfaces
    // the texture answers to.
    return mContainer->QueryInterface(riid, container);
}

HRESULT IDirect3DVolume_Mac::GetDesc(D3DVOLUME_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    // A level's description is read from the texture, so the handle's own sizes matter only when
    // it is standalone.
    if (mKind == kTextureLevel && mContainer)
        return mContainer->GetLevelDesc(mLevel, desc);
    if (mKind == kStandalone) {
        *desc = D3DVOLUME_DESC{D3DFMT_UNKNOWN, D3DRTYPE_VOLUME, 0, D3DPOOL_DEFAULT, mWidth, mHeight, mDepth};
        return D3D_OK;
    }
    return D3DERR_INVALIDCALL;
}

HRESULT IDirect3DVolume_Mac::LockBox(D3DLOCKED_BOX* lockedBox, const D3DBOX* box, DWORD flags)
{
    if (mKind != kTextureLevel || !mContainer)
        return D3DERR_INVALIDCALL;
    // Block and lock flags live in the texture, so a lock through one handle can be ended through
    // another handle on that level or through the texture itself.
    return mContainer->LockBox(mLevel, lockedBox, box, flags);
}

HRESULT IDirect3DVolume_Mac::UnlockBox()
{
    if (mKind != kTextureLevel || !mContainer)
        return D3DERR_INVALIDCALL;
    return mContainer->UnlockBox(mLevel);
}
