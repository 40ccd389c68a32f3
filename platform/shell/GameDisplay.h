// How the game occupies the screen: a captured display in a chosen mode, a
// window on one display, or nothing. Keeps the current state, stores the
// display settings as the "GameDisplay..." preferences, lists the modes a
// display offers through an installable filter, and suspends full screen
// around dialogs and alerts.
#pragma once

#include <CoreGraphics/CGDirectDisplay.h>
#include <Carbon/QuickDraw.h>
#include <CoreServices/MacTypes.h>

#include <vector>

typedef SInt32 Fixed; // 16.16

namespace GameDisplay {

enum Mode : SInt32 { kModeNone = 0, kModeFullScreen = 1, kModeWindow = 2 };

enum : SInt32 {
    kFlagBackdrop = 1,     // full screen: cover the desktop when the display could not be captured
    kFlagKeepPosition = 2, // window: keep the window where it is and only resize it
};
enum : SInt32 { kResFlagStretched = 1 };
constexpr SInt32 kPositionUnset = static_cast<SInt32>(0x80000000u);

enum Status : SInt32 { kStatusOK = 0, kStatusBadRequest = -50, kStatusModeRefused = -1 };

// A display request, and the current state.
struct Settings {
    SInt32 mode;
    CGDirectDisplayID display; // 0: choose
    SInt16 width, height, depth;
    Fixed refresh;             // 0: any
    SInt32 windowX, windowY;   // relative to the display's origin; kPositionUnset: centre
    SInt32 flags;
    SInt32 resFlags;
};

// One offered resolution. Ordered by width, height, flags, then depth.
struct Res {
    UInt32 width, height, depth, flags;
    bool operator<(const Res& o) const;
    bool operator==(const Res& o) const;
};

// (display, or kResolutionListDisplay for the resolution list; width,
// height, depth, refresh, stretched) → accept.
constexpr CGDirectDisplayID kResolutionListDisplay = 0xFFFFFFFFu;
using ModeFilter = bool (*)(CGDirectDisplayID display, SInt32 width, SInt32 height, SInt32 depth, Fixed refresh, bool stretched);

// Values of a Core Graphics mode dictionary (0, 0.0 or false when the mode
// or the key is missing or of another type).
SInt32 ModeNumber(CFDictionaryRef mode, CFStringRef key);
double ModeRefresh(CFDictionaryRef mode); // Hz
bool ModeIsStretched(CFDictionaryRef mode);

void DefaultSettings(Settings* settings);
void LoadSettings(Settings* settings, const Settings* defaults); // defaults null: the built-in ones
void SaveSettings(const Settings& settings);                     // writes and synchronises
void GetCurrentSettings(Settings* settings);
bool IsFullScreen();
bool IsWindowed();
// The port made for the captured display while full screen; null otherwise.
CGrafPtr GetFullScreenPort();

CGDirectDisplayID GetDisplayID();
CGDirectDisplayID GetDefaultDisplayID();
bool IsDisplayActive(CGDirectDisplayID display);

void SetModeFilter(ModeFilter filter);
ModeFilter GetModeFilter();
void SetResolutionList(const Res* records, size_t count);
// Distinct accepted 32-bit modes of the display (0: the default display;
// kResolutionListDisplay: the resolution list) in order; copied to output
// when it is given. The filter is the given one, else the installed one.
size_t BuildResolutionList(CGDirectDisplayID display, std::vector<Res>* output, ModeFilter filter);

Status ApplySettings(const Settings& request);
Status ChangeMode(SInt32 mode, CGDirectDisplayID display, SInt16 width, SInt16 height, SInt16 depth, Fixed refresh,
                  SInt32 windowX, SInt32 windowY, SInt32 flags, SInt32 resFlags);
Status SwitchMode(SInt32 mode);
Status ToggleFullScreen();
void Suspend(); // counted: only the first Suspend and the last Resume act
void Resume();
bool GetGameRect(CGRect* rect);
// In full screen: sets bounds to the display's when they differ and returns
// true (each window the game creates covers the display); otherwise false.
bool FitBoundsToDisplay(CGRect* bounds);

// Saves a picture of the port (null: the back buffer of the current OpenGL
// context, width and height 0 taking the current state's, else the main
// window's port) on the desktop as "<game name> Picture <n>.pict", the
// first free n from 1 to 31999. Beeps and leaves no file when it fails;
// true when a picture was saved. The sound asks for the camera sound.
bool TakeScreenshot(CGrafPtr port, SInt32 width, SInt32 height, bool playSound);

// For tests and the exit path: forget the state (mode none, nothing suspended).
void ResetState();

} // namespace GameDisplay
