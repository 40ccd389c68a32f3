// The launcher's key bindings: the names under which DirectInput key codes
// and mouse buttons are stored ("DIK_SPACE", "MOUSE_B0"), the game's
// keyboard-and-mouse actions with their default and current codes, stored
// as preferences under the action names (the game reads the same keys), and
// the sheet "Keybindings" in which the user binds them.
#pragma once

#include <Carbon/MacWindows.h>
#include <CoreFoundation/CFString.h>

#include <map>

namespace QVOVT {

// The game's action number (KeyboardAndMouseBindingManager::Action).
using BindingAction = SInt32;

constexpr UInt16 kFirstMouseCode = 248; // 248 ... 255: mouse buttons 0 ... 7

struct MacBindingInfo {
    UInt16 defaultCode;
    UInt16 currentCode; // 0: unbound
    CFStringRef prefKey;
};

void BuildKeyTables();  // both tables, every binding at its default
void ClearKeyTables();  // empty tables: no names, no bindings
void LoadBindings();    // current codes from the preferences
void SaveBindings();    // every binding's name ("DIK_NULL" when unbound), then synchronised
std::map<BindingAction, MacBindingInfo>& Bindings();

const char* KeyName(UInt16 code);            // null when the table has none
UInt16 KeyCodeForName(const char* name);     // the lowest code with exactly that name; 0 for none
size_t KeyNameCount();
CFStringRef CopyKeyDisplayName(UInt16 code); // localised; "" when nothing is found

// Opens the sheet over the window (the Preferences dialog): one button per
// action; OK stores the bindings, Cancel forgets the changes.
OSStatus OpenBindingSheet(WindowRef parent);

} // namespace QVOVT
