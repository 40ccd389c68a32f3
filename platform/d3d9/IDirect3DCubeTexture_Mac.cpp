/*
 * Builds a cube map as one GL texture with a surface object for every level of every face, and
 * hands those surfaces to the game for locking. Init makes the GL name first, then the surfaces
 * that load into its faces, and sets GL's level range last. Locks go straight to the face's
 * surface. A change to a level 0 can mark the levels below it stale; they wait under
 * mStaleSublevels until UploadStaleSublevels sends them.
 */
#include "platform/d3d9/IDirect3DCubeTexture_Mac.h"

#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/IDirect3DSurface_Mac.h"
#include "platform/d3d9/PixelFormats.h"
#include "platform/d3d9/IDirect3DTexture_Mac.h"

#include <OpenGL/gl.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

IDirect3DCubeTexture_Mac::IDirect3DCubeTexture_Mac(IDirect3DDevice_Mac* device, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : IDirect3DBaseTexture_Mac(device, D3DRTYPE_CUBETEXTURE, usage, format, pool)
{
}

IDirect3DCubeTexture_Mac::~IDirect3DCubeTexture_Mac()
{
    // A level may outlive the cube if the game holds a reference, so it drops its pointer to the
    // container before the cube gives up its own reference.
    for (std::vector<IDirect3DSurface_Mac*>& face : mFaces)
        for (IDirect3DSurface_Mac* level : face) {
            level->ForgetContainer();
            level->Release();
        }
}

// A failure part way returns at once and leaves the levels made so far in mFaces, where the
// destructor releases them.
HRESULT IDirect3DCubeTexture_Mac::Init(UINT edge, UINT levels)
{
    IDirect3DDevice_Mac* device = Device();
    if (!device)
        return D3DERR_NOTAVAILABLE;
    // A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95 is 64.
    const bool npot = (edge & (edge - 1)) != 0;
    const bool autoGen = (Usage() & D3DUSAGE_AUTOGENMIPMAP) != 0;
    if (autoGen && (levels > 1 || Pool() == D3DPOOL_SYSTEMMEM))
        return D3DERR_INVALIDCALL; // the sublevels are the texture's own, made in video memory
    // Both 0 and 0xFFFFFFFF ask for the full chain down to one texel.
    UINT count = levels == 0 || levels == 0xFFFFFFFF ? FullMipChain(edge, edge) : levels;
    if (autoGen)
        count = 1; // the program sees level 0; GL keeps the chain made from it
    if (npot && !device->GLCaps().npot)
        return D3DERR_NOTAVAILABLE; // cube maps have no rectangle fallback
    QEL::GLStateCache& cache = device->StateCache();
    GLuint name = 0;
    glGenTextures(1, &name);
    SetSize(edge, edge, 1, count);
    SetGLTexture(GL_TEXTURE_CUBE_MAP, name);
    SetFlags(npot, false, false);
    cache.BindTextureCached(GL_TEXTURE_CUBE_MAP, name, false);
    // GL decodes an sRGB-stored texture unless told otherwise; Direct3D decodes only where a sampler asks.
    if (device->GLCaps().sRGBStorage)
        cache.SetTextureSRGBDecode(GL_TEXTURE_CUBE_MAP, &TexParams(), false);
    // Face by face, levels within each face; the offsets are looked up in the same order. With 7
    // levels, face 2 level 3 is entry 2 * 7 + 3 = 17, and for an edge of 64 it measures 8 by 8.
    std::vector<std::pair<UINT, UINT>> sizes;
    for (UINT f = 0; f < 6; ++f)
        for (UINT i = 0; i < count; ++i)
            sizes.emplace_back(std::max(1u, edge >> i), std::max(1u, edge >> i));
    std::vector<size_t> offsets;
    const std::shared_ptr<BYTE[]> block = IDirect3DSurface_Mac::LevelBlock(Format(), Usage(), sizes, &offsets);
    for (UINT f = 0; f < 6; ++f) {
        mFaces[f].reserve(count);
        for (UINT i = 0; i < count; ++i) {
            auto* level = new IDirect3DSurface_Mac(device, Usage(), Format(), Pool());
            // Stored before its Init, so that a level whose Init fails is still released with the
            // cube.
            mFaces[f].push_back(level);
            if (block)
                level->ShareSystemCopy(block, offsets[size_t{f} * count + i]);
            const UINT size = std::max(1u, edge >> i);
            if (const HRESULT result = level->Init(this, D3DRTYPE_CUBETEXTURE, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, size, size, i, false);
                FAILED(result))
                return result; // a level without storage would lose what is written into it
            // Drawn bottom row first, the cube's Y faces trade places: +Y draws into GL's -Y face and -Y into +Y.
            if (IsFlipped() && (f == D3DCUBEMAP_FACE_POSITIVE_Y || f == D3DCUBEMAP_FACE_NEGATIVE_Y))
                level->SetFaceTarget(f == D3DCUBEMAP_FACE_POSITIVE_Y ? GL_TEXTURE_CUBE_MAP_NEGATIVE_Y : GL_TEXTURE_CUBE_MAP_POSITIVE_Y);
        }
    }
    if (autoGen && QEL::GeneratesMipmaps(Format())) {
        SetGLMipLevels(FullMipChain(edge, edge));
        BaseGenerateMipSubLevels(); // the chain exists from the start
        cache.BindTextureCached(GL_TEXTURE_CUBE_MAP, name, false);
    }
    // Levels count from 0, so 7 levels give a maximum of 6. Left at GL's default, a shorter chain
    // would count as incomplete under a mipmapping filter.
    cache.SetTextureMaxLevel(GL_TEXTURE_CUBE_MAP, &TexParams(), false, static_cast<int32_t>(GLMipLevels()) - 1);
    return D3D_OK;
}

HRESULT IDirect3DCubeTexture_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    if (!object)
        return E_POINTER;
    if (interfaceId == IID_IUnknown)
        *object = static_cast<IUnknown_Mac*>(this);
    else if (interfaceId == IID_IDirect3DResource9 || interfaceId == IID_IDirect3DBaseTexture9 || interfaceId == IID_IDirect3DCubeTexture9)
        *object = static_cast<IDirect3DCubeTexture9*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

IDirect3DSurface_Mac* IDirect3DCubeTexture_Mac::Level(D3DCUBEMAP_FACES face, UINT level) const
{
    // The faces are empty until Init fills them, so an early call gets null as well.
    return face < 6 && level < mFaces[face].size() ? mFaces[face][level] : nullptr;
}

HRESULT IDirect3DCubeTexture_Mac::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (GLName() == 0 || level >= BaseGetLevelCount() || !desc)
        return D3DERR_INVALIDCALL;
    const UINT size = std::max(1u, Width() >> level);
    *desc = D3DSURFACE_DESC{Format(), D3DRTYPE_CUBETEXTURE, Usage(), Pool(), D3DMULTISAMPLE_NONE, 0, size, size};
    return D3D_OK;
}

HRESULT IDirect3DCubeTexture_Mac::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface)
{
    if (!Device())
        return D3DERR_NOTAVAILABLE;
    IDirect3DSurface_Mac* found = GLName() != 0 ? Level(face, level) : nullptr;
    if (!found || !surface)
        return D3DERR_INVALIDCALL;
    // The caller gets a reference of its own to the very surface the cube uses, not to a copy.
    found->AddRef();
    *surface = found;
    return D3D_OK;
}

HRESULT IDirect3DCubeTexture_Mac::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags)
{
    IDirect3DSurface_Mac* found = Level(face, level);
    return found ? found->LockRect(lockedRect, rect, flags) : D3DERR_INVALIDCALL;
}

HRESULT IDirect3DCubeTexture_Mac::UnlockRect(D3DCUBEMAP_FACES face, UINT level)
{
    if (!Device())
        return D3DERR_NOTAVAILABLE;
    IDirect3DSurface_Mac* found = Level(face, level);
    return found ? found->UnlockRect() : D3DERR_INVALIDCALL;
}

void IDirect3DCubeTexture_Mac::MarkSublevelsStale(const IDirect3DSurface_Mac* levelZero)
{
    // The surface's address tells which face changed; the other faces keep their state. The flag
    // is only ever raised here, so work waiting for another face is not forgotten.
    for (const std::vector<IDirect3DSurface_Mac*>& face : mFaces) {
        if (face.empty() || face[0] != levelZero)
            continue;
        for (size_t i = 1; i < face.size(); ++i)
            face[i]->MarkStale();
        mStaleSublevels = mStaleSublevels || face.size() > 1;
    }
}

void IDirect3DCubeTexture_Mac::UploadStaleSublevels()
{
    mStaleSublevels = false;
    // Level 0 is passed over, and so is a sublevel that is no longer stale.
    for (const std::vector<IDirect3DSurface_Mac*>& face : mFaces)
        for (size_t i = 1; i < face.size(); ++i)
            if (face[i]->IsStale())
                face[i]->UploadWhole();
}
