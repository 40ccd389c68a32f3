/*
 * Wraps CFPreferences for the current application. The typed setters turn their argument into a CF
 * value and pass it to one common setter; the getters check the stored type or a validity flag and
 * otherwise give null or the default. The 16-bit getter narrows the 32-bit one, and the C string
 * getter builds on the CFString one.
 */
#include "platform/shell/Preferences.h"

#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPreferences.h>

#include <cstdint>
#include <cstring>

namespace QEL {

namespace {

// Consulted when the key has no valid stored value; a stored one wins.
bool gFixedWindowedResolutionsDefault = true;

} // namespace

// Writes pending changes out and also picks up values that were changed in storage meanwhile.
void SynchronizePrefs() { CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication); }

void SetPrefValue(CFStringRef key, CFPropertyListRef value)
{
    CFPreferencesSetAppValue(key, value, kCFPreferencesCurrentApplication);
}

void SetPrefBool(CFStringRef key, unsigned char flag) { SetPrefValue(key, flag != 0 ? kCFBooleanTrue : kCFBooleanFalse); }

void SetPrefCString(CFStringRef key, const char* text, CFStringEncoding encoding)
{
    if (!text)
        return;
    CFStringRef value = CFStringCreateWithCString(nullptr, text, encoding);
    if (!value)
        return;
    SetPrefValue(key, value);
    CFRelease(value);
}

void SetPrefInt(CFStringRef key, SInt32 value)
{
    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
    if (!number)
        return;
    SetPrefValue(key, number);
    // The preferences keep their own reference, so the one from the create call is given up here.
    CFRelease(number);
}

void SetPrefShort(CFStringRef key, SInt16 value)
{
    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt16Type, &value);
    if (!number)
        return;
    SetPrefValue(key, number);
    CFRelease(number);
}

// True for a value of any type, so a typed getter may still return its default for the same key.
bool HasPref(CFStringRef key)
{
    CFPropertyListRef value = CFPreferencesCopyAppValue(key, kCFPreferencesCurrentApplication);
    if (!value)
        return false;
    CFRelease(value);
    return true;
}

CFDateRef CopyPrefDate(CFStringRef key)
{
    CFPropertyListRef value = CFPreferencesCopyAppValue(key, kCFPreferencesCurrentApplication);
    // Stored data can be of any property list type, so the type is checked before the cast. A
    // value of another type is released here because the caller gets null and could not do it.
    if (value && CFGetTypeID(value) != CFDateGetTypeID()) {
        CFRelease(value);
        return nullptr;
    }
    return static_cast<CFDateRef>(value);
}

CFStringRef CopyPrefString(CFStringRef key)
{
    CFPropertyListRef value = CFPreferencesCopyAppValue(key, kCFPreferencesCurrentApplication);
    if (value && CFGetTypeID(value) != CFStringGetTypeID()) {
        CFRelease(value);
        return nullptr;
    }
    return static_cast<CFStringRef>(value);
}

char* GetPrefCString(CFStringRef key, char* buffer, size_t size, CFStringEncoding encoding)
{
    if (!buffer || size == 0)
        return nullptr;
    CFStringRef value = CopyPrefString(key);
    const bool converted = value && CFStringGetCString(value, buffer, static_cast<CFIndex>(size), encoding);
    if (value)
        CFRelease(value);
    if (!converted) {
        // A failed conversion may leave part of the text behind, so the buffer is cleared as a
        // whole.
        std::memset(buffer, 0, size);
        return nullptr;
    }
    return buffer;
}

SInt32 GetPrefInt(CFStringRef key, SInt32 defaultValue)
{
    Boolean valid = false;
    const CFIndex value = CFPreferencesGetAppIntegerValue(key, kCFPreferencesCurrentApplication, &valid);
    // A stored value outside 32 bits (a hand-edited file) is not one.
    if (!valid || value < INT32_MIN || value > INT32_MAX)
        return defaultValue;
    return static_cast<SInt32>(value);
}

SInt16 GetPrefShort(CFStringRef key, SInt16 defaultValue)
{
    // As for 32 bits: a stored value outside 16 bits is not one, rather than its low half.
    const SInt32 value = GetPrefInt(key, defaultValue);
    // With a default of 5, a stored 40000 gives 5 because it exceeds 32767.
    return value < INT16_MIN || value > INT16_MAX ? defaultValue : static_cast<SInt16>(value);
}

bool GetPrefBool(CFStringRef key, bool defaultValue)
{
    Boolean valid = false;
    const Boolean value = CFPreferencesGetAppBooleanValue(key, kCFPreferencesCurrentApplication, &valid);
    return valid ? value != 0 : defaultValue;
}

bool UseFixedWindowedResolutions()
{
    return GetPrefBool(CFSTR("QELFixedWindowedResolutions"), gFixedWindowedResolutionsDefault);
}

void SetFixedWindowedResolutionsDefault(bool value) { gFixedWindowedResolutionsDefault = value; }

} // namespace QEL
