// Controls of windows described in nibs (Dear ImGui in the window's SDL
// window): push buttons, check boxes, radio buttons and radio groups,
// pop-up buttons with their menus, static texts, group boxes and user
// panes; app-modal loops and sheets. A window's description in the nib
// ("<name>.nib" in the bundle's resources, see Carbon/Nibs.h) is a
// dictionary:
//   "Title"     the window title
//   "Size"      [width, height] of the content
//   "Sheet"     true: the window is shown as a sheet of another
//   "Controls"  an array of controls, each a dictionary with
//     "Kind"    "button", "check", "radio", "radiogroup", "popup", "text", "box" or "pane"
//     "Frame"   [x, y, width, height] in the content
//     "Title"   its text (a radio group: "Items", an array of texts, one button each;
//               a pop-up: "Items", its menu's first items)
//     "ID"      "SIGN:n", the control's signature and number
//     "Command" a four-character command sent when the control is pressed
//     "Value"   the first value (default 0; a pop-up or radio group 1)
//     "Default" / "Cancel": true for the buttons Return and Escape press
//     "Enabled" false to start disabled
#pragma once

#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <CoreFoundation/CFString.h>

typedef struct OpaqueControlRef* ControlRef;
typedef SInt16 ControlPartCode;

struct ControlID {
    OSType signature;
    SInt32 id;
};

enum : OSStatus { errUnknownControl = -30584, errNoRootControl = -30600 };

enum : SInt32 {
    kControlCheckBoxUncheckedValue = 0,
    kControlCheckBoxCheckedValue = 1,
    kControlRadioButtonUncheckedValue = 0,
    kControlRadioButtonCheckedValue = 1,
};

// Control events: a user pane draws on kEventControlDraw and takes clicks
// through kEventControlClick (kEventParamMouseLocation: the point in the
// window's content).
enum : OSType { kEventClassControl = 'cntl', kEventParamControlRef = 'ctrl', typeControlRef = 'ctrl' };
enum : UInt32 { kEventControlDraw = 4, kEventControlClick = 13 };

OSStatus GetControlByID(WindowRef window, const ControlID* id, ControlRef* outControl);
OSStatus GetControlID(ControlRef control, ControlID* outID);
WindowRef GetControlOwner(ControlRef control);
EventTargetRef GetControlEventTarget(ControlRef control); // its handlers, then the window's
Rect* GetControlBounds(ControlRef control, Rect* bounds);  // in the window's content
SInt32 GetControl32BitValue(ControlRef control);
void SetControl32BitValue(ControlRef control, SInt32 value); // kept between minimum and maximum
SInt32 GetControl32BitMaximum(ControlRef control);           // a pop-up: its item count
void SetControl32BitMaximum(ControlRef control, SInt32 maximum);
OSStatus EnableControl(ControlRef control);
OSStatus DisableControl(ControlRef control);
Boolean IsControlEnabled(ControlRef control);
OSStatus SetControlTitleWithCFString(ControlRef control, CFStringRef title);
OSStatus CopyControlTitleAsCFString(ControlRef control, CFStringRef* outTitle);
OSStatus GetControlCommandID(ControlRef control, UInt32* outCommand);
OSStatus SetControlCommandID(ControlRef control, UInt32 command);
MenuRef GetControlPopupMenuRef(ControlRef control); // a pop-up's menu, owned by the control
void Draw1Control(ControlRef control);              // draws it again

// The window's modal loop: runs until QuitAppModalLoopForWindow, taking
// events for the window and the sheet shown on it. Without a display the
// loop presses the default button of the front window (a scripted session
// given by QEL_DIALOG_SCRIPT acts first, see NibDialogs.h).
OSStatus RunAppModalLoopForWindow(WindowRef window);
OSStatus QuitAppModalLoopForWindow(WindowRef window);
OSStatus ShowSheetWindow(WindowRef sheet, WindowRef parent); // shows it over the parent, which takes no input meanwhile
OSStatus HideSheetWindow(WindowRef sheet);
OSStatus GetSheetWindowParent(WindowRef sheet, WindowRef* outParent);
