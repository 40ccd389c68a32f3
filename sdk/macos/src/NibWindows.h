// Stand-in internals (not a system header): the Window Manager's maker of
// windows described in nibs.
#pragma once

#include <Carbon/Nibs.h>

namespace MacStandIn {

// (the window's name in the nib, its description, out window) → status.
// Without a maker, CreateWindowFromNib finds no windows.
using NibWindowMaker = OSStatus (*)(CFStringRef name, CFDictionaryRef description, WindowRef* outWindow);
void SetNibWindowMaker(NibWindowMaker maker);

} // namespace MacStandIn
