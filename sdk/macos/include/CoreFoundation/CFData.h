// CoreFoundation byte buffers (stand-in; see CFRuntime.h).
#pragma once

#include <CoreFoundation/CFBase.h>

// Hands raw bytes around as a reference-counted object, read back through a length and a borrowed
// pointer.
typedef const struct __CFData* CFDataRef;

CFTypeID CFDataGetTypeID();
CFDataRef CFDataCreate(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length);
CFIndex CFDataGetLength(CFDataRef data);
const UInt8* CFDataGetBytePtr(CFDataRef data);
