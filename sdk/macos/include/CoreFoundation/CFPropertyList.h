// CoreFoundation property lists in the XML format (stand-in over expat):
// dictionaries, arrays, strings, numbers, booleans, dates and data.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFData.h>

typedef CFTypeRef CFPropertyListRef;
typedef CFIndex CFPropertyListFormat;
typedef CFOptionFlags CFPropertyListMutabilityOptions;
typedef struct __CFError* CFErrorRef;

enum : CFPropertyListFormat {
    kCFPropertyListOpenStepFormat = 1,
    kCFPropertyListXMLFormat_v1_0 = 100,
    kCFPropertyListBinaryFormat_v1_0 = 200,
};
enum : CFPropertyListMutabilityOptions {
    kCFPropertyListImmutable = 0,
    kCFPropertyListMutableContainers = 1,
    kCFPropertyListMutableContainersAndLeaves = 2,
};

// Reads an XML property list; null for bad or unsupported data (the error
// out-parameter, when given, is set to null: errors are not reported as
// objects here).
CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef allocator, CFDataRef data, CFOptionFlags options,
                                               CFPropertyListFormat* format, CFErrorRef* error);
// Writes the list in the XML format (the only one written); null for
// another format or a value that is not a property-list type.
CFDataRef CFPropertyListCreateData(CFAllocatorRef allocator, CFPropertyListRef list, CFPropertyListFormat format,
                                   CFOptionFlags options, CFErrorRef* error);
Boolean CFPropertyListIsValid(CFPropertyListRef list, CFPropertyListFormat format);
