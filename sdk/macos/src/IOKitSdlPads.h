// Stand-in internals: SDL joysticks listed as IOKit devices (IOKitLib.h).
#pragma once

#include "CoreFoundation/CFRunLoop.h"

namespace MacStandIn {

// Polls SDL on every pass of the loop until stopped; the first start
// initialises SDL's game-controller subsystem.
void StartSdlPadPolling(CFRunLoopRef rl);
void StopSdlPadPolling(CFRunLoopRef rl);

} // namespace MacStandIn
