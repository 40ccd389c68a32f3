// The shell's access to the application's preferences (the current
// application, current user, any host). Getters take a default that they
// return when a key is absent or holds another type; writes are kept until
// SynchronizePrefs.
#pragma once

#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFString.h>

namespace QEL {

void SynchronizePrefs();
void SetPrefValue(CFStringRef key, CFPropertyListRef value);             // null removes the key
void SetPrefBool(CFStringRef key, unsigned char flag);                    // any non-zero byte is true
void SetPrefCString(CFStringRef key, const char* text, CFStringEncoding encoding); // nothing when it does not convert
void SetPrefInt(CFStringRef key, SInt32 value);                           // a 32-bit number
void SetPrefShort(CFStringRef key, SInt16 value);                         // a 16-bit number
bool HasPref(CFStringRef key);
CFDateRef CopyPrefDate(CFStringRef key);     // retained, or null when absent or not a date
CFStringRef CopyPrefString(CFStringRef key); // retained, or null when absent or not a string
// The string in the encoding with its terminator; when absent, of another
// type or not convertible, the whole buffer is zeroed and null returned.
char* GetPrefCString(CFStringRef key, char* buffer, size_t size, CFStringEncoding encoding);
SInt32 GetPrefInt(CFStringRef key, SInt32 defaultValue);
SInt16 GetPrefShort(CFStringRef key, SInt16 defaultValue); // the default for a value outside 16 bits
bool GetPrefBool(CFStringRef key, bool defaultValue);

// QELFixedWindowedResolutions with the shell's default (false once start-up
// set it; true before).
bool UseFixedWindowedResolutions();
void SetFixedWindowedResolutionsDefault(bool value);

} // namespace QEL
