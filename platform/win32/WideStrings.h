// Conversions between narrow text and the layer's 4-byte wide strings, over
// CoreFoundation strings: UTF-16 units widen one to one, and a wide
// character above 0xFFFF becomes 0xFFFD when a wide string is narrowed.
#pragma once

#include <CoreFoundation/CFString.h>

#include "platform/win32/WinTypes.h"

#include <string>

namespace QEL {

// Result codes of the narrowing functions.
enum : OSStatus {
    kWideBufferTooSmall = -25340,
    kWideBadArguments = -50,
    kWideOutOfMemory = -108,
    kWideNoConversion = -8757
};

bool NarrowToWide(const char* text, std::wstring* wide, CFStringEncoding encoding = kCFStringEncodingMacRoman);
bool NarrowToWide(const char* text, wchar_t* buffer, size_t bufferCount);  // Mac Roman; false when it does not fit
bool CFStringToWide(CFStringRef text, std::wstring* wide);
CFStringRef WideToCFString(const wchar_t* text, ptrdiff_t length = -1);      // length -1: up to the terminator

// Into a caller buffer: 0, or kWideBufferTooSmall with *needed the size
// including the terminator.
OSStatus WideToNarrow(const wchar_t* text, char* buffer, size_t bufferSize, CFStringEncoding encoding,
                      size_t* needed = nullptr);
bool WideToNarrow(const wchar_t* text, std::string* narrow, CFStringEncoding encoding = kCFStringEncodingMacRoman);

// The UTF-16 units of a CF string (for encoders that need them one by one).
std::u16string CFStringUnits(CFStringRef text);

}  // namespace QEL

int lstrlenW(LPCWSTR text);  // 0 for null
