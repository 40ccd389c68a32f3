// The Window Manager over SDL windows: creation and disposal, visibility,
// ordering, bounds, ports, properties, update regions and per-window event
// targets; and the Carbon window, keyboard and mouse events that SDL's
// window, key, button, motion and wheel events become.
#pragma once

#include <Carbon/CarbonEvents.h>
#include <Carbon/QuickDraw.h>
#include <CoreFoundation/CFString.h>

typedef UInt32 WindowClass;
typedef UInt32 WindowAttributes;
typedef UInt16 WindowRegionCode;
typedef UInt16 EventMouseButton;
typedef UInt16 EventMouseWheelAxis;
typedef UInt32 PropertyCreator;
typedef UInt32 PropertyTag;

struct HIPoint {
    float x;
    float y;
};

enum : WindowClass {
    kAlertWindowClass = 1,
    kMovableModalWindowClass = 3,
    kDocumentWindowClass = 6,
    kSheetWindowClass = 11,
    kPlainWindowClass = 13,
};

enum : WindowAttributes {
    kWindowNoAttributes = 0,
    kWindowCloseBoxAttribute = 1u << 0,
    kWindowHorizontalZoomAttribute = 1u << 1,
    kWindowVerticalZoomAttribute = 1u << 2,
    kWindowFullZoomAttribute = kWindowHorizontalZoomAttribute | kWindowVerticalZoomAttribute,
    kWindowCollapseBoxAttribute = 1u << 3,
    kWindowResizableAttribute = 1u << 4,
    kWindowStandardHandlerAttribute = 1u << 25,
    kWindowNoConstrainAttribute = 1u << 31,
};

enum : WindowRegionCode { kWindowStructureRgn = 32, kWindowContentRgn = 33, kWindowGlobalPortRgn = 40 };

enum : OSStatus { errInvalidWindowRef = -5600, errWindowPropertyNotFound = -5604 };

// Window events.
enum : UInt32 {
    kEventWindowUpdate = 1,
    kEventWindowActivated = 5,
    kEventWindowDeactivated = 6,
    kEventWindowBoundsChanging = 26,
    kEventWindowBoundsChanged = 27,
    kEventWindowDragCompleted = 31,
    kEventWindowCollapsed = 67,
    kEventWindowExpanded = 70,
    kEventWindowClose = 72,
    kEventWindowZoomed = 76,
    kEventWindowCollapsing = 86,
    kEventWindowExpanding = 87,
    kEventWindowFocusAcquired = 200,
    kEventWindowFocusRelinquish = 201,
};

// Mouse events.
enum : UInt32 {
    kEventMouseDown = 1,
    kEventMouseUp = 2,
    kEventMouseMoved = 5,
    kEventMouseDragged = 6,
    kEventMouseWheelMoved = 10,
    kEventMouseScroll = 11,
};

enum : EventMouseWheelAxis { kEventMouseWheelAxisX = 0, kEventMouseWheelAxisY = 1 };

enum : OSType {
    kEventParamMouseLocation = 'mloc',
    kEventParamWindowMouseLocation = 'wmou',
    kEventParamMouseButton = 'mbtn',
    kEventParamClickCount = 'ccnt',
    kEventParamMouseWheelAxis = 'mwax',
    kEventParamMouseWheelDelta = 'mwdl',
    kEventParamMouseDelta = 'mdta',
    kEventParamMouseChord = 'chor',
    kEventParamWindowRef = 'wind',
    kEventParamEventRef = 'evnt',
    kEventParamCurrentBounds = 'crct',
    kEventParamPreviousBounds = 'prct',
    kEventParamOriginalBounds = 'orct',
    kEventParamAttributes = 'attr',
    typeHIPoint = 'hipt',
    typeQDPoint = 'QDpt',
    typeQDRectangle = 'qdrt',
    typeMouseButton = 'mbtn',
    typeMouseWheelAxis = 'mwax',
};

enum : UInt32 { kWindowBoundsChangeUserDrag = 1u << 0, kWindowBoundsChangeUserResize = 1u << 1 };

OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* contentBounds, WindowRef* outWindow);
void DisposeWindow(WindowRef window);
bool IsValidWindowPtr(WindowRef window);
void ShowWindow(WindowRef window);
void HideWindow(WindowRef window);
Boolean IsWindowVisible(WindowRef window);
Boolean IsWindowCollapsed(WindowRef window);
OSStatus CollapseWindow(WindowRef window, Boolean collapse);
void SelectWindow(WindowRef window);                 // to the front, and active
void SendBehind(WindowRef window, WindowRef behind); // null: to the back
WindowRef FrontWindow();                             // visible windows, front to back
WindowRef GetNextWindow(WindowRef window);           // the next window behind, visible or not
WindowRef GetFrontWindowOfClass(WindowClass windowClass, Boolean mustBeVisible);
WindowRef GetWindowList();                           // the front-most window, visible or not
OSStatus GetWindowBounds(WindowRef window, WindowRegionCode region, Rect* bounds);
OSStatus SetWindowBounds(WindowRef window, WindowRegionCode region, const Rect* bounds);
CGrafPtr GetWindowPort(WindowRef window);
WindowRef GetWindowFromPort(CGrafPtr port);
OSStatus SetWindowTitleWithCFString(WindowRef window, CFStringRef title);
OSStatus CopyWindowTitleAsCFString(WindowRef window, CFStringRef* outTitle); // the caller releases
void SetWRefCon(WindowRef window, long data);
long GetWRefCon(WindowRef window);
// kWindowAlertPositionOnMainScreen: centred across, a third down the main
// display (the parent is not used).
OSStatus RepositionWindow(WindowRef window, WindowRef parent, UInt32 method);
OSStatus SetWindowProxyCreatorAndType(WindowRef window, OSType creator, OSType type, SInt16 volume);
OSStatus SetWindowModified(WindowRef window, Boolean modified);
OSStatus SetWindowContentColor(WindowRef window, const RGBColor* colour);
OSStatus SetWindowProperty(WindowRef window, PropertyCreator creator, PropertyTag tag, UInt32 size, const void* buffer);
OSStatus GetWindowProperty(WindowRef window, PropertyCreator creator, PropertyTag tag, UInt32 bufferSize, UInt32* actualSize,
                           void* buffer);
OSStatus RemoveWindowProperty(WindowRef window, PropertyCreator creator, PropertyTag tag);
EventTargetRef GetWindowEventTarget(WindowRef window);
void BeginUpdate(WindowRef window);
void EndUpdate(WindowRef window);
OSStatus InvalWindowRect(WindowRef window, const Rect* bounds); // queues an update event
OSStatus ValidWindowRect(WindowRef window, const Rect* bounds);

struct SDL_Window;

namespace MacStandIn {

// Makes SDL key, mouse and window events into Carbon events from now on
// (window creation does it too). Keyboard and mouse events go to the main
// event queue; window events are sent to the window's target first and
// queued only when its handlers leave them unhandled.
void EnableInputEvents();
::SDL_Window* SDLWindowOf(WindowRef window);
WindowRef WindowFromSDLWindowID(UInt32 id);
Boolean IsWindowUpdatePending(WindowRef window);
// The GL surface every window takes (compatibility profile, 8-bit RGBA,
// 24-bit depth, 8-bit stencil, double-buffered), set before each SDL window
// is made so that any context can draw into any window. It also turns on the
// GL driver's threaded dispatch (mesa_glthread) unless the environment says
// otherwise.
void SetWindowGLAttributes();
// Called with each window just before it is disposed of (the controls and
// drawing of nib windows go with it).
using WindowDisposeObserver = void (*)(WindowRef window);
void AddWindowDisposeObserver(WindowDisposeObserver observer);

} // namespace MacStandIn
