// Window groups over the stand-in's windows: a group carries a window level,
// and a window put in a group shows at the group's level. An alert whose
// group is at or above the shielding window level shows over a captured
// display (its SDL message box is given the game's window as its parent).
#pragma once

#include <CoreServices/MacErrors.h>
#include <CoreServices/MacTypes.h>

typedef struct OpaqueWindowPtr* WindowRef;
typedef struct OpaqueWindowGroupRef* WindowGroupRef;
typedef UInt32 WindowGroupAttributes;

OSStatus CreateWindowGroup(WindowGroupAttributes attributes, WindowGroupRef* outGroup);
OSStatus ReleaseWindowGroup(WindowGroupRef group);
OSStatus SetWindowGroupLevel(WindowGroupRef group, SInt32 level);
OSStatus GetWindowGroupLevel(WindowGroupRef group, SInt32* outLevel);
OSStatus SetWindowGroup(WindowRef window, WindowGroupRef group);  // null: the window leaves its group
WindowGroupRef GetWindowGroup(WindowRef window);                  // null when the window is in none
