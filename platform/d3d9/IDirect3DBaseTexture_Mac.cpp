/*
 * Keeps a texture's GL name and target, its size and levels, and the record of its sampling
 * parameters. SetGLTexture attaches the GL texture; binding, mipmap generation and deletion then
 * go through the device's state cache, which keeps its record of bindings true. Each of these
 * checks Device() first and does no GL work when it is null.
 */
#include "platform/d3d9/IDirect3DBaseTexture_Mac.h"

#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/PixelFormats.h"
#include "platform/shell/RendererSettings.h"

#include <OpenGL/gl.h>

#include <algorithm>

IDirect3DBaseTexture_Mac::IDirect3DBaseTexture_Mac(IDirect3DDevice_Mac* device, D3DRESOURCETYPE type, DWORD usage, D3DFORMAT format,
                                                   D3DPOOL pool)
    : IDirect3DResource_Mac(device, type, usage, format, pool), mTarget(GL_TEXTURE_2D), mParams(QEL::InitTexParamCache(GL_TEXTURE_2D))
{
    // Only plain render targets and depth textures follow the layer's storage mode.
    if (usage == D3DUSAGE_RENDERTARGET || usage == D3DUSAGE_DEPTHSTENCIL)
        mStorageMode = static_cast<DWORD>(QEL::GetTextureStorageMode());
}

IDirect3DBaseTexture_Mac::~IDirect3DBaseTexture_Mac()
{
    if (IDirect3DDevice_Mac* device = Device()) {
        // The device holds no reference on its stages' textures: the texture unhooks itself.
        device->ForgetTexture(this);
        if (mName != 0)
            device->StateCache().ForgetTextureName(mName);
    }
}

DWORD IDirect3DBaseTexture_Mac::BaseSetLOD(DWORD lod)
{
    if (Pool() != D3DPOOL_MANAGED)
        return 0;
    const DWORD previous = mLOD;
    // Limits the level to the last one: with 5 levels, a request for 9 stores 4. The test for 0
    // levels keeps the unsigned subtraction from wrapping round.
    mLOD = mLevelCount == 0 ? 0 : std::min<DWORD>(lod, mLevelCount - 1);
    return previous;
}

void IDirect3DBaseTexture_Mac::BindTexture()
{
    if (IDirect3DDevice_Mac* device = Device())
        device->StateCache().BindTextureCached(mTarget, mName, false);
}

void IDirect3DBaseTexture_Mac::SetSize(UINT width, UINT height, UINT depth, UINT levels)
{
    mWidth = width;
    mHeight = height;
    mDepth = depth;
    mLevelCount = mGLMipLevels = levels;
}

HRESULT IDirect3DBaseTexture_Mac::BaseSetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter)
{
    if (filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR)
        return D3DERR_INVALIDCALL;
    mAutoGenFilter = filter;
    return D3D_OK;
}

void IDirect3DBaseTexture_Mac::BaseGenerateMipSubLevels()
{
    IDirect3DDevice_Mac* device = Device();
    if (!device || !GeneratesMipmaps() || mName == 0)
        return;
    // GL filters the chain as it sees fit; a box (linear) filter on this renderer.
    QEL::GLStateCache& cache = device->StateCache();
    // Generation needs this texture bound, so the binding it displaces is noted here and put back
    // at the end.
    const unsigned previous = cache.GetBoundTexture(mTarget);
    cache.BindTextureCached(mTarget, mName, false);
    // GL builds the chain from the base level, which a sampler's largest level may have moved.
    if (mParams.baseLevel != 0)
        glTexParameteri(mTarget, GL_TEXTURE_BASE_LEVEL, 0);
    glGenerateMipmap(mTarget);
    // mParams kept the sampler's level while GL was moved to 0, so this makes the two agree again.
    if (mParams.baseLevel != 0)
        glTexParameteri(mTarget, GL_TEXTURE_BASE_LEVEL, mParams.baseLevel);
    cache.BindTextureCached(mTarget, previous, false);
}

void IDirect3DBaseTexture_Mac::SetGLTexture(unsigned target, unsigned name)
{
    // The defaults depend on the target, so a record made for another target would not describe
    // the new one.
    if (mTarget != target)
        mParams = QEL::InitTexParamCache(target);
    mTarget = target;
    mName = name;
    int swizzle[4] = {};
    IDirect3DDevice_Mac* device = Device();
    // The swizzle belongs to the texture object, so it is set on attachment and not at each bind.
    // The texture stays bound on the active unit afterwards.
    if (name != 0 && device && QEL::GetGLTextureSwizzle(Format(), swizzle)) {
        device->StateCache().BindTextureCached(target, name, false);
        glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
}

void IDirect3DBaseTexture_Mac::SetFlags(bool npot, bool depthTexture, bool flipped)
{
    mNPOT = npot;
    mDepthTexture = depthTexture;
    mFlipped = flipped;
}
