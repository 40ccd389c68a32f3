// QuickDraw as far as windows, device contexts and cursors need it, over
// plain memory and SDL: ports with bounds, pixel maps and rectangular
// regions, GWorlds over caller buffers, colour tables, and cursors (theme
// cursors and named pixel-map cursors become SDL cursors).
#pragma once

#include <CoreServices/MacTypes.h>

struct Point {
    SInt16 v;
    SInt16 h;
};

struct RGBColor {
    UInt16 red;
    UInt16 green;
    UInt16 blue;
};

struct Pattern {
    UInt8 pat[8];
};

typedef SInt32 Fixed;

struct ColorSpec {
    SInt16 value;
    RGBColor rgb;
};

struct ColorTable {
    SInt32 ctSeed;
    SInt16 ctFlags;
    SInt16 ctSize;      // entries - 1
    ColorSpec ctTable[256];
};
typedef ColorTable* CTabPtr;
typedef CTabPtr* CTabHandle;

struct PixMap {
    Ptr baseAddr;
    SInt16 rowBytes;    // with the pixel-map flag 0x8000 set, as QuickDraw keeps it
    Rect bounds;
    SInt16 pixelSize;
    OSType pixelFormat;
    Fixed hRes;
    Fixed vRes;
    CTabHandle pmTable;
    UInt32 rowBytesLong; // the row length without the flag (stand-in extension, never past 0x7FFF here)
};
typedef PixMap* PixMapPtr;
typedef PixMapPtr* PixMapHandle;

typedef struct OpaqueRgnHandle* RgnHandle;
typedef struct OpaqueGrafPtr* GrafPtr;
typedef GrafPtr CGrafPtr;
typedef CGrafPtr GWorldPtr;
typedef struct OpaqueGDHandle* GDHandle;
typedef struct OpaqueWindowPtr* WindowRef;
typedef UInt32 GWorldFlags;
typedef SInt32 ThemeCursor;

enum : OSType {
    k1MonochromePixelFormat = 0x00000001,
    k2IndexedPixelFormat = 0x00000002,
    k4IndexedPixelFormat = 0x00000004,
    k8IndexedPixelFormat = 0x00000008,
    k16BE555PixelFormat = 0x00000010,
    k32ARGBPixelFormat = 0x00000020,
    k32BGRAPixelFormat = 0x42475241, // 'BGRA'
};

enum : GWorldFlags { pixelsLocked = 1, kNativeEndianPixMap = 1u << 8 };

enum : ThemeCursor {
    kThemeArrowCursor = 0,
    kThemeCopyArrowCursor = 1,
    kThemeAliasArrowCursor = 2,
    kThemeContextualMenuArrowCursor = 3,
    kThemeIBeamCursor = 4,
    kThemeCrossCursor = 5,
    kThemePlusCursor = 6,
    kThemeWatchCursor = 7,
    kThemeClosedHandCursor = 8,
    kThemeOpenHandCursor = 9,
    kThemePointingHandCursor = 10,
};

enum : OSStatus { kQDNoColorHWCursorSupport = -3951, kQDCursorAlreadyRegistered = -3952, kQDCursorNotRegistered = -3953 };

// Ports. A port made for a window tracks the window's content size and
// global origin; a GWorld's port draws into its pixel map.
GrafPtr NewPortForBounds(const Rect& bounds, SInt16 pixelSize); // stand-in: a port of that size (window and device ports)
void DisposePort(GrafPtr port);
void SetPortGlobalOrigin(GrafPtr port, Point origin);            // stand-in: where the port's (0, 0) lies on the desktop
Point GetPortGlobalOrigin(GrafPtr port);                         // stand-in
void SetPortBoundsSize(GrafPtr port, SInt16 width, SInt16 height); // stand-in: the window resized
void GetPort(GrafPtr* port);
void SetPort(GrafPtr port);
Rect* GetPortBounds(CGrafPtr port, Rect* rect);
PixMapHandle GetPortPixMap(CGrafPtr port);
RgnHandle GetPortVisibleRegion(CGrafPtr port, RgnHandle region);
RgnHandle GetPortClipRegion(CGrafPtr port, RgnHandle region);
void SetPortClipRegion(CGrafPtr port, RgnHandle region);
void LocalToGlobal(Point* point);                                // in the current port
void GlobalToLocal(Point* point);
Point* QDLocalToGlobalPoint(CGrafPtr port, Point* point);
Point* QDGlobalToLocalPoint(CGrafPtr port, Point* point);
void GetForeColor(RGBColor* colour);
void RGBForeColor(const RGBColor* colour);
void RGBBackColor(const RGBColor* colour);
// A port covering the display, its origin moved so that the display's
// top-left is (0, 0); null for an unknown display. Disposed with DisposePort.
CGrafPtr CreateNewPortForCGDisplayID(UInt32 displayID);
void PenSize(SInt16 width, SInt16 height); // the frame's width is the width
// Rectangles in the current port's coordinates. They reach the screen while
// a window's controls draw (a user pane's kEventControlDraw); elsewhere
// nothing is drawn.
void PaintRect(const Rect* rect); // the fore colour
void EraseRect(const Rect* rect); // the back colour
void FrameRect(const Rect* rect); // the fore colour, the pen inside the rectangle

// GWorlds over a caller's pixel buffer (the buffer stays the caller's).
OSErr NewGWorldFromPtr(GWorldPtr* world, UInt32 pixelFormat, const Rect* bounds, CTabHandle table, GDHandle device,
                       GWorldFlags flags, Ptr buffer, SInt32 rowBytes);
void DisposeGWorld(GWorldPtr world);
PixMapHandle GetGWorldPixMap(GWorldPtr world);
Boolean LockPixels(PixMapHandle pixMap);
void UnlockPixels(PixMapHandle pixMap);
Ptr GetPixBaseAddr(PixMapHandle pixMap);
void GetGWorld(CGrafPtr* port, GDHandle* device);
void SetGWorld(CGrafPtr port, GDHandle device);
GDHandle GetMainDevice();

// Bit maps and copying between them. A PixMap begins as a BitMap does and
// flags its rowBytes with 0x8000; GetPortBitMapForCopyBits gives the port's
// pixel map in that form. CopyBits copies 32-bit pixel maps of one format
// between rectangles of one size (srcCopy); other depths are not copied.
struct BitMap {
    Ptr baseAddr;
    SInt16 rowBytes;
    Rect bounds;
};
enum : SInt16 { srcCopy = 0 };
const BitMap* GetPortBitMapForCopyBits(CGrafPtr port);
void CopyBits(const BitMap* source, const BitMap* destination, const Rect* sourceRect, const Rect* destinationRect,
              SInt16 mode, RgnHandle mask);

// Pictures. Between OpenCPicture and ClosePicture every CopyBits of a 32-bit
// pixel map is recorded as a direct-pixels opcode (unpacked, x R G B) into a
// version-2 picture with an extended header; the handle holds the picture's
// bytes, big-endian, from its size word to the end opcode.
struct Picture {
    SInt16 picSize; // the low 16 bits of the picture's length
    Rect picFrame;
};
typedef Picture* PicPtr;
typedef PicPtr* PicHandle;
struct OpenCPicParams {
    Rect srcRect;
    Fixed hRes;
    Fixed vRes;
    SInt16 version; // -2: the extended version-2 header
    SInt16 reserved1;
    SInt32 reserved2;
};
PicHandle OpenCPicture(const OpenCPicParams* params); // null while another picture is open
void ClosePicture();
void KillPicture(PicHandle picture);

// Colour tables: the system tables 1, 2, 4 and 8 (grey ramps and the
// standard palettes) by resource id 33 and 64 + depth.
CTabHandle GetCTable(SInt16 id);
void DisposeCTable(CTabHandle table);

// Rectangular regions.
RgnHandle NewRgn();
void DisposeRgn(RgnHandle region);
void RectRgn(RgnHandle region, const Rect* rect);
void SetRectRgn(RgnHandle region, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom);
Rect* GetRegionBounds(RgnHandle region, Rect* bounds);
Boolean EmptyRgn(RgnHandle region);

// Cursors.
OSStatus SetThemeCursor(ThemeCursor cursor);
OSStatus QDRegisterNamedPixMapCursor(PixMapHandle colourImage, PixMapHandle mask, Point hotSpot, const char name[128]);
OSStatus QDUnregisterNamedPixMapCursur(const char name[128]);
OSStatus QDSetNamedPixMapCursor(const char name[128]);
void HideCursor();
void ShowCursor();

namespace MacStandIn {

// What the cursor stand-in last applied, for tests: the theme number, or -1
// with the name of a named pixel-map cursor.
struct CursorState {
    ThemeCursor theme = kThemeArrowCursor;
    const char* name = "";
    bool visible = true;
};
CursorState CurrentCursor();

// Where PaintRect, EraseRect and FrameRect draw (null: nowhere).
struct QuickDrawSink {
    void (*fill)(void* data, const Rect& rect, const RGBColor& colour);
    void (*frame)(void* data, const Rect& rect, const RGBColor& colour, SInt16 penWidth);
    void* data;
};
void SetQuickDrawSink(const QuickDrawSink* sink);
bool IsNamedCursorRegistered(const char* name);
// The registered cursor's colour image as 32-bit RGBA rows, its size and hot spot.
bool NamedCursorImage(const char* name, int* width, int* height, Point* hotSpot, const UInt32** rgba);
// A display's port over the display's bounds, and the display a port was made
// for (0 for every other port).
GrafPtr NewDisplayPort(UInt32 displayID, const Rect& bounds);
UInt32 DisplayOfPort(CGrafPtr port);

} // namespace MacStandIn
