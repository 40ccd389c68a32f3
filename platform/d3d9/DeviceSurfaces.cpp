// The device's textures and plain surfaces, UpdateSurface, ColorFill and its swap chain.
#include "platform/d3d9/IDirect3DDevice_Mac.h"

#include "platform/d3d9/D3DXTextureLoading.h"
#include "platform/d3d9/IDirect3DSurface_Mac.h"
#include "platform/d3d9/IDirect3DSwapChain_Mac.h"
#include "platform/d3d9/IDirect3DCubeTexture_Mac.h"
#include "platform/d3d9/IDirect3DTexture_Mac.h"
#include "platform/d3d9/IDirect3DVolumeTexture_Mac.h"
#include "platform/d3d9/PixelCodecs.h"
#include "platform/d3d9/PixelFormats.h"
#include "platform/win32/ShellSupport.h"

#include <OpenGL/gl.h>

#include <cstring>
#include <vector>

namespace {

// Sizes the layer's textures never reach; a larger request is refused before GL sees it.
constexpr UINT kMaxTextureSide = 16384;

bool FormatStorable(D3DFORMAT format)
{
    return format == D3DFMT_P8 || QEL::GetGLTextureFormat(format, nullptr, nullptr, nullptr);
}

// Render-target textures take formats GL can draw into; depth textures depth
// formats that compare when sampled.
bool UsageFitsFormat(DWORD usage, D3DFORMAT format)
{
    if (QEL::IsDepthFetchFormat(format))
        return false;
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        return QEL::IsDepthFormat(format);
    if (usage & D3DUSAGE_RENDERTARGET)
        return QEL::IsRenderTargetFormat(format);
    return true;
}

// Writes the unit's bytes at columns x rows places of the locked rectangle,
// one after another along each row (of pixels, or of blocks).
HRESULT FillLocked(IDirect3DSurface_Mac* surface, const RECT& rect, const uint8_t* unit, UINT unitBytes, UINT columns, UINT rows)
{
    D3DLOCKED_RECT locked{};
    if (const HRESULT result = surface->LockRect(&locked, &rect, 0); FAILED(result))
        return result;
    for (UINT y = 0; y < rows; ++y)
        for (UINT x = 0; x < columns; ++x)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch) + size_t(x) * unitBytes, unit, unitBytes);
    return surface->UnlockRect();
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
    if (!FormatStorable(format) || !UsageFitsFormat(usage, format))
        return D3DERR_NOTAVAILABLE;
    auto* made = new IDirect3DTexture_Mac(this, usage, format, pool);
    if (const HRESULT result = made->Init(width, height, levels); FAILED(result)) {
        made->Release();
        return result;
    }
    *texture = made;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                               IDirect3DCubeTexture9** texture, HANDLE*)
{
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (edge == 0 || edge > kMaxTextureSide)
        return D3DERR_INVALIDCALL;
    if (!FormatStorable(format) || !UsageFitsFormat(usage, format))
        return D3DERR_NOTAVAILABLE;
    auto* made = new IDirect3DCubeTexture_Mac(this, usage, format, pool);
    if (const HRESULT result = made->Init(edge, levels); FAILED(result)) {
        made->Release();
        return result;
    }
    *texture = made;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                                                 D3DPOOL pool, IDirect3DVolumeTexture9** texture, HANDLE*)
{
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (width == 0 || height == 0 || depth == 0 || width > kMaxTextureSide || height > kMaxTextureSide || depth > kMaxTextureSide ||
        levels > 32)
        return D3DERR_INVALIDCALL;
    if (!QEL::IsVolumeFormat(format))
        return D3DERR_NOTAVAILABLE;
    auto* made = new IDirect3DVolumeTexture_Mac(this, usage, format, pool);
    if (const HRESULT result = made->Init(width, height, depth, levels); FAILED(result)) {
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
    auto* src = source ? dynamic_cast<IDirect3DSurface_Mac*>(source) : nullptr;
    auto* dst = destination ? dynamic_cast<IDirect3DSurface_Mac*>(destination) : nullptr;
    if (!src || !dst || src == dst)
        return D3DERR_INVALIDCALL;
    // From system memory into the default pool, format for format, never
    // depth and never multisampled; a render target may receive the pixels.
    D3DSURFACE_DESC from{}, to{};
    src->GetDesc(&from);
    dst->GetDesc(&to);
    if (from.Pool != D3DPOOL_SYSTEMMEM || to.Pool != D3DPOOL_DEFAULT || from.Format != to.Format || QEL::IsDepthFormat(from.Format) ||
        ((from.Usage | to.Usage) & D3DUSAGE_DEPTHSTENCIL) || from.MultiSampleType != D3DMULTISAMPLE_NONE || to.MultiSampleType != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    // The rectangle is copied as it is, without stretching, to the point (the
    // top left without one); without a rectangle the whole source goes,
    // wherever it fits in the destination (a smaller level into a larger).
    const RECT s = sourceRect ? *sourceRect : RECT{0, 0, static_cast<LONG>(from.Width), static_cast<LONG>(from.Height)};
    const POINT at = destPoint ? *destPoint : POINT{0, 0};
    const RECT d{at.x, at.y, at.x + (s.right - s.left), at.y + (s.bottom - s.top)};
    auto inside = [](const RECT& r, const D3DSURFACE_DESC& desc) {
        return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= static_cast<LONG>(desc.Width) &&
               r.bottom <= static_cast<LONG>(desc.Height);
    };
    if (!inside(s, from) || !inside(d, to))
        return D3DERR_INVALIDCALL;
    // Compressed pixels move in whole 4 x 4 blocks: every edge on a block
    // boundary, or at the surface's own right or bottom edge.
    if (QEL::IsDXTFormat(from.Format)) {
        auto blockAligned = [](const RECT& r, const D3DSURFACE_DESC& desc) {
            return r.left % 4 == 0 && r.top % 4 == 0 && (r.right % 4 == 0 || r.right == static_cast<LONG>(desc.Width)) &&
                   (r.bottom % 4 == 0 || r.bottom == static_cast<LONG>(desc.Height));
        };
        if (!blockAligned(s, from) || !blockAligned(d, to))
            return D3DERR_INVALIDCALL;
    }
    if (to.Usage & D3DUSAGE_RENDERTARGET) {
        // A target's pixels live in GL: they are drawn there, as StretchRect draws an image.
        if (dst->Path() == IDirect3DSurface_Mac::kPathFramebuffer && !dst->IsCleared())
            dst->ClearNow();
        return StretchFromImage(src, dst, s, d, false);
    }
    return D3DXLoadSurfaceFromSurface(destination, nullptr, &d, source, nullptr, &s, D3DX_FILTER_NONE, 0);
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

HRESULT IDirect3DDevice_Mac::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR colour)
{
    auto* mac = surface ? dynamic_cast<IDirect3DSurface_Mac*>(surface) : nullptr;
    if (!mac)
        return D3DERR_INVALIDCALL;
    // Only render targets (of their own or texture levels) and default-pool plain surfaces are filled.
    const bool renderTarget = (mac->Usage() & D3DUSAGE_RENDERTARGET) != 0;
    const bool plain = !mac->Container() && !(mac->Usage() & D3DUSAGE_DEPTHSTENCIL) && mac->Pool() == D3DPOOL_DEFAULT;
    if (!renderTarget && !plain)
        return D3DERR_INVALIDCALL;
    // Of the block-compressed and palette formats, DXT1 fills whole blocks of
    // the colour and P8 the palette entry nearest it; the others have no
    // pixel of one colour.
    const D3DFORMAT format = mac->Format();
    if ((QEL::IsDXTFormat(format) && format != D3DFMT_DXT1) || format == D3DFMT_A8P8)
        return D3DERR_INVALIDCALL;
    const RECT whole{0, 0, static_cast<LONG>(mac->Width()), static_cast<LONG>(mac->Height())};
    const RECT r = rect ? *rect : whole;
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > whole.right || r.bottom > whole.bottom)
        return D3DERR_INVALIDCALL;
    if (format == D3DFMT_DXT1 || format == D3DFMT_P8)
        return FillBlocksOrIndices(mac, r, colour);
    if (mac->IsWindowSurface() && mac->Path() != IDirect3DSurface_Mac::kPathFramebuffer) {
        // The window's back buffer is filled by clearing it where it is the target.
        if (mac != mRenderTarget || !(mac->Usage() & D3DUSAGE_RENDERTARGET))
            return D3DERR_INVALIDCALL;
        const D3DRECT area{r.left, r.top, r.right, r.bottom};
        return ClearBuffers(1, &area, D3DCLEAR_TARGET, colour, 1.0f, 0, false);
    }
    if (mac->Path() == IDirect3DSurface_Mac::kPathFramebuffer && (mac->Usage() & D3DUSAGE_RENDERTARGET)) {
        // A render target of its own is filled by clearing it as the target for a moment.
        const QEL::ScopedRenderTarget scoped(this, mac);
        if (FAILED(scoped.Result()))
            return scoped.Result();
        const D3DRECT area{r.left, r.top, r.right, r.bottom};
        return ClearBuffers(1, &area, D3DCLEAR_TARGET, colour, 1.0f, 0, false);
    }
    const UINT width = static_cast<UINT>(r.right - r.left), height = static_cast<UINT>(r.bottom - r.top);
    uint8_t pixel[16];
    if (const uint32_t bytes = QEL::PackColour(mac->Format(), colour, pixel); bytes != 0 && !renderTarget) {
        return FillLocked(mac, r, pixel, bytes, width, height);
    }
    const std::vector<D3DCOLOR> pixels(size_t{width} * height, colour);
    const RECT source{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    return D3DXLoadSurfaceFromMemory(surface, nullptr, &r, pixels.data(), D3DFMT_A8R8G8B8, width * 4, nullptr, &source, D3DX_FILTER_POINT, 0);
}

HRESULT IDirect3DDevice_Mac::FillBlocksOrIndices(IDirect3DSurface_Mac* surface, const RECT& r, D3DCOLOR colour)
{
    const bool blocks = surface->Format() == D3DFMT_DXT1;
    // A block is filled whole or not at all: the rectangle keeps to block
    // boundaries, or ends at the surface's own edge.
    if (blocks && (r.left % 4 != 0 || r.top % 4 != 0 || (r.right % 4 != 0 && r.right != static_cast<LONG>(surface->Width())) ||
                   (r.bottom % 4 != 0 && r.bottom != static_cast<LONG>(surface->Height()))))
        return D3DERR_INVALIDCALL;
    uint8_t unit[8] = {};
    UINT unitBytes = 1, columns = static_cast<UINT>(r.right - r.left), rows = static_cast<UINT>(r.bottom - r.top);
    if (blocks) {
        // Both end colours the colour in 5:6:5, every texel index 0.
        QEL::PackColour(D3DFMT_R5G6B5, colour, unit);
        unit[2] = unit[0], unit[3] = unit[1];
        unitBytes = 8, columns = (columns + 3) / 4, rows = (rows + 3) / 4;
    } else {
        // P8 levels show through palette 0: the entry nearest the colour.
        GrowPalettes(0);
        int best = 0;
        int bestDistance = 1 << 30;
        for (int i = 0; i < 256; ++i) {
            const PALETTEENTRY& e = mPalettes[0][static_cast<size_t>(i)];
            const int dr = int(e.peRed) - int((colour >> 16) & 0xFF), dg = int(e.peGreen) - int((colour >> 8) & 0xFF);
            const int db = int(e.peBlue) - int(colour & 0xFF), da = int(e.peFlags) - int(colour >> 24);
            if (const int distance = dr * dr + dg * dg + db * db + da * da; distance < bestDistance)
                best = i, bestDistance = distance;
        }
        unit[0] = static_cast<uint8_t>(best);
    }
    return FillLocked(surface, r, unit, unitBytes, columns, rows);
}
