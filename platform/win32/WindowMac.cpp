/*
 * Emulates Win32 window handles, classes, painting and messages on top of Carbon windows.
 * CreateWindowCommon makes a Carbon window and a matching HWND_Mac record, enters it in one shared
 * registry and installs WindowEventHandler, which turns Carbon events into queued messages or
 * direct sends. SendMessageA finds the window procedure in the record's longs, and DefWindowProcA
 * supplies default behaviour by calling back into functions such as ShowWindow and DestroyWindow.
 * IsWindowRecord tests a handle against the registry without dereferencing it, so a record must be
 * registered before it can receive messages and unregistered before it is deleted.
 */
#include "platform/win32/WindowMac.h"

#include "platform/shell/GameWindowLink.h"

#include "platform/win32/Clocks.h"
#include "platform/win32/LastError.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/ShellBridge.h"
#include "platform/win32/ThreadHandle.h"
#include "platform/win32/WideStrings.h"

#include <Carbon/Events.h>
#include <CoreGraphics/CGDirectDisplay.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr size_t kSlot = sizeof(LONG_PTR);
// The block sits at the end of HWND_Mac::longs, so negative indexes are found by counting back
// from the end, whatever size the class's extra bytes have. With 8-byte slots and 16 extra bytes
// the vector holds 16 + 64 = 80 bytes.
constexpr size_t kWin32Longs = 8 * kSlot;  // the Win32 longs after the class's extra bytes
// Property tag under which a Carbon window stores the pointer to its record. CreateWindowCommon
// writes it and WindowOfCarbonWindow reads it, so both must use the same creator, tag and size.
constexpr OSType kHwndTag = 0x48574E44;    // 'HWND'
constexpr DWORD kDesktopExStyle = 0xA0;
constexpr DWORD kDesktopStyle = 0x08000000;
constexpr DWORD ERROR_INVALID_INDEX = 1413;

// The name pointers in fields point into the strings of the same record. Records are therefore
// shared through shared_ptr and not copied, since a copy's pointers would still refer to the
// source's strings.
struct WindowClassRecord {
    WNDCLASSEXA fields {};
    std::string name;
    std::string menuName;
};

// State shared by all the functions here. The raw pointers in windows are owned by the registry,
// and FreeRecord is where they are deleted.
struct Registry {
    std::vector<HWND> windows;
    std::map<std::string, std::shared_ptr<WindowClassRecord>> byName;
    // Several atoms can lead to the same record, because registering a name again issues a new
    // atom but keeps the record.
    std::map<ATOM, std::shared_ptr<WindowClassRecord>> byAtom;
    ATOM nextAtom = 1;
    HWND mainWindow = nullptr;
    HWND focus = nullptr;
    HWND desktop = nullptr;
    // One flag for all windows, not one per window: while a paint is open, BeginPaint refuses
    // every other one.
    bool paintOpen = false;
};

Registry& Windows()
{
    static Registry registry;
    return registry;
}

// Slot of a negative index, counted from the end of the longs.
int SlotFromEnd(int index)
{
    switch (index) {
    case GWL_WNDPROC: return 1;
    case GWL_HINSTANCE: return 2;
    case GWL_HWNDPARENT: return 3;
    case GWL_STYLE: return 4;
    case GWL_EXSTYLE: return 5;
    case GWL_USERDATA: return 6;
    case GWL_ID: return 7;
    // Zero means an unknown index. It can't be a real slot, because counting back zero slots gives
    // the position just past the end of the longs.
    default: return 0;
    }
}

LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return SendMessageA(window, message, wParam, lParam);
}

// The message goes to the queue of the calling thread; the thread stored in the window's record is
// not consulted.
void PostToCurrent(const MSG& message) { QEL::CurrentThreadQueue()->Post(message, false, false); }

// x fills the low word and y the next one. The mask stops a negative x from spilling into y: (-1,
// 2) becomes 0x0002FFFF, and (800, 600) becomes 0x02580320.
LPARAM PackPoint(int x, int y) { return static_cast<LPARAM>(static_cast<DWORD>(y) << 16 | (static_cast<DWORD>(x) & 0xFFFF)); }

// Takes the edges in Win32 order and returns them in QuickDraw order, which is top, left, bottom,
// right. QuickDraw coordinates are 16-bit, so values are clamped and not wrapped: 40000 becomes
// 32767 instead of a negative number.
Rect ToRect(long left, long top, long right, long bottom)
{
    auto c = [](long v) { return static_cast<SInt16>(std::clamp<long>(v, -32768, 32767)); };
    return {c(top), c(left), c(bottom), c(right)};
}

// The shell reaches the main window through these while it exists.
intptr_t LinkCallWindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    // With no main window the handle is null, which SendMessageA answers with 0.
    return SendMessageA(Windows().mainWindow, message, wParam, lParam);
}

bool LinkPostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    HWND main = Windows().mainWindow;
    return main && PostMessage(main, message, wParam, lParam);
}

bool LinkGetContentBounds(CGRect* bounds)
{
    HWND main = Windows().mainWindow;
    Rect content;
    if (!bounds || !main || !main->window || GetWindowBounds(main->window, kWindowContentRgn, &content) != noErr)
        return false;
    *bounds = CGRectMake(content.left, content.top, content.right - content.left, content.bottom - content.top);
    return true;
}

void LinkSetContentBounds(const CGRect& bounds)
{
    HWND main = Windows().mainWindow;
    if (!main || !main->window)
        return;
    // Right and bottom are rounded from the summed edge, not from a rounded size, so adjoining
    // rectangles share an edge. An origin of 10.4 with width 20.4 gives the edges 10 and 31.
    const Rect content = ToRect(std::lround(bounds.origin.x), std::lround(bounds.origin.y),
                                std::lround(bounds.origin.x + bounds.size.width), std::lround(bounds.origin.y + bounds.size.height));
    SetWindowBounds(main->window, kWindowContentRgn, &content);
}

void LinkShow(bool visible)
{
    HWND main = Windows().mainWindow;
    if (!main || !main->window)
        return;
    // The WindowRef argument selects Carbon's ShowWindow, not the Win32 overload that takes a
    // command, so the window gets no WM_SHOWWINDOW from this path.
    if (visible)
        ShowWindow(main->window);
    else
        HideWindow(main->window);
}

GrafPtr LinkPort()
{
    HWND main = Windows().mainWindow;
    return main && main->window ? GetWindowPort(main->window) : nullptr;
}

// The entries are matched by position, so their order must follow the members of GameWindowLink.
// CreateWindowCommon publishes the address of this table when a main window appears, and
// FreeRecord withdraws it.
const QEL::GameWindowLink kMainWindowLink {LinkCallWindowProc, LinkPostMessage, LinkGetContentBounds, LinkSetContentBounds, LinkShow,
                                           LinkPort};

// Moves bounds back inside the display, right/bottom edges first.
Rect KeepInside(Rect bounds, const Rect& display)
{
    auto shift = [](SInt16& low, SInt16& high, int amount) {
        low = static_cast<SInt16>(low + amount);
        high = static_cast<SInt16>(high + amount);
    };
    // Shifting keeps the size. On a display spanning 0 to 1024, edges 900 and 1100 move by -76 to
    // 824 and 1024. A window wider than the display can't fit: 0 to 1200 becomes -176 to 1024, so
    // callers that need a full fit must test the result with Contains.
    if (bounds.right > display.right)
        shift(bounds.left, bounds.right, display.right - bounds.right);
    else if (bounds.left < display.left)
        shift(bounds.left, bounds.right, display.left - bounds.left);
    if (bounds.bottom > display.bottom)
        shift(bounds.top, bounds.bottom, display.bottom - bounds.bottom);
    else if (bounds.top < display.top)
        shift(bounds.top, bounds.bottom, display.top - bounds.top);
    return bounds;
}

bool Contains(const Rect& outer, const Rect& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

// Children are placed relative to the global origin of the parent's port. Without a parent or port
// the offset is zero, which leaves the coordinates as they are.
Point ParentOrigin(HWND parent) { return parent && parent->port ? GetPortGlobalOrigin(parent->port) : Point {0, 0}; }

// Corrects a move or resize while Carbon is still proposing it. Bounds already inside the display
// are left to the standard handling; others are rewritten in the event, which is how Carbon learns
// the rectangle to use.
OSStatus HandleBoundsChanging(EventRef event)
{
    const Rect display = QEL::GameDisplayBounds();
    Rect current;
    if (GetEventParameter(event, kEventParamCurrentBounds, typeQDRectangle, nullptr, sizeof current, nullptr, &current) != noErr)
        return eventNotHandledErr;
    if (Contains(display, current))
        return eventNotHandledErr;
    const Rect moved = KeepInside(current, display);
    Rect replacement = moved;
    // Shifting can't help when the proposed size exceeds the display. The window then falls back
    // to its previous bounds or, if the event doesn't carry them, to the original ones.
    if (!Contains(display, moved)) {
        if (GetEventParameter(event, kEventParamPreviousBounds, typeQDRectangle, nullptr, sizeof replacement, nullptr,
                              &replacement) != noErr &&
            GetEventParameter(event, kEventParamOriginalBounds, typeQDRectangle, nullptr, sizeof replacement, nullptr,
                              &replacement) != noErr)
            return eventNotHandledErr;
    }
    SetEventParameter(event, kEventParamCurrentBounds, typeQDRectangle, sizeof replacement, &replacement);
    return noErr;
}

// Translates Carbon window events into Win32 messages. Returning eventNotHandledErr lets Carbon's
// standard handler continue with the event, while noErr ends the handling here.
OSStatus WindowEventHandler(EventHandlerCallRef, EventRef event, void* userData)
{
    HWND window = static_cast<HWND>(userData);
    WindowRef carbon = nullptr;
    GetEventParameter(event, kEventParamDirectObject, typeWindowRef, nullptr, sizeof carbon, nullptr, &carbon);
    // The window named by the event takes precedence over the pointer given at installation.
    // Whichever is chosen must pass the registry test below before its port is read.
    if (HWND named = QEL::WindowOfCarbonWindow(carbon))
        window = named;
    if (!QEL::IsWindowRecord(window))
        return eventNotHandledErr;
    MSG msg = QEL::MakeMessage(window, 0, 0, 0);
    Point where;
    GetGlobalMouse(&where);
    // The message carries the mouse position in the coordinates of the window's port, not of the
    // screen.
    QDGlobalToLocalPoint(window->port, &where);
    msg.pt = {where.h, where.v};
    Rect bounds {0, 0, 0, 0};
    GetWindowBounds(window->window, kWindowGlobalPortRgn, &bounds);
    // Fills in the shared msg and queues it, so the window procedure runs later, when the message
    // is retrieved. The cases below that use Send run the procedure before the handler returns.
    auto post = [&](UINT message, WPARAM wParam, LPARAM lParam) {
        msg.message = message;
        msg.wParam = wParam;
        msg.lParam = lParam;
        PostToCurrent(msg);
    };
    switch (GetEventKind(event)) {
    case kEventWindowUpdate: post(WM_PAINT, 0, 0); return eventNotHandledErr;
    case kEventWindowActivated:
    case kEventWindowDeactivated:
        // Set when the window became the main one. The first activation event of either kind
        // delivers WM_ACTIVATEAPP once, directly, and so ahead of the queued WM_ACTIVATE.
        if (window->activateAppPending) {
            window->activateAppPending = false;
            Send(window, WM_ACTIVATEAPP, 1);
            std::printf("WM_ACTIVATEAPP true in hwnd event handler\n");
        }
        post(WM_ACTIVATE, GetEventKind(event) == kEventWindowActivated ? 1 : 0, 0);
        return eventNotHandledErr;
    case kEventWindowCollapsed: post(WM_ACTIVATE, 0, 0); return eventNotHandledErr;
    case kEventWindowExpanded: post(WM_ACTIVATE, 1, 0); return eventNotHandledErr;
    case kEventWindowCollapsing: post(WM_SIZE, SIZE_MINIMIZED, 0); return eventNotHandledErr;
    case kEventWindowExpanding:
        post(WM_SIZE, SIZE_MAXIMIZED, PackPoint(bounds.right - bounds.left, bounds.bottom - bounds.top));
        return eventNotHandledErr;
    case kEventWindowDragCompleted: Send(window, WM_MOVE, 0, PackPoint(bounds.left, bounds.top)); return noErr;
    case kEventWindowZoomed:
        Send(window, WM_SIZE, 0, PackPoint(bounds.right - bounds.left, bounds.bottom - bounds.top));
        Send(window, WM_MOVE, 0, PackPoint(bounds.left, bounds.top));
        return noErr;
    // Closing starts a chain through the window procedure: DefWindowProcA turns this into
    // WM_SYSCOMMAND with SC_CLOSE, then WM_CLOSE, then DestroyWindow. A procedure can stop it at
    // any step. Returning noErr keeps Carbon's standard handler from disposing of the window by
    // itself.
    case kEventWindowClose: post(WM_NCLBUTTONDOWN, HTCLOSE, 0); return noErr;
    case kEventWindowBoundsChanging: return HandleBoundsChanging(event);
    case kEventWindowFocusAcquired: post(WM_SETFOCUS, 0, 0); return eventNotHandledErr;
    case kEventWindowFocusRelinquish: post(WM_KILLFOCUS, 0, 0); return eventNotHandledErr;
    default: return eventNotHandledErr;
    }
}

std::shared_ptr<WindowClassRecord> FindClass(LPCSTR name)
{
    Registry& registry = Windows();
    const auto value = reinterpret_cast<uintptr_t>(name);
    // A pointer value that fits in 16 bits is an atom, not text, and must not be read as a string.
    // A null name thus looks up atom 0, while numbering starts at 1. Real names are compared
    // exactly, including case.
    if (value <= 0xFFFF) {
        auto it = registry.byAtom.find(static_cast<ATOM>(value));
        return it == registry.byAtom.end() ? nullptr : it->second;
    }
    auto it = registry.byName.find(name);
    return it == registry.byName.end() ? nullptr : it->second;
}

// Unregisters and deletes a record; the pointer is dangling afterwards. The Carbon window must
// already be gone, because its handler and its property refer to this record.
void FreeRecord(HWND window)
{
    Registry& registry = Windows();
    registry.windows.erase(std::remove(registry.windows.begin(), registry.windows.end(), window), registry.windows.end());
    // Messages still queued for the window are dropped before the delete, so that none is
    // delivered to a freed record.
    QEL::CurrentThreadQueue()->DropWindow(window);
    if (window->dc)
        window->dc->Release();
    if (registry.desktop == window)
        registry.desktop = nullptr;
    // Remembered now because mainWindow is cleared before the final post. A caller that doesn't
    // want the deactivation message can clear mainWindow beforehand.
    const bool wasMain = registry.mainWindow == window;
    if (wasMain) {
        registry.mainWindow = nullptr;
        QEL::SetDisplayPortForDeviceCaps(nullptr);
        QEL::SetGameWindowLink(nullptr);
    }
    delete window;
    // Addressed to no window, since the record has just been deleted.
    if (wasMain)
        PostToCurrent(QEL::MakeMessage(nullptr, WM_ACTIVATEAPP, 0, 0));
}

void DisposeCarbonWindow(HWND window)
{
    // The handler goes first, so that events raised by DisposeWindow don't reach
    // WindowEventHandler during the teardown. Clearing the fields and hasWindow makes later calls
    // on the record stop at their checks.
    if (window->handler)
        RemoveEventHandler(window->handler);
    window->handler = nullptr;
    if (window->window)
        DisposeWindow(window->window);
    window->window = nullptr;
    window->port = nullptr;
    window->hasWindow = false;
}

// Shared by both CreateWindowEx variants and GetDesktopWindow. It works out global content bounds,
// makes the Carbon window, then builds and registers the record, and last lets the window
// procedure accept or refuse. It returns null on failure.
HWND CreateWindowCommon(DWORD exStyle, const std::shared_ptr<WindowClassRecord>& windowClass, const std::string& title,
                        LPCSTR windowName, DWORD style, int x, int y, int width, int height, HWND parent, HMENU menu,
                        HINSTANCE instance, LPVOID param, bool desktop)
{
    Registry& registry = Windows();
    const Rect display = QEL::GameDisplayBounds();
    const bool child = (style & WS_CHILD) != 0;
    long left = x, top = y, cx = width, cy = height;
    bool centre = false;
    // A default x makes y irrelevant. A top-level window is then centred, and a child goes to its
    // parent's origin.
    if (x == CW_USEDEFAULT) {
        top = 0;
        left = 0;
        centre = !child;
    }
    if (width == CW_USEDEFAULT && !child) {
        cx = display.right - display.left;
        cy = display.bottom - display.top;
    }
    // Children are offset from the parent's port, other windows from the corner of the game
    // display. Centring 800 by 600 on a 1024 by 768 display at the origin gives left 112 and top
    // 84.
    if (child) {
        const Point origin = ParentOrigin(parent);
        left += origin.h;
        top += origin.v;
    } else if (centre) {
        left = display.left + (display.right - display.left - cx) / 2;
        top = display.top + (display.bottom - display.top - cy) / 2;
    } else {
        left += display.left;
        top += display.top;
    }
    Rect bounds = ToRect(left, top, left + cx, top + cy);

    WindowClass carbonClass = kPlainWindowClass;
    WindowAttributes attributes = kWindowNoAttributes;
    if (style == 0) {
        carbonClass = kDocumentWindowClass;
        attributes = kWindowCloseBoxAttribute;
    } else if (style & (WS_SYSMENU | WS_DLGFRAME)) {
        carbonClass = kDocumentWindowClass;
        attributes = kWindowCloseBoxAttribute;
        if (style & WS_MAXIMIZE)
            attributes |= kWindowFullZoomAttribute;
        if (style & WS_MINIMIZE)
            attributes |= kWindowCollapseBoxAttribute;
        if (style & WS_THICKFRAME)
            attributes |= kWindowResizableAttribute;
    }
    // With Carbon's own constraining switched off, the placement below and HandleBoundsChanging
    // decide where the window may be.
    attributes |= kWindowStandardHandlerAttribute | kWindowNoConstrainAttribute;
    WindowRef carbon = nullptr;
    if (CreateNewWindow(carbonClass, attributes, &bounds, &carbon) != noErr || !carbon)
        return nullptr;
    CFStringRef cfTitle = CFStringCreateWithCString(nullptr, title.c_str(), kCFStringEncodingUTF8);
    SetWindowTitleWithCFString(carbon, cfTitle);
    // The string is null if the title's bytes are not valid UTF-8, and CFRelease must not be given
    // null.
    if (cfTitle)
        CFRelease(cfTitle);
    SetWindowProxyCreatorAndType(carbon, QEL::ApplicationCreator(), 0x4150504C /* 'APPL' */, 0);
    SetWindowModified(carbon, false);
    const RGBColor white {0xFFFF, 0xFFFF, 0xFFFF};
    SetWindowContentColor(carbon, &white);

    // Children and the desktop window keep the bounds they asked for. Others are first fitted to
    // the game display and then shifted inside it.
    if (!child && !desktop) {
        Rect fitted = bounds;
        if (QEL::FitWindowToGameDisplay(&fitted))
            bounds = fitted;
        bounds = KeepInside(bounds, display);
        SetWindowBounds(carbon, kWindowContentRgn, &bounds);
    }

    auto* window = new HWND_Mac;
    const size_t extra = windowClass ? static_cast<size_t>(std::max(0, windowClass->fields.cbWndExtra)) : 0;
    // Zero filling matters: a window without a class has a null procedure, and unwritten longs
    // read as 0.
    window->longs.assign(extra + kWin32Longs, 0);
    window->window = carbon;
    window->port = GetWindowPort(carbon);
    window->dc = new HDC_Mac(window->port);
    window->parent = parent;
    window->thread = QEL::CurrentThreadInfo();
    window->hasWindow = true;
    window->child = child;
    // The record must be registered and tagged before the handler is installed and before the
    // first Send, because both paths reject a handle that IsWindowRecord doesn't know.
    registry.windows.push_back(window);
    SetWindowProperty(carbon, QEL::ApplicationCreator(), kHwndTag, sizeof window, &window);
    static const EventTypeSpec kWindowEvents[] = {
        {kEventClassWindow, kEventWindowUpdate},        {kEventClassWindow, kEventWindowActivated},
        {kEventClassWindow, kEventWindowDeactivated},   {kEventClassWindow, kEventWindowDragCompleted},
        {kEventClassWindow, kEventWindowZoomed},        {kEventClassWindow, kEventWindowCollapsing},
        {kEventClassWindow, kEventWindowCollapsed},     {kEventClassWindow, kEventWindowExpanding},
        {kEventClassWindow, kEventWindowExpanded},      {kEventClassWindow, kEventWindowClose},
        {kEventClassWindow, kEventWindowBoundsChanging}, {kEventClassWindow, kEventWindowFocusAcquired},
        {kEventClassWindow, kEventWindowFocusRelinquish},
    };
    InstallEventHandler(GetWindowEventTarget(carbon), WindowEventHandler, std::size(kWindowEvents), kWindowEvents, window,
                        &window->handler);
    // The first window other than the desktop to be created while there is no main window takes
    // the role, even if it is a child. It supplies the port for device queries and is what the
    // shell link acts on.
    if (!desktop && !registry.mainWindow) {
        registry.mainWindow = window;
        SetPort(window->port);
        QEL::SetDisplayPortForDeviceCaps(window->port);
        QEL::SetGameWindowLink(&kMainWindowLink);
        window->activateAppPending = true;
    }
    // WriteLong always stores the old value through its pointer, so a real variable is needed even
    // though the result is not used.
    LONG_PTR ignored;
    if (windowClass) {
        // The procedure has to be in place before WM_NCCREATE is sent, or SendMessageA would find
        // none and return 0, which counts as consent.
        window->WriteLong(GWL_WNDPROC, reinterpret_cast<LONG_PTR>(windowClass->fields.lpfnWndProc), &ignored);
        window->WriteLong(GWL_HINSTANCE, reinterpret_cast<LONG_PTR>(windowClass->fields.hInstance), &ignored);
        window->WriteLong(GWL_STYLE, static_cast<LONG_PTR>(windowClass->fields.style), &ignored);
    }
    window->WriteLong(GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle), &ignored);

    CREATESTRUCTA create {param, instance, menu, parent, static_cast<int>(cy), static_cast<int>(cx), static_cast<int>(top),
                          static_cast<int>(left), static_cast<LONG>(style), windowName,
                          windowClass ? windowClass->name.c_str() : nullptr, exStyle};
    // create lives on this stack frame, so the window procedure must copy what it wants to keep
    // from it before returning.
    const LPARAM createParam = reinterpret_cast<LPARAM>(&create);
    // Zero accepts the window in both messages and anything else refuses it; DefWindowProcA
    // returns zero for both. A refusal of WM_NCCREATE means WM_CREATE is not sent.
    if (Send(window, WM_NCCREATE, 0, createParam) != 0 || Send(window, WM_CREATE, 0, createParam) != 0) {
        // A refused window leaves nothing behind, not even the main window's activation message.
        if (registry.mainWindow == window) {
            // With this cleared first, FreeRecord no longer sees the main window and so skips its
            // WM_ACTIVATEAPP post.
            registry.mainWindow = nullptr;
            QEL::SetDisplayPortForDeviceCaps(nullptr);
            QEL::SetGameWindowLink(nullptr);
        }
        DisposeCarbonWindow(window);
        FreeRecord(window);
        return nullptr;
    }
    if (style & WS_VISIBLE)
        ShowWindow(carbon);
    return window;
}

}  // namespace

// Copies one long out of the record. Indexes from 0 up address the class's extra bytes by byte
// offset, and negative ones address the Win32 longs. On failure the caller's value is left
// untouched.
bool HWND_Mac::ReadLong(int index, LONG_PTR* value) const
{
    size_t at;
    if (index >= 0) {
        const size_t extra = longs.size() - kWin32Longs;
        // The whole slot must fit in the extra bytes. With 16 extra bytes and 8-byte slots, index
        // 8 passes and 9 fails because 7 bytes remain. The first test must come first, since the
        // unsigned subtraction would wrap for a larger index.
        if (static_cast<size_t>(index) > extra || extra - static_cast<size_t>(index) < kSlot)
            return false;
        at = static_cast<size_t>(index);
    } else {
        const int slot = SlotFromEnd(index);
        if (slot == 0)
            return false;
        at = longs.size() - static_cast<size_t>(slot) * kSlot;
    }
    // memcpy is used because a byte index need not be aligned for a LONG_PTR.
    std::memcpy(value, longs.data() + at, kSlot);
    return true;
}

bool HWND_Mac::WriteLong(int index, LONG_PTR value, LONG_PTR* previous)
{
    // Reading first both validates the index and captures the old value, so the position below can
    // be computed without further checks.
    if (!ReadLong(index, previous))
        return false;
    const size_t at = index >= 0 ? static_cast<size_t>(index) : longs.size() - static_cast<size_t>(SlotFromEnd(index)) * kSlot;
    std::memcpy(longs.data() + at, &value, kSlot);
    return true;
}

WNDPROC HWND_Mac::Procedure() const
{
    // Stays 0 if the read fails, which callers see as a null procedure.
    LONG_PTR value = 0;
    ReadLong(GWL_WNDPROC, &value);
    return reinterpret_cast<WNDPROC>(value);
}

namespace QEL {

HWND GetMainWindow() { return Windows().mainWindow; }
HWND GetFocusWindow() { return Windows().focus; }

// Compares pointer values only and never dereferences the handle, so a stale or arbitrary value
// can be tested. Callers use it before touching any field.
bool IsWindowRecord(HWND window)
{
    const auto& windows = Windows().windows;
    return window && std::find(windows.begin(), windows.end(), window) != windows.end();
}

HWND WindowOfCarbonWindow(WindowRef window)
{
    HWND record = nullptr;
    if (!window || GetWindowProperty(window, ApplicationCreator(), kHwndTag, sizeof record, nullptr, &record) != noErr)
        return nullptr;
    // The property is only a stored pointer, so it is checked against the registry before being
    // handed out.
    return IsWindowRecord(record) ? record : nullptr;
}

HWND FrontWindowWithRecord()
{
    // Carbon lists windows from front to back. Hidden windows and those without a record are
    // passed over, so the result can be a window that isn't frontmost on screen.
    for (WindowRef window = GetWindowList(); window; window = GetNextWindow(window))
        if (IsWindowVisible(window))
            if (HWND record = WindowOfCarbonWindow(window))
                return record;
    return nullptr;
}

// Tears everything down without sending WM_DESTROY or WM_NCDESTROY. FreeRecord removes each window
// from the list, which is what ends the loop.
void ResetWindowsForTest()
{
    Registry& registry = Windows();
    while (!registry.windows.empty()) {
        HWND window = registry.windows.back();
        DisposeCarbonWindow(window);
        FreeRecord(window);
    }
    registry.byName.clear();
    registry.byAtom.clear();
    registry.nextAtom = 1;
    registry.focus = nullptr;
    registry.paintOpen = false;
    MSG drained;
    // Draining comes last because freeing the main window posts WM_ACTIVATEAPP, which would
    // otherwise remain in the queue for the next test.
    while (CurrentThreadQueue()->Retrieve(&drained, 0, 0, true)) {
    }
}

}  // namespace QEL

// Registers a class, or updates it in place if the name is known. Earlier atoms for that name then
// yield the new fields as well, while existing windows keep their procedure, which was copied into
// their longs at creation.
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass)
{
    if (!windowClass || !windowClass->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Registry& registry = Windows();
    const std::string name = windowClass->lpszClassName;
    std::shared_ptr<WindowClassRecord> record;
    auto existing = registry.byName.find(name);
    if (existing != registry.byName.end())
        record = existing->second;
    else
        record = std::make_shared<WindowClassRecord>();
    record->fields = *windowClass;
    record->name = name;
    record->menuName = windowClass->lpszMenuName ? windowClass->lpszMenuName : "";
    // Both pointers are redirected to the record's own strings, so the caller may free its text
    // after the call. A null menu name stays null and is not turned into an empty string.
    record->fields.lpszClassName = record->name.c_str();
    record->fields.lpszMenuName = windowClass->lpszMenuName ? record->menuName.c_str() : nullptr;
    // Does nothing if the name is already present, which is fine because record is then the very
    // object stored there.
    registry.byName.emplace(name, record);
    const ATOM atom = registry.nextAtom++;
    registry.byAtom[atom] = record;
    return atom;
}

ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    if (!windowClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Values are matched by position to the members of WNDCLASSEXA. A missing class name is caught
    // by RegisterClassExA.
    WNDCLASSEXA extended {sizeof(WNDCLASSEXA), windowClass->style, windowClass->lpfnWndProc, windowClass->cbClsExtra,
                          windowClass->cbWndExtra, windowClass->hInstance, windowClass->hIcon, windowClass->hCursor,
                          windowClass->hbrBackground, windowClass->lpszMenuName, windowClass->lpszClassName, nullptr};
    return RegisterClassExA(&extended);
}

BOOL UnregisterClassA(LPCSTR, HINSTANCE) { return 0; }

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    auto windowClass = FindClass(className);
    if (!windowClass)
        return nullptr;
    return CreateWindowCommon(exStyle, windowClass, windowName ? windowName : "", windowName, style, x, y, width, height,
                              parent, menu, instance, param, false);
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    std::string narrowClass;
    LPCSTR classKey = reinterpret_cast<LPCSTR>(className);
    // Atoms are passed through unchanged. For text, each character is cut to its low byte, which
    // keeps ASCII names identical to those registered. narrowClass must outlive the lookup, since
    // classKey points into it.
    if (reinterpret_cast<uintptr_t>(className) > 0xFFFF) {
        for (LPCWSTR c = className; *c; ++c)
            narrowClass.push_back(static_cast<char>(*c));
        classKey = narrowClass.c_str();
    }
    auto windowClass = FindClass(classKey);
    if (!windowClass)
        return nullptr;
    std::string title;
    for (LPCWSTR c = windowName; c && *c; ++c) {
        // Encodes each unit as UTF-8 for the Carbon title. U+00E9 takes two bytes, C3 A9, and
        // U+20AC takes three, E2 82 AC.
        const uint32_t u = static_cast<uint32_t>(*c);
        if (u < 0x80) {
            title.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            title.push_back(static_cast<char>(0xC0 | u >> 6));
            title.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            title.push_back(static_cast<char>(0xE0 | u >> 12));
            title.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            title.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    // The procedure sees the UTF-8 title in CREATESTRUCTA, and an empty string where the caller
    // passed null.
    return CreateWindowCommon(exStyle, windowClass, title, title.c_str(), style, x, y, width, height, parent, menu, instance,
                              param, false);
}

BOOL DestroyWindow(HWND window)
{
    if (!QEL::IsWindowRecord(window))
        return FALSE;
    // Both messages go out while the record and its Carbon window still exist, so the procedure
    // can use the handle for its cleanup. Focus is then cleared without WM_KILLFOCUS, before the
    // pointer goes stale.
    Send(window, WM_DESTROY);
    Send(window, WM_NCDESTROY);
    DisposeCarbonWindow(window);
    if (Windows().focus == window)
        Windows().focus = nullptr;
    FreeRecord(window);
    return TRUE;
}

LONG_PTR GetWindowLongA(HWND window, int index)
{
    LONG_PTR value = 0;
    if (!QEL::IsWindowRecord(window))
        return 0;
    if (!window->ReadLong(index, &value)) {
        // A stored 0 and a failure return the same value. The last error is set for a bad index,
        // but not for an unknown window.
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return value;
}

LONG_PTR SetWindowLongA(HWND window, int index, LONG_PTR value)
{
    LONG_PTR previous = 0;
    if (!QEL::IsWindowRecord(window))
        return 0;
    // Storing a new GWL_WNDPROC takes effect with the next message, because SendMessageA reads the
    // procedure from the record on every call.
    if (!window->WriteLong(index, value, &previous)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return previous;
}

HWND GetParent(HWND window) { return window ? window->parent : nullptr; }

BOOL ShowWindow(HWND window, int command)
{
    if (!QEL::IsWindowRecord(window) || !window->hasWindow)
        return FALSE;
    const bool wasVisible = IsWindowVisible(window->window);
    bool show = false, activate = false;
    // The first group shows the window without activating it and the second does both. Any other
    // command, 0 included, hides it.
    switch (command) {
    case 4: case 6: case 7: case 8: case 11: show = true; break;
    case 1: case 2: case 3: case 5: case 9: case 10: show = activate = true; break;
    default: break;
    }
    // lParam is 0 here, which DefWindowProcA answers without calling ShowWindow again. That keeps
    // the two functions from recursing into each other.
    if (command != SW_SHOWNORMAL)
        Send(window, WM_SHOWWINDOW, show ? 1 : 0);
    if (show)
        ShowWindow(window->window);
    else
        HideWindow(window->window);
    if (activate) {
        // The flag is set before sending, so a nested ShowWindow from the procedure doesn't repeat
        // WM_ACTIVATE. DefWindowProcA maintains the same flag when activation arrives from
        // elsewhere.
        if (!window->activated) {
            window->activated = true;
            Send(window, WM_ACTIVATE, 1);
        }
        SetFocus(window);
    } else if (!show && window->activated) {
        window->activated = false;
        Send(window, WM_ACTIVATE, 0);
    }
    // The result tells whether the window was visible before the call, not whether the call
    // succeeded.
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) { return QEL::IsWindowRecord(window) && window->hasWindow && IsWindowVisible(window->window); }

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    if (!QEL::IsWindowRecord(window) || !window->hasWindow)
        return FALSE;
    Rect bounds;
    GetWindowBounds(window->window, kWindowContentRgn, &bounds);
    const Rect before = bounds;
    if (window->child) {
        const Point origin = ParentOrigin(window->parent);
        x += origin.h;
        y += origin.v;
    }
    if (!(flags & SWP_NOMOVE)) {
        const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
        bounds = ToRect(x, y, x + width, y + height);
    }
    // cx and cy are content sizes measured from the position chosen above, or from the current one
    // with SWP_NOMOVE.
    if (!(flags & SWP_NOSIZE))
        bounds = ToRect(bounds.left, bounds.top, bounds.left + cx, bounds.top + cy);
    SetWindowBounds(window->window, kWindowContentRgn, &bounds);
    // Read back because the bounds may have been corrected on the way, for instance by
    // HandleBoundsChanging. WM_MOVE and WM_SIZE report what the window really got, and are skipped
    // when nothing changed.
    GetWindowBounds(window->window, kWindowContentRgn, &bounds);
    HWND target = QEL::WindowOfCarbonWindow(window->window);
    if (bounds.left != before.left || bounds.top != before.top)
        Send(target, WM_MOVE, 0, PackPoint(bounds.left, bounds.top));
    if (bounds.right - bounds.left != before.right - before.left || bounds.bottom - bounds.top != before.bottom - before.top)
        Send(target, WM_SIZE, 0, PackPoint(bounds.right - bounds.left, bounds.bottom - bounds.top));
    const auto order = reinterpret_cast<intptr_t>(insertAfter);
    // insertAfter is read as a number here: 0, -1 and -2 bring the window to the front and 1 sends
    // it behind all others. A real window handle leaves the order unchanged.
    if (order == 0 || order == -1 || order == -2)
        SelectWindow(window->window);
    else if (order == 1)
        SendBehind(window->window, nullptr);
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    if (!QEL::IsWindowRecord(window) || !window->hasWindow)
        return FALSE;
    if (window->child) {
        const Point origin = ParentOrigin(window->parent);
        x += origin.h;
        y += origin.v;
    }
    const Rect bounds = ToRect(x, y, x + width, y + height);
    SetWindowBounds(window->window, kWindowContentRgn, &bounds);
    // For a child, x and y are already global at this point. WM_SIZE and WM_MOVE are not sent from
    // here; DefWindowProcA derives them from WM_WINDOWPOSCHANGED, so a procedure that handles that
    // message itself won't receive them from this call.
    WINDOWPOS position {window, nullptr, x, y, width, height, 0};
    Send(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position));
    Send(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
    if (repaint)
        Send(window, WM_PAINT);
    return TRUE;
}

HWND SetFocus(HWND window)
{
    Registry& registry = Windows();
    HWND previous = registry.focus;
    // Focusing the same window again does nothing, which ends the recursion when a procedure calls
    // SetFocus while handling the messages below.
    if (window != previous) {
        // Updated before any message goes out, so a procedure that asks for the focus sees the new
        // window. The previous handle is checked because its window may be gone.
        registry.focus = window;
        if (QEL::IsWindowRecord(previous))
            Send(previous, WM_KILLFOCUS);
        if (window) {
            Send(window, WM_SETFOCUS);
            SetForegroundWindow(window);
        }
    }
    return previous;
}

HWND GetFocus() { return Windows().focus; }

BOOL SetForegroundWindow(HWND window)
{
    // The window being left gets its deactivation first, then the order changes, then the new one
    // is activated. A window already in front gets no messages. The result says whether some
    // window was in front before.
    HWND previous = QEL::FrontWindowWithRecord();
    if (window != previous) {
        if (previous)
            Send(previous, WM_ACTIVATE, 0);
        if (QEL::IsWindowRecord(window) && window->hasWindow)
            SelectWindow(window->window);
        Send(window, WM_ACTIVATE, 1);
    }
    return previous != nullptr;
}

HWND GetForegroundWindow() { return QEL::FrontWindowWithRecord(); }

BOOL GetWindowRect(HWND window, LPRECT rect)
{
    if (!window || !rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!QEL::IsWindowRecord(window) || !window->hasWindow)
        return FALSE;
    Rect bounds;
    // The content region is measured, so title bar and frame are not part of the result.
    GetWindowBounds(window->window, kWindowContentRgn, &bounds);
    *rect = {bounds.left, bounds.top, bounds.right, bounds.bottom};
    return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect)
{
    if (!window || !rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!QEL::IsWindowRecord(window) || !window->port)
        return FALSE;
    Rect bounds;
    GetPortBounds(window->port, &bounds);
    *rect = {0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top};
    return TRUE;
}

HWND GetDesktopWindow()
{
    Registry& registry = Windows();
    // Created on first request and then reused. The desktop flag keeps it from becoming the main
    // window, and without a class it has no procedure, so its creation messages return 0.
    // FreeRecord clears the pointer, after which the next call makes a new one.
    if (!registry.desktop) {
        const Rect display = QEL::GameDisplayBounds();
        registry.desktop = CreateWindowCommon(kDesktopExStyle, nullptr, "", nullptr, kDesktopStyle, display.left, display.top,
                                              display.right - display.left, display.bottom - display.top, nullptr, nullptr,
                                              nullptr, nullptr, true);
    }
    return registry.desktop;
}

HDC GetDC(HWND window)
{
    // A null window means the whole screen. Either way the caller gets its own reference, which it
    // must return through ReleaseDC.
    if (!window) {
        HDC screen = QEL::ScreenDeviceContext();
        screen->Retain();
        return screen;
    }
    if (!QEL::IsWindowRecord(window) || !window->dc)
        return nullptr;
    window->dc->Retain();
    return window->dc;
}

int ReleaseDC(HWND, HDC dc) { return dc ? dc->Release() : 0; }

HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    Registry& registry = Windows();
    if (!QEL::IsWindowRecord(window) || registry.paintOpen)
        return nullptr;
    // Marks the update as open until EndPaint, which must follow to balance BeginUpdate. The
    // reference taken by GetDC is handed over in paint->hdc and released there; with a null paint
    // the caller has to release it.
    registry.paintOpen = true;
    BeginUpdate(window->window);
    HDC dc = GetDC(window);
    if (paint) {
        *paint = {};
        paint->hdc = dc;
        RgnHandle visible = NewRgn();
        // Between BeginUpdate and EndUpdate, Carbon limits the visible region to the part needing
        // an update, so its bounding box serves as the paint rectangle.
        GetPortVisibleRegion(window->port, visible);
        Rect bounds;
        GetRegionBounds(visible, &bounds);
        DisposeRgn(visible);
        paint->rcPaint = {bounds.left, bounds.top, bounds.right, bounds.bottom};
    }
    return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    Registry& registry = Windows();
    if (registry.paintOpen) {
        // Cleared even if the window was destroyed during painting, since otherwise no later
        // BeginPaint could succeed.
        registry.paintOpen = false;
        if (QEL::IsWindowRecord(window)) {
            EndUpdate(window->window);
            ValidWindowRect(window->window, nullptr);
        }
        if (paint && paint->hdc)
            paint->hdc->Release();
    }
    return TRUE;
}

int GetSystemMetrics(int index)
{
    const Rect display = QEL::GameDisplayBounds();
    switch (index) {
    case 0: case 16: return display.right - display.left;
    case 1: case 17: return display.bottom - display.top;
    case 2: case 3: case 13: case 14: case 20: case 21: case 49: case 50: return 16;
    case 36: case 37: return 4;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_MOUSEWHEELPRESENT: return 1;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CYVIRTUALSCREEN: {
        CGDirectDisplayID displays[16];
        CGDisplayCount count = 0;
        CGGetActiveDisplayList(16, displays, &count);
        double l = 0, t = 0, r = 0, b = 0;
        for (CGDisplayCount i = 0; i < count; ++i) {
            const CGRect d = CGDisplayBounds(displays[i]);
            // The first display seeds all four edges, because starting from 0 would wrongly
            // include the origin. Displays spanning x from 0 to 1920 and from -1280 to 0 give a
            // left of -1280 and a width of 3200. With no active display all results are 0.
            if (i == 0 || d.origin.x < l) l = d.origin.x;
            if (i == 0 || d.origin.y < t) t = d.origin.y;
            if (i == 0 || d.origin.x + d.size.width > r) r = d.origin.x + d.size.width;
            if (i == 0 || d.origin.y + d.size.height > b) b = d.origin.y + d.size.height;
        }
        switch (index) {
        case SM_XVIRTUALSCREEN: return static_cast<int>(l);
        case SM_YVIRTUALSCREEN: return static_cast<int>(t);
        case SM_CXVIRTUALSCREEN: return static_cast<int>(r - l);
        default: return static_cast<int>(b - t);
        }
    }
    default: return 0;
    }
}

// Calls the window procedure directly on the caller's stack, bypassing the queue. An unknown
// window or a missing procedure gives 0, and other functions here rely on that instead of checking
// first.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!QEL::IsWindowRecord(window))
        return 0;
    WNDPROC procedure = window->Procedure();
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom)
{
    if (!rect)
        return FALSE;
    *rect = {left, top, right, bottom};
    return TRUE;
}

BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b)
        return FALSE;
    // Computed into a local before out is written, so out may be the same rectangle as a or b.
    const RECT r {std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                  std::min(a->bottom, b->bottom)};
    // Rectangles that merely touch don't intersect: 0 to 10 and 10 to 20 give left and right both
    // 10, so the result is emptied and FALSE returned.
    if (r.left >= r.right || r.top >= r.bottom) {
        *out = {0, 0, 0, 0};
        return FALSE;
    }
    *out = r;
    return TRUE;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR)
{
    struct IconRecord {
        HINSTANCE instance;
        uintptr_t value;
    };
    // Handles are the addresses of the records. Holding them through unique_ptr keeps those
    // addresses valid when the vector grows.
    static std::vector<std::unique_ptr<IconRecord>> icons;  // freed at exit
    icons.push_back(std::make_unique<IconRecord>(IconRecord {instance, 1}));
    return icons.back().get();
}

// Fallback for messages a window procedure doesn't handle itself. It keeps focus and activation
// state current, and expands high-level messages into the simpler ones that follow from them.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Registry& registry = Windows();
    switch (message) {
    case WM_ACTIVATE:
        if (QEL::IsWindowRecord(window)) {
            if (LOWORD(wParam) == 1) {
                registry.focus = window;
                window->activated = true;
            } else if (LOWORD(wParam) == 0) {
                // Focus is dropped only if this window still holds it. When SetFocus moves focus,
                // the new window is already recorded before the old one is deactivated, and must
                // not be cleared here.
                if (registry.focus == window)
                    registry.focus = nullptr;
                window->activated = false;
            }
        }
        return LOWORD(wParam) > 1 ? 1 : 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // An empty paint still opens and closes the update, which tells Carbon that the area has
        // been dealt with.
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_SHOWWINDOW:
        // A zero lParam marks the notification sent by ShowWindow itself. Acting on it would call
        // ShowWindow again without end.
        if (lParam == 0)
            return 1;
        ShowWindow(window, wParam ? SW_SHOWNOACTIVATE : SW_HIDE);
        return 0;
    case WM_WINDOWPOSCHANGED: {
        const auto* position = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (position) {
            // Supplies the size and move messages that MoveWindow leaves to this default, size
            // first.
            Send(window, WM_SIZE, 0, PackPoint(position->cx, position->cy));
            Send(window, WM_MOVE, 0, PackPoint(position->x, position->y));
        }
        return 0;
    }
    case WM_CREATE:
    case WM_DESTROY:
    case WM_NCCREATE:
    // Zero is required for the two creation messages, as CreateWindowCommon treats any other
    // result as a refusal.
    case WM_NCDESTROY: return 0;
    case WM_NCLBUTTONDOWN:
        if (wParam == HTCLOSE) {
            Send(window, WM_SYSCOMMAND, SC_CLOSE, -1);
            return 0;
        }
        return 1;
    case WM_SYSCOMMAND:
        switch (wParam) {
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(window, SW_SHOWMAXIMIZED); return 0;
        case SC_RESTORE: ShowWindow(window, SW_RESTORE); return 0;
        case SC_CLOSE: return Send(window, WM_CLOSE);
        default: return 1;
        }
    case WM_TIMER:
        // A timer with a callback carries its address in lParam. Without one the message needs no
        // default action.
        if (lParam) {
            reinterpret_cast<TIMERPROC>(lParam)(window, WM_TIMER, wParam, GetTickCount());
        }
        return 0;
    default: return 1;
    }
}
