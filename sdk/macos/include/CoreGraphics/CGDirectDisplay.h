// CoreGraphics displays over SDL's video displays: display lists, bounds,
// mode dictionaries, mode switches and capture. A display whose SDL driver
// has no real modes (the off-screen and dummy drivers) is a virtual
// 1920 x 1200 display with a fixed list of 32-bit modes at 60 Hz.
#pragma once

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>
#include <CoreGraphics/CGGeometry.h>

typedef uint32_t CGDirectDisplayID;
typedef uint32_t CGDisplayCount;
typedef int32_t CGError;
typedef int32_t CGDisplayErr;
typedef int boolean_t;
typedef double CGRefreshRate;
typedef uint32_t CGOpenGLDisplayMask;

enum : CGError {
    kCGErrorSuccess = 0,
    kCGErrorFailure = 1000,
    kCGErrorIllegalArgument = 1001,
    kCGErrorInvalidConnection = 1002,
    kCGErrorNoneAvailable = 1011,
};

constexpr CGDirectDisplayID kCGNullDirectDisplay = 0;

// Keys of a mode dictionary.
extern const CFStringRef kCGDisplayWidth;        // CFNumber
extern const CFStringRef kCGDisplayHeight;       // CFNumber
extern const CFStringRef kCGDisplayBitsPerPixel; // CFNumber
extern const CFStringRef kCGDisplayRefreshRate;  // CFNumber (double, Hz)
extern const CFStringRef kCGDisplayMode;         // CFNumber (index in the list)
extern const CFStringRef kCGDisplayModeIsStretched; // CFBoolean

CGDirectDisplayID CGMainDisplayID();
CGError CGGetActiveDisplayList(CGDisplayCount maxDisplays, CGDirectDisplayID* displays, CGDisplayCount* count);
CGError CGGetOnlineDisplayList(CGDisplayCount maxDisplays, CGDirectDisplayID* displays, CGDisplayCount* count);
CGRect CGDisplayBounds(CGDirectDisplayID display); // global coordinates; the main display at (0, 0)
size_t CGDisplayPixelsWide(CGDirectDisplayID display);
size_t CGDisplayPixelsHigh(CGDirectDisplayID display);
size_t CGDisplayBitsPerPixel(CGDirectDisplayID display);
boolean_t CGDisplayIsInMirrorSet(CGDirectDisplayID display); // displays are never mirrored here
CGDirectDisplayID CGDisplayMirrorsDisplay(CGDirectDisplayID display);
boolean_t CGDisplayIsMain(CGDirectDisplayID display);
boolean_t CGDisplayIsActive(CGDirectDisplayID display);
CGOpenGLDisplayMask CGDisplayIDToOpenGLDisplayMask(CGDirectDisplayID display); // 0 for an unknown display

// The display's modes and its current mode: owned by the system, valid for
// the whole process (the caller does not release them).
CFArrayRef CGDisplayAvailableModes(CGDirectDisplayID display);
CFDictionaryRef CGDisplayCurrentMode(CGDirectDisplayID display);
// The mode of that depth closest to the size (same or larger first), and
// then closest to the refresh rate and matching the boolean property;
// exactMatch reports whether depth, size (and rate, property) matched.
CFDictionaryRef CGDisplayBestModeForParameters(CGDirectDisplayID display, size_t bitsPerPixel, size_t width, size_t height,
                                               boolean_t* exactMatch);
CFDictionaryRef CGDisplayBestModeForParametersAndRefreshRate(CGDirectDisplayID display, size_t bitsPerPixel, size_t width,
                                                             size_t height, CGRefreshRate refresh, boolean_t* exactMatch);
CFDictionaryRef CGDisplayBestModeForParametersAndRefreshRateWithProperty(CGDirectDisplayID display, size_t bitsPerPixel,
                                                                         size_t width, size_t height, CGRefreshRate refresh,
                                                                         CFStringRef property, boolean_t* exactMatch);
// Makes the mode the display's current one (a mode of another display, or
// null, is refused).
CGError CGDisplaySwitchToMode(CGDirectDisplayID display, CFDictionaryRef mode);

CGError CGDisplayCapture(CGDirectDisplayID display);
CGError CGDisplayRelease(CGDirectDisplayID display);
CGError CGCaptureAllDisplays();
CGError CGReleaseAllDisplays();
boolean_t CGDisplayIsCaptured(CGDirectDisplayID display);

// Gamma transfer tables. Nothing on this machine changes a display's gamma:
// each display keeps the table it was given (an identity ramp of 256 entries
// at first) and reads it back. Display 0 is the main display.
typedef float CGGammaValue;
typedef uint32_t CGTableCount;
CGError CGGetDisplayTransferByTable(CGDirectDisplayID display, CGTableCount capacity, CGGammaValue* red, CGGammaValue* green,
                                    CGGammaValue* blue, CGTableCount* sampleCount);
CGError CGSetDisplayTransferByTable(CGDirectDisplayID display, CGTableCount tableSize, const CGGammaValue* red,
                                    const CGGammaValue* green, const CGGammaValue* blue);
void CGDisplayRestoreColorSyncSettings(); // every display back to the identity ramp
