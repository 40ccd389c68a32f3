// The shell core: one-time initialisation of the shell (main thread, string
// tables, nibs, click mappings, game name, open-file limit) and its undoing,
// and the state the rest of the platform layer reads from it.
#pragma once

#include "platform/win32/ShellSupport.h"  // IsCoreInitialised

#include <CoreServices/MacTypes.h>

namespace QEL {

void InitCore();      // does nothing once done
void ShutdownCore();  // does nothing unless initialised
void InitToolbox(bool flushEvents);

OSType GetApplicationCreator(); // the bundle's signature; 0 before InitCore

// True between an application-deactivated event and the next activation.
extern bool gApplicationInactive;

// The mouse-button and Command-key mappings (stored as preferences of the
// same names, read at initialisation).
bool CommandClickIsRightClick();
bool OptionClickIsMiddleClick();
bool RemapCommandToControl();
void SetCommandClickIsRightClick(bool on);
void SetOptionClickIsMiddleClick(bool on);
void SetRemapCommandToControl(bool on); // the keyboard translation reads it at each key

// The shell's key map: Mac key code k is bit k % 8 of byte k / 8. InitCore
// takes a snapshot of the keyboard; the keyboard translation then sets and
// clears the keys as they go down and up. IsKeyDown reads it. Every change
// is also kept in order for the keyboard's poll (PressJournal.h), which
// ReadKeyPresses gives: a key pressed and let go since the last read reads
// as down once, given the keyboard's state of the moment as `current`.
void TakeKeyMapSnapshot();
void SetKeyMapKey(UInt16 macKeyCode, bool down);
void SetKeyMapModifiers(UInt32 modifiers); // Shift, Command, Option, Control and Caps Lock from a modifier word
bool IsKeyMapKeyDown(UInt16 macKeyCode);
void ClearKeyMap();                         // and the changes waiting for the poll
void ReadKeyPresses(const bool current[128], bool shown[128]);
// The key is down in the key map; Command while Command-click is a right
// click, and Option while Option-click is a middle click, count as up while
// the mouse button is down.
bool IsKeyDown(UInt16 macKeyCode);

// Raises the soft limit on open files to the hard limit, at most 10240.
void RaiseOpenFileLimit();

} // namespace QEL
