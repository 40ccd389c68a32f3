// What the window and input emulation asks of the application shell: the
// game display, the click and Command-key mappings, the game language, the
// localised strings, the application's creator code and the shell's key map.
// One place, so the window layer reads the shell's state the same way
// everywhere.
#pragma once

#include <Carbon/QuickDraw.h>
#include <CoreFoundation/CFString.h>

namespace QEL {

Rect GameDisplayBounds();                // global coordinates of the game's display
bool IsGameDisplayCaptured();            // captured full screen
bool FitWindowToGameDisplay(Rect* bounds); // full screen: the window covers the display (true)
OSType ApplicationCreator();
bool CommandClickIsRightClickOn();
bool OptionClickIsMiddleClickOn();
bool RemapCommandToControlOn();
int GameLanguageCode();                  // 1 English
CFStringRef CopyShellLocalizedString(CFStringRef key);  // "" when missing; the caller releases
int ClipMousePreference();               // the "ClipMouse" preference
bool ApplicationIsInactive();            // between application deactivation and the next activation
void SetShellKeyDown(UInt16 macKey, bool down); // the shell's key map, which QEL::IsKeyDown reads
void SetShellModifierKeys(UInt32 modifiers);    // its Shift, Command, Option, Control and Caps Lock keys
// The keyboard's poll: each Mac key as the shell's key map has it for this
// read, every press kept (a press let go since the last read shows once).
void ReadShellKeyPresses(const bool current[128], bool shown[128]);

// Sets the shell's three mappings at once (tests).
void SetClickMappingsForTest(bool commandIsRight, bool optionIsMiddle, bool remapCommand);

}  // namespace QEL
