// The executable's start-up: the checks, the preference defaults, the
// launcher, the command line, and the Carbon event loop inside which the
// game's entry WinMain runs once; and the ways the process ends.
#pragma once

#include "platform/shell/GameDisplay.h"
#include "platform/shell/PreferencesDialog.h"
#include "platform/win32/WinTypes.h"

#include <CoreServices/MacTypes.h>

// The game's entry, provided by the program that links the shell.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR arguments, int showCommand);

namespace QVOVT {

int Main(int argc, const char* const* argv); // the process's main: returns WinMain's value, or 0

// Accepts 32-bit modes that are not stretched and either any size (with
// the preference "QVOVTAnyRes") or one of the fifteen supported sizes.
bool FilterDisplayMode(CGDirectDisplayID display, SInt32 width, SInt32 height, SInt32 depth, Fixed refresh, bool stretched);
extern const GameDisplay::Res kSupportedResolutions[15];

[[noreturn]] void ExitToDesktop(); // the exit hook of TerminateProcess

} // namespace QVOVT

namespace QEL {

OSStatus InstallAppleEventHandlers();
int RunGame(); // posts the private event and runs the event loop; → the game's exit code
void RequestQuit();     // a close-box click on the main game window; a waiting Preferences dialog ends as cancelled
void HideApplication(); // the HI command 'hide'
bool CheckLevelPacks();         // shows "InstallDisc2Error" and runs the exit hook when missing

} // namespace QEL
