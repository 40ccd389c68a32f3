/*
 * Takes the preferences dialog from opening to saving. Opening copies the settings into one global
 * context, fills the window from it and suspends the display; the modal run then shows the window
 * while the command handler updates the context. A change of mode, monitor or size rebuilds the
 * popups that depend on it, the refresh rates last. On OK the handler stores the input options
 * itself, whereas the display settings are copied back to the caller. A successful open needs a
 * modal run with dispose set, which resumes the display.
 */
#include "platform/shell/PreferencesDialog.h"

#include "platform/shell/Alerts.h"
#include "platform/shell/LocalizedStrings.h"
#include "platform/shell/Preferences.h"
#include "platform/shell/ShellCore.h"

#include <Carbon/Controls.h>
#include <Carbon/Dialogs.h>
#include <CoreFoundation/CFStringFormat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace QEL {

namespace {

constexpr OSType kPrefsSignature = 'PREF';
// Tag under which a resolution item carries its GameDisplay::Res, so the handler gets the size
// back without parsing the item's text.
constexpr OSType kResProperty = 'Res ';
constexpr UInt16 kCommandKeyCode = 55;

// Compared with the command ID of incoming events, so the window's controls must send exactly
// these values.
enum : UInt32 {
    kCommandFullScreen = 'Full',
    kCommandWindow = 'Wind',
    kCommandMonitor = 'Moni',
    kCommandRefresh = 'Refr',
    kCommandResolution = 'Reso',
};

// The dialog's state; one dialog is open at a time.
struct DialogContext {
    SInt32 mode = GameDisplay::kModeWindow;
    // 0 means the default display; EffectiveDisplay resolves it where a real ID is needed.
    CGDirectDisplayID display = 0;
    SInt16 width = 0, height = 0, depth = 32;
    // Hertz in 16.16 form; 0 means any rate.
    Fixed refresh = 0;
    SInt32 resFlags = 0;
    bool prefsDialogAlways = false;
    bool commandClickIsRightClick = false;
    bool optionClickIsMiddleClick = false;
    bool remapCommandToControl = false;
    // Starts false, so a loop that ends without OK counts as cancelled.
    bool confirmed = false;
    WindowRef window = nullptr;
    // Null for a control the window does not have; SetValue and SetEnabled skip those.
    ControlRef fullScreen = nullptr, windowed = nullptr, resolution = nullptr, refreshPopup = nullptr, monitor = nullptr;
    ControlRef showAlways = nullptr, commandClick = nullptr, optionClick = nullptr, commandToControl = nullptr, unused = nullptr;
    // When null, the refresh list uses the filter that GameDisplay holds.
    GameDisplay::ModeFilter filter = nullptr;
    bool severalDisplays = false;
    std::vector<Fixed> rates; // ascending, distinct, no 0
    SInt32 refreshItem = 1;   // 1: any rate; N >= 3: rates[N - 3]
};

// Global so that CancelPreferencesDialog can reach the open dialog without being given a window.
// The window's reference constant and the handler's data point here as well.
DialogContext gContext;

ControlRef Lookup(WindowRef window, SInt32 id)
{
    const ControlID controlID {kPrefsSignature, id};
    ControlRef control = nullptr;
    return GetControlByID(window, &controlID, &control) == noErr ? control : nullptr;
}

CGDirectDisplayID EffectiveDisplay(CGDirectDisplayID display) { return display != 0 ? display : GameDisplay::GetDefaultDisplayID(); }

// Announces a stage of the dialog to the application's handlers. They have run by the time the
// send returns, so a caller may dispose of the window right afterwards. A null display leaves that
// parameter out.
void SendApplicationEvent(UInt32 kind, WindowRef window, const CGDirectDisplayID* display)
{
    EventRef event = nullptr;
    if (CreateEvent(nullptr, kEventClassApplication, kind, GetCurrentEventTime(), kEventAttributeNone, &event) != noErr)
        return;
    SetEventParameter(event, kEventParamDirectObject, typeWindowRef, sizeof window, &window);
    if (display)
        SetEventParameter(event, kEventParamDisplayID, typeUInt32, sizeof *display, display);
    SendEventToEventTarget(event, GetApplicationEventTarget());
    ReleaseEvent(event);
}

void SetValue(ControlRef control, SInt32 value)
{
    if (control)
        SetControl32BitValue(control, value);
}

void SetEnabled(ControlRef control, bool enabled)
{
    if (!control)
        return;
    if (enabled)
        EnableControl(control);
    else
        DisableControl(control);
}

// The refresh rates the display offers at the chosen size, as 16.16 values.
void RebuildRefreshList(DialogContext& c)
{
    c.rates.clear();
    const CGDirectDisplayID display = EffectiveDisplay(c.display);
    const GameDisplay::ModeFilter filter = c.filter ? c.filter : GameDisplay::GetModeFilter();
    CFArrayRef modes = CGDisplayAvailableModes(display);
    for (CFIndex i = 0; modes && i < CFArrayGetCount(modes); ++i) {
        const auto mode = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(modes, i));
        // Only 32-bit modes of exactly the chosen size can contribute a rate.
        if (GameDisplay::ModeNumber(mode, kCGDisplayBitsPerPixel) != 32 || GameDisplay::ModeNumber(mode, kCGDisplayWidth) != c.width ||
            GameDisplay::ModeNumber(mode, kCGDisplayHeight) != c.height)
            continue;
        // 60 Hz becomes 60 x 65536 = 3932160. The clamp comes before the cast because converting a
        // double that does not fit the integer type is undefined.
        const Fixed rate = static_cast<Fixed>(std::clamp(GameDisplay::ModeRefresh(mode) * 65536.0, 0.0, static_cast<double>(INT32_MAX)));
        if (!filter || filter(display, c.width, c.height, 32, rate, GameDisplay::ModeIsStretched(mode)))
            c.rates.push_back(rate);
    }
    // A mode that reports no rate comes out as 0, which already means any rate and is covered by
    // item 1.
    c.rates.erase(std::remove(c.rates.begin(), c.rates.end(), 0), c.rates.end());
    std::sort(c.rates.begin(), c.rates.end());
    // unique drops only equal neighbours, so the sort has to come first. Several modes can share
    // one size and rate.
    c.rates.erase(std::unique(c.rates.begin(), c.rates.end()), c.rates.end());
}

void RebuildRefreshPopup(DialogContext& c)
{
    RebuildRefreshList(c);
    if (MenuRef menu = c.refreshPopup ? GetControlPopupMenuRef(c.refreshPopup) : nullptr) {
        // Items 1 and 2 stay and the old rates behind them go: with 5 items, 3 are deleted
        // starting at item 3.
        if (CountMenuItems(menu) > 2)
            DeleteMenuItems(menu, 3, CountMenuItems(menu) - 2);
        for (Fixed rate : c.rates) {
            // 3932160 shows as "60 Hz", and a fractional rate keeps its decimals.
            CFStringRef text = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%g Hz"), rate / 65536.0);
            AppendMenuItemTextWithCFString(menu, text, 0, 0, nullptr);
            CFRelease(text);
        }
        // The control limits its value to the maximum, so this must be raised before the value is
        // set below.
        SetControl32BitMaximum(c.refreshPopup, CountMenuItems(menu));
    }
    // The match is exact. With rates of 60, 75 and 85 Hz, a chosen 75 is at index 1 and becomes
    // item 4; a rate the new size does not offer falls back to any rate.
    const auto found = std::find(c.rates.begin(), c.rates.end(), c.refresh);
    if (found != c.rates.end()) {
        c.refreshItem = static_cast<SInt32>(found - c.rates.begin()) + 3;
    } else {
        c.refreshItem = 1;
        c.refresh = 0;
    }
    SetValue(c.refreshPopup, c.refreshItem);
    SetEnabled(c.refreshPopup, c.mode == GameDisplay::kModeFullScreen && !c.rates.empty());
}

// Refills the resolution menu for the current mode and display, then the refresh popup. This can
// change the context: a size that is not available is replaced by the first usable one.
void RebuildPopups(DialogContext& c)
{
    const bool window = c.mode == GameDisplay::kModeWindow;
    std::vector<GameDisplay::Res> list;
    // A window under the fixed-sizes preference asks for the list with kResolutionListDisplay;
    // otherwise the list belongs to the chosen display.
    GameDisplay::BuildResolutionList(window && UseFixedWindowedResolutions() ? GameDisplay::kResolutionListDisplay : c.display, &list,
                                     c.filter);
    MenuRef menu = c.resolution ? GetControlPopupMenuRef(c.resolution) : nullptr;
    if (menu) {
        // Emptied first so that item N is list entry N - 1, which the fallback below relies on.
        if (CountMenuItems(menu) > 0)
            DeleteMenuItems(menu, 1, CountMenuItems(menu));
        // A window cannot be larger than the screen it is on.
        const CGDirectDisplayID display = EffectiveDisplay(c.display);
        const size_t screenWidth = CGDisplayPixelsWide(display), screenHeight = CGDisplayPixelsHigh(display);
        SInt32 selected = 0, firstEnabled = 0;
        for (const GameDisplay::Res& res : list) {
            CFStringRef text = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%d x %d %@"), static_cast<int>(res.width),
                                                        static_cast<int>(res.height),
                                                        (res.flags & GameDisplay::kResFlagStretched) ? CFSTR("(Stretched)") : CFSTR(""));
            MenuItemIndex item = 0;
            AppendMenuItemTextWithCFString(menu, text, 0, 0, &item);
            CFRelease(text);
            SetMenuItemProperty(menu, item, GetApplicationCreator(), kResProperty, sizeof res, &res);
            const bool enabled = !window || (res.width <= screenWidth && res.height <= screenHeight);
            if (!enabled)
                DisableMenuItem(menu, item);
            else if (firstEnabled == 0)
                firstEnabled = item;
            // Depth and flags count as well, so a stretched mode and a plain one of the same size
            // stay apart.
            if (res.width == static_cast<UInt32>(c.width) && res.height == static_cast<UInt32>(c.height) &&
                res.depth == static_cast<UInt32>(c.depth) && res.flags == static_cast<UInt32>(c.resFlags))
                selected = item;
        }
        SetControl32BitMaximum(c.resolution, CountMenuItems(menu));
        // The chosen size may be absent from the list or too large for a window. With 1600 x 1200
        // chosen on a 1280 x 800 screen, that item is disabled in window mode, so the first item
        // that fits is selected and its size goes into the context.
        if ((selected == 0 || !IsMenuItemEnabled(menu, static_cast<MenuItemIndex>(selected))) && firstEnabled != 0) {
            selected = firstEnabled;
            const GameDisplay::Res& res = list[static_cast<size_t>(firstEnabled - 1)];
            c.width = static_cast<SInt16>(res.width);
            c.height = static_cast<SInt16>(res.height);
            c.depth = static_cast<SInt16>(res.depth);
            c.resFlags = static_cast<SInt32>(res.flags);
        }
        // Item 1 is shown when nothing matches and nothing is enabled; the context then keeps its
        // size.
        SetControl32BitValue(c.resolution, std::max<SInt32>(selected, 1));
    }
    // Comes last because the rates are listed for the width and height settled above.
    RebuildRefreshPopup(c);
}

// The two buttons are set as opposites; a mode other than full screen shows as windowed.
void ShowMode(DialogContext& c)
{
    SetValue(c.fullScreen, c.mode == GameDisplay::kModeFullScreen ? 1 : 0);
    SetValue(c.windowed, c.mode == GameDisplay::kModeFullScreen ? 0 : 1);
}

// Runs inside the modal loop with the context as its data. noErr ends the handling of a command,
// while eventNotHandledErr lets the next handler see it too, even where the context has just been
// updated.
OSStatus HandleDialogCommand(EventHandlerCallRef, EventRef event, void* data)
{
    DialogContext& c = *static_cast<DialogContext*>(data);
    HICommandExtended command {};
    if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command) != noErr)
        return eventNotHandledErr;
    switch (command.commandID) {
    case kCommandFullScreen:
    case kCommandWindow:
        c.mode = command.commandID == kCommandFullScreen ? GameDisplay::kModeFullScreen : GameDisplay::kModeWindow;
        ShowMode(c);
        SetEnabled(c.monitor, c.severalDisplays);
        // The mode decides which sizes are enabled and whether a refresh rate can be chosen, so
        // both popups are refilled.
        RebuildPopups(c);
        return noErr;
    case kCommandMonitor: {
        CGDirectDisplayID display = c.display;
        // The picker works on a copy and runs its own modal loop inside this one. Cancel, or
        // choosing the same monitor again, changes nothing.
        if (PickMonitor(&display, c.window) == noErr && display != c.display) {
            c.display = display;
            RebuildPopups(c);
            EventRef changed = nullptr;
            // Sent after the rebuild, so handlers on the window find the popups already matching
            // the new monitor.
            if (CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, GetCurrentEventTime(), kEventAttributeNone, &changed) == noErr) {
                HICommandExtended monitorChanged {};
                monitorChanged.commandID = kCommandMonitorChanged;
                SetEventParameter(changed, kEventParamDirectObject, typeHICommand, sizeof monitorChanged, &monitorChanged);
                SetEventParameter(changed, kEventParamDisplayID, typeUInt32, sizeof display, &display);
                SetEventParameter(changed, kEventParamWindowRef, typeWindowRef, sizeof c.window, &c.window);
                SendEventToEventTarget(changed, GetWindowEventTarget(c.window));
                ReleaseEvent(changed);
            }
        }
        return eventNotHandledErr;
    }
    case kCommandRefresh: {
        const SInt32 item = GetControl32BitValue(c.refreshPopup);
        // Item 3 is rates[0]. Item 2 matches neither branch and leaves the rate alone.
        if (item == 1)
            c.refresh = 0;
        else if (item >= 3 && static_cast<size_t>(item - 3) < c.rates.size())
            c.refresh = c.rates[static_cast<size_t>(item - 3)];
        c.refreshItem = item;
        return eventNotHandledErr;
    }
    case kCommandResolution: {
        GameDisplay::Res res {};
        MenuRef menu = GetControlPopupMenuRef(c.resolution);
        const auto item = static_cast<MenuItemIndex>(GetControl32BitValue(c.resolution));
        // Reads the Res attached when the menu was filled; if there is none, the context stays as
        // it is.
        if (menu && GetMenuItemProperty(menu, item, GetApplicationCreator(), kResProperty, sizeof res, nullptr, &res) == noErr) {
            c.width = static_cast<SInt16>(res.width);
            c.height = static_cast<SInt16>(res.height);
            c.depth = 32;
            c.resFlags = static_cast<SInt32>(res.flags);
            // The rates depend on the size, and the chosen one may not exist at the new size.
            RebuildRefreshPopup(c);
        }
        return eventNotHandledErr;
    }
    case kHICommandCancel:
        c.confirmed = false;
        QuitAppModalLoopForWindow(c.window);
        return noErr;
    case kHICommandOK: {
        c.confirmed = true;
        // An option whose control the window does not have keeps the value it had when the dialog
        // opened.
        const auto checked = [](ControlRef control, bool current) { return control ? GetControl32BitValue(control) != 0 : current; };
        c.prefsDialogAlways = checked(c.showAlways, c.prefsDialogAlways);
        c.commandClickIsRightClick = checked(c.commandClick, c.commandClickIsRightClick);
        c.optionClickIsMiddleClick = checked(c.optionClick, c.optionClickIsMiddleClick);
        c.remapCommandToControl = checked(c.commandToControl, c.remapCommandToControl);
        SetPrefBool(CFSTR("PrefsDialogAlways"), c.prefsDialogAlways);
        // An input option goes to its setter for this run and to the preferences for later ones.
        SetCommandClickIsRightClick(c.commandClickIsRightClick);
        SetPrefBool(CFSTR("CommandClickIsRightClick"), c.commandClickIsRightClick);
        SetOptionClickIsMiddleClick(c.optionClickIsMiddleClick);
        SetPrefBool(CFSTR("OptionClickIsMiddleClick"), c.optionClickIsMiddleClick);
        SetRemapCommandToControl(c.remapCommandToControl);
        SetPrefBool(CFSTR("RemapCommandToControl"), c.remapCommandToControl);
        // One write-out covers the four options stored above.
        SynchronizePrefs();
        QuitAppModalLoopForWindow(c.window);
        return noErr;
    }
    default: return eventNotHandledErr;
    }
}

} // namespace

// A failed query counts as a single display.
bool HasSeveralDisplays()
{
    CGDirectDisplayID displays[16];
    CGDisplayCount count = 0;
    return CGGetActiveDisplayList(16, displays, &count) == kCGErrorSuccess && count > 1;
}

OSStatus OpenPreferencesDialog(const GameDisplay::Settings& settings, WindowRef* outWindow, GameDisplay::ModeFilter filter)
{
    if (!outWindow)
        return paramErr;
    DialogContext& c = gContext;
    // Clears what an earlier dialog left behind, control references and the confirmed flag
    // included.
    c = DialogContext {};
    c.mode = settings.mode;
    c.display = settings.display;
    c.width = settings.width;
    c.height = settings.height;
    c.depth = settings.depth;
    c.refresh = settings.refresh;
    c.resFlags = settings.resFlags;
    c.prefsDialogAlways = GetPrefBool(CFSTR("PrefsDialogAlways"), false);
    c.commandClickIsRightClick = CommandClickIsRightClick();
    c.optionClickIsMiddleClick = OptionClickIsMiddleClick();
    c.remapCommandToControl = RemapCommandToControl();
    c.filter = filter;
    // A stored display may have been disconnected since, and the lists below need one that exists.
    if (c.display != 0 && !GameDisplay::IsDisplayActive(c.display))
        c.display = GameDisplay::GetDefaultDisplayID();

    // A failure here comes before anything is suspended, so the caller has nothing to undo.
    const OSStatus status = CreateWindowFromNibs(CFSTR("Preferences"), &c.window);
    if (status != noErr)
        return status;
    // RunPreferencesDialogModal gets the context back from the window through this.
    SetWRefCon(c.window, reinterpret_cast<long>(&c));
    SetWindowTitleWithGameName(c.window);

    // The numbers are control IDs under kPrefsSignature and must agree with the controls in the
    // nib.
    c.fullScreen = Lookup(c.window, 1);
    c.windowed = Lookup(c.window, 2);
    c.resolution = Lookup(c.window, 3);
    c.refreshPopup = Lookup(c.window, 4);
    c.monitor = Lookup(c.window, 5);
    c.showAlways = Lookup(c.window, 6);
    c.commandClick = Lookup(c.window, 7);
    c.optionClick = Lookup(c.window, 11);
    c.commandToControl = Lookup(c.window, 8);
    c.unused = Lookup(c.window, 12);
    c.severalDisplays = HasSeveralDisplays();
    // With one display there is nothing to pick, and 0 lets the settings follow the default
    // display instead of a fixed ID.
    if (!c.severalDisplays) {
        SetEnabled(c.monitor, false);
        c.display = 0;
    }

    // Comes before the values are set, since it settles the refresh item and may correct the size.
    RebuildPopups(c);
    SetValue(c.refreshPopup, c.refreshItem);
    ShowMode(c);
    SetValue(c.showAlways, c.prefsDialogAlways);
    SetValue(c.commandClick, c.commandClickIsRightClick);
    SetValue(c.optionClick, c.optionClickIsMiddleClick);
    SetValue(c.commandToControl, c.remapCommandToControl);

    static const EventTypeSpec kCommand = {kEventClassCommand, kEventCommandProcess};
    InstallEventHandler(GetWindowEventTarget(c.window), HandleDialogCommand, 1, &kCommand, &c, nullptr);
    // Listeners get a window whose controls are filled and whose command handler is in place.
    SendApplicationEvent(kEventPrefsCreated, c.window, &c.display);

    // The modal run undoes this and the input release in reverse order.
    GameDisplay::Suspend();
    if (const ModalInputLink& link = GetModalInputLink(); link.releaseInput)
        link.releaseInput(); // the cursor shows and the mouse lets go
    RepositionWindow(c.window, nullptr, kWindowAlertPositionOnMainScreen);
    *outWindow = c.window;
    return noErr;
}

OSStatus RunPreferencesDialogModal(GameDisplay::Settings* settings, WindowRef window, bool dispose)
{
    auto* c = reinterpret_cast<DialogContext*>(GetWRefCon(window));
    // The context must name this very window; otherwise nothing is shown and the settings stay
    // untouched.
    if (!settings || !c || c->window != window)
        return paramErr;
    ShowWindow(window);
    RunAppModalLoopForWindow(window);
    // Sent while the window still exists, so listeners can read its controls.
    if (c->confirmed)
        SendApplicationEvent(kEventPrefsConfirmed, window, nullptr);
    // Listeners are told first, then the window goes, input is captured again and the display
    // resumes last.
    if (dispose) {
        SendApplicationEvent(kEventPrefsDisposing, window, nullptr);
        DisposeWindow(window);
        // CancelPreferencesDialog takes null to mean that no dialog is open.
        c->window = nullptr;
        if (const ModalInputLink& link = GetModalInputLink(); link.captureInput)
            link.captureInput();
        GameDisplay::Resume();
    }
    // Tested after the clean-up, so a cancelled dialog resumes the display too. The context is
    // global and outlives the window, so it can still be read here.
    if (!c->confirmed)
        return userCanceledErr;
    settings->mode = c->mode;
    settings->display = c->display;
    settings->width = c->width;
    settings->height = c->height;
    settings->depth = c->depth;
    settings->refresh = c->refresh;
    settings->resFlags = c->resFlags;
    return noErr;
}

bool RunPreferencesDialog()
{
    GameDisplay::Settings settings;
    // Settings in use take precedence over the stored ones as the dialog's starting values.
    if (GameDisplay::IsFullScreen() || GameDisplay::IsWindowed())
        GameDisplay::GetCurrentSettings(&settings);
    else
        GameDisplay::LoadSettings(&settings, nullptr);
    WindowRef window = nullptr;
    if (OpenPreferencesDialog(settings, &window, nullptr) != noErr)
        return false;
    if (RunPreferencesDialogModal(&settings, window, true) != noErr)
        return false;
    // Reached only after OK, so Cancel leaves the stored display settings as they were.
    GameDisplay::SaveSettings(settings);
    return true;
}

// Ends the loop from outside, as the Cancel button does. The clean-up follows when the loop
// returns in RunPreferencesDialogModal. False when no dialog is open or the loop could not be
// ended.
bool CancelPreferencesDialog()
{
    DialogContext& c = gContext;
    if (!c.window)
        return false;
    c.confirmed = false;
    return QuitAppModalLoopForWindow(c.window) == noErr;
}

void ShowPreferencesOnLaunch()
{
    // Holding the key at launch opens the dialog even with the preference off, so a user who
    // switched it off can still get back to it.
    if (!GetPrefBool(CFSTR("PrefsDialogAlways"), false) && !IsKeyDown(kCommandKeyCode))
        return;
    // Cancel ends the program with a normal exit status, and so does a dialog that could not be
    // opened.
    if (!RunPreferencesDialog())
        std::exit(0);
}

} // namespace QEL
