// The monitor picker (window "Pick Monitor"): the active displays drawn to
// scale in a user pane, the chosen one framed thickly; a click chooses.
#include "platform/shell/PreferencesDialog.h"

#include "platform/shell/LocalizedStrings.h"

#include <Carbon/Controls.h>
#include <Carbon/Dialogs.h>
#include <Carbon/QuickDraw.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace QEL {

namespace {

// Displays beyond this number are left out of the picture.
constexpr size_t kMaxScreens = 16;
constexpr SInt16 kMenuBarHeight = 6; // in the picture

// One active display. The global bounds are read once when the picker opens, and Layout derives
// from them the picture rectangle that both drawing and hit testing use.
struct Screen {
    CGDirectDisplayID display;
    CGRect bounds; // global
    bool main;
    Rect picture;  // in the window's content
};

// Lives on PickMonitor's stack while both event handlers hold a pointer to it, so the window has
// to be disposed before that function returns.
struct PickerState {
    WindowRef window = nullptr;
    ControlRef pane = nullptr;
    std::vector<Screen> screens;
    int selected = -1; // index in screens; -1 after Cancel
};

// Fits the union of the displays' bounds into the pane, with one scale for both axes, and centres
// it.
void Layout(PickerState& state)
{
    Rect pane;
    GetControlBounds(state.pane, &pane);
    if (state.screens.empty())
        return;
    // The edges start from a display, not from zero. Displays left of or above the main one have
    // negative origins, which the minimum picks up.
    double left = state.screens[0].bounds.origin.x, top = state.screens[0].bounds.origin.y;
    double right = left + state.screens[0].bounds.size.width, bottom = top + state.screens[0].bounds.size.height;
    for (const Screen& s : state.screens) {
        left = std::min(left, s.bounds.origin.x);
        top = std::min(top, s.bounds.origin.y);
        right = std::max(right, s.bounds.origin.x + s.bounds.size.width);
        bottom = std::max(bottom, s.bounds.origin.y + s.bounds.size.height);
    }
    const double paneWidth = pane.right - pane.left, paneHeight = pane.bottom - pane.top;
    // The tighter axis decides, so the picture keeps its shape and fits. Two 1000 x 500 displays
    // side by side span 2000 x 500; in a 200 x 100 pane the scales are 0.1 and 0.2, so 0.1 gives
    // 200 x 50 with 25 free above and below. The floor of 1 avoids a division by zero.
    const double scale = std::min(paneWidth / std::max(1.0, right - left), paneHeight / std::max(1.0, bottom - top));
    const double offsetX = pane.left + (paneWidth - (right - left) * scale) / 2;
    const double offsetY = pane.top + (paneHeight - (bottom - top) * scale) / 2;
    for (Screen& s : state.screens) {
        const auto at = [](double v) { return static_cast<SInt16>(std::lround(v)); };
        // Both edges are rounded from global coordinates, not from an origin plus a rounded size,
        // so displays that touch globally share the same edge in the picture.
        s.picture = Rect {at(offsetY + (s.bounds.origin.y - top) * scale), at(offsetX + (s.bounds.origin.x - left) * scale),
                          at(offsetY + (s.bounds.origin.y + s.bounds.size.height - top) * scale),
                          at(offsetX + (s.bounds.origin.x + s.bounds.size.width - left) * scale)};
    }
}

// Serves both events installed on the pane: a click is tested against the picture rectangles, and
// a draw goes on to the painting below.
OSStatus HandlePane(EventHandlerCallRef, EventRef event, void* data)
{
    auto& state = *static_cast<PickerState*>(data);
    if (GetEventKind(event) == kEventControlClick) {
        HIPoint where {0, 0};
        GetEventParameter(event, kEventParamMouseLocation, typeHIPoint, nullptr, sizeof where, nullptr, &where);
        for (size_t i = 0; i < state.screens.size(); ++i) {
            const Rect& r = state.screens[i].picture;
            // Right and bottom are excluded, so a click on a shared edge belongs to one display.
            // Where pictures overlap the later display wins, and a click beside them keeps the old
            // choice.
            if (where.x >= r.left && where.x < r.right && where.y >= r.top && where.y < r.bottom) {
                state.selected = static_cast<int>(i);
                Draw1Control(state.pane);
            }
        }
        return noErr;
    }
    Rect pane;
    GetControlBounds(state.pane, &pane);
    static const RGBColor kWhite {0xFFFF, 0xFFFF, 0xFFFF}, kBlack {0, 0, 0}, kScreen {0x5252, 0x8A8A, 0xCCCC};
    RGBBackColor(&kWhite);
    EraseRect(&pane);
    for (size_t i = 0; i < state.screens.size(); ++i) {
        const Screen& s = state.screens[i];
        RGBForeColor(&kScreen);
        PaintRect(&s.picture);
        if (s.main) {
            const Rect bar {s.picture.top, s.picture.left, static_cast<SInt16>(s.picture.top + kMenuBarHeight), s.picture.right};
            RGBForeColor(&kWhite);
            PaintRect(&bar);
        }
        RGBForeColor(&kBlack);
        // FrameRect draws inside the rectangle, so the thick frame does not spill onto a
        // neighbour.
        PenSize(static_cast<int>(i) == state.selected ? 3 : 1, static_cast<int>(i) == state.selected ? 3 : 1);
        FrameRect(&s.picture);
    }
    // The pen belongs to the port and would stay thick for whatever is drawn there next.
    PenSize(1, 1);
    return noErr;
}

// OK keeps the last choice and Cancel drops it; both end the modal loop. Other commands are passed
// on to the next handler.
OSStatus HandlePickerCommand(EventHandlerCallRef, EventRef event, void* data)
{
    auto& state = *static_cast<PickerState*>(data);
    HICommand command {};
    GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
    if (command.commandID == kHICommandCancel)
        state.selected = -1;
    else if (command.commandID != kHICommandOK)
        return eventNotHandledErr;
    QuitAppModalLoopForWindow(state.window);
    return noErr;
}

} // namespace

OSStatus PickMonitor(CGDirectDisplayID* display, WindowRef parent)
{
    if (!display)
        return paramErr;
    PickerState state;
    if (CreateWindowFromNibs(CFSTR("Pick Monitor"), &state.window) != noErr)
        return userCanceledErr;
    SetWindowTitleWithGameName(state.window);
    const ControlID paneID {'MONI', 1};
    if (GetControlByID(state.window, &paneID, &state.pane) != noErr) {
        DisposeWindow(state.window);
        return userCanceledErr;
    }

    CGDirectDisplayID displays[kMaxScreens];
    CGDisplayCount count = 0;
    if (CGGetActiveDisplayList(kMaxScreens, displays, &count) != kCGErrorSuccess)
        count = 0;
    // An incoming 0 stands for the main display.
    const CGDirectDisplayID wanted = *display != 0 ? *display : CGMainDisplayID();
    for (CGDisplayCount i = 0; i < count; ++i) {
        state.screens.push_back({displays[i], CGDisplayBounds(displays[i]), CGDisplayIsMain(displays[i]) != 0, {0, 0, 0, 0}});
        // The main display is a fallback until the wanted one turns up: with main at index 0 and
        // wanted at 1, selected goes from 0 to 1. In the opposite order selected is no longer
        // negative when main is reached, so it stays. A wanted display that is no longer active
        // leaves main selected.
        if (displays[i] == wanted || (state.selected < 0 && CGDisplayIsMain(displays[i])))
            state.selected = static_cast<int>(i);
    }
    // Needs the pane and the full list, and must come before the first draw, which reads the
    // rectangles.
    Layout(state);

    static const EventTypeSpec kPaneTypes[] = {{kEventClassControl, kEventControlDraw}, {kEventClassControl, kEventControlClick}};
    InstallEventHandler(GetControlEventTarget(state.pane), HandlePane, 2, kPaneTypes, &state, nullptr);
    static const EventTypeSpec kCommand = {kEventClassCommand, kEventCommandProcess};
    InstallEventHandler(GetWindowEventTarget(state.window), HandlePickerCommand, 1, &kCommand, &state, nullptr);

    // Without a parent, or when the sheet cannot be shown, the picker becomes a window of its own.
    const bool asSheet = parent && ShowSheetWindow(state.window, parent) == noErr;
    if (!asSheet) {
        RepositionWindow(state.window, nullptr, kWindowAlertPositionOnMainScreen);
        ShowWindow(state.window);
    }
    RunAppModalLoopForWindow(state.window);
    if (asSheet)
        HideSheetWindow(state.window);
    DisposeWindow(state.window);
    // Covers Cancel and also OK with no displays listed. The caller's display is written only past
    // this point.
    if (state.selected < 0 || static_cast<size_t>(state.selected) >= state.screens.size())
        return userCanceledErr;
    *display = state.screens[static_cast<size_t>(state.selected)].display;
    return noErr;
}

} // namespace QEL
