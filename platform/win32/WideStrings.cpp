/*
 * Converts text between narrow strings, 4-byte wide strings and CoreFoundation strings, with a
 * CFString as the middle step in both directions. Widening decodes the bytes into a CFString and
 * copies its UTF-16 units out one by one; narrowing builds a CFString from the wide text and
 * encodes that. The overloads that write to a caller's buffer first convert into a std::string or
 * std::wstring, so a result that does not fit leaves the buffer untouched.
 */
#include "platform/win32/WideStrings.h"

#include <cstring>
#include <cwchar>
#include <memory>

namespace {

struct CFReleaser {
    // CFRelease must not get null; unique_ptr skips the deleter for a null pointer, so a failed
    // create needs no special case.
    void operator()(CFTypeRef object) const { CFRelease(object); }
};
using ScopedString = std::unique_ptr<const __CFString, CFReleaser>;

}  // namespace

namespace QEL {

std::u16string CFStringUnits(CFStringRef text)
{
    std::u16string units(size_t(CFStringGetLength(text)), u'\0');
    CFStringGetCharacters(text, CFRangeMake(0, CFIndex(units.size())), reinterpret_cast<UniChar*>(units.data()));
    return units;
}

bool CFStringToWide(CFStringRef text, std::wstring* wide)
{
    wide->clear();
    if (text == nullptr)
        return false;
    // A character beyond 0xFFFF arrives as two wide characters: U+1F600 gives 0xD83D, then 0xDE00.
    for (char16_t unit : CFStringUnits(text))
        wide->push_back(wchar_t(unit));
    return true;
}

bool NarrowToWide(const char* text, std::wstring* wide, CFStringEncoding encoding)
{
    wide->clear();
    if (text == nullptr)
        return false;
    ScopedString string(CFStringCreateWithCString(nullptr, text, encoding));
    // Bytes that are invalid in the encoding give a null string, which CFStringToWide turns into
    // false.
    return CFStringToWide(string.get(), wide);
}

bool NarrowToWide(const char* text, wchar_t* buffer, size_t bufferCount)
{
    std::wstring wide;
    // The >= keeps room for the terminator: 4 characters need a bufferCount of 5.
    if (buffer == nullptr || bufferCount == 0 || !NarrowToWide(text, &wide) || wide.size() >= bufferCount)
        return false;
    std::wmemcpy(buffer, wide.c_str(), wide.size() + 1);
    return true;
}

CFStringRef WideToCFString(const wchar_t* text, ptrdiff_t length)
{
    if (text == nullptr)
        return nullptr;
    const size_t count = length < 0 ? std::wcslen(text) : size_t(length);
    std::u16string units;
    units.reserve(count);
    for (size_t i = 0; i < count; ++i)
        units.push_back(uint32_t(text[i]) > 0xFFFF ? char16_t(0xFFFD) : char16_t(text[i]));
    return CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(units.data()),
                                        CFIndex(units.size()));
}

bool WideToNarrow(const wchar_t* text, std::string* narrow, CFStringEncoding encoding)
{
    narrow->clear();
    ScopedString string(WideToCFString(text));
    if (!string)
        return false;
    const CFIndex length = CFStringGetLength(string.get());
    CFIndex bytes = 0;
    // Measuring pass. With a loss byte of 0 the conversion stops at the first character the
    // encoding lacks, so a count short of the length means failure.
    if (CFStringGetBytes(string.get(), CFRangeMake(0, length), encoding, 0, false, nullptr, 0, &bytes) != length)
        return false;
    narrow->resize(size_t(bytes));
    CFStringGetBytes(string.get(), CFRangeMake(0, length), encoding, 0, false,
                     reinterpret_cast<UInt8*>(narrow->data()), bytes, nullptr);
    return true;
}

OSStatus WideToNarrow(const wchar_t* text, char* buffer, size_t bufferSize, CFStringEncoding encoding,
                      size_t* needed)
{
    if (text == nullptr || buffer == nullptr)
        return kWideBadArguments;
    std::string narrow;
    if (!WideToNarrow(text, &narrow, encoding))
        return kWideNoConversion;
    // Set before the size test so that a caller can retry: "abc" in Mac Roman reports 4.
    if (needed != nullptr)
        *needed = narrow.size() + 1;
    if (narrow.size() + 1 > bufferSize)
        return kWideBufferTooSmall;
    std::memcpy(buffer, narrow.c_str(), narrow.size() + 1);
    return 0;
}

}  // namespace QEL

int lstrlenW(LPCWSTR text)
{
    return text == nullptr ? 0 : int(std::wcslen(text));
}
