/*
 * Converts text between narrow code pages and wide strings, with a CFString as the Unicode form in
 * the middle. Both converters return the needed length when the destination length is 0, so a
 * caller can measure first and convert with a second call. Their failures return 0 and set the
 * last error. The remaining functions are a bounded wide copy and two small helpers for narrow
 * text, which use none of that machinery.
 */
#include "platform/win32/CodePages.h"

#include "platform/win32/LastError.h"
#include "platform/win32/WideStrings.h"

#include <CoreFoundation/CFString.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <utility>

namespace {

// Tells MultiByteToWideChar how to read its bytes. Pages 1 and 850 differ from WideningEncoding,
// which WideCharToMultiByte uses, so merging the two tables would change results.
CFStringEncoding NarrowingEncoding(UINT codePage)
{
    switch (codePage) {
    case 0:
    case 1:
    case 850:
    case 1252: return kCFStringEncodingWindowsLatin1;
    case 28591: return kCFStringEncodingISOLatin1;
    case 65001:
    case 8: return kCFStringEncodingUTF8;
    default: return kCFStringEncodingMacRoman;
    }
}

CFStringEncoding WideningEncoding(UINT codePage)
{
    switch (codePage) {
    case 0:
    case 1252: return kCFStringEncodingWindowsLatin1;
    case 28591: return kCFStringEncodingISOLatin1;
    case 65001:
    case 8: return kCFStringEncodingUTF8;
    default: return kCFStringEncodingMacRoman;
    }
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR source, int sourceLength, LPWSTR destination,
                        int destinationLength)
{
    // Here -1 is the one negative length accepted; WideCharToMultiByte takes any negative length
    // as terminated text.
    if (source == nullptr || sourceLength == 0 || sourceLength < -1 || destinationLength < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t length = sourceLength == -1 ? std::strlen(source) : size_t(sourceLength);
    bool terminator = sourceLength == -1;
    // A final zero counted in the length is taken off before conversion and added back at the end,
    // so 'a', 'b', 0 with length 3 still needs 3.
    if (sourceLength > 0 && source[length - 1] == '\0') {
        --length;
        terminator = true;
    }
    CFStringRef text = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(source), CFIndex(length),
                                               NarrowingEncoding(codePage), false);
    // Creation fails when the bytes are not valid in the chosen encoding, such as malformed UTF-8.
    if (text == nullptr) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    const std::u16string units = QEL::CFStringUnits(text);
    CFRelease(text);
    const int needed = int(units.size()) + (terminator ? 1 : 0);
    // The size query is answered before the destination is checked, so a null destination is fine
    // for it.
    if (destinationLength == 0)
        return needed;
    if (destination == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A short buffer still receives the units that fit, without a terminator, before the call
    // fails.
    const size_t fits = units.size() < size_t(destinationLength) ? units.size() : size_t(destinationLength);
    for (size_t i = 0; i < fits; ++i)
        destination[i] = wchar_t(units[i]);
    if (needed > destinationLength) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (terminator)
        destination[units.size()] = L'\0';
    return needed;
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR source, int sourceLength, LPSTR destination,
                        int destinationLength, LPCSTR defaultChar, LPBOOL)
{
    if (source == nullptr || sourceLength == 0 || destinationLength < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The added 1 makes the terminator part of the converted text and of the returned length. An
    // explicit length is taken as it is.
    const size_t length = sourceLength < 0 ? std::wcslen(source) + 1 : size_t(sourceLength);
    CFStringRef text = QEL::WideToCFString(source, ptrdiff_t(length));
    const CFIndex units = CFStringGetLength(text);
    // With a loss byte of 0, CFStringGetBytes stops at the first character it cannot convert,
    // which the comparison with units detects.
    const UInt8 loss = defaultChar != nullptr ? UInt8(*defaultChar) : 0;
    CFIndex needed = 0;
    // The null buffer makes this a measuring pass; the bytes are written by the second call below.
    const CFIndex converted = CFStringGetBytes(text, CFRangeMake(0, units), WideningEncoding(codePage), loss, false,
                                               nullptr, 0, &needed);
    if (converted != units) {
        CFRelease(text);
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // Unlike the opposite conversion, nothing is written when the result does not fit. The string
    // is released on this and each later exit.
    if (needed > destinationLength) {
        CFRelease(text);
        if (destinationLength == 0)
            return int(needed);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (destination == nullptr) {
        CFRelease(text);
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    CFStringGetBytes(text, CFRangeMake(0, units), WideningEncoding(codePage), loss, false,
                     reinterpret_cast<UInt8*>(destination), destinationLength, &needed);
    CFRelease(text);
    return int(needed);
}

// size counts elements including the terminator. For "abcd" and size 4, _TRUNCATE or a count of 3
// stores "abc", while a count of 4 ends the process.
int wcsncpy_s(wchar_t* destination, size_t size, const wchar_t* source, size_t count)
{
    if (destination == nullptr || source == nullptr || size == 0)
        return EINVAL;
    size_t length = std::wcslen(source);
    // size is at least 1 here, so size - 1 cannot wrap.
    const size_t limit = count == _TRUNCATE ? size - 1 : count;
    if (length > limit)
        length = limit;
    if (count != _TRUNCATE && length >= size) {
        destination[0] = L'\0';
        std::abort();
    }
    std::wmemcpy(destination, source, length);
    destination[length] = L'\0';
    return 0;
}

namespace QEL {

// For "3320" positions 1 and 2 give 3 and 2, and other positions repeat the 2. The digit at index
// count is not returned.
int DigitGroupSize(const char* groups, int position)
{
    if (groups == nullptr || groups[0] < '0' || groups[0] > '9')
        return 0;
    const int count = groups[0] - '0';
    const int at = position > 0 && position < count ? position : count - 1;
    // Rejects counts of 0 and 1, which leave no size to return, and text shorter than its count
    // claims.
    if (at <= 0 || std::strlen(groups) <= size_t(at))
        return 0;
    return groups[at] - '0';
}

char* ReverseString(char* text)
{
    if (text == nullptr)
        return text;
    // j stays one past the right-hand character, so an empty string ends the loop at once without
    // j - 1 wrapping. The swap works on single bytes.
    for (size_t i = 0, j = std::strlen(text); i + 1 < j; ++i, --j)
        std::swap(text[i], text[j - 1]);
    return text;
}

}  // namespace QEL
