// QuickDraw stand-in over plain memory; cursors become SDL colour cursors
// (SDL_CreateColorCursor / SDL_CreateSystemCursor) when SDL's video is up.
#include <Carbon/QuickDraw.h>
#include <Carbon/QuickdrawText.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Keeps ports, regions and cursors as plain records in memory and draws nothing itself: PaintRect,
// EraseRect and FrameRect hand a rectangle and the current port's colour to a sink installed
// through SetQuickDrawSink. Calls without a port argument work on one shared current port, and
// with none set the drawing and setting calls do nothing. A region is a single rectangle. GWorlds
// are ports laid over the caller's pixel buffer. Named cursors are registered first, which copies
// their pixels, and then set by name; their SDL cursors are built only when first set with SDL's
// video up.
struct OpaqueRgnHandle {
    Rect bounds {0, 0, 0, 0};
};

// bounds is in local coordinates and starts at 0, 0; globalOrigin tells where that corner lies
// globally. Ports are made by NewPortForBounds and freed by DisposePort.
struct OpaqueGrafPtr {
    Rect bounds {0, 0, 0, 0};
    Point globalOrigin {0, 0};
    PixMap pixMap {};
    // GetPortPixMap hands out the address of this member as the handle, so a port must not be
    // copied: the copy would still point at the first port's pixMap.
    PixMapPtr pixMapPtr = &pixMap;
    OpaqueRgnHandle visible;
    OpaqueRgnHandle clip;
    RGBColor foreColour {0, 0, 0};
    RGBColor backColour {0xFFFF, 0xFFFF, 0xFFFF};
    SInt16 penWidth = 1;
    SInt16 penHeight = 1;
    SInt16 textFont = systemFont;
    Style textFace = 0;
    SInt16 textSize = 0;
    // DisposeGWorld deletes only ports with this flag, so an ordinary port passed to it survives.
    bool isGWorld = false;
    UInt32 displayID = 0; // a display's port (CreateNewPortForCGDisplayID)
};

struct OpaqueGDHandle {};

namespace {

// Borrowed, not owned: the sink must stay alive while installed. Null turns the drawing calls into
// no-ops.
const MacStandIn::QuickDrawSink* gSink = nullptr;

// Fixed carries 16 fraction bits, so this is 72.0 pixels per inch.
constexpr Fixed kResolution72 = 72 << 16;

OpaqueGDHandle gMainDevice;
GrafPtr gCurrentPort = nullptr;
// Never null: SetGWorld puts the main device in place of a null one.
GDHandle gCurrentDevice = &gMainDevice;

// The difference is cut to 16 bits, so it holds for spans up to 32767. A span of 40000 comes out
// as -25536, which cursor registration refuses as not positive.
SInt16 Width(const Rect& r) { return static_cast<SInt16>(r.right - r.left); }
SInt16 Height(const Rect& r) { return static_cast<SInt16>(r.bottom - r.top); }

struct NamedCursor {
    int width = 0;
    int height = 0;
    Point hotSpot {0, 0};
    std::vector<UInt32> rgba; // 0xAABBGGRR in memory order R, G, B, A
    // Null until ApplyNamed first builds it, then reused; freed on unregistering or with the
    // registry.
    SDL_Cursor* sdlCursor = nullptr;
};

// Either a theme cursor or a named one is current. Setting a named cursor stores its key and makes
// theme -1; setting a theme cursor clears the name. Unregistering the current named cursor leaves
// an empty name with theme still -1.
struct CursorRegistry {
    std::map<std::string, NamedCursor> named;
    std::string currentName;
    ThemeCursor theme = kThemeArrowCursor;
    bool visible = true;
    SDL_Cursor* themeCursor = nullptr;

    ~CursorRegistry()
    {
        // SDL frees its cursors at video shut-down; nothing to do after that.
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
            return;
        for (auto& [name, cursor] : named)
            if (cursor.sdlCursor)
                SDL_FreeCursor(cursor.sdlCursor);
        if (themeCursor)
            SDL_FreeCursor(themeCursor);
    }
};

// Built on first use and destroyed at process exit, when SDL may already be shut down; hence the
// SDL_WasInit test in the destructor.
CursorRegistry& Cursors()
{
    static CursorRegistry registry;
    return registry;
}

bool VideoUp() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

// Reads pixel (x, y) of a pixel map as RGB plus the 8-bit value of an
// indexed map (for the mask).
void ReadPixel(const PixMap& map, int x, int y, UInt8* r, UInt8* g, UInt8* b, UInt8* index)
{
    // The full stride comes from rowBytesLong, since rowBytes also carries a flag bit. The
    // unsigned cast keeps bytes above 127 from turning negative in the shifts below.
    const UInt8* row = reinterpret_cast<const UInt8*>(map.baseAddr) + static_cast<size_t>(y) * map.rowBytesLong;
    *index = 0;
    switch (map.pixelSize) {
    case 32: {
        const UInt8* p = row + x * 4;
        // BGRA has blue first and alpha last; any other 32-bit format is read as ARGB, with alpha
        // in byte 0. Alpha is not returned here, so the cursor code fetches it itself.
        if (map.pixelFormat == k32BGRAPixelFormat) {
            *b = p[0], *g = p[1], *r = p[2];
        } else {
            *r = p[1], *g = p[2], *b = p[3];
        }
        return;
    }
    case 16: {
        // The high byte comes first whatever the host's byte order. Each 5-bit channel is
        // stretched to 8 bits: 31 becomes 255 and 16 becomes 131.
        const UInt16 v = static_cast<UInt16>(row[x * 2] << 8 | row[x * 2 + 1]);
        *r = static_cast<UInt8>(((v >> 10) & 31) * 255 / 31);
        *g = static_cast<UInt8>(((v >> 5) & 31) * 255 / 31);
        *b = static_cast<UInt8>((v & 31) * 255 / 31);
        return;
    }
    case 1:
    case 2:
    case 4:
    case 8: {
        const int depth = map.pixelSize;
        const int perByte = 8 / depth;
        const UInt8 byte = row[x / perByte];
        // Pixels are packed from the high bits down. At depth 2, x = 5 lies in byte 1 at position
        // 1, so the shift is 8 - 2 * 2 = 4 and bits 5 and 4 are taken.
        const int shift = 8 - depth * (x % perByte + 1);
        *index = static_cast<UInt8>((byte >> shift) & ((1 << depth) - 1));
        // ctSize is the last valid index, not the count, hence the <=. Without a table, or past
        // its end, the raw index serves as a grey level.
        if (map.pmTable && *map.pmTable && *index <= (*map.pmTable)->ctSize) {
            // Table colours have 16 bits per channel; the high byte is kept, so 0xFFFF gives 255.
            const RGBColor& c = (*map.pmTable)->ctTable[*index].rgb;
            *r = static_cast<UInt8>(c.red >> 8), *g = static_cast<UInt8>(c.green >> 8), *b = static_cast<UInt8>(c.blue >> 8);
        } else {
            *r = *g = *b = *index;
        }
        return;
    }
    default:
        *r = *g = *b = 0;
    }
}

// With video down nothing changes on screen, though QDSetNamedPixMapCursor has already recorded
// the name.
void ApplyNamed(NamedCursor& cursor)
{
    if (!VideoUp())
        return;
    if (!cursor.sdlCursor) {
        // The surface borrows the pixels in cursor.rgba rather than copying them, so the vector
        // must not change until the surface is freed. The pitch is 4 bytes per pixel.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(cursor.rgba.data(), cursor.width, cursor.height, 32,
                                                                  cursor.width * 4, SDL_PIXELFORMAT_RGBA32);
        if (surface) {
            // SDL refuses a hot spot outside the image. The pointer then stays null, the shown
            // cursor does not change, and the next call tries again.
            cursor.sdlCursor = SDL_CreateColorCursor(surface, cursor.hotSpot.h, cursor.hotSpot.v);
            SDL_FreeSurface(surface);
        }
    }
    if (cursor.sdlCursor)
        SDL_SetCursor(cursor.sdlCursor);
}

// SDL has one hand and one cross, so several theme cursors share a shape; those not listed show
// the arrow.
SDL_SystemCursor SystemCursorFor(ThemeCursor theme)
{
    switch (theme) {
    case kThemeIBeamCursor: return SDL_SYSTEM_CURSOR_IBEAM;
    case kThemeCrossCursor: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case kThemePlusCursor: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case kThemeWatchCursor: return SDL_SYSTEM_CURSOR_WAIT;
    case kThemeClosedHandCursor:
    case kThemeOpenHandCursor:
    case kThemePointingHandCursor: return SDL_SYSTEM_CURSOR_HAND;
    default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

// Names come in 128-byte arrays that may be full and lack a terminator, so reading stops at 128.
// Lookup and registration both go through here and so agree on the key.
std::string CursorName(const char* name) { return std::string(name, strnlen(name, 128)); }

} // namespace

// Splits a global rectangle into size and position: top 100, left 50, bottom 400, right 690 gives
// local bounds 300 high and 640 wide with the origin at v 100, h 50. No pixel memory is attached,
// and the caller owns the port.
GrafPtr NewPortForBounds(const Rect& bounds, SInt16 pixelSize)
{
    auto* port = new OpaqueGrafPtr;
    // Rect lists top, left, bottom, right and Point lists v before h, so height comes before
    // width.
    port->bounds = {0, 0, Height(bounds), Width(bounds)};
    port->globalOrigin = {bounds.top, bounds.left};
    port->pixMap.bounds = port->bounds;
    port->pixMap.pixelSize = pixelSize;
    // Depths other than 32 use the depth number itself as the format; NewGWorldFromPtr then stores
    // the format it was given.
    port->pixMap.pixelFormat = pixelSize == 32 ? k32ARGBPixelFormat : static_cast<OSType>(pixelSize);
    port->pixMap.hRes = kResolution72;
    port->pixMap.vRes = kResolution72;
    port->visible.bounds = port->bounds;
    // The widest rectangle SInt16 can express, so a new port clips nothing.
    port->clip.bounds = {-32768, -32768, 32767, 32767};
    return port;
}

// Forgetting the current port first keeps later calls from reaching freed memory; they then act as
// if no port were set.
void DisposePort(GrafPtr port)
{
    if (gCurrentPort == port)
        gCurrentPort = nullptr;
    delete port;
}

void SetPortGlobalOrigin(GrafPtr port, Point origin)
{
    if (port)
        port->globalOrigin = origin;
}

Point GetPortGlobalOrigin(GrafPtr port) { return port ? port->globalOrigin : Point {0, 0}; }

// Local bounds, pixel map and visible region must agree, so all three change together. The global
// origin and the clip stay as they were.
void SetPortBoundsSize(GrafPtr port, SInt16 width, SInt16 height)
{
    if (!port)
        return;
    port->bounds = {0, 0, height, width};
    port->pixMap.bounds = port->bounds;
    port->visible.bounds = port->bounds;
}

void GetPort(GrafPtr* port)
{
    if (port)
        *port = gCurrentPort;
}

void SetPort(GrafPtr port) { gCurrentPort = port; }

Rect* GetPortBounds(CGrafPtr port, Rect* rect)
{
    if (rect)
        *rect = port ? port->bounds : Rect {0, 0, 0, 0};
    return rect;
}

// The handle points inside the port: it dies with the port and must not be freed.
PixMapHandle GetPortPixMap(CGrafPtr port) { return port ? &port->pixMapPtr : nullptr; }

// Copies into the caller's region and returns it. A null port leaves the region as it was.
RgnHandle GetPortVisibleRegion(CGrafPtr port, RgnHandle region)
{
    if (port && region)
        region->bounds = port->visible.bounds;
    return region;
}

RgnHandle GetPortClipRegion(CGrafPtr port, RgnHandle region)
{
    if (port && region)
        region->bounds = port->clip.bounds;
    return region;
}

// Copies the rectangle, so the caller may change or dispose of the region afterwards.
void SetPortClipRegion(CGrafPtr port, RgnHandle region)
{
    if (port && region)
        port->clip.bounds = region->bounds;
}

// Shifts the point in place: with origin h 50, local h 10 becomes 60. QDGlobalToLocalPoint undoes
// it. A null port leaves the point unchanged.
Point* QDLocalToGlobalPoint(CGrafPtr port, Point* point)
{
    if (port && point) {
        point->h = static_cast<SInt16>(point->h + port->globalOrigin.h);
        point->v = static_cast<SInt16>(point->v + port->globalOrigin.v);
    }
    return point;
}

Point* QDGlobalToLocalPoint(CGrafPtr port, Point* point)
{
    if (port && point) {
        point->h = static_cast<SInt16>(point->h - port->globalOrigin.h);
        point->v = static_cast<SInt16>(point->v - port->globalOrigin.v);
    }
    return point;
}

void LocalToGlobal(Point* point) { QDLocalToGlobalPoint(gCurrentPort, point); }
void GlobalToLocal(Point* point) { QDGlobalToLocalPoint(gCurrentPort, point); }

void GetForeColor(RGBColor* colour)
{
    if (colour)
        *colour = gCurrentPort ? gCurrentPort->foreColour : RGBColor {0, 0, 0};
}

void RGBForeColor(const RGBColor* colour)
{
    if (colour && gCurrentPort)
        gCurrentPort->foreColour = *colour;
}

void RGBBackColor(const RGBColor* colour)
{
    if (colour && gCurrentPort)
        gCurrentPort->backColour = *colour;
}

void PenSize(SInt16 width, SInt16 height)
{
    if (gCurrentPort) {
        // A negative pen size is stored as 0.
        gCurrentPort->penWidth = std::max<SInt16>(0, width);
        gCurrentPort->penHeight = std::max<SInt16>(0, height);
    }
}

void TextFont(SInt16 font)
{
    if (gCurrentPort)
        gCurrentPort->textFont = font;
}

void TextFace(StyleParameter face)
{
    if (gCurrentPort)
        gCurrentPort->textFace = static_cast<Style>(face);
}

void TextSize(SInt16 size)
{
    if (gCurrentPort)
        gCurrentPort->textSize = size;
}

SInt16 GetPortTextFont(CGrafPtr port) { return port ? port->textFont : SInt16(systemFont); }
Style GetPortTextFace(CGrafPtr port) { return port ? port->textFace : Style(0); }
SInt16 GetPortTextSize(CGrafPtr port) { return port ? port->textSize : 0; }

void GetPenState(PenState* state)
{
    if (!state)
        return;
    // Only the pen size comes from the port; location, mode and pattern are fixed. The size goes
    // into a Point, so height is given before width.
    const SInt16 width = gCurrentPort ? gCurrentPort->penWidth : 1;
    const SInt16 height = gCurrentPort ? gCurrentPort->penHeight : 1;
    *state = {{0, 0}, {height, width}, 8 /* patCopy */, {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}};
}

RGBColor* GetPortForeColor(CGrafPtr port, RGBColor* colour)
{
    if (colour)
        *colour = port ? port->foreColour : RGBColor {0, 0, 0};
    return colour;
}

// The sink gets the rectangle as given, in the port's local coordinates and not cut to its clip,
// and is not told which port it belongs to.
void PaintRect(const Rect* rect)
{
    if (rect && gCurrentPort && gSink && gSink->fill)
        gSink->fill(gSink->data, *rect, gCurrentPort->foreColour);
}

void EraseRect(const Rect* rect)
{
    if (rect && gCurrentPort && gSink && gSink->fill)
        gSink->fill(gSink->data, *rect, gCurrentPort->backColour);
}

// The sink takes one thickness for all sides, the pen width.
void FrameRect(const Rect* rect)
{
    if (rect && gCurrentPort && gSink && gSink->frame)
        gSink->frame(gSink->data, *rect, gCurrentPort->foreColour, gCurrentPort->penWidth);
}

// Lays a port over the caller's buffer without copying it. Buffer and colour table stay the
// caller's and must outlive the world. On an error *world is not written.
OSErr NewGWorldFromPtr(GWorldPtr* world, UInt32 pixelFormat, const Rect* bounds, CTabHandle table, GDHandle,
                       GWorldFlags, Ptr buffer, SInt32 rowBytes)
{
    if (!world || !bounds || !buffer || rowBytes <= 0 || bounds->right <= bounds->left || bounds->bottom <= bounds->top)
        return -50; // paramErr
    SInt16 depth = 0;
    switch (pixelFormat) {
    case k1MonochromePixelFormat: depth = 1; break;
    case k2IndexedPixelFormat: depth = 2; break;
    case k4IndexedPixelFormat: depth = 4; break;
    case k8IndexedPixelFormat: depth = 8; break;
    case k16BE555PixelFormat: depth = 16; break;
    case k32ARGBPixelFormat:
    case k32BGRAPixelFormat: depth = 32; break;
    default: return -50;
    }
    // A row must fit in rowBytes, compared in bits: 10 pixels at depth 1 fit in 2 bytes but not in
    // 1. The 64-bit product cannot overflow.
    if (static_cast<SInt64>(bounds->right - bounds->left) * depth > static_cast<SInt64>(rowBytes) * 8)
        return -50;
    GrafPtr port = NewPortForBounds(*bounds, depth);
    port->isGWorld = true;
    port->pixMap.pixelFormat = pixelFormat;
    port->pixMap.baseAddr = buffer;
    port->pixMap.rowBytesLong = static_cast<UInt32>(rowBytes);
    // The low 14 bits hold the stride and the top bit marks a PixMap rather than a BitMap: 2560
    // becomes 0x8A00. Strides of 16384 and more do not fit here, so readers use rowBytesLong.
    port->pixMap.rowBytes = static_cast<SInt16>((rowBytes & 0x3FFF) | 0x8000);
    port->pixMap.pmTable = depth <= 8 ? table : nullptr;
    *world = port;
    return 0;
}

void DisposeGWorld(GWorldPtr world)
{
    if (world && world->isGWorld)
        DisposePort(world);
}

PixMapHandle GetGWorldPixMap(GWorldPtr world) { return GetPortPixMap(world); }
// Pixel memory never moves here, so locking only reports whether there is a handle and unlocking
// has nothing to undo.
Boolean LockPixels(PixMapHandle pixMap) { return pixMap != nullptr; }
void UnlockPixels(PixMapHandle) {}
Ptr GetPixBaseAddr(PixMapHandle pixMap) { return pixMap && *pixMap ? (*pixMap)->baseAddr : nullptr; }

void GetGWorld(CGrafPtr* port, GDHandle* device)
{
    if (port)
        *port = gCurrentPort;
    if (device)
        *device = gCurrentDevice;
}

void SetGWorld(CGrafPtr port, GDHandle device)
{
    gCurrentPort = port;
    gCurrentDevice = device ? device : &gMainDevice;
}

GDHandle GetMainDevice() { return &gMainDevice; }

// Accepts a plain depth or the offset ids: 68 means depth 4, thus 16 entries and ctSize 15. Any
// other id gives null. The caller frees the result with DisposeCTable.
CTabHandle GetCTable(SInt16 id)
{
    int depth = 0;
    if (id == 33 || id == 1)
        depth = 1;
    else if (id == 66 || id == 68 || id == 72)
        depth = id - 64;
    else if (id == 2 || id == 4 || id == 8)
        depth = id;
    if (depth == 0)
        return nullptr;
    auto* table = new ColorTable {};
    const int count = 1 << depth;
    table->ctSize = static_cast<SInt16>(count - 1);
    // An even grey ramp: depth 2 gives 65535, 43690, 21845 and 0.
    for (int i = 0; i < count; ++i) {
        // White at index 0 and black at the last index, as the system tables have them.
        const UInt16 level = static_cast<UInt16>(65535 - i * 65535 / (count - 1));
        table->ctTable[i] = {static_cast<SInt16>(i), {level, level, level}};
    }
    // A handle is a pointer to a pointer, so the inner pointer needs its own allocation;
    // DisposeCTable frees both.
    auto* handle = new CTabPtr(table);
    return handle;
}

// Takes only handles from GetCTable, as it deletes both levels. A GWorld that borrowed the table
// must not be read after this.
void DisposeCTable(CTabHandle table)
{
    if (!table)
        return;
    delete *table;
    delete table;
}

RgnHandle NewRgn() { return new OpaqueRgnHandle; }
void DisposeRgn(RgnHandle region) { delete region; }

void RectRgn(RgnHandle region, const Rect* rect)
{
    if (region && rect)
        region->bounds = *rect;
}

// The arguments run left, top, right, bottom, while Rect starts with top.
void SetRectRgn(RgnHandle region, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom)
{
    if (region)
        region->bounds = {top, left, bottom, right};
}

Rect* GetRegionBounds(RgnHandle region, Rect* bounds)
{
    if (bounds)
        *bounds = region ? region->bounds : Rect {0, 0, 0, 0};
    return bounds;
}

// A null region counts as empty, as does one with no width or height or with its edges swapped.
Boolean EmptyRgn(RgnHandle region)
{
    return !region || region->bounds.right <= region->bounds.left || region->bounds.bottom <= region->bounds.top;
}

// The choice is recorded and reported as a success even with video down; the SDL cursor is made
// only when video is up.
OSStatus SetThemeCursor(ThemeCursor cursor)
{
    CursorRegistry& registry = Cursors();
    registry.theme = cursor;
    registry.currentName.clear();
    if (VideoUp()) {
        if (registry.themeCursor)
            SDL_FreeCursor(registry.themeCursor);
        registry.themeCursor = SDL_CreateSystemCursor(SystemCursorFor(cursor));
        if (registry.themeCursor)
            SDL_SetCursor(registry.themeCursor);
    }
    return 0;
}

// Decodes image and mask into a private RGBA copy, so the caller may free both afterwards. Nothing
// is shown until QDSetNamedPixMapCursor.
OSStatus QDRegisterNamedPixMapCursor(PixMapHandle colourImage, PixMapHandle mask, Point hotSpot, const char name[128])
{
    // Without a mask a 32-bit image gives its own alpha.
    const bool ownAlpha = !mask || !*mask;
    if (!colourImage || !*colourImage || !name || (ownAlpha && (**colourImage).pixelSize != 32))
        return -50;
    const PixMap& image = **colourImage;
    const PixMap* alpha = ownAlpha ? nullptr : *mask;
    const int width = Width(image.bounds);
    const int height = Height(image.bounds);
    // The mask is read at the same x and y as the image, so its size must match exactly.
    if (width <= 0 || height <= 0 || !image.baseAddr ||
        (alpha && (!alpha->baseAddr || Width(alpha->bounds) != width || Height(alpha->bounds) != height)))
        return -50;
    const std::string key = CursorName(name);
    CursorRegistry& registry = Cursors();
    // A taken name keeps its first image; it must be unregistered before it can be replaced.
    if (registry.named.count(key))
        return kQDCursorAlreadyRegistered;
    NamedCursor cursor;
    cursor.width = width;
    cursor.height = height;
    cursor.hotSpot = hotSpot;
    cursor.rgba.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            UInt8 r, g, b, index, mr, mg, mb, maskValue;
            ReadPixel(image, x, y, &r, &g, &b, &index);
            UInt8 a = 0;
            if (alpha) {
                ReadPixel(*alpha, x, y, &mr, &mg, &mb, &maskValue);
                a = alpha->pixelSize <= 8 ? maskValue : mr;
            } else {
                const UInt8* p = reinterpret_cast<const UInt8*>(image.baseAddr) + static_cast<size_t>(y) * image.rowBytesLong + x * 4;
                // Takes the byte ReadPixel leaves out: the last for BGRA, the first for ARGB.
                a = image.pixelFormat == k32BGRAPixelFormat ? p[3] : p[0];
            }
            // Red goes in the low byte: r 0x11, g 0x22, b 0x33, a 0xFF pack to 0xFF332211, which a
            // little-endian host stores as R, G, B, A.
            cursor.rgba[static_cast<size_t>(y) * width + x] =
                static_cast<UInt32>(r) | static_cast<UInt32>(g) << 8 | static_cast<UInt32>(b) << 16 | static_cast<UInt32>(a) << 24;
        }
    registry.named.emplace(key, std::move(cursor));
    return 0;
}

OSStatus QDUnregisterNamedPixMapCursur(const char name[128])
{
    if (!name)
        return -50;
    CursorRegistry& registry = Cursors();
    auto it = registry.named.find(CursorName(name));
    if (it == registry.named.end())
        return kQDCursorNotRegistered;
    // If this cursor is on screen, SDL falls back to its default one when it is freed.
    if (it->second.sdlCursor && VideoUp())
        SDL_FreeCursor(it->second.sdlCursor);
    // Must come before the erase, because it->first lives in the map node.
    if (registry.currentName == it->first)
        registry.currentName.clear();
    registry.named.erase(it);
    return 0;
}

OSStatus QDSetNamedPixMapCursor(const char name[128])
{
    if (!name)
        return -50;
    CursorRegistry& registry = Cursors();
    auto it = registry.named.find(CursorName(name));
    if (it == registry.named.end())
        return kQDCursorNotRegistered;
    registry.currentName = it->first;
    // Marks that no theme cursor is current.
    registry.theme = -1;
    ApplyNamed(it->second);
    return 0;
}

// A flag, not a count: one ShowCursor undoes any number of HideCursor calls.
void HideCursor()
{
    Cursors().visible = false;
    if (VideoUp())
        SDL_ShowCursor(SDL_DISABLE);
}

void ShowCursor()
{
    Cursors().visible = true;
    if (VideoUp())
        SDL_ShowCursor(SDL_ENABLE);
}

namespace MacStandIn {

void SetQuickDrawSink(const QuickDrawSink* sink) { gSink = sink; }

// The name points into the registry, so it must be used or copied before the next cursor change.
CursorState CurrentCursor()
{
    const CursorRegistry& registry = Cursors();
    return {registry.theme, registry.currentName.c_str(), registry.visible};
}

bool IsNamedCursorRegistered(const char* name) { return name && Cursors().named.count(CursorName(name)) != 0; }

// rgba points at the registry's own pixels, valid until the cursor is unregistered. The output
// pointers must not be null, and they are left unwritten when the result is false.
bool NamedCursorImage(const char* name, int* width, int* height, Point* hotSpot, const UInt32** rgba)
{
    if (!name)
        return false;
    auto it = Cursors().named.find(CursorName(name));
    if (it == Cursors().named.end())
        return false;
    *width = it->second.width;
    *height = it->second.height;
    *hotSpot = it->second.hotSpot;
    *rgba = it->second.rgba.data();
    return true;
}

} // namespace MacStandIn

namespace MacStandIn {

// Only describes a 32-bit display; no pixel memory is attached. DisplayOfPort reads the id back
// and gives 0 for other ports.
GrafPtr NewDisplayPort(UInt32 displayID, const Rect& bounds)
{
    GrafPtr port = NewPortForBounds(bounds, 32);
    port->displayID = displayID;
    return port;
}

UInt32 DisplayOfPort(CGrafPtr port) { return port ? port->displayID : 0; }

} // namespace MacStandIn
