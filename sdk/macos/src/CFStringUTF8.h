// Stand-in internals (not a system header): CFString to and from UTF-8
// std::string, through the public CFString calls.
#pragma once

#include <CoreFoundation/CFString.h>

#include <string>

namespace MacStandIn {

std::string UTF8Of(CFStringRef text);               // "" for null
CFStringRef CreateCFString(const std::string& utf8); // null when the bytes are not UTF-8

} // namespace MacStandIn
