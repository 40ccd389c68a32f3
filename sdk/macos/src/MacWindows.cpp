// Window Manager over SDL windows (SDL_CreateWindow and friends), and the
// translation of SDL window, key and mouse events into Carbon events.
#include <Carbon/Events.h>
#include <Carbon/MacWindows.h>
#include <Carbon/WindowGroups.h>
#include <CoreGraphics/CGRemoteOperation.h>

#include "sdk/macos/src/EventTargets.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The record behind a WindowRef. It joins the SDL window, the drawing port and the event target,
// which CreateNewWindow makes and DisposeWindow releases together. content is the position other
// code reads, so changes go through ApplyContentBounds to keep the port in step.
struct OpaqueWindowPtr {
    SDL_Window* sdl = nullptr;
    UInt32 sdlId = 0;
    WindowClass windowClass = kPlainWindowClass;
    WindowAttributes attributes = 0;
    Rect content {0, 0, 0, 0};  // global coordinates
    GrafPtr port = nullptr;
    EventTargetRef target = nullptr;
    bool visible = false;
    // Follows SDL's minimize and restore events, not the call that asked for them.
    bool collapsed = false;
    // Set when a visible window is invalidated, cleared by BeginUpdate, EndUpdate or
    // ValidWindowRect.
    bool updatePending = false;
    std::map<std::pair<PropertyCreator, PropertyTag>, std::vector<UInt8>> properties;
    std::string title;
    long refCon = 0;
};

namespace {

constexpr SInt16 kTitleBarHeight = 22;

// Holds the live windows, hidden ones included, and is also the test of whether a WindowRef is
// valid. The order is this program's own; SDL is not asked for it.
std::vector<WindowRef> gWindows;  // front to back
bool gTranslating = false;
// Flipped on each Caps Lock press seen by TranslateKey; SDL's own caps state is not consulted.
bool gCapsLockOn = false;
bool gMouseAssociated = true;
std::vector<MacStandIn::WindowDisposeObserver> gDisposeObservers;

// Looks the pointer up without dereferencing it, so a WindowRef that has been disposed of can be
// refused instead of read.
bool Known(WindowRef window) { return window && std::find(gWindows.begin(), gWindows.end(), window) != gWindows.end(); }

// Mouse and cursor dissociated: SDL's relative mode, so that the mouse moves
// on however far it goes with the pointer held in the window. SDL gives the
// mode to the window with the keyboard's focus, whether the pointer is over
// it or not; without one it is asked again when a window gains the focus.
void ApplyMouseAssociation()
{
    // Before video starts there is no mode to set. The wish stays in gMouseAssociated and is
    // applied when a window gains the focus.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    const SDL_bool relative = gMouseAssociated ? SDL_FALSE : SDL_TRUE;
    if (SDL_GetRelativeMouseMode() == relative || (relative && !SDL_GetKeyboardFocus()))
        return;
    SDL_SetRelativeMouseMode(relative);
}

// Rect and Point hold 16-bit coordinates. A plain cast would wrap, turning 40000 into -25536;
// clamping gives 32767.
SInt16 Clamp16(long value) { return static_cast<SInt16>(std::clamp<long>(value, -32768, 32767)); }

// The outer frame is the content plus a nominal title bar above it, for the two classes that have
// one here. Content with its top at 100 gives a frame top of 78; for other classes the frame
// equals the content.
Rect StructureOf(WindowRef window)
{
    Rect r = window->content;
    if (window->windowClass == kDocumentWindowClass || window->windowClass == kMovableModalWindowClass)
        r.top = Clamp16(r.top - kTitleBarHeight);
    return r;
}

// Pushes content to SDL, the opposite direction to the moved and resized events. The size is at
// least 1 by 1, since SDL does not take an empty window.
void MirrorBoundsToSDL(WindowRef window)
{
    if (!window->sdl)
        return;
    SDL_SetWindowPosition(window->sdl, window->content.left, window->content.top);
    SDL_SetWindowSize(window->sdl, std::max(1, window->content.right - window->content.left),
                      std::max(1, window->content.bottom - window->content.top));
}

// Moves the record and its port together. The port's origin is a Point, which takes the vertical
// value first. SDL is not told: callers reacting to an SDL event need no echo, and SetWindowBounds
// calls MirrorBoundsToSDL itself.
void ApplyContentBounds(WindowRef window, const Rect& bounds)
{
    window->content = bounds;
    SetPortGlobalOrigin(window->port, {bounds.top, bounds.left});
    SetPortBoundsSize(window->port, static_cast<SInt16>(bounds.right - bounds.left), static_cast<SInt16>(bounds.bottom - bounds.top));
}

// Window events go to the window's handlers first; what they leave
// unhandled is queued for the application's loop.
OSStatus DeliverWindowEvent(WindowRef window, UInt32 kind)
{
    EventRef event = MacStandIn::NewEventNow(kEventClassWindow, kind);
    SetEventParameter(event, kEventParamDirectObject, typeWindowRef, sizeof window, &window);
    OSStatus result = SendEventToEventTarget(event, window->target);
    // Just eventNotHandledErr leads to the queue; a handler that returns another error has still
    // dealt with the event. The queue keeps its own reference, so the release that follows drops
    // this function's one.
    if (result == eventNotHandledErr)
        PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
    ReleaseEvent(event);
    return result;
}

UInt32 ModifiersFromSDL(Uint16 mod)
{
    UInt32 modifiers = 0;
    if (mod & KMOD_SHIFT)
        modifiers |= shiftKey;
    if (mod & KMOD_GUI)
        modifiers |= cmdKey;
    if (mod & KMOD_ALT)
        modifiers |= optionKey;
    if (mod & KMOD_CTRL)
        modifiers |= controlKey;
    if (gCapsLockOn)
        modifiers |= alphaLock;
    return modifiers;
}

// Zero marks an ordinary key, which TranslateKey uses to choose between a modifiers-changed event
// and a key event.
UInt32 ModifierBitOfKey(UInt16 key)
{
    switch (key) {
    case MacStandIn::kVKShift: return shiftKey;
    case MacStandIn::kVKCommand: return cmdKey;
    case MacStandIn::kVKOption: return optionKey;
    case MacStandIn::kVKControl: return controlKey;
    case MacStandIn::kVKCapsLock: return alphaLock;
    default: return 0;
    }
}

// Updates the modifier word and the five modifier keys in the key map together, so that code
// polling either one sees the same state.
void SyncModifierKeys(UInt32 modifiers)
{
    MacStandIn::SetModifiers(modifiers);
    MacStandIn::SetKeyDown(MacStandIn::kVKShift, modifiers & shiftKey);
    MacStandIn::SetKeyDown(MacStandIn::kVKCommand, modifiers & cmdKey);
    MacStandIn::SetKeyDown(MacStandIn::kVKOption, modifiers & optionKey);
    MacStandIn::SetKeyDown(MacStandIn::kVKControl, modifiers & controlKey);
    MacStandIn::SetKeyDown(MacStandIn::kVKCapsLock, modifiers & alphaLock);
}

// Turns one SDL key event into one Carbon event on the main queue. The polled keyboard state is
// updated before the event is posted. Keys without a Mac code are dropped.
void TranslateKey(const SDL_KeyboardEvent& key)
{
    const UInt16 code = MacStandIn::MacKeyCodeForSDLScancode(key.keysym.scancode);
    if (code == MacStandIn::kVKNone)
        return;
    const bool down = key.type == SDL_KEYDOWN;
    const UInt32 bit = ModifierBitOfKey(code);
    // The lock changes on the press alone; the release and any auto-repeat leave it, or one stroke
    // would flip it more than once.
    if (bit == alphaLock && down && !key.repeat)
        gCapsLockOn = !gCapsLockOn;
    UInt32 modifiers = ModifiersFromSDL(key.keysym.mod);
    // The event's own key is applied on top of SDL's modifier word, so a Shift press reports shift
    // as held and its release reports it as up, whatever the word says. Caps Lock is left out
    // because ModifiersFromSDL already took it from gCapsLockOn.
    if (bit != 0 && bit != alphaLock)
        modifiers = down ? (modifiers | bit) : (modifiers & ~bit);
    EventRef event;
    if (bit != 0) {
        // A held modifier key changes nothing, so its repeats post no event.
        if (key.repeat)
            return;
        SyncModifierKeys(modifiers);
        event = MacStandIn::NewEventNow(kEventClassKeyboard, kEventRawKeyModifiersChanged);
    } else {
        MacStandIn::SetModifiers(modifiers);
        MacStandIn::SetKeyDown(code, down);
        event = MacStandIn::NewEventNow(kEventClassKeyboard, static_cast<UInt32>(!down ? kEventRawKeyUp : key.repeat ? kEventRawKeyRepeat : kEventRawKeyDown));
        UInt32 state = 0;
        // The key code fills the low bits and the modifiers the bits above: key code 0 with Shift
        // asks for 0x0200. Command and Control are left out, so they do not alter the lookup;
        // Control is applied to the result below.
        const UInt32 translated = KeyTranslate(reinterpret_cast<const void*>(GetScriptManagerVariable(smKCHRCache)),
                                               static_cast<UInt16>(code | (modifiers & (shiftKey | alphaLock | optionKey))), &state);
        char character = static_cast<char>(translated & 0xFF);
        // Control with a letter gives the ASCII control character: 'c' is 0x63, and 0x63 & 0x1F is
        // 3. The cast to unsigned char is needed because isalpha is undefined for negative values,
        // which Mac characters above 127 can be.
        if ((modifiers & controlKey) && std::isalpha(static_cast<unsigned char>(character)))
            character = static_cast<char>(character & 0x1F);
        const UInt32 keyCode = code;
        SetEventParameter(event, kEventParamKeyCode, typeUInt32, sizeof keyCode, &keyCode);
        SetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, 1, &character);
    }
    SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
    PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
    ReleaseEvent(event);
}

// The buttons as translated events have left them. TranslateMouse changes this before it builds
// the event, so the state handed to SetGlobalMouse includes the press or release being reported.
UInt32 gButtons = 0;  // bit n: Mac button n + 1
// The buttons as the posted events leave them, ahead of their delivery, so
// that two posts before the next event pass neither repeat nor miss an edge.
UInt32 gPostedButtons = 0;

// SDL gives positions relative to the window, Carbon wants global ones: x 20 in a window whose
// content starts at 100 gives 120. When no window has this id the position stays as given and
// window becomes null, which PostedEventWindow's zero id relies on.
HIPoint GlobalPoint(UInt32 windowId, Sint32 x, Sint32 y, WindowRef* window)
{
    *window = MacStandIn::WindowFromSDLWindowID(windowId);
    HIPoint where {static_cast<float>(x), static_cast<float>(y)};
    if (*window) {
        where.x += (*window)->content.left;
        where.y += (*window)->content.top;
    }
    return where;
}

// Finishes a mouse event whose own parameters are already set: adds location, modifiers and
// window, records the pointer, posts, and releases the event. The caller must not use the event
// afterwards.
void AddMouseCommon(EventRef event, HIPoint where, WindowRef window)
{
    SetEventParameter(event, kEventParamMouseLocation, typeHIPoint, sizeof where, &where);
    const UInt32 modifiers = GetCurrentKeyModifiers();
    SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
    if (window) {
        SetEventParameter(event, kEventParamWindowRef, typeWindowRef, sizeof window, &window);
        // The window-local position is worked back from the global one, so both describe the same
        // point even when a window has no known SDL id.
        const HIPoint local {where.x - window->content.left, where.y - window->content.top};
        SetEventParameter(event, kEventParamWindowMouseLocation, typeHIPoint, sizeof local, &local);
    }
    MacStandIn::SetGlobalMouse({Clamp16(static_cast<long>(where.y)), Clamp16(static_cast<long>(where.x))}, gButtons);
    PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
    ReleaseEvent(event);
}

// SDL numbers the middle button 2 and the right one 3, while the Mac has them the other way round.
// Higher numbers agree and pass through.
EventMouseButton MacButton(Uint8 sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 3;
    default: return static_cast<EventMouseButton>(sdlButton);  // X1 4, X2 5
    }
}

void TranslateMouse(const SDL_Event& e)
{
    WindowRef window = nullptr;
    switch (e.type) {
    case SDL_MOUSEMOTION: {
        const HIPoint where = GlobalPoint(e.motion.windowID, e.motion.x, e.motion.y, &window);
        // A move with at least one button held is a drag in Carbon, so the choice rests on
        // gButtons from the earlier button events.
        EventRef event = MacStandIn::NewEventNow(kEventClassMouse, gButtons ? UInt32(kEventMouseDragged) : UInt32(kEventMouseMoved));
        const HIPoint delta {static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel)};
        SetEventParameter(event, kEventParamMouseDelta, typeHIPoint, sizeof delta, &delta);
        AddMouseCommon(event, where, window);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const HIPoint where = GlobalPoint(e.button.windowID, e.button.x, e.button.y, &window);
        const EventMouseButton button = MacButton(e.button.button);
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        // The range keeps the shift within the 32 bits of the mask; button 0 or one above 32 is
        // still posted but leaves no state. Button 2 sets bit 1, the value 2. Real clicks update
        // both masks, so a later posted event compares against what the user is holding.
        if (button >= 1 && button <= 32) {
            gButtons = down ? (gButtons | 1u << (button - 1)) : (gButtons & ~(1u << (button - 1)));
            gPostedButtons = down ? (gPostedButtons | 1u << (button - 1)) : (gPostedButtons & ~(1u << (button - 1)));
        }
        EventRef event = MacStandIn::NewEventNow(kEventClassMouse, down ? UInt32(kEventMouseDown) : UInt32(kEventMouseUp));
        SetEventParameter(event, kEventParamMouseButton, typeMouseButton, sizeof button, &button);
        // Carbon counts a single click as 1, so a count of zero is raised to that.
        const UInt32 clicks = std::max<UInt32>(1, e.button.clicks);
        SetEventParameter(event, kEventParamClickCount, typeUInt32, sizeof clicks, &clicks);
        AddMouseCommon(event, where, window);
        break;
    }
    case SDL_MOUSEWHEEL: {
        Point mouse;
        GetGlobalMouse(&mouse);
        window = MacStandIn::WindowFromSDLWindowID(e.wheel.windowID);
        // The wheel event is placed at the last known global position, since its fields used here
        // carry only the amounts. That is why GlobalPoint is not used.
        const HIPoint where {static_cast<float>(mouse.h), static_cast<float>(mouse.v)};
        // One event carries one axis. When SDL reports both, the vertical amount is the one sent.
        const bool vertical = e.wheel.y != 0;
        const EventMouseWheelAxis axis = vertical ? EventMouseWheelAxis(kEventMouseWheelAxisY) : EventMouseWheelAxis(kEventMouseWheelAxisX);
        SInt32 delta = vertical ? e.wheel.y : e.wheel.x;
        // A flipped device reports amounts with the opposite sign; negating them brings both kinds
        // to one convention.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            delta = -delta;
        EventRef event = MacStandIn::NewEventNow(kEventClassMouse, kEventMouseWheelMoved);
        SetEventParameter(event, kEventParamMouseWheelAxis, typeMouseWheelAxis, sizeof axis, &axis);
        SetEventParameter(event, kEventParamMouseWheelDelta, typeSInt32, sizeof delta, &delta);
        AddMouseCommon(event, where, window);
        break;
    }
    default: break;
    }
}

// Brings the record into line with what SDL says has happened, then tells the window's handlers.
// Events for an id with no window here are ignored.
void TranslateWindow(const SDL_WindowEvent& e)
{
    WindowRef window = MacStandIn::WindowFromSDLWindowID(e.windowID);
    if (!window)
        return;
    switch (e.event) {
    case SDL_WINDOWEVENT_EXPOSED: InvalWindowRect(window, nullptr); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // Relative mode needs a focused window, so a dissociation asked for earlier takes effect
        // here, before handlers learn of the activation.
        ApplyMouseAssociation();
        DeliverWindowEvent(window, kEventWindowActivated);
        DeliverWindowEvent(window, kEventWindowFocusAcquired);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        DeliverWindowEvent(window, kEventWindowDeactivated);
        DeliverWindowEvent(window, kEventWindowFocusRelinquish);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        DeliverWindowEvent(window, kEventWindowCollapsing);
        // The flag changes between the two events: a handler of the first still sees the window
        // open, and a handler of the second sees it collapsed.
        window->collapsed = true;
        DeliverWindowEvent(window, kEventWindowCollapsed);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        // SDL also sends this when a maximized window returns to normal size; the flag keeps that
        // from being reported as an expansion.
        if (window->collapsed) {
            DeliverWindowEvent(window, kEventWindowExpanding);
            window->collapsed = false;
            DeliverWindowEvent(window, kEventWindowExpanded);
        }
        break;
    case SDL_WINDOWEVENT_MAXIMIZED: DeliverWindowEvent(window, kEventWindowZoomed); break;
    case SDL_WINDOWEVENT_MOVED: {
        Rect bounds = window->content;
        const SInt16 width = static_cast<SInt16>(bounds.right - bounds.left);
        const SInt16 height = static_cast<SInt16>(bounds.bottom - bounds.top);
        // data1 is x and data2 is y, while a Rect is ordered top, left, bottom, right. The size is
        // carried over: a 300 by 200 window moved to x 50, y 60 becomes {60, 50, 260, 350}.
        bounds = {Clamp16(e.data2), Clamp16(e.data1), Clamp16(e.data2 + height), Clamp16(e.data1 + width)};
        // A position already recorded brings no event. This filters out SDL's report of a move
        // that SetWindowBounds made itself.
        if (std::memcmp(&bounds, &window->content, sizeof bounds) != 0) {
            ApplyContentBounds(window, bounds);
            DeliverWindowEvent(window, kEventWindowDragCompleted);
        }
        break;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        // Here data1 is the width and data2 the height. The top left corner stays, and the same
        // comparison drops reports of a size already recorded.
        const Rect bounds {window->content.top, window->content.left, Clamp16(window->content.top + e.data2),
                           Clamp16(window->content.left + e.data1)};
        if (std::memcmp(&bounds, &window->content, sizeof bounds) != 0) {
            ApplyContentBounds(window, bounds);
            DeliverWindowEvent(window, kEventWindowBoundsChanged);
        }
        break;
    }
    case SDL_WINDOWEVENT_CLOSE: DeliverWindowEvent(window, kEventWindowClose); break;
    default: break;
    }
}

// True means the event was handed to the key or mouse translation, even if that produced nothing,
// as for an unmapped key. Window events are translated too but answer false.
bool TranslateSDL(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: TranslateKey(e.key); return true;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: TranslateMouse(e); return true;
    case SDL_WINDOWEVENT: TranslateWindow(e.window); return false;  // the loop sees focus changes too
    default: return false;
    }
}

bool EnsureVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        return true;
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

} // namespace

namespace MacStandIn {

// Registers the translator once, however many windows are created; a second registration would
// risk translating an event twice.
void EnableInputEvents()
{
    if (gTranslating)
        return;
    gTranslating = true;
    AddSDLEventTranslator(TranslateSDL);
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        SDL_InitSubSystem(SDL_INIT_EVENTS);
}

SDL_Window* SDLWindowOf(WindowRef window) { return Known(window) ? window->sdl : nullptr; }

// Searches by the id saved at creation. Null is a normal answer, for a window already disposed of
// or one that SDL alone knows.
WindowRef WindowFromSDLWindowID(UInt32 id)
{
    for (WindowRef window : gWindows)
        if (window->sdl && window->sdlId == id)
            return window;
    return nullptr;
}

Boolean IsWindowUpdatePending(WindowRef window) { return Known(window) && window->updatePending; }

bool IsMouseAssociated() { return gMouseAssociated; }

void SetWindowGLAttributes()
{
    // The software GL runs its state handling and vertex work on the thread
    // that calls it unless its threaded dispatch is on: then the calls are
    // queued and a driver thread of its own runs them, and the game's thread
    // waits only where a call returns something. The driver reads the
    // setting when it first loads, which is the first GL window; a setting
    // the user gives in the environment stands.
    setenv("mesa_glthread", "true", 0);
    // SDL applies these attributes when a GL window is created, so they must be set before
    // SDL_CreateWindow. The compatibility profile keeps the fixed-function calls of GL 2.1
    // available.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

void AddWindowDisposeObserver(WindowDisposeObserver observer)
{
    // An observer added twice is kept once, so it hears of a disposal a single time.
    if (std::find(gDisposeObservers.begin(), gDisposeObservers.end(), observer) == gDisposeObservers.end())
        gDisposeObservers.push_back(observer);
}

} // namespace MacStandIn

// Creates the window hidden and puts it at the front of the list; ShowWindow makes it visible
// later. outWindow is null on the failures after the argument check.
OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* contentBounds, WindowRef* outWindow)
{
    if (!contentBounds || !outWindow)
        return paramErr;
    *outWindow = nullptr;
    if (!EnsureVideo())
        return memFullErr;
    // The GL driver reads its settings as it loads, so the surface and the
    // driver's settings are given first.
    MacStandIn::SetWindowGLAttributes();
    // The GL library stays loaded from the first window on: unloading the
    // driver with the last window only to load it again with the next one
    // (a dialog, then the game's window) costs time, and leaves the
    // driver's one-time globals without a name for the leak checker.
    static const bool kGLLibraryKept = SDL_GL_LoadLibrary(nullptr) == 0;
    (void)kGLLibraryKept;
    MacStandIn::EnableInputEvents();
    auto* window = new OpaqueWindowPtr;
    window->windowClass = windowClass;
    window->attributes = attributes;
    // The SDL window is at least 1 by 1, while content below keeps the bounds as given, so an
    // empty Rect is still reported back as empty.
    const int width = std::max(1, contentBounds->right - contentBounds->left);
    const int height = std::max(1, contentBounds->bottom - contentBounds->top);
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL;
    // Plain and sheet windows have no title bar, which matches StructureOf adding none for them.
    if (windowClass == kPlainWindowClass || windowClass == kSheetWindowClass)
        flags |= SDL_WINDOW_BORDERLESS;
    if (attributes & kWindowResizableAttribute)
        flags |= SDL_WINDOW_RESIZABLE;
    window->sdl = SDL_CreateWindow("", contentBounds->left, contentBounds->top, width, height, flags);
    if (!window->sdl)  // a driver without GL still gets a window
        window->sdl = SDL_CreateWindow("", contentBounds->left, contentBounds->top, width, height, flags & ~SDL_WINDOW_OPENGL);
    if (!window->sdl) {
        delete window;
        return memFullErr;
    }
    window->sdlId = SDL_GetWindowID(window->sdl);
    window->port = NewPortForBounds(*contentBounds, 32);
    window->content = *contentBounds;
    window->target = MacStandIn::CreateEventTarget(GetApplicationEventTarget());
    // Listed once its port and target exist, so code walking the list finds a complete record.
    gWindows.insert(gWindows.begin(), window);
    *outWindow = window;
    return noErr;
}

// The order matters: observers run while the window is still listed and intact, then it leaves the
// list, and after that its parts are released. An observer can therefore still use the accessors
// that check Known. An unknown or already disposed window is ignored.
void DisposeWindow(WindowRef window)
{
    if (!Known(window))
        return;
    for (MacStandIn::WindowDisposeObserver observer : gDisposeObservers)
        observer(window);
    gWindows.erase(std::find(gWindows.begin(), gWindows.end(), window));
    MacStandIn::DisposeEventTarget(window->target);
    DisposePort(window->port);
    if (window->sdl)
        SDL_DestroyWindow(window->sdl);
    SetWindowGroup(window, nullptr);
    delete window;
}

bool IsValidWindowPtr(WindowRef window) { return Known(window); }

void ShowWindow(WindowRef window)
{
    if (!Known(window) || window->visible)
        return;
    // Set before the invalidation below, because InvalWindowRect ignores hidden windows and the
    // first update would be lost.
    window->visible = true;
    SDL_ShowWindow(window->sdl);
    InvalWindowRect(window, nullptr);
}

void HideWindow(WindowRef window)
{
    if (!Known(window) || !window->visible)
        return;
    window->visible = false;
    SDL_HideWindow(window->sdl);
}

Boolean IsWindowVisible(WindowRef window) { return Known(window) && window->visible; }
Boolean IsWindowCollapsed(WindowRef window) { return Known(window) && window->collapsed; }

// Asks SDL to minimize or restore and returns at once. The collapsed flag and the Carbon events
// follow when SDL reports the change, so IsWindowCollapsed may still give the old answer right
// after this call.
OSStatus CollapseWindow(WindowRef window, Boolean collapse)
{
    if (!Known(window))
        return errInvalidWindowRef;
    if (collapse)
        SDL_MinimizeWindow(window->sdl);
    else
        SDL_RestoreWindow(window->sdl);
    return noErr;
}

// Brings the window to the front of the list even when hidden, but raises it on screen only when
// visible. No activation event is sent here; it comes with SDL's focus event.
void SelectWindow(WindowRef window)
{
    if (!Known(window))
        return;
    gWindows.erase(std::find(gWindows.begin(), gWindows.end(), window));
    gWindows.insert(gWindows.begin(), window);
    if (window->visible)
        SDL_RaiseWindow(window->sdl);
}

void SendBehind(WindowRef window, WindowRef behind)
{
    if (!Known(window))
        return;
    gWindows.erase(std::find(gWindows.begin(), gWindows.end(), window));
    // Searched after the erase, which invalidates earlier iterators. An unknown or null behind
    // puts the window last, and so does the window itself, since it has just left the list. Only
    // the list order changes; SDL's stacking is left alone.
    auto at = Known(behind) ? std::find(gWindows.begin(), gWindows.end(), behind) + 1 : gWindows.end();
    gWindows.insert(at, window);
}

// The list can start with hidden windows, as new ones are inserted at the front, so the first
// visible one is taken. GetWindowList returns the first regardless.
WindowRef FrontWindow()
{
    for (WindowRef window : gWindows)
        if (window->visible)
            return window;
    return nullptr;
}

WindowRef GetWindowList() { return gWindows.empty() ? nullptr : gWindows.front(); }

WindowRef GetNextWindow(WindowRef window)
{
    auto it = std::find(gWindows.begin(), gWindows.end(), window);
    // The second test steps past the window found, so both an unknown window and the last one give
    // null.
    if (it == gWindows.end() || ++it == gWindows.end())
        return nullptr;
    return *it;
}

WindowRef GetFrontWindowOfClass(WindowClass windowClass, Boolean mustBeVisible)
{
    for (WindowRef window : gWindows)
        if (window->windowClass == windowClass && (!mustBeVisible || window->visible))
            return window;
    return nullptr;
}

OSStatus GetWindowBounds(WindowRef window, WindowRegionCode region, Rect* bounds)
{
    if (!Known(window))
        return errInvalidWindowRef;
    if (!bounds)
        return paramErr;
    switch (region) {
    case kWindowStructureRgn: *bounds = StructureOf(window); return noErr;
    case kWindowContentRgn:
    case kWindowGlobalPortRgn: *bounds = window->content; return noErr;
    default: return paramErr;
    }
}

// Lets the window's handlers see and adjust the bounds, then applies the result to record and
// port, and then to SDL. All three must agree, or SDL's later move and size reports would count as
// new changes.
OSStatus SetWindowBounds(WindowRef window, WindowRegionCode region, const Rect* bounds)
{
    if (!Known(window))
        return errInvalidWindowRef;
    if (!bounds || (region != kWindowContentRgn && region != kWindowStructureRgn && region != kWindowGlobalPortRgn))
        return paramErr;
    Rect wanted = *bounds;
    // Works on content bounds from here on. A frame top of 78 becomes a content top of 100,
    // undoing what StructureOf does.
    if (region == kWindowStructureRgn && (window->windowClass == kDocumentWindowClass || window->windowClass == kMovableModalWindowClass))
        wanted.top = Clamp16(wanted.top + kTitleBarHeight);
    // The window's handlers may change the bounds while they change.
    const Rect original = window->content;
    EventRef event = MacStandIn::NewEventNow(kEventClassWindow, kEventWindowBoundsChanging);
    SetEventParameter(event, kEventParamDirectObject, typeWindowRef, sizeof window, &window);
    const UInt32 attributes = 0;
    SetEventParameter(event, kEventParamAttributes, typeUInt32, sizeof attributes, &attributes);
    SetEventParameter(event, kEventParamOriginalBounds, typeQDRectangle, sizeof original, &original);
    SetEventParameter(event, kEventParamPreviousBounds, typeQDRectangle, sizeof original, &original);
    SetEventParameter(event, kEventParamCurrentBounds, typeQDRectangle, sizeof wanted, &wanted);
    SendEventToEventTarget(event, window->target);
    // Reads back the event's current bounds, which a handler may have replaced. This must happen
    // before the release.
    GetEventParameter(event, kEventParamCurrentBounds, typeQDRectangle, nullptr, sizeof wanted, nullptr, &wanted);
    ReleaseEvent(event);
    ApplyContentBounds(window, wanted);
    MirrorBoundsToSDL(window);
    return noErr;
}

CGrafPtr GetWindowPort(WindowRef window) { return Known(window) ? window->port : nullptr; }

WindowRef GetWindowFromPort(CGrafPtr port)
{
    for (WindowRef window : gWindows)
        if (window->port == port)
            return window;
    return nullptr;
}

OSStatus SetWindowTitleWithCFString(WindowRef window, CFStringRef title)
{
    if (!Known(window))
        return errInvalidWindowRef;
    char buffer[1024] = {};
    // The buffer holds 1023 bytes of UTF-8 and a terminator. A title that does not fit or cannot
    // be converted becomes empty, not cut short; a null title clears it as well.
    if (title && !CFStringGetCString(title, buffer, sizeof buffer, kCFStringEncodingUTF8))
        buffer[0] = 0;
    window->title = buffer;
    SDL_SetWindowTitle(window->sdl, buffer);
    return noErr;
}

OSStatus CopyWindowTitleAsCFString(WindowRef window, CFStringRef* outTitle)
{
    if (!Known(window))
        return errInvalidWindowRef;
    if (!outTitle)
        return paramErr;
    *outTitle = CFStringCreateWithCString(nullptr, window->title.c_str(), kCFStringEncodingUTF8);
    return *outTitle ? OSStatus(noErr) : OSStatus(paramErr);
}

void SetWRefCon(WindowRef window, long data)
{
    if (Known(window))
        window->refCon = data;
}

long GetWRefCon(WindowRef window) { return Known(window) ? window->refCon : 0; }

// Ignores the parent window and the method. It centres across the main display and leaves a third
// of the spare height above.
OSStatus RepositionWindow(WindowRef window, WindowRef, UInt32)
{
    if (!Known(window))
        return errInvalidWindowRef;
    const CGRect screen = CGDisplayBounds(CGMainDisplayID());
    const Rect frame = StructureOf(window);
    const int width = window->content.right - window->content.left;
    const int height = window->content.bottom - window->content.top;
    const int frameHeight = frame.bottom - frame.top;
    const int left = static_cast<int>(screen.origin.x + (screen.size.width - width) / 2);
    // A frame 400 high on a display 1000 high starts 200 down from its top. A frame taller than
    // the display gives a negative remainder, which is raised to 0 so the title bar stays on
    // screen.
    const int frameTop = static_cast<int>(screen.origin.y + std::max(0.0, (screen.size.height - frameHeight) / 3));
    // Moves from frame top to content top: with a title bar of 22, a frame at 200 puts the content
    // at 222.
    const int top = frameTop + (window->content.top - frame.top);
    const Rect bounds {Clamp16(top), Clamp16(left), Clamp16(top + height), Clamp16(left + width)};
    return SetWindowBounds(window, kWindowContentRgn, &bounds);
}

// Accepts a valid window and stores nothing; the next two calls do the same.
OSStatus SetWindowProxyCreatorAndType(WindowRef window, OSType, OSType, SInt16)
{
    return Known(window) ? OSStatus(noErr) : OSStatus(errInvalidWindowRef);
}

OSStatus SetWindowModified(WindowRef window, Boolean) { return Known(window) ? OSStatus(noErr) : OSStatus(errInvalidWindowRef); }
OSStatus SetWindowContentColor(WindowRef window, const RGBColor*) { return Known(window) ? OSStatus(noErr) : OSStatus(errInvalidWindowRef); }

OSStatus SetWindowProperty(WindowRef window, PropertyCreator creator, PropertyTag tag, UInt32 size, const void* buffer)
{
    if (!Known(window))
        return errInvalidWindowRef;
    if (size > 0 && !buffer)
        return paramErr;
    const auto* bytes = static_cast<const UInt8*>(buffer);
    // Copies the bytes, so the caller's buffer may go away, and replaces an earlier value under
    // the same creator and tag. Size zero stores an empty property, which GetWindowProperty still
    // finds.
    window->properties[{creator, tag}] = std::vector<UInt8>(bytes, bytes + size);
    return noErr;
}

OSStatus GetWindowProperty(WindowRef window, PropertyCreator creator, PropertyTag tag, UInt32 bufferSize, UInt32* actualSize,
                           void* buffer)
{
    if (!Known(window))
        return errInvalidWindowRef;
    auto it = window->properties.find({creator, tag});
    if (it == window->properties.end())
        return errWindowPropertyNotFound;
    // Reports the full stored size even when the buffer is smaller, so a caller can ask with a
    // null buffer first and then allocate. The copy stops at the smaller of the two sizes.
    if (actualSize)
        *actualSize = static_cast<UInt32>(it->second.size());
    if (buffer)
        std::memcpy(buffer, it->second.data(), std::min<size_t>(bufferSize, it->second.size()));
    return noErr;
}

OSStatus RemoveWindowProperty(WindowRef window, PropertyCreator creator, PropertyTag tag)
{
    if (!Known(window))
        return errInvalidWindowRef;
    return window->properties.erase({creator, tag}) ? OSStatus(noErr) : OSStatus(errWindowPropertyNotFound);
}

EventTargetRef GetWindowEventTarget(WindowRef window) { return Known(window) ? window->target : nullptr; }

void BeginUpdate(WindowRef window)
{
    if (Known(window))
        window->updatePending = false;
}

void EndUpdate(WindowRef window)
{
    if (Known(window))
        window->updatePending = false;
}

// Ignores the rectangle and marks the whole window. The flag is set before the delivery, because a
// handler that draws at once clears it through BeginUpdate; setting it afterwards would leave a
// finished update pending. A hidden window gets no event.
OSStatus InvalWindowRect(WindowRef window, const Rect*)
{
    if (!Known(window))
        return errInvalidWindowRef;
    if (!window->visible)
        return noErr;
    window->updatePending = true;
    DeliverWindowEvent(window, kEventWindowUpdate);
    return noErr;
}

OSStatus ValidWindowRect(WindowRef window, const Rect*)
{
    if (!Known(window))
        return errInvalidWindowRef;
    window->updatePending = false;
    return noErr;
}

// ---- CoreGraphics cursor control ----------------------------------------

CGError CGWarpMouseCursorPosition(CGPoint point)
{
    const SInt16 h = Clamp16(static_cast<long>(point.x));
    const SInt16 v = Clamp16(static_cast<long>(point.y));
    // The recorded position changes even when no window lies under the point. The initializer
    // takes the vertical value first.
    MacStandIn::SetGlobalMouse({v, h}, gButtons);
    for (WindowRef window : gWindows) {
        const Rect& r = window->content;
        // Right and bottom edges are outside, as in QuickDraw: content from 100 to 400 holds 399
        // but not 400. The front-to-back order makes the topmost match the one warped in, with the
        // point made relative to its corner.
        if (window->visible && h >= r.left && h < r.right && v >= r.top && v < r.bottom) {
            SDL_WarpMouseInWindow(window->sdl, h - r.left, v - r.top);
            break;
        }
    }
    return kCGErrorSuccess;
}

CGError CGAssociateMouseAndMouseCursorPosition(boolean_t connected)
{
    gMouseAssociated = connected != 0;
    ApplyMouseAssociation();
    return kCGErrorSuccess;
}

CGError CGSetLocalEventsSuppressionInterval(double) { return kCGErrorSuccess; }

namespace {

// The window posted events are addressed to: the one under the mouse, else the frontmost visible one.
Uint32 PostedEventWindow()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        if (SDL_Window* focus = SDL_GetMouseFocus())
            return SDL_GetWindowID(focus);
    for (WindowRef window : gWindows)
        if (window->visible && window->sdl)
            return SDL_GetWindowID(window->sdl);
    return 0;
}

// Starts SDL's event system if needed, then queues the event. SDL_PushEvent answers 1 when the
// event is queued, 0 when a filter drops it and a negative value on error; the last two both count
// as failure.
bool PushPosted(SDL_Event& event)
{
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0 && SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
        return false;
    return SDL_PushEvent(&event) == 1;
}

} // namespace

// Posts through SDL's queue, so the key takes the same way through TranslateKey as a real one. The
// character code is ignored; the virtual key alone decides.
CGError CGPostKeyboardEvent(CGCharCode, CGKeyCode virtualKey, boolean_t keyDown)
{
    int scancode = SDL_SCANCODE_UNKNOWN;
    // Runs the scancode mapping backwards by trying the codes in turn; the first one that maps to
    // the key wins.
    for (int s = 0; s < SDL_NUM_SCANCODES && scancode == SDL_SCANCODE_UNKNOWN; ++s)
        if (MacStandIn::MacKeyCodeForSDLScancode(s) == virtualKey)
            scancode = s;
    // The second test is needed because unmapped scancodes translate to kVKNone, so asking for
    // that value would find a match.
    if (scancode == SDL_SCANCODE_UNKNOWN || virtualKey == MacStandIn::kVKNone)
        return kCGErrorIllegalArgument;
    SDL_Event event {};
    event.type = keyDown ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = PostedEventWindow();
    event.key.state = keyDown ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
    // A posted modifier key holds until its key-up, as a real one would;
    // SDL's own state knows only the keys it saw itself.
    static Uint16 postedModifiers = 0;
    Uint16 bit = 0;
    switch (virtualKey) {
    case MacStandIn::kVKShift: bit = KMOD_LSHIFT; break;
    case MacStandIn::kVKCommand: bit = KMOD_LGUI; break;
    case MacStandIn::kVKOption: bit = KMOD_LALT; break;
    case MacStandIn::kVKControl: bit = KMOD_LCTRL; break;
    default: break;
    }
    postedModifiers = static_cast<Uint16>(keyDown ? (postedModifiers | bit) : (postedModifiers & ~bit));
    event.key.keysym.mod = static_cast<Uint16>(SDL_GetModState() | postedModifiers);
    return PushPosted(event) ? kCGErrorSuccess : kCGErrorFailure;
}

// Compares the wanted pointer and button state with the last known one and posts SDL events for
// the differences. A call that changes nothing posts nothing and still succeeds.
CGError CGPostMouseEvent(CGPoint where, boolean_t updateMouseCursorPosition, CGButtonCount buttonCount, boolean_t mouseButtonDown, ...)
{
    if (buttonCount < 1)
        return kCGErrorIllegalArgument;
    Point mouse;
    GetGlobalMouse(&mouse);
    const Uint32 windowId = PostedEventWindow();
    long left = 0, top = 0;
    for (WindowRef window : gWindows)
        if (window->sdl && SDL_GetWindowID(window->sdl) == windowId) {
            left = window->content.left;
            top = window->content.top;
        }
    // The position is made relative to the addressed window because GlobalPoint adds the same
    // corner back on translation. With no such window the corner is 0, 0 and the position stays
    // global.
    const Sint32 x = static_cast<Sint32>(where.x) - static_cast<Sint32>(left);
    const Sint32 y = static_cast<Sint32>(where.y) - static_cast<Sint32>(top);
    // The motion goes before the buttons, so a press lands where the pointer has arrived. A
    // pointer already there gets no motion event.
    if (updateMouseCursorPosition && (static_cast<long>(where.x) != mouse.h || static_cast<long>(where.y) != mouse.v)) {
        SDL_Event motion {};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.windowID = windowId;
        motion.motion.x = x;
        motion.motion.y = y;
        motion.motion.xrel = static_cast<Sint32>(static_cast<long>(where.x) - mouse.h);
        motion.motion.yrel = static_cast<Sint32>(static_cast<long>(where.y) - mouse.v);
        if (!PushPosted(motion))
            return kCGErrorFailure;
    }
    // The primary, secondary and third buttons' states (Mac buttons 1 to 3).
    bool wanted[3] = {mouseButtonDown != 0, (gPostedButtons & 2u) != 0, (gPostedButtons & 4u) != 0};
    va_list more;
    va_start(more, mouseButtonDown);
    // Reads as many further arguments as buttonCount announces, and at most two: a count of 2
    // reads one. Buttons not mentioned keep their posted state, so they cause no event.
    for (CGButtonCount b = 1; b < buttonCount && b < 3; ++b)
        wanted[b] = va_arg(more, int) != 0;   // boolean_t arrives promoted
    va_end(more);
    static const Uint8 kSdlButtons[3] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
    for (int b = 0; b < 3; ++b) {
        const UInt32 bit = 1u << b;
        // Posts edges only. With the primary button held, a call asking for it up posts one
        // release; repeating that call posts nothing.
        if (wanted[b] == ((gPostedButtons & bit) != 0))
            continue;
        SDL_Event button {};
        button.type = wanted[b] ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        button.button.windowID = windowId;
        button.button.button = kSdlButtons[b];
        button.button.state = wanted[b] ? SDL_PRESSED : SDL_RELEASED;
        button.button.clicks = 1;
        button.button.x = x;
        button.button.y = y;
        if (!PushPosted(button))
            return kCGErrorFailure;
        // Recorded after the push succeeds, so a failed post is still seen as a difference by the
        // next call. TranslateMouse sets the same bit again on delivery, which changes nothing.
        gPostedButtons = wanted[b] ? (gPostedButtons | bit) : (gPostedButtons & ~bit);
    }
    return kCGErrorSuccess;
}

boolean_t CGCursorIsVisible() { return MacStandIn::CurrentCursor().visible; }

// The display is ignored: hiding and showing go to the one cursor state that CGCursorIsVisible
// reads.
CGError CGDisplayHideCursor(CGDirectDisplayID)
{
    HideCursor();
    return kCGErrorSuccess;
}

CGError CGDisplayShowCursor(CGDirectDisplayID)
{
    ShowCursor();
    return kCGErrorSuccess;
}

