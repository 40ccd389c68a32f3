#include "platform/d3d9/CursorImage.h"

#include "platform/d3d9/IDirect3DSurface_Mac.h"

#include <QuickTime/ImageCompression.h>

#include <algorithm>

namespace QEL {

namespace {

constexpr OSStatus kFileNotFound = -43;

} // namespace

void SwapPixMapByteOrder(PixMapHandle map, bool force)
{
    if (!map || !*map || (*map)->pixelSize != 32)
        return;
    PixMap& pixels = **map;
    if (pixels.pixelFormat != k32BGRAPixelFormat && !force)
        return;
    const int width = pixels.bounds.right - pixels.bounds.left, height = pixels.bounds.bottom - pixels.bounds.top;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<UInt8*>(pixels.baseAddr) + static_cast<size_t>(y) * pixels.rowBytesLong;
        for (int x = 0; x < width; ++x)
            std::reverse(row + x * 4, row + x * 4 + 4);
    }
    pixels.pixelFormat = pixels.pixelFormat == k32BGRAPixelFormat ? k32ARGBPixelFormat : k32BGRAPixelFormat;
}

OSStatus SetCursorFromSurface(const char* name, UINT hotSpotX, UINT hotSpotY, IDirect3DSurface9* surface)
{
    auto* mac = surface ? dynamic_cast<IDirect3DSurface_Mac*>(surface) : nullptr;
    if (!mac)
        return kFileNotFound;
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (FAILED(mac->GetDesc(&desc)) || FAILED(mac->LockRect(&locked, nullptr, 0)))
        return kFileNotFound;
    if (desc.Format != D3DFMT_A8R8G8B8) {
        mac->UnlockRect();
        return kFileNotFound;
    }
    GWorldPtr world = nullptr;
    const Rect bounds{0, 0, static_cast<SInt16>(desc.Height), static_cast<SInt16>(desc.Width)};
    OSStatus result = QTNewGWorldFromPtr(&world, k32BGRAPixelFormat, &bounds, nullptr, nullptr, kNativeEndianPixMap,
                                         static_cast<Ptr>(locked.pBits), locked.Pitch);
    if (result == 0) {
        PixMapHandle map = GetGWorldPixMap(world);
        SwapPixMapByteOrder(map, false);
        const Point hotSpot{static_cast<SInt16>(hotSpotY), static_cast<SInt16>(hotSpotX)};
        result = QDRegisterNamedPixMapCursor(map, nullptr, hotSpot, name);
        SwapPixMapByteOrder(map, true);
        DisposeGWorld(world);
    }
    mac->UnlockRect();
    return result;
}

} // namespace QEL
