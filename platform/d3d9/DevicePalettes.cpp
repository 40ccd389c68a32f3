// Texture palettes: kept by the device for the texture upload of P8 levels,
// never applied to GL.
#include "platform/d3d9/IDirect3DDevice_Mac.h"

#include <algorithm>
#include <new>

namespace {

constexpr UINT kMaxPalette = 0xFFFE; // the count is 16-bit and 0xFFFF means none current

} // namespace

// Palettes added to reach palette n are filled with 0xFF bytes, so none is ever read half made.
HRESULT IDirect3DDevice_Mac::GrowPalettes(UINT palette)
{
    if (palette > kMaxPalette)
        return D3DERR_INVALIDCALL;
    if (palette < mPalettes.size())
        return D3D_OK;
    std::array<PALETTEENTRY, 256> blank;
    blank.fill(PALETTEENTRY{0xFF, 0xFF, 0xFF, 0xFF});
    try {
        mPalettes.resize(size_t{palette} + 1, blank);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::SetPaletteEntries(UINT palette, const PALETTEENTRY* entries)
{
    if (!entries)
        return D3DERR_INVALIDCALL;
    if (const HRESULT grown = GrowPalettes(palette); FAILED(grown))
        return grown;
    std::copy(entries, entries + 256, mPalettes[palette].begin());
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetPaletteEntries(UINT palette, PALETTEENTRY* entries)
{
    if (const HRESULT grown = GrowPalettes(palette); FAILED(grown))
        return grown;
    if (!entries)
        return D3DERR_INVALIDCALL;
    std::copy(mPalettes[palette].begin(), mPalettes[palette].end(), entries);
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::SetCurrentTexturePalette(UINT palette)
{
    if (palette > kMaxPalette)
        return D3DERR_INVALIDCALL;
    GrowPalettes(palette); // an unknown palette reads as 0xFF bytes
    mCurrentPalette = palette;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetCurrentTexturePalette(UINT* palette)
{
    if (mCurrentPalette == 0xFFFF)
        SetCurrentTexturePalette(0);
    if (!palette)
        return D3DERR_INVALIDCALL;
    *palette = mCurrentPalette;
    return D3D_OK;
}
