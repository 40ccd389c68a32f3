// Over std::u16string and our encoding tables: CoreFoundation strings.
#include <CoreFoundation/CFString.h>

#include "sdk/macos/src/CFRuntime.h"
#include "sdk/macos/src/TextEncodings.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// Stores every CoreFoundation string, mutable or not, as UTF-16 units in a counted object.
// Creation decodes or copies the input into units and returns an object holding one reference,
// which the caller must release. Readers mostly go through one accessor that treats null as empty,
// and they check ranges in units, not in visible characters. Export encodes one character at a
// time, so a result never ends in the middle of one. Constant strings come from a locked,
// process-wide table, while mutable strings have no lock of their own.
struct __CFString : __CFType {
    explicit __CFString(std::u16string text) : __CFType(QEL::CF::kStringTypeID), units(std::move(text)) {}
    bool Equal(const __CFType& other) const override
    {
        // The cast relies on CFEqual having matched the type ids already.
        return units == static_cast<const __CFString&>(other).units;
    }
    // Built from the same units that Equal compares, so equal strings hash alike.
    CFHashCode Hash() const override { return CFHashCode(std::hash<std::u16string>()(units)); }

    std::u16string units;
};

namespace {

// Null reads as an empty string; the static gives the returned reference something lasting to
// point to.
const std::u16string& Units(CFStringRef text)
{
    static const std::u16string empty;
    return text == nullptr ? empty : text->units;
}

CFStringRef Make(std::u16string units)
{
    return new __CFString(std::move(units));
}

// Lowercases ASCII and the Latin-1 capitals: 0x41 becomes 0x61 and 0xC0 becomes 0xE0. The gap at
// 0xD7 is the multiplication sign, which has no case. One unit always maps to one unit, so
// positions in folded text match the original.
char16_t FoldCase(char16_t unit)
{
    if (unit >= u'A' && unit <= u'Z')
        return char16_t(unit + 32);
    if ((unit >= 0xC0 && unit <= 0xDE && unit != 0xD7))
        return char16_t(unit + 32);
    return unit;
}

// The signs are checked before the casts, which would turn a negative into a huge value. For five
// units, location 5 with length 0 is valid, while location 3 with length 3 reaches 6 and is not.
bool RangeIsValid(CFStringRef text, CFRange range)
{
    return range.location >= 0 && range.length >= 0 &&
           size_t(range.location) + size_t(range.length) <= Units(text).size();
}

}  // namespace

CFTypeID CFStringGetTypeID()
{
    return QEL::CF::kStringTypeID;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text, CFStringEncoding encoding)
{
    if (text == nullptr)
        return nullptr;
    return CFStringCreateWithBytes(allocator, reinterpret_cast<const UInt8*>(text), CFIndex(std::strlen(text)),
                                   encoding, false);
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex length, CFStringEncoding encoding,
                                    Boolean)
{
    // A null pointer is accepted with length zero and leads to an empty string.
    if (length < 0 || (bytes == nullptr && length > 0))
        return nullptr;
    std::u16string units;
    if (!QEL::CF::DecodeBytes(bytes, size_t(length), encoding, &units))
        return nullptr;
    return Make(std::move(units));
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* characters, CFIndex length)
{
    if (length < 0 || (characters == nullptr && length > 0))
        return nullptr;
    return Make(std::u16string(reinterpret_cast<const char16_t*>(characters), size_t(length)));
}

// Always makes a new object, so later edits to a mutable original do not show in the copy.
CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef text)
{
    return text == nullptr ? nullptr : Make(text->units);
}

CFStringRef CFStringCreateWithSubstring(CFAllocatorRef, CFStringRef text, CFRange range)
{
    if (text == nullptr || !RangeIsValid(text, range))
        return nullptr;
    return Make(text->units.substr(size_t(range.location), size_t(range.length)));
}

CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex)
{
    return new __CFString(std::u16string());
}

// Null gives an empty mutable string here, whereas CFStringCreateCopy returns null.
CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex, CFStringRef text)
{
    return new __CFString(Units(text));
}

CFIndex CFStringGetLength(CFStringRef text)
{
    return CFIndex(Units(text).size());
}

// Returns 0 outside the string, which a caller cannot tell from a stored zero unit.
UniChar CFStringGetCharacterAtIndex(CFStringRef text, CFIndex index)
{
    const std::u16string& units = Units(text);
    return index >= 0 && size_t(index) < units.size() ? units[size_t(index)] : 0;
}

// Writes no terminator, and leaves the buffer untouched when the range is invalid. The buffer must
// have room for range.length units.
void CFStringGetCharacters(CFStringRef text, CFRange range, UniChar* buffer)
{
    if (buffer == nullptr || !RangeIsValid(text, range))
        return;
    std::memcpy(buffer, Units(text).data() + range.location, size_t(range.length) * sizeof(UniChar));
}

// The text is held as UTF-16, so there is no C string to point at; callers have to copy with
// CFStringGetCString.
const char* CFStringGetCStringPtr(CFStringRef, CFStringEncoding)
{
    return nullptr;
}

// All or nothing: the text is encoded aside first, so on failure the buffer is unchanged.
Boolean CFStringGetCString(CFStringRef text, char* buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
    if (text == nullptr || buffer == nullptr || bufferSize <= 0)
        return false;
    const std::u16string& units = text->units;
    std::string bytes;
    for (size_t i = 0; i < units.size();) {
        const size_t used = QEL::CF::EncodeCharacter(units.data(), units.size(), i, encoding, &bytes);
        if (used == 0)
            return false;
        i += used;
    }
    // Equality fails too, because the terminator needs a byte: five bytes of text need a buffer of
    // six.
    if (bytes.size() >= size_t(bufferSize))
        return false;
    std::memcpy(buffer, bytes.data(), bytes.size());
    buffer[bytes.size()] = '\0';
    return true;
}

// Returns the number of units converted and reports the bytes through usedBufferLength. A null
// buffer only measures, ignoring maxBufferLength. With three ASCII characters and room for two
// bytes, it writes two and returns 2, so the caller can go on from there.
CFIndex CFStringGetBytes(CFStringRef text, CFRange range, CFStringEncoding encoding, UInt8 lossByte, Boolean,
                         UInt8* buffer, CFIndex maxBufferLength, CFIndex* usedBufferLength)
{
    CFIndex converted = 0;
    CFIndex written = 0;
    if (text != nullptr && RangeIsValid(text, range) && QEL::CF::IsSupportedEncoding(encoding)) {
        const char16_t* units = text->units.data() + range.location;
        const size_t count = size_t(range.length);
        for (size_t i = 0; i < count;) {
            std::string bytes;
            size_t used = QEL::CF::EncodeCharacter(units, count, i, encoding, &bytes);
            // Without a loss byte the conversion stops at the first character that cannot be
            // encoded; with one, that byte stands in for a single unit.
            if (used == 0) {
                if (lossByte == 0)
                    break;
                bytes.assign(1, char(lossByte));
                used = 1;
            }
            if (buffer != nullptr) {
                if (written + CFIndex(bytes.size()) > maxBufferLength)
                    break;
                std::memcpy(buffer + written, bytes.data(), bytes.size());
            }
            written += CFIndex(bytes.size());
            converted += CFIndex(used);
            i += used;
        }
    }
    if (usedBufferLength != nullptr)
        *usedBufferLength = written;
    return converted;
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding)
{
    // In UTF-8 a single unit takes at most three bytes, and a surrogate pair takes four for its
    // two units. Ten units thus give 30, with no terminator counted.
    return encoding == kCFStringEncodingUTF8 ? length * 3 : length;
}

Boolean CFStringIsEncodingAvailable(CFStringEncoding encoding)
{
    return QEL::CF::IsSupportedEncoding(encoding);
}

// Orders by unit value, not by language rules; when one string is a prefix of the other, the
// shorter comes first. Folding to lowercase affects the order as well: Z sorts before an
// underscore, but its folded form sorts after.
CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFOptionFlags options)
{
    const std::u16string& left = Units(a);
    const std::u16string& right = Units(b);
    const bool fold = (options & kCFCompareCaseInsensitive) != 0;
    const size_t common = std::min(left.size(), right.size());
    for (size_t i = 0; i < common; ++i) {
        const char16_t l = fold ? FoldCase(left[i]) : left[i];
        const char16_t r = fold ? FoldCase(right[i]) : right[i];
        if (l != r)
            return l < r ? kCFCompareLessThan : kCFCompareGreaterThan;
    }
    if (left.size() == right.size())
        return kCFCompareEqualTo;
    return left.size() < right.size() ? kCFCompareLessThan : kCFCompareGreaterThan;
}

// An empty or null prefix matches any text.
Boolean CFStringHasPrefix(CFStringRef text, CFStringRef prefix)
{
    return Units(text).starts_with(Units(prefix));
}

Boolean CFStringHasSuffix(CFStringRef text, CFStringRef suffix)
{
    return Units(text).ends_with(Units(suffix));
}

// Searches folded copies, so the strings themselves stay unchanged. Looking for "LO" in "Hello"
// without regard to case gives location 3, length 2.
CFRange CFStringFind(CFStringRef text, CFStringRef part, CFOptionFlags options)
{
    std::u16string haystack = Units(text);
    std::u16string needle = Units(part);
    if (options & kCFCompareCaseInsensitive) {
        for (char16_t& unit : haystack)
            unit = FoldCase(unit);
        for (char16_t& unit : needle)
            unit = FoldCase(unit);
    }
    // The standard search would report an empty needle as found, so this case is settled first.
    if (needle.empty())
        return CFRangeMake(kCFNotFound, 0);
    const size_t found = (options & kCFCompareBackwards) ? haystack.rfind(needle) : haystack.find(needle);
    if (found == std::u16string::npos)
        return CFRangeMake(kCFNotFound, 0);
    return CFRangeMake(CFIndex(found), CFIndex(needle.size()));
}

void CFStringAppend(CFMutableStringRef text, CFStringRef appended)
{
    if (text != nullptr)
        text->units += Units(appended);
}

void CFStringAppendCString(CFMutableStringRef text, const char* appended, CFStringEncoding encoding)
{
    if (text == nullptr || appended == nullptr)
        return;
    // Decoded aside, so input that fails to decode leaves the text as it was.
    std::u16string units;
    if (QEL::CF::DecodeBytes(reinterpret_cast<const UInt8*>(appended), std::strlen(appended), encoding, &units))
        text->units += units;
}

void CFStringAppendCharacters(CFMutableStringRef text, const UniChar* characters, CFIndex length)
{
    if (text != nullptr && characters != nullptr && length > 0)
        text->units.append(reinterpret_cast<const char16_t*>(characters), size_t(length));
}

// Replaces the whole content, not occurrences within it; a null replacement empties the string.
void CFStringReplaceAll(CFMutableStringRef text, CFStringRef replacement)
{
    if (text != nullptr)
        text->units = Units(replacement);
}

void CFStringDelete(CFMutableStringRef text, CFRange range)
{
    if (text != nullptr && RangeIsValid(text, range))
        text->units.erase(size_t(range.location), size_t(range.length));
}

CFStringRef __CFStringMakeConstantString(const char* text)
{
    // Constant strings are interned by their text and never freed.
    static std::mutex lock;
    // Allocated and never destroyed, so constants remain usable while other statics are being torn
    // down. Equal text always yields the same pointer.
    static auto& constants = *new std::map<std::string, __CFString*>;
    std::lock_guard<std::mutex> held(lock);
    auto found = constants.find(text);
    if (found != constants.end())
        return found->second;
    std::u16string units;
    // Bytes that do not decode as UTF-8 are read as Mac Roman.
    if (!QEL::CF::DecodeBytes(reinterpret_cast<const UInt8*>(text), std::strlen(text), kCFStringEncodingUTF8, &units))
        QEL::CF::DecodeBytes(reinterpret_cast<const UInt8*>(text), std::strlen(text), kCFStringEncodingMacRoman, &units);
    auto* made = new __CFString(std::move(units));
    // Set before the lock is released, so no other thread can obtain the string while it is still
    // counted.
    made->immortal = true;
    constants.emplace(text, made);
    return made;
}
