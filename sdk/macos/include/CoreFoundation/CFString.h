// CoreFoundation strings: immutable and mutable UTF-16 strings with the text encodings the program uses (stand-in over our own code-page tables).
#pragma once

#include <CoreFoundation/CFBase.h>

typedef UInt32 CFStringEncoding;

enum : CFStringEncoding {
    kCFStringEncodingMacRoman = 0,
    kCFStringEncodingWindowsLatin1 = 0x0500,
    kCFStringEncodingISOLatin1 = 0x0201,
    kCFStringEncodingASCII = 0x0600,
    kCFStringEncodingUnicode = 0x0100,
    kCFStringEncodingUTF8 = 0x08000100,
    kCFStringEncodingUTF16 = 0x0100,
    kCFStringEncodingInvalidId = 0xFFFFFFFFu
};

enum : CFOptionFlags {
    kCFCompareCaseInsensitive = 1,
    kCFCompareBackwards = 4,
    kCFCompareAnchored = 8,
    kCFCompareNonliteral = 16,
    kCFCompareNumerically = 64
};

CFTypeID CFStringGetTypeID();

// Creation fails (null) when the bytes are not valid in the encoding.
CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text, CFStringEncoding encoding);
CFStringRef CFStringCreateWithBytes(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef allocator, const UniChar* characters, CFIndex length);
CFStringRef CFStringCreateCopy(CFAllocatorRef allocator, CFStringRef text);
CFStringRef CFStringCreateWithSubstring(CFAllocatorRef allocator, CFStringRef text, CFRange range);
CFMutableStringRef CFStringCreateMutable(CFAllocatorRef allocator, CFIndex maxLength);
CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef allocator, CFIndex maxLength, CFStringRef text);

CFIndex CFStringGetLength(CFStringRef text);                                  // UTF-16 units
UniChar CFStringGetCharacterAtIndex(CFStringRef text, CFIndex index);
void CFStringGetCharacters(CFStringRef text, CFRange range, UniChar* buffer);
const char* CFStringGetCStringPtr(CFStringRef text, CFStringEncoding encoding);  // null when no direct pointer exists
// The whole string with its terminator; false when a character does not
// convert or the buffer is too small.
Boolean CFStringGetCString(CFStringRef text, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
// Converts up to maxBufferLength bytes (counts only when buffer is null);
// returns the UTF-16 units converted. A character that does not convert
// becomes lossByte, or ends the conversion when lossByte is 0.
CFIndex CFStringGetBytes(CFStringRef text, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufferLength,
                         CFIndex* usedBufferLength);
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
Boolean CFStringIsEncodingAvailable(CFStringEncoding encoding);

CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFOptionFlags options);
Boolean CFStringHasPrefix(CFStringRef text, CFStringRef prefix);
Boolean CFStringHasSuffix(CFStringRef text, CFStringRef suffix);
CFRange CFStringFind(CFStringRef text, CFStringRef part, CFOptionFlags options);  // {kCFNotFound, 0} when absent

void CFStringAppend(CFMutableStringRef text, CFStringRef appended);
void CFStringAppendCString(CFMutableStringRef text, const char* appended, CFStringEncoding encoding);
void CFStringAppendCharacters(CFMutableStringRef text, const UniChar* characters, CFIndex length);
void CFStringReplaceAll(CFMutableStringRef text, CFStringRef replacement);
void CFStringDelete(CFMutableStringRef text, CFRange range);

// A constant string that lives for the whole process (retain and release do nothing).
CFStringRef __CFStringMakeConstantString(const char* text);
#define CFSTR(text) __CFStringMakeConstantString("" text "")
