// The game display's state machine: full screen, window or nothing, mode
// switches, and the counted suspension around dialogs.
#include "platform/shell/GameDisplay.h"

#include "platform/shell/GameWindowLink.h"
#include "platform/shell/Preferences.h"

#include <AGL/agl.h>
#include <Carbon/Dialogs.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <CoreFoundation/CFNumber.h>

#include <GL/gl.h>

#include <cmath>

namespace GameDisplay {

namespace {

// Display 0 means none has been chosen yet, which makes GetDisplayID look at the preference and
// then the default.
Settings InitialState()
{
    return Settings{kModeNone, 0, 0, 0, 0, 0, kPositionUnset, kPositionUnset, kFlagBackdrop, 0};
}

// The settings in effect. The display stays set after full screen or the window has ended, so
// GetDisplayID goes on naming it until ResetState.
Settings gState = InitialState();
CFDictionaryRef gModeBeforeGame = nullptr; // restored when full screen ends
CGrafPtr gFullScreenPort = nullptr;         // made for the captured display while full screen
bool gBackdropShown = false;

// What the outermost Suspend found and the matching Resume puts back. While the game is in a
// window the count alone is used.
struct Suspension {
    int count = 0;
    CFDictionaryRef mode = nullptr;
    bool wasCaptured = false;
    bool menuBarHidden = false;
    AGLContext context = nullptr;
    AGLDrawable drawable = nullptr;
    bool fullScreenContext = false;
};
Suspension gSuspension;

// Resolves 0 through the stored preference, then replaces a display that isn't active, for
// instance a monitor unplugged since the last run, with the default one.
CGDirectDisplayID ChooseDisplay(CGDirectDisplayID display)
{
    if (display == 0)
        display = static_cast<CGDirectDisplayID>(QEL::GetPrefInt(CFSTR("GameDisplayID"), static_cast<SInt32>(GetDefaultDisplayID())));
    if (!IsDisplayActive(display))
        display = GetDefaultDisplayID();
    return display;
}

// Compares just the fields that matter in the requested mode: full screen ignores the window
// position, a window ignores the refresh rate and resolution flags. A difference in those alone
// therefore causes no switch.
bool SameAsState(const Settings& r)
{
    const Settings& s = gState;
    if (r.mode != s.mode)
        return false;
    switch (r.mode) {
    case kModeNone: return true;
    case kModeFullScreen:
        return r.display == s.display && r.width == s.width && r.height == s.height && r.depth == s.depth &&
               r.refresh == s.refresh && r.resFlags == s.resFlags && r.flags == s.flags;
    case kModeWindow:
        return r.display == s.display && r.width == s.width && r.height == s.height && r.depth == s.depth &&
               r.windowX == s.windowX && r.windowY == s.windowY && r.flags == s.flags;
    default: return false;
    }
}

// Stores the position relative to the display: with the display's left edge at 1920 and the window
// at 2020, windowX becomes 100, and EnterWindow adds the edge back. Does nothing unless the game
// is in a window whose bounds can be read.
void RememberWindowPosition()
{
    const QEL::GameWindowLink* window = QEL::GetGameWindowLink();
    CGRect bounds{};
    if (gState.mode != kModeWindow || !window || !window->getContentBounds || !window->getContentBounds(&bounds))
        return;
    const CGRect display = CGDisplayBounds(gState.display);
    gState.windowX = static_cast<SInt32>(bounds.origin.x - display.origin.x);
    gState.windowY = static_cast<SInt32>(bounds.origin.y - display.origin.y);
}

// glFinish works on the current context, so callers pass that one; it completes pending drawing
// before the drawable is taken away.
void DetachContext(AGLContext context)
{
    glFinish();
    aglSetDrawable(context, nullptr);
}

// Detaches the current AGL context and QuickDraw's current port where they still refer to this
// port, since both would otherwise keep using it after it is disposed.
void DisposeFullScreenPort()
{
    if (!gFullScreenPort)
        return;
    if (AGLContext context = aglGetCurrentContext(); context && aglGetDrawable(context) == gFullScreenPort)
        DetachContext(context);
    GrafPtr current = nullptr;
    GetPort(&current);
    if (current == gFullScreenPort)
        SetPort(nullptr);
    DisposePort(gFullScreenPort);
    gFullScreenPort = nullptr;
}

// A port over the display with the display's top-left at (0, 0).
void MakeFullScreenPort(CGDirectDisplayID display)
{
    // The previous port goes first, so no more than one exists.
    DisposeFullScreenPort();
    gFullScreenPort = CreateNewPortForCGDisplayID(display);
}

void MakeMainWindowPortCurrent()
{
    const QEL::GameWindowLink* window = QEL::GetGameWindowLink();
    if (window && window->port)
        SetPort(window->port());
}

// Undoes EnterFullScreen and ends in kModeNone. EnterFullScreen also calls it to clean up after a
// refused mode switch.
Status LeaveFullScreen()
{
    if (gState.mode != kModeFullScreen)
        return kStatusBadRequest;
    if (AGLContext context = aglGetCurrentContext())
        DetachContext(context);
    if (gFullScreenPort) {
        // The window's port takes over before the full-screen port is disposed, so a usable port
        // stays current when the window link supplies one.
        MakeMainWindowPortCurrent();
        if (const QEL::GameWindowLink* window = QEL::GetGameWindowLink(); window && window->show)
            window->show(false);
        DisposeFullScreenPort();
    }
    // The desktop's mode returns while the display is still captured. Clearing the pointer lets
    // the next entry record a fresh mode.
    if (gModeBeforeGame) {
        CGDisplaySwitchToMode(gState.display, gModeBeforeGame);
        gModeBeforeGame = nullptr;
    }
    const bool captured = CGDisplayIsCaptured(gState.display);
    gState.mode = kModeNone;
    if (captured)
        CGReleaseAllDisplays();
    else
        gBackdropShown = false;
    ShowMenuBar();
    return kStatusOK;
}

// Picks a mode, captures the displays, switches, then records the result and points the AGL
// context at the new surface. If no mode can be set, the display is put back and
// kStatusModeRefused returned.
Status EnterFullScreen(CGDirectDisplayID display, SInt32 width, SInt32 height, SInt32 depth, Fixed refresh, bool backdrop,
                       SInt32 resFlags)
{
    display = ChooseDisplay(display);
    // Fixed has 16 fraction bits: 3932160 / 65536 = 60 Hz.
    const double hz = refresh / 65536.0;
    CFDictionaryRef mode = nullptr;
    boolean_t exact = false;
    // Three lookups go from most to least specific: with the stretched property, with the refresh
    // rate, then by size and depth alone. The exact flag isn't tested, so a near match is
    // accepted.
    if (resFlags != 0)
        mode = CGDisplayBestModeForParametersAndRefreshRateWithProperty(
            display, depth, width, height, hz, (resFlags & kResFlagStretched) ? kCGDisplayModeIsStretched : nullptr, &exact);
    if (!mode && refresh != 0)
        mode = CGDisplayBestModeForParametersAndRefreshRate(display, depth, width, height, hz, &exact);
    if (!mode)
        mode = CGDisplayBestModeForParameters(display, depth, width, height, &exact);
    // Kept when already set, so going from one full-screen mode to another still remembers the
    // desktop's mode and not the game's previous one.
    if (!gModeBeforeGame)
        gModeBeforeGame = CGDisplayCurrentMode(display);
    if (!CGDisplayIsCaptured(display))
        CGCaptureAllDisplays();
    HideMenuBar();
    gState.display = display; // leaving full screen below needs it
    CGError switched = mode ? CGDisplaySwitchToMode(display, mode) : kCGErrorIllegalArgument;
    // A refused rate gets a second try without it: if 1024x768 at 85 Hz fails, the system may
    // choose another rate for that size.
    if (switched != kCGErrorSuccess && refresh != 0) {
        mode = CGDisplayBestModeForParameters(display, depth, width, height, &exact);
        switched = mode ? CGDisplaySwitchToMode(display, mode) : kCGErrorIllegalArgument;
    }
    if (switched != kCGErrorSuccess) {
        // LeaveFullScreen refuses to work in other modes, so the state must say full screen before
        // it can restore the mode, the displays and the menu bar.
        gState.mode = kModeFullScreen;
        LeaveFullScreen();
        return kStatusModeRefused;
    }
    const bool captured = CGDisplayIsCaptured(display);
    if (captured)
        MakeFullScreenPort(display);
    gState.mode = kModeFullScreen;
    // Taken from the mode found and not from the request, because the best match can differ in
    // size, depth or rate.
    gState.width = static_cast<SInt16>(ModeNumber(mode, kCGDisplayWidth));
    gState.height = static_cast<SInt16>(ModeNumber(mode, kCGDisplayHeight));
    gState.depth = static_cast<SInt16>(ModeNumber(mode, kCGDisplayBitsPerPixel));
    // Rounded to the nearest Fixed step: 59.94 Hz gives 3928227.84, stored as 3928228. A display
    // that reports no rate stores 0, which on a later entry means no particular rate.
    gState.refresh = static_cast<Fixed>(std::lround(ModeRefresh(mode) * 65536.0));
    gState.resFlags = ModeIsStretched(mode) ? kResFlagStretched : 0;
    if (!captured) {
        if (backdrop)
            gBackdropShown = true;
        else
            gState.flags &= ~kFlagBackdrop;
    }
    if (const QEL::GameWindowLink* window = QEL::GetGameWindowLink(); window && window->setContentBounds)
        window->setContentBounds(CGDisplayBounds(display));
    // With a port the context is moved onto it. Without one it keeps its drawable and must be told
    // about the new size, so this follows setContentBounds.
    if (AGLContext context = aglGetCurrentContext()) {
        if (captured && gFullScreenPort)
            aglSetDrawable(context, gFullScreenPort);
        else
            aglUpdateContext(context);
    }
    if (gFullScreenPort)
        SetPort(gFullScreenPort);
    else
        MakeMainWindowPortCurrent();
    return kStatusOK;
}

// Requires that the state isn't kModeWindow; ApplySettings resets it first, which also makes
// window-to-window changes possible. Without a window link the values are merely recorded.
Status EnterWindow(CGDirectDisplayID display, SInt32 width, SInt32 height, SInt32 depth, SInt32 x, SInt32 y, bool keepPosition)
{
    if (gState.mode == kModeWindow)
        return kStatusBadRequest;
    display = ChooseDisplay(display);
    // A window shares the desktop's depth, so the display itself has to change. Only an exact
    // match with the current size and rate is used, as a near one could alter the desktop's
    // resolution.
    if (static_cast<SInt32>(CGDisplayBitsPerPixel(display)) != depth) {
        const CFDictionaryRef current = CGDisplayCurrentMode(display);
        boolean_t exact = false;
        CFDictionaryRef mode = CGDisplayBestModeForParametersAndRefreshRate(display, depth, ModeNumber(current, kCGDisplayWidth),
                                                                           ModeNumber(current, kCGDisplayHeight), ModeRefresh(current), &exact);
        if (mode && exact)
            CGDisplaySwitchToMode(display, mode);
    }
    const CGRect screen = CGDisplayBounds(display);
    SInt32 left = x, top = y;
    if (const QEL::GameWindowLink* window = QEL::GetGameWindowLink(); window && window->getContentBounds && window->setContentBounds) {
        CGRect bounds{};
        window->getContentBounds(&bounds);
        // Three placements: keep the origin and change the size, centre, or use the given
        // position. One unset coordinate is enough to centre both ways; on a display 1920 wide, a
        // window of 800 starts at (1920 - 800) / 2 = 560.
        if (keepPosition) {
            bounds.size = CGSize{static_cast<CGFloat>(width), static_cast<CGFloat>(height)};
        } else if (x == kPositionUnset || y == kPositionUnset) {
            bounds = CGRectMake(screen.origin.x + (static_cast<SInt32>(screen.size.width) - width) / 2,
                                screen.origin.y + (static_cast<SInt32>(screen.size.height) - height) / 2, width, height);
        } else {
            bounds = CGRectMake(screen.origin.x + x, screen.origin.y + y, width, height);
        }
        window->setContentBounds(bounds);
        // Read back because the window may not end up exactly where it was asked to; the actual
        // position is what gets recorded.
        window->getContentBounds(&bounds);
        left = static_cast<SInt32>(bounds.origin.x - screen.origin.x);
        top = static_cast<SInt32>(bounds.origin.y - screen.origin.y);
        if (AGLContext context = aglGetCurrentContext())
            aglUpdateContext(context);
    }
    gState.mode = kModeWindow;
    gState.display = display;
    gState.width = static_cast<SInt16>(width);
    gState.height = static_cast<SInt16>(height);
    gState.depth = static_cast<SInt16>(depth);
    gState.windowX = left;
    gState.windowY = top;
    return kStatusOK;
}

// The lookup returns the closest mode even when none fits, so the exact flag has to be checked as
// well.
bool HasExactMode(CGDirectDisplayID display, SInt32 width, SInt32 height, SInt32 depth)
{
    boolean_t exact = false;
    return CGDisplayBestModeForParameters(ChooseDisplay(display), depth, width, height, &exact) && exact;
}

} // namespace

// The window may have been moved by the user, so its position is refreshed before the copy.
void GetCurrentSettings(Settings* settings)
{
    RememberWindowPosition();
    if (settings)
        *settings = gState;
}

bool IsFullScreen() { return gState.mode == kModeFullScreen; }
CGrafPtr GetFullScreenPort() { return gFullScreenPort; }
bool IsWindowed() { return gState.mode == kModeWindow; }

// The state's display is returned without checking that it is still active; the stored one is
// checked.
CGDirectDisplayID GetDisplayID()
{
    if (gState.display != 0)
        return gState.display;
    const auto stored = static_cast<CGDirectDisplayID>(QEL::GetPrefInt(CFSTR("GameDisplayID"), 0));
    if (stored != 0 && IsDisplayActive(stored))
        return stored;
    return GetDefaultDisplayID();
}

// Works in two halves: the current mode is left, then the requested one entered. If entering
// fails, the earlier mode isn't brought back.
Status ApplySettings(const Settings& request)
{
    if (SameAsState(request))
        return kStatusOK;
    switch (gState.mode) {
    case kModeFullScreen:
        // Full screen to full screen skips leaving, so the displays stay captured and the saved
        // desktop mode is kept.
        if (request.mode != kModeFullScreen) {
            const Status left = LeaveFullScreen();
            if (left != kStatusOK)
                return left;
        }
        break;
    case kModeWindow:
        // Must come before the mode is reset, since the position is read only while the state says
        // window.
        RememberWindowPosition();
        gState.mode = kModeNone;
        break;
    case kModeNone: break;
    default: return kStatusBadRequest;
    }
    switch (request.mode) {
    case kModeFullScreen: {
        gState.flags = request.flags; // entering may clear the backdrop bit
        const Status entered = EnterFullScreen(request.display, request.width, request.height, request.depth, request.refresh,
                                               (request.flags & kFlagBackdrop) != 0, request.resFlags);
        // Full screen has no use for the position, but SwitchMode copies the state and needs it
        // when going back to the window.
        gState.windowX = request.windowX;
        gState.windowY = request.windowY;
        return entered;
    }
    case kModeWindow: {
        const Status entered = EnterWindow(request.display, request.width, request.height, request.depth, request.windowX,
                                           request.windowY, (request.flags & kFlagKeepPosition) != 0);
        gState.refresh = request.refresh;
        gState.resFlags = request.resFlags;
        gState.flags = request.flags;
        return entered;
    }
    // Nothing to enter; leaving the old mode above was the whole job.
    case kModeNone: return kStatusOK;
    default: return kStatusBadRequest;
    }
}

Status ChangeMode(SInt32 mode, CGDirectDisplayID display, SInt16 width, SInt16 height, SInt16 depth, Fixed refresh,
                  SInt32 windowX, SInt32 windowY, SInt32 flags, SInt32 resFlags)
{
    return ApplySettings(Settings{mode, display, width, height, depth, refresh, windowX, windowY, flags, resFlags});
}

// Reuses the current settings with another mode, so it needs a mode to start from: kModeNone has
// no size to carry over.
Status SwitchMode(SInt32 mode)
{
    if (mode == gState.mode)
        return kStatusOK;
    if (gState.mode == kModeNone)
        return kStatusBadRequest;
    // A window can have a size no display mode has, such as 1000x700. It then beeps and stays a
    // window instead of switching to a near match.
    if (mode == kModeFullScreen && !HasExactMode(gState.display, gState.width, gState.height, gState.depth)) {
        SysBeep(1);
        return kStatusBadRequest;
    }
    RememberWindowPosition();
    Settings request = gState;
    request.mode = mode;
    return ApplySettings(request);
}

Status ToggleFullScreen()
{
    if (gState.mode == kModeWindow)
        return SwitchMode(kModeFullScreen);
    if (gState.mode == kModeFullScreen)
        return SwitchMode(kModeWindow);
    return kStatusBadRequest;
}

// Calls nest, and each needs its Resume. The first one frees the display for a dialog; in a window
// the desktop is already usable, so the call is just counted.
void Suspend()
{
    if (gSuspension.count++ > 0 || (gState.mode != kModeFullScreen && gState.mode != kModeNone))
        return;
    const CGDirectDisplayID display = GetDisplayID();
    gSuspension.mode = CGDisplayCurrentMode(display);
    gSuspension.wasCaptured = CGDisplayIsCaptured(display);
    gSuspension.context = aglGetCurrentContext();
    if (gSuspension.context) {
        gSuspension.fullScreenContext = aglIsFullScreen(gSuspension.context);
        gSuspension.drawable = aglGetDrawable(gSuspension.context);
        // Detached before the port is disposed and the displays are released, so the context no
        // longer draws to either.
        DetachContext(gSuspension.context);
    }
    if (gSuspension.wasCaptured) {
        DisposeFullScreenPort();
        // The saved mode isn't cleared here, because full screen is only interrupted and
        // LeaveFullScreen still needs it.
        if (gModeBeforeGame)
            CGDisplaySwitchToMode(display, gModeBeforeGame);
        CGReleaseAllDisplays();
    }
    // Must be read before ShowMenuBar, which would make the bar visible and lose the answer.
    gSuspension.menuBarHidden = !IsMenuBarVisible();
    ShowMenuBar();
}

// Acts when the last open Suspend is matched; a call without one is ignored. With two Suspends,
// the first Resume lowers the count to 1 and returns.
void Resume()
{
    if (gSuspension.count == 0 || --gSuspension.count > 0 || (gState.mode != kModeFullScreen && gState.mode != kModeNone))
        return;
    const CGDirectDisplayID display = GetDisplayID();
    if (gSuspension.menuBarHidden)
        HideMenuBar();
    if (gSuspension.wasCaptured) {
        // Capture comes first, then the game's mode, then a new port, because Suspend disposed the
        // old one. The port must exist before the context is attached below.
        CGCaptureAllDisplays();
        if (gSuspension.mode)
            CGDisplaySwitchToMode(display, gSuspension.mode);
        if (gState.mode == kModeFullScreen)
            MakeFullScreenPort(display);
    }
    if (AGLContext context = gSuspension.context) {
        if (gSuspension.fullScreenContext) {
            aglSetCurrentContext(context);
            aglSetFullScreen(context, 0, 0, 0, 0);
        } else if (gFullScreenPort) {
            aglSetDrawable(context, gFullScreenPort);
        } else {
            gSuspension.context = nullptr; // nothing to draw to: forgotten
        }
    }
    gSuspension = Suspension{};
}

// Full screen gives the display's bounds in global coordinates, a window its content size at
// origin (0, 0). On failure the rectangle is zeroed and false returned.
bool GetGameRect(CGRect* rect)
{
    if (!rect)
        return false;
    if (gState.mode == kModeFullScreen) {
        *rect = CGDisplayBounds(gState.display);
        return true;
    }
    const QEL::GameWindowLink* window = QEL::GetGameWindowLink();
    CGRect bounds{};
    if (gState.mode == kModeWindow && window && window->getContentBounds && window->getContentBounds(&bounds)) {
        *rect = CGRectMake(0, 0, bounds.size.width, bounds.size.height);
        return true;
    }
    *rect = CGRectMake(0, 0, 0, 0);
    return false;
}

// True means the bounds were replaced by the display's; bounds that already match return false, so
// a caller can tell whether anything changed.
bool FitBoundsToDisplay(CGRect* bounds)
{
    if (!bounds || gState.mode != kModeFullScreen)
        return false;
    const CGRect display = CGDisplayBounds(gState.display);
    if (bounds->origin.x == display.origin.x && bounds->origin.y == display.origin.y && bounds->size.width == display.size.width &&
        bounds->size.height == display.size.height)
        return false;
    *bounds = display;
    return true;
}

// Forgets the state and disposes the port, but switches no mode, releases no display and leaves
// the menu bar as it is; LeaveFullScreen does those.
void ResetState()
{
    gState = InitialState();
    gModeBeforeGame = nullptr;
    DisposeFullScreenPort();
    gBackdropShown = false;
    gSuspension = Suspension{};
}

} // namespace GameDisplay
