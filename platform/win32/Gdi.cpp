/*
 * Builds GDI objects on QuickDraw: each device context draws through a port, and SelectObject
 * calls the object's own SelectInto, which swaps it into the context and returns what it replaced.
 * Selection takes no reference, so brushes, pens and fonts must outlive their selection. The
 * context owns just the objects it makes from the port's state, its clip region and its held
 * object. Objects start with one reference and delete themselves at zero. Stock objects, the
 * screen context and the main-device port are shared and made on first use.
 */
#include "platform/win32/Gdi.h"

#include <Carbon/QuickdrawText.h>
#include <CoreFoundation/CFString.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace {

GrafPtr gDisplayPortForCaps = nullptr;

Rect MainDisplayBounds()
{
    SDL_Rect bounds {0, 0, 1024, 768};
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_GetDisplayBounds(0, &bounds);
    // A QuickDraw Rect runs top, left, bottom, right, so y comes before x: the default bounds
    // become {0, 0, 768, 1024}.
    return {static_cast<SInt16>(bounds.y), static_cast<SInt16>(bounds.x), static_cast<SInt16>(bounds.y + bounds.h),
            static_cast<SInt16>(bounds.x + bounds.w)};
}

Pattern StockPattern(int index)
{
    switch (index) {
    case WHITE_BRUSH:
    // The null brush shares the white pattern, so the pattern alone cannot tell the two apart.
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
    // The byte order B, G, R, alpha is what CreateDIBitmap's 24-bit loop writes.
    default: return k32BGRAPixelFormat;
    }
}


// A family name (Pascal string, Mac Roman) as a face name of at most 31
// characters in the Windows code page; characters it lacks become '?'.
void MacRomanFaceName(const Str255 name, CHAR (&face)[LF_FACESIZE])
{
    face[0] = 0;
    // Both code pages use one byte per character, so 31 characters and the terminator just fill
    // the face array.
    const CFIndex length = std::min<CFIndex>(name[0], LF_FACESIZE - 1);
    CFStringRef text = CFStringCreateWithBytes(nullptr, name + 1, length, kCFStringEncodingMacRoman, false);
    if (!text)
        return;
    if (!CFStringGetCString(text, face, LF_FACESIZE, kCFStringEncodingWindowsLatin1)) {
        // The conversion fails as a whole when a single character has no equivalent, so the name
        // is rebuilt from its raw bytes: ASCII stays and the rest becomes '?'.
        for (CFIndex i = 0; i < length; ++i)
            face[i] = name[1 + i] < 0x80 ? static_cast<CHAR>(name[1 + i]) : '?';
        face[length] = 0;
    }
    CFRelease(text);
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
    // The old bitmap is unlinked before this one is linked. In the reverse order, selecting the
    // same bitmap again would leave its selectedInto null.
    if (old)
        old->selectedInto = nullptr;
    dc->bitmap = this;
    dc->port = world;
    selectedInto = dc;
    // A clip region belongs to a port, and the context has just changed ports, so its clip must be
    // applied again.
    if (dc->clip)
        SetPortClipRegion(world, dc->clip);
    return old;
}

HBITMAP_Mac::~HBITMAP_Mac()
{
    // Bitmap and context point at each other without references, so whichever dies first clears
    // the other's pointer; ~HDC_Mac does its half.
    if (selectedInto && selectedInto->bitmap == this)
        selectedInto->bitmap = nullptr;
    // The world uses the pixels vector as its memory. Members are destroyed only after this body,
    // so the world is gone before its pixels are.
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
            // The context keeps this brush's only reference until its own destructor. A caller may
            // select the returned brush back but must not delete it.
            dc->penBrush = new HBRUSH_Mac;
            dc->penBrush->pattern = StockPattern(BLACK_BRUSH);
            // GetForeColor reads the current port, so the context's port has to be made current
            // first.
            QEL::PortStateGuard guard(dc);
            GetForeColor(&dc->penBrush->colour);
        }
        old = dc->penBrush;
    }
    dc->brush = this;
    return old;
}

HPEN_Mac::HPEN_Mac(SInt16 width_, RGBColor colour_, int style) : width(width_), colour(colour_)
{
    pattern = StockPattern(style == PS_DASH ? DKGRAY_BRUSH : style == PS_DOT ? LTGRAY_BRUSH : BLACK_BRUSH);
}

HGDIOBJ_Mac* HPEN_Mac::SelectInto(HDC_Mac* dc)
{
    if (!dc)
        return nullptr;
    HPEN_Mac* old = dc->pen;
    if (!old) {
        // The first pen selected replaces one made from the port's pen state.
        if (!dc->portPen) {
            // GetPenState also reads the current port. The horizontal pen size becomes the pen's
            // width.
            QEL::PortStateGuard guard(dc);
            PenState state {};
            GetPenState(&state);
            RGBColor fore {};
            GetPortForeColor(dc->port, &fore);
            dc->portPen = new HPEN_Mac(state.pnSize.h, fore, PS_SOLID);
        }
        old = dc->portPen;
    }
    dc->pen = this;
    return old;
}

HFONT_Mac::HFONT_Mac(LONG height, LONG weight, bool italic_, bool underlined, bool strikeOut_, const char* face)
    : strikeOut(strikeOut_)
{
    Str255 name {};
    // A Str255 keeps its length in the first byte, hence the limit of 255.
    const size_t length = face ? strnlen(face, 255) : 0;
    name[0] = static_cast<unsigned char>(length);
    std::memcpy(name + 1, face ? face : "", length);
    family = FMGetFontFamilyFromName(name);
    // Family 0 is treated like an unknown name and gives way to the application font.
    if (family == kInvalidFontFamily || family == 0)
        family = GetAppFont();
    style = static_cast<Style>((weight == FW_BOLD ? bold : 0) | (italic_ ? italic : 0) | (underlined ? underline : 0));
    // Heights of -12 and 12 both give size 12; the cap keeps the result within SInt16.
    size = static_cast<SInt16>(std::min(std::labs(static_cast<long>(height)), 32767L));
}

// lfFaceName may fill its whole array without a terminator, so a bounded copy adds one. That
// temporary lives until the delegated constructor has returned.
HFONT_Mac::HFONT_Mac(const LOGFONTA& d)
    : HFONT_Mac(d.lfHeight, d.lfWeight, d.lfItalic != 0, d.lfUnderline != 0, d.lfStrikeOut != 0,
                std::string(d.lfFaceName, strnlen(d.lfFaceName, LF_FACESIZE)).c_str())
{
}

HGDIOBJ_Mac* HFONT_Mac::SelectInto(HDC_Mac* dc)
{
    if (!dc)
        return nullptr;
    // Spans the whole method, because GetFontInfo and the Text calls below act on the current
    // port.
    QEL::PortStateGuard guard(dc);
    HFONT_Mac* old = dc->font;
    if (!old) {
        // The first font selected replaces one described from the port's text state.
        if (!dc->portFont) {
            FontInfo info {};
            GetFontInfo(&info);
            const Style face = GetPortTextFace(dc->port);
            LOGFONTA described {};
            // An ascent of 12 gives a height of 16, which the constructor takes as size 16.
            described.lfHeight = info.ascent * 96 / 72;
            described.lfWeight = face == bold ? FW_BOLD : FW_NORMAL;
            described.lfItalic = face == italic;
            described.lfUnderline = face == underline;
            described.lfCharSet = DEFAULT_CHARSET;
            Str255 name {};
            if (FMGetFontFamilyName(GetPortTextFont(dc->port), name) == noErr)
                MacRomanFaceName(name, described.lfFaceName);
            dc->portFont = new HFONT_Mac(described);
        }
        old = dc->portFont;
    }
    dc->font = this;
    // These settings remain in the context's port afterwards: the guard restores which port is
    // current, not a port's text state.
    TextFont(family);
    TextFace(style);
    TextSize(size);
    return old;
}

HDC_Mac::HDC_Mac(GrafPtr port_, bool memory_) : port(port_ ? port_ : QEL::GetMainDevicePort()), memory(memory_) {}

HDC_Mac::~HDC_Mac()
{
    if (bitmap)
        bitmap->selectedInto = nullptr;
    if (held)
        held->Release();
    // Only objects the context made itself are released here; the selected brush, pen and font
    // belong to their creators.
    if (penBrush)
        penBrush->Release();
    if (portPen)
        portPen->Release();
    if (portFont)
        portFont->Release();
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
    // The size is fixed by the first call. If SDL video is not initialised by then, the port keeps
    // the default 1024 by 768 for the whole process.
    static GrafPtr port = NewPortForBounds(MainDisplayBounds(), 32);
    return port;
}

HDC_Mac* ScreenDeviceContext()
{
    static HDC_Mac* dc = new HDC_Mac(nullptr);
    return dc;
}

// Takes ownership of the region. It must not be the one the context already holds, because that
// one is disposed before the new one is stored.
void SelectClipRegion(HDC_Mac* dc, RgnHandle region)
{
    if (!dc)
        return;
    if (dc->clip)
        DisposeRgn(dc->clip);
    dc->clip = region;
    RgnHandle whole = nullptr;
    if (!region) {
        // The port needs some region even when none is given, so a temporary one covers the
        // coordinate range. dc->clip stays null, and a bitmap selected later gets no clip from the
        // context.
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
    // With a null context the guard only saves and restores.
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
    // Only contexts on the main-device port are redirected; one on another port is measured by
    // that port.
    if (port == QEL::GetMainDevicePort() && gDisplayPortForCaps)
        port = gDisplayPortForCaps;
    Rect bounds;
    GetPortBounds(port, &bounds);
    const PixMap& map = **GetPortPixMap(port);
    // Resolutions are 16.16 fixed point: 0x480000 is 72 per inch. A width of 1024 pixels then
    // gives 1024 / 72 * 25.4, or 361 mm.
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
    // The header argument only has to be non-null; size and depth are read from info.
    if (init != CBM_INIT || !header || !info)
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int sourceDepth = h.biBitCount;
    // A depth outside this list, such as 24, is stored as 32 bits per pixel.
    const int depth = sourceDepth == 1 || sourceDepth == 2 || sourceDepth == 4 || sourceDepth == 8 || sourceDepth == 16
                          ? sourceDepth
                          : 32;
    const long width = h.biWidth;
    const long height = std::labs(static_cast<long>(h.biHeight));
    // The bounds go into a Rect of 16-bit fields, hence the limit of 32767.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767 || sourceDepth == 0)
        return nullptr;

    auto* bitmap = new HBITMAP_Mac;
    bitmap->rowBytes = static_cast<size_t>((width * depth / 8 + 3) & ~3L);
    if (bitmap->rowBytes == 0)
        bitmap->rowBytes = 4;
    bitmap->pixels.assign(bitmap->rowBytes * height, 0);

    if (depth <= 8) {
        bitmap->colourTable = GetCTable(static_cast<SInt16>(depth == 1 ? 33 : 64 + depth));
        // A biClrUsed of 0 means a full table, 256 colours at 8 bits. ctSize is the last index
        // rather than a count, so the limit below adds one.
        const size_t colours = h.biClrUsed ? h.biClrUsed : (1u << depth);
        ColorTable& table = **bitmap->colourTable;
        const size_t count = std::min<size_t>(colours, static_cast<size_t>(table.ctSize) + 1);
        if (usage == DIB_RGB_COLORS) {
            for (size_t i = 0; i < count; ++i) {
                const RGBQUAD& q = info->bmiColors[i];
                // Multiplying by 257 spreads 8 bits over 16: 0xFF becomes 0xFFFF and 0x80 becomes
                // 0x8080.
                table.ctTable[i].rgb = {static_cast<UInt16>(q.rgbRed * 257), static_cast<UInt16>(q.rgbGreen * 257),
                                        static_cast<UInt16>(q.rgbBlue * 257)};
            }
        } else if (usage == DIB_PAL_COLORS) {
            PixMapHandle portMap = dc ? GetPortPixMap(dc->port) : nullptr;
            if (!portMap || !(*portMap)->pmTable)
                return bitmap;  // no device palette: a bitmap without pixels
            const ColorTable& device = **(*portMap)->pmTable;
            // In this mode bmiColors holds 16-bit indices into the port's colour table, not
            // colours. An index past its end leaves the entry as GetCTable gave it.
            const auto* indices = reinterpret_cast<const WORD*>(info->bmiColors);
            for (size_t i = 0; i < count; ++i)
                if (indices[i] <= device.ctSize)
                    table.ctTable[i].rgb = device.ctTable[indices[i]].rgb;
        }
    }
    const Rect bounds {0, 0, static_cast<SInt16>(height), static_cast<SInt16>(width)};
    // From here on the world points into the pixels vector, which must not be resized while the
    // world exists.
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
            // Source rows include their padding: three pixels at 24 bits take 9 bytes, but
            // sourceRow is (72 + 31) / 32 * 4 = 12.
            const uint8_t* from = source + row * sourceRow;
            // Flips the image to top-down order: with a height of 4, source row 0 lands in row 3.
            uint8_t* to = bitmap->pixels.data() + (height - 1 - row) * bitmap->rowBytes;
            if (sourceDepth == 24) {
                for (long x = 0; x < width; ++x) {
                    to[x * 4] = from[x * 3];
                    to[x * 4 + 1] = from[x * 3 + 1];
                    to[x * 4 + 2] = from[x * 3 + 2];
                    // 24-bit pixels have no alpha, so they are made opaque; the 32-bit copy keeps
                    // the source's fourth byte.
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

// Stock objects are made on first request and kept for the process: every
// request adds a reference, and the table keeps one of its own.
static HGDIOBJ_Mac* gStockObjects[DEFAULT_GUI_FONT + 1] = {};

BOOL DeleteObject(HGDIOBJ object)
{
    if (!object)
        return FALSE;
    // Deleting a stock object does nothing, however often a caller does it.
    if (std::find(std::begin(gStockObjects), std::end(gStockObjects), object) != std::end(gStockObjects))
        return TRUE;
    return object->Release();
}

HGDIOBJ GetStockObject(int index)
{
    HGDIOBJ_Mac** stock = gStockObjects;
    if (index < WHITE_BRUSH || index > DEFAULT_GUI_FONT || index == 9 || index == DEFAULT_PALETTE)
        return nullptr;
    if (!stock[index]) {
        // The comparisons rely on the stock indices being grouped: brushes first, then pens, then
        // fonts.
        if (index <= NULL_BRUSH) {
            auto* brush = new HBRUSH_Mac;
            brush->pattern = StockPattern(index);
            stock[index] = brush;
        } else if (index <= NULL_PEN) {
            const UInt16 grey = index == WHITE_PEN ? 0xFFFF : 0;
            stock[index] = new HPEN_Mac(index == NULL_PEN ? 0 : 1, RGBColor {grey, grey, grey}, PS_SOLID);
        } else {
            const bool fixed = index == OEM_FIXED_FONT || index == ANSI_FIXED_FONT || index == SYSTEM_FIXED_FONT;
            stock[index] = new HFONT_Mac(12, FW_NORMAL, false, false, false, fixed ? "Monaco" : "Arial");
        }
    }
    // The first request leaves a count of 2: the table's own reference from construction and the
    // caller's.
    stock[index]->Retain();
    return stock[index];
}

HPEN CreatePen(int style, int width, COLORREF colour)
{
    const RGBColor rgb {static_cast<UInt16>(GetRValue(colour) * 257), static_cast<UInt16>(GetGValue(colour) * 257),
                        static_cast<UInt16>(GetBValue(colour) * 257)};
    // Clamping comes before narrowing: a width of 40000 becomes 32767 instead of wrapping to a
    // negative value.
    return new HPEN_Mac(static_cast<SInt16>(std::clamp(width, 0, 32767)), rgb, style);
}

// The unnamed parameters have no effect on the font.
HFONT CreateFontA(int height, int, int, int, int weight, DWORD italic, DWORD underline, DWORD strikeOut, DWORD, DWORD,
                  DWORD, DWORD, DWORD, LPCSTR face)
{
    return new HFONT_Mac(height, weight, italic != 0, underline != 0, strikeOut != 0, face);
}

HFONT CreateFontIndirectA(const LOGFONTA* description)
{
    return description ? new HFONT_Mac(*description) : nullptr;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    if (!dc || !object)
        return nullptr;
    // Null can mean a refusal, as for a bitmap and a non-memory context, but also that a memory
    // context had no bitmap before.
    return object->SelectInto(dc);
}
