// Stand-in internals (not a system header): the Window Manager's maker of
// windows described in nibs.
#pragma once

#include <Carbon/Nibs.h>

namespace MacStandIn {

// (the nib's description of the window, out window) → status. Without a
// maker, CreateWindowFromNib finds no windows.
using NibWindowMaker = OSStatus (*)(CFDictionaryRef description, WindowRef* outWindow);
void SetNibWindowMaker(NibWindowMaker maker);

} // namespace MacStandIn
