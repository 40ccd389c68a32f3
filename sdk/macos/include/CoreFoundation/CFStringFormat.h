// CoreFoundation string formatting: printf conversions plus %@ for a CF
// object (a string as itself, a number as its value). Positional arguments
// ("%1$@") are not supported.
#pragma once

#include <CoreFoundation/CFString.h>

#include <cstdarg>

CFStringRef CFStringCreateWithFormat(CFAllocatorRef allocator, const void* formatOptions, CFStringRef format, ...);
CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef allocator, const void* formatOptions, CFStringRef format,
                                                 va_list arguments);
void CFStringAppendFormat(CFMutableStringRef text, const void* formatOptions, CFStringRef format, ...);
void CFStringAppendFormatAndArguments(CFMutableStringRef text, const void* formatOptions, CFStringRef format, va_list arguments);
