// CoreFoundation dictionaries of CF objects, keyed by CFEqual and CFHash
// (stand-in; every dictionary retains its keys and values, whatever
// callbacks are passed).
#pragma once

#include <CoreFoundation/CFBase.h>

// Maps CF objects to CF objects, either fixed at creation from parallel key and value arrays or
// built up entry by entry through a mutable reference. The mutable reference converts implicitly
// to the const one, so the same readers serve both. Lookups hand back borrowed pointers: retain a
// value that must outlive its entry.
typedef const struct __CFDictionary* CFDictionaryRef;
typedef struct __CFDictionary* CFMutableDictionaryRef;

struct CFDictionaryKeyCallBacks {
    CFIndex version;
    const void* retain;
    const void* release;
    const void* copyDescription;
    const void* equal;
    const void* hash;
};
struct CFDictionaryValueCallBacks {
    CFIndex version;
    const void* retain;
    const void* release;
    const void* copyDescription;
    const void* equal;
};
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

CFTypeID CFDictionaryGetTypeID();
// keys[i] pairs with values[i], so both arrays need count entries; the caller still releases its
// own references afterwards.
CFDictionaryRef CFDictionaryCreate(CFAllocatorRef allocator, const void** keys, const void** values, CFIndex count,
                                   const CFDictionaryKeyCallBacks* keyCallBacks, const CFDictionaryValueCallBacks* valueCallBacks);
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks);
// The copy is shallow: it has its own entries but shares the key and value objects with the
// source.
CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity, CFDictionaryRef dictionary);
CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary);
const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key); // null when absent
Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dictionary, const void* key, const void** value);
Boolean CFDictionaryContainsKey(CFDictionaryRef dictionary, const void* key);
// Fills either array (or both) with count entries in one consistent order.
void CFDictionaryGetKeysAndValues(CFDictionaryRef dictionary, const void** keys, const void** values);
// Replaces the value when an equal key is present, even if that key is another object with the
// same text. A key must not change while stored, or its hash no longer finds the entry.
void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value);
// This may drop the last reference to the value, leaving a pointer from an earlier lookup
// dangling.
void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, const void* key);
void CFDictionaryRemoveAllValues(CFMutableDictionaryRef dictionary);
