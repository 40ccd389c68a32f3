/*
 * Builds a two-dimensional texture as one GL texture name plus one surface object per level, and
 * passes locks and unlocks on to those surfaces. Init must succeed before the level methods are of
 * use: it picks the GL target and level count, then creates the levels over a shared system block
 * where there is one. The texture holds a reference to each level until its destructor. Stale
 * marks on the sublevels put off their upload until UploadStaleSublevels, and ResourcePreLoad
 * draws once with the texture while putting back most of the device state it changes.
 */
#include "platform/d3d9/IDirect3DTexture_Mac.h"

#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/IDirect3DSurface_Mac.h"
#include "platform/d3d9/GLCaps.h"
#include "platform/d3d9/PixelFormats.h"
#include "platform/shaders/GLSLOptions.h"
#include "platform/shell/Preferences.h"
#include "platform/shell/RendererSettings.h"

#include <OpenGL/gl.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Clearing the lowest set bit leaves zero for a power of two: 64 & 63 is 0, 96 & 95 is 64. Zero
// passes as well.
bool PowerOfTwo(UINT v) { return (v & (v - 1)) == 0; }

} // namespace

// Counts levels until every dimension has shifted down to zero, so the longest side decides: 256 x
// 64 gives 9, as 256 >> 8 is still 1. The bound of 32 keeps the shift within the width of a UINT.
UINT FullMipChain(UINT width, UINT height, UINT depth)
{
    UINT n = 1;
    while (n < 32 && ((width >> n) != 0 || (height >> n) != 0 || (depth >> n) != 0))
        ++n;
    return n;
}

IDirect3DTexture_Mac::IDirect3DTexture_Mac(IDirect3DDevice_Mac* device, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : IDirect3DBaseTexture_Mac(device, D3DRTYPE_TEXTURE, usage, format, pool)
{
}

IDirect3DTexture_Mac::~IDirect3DTexture_Mac()
{
    // The container must be forgotten before the Release: a level counts on its texture, so its
    // Release would otherwise go to the texture being destroyed instead of deleting the level.
    for (IDirect3DSurface_Mac* level : mLevels) {
        level->ForgetContainer();
        level->Release();
    }
}

HRESULT IDirect3DTexture_Mac::Init(UINT width, UINT height, UINT levels)
{
    IDirect3DDevice_Mac* device = Device();
    if (!device)
        return D3DERR_NOTAVAILABLE;
    const bool npot = !PowerOfTwo(width) || !PowerOfTwo(height);
    const bool autoGen = (Usage() & D3DUSAGE_AUTOGENMIPMAP) != 0;
    if (autoGen && (levels > 1 || Pool() == D3DPOOL_SYSTEMMEM))
        return D3DERR_INVALIDCALL; // the sublevels are the texture's own, made in video memory
    UINT count = levels == 0 || levels == 0xFFFFFFFF ? FullMipChain(width, height) : levels;
    if (autoGen)
        count = 1; // the program sees level 0; GL keeps the chain made from it
    unsigned target = GL_TEXTURE_2D;
    const QELGLCaps& caps = device->GLCaps();
    // Rectangle textures cannot have mipmaps in GL, hence the single level whatever was asked for.
    if (npot && !caps.npot && caps.textureRectangle) {
        target = GL_TEXTURE_RECTANGLE_ARB;
        count = 1;
    }
    QEL::GLStateCache& cache = device->StateCache();
    GLuint name = 0;
    glGenTextures(1, &name);
    SetSize(width, height, 1, count);
    SetGLTexture(target, name);
    SetFlags(npot, false, false);
    // Texture parameters go to the bound texture, so the bind comes before all the settings below.
    cache.BindTextureCached(target, name, false);
    // GL decodes an sRGB-stored texture unless told otherwise; Direct3D decodes only where a sampler asks.
    if (device->GLCaps().sRGBStorage)
        cache.SetTextureSRGBDecode(target, &TexParams(), false);
    if (npot && target == GL_TEXTURE_2D && QEL::GetPrefBool(CFSTR("QELRestrictNPOT"), true)) {
        QELTexParamCache& params = TexParams();
        cache.SetTextureWrap(target, &params, true, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, params.wrapR);
        cache.SetTextureFilters(target, &params, true, GL_LINEAR, GL_LINEAR, 1.0f);
    }
    std::vector<std::pair<UINT, UINT>> sizes;
    // The shorter side stops at 1 while the longer one goes on halving: level 5 of 64 x 16 is 2 x
    // 1.
    for (UINT i = 0; i < count; ++i)
        sizes.emplace_back(std::max(1u, width >> i), std::max(1u, height >> i));
    std::vector<size_t> offsets;
    const std::shared_ptr<BYTE[]> block = IDirect3DSurface_Mac::LevelBlock(Format(), Usage(), sizes, &offsets);
    mLevels.reserve(count);
    for (UINT i = 0; i < count; ++i) {
        auto* level = new IDirect3DSurface_Mac(device, Usage(), Format(), Pool());
        // The level joins the list before its Init, so the destructor releases it even when Init
        // fails and this method returns early.
        mLevels.push_back(level);
        if (block)
            level->ShareSystemCopy(block, offsets[i]);
        if (const HRESULT result = level->Init(this, D3DRTYPE_TEXTURE, target, std::max(1u, width >> i), std::max(1u, height >> i), i, false);
            FAILED(result))
            return result; // a level without storage would lose what is written into it
    }
    if (autoGen && target == GL_TEXTURE_2D && QEL::GeneratesMipmaps(Format())) {
        SetGLMipLevels(FullMipChain(width, height));
        BaseGenerateMipSubLevels(); // the chain exists from the start
        cache.BindTextureCached(target, name, false);
    }
    // GL numbers levels from 0, so a chain of 9 has maximum level 8. With GL's default of 1000, a
    // chain that stops short of 1 x 1 would be incomplete under mipmapped filters.
    cache.SetTextureMaxLevel(target, &TexParams(), npot, static_cast<int32_t>(GLMipLevels()) - 1);
    if (QEL::IsDepthFormat(Format())) {
        SetFlags(npot, true, IsFlipped());
        // Shadow maps compare the texture coordinate's R with the stored depth.
        if (QEL::UseHardwareShadowMapping() && (QEL::IsGLSLEnabled() || caps.arbFragmentProgramShadow)) {
            // A lookup then yields the result of the comparison, 1 where R is at most the stored
            // depth and 0 elsewhere with nearest filtering, and luminance mode copies it into red,
            // green and blue.
            cache.BindTextureCached(target, name, false);
            glTexParameteri(target, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
            glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
            glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
    }
    return D3D_OK;
}

HRESULT IDirect3DTexture_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    if (!object)
        return E_POINTER;
    // The class has more than one IUnknown base, so the cast names one; callers comparing IUnknown
    // pointers for identity rely on getting the same one each time.
    if (interfaceId == IID_IUnknown)
        *object = static_cast<IUnknown_Mac*>(this);
    else if (interfaceId == IID_IDirect3DResource9 || interfaceId == IID_IDirect3DBaseTexture9 || interfaceId == IID_IDirect3DTexture9)
        *object = static_cast<IDirect3DTexture9*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT IDirect3DTexture_Mac::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (GLName() == 0 || level >= mLevels.size() || !desc)
        return D3DERR_INVALIDCALL;
    *desc = D3DSURFACE_DESC{Format(), D3DRTYPE_TEXTURE, Usage(), Pool(), D3DMULTISAMPLE_NONE, 0, std::max(1u, Width() >> level),
                            std::max(1u, Height() >> level)};
    return D3D_OK;
}

HRESULT IDirect3DTexture_Mac::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface)
{
    if (!Device())
        return D3DERR_NOTAVAILABLE;
    if (GLName() == 0 || level >= mLevels.size() || !surface)
        return D3DERR_INVALIDCALL;
    // The reference is the caller's to release. It counts on the texture, so the texture outlives
    // the held level.
    mLevels[level]->AddRef();
    *surface = mLevels[level];
    return D3D_OK;
}

HRESULT IDirect3DTexture_Mac::LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags)
{
    if (level >= mLevels.size())
        return D3DERR_INVALIDCALL;
    return mLevels[level]->LockRect(lockedRect, rect, flags);
}

HRESULT IDirect3DTexture_Mac::UnlockRect(UINT level)
{
    if (!Device())
        return D3DERR_NOTAVAILABLE;
    if (level >= mLevels.size())
        return D3DERR_INVALIDCALL;
    return mLevels[level]->UnlockRect();
}

// Level 0 is never marked, and the argument is ignored. A texture with one level leaves the flag
// false, as it has nothing to upload later.
void IDirect3DTexture_Mac::MarkSublevelsStale(const IDirect3DSurface_Mac*)
{
    for (size_t i = 1; i < mLevels.size(); ++i)
        mLevels[i]->MarkStale();
    mStaleSublevels = mLevels.size() > 1;
}

void IDirect3DTexture_Mac::UploadStaleSublevels()
{
    mStaleSublevels = false;
    for (size_t i = 1; i < mLevels.size(); ++i)
        if (mLevels[i]->IsStale())
            mLevels[i]->UploadWhole();
}

// Draws a small quad with the texture on stage 0, which makes GL use it ahead of its first real
// draw. It draws into the current render target, with depth test, alpha test, blending and culling
// off.
void IDirect3DTexture_Mac::ResourcePreLoad()
{
    IDirect3DDevice_Mac* device = Device();
    if (!device)
        return;
    IDirect3DBaseTexture9* savedTexture = nullptr;
    // This getter and the two shader getters below each hand out a reference, which is held until
    // the end of the method.
    device->GetTexture(0, &savedTexture);
    constexpr D3DRENDERSTATETYPE kStates[4] = {D3DRS_ZENABLE, D3DRS_ALPHATESTENABLE, D3DRS_ALPHABLENDENABLE, D3DRS_CULLMODE};
    constexpr DWORD kValues[4] = {FALSE, FALSE, FALSE, D3DCULL_NONE};
    DWORD saved[4] = {};
    for (int i = 0; i < 4; ++i) {
        device->GetRenderState(kStates[i], &saved[i]);
        device->SetRenderState(kStates[i], kValues[i]);
    }
    device->SetTexture(0, static_cast<IDirect3DTexture9*>(this));
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    device->GetVertexShader(&vertexShader);
    device->GetPixelShader(&pixelShader);
    // Both shaders are unset before PrepareFixedFunction, since the quad is drawn by the
    // fixed-function pipeline.
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->PrepareFixedFunction();
    device->SetPretransformedMode(true); // stays on; the next draw that needs it off turns it off
    glBegin(GL_QUADS);
    glTexCoord4f(0, 1, 0, 1);
    glVertex4f(1, 4, 0, 1);
    glTexCoord4f(0, 0, 0, 1);
    glVertex4f(1, 1, 0, 1);
    glTexCoord4f(1, 0, 0, 1);
    glVertex4f(4, 1, 0, 1);
    glTexCoord4f(1, 1, 0, 1);
    glVertex4f(4, 4, 0, 1);
    glEnd();
    device->SetTexture(0, savedTexture);
    for (int i = 0; i < 4; ++i)
        device->SetRenderState(kStates[i], saved[i]);
    device->SetVertexShader(vertexShader);
    device->SetPixelShader(pixelShader);
    // The references are dropped only after the objects are set on the device again. Null means
    // that nothing was bound there at the start.
    for (IUnknown* held : {static_cast<IUnknown*>(savedTexture), static_cast<IUnknown*>(vertexShader), static_cast<IUnknown*>(pixelShader)})
        if (held)
            held->Release();
}
