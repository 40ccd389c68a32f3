/*
 * Converts by byte count in both directions, so text with embedded NUL characters keeps its full
 * length.
 */
#include "sdk/macos/src/CFStringUTF8.h"

#include <vector>

namespace MacStandIn {

std::string UTF8Of(CFStringRef text)
{
    if (!text)
        return std::string();
    const CFIndex length = CFStringGetLength(text);
    CFIndex used = 0;
    // With a null buffer this call only counts the UTF-8 bytes, which gives the string its exact
    // size before the second call fills it.
    CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false, nullptr, 0, &used);
    std::string out(static_cast<size_t>(used), '\0');
    if (used > 0)
        CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false,
                         reinterpret_cast<UInt8*>(out.data()), used, &used);
    out.resize(static_cast<size_t>(used));
    return out;
}

CFStringRef CreateCFString(const std::string& utf8)
{
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(utf8.data()), static_cast<CFIndex>(utf8.size()),
                                   kCFStringEncodingUTF8, false);
}

} // namespace MacStandIn
