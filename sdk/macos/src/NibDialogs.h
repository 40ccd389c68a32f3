// Stand-in internals (not a system header): the windows made from nib
// descriptions and their controls, shared by the control functions and
// modal loops (NibDialogs.cpp), scripted sessions (DialogScript.cpp) and the
// drawing with Dear ImGui (DialogDrawing.cpp).
//
// A scripted session is a text file named by QEL_DIALOG_SCRIPT, read when
// the outermost modal loop starts; each line is one action, taken in order
// whenever a modal loop or an alert waits for the user ('#' starts a
// comment):
//   <window>: click SIGN:n        press the control with that ID
//   <window>: click "Title"       press the control with that title
//   <window>: click SIGN:n x y    click a user pane at that point of it
//   <window>: choose SIGN:n <item> pick a pop-up or radio-group item by
//                                 number or by "text" (trimmed)
//   <window>: key <key>           a key press: a Mac key code or a name
//                                 (space, return, escape, tab, a ... z, 0 ... 9)
//   <window>: modifiers <key>     shift, option, control or command pressed
//   <window>: mouse <n> [outside] mouse button n pressed over the window (or
//                                 over the window below it)
//   answer OK | Cancel | <n>      the answer of the next alert
// <window> is the name of the window in its nib and must be the front one.
// A line that cannot be carried out is reported on standard error and the
// rest of the session is dropped.
#pragma once

#include <Carbon/Controls.h>

#include <string>
#include <vector>

struct OpaqueControlRef {
    enum Kind { kButton, kCheck, kRadio, kRadioGroup, kPopup, kText, kBox, kPane };
    Kind kind = kButton;
    WindowRef owner = nullptr;
    ControlID id {0, 0};
    Rect frame {0, 0, 0, 0}; // in the window's content
    std::string title;
    std::vector<std::string> items; // a radio group's buttons
    UInt32 command = 0;
    SInt32 value = 0;
    SInt32 minimum = 0;
    SInt32 maximum = 1;
    bool enabled = true;
    bool isDefault = false;
    bool isCancel = false;
    MenuRef menu = nullptr; // a pop-up's items
    EventTargetRef target = nullptr;
};

namespace MacStandIn {

struct NibWindow {
    WindowRef window = nullptr;
    std::string name; // in the nib
    std::vector<ControlRef> controls;
    WindowRef sheet = nullptr;       // the sheet shown on this window
    WindowRef sheetParent = nullptr; // for a shown sheet: the window it is on
};

bool ParseControlID(const std::string& text, ControlID* id); // "SIGN:n"
NibWindow* FindNibWindow(WindowRef window); // null for other windows
std::string NibWindowName(WindowRef window);
WindowRef FrontModalWindow(WindowRef window); // the sheet shown on it (and on that), else the window
ControlRef FindButton(WindowRef window, bool cancel); // the default (or cancel) button, null when none
SInt32 ControlItemCount(ControlRef control);          // a pop-up's menu items, a radio group's buttons
std::string ControlItemText(ControlRef control, SInt32 item);
bool ControlItemEnabled(ControlRef control, SInt32 item);

// A click on the control: a check box toggles, a radio button turns on, then
// its command goes to the window. Nothing for a disabled control.
void PressControl(ControlRef control);
void ChooseControlItem(ControlRef control, SInt32 item); // a pop-up or radio group: the value, then the command
// What the modal loop does with an event while the window is in front:
// mouse and key events go to the front window's handlers first; what they
// leave goes to the controls (Return and Escape press the default and cancel
// buttons).
void DispatchModalEvent(WindowRef front, EventRef event);

// Scripted sessions (DialogScript.cpp).
void BeginScriptedSession(); // reads QEL_DIALOG_SCRIPT (nothing when unset)
void EndScriptedSession();   // reports actions left over
bool HasScriptAction();
void RunScriptAction(WindowRef front);

// Drawing (DialogDrawing.cpp): every visible nib window, with the controls
// pressed in the frame handed back to be pressed after drawing. Nothing is
// drawn where no GL context can be made.
struct DialogClick {
    ControlRef control = nullptr;
    SInt32 item = 0; // 0: pressed; else the item chosen
};
std::vector<DialogClick> DrawNibWindows(const std::vector<WindowRef>& windows);
void FeedDialogMouse(WindowRef window, float x, float y, int button, int down); // button 0: a move; down -1: no change
void FeedDialogKey(UInt16 macKey, bool down);
void ForgetDialogDrawing(WindowRef window);

} // namespace MacStandIn
