// QuickDraw text state and the Font Manager: each port keeps a text font
// (a family number), face and size; families come from a fixed table with
// per-size metrics. Nothing is drawn with them.
#pragma once

#include <Carbon/QuickDraw.h>
#include <CoreServices/MacErrors.h>

typedef SInt16 FMFontFamily;
typedef UInt8 Style;
typedef SInt16 StyleParameter;

enum : SInt16 { kInvalidFontFamily = -1, systemFont = 0, applFont = 1 };
enum : Style { bold = 1, italic = 2, underline = 4 };

struct FontInfo {
    SInt16 ascent;
    SInt16 descent;
    SInt16 widMax;
    SInt16 leading;
};

struct PenState {
    Point pnLoc;
    Point pnSize;
    SInt16 pnMode;
    Pattern pnPat;
};

// The current port's text state; a size of 0 is the default size (12).
void TextFont(SInt16 font);
void TextFace(StyleParameter face);
void TextSize(SInt16 size);
SInt16 GetPortTextFont(CGrafPtr port);
Style GetPortTextFace(CGrafPtr port);
SInt16 GetPortTextSize(CGrafPtr port);
void GetFontInfo(FontInfo* info);                         // of the current port's font at its size
void GetPenState(PenState* state);                        // the current port's pen (solid black pattern)
RGBColor* GetPortForeColor(CGrafPtr port, RGBColor* colour);

// Families by Pascal-string name (case matters); kInvalidFontFamily for
// an unknown name.
FMFontFamily FMGetFontFamilyFromName(ConstStringPtr name);
OSStatus FMGetFontFamilyName(FMFontFamily family, Str255 name);   // kFMInvalidFontFamilyErr when unknown
SInt16 GetAppFont();
