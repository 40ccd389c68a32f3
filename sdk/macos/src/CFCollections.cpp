// CoreFoundation numbers, booleans, data, dates, arrays and dictionaries as
// C++ objects on the stand-in's CF runtime (CFRuntime.h).
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>

#include "sdk/macos/src/CFRuntime.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// The type ids of the real CoreFoundation classes.
enum : CFTypeID {
    // As and AsMutable compare these ids before they cast, so each class needs its own; a shared
    // id would let one struct be read as another.
    kDictionaryTypeID = 18,
    kArrayTypeID = 19,
    kDataTypeID = 20,
    kBooleanTypeID = 21,
    kNumberTypeID = 22,
    kDateTypeID = 42,
};

} // namespace

struct __CFBoolean : __CFType {
    // The two instances are static objects that must never be deleted, which is why the flag is
    // set here.
    explicit __CFBoolean(bool v) : __CFType(kBooleanTypeID), value(v) { immortal = true; }
    const bool value;
};

// Holds its value in either integer or real, and isFloat tells which one counts. The type field
// only remembers the width named at creation.
struct __CFNumber : __CFType {
    __CFNumber() : __CFType(kNumberTypeID) {}
    bool Equal(const __CFType& other) const override
    {
        // The cast is unchecked, here and in the other Equal overrides, so both objects must
        // already be known to have the same type.
        const auto& o = static_cast<const __CFNumber&>(other);
        // Two integers are compared as integers, since a double cannot tell 2^53 from 2^53 + 1. If
        // either side is real, both are compared as doubles, so 3 equals 3.0.
        return isFloat || o.isFloat ? AsDouble() == o.AsDouble() : integer == o.integer;
    }
    CFHashCode Hash() const override
    {
        const double d = AsDouble();
        // Numbers that are equal must hash alike whatever their storage: integer 3 and real 3.0
        // both give 3, while 2.5 takes the hash of the double.
        return d == std::floor(d) ? CFHashCode(static_cast<long long>(d)) : std::hash<double>()(d);
    }
    double AsDouble() const { return isFloat ? real : static_cast<double>(integer); }
    CFNumberType type = kCFNumberSInt32Type;
    bool isFloat = false;
    long long integer = 0;
    double real = 0;
};

struct __CFData : __CFType {
    __CFData() : __CFType(kDataTypeID) {}
    bool Equal(const __CFType& other) const override { return bytes == static_cast<const __CFData&>(other).bytes; }
    CFHashCode Hash() const override
    {
        // The view spans the stored bytes without copying them, and zero bytes count like others
        // because the length is explicit.
        return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    std::vector<UInt8> bytes;
};

struct __CFDate : __CFType {
    explicit __CFDate(CFAbsoluteTime t) : __CFType(kDateTypeID), at(t) {}
    bool Equal(const __CFType& other) const override { return at == static_cast<const __CFDate&>(other).at; }
    CFHashCode Hash() const override { return std::hash<double>()(at); }
    const CFAbsoluteTime at;
};

// Owns one reference to each element: the functions that add a value retain it, and removal or
// destruction releases it.
struct __CFArray : __CFType {
    __CFArray() : __CFType(kArrayTypeID) {}
    ~__CFArray() override
    {
        for (const void* value : values)
            CFRelease(value);
    }
    bool Equal(const __CFType& other) const override
    {
        const auto& o = static_cast<const __CFArray&>(other);
        if (values.size() != o.values.size())
            return false;
        for (size_t i = 0; i < values.size(); ++i) {
            // Elements are compared by value and in order, so two arrays holding different but
            // equal objects are equal.
            if (!CFEqual(values[i], o.values[i]))
                return false;
        }
        return true;
    }
    // Equal arrays have equal counts, so this keeps the rule that equal objects hash alike, at the
    // price of collisions between arrays of the same length.
    CFHashCode Hash() const override { return values.size(); }
    std::vector<const void*> values;
};

namespace {

// Together with KeyEqual this makes lookups go by value, not by address: a key made anew from the
// same bytes finds the entry stored under the first one.
struct KeyHash {
    size_t operator()(const void* key) const { return CFHash(key); }
};
struct KeyEqual {
    bool operator()(const void* a, const void* b) const { return CFEqual(a, b); }
};

} // namespace

// Owns one reference to each key and one to each value. A stored key must not change in a way that
// alters its hash, or lookups would search the wrong bucket.
struct __CFDictionary : __CFType {
    __CFDictionary() : __CFType(kDictionaryTypeID) {}
    ~__CFDictionary() override { Clear(); }
    bool Equal(const __CFType& other) const override
    {
        const auto& o = static_cast<const __CFDictionary&>(other);
        if (entries.size() != o.entries.size())
            return false;
        for (const auto& [key, value] : entries) {
            // The other dictionary is searched by key, because equal dictionaries may iterate in
            // different orders.
            const auto it = o.entries.find(key);
            if (it == o.entries.end() || !CFEqual(value, it->second))
                return false;
        }
        return true;
    }
    CFHashCode Hash() const override { return entries.size(); }
    void Clear()
    {
        for (const auto& [key, value] : entries) {
            CFRelease(key);
            CFRelease(value);
        }
        entries.clear();
    }
    std::unordered_map<const void*, const void*, KeyHash, KeyEqual> entries;
};

// No function here creates another boolean, so these two objects stand for every true and false.
static __CFBoolean gTrue(true);
static __CFBoolean gFalse(false);
const CFBooleanRef kCFBooleanTrue = &gTrue;
const CFBooleanRef kCFBooleanFalse = &gFalse;

// These tables are empty because the create functions ignore their callback arguments. Elements
// are retained, released and compared as CF objects whichever table is passed, so plain integers
// or foreign pointers must not be stored.
const CFArrayCallBacks kCFTypeArrayCallBacks = {0, nullptr, nullptr, nullptr, nullptr};
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0, nullptr, nullptr, nullptr, nullptr, nullptr};
const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks = {0, nullptr, nullptr, nullptr, nullptr, nullptr};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0, nullptr, nullptr, nullptr, nullptr};

namespace {

// Returns null for a null object or one of another type. The public functions build on this to
// answer with a default such as 0, false or null instead of misreading the object.
template <typename T>
const T* As(CFTypeRef object, CFTypeID type)
{
    return object && CFGetTypeID(object) == type ? static_cast<const T*>(QEL::CF::Object(object)) : nullptr;
}

// Mutable and immutable collections share one class, so nothing at run time tells them apart; only
// the reference type in a signature does.
template <typename T>
T* AsMutable(CFTypeRef object, CFTypeID type)
{
    return const_cast<T*>(As<T>(object, type));
}

// Writes the converted value even when it does not fit, and reports that through the result: 300
// stored as SInt8 leaves 44 (300 - 256) and returns false.
template <typename T>
bool StoreInteger(long long value, void* out)
{
    const bool fits = value >= static_cast<long long>(std::numeric_limits<T>::min()) &&
                      value <= static_cast<long long>(std::numeric_limits<T>::max());
    const T converted = static_cast<T>(value);
    // memcpy lets out point at storage of any alignment.
    std::memcpy(out, &converted, sizeof converted);
    return fits;
}

template <typename T>
bool StoreReal(double value, void* out)
{
    const T converted = static_cast<T>(value);
    std::memcpy(out, &converted, sizeof converted);
    // Converting back shows whether precision was lost: 0.5 survives as a float, 0.1 does not. NaN
    // never equals itself, so it needs its own test to count as exact.
    return static_cast<double>(converted) == value || std::isnan(value);
}

} // namespace

CFTypeID CFBooleanGetTypeID() { return kBooleanTypeID; }

Boolean CFBooleanGetValue(CFBooleanRef boolean)
{
    const auto* b = As<__CFBoolean>(boolean, kBooleanTypeID);
    return b && b->value;
}

CFTypeID CFNumberGetTypeID() { return kNumberTypeID; }

// The type decides how many bytes are read from value, so it must match what the caller points at.
// All integer widths are widened to long long and both real widths to double, neither of which
// loses anything.
CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value)
{
    if (!value)
        return nullptr;
    auto* number = new __CFNumber;
    number->type = type;
    switch (type) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType: { SInt8 v; std::memcpy(&v, value, sizeof v); number->integer = v; break; }
    case kCFNumberSInt16Type:
    case kCFNumberShortType: { SInt16 v; std::memcpy(&v, value, sizeof v); number->integer = v; break; }
    case kCFNumberSInt32Type:
    case kCFNumberIntType: { SInt32 v; std::memcpy(&v, value, sizeof v); number->integer = v; break; }
    case kCFNumberSInt64Type:
    case kCFNumberLongLongType: { SInt64 v; std::memcpy(&v, value, sizeof v); number->integer = v; break; }
    case kCFNumberLongType:
    // long follows the platform's word size, so this case cannot be merged with a fixed-width one.
    case kCFNumberCFIndexType: { long v; std::memcpy(&v, value, sizeof v); number->integer = v; break; }
    case kCFNumberFloat32Type:
    case kCFNumberFloatType: { float v; std::memcpy(&v, value, sizeof v); number->real = v; number->isFloat = true; break; }
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType: { double v; std::memcpy(&v, value, sizeof v); number->real = v; number->isFloat = true; break; }
    // An unknown type frees the half-made number; no one else has seen the pointer yet.
    default:
        delete number;
        return nullptr;
    }
    return number;
}

CFNumberType CFNumberGetType(CFNumberRef number)
{
    const auto* n = As<__CFNumber>(number, kNumberTypeID);
    // The answer for something that is not a number is the same as the default of the type field,
    // so it does not prove that a number was passed.
    return n ? n->type : kCFNumberSInt32Type;
}

Boolean CFNumberIsFloatType(CFNumberRef number)
{
    const auto* n = As<__CFNumber>(number, kNumberTypeID);
    return n && n->isFloat;
}

// The result tells whether the conversion was exact, not whether out was written: a lossy
// conversion stores its value and still returns false. Only a null or foreign object, a null out
// or an unknown type leaves out untouched.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* out)
{
    const auto* n = As<__CFNumber>(number, kNumberTypeID);
    if (!n || !out)
        return false;
    const bool toFloat = type == kCFNumberFloat32Type || type == kCFNumberFloatType || type == kCFNumberFloat64Type ||
                         type == kCFNumberDoubleType;
    if (toFloat) {
        const double value = n->AsDouble();
        // A large integer can lose digits here: 16777217 becomes 16777216 as a float, and
        // StoreReal returns false.
        if (type == kCFNumberFloat32Type || type == kCFNumberFloatType)
            return StoreReal<float>(value, out);
        return StoreReal<double>(value, out);
    }
    long long value = n->integer;
    bool exact = true;
    // The clamp keeps the cast within long long, which ends near 9.22e18; beyond that the cast
    // would be undefined. NaN comes out of fmin as 9.2e18 and is then reported as inexact.
    if (n->isFloat) {
        // Truncated towards zero, as CoreFoundation converts.
        const double clamped = std::fmax(std::fmin(n->real, 9.2e18), -9.2e18);
        value = static_cast<long long>(clamped);
        exact = static_cast<double>(value) == n->real;
    }
    bool fits;
    switch (type) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType: fits = StoreInteger<SInt8>(value, out); break;
    case kCFNumberSInt16Type:
    case kCFNumberShortType: fits = StoreInteger<SInt16>(value, out); break;
    case kCFNumberSInt32Type:
    case kCFNumberIntType: fits = StoreInteger<SInt32>(value, out); break;
    case kCFNumberSInt64Type:
    case kCFNumberLongLongType: fits = StoreInteger<SInt64>(value, out); break;
    case kCFNumberLongType:
    case kCFNumberCFIndexType: fits = StoreInteger<long>(value, out); break;
    default: return false;
    }
    // Both conditions are needed: 2.7 as SInt32 fits but is stored as 2, and 300.0 as SInt8 is
    // whole but does not fit.
    return fits && exact;
}

CFTypeID CFDataGetTypeID() { return kDataTypeID; }

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length)
{
    // A null pointer is accepted with length 0 and gives an empty object.
    if (length < 0 || (length > 0 && !bytes))
        return nullptr;
    auto* data = new __CFData;
    // The bytes are copied, so the caller may free its buffer at once.
    data->bytes.assign(bytes, bytes + length);
    return data;
}

CFIndex CFDataGetLength(CFDataRef data)
{
    const auto* d = As<__CFData>(data, kDataTypeID);
    return d ? static_cast<CFIndex>(d->bytes.size()) : 0;
}

const UInt8* CFDataGetBytePtr(CFDataRef data)
{
    const auto* d = As<__CFData>(data, kDataTypeID);
    // Points into the object's own storage and is valid only while the object lives. For empty
    // data it may be null, so callers should go by the length.
    return d ? d->bytes.data() : nullptr;
}

CFAbsoluteTime CFAbsoluteTimeGetCurrent()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // CoreFoundation counts seconds from the start of 2001, the system clock from 1970: Unix time
    // 978307201 gives 1. The clock can be set, so differences between two calls may even be
    // negative.
    return std::chrono::duration<double>(now).count() - kCFAbsoluteTimeIntervalSince1970;
}

CFTypeID CFDateGetTypeID() { return kDateTypeID; }

CFDateRef CFDateCreate(CFAllocatorRef, CFAbsoluteTime at) { return new __CFDate(at); }

CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef date)
{
    const auto* d = As<__CFDate>(date, kDateTypeID);
    // 0 is also a real time, the reference date itself, so it does not prove that the argument was
    // not a date.
    return d ? d->at : 0;
}

CFTypeID CFArrayGetTypeID() { return kArrayTypeID; }

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex count, const CFArrayCallBacks*)
{
    if (count < 0 || (count > 0 && !values))
        return nullptr;
    auto* array = new __CFArray;
    for (CFIndex i = 0; i < count; ++i)
        array->values.push_back(CFRetain(values[i]));
    return array;
}

// The capacity argument is ignored: the array starts empty and grows without a limit.
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex, const CFArrayCallBacks*) { return new __CFArray; }

CFIndex CFArrayGetCount(CFArrayRef array)
{
    const auto* a = As<__CFArray>(array, kArrayTypeID);
    return a ? static_cast<CFIndex>(a->values.size()) : 0;
}

// The returned reference still belongs to the array. A caller that needs the value after it is
// removed, or after the array is gone, must retain it.
const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index)
{
    const auto* a = As<__CFArray>(array, kArrayTypeID);
    if (!a || index < 0 || index >= static_cast<CFIndex>(a->values.size()))
        return nullptr;
    return a->values[static_cast<size_t>(index)];
}

void CFArrayAppendValue(CFMutableArrayRef array, const void* value)
{
    if (auto* a = AsMutable<__CFArray>(array, kArrayTypeID); a && value)
        a->values.push_back(CFRetain(value));
}

void CFArrayRemoveValueAtIndex(CFMutableArrayRef array, CFIndex index)
{
    auto* a = AsMutable<__CFArray>(array, kArrayTypeID);
    if (!a || index < 0 || index >= static_cast<CFIndex>(a->values.size()))
        return;
    CFRelease(a->values[static_cast<size_t>(index)]);
    // Later elements move down: removing index 1 of three puts the third at index 1, so a loop
    // that removes as it goes should run from the end.
    a->values.erase(a->values.begin() + index);
}

void CFArrayRemoveAllValues(CFMutableArrayRef array)
{
    if (auto* a = AsMutable<__CFArray>(array, kArrayTypeID)) {
        for (const void* value : a->values)
            CFRelease(value);
        a->values.clear();
    }
}

CFTypeID CFDictionaryGetTypeID() { return kDictionaryTypeID; }

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values, CFIndex count,
                                   const CFDictionaryKeyCallBacks*, const CFDictionaryValueCallBacks*)
{
    if (count < 0 || (count > 0 && (!keys || !values)))
        return nullptr;
    auto* dictionary = new __CFDictionary;
    // Going through CFDictionarySetValue means that pairs with a null key or value are skipped and
    // a repeated key keeps its last value, so the result may hold fewer than count entries.
    for (CFIndex i = 0; i < count; ++i)
        CFDictionarySetValue(dictionary, keys[i], values[i]);
    return dictionary;
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex, const CFDictionaryKeyCallBacks*,
                                                 const CFDictionaryValueCallBacks*)
{
    return new __CFDictionary;
}

// The copy is shallow: it has its own table and references but shares the key and value objects.
// Anything that is not a dictionary, null included, gives an empty dictionary and not null.
CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex, CFDictionaryRef dictionary)
{
    auto* copy = new __CFDictionary;
    if (const auto* d = As<__CFDictionary>(dictionary, kDictionaryTypeID)) {
        for (const auto& [key, value] : d->entries)
            CFDictionarySetValue(copy, key, value);
    }
    return copy;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary)
{
    const auto* d = As<__CFDictionary>(dictionary, kDictionaryTypeID);
    return d ? static_cast<CFIndex>(d->entries.size()) : 0;
}

// Null values are never stored, so a null result means there is no such entry. The returned
// reference is borrowed from the dictionary.
const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key)
{
    const void* value = nullptr;
    CFDictionaryGetValueIfPresent(dictionary, key, &value);
    return value;
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dictionary, const void* key, const void** value)
{
    const auto* d = As<__CFDictionary>(dictionary, kDictionaryTypeID);
    if (!d || !key)
        return false;
    const auto it = d->entries.find(key);
    if (it == d->entries.end())
        return false;
    // A null value pointer asks only whether the key exists, which CFDictionaryContainsKey relies
    // on.
    if (value)
        *value = it->second;
    return true;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef dictionary, const void* key)
{
    return CFDictionaryGetValueIfPresent(dictionary, key, nullptr);
}

// Each array passed must have room for CFDictionaryGetCount entries, as no size is checked. The
// order is unspecified, but keys[i] and values[i] belong together. Either array may be null, and
// the references stay with the dictionary.
void CFDictionaryGetKeysAndValues(CFDictionaryRef dictionary, const void** keys, const void** values)
{
    const auto* d = As<__CFDictionary>(dictionary, kDictionaryTypeID);
    if (!d)
        return;
    size_t i = 0;
    for (const auto& [key, value] : d->entries) {
        if (keys)
            keys[i] = key;
        if (values)
            values[i] = value;
        ++i;
    }
}

void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value)
{
    auto* d = AsMutable<__CFDictionary>(dictionary, kDictionaryTypeID);
    if (!d || !key || !value)
        return;
    // Retained before the old value is released: if both are the same object, releasing first
    // could destroy it while it is being stored.
    CFRetain(value);
    const auto it = d->entries.find(key);
    if (it != d->entries.end()) {
        // On replacement the key object stored first stays, and the equal one passed in is not
        // retained.
        CFRelease(it->second);
        it->second = value;
        return;
    }
    d->entries.emplace(CFRetain(key), value);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, const void* key)
{
    auto* d = AsMutable<__CFDictionary>(dictionary, kDictionaryTypeID);
    if (!d || !key)
        return;
    const auto it = d->entries.find(key);
    if (it == d->entries.end())
        return;
    // Both pointers are saved because erase invalidates the iterator. The references are dropped
    // only after that, since the map may still hash or compare the key while erasing.
    const void* storedKey = it->first;
    const void* storedValue = it->second;
    d->entries.erase(it);
    CFRelease(storedKey);
    CFRelease(storedValue);
}

void CFDictionaryRemoveAllValues(CFMutableDictionaryRef dictionary)
{
    if (auto* d = AsMutable<__CFDictionary>(dictionary, kDictionaryTypeID))
        d->Clear();
}
