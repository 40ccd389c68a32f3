// Power Manager: user-activity reports (counted; SDL keeps the display awake
// on its own while the game runs).
#pragma once

#include "CoreServices/MacTypes.h"

enum : UInt8 { OverallAct = 0, UsrActivity = 1, NetActivity = 2, HDActivity = 3 };

OSErr UpdateSystemActivity(UInt8 activity);

namespace MacStandIn {
unsigned long UserActivityCount(); // UsrActivity reports so far
} // namespace MacStandIn
