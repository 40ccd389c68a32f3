// GDI over QuickDraw: device contexts over ports (HDC_Mac) and the GDI
// object family: bitmaps (device-independent bitmaps turned into GWorlds),
// brushes, pens and fonts, and the stock objects.
#pragma once

#include "platform/win32/WinUser.h"
#include "platform/win32/WinUserApi.h"

#include <Carbon/QuickDraw.h>

#include <vector>

class HGDIOBJ_Mac {
public:
    virtual HGDIOBJ_Mac* SelectInto(HDC_Mac* dc) = 0;  // returns the object it replaces
    virtual ~HGDIOBJ_Mac() = default;

    void Retain() { ++mReferences; }
    BOOL Release();                                     // FALSE for nothing to release
    int32_t References() const { return mReferences; }

private:
    int32_t mReferences = 1;
};

class HBITMAP_Mac : public HGDIOBJ_Mac {
public:
    HGDIOBJ_Mac* SelectInto(HDC_Mac* dc) override;      // only into memory contexts
    ~HBITMAP_Mac() override;

    GWorldPtr world = nullptr;
    HDC_Mac* selectedInto = nullptr;
    std::vector<uint8_t> pixels;                        // the GWorld's rows, top-down
    size_t rowBytes = 0;
    CTabHandle colourTable = nullptr;
};

class HBRUSH_Mac : public HGDIOBJ_Mac {
public:
    HGDIOBJ_Mac* SelectInto(HDC_Mac* dc) override;
    Pattern pattern {};
    RGBColor colour {0xFFFF, 0xFFFF, 0xFFFF};
};

class HPEN_Mac : public HGDIOBJ_Mac {
public:
    // Style PS_DASH gives the dark gray pattern, PS_DOT the light gray one,
    // every other style solid black.
    HPEN_Mac(SInt16 width, RGBColor colour, int style);
    HGDIOBJ_Mac* SelectInto(HDC_Mac* dc) override;      // gives the context's current pen

    SInt16 width = 1;
    RGBColor colour {0, 0, 0};
    Pattern pattern {};
};

class HFONT_Mac : public HGDIOBJ_Mac {
public:
    // An unknown face takes the application font; weight FW_BOLD exactly is
    // bold; the size is the height's magnitude.
    HFONT_Mac(LONG height, LONG weight, bool italic, bool underlined, bool strikeOut, const char* face);
    explicit HFONT_Mac(const LOGFONTA& description);
    HGDIOBJ_Mac* SelectInto(HDC_Mac* dc) override;      // gives the context's current font; sets the port's text

    SInt16 family = 0;                                  // a Font Manager family
    UInt8 style = 0;                                    // QuickDraw face bits
    SInt16 size = 0;
    bool strikeOut = false;
};

class HDC_Mac {
public:
    explicit HDC_Mac(GrafPtr port, bool memory = false);  // null: the main-device port
    virtual ~HDC_Mac();

    void Retain() { ++references; }
    BOOL Release();                                     // destroys the context at zero

    int32_t references = 1;
    HBITMAP_Mac* bitmap = nullptr;
    GrafPtr port = nullptr;
    HFONT_Mac* font = nullptr;                          // selected
    HFONT_Mac* portFont = nullptr;                      // described from the port, made once
    HPEN_Mac* pen = nullptr;                            // selected
    HPEN_Mac* portPen = nullptr;                        // made from the port's pen, once
    HGDIOBJ_Mac* held = nullptr;
    HBRUSH_Mac* brush = nullptr;
    HBRUSH_Mac* penBrush = nullptr;
    RgnHandle clip = nullptr;
    bool memory = false;
};

namespace QEL {

// The port that GetDeviceCaps measures instead of the main-device port once
// the main window exists (set by the window layer).
void SetDisplayPortForDeviceCaps(GrafPtr port);
GrafPtr GetMainDevicePort();                            // a port over the main display, made once
HDC_Mac* ScreenDeviceContext();                         // GetDC(null)'s context, made once
void SelectClipRegion(HDC_Mac* dc, RgnHandle region);   // null: the whole plane

// Saves the current GWorld and device and makes the context's port current
// until it goes out of scope.
class PortStateGuard {
public:
    explicit PortStateGuard(HDC_Mac* dc);
    ~PortStateGuard();
    PortStateGuard(const PortStateGuard&) = delete;
    PortStateGuard& operator=(const PortStateGuard&) = delete;

private:
    CGrafPtr mPort = nullptr;
    GDHandle mDevice = nullptr;
};

}  // namespace QEL

