#include "platform/win32/Gdi.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

namespace {

GrafPtr gDisplayPortForCaps = nullptr;

Rect MainDisplayBounds()
{
    SDL_Rect bounds {0, 0, 1024, 768};
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_GetDisplayBounds(0, &bounds);
    return {static_cast<SInt16>(bounds.y), static_cast<SInt16>(bounds.x), static_cast<SInt16>(bounds.y + bounds.h),
            static_cast<SInt16>(bounds.x + bounds.w)};
}

Pattern StockPattern(int index)
{
    switch (index) {
    case WHITE_BRUSH:
    case NULL_BRUSH: return {{0, 0, 0, 0, 0, 0, 0, 0}};
    case LTGRAY_BRUSH: return {{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}};
    case GRAY_BRUSH: return {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
    case DKGRAY_BRUSH: return {{0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}};
    default: return {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    }
}

OSType PixelFormatForDepth(int depth)
{
    switch (depth) {
    case 1: return k1MonochromePixelFormat;
    case 2: return k2IndexedPixelFormat;
    case 4: return k4IndexedPixelFormat;
    case 8: return k8IndexedPixelFormat;
    case 16: return k16BE555PixelFormat;
    default: return k32BGRAPixelFormat;
    }
}

}  // namespace

BOOL HGDIOBJ_Mac::Release()
{
    if (--mReferences == 0)
        delete this;
    return TRUE;
}

HGDIOBJ_Mac* HBITMAP_Mac::SelectInto(HDC_Mac* dc)
{
    if (!dc || !dc->memory)
        return nullptr;
    HBITMAP_Mac* old = dc->bitmap;
    if (old)
        old->selectedInto = nullptr;
    dc->bitmap = this;
    dc->port = world;
    selectedInto = dc;
    if (dc->clip)
        SetPortClipRegion(world, dc->clip);
    return old;
}

HBITMAP_Mac::~HBITMAP_Mac()
{
    if (selectedInto && selectedInto->bitmap == this)
        selectedInto->bitmap = nullptr;
    DisposeGWorld(world);
    DisposeCTable(colourTable);
}

HGDIOBJ_Mac* HBRUSH_Mac::SelectInto(HDC_Mac* dc)
{
    if (!dc)
        return nullptr;
    HBRUSH_Mac* old = dc->brush;
    if (!old) {
        // The first brush selected replaces one made from the port's pen state.
        if (!dc->penBrush) {
            dc->penBrush = new HBRUSH_Mac;
            dc->penBrush->pattern = StockPattern(BLACK_BRUSH);
            QEL::PortStateGuard guard(dc);
            GetForeColor(&dc->penBrush->colour);
        }
        old = dc->penBrush;
    }
    dc->brush = this;
    return old;
}

HDC_Mac::HDC_Mac(GrafPtr port_, bool memory_) : port(port_ ? port_ : QEL::GetMainDevicePort()), memory(memory_) {}

HDC_Mac::~HDC_Mac()
{
    if (bitmap)
        bitmap->selectedInto = nullptr;
    if (held)
        held->Release();
    if (penBrush)
        penBrush->Release();
    if (clip)
        DisposeRgn(clip);
}

BOOL HDC_Mac::Release()
{
    if (--references == 0)
        delete this;
    return TRUE;
}

namespace QEL {

void SetDisplayPortForDeviceCaps(GrafPtr port) { gDisplayPortForCaps = port; }

GrafPtr GetMainDevicePort()
{
    static GrafPtr port = NewPortForBounds(MainDisplayBounds(), 32);
    return port;
}

HDC_Mac* ScreenDeviceContext()
{
    static HDC_Mac* dc = new HDC_Mac(nullptr);
    return dc;
}

void SelectClipRegion(HDC_Mac* dc, RgnHandle region)
{
    if (!dc)
        return;
    if (dc->clip)
        DisposeRgn(dc->clip);
    dc->clip = region;
    RgnHandle whole = nullptr;
    if (!region) {
        whole = NewRgn();
        SetRectRgn(whole, -32768, -32768, 32767, 32767);
    }
    SetPortClipRegion(dc->port, region ? region : whole);
    if (whole)
        DisposeRgn(whole);
}

PortStateGuard::PortStateGuard(HDC_Mac* dc)
{
    GetGWorld(&mPort, &mDevice);
    if (dc)
        SetGWorld(dc->port, nullptr);
}

PortStateGuard::~PortStateGuard() { SetGWorld(mPort, mDevice); }

}  // namespace QEL

int GetDeviceCaps(HDC dc, int index)
{
    if (!dc)
        return 0;
    GrafPtr port = dc->port;
    if (port == QEL::GetMainDevicePort() && gDisplayPortForCaps)
        port = gDisplayPortForCaps;
    Rect bounds;
    GetPortBounds(port, &bounds);
    const PixMap& map = **GetPortPixMap(port);
    const double hRes = map.hRes / 65536.0;
    const double vRes = map.vRes / 65536.0;
    switch (index) {
    case HORZSIZE: return static_cast<int>((bounds.right - bounds.left) / hRes * 25.4);
    case VERTSIZE: return static_cast<int>((bounds.bottom - bounds.top) / vRes * 25.4);
    case HORZRES: return bounds.right - bounds.left;
    case VERTRES: return bounds.bottom - bounds.top;
    case BITSPIXEL: return map.pixelSize;
    case PLANES: return 1;
    case LOGPIXELSX: return static_cast<int>(hRes);
    case LOGPIXELSY: return static_cast<int>(vRes);
    default: return 0;
    }
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage)
{
    if (init != CBM_INIT || !header || !info)
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int sourceDepth = h.biBitCount;
    const int depth = sourceDepth == 1 || sourceDepth == 2 || sourceDepth == 4 || sourceDepth == 8 || sourceDepth == 16
                          ? sourceDepth
                          : 32;
    const long width = h.biWidth;
    const long height = std::labs(static_cast<long>(h.biHeight));
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767 || sourceDepth == 0)
        return nullptr;

    auto* bitmap = new HBITMAP_Mac;
    bitmap->rowBytes = static_cast<size_t>((width * depth / 8 + 3) & ~3L);
    if (bitmap->rowBytes == 0)
        bitmap->rowBytes = 4;
    bitmap->pixels.assign(bitmap->rowBytes * height, 0);

    if (depth <= 8) {
        bitmap->colourTable = GetCTable(static_cast<SInt16>(depth == 1 ? 33 : 64 + depth));
        const size_t colours = h.biClrUsed ? h.biClrUsed : (1u << depth);
        ColorTable& table = **bitmap->colourTable;
        const size_t count = std::min<size_t>(colours, static_cast<size_t>(table.ctSize) + 1);
        if (usage == DIB_RGB_COLORS) {
            for (size_t i = 0; i < count; ++i) {
                const RGBQUAD& q = info->bmiColors[i];
                table.ctTable[i].rgb = {static_cast<UInt16>(q.rgbRed * 257), static_cast<UInt16>(q.rgbGreen * 257),
                                        static_cast<UInt16>(q.rgbBlue * 257)};
            }
        } else if (usage == DIB_PAL_COLORS) {
            PixMapHandle portMap = dc ? GetPortPixMap(dc->port) : nullptr;
            if (!portMap || !(*portMap)->pmTable)
                return bitmap;  // no device palette: a bitmap without pixels
            const ColorTable& device = **(*portMap)->pmTable;
            const auto* indices = reinterpret_cast<const WORD*>(info->bmiColors);
            for (size_t i = 0; i < count; ++i)
                if (indices[i] <= device.ctSize)
                    table.ctTable[i].rgb = device.ctTable[indices[i]].rgb;
        }
    }
    const Rect bounds {0, 0, static_cast<SInt16>(height), static_cast<SInt16>(width)};
    if (NewGWorldFromPtr(&bitmap->world, PixelFormatForDepth(depth), &bounds, bitmap->colourTable, nullptr,
                         kNativeEndianPixMap, reinterpret_cast<Ptr>(bitmap->pixels.data()),
                         static_cast<SInt32>(bitmap->rowBytes)) != 0) {
        bitmap->Release();
        return nullptr;
    }
    LockPixels(GetGWorldPixMap(bitmap->world));

    if (bits) {
        // Source rows are bottom-up and padded to 4 bytes, as device-independent bitmaps are.
        const size_t sourceRow = static_cast<size_t>((width * sourceDepth + 31) / 32) * 4;
        const auto* source = static_cast<const uint8_t*>(bits);
        for (long row = 0; row < height; ++row) {
            const uint8_t* from = source + row * sourceRow;
            uint8_t* to = bitmap->pixels.data() + (height - 1 - row) * bitmap->rowBytes;
            if (sourceDepth == 24) {
                for (long x = 0; x < width; ++x) {
                    to[x * 4] = from[x * 3];
                    to[x * 4 + 1] = from[x * 3 + 1];
                    to[x * 4 + 2] = from[x * 3 + 2];
                    to[x * 4 + 3] = 255;
                }
            } else if (sourceDepth == 32) {
                std::memcpy(to, from, static_cast<size_t>(width) * 4);
            } else if (sourceDepth <= 16) {
                std::memcpy(to, from, std::min(bitmap->rowBytes, static_cast<size_t>((width * sourceDepth + 7) / 8)));
            }
        }
    }
    return bitmap;
}

BOOL DeleteObject(HGDIOBJ object) { return object ? object->Release() : FALSE; }

HGDIOBJ GetStockObject(int index)
{
    if (index < WHITE_BRUSH || index > NULL_BRUSH)
        return nullptr;
    static HBRUSH_Mac* brushes[6] = {};
    if (!brushes[index]) {
        brushes[index] = new HBRUSH_Mac;
        brushes[index]->pattern = StockPattern(index);
        brushes[index]->Retain();  // stock objects outlive any DeleteObject
    }
    return brushes[index];
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    if (!dc || !object)
        return nullptr;
    return object->SelectInto(dc);
}
