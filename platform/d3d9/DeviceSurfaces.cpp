// The device's textures and plain surfaces, its surface copies and its swap chain.
#include "platform/d3d9/IDirect3DDevice_Mac.h"

#include "platform/d3d9/D3DXTextureLoading.h"
#include "platform/d3d9/IDirect3DSurface_Mac.h"
#include "platform/d3d9/IDirect3DSwapChain_Mac.h"
#include "platform/d3d9/IDirect3DTexture_Mac.h"
#include "platform/d3d9/PixelFormats.h"

namespace {

// Sizes the layer's textures never reach; a larger request is refused before GL sees it.
constexpr UINT kMaxTextureSide = 16384;

bool FormatStorable(D3DFORMAT format)
{
    return format == D3DFMT_P8 || QEL::GetGLTextureFormat(format, nullptr, nullptr, nullptr);
}

} // namespace

HRESULT IDirect3DDevice_Mac::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                           IDirect3DTexture9** texture, HANDLE*)
{
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide)
        return D3DERR_INVALIDCALL;
    if (!FormatStorable(format) || (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)))
        return D3DERR_NOTAVAILABLE;
    auto* made = new IDirect3DTexture_Mac(this, usage, format, pool);
    if (const HRESULT result = made->Init(width, height, levels); FAILED(result)) {
        made->Release();
        return result;
    }
    *texture = made;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                         IDirect3DSurface9** surface, HANDLE*)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide)
        return D3DERR_INVALIDCALL;
    auto* made = new IDirect3DSurface_Mac(this, 0, format, pool);
    if (const HRESULT result = made->Init(width, height, false); FAILED(result)) {
        made->Release();
        return result;
    }
    *surface = made;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                                           const POINT* destPoint)
{
    if (!source || !destination)
        return D3DERR_INVALIDCALL;
    if (!destPoint)
        return D3DXLoadSurfaceFromSurface(destination, nullptr, nullptr, source, nullptr, sourceRect, D3DX_DEFAULT, 0);
    D3DSURFACE_DESC desc{};
    if (const HRESULT result = source->GetDesc(&desc); FAILED(result))
        return result;
    const LONG width = sourceRect ? sourceRect->right - sourceRect->left : static_cast<LONG>(desc.Width);
    const LONG height = sourceRect ? sourceRect->bottom - sourceRect->top : static_cast<LONG>(desc.Height);
    const RECT destRect{destPoint->x, destPoint->y, destPoint->x + width, destPoint->y + height};
    return D3DXLoadSurfaceFromSurface(destination, nullptr, &destRect, source, nullptr, sourceRect, D3DX_DEFAULT, 0);
}

HRESULT IDirect3DDevice_Mac::GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain)
{
    if (index != 0 || !swapChain)
        return D3DERR_INVALIDCALL;
    // The swap chain holds a device reference while it lives, as every
    // device-dependent object does; the device keeps only a pointer to it.
    if (mSwapChain)
        mSwapChain->AddRef();
    else
        mSwapChain = new IDirect3DSwapChain_Mac(this);
    *swapChain = mSwapChain;
    return D3D_OK;
}

void IDirect3DDevice_Mac::ForgetSwapChain(const IDirect3DSwapChain_Mac* swapChain)
{
    if (mSwapChain == swapChain)
        mSwapChain = nullptr;
}
