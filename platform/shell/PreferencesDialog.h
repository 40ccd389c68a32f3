// The launcher: the Preferences dialog (window "Preferences" of the nib
// "Prefs") in which the user picks full screen or a window, the resolution,
// refresh rate and monitor, the click mappings and whether the dialog opens
// at every start; the monitor picker; and the game's own controls, added by
// the launcher extension through the events the dialog sends.
#pragma once

#include "platform/shell/GameDisplay.h"

#include <Carbon/MacWindows.h>

namespace QEL {

// Events the dialog sends to the application (class 'appl'): after making
// the window (direct object: the window; 'dspy': the display ID), after OK
// (direct object: the window) and just before disposing of it (the window).
enum : UInt32 { kEventPrefsCreated = 'PrCr', kEventPrefsConfirmed = 'PrOK', kEventPrefsDisposing = 'PrDi' };
// The HI command the dialog window gets when the monitor changed ('dspy':
// the new display ID, 'wind': the window).
enum : UInt32 { kCommandMonitorChanged = 'cMon' };
enum : OSType { kEventParamDisplayID = 'dspy' };

bool RunPreferencesDialog();    // → true on OK, which stores the display settings
void ShowPreferencesOnLaunch(); // when "PrefsDialogAlways" or Command is held; ends the process with 0 when cancelled
bool CancelPreferencesDialog(); // the dialog that waits ends as Cancel ends it; → false when none waits

// The two halves of RunPreferencesDialog. Open: → 0 or the nib's error;
// filter null: the installed one. Modal: → 0 (the choice copied into the
// settings) or userCanceledErr (-128).
OSStatus OpenPreferencesDialog(const GameDisplay::Settings& settings, WindowRef* outWindow, GameDisplay::ModeFilter filter);
OSStatus RunPreferencesDialogModal(GameDisplay::Settings* settings, WindowRef window, bool dispose);

// The picker: in/out the display; with a parent it runs as a sheet of it.
// → 0 or userCanceledErr.
OSStatus PickMonitor(CGDirectDisplayID* display, WindowRef parent);
bool HasSeveralDisplays(); // more than one active display (counting at most 16)

} // namespace QEL

namespace QVOVT {

// The launcher extension: the control scheme, the detail level and the key
// bindings in the Preferences dialog.
OSStatus InstallLauncherHandler();

} // namespace QVOVT
